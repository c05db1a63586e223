/*
 * The probe driver (the program's own start-up and main loop, reporting its
 * state on stderr) on a private Xvfb wide enough for a 4000-pixel window,
 * with both windows drawn, and the moves the robustness tests make.
 */
#ifndef TESTS_DISPLAY_SUPPORT_ROBUST_FIXTURE_H
#define TESTS_DISPLAY_SUPPORT_ROBUST_FIXTURE_H

#include "probe_fixture.h"

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

/* Screen of the private server, pixels: a 4000 x 100 viewer at x = 10 fits on it */
const int ROB_SCREEN_W = 4200;
const int ROB_SCREEN_H = 1200;
/* Probe rounds that count as settled */
const int ROB_SETTLE_ROUNDS = E2E_SETTLE_ROUNDS;
/* Waits, seconds: generous, for llvmpipe on a loaded two-core machine under a sanitizer */
const double ROB_TIMEOUT = 60.0;

/* Whether this build runs under AddressSanitizer, whose freed-memory quarantine
 * grows the resident size by design: GCC says so with __SANITIZE_ADDRESS__,
 * clang only through __has_feature. */
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROB_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ROB_ASAN)
const bool ROB_UNDER_ASAN = true;
#else
const bool ROB_UNDER_ASAN = false;
#endif

/* A KiB field of /proc/pid/status ("VmRSS:", "VmHWM:"), or -1. */
inline long status_kb(pid_t pid, const std::string &field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size(), field) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return -1;
}

/*
 * Restart the kernel's record of pid's peak resident size (VmHWM) from its
 * present size, so that VmHWM read later is the true peak of the stretch in
 * between: a sample a second lands anywhere in a frame's swing and can miss
 * its top by most of the swing when frames take longer than a second.
 */
inline bool reset_peak(pid_t pid)
{
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
    out.flush();
    return out.good();
}

class RobustRun : public ProbeRun {
protected:
    RobustRun() : ProbeRun(ROB_SCREEN_W, ROB_SCREEN_H, ROB_TIMEOUT) {}

    ::testing::AssertionResult alive(const std::string &after)
    {
        if (app.running())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the program ended after " << after << ": " << app.describe()
                                             << "; stderr:\n" << tail();
    }

    /* Click the field (which selects its text), delete the selection, until it shows nothing. */
    ::testing::AssertionResult clear_field(const std::string &label)
    {
        xdrive::ProbeRect r;
        ::testing::AssertionResult found = rect(label, &r);
        if (!found)
            return found;
        if (!xdrive::click_rect(dpy, win.panel, r) || !xdrive::select_all_delete(dpy, win.panel.id))
            return ::testing::AssertionFailure() << "could not click and clear \"" << label << "\"";
        std::string now;
        if (xdrive::probe_wait_field(app, label, [](const std::string &t) { return t.empty(); }, &now, true,
                                    ROB_TIMEOUT))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "clicking \"" << label << "\" and deleting left \"" << now << "\"";
    }

    /* Type a value that must be taken, then Return, until the field shows shown. */
    ::testing::AssertionResult enter(const std::string &label, const std::string &text, const std::string &shown)
    {
        ::testing::AssertionResult r = clear_field(label);
        if (!r)
            return r;
        if (!xdrive::type_text(dpy, win.panel.id, text))
            return ::testing::AssertionFailure() << "could not type \"" << text << "\" (keymap?)";
        r = press_return(label);
        return r ? field_shows(label, shown) : r;
    }

    /* Paused to the given state through its checkbox, and frames drawn since. */
    ::testing::AssertionResult set_paused(int paused)
    {
        if (latest().paused != paused) {
            ::testing::AssertionResult r = click("Paused");
            if (!r)
                return r;
        }
        ::testing::AssertionResult r =
            wait_state([&](const xdrive::ProbeState &s) { return s.paused == paused; }, "Paused to be " + std::to_string(paused));
        return r ? drawn() : r;
    }

    /* The animation runs: the tick count grows by more than n. */
    ::testing::AssertionResult ticking(int n = 4)
    {
        const int from = latest().tick;
        return wait_state([&](const xdrive::ProbeState &s) { return s.tick > from + n || s.tick < from; },
                          "the tick count to grow past " + std::to_string(from + n));
    }

    /* 'q' in the viewer ends the program with status 0. */
    ::testing::AssertionResult quits_cleanly()
    {
        if (!xdrive::press_key(dpy, win.viewer.id, "q"))
            return ::testing::AssertionFailure() << "no q key on the keymap";
        if (!app.wait_exit(ROB_TIMEOUT))
            return ::testing::AssertionFailure() << "the program still runs " << ROB_TIMEOUT << " s after q";
        if (app.exit_code() != 0)
            return ::testing::AssertionFailure() << "q must end the program with status 0, not " << app.describe()
                                                 << "; stderr:\n" << tail();
        return ::testing::AssertionSuccess();
    }

    /* A grab of the viewer that has drawn at least one frame of the figure. */
    ::testing::AssertionResult figure_drawn(const std::string &name, xdrive::Image *img)
    {
        app.pump();
        const auto ok = [](const xdrive::Image &i) {
            return !i.empty() && xdrive::count_coloured(i, xdrive::VIEWER_FIGURE_SPREAD, i.bounds()) > 50;
        };
        if (xdrive::wait_image(dpy, win.viewer.id, ok, img, ROB_TIMEOUT))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no coloured figure in the viewer; " << xdrive::keep(*img, name);
    }
};

#endif
