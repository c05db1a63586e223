/*
 * The program's panel by keyboard alone, without a display: the panel as
 * build_panel() makes it, drawn in a headless Dear ImGui context, keys fed
 * as the window layer feeds them.
 */
#include "control_panel.h"
#include "glui.h"
#include "glui_draw.h"
#include "headless_imgui.h"
#include "headless_panel.h"
#include "scene_params.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

/* Headless display, pixels: room for the whole panel */
const float KEYS_W = 600.0f, KEYS_H = 900.0f;
/* Exit status of a death test that ran to its end: no key quit before */
const int KEYS_RAN_THROUGH = 77;

/* Every enabled control in the order shown: where Tab goes, one stop per radio group */
const char *const TAB_ORDER[] = {"<radio group>", "Wireframe",   "Trails",  "Paused", "Reverse direction",
                                 "Double-ended",  "Length:",     "Scale:",  "Extrusion:", "Piece Size:",
                                 "Speed:",        "Seed:",       "Reciprocal of seed:", "Quit"};
const size_t TAB_STOPS = sizeof TAB_ORDER / sizeof TAB_ORDER[0];

std::string name_of(const GLUI_Control *c)
{
    if (!c)
        return "(nothing)";
    return c->kind() == GLUI_KIND_RADIOGROUP ? "<radio group>" : c->label();
}

class PanelKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_headless_panel(); }
    void SetUp() override
    {
        fresh_headless_scene();
        ui.start(panel, KEYS_W, KEYS_H);
    }
    void TearDown() override
    {
        glui_end_editing(panel);
        ui.stop();
    }

    /* Tab from no focus onto the stop numbered n (from 0) */
    void tab_to(size_t n)
    {
        for (size_t i = 0; i <= n; ++i)
            ui.press(HEADLESS_KEY_TAB);
        ASSERT_EQ(name_of(glui_focus(panel)), TAB_ORDER[n]);
    }

    HeadlessImGui ui;
};

} // namespace

TEST_F(PanelKeys, TabVisitsEveryEnabledControlInTheOrderShownAndShiftTabGoesBack)
{
    std::vector<std::string> seen, want(TAB_ORDER, TAB_ORDER + TAB_STOPS);
    for (size_t i = 0; i < TAB_STOPS; ++i) {
        ui.press(HEADLESS_KEY_TAB);
        seen.push_back(name_of(glui_focus(panel)));
    }
    EXPECT_EQ(seen, want) << "Tab must visit the controls as shown, the disabled Count skipped";

    ui.click(glui_find_control(panel, "Reciprocal of seed:"));
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(name_of(glui_focus(panel)), "Quit") << "Tab from the reciprocal must pass over Count to Quit";
    ui.click(glui_find_control(panel, "Length:"));
    ui.press_with(HEADLESS_KEY_TAB, false, true);
    EXPECT_EQ(name_of(glui_focus(panel)), "Double-ended") << "Shift+Tab from Length must reach the last checkbox";
}

TEST_F(PanelKeys, KeysOnEveryControlButQuitNeverEndTheProgram)
{
    EXPECT_EXIT(
        {
            for (size_t n = 0; n + 1 < TAB_STOPS; ++n) {
                glui_end_editing(panel);
                tab_to(n);
                for (int key : {HEADLESS_KEY_ESCAPE, HEADLESS_KEY_ENTER, HEADLESS_KEY_SPACE})
                    ui.press(key);
                ui.type("q");
            }
            std::exit(KEYS_RAN_THROUGH);
        },
        ::testing::ExitedWithCode(KEYS_RAN_THROUGH), "")
        << "Escape, Return, Space or q on a control other than Quit ended the program";
}

TEST_F(PanelKeys, SpaceOrReturnOnQuitEndsTheProgramWithStatusZero)
{
    for (int key : {HEADLESS_KEY_SPACE, HEADLESS_KEY_ENTER})
        EXPECT_EXIT(
            {
                tab_to(TAB_STOPS - 1);
                ui.press(key);
                std::exit(KEYS_RAN_THROUGH);
            },
            ::testing::ExitedWithCode(0), "")
            << "key " << key << " on Quit must press it";
}

TEST_F(PanelKeys, ArrowsChooseTheObjectTypeAndSpaceTogglesWithTheirReactions)
{
    tab_to(0);
    ui.press(HEADLESS_KEY_DOWN);
    EXPECT_EQ(scene.object_type, OBJ_CUBES) << "Down from Line must choose Cubes";
    ui.press(HEADLESS_KEY_LEFT);
    ui.press(HEADLESS_KEY_LEFT);
    EXPECT_EQ(scene.object_type, OBJ_POINTS) << "Left twice from Cubes must choose Points";
    const int direction = scene.direction;
    glui_end_editing(panel);
    tab_to(4);
    ui.press(HEADLESS_KEY_SPACE);
    EXPECT_EQ(scene.reverse, 1) << "Space must tick Reverse direction";
    EXPECT_EQ(scene.direction, -direction) << "and call its reaction, which flips the drift";
}
