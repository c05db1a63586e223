/*
 * Fields, drawn: a typed number commits on Return, Tab and leaving, and only then;
 * a disabled field; a sync while editing; the caret, the selection and the characters a
 * number field takes. And a checkbox clicked.
 */
#include "draw_fixture.h"

#include <imgui_internal.h> /* the caret of the field being edited */

/* This file's suite: the drawn panel of draw_fixture.h */
using DrawFields = DrawPanel;

TEST_F(DrawFields, ClickingTheCheckboxTogglesItsVariable)
{
    ui.click(check);
    EXPECT_EQ(g_check, 1);
    ui.click(check);
    EXPECT_EQ(g_check, 0);
    EXPECT_EQ(g_calls, (Lines{"check=1", "check=0"}))
        << "each click must toggle the variable and call back with the checkbox's id";
}

TEST_F(DrawFields, TypedNumberCommitsOnEnter)
{
    ui.retype(field, "0.25");
    EXPECT_EQ(g_float, 0.11f) << "typing alone must not write the variable";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 0.25f);
    EXPECT_EQ(g_calls, Lines{"float=0.25"});
    EXPECT_STREQ(field->text(), "0.25");
}

TEST_F(DrawFields, TextThatIsNoNumberIsRefusedOnEnter)
{
    ui.retype(field, "1e"); /* characters of a number, but no number */
    ui.press(HEADLESS_KEY_ENTER);
    ui.frame();
    EXPECT_EQ(g_float, 0.11f);
    EXPECT_EQ(g_calls, Lines{}) << "refused text must not call back";
    EXPECT_STREQ(field->text(), "0.11") << "the field must show its value again";
}

TEST_F(DrawFields, TabAndLeavingTheFieldCommitToo)
{
    ui.retype(field, "1.5");
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(g_float, 1.5f) << "Tab must commit";
    ui.retype(field, "2");
    ui.click(check); /* focus goes elsewhere */
    EXPECT_EQ(g_float, 2.0f) << "leaving the field must commit";
    EXPECT_EQ(g_calls, (Lines{"float=1.5", "float=2", "check=1"}));
}

TEST_F(DrawFields, LosingTheFocusCommitsAChangedFieldAtOnce)
{
    ui.retype(field, "2");
    EXPECT_TRUE(glui_end_editing(g)) << "a field was being edited";
    EXPECT_EQ(g_float, 2.0f) << "the typed value must take effect the moment the panel loses the focus";
    EXPECT_FALSE(field->editing());
    ui.frame();
    ui.type("9");
    EXPECT_EQ(g_float, 2.0f) << "the field must no longer take keys after the focus went elsewhere";
    EXPECT_STREQ(field->text(), "2");
    ui.click(field);
    EXPECT_TRUE(glui_end_editing(g));
    EXPECT_FALSE(glui_end_editing(g)) << "nothing is being edited any more";
    EXPECT_EQ(g_calls, Lines{"float=2"}) << "an unchanged field must not commit when the focus goes";
}

TEST_F(DrawFields, EscapeAndLeavingUnchangedCommitNothing)
{
    ui.click(field);
    ui.type("7");
    ui.press(HEADLESS_KEY_ESCAPE);
    ui.click(field);
    ui.click(check);
    EXPECT_EQ(g_float, 0.11f);
    EXPECT_EQ(g_calls, Lines{"check=1"}) << "a field left unchanged must not call back";
}

/* The most opaque vertex the last frame drew inside c's main rect, 0..255. */
static int max_alpha_in(const GLUI_Control *c)
{
    int x, y, w, h, most = 0;
    if (!c->rect(GLUI_PART_MAIN, &x, &y, &w, &h))
        return -1;
    const ImDrawData *d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawVert &v : d->CmdLists[i]->VtxBuffer)
            if (v.pos.x >= x && v.pos.x <= x + w && v.pos.y >= y && v.pos.y <= y + h) {
                const int a = static_cast<int>((v.col >> IM_COL32_A_SHIFT) & 0xFF);
                most = a > most ? a : most;
            }
    return most;
}

TEST_F(DrawFields, DisabledFieldIsGreyedAndTakesNeitherFocusNorText)
{
    EXPECT_EQ(max_alpha_in(field), 255) << "an enabled field is drawn opaque";
    EXPECT_LT(max_alpha_in(off), 255) << "a disabled field must be drawn faded (ImGui's BeginDisabled)";
    ui.click(off);
    EXPECT_FALSE(ImGui::IsAnyItemActive()) << "clicking a disabled field must not give it focus";
    EXPECT_FALSE(off->editing());
    ui.type("5");
    EXPECT_STREQ(off->text(), "1.5") << "characters typed after clicking a disabled field must not reach it";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_off, 1.5f);
    EXPECT_EQ(g_calls, Lines{});
    g_off = 8.0f;
    g->sync_live();
    ui.frame();
    EXPECT_STREQ(off->text(), "8") << "a disabled field must still follow its variable";
}

