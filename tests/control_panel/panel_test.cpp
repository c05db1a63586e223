/* The control panel as built, and its reactions, without a display. */
#include "control_panel.h"
#include "gl_recorder.h"
#include "headless_panel.h"
#include "headless_window.h"
#include "panel_table.h"
#include "scene_params.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

/* Built once, as at start-up: apply_seed first, then the panel. */
class PanelTest : public ::testing::Test {
protected:
    // The suite alias for the death test at the end runs this again; build_headless_panel()
    // returns early once panel is set, so all tests here share one control tree and SetUp has to
    // undo what the previous test left.
    static void SetUpTestSuite() { build_headless_panel(); }
    void SetUp() override
    {
        // Assigned in place, because the controls hold addresses inside scene. apply_seed() must
        // follow, since it derives the step angle and reciprocal from the default seed, and
        // sync_live() comes after both so that the controls show the finished values.
        scene = SceneParams{};
        apply_seed();
        panel->sync_live();
        gl_recorder_current_window = 1;
        // Cleared last, so that a test counts only the calls it causes itself.
        gl_recorder_clear();
    }
};

// Appends the descendants of c in pre-order: a control, then its whole subtree, then its next
// sibling. c itself is left out, so the root takes no table row.
static void flatten(GLUI_Control *c, std::vector<GLUI_Control *> &out)
{
    for (GLUI_Control *child : c->children()) {
        out.push_back(child);
        flatten(child, out);
    }
}

TEST_F(PanelTest, MatchesTheControlTableInOrder)
{
    EXPECT_EQ(panel->name(), "GLUI");
    EXPECT_EQ(panel->main_gfx_window(), 1) << "edits must redisplay the viewer window";
    std::vector<GLUI_Control *> got;
    flatten(panel->root(), got);
    const std::vector<PanelRow> &rows = panel_rows();
    ASSERT_EQ(got.size(), rows.size()) << "one control per table row";
    // Any other kind of row sets this back to 0, so the buttons of a group must follow each other
    // in the table without a gap; three in a row are expected to have indexes 0, 1 and 2.
    int button = 0; /* radio buttons so far in their group */
    for (size_t i = 0; i < rows.size(); ++i) {
        const PanelRow &r = rows[i];
        const GLUI_Control *c = got[i];
        const std::string where = "row " + std::to_string(i) + " (" + r.label + ")";
        EXPECT_EQ(c->kind(), r.kind) << where;
        EXPECT_EQ(c->label(), r.label) << where;
        if (r.kind != GLUI_KIND_RADIOBUTTON)
            button = 0;
        if (r.kind == GLUI_KIND_RADIOBUTTON) {
            EXPECT_EQ(c->parent()->kind(), GLUI_KIND_RADIOGROUP) << where;
            EXPECT_EQ(c->index(), button++) << where << ": buttons are numbered from 0 like ObjectType";
        } else if (*r.parent) {
            EXPECT_EQ(c->parent()->label(), r.parent) << where;
        } else {
            EXPECT_EQ(c->parent(), panel->root()) << where << " sits at the top level";
        }
        // r.field is a byte offset into scene, with PANEL_NO_FIELD for a control bound to nothing.
        // Comparing addresses catches a control bound to a different member even when both hold
        // equal values.
        const void *field = r.field == PANEL_NO_FIELD ? nullptr : reinterpret_cast<const char *>(&scene) + r.field;
        EXPECT_EQ(c->live(), field) << where << " is bound to the wrong field";
        EXPECT_EQ(c->data_type(), r.data_type) << where;
        if (r.kind != GLUI_KIND_RADIOBUTTON) {
            EXPECT_EQ(c->id(), r.id) << where;
        }
        EXPECT_EQ(c->enabled(), r.enabled) << where;
        EXPECT_EQ(c->width(), r.width) << where;
        EXPECT_EQ(c->alignment(), r.align) << where;
        if (r.kind == GLUI_KIND_SPINNER) {
            EXPECT_EQ(c->limit_type(), GLUI_LIMIT_CLAMP) << where;
            EXPECT_EQ(c->limit_low(), r.low) << where;
            EXPECT_EQ(c->limit_high(), r.high) << where;
        }
        if (r.kind == GLUI_KIND_PANEL) {
            EXPECT_EQ(c->panel_type(), GLUI_PANEL_EMBOSSED) << where;
        }
        // Only rows with a positive id must call on_control. Count is expected to have no callback
        // further down, so its row cannot carry a positive id without the two checks contradicting
        // each other.
        const bool calls_back = r.kind == GLUI_KIND_RADIOGROUP || r.kind == GLUI_KIND_CHECKBOX ||
                                r.kind == GLUI_KIND_EDITTEXT;
        if (calls_back && r.id > 0) {
            EXPECT_EQ(c->callback(), &on_control) << where;
        }
        if (r.kind == GLUI_KIND_SPINNER || r.label == std::string("Count:")) {
            EXPECT_EQ(c->callback(), nullptr) << where << " has no reaction";
        }
        if (r.kind == GLUI_KIND_BUTTON) {
            // exit takes an int, which becomes the status of the process; the death test at the
            // end expects it to be 0.
            EXPECT_EQ(c->callback(), GLUI_Update_CB(&exit)) << where << " quits through exit";
        }
    }
}

