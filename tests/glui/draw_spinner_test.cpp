/*
 * Spinners, drawn: buttons, the wheel, keys, drag and held buttons (and a radio group
 * clicked).
 */
#include "draw_fixture.h"

#include "glui_parse.h"

/* This file's suite: the drawn panel of draw_fixture.h */
using DrawSpinner = DrawPanel;

// The two clicks on the up button take the spinner from 5 to 7 and the one on the down button back
// to 6. The typed 99 lies above the limit of 10 that SetUp gives it.
TEST_F(DrawSpinner, RadioAndSpinnerButtonsAndTypedSpinnerValue)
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

TEST_F(DrawSpinner, WheelStepsASpinnerOncePerNotchOverItsFieldOrButtons)
{
    ImGuiIO &io = ImGui::GetIO();
    // The rows run on from each other, starting at 5: up 1 gives 6, down 3 gives 3, up 1 gives 4,
    // up 2 gives 6. The last row turns the wheel up over the down button, so the wheel's direction
    // decides and not the button under it.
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

TEST_F(DrawSpinner, ArrowAndPageKeysStepTheSpinnerBeingEdited)
{
    ui.click(spin);
    ASSERT_TRUE(spin->editing());
    ui.press(HEADLESS_KEY_UP);
    EXPECT_EQ(g_spin, 6) << "Up in a spinner's field steps it up and writes the variable";
    ui.press(HEADLESS_KEY_DOWN);
    ui.press(HEADLESS_KEY_DOWN);
    EXPECT_EQ(g_spin, 4);
    // Ten steps from 4 would give 14, so this ends at the upper limit of 10, and Page Down from
    // there goes exactly to 0.
    ui.press(HEADLESS_KEY_PAGE_UP);
    EXPECT_EQ(g_spin, 10) << "Page Up steps ten, clamped to the limit";
    ui.press(HEADLESS_KEY_PAGE_DOWN);
    EXPECT_EQ(g_spin, 0);
    ui.frame();
    EXPECT_TRUE(spin->editing()) << "the field goes on being edited after a step";
    EXPECT_STREQ(spin->text(), "0");
    // The 7 is typed but not committed when Up arrives. A step taken from the stored 0 would give
    // 1, not 8.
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
    // The size of a step depends on the direction at 1000: upwards it is 100, downwards 10. The
    // first Page Down ends on 1000, and the second therefore takes off only 100.
    ui.press(HEADLESS_KEY_PAGE_DOWN);
    ui.press(HEADLESS_KEY_PAGE_DOWN);
    EXPECT_EQ(length, 900) << "Page Down from 2000 takes ten steps of 100, then ten of 10 below 1000";
}

TEST_F(DrawSpinner, AStepWhileEditingSelectsTheNewValueSoTheNextDigitReplacesIt)
{
    ImGuiIO &io = ImGui::GetIO();
    // The steps are plain function pointers, which lambdas convert to only without captures, so
    // the test's own objects are passed in as arguments. The wheel case sets no position, as the
    // pointer still rests on the field from the click.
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
        // Every case starts from 5, whatever the one before it left in the variable. Page Down
        // would go to -5 and stops at the limit of 0.
        g_spin = 5;
        g->sync_live();
        ui.click(spin);
        // With the caret at the end and nothing selected, a digit would join the text. A selection
        // found after the step must therefore come from the step itself, not from the click.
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

TEST_F(DrawSpinner, DraggingAButtonChangesTheValueFasterTheFarther)
{
    // With 24 pixels, 20 remain past the first 4, which is three whole 6-pixel spans: 1 + 1 + 2 +
    // 3 = 7 steps, from 1100 to 1800. Down by 24 pixels the first of the 7 steps takes 100 and the
    // other six 10 each, down to 940. At scale 2 twice the pixels give the same values.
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
        // All drags at one scale share a single press, so each expected value counts from that
        // press and not from the previous row. A new scale releases the button in the old window
        // first, then starts again with a fresh press.
        if (k.scale != scale) {
            if (io) {
                io->MouseDown[0] = false;
                ui.frame();
            }
            scale = k.scale;
            ui.start(g, 480.0f * scale, 640.0f * scale, scale);
            length = 1000;
            // The spinner is added only once and stays in the panel when the display restarts.
            // After that, sync_live brings the reset 1000 into it.
            s = s ? s : add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
            g->sync_live();
            ui.frame();
            ui.frame();
            ASSERT_TRUE(s->rect(GLUI_PART_UP, &x, &y, &w, &h));
            // The IO structure belongs to the current ImGui context, so the pointer is fetched
            // again after ui.start.
            io = &ImGui::GetIO();
            io->MousePos = ImVec2(x + w * 0.5f, y + h * 0.5f);
            // One frame with the pointer over the button and the mouse up comes before the press,
            // so that the press begins on the button.
            ui.frame();
            io->MouseDown[0] = true;
            ui.frame();
            ASSERT_EQ(length, 1100) << "the press on + steps once";
        }
        // The pointer stays in place for three frames. The value must follow the distance alone,
        // so the extra frames may add no steps.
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
    // The last row's distance puts the pointer back at the height it left, so the same distance
    // must give the same value.
    io->MousePos = ImVec2(x + w * 0.5f, y + h * 0.5f - drags[sizeof drags / sizeof drags[0] - 1].dy);
    ui.frame();
    EXPECT_EQ(length, dragged) << "back at the same height the drag must be where it was";
    const int before_release = length;
    io->MouseDown[0] = false;
    ui.frame();
    ui.frame();
    EXPECT_EQ(length, before_release) << "releasing after a drag must not step again";
    char shown[GLUI_TEXT_MAX];
    // The expected text comes from the library's own formatter, so the check holds however it
    // writes an int.
    glui_format_int(length, shown, sizeof shown);
    EXPECT_STREQ(s->text(), shown) << "the field shows the dragged value";
}

TEST_F(DrawSpinner, HoldingAButtonRepeatsAndAcceleratesAcrossTheRangeInSeconds)
{
    static int length;
    length = 2;
    GLUI_Spinner *s = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    ui.point_at(s, GLUI_PART_UP);
    ImGuiIO &io = ImGui::GetIO();
    io.MouseDown[0] = true;
    const float dt = io.DeltaTime;
    int frames = 0, at_one_second = 0;
    // The cap of 1800 frames, 30 seconds at 60 frames a second, ends the loop if the button stops
    // repeating. The checks after it then tell a value that got stuck from one that was merely
    // slow.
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
TEST_F(DrawSpinner, HoldingAButtonWithCtrlRepeatsTenfoldStepsToTheEnd)
{
    // After 20 frames, 0.33 s, only the press has counted. After 28, 0.47 s, the repeats at 0.4 s
    // and 0.45 s have come too, so 2 becomes 5. With Ctrl the steps land on multiples of ten: the
    // press goes from 2 to 10, not 12, and the two repeats go on to 20 and 30.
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
        // Ctrl is down before the press and let go only after the frame that releases the button,
        // so the whole hold runs with the same modifier.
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

/* As GTK's spin button: Ctrl+Home and Ctrl+End go to the limits, Home and End alone move the caret */
TEST_F(DrawSpinner, CtrlHomeAndEndGoToTheLimitsHomeAndEndAloneMoveTheCaret)
{
    // Both variables are static because the spinners keep their addresses until after the body
    // ends.
    static int length;
    static float size;
    length = 1000;
    size = 0.0025f;
    GLUI_Spinner *ints = add_drawn_spinner("Length:", GLUI_SPINNER_INT, &length, 2, 10000);
    GLUI_Spinner *floats = add_drawn_spinner("Piece Size:", GLUI_SPINNER_FLOAT, &size, 0.0f, 0.01f);
    ui.click(ints);
    ui.press_with(HEADLESS_KEY_END, true, false);
    EXPECT_EQ(length, 10000);
    ui.type("3");
    EXPECT_STREQ(ints->text(), "3") << "the field goes on being edited with the limit all selected";
    ui.press_with(HEADLESS_KEY_HOME, true, false);
    EXPECT_EQ(length, 2) << "the typed 3 was taken, then the lower limit";
    EXPECT_STREQ(ints->text(), "2");

    // End puts the caret after the 2, so the 5 makes 25. Home puts it in front, so the 1 makes
    // 125.
    ui.press(HEADLESS_KEY_END);
    ui.type("5");
    ui.press(HEADLESS_KEY_HOME);
    ui.type("1");
    EXPECT_STREQ(ints->text(), "125") << "Home and End alone move the caret";
    EXPECT_EQ(length, 2) << "and change no value until the text is taken";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(length, 125);

    ui.click(floats);
    ui.press_with(HEADLESS_KEY_END, true, false);
    // Exact comparison of floats is right here: the value must be the limit itself, not a sum of
    // steps that comes close to it.
    EXPECT_EQ(size, 0.01f);
    ui.press_with(HEADLESS_KEY_HOME, true, false);
    EXPECT_EQ(size, 0.0f);
}
