/*
 * The program as a desktop citizen, on a private Xvfb: both windows carry
 * the window class of the desktop entry; with the viewer unmapped (what
 * minimising does, with or without a window manager) the program rests yet
 * the panel still answers, and the animation goes on where it stood; and
 * the panel follows the server's Xft.dpi resource.
 */
#include "probe_fixture.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

/* The resting program's CPU budget over the measured span */
const double DESKTOP_REST_SPAN_S = 5.0;
const double DESKTOP_REST_MAX_CORE = 0.05;

double monotonic_s()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/* User plus system CPU seconds of a process so far, from /proc/PID/stat; -1 if unreadable. */
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')'); /* the command name may hold spaces */
    if (paren == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) { /* field 3 is the state */
        if (i == 14)
            utime = std::stol(f);
        if (i == 15) {
            stime = std::stol(f);
            return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

/* Until two rounds report the same tick (ticks only grow, so every round between
 * them did too); s gets the later one. */
bool tick_stands(xdrive::Child &app, xdrive::ProbeState *s)
{
    xdrive::ProbeState seen;
    return xdrive::probe_wait(app, [&](const xdrive::ProbeState &now) {
        const bool stands = seen.seq > 0 && now.seq > seen.seq && now.tick == seen.tick;
        if (now.seq != seen.seq)
            seen = now;
        return stands;
    }, s);
}

} // namespace

class Desktop : public ProbeRun {};

TEST_F(Desktop, BothWindowsCarryTheClassOfTheDesktopEntry)
{
    for (const xdrive::WindowInfo *w : {&win.viewer, &win.panel}) {
        std::string instance, class_name;
        ASSERT_TRUE(xdrive::window_class(dpy, w->id, &instance, &class_name))
            << "window \"" << xdrive::window_title(dpy, w->id) << "\" has no WM_CLASS: set it right after creating it";
        EXPECT_EQ(instance, "vortelle") << "WM_CLASS instance of \"" << xdrive::window_title(dpy, w->id) << "\"";
        EXPECT_EQ(class_name, "Vortelle")
            << "WM_CLASS class of \"" << xdrive::window_title(dpy, w->id) << "\" must match StartupWMClass";
    }
}

TEST_F(Desktop, WithTheViewerUnmappedItRestsThePanelAnswersAndTheFigureGoesOnWhereItStood)
{
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    ASSERT_TRUE(xdrive::minimise_window(dpy, win.viewer.id));
    xdrive::ProbeState hidden;
    ASSERT_TRUE(tick_stands(app, &hidden)) << "with the viewer unmapped no frame may run, yet the tick still moves";

    /* CPU over the span, the probe's pipe read all along so the program never stalls on it */
    const double cpu0 = cpu_seconds(app.pid()), t0 = monotonic_s();
    double t1 = t0;
    while (t1 - t0 < DESKTOP_REST_SPAN_S) {
        ASSERT_TRUE(rounds(1));
        t1 = monotonic_s();
    }
    const double cpu1 = cpu_seconds(app.pid());
    ASSERT_GE(cpu0, 0.0) << "cannot read /proc/" << app.pid() << "/stat";
    const double share = (cpu1 - cpu0) / (t1 - t0);
    RecordProperty("cpu_share_unmapped", std::to_string(share));
    EXPECT_LE(share, DESKTOP_REST_MAX_CORE)
        << "with the viewer unmapped the program used " << share * 100 << "% of a core over " << t1 - t0
        << " s: the toolkit's idle must wait for X events while the main window is hidden";
    EXPECT_EQ(latest().tick, hidden.tick) << "no frame may run while the viewer is unmapped";

    /* a click in the panel is answered: the panel shows it and the scene takes it */
    xdrive::ProbeRect box;
    ASSERT_TRUE(rect("Trails", &box));
    xdrive::Image before, after;
    ASSERT_TRUE(xdrive::grab_window(dpy, win.panel.id, &before));
    const xdrive::Rect r = {box.x, box.y, box.w, box.h};
    ASSERT_TRUE(click("Trails"));
    const double clicked = monotonic_s();
    ASSERT_TRUE(xdrive::wait_image(dpy, win.panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, r), xdrive::crop(before, r), 0) > 0;
    }, &after)) << "the panel never showed Trails ticked while the viewer was unmapped; "
                << xdrive::keep(after, "desktop_panel_unanswered");
    RecordProperty("panel_answer_ms", std::to_string((monotonic_s() - clicked) * 1000.0));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.trails == 1; }, "Trails ticked"));

    /* shown again: ticks run on from the hidden tick, the step angle drifts on from where it stood */
    ASSERT_TRUE(xdrive::restore_window(dpy, win.viewer.id));
    xdrive::ProbeState resumed;
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.tick > hidden.tick; },
                           "ticks after the viewer was mapped again", &resumed));
    const double drift = static_cast<double>(hidden.speed) * hidden.speed * 1e-6 * hidden.direction;
    EXPECT_NEAR(resumed.step_angle, hidden.step_angle + drift * (resumed.tick - hidden.tick), 1e-9)
        << "the step angle must go on from " << hidden.step_angle << " at tick " << hidden.tick
        << ", one drift per tick; now " << describe(resumed);
}

