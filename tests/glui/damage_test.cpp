/* The GLUT window layer's pure parts: the damage of a partial redraw and when a frame
 * may be partial, without opening a window. */
#include "glui_damage.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WindowDamage, UnitesTheChangedRectsAndFallsBackToTheWholePanel)
{
    const int a[4] = {10, 20, 30, 5}, b[4] = {5, 40, 10, 5};
    const int *never = nullptr; /* a control not drawn yet has no rect */
    GLUI_Damage d;
    int r[4];
    EXPECT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_NONE) << "a new panel has no damage";

    glui_damage_add(&d, a);
    glui_damage_add(&d, b);
    ASSERT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_RECT);
    EXPECT_EQ((std::vector<int>{r[0], r[1], r[2], r[3]}), (std::vector<int>{5, 20, 35, 25}))
        << "the damage must be the union of the changed controls' rects";
    EXPECT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_NONE) << "taking the damage clears it";

    glui_damage_add(&d, a);
    glui_damage_add(&d, never);
    glui_damage_add(&d, b);
    EXPECT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_ALL)
        << "a changed control that was never drawn has no rect: the whole panel must be drawn";
}

/* A panel's life in frames: each step is a frame that measured the content in a
 * window of the size GLUT reports, or a reshape; then what the layer decides. */
TEST(WindowFit, APartialFrameWaitsUntilTheWindowIsToldTheSizeItAskedFor)
{
    struct Step {
        const char *what;
        bool reshape;             /* a reshape instead of a frame */
        int content_w, content_h; /* the frame's measure */
        int window_w, window_h;   /* what GLUT reports */
        bool asks;                /* the window must be asked for the content's size */
        bool partial;             /* a live value's frame after it may be partial */
    };
    const Step steps[] = {
        {"first frame, window at its start size", false, 240, 270, 320, 480, true, false},
        {"the first fit told", true, 0, 0, 0, 0, false, true},
        {"the same content again", false, 240, 270, 240, 270, false, true},
        {"a line added; the window keeps its size until told", false, 240, 290, 240, 270, true, false},
        {"another frame while the resize is held", false, 240, 290, 240, 270, false, false},
        {"the resize told", true, 0, 0, 0, 0, false, true},
        {"content already the window's size: no reshape will come", false, 300, 290, 300, 290, true, true},
    };
    GLUI_Fit fit;
    for (const Step &s : steps) {
        if (s.reshape) {
            glui_fit_reshaped(&fit);
        } else {
            EXPECT_EQ(glui_fit_after_frame(&fit, s.content_w, s.content_h, s.content_w, s.content_h, s.window_w, s.window_h), s.asks)
                << s.what << ": the window must be asked for a new size exactly when the content's size changed";
            EXPECT_EQ(fit.w, s.content_w) << s.what << ": the fit must follow the content";
            EXPECT_EQ(fit.h, s.content_h) << s.what << ": the fit must follow the content";
        }
        EXPECT_EQ(glui_frame_partial(GLUI_DAMAGE_RECT, false, true, true, fit), s.partial)
            << s.what << ": a partial frame is placed by the window's height, so it must wait while the size "
                         "asked for is not yet told, and only then";
    }
}
