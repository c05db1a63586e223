/*
 * The keyboard, drawn: every control by Tab, each with its keys, and the focus ring.
 */
#include "draw_fixture.h"

#include <cstdlib>

/* This file's suite: the drawn panel of draw_fixture.h */
using DrawFocus = DrawPanel;

// One array serves both directions: the forward loop checks it after each Tab, the backward loop
// after each Shift+Tab. The order is that of SetUp's add calls, with the radio group's two buttons
// counted as one stop and the disabled Off left out.
TEST_F(DrawFocus, TabAndShiftTabVisitEveryEnabledControlInTheOrderShownAndRoundAgain)
{
    // The radio group has no label to search for, so it is reached as the parent of one of its
    // buttons. The focus sits on the group, not on First or Second.
    const GLUI_Control *radio = glui_find_control(g, "First")->parent(), *quit = glui_find_control(g, "Quit");
    const std::vector<const GLUI_Control *> order = {radio, check, spin, field, ifield, quit};
    for (const GLUI_Control *want : order) {
        ui.press(HEADLESS_KEY_TAB);
        EXPECT_EQ(glui_focus(g), want) << "Tab must reach " << (want->label().empty() ? "the radio group" : want->label())
                                       << " next: the order shown, one stop per radio group, disabled Off skipped";
    }
    // This extra Tab matters to the loop after it: with the focus on the first stop again, the
    // first Shift+Tab has to wrap to Quit, which is what order.rbegin() expects.
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(glui_focus(g), radio) << "Tab from the last control must go round to the first";
    for (auto want = order.rbegin(); want != order.rend(); ++want) {
        ui.press_with(HEADLESS_KEY_TAB, false, true);
        EXPECT_EQ(glui_focus(g), *want) << "Shift+Tab must retrace the order backwards, round from the first";
    }
    // The backward loop ends on the radio group, having passed through both fields, so neither may
    // still be in edit mode.
    EXPECT_TRUE(ifield->editing() == false && field->editing() == false) << "only the focused field is edited";
    EXPECT_EQ(g_calls, Lines{}) << "moving the focus alone must change nothing";
}

// Each case starts with both variables at 0 and no focus, tabs to its control, sends its keys and
// compares the whole callback record. The record catches a key that wrongly calls back as well as
// one that fails to act, which the final values alone could miss.
TEST_F(DrawFocus, EachControlTakesItsKeysAsAClickAndNoOtherKeyActs)
{
    GLUI_Control *quit = glui_find_control(g, "Quit");
    // The calls list holds one entry per key that acts. For the radio group Down gives 1, the
    // second Down stays at 1 without a call, Up gives 0, Right 1 and Left 0, then Space and Return
    // add nothing: four calls from seven keys.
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
        // The variables are set first and sync_live then brings the controls into line with them.
        // Ending the edit drops the focus, and without that the Tab counts of the table would
        // start from the previous case's control.
        g_radio = g_check = 0;
        g->sync_live();
        glui_end_editing(g);
        for (int i = 0; i < c.tabs; ++i)
            ui.press(HEADLESS_KEY_TAB);
        ASSERT_EQ(glui_focus(g), c.control) << c.control->label() << " must have the focus after " << c.tabs << " Tabs";
        for (int key : c.keys)
            ui.press(key);
        // A letter is no key of these three controls, so it must add nothing to the calls either.
        ui.type("q");
        EXPECT_EQ(g_calls, c.calls) << c.control->label() << ": the keys must act exactly as clicks would";
        EXPECT_EQ(g_radio, c.radio) << c.control->label();
        EXPECT_EQ(g_check, c.checked) << c.control->label();
    }
}

