/*
 * The drawing layer through Dear ImGui itself, headless (headless_imgui.h):
 * frames run without a renderer, input fed the way the GLUT backend feeds it.
 */
#include "alloc_count.h"
#include "glui.h"
#include "glui_draw.h"
#include "glui_parse.h"
#include "headless_imgui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/* What the callbacks saw: "id=value" of the variable at the time */
std::vector<std::string> g_calls;
int g_check = 0, g_int = 3, g_spin = 5, g_radio = 0;
float g_float = 0.11f, g_off = 1.5f;

void record_call(int id)
{
    char line[64];
    switch (id) {
    case 7:
        std::snprintf(line, sizeof line, "check=%d", g_check);
        break;
    case 8:
        std::snprintf(line, sizeof line, "float=%g", static_cast<double>(g_float));
        break;
    case 9:
        std::snprintf(line, sizeof line, "int=%d", g_int);
        break;
    case 4:
        std::snprintf(line, sizeof line, "radio=%d", g_radio);
        break;
    default:
        std::snprintf(line, sizeof line, "id %d", id);
    }
    g_calls.push_back(line);
}

using Lines = std::vector<std::string>;

/* One panel with a control of each kind, in a headless ImGui context. */
class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::SetAllocatorFunctions(alloc_count_imgui_alloc, alloc_count_imgui_free);

        g_calls.clear();
        g_check = 0;
        g_int = 3;
        g_spin = 5;
        g_radio = 0;
        g_float = 0.11f;
        g_off = 1.5f;
        g = GLUI_Master.create_glui("headless", 0, 0, 0);
        g->add_statictext("Title");
        GLUI_Panel *p = g->add_panel("Object");
        GLUI_RadioGroup *r = g->add_radiogroup_to_panel(g->add_panel_to_panel(p, "Type"), &g_radio, 4, record_call);
        g->add_radiobutton_to_group(r, "First");
        g->add_radiobutton_to_group(r, "Second");
        check = g->add_checkbox_to_panel(p, "Check", &g_check, 7, record_call);
        spin = g->add_spinner_to_panel(p, "Spin:", GLUI_SPINNER_INT, &g_spin);
        spin->set_int_limits(0, 10);
        spin->set_alignment(GLUI_ALIGN_RIGHT);
        g->add_separator_to_panel(p);
        field = g->add_edittext_to_panel(p, "Float:", GLUI_EDITTEXT_FLOAT, &g_float, 8, record_call);
        field->set_w(150);
        ifield = g->add_edittext_to_panel(p, "A longer int label:", GLUI_EDITTEXT_INT, &g_int, 9, record_call);
        off = g->add_edittext("Off:", GLUI_EDITTEXT_FLOAT, &g_off, 11, record_call);
        off->disable();
        g->add_button("Quit", 12, record_call);
        ui.start(g, 480.0f, 640.0f);
    }
    void TearDown() override { ui.stop(); }

    /* One more spinner at the end of the panel, drawn and laid out */
    GLUI_Spinner *add_drawn_spinner(const char *label, int type, void *live, float low, float high)
    {
        GLUI_Spinner *s = g->add_spinner_to_panel(nullptr, label, type, live);
        if (type == GLUI_SPINNER_INT)
            s->set_int_limits(static_cast<int>(low), static_cast<int>(high));
        else
            s->set_float_limits(low, high);
        ui.frame();
        ui.frame();
        return s;
    }
    /* The panel window at another size, laid out at it */
    void resize(float width, float height)
    {
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        ui.frame();
        ui.frame();
    }
    /* A wheel turn with the pointer on the window's padding, where no control is */
    void wheel_over_padding(float notches)
    {
        ImGui::GetIO().MousePos = ImVec2(2.0f, 2.0f);
        ImGui::GetIO().MouseWheel = notches;
        ui.frame();
        ui.frame();
    }
    HeadlessImGui ui;
    GLUI *g = nullptr;
    GLUI_Control *check = nullptr, *field = nullptr, *ifield = nullptr, *off = nullptr;
    GLUI_Spinner *spin = nullptr;
};

} // namespace

TEST_F(Headless, ClickingTheCheckboxTogglesItsVariable)
{
    ui.click(check);
    EXPECT_EQ(g_check, 1);
    ui.click(check);
    EXPECT_EQ(g_check, 0);
    EXPECT_EQ(g_calls, (Lines{"check=1", "check=0"}))
        << "each click must toggle the variable and call back with the checkbox's id";
}

TEST_F(Headless, TypedNumberCommitsOnEnter)
{
    ui.retype(field, "0.25");
    EXPECT_EQ(g_float, 0.11f) << "typing alone must not write the variable";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 0.25f);
    EXPECT_EQ(g_calls, Lines{"float=0.25"});
    EXPECT_STREQ(field->text(), "0.25");
}

