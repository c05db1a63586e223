/*
 * The whole frame pass (on_display, incl. the swap, then glFinish so the
 * software rasteriser's work is counted) in a real viewer window, for every
 * object type, style, length and end mode. Needs a display; scripts/bench.sh
 * gives it a private Xvfb.
 */
#include "alloc_count.h"
#include "bench_report.h"
#include "bench_window.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// One case of the benchmark. object_type doubles as the index into TYPE_NAMES; wireframe and
// double_ended are 0 or 1.
struct FrameScene {
    int object_type;
    int wireframe;
    int length;
    int double_ended;
};

/* Frames drawn before timing: the first of a new mode builds the driver's state */
static const int FRAME_WARM = 1;

// Indexed by object_type, so the order has to follow the values of the OBJ_ constants.
static const char *const TYPE_NAMES[] = {"points", "line", "cubes", "spheres"};

// The name is also the key to the results: main builds it again from the same four fields to ask
// the reporter for a case. {1, 0, 1000, 1} gives "frame/line/wire:0/len:1000/double:1".
static std::string frame_name(const FrameScene &s)
{
    return std::string("frame/") + TYPE_NAMES[s.object_type] + "/wire:" + std::to_string(s.wireframe) +
           "/len:" + std::to_string(s.length) + "/double:" + std::to_string(s.double_ended);
}

/* Start-up defaults, paused so every frame draws the same figure, then the case's fields. */
static void set_scene(const FrameScene &s)
{
    // A full reset first, so that nothing from the previous case carries over; the case's fields
    // must come after it or they would be lost.
    scene = SceneParams{};
    apply_seed();
    scene.paused = 1;
    scene.object_type = s.object_type;
    scene.wireframe = s.wireframe;
    scene.length = s.length;
    scene.double_ended = s.double_ended;
}

// The library may call this several times per case with different iteration counts, so each call
// sets its scene and warms up again.
static void frame_pass(benchmark::State &state, FrameScene s)
{
    set_scene(s);
    for (int i = 0; i < FRAME_WARM; ++i) {
        on_display();
        glFinish();
    }
    // Read after the warm-up, so allocations made by the first frame of a mode stay out of the
    // figure.
    const unsigned long news = alloc_count_news();
    for (auto _ : state) {
        on_display();
        glFinish();
    }
    // An average over the timed frames: one allocation in 200 frames still shows as 0.005, not as
    // 0.
    state.counters["allocs/frame"] =
        static_cast<double>(alloc_count_news() - news) / static_cast<double>(state.iterations());
    // GL keeps an error until it is read, so one check after the loop also covers the warm-up and
    // adds nothing to the timed part.
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL reported an error during the frame pass");
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The window has to be open before the renderer query and the passes, which need its GL
    // context.
    if (!open_bench_window(&argc, argv)) {
        std::fprintf(stderr, "frame_bench: the viewer window never got its first reshape\n");
        return 1;
    }
    table_row("GL renderer (GL_RENDERER)", gl_renderer());

    std::vector<FrameScene> scenes;
    for (int type : {OBJ_POINTS, OBJ_LINE, OBJ_CUBES, OBJ_SPHERES})
        for (int wire : {0, 1})
            for (int length : {1000, 10000})
                for (int twice : {1, 0})
                    scenes.push_back({type, wire, length, twice});
    for (const FrameScene &s : scenes)
        benchmark::RegisterBenchmark(frame_name(s).c_str(), frame_pass, s)
            ->UseRealTime() /* the rasteriser's threads work too */
            ->Unit(benchmark::kMillisecond);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double worst_allocs = 0.0;
    for (int type : {OBJ_POINTS, OBJ_LINE, OBJ_CUBES, OBJ_SPHERES})
        for (int wire : {0, 1})
            for (int length : {1000, 10000}) {
                // A negative time means no result for that case. The row is dropped only when both
                // end modes lack one; otherwise the missing half reads "n/a".
                const double twice = reporter.seconds(frame_name({type, wire, length, 1}));
                const double once = reporter.seconds(frame_name({type, wire, length, 0}));
                if (twice < 0 && once < 0)
                    continue;
                const auto ms = [](double sec) { return sec < 0 ? std::string("n/a") : fmt("%.2f", sec * 1e3); };
                table_row(std::string("frame pass ms, ") + TYPE_NAMES[type] + ", wireframe " +
                              std::to_string(wire) + ", length " + std::to_string(length),
                          ms(twice) + " double-ended / " + ms(once) + " single");
                for (int d : {1, 0}) {
                    const double a = reporter.counter(frame_name({type, wire, length, d}), "allocs/frame");
                    worst_allocs = a > worst_allocs ? a : worst_allocs;
                }
            }
    // Comparing with exactly 0.0 works because a count of zero divided by the iterations is
    // exactly zero.
    table_row("operator new calls per frame pass after warm-up (on_display + glFinish, worst case)",
              fmt("%g", worst_allocs), "0: " + verdict(worst_allocs == 0.0));
    return 0;
}
