/*
 * A private Xvfb with the probe driver running on it, both windows drawn,
 * and the moves a user makes: clicks on controls found by their rects,
 * typing into fields, screenshots of the viewer. Helpers return an
 * AssertionResult whose message says what went wrong and what to look at.
 */
#ifndef TESTS_DISPLAY_SUPPORT_PROBE_FIXTURE_H
#define TESTS_DISPLAY_SUPPORT_PROBE_FIXTURE_H

#include "probe.h"
#include "scene_fields.h"
#include "session.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

/* Probe rounds to wait for a settled state: 3 rounds are 150 ms of frames */
const int E2E_SETTLE_ROUNDS = 3;
/* Largest distance of a centred figure's pixel centroid from the window centre, in window widths */
const double E2E_CENTRE_SLACK = 0.1;
/* Side view of the default tower: 0.2 model units tall is about 60 pixels; a tower
 * starting at the origin instead of straddling it would sit about 30 pixels off */
const int E2E_TOWER_MIN_PX = 40;
const double E2E_TOWER_MID_SLACK_PX = 10.0;
class ProbeRun : public XvfbRun {
protected:
    /* screen of the private server, pixels; every wait on the probe, seconds */
    explicit ProbeRun(int screen_w = XVFB_SCREEN_W, int screen_h = XVFB_SCREEN_H,
                      double timeout_s = xdrive::XH_TIMEOUT_WINDOW)
        : XvfbRun(screen_w, screen_h), timeout(timeout_s)
    {
    }

    const double timeout;
    /* What the driver gets in its environment beside the server ("NAME=value") */
    std::vector<std::string> program_env;
    xdrive::Child app;
    xdrive::Windows win;

    void on_server() override
    {
        std::string why;
        ASSERT_TRUE(before_program(&why)) << why;
        ASSERT_TRUE(app.start(server, {PROBE_DRIVER}, &why, program_env)) << why;
        xdrive::ProbeRect quit;
        ASSERT_TRUE(xdrive::probe_wait_rect(app, "Quit", &quit, xdrive::PROBE_PART_MAIN, timeout))
            << "the panel never reported where it drew Quit: was it drawn? driver " << app.describe()
            << ", stderr:\n" << tail();
        ASSERT_TRUE(xdrive::wait_windows(dpy, app, xdrive::layout_from_probe(app.err()), &win, &why)) << why;
        if (!wait_settled)
            return;
        std::string settled;
        ASSERT_TRUE(xdrive::probe_wait_line(app, "PROBE settled|", [](const std::string &s) { return s == "1"; },
                                           &settled, timeout))
            << "the panel never came to rest (fitted, drawn whole, idle); driver " << app.describe();
    }

    /* Whether the set-up waits for the panel to come to rest (fitted to its controls, which
     * a window manager that refuses the panel's size never lets it be) */
    bool wait_settled = true;

    /* What runs on the server before the driver starts (a window manager); false with why. */
    virtual bool before_program(std::string *) { return true; }

    /* The end of the driver's stderr, for failure messages. */
    std::string tail()
    {
        const std::string &e = app.err();
        return e.substr(e.size() > 3000 ? e.size() - 3000 : 0);
    }

    xdrive::ProbeState latest()
    {
        xdrive::ProbeState s;
        xdrive::probe_latest_state(app.err(), &s);
        return s;
    }

    ::testing::AssertionResult rect(const std::string &label, xdrive::ProbeRect *r,
                                    const std::string &part = xdrive::PROBE_PART_MAIN)
    {
        if (xdrive::probe_rect(app.err(), label, r, part))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the panel reported no rect for \"" << label << "\" part " << part
               << "; check the label against build_panel()";
    }

    ::testing::AssertionResult click(const std::string &label,
                                     const std::string &part = xdrive::PROBE_PART_MAIN)
    {
        xdrive::ProbeRect r;
        ::testing::AssertionResult found = rect(label, &r, part);
        if (!found)
            return found;
        if (!xdrive::click_rect(dpy, win.panel, r))
            return ::testing::AssertionFailure() << "could not click \"" << label << "\": panel window gone?";
        return ::testing::AssertionSuccess();
    }