TEST_F(Headless, TextThatIsNoNumberIsRefusedOnEnter)
{
    ui.retype(field, "1e"); /* characters of a number, but no number */
    ui.press(HEADLESS_KEY_ENTER);
    ui.frame();
    EXPECT_EQ(g_float, 0.11f);
    EXPECT_EQ(g_calls, Lines{}) << "refused text must not call back";
    EXPECT_STREQ(field->text(), "0.11") << "the field must show its value again";
}

TEST_F(Headless, TabAndLeavingTheFieldCommitToo)
{
    ui.retype(field, "1.5");
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(g_float, 1.5f) << "Tab must commit";
    ui.retype(field, "2");
    ui.click(check); /* focus goes elsewhere */
    EXPECT_EQ(g_float, 2.0f) << "leaving the field must commit";
    EXPECT_EQ(g_calls, (Lines{"float=1.5", "float=2", "check=1"}));
}

TEST_F(Headless, LosingTheFocusCommitsAChangedFieldAtOnce)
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

TEST_F(Headless, EscapeAndLeavingUnchangedCommitNothing)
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

TEST_F(Headless, DisabledFieldIsGreyedAndTakesNeitherFocusNorText)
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

TEST_F(Headless, RadioAndSpinnerButtonsAndTypedSpinnerValue)
{
    ui.click(glui_find_control(g, "Second"));
    EXPECT_EQ(g_radio, 1);
    ui.click(spin, GLUI_PART_UP);
    ui.click(spin, GLUI_PART_UP);
    EXPECT_EQ(g_spin, 7);
    ui.click(spin, GLUI_PART_DOWN);
    EXPECT_EQ(g_spin, 6);
    ui.retype(spin, "99");
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_spin, 10) << "a typed spinner value must be clamped to the limits";
    EXPECT_EQ(g_calls, Lines{"radio=1"}) << "the radio group calls back with its id; the spinner has no callback";
}

TEST_F(Headless, SyncWhileEditingKeepsTypedTextUnlessTheFieldsVariableChanged)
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
    EXPECT_STREQ(field->text(), "3") << "the field's own variable changed: ImGui's copy must be replaced";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 3.0f);
    EXPECT_EQ(g_calls, Lines{"float=3"});
}

/* ---- a desktop line edit ---- */

TEST_F(Headless, ClickPlacesTheCaretAndDoubleClickSelectsTheNumber)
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

TEST_F(Headless, ShiftTabMovesToThePreviousField)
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

TEST_F(Headless, NumberFieldsTakeOnlyTheCharactersANumberCanHold)
{
    ui.retype(ifield, "1a2b");
    EXPECT_STREQ(ifield->text(), "12") << "letters typed into an int field must be dropped as they are typed";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_int, 12);
    ui.retype(field, "-1.5e2x, ");
    EXPECT_STREQ(field->text(), "-1.5e2") << "a float field takes digits, sign, point and exponent only";
    ui.retype(ifield, "2.5e1");
    EXPECT_STREQ(ifield->text(), "251") << "an int field takes no point or exponent";
}

namespace {
/* A clipboard another program could own: what the toolkit read and wrote */
const char *g_selection[GLUI_SELECTION_COUNT];
std::string g_written[GLUI_SELECTION_COUNT];
const GLUI_Clipboard FAKE_CLIPBOARD = {[](int s) { return g_selection[s]; },
                                       [](int s, const char *text) { g_written[s] = text; }};
} // namespace

