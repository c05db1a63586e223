/*
 * The drawing layer through Dear ImGui itself, headless (headless_imgui.h):
 * frames run without a renderer, input fed the way the GLUT backend feeds it.
 */
#include "alloc_count.h"
#include "glui.h"
#include "glui_draw.h"
#include "headless_imgui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/* What the callbacks saw: "id=value" of the variable at the time */
std::vector<std::string> g_calls;
// The controls hold the addresses of these, and a callback gets just an id, so both tests and
// record_call reach the values at file scope. They outlive each fixture, which is why SetUp writes
// the starting values again.
int g_check = 0, g_int = 3, g_spin = 5, g_radio = 0;
float g_float = 0.11f, g_off = 1.5f;

// Turns an id back into the variable bound under it in SetUp and stores its value at the moment of
// the call, so a test can check order, count and whether the variable was already written. Ids
// without a case, such as 11 and 12, give "id 11" and "id 12". A new control with a callback needs
// its id added here if its value matters.
void record_call(int id)
{
    char line[64];
    switch (id) {
    case 7:
        std::snprintf(line, sizeof line, "check=%d", g_check);
        break;
    case 8:
        // %g drops trailing zeros, and the expected strings count on it: 2.0f is recorded as
        // "float=2", 0.25f as "float=0.25".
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
        // Must come before ui.start: ImGui frees a block through the functions set at that time,
        // so swapping them while it holds memory would pair one allocator's block with another's
        // free.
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
        // The group's variable takes the index of the chosen button, so the order of the two adds
        // below matters: "First" is 0 and "Second" is 1.
        GLUI_RadioGroup *r = g->add_radiogroup_to_panel(g->add_panel_to_panel(p, "Type"), &g_radio, 4, record_call);
        g->add_radiobutton_to_group(r, "First");
        g->add_radiobutton_to_group(r, "Second");
        check = g->add_checkbox_to_panel(p, "Check", &g_check, 7, record_call);
        spin = g->add_spinner_to_panel(p, "Spin:", GLUI_SPINNER_INT, &g_spin);
        // The typed-value test relies on this range: 99 has to come out as 10, while the button
        // clicks stay between 5 and 7, clear of either limit.
        spin->set_int_limits(0, 10);
        spin->set_alignment(GLUI_ALIGN_RIGHT);
        g->add_separator_to_panel(p);
        field = g->add_edittext_to_panel(p, "Float:", GLUI_EDITTEXT_FLOAT, &g_float, 8, record_call);
        field->set_w(150);
        ifield = g->add_edittext_to_panel(p, "A longer int label:", GLUI_EDITTEXT_INT, &g_int, 9, record_call);
        // Added to the window itself rather than to p, so the column test also compares a field
        // outside the panel with those inside it.
        off = g->add_edittext("Off:", GLUI_EDITTEXT_FLOAT, &g_off, 11, record_call);
        off->disable();
        g->add_button("Quit", 12, record_call);
        // Comes last, once the tree is complete. Some tests read rects and ui.last straight after
        // SetUp without running a frame, so start has to leave a laid-out frame behind.
        ui.start(g, 480.0f, 640.0f);
    }
    void TearDown() override { ui.stop(); }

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
    ui.click(field); /* takes focus and selects the whole text */
    ui.type("0.25");
    EXPECT_EQ(g_float, 0.11f) << "typing alone must not write the variable";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 0.25f);
    EXPECT_EQ(g_calls, Lines{"float=0.25"});
    EXPECT_STREQ(field->text(), "0.25");
}

TEST_F(Headless, TextThatIsNoNumberIsRefusedOnEnter)
{
    ui.click(field);
    ui.type("abc");
    ui.press(HEADLESS_KEY_ENTER);
    ui.frame();
    EXPECT_EQ(g_float, 0.11f);
    EXPECT_EQ(g_calls, Lines{}) << "refused text must not call back";
    EXPECT_STREQ(field->text(), "0.11") << "the field must show its value again";
}

TEST_F(Headless, TabAndLeavingTheFieldCommitToo)
{
    ui.click(field);
    ui.type("1.5");
    ui.press(HEADLESS_KEY_TAB);
    EXPECT_EQ(g_float, 1.5f) << "Tab must commit";
    ui.click(field);
    ui.type("2");
    // One click does two things here, and the expected list fixes their order: the field commits
    // "float=2" first, then the checkbox reports "check=1".
    ui.click(check); /* focus goes elsewhere */
    EXPECT_EQ(g_float, 2.0f) << "leaving the field must commit";
    EXPECT_EQ(g_calls, (Lines{"float=1.5", "float=2", "check=1"}));
}

TEST_F(Headless, EscapeAndLeavingUnchangedCommitNothing)
{
    ui.click(field);
    ui.type("7");
    ui.press(HEADLESS_KEY_ESCAPE);
    // The second visit types nothing, so this covers two ways out: Escape after typing 7, and
    // losing focus with the text untouched. Just the checkbox's own call may be recorded.
    ui.click(field);
    ui.click(check);
    EXPECT_EQ(g_float, 0.11f);
    EXPECT_EQ(g_calls, Lines{"check=1"}) << "a field left unchanged must not call back";
}

