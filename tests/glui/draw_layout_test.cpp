/*
 * Layout, drawn: a window smaller than its controls, columns without overlaps, hit tests,
 * and steady frames that allocate nothing.
 */
#include "draw_fixture.h"

/* This file's suite: the drawn panel of draw_fixture.h */
using DrawLayout = DrawPanel;

/* ---- a window smaller than its controls ---- */

TEST_F(DrawLayout, AWindowSmallerThanItsControlsScrollsToEveryControl)
{
    GLUI_Control *quit = glui_find_control(g, "Quit");
    int x, y, w, h;
    ASSERT_TRUE(quit->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    // Quit's place in the large window of SetUp, before any scrolling. It is the reference for the
    // unscrolled check and for the panel's measured height further down.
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
    // Each round sends one notch and reads Quit's rect again, as the rect moves up with the
    // scroll. The limit of 50 rounds ends the loop if the panel does not scroll, and the check
    // after it then fails.
    for (int i = 0; i < 50 && y + h > 100; ++i) {
        io.MousePos = ImVec2(2.0f, 2.0f); /* the padding: no control under the pointer */
        // ImGui clears the wheel at the end of a frame, so every notch has to be set anew.
        io.MouseWheel = -1.0f;
        ui.frame();
        quit->rect(GLUI_PART_MAIN, &x, &y, &w, &h);
    }
    EXPECT_LE(y + h, 100) << "the wheel must scroll the panel until Quit is in sight";
    // Quit is the last control, so the content ends at its unscrolled bottom edge plus the
    // window's lower padding.
    EXPECT_EQ(ui.last.content_h, natural[1] + natural[3] + static_cast<int>(ImGui::GetStyle().WindowPadding.y))
        << "the measured size must not change with the scroll, or the window would be refitted";
    ui.click(quit);
    EXPECT_EQ(g_calls, Lines{"id 12"}) << "the scrolled-to Quit must take a click";
}

TEST_F(DrawLayout, AWheelNotchOverASpinnerInAShrunkPanelStepsItAndScrollsNothing)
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
    // Both directions are tried because the panel, scrolled a little, could move either way. The
    // spinner goes from 5 to 4 and back to 5, clear of its limits of 0 and 10, so no clamp hides a
    // step.
    for (float notch : {-1.0f, 1.0f}) {
        const int was = g_spin;
        ui.point_at(spin);
        io.MouseWheel = notch;
        ui.frame();
        // The second frame gives a scroll time to show in the rect, and would also reveal a notch
        // that was counted twice.
        ui.frame();
        int now[4];
        ASSERT_TRUE(spin->rect(GLUI_PART_MAIN, &now[0], &now[1], &now[2], &now[3]));
        EXPECT_EQ(g_spin, was + static_cast<int>(notch)) << "a notch over the spinner steps it once";
        EXPECT_EQ((std::vector<int>{now[0], now[1], now[2], now[3]}),
                  (std::vector<int>{before[0], before[1], before[2], before[3]}))
            << "a notch the spinner took must not also scroll the panel: the field would jump from the pointer";
    }
}

// Rects are x, y, width and height, and edges that only touch do not overlap: one from x 0 with
// width 10 and one starting at x 10 fail the test 10 < 0 + 10.
static bool overlap(const int a[4], const int b[4])
{
    return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// Containers are left out since they enclose their children and would overlap them by design.
// Their children are still visited.
static void leaves(const GLUI_Control *c, std::vector<const GLUI_Control *> *out)
{
    if (!c->is_container())
        out->push_back(c);
    for (const GLUI_Control *child : c->children())
        leaves(child, out);
}

TEST_F(DrawLayout, FieldsLineUpInAColumnAndNothingOverlaps)
{
    std::vector<const GLUI_Control *> all;
    leaves(g->root(), &all);
    int column = -1;
    std::vector<std::vector<int>> rects;
    for (const GLUI_Control *c : all) {
        for (int part = 0; part < GLUI_PART_COUNT; ++part) {
            int r[4];
            // A control has no rect for a part it does not have, so such parts are skipped.
            if (!c->rect(part, &r[0], &r[1], &r[2], &r[3]))
                continue;
            EXPECT_GE(r[0], 0);
            EXPECT_GE(r[1], 0);
            EXPECT_LE(r[0] + r[2], ui.last.content_w) << c->label() << " lies outside the measured size";
            EXPECT_LE(r[1] + r[3], ui.last.content_h) << c->label() << " lies outside the measured size";
            // Each rect is compared with those stored before it and stored only afterwards, so
            // every pair is checked once and none against itself. The parts of a single control
            // are compared with each other too.
            for (const std::vector<int> &o : rects)
                EXPECT_FALSE(overlap(r, o.data())) << c->label() << " overlaps another control";
            rects.push_back({r[0], r[1], r[2], r[3]});
        }
        if (c->is_field()) {
            int x, y, w, h;
            ASSERT_TRUE(c->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
            float label_w = ImGui::CalcTextSize(c->label().c_str()).x;
            EXPECT_GT(x, label_w) << c->label() << ": the label must fit left of the field";
            // The first field met sets the column that the others must match; -1 means none yet,
            // as a real x is at least 0.
            if (column < 0)
                column = x;
            EXPECT_EQ(x, column) << c->label() << ": fields must line up in one column";
        }
    }
    int x, y, w, h;
    ASSERT_TRUE(field->rect(GLUI_PART_MAIN, &x, &y, &w, &h));
    EXPECT_EQ(w, 150) << "set_w sets the field's width";
}

TEST_F(DrawLayout, HitTestFindsWhatIsDrawnThere)
{
    int x, y, w, h, part = -1;
    // The middle of the up button is used, so rounding at the edges cannot decide the hit. The
    // point at -5, -5 lies outside the window and must find nothing.
    ASSERT_TRUE(spin->rect(GLUI_PART_UP, &x, &y, &w, &h));
    EXPECT_EQ(glui_hit(g, x + w / 2, y + h / 2, &part), spin);
    EXPECT_EQ(part, GLUI_PART_UP);
    EXPECT_EQ(glui_hit(g, -5, -5, &part), nullptr);
}

TEST_F(DrawLayout, SteadyFramesAllocateNothing)
{
    ui.point_at(check);
    // The first frames may still allocate while buffers grow to their working size. Only what
    // comes after them is counted.
    for (int i = 0; i < 5; ++i)
        ui.frame();
    const unsigned long before = alloc_count_news();
    for (int i = 0; i < 20; ++i) {
        // The values run from 0 to 19, so the field's text changes in every frame and grows from
        // one digit to two on the way.
        g_int = i; /* a live value changing every frame, like the tick count */
        g->sync_live();
        ui.frame();
    }
    EXPECT_EQ(alloc_count_news() - before, 0u) << "frames in steady state must format into fixed buffers and reuse ImGui's";
}
