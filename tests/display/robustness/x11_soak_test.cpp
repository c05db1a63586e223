/*
 * A long run of the heaviest scene the panel allows (length 10000, spheres,
 * double-ended), sampling the program's resident memory every second: once
 * warmed up, it must not grow.
 *
 *   SOAK_SECONDS=S          whole run from the scene being set, default W + 30
 *   SOAK_WARMUP_SECONDS=W   first part not held to the bound, default 60
 * scripts/soak.sh runs 600. Every sample goes to soak_rss.csv in the
 * working directory.
 *
 * Why a minute of warm-up and 8 MiB: each frame of this scene allocates
 * and frees some 15-20 MiB (freeglut's vertex arrays for 20000 spheres and
 * Mesa's uploads and binning of them), so the resident size swings between
 * about 107 and 127 MiB within a frame. The top of that swing, the peak
 * compared below, differed by -0.9 to +0.9 MiB between the two stretches
 * over runs on a machine loaded past its cores (a sample a second instead
 * missed the top by up to 10 MiB). 8 MiB leaves room for that and for heap
 * fragments a long run keeps. The swing is reached within 20 s;
 * the warm-up stays a minute because a leak first fills space the heap
 * already holds and shows less early on (512 KiB a frame: +9 to +20 MiB
 * between 20-30 s and 40-50 s, +14 to +21 MiB between 60-70 s and 80-90 s).
 * A leak grows without limit, at about 1.6 frames a second on a loaded
 * machine: the suite's 30 s after warm-up see some 400 KiB a second or more,
 * the ten minutes of scripts/soak.sh some 16 KiB a second (10 KiB a frame);
 * smaller leaks are for LeakSanitizer and valgrind, which see each one.
 *
 * The bound: the peak resident size of the last minute (of the last third
 * of the part after warm-up, for shorter runs) may exceed the peak of the
 * first 10 s after warm-up by at most 8 MiB. Both peaks are the kernel's
 * (VmHWM, restarted at the start of each stretch), not the largest of the
 * samples a second, which miss the top of the swing at random when frames
 * take longer than a second, as they do on a loaded machine.
 *
 * Under AddressSanitizer the freed-memory quarantine grows the resident size
 * by design, so that build skips the warm-up, checks that the run lasts and
 * ends cleanly, and only prints the figures.
 */
#include "robust_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

/* Seconds; see the top of the file */
const long SOAK_DEFAULT_WARMUP = 60;
const long SOAK_DEFAULT_MEASURED = 30; /* after warm-up, in the suite */
const long SOAK_REFERENCE_S = 10;        /* after warm-up, whose peak is the reference */
const long SOAK_LAST_WINDOW_S = 60;      /* the window compared, for long runs */
const long SOAK_TOLERANCE_KB = 8 * 1024; /* KiB over the reference */
const long SOAK_REPORT_AT[] = {10, 60, 300, 600}; /* seconds whose samples are printed */
/* llvmpipe's count of rasterizer threads; 0 draws in the calling thread */
const char *const SOAK_RENDER_THREADS_VAR = "LP_NUM_THREADS";