/* A value the program changes while the user edits: the text follows it until the user types,
 * and from then on the typed text stays until the edit ends */
TEST_F(DrawFields, SyncWhileEditingFollowsTheVariableUntilTheUserTypesAndNeverRewritesTypedText)
{
    ui.retype(field, "0.7");
    g_int = 99;
    g->sync_live();
    ui.frame();
    EXPECT_STREQ(field->text(), "0.7") << "another control's change must not disturb typing";
    EXPECT_STREQ(ifield->text(), "99");
    g_float = 3.0f;
    g->sync_live();
    ui.frame();
    ui.frame();
    EXPECT_STREQ(field->text(), "0.7") << "the field's own variable changed under typed text: the text must stay";
    EXPECT_EQ(field->shown_float(), 3.0f) << "the control's value is the variable's";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 0.7f) << "Return commits what was typed";

    ui.click(ifield); /* all selected, nothing typed yet */
    g_int = 42;
    g->sync_live();
    ui.frame();
    ui.frame();
    EXPECT_STREQ(ifield->text(), "42") << "a field not typed into yet must show the new value";
    EXPECT_TRUE(ifield->editing());
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(g_int, 42) << "Tab from an untouched field must not commit its old text";

    ui.click(ifield);
    g_int = 7;
    g->sync_live(); /* no frame between the new value and the key: the key was typed over the old text */
    ui.type("5");
    ui.frame();
    EXPECT_STREQ(ifield->text(), "5") << "a digit typed in the pass that takes the new value must not be lost";
    ui.press(HEADLESS_KEY_ESCAPE);
    EXPECT_STREQ(ifield->text(), "7") << "Escape shows the variable's value";
    EXPECT_EQ(g_calls, (Lines{"float=0.7"}));
}

/* A value set from outside (a screen reader, a script) is a commit: the text being edited follows */
TEST_F(DrawFields, AValueSetWhileTheFieldIsEditedReplacesItsTextAndALaterTabKeepsIt)
{
    ui.retype(field, "0.7");
    ASSERT_TRUE(field->user_set_float(0.5f));
    ui.frame();
    EXPECT_STREQ(field->text(), "0.5") << "the field's text must follow the value set";
    EXPECT_TRUE(field->editing()) << "the field keeps its edit, and the focus";
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(g_float, 0.5f) << "Tab must not commit the text typed before the value was set";
    EXPECT_EQ(g_calls, Lines{"float=0.5"});

    ui.retype(ifield, "8");
    ASSERT_TRUE(ifield->user_commit_text("6"));
    ui.frame();
    EXPECT_STREQ(ifield->text(), "6");
    ui.type("1");
    EXPECT_STREQ(ifield->text(), "1") << "the text set is all selected, as after Return";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_int, 1);
}

/* Text committed from outside obeys the keystroke rules of the field it goes to */
TEST_F(DrawFields, TextCommittedFromOutsideTakesACommaForThePointAndIsRefusedWholeOtherwise)
{
    const float REFUSED = -1.0f;
    const struct {
        bool whole;
        const char *text;
        float value; /* or REFUSED */
    } cases[] = {{false, "0,25", 0.25f}, {false, " -1,5e1 ", -15.0f}, {false, "1,2.5", REFUSED},
                 {false, "2a", REFUSED},  {true, "1,5", REFUSED},       {true, "12", 12.0f}};
    for (const auto &k : cases) {
        GLUI_Control *c = k.whole ? ifield : field;
        const auto value = [&] { return k.whole ? static_cast<float>(g_int) : g_float; };
        const float before = value();
        EXPECT_EQ(c->user_commit_text(k.text), k.value != REFUSED) << "\"" << k.text << "\"";
        EXPECT_EQ(value(), k.value == REFUSED ? before : k.value) << "\"" << k.text << "\"";
    }
}

/* ---- a desktop line edit ---- */

TEST_F(DrawFields, ClickPlacesTheCaretAndDoubleClickSelectsTheNumber)
{
    int x, y, w, h;
    ASSERT_TRUE(field->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    ImGuiIO &io = ImGui::GetIO();
    auto click_at = [&](float px) {
        io.MousePos = ImVec2(px, y + h * 0.5f);
        ui.frame();
        io.MouseDown[0] = true;
        ui.frame();
        io.MouseDown[0] = false;
        ui.frame();
    };
    const float text_x = x + ImGui::GetStyle().FramePadding.x;
    click_at(text_x + 1.0f);
    ui.type("5");
    EXPECT_STREQ(field->text(), "50.11") << "a click before the text must put the caret there, not select all";
    ui.press(HEADLESS_KEY_ESCAPE);
    click_at(x + w - 4.0f);
    ui.type("5");
    EXPECT_STREQ(field->text(), "0.115") << "a click past the text must put the caret at its end";
    ui.press(HEADLESS_KEY_ESCAPE);
    click_at(text_x + 3.0f);
    click_at(text_x + 3.0f);
    ui.type("7");
    EXPECT_STREQ(field->text(), "7") << "a double click must select the whole number";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 7.0f);
}

