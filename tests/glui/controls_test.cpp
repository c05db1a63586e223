/* The controls layer alone: tree, binding, edits, commits, sync, disabled controls, spinner steps. */
#include "bad_texts.h"
#include "case_name.h"
#include "glui.h"
#include "glui_internal.h"
#include "glui_parse.h"
#include "glui_window_layer.h"
#include "significant_digits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

/* Everything the toolkit did that the program could see, in order */
std::vector<std::string> g_log;
/* The variables the callback reports, read at the moment it runs */
int g_int_var = 0;
float g_float_var = 0.0f;

// The value is read when the callback runs, not when the test checks it, so a toolkit that called
// back before writing the variable would log the old number.
void on_edit_int(int id)
{
    char line[128];
    std::snprintf(line, sizeof line, "cb %d sees %d", id, g_int_var);
    g_log.push_back(line);
}

void on_edit_float(int id)
{
    char line[128];
    // %g prints at most six significant digits, so 0.3f is logged as 0.3. Expected lines have to
    // be formatted the same way to match.
    std::snprintf(line, sizeof line, "cb %d sees %g", id, static_cast<double>(g_float_var));
    g_log.push_back(line);
}

/* What the fake window layer's glui_window_make returns: 0 opens no window */
int g_window_id = 7;
/* Labels of the controls sync_live reported as changed, in order */
std::vector<std::string> g_changed;
/* The function last given to glui_window_set_idle */
void (*g_idle)() = nullptr;

} // namespace

/* The window layer this test links: it records what the toolkit asks of it. */
int glui_window_make(GLUI *, const char *name, int x, int y)
{
    char line[128];
    std::snprintf(line, sizeof line, "window %s %d %d", name, x, y);
    g_log.push_back(line);
    // The toolkit keeps this number as the panel's window id: get_glut_window_id gives 7 by
    // default and 0 when a test asks for no window.
    return g_window_id;
}
// Both texts start with "panel" because effects() drops lines by that prefix. A reason other than
// GLUI_REDRAW_LIVE is logged as input.
void glui_window_redisplay_panel(GLUI *, int reason)
{
    g_log.push_back(reason == GLUI_REDRAW_LIVE ? "panel live" : "panel input");
}
// Changed labels go to a list of their own, so tests that compare the whole of g_log after a sync
// see the redraw request alone.
void glui_window_live_changed(GLUI *, const GLUI_Control *c) { g_changed.push_back(c->label()); }
void glui_window_redisplay_main(int window)
{
    char line[32];
    std::snprintf(line, sizeof line, "main %d", window);
    g_log.push_back(line);
}
void glui_window_set_idle(void (*f)())
{
    g_idle = f;
    g_log.push_back(f ? "idle set" : "idle cleared");
}
// These two have to exist for the toolkit to link against this fake layer, but they leave no trace
// in the log.
void glui_window_set_class(const char *, const char *) {}
void glui_window_init_glut(int *, char **) {}

namespace {

// The expected lines spell this number out as "main 5", so the two must change together.
const int MAIN_WINDOW = 5;

/* A panel with a fake window layer that records what the toolkit asks of it. */
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a single test, and the tree test sets the window id to 0 without
        // putting it back, so each fixture test starts by restoring them.
        g_window_id = 7;
        g_int_var = 0;
        g_float_var = 0.0f;
        glui = GLUI_Master.create_glui("test", 0, 30, 40);
        glui->set_main_gfx_window(MAIN_WINDOW);
        panel = glui->add_panel("P");
        // Cleared last, because create_glui has by now logged its "window test 30 40" line, which
        // would otherwise head the log of each test.
        g_log.clear();
    }
    /* The log without the panel redraws, which carry no order requirement. */
    static std::vector<std::string> effects()
    {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the line, so "window Panel title
        // 620 50" is kept while "panel live" is left out.
        for (const std::string &s : g_log)
            if (s.rfind("panel", 0) != 0)
                out.push_back(s);
        return out;
    }

    GLUI *glui = nullptr;
    GLUI_Panel *panel = nullptr;
};

using Lines = std::vector<std::string>;

} // namespace

/* ---- the tree ---- */

static std::string describe(const GLUI_Control *c)
{
    // Indexed by kind(), so the names must follow the numeric order of the GLUI_KIND_ values. The
    // assertion below catches a missing name but not two that are swapped.
    static const char *const KIND[] = {"root",     "text",    "panel",  "radios", "radio",
                                       "checkbox", "spinner", "sep",    "edit",   "button"};
    static_assert(sizeof KIND / sizeof KIND[0] == GLUI_KIND_COUNT, "name every kind");
    char head[160];
    std::snprintf(head, sizeof head, "%s'%s'#%d", KIND[c->kind()], c->label().c_str(), c->id());
    std::string s = head;
    if (!c->enabled())
        s += " off";
    // A container without children prints no brackets and so looks like a leaf, which keeps the
    // expected string short.
    if (c->children().empty())
        return s;
    s += "[";
    for (size_t i = 0; i < c->children().size(); ++i) {
        // The walk goes down through children() and checks the link back up at each step, so a
        // badly linked child puts extra words into the text and fails the comparison.
        if (c->children()[i]->parent() != c)
            s += "(wrong parent)";
        // Recursion writes each child complete with its own subtree before the next one, so the
        // string fixes both nesting and order.
        s += (i ? ", " : "") + describe(c->children()[i]);
    }
    return s + "]";
}