    /* Until the newest state satisfies ok; what names the condition for the message.
     * timeout_s 0 is the fixture's timeout. */
    ::testing::AssertionResult wait_state(const std::function<bool(const xdrive::ProbeState &)> &ok,
                                          const std::string &what, xdrive::ProbeState *out = nullptr,
                                          double timeout_s = 0)
    {
        if (timeout_s <= 0)
            timeout_s = timeout;
        xdrive::ProbeState s;
        if (xdrive::probe_wait(app, ok, &s, timeout_s)) {
            if (out)
                *out = s;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "waited " << timeout_s << " s for " << what << "; newest probe: "
               << describe(s) << "; driver " << app.describe();
    }

    ::testing::AssertionResult rounds(int n, xdrive::ProbeState *out = nullptr)
    {
        xdrive::ProbeState s;
        if (xdrive::probe_wait_rounds(app, n, &s, timeout)) {
            if (out)
                *out = s;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the probe stopped reporting (driver " << app.describe()
                                             << "); stderr:\n" << tail();
    }

    /* Until the field shows text and is no longer being edited. */
    ::testing::AssertionResult field_shows(const std::string &label, const std::string &text)
    {
        std::string now;
        if (xdrive::probe_wait_field(app, label, [&](const std::string &t) { return t == text; }, &now, false,
                                    timeout))
            return ::testing::AssertionSuccess();
        bool editing = false;
        xdrive::probe_field(app.err(), label, &now, &editing);
        return ::testing::AssertionFailure() << "field \"" << label << "\" must show \"" << text
                                             << "\" but shows \"" << now << "\""
                                             << (editing ? " (still being edited)" : "");
    }

    /* Return in the panel, which commits and keeps the field focused, then the pointer onto
     * the viewer: without a window manager the keys follow it and the edit ends. Until the
     * field is no longer being edited. */
    ::testing::AssertionResult press_return(const std::string &label)
    {
        if (!xdrive::press_key(dpy, win.panel.id, "Return"))
            return ::testing::AssertionFailure() << "no Return key on the keymap";
        if (!xdrive::pointer_to(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2))
            return ::testing::AssertionFailure() << "the viewer window is gone";
        std::string now;
        if (xdrive::probe_wait_field(app, label, [](const std::string &) { return true; }, &now, false, timeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << label << "\" was still being edited after Return and the "
                                             << "pointer leaving the panel; it shows \"" << now << "\"";
    }

    /* Type text into a field like a user: click, select all, type, see it there, Return. */
    ::testing::AssertionResult enter(const std::string &label, const std::string &text)
    {
        /* the typed text, still being edited: a field already showing it does not pass early */
        ::testing::AssertionResult typed = type_into(label, text);
        if (!typed)
            return typed << " after typing it: the click did not focus the field or select its text";
        return press_return(label);
    }

    /* Click into a field, select all of it and type text; until the field shows it, still edited. */
    ::testing::AssertionResult type_into(const std::string &label, const std::string &text)
    {
        xdrive::ProbeRect r;
        ::testing::AssertionResult found = rect(label, &r);
        if (!found)
            return found;
        if (!xdrive::type_into(dpy, win.panel, r, text))
            return ::testing::AssertionFailure() << "could not type \"" << text << "\" (keymap?)";
        return still_editing(label, text);
    }

    /* Until the field is being edited and shows text. */
    ::testing::AssertionResult still_editing(const std::string &label, const std::string &text)
    {
        std::string now;
        bool editing = false;
        if (xdrive::poll_until(app, timeout, [&] {
                return xdrive::probe_field(app.err(), label, &now, &editing) && editing && now == text;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << label << "\" must be edited showing \"" << text
                                             << "\"; it shows \"" << now << "\"" << (editing ? "" : ", not edited");
    }

    xdrive::Image viewer_shot()
    {
        xdrive::Image img;
        std::string why;
        EXPECT_TRUE(xdrive::grab_window(dpy, win.viewer.id, &img, &why)) << why;
        return img;
    }

    /* Until the viewer shows something else than from; now gets the last grab. */
    ::testing::AssertionResult viewer_changes(const xdrive::Image &from, xdrive::Image *now, const std::string &name)
    {
        app.pump();
        if (xdrive::wait_image(dpy, win.viewer.id,
                           [&](const xdrive::Image &i) { return xdrive::count_differing(i, from, xdrive::PIXELS_IDENTICAL) > 0; }, now))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the picture never changed; " << xdrive::keep(*now, name);
    }

    /* Until the viewer window shows the state the probe reports now (a frame
     * begun after it has reached the screen); out gets the state then. */
    ::testing::AssertionResult drawn(xdrive::ProbeState *out = nullptr)
    {
        xdrive::ProbeState s;
        if (xdrive::probe_wait_drawn(app, &s, timeout)) {
            if (out)
                *out = s;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no viewer frame reached the screen in " << timeout
                                             << " s; newest probe: " << describe(s) << "; driver " << app.describe();
    }

    /* Paused on 10000 spheres, whose viewer frames take long enough for key presses to pile
     * up between two frames, and Length set to length and clicked into. */
    ::testing::AssertionResult editing_length_on_a_slow_picture(const std::string &length)
    {
        ::testing::AssertionResult r = pause();
        r = r ? click("Spheres") : r;
        r = r ? enter("Length:", length) : r;
        return r ? click("Length:") : r;
    }

    /* Paused ticked, and the paused picture on the screen. */
    ::testing::AssertionResult pause()
    {
        ::testing::AssertionResult r = click("Paused");
        if (!r)
            return r;
        r = wait_state([](const xdrive::ProbeState &s) { return s.paused == 1; }, "Paused to take effect");
        return r ? drawn() : r;
    }

    static std::string describe(const xdrive::ProbeState &s)
    {
        std::ostringstream o;
        o << "seq=" << s.seq << " frames=" << s.frames;
#define E2E_DESCRIBE_SCENE(key, member, type, format) o << " " #key "=" << s.key;
        SCENE_FIELDS(E2E_DESCRIBE_SCENE)
#undef E2E_DESCRIBE_SCENE
#define E2E_DESCRIBE_VIEW(name, type, format) o << " " #name "=" << s.name;
        VIEW_FIELDS(E2E_DESCRIBE_VIEW)
#undef E2E_DESCRIBE_VIEW
        return o.str();
    }
};

#endif