TEST_F(DrawFields, ShiftTabMovesToThePreviousField)
{
    ui.click(ifield);
    ASSERT_TRUE(ifield->editing());
    ui.press_with(HEADLESS_KEY_TAB, false, true);
    EXPECT_TRUE(field->editing()) << "Shift+Tab must move from the int field to the float field above it";
    EXPECT_FALSE(ifield->editing());
    ui.press_with(HEADLESS_KEY_TAB, false, true);
    EXPECT_TRUE(spin->editing()) << "and on to the spinner's field above that";
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_TRUE(field->editing()) << "Tab goes forward again";
}

TEST_F(DrawFields, NumberFieldsTakeOnlyTheCharactersANumberCanHold)
{
    ui.retype(ifield, "1a2b");
    EXPECT_STREQ(ifield->text(), "12") << "letters typed into an int field must be dropped as they are typed";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_int, 12);
    ui.retype(field, "-1.5e2x ");
    EXPECT_STREQ(field->text(), "-1.5e2") << "a float field takes digits, sign, point and exponent only";
    ui.retype(ifield, "2.5e1");
    EXPECT_STREQ(ifield->text(), "2.5e1") << "an int field must keep what changes a number's size, to refuse it whole";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_int, 12) << "2.5e1 is no whole number: refused, not taken as 251";
}

/* A decimal comma, typed or from a keypad that sends one, is the decimal point */
TEST_F(DrawFields, ACommaIsTheDecimalPointAndTextThatIsNoOneNumberIsRefusedWhole)
{
    const float REFUSED = -1.0f; /* the field keeps its value */
    const struct {
        bool whole;          /* typed into the int field, else the float one */
        const char *typed;
        const char *arrives; /* the field's text: shown with a point */
        float value;         /* after Return, or REFUSED */
    } cases[] = {{false, "0,25", "0.25", 0.25f},   {false, ",5", ".5", 0.5f},        {false, "-1,5e2", "-1.5e2", -150.0f},
                 {false, "1,2,5", "1.2.5", REFUSED}, {false, "1,2.5", "1.2.5", REFUSED}, {true, "1,5", "1.5", REFUSED},
                 {true, "7", "7", 7.0f}};
    for (const auto &k : cases) {
        GLUI_Control *c = k.whole ? ifield : field;
        const auto value = [&] { return k.whole ? static_cast<float>(g_int) : g_float; };
        const float before = value();
        ui.retype(c, k.typed);
        EXPECT_STREQ(c->text(), k.arrives) << "typed " << k.typed;
        ui.press(HEADLESS_KEY_ENTER);
        EXPECT_EQ(value(), k.value == REFUSED ? before : k.value) << "typed " << k.typed;
        ui.press(HEADLESS_KEY_ESCAPE);
    }
}

/* The caret keys inside a field being edited: Left, Right, Home and End move the caret, and
 * what is typed next lands there */
TEST_F(DrawFields, CaretKeysMoveTheCaretInsideAFieldBeingEditedAndTypingLandsThere)
{
    ui.click(field); /* "0.11", clicked past its end: the caret at the end */
    ASSERT_TRUE(field->editing());
    const auto caret = [] {
        const ImGuiInputTextState *st = ImGui::GetInputTextState(ImGui::GetActiveID());
        return st ? st->GetCursorPos() : -1;
    };
    const struct {
        std::vector<int> keys;
        const char *typed;
        const char *text;
        int caret; /* after typing */
    } steps[] = {
        {{HEADLESS_KEY_HOME}, "7", "70.11", 1},
        {{HEADLESS_KEY_END, HEADLESS_KEY_LEFT, HEADLESS_KEY_LEFT}, "3", "70.311", 4},
        {{HEADLESS_KEY_RIGHT}, "9", "70.3191", 6},
        {{HEADLESS_KEY_HOME, HEADLESS_KEY_RIGHT}, "4", "740.3191", 2},
        {{HEADLESS_KEY_LEFT, HEADLESS_KEY_LEFT, HEADLESS_KEY_LEFT}, "1", "1740.3191", 1}, /* no further than the start */
        {{HEADLESS_KEY_END, HEADLESS_KEY_RIGHT}, "2", "1740.31912", 10},                  /* nor past the end */
    };
    for (const auto &s : steps) {
        for (int key : s.keys)
            ui.press(key);
        ui.type(s.typed);
        EXPECT_STREQ(field->text(), s.text) << "\"" << s.typed << "\" typed after the caret keys";
        EXPECT_EQ(caret(), s.caret) << "the caret after typing \"" << s.typed << "\"";
        EXPECT_TRUE(field->editing()) << "caret keys must not end the edit";
    }
    EXPECT_EQ(g_calls, Lines{}) << "caret keys must commit nothing";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 1740.31912f);
}