// This test does without the fixture, so it sets up the window id itself and starts from an empty
// panel.
TEST(ControlTree, HoldsControlsInTheOrderAddedWithTheirSettings)
{
    // This has to come before create_glui, which asks the window layer for its window while it
    // runs.
    g_window_id = 0;
    // The controls keep pointers to these variables, and nothing here destroys the panel, so
    // static storage keeps the pointers valid after the test body returns.
    static int type = 1, flag = 0, length = 1000, count = 0;
    static float seed = 0.11f, scale = 1.0f;
    GLUI *g = GLUI_Master.create_glui("GLUI", 0, 620, 50);
    ASSERT_EQ(g->get_glut_window_id(), 0) << "with a window layer that opens no window, create_glui must only build the tree";
    g->add_statictext("Title");
    GLUI_Panel *outer = g->add_panel("Object", GLUI_PANEL_EMBOSSED);
    GLUI_Panel *inner = g->add_panel_to_panel(outer, "Type", GLUI_PANEL_RAISED);
    GLUI_RadioGroup *group = g->add_radiogroup_to_panel(inner, &type, 4, on_edit_int);
    GLUI_Control *points = g->add_radiobutton_to_group(group, "Points");
    GLUI_Control *line = g->add_radiobutton_to_group(group, "Line");
    g->add_checkbox_to_panel(outer, "Wireframe", &flag, 1, on_edit_int);
    GLUI_Spinner *len = g->add_spinner_to_panel(outer, "Length:", GLUI_SPINNER_INT, &length);
    // 1000 already lies within 2 to 10000, so setting the limits leaves the variable alone.
    // Pulling a value inside is tested separately.
    len->set_int_limits(2, 10000, GLUI_LIMIT_CLAMP);
    len->set_alignment(GLUI_ALIGN_RIGHT);
    GLUI_Spinner *sc = g->add_spinner_to_panel(outer, "Scale:", GLUI_SPINNER_FLOAT, &scale);
    sc->set_float_limits(0.2f, 20.0f);
    g->add_separator_to_panel(outer);
    GLUI_EditText *s = g->add_edittext_to_panel(outer, "Seed:", GLUI_EDITTEXT_FLOAT, &seed, 253, on_edit_float);
    s->set_w(150);
    g->add_edittext("Count:", GLUI_EDITTEXT_INT, &count)->disable();
    g->add_button("Quit", 0, on_edit_int);

    // -1 is the id of a control that was given none. The radio buttons carry 4, the id of their
    // group, since a click on one of them is reported as an edit of the group.
    EXPECT_EQ(describe(g->root()),
              "root''#-1[text'Title'#-1, panel'Object'#-1[panel'Type'#-1[radios''#4[radio'Points'#4, "
              "radio'Line'#4]], checkbox'Wireframe'#1, spinner'Length:'#-1, spinner'Scale:'#-1, "
              "sep''#-1, edit'Seed:'#253], edit'Count:'#-1 off, button'Quit'#0]")
        << "the tree must keep every control in the order and container it was added to";

    EXPECT_EQ(outer->panel_type(), GLUI_PANEL_EMBOSSED);
    EXPECT_EQ(inner->panel_type(), GLUI_PANEL_RAISED);
    EXPECT_EQ(points->index(), 0) << "radio buttons are numbered from 0 in the order added";
    EXPECT_EQ(line->index(), 1);
    EXPECT_EQ(group->shown_int(), 1) << "a control shows its variable's value when created";
    // live() has to be the program's own address and not that of a copy, as the toolkit reads and
    // writes the variable through it.
    EXPECT_EQ(group->live(), &type);
    EXPECT_EQ(len->live(), &length);
    EXPECT_EQ(len->data_type(), GLUI_DATA_INT);
    EXPECT_EQ(len->limit_type(), GLUI_LIMIT_CLAMP);
    EXPECT_EQ(len->limit_low(), 2.0);
    EXPECT_EQ(len->limit_high(), 10000.0);
    EXPECT_EQ(len->alignment(), GLUI_ALIGN_RIGHT);
    EXPECT_EQ(sc->data_type(), GLUI_DATA_FLOAT);
    // 0.2f widened to double is about 0.200000003, which differs from the double 0.2. The expected
    // value therefore has to pass through float as well.
    EXPECT_EQ(sc->limit_low(), static_cast<double>(0.2f)) << "float limits keep their single-precision values";
    EXPECT_EQ(s->width(), 150);
    EXPECT_EQ(s->callback(), &on_edit_float);
    // 0.11f is really about 0.109999999, yet the field must show the short text that a user would
    // type.
    EXPECT_STREQ(s->text(), "0.11");
    EXPECT_STREQ(glui_find_control(g, "Count:")->text(), "0");
    EXPECT_EQ(glui_find_control(g, "Line"), line);
    EXPECT_EQ(glui_find_control(g, "nothing"), nullptr);
    // Left unset on purpose: rect() is expected to return false, and the values are not read
    // afterwards.
    int x, y, w, h;
    EXPECT_FALSE(s->rect(GLUI_PART_MAIN, &x, &y, &w, &h)) << "nothing was drawn, so no control has a rect";
}