TEST_F(DrawFocus, ReturnAndEscapeKeepTheFocusInTheFieldWithItsTextSelected)
{
    // The spinner goes on using this variable's address after the call that adds it, and TearDown
    // runs after the test body, so it is static. Its value is set by a separate assignment because
    // a static's initialiser runs only once.
    static int length;
    length = 2;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.retype(s, "2000");
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(length, 2000) << "Return commits";
    EXPECT_TRUE(s->editing()) << "Return must leave the field focused";
    ui.press(HEADLESS_KEY_UP);
    EXPECT_EQ(length, 2100) << "Up after Return must still step the field";
    // The 77 is typed but never committed, so Escape has something to undo: the text goes back to
    // 2100, the value that Up stored.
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

/* Key presses that arrive faster than frames: each gets its own widget pass, none drawn */
TEST_F(DrawFocus, EveryPressActsInItsOwnPassWithNoFrameBetween)
{
    // Static for the spinner's sake, which keeps the address beyond this body.
    static int length;
    length = 2;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.click(s);
    ASSERT_TRUE(s->editing());
    // The rows run on from each other, starting at 2: fifty Ups give 52, three Page Ups 82, seven
    // Downs 75, two Page Downs 55. Ctrl+Up goes to the next multiple of ten instead of adding ten,
    // so four presses from 55 give 60, 70, 80 and 90, not 95.
    const struct {
        int key, presses, mods, expect;
    } bursts[] = {{GLUI_KEY_UP, 50, 0, 52},          {GLUI_KEY_PAGE_UP, 3, 0, 82},
                  {GLUI_KEY_DOWN, 7, 0, 75},         {GLUI_KEY_PAGE_DOWN, 2, 0, 55},
                  {GLUI_KEY_UP, 4, GLUI_MOD_CTRL, 90}};
    GLUI_Frame f;
    for (const auto &b : bursts) {
        const GLUI_KeyPress press{b.key, b.mods};
        for (int i = 0; i < b.presses; ++i) {
            // A pass with a press is followed by one without, so that the key counts as let go
            // before it goes down again. The value is checked only after the whole burst, where a
            // lost or doubled press shows as a wrong total.
            glui_input_pass(g, &ui.state, &f, &press);
            glui_input_pass(g, &ui.state, &f); /* its release */
        }
        EXPECT_EQ(length, b.expect) << b.presses << " presses of key " << b.key << " without a frame must step "
                                    << b.presses << " times";
    }
    // The added spinner comes last in the order, after Quit. Three stops back from it are Quit,
    // the int field and the float field, with the disabled Off skipped again.
    const GLUI_KeyPress back{GLUI_KEY_TAB, GLUI_MOD_SHIFT};
    for (int i = 0; i < 3; ++i)
        glui_input_pass(g, &ui.state, &f, &back);
    EXPECT_EQ(glui_focus(g), field) << "three Shift+Tabs without a frame must go back three stops";
}

/* Bounding box of the last frame's vertices in the focus ring's colour; false if none. */
static bool ring_box(float box[4])
{
    // The ring is recognised by exact colour alone, so this works only while nothing else in the
    // frame is drawn in the nav highlight colour. It reads the last frame's draw data, hence a
    // caller must run a frame after changing the focus.
    const ImU32 ring = ImGui::GetColorU32(ImGuiCol_NavHighlight);
    bool any = false;
    const ImDrawData *d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawVert &v : d->CmdLists[i]->VtxBuffer)
            if (v.col == ring) {
                // The first matching vertex sets all four values, since any is still false. Later
                // ones only widen the box: the smallest x and y go to box[0] and box[1], the
                // largest to box[2] and box[3]. With no match the box is left unset, so test the
                // result before reading it.
                box[0] = any && box[0] < v.pos.x ? box[0] : v.pos.x;
                box[1] = any && box[1] < v.pos.y ? box[1] : v.pos.y;
                box[2] = any && box[2] > v.pos.x ? box[2] : v.pos.x;
                box[3] = any && box[3] > v.pos.y ? box[3] : v.pos.y;
                any = true;
            }
    return any;
}

TEST_F(DrawFocus, TheFocusedControlShowsARingAtTheDisplayScale)
{
    float box[4];
    EXPECT_FALSE(ring_box(box)) << "no control has the focus: no ring";
    // The window grows with the scale, so the panel has the same room at both. The end of each
    // round drops the focus, which lets two Tabs reach the checkbox in the next round too.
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
        // Without a new frame ring_box would still read the one that shows the ring.
        ui.frame();
        EXPECT_FALSE(ring_box(box)) << "the ring must go with the focus";
    }
}

/* The panel loses the keyboard focus (another window took it) and gets it back */
TEST_F(DrawFocus, TheFocusComesBackToTheControlThatHadItAFieldAllSelected)
{
    GLUI_Frame f;
    ui.press(HEADLESS_KEY_TAB);
    ui.press(HEADLESS_KEY_TAB);
    ASSERT_EQ(glui_focus(g), check);
    EXPECT_TRUE(glui_focus_leave(g));
    EXPECT_EQ(glui_focus(g), nullptr) << "no control keeps the focus while the panel has none";
    ASSERT_TRUE(glui_focus_arrive(g));
    // A bare widget pass, with no frame drawn, has to be enough for the control to be back in use.
    glui_input_pass(g, &ui.state, &f);
    EXPECT_EQ(glui_focus(g), check);
    ui.press(HEADLESS_KEY_SPACE);
    EXPECT_EQ(g_check, 1) << "Space must toggle the checkbox that had the focus before";

    /* the field's caret and selection as they were: all selected, or the caret after the text */
    const struct {
        const char *typed;
        bool select_all;
        const char *then, *shows;
    } fields[] = {{"2", true, "5", "5"}, {"7", false, "1", "71"}};
    for (const auto &k : fields) {
        ui.retype(field, k.typed);
        if (k.select_all)
            ui.press_with(HEADLESS_KEY_A, true, false);
        // Here glui_end_editing stands for the loss of the focus: it commits the text, and the
        // panel still remembers the field for the next arrival.
        EXPECT_TRUE(glui_end_editing(g));
        EXPECT_EQ(g_float, std::atof(k.typed)) << "the edit commits as the focus goes";
        ASSERT_TRUE(glui_focus_arrive(g));
        glui_input_pass(g, &ui.state, &f);
        EXPECT_TRUE(field->editing()) << "the field must be edited again at once, before the next key's pass";
        ui.type(k.then);
        EXPECT_STREQ(field->text(), k.shows) << "typed " << k.typed << ", away and back, then " << k.then;
        // Return commits and leaves the field focused, which the next row and the check after the
        // loop both build on.
        ui.press(HEADLESS_KEY_ENTER);
    }

    EXPECT_FALSE(glui_focus_arrive(g)) << "a panel that kept the focus has nothing to give back";
    ui.press(HEADLESS_KEY_TAB); /* to the int field */
    ASSERT_EQ(glui_focus(g), ifield);
    // The int field is remembered as it loses the focus and disabled only afterwards, so the
    // arrival finds a remembered control that can no longer take it.
    glui_end_editing(g);
    ifield->disable();
    const GLUI_Control *radio = glui_find_control(g, "First")->parent();
    EXPECT_TRUE(glui_focus_arrive(g));
    EXPECT_EQ(glui_focus(g), radio) << "a control disabled meanwhile cannot take the focus back: the first does";
    ifield->enable();
}

