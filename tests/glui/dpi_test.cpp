/* The panels' scale from the display's X resources (Xft.dpi), without a display. */
#include "glui_x11.h"

#include <gtest/gtest.h>

#include <string>

struct DpiCase {
    std::string resources;
    float scale;
};

/* Lines of other resources, as a desktop's RESOURCE_MANAGER holds them, to about bytes long */
static std::string other_resources(size_t bytes)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "XTerm*vt100.color" + std::to_string(i) + ":\t#" + std::to_string(100000 + i % 900000) + "\n";
    return text;
}

TEST(DpiScale, FollowsXftDpiInQuartersWithinBoundsAndIsOneWithoutIt)
{
    EXPECT_EQ(glui_scale_for_resources(nullptr), 1.0f) << "no RESOURCE_MANAGER property: scale 1";
    const std::string big = other_resources(1300 * 1024); /* a large desktop's, without Xft.dpi */
    const DpiCase cases[] = {
        {"", 1.0f},
        {"Xft.antialias:\t1\n", 1.0f},        /* other resources only */
        {"Xft.dpi:\t96\n", 1.0f},
        {"Xft.dpi:\t192\n", 2.0f},
        {"Xft.dpi:\t192", 2.0f},              /* the last line without its newline */
        {"Xft.dpi: 144\nXft.hinting: 1\n", 1.5f},
        {"Xft.dpi:\t120\n", 1.25f},
        {"Xft.dpi:\t110\n", 1.25f},           /* 1.146: the nearest quarter */
        {"Xft.dpi:\t100\n", 1.0f},            /* 1.042 */
        {"Xft.dpi:\t96.5\n", 1.0f},
        {"Xft.dpi:\t24\n", 0.5f},             /* below the smallest scale */
        {"Xft.dpi:\t1000\n", 4.0f},           /* above the largest */
        {"Xft.dpi:\t1e9\n", 4.0f},
        {"Xft.dpi:\t0\n", 1.0f},
        {"Xft.dpi:\t-96\n", 1.0f},
        {"Xft.dpi:\tnan\n", 1.0f},
        {"Xft.dpi:\tinf\n", 1.0f},
        {"Xft.dpi:\tabc\n", 1.0f},
        {"Xft.dpi:\t" + std::string(100000, '9') + "\n", 1.0f}, /* beyond a double: no usable dpi */
        {"Xft.dpi:\n192\n", 1.0f},            /* an empty value; the next line is no part of it */
        {"  Xft.dpi  :  192\n", 2.0f},        /* blanks around the name pattern */
        {"!Xft.dpi:\t192\n", 1.0f},           /* a comment */
        {"Xft.dpix:\t192\nXXft.dpi:\t192\nXft.dpi.x:\t192\n", 1.0f}, /* other names */
        {"*dpi:\t192\n", 2.0f},               /* a loose binding matches as well */
        {"Xft*dpi:\t192\n", 2.0f},
        {"Xft.Dpi:\t192\n", 2.0f},            /* by class */
        {"?.dpi:\t192\n", 2.0f},
        {"Xft.dpi:\t144\n*dpi:\t192\n", 1.5f},  /* the tighter one wins, wherever it stands */
        {"*dpi:\t192\nXft.dpi:\t144\n", 1.5f},
        {"Xft.Dpi:\t192\nXft.dpi:\t144\n", 1.5f}, /* a name beats a class */
        {"Xft.dpi:\t192\nXft.dpi:\t144\n", 1.5f}, /* the same one again: the later wins */
        {big, 1.0f},
        {big + "Xft.dpi:\t192\n", 2.0f},
    };
    for (const DpiCase &c : cases)
        EXPECT_EQ(glui_scale_for_resources(c.resources.c_str()), c.scale)
            << "resources \"" << c.resources.substr(0, 80) << (c.resources.size() > 80 ? "...\"" : "\"")
            << ": the scale is Xft.dpi / 96 in quarters, within [0.5, 4], else 1, as XrmGetResource finds it";
}