TEST_F(Headless, PastesOnlyNumbersAndCopiesToTheClipboardAndPrimary)
{
    glui_set_clipboard(&FAKE_CLIPBOARD);
    /* a field holds GLUI_TEXT_MAX - 1 characters: all of them pasted, one more refused whole */
    const std::string fits(GLUI_TEXT_MAX - 1, '1'), too_long(GLUI_TEXT_MAX, '1'), padded = "  " + fits + "  ";
    const struct {
        const char *clipboard;
        const char *shown; /* the int field's text after select all and Ctrl+V */
    } pastes[] = {{"abc", "3"}, {"1a2b", "3"}, {"", "3"}, {nullptr, "3"}, {"1.5", "3"},
                  {" 42\n", "42"}, {"-7", "-7"}, {fits.c_str(), fits.c_str()}, {too_long.c_str(), "3"},
                  {padded.c_str(), fits.c_str()},
                  /* a number's characters that make no number */
                  {"1-2", "3"}, {"+", "3"}, {"-", "3"}, {"4+", "3"}, {"--5", "3"}};
    for (const auto &p : pastes) {
        g_selection[GLUI_SELECTION_CLIPBOARD] = p.clipboard;
        ui.click(ifield);
        ui.press_with(HEADLESS_KEY_A, true, false);
        ui.press_with(HEADLESS_KEY_V, true, false);
        EXPECT_STREQ(ifield->text(), p.shown) << "pasting \"" << (p.clipboard ? p.clipboard : "(nothing)") << "\"";
        ui.press(HEADLESS_KEY_ESCAPE);
    }
    EXPECT_EQ(g_int, 3) << "pasting alone must not commit";

    ui.retype(field, "0.5");
    ui.press_with(HEADLESS_KEY_A, true, false);
    EXPECT_EQ(g_written[GLUI_SELECTION_PRIMARY], "0.5") << "selected text must become the PRIMARY selection";
    ui.press_with(HEADLESS_KEY_C, true, false);
    EXPECT_EQ(g_written[GLUI_SELECTION_CLIPBOARD], "0.5") << "Ctrl+C must put the selection on the CLIPBOARD";
    ui.press(HEADLESS_KEY_ENTER);

    const int middle = 2;
    g_selection[GLUI_SELECTION_PRIMARY] = "x1";
    ui.click(ifield, GLUI_PART_MAIN, middle);
    ui.frame();
    EXPECT_STREQ(ifield->text(), "3") << "a PRIMARY that is no number must not be pasted";
    ui.press(HEADLESS_KEY_ESCAPE);
    g_selection[GLUI_SELECTION_PRIMARY] = "64";
    ui.click(ifield, GLUI_PART_MAIN, middle);
    ui.frame();
    EXPECT_STREQ(ifield->text(), "64") << "a middle click must paste PRIMARY into the field";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_int, 64);
    /* into a field being edited, at the caret: two places left, three pasted */
    const std::string nearly_full(GLUI_TEXT_MAX - 3, '1');
    ui.retype(ifield, nearly_full.c_str());
    g_selection[GLUI_SELECTION_PRIMARY] = "234";
    ui.click(ifield, GLUI_PART_MAIN, middle);
    ui.frame();
    EXPECT_EQ(std::string(ifield->text()), nearly_full)
        << "a PRIMARY the field has no room for must be refused whole, not cut into another number";
    ui.press(HEADLESS_KEY_ESCAPE);
    glui_set_clipboard(nullptr);
}

/* ---- spinners: wheel, keys, drag and held buttons ---- */

TEST_F(Headless, WheelStepsASpinnerOncePerNotchOverItsFieldOrButtons)
{
    ImGuiIO &io = ImGui::GetIO();
    const struct {
        int part;
        float notches;
        int expect;
    } turns[] = {{GLUI_PART_MAIN, 1, 6}, {GLUI_PART_MAIN, -3, 3}, {GLUI_PART_UP, 1, 4}, {GLUI_PART_DOWN, 2, 6}};
    for (const auto &t : turns) {
        ui.point_at(spin, t.part);
        io.MouseWheel = t.notches;
        ui.frame();
        EXPECT_EQ(g_spin, t.expect) << t.notches << " notches over part " << t.part << " of the spinner";
    }
    ui.point_at(check);
    io.MouseWheel = 1;
    ui.frame();
    EXPECT_EQ(g_spin, 6) << "the wheel over another control must leave the spinner alone";
}

TEST_F(Headless, ArrowAndPageKeysStepTheSpinnerBeingEdited)
{
    ui.click(spin);
    ASSERT_TRUE(spin->editing());
    ui.press(HEADLESS_KEY_UP);
    EXPECT_EQ(g_spin, 6) << "Up in a spinner's field steps it up and writes the variable";
    ui.press(HEADLESS_KEY_DOWN);
    ui.press(HEADLESS_KEY_DOWN);
    EXPECT_EQ(g_spin, 4);
    ui.press(HEADLESS_KEY_PAGE_UP);
    EXPECT_EQ(g_spin, 10) << "Page Up steps ten, clamped to the limit";
    ui.press(HEADLESS_KEY_PAGE_DOWN);
    EXPECT_EQ(g_spin, 0);
    ui.frame();
    EXPECT_TRUE(spin->editing()) << "the field goes on being edited after a step";
    EXPECT_STREQ(spin->text(), "0");
    ui.retype(spin, "7");
    ui.press(HEADLESS_KEY_UP);
    EXPECT_EQ(g_spin, 8) << "a typed value is taken first, then stepped";
    ui.click(check);
    ui.press(HEADLESS_KEY_UP);
    EXPECT_EQ(g_spin, 8) << "Up with the focus on another control must leave the spinner alone";

    /* away from the limits, where a clamp cannot make a wrong count of steps look right */
    static int length;
    length = 1000;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.click(s);
    ASSERT_TRUE(s->editing());
    ui.press(HEADLESS_KEY_PAGE_UP);
    EXPECT_EQ(length, 2000) << "Page Up from 1000 takes ten steps of 100";
    ui.press(HEADLESS_KEY_PAGE_DOWN);
    ui.press(HEADLESS_KEY_PAGE_DOWN);
    EXPECT_EQ(length, 900) << "Page Down from 2000 takes ten steps of 100, then ten of 10 below 1000";
}