TEST_F(PanelTest, ControlsShowTheirFieldsWhenBuilt)
{
    EXPECT_STREQ(glui_find_control(panel, "Seed:")->text(), "0.11");
    // 1 / 0.11 is 9.0909..., shown with six decimals.
    EXPECT_STREQ(glui_find_control(panel, "Reciprocal of seed:")->text(), "9.090909");
    EXPECT_STREQ(glui_find_control(panel, "Count:")->text(), "0");
    EXPECT_EQ(glui_find_control(panel, "Double-ended")->shown_int(), 1);
}

/* ---- reactions ---- */

TEST_F(PanelTest, CommittingTheSeedShowsTheNewReciprocalAtTheNextSync)
{
    // The step angle is the seed times 2 * WALK_PI, so 0.25 gives WALK_PI / 2. The commit updates
    // scene at once, while the text of the other field follows only when on_idle() syncs the
    // panel.
    ASSERT_TRUE(glui_find_control(panel, "Seed:")->user_commit_text("0.25"));
    EXPECT_EQ(scene.seed, 0.25f);
    EXPECT_DOUBLE_EQ(scene.step_angle, WALK_PI / 2);
    on_idle();
    EXPECT_STREQ(glui_find_control(panel, "Reciprocal of seed:")->text(), "4");
}

TEST_F(PanelTest, CommittingTheReciprocalShowsTheNewSeed)
{
    ASSERT_TRUE(glui_find_control(panel, "Reciprocal of seed:")->user_commit_text("4"));
    EXPECT_DOUBLE_EQ(scene.step_angle, WALK_PI / 2);
    on_idle();
    EXPECT_STREQ(glui_find_control(panel, "Seed:")->text(), "0.25");
}

TEST_F(PanelTest, AReciprocalOfZeroIsRefusedAndTheOldValuesComeBack)
{
    GLUI_Control *recip = glui_find_control(panel, "Reciprocal of seed:");
    // The result of the commit is not checked: what counts is that scene keeps the old pair and
    // that no division by zero reaches the step angle.
    recip->user_commit_text("0");
    EXPECT_EQ(scene.seed_reciprocal, 9.090909f);
    EXPECT_EQ(scene.seed, 0.11f);
    EXPECT_TRUE(std::isfinite(scene.step_angle));
    on_idle();
    EXPECT_STREQ(recip->text(), "9.090909") << "the panel must show the kept value again";
}

TEST_F(PanelTest, ReverseAndDoubleEndedBothFlipTheDrift)
{
    // The drift starts at +1, so the first click makes it -1 and the second, on another control
    // with the same id, brings it back to +1.
    glui_find_control(panel, "Reverse direction")->user_click();
    EXPECT_EQ(scene.reverse, 1);
    EXPECT_EQ(scene.direction, -1);
    glui_find_control(panel, "Double-ended")->user_click();
    EXPECT_EQ(scene.double_ended, 0);
    EXPECT_EQ(scene.direction, +1) << "Double-ended shares the reverse id on purpose";
    glui_find_control(panel, "Wireframe")->user_click();
    glui_find_control(panel, "Spheres")->user_click();
    EXPECT_EQ(scene.wireframe, 0);
    EXPECT_EQ(scene.object_type, OBJ_SPHERES);
    EXPECT_EQ(scene.direction, +1) << "other toggles and the type need no reaction";
}

TEST_F(PanelTest, OnControlRoutesByIdOnly)
{
    // The members are set directly and on_control() is called by hand, so each result depends on
    // the id alone: 0.5 gives the reciprocal 2, and 8 gives the seed 0.125.
    scene.seed = 0.5f;
    on_control(CTRL_ID_SEED);
    EXPECT_DOUBLE_EQ(scene.step_angle, WALK_PI);
    EXPECT_EQ(scene.seed_reciprocal, 2.0f);
    scene.seed_reciprocal = 8.0f;
    on_control(CTRL_ID_RECIPROCAL);
    EXPECT_EQ(scene.seed, 0.125f);
    on_control(CTRL_ID_REVERSE);
    EXPECT_EQ(scene.direction, -1);
    const double angle = scene.step_angle;
    // Ids without a reaction, known or not, must leave the angle and the drift as they are. The
    // casts give the braced list one element type.
    for (int id : {int(CTRL_ID_TOGGLE), int(CTRL_ID_TYPE), 0, -1, 999})
        on_control(id);
    EXPECT_EQ(scene.step_angle, angle);
    EXPECT_EQ(scene.direction, -1);
}