/* ---- the panel at the server's Xft.dpi ---- */

namespace {

/* Screen large enough for the panel at twice its size */
const int DESKTOP_DPI_SCREEN_W = 2400;
const int DESKTOP_DPI_SCREEN_H = 1800;
/* The doubled panel: text widths and ImGui's floored style sizes round on their own, a few pixels */
const int DESKTOP_DPI_SLACK_PX = 6;

/* The probe driver with both windows up, and what its panel looked like. */
struct DpiRun {
    xdrive::Child app;
    xdrive::Windows win;
    xdrive::Layout layout;
    xdrive::Image panel;
};

} // namespace

/* The fixture's own run is the one without the resource: a fresh server has none. */
class DesktopDpi : public ProbeRun {
protected:
    DesktopDpi() : ProbeRun(DESKTOP_DPI_SCREEN_W, DESKTOP_DPI_SCREEN_H) {}

    ::testing::AssertionResult set_resources(const std::string &text)
    {
        std::string why;
        if (xdrive::load_resources(server, text, &why))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why;
    }

    /* The settled panel of a run whose windows are up: its last rects and its picture. */
    void settle(xdrive::Child &run_app, const xdrive::Windows &run_win, DpiRun *run)
    {
        xdrive::pointer_to(dpy, 0, DESKTOP_DPI_SCREEN_W - 10, DESKTOP_DPI_SCREEN_H - 10); /* no hover */
        xdrive::ProbeState settled;
        ASSERT_TRUE(xdrive::probe_wait_rounds(run_app, E2E_SETTLE_ROUNDS, &settled));
        run->win = run_win;
        run->layout = xdrive::layout_from_probe(run_app.err()); /* the fitted panel's last rects */
        std::string why;
        ASSERT_TRUE(xdrive::grab_window(dpy, run_win.panel.id, &run->panel, &why)) << why;
    }

    /* Starts the probe driver again under the current resources and waits for both windows. */
    void start(DpiRun *run)
    {
        std::string why;
        ASSERT_TRUE(run->app.start(server, {PROBE_DRIVER}, &why)) << why;
        xdrive::ProbeRect quit;
        ASSERT_TRUE(xdrive::probe_wait_rect(run->app, "Quit", &quit)) << "the panel never drew Quit; "
                                                                      << run->app.describe();
        xdrive::Windows w;
        ASSERT_TRUE(xdrive::wait_windows(dpy, run->app, xdrive::layout_from_probe(run->app.err()), &w, &why)) << why;
        settle(run->app, w, run);
    }

    /* The panel picture with "Count:"'s field painted out: the one control that moves by itself. */
    static xdrive::Image without_count(const DpiRun &run)
    {
        xdrive::Image img = run.panel;
        xdrive::ProbeRect c;
        if (!run.layout.find("Count:", &c))
            return img;
        for (int y = c.y; y < c.y + c.h && y < img.height; ++y)
            for (int x = c.x; x < c.x + c.w && x < img.width; ++x)
                for (int k = 0; k < 3; ++k)
                    img.rgb[(static_cast<size_t>(y) * img.width + x) * 3 + k] = 0;
        return img;
    }
};

