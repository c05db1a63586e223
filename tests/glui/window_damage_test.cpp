/* The GLUT window layer's damage of a partial redraw, without opening a window. */
#include "glui.h"
#include "glui_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
/* A bare control: only its rects matter here */
struct Drawn : GLUI_Control {
    Drawn() = default;
};
} // namespace

TEST(WindowDamage, UnitesTheChangedRectsAndFallsBackToTheWholePanel)
{
    Drawn a, b, never;
    a.set_rect(GLUI_PART_MAIN, 10, 20, 30, 5);
    b.set_rect(GLUI_PART_MAIN, 5, 40, 10, 5);
    GLUI_Damage d;
    int r[4];
    EXPECT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_NONE) << "a new panel has no damage";

    glui_damage_add(&d, &a);
    glui_damage_add(&d, &b);
    ASSERT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_RECT);
    EXPECT_EQ((std::vector<int>{r[0], r[1], r[2], r[3]}), (std::vector<int>{5, 20, 35, 25}))
        << "the damage must be the union of the changed controls' rects";
    EXPECT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_NONE) << "taking the damage clears it";

    glui_damage_add(&d, &a);
    glui_damage_add(&d, &never);
    glui_damage_add(&d, &b);
    EXPECT_EQ(glui_damage_take(&d, r), GLUI_DAMAGE_ALL)
        << "a changed control that was never drawn has no rect: the whole panel must be drawn";
}
