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
#include "panel_table.h"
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

/* Every stop of the Tab order, as the panel table says the user sees them */
const std::vector<std::string> TAB_ORDER = panel_tab_order();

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

    HeadlessImGui ui;
};

} // namespace

TEST_F(PanelKeys, TabVisitsEveryEnabledControlInTheOrderShownAndShiftTabGoesBack)
{
    std::vector<std::string> seen;
    for (size_t i = 0; i < TAB_ORDER.size(); ++i) {
        ui.press(HEADLESS_KEY_TAB);
        seen.push_back(headless_name(glui_focus(panel)));
    }
    EXPECT_EQ(seen, TAB_ORDER) << "Tab must visit the controls as shown, the disabled Count skipped";

    const auto after = [](const char *label, int by) { return TAB_ORDER.at(panel_tab_position(label) + by); };
    ui.click(glui_find_control(panel, "Reciprocal of seed:"));
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(headless_name(glui_focus(panel)), after("Reciprocal of seed:", 1))
        << "Tab from the reciprocal must pass over the disabled Count";
    ui.click(glui_find_control(panel, "Length:"));
    ui.press_with(HEADLESS_KEY_TAB, false, true);
    EXPECT_EQ(headless_name(glui_focus(panel)), after("Length:", -1))
        << "Shift+Tab from Length must reach the last checkbox";
}

TEST_F(PanelKeys, KeysOnEveryControlButQuitNeverEndTheProgram)
{
    EXPECT_EXIT(
        {
            for (size_t n = 0; n + 1 < TAB_ORDER.size(); ++n) {
                glui_end_editing(panel);
                ui.tab_to(TAB_ORDER[n]);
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
                ui.tab_to("Quit");
                ui.press(key);
                std::exit(KEYS_RAN_THROUGH);
            },
            ::testing::ExitedWithCode(0), "")
            << "key " << key << " on Quit must press it";
}

TEST_F(PanelKeys, ArrowsChooseTheObjectTypeAndSpaceTogglesWithTheirReactions)
{
    ui.tab_to(PANEL_RADIOGROUP);
    ui.press(HEADLESS_KEY_DOWN);
    EXPECT_EQ(scene.object_type, OBJ_CUBES) << "Down from Line must choose Cubes";
    ui.press(HEADLESS_KEY_LEFT);
    ui.press(HEADLESS_KEY_LEFT);
    EXPECT_EQ(scene.object_type, OBJ_POINTS) << "Left twice from Cubes must choose Points";
    const int direction = scene.direction;
    glui_end_editing(panel);
    ui.tab_to("Reverse direction");
    ui.press(HEADLESS_KEY_SPACE);
    EXPECT_EQ(scene.reverse, 1) << "Space must tick Reverse direction";
    EXPECT_EQ(scene.direction, -direction) << "and call its reaction, which flips the drift";
}
