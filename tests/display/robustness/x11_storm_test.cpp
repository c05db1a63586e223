/*
 * An input storm: random clicks, drags, wheel turns and keys into both
 * windows through XTest for a fixed time, then the program must still run,
 * animate and end cleanly on q.
 *
 * Never sent: Escape or q with the pointer over the viewer (they end the
 * program), Tab with it over the panel (Tab can bring the keyboard focus to
 * Quit, where Space and Return press it), and no press or release on the
 * panel's Quit button (its rect from the probe, with a margin). There is no
 * window manager, so there is no close button to hit either.
 *
 *   STORM_SEED=N      replay a storm (the seed is printed at the start)
 *   STORM_SECONDS=S   its length, default 60
 */
#include "robust_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const int STORM_DEFAULT_SECONDS = 60;
/* Pixels around Quit that no press or release lands in */
const int STORM_QUIT_MARGIN = 6;
/* Pacing during the storm, milliseconds: brisk, but a press spans a frame of the panel */
const int STORM_STEP_MS = 5, STORM_HOLD_MS = 25;
/* Probe reads per event: the driver's stderr must keep flowing */
const int STORM_PUMP_EVERY = 10;

/* Keys a storm presses, by keysym name; the ones that end the program are left out where they would */
const char *const STORM_KEYS[] = {
    "a", "b", "c", "d", "e", "f", "x", "y", "z", "Q", "E", "0", "1", "2", "5", "9", "period",
    "comma", "minus", "plus", "space", "Return", "Tab", "BackSpace", "Delete", "Left", "Right",
    "Up", "Down", "Home", "End", "Page_Up", "F1", "Escape", "q",
};
bool ends_viewer(const std::string &key) { return key == "Escape" || key == "q"; }
bool reaches_quit(const std::string &key) { return key == "Tab"; }

unsigned env_or(const char *name, unsigned fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

class StormInX : public RobustRun {
protected:
    struct Target {
        Window id;
        int w, h;
        bool viewer;
    };

    bool on_quit(int x, int y) const
    {
        return x >= quit.x - STORM_QUIT_MARGIN && x < quit.x + quit.w + STORM_QUIT_MARGIN &&
               y >= quit.y - STORM_QUIT_MARGIN && y < quit.y + quit.h + STORM_QUIT_MARGIN;
    }

    /* A point inside t, away from Quit. */
    void pick_point(const Target &t, int *x, int *y)
    {
        do {
            *x = std::uniform_int_distribution<int>(0, t.w - 1)(rng);
            *y = std::uniform_int_distribution<int>(0, t.h - 1)(rng);
        } while (!t.viewer && on_quit(*x, *y));
    }

    /* One random event; returns its kind. */
    std::string storm_event()
    {
        const Target viewer = {win.viewer.id, win.viewer.width, win.viewer.height, true};
        const Target panel_t = {win.panel.id, win.panel.width, win.panel.height, false};
        const Target &t = std::bernoulli_distribution(0.5)(rng) ? viewer : panel_t;
        int x0, y0, x1, y1;
        pick_point(t, &x0, &y0);
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind <= 2) { /* click, mostly left */
            static const int buttons[] = {1, 1, 1, 1, 2, 3};
            xdrive::click(dpy, t.id, x0, y0, buttons[std::uniform_int_distribution<int>(0, 5)(rng)]);
            return t.viewer ? "viewer click" : "panel click";
        }
        if (kind <= 4) { /* drag */
            pick_point(t, &x1, &y1);
            xdrive::drag(dpy, t.id, x0, y0, x1, y1, 1, std::uniform_int_distribution<int>(2, 8)(rng));
            return t.viewer ? "viewer drag" : "panel drag";
        }
        if (kind == 5) { /* wheel */
            int clicks = std::uniform_int_distribution<int>(-3, 3)(rng);
            xdrive::wheel(dpy, t.id, x0, y0, clicks ? clicks : 1);
            return t.viewer ? "viewer wheel" : "panel wheel";
        }
        /* a key where the pointer is: keys follow the pointer */
        std::string key;
        do
            key = STORM_KEYS[std::uniform_int_distribution<size_t>(0, std::size(STORM_KEYS) - 1)(rng)];
        while (t.viewer ? ends_viewer(key) : reaches_quit(key));
        xdrive::pointer_to(dpy, t.id, x0, y0);
        if (kind == 9)
            xdrive::press_combo(dpy, 0, {std::bernoulli_distribution(0.5)(rng) ? "Control_L" : "Shift_L"}, key);
        else
            xdrive::press_key(dpy, 0, key);
        return t.viewer ? "viewer key" : "panel key";
    }

    std::mt19937 rng;
    xdrive::ProbeRect quit;
};

TEST_F(StormInX, ProgramSurvivesAndEndsCleanly)
{
    const unsigned seed = env_or("STORM_SEED", std::random_device{}());
    const unsigned seconds = env_or("STORM_SECONDS", STORM_DEFAULT_SECONDS);
    std::printf("storm: seed %u, %u s (replay: STORM_SEED=%u STORM_SECONDS=%u)\n", seed, seconds, seed, seconds);
    std::fflush(stdout);
    RecordProperty("storm_seed", std::to_string(seed));
    rng.seed(seed);
    ASSERT_TRUE(rect("Quit", &quit));

    const xdrive::Pacing saved = xdrive::pacing;
    xdrive::pacing.step_ms = STORM_STEP_MS;
    xdrive::pacing.hold_ms = STORM_HOLD_MS;
    std::map<std::string, long> sent;
    long events = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        ++sent[storm_event()];
        if (++events % STORM_PUMP_EVERY == 0) {
            ASSERT_TRUE(alive("event " + std::to_string(events) + " of the storm (seed " + std::to_string(seed) + ")"));
            ASSERT_TRUE(rect("Quit", &quit)); /* where it is now */
        }
    }
    xdrive::pacing = saved;
    std::printf("storm: %ld events sent:", events);
    for (const auto &kv : sent)
        std::printf(" %s %ld,", kv.first.c_str(), kv.second);
    std::printf("\n");
    std::fflush(stdout);
    RecordProperty("storm_events", std::to_string(events));

    ASSERT_TRUE(alive("the storm (seed " + std::to_string(seed) + ")"));
    xdrive::pointer_to(dpy, 0, ROB_SCREEN_W - 1, ROB_SCREEN_H - 1); /* off both windows */
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    const xdrive::ProbeState after = latest();
    std::printf("storm: state after it: %s\n", describe(after).c_str());
    ASSERT_TRUE(set_paused(0)) << "the storm may have ticked Paused; unticking it must work";
    EXPECT_TRUE(ticking()) << "the animation must run after the storm (seed " << seed << ")";
    EXPECT_TRUE(quits_cleanly()) << "seed " << seed;
}

} // namespace