/* ---- the keyboard: every control by Tab, each with its keys ---- */

TEST_F(Headless, TabAndShiftTabVisitEveryEnabledControlInTheOrderShownAndRoundAgain)
{
    const GLUI_Control *radio = glui_find_control(g, "First")->parent(), *quit = glui_find_control(g, "Quit");
    const std::vector<const GLUI_Control *> order = {radio, check, spin, field, ifield, quit};
    for (const GLUI_Control *want : order) {
        ui.press(HEADLESS_KEY_TAB);
        EXPECT_EQ(glui_focus(g), want) << "Tab must reach " << (want->label().empty() ? "the radio group" : want->label())
                                       << " next: the order shown, one stop per radio group, disabled Off skipped";
    }
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(glui_focus(g), radio) << "Tab from the last control must go round to the first";
    for (auto want = order.rbegin(); want != order.rend(); ++want) {
        ui.press_with(HEADLESS_KEY_TAB, false, true);
        EXPECT_EQ(glui_focus(g), *want) << "Shift+Tab must retrace the order backwards, round from the first";
    }
    EXPECT_TRUE(ifield->editing() == false && field->editing() == false) << "only the focused field is edited";
    EXPECT_EQ(g_calls, Lines{}) << "moving the focus alone must change nothing";
}

TEST_F(Headless, EachControlTakesItsKeysAsAClickAndNoOtherKeyActs)
{
    GLUI_Control *quit = glui_find_control(g, "Quit");
    const struct {
        GLUI_Control *control;
        int tabs; /* from no focus */
        std::vector<int> keys;
        Lines calls;
        int radio, checked;
    } cases[] = {
        /* arrows choose and store as a click does, no further than the last button */
        {glui_find_control(g, "First")->parent(), 1,
         {HEADLESS_KEY_DOWN, HEADLESS_KEY_DOWN, HEADLESS_KEY_UP, HEADLESS_KEY_RIGHT, HEADLESS_KEY_LEFT,
          HEADLESS_KEY_SPACE, HEADLESS_KEY_ENTER},
         {"radio=1", "radio=0", "radio=1", "radio=0"}, 0, 0},
        /* Space toggles; Return, Escape and arrows do nothing */
        {check, 2, {HEADLESS_KEY_SPACE, HEADLESS_KEY_ENTER, HEADLESS_KEY_ESCAPE, HEADLESS_KEY_UP, HEADLESS_KEY_SPACE,
                    HEADLESS_KEY_SPACE}, {"check=1", "check=0", "check=1"}, 0, 1},
        /* Space and Return press; Escape and arrows do not */
        {quit, 6, {HEADLESS_KEY_ESCAPE, HEADLESS_KEY_DOWN, HEADLESS_KEY_SPACE, HEADLESS_KEY_ENTER}, {"id 12", "id 12"}, 0, 0},
    };
    for (const auto &c : cases) {
        g_calls.clear();
        g_radio = g_check = 0;
        g->sync_live();
        glui_end_editing(g);
        for (int i = 0; i < c.tabs; ++i)
            ui.press(HEADLESS_KEY_TAB);
        ASSERT_EQ(glui_focus(g), c.control) << c.control->label() << " must have the focus after " << c.tabs << " Tabs";
        for (int key : c.keys)
            ui.press(key);
        ui.type("q");
        EXPECT_EQ(g_calls, c.calls) << c.control->label() << ": the keys must act exactly as clicks would";
        EXPECT_EQ(g_radio, c.radio) << c.control->label();
        EXPECT_EQ(g_check, c.checked) << c.control->label();
    }
}