TEST_F(PanelTest, SpinnersStopAtTheirLimits)
{
    GLUI_Control *length = glui_find_control(panel, "Length:");
    length->user_commit_text("1");
    EXPECT_EQ(scene.length, 2);
    length->user_commit_text("20000");
    EXPECT_EQ(scene.length, 10000);
    // A step up from the upper limit must stay there, so stepping clamps just as a commit does.
    length->user_step(+1, false);
    EXPECT_EQ(scene.length, 10000);
    glui_find_control(panel, "Speed:")->user_set_float(-3.0f);
    EXPECT_EQ(scene.speed, 0.0f);
}

TEST_F(PanelTest, IdleSyncsThePanelWithoutCallingBack)
{
    scene.tick_count = 1234;
    // A click making this same change would flip the drift to -1, so +1 afterwards shows that the
    // sync ran no callback.
    scene.double_ended = 0; /* changed outside the panel */
    on_idle();
    EXPECT_STREQ(glui_find_control(panel, "Count:")->text(), "1234");
    EXPECT_EQ(glui_find_control(panel, "Double-ended")->shown_int(), 0);
    EXPECT_EQ(scene.direction, +1) << "a sync must not set off the toggle's reaction";
    EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), 1u);
}

TEST_F(PanelTest, CountIgnoresTyping)
{
    GLUI_Control *count = glui_find_control(panel, "Count:");
    EXPECT_FALSE(count->user_commit_text("55"));
    EXPECT_EQ(scene.tick_count, 0);
}

/* ---- what the panel asks of the windows ---- */

TEST_F(PanelTest, AnEditAsksTheViewerForOneFrameAndThePanelForOne)
{
    // Drops the requests counted so far, so that the numbers below belong to this one commit.
    glui_headless_clear();
    ASSERT_TRUE(glui_find_control(panel, "Length:")->user_commit_text("300"));
    int window = 0;
    EXPECT_EQ(glui_headless_main_redisplays(&window), 1) << "one commit, one frame of the figure";
    EXPECT_EQ(window, 1) << "the frame is the viewer's, the panel's main window";
    EXPECT_EQ(glui_headless_panel_redisplays(GLUI_REDRAW_INPUT), 1) << "and the panel draws the edit at once";
    EXPECT_EQ(glui_headless_live_changes(nullptr), 0) << "the edited control is no live change";
}

TEST_F(PanelTest, ALiveChangeRedrawsOnlyItsControlAndNoChangeNothing)
{
    const GLUI_Control *reciprocal = glui_find_control(panel, "Reciprocal of seed:");
    const GLUI_Control *count = glui_find_control(panel, "Count:");
    ASSERT_TRUE(glui_find_control(panel, "Seed:")->user_commit_text("0.25"));
    // The cases build on each other and must keep this order. The first changes nothing itself,
    // because the seed committed above left a new reciprocal for its sync to find; the last
    // expects silence only because the two syncs before it have already shown everything.
    const struct {
        const char *what;
        void (*change)();
        std::vector<const GLUI_Control *> redrawn;
    } cases[] = {
        {"a new seed's reciprocal", [] {}, {reciprocal}},
        {"a tick", [] { scene.tick_count = 5; }, {count}},
        {"nothing", [] {}, {}},
    };
    for (const auto &c : cases) {
        glui_headless_clear();
        c.change();
        sync_panel();
        EXPECT_EQ(headless_live_changes(), c.redrawn) << c.what << ": only the changed control asks for its rect";
        // The panel asks for one live redraw when something changed and for none otherwise.
        EXPECT_EQ(glui_headless_panel_redisplays(GLUI_REDRAW_LIVE), c.redrawn.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(glui_headless_panel_redisplays(GLUI_REDRAW_INPUT), 0) << c.what << ": a live change may be throttled";
        EXPECT_EQ(glui_headless_main_redisplays(nullptr), 0) << c.what << ": a sync asks the viewer for nothing";
    }
}

using PanelDeathTest = PanelTest;

TEST_F(PanelDeathTest, QuitEndsTheProcessWithStatusZero)
{
    // EXPECT_EXIT runs the click in a child process, so exit does not end the test program.
    EXPECT_EXIT(glui_find_control(panel, "Quit")->user_click(), ::testing::ExitedWithCode(0), "");
}
