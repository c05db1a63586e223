/*
 * Brings up one panel at a time under its own Orca and gives the tests their ways to press keys in
 * it and read it back. open() ends the earlier sides, starts Orca, then the panel's program, waits
 * for its windows and its accessible object, and activates the panel; the other methods need the
 * Side it hands out. Keys go to the shared display, while speech, accessible objects and probe
 * output are read from that Side. Failures come back as an AssertionResult or as text that names
 * the side.
 */
#include "orca_fixture.h"

std::string both(const std::string &gtk, const std::string &program)
{
    return "\n  GTK said:     " + gtk + "\n  program said: " + program;
}

::testing::AssertionResult OrcaRun::open(Toolkit kind, Side **out)
{
    // An ended Side stays in its slot, so TearDown can still keep its Orca's logs if the test
    // fails. Opening the same kind again destroys the old Side, and pointers to it with it.
    for (std::unique_ptr<Side> &s : sides)
        if (s) {
            s->app.kill();
            s->orca.stop();
        }
    sides[kind].reset(new Side);
    Side &s = *sides[kind];
    s.kind = kind;
    const std::string name = s.info().name;
    std::string why;
    if (!s.orca.start(server, session, &why))
        return ::testing::AssertionFailure() << name << " side: " << why;
    // Marked before the program starts, so the greeting takes in whatever Orca says from the
    // panel's first appearance on.
    const size_t before = s.orca.mark();

    std::vector<std::string> e = env();
    if (kind == TK_GTK) {
        e.push_back("ASAN_OPTIONS=detect_leaks=0"); /* GTK keeps its caches to the end */
        e.push_back("HOME=" + bus_home.path());
        if (!s.app.start(server, {GTK_PANEL}, &why, e))
            return ::testing::AssertionFailure() << why;
        if (!s.app.wait_line_running("ready") || !xdrive::wait_window(dpy, s.info().panel_title, &s.panel) ||
            !xdrive::wait_window(dpy, s.info().viewer_title, &s.viewer))
            return ::testing::AssertionFailure() << "the GTK panel never showed both windows (" << s.app.describe()
                                                 << "): " << s.app.err();
    } else {
        if (!s.app.start(server, {PROBE_DRIVER}, &why, e))
            return ::testing::AssertionFailure() << why;
        xdrive::ProbeRect quit;
        xdrive::Windows win;
        std::string settled;
        // The order matters: the window layout is read from the probe's output, so that waits
        // until Quit's rect has been reported.
        if (!xdrive::probe_wait_rect(s.app, "Quit", &quit, xdrive::PROBE_PART_MAIN, xdrive::XH_TIMEOUT_WINDOW) ||
            !xdrive::wait_windows(dpy, s.app, xdrive::layout_from_probe(s.app.err()), &win, &why) ||
            !xdrive::probe_wait_line(s.app, "PROBE settled|", [](const std::string &v) { return v == "1"; },
                                     &settled, xdrive::XH_TIMEOUT_WINDOW))
            return ::testing::AssertionFailure() << "the program's windows never came up and settled (" << why
                                                 << ", " << s.app.describe() << ")";
        s.panel = win.panel;
        s.viewer = win.viewer;
    }
    // The condition also stores the object it finds, looked up by process id, and a null one keeps
    // the poll going.
    if (!xdrive::poll_until(s.app, a11y::A11Y_TIMEOUT, [&] {
            a11y::pump(10);
            return static_cast<bool>(s.app_obj = a11y::find_app(s.app.pid()));
        }))
        return ::testing::AssertionFailure() << name << " side: the panel's program never appeared on the bus ("
                                             << s.app.describe() << ")";

    /* the panel's window active, and Orca done speaking it */
    if (!xdrive::activate_and_greet(s.orca, dpy, s.panel.id, s.info().panel_title, before, &s.greeting, &why))
        return ::testing::AssertionFailure() << name << " side: " << why;
    *out = &s;
    return ::testing::AssertionSuccess();
}

// The stroke names no window, so s must be the side opened last, with its panel active.
xdrive::Spoken OrcaRun::key(Side &s, const std::string &stroke)
{
    return xdrive::say_after_key(s.orca, dpy, stroke);
}

::testing::AssertionResult OrcaRun::tab_to(Side &s, const std::string &role, const std::string &label)
{
    a11y::Ref target = control(s, role, label);
    if (!target)
        return ::testing::AssertionFailure() << s.info().name << " side: no " << role << " \"" << label << "\"";
    std::string heard;
    if (xdrive::tab_until(s.orca, dpy, [&] {
            a11y::pump(10);
            return a11y::has_state(target.get(), "focused");
        }, SR_MAX_TABS, &heard))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.info().name << " side: " << SR_MAX_TABS << " Tabs never focused the "
                                         << role << " \"" << label << "\"; Orca said" << heard.substr(0, 1500);
}

// The probe's labels end in a colon, so "Length" is looked up as "Length:". Whether the field is
// still being edited is ignored, so half-typed text counts as shown.
std::string OrcaRun::shown(Side &s, const std::string &role, const std::string &label)
{
    if (s.kind == TK_GTK) {
        a11y::Ref field = control(s, role, label);
        return field ? a11y::text_of(field.get()) : std::string("(no such field)");
    }
    std::string text;
    bool editing = false;
    xdrive::probe_field(s.app.err(), label + ":", &text, &editing);
    return text;
}

::testing::AssertionResult OrcaRun::shows(Side &s, const std::string &role, const std::string &label,
                                          const std::string &text)
{
    if (xdrive::poll_until(s.app, a11y::A11Y_TIMEOUT, [&] {
            a11y::pump(5);
            return shown(s, role, label) == text;
        }))
        return ::testing::AssertionSuccess();
    // The field is read afresh here, so the message can show a later text than the last one
    // compared.
    return ::testing::AssertionFailure() << s.info().name << " side: \"" << label << "\" shows \""
                                         << shown(s, role, label) << "\", not \"" << text << "\"";
}