TEST_F(Headless, ReturnAndEscapeKeepTheFocusInTheFieldWithItsTextSelected)
{
    static int length;
    length = 2;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.retype(s, "2000");
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(length, 2000) << "Return commits";
    EXPECT_TRUE(s->editing()) << "Return must leave the field focused";
    ui.press(HEADLESS_KEY_UP);
    EXPECT_EQ(length, 2100) << "Up after Return must still step the field";
    ui.type("77");
    ui.press(HEADLESS_KEY_ESCAPE);
    EXPECT_STREQ(s->text(), "2100") << "Escape must put the committed value back";
    EXPECT_TRUE(s->editing()) << "Escape must leave the field focused";
    ui.type("5");
    EXPECT_STREQ(s->text(), "5") << "a digit after Escape must replace the whole selected text";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(length, 5);
    ui.type("6");
    EXPECT_STREQ(s->text(), "6") << "a digit after Return must replace the whole selected text";
    EXPECT_EQ(glui_focus(g), s);
}

TEST_F(Headless, EveryPressBetweenTwoFramesCounts)
{
    static int length;
    length = 2;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.click(s);
    ASSERT_TRUE(s->editing());
    const struct {
        int key, presses, mods, expect;
    } bursts[] = {{GLUI_KEY_UP, 50, 0, 52},          {GLUI_KEY_PAGE_UP, 3, 0, 82},
                  {GLUI_KEY_DOWN, 7, 0, 75},         {GLUI_KEY_PAGE_DOWN, 2, 0, 55},
                  {GLUI_KEY_UP, 4, GLUI_MOD_CTRL, 90}};
    for (const auto &b : bursts) {
        for (int i = 0; i < b.presses; ++i)
            ASSERT_TRUE(glui_key_press(g, b.key, b.mods)) << "the toolkit must keep " << b.presses << " presses";
        EXPECT_TRUE(glui_keys_pending(g));
        ui.frame();
        EXPECT_EQ(length, b.expect) << b.presses << " presses of key " << b.key << " before one frame must step "
                                    << b.presses << " times";
        EXPECT_FALSE(glui_keys_pending(g)) << "a frame takes every press";
    }
    for (int i = 0; i < 3; ++i)
        glui_key_press(g, GLUI_KEY_TAB, GLUI_MOD_SHIFT);
    ui.frame();
    EXPECT_EQ(glui_focus(g), field) << "three Shift+Tabs before one frame must go back three stops";
}

/* Bounding box of the last frame's vertices in the focus ring's colour; false if none. */
static bool ring_box(float box[4])
{
    const ImU32 ring = ImGui::GetColorU32(ImGuiCol_NavHighlight);
    bool any = false;
    const ImDrawData *d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawVert &v : d->CmdLists[i]->VtxBuffer)
            if (v.col == ring) {
                box[0] = any && box[0] < v.pos.x ? box[0] : v.pos.x;
                box[1] = any && box[1] < v.pos.y ? box[1] : v.pos.y;
                box[2] = any && box[2] > v.pos.x ? box[2] : v.pos.x;
                box[3] = any && box[3] > v.pos.y ? box[3] : v.pos.y;
                any = true;
            }
    return any;
}