TEST_F(Controls, WindowLayerGetsTitlePositionAndIdle)
{
    GLUI *g = GLUI_Master.create_glui("Panel title", 0, 620, 50);
    EXPECT_EQ(g->get_glut_window_id(), 7);
    // A lambda without captures converts to the plain function pointer that the idle hook takes.
    GLUI_Master.set_glutIdleFunc([] {});
    EXPECT_NE(g_idle, nullptr) << "set_glutIdleFunc must hand the program's idle to the window layer";
    EXPECT_EQ(effects(), (Lines{"window Panel title 620 50", "idle set"}))
        << "create_glui must open the window through the window layer with the given title and position";
}

TEST_F(Controls, SetLimitsPullsTheVariableInsideWithoutCallback)
{
    // The variable starts above the upper limit, so set_int_limits itself has to write 10000 back
    // to the program and refresh the text.
    int v = 50000;
    GLUI_Spinner *s = glui->add_spinner_to_panel(panel, "n", GLUI_SPINNER_INT, &v, 3, on_edit_int);
    s->set_int_limits(2, 10000);
    EXPECT_EQ(v, 10000);
    EXPECT_STREQ(s->text(), "10000");
    float f = std::numeric_limits<float>::quiet_NaN(); /* a variable the program left undefined */
    GLUI_Spinner *fs = glui->add_spinner_to_panel(panel, "f", GLUI_SPINNER_FLOAT, &f, 4, on_edit_float);
    fs->set_float_limits(0.5f, 2.0f);
    // Comparisons with nan are false in both directions, so a clamp made only of "below low" and
    // "above high" tests would let it through unchanged.
    EXPECT_EQ(f, 0.5f) << "a nan variable is outside any limits: it must come inside at the lower one";
    EXPECT_STREQ(fs->text(), "0.5");
    EXPECT_EQ(effects(), Lines{}) << "limits are no user edit: no callback, no main redisplay";
}

/* ---- user edits: write, then callback, then main redisplay ---- */

struct EditCase {
    const char *name;
    int kind;          /* GLUI_KIND_* built by the fixture */
    int data_type;     /* for fields */
    // A double holds both field types: it is converted to the variable's own type when the control
    // is built, and an int survives the trip exactly.
    double start;      /* the variable before the edit */
    // A plain function pointer, so the rows can use lambdas as long as they capture nothing. Each
    // one makes a single user edit and passes on whether it took effect.
    bool (*edit)(GLUI_Control *c);
    // A step moves the second significant digit: 1000 goes up by 100 to 1100, and three steps from
    // 1 give 1.3. Below 1000 that digit is worth 10, so one fast step down, which is ten steps,
    // ends at 900.
    double expect;     /* the variable after */
    // Serves also as the expected result of edit: a control that did nothing must return false and
    // leave the log empty.
    bool calls_back;
};