/* The most opaque vertex the last frame drew inside c's main rect, 0..255. */
static int max_alpha_in(const GLUI_Control *c)
{
    int x, y, w, h, most = 0;
    // -1 means the control has no main rect in this frame; 0 means that it has one but no visible
    // vertex lies in it.
    if (!c->rect(GLUI_PART_MAIN, &x, &y, &w, &h))
        return -1;
    // ImGui's draw data holds from the end of one frame to the start of the next, so call this
    // between frames, after at least one has run.
    const ImDrawData *d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawVert &v : d->CmdLists[i]->VtxBuffer)
            if (v.pos.x >= x && v.pos.x <= x + w && v.pos.y >= y && v.pos.y <= y + h) {
                // ImGui packs a colour's four channels into 32 bits, eight bits each; the shift
                // and mask leave alpha as 0 to 255.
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
    // Now the program changes the variable instead of the user: sync_live takes up the new value,
    // and the text must follow although the field refuses input.
    g_off = 8.0f;
    g->sync_live();
    ui.frame();
    EXPECT_STREQ(off->text(), "8") << "a disabled field must still follow its variable";
}

TEST_F(Headless, RadioAndSpinnerButtonsAndTypedSpinnerValue)
{
    ui.click(glui_find_control(g, "Second"));
    EXPECT_EQ(g_radio, 1);
    // Traces the value from its start: 5 goes to 6 and 7 with two clicks up, then back to 6 with
    // one down.
    ui.click(spin, GLUI_PART_UP);
    ui.click(spin, GLUI_PART_UP);
    EXPECT_EQ(g_spin, 7);
    ui.click(spin, GLUI_PART_DOWN);
    EXPECT_EQ(g_spin, 6);
    ui.click(spin);
    ui.type("99");
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_spin, 10) << "a typed spinner value must be clamped to the limits";
    EXPECT_EQ(g_calls, Lines{"radio=1"}) << "the radio group calls back with its id; the spinner has no callback";
}

TEST_F(Headless, SyncWhileEditingKeepsTypedTextUnlessTheFieldsVariableChanged)
{
    ui.click(field);
    ui.type("0.7");
    g_int = 99;
    g->sync_live();
    ui.frame();
    EXPECT_STREQ(field->text(), "0.7") << "another control's change must not disturb typing";
    EXPECT_STREQ(ifield->text(), "99");
    // While a field is active, ImGui's text input works on its own copy of the text, so a new
    // value in the control alone would not show. Frames run before the check to let that copy be
    // replaced.
    g_float = 3.0f;
    g->sync_live();
    ui.frame();
    ui.frame();
    EXPECT_STREQ(field->text(), "3") << "the field's own variable changed: ImGui's copy must be replaced";
    // Enter commits and calls back even though "3" equals the variable already, unlike leaving a
    // field without typing, which stays silent.
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_float, 3.0f);
    EXPECT_EQ(g_calls, Lines{"float=3"});
}

// Rects are x, y, width, height. The comparisons are strict, so rects that merely touch do not
// overlap: {0,0,10,10} and {10,0,5,10} fail on 10 < 10.
static bool overlap(const int a[4], const int b[4])
{
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// Collects the non-container controls, parents before children. Containers are left out because
// their rects enclose those of their children and would count as overlaps.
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
            // Compares with the rects gathered so far and adds its own afterwards, so each pair is
            // tested once and no rect meets itself. Parts of one control, such as a spinner's
            // buttons, are held to the same rule.
            for (const std::vector<int> &o : rects)
                EXPECT_FALSE(overlap(r, o.data())) << c->label() << " overlaps another control";
            rects.push_back({r[0], r[1], r[2], r[3]});
        }
        if (c->is_field()) {
            int x, y, w, h;
            ASSERT_TRUE(c->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
            float label_w = ImGui::CalcTextSize(c->label().c_str()).x;
            EXPECT_GT(x, label_w) << c->label() << ": the label must fit left of the field";
            // The first field met sets the column; later ones are compared with it, so the test
            // needs no fixed pixel position.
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
    // Warm-up: buffers that grow on first use and the hover state from point_at settle before the
    // count is taken.
    for (int i = 0; i < 5; ++i)
        ui.frame();
    const unsigned long before = alloc_count_news();
    for (int i = 0; i < 20; ++i) {
        // Running from 0 to 19 changes the text in each frame and lengthens it from "9" to "10",
        // so formatting and redrawing are really exercised.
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
    // A copy, since the second start below replaces ui.last with the size at scale two.
    const GLUI_Frame size1 = ui.last;

    ui.start(g, 960.0f, 1280.0f, 2.0f);
    EXPECT_EQ(ImGui::GetFont()->FontSize, 26.0f) << "the font must be rasterised at twice its 13 pixels";
    EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f) << "the font must not be stretched from its small bitmap";
    collect_rects(g->root(), &at2);
    // Has to stop the test on a mismatch, because the loop indexes at2 by the size of at1.
    ASSERT_EQ(at2.size(), at1.size()) << "the same controls must be drawn at either scale";
    /* Text widths and ImGui's floored style sizes round each on their own: a few pixels per item */
    const int slack = 4;
    for (size_t i = 0; i < at1.size(); ++i) {
        ASSERT_EQ(at2[i].first, at1[i].first);
        // Checks x, y, width and height in turn: a control at x 10 must land between 16 and 24 at
        // scale two.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(at2[i].second[k], 2 * at1[i].second[k], slack)
                << at1[i].first << " coordinate " << k << ": every length in draw.cpp must follow the scale";
    }
    EXPECT_NEAR(ui.last.content_w, 2 * size1.content_w, slack) << "the panel's width must double";
    EXPECT_NEAR(ui.last.content_h, 2 * size1.content_h, slack) << "the panel's height must double";
}
