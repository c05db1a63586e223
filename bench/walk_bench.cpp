/*
 * The walk's arithmetic alone, through a no-op GL sink, against its floor:
 * the same five trigonometric calls per point with nothing else around them.
 */
#include "alloc_count.h"
#include "bench_report.h"
#include "gl_sink.h"
#include "scene_params.h"
#include "walk.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

/* Walk lengths measured, points */
static const int WALK_LENGTHS[] = {1000, 10000};

/* Allocation check: passes before counting, passes counted */
static const int ALLOC_WARM_PASSES = 3;
static const int ALLOC_COUNTED_PASSES = 200;

/* Defaults as at start-up (seed 0.11), paused so every pass draws the same figure. */
static void default_scene(int length)
{
    scene = SceneParams{};
    apply_seed();
    scene.paused = 1;
    scene.length = length;
}

/* cos(2h), sin(2h), sin(turn), cos(h'), sin(h'), with h and turn advancing as in the walk. */
__attribute__((noinline)) static void floor_pass(int length, double step_angle)
{
    double heading = 0.0, turn = 0.0;
    for (int i = 0; i < length; ++i) {
        double c2 = std::cos(2 * heading), s2 = std::sin(2 * heading), st = std::sin(turn);
        heading += turn;
        turn += step_angle;
        double c = std::cos(heading), s = std::sin(heading);
        benchmark::DoNotOptimize(c2);
        benchmark::DoNotOptimize(s2);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(s);
    }
}

/* The floor plus the walk's two GL calls per point, to split the walk's overhead. */
__attribute__((noinline)) static void floor_and_calls_pass(int length, double step_angle)
{
    double heading = 0.0, turn = 0.0;
    for (int i = 0; i < length; ++i) {
        glColor3d(std::cos(2 * heading), std::sin(2 * heading), std::sin(turn));
        heading += turn;
        turn += step_angle;
        glVertex3f(static_cast<float>(std::cos(heading)), static_cast<float>(std::sin(heading)), 0.0f);
    }
}

static void walk_arithmetic(benchmark::State &state)
{
    const int length = static_cast<int>(state.range(0));
    default_scene(length);
    const long before = gl_sink_points;
    draw_walk(+1);
    if (gl_sink_points - before != length) {
        state.SkipWithError("the walk did not emit one vertex per point");
        return;
    }
    const unsigned long news = alloc_count_news();
    for (auto _ : state)
        draw_walk(+1);
    const double allocs = static_cast<double>(alloc_count_news() - news);
    state.SetItemsProcessed(state.iterations() * length);
    state.counters["allocs/pass"] = allocs / static_cast<double>(state.iterations());
}

/* One bare pass per iteration: the floor, or the floor with the walk's GL calls. */
static void trig_pass(benchmark::State &state, void (*pass)(int length, double step_angle))
{
    const int length = static_cast<int>(state.range(0));
    default_scene(length);
    for (auto _ : state)
        pass(length, scene.step_angle);
    state.SetItemsProcessed(state.iterations() * length);
}

/*
 * Walk and floor passes alternating inside one loop, each timed on its own,
 * so drift of the machine's speed hits both alike; the ratio is the figure.
 */
static void walk_over_floor(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const int length = static_cast<int>(state.range(0));
    default_scene(length);
    clock::duration walk{}, floor{};
    bool walk_first = true;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        if (walk_first)
            draw_walk(+1);
        else
            floor_pass(length, scene.step_angle);
        const clock::time_point t1 = clock::now();
        if (walk_first)
            floor_pass(length, scene.step_angle);
        else
            draw_walk(+1);
        const clock::time_point t2 = clock::now();
        walk += walk_first ? t1 - t0 : t2 - t1;
        floor += walk_first ? t2 - t1 : t1 - t0;
        walk_first = !walk_first;
    }
    const double points = static_cast<double>(state.iterations()) * length;
    state.counters["walk/floor"] = std::chrono::duration<double>(walk) / std::chrono::duration<double>(floor);
    state.counters["walk_ns/pt"] = std::chrono::duration<double, std::nano>(walk).count() / points;
    state.counters["floor_ns/pt"] = std::chrono::duration<double, std::nano>(floor).count() / points;
}

BENCHMARK(walk_arithmetic)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(trig_pass, floor, floor_pass)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(trig_pass, gl_calls, floor_and_calls_pass)->Arg(1000)->Arg(10000);
BENCHMARK(walk_over_floor)->Arg(1000)->Arg(10000);

/* Most operator new calls seen in one draw_walk after warm-up, over every type and style. */
static unsigned long worst_allocs_per_pass()
{
    unsigned long worst = 0;
    for (int type : {OBJ_POINTS, OBJ_LINE, OBJ_CUBES, OBJ_SPHERES})
        for (int wire : {0, 1}) {
            default_scene(10000);
            scene.paused = 0; /* the tick runs too */
            scene.object_type = type;
            scene.wireframe = wire;
            for (int i = 0; i < ALLOC_WARM_PASSES; ++i)
                draw_walk(+1), draw_walk(-1);
            const unsigned long before = alloc_count_news();
            for (int i = 0; i < ALLOC_COUNTED_PASSES; ++i)
                draw_walk(i % 2 ? -1 : +1);
            const unsigned long n = alloc_count_news() - before;
            worst = n > worst ? n : worst;
        }
    return worst;
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (int length : WALK_LENGTHS) {
        const std::string arg = "/" + std::to_string(length);
        const std::string n = std::to_string(length) + " points";
        const double walk = reporter.seconds("walk_arithmetic" + arg) / length;
        const double floor = reporter.seconds("trig_pass/floor" + arg) / length;
        const double calls = reporter.seconds("trig_pass/gl_calls" + arg) / length;
        const double ratio = reporter.counter("walk_over_floor" + arg, "walk/floor");
        if (walk > 0)
            table_row("walk arithmetic (GL sink), " + n,
                      fmt("%.2f Mpoints/s", 1e-6 / walk) + fmt(" (%.1f ns/point)", walk * 1e9));
        if (floor > 0)
            table_row("trig floor (5 calls/point), " + n,
                      fmt("%.2f Mpoints/s", 1e-6 / floor) + fmt(" (%.1f ns/point)", floor * 1e9));
        if (calls > 0)
            table_row("trig floor + glColor3d/glVertex3f calls, " + n, fmt("%.1f ns/point", calls * 1e9));
        /* separate runs drift by +-10% from process to process here; alternating passes do not */
        if (ratio > 0)
            table_row("ratio walk/floor (alternating passes in one loop), " + n, fmt("%.3f", ratio),
                      "<= 1.15: " + verdict(ratio <= 1.15));
        else
            table_row("ratio walk/floor, " + n, "not measured", "<= 1.15");
    }
    const unsigned long worst = worst_allocs_per_pass();
    table_row("operator new calls per draw_walk after warm-up (GL sink, every type x wireframe, 10000 points)",
              std::to_string(worst) + " in " + std::to_string(ALLOC_COUNTED_PASSES) + " passes",
              "0: " + verdict(worst == 0));
    return 0;
}