/* Spinners are built with limits 2..10000 (int) or 0..10 (float) */
static const EditCase EDIT_CASES[] = {
    {"CheckboxOn", GLUI_KIND_CHECKBOX, 0, 0, [](GLUI_Control *c) { return c->user_click(); }, 1, true},
    {"CheckboxOff", GLUI_KIND_CHECKBOX, 0, 1, [](GLUI_Control *c) { return c->user_click(); }, 0, true},
    {"CheckboxNonzeroCountsAsOn", GLUI_KIND_CHECKBOX, 0, 7,
     [](GLUI_Control *c) { return c->user_click(); }, 0, true},
    {"RadioStoresButtonNumber", GLUI_KIND_RADIOGROUP, 0, 0,
     [](GLUI_Control *c) { return c->children()[2]->user_click(); }, 2, true},
    {"IntSpinnerClampsHigh", GLUI_KIND_SPINNER, GLUI_DATA_INT, 1000,
     [](GLUI_Control *c) { return c->user_set_int(50000); }, 10000, true},
    {"IntSpinnerClampsLow", GLUI_KIND_SPINNER, GLUI_DATA_INT, 1000,
     [](GLUI_Control *c) { return c->user_set_int(-5); }, 2, true},
    {"IntSpinnerClampsTyped", GLUI_KIND_SPINNER, GLUI_DATA_INT, 1000,
     [](GLUI_Control *c) { return c->user_commit_text("-1"); }, 2, true},
    {"IntSpinnerStepsItsSecondDigit", GLUI_KIND_SPINNER, GLUI_DATA_INT, 1000,
     [](GLUI_Control *c) { return c->user_step(1, false); }, 1100, true},
    {"IntSpinnerFastStepIsTenSteps", GLUI_KIND_SPINNER, GLUI_DATA_INT, 1000,
     [](GLUI_Control *c) { return c->user_step(-1, true); }, 900, true},
    {"IntSpinnerClampsTypedBeyondInt", GLUI_KIND_SPINNER, GLUI_DATA_INT, 1000,
     [](GLUI_Control *c) { return c->user_commit_text("99999999999"); }, 10000, true},
    {"IntSpinnerAtLimitDoesNothing", GLUI_KIND_SPINNER, GLUI_DATA_INT, 10000,
     [](GLUI_Control *c) { return c->user_step(1, false); }, 10000, false},
    {"FloatSpinnerClamps", GLUI_KIND_SPINNER, GLUI_DATA_FLOAT, 1,
     [](GLUI_Control *c) { return c->user_set_float(25.0f); }, 10, true},
    {"FloatSpinnerClampsTyped", GLUI_KIND_SPINNER, GLUI_DATA_FLOAT, 1,
     [](GLUI_Control *c) { return c->user_commit_text("25"); }, 10, true},
    {"FloatSpinnerTakesSpacedText", GLUI_KIND_SPINNER, GLUI_DATA_FLOAT, 1,
     [](GLUI_Control *c) { return c->user_commit_text("  0.5 "); }, 0.5, true},
    {"FloatSpinnerStepsItsSecondDigit", GLUI_KIND_SPINNER, GLUI_DATA_FLOAT, 1,
     [](GLUI_Control *c) { return c->user_step(3, false); }, static_cast<double>(1.3f), true},
    {"FloatSpinnerStepClampsAtLimit", GLUI_KIND_SPINNER, GLUI_DATA_FLOAT, 9.95,
     [](GLUI_Control *c) { return c->user_step(3, false); }, 10, true},
    {"FloatSpinnerAtLimitDoesNothing", GLUI_KIND_SPINNER, GLUI_DATA_FLOAT, 10,
     [](GLUI_Control *c) { return c->user_step(1, false); }, 10, false},
    {"FloatEditCommits", GLUI_KIND_EDITTEXT, GLUI_DATA_FLOAT, 0.11,
     [](GLUI_Control *c) { return c->user_commit_text("0.25"); }, 0.25, true},
    {"IntEditCommits", GLUI_KIND_EDITTEXT, GLUI_DATA_INT, 3,
     [](GLUI_Control *c) { return c->user_commit_text("+42"); }, 42, true},
    {"IntEditHasNoLimits", GLUI_KIND_EDITTEXT, GLUI_DATA_INT, 3,
     [](GLUI_Control *c) { return c->user_set_int(50000); }, 50000, true},
    {"IntEditClampsToTheIntRange", GLUI_KIND_EDITTEXT, GLUI_DATA_INT, 3,
     [](GLUI_Control *c) { return c->user_commit_text("-99999999999999999999999"); }, -2147483648.0, true},
};

class Edits : public Controls, public ::testing::WithParamInterface<EditCase> {
protected:
    /* Builds one control of the case's kind, bound to g_int_var or g_float_var, id 9. */
    GLUI_Control *build(const EditCase &k)
    {
        bool is_float = k.data_type == GLUI_DATA_FLOAT;
        // The variable gets its start value before the control exists, because a control takes
        // over the value it finds when it is created.
        if (is_float)
            g_float_var = static_cast<float>(k.start);
        else
            g_int_var = static_cast<int>(k.start);
        GLUI_Update_CB cb = is_float ? on_edit_float : on_edit_int;
        GLUI_Control *c = nullptr;
        if (k.kind == GLUI_KIND_CHECKBOX) {
            c = glui->add_checkbox_to_panel(panel, "c", &g_int_var, 9, cb);
        } else if (k.kind == GLUI_KIND_RADIOGROUP) {
            // Three buttons are needed because the radio case clicks children()[2] and expects the
            // group to store 2.
            GLUI_RadioGroup *g = glui->add_radiogroup_to_panel(panel, &g_int_var, 9, cb);
            for (const char *name : {"a", "b", "c"})
                glui->add_radiobutton_to_group(g, name);
            c = g;
        } else if (k.kind == GLUI_KIND_SPINNER) {
            // One branch is cast to void * so that the int * in the other converts to it; without
            // the cast the two pointer types have no common type.
            GLUI_Spinner *s = glui->add_spinner_to_panel(
                panel, "s", is_float ? GLUI_SPINNER_FLOAT : GLUI_SPINNER_INT,
                is_float ? static_cast<void *>(&g_float_var) : &g_int_var, 9, cb);
            // These limits match the numbers in the table: 50000 ends at 10000, -5 at 2 and 25 at
            // 10. The start values all lie inside, so setting the limits does not move them.
            if (is_float)
                s->set_float_limits(0.0f, 10.0f);
            else
                s->set_int_limits(2, 10000);
            c = s;
        } else {
            c = glui->add_edittext_to_panel(panel, "e",
                                            is_float ? GLUI_EDITTEXT_FLOAT : GLUI_EDITTEXT_INT,
                                            is_float ? static_cast<void *>(&g_float_var) : &g_int_var, 9, cb);
        }
        // Whatever was logged while building is dropped, so the log that the test compares holds
        // the effects of the edit alone.
        g_log.clear();
        return c;
    }
    static double value(const EditCase &k)
    {
        return k.data_type == GLUI_DATA_FLOAT ? static_cast<double>(g_float_var) : g_int_var;
    }
};

