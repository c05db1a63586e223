/* The panels' scale from the display's X resources (Xft.dpi), without a display. */
#include "glui_x11.h"

#include <gtest/gtest.h>

struct DpiCase {
    const char *resources; /* RESOURCE_MANAGER text, or null when the property is absent */
    float scale;
};

TEST(DpiScale, FollowsXftDpiInQuartersWithinBoundsAndIsOneWithoutIt)
{
    const DpiCase cases[] = {
        {nullptr, 1.0f},
        {"", 1.0f},
        {"Xft.antialias:\t1\n", 1.0f},        /* other resources only */
        {"Xft.dpi:\t96\n", 1.0f},
        {"Xft.dpi:\t192\n", 2.0f},
        {"Xft.dpi: 144\nXft.hinting: 1\n", 1.5f},
        {"Xft.dpi:\t120\n", 1.25f},
        {"Xft.dpi:\t110\n", 1.25f},           /* 1.146: the nearest quarter */
        {"Xft.dpi:\t100\n", 1.0f},            /* 1.042 */
        {"Xft.dpi:\t96.5\n", 1.0f},
        {"Xft.dpi:\t24\n", 0.5f},             /* below the smallest scale */
        {"Xft.dpi:\t1000\n", 4.0f},           /* above the largest */
        {"Xft.dpi:\tlarge\n", 1.0f},
        {"Xft.dpi:\t-192\n", 1.0f},
        {"Xft.dpi:\tnan\n", 1.0f},
        {"*dpi:\t192\n", 2.0f},               /* a loose binding matches as well */
    };
    for (const DpiCase &c : cases)
        EXPECT_EQ(glui_scale_for_resources(c.resources), c.scale)
            << "resources \"" << (c.resources ? c.resources : "(absent)")
            << "\": the scale is Xft.dpi / 96 in quarters, within [0.5, 4], else 1";
}
