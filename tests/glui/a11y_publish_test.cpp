/*
 * The accessible tree's rows as the panels' thread publishes them, headless:
 * each change of a control is published from where it happens, with the
 * events it is worth and no others (a disabled field that ticks is a display);
 * writes asked for on the bus are applied as a user's edits. The events are
 * read straight from the shared record, as the bus thread would take them.
 */
#include "glui_a11y_publish.h"
#include "glui_a11y_snapshot.h"
#include "glui_internal.h"
#include "glui_keys.h"
#include "headless_imgui.h"

#include <atk/atk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_radio = 0, g_check = 0, g_length = 1000, g_count = 0, g_calls = 0;
float g_seed = 0.5f;

void count_call(int) { ++g_calls; }

using Lines = std::vector<std::string>;

/* One panel of each kind the tree cares about, its rows published once for the suite:
 * the tree is made once a process, as in the program. */
class Published : public ::testing::Test {
protected:
    static GLUI *g;
    static GLUI_Control *radio, *first, *second, *check, *length, *seed, *count;
    static HeadlessImGui ui;

    static void SetUpTestSuite()
    {
        g = GLUI_Master.create_glui("published", 0, 0, 0);
        GLUI_Panel *p = g->add_panel("Object");
        radio = g->add_radiogroup_to_panel(p, &g_radio, 1, count_call);
        first = g->add_radiobutton_to_group(static_cast<GLUI_RadioGroup *>(radio), "First");
        second = g->add_radiobutton_to_group(static_cast<GLUI_RadioGroup *>(radio), "Second");
        check = g->add_checkbox_to_panel(p, "Check", &g_check, 2, count_call);
        GLUI_Spinner *s = g->add_spinner_to_panel(p, "Length:", GLUI_SPINNER_INT, &g_length, 3, count_call);
        s->set_int_limits(2, 10000);
        length = s;
        seed = g->add_edittext_to_panel(p, "Seed:", GLUI_EDITTEXT_FLOAT, &g_seed, 4, count_call);
        count = g->add_edittext_to_panel(p, "Count:", GLUI_EDITTEXT_INT, &g_count);
        count->disable();
        ui.start(g, 480.0f, 640.0f);
        const A11yFrameSpec frames[] = {{nullptr, "viewer"}, {g, "panel"}};
        a11y_publish_tree("app", frames, 2);
    }

    /* Every test starts from the same values, with no control focused and no event waiting */
    void SetUp() override
    {
        g_radio = g_check = 0;
        g_length = 1000;
        g_seed = 0.5f;
        g->sync_live();
        glui_focus_leave(g);
        ui.frame();
        g_calls = 0;
        taken();
    }

    static A11yLive live(const GLUI_Control *c)
    {
        A11yShared *s = a11y_shared();
        return s->rows[static_cast<size_t>(a11y_row_of(c))].live;
    }

    /* The events published since the last call, as "kind name detail". */
    static Lines taken()
    {
        static const char *const STATES[] = {"enabled", "sensitive", "checked", "focused", "active"};
        static const int STATE_IDS[] = {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_CHECKED,
                                        ATK_STATE_FOCUSED, ATK_STATE_ACTIVE};
        Lines out;
        A11yShared *s = a11y_shared();
        A11yEvent e;
        while (s->events.pop(&e)) {
            const std::string name = s->rows[static_cast<size_t>(e.row)].fixed.name;
            std::string what;
            switch (e.kind) {
            case EV_STATE:
                for (size_t i = 0; i < sizeof STATE_IDS / sizeof STATE_IDS[0]; ++i)
                    if (STATE_IDS[i] == e.detail)
                        what = std::string(STATES[i]) + (e.on ? "+" : "-");
                break;
            case EV_TEXT:
                what = std::string("text ") + e.before + ">" + e.after;
                break;
            case EV_VALUE:
                what = "value";
                break;
            case EV_CARET:
                what = "caret " + std::to_string(e.detail);
                break;
            case EV_WINDOW:
                what = e.on ? "window+" : "window-";
                break;
            }
            out.push_back(what + " " + name);
        }
        s->woken = false;
        return out;
    }