/* As a desktop toolkit's window does: its first widget has the focus as it first gets the keyboard */
TEST_F(DrawFocus, ThePanelsFirstFocusGoesToTheFirstControlInTheTabOrder)
{
    const GLUI_Control *radio = glui_find_control(g, "First")->parent();
    ASSERT_EQ(glui_focus(g), nullptr);
    ASSERT_TRUE(glui_focus_arrive(g));
    GLUI_Frame f;
    glui_input_pass(g, &ui.state, &f);
    EXPECT_EQ(glui_focus(g), radio) << "the first stop of the Tab order";
    EXPECT_TRUE(f.control_focused);
    EXPECT_FALSE(glui_focus_arrive(g)) << "a control has it already";
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(glui_focus(g), check) << "the first Tab goes on from the first control";
    // The radio group had the focus just before and would answer Down with a callback, so an empty
    // record shows that the key went to the checkbox.
    ui.press(HEADLESS_KEY_DOWN);
    EXPECT_EQ(g_calls, Lines{}) << "Down on the checkbox does nothing";
}

/* Two panels, each with its own window: each keeps its own focus, and gets back the control it had */
TEST_F(DrawFocus, TwoPanelsEachGetBackTheControlTheyHad)
{
    static int a_on, b_on;
    GLUI *g2 = GLUI_Master.create_glui("second", 0, 0, 0);
    GLUI_Panel *p2 = g2->add_panel("Other");
    g2->add_checkbox_to_panel(p2, "A", &a_on);
    GLUI_Control *b = g2->add_checkbox_to_panel(p2, "B", &b_on);
    HeadlessImGui other;
    other.start(g2, 300.0f, 200.0f);

    // ImGui works on one current context at a time. Each switch between the panels therefore sets
    // that panel's context before its keys are pressed or its frames run.
    ImGui::SetCurrentContext(ui.ctx);
    ui.press(HEADLESS_KEY_TAB);
    ui.press(HEADLESS_KEY_TAB);
    ASSERT_EQ(glui_focus(g), check);
    EXPECT_TRUE(glui_focus_leave(g)) << "the first panel's window lost the keys to the second's";

    ImGui::SetCurrentContext(other.ctx);
    ASSERT_TRUE(glui_focus_arrive(g2));
    // The second panel's first arrival puts the focus on A, so a single Tab reaches B. B is not
    // the first stop, which lets the later check tell a remembered control from the default one.
    other.press(HEADLESS_KEY_TAB);
    ASSERT_EQ(glui_focus(g2), b);
    EXPECT_EQ(glui_focus(g), nullptr) << "the first panel has no focused control while it lacks the keys";
    EXPECT_TRUE(glui_focus_leave(g2));

    ImGui::SetCurrentContext(ui.ctx);
    ASSERT_TRUE(glui_focus_arrive(g));
    EXPECT_EQ(glui_focus(g), check) << "the first panel's own control comes back, whatever the second did";
    ui.press(HEADLESS_KEY_SPACE);
    EXPECT_EQ(g_check, 1);
    EXPECT_EQ(b_on, 0) << "Space acts in the panel that has the keys";

    ImGui::SetCurrentContext(other.ctx);
    ASSERT_TRUE(glui_focus_arrive(g2));
    EXPECT_EQ(glui_focus(g2), b) << "and the second's comes back to it";
    // The second context is stopped while it is current, and the fixture's is then made current
    // again for the ui.stop() in TearDown.
    other.stop();
    ImGui::SetCurrentContext(ui.ctx);
}