TEST_F(DesktopDpi, At96OrWithoutTheResourceThePanelIsTheSameAndAt192ItDoublesAndClicksLandOnTheDoubledControls)
{
    DpiRun plain, at96, at192;
    ASSERT_NO_FATAL_FAILURE(settle(app, win, &plain));
    app.kill(); /* one program at a time: windows are found by title */
    ASSERT_TRUE(set_resources("Xft.dpi:\t96"));
    ASSERT_NO_FATAL_FAILURE(start(&at96));
    at96.app.kill();

    /* Same program, same font and sizes, software GL: not one pixel may differ */
    const xdrive::Image a = without_count(plain), b = without_count(at96);
    EXPECT_EQ(xdrive::count_differing(a, b, 0), 0)
        << "Xft.dpi 96 must draw the panel exactly as without the resource; "
        << xdrive::keep(plain.panel, "dpi_absent_panel") << ", " << xdrive::keep(at96.panel, "dpi_96_panel");

    ASSERT_TRUE(set_resources("Xft.dpi:\t192"));
    ASSERT_NO_FATAL_FAILURE(start(&at192));
    EXPECT_NEAR(at192.win.panel.width, 2 * plain.win.panel.width, DESKTOP_DPI_SLACK_PX)
        << "at 192 dpi the panel window must be twice as wide; " << xdrive::keep(at192.panel, "dpi_192_panel");
    EXPECT_NEAR(at192.win.panel.height, 2 * plain.win.panel.height, DESKTOP_DPI_SLACK_PX)
        << "at 192 dpi the panel window must be twice as high; " << xdrive::keep(at192.panel, "dpi_192_panel");
    EXPECT_EQ(at192.win.viewer.width, 600) << "the viewer stays 600 pixels wide whatever the DPI";
    EXPECT_EQ(at192.win.viewer.height, 600) << "the viewer stays 600 pixels high whatever the DPI";

    /* "Spheres" where it sits at 96 dpi, doubled */
    xdrive::ProbeRect spheres;
    ASSERT_TRUE(plain.layout.find("Spheres", &spheres)) << "the panel reported no Spheres button";
    const xdrive::ProbeRect doubled = {2 * spheres.x, 2 * spheres.y, 2 * spheres.w, 2 * spheres.h};
    ASSERT_TRUE(xdrive::click_rect(dpy, at192.win.panel, doubled));
    xdrive::ProbeState s;
    EXPECT_TRUE(xdrive::probe_wait(at192.app, [](const xdrive::ProbeState &st) { return st.object_type == 3; }, &s))
        << "a click at Spheres' doubled position must choose it; object_type is " << s.object_type << "; "
        << xdrive::keep(at192.panel, "dpi_192_panel");
}

/* ---- the panel following the desktop's XSETTINGS ---- */

namespace {

/* Xft/DPI is in 1024ths of a dot per inch */
const int XSETTINGS_DPI_UNIT = 1024;
/* Net/DoubleClickTime given, and two clicks closer than it but farther apart than
 * ImGui's own 300 ms, in milliseconds */
const int XSETTINGS_DOUBLE_CLICK_MS = 1000;
const int XSETTINGS_CLICK_GAP_MS = 500;

} // namespace

class DesktopXSettings : public DesktopDpi {
protected:
    void TearDown() override
    {
        manager.kill();
        std::remove(config.c_str());
        DesktopDpi::TearDown();
    }

    /* xsettingsd's configuration: Xft/DPI at dpi, and the double-click time */
    ::testing::AssertionResult write_config(int dpi)
    {
        std::ofstream f(config);
        f << "Xft/DPI " << dpi * XSETTINGS_DPI_UNIT << "\nNet/DoubleClickTime " << XSETTINGS_DOUBLE_CLICK_MS << "\n";
        if (f.flush())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot write " << config;
    }