    /* A write as the bus thread hands it over, then applied as the wake would. */
    static void write(const A11yWrite &w)
    {
        A11yShared *s = a11y_shared();
        s->writes.push(w);
        a11y_apply_writes();
    }
    static void write_action(const GLUI_Control *c, int op)
    {
        A11yWrite w = {};
        w.kind = WRITE_ACTION;
        w.row = a11y_row_of(c);
        w.op = op;
        write(w);
    }
};
GLUI *Published::g = nullptr;
GLUI_Control *Published::radio = nullptr, *Published::first = nullptr, *Published::second = nullptr,
             *Published::check = nullptr, *Published::length = nullptr, *Published::seed = nullptr,
             *Published::count = nullptr;
HeadlessImGui Published::ui;

TEST_F(Published, EachChangeIsOneEventFromWhereItHappened)
{
    /* a table of edits and what the bus is to hear of each, once */
    struct Case {
        const char *what;
        void (*edit)();
        Lines heard;
    };
    const Case cases[] = {
        {"tick the checkbox", [] { check->user_click(); }, {"checked+ Check"}},
        {"choose the second button", [] { second->user_click(); }, {"checked- First", "checked+ Second"}},
        {"step Length up", [] { length->user_step(1, false); }, {"text 1000>1100 Length", "value Length"}},
        {"a live value of Length", [] {
             g_length = 1200;
             g->sync_live();
         }, {"text 1100>1200 Length", "value Length"}},
        {"the same value again", [] { length->user_set_int(1200); }, {}},
        {"Seed committed as text", [] { seed->user_commit_text("0.25"); }, {"text 0.5>0.25 Seed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        EXPECT_EQ(taken(), c.heard);
    }
    EXPECT_EQ(std::string(live(length).text), "1200");
    EXPECT_TRUE(a11y_has(live(second), ATK_STATE_CHECKED));
    EXPECT_FALSE(a11y_has(live(first), ATK_STATE_CHECKED));
}

TEST_F(Published, ADisabledFieldThatTicksIsReadButNeverAnnounced)
{
    for (int tick = 1; tick <= 3; ++tick) {
        g_count = tick;
        g->sync_live();
    }
    EXPECT_EQ(taken(), Lines{});
    EXPECT_EQ(std::string(live(count).text), "3") << "a reader who asks reads the count of now";
    /* as GTK's entry that is not editable: enabled and sensitive, neither editable nor focusable */
    const A11yLive l = live(count);
    for (int state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_SINGLE_LINE, ATK_STATE_SHOWING})
        EXPECT_TRUE(a11y_has(l, state)) << atk_state_type_get_name(static_cast<AtkStateType>(state));
    for (int state : {ATK_STATE_EDITABLE, ATK_STATE_READ_ONLY, ATK_STATE_FOCUSABLE})
        EXPECT_FALSE(a11y_has(l, state)) << atk_state_type_get_name(static_cast<AtkStateType>(state));
    /* and a write from the bus does nothing to it */
    A11yWrite w = {};
    w.kind = WRITE_TEXT;
    w.row = a11y_row_of(count);
    std::strcpy(w.text, "7");
    write(w);
    EXPECT_EQ(g_count, 3);
    EXPECT_EQ(taken(), Lines{});
}

/* The row of a label object in the parent's children whose name is text, -1 for none */
int label_row(const A11yShared *s, int parent, const std::string &text)
{
    for (int row : s->rows[static_cast<size_t>(parent)].fixed.children)
        if (s->rows[static_cast<size_t>(row)].fixed.role == ATK_ROLE_LABEL &&
            s->rows[static_cast<size_t>(row)].fixed.name == text)
            return row;
    return -1;
}

bool relates(const A11yFixed &f, int type, int target)
{
    for (const A11yRelation &r : f.relations)
        if (r.type == type && r.target == target)
            return true;
    return false;
}

TEST_F(Published, EachFieldsDrawnLabelIsARowBeforeItsFieldWhereItIsDrawnEachNamingTheOther)
{
    A11yShared *s = a11y_shared();
    for (GLUI_Control *field : {length, seed, count}) {
        SCOPED_TRACE(field->label());
        const int row = a11y_row_of(field);
        const A11yFixed &f = s->rows[static_cast<size_t>(row)].fixed;
        const int label = label_row(s, f.parent, field->label());
        ASSERT_GE(label, 0) << "no label row";
        const A11yFixed &lf = s->rows[static_cast<size_t>(label)].fixed;
        /* drawn first, so listed first */
        const std::vector<int> &kids = s->rows[static_cast<size_t>(f.parent)].fixed.children;
        const auto at = std::find(kids.begin(), kids.end(), label);
        ASSERT_NE(at, kids.end());
        ASSERT_NE(at + 1, kids.end());
        EXPECT_EQ(*(at + 1), row);
        EXPECT_EQ(lf.frame, f.frame);
        EXPECT_TRUE(relates(lf, ATK_RELATION_LABEL_FOR, row));
        EXPECT_TRUE(relates(f, ATK_RELATION_LABELLED_BY, label));
        EXPECT_EQ(f.name, field->label().substr(0, field->label().size() - 1)) << "the field keeps its own name";

        const A11yLive &l = s->rows[static_cast<size_t>(label)].live;
        EXPECT_EQ(std::string(l.text), field->label());
        EXPECT_TRUE(a11y_has(l, ATK_STATE_ENABLED) && a11y_has(l, ATK_STATE_SHOWING));
        EXPECT_FALSE(a11y_has(l, ATK_STATE_FOCUSABLE));
        int drawn[4], at_field[4];
        ASSERT_TRUE(field->rect(GLUI_PART_LABEL, &drawn[0], &drawn[1], &drawn[2], &drawn[3]));
        ASSERT_TRUE(field->rect(GLUI_PART_MAIN, &at_field[0], &at_field[1], &at_field[2], &at_field[3]));
        ASSERT_TRUE(l.placed);
        EXPECT_EQ(std::vector<int>(l.rect, l.rect + 4), std::vector<int>(drawn, drawn + 4));
        EXPECT_LE(drawn[0] + drawn[2], at_field[0]) << "left of its field";
        EXPECT_GT(drawn[2], 0);
    }
}

TEST_F(Published, ALabelFollowsItsFieldsEnabledState)
{
    const A11yShared *s = a11y_shared();
    const A11yFixed &f = s->rows[static_cast<size_t>(a11y_row_of(length))].fixed;
    const int label = label_row(s, f.parent, length->label());
    ASSERT_GE(label, 0);
    length->disable();
    EXPECT_FALSE(a11y_has(s->rows[static_cast<size_t>(label)].live, ATK_STATE_ENABLED));
    const Lines off = taken();
    EXPECT_NE(std::find(off.begin(), off.end(), "enabled- Length:"), off.end()) << off.size();
    length->enable();
    EXPECT_TRUE(a11y_has(s->rows[static_cast<size_t>(label)].live, ATK_STATE_ENABLED));
    taken();
}

TEST_F(Published, FocusMovesAreTheOldOneLostThenTheNewOneGained)
{
    glui_focus_set(check);
    taken();
    glui_focus_set(length);
    EXPECT_EQ(taken(), (Lines{"focused- Check", "focused+ Length"}));
    /* a radio group's focus is its chosen button, and moves with the choice */
    glui_focus_set(radio);
    second->user_click();
    EXPECT_EQ(taken(), (Lines{"focused- Length", "focused+ First", "checked- First", "checked+ Second",
                              "focused- First", "focused+ Second"}));
    glui_focus_leave(g);
    EXPECT_EQ(taken(), Lines{"focused- Second"});
    EXPECT_FALSE(a11y_has(live(second), ATK_STATE_FOCUSED));
}

TEST_F(Published, DisablingAPanelTellsEveryControlInIt)
{
    GLUI_Control *panel = check->parent();
    panel->disable();
    const Lines off = taken();
    for (const char *name : {"First", "Second", "Check", "Length", "Seed"}) {
        EXPECT_NE(std::find(off.begin(), off.end(), std::string("enabled- ") + name), off.end()) << name;
        EXPECT_NE(std::find(off.begin(), off.end(), std::string("sensitive- ") + name), off.end()) << name;
    }
    panel->enable();
    taken();
    EXPECT_TRUE(a11y_has(live(length), ATK_STATE_ENABLED));
}

TEST_F(Published, AWriteFromTheBusIsAUsersCommitAndAFieldBeingEditedKeepsIt)
{
    /* Length being edited, "77" typed: the value set from the bus replaces it and stays */
    ASSERT_TRUE(ui.retype(length, "77"));
    ASSERT_TRUE(length->editing());
    A11yWrite w = {};
    w.kind = WRITE_VALUE;
    w.row = a11y_row_of(length);
    w.value = 200;
    write(w);
    EXPECT_EQ(g_length, 200);
    EXPECT_EQ(g_calls, 1) << "the control's callback runs, as for a typed commit";
    ui.frame();
    EXPECT_TRUE(length->editing()) << "the field goes on being edited";
    EXPECT_STREQ(length->text(), "200");
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(g_length, 200) << "leaving the field does not bring the typed text back";
    EXPECT_STREQ(length->text(), "200");

    /* a text, as the bus thread passed it through the field's keystroke filter */
    w = {};
    w.kind = WRITE_TEXT;
    w.row = a11y_row_of(seed);
    std::strcpy(w.text, "0.75");
    write(w);
    EXPECT_EQ(g_seed, 0.75f);

    /* an action: one step, as the up button takes */
    write_action(length, OP_STEP_UP);
    EXPECT_EQ(g_length, 210);

    /* a field's activate is its Return: what was typed is taken, the callback runs */
    ASSERT_TRUE(ui.retype(seed, "0.125"));
    g_calls = 0;
    write_action(seed, OP_ACTIVATE);
    EXPECT_EQ(g_seed, 0.125f);
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(seed->editing()) << "the field keeps the focus, as after Return";
}

TEST_F(Published, RowsSayWhatEachObjectOffers)
{
    const A11yShared *s = a11y_shared();
    const auto actions = [&](const GLUI_Control *c) {
        std::vector<std::string> names;
        for (const A11yAction &a : s->rows[static_cast<size_t>(a11y_row_of(c))].fixed.actions)
            names.push_back(a.name);
        return names;
    };
    EXPECT_EQ(actions(length), (std::vector<std::string>{"increment", "decrement"}));
    EXPECT_EQ(actions(seed), std::vector<std::string>{"activate"});
    EXPECT_EQ(actions(check), std::vector<std::string>{"toggle"});
    const A11yFixed &panel_frame = s->rows[s->rows[0].fixed.children[1]].fixed;
    EXPECT_EQ(panel_frame.name, "panel");
    EXPECT_EQ(panel_frame.layer, ATK_LAYER_WINDOW);
    const A11yFixed &l = s->rows[static_cast<size_t>(a11y_row_of(length))].fixed;
    EXPECT_EQ(l.layer, ATK_LAYER_WIDGET);
    EXPECT_EQ(l.attributes, (std::vector<std::pair<std::string, std::string>>{{"toolkit", "glui"}}));
    EXPECT_EQ(l.range.lowest(), 2);
    EXPECT_EQ(l.range.highest(), 10000);
    EXPECT_TRUE(l.range.whole && l.range.clamped && l.has_value && l.has_text);
}

} // namespace
