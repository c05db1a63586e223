/*
 * The real screen reader Orca on a private Xvfb under openbox, with the
 * private session bus the test runs in (dbus-run-session, as CTest starts
 * it) and an accessibility bus of its own, and beside it each panel in
 * turn: the GTK 3 panel first (xdrive_gtk_panel, the reference), then the
 * program (the probe driver), each with an Orca of its own, started fresh,
 * so nothing Orca learnt of one panel carries over to the other. A test
 * does the same to both and compares what Orca said.
 *
 * The panel's window is activated as a pager does; the side is ready once
 * Orca has spoken its window and gone quiet. Keys go through XTest, as a
 * user's do; every wait is for a condition within a generous bound.
 */
#ifndef TESTS_DISPLAY_SCREEN_READER_ORCA_FIXTURE_H
#define TESTS_DISPLAY_SCREEN_READER_ORCA_FIXTURE_H

#include "a11y_fixture.h"
#include "gtk_panel.h"
#include "screen_reader.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifndef GTK_PANEL
#error "GTK_PANEL must name xdrive_gtk_panel"
#endif

/* The panels a test holds side by side, the reference first */
enum Toolkit { TK_GTK, TK_PROGRAM, TK_COUNT };

/* Each panel's program and its windows' titles */
struct ToolkitInfo {
    const char *name;
    const char *panel_title, *viewer_title;
};
const ToolkitInfo TOOLKITS[TK_COUNT] = {
    {"GTK", GTK_PANEL_TITLE, GTK_PANEL_VIEWER_TITLE},
    {"program", xdrive::PANEL_TITLE, xdrive::VIEWER_TITLE},
};

/* Tab presses that reach any control of the panel from anywhere in it */
const int SR_MAX_TABS = 20;

/* One panel under an Orca of its own */
struct Side {
    Toolkit kind = TK_GTK;
    xdrive::ScreenReader orca;
    xdrive::Child app;
    a11y::Ref app_obj;
    xdrive::WindowInfo panel, viewer;
    std::vector<xdrive::Utterance> greeting; /* what Orca said as the panel first became active */
    const ToolkitInfo &info() const { return TOOLKITS[kind]; }
};

using xdrive::says_all;
using xdrive::words;

class OrcaRun : public XvfbRun {
protected:
    std::string session;
    xdrive::PrivateFolder bus_home; /* the accessibility bus's socket, the GTK panel's home */
    xdrive::Child launcher;
    std::unique_ptr<Side> sides[TK_COUNT];

    void SetUp() override
    {
        const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "run inside dbus-run-session (CTest does): the test needs a session bus of its own";
        for (const char *program : {a11y::A11Y_LAUNCHER, "speech-dispatcher", "/usr/bin/orca", "openbox"})
            if (!xdrive::executable_on_path(program))
                GTEST_SKIP() << program << " is missing: scripts/install-deps.sh --test installs it";
        session = bus;
        XvfbRun::SetUp();
    }

    void on_server() override
    {
        std::string why;
        ASSERT_TRUE(bus_home.create("xdrive-a11y", &why)) << why;
        ASSERT_TRUE(server.start_window_manager(&why)) << why;
        ASSERT_TRUE(a11y::launch_a11y_bus(server, launcher, env(), &why)) << why;
    }

    void TearDown() override
    {
        for (std::unique_ptr<Side> &s : sides)
            if (s) {
                s->app.kill();
                s->orca.stop();
                if (HasFailure()) {
                    s->orca.keep();
                    std::cerr << s->info().name << " side: Orca's logs and speech kept in " << s->orca.folder()
                              << "\n";
                }
            }
    }

    /* What the bus and each panel's program get beside the server: nothing of the user's home */
    std::vector<std::string> env() const
    {
        return {"DBUS_SESSION_BUS_ADDRESS=" + session, "GSETTINGS_BACKEND=memory",
                "XDG_RUNTIME_DIR=" + bus_home.path()};
    }

    /* Orca, then the panel of this kind, activated and spoken; ends the side before it. */
    ::testing::AssertionResult open(Toolkit kind, Side **out);

    /* Each panel in turn, the reference first: open() it, then run body on it. A side that
     * cannot be opened fails the test; body's own failures are its assertions'. */
    void on_each(const std::function<void(Side &)> &body)
    {
        for (int k = 0; k < TK_COUNT; ++k) {
            Side *s = nullptr;
            ASSERT_TRUE(open(static_cast<Toolkit>(k), &s));
            body(*s);
            if (HasFatalFailure())
                return;
        }
    }

    /* A key, or keys held around one ("Insert+KP_Enter"), into the panel; what Orca said then. */
    xdrive::Spoken key(Side &s, const std::string &stroke);

    /* The control of this role and label ("spin button", "Length"); null when there is none. */
    a11y::Ref control(Side &s, const std::string &role, const std::string &label)
    {
        return a11y::find_labelled(s.app_obj.get(), role, label);
    }

    /* Tab until that control has the focus (the keyboard focus, as AT-SPI reports it). */
    ::testing::AssertionResult tab_to(Side &s, const std::string &role, const std::string &label);

    /* The text the panel draws in the field labelled label ("Length"): GTK's entry text, the
     * program's drawn field as its probe reports it. */
    std::string shown(Side &s, const std::string &role, const std::string &label);

    /* Until the field shows text; false (with what it shows) after the bound. */
    ::testing::AssertionResult shows(Side &s, const std::string &role, const std::string &label,
                                     const std::string &text);
};

/* "GTK: a | b ; program: c" from each side's answer, for failure messages */
std::string both(const std::string &gtk, const std::string &program);

#endif