long env_or(const char *name, long fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

struct Sample {
    long second;
    long kb;
    int tick;
};

/*
 * llvmpipe rasterizes in the program's own thread (LP_NUM_THREADS=0). With
 * its worker threads, the program bins the next frame while the last ones are
 * still being drawn, and how many of those frames (about 25 MiB each in this
 * scene) are alive at once depends on how busy the machine is; the heap keeps
 * the highest count resident, so on a loaded machine the resident size jumped
 * by 25 MiB at a random moment, long after warm-up. The jumps are in the main
 * heap, so one malloc arena or a fixed mmap threshold leaves them, and so does
 * a single worker thread, which still lets frames queue. Drawn in the
 * program's thread, one frame is alive at a time, and the program's own
 * allocations, which are what a leak adds to, are the same either way.
 */
class SoakInX : public RobustRun {
protected:
    void SetUp() override
    {
        const char *was = std::getenv(SOAK_RENDER_THREADS_VAR);
        saved_threads = was ? was : "";
        had_threads = was != nullptr;
        setenv(SOAK_RENDER_THREADS_VAR, "0", 1); /* the program inherits our environment */
        RobustRun::SetUp();
    }

    void TearDown() override
    {
        if (had_threads)
            setenv(SOAK_RENDER_THREADS_VAR, saved_threads.c_str(), 1);
        else
            unsetenv(SOAK_RENDER_THREADS_VAR);
        RobustRun::TearDown();
    }

private:
    std::string saved_threads;
    bool had_threads = false;
};

TEST_F(SoakInX, ResidentMemoryHoldsStillWithTheHeaviestScene)
{
    const long warmup = ROB_UNDER_ASAN ? 0 : env_or("SOAK_WARMUP_SECONDS", SOAK_DEFAULT_WARMUP);
    const long seconds = env_or("SOAK_SECONDS", warmup + SOAK_DEFAULT_MEASURED);
    ASSERT_GE(seconds, warmup + 3 * SOAK_REFERENCE_S)
        << "SOAK_SECONDS must leave at least " << 3 * SOAK_REFERENCE_S << " s after the warm-up";

    /* the scene, set through the panel as a user would */
    ASSERT_TRUE(click("Spheres"));
    ASSERT_TRUE(enter("Length:", "10000", "10000"));
    if (latest().double_ended != 1) {
        ASSERT_TRUE(click("Double-ended"));
    }
    xdrive::ProbeState s;
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &p) {
        return p.object_type == 3 && p.length == 10000 && p.double_ended == 1 && p.paused == 0;
    }, "spheres, length 10000, double-ended", &s));
    xdrive::pointer_to(dpy, 0, ROB_SCREEN_W - 1, ROB_SCREEN_H - 1); /* no hover redraws */

    const long measured = seconds - warmup;
    const long window = measured >= 2 * SOAK_LAST_WINDOW_S ? SOAK_LAST_WINDOW_S : measured / 3;
    const std::string cannot_reset = "cannot write /proc/" + std::to_string(app.pid()) + "/clear_refs";
    long reference = 0; /* peak of the first SOAK_REFERENCE_S after warm-up */
    std::vector<Sample> samples;
    if (warmup == 0) {
        ASSERT_TRUE(reset_peak(app.pid())) << cannot_reset;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long second = 1; second <= seconds; ++second) {
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(second))
            xdrive::pause_ms(20);
        ASSERT_TRUE(alive("second " + std::to_string(second) + " of the soak"));
        samples.push_back({second, status_kb(app.pid(), "VmRSS:"), latest().tick});
        ASSERT_GT(samples.back().kb, 0) << "cannot read /proc/" << app.pid() << "/status";
        if (second == warmup + SOAK_REFERENCE_S)
            reference = status_kb(app.pid(), "VmHWM:");
        if (second == warmup || second == seconds - window) {
            ASSERT_TRUE(reset_peak(app.pid())) << cannot_reset;
        }
    }
    const long last_max = status_kb(app.pid(), "VmHWM:"); /* peak of the last window */

    std::ofstream csv("soak_rss.csv"); /* every sample, for a closer look */
    csv << "second,rss_kib,tick\n";
    for (const Sample &k : samples)
        csv << k.second << "," << k.kb << "," << k.tick << "\n";
    std::printf("soak: %ld s (%ld s warm-up), spheres, length 10000, double-ended%s\n", seconds, warmup,
                ROB_UNDER_ASAN ? " (AddressSanitizer build: figures only)" : "");
    for (long at : SOAK_REPORT_AT)
        for (const Sample &k : samples)
            if (k.second == at)
                std::printf("soak: RSS at %4ld s: %7ld KiB (tick %d)\n", k.second, k.kb, k.tick);
    std::printf("soak: peak RSS in the %ld s after warm-up: %ld KiB; in the last %ld s: %ld KiB "
                "(%+ld KiB, bound %+ld KiB); at the end: %ld KiB, tick %d\n",
                SOAK_REFERENCE_S, reference, window, last_max, last_max - reference, SOAK_TOLERANCE_KB,
                samples.back().kb, samples.back().tick);
    std::fflush(stdout);
    RecordProperty("rss_kib_reference", std::to_string(reference));
    RecordProperty("rss_kib_last_max", std::to_string(last_max));

    EXPECT_GT(samples.back().tick, samples[static_cast<size_t>(seconds / 2)].tick)
        << "the animation must keep running through the soak";
    if (!ROB_UNDER_ASAN) {
        EXPECT_LE(last_max, reference + SOAK_TOLERANCE_KB)
            << "resident memory grew from " << reference << " KiB just after warm-up to " << last_max
            << " KiB in the last " << window << " s: something is kept every frame; "
            << "run the program under valgrind or the sanitizer build to find it (soak_rss.csv has every sample)";
    }
    EXPECT_TRUE(quits_cleanly());
}

} // namespace