TEST_P(Edits, WriteVariableThenCallBackThenRedisplayMain)
{
    const EditCase &k = GetParam();
    GLUI_Control *c = build(k);
    bool acted = k.edit(c);
    EXPECT_EQ(acted, k.calls_back);
    // The float rows work because their expected values are exact in binary, like 0.25, or written
    // as a widened float, like 1.3f. A plain 1.3 would not equal what the variable holds.
    EXPECT_DOUBLE_EQ(value(k), k.expect) << "the bound variable after the edit is wrong";
    Lines expected;
    if (k.calls_back) {
        char seen[64];
        // Going through float and back gives the very number the callback printed, so both sides
        // come out of %g alike.
        if (k.data_type == GLUI_DATA_FLOAT)
            std::snprintf(seen, sizeof seen, "cb 9 sees %g", static_cast<double>(static_cast<float>(k.expect)));
        else
            std::snprintf(seen, sizeof seen, "cb 9 sees %d", static_cast<int>(k.expect));
        // When no callback is expected the list stays empty, so a stray redisplay after an edit
        // that did nothing fails the test too.
        expected = {seen, "main 5"};
    }
    EXPECT_EQ(effects(), expected)
        << "the callback must get the control's id and already see the new value, and the main "
           "window's redisplay must come after it";
    if (c->is_field()) {
        char shown[GLUI_TEXT_MAX];
        // The expected text comes from the toolkit's own formatter, so this checks that the field
        // was refreshed with the stored value, for instance 10000 after 99999999999 was typed.
        if (k.data_type == GLUI_DATA_FLOAT)
            glui_format_float(static_cast<float>(k.expect), shown, sizeof shown);
        else
            glui_format_int(static_cast<int>(k.expect), shown, sizeof shown);
        EXPECT_STREQ(c->text(), shown) << "the field must show the value it stored";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Edits, ::testing::ValuesIn(EDIT_CASES),
                         [](const ::testing::TestParamInfo<EditCase> &i) { return i.param.name; });

TEST_F(Controls, ButtonCallsBackWithItsIdThenRedisplaysMain)
{
    GLUI_Button *b = glui->add_button("Go", 12, on_edit_int);
    // Adding the button may have logged lines of its own; only the click counts here.
    g_log.clear();
    EXPECT_TRUE(b->user_click());
    // A button is bound to no variable, so the callback reports the 0 that SetUp stored.
    EXPECT_EQ(effects(), (Lines{"cb 12 sees 0", "main 5"}));
}

TEST_F(Controls, NoMainWindowMeansNoMainRedisplay)
{
    // Window 0 stands for no main window. The callback must still run; only the redisplay after it
    // falls away.
    glui->set_main_gfx_window(0);
    GLUI_Checkbox *c = glui->add_checkbox_to_panel(panel, "c", &g_int_var, 2, on_edit_int);
    g_log.clear();
    c->user_click();
    EXPECT_EQ(effects(), Lines{"cb 2 sees 1"});
}

/* ---- text that is not a number ---- */

struct BadText {
    int data_type;
    const char *text;
};

/* The shared table, each text tried in the field types that must refuse it. */
static std::vector<BadText> bad_texts()
{
    // Texts in the first table are tried in both field types, those in the second only in int
    // fields. Three shared and two int-only texts would give 3 * 2 + 2 = 8 cases.
    std::vector<BadText> out;
    for (int type : {GLUI_DATA_FLOAT, GLUI_DATA_INT})
        for (const char *text : BAD_NUMBER_TEXTS)
            out.push_back({type, text});
    for (const char *text : BAD_INT_TEXTS)
        out.push_back({GLUI_DATA_INT, text});
    return out;
}

class BadTexts : public Controls, public ::testing::WithParamInterface<BadText> {};

TEST_P(BadTexts, AreNotCommitted)
{
    const BadText &k = GetParam();
    bool is_float = k.data_type == GLUI_DATA_FLOAT;
    // Both variables get a known value whatever the field type, so a write to the wrong one is
    // noticed as well.
    g_int_var = 77;
    g_float_var = 0.11f;
    // Both controls are bound to the same variable, so the second one's checks rely on the first
    // having left it untouched.
    GLUI_Control *fields[] = {
        glui->add_edittext_to_panel(panel, "e", is_float ? GLUI_EDITTEXT_FLOAT : GLUI_EDITTEXT_INT,
                                    is_float ? static_cast<void *>(&g_float_var) : &g_int_var, 9,
                                    is_float ? on_edit_float : on_edit_int),
        glui->add_spinner_to_panel(panel, "s", is_float ? GLUI_SPINNER_FLOAT : GLUI_SPINNER_INT,
                                   is_float ? static_cast<void *>(&g_float_var) : &g_int_var, 9,
                                   is_float ? on_edit_float : on_edit_int),
    };
    for (GLUI_Control *c : fields) {
        g_log.clear();
        // Plays the drawing layer's part: open the editor, put the typed text in its buffer, then
        // end the edit as Enter would.
        glui_edit_begin(glui_edit(c));
        std::strcpy(glui_edit(c)->buffer, k.text);
        EXPECT_FALSE(c->user_end_edit(true)) << "\"" << k.text << "\" must be refused";
        EXPECT_EQ(g_int_var, 77) << "refused text must leave the variable untouched";
        EXPECT_EQ(g_float_var, 0.11f) << "refused text must leave the variable untouched";
        EXPECT_EQ(effects(), Lines{}) << "refused text must call nothing";
        EXPECT_STREQ(c->text(), is_float ? "0.11" : "77") << "the field must show its value again";
        EXPECT_FALSE(c->editing());
        /* committed straight from the typed text, as the panel's own code may */
        std::strcpy(glui_edit(c)->buffer, k.text);
        // The argument is the field's own buffer, which a refusal overwrites with the old value.
        // The commit must therefore be done with reading the text before it restores the field.
        EXPECT_FALSE(c->user_commit_text(glui_edit(c)->buffer)) << "\"" << k.text << "\" must be refused";
        EXPECT_STREQ(c->text(), is_float ? "0.11" : "77")
            << "a refused commit must put the value back in place of the typed text";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadTexts, ::testing::ValuesIn(bad_texts()), [](const ::testing::TestParamInfo<BadText> &i) {
    // A text tried in both field types would give the same name twice, and GoogleTest requires
    // unique names, so the type goes in front.
    return std::string(i.param.data_type == GLUI_DATA_FLOAT ? "Float_" : "Int_") + text_case_name(i.param.text);
});

/* ---- commit semantics ---- */

TEST_F(Controls, EditFieldWritesOnlyWhenCommitted)
{
    g_float_var = 0.11f;
    GLUI_EditText *e = glui->add_edittext_to_panel(panel, "Seed:", GLUI_EDITTEXT_FLOAT, &g_float_var,
                                                   253, on_edit_float);
    g_log.clear();
    glui_edit_begin(glui_edit(e));
    std::strcpy(glui_edit(e)->buffer, "0.3"); /* typed, not committed */
    EXPECT_EQ(g_float_var, 0.11f) << "typing alone must not write the variable";
    // The argument tells how the edit ended: false for leaving the field, true for Enter. The two
    // differ only when the text is unchanged, as the checks below show.
    EXPECT_TRUE(e->user_end_edit(false)) << "leaving a changed field commits it";
    EXPECT_EQ(g_float_var, 0.3f);
    EXPECT_EQ(effects(), (Lines{"cb 253 sees 0.3", "main 5"}));

    g_log.clear();
    glui_edit_begin(glui_edit(e));
    EXPECT_FALSE(e->user_end_edit(false)) << "leaving an unchanged field must not call back";
    EXPECT_EQ(effects(), Lines{});

    // No clearing of the log is needed here, since it was just found empty.
    glui_edit_begin(glui_edit(e));
    EXPECT_TRUE(e->user_end_edit(true)) << "Enter commits even unchanged text";
    EXPECT_EQ(effects(), (Lines{"cb 253 sees 0.3", "main 5"}));
}

/* ---- sync_live ---- */

TEST_F(Controls, SyncLiveShowsOnlyWhatChangedAndCallsNothing)
{
    static int flag = 0, count = 0;
    static float seed = 0.11f, recip = 9.090909f;
    GLUI_Checkbox *box = glui->add_checkbox_to_panel(panel, "b", &flag, 1, on_edit_int);
    GLUI_EditText *s = glui->add_edittext_to_panel(panel, "s", GLUI_EDITTEXT_FLOAT, &seed, 253, on_edit_float);
    GLUI_EditText *r = glui->add_edittext_to_panel(panel, "r", GLUI_EDITTEXT_FLOAT, &recip, 252, on_edit_float);
    GLUI_EditText *n = glui->add_edittext("n", GLUI_EDITTEXT_INT, &count);
    n->disable();
    g_log.clear();

    glui->sync_live();
    // Compares the raw log rather than effects(), which would hide the very panel redraws this
    // test is about.
    EXPECT_EQ(g_log, Lines{}) << "nothing changed: no redraw may be asked for";

    // Two variables change before a single sync, so one "panel live" line shows that the requests
    // are merged and not made once per control.
    recip = 4.0f;
    count = 12345;
    glui->sync_live();
    EXPECT_EQ(g_log, Lines{"panel live"}) << "a change asks once for a (throttled) redraw, no callback";
    EXPECT_STREQ(r->text(), "4");
    EXPECT_STREQ(n->text(), "12345") << "a disabled field still follows its variable";
    EXPECT_STREQ(s->text(), "0.11");
    EXPECT_EQ(box->shown_int(), 0);

    g_log.clear();
    // A nan is unequal even to itself, so a plain != would see a change on each sync and redraw
    // without end. The first sync reports the move from 4 to nan, the second must stay silent.
    recip = std::numeric_limits<float>::quiet_NaN();
    glui->sync_live();
    glui->sync_live();
    EXPECT_EQ(g_log, Lines{"panel live"}) << "a nan that stays nan is no change";
}

TEST_F(Controls, SyncKeepsTheUsersTextUnlessItsOwnVariableChanged)
{
    static float seed = 0.11f, recip = 9.090909f;
    GLUI_EditText *s = glui->add_edittext_to_panel(panel, "s", GLUI_EDITTEXT_FLOAT, &seed, 253, on_edit_float);
    glui->add_edittext_to_panel(panel, "r", GLUI_EDITTEXT_FLOAT, &recip, 252, on_edit_float);
    // From here on the field is being edited, and text() returns the typed buffer instead of the
    // variable's value.
    glui_edit_begin(glui_edit(s));
    std::strcpy(glui_edit(s)->buffer, "0.2");

    recip = 5.0f;
    glui->sync_live();
    EXPECT_STREQ(s->text(), "0.2") << "another field's change must not disturb the text being typed";
    EXPECT_FALSE(glui_edit_take_reset(glui_edit(s)));

    seed = 0.5f;
    glui->sync_live();
    // The program wins over the user here: the typed 0.2 is thrown away in favour of the new 0.5.
    EXPECT_STREQ(s->text(), "0.5") << "the field's own variable changed: it shows the new value";
    EXPECT_TRUE(glui_edit_take_reset(glui_edit(s))) << "the drawing layer must be told to replace the editor's text";
    // Taking the request also clears it, so the drawing layer replaces the editor's text once and
    // then leaves the user's typing alone.
    EXPECT_FALSE(glui_edit_take_reset(glui_edit(s)));
}

/* ---- disabled controls ---- */

TEST_F(Controls, DisabledControlsIgnoreInputButFollowSync)
{
    static int flag = 0, type = 0, n = 5;
    static float f = 1.0f;
    GLUI_Checkbox *box = glui->add_checkbox_to_panel(panel, "b", &flag, 1, on_edit_int);
    GLUI_Panel *sub = glui->add_panel_to_panel(panel, "sub");
    GLUI_RadioGroup *group = glui->add_radiogroup_to_panel(sub, &type, 4, on_edit_int);
    GLUI_Control *second = glui->add_radiobutton_to_group(group, "x");
    // The pointer moves on to "y", button number 1. The group starts at 0, so an accepted click
    // would show as a change of type.
    second = glui->add_radiobutton_to_group(group, "y");
    GLUI_Spinner *spin = glui->add_spinner_to_panel(panel, "s", GLUI_SPINNER_INT, &n, 3, on_edit_int);
    GLUI_EditText *edit = glui->add_edittext_to_panel(panel, "e", GLUI_EDITTEXT_FLOAT, &f, 6, on_edit_float);
    GLUI_Button *button = glui->add_button("B", 8, on_edit_int);
    box->disable();
    sub->disable(); /* disables the radio group inside it */
    spin->disable();
    edit->disable();
    button->disable();
    g_log.clear();

    EXPECT_FALSE(box->user_click());
    EXPECT_FALSE(second->user_click());
    // The group was not disabled itself, only the panel around it, so this checks that the state
    // of an outer container also blocks input sent straight to the group.
    EXPECT_FALSE(group->user_set_int(1));
    EXPECT_FALSE(spin->user_step(1, false));
    EXPECT_FALSE(spin->user_set_int(9));
    EXPECT_FALSE(spin->user_commit_text("9"));
    EXPECT_FALSE(edit->user_commit_text("2"));
    EXPECT_FALSE(button->user_click());
    // One check covers all the attempts above: had any of them got through, its callback line
    // would still be in the log.
    EXPECT_EQ(effects(), Lines{}) << "a disabled control must take no input";
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(f, 1.0f);
    EXPECT_STREQ(spin->text(), "5");

    // These writes come from the program and not from the user, so being disabled must not stop
    // the controls from showing them.
    flag = 1;
    type = 1;
    n = 6;
    f = 2.5f;
    glui->sync_live();
    EXPECT_EQ(box->shown_int(), 1);
    EXPECT_EQ(group->shown_int(), 1);
    EXPECT_STREQ(spin->text(), "6");
    EXPECT_STREQ(edit->text(), "2.5") << "a disabled control must go on showing its variable";

    sub->enable();
    // type is already 1 at this point, so the click also shows that choosing the button already
    // selected counts as an edit.
    EXPECT_TRUE(second->user_click()) << "enabling the panel gives input back to its contents";
}

/* Spinners with the program's limits, stepped through the control as the drawing layer does */
struct SpinRange {
    const char *name;
    // True builds an int spinner, and the float limits and start are then cast to int. They are
    // whole numbers in those rows, so nothing is lost.
    bool whole;
    float low, high, start;
};

TEST_F(Controls, HundredStepsShowNoFloatNoiseAndRetraceEachOther)
{
    // The rows start at a lower limit, in the middle and near an upper limit, because the size of
    // a step depends on the value's magnitude. From 9000 steps of 100 reach 10000 after ten.
    const SpinRange ranges[] = {{"length", true, 2, 10000, 2},         {"length high", true, 2, 10000, 9000},
                                {"scale", false, 0.2f, 20, 1},          {"scale low", false, 0.2f, 20, 0.2f},
                                {"extrusion", false, 0, 0.005f, 0.0001f}, {"speed", false, 0, 10, 0.3f}};
    for (const SpinRange &r : ranges) {
        SCOPED_TRACE(r.name);
        // Both variables are set, so whichever one the spinner is bound to starts at the row's
        // value.
        g_int_var = static_cast<int>(r.start);
        g_float_var = r.start;
        GLUI_Spinner *s = glui->add_spinner_to_panel(panel, r.name, r.whole ? GLUI_SPINNER_INT : GLUI_SPINNER_FLOAT,
                                                     r.whole ? static_cast<void *>(&g_int_var) : &g_float_var);
        if (r.whole)
            s->set_int_limits(static_cast<int>(r.low), static_cast<int>(r.high));
        else
            s->set_float_limits(r.low, r.high);
        std::vector<std::string> up{s->text()};
        // The list begins with the start text, so at most 100 steps give 101 entries. A step that
        // returns false at the limit ends the loop early.
        while (up.size() <= 100 && s->user_step(+1, false))
            up.push_back(s->text());
        // An accumulated sum would sooner or later show something like 0.30000001. Two digits are
        // enough because a step never touches more than the second one.
        for (const std::string &t : up)
            EXPECT_LE(significant_digits(t.c_str()), 2) << "\"" << t << "\" shows float noise";
        std::vector<std::string> down{s->text()};
        // Bounded by the length of the way up, so just as many steps are taken back and the last
        // text should be the start again.
        while (down.size() < up.size() && s->user_step(-1, false))
            down.push_back(s->text());
        // The hard spot is a power of ten: up goes 990, 1000, 1100, so down from 1000 has to give
        // 990 and not 900, although the step into 1100 was 100.
        std::vector<std::string> back(up.rbegin(), up.rend());
        EXPECT_EQ(down, back) << "stepping down must retrace the steps up";
    }
}

TEST_F(Controls, StepsStopAtTheLimits)
{
    // Only 0.05 below the limit, less than the 0.1 a step is worth here, so the step is taken but
    // has to end exactly on 10.
    g_float_var = 9.95f;
    GLUI_Spinner *s = glui->add_spinner_to_panel(panel, "s", GLUI_SPINNER_FLOAT, &g_float_var);
    s->set_float_limits(0.0f, 10.0f);
    EXPECT_TRUE(s->user_step(+1, false));
    EXPECT_EQ(g_float_var, 10.0f);
    // Asked with a fast step, to show that the larger one cannot get past the limit either.
    EXPECT_FALSE(s->user_step(+1, true)) << "at the upper limit a step does nothing";
    g_float_var = 0.0f;
    // The variable was changed behind the control's back, so a sync brings its shown value down to
    // 0 before the next step.
    glui->sync_live();
    EXPECT_FALSE(s->user_step(-1, false)) << "at the lower limit a step does nothing";
    EXPECT_TRUE(s->user_step(+1, false));
    // Zero has no second digit to step, so the size comes from the limits instead: 10 / 100 = 0.1.
    EXPECT_STREQ(s->text(), "0.1") << "from 0 a step is a hundredth of the upper limit";
}

TEST_F(Controls, SyncTellsTheWindowLayerEachControlThatChanged)
{
    static int a = 0, b = 0, c = 0;
    glui->add_checkbox_to_panel(panel, "a", &a);
    glui->add_checkbox_to_panel(panel, "b", &b);
    glui->add_checkbox_to_panel(panel, "c", &c);
    // SetUp does not empty this list, so a test that reads it has to clear it first.
    g_changed.clear();

    a = 1;
    c = 1;
    glui->sync_live();
    // The labels come in the order the controls were added, and "b" is absent because its variable
    // kept its value.
    EXPECT_EQ(g_changed, (Lines{"a", "c"})) << "sync_live must report every changed control, and only those";
    g_changed.clear();
    // The first sync must have remembered the values it showed; otherwise "a" and "c" would be
    // reported again.
    glui->sync_live();
    EXPECT_EQ(g_changed, Lines{}) << "nothing changed since the last sync: nothing to report";
}
