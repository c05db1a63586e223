/*
 * A long run of the heaviest scene the panel allows (length 10000, spheres,
 * double-ended), sampling the program's resident memory every second: it
 * must not grow once the first frames have warmed up.
 *
 *   SOAK_SECONDS=S   length of the run, default 30; scripts/soak.sh runs 600
 * Every sample goes to soak_rss.csv in the working directory.
 *
 * The bound: the largest sample of the last minute (of the last third, for
 * runs under two minutes) may exceed the sample at 10 s by at most 2 MiB.
 * By 10 s every buffer the frame pass needs exists (llvmpipe's scene bins,
 * the driver's vertex buffers, ImGui's draw lists, malloc's arenas); after
 * that the run allocates only what it frees again in the same frame, so its
 * resident size wanders by a few hundred KiB with malloc's free lists and
 * nothing else. 2 MiB is well above that wander and well below what a frame
 * that kept one walk's worth of memory (20000 points, 0.3 MiB at 16 bytes a
 * point) would add in seconds. Smaller leaks, a few bytes a frame, are for
 * LeakSanitizer and valgrind, which see each one.
 *
 * Under AddressSanitizer the freed-memory quarantine grows the resident size
 * by design, so that build checks that the run lasts and ends cleanly, and
 * only prints the figures.
 */
#include "x11_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int SOAK_DEFAULT_SECONDS = 30;
const long SOAK_BASELINE_S = 10;            /* warm-up before the reference sample */
const long SOAK_TOLERANCE_KB = 2 * 1024;    /* see the top of the file */
const long SOAK_LAST_WINDOW_S = 60;         /* the window compared, for long runs */
const long SOAK_REPORT_AT[] = {10, 60, 300, 600}; /* seconds whose samples are printed */

#if defined(__SANITIZE_ADDRESS__)
const bool SOAK_UNDER_ASAN = true;
#else
const bool SOAK_UNDER_ASAN = false;
#endif

/* VmRSS of pid in KiB, or -1. */
long resident_kb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Sample {
    long second;
    long kb;
    int tick;
};

class SoakInX : public RobustRun {};

TEST_F(SoakInX, ResidentMemoryHoldsStillWithTheHeaviestScene)
{
    const char *env = std::getenv("SOAK_SECONDS");
    const long seconds = env && *env ? std::strtol(env, nullptr, 10) : SOAK_DEFAULT_SECONDS;
    ASSERT_GT(seconds, SOAK_BASELINE_S) << "SOAK_SECONDS must be longer than the warm-up";

    /* the scene, set through the panel as a user would */
    ASSERT_TRUE(click("Spheres"));
    ASSERT_TRUE(enter("Length:", "10000", "10000"));
    if (latest().double_ended != 1) {
        ASSERT_TRUE(click("Double-ended"));
    }
    probe::ProbeState s;
    ASSERT_TRUE(wait_state([](const probe::ProbeState &p) {
        return p.object_type == 3 && p.length == 10000 && p.double_ended == 1 && p.paused == 0;
    }, "spheres, length 10000, double-ended", &s));
    xh::pointer_to(dpy, 0, ROB_SCREEN_W - 1, ROB_SCREEN_H - 1); /* no hover redraws */

    std::vector<Sample> samples;
    const auto start = std::chrono::steady_clock::now();
    for (long second = 1; second <= seconds; ++second) {
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(second))
            xh::pause_ms(20);
        ASSERT_TRUE(alive("second " + std::to_string(second) + " of the soak"));
        samples.push_back({second, resident_kb(app.pid()), latest().tick});
        ASSERT_GT(samples.back().kb, 0) << "cannot read /proc/" << app.pid() << "/status";
    }

    const Sample *baseline = nullptr;
    for (const Sample &k : samples)
        if (!baseline && k.second >= SOAK_BASELINE_S)
            baseline = &k;
    const long window = seconds >= 2 * SOAK_LAST_WINDOW_S ? SOAK_LAST_WINDOW_S : seconds / 3;
    long last_max = 0;
    for (const Sample &k : samples)
        if (k.second > seconds - window)
            last_max = std::max(last_max, k.kb);

    std::ofstream csv("soak_rss.csv"); /* every sample, for a closer look */
    csv << "second,rss_kib,tick\n";
    for (const Sample &k : samples)
        csv << k.second << "," << k.kb << "," << k.tick << "\n";
    std::printf("soak: %ld s, spheres, length 10000, double-ended%s\n", seconds,
                SOAK_UNDER_ASAN ? " (AddressSanitizer build: figures only)" : "");
    for (long at : SOAK_REPORT_AT)
        for (const Sample &k : samples)
            if (k.second == at)
                std::printf("soak: RSS at %4ld s: %7ld KiB (tick %d)\n", k.second, k.kb, k.tick);
    std::printf("soak: RSS at the end (%ld s): %ld KiB (tick %d); largest of the last %ld s: %ld KiB; "
                "bound %ld KiB\n",
                samples.back().second, samples.back().kb, samples.back().tick, window, last_max,
                baseline->kb + SOAK_TOLERANCE_KB);
    std::fflush(stdout);
    RecordProperty("rss_kb_at_10s", std::to_string(baseline->kb));
    RecordProperty("rss_kb_last_max", std::to_string(last_max));

    EXPECT_GT(samples.back().tick, baseline->tick) << "the animation must keep running through the soak";
    if (!SOAK_UNDER_ASAN) {
        EXPECT_LE(last_max, baseline->kb + SOAK_TOLERANCE_KB)
            << "resident memory grew from " << baseline->kb << " KiB at " << baseline->second << " s to "
            << last_max << " KiB in the last " << window << " s: something is kept every frame; "
            << "run the program under valgrind or the sanitizer build to find it";
    }
    EXPECT_TRUE(quits_cleanly());
}

} // namespace