    /* xsettingsd running and owning the screen's settings selection */
    ::testing::AssertionResult start_manager()
    {
        std::string why;
        if (!manager.start(server, {"xsettingsd", "-c", config}, &why))
            return ::testing::AssertionFailure() << "cannot run xsettingsd: " << why;
        const Atom selection = XInternAtom(dpy, "_XSETTINGS_S0", False);
        if (xdrive::poll_until(manager, timeout, [&] { return XGetSelectionOwner(dpy, selection) != None; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "xsettingsd never took _XSETTINGS_S0: " << manager.describe() << " "
                                             << manager.err();
    }

    /* The panel window's width once it is near width */
    ::testing::AssertionResult panel_width_becomes(const DpiRun &run, int width)
    {
        XWindowAttributes a{};
        if (xdrive::poll_until(timeout, [&] {
                return XGetWindowAttributes(dpy, run.win.panel.id, &a) && std::abs(a.width - width) <= DESKTOP_DPI_SLACK_PX;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the panel stayed " << a.width << " pixels wide, not about " << width;
    }

    xdrive::Child manager;
    const std::string config = "xsettingsd_" + std::to_string(getpid()) + ".conf";
};

TEST_F(DesktopXSettings, XftDpiOverTheResourceAtStartAndLiveAndTheDoubleClickTimeDecidesDoubleClicks)
{
    if (!xdrive::executable_on_path("xsettingsd"))
        GTEST_SKIP() << "xsettingsd is needed (scripts/install-deps.sh --test installs it)";
    DpiRun plain, doubled;
    ASSERT_NO_FATAL_FAILURE(settle(app, win, &plain));
    app.kill(); /* one program at a time: windows are found by title */
    ASSERT_TRUE(set_resources("Xft.dpi:\t96")); /* the manager's Xft/DPI goes over it */
    ASSERT_TRUE(write_config(192));
    ASSERT_TRUE(start_manager());
    ASSERT_NO_FATAL_FAILURE(start(&doubled));
    EXPECT_NEAR(doubled.win.panel.width, 2 * plain.win.panel.width, DESKTOP_DPI_SLACK_PX)
        << "Xft/DPI 192 from the settings manager must double the panel at start-up; "
        << xdrive::keep(doubled.panel, "xsettings_192_panel");

    /* two clicks 500 ms apart in Seed are a double click under a 1000 ms setting: the word selected */
    xdrive::ProbeRect seed;
    ASSERT_TRUE(doubled.layout.find("Seed:", &seed));
    const int cx = seed.x + seed.w / 2, cy = seed.y + seed.h / 2;
    ASSERT_TRUE(xdrive::click(dpy, doubled.win.panel.id, cx, cy));
    usleep(XSETTINGS_CLICK_GAP_MS * 1000); /* the gap is the input itself, not a wait for the program */
    ASSERT_TRUE(xdrive::click(dpy, doubled.win.panel.id, cx, cy));
    ASSERT_TRUE(xdrive::type_text(dpy, doubled.win.panel.id, "5\n"));
    xdrive::ProbeState s;
    EXPECT_TRUE(xdrive::probe_wait(doubled.app, [](const xdrive::ProbeState &st) { return st.seed == 5.0f; }, &s))
        << "a double click must select Seed's text, so 5 replaces it; seed is " << s.seed;

    /* the manager's DPI back to 96, reread on SIGHUP: the panel shrinks to its plain size live */
    ASSERT_TRUE(write_config(96));
    ASSERT_EQ(kill(manager.pid(), SIGHUP), 0);
    EXPECT_TRUE(panel_width_becomes(doubled, plain.win.panel.width)) << "Xft/DPI 96 set live";

    /* the manager replaced by another one at 192: the panel hears of the new manager */
    manager.kill();
    ASSERT_TRUE(write_config(192));
    ASSERT_TRUE(start_manager());
    EXPECT_TRUE(panel_width_becomes(doubled, 2 * plain.win.panel.width)) << "a new manager with Xft/DPI 192";
    ASSERT_TRUE(doubled.app.running()) << doubled.app.describe();
}

/* ---- settings as a desktop's daemon publishes them ---- */

namespace {

/* What GNOME's settings daemon publishes beside the DPI and the double-click time: its
 * blob is a few KiB, far past a blob of the three settings the panel reads */
const char *const GNOME_SETTINGS =
    "Gdk/WindowScalingFactor 1\nGdk/UnscaledDPI 98304\nGtk/AutoMnemonics 1\nGtk/ButtonImages 0\n"
    "Gtk/CanChangeAccels 0\nGtk/ColorPalette \"black:white:gray50:red:purple:blue:light blue:green:yellow:orange:"
    "lavender:brown:goldenrod4:dodger blue:pink:light green:gray10:gray30:gray75:gray90\"\n"
    "Gtk/ColorScheme \"\"\nGtk/CursorBlinkTimeout 10\nGtk/CursorThemeName \"Adwaita\"\nGtk/CursorThemeSize 24\n"
    "Gtk/DecorationLayout \"appmenu:close\"\nGtk/DialogsUseHeader 1\nGtk/EnableAnimations 1\n"
    "Gtk/EnablePrimaryPaste 1\nGtk/FileChooserBackend \"gio\"\nGtk/FontName \"Cantarell 11\"\n"
    "Gtk/IMModule \"\"\nGtk/IMPreeditStyle \"callback\"\nGtk/IMStatusStyle \"callback\"\n"
    "Gtk/KeyThemeName \"Default\"\nGtk/KeynavUseCaret 0\nGtk/MenuBarAccel \"F10\"\nGtk/MenuImages 0\n"
    "Gtk/Modules \"gail:atk-bridge:canberra-gtk-module:pk-gtk-module\"\nGtk/OverlayScrolling 1\n"
    "Gtk/RecentFilesEnabled 1\nGtk/RecentFilesMaxAge -1\n"
    "Gtk/SessionBusId \"8f1b0c6f2c4e4a6b9d3e7a5c1f0b2d4e\"\nGtk/ShellShowsAppMenu 0\n"
    "Gtk/ShellShowsDesktop 0\nGtk/ShellShowsMenubar 0\nGtk/ShowInputMethodMenu 0\nGtk/ShowUnicodeMenu 0\n"
    "Gtk/TimeoutInitial 200\nGtk/TimeoutRepeat 20\nGtk/TitlebarDoubleClick \"toggle-maximize\"\n"
    "Gtk/TitlebarMiddleClick \"none\"\nGtk/TitlebarRightClick \"menu\"\nGtk/ToolbarIconSize \"large\"\n"
    "Gtk/ToolbarStyle \"both-horiz\"\nNet/CursorBlink 1\nNet/CursorBlinkTime 1200\n"
    "Net/DndDragThreshold 8\nNet/EnableEventSounds 1\nNet/EnableInputFeedbackSounds 0\n"
    "Net/FallbackIconTheme \"gnome\"\nNet/IconThemeName \"Adwaita\"\nNet/SoundThemeName \"freedesktop\"\n"
    "Net/ThemeName \"Adwaita\"\nXft/Antialias 1\nXft/HintStyle \"hintslight\"\nXft/Hinting 1\n"
    "Xft/RGBA \"rgb\"\nXft/lcdfilter \"lcddefault\"\nFontconfig/Timestamp 0\n"
    "Gtk/PrintBackends \"file,cups\"\nGtk/PrintPreviewCommand \"evince --unlink-tempfile --preview "
    "--print-settings %s %f\"\nGtk/IMPreeditStyle2 \"callback\"\nGtk/EntrySelectOnFocus 1\n"
    "Gtk/PrimaryButtonWarpsSlider 1\nGtk/ErrorBell 1\nGtk/EnableAccels 1\nGtk/EnableMnemonics 1\n"
    "Gtk/SplitCursor 0\nGtk/LongPressTime 500\nGtk/Xft/Dummy \"padding the blob as the daemon's own strings do\"\n";
/* Bytes of the blob the daemon must publish for the case to mean anything */
const long GNOME_BLOB_LEAST = 2048;
/* Double-click times: below the gap between two clicks, and above it */
const int DOUBLE_CLICK_SHORT_MS = 200;

} // namespace

class DesktopRealSettings : public DesktopXSettings {
protected:
    /* xsettingsd's configuration: GNOME's settings, Xft/DPI at dpi and the double-click time */
    ::testing::AssertionResult write_gnome(int dpi, int double_click_ms)
    {
        std::ofstream f(config);
        f << GNOME_SETTINGS << "Xft/DPI " << dpi * XSETTINGS_DPI_UNIT << "\nNet/DoubleClickTime " << double_click_ms
          << "\n";
        if (f.flush())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot write " << config;
    }

    /* The manager's blob as the server holds it; empty without one. */
    std::string blob()
    {
        const Window owner = XGetSelectionOwner(dpy, XInternAtom(dpy, "_XSETTINGS_S0", False));
        const Atom settings = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        if (!owner || XGetWindowProperty(dpy, owner, settings, 0, 1 << 20, False, settings, &type, &format, &n, &after,
                                         &data) != Success)
            return std::string();
        std::string bytes = type == settings && data ? std::string(reinterpret_cast<char *>(data), n) : std::string();
        if (data)
            XFree(data);
        return bytes;
    }

    /* Two clicks XSETTINGS_CLICK_GAP_MS apart in Seed, then 5 and Return: a double click
     * selects the word, so 5 replaces it. Seed's value afterwards. */
    float double_click_seed(DpiRun &run)
    {
        xdrive::ProbeRect seed;
        EXPECT_TRUE(run.layout.find("Seed:", &seed));
        const int cx = seed.x + seed.w / 2, cy = seed.y + seed.h / 2;
        EXPECT_TRUE(xdrive::click(dpy, run.win.panel.id, cx, cy));
        usleep(XSETTINGS_CLICK_GAP_MS * 1000); /* the gap is the input itself, not a wait for the program */
        EXPECT_TRUE(xdrive::click(dpy, run.win.panel.id, cx, cy));
        EXPECT_TRUE(xdrive::type_text(dpy, run.win.panel.id, "5\n"));
        xdrive::ProbeState s;
        std::string text;
        xdrive::probe_wait_field(run.app, "Seed:", [](const std::string &) { return true; }, &text, false, timeout);
        xdrive::probe_wait_rounds(run.app, E2E_SETTLE_ROUNDS, &s, timeout);
        return s.seed;
    }
};

TEST_F(DesktopRealSettings, GnomesFullBlobSetsTheDpiAndADoubleClickTimeChangedAloneIsTakenLive)
{
    if (!xdrive::executable_on_path("xsettingsd"))
        GTEST_SKIP() << "xsettingsd is needed (scripts/install-deps.sh --test installs it)";
    DpiRun plain, doubled;
    ASSERT_NO_FATAL_FAILURE(settle(app, win, &plain));
    app.kill();
    ASSERT_TRUE(write_gnome(192, DOUBLE_CLICK_SHORT_MS));
    ASSERT_TRUE(start_manager());
    const long size = static_cast<long>(blob().size());
    ASSERT_GE(size, GNOME_BLOB_LEAST) << "the daemon's blob is not as large as a desktop's";
    ASSERT_NO_FATAL_FAILURE(start(&doubled));
    EXPECT_NEAR(doubled.win.panel.width, 2 * plain.win.panel.width, DESKTOP_DPI_SLACK_PX)
        << "Xft/DPI 192 in a blob of " << size << " bytes must double the panel; "
        << xdrive::keep(doubled.panel, "gnome_192_panel");

    /* 200 ms: two clicks 500 ms apart are two single clicks, and 5 goes in beside the text */
    EXPECT_NE(double_click_seed(doubled), 5.0f) << "under a 200 ms double-click time two clicks 500 ms apart are not one";

    /* the double-click time alone changed, reread on SIGHUP: taken at once */
    const std::string before = blob();
    ASSERT_TRUE(write_gnome(192, XSETTINGS_DOUBLE_CLICK_MS));
    ASSERT_EQ(kill(manager.pid(), SIGHUP), 0);
    ASSERT_TRUE(xdrive::poll_until(doubled.app, timeout, [&] { return blob() != before; }))
        << "xsettingsd never published the new double-click time";
    xdrive::ProbeState s;
    ASSERT_TRUE(xdrive::probe_wait_rounds(doubled.app, E2E_SETTLE_ROUNDS * 2, &s, timeout));
    EXPECT_EQ(double_click_seed(doubled), 5.0f)
        << "Net/DoubleClickTime 1000 set alone live: two clicks 500 ms apart must be a double click";
    ASSERT_TRUE(doubled.app.running()) << doubled.app.describe();
}