TEST_F(Headless, TheFocusedControlShowsARingAtTheDisplayScale)
{
    float box[4];
    EXPECT_FALSE(ring_box(box)) << "no control has the focus: no ring";
    for (float scale : {1.0f, 2.0f}) {
        ui.start(g, 480.0f * scale, 640.0f * scale, scale);
        ui.press(HEADLESS_KEY_TAB);
        ui.press(HEADLESS_KEY_TAB);
        ASSERT_EQ(glui_focus(g), check);
        int x, y, w, h;
        ASSERT_TRUE(check->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
        ASSERT_TRUE(ring_box(box)) << "the focused checkbox must show a ring in ImGui's nav highlight colour";
        /* an outline 2 pixels outside the control, 2 pixels wide, both times the scale */
        const float outside[4] = {x - box[0], y - box[1], box[2] - (x + w), box[3] - (y + h)};
        for (float o : outside)
            EXPECT_NEAR(o, 3.5f * scale, 0.5f * scale) << "the ring must hug the control at scale " << scale;
        glui_end_editing(g);
        ui.frame();
        EXPECT_FALSE(ring_box(box)) << "the ring must go with the focus";
    }
}

TEST_F(Headless, AStepWhileEditingSelectsTheNewValueSoTheNextDigitReplacesIt)
{
    ImGuiIO &io = ImGui::GetIO();
    const struct {
        const char *how;
        void (*step)(HeadlessImGui &ui, const GLUI_Control *spin);
        int stepped; /* from 5 */
    } steps[] = {
        {"Up", [](HeadlessImGui &u, const GLUI_Control *) { u.press(HEADLESS_KEY_UP); }, 6},
        {"Page Down", [](HeadlessImGui &u, const GLUI_Control *) { u.press(HEADLESS_KEY_PAGE_DOWN); }, 0},
        {"a wheel notch", [](HeadlessImGui &u, const GLUI_Control *) {
             ImGui::GetIO().MouseWheel = 1.0f;
             u.frame();
         }, 6},
    };
    for (const auto &k : steps) {
        SCOPED_TRACE(k.how);
        g_spin = 5;
        g->sync_live();
        ui.click(spin);
        ui.press(HEADLESS_KEY_END); /* caret after the text, nothing selected */
        ASSERT_TRUE(spin->editing());
        k.step(ui, spin);
        ui.frame();
        EXPECT_EQ(g_spin, k.stepped);
        ui.type("3");
        EXPECT_STREQ(spin->text(), "3") << "after a step the field shows the new value all selected: a digit typed "
                                           "then replaces it instead of joining it";
        ui.press(HEADLESS_KEY_ENTER);
        EXPECT_EQ(g_spin, 3);
        io.MouseWheel = 0.0f;
    }
}

/* Length from 1000, limits 2..10000: the press steps once to 1100, then a drag d pixels
 * at 96 dpi past the first 4 makes 1 step, plus k more for each k-th 6-pixel span */
struct DragCase {
    float scale; /* the display's: drag distances follow it */
    float dy;    /* window pixels up from the press; negative: down */
    int expect;  /* the value once the pointer is there */
};

TEST_F(Headless, DraggingAButtonChangesTheValueFasterTheFarther)
{
    const DragCase drags[] = {
        {1, 3, 1100},  {1, 12, 1300},  {1, 24, 1800}, {1, 36, 2700}, {1, -24, 940},
        {2, 24, 1300}, {2, 48, 1800},  {2, -48, 940},
    };
    static int length;
    float scale = 0;
    GLUI_Spinner *s = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    ImGuiIO *io = nullptr;
    for (const DragCase &k : drags) {
        SCOPED_TRACE("scale " + std::to_string(k.scale) + ", " + std::to_string(k.dy) + " pixels up");
        if (k.scale != scale) {
            if (io) {
                io->MouseDown[0] = false;
                ui.frame();
            }
            scale = k.scale;
            ui.start(g, 480.0f * scale, 640.0f * scale, scale);
            length = 1000;
            s = s ? s : add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
            g->sync_live();
            ui.frame();
            ui.frame();
            ASSERT_TRUE(s->rect(GLUI_PART_UP, &x, &y, &w, &h));
            io = &ImGui::GetIO();
            io->MousePos = ImVec2(x + w * 0.5f, y + h * 0.5f);
            ui.frame();
            io->MouseDown[0] = true;
            ui.frame();
            ASSERT_EQ(length, 1100) << "the press on + steps once";
        }
        for (int i = 0; i < 3; ++i) {
            io->MousePos = ImVec2(x + w * 0.5f, y + h * 0.5f - k.dy);
            ui.frame();
        }
        EXPECT_EQ(length, k.expect) << "a drag's steps grow by one per 6-pixel span (at 96 dpi: pixels times "
                                       "the display's scale) after the first 4; check drag_steps";
    }
    const int dragged = length;
    ui.point_away(); /* the window layer's -FLT_MAX, drawn before any motion: no step may come of it */
    EXPECT_EQ(length, dragged) << "a pointer that left the window must hold the drag where it was";
    io->MousePos = ImVec2(x + w * 0.5f, y + h * 0.5f - drags[sizeof drags / sizeof drags[0] - 1].dy);
    ui.frame();
    EXPECT_EQ(length, dragged) << "back at the same height the drag must be where it was";
    const int before_release = length;
    io->MouseDown[0] = false;
    ui.frame();
    ui.frame();
    EXPECT_EQ(length, before_release) << "releasing after a drag must not step again";
    char shown[GLUI_TEXT_MAX];
    glui_format_int(length, shown, sizeof shown);
    EXPECT_STREQ(s->text(), shown) << "the field shows the dragged value";
}

TEST_F(Headless, HoldingAButtonRepeatsAndAcceleratesAcrossTheRangeInSeconds)
{
    static int length;
    length = 2;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.point_at(s, GLUI_PART_UP);
    ImGuiIO &io = ImGui::GetIO();
    io.MouseDown[0] = true;
    const float dt = io.DeltaTime;
    int frames = 0, at_one_second = 0;
    while (length < 10000 && frames < 60 * 30) {
        ui.frame();
        if (++frames == 58) /* clear of the repeat at 1 s, which float time steps may reach or not */
            at_one_second = length;
    }
    io.MouseDown[0] = false;
    ui.frame();
    EXPECT_EQ(at_one_second, 15) << "58 frames (0.97 s) held, + from 2 has stepped once for the press and once "
                                    "for each of the 12 repeats every 0.05 s from 0.4 s on";
    EXPECT_EQ(length, 10000);
    EXPECT_LT(frames * dt, 8.0f) << "holding + must cross Length's range in seconds, took " << frames * dt << " s";
}

/* Length from 2, + held for a number of 1/60 s frames: the press steps once, repeats
 * follow 0.4 s after it, every 0.05 s; with Ctrl every step is ten steps' worth */
TEST_F(Headless, HoldingAButtonWithCtrlRepeatsTenfoldStepsToTheEnd)
{
    const struct {
        bool ctrl;
        int frames;
        int expect;
    } holds[] = {{false, 1, 3}, {false, 20, 3}, {false, 28, 5}, {true, 1, 10}, {true, 20, 10}, {true, 28, 30}};
    static int length;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ImGuiIO &io = ImGui::GetIO();
    for (const auto &k : holds) {
        length = 2;
        g->sync_live();
        ui.point_at(s, GLUI_PART_UP);
        io.KeyCtrl = k.ctrl;
        io.MouseDown[0] = true;
        for (int i = 0; i < k.frames; ++i)
            ui.frame();
        io.MouseDown[0] = false;
        ui.frame();
        io.KeyCtrl = false;
        EXPECT_EQ(length, k.expect) << "+ held " << k.frames << " frames" << (k.ctrl ? " with Ctrl" : "")
                                    << ": every repeat must step as the press did (Ctrl: by ten)";
    }
}

/* ---- a window smaller than its controls ---- */

TEST_F(Headless, AWindowSmallerThanItsControlsScrollsToEveryControl)
{
    GLUI_Control *quit = glui_find_control(g, "Quit");
    int x, y, w, h;
    ASSERT_TRUE(quit->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    const int natural[4] = {x, y, w, h};
    ImGuiIO &io = ImGui::GetIO();

    /* at its natural size the panel looks as in a larger window, and the wheel moves nothing */
    resize(static_cast<float>(ui.last.content_w), static_cast<float>(ui.last.content_h));
    wheel_over_padding(-1.0f);
    ASSERT_TRUE(quit->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{natural[0], natural[1], natural[2], natural[3]}))
        << "a panel at its natural size must neither show scroll bars nor scroll";

    resize(120.0f, 100.0f);
    ASSERT_TRUE(quit->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    ASSERT_GT(y, 100) << "Quit must start out of sight in a 100 pixel high window";
    for (int i = 0; i < 50 && y + h > 100; ++i) {
        io.MousePos = ImVec2(2.0f, 2.0f); /* the padding: no control under the pointer */
        io.MouseWheel = -1.0f;
        ui.frame();
        quit->rect(GLUI_PART_MAIN, &x, &y, &w, &h);
    }
    EXPECT_LE(y + h, 100) << "the wheel must scroll the panel until Quit is in sight";
    EXPECT_EQ(ui.last.content_h, natural[1] + natural[3] + static_cast<int>(ImGui::GetStyle().WindowPadding.y))
        << "the measured size must not change with the scroll, or the window would be refitted";
    ui.click(quit);
    EXPECT_EQ(g_calls, Lines{"id 12"}) << "the scrolled-to Quit must take a click";
}

TEST_F(Headless, AWheelNotchOverASpinnerInAShrunkPanelStepsItAndScrollsNothing)
{
    int x, y, w, h;
    ASSERT_TRUE(spin->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    ImGuiIO &io = ImGui::GetIO();
    /* the spinner in sight, the panel's end out of it: the window can scroll either way once scrolled a line */
    resize(480.0f, static_cast<float>(y + h + 40));
    wheel_over_padding(-1.0f);
    int before[4];
    ASSERT_TRUE(spin->rect(GLUI_PART_MAIN, &before[0], &before[1], &before[2], &before[3]));
    ASSERT_LT(before[1], y) << "a notch over the padding must scroll the shrunk panel, or this test shows nothing";
    for (float notch : {-1.0f, 1.0f}) {
        const int was = g_spin;
        ui.point_at(spin);
        io.MouseWheel = notch;
        ui.frame();
        ui.frame();
        int now[4];
        ASSERT_TRUE(spin->rect(GLUI_PART_MAIN, &now[0], &now[1], &now[2], &now[3]));
        EXPECT_EQ(g_spin, was + static_cast<int>(notch)) << "a notch over the spinner steps it once";
        EXPECT_EQ((std::vector<int>{now[0], now[1], now[2], now[3]}),
                  (std::vector<int>{before[0], before[1], before[2], before[3]}))
            << "a notch the spinner took must not also scroll the panel: the field would jump from the pointer";
    }
}

static bool overlap(const int a[4], const int b[4])
{
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

static void leaves(const GLUI_Control *c, std::vector<const GLUI_Control *> *out)
{
    if (!c->is_container())
        out->push_back(c);
    for (const GLUI_Control *child : c->children())
        leaves(child, out);
}

TEST_F(Headless, FieldsLineUpInAColumnAndNothingOverlaps)
{
    std::vector<const GLUI_Control *> all;
    leaves(g->root(), &all);
    int column = -1;
    std::vector<std::vector<int>> rects;
    for (const GLUI_Control *c : all) {
        for (int part = 0; part < GLUI_PART_COUNT; ++part) {
            int r[4];
            if (!c->rect(part, &r[0], &r[1], &r[2], &r[3]))
                continue;
            EXPECT_GE(r[0], 0);
            EXPECT_GE(r[1], 0);
            EXPECT_LE(r[0] + r[2], ui.last.content_w) << c->label() << " lies outside the measured size";
            EXPECT_LE(r[1] + r[3], ui.last.content_h) << c->label() << " lies outside the measured size";
            for (const std::vector<int> &o : rects)
                EXPECT_FALSE(overlap(r, o.data())) << c->label() << " overlaps another control";
            rects.push_back({r[0], r[1], r[2], r[3]});
        }
        if (c->is_field()) {
            int x, y, w, h;
            ASSERT_TRUE(c->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
            float label_w = ImGui::CalcTextSize(c->label().c_str()).x;
            EXPECT_GT(x, label_w) << c->label() << ": the label must fit left of the field";
            if (column < 0)
                column = x;
            EXPECT_EQ(x, column) << c->label() << ": fields must line up in one column";
        }
    }
    int x, y, w, h;
    ASSERT_TRUE(field->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    EXPECT_EQ(w, 150) << "set_w sets the field's width";
}

TEST_F(Headless, HitTestFindsWhatIsDrawnThere)
{
    int x, y, w, h, part = -1;
    ASSERT_TRUE(spin->rect(GLUI_PART_UP, &x, &y, &w, &h));
    EXPECT_EQ(glui_hit(g, x + w / 2, y + h / 2, &part), spin);
    EXPECT_EQ(part, GLUI_PART_UP);
    EXPECT_EQ(glui_hit(g, -5, -5, &part), nullptr);
}

TEST_F(Headless, SteadyFramesAllocateNothing)
{
    ui.point_at(check);
    for (int i = 0; i < 5; ++i)
        ui.frame();
    const unsigned long before = alloc_count_news();
    for (int i = 0; i < 20; ++i) {
        g_int = i; /* a live value changing every frame, like the tick count */
        g->sync_live();
        ui.frame();
    }
    EXPECT_EQ(alloc_count_news() - before, 0u) << "frames in steady state must format into fixed buffers and reuse ImGui's";
}

/* Every drawn control part's rect, keyed by its label and part, in the current frame. */
static void collect_rects(const GLUI_Control *c, std::vector<std::pair<std::string, std::vector<int>>> *out)
{
    for (int part = 0; part < GLUI_PART_COUNT; ++part) {
        int x, y, w, h;
        if (c->rect(part, &x, &y, &w, &h))
            out->push_back({c->label() + "|" + std::to_string(part), {x, y, w, h}});
    }
    for (const GLUI_Control *child : c->children())
        collect_rects(child, out);
}

TEST_F(Headless, AtScaleTwoTheFontIsRasterisedTwiceAsLargeAndEveryControlSitsAtTwiceItsPlace)
{
    std::vector<std::pair<std::string, std::vector<int>>> at1, at2;
    collect_rects(g->root(), &at1);
    const GLUI_Frame size1 = ui.last;

    ui.start(g, 960.0f, 1280.0f, 2.0f);
    EXPECT_EQ(ImGui::GetFont()->FontSize, 26.0f) << "the font must be rasterised at twice its 13 pixels";
    EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f) << "the font must not be stretched from its small bitmap";
    collect_rects(g->root(), &at2);
    ASSERT_EQ(at2.size(), at1.size()) << "the same controls must be drawn at either scale";
    /* Text widths and ImGui's floored style sizes round each on their own: a few pixels per item */
    const int slack = 4;
    for (size_t i = 0; i < at1.size(); ++i) {
        ASSERT_EQ(at2[i].first, at1[i].first);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(at2[i].second[k], 2 * at1[i].second[k], slack)
                << at1[i].first << " coordinate " << k << ": every length in draw.cpp must follow the scale";
    }
    EXPECT_NEAR(ui.last.content_w, 2 * size1.content_w, slack) << "the panel's width must double";
    EXPECT_NEAR(ui.last.content_h, 2 * size1.content_h, slack) << "the panel's height must double";
}
