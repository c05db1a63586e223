/*
 * What one input event's widget pass costs: the program's panel as built,
 * in a headless Dear ImGui context (no window, no GL), one pass per key as
 * the window layer runs it. No display needed.
 */
#include "bench_report.h"
#include "control_panel.h"
#include "glui.h"
#include "glui_draw.h"
#include "scene_params.h"
#include "view_state.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

/* Room for the whole panel, pixels, and the time step of a pass, seconds */
static const float PASS_W = 600.0f, PASS_H = 900.0f, PASS_STEP = 1e-3f;
/* Tab stops from none to Speed; two to Length */
static const int PASS_TABS_TO_SPEED = 11;

/* The panel's state across its passes, as its window keeps it */
static GLUI_PanelState panel_state;

/* A pass of a toolkit key, or of a key only ImGui sees (key null) */
static void pass(const GLUI_KeyPress *key)
{
    GLUI_Frame f;
    ImGui::GetIO().DeltaTime = PASS_STEP;
    glui_input_pass(panel, &panel_state, &f, key);
}

/* Up and Down in turn on the focused Speed spinner: each steps it and shows the value */
static void step_pass(benchmark::State &state)
{
    const GLUI_KeyPress up{GLUI_KEY_UP, 0}, down{GLUI_KEY_DOWN, 0};
    bool odd = false;
    for (auto _ : state) {
        pass(odd ? &down : &up);
        odd = !odd;
    }
}

/* A key release: the pass of an event that changes nothing */
static void idle_pass(benchmark::State &state)
{
    for (auto _ : state)
        pass(nullptr);
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    view.main_window = 1;
    apply_seed();
    build_panel(view.main_window);
    glui_panel_state_init(&panel_state, panel, 1.0f);
    ImGui::SetCurrentContext(glui_new_context());
    ImGui::GetIO().DisplaySize = ImVec2(PASS_W, PASS_H);
    const GLUI_KeyPress tab{GLUI_KEY_TAB, 0};
    pass(nullptr); /* lays out the controls */
    for (int i = 0; i < PASS_TABS_TO_SPEED; ++i)
        pass(&tab);
    benchmark::RegisterBenchmark("input_pass/step", step_pass)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("input_pass/nothing", idle_pass)->Unit(benchmark::kMicrosecond);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto us = [&](const char *name) {
        const double s = reporter.seconds(name);
        return s < 0 ? std::string("n/a") : fmt("%.1f us", s * 1e6);
    };
    table_row("widget pass of one input event, the program's panel: a spinner step / a release",
              us("input_pass/step") + " / " + us("input_pass/nothing"));
    return 0;
}
