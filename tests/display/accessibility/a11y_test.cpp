/*
 * The program on a real accessibility bus, read with libatspi as a screen
 * reader reads it: the tree, values set through Value and EditableText,
 * actions, and the events that follow the keyboard focus and each change;
 * and, without a bus, no trace of any of it on the session bus.
 */
#include "a11y_fixture.h"

#include <X11/Xlib.h>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

/* One object of the panel as a screen reader lists it: states it must show and must not */
struct Expected {
    const char *role;
    const char *name;
    std::vector<std::string> has;
    std::vector<std::string> lacks;
};

/* Every control's role, name and the states that do not depend on the scene's values */
const Expected PANEL[] = {
    {"label", "GLUI Example 3", {"enabled", "showing"}, {"focusable"}},
    {"panel", "Object", {"enabled"}, {"focusable"}},
    {"panel", "Type", {"enabled"}, {"focusable"}},
    {"radio button", "Points", {"enabled", "focusable", "checkable"}, {}},
    {"radio button", "Line", {"enabled", "focusable", "checkable"}, {}},
    {"radio button", "Cubes", {"enabled", "focusable", "checkable"}, {}},
    {"radio button", "Spheres", {"enabled", "focusable", "checkable"}, {}},
    {"check box", "Wireframe", {"enabled", "focusable", "checkable"}, {}},
    {"check box", "Trails", {"enabled", "focusable", "checkable"}, {}},
    {"check box", "Paused", {"enabled", "focusable", "checkable"}, {}},
    {"check box", "Reverse direction", {"enabled", "focusable", "checkable"}, {}},
    {"check box", "Double-ended", {"enabled", "focusable", "checkable"}, {}},
    {"spin button", "Length", {"enabled", "focusable", "editable"}, {"read-only"}},
    {"spin button", "Scale", {"enabled", "focusable", "editable"}, {"read-only"}},
    {"spin button", "Extrusion", {"enabled", "focusable", "editable"}, {"read-only"}},
    {"spin button", "Piece Size", {"enabled", "focusable", "editable"}, {"read-only"}},
    {"spin button", "Speed", {"enabled", "focusable", "editable"}, {"read-only"}},
    {"separator", "", {"enabled"}, {"focusable"}},
    {"text", "Seed", {"enabled", "focusable", "editable"}, {"read-only"}},
    {"text", "Reciprocal of seed", {"enabled", "focusable", "editable"}, {"read-only"}},
    /* as GTK's entry that is not editable: readable, outside the Tab order */
    {"text", "Count", {"enabled", "sensitive"}, {"focusable", "editable", "read-only"}},
    {"push button", "Quit", {"enabled", "focusable"}, {"checkable"}},
};

/* Checkable controls and whether the scene has them ticked (the radio buttons by object type) */
struct Checked {
    const char *role;
    const char *name;
    bool (*ticked)(const xdrive::ProbeState &s);
};
const Checked CHECKED[] = {
    {"radio button", "Points", [](const xdrive::ProbeState &s) { return s.object_type == 0; }},
    {"radio button", "Line", [](const xdrive::ProbeState &s) { return s.object_type == 1; }},
    {"radio button", "Cubes", [](const xdrive::ProbeState &s) { return s.object_type == 2; }},
    {"radio button", "Spheres", [](const xdrive::ProbeState &s) { return s.object_type == 3; }},
    {"check box", "Wireframe", [](const xdrive::ProbeState &s) { return s.wireframe != 0; }},
    {"check box", "Trails", [](const xdrive::ProbeState &s) { return s.trails != 0; }},
    {"check box", "Paused", [](const xdrive::ProbeState &s) { return s.paused != 0; }},
    {"check box", "Reverse direction", [](const xdrive::ProbeState &s) { return s.reverse != 0; }},
    {"check box", "Double-ended", [](const xdrive::ProbeState &s) { return s.double_ended != 0; }},
};

bool contains(const std::vector<std::string> &events, const std::string &event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

long count_of(const std::vector<std::string> &events, const std::string &event)
{
    return std::count(events.begin(), events.end(), event);
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

TEST_F(A11yRun, ScreenReaderListsBothWindowsAndEveryControlWithRoleNameAndState)
{
    EXPECT_EQ(a11y::describe(app_obj.get()).rfind("application \"vortelle\"", 0), 0u) << tree();
    /* the frames carry the titles the windows show, the viewer first */
    a11y::Ref viewer = object("frame", xdrive::window_title(dpy, win.viewer.id));
    a11y::Ref panel_frame = object("frame", xdrive::window_title(dpy, win.panel.id));
    ASSERT_TRUE(viewer && panel_frame);
    /* windows as GTK's: on the window layer, naming their toolkit */
    for (AtspiAccessible *frame : {viewer.get(), panel_frame.get()}) {
        EXPECT_EQ(a11y::layer_of(frame), "window") << a11y::describe(frame);
        EXPECT_EQ(a11y::attribute_of(frame, "toolkit"), "glui") << a11y::describe(frame);
        EXPECT_EQ(a11y::attribute_of(frame, "window-type"), "normal") << a11y::describe(frame);
    }

    for (const Expected &e : PANEL) {
        SCOPED_TRACE(std::string(e.role) + " \"" + e.name + "\"");
        a11y::Ref o = a11y::find(panel_frame.get(), e.role, e.name);
        ASSERT_TRUE(o) << "missing from the panel's frame:\n" << tree();
        for (const std::string &s : e.has)
            EXPECT_TRUE(a11y::has_state(o.get(), s)) << "must be " << s << ": " << a11y::describe(o.get());
        for (const std::string &s : e.lacks)
            EXPECT_FALSE(a11y::has_state(o.get(), s)) << "must not be " << s << ": " << a11y::describe(o.get());
    }

    const xdrive::ProbeState s = latest();
    for (const Checked &c : CHECKED) {
        a11y::Ref o = object(c.role, c.name);
        ASSERT_TRUE(o);
        EXPECT_EQ(a11y::has_state(o.get(), "checked"), c.ticked(s))
            << "checked as on screen: " << a11y::describe(o.get());
    }

    a11y::Ref length = object("spin button", "Length");
    ASSERT_TRUE(length);
    EXPECT_NE(a11y::describe(length.get()).find("{value 1000 2..10000 step 100} text=\"1000\""), std::string::npos)
        << "Length reads 1000 within 2..10000, stepping by 100 there: " << a11y::describe(length.get());
}

TEST_F(A11yRun, LengthSetThroughValueGoesAsAUsersCommitDoes)
{
    a11y::Ref length = object("spin button", "Length");
    ASSERT_TRUE(length);
    ASSERT_TRUE(a11y::set_value(length.get(), 50));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 50; }, "Length 50 set through Value"));
    EXPECT_TRUE(field_shows("Length:", "50")) << "the panel shows the value set";
    double v = 0;
    EXPECT_TRUE(a11y::value_of(length.get(), &v));
    EXPECT_EQ(v, 50);
    EXPECT_EQ(a11y::text_of(length.get()), "50");

    /* beyond the limits it is held at them, as a typed value is */
    ASSERT_TRUE(a11y::set_value(length.get(), 99999));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 10000; }, "Length held at 10000"));
    EXPECT_TRUE(field_shows("Length:", "10000"));
}

/* The field as the screen shows it, inside the rect the panel reported */
xdrive::Image field_shot(Display *dpy, Window panel, const xdrive::ProbeRect &r)
{
    xdrive::Image whole;
    if (!xdrive::grab_window(dpy, panel, &whole))
        return whole;
    return xdrive::crop(whole, {r.x, r.y, r.w, r.h});
}

/* A value set through the bus is a user's commit in full: on the screen with the next frame
 * (Count ticking meanwhile, so the panel draws partial frames), followed by the text of a field
 * being edited so that Tab keeps it, and text in the field's own rules. Pictures are compared
 * exactly: the same program draws the same text in the same place with the same renderer. */
TEST_F(A11yRun, AValueSetThroughTheBusIsDrawnAtOnceKeptByAFieldBeingEditedAndTakesACommaForThePoint)
{
    a11y::Ref seed = object("text", "Seed");
    ASSERT_TRUE(seed);
    ASSERT_TRUE(a11y::set_text(seed.get(), "0,25"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.25f && s.seed_reciprocal == 4.0f; },
                           "Seed 0.25 from the text \"0,25\", as typed"));

    a11y::Ref length = object("spin button", "Length");
    ASSERT_TRUE(length);
    xdrive::ProbeRect r;
    ASSERT_TRUE(rect("Length:", &r));
    ASSERT_TRUE(enter("Length:", "50"));
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    const xdrive::Image typed_50 = field_shot(dpy, win.panel.id, r);
    ASSERT_FALSE(typed_50.empty());
    ASSERT_TRUE(enter("Length:", "1000"));
    xdrive::Image now;
    ASSERT_TRUE(xdrive::poll_until(app, timeout, [&] {
        now = field_shot(dpy, win.panel.id, r);
        return xdrive::count_differing(now, typed_50, xdrive::PIXELS_IDENTICAL) > 0;
    })) << "the field must be drawn showing 1000";

    ASSERT_TRUE(a11y::set_value(length.get(), 50));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 50; }, "Length 50 set through Value"));
    EXPECT_TRUE(xdrive::poll_until(app, timeout, [&] {
        now = field_shot(dpy, win.panel.id, r);
        return xdrive::count_differing(now, typed_50, xdrive::PIXELS_IDENTICAL) == 0;
    })) << "the drawn field must show 50 as when 50 was typed; " << xdrive::keep(now, "length_set_50");

    /* a field being edited, typed into, takes a value set meanwhile, and Tab keeps it */
    ASSERT_TRUE(type_into("Length:", "7"));
    ASSERT_TRUE(a11y::set_value(length.get(), 200));
    ASSERT_TRUE(still_editing("Length:", "200")) << "the text being edited must follow the value set";
    ASSERT_TRUE(xdrive::press_key(dpy, win.panel.id, "Tab"));
    xdrive::ProbeState s;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, 200) << "Tab after a value set must not commit the text typed before it";
    double v = 0;
    EXPECT_TRUE(a11y::value_of(length.get(), &v));
    EXPECT_EQ(v, 200);
}

/* A value set past a spinner's limits, and what a user's commit of it gives */
struct PastLimit {
    const char *label;
    const char *name;
    double set;
    double held; /* the limit it is held at */
    const char *text;
    double (*scene)(const xdrive::ProbeState &s);
};

TEST_F(A11yRun, ValuesSetPastASpinnersLimitsAreHeldAtThemOnIntAndFloatSpinners)
{
    const PastLimit cases[] = {
        {"Length:", "Length", 99999, 10000, "10000", [](const xdrive::ProbeState &s) { return double(s.length); }},
        {"Length:", "Length", -5, 2, "2", [](const xdrive::ProbeState &s) { return double(s.length); }},
        {"Scale:", "Scale", 100, 20, "20", [](const xdrive::ProbeState &s) { return double(s.scale); }},
        {"Speed:", "Speed", -5, 0, "0", [](const xdrive::ProbeState &s) { return double(s.speed); }},
    };
    for (const PastLimit &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " set to " + std::to_string(c.set));
        a11y::Ref o = object("spin button", c.name);
        ASSERT_TRUE(o);
        ASSERT_TRUE(a11y::set_value(o.get(), c.set));
        /* the bound variable changes only through the commit, which clamps as a typed value's does */
        EXPECT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return c.scene(s) == c.held; },
                               std::string(c.name) + " held at " + std::to_string(c.held)));
        EXPECT_TRUE(field_shows(c.label, c.text));
        double v = 0;
        EXPECT_TRUE(until([&] { return a11y::value_of(o.get(), &v) && v == c.held; })) << "Value reads " << v;
    }
}

TEST_F(A11yRun, AProgramAtRestWithItsViewerHiddenStillAnswersTheBus)
{
    ASSERT_TRUE(xdrive::minimise_window(dpy, win.viewer.id));
    ASSERT_TRUE(xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] { return !xdrive::window_viewable(dpy, win.viewer.id); }));
    a11y::Ref length = object("spin button", "Length");
    ASSERT_TRUE(length);
    /* each call waits for the program's answer: a rest that watches only X leaves them unanswered */
    ASSERT_TRUE(a11y::set_value(length.get(), 50));
    double v = 0;
    ASSERT_TRUE(until([&] { return a11y::value_of(length.get(), &v) && v == 50; })) << "Length reads " << v;
    EXPECT_EQ(a11y::text_of(length.get()), "50");
}

TEST_F(A11yRun, SeedSetAsTextRunsTheCallbackAndBadTextIsRefused)
{
    a11y::Ref seed = object("text", "Seed");
    a11y::Ref reciprocal = object("text", "Reciprocal of seed");
    ASSERT_TRUE(seed && reciprocal);
    ASSERT_TRUE(a11y::set_text(seed.get(), "0.25"));
    /* the reciprocal follows only through the seed's callback */
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.25f && s.seed_reciprocal == 4.0f; },
                           "seed 0.25 and its reciprocal 4"));
    EXPECT_TRUE(until([&] { return a11y::text_of(reciprocal.get()) == "4"; }))
        << "the reciprocal's field reads " << a11y::text_of(reciprocal.get());

    for (const char *bad : {"abc", "", "1e99"}) {
        SCOPED_TRACE(std::string("text \"") + bad + "\"");
        a11y::set_text(seed.get(), bad);
        xdrive::ProbeState s;
        ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
        EXPECT_EQ(s.seed, 0.25f) << "a refused text leaves the seed";
        EXPECT_EQ(a11y::text_of(seed.get()), "0.25") << "the field shows its value again";
    }
}

TEST_F(A11yRun, KeyboardFocusMovesAreFocusEvents)
{
    /* keys follow the pointer here: onto the panel's padding, it gives the panel the keys, and
     * the first control, the radio group, has the focus with no key: its chosen button */
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    a11y::Events events;
    std::string why;
    ASSERT_TRUE(a11y::listen(&events, {"object:state-changed:focused"}, &why)) << why;
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.panel.id, 3, win.panel.height / 2));
    const std::string line_focused = "object:state-changed:focused|radio button|Line|1";
    ASSERT_TRUE(until([&] { return contains(events.seen, line_focused); })) << joined(events.seen);
    a11y::Ref line = object("radio button", "Line");
    ASSERT_TRUE(line);
    EXPECT_TRUE(a11y::has_state(line.get(), "focused"));

    ASSERT_TRUE(xdrive::press_key(dpy, win.panel.id, "Tab"));
    ASSERT_TRUE(until([&] { return contains(events.seen, "object:state-changed:focused|check box|Wireframe|1"); }))
        << joined(events.seen);
    EXPECT_TRUE(contains(events.seen, "object:state-changed:focused|radio button|Line|0")) << joined(events.seen);
    EXPECT_FALSE(a11y::has_state(line.get(), "focused"));
}

/* Listening as a reader does for the changes of checked states, texts and values. */
::testing::AssertionResult listen_to_changes(a11y::Events *events)
{
    std::string why;
    if (a11y::listen(events, {"object:state-changed:checked", "object:text-changed",
                              "object:property-change:accessible-value"},
                     &why))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

/* A control by the label the probe reports and as the tree names it */
struct Placed {
    const char *label;
    const char *role;
    const char *name;
};

TEST_F(A11yRun, ControlsAreWhereThePanelDrewThem)
{
    /* a screen reader's mouse review and a switch device's pointer go by these */
    const Placed placed[] = {
        {"Quit", "push button", "Quit"}, {"Length:", "spin button", "Length"}, {"Wireframe", "check box", "Wireframe"}};
    for (const Placed &p : placed) {
        SCOPED_TRACE(p.label);
        xdrive::ProbeRect drawn;
        ASSERT_TRUE(rect(p.label, &drawn));
        a11y::Ref o = object(p.role, p.name);
        ASSERT_TRUE(o);
        int in_window[4], on_screen[4];
        ASSERT_TRUE(a11y::extents(o.get(), false, in_window));
        ASSERT_TRUE(a11y::extents(o.get(), true, on_screen));
        EXPECT_EQ(std::vector<int>(in_window, in_window + 4), (std::vector<int>{drawn.x, drawn.y, drawn.w, drawn.h}));
        EXPECT_EQ(std::vector<int>(on_screen, on_screen + 4),
                  (std::vector<int>{win.panel.x + drawn.x, win.panel.y + drawn.y, drawn.w, drawn.h}));
    }
}

/* A field of the panel (a spin button or a text of PANEL), the label drawn beside it ("Length:") */
bool is_field(const Expected &e) { return e.role == std::string("spin button") || e.role == std::string("text"); }
std::string label_of(const Expected &e) { return std::string(e.name) + ":"; }

std::vector<int> rect_of(const xdrive::ProbeRect &r) { return {r.x, r.y, r.w, r.h}; }

/* An object's role and name as describe() begins (its states and text left out: Count ticks) */
std::string who(const std::string &line)
{
    const size_t start = line.find_first_not_of(' ');
    const size_t end = line.find(" [");
    return start == std::string::npos ? line : line.substr(start, end == std::string::npos ? end : end - start);
}
std::string who(AtspiAccessible *obj) { return who(a11y::describe(obj)); }

TEST_F(A11yRun, EachFieldsDrawnLabelIsALabelObjectBesideItAndEachNamesTheOther)
{
    /* flat review and mouse review read a line by its objects where they are drawn:
     * "Length:" beside "1000", as GTK's mnemonic labels */
    a11y::Ref panel_frame = object("frame", xdrive::window_title(dpy, win.panel.id));
    ASSERT_TRUE(panel_frame);
    for (const Expected &e : PANEL) {
        if (!is_field(e))
            continue;
        const std::string text = label_of(e);
        SCOPED_TRACE(text);
        a11y::Ref label = a11y::find(panel_frame.get(), "label", text);
        a11y::Ref field = object(e.role, e.name);
        ASSERT_TRUE(label && field) << "no label object \"" << text << "\":\n" << tree();
        a11y::Ref labels = a11y::related(label.get(), "label-for");
        a11y::Ref labelled_by = a11y::related(field.get(), "labelled-by");
        ASSERT_TRUE(labels && labelled_by) << a11y::describe(label.get()) << " / " << a11y::describe(field.get());
        EXPECT_EQ(who(labels.get()), who(field.get()));
        EXPECT_EQ(who(labelled_by.get()), who(label.get()));
        EXPECT_EQ(a11y::text_of(label.get()), text);

        /* drawn just before its field: the sibling listed before it (both have no children) */
        const std::vector<std::string> lines = a11y::describe_tree(panel_frame.get());
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) { return who(l) == who(field.get()); });
        ASSERT_NE(at, lines.end());
        ASSERT_NE(at, lines.begin());
        EXPECT_EQ(who(*(at - 1)), who(label.get())) << joined(lines);
        EXPECT_EQ(at->find_first_not_of(' '), (at - 1)->find_first_not_of(' ')) << "siblings";

        xdrive::ProbeRect drawn, field_drawn;
        ASSERT_TRUE(rect(text, &drawn, xdrive::PROBE_PART_LABEL));
        ASSERT_TRUE(rect(text, &field_drawn));
        int in_window[4], on_screen[4];
        ASSERT_TRUE(a11y::extents(label.get(), false, in_window));
        ASSERT_TRUE(a11y::extents(label.get(), true, on_screen));
        EXPECT_EQ(std::vector<int>(in_window, in_window + 4), rect_of(drawn));
        EXPECT_EQ(std::vector<int>(on_screen, on_screen + 4),
                  (std::vector<int>{win.panel.x + drawn.x, win.panel.y + drawn.y, drawn.w, drawn.h}));
        /* left of the field on its line, inside the window */
        EXPECT_GT(drawn.w, 0);
        EXPECT_GE(drawn.x, 0);
        EXPECT_LE(drawn.x + drawn.w, field_drawn.x);
        EXPECT_TRUE(drawn.cy() >= field_drawn.y && drawn.cy() < field_drawn.y + field_drawn.h)
            << "label at y " << drawn.y << ", field " << field_drawn.y << "+" << field_drawn.h;
    }
}

/* What an object offers, as GTK's of the same kind */
struct Offered {
    const char *role;
    const char *name;
    std::vector<std::string> interfaces;
};

TEST_F(A11yRun, FieldsAndLabelsOfferTheInterfacesOfGtksAndTheEntriesActivate)
{
    const Offered offered[] = {
        {"spin button", "Length", {"Action", "Component", "EditableText", "Text", "Value"}},
        {"text", "Seed", {"Action", "Component", "EditableText", "Text"}},
        {"text", "Reciprocal of seed", {"Action", "Component", "EditableText", "Text"}},
        {"text", "Count", {"Action", "Component", "EditableText", "Text"}},
        {"label", "Length:", {"Component", "Text"}},
        {"label", "GLUI Example 3", {"Component", "Text"}},
    };
    for (const Offered &o : offered) {
        SCOPED_TRACE(o.name);
        a11y::Ref obj = object(o.role, o.name);
        ASSERT_TRUE(obj);
        const std::vector<std::string> has = a11y::interfaces_of(obj.get());
        for (const std::string &i : o.interfaces)
            EXPECT_NE(std::find(has.begin(), has.end(), i), has.end()) << "lacks " << i;
    }
    EXPECT_EQ(a11y::text_of(object("label", "GLUI Example 3").get()), "GLUI Example 3");
    /* a field's activate is its Return: the text is taken as it is */
    for (const char *name : {"Seed", "Reciprocal of seed"}) {
        a11y::Ref field = object("text", name);
        ASSERT_TRUE(field);
        EXPECT_TRUE(a11y::do_action(field.get(), "activate")) << name;
    }
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    EXPECT_TRUE(field_shows("Seed:", "0.11"));
    EXPECT_TRUE(app.running()) << app.describe();
}

/* An action and what it does to the scene */
struct ActionCase {
    const char *role;
    const char *name;
    const char *action;
    bool (*done)(const xdrive::ProbeState &s);
    const char *event; /* what a listener hears, "type|role|name|detail1" */
};

TEST_F(A11yRun, ActionsActAsAUsersClickAndEachChangeIsAnEvent)
{
    a11y::Events events;
    ASSERT_TRUE(listen_to_changes(&events));
    const ActionCase cases[] = {
        {"check box", "Wireframe", "toggle", [](const xdrive::ProbeState &s) { return s.wireframe == 0; },
         "object:state-changed:checked|check box|Wireframe|0"},
        {"spin button", "Length", "increment", [](const xdrive::ProbeState &s) { return s.length == 1100; },
         "object:property-change:accessible-value|spin button|Length|0"},
        {"spin button", "Length", "decrement", [](const xdrive::ProbeState &s) { return s.length == 1000; },
         "object:text-changed:insert|spin button|Length|0"},
        /* last: spheres draw slowly */
        {"radio button", "Spheres", "click", [](const xdrive::ProbeState &s) { return s.object_type == 3; },
         "object:state-changed:checked|radio button|Spheres|1"},
    };
    for (const ActionCase &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " on " + c.name);
        a11y::Ref o = object(c.role, c.name);
        ASSERT_TRUE(o);
        events.seen.clear();
        ASSERT_TRUE(a11y::do_action(o.get(), c.action));
        EXPECT_TRUE(wait_state(c.done, std::string(c.action) + " done"));
        EXPECT_TRUE(until([&] { return contains(events.seen, c.event); })) << joined(events.seen);
        ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
        a11y::pump(50);
        EXPECT_EQ(count_of(events.seen, c.event), 1) << "told once:\n" << joined(events.seen);
    }
    a11y::Ref line = object("radio button", "Line");
    ASSERT_TRUE(line);
    EXPECT_FALSE(a11y::has_state(line.get(), "checked")) << "one radio button of the group is checked";
}

TEST_F(A11yRun, EveryChangeIsToldEvenOneUndoneAtOnceAndCountsTicksNever)
{
    a11y::Events events;
    ASSERT_TRUE(listen_to_changes(&events));
    /* two toggles in a row: the box is as it was, but each change happened and is told */
    a11y::Ref wireframe = object("check box", "Wireframe");
    ASSERT_TRUE(wireframe);
    ASSERT_TRUE(a11y::do_action(wireframe.get(), "toggle"));
    ASSERT_TRUE(a11y::do_action(wireframe.get(), "toggle"));
    const std::string off = "object:state-changed:checked|check box|Wireframe|0";
    const std::string on = "object:state-changed:checked|check box|Wireframe|1";
    EXPECT_TRUE(until([&] { return contains(events.seen, off) && contains(events.seen, on); })) << joined(events.seen);
    /* the figure animates meanwhile: Count ticks every frame, and a reader never hears it */
    xdrive::ProbeState from, to;
    ASSERT_TRUE(rounds(1, &from));
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS * 2, &to));
    a11y::pump(50);
    ASSERT_GT(to.tick, from.tick) << "Count did not tick";
    for (const std::string &e : events.seen)
        EXPECT_EQ(e.find("|Count|"), std::string::npos) << "a tick was announced: " << e;
    EXPECT_EQ(count_of(events.seen, off), 1) << joined(events.seen);
    EXPECT_EQ(count_of(events.seen, on), 1) << joined(events.seen);
}

TEST_F(A11yRun, QuitPressedThroughItsActionEndsTheProgramNormally)
{
    a11y::Ref quit = object("push button", "Quit");
    ASSERT_TRUE(quit);
    EXPECT_TRUE(a11y::do_action(quit.get(), "press")) << "the press is answered before the program ends";
    ASSERT_TRUE(app.wait_exit(a11y::A11Y_TIMEOUT)) << "still " << app.describe();
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

TEST_F(A11yRun, APanelAnotherClientDestroyedLeavesTheTreeReadableAndTheProgramRunning)
{
    ASSERT_TRUE(xdrive::x_checked(dpy, [&] {
        XDestroyWindow(dpy, win.panel.id);
        XSync(dpy, False);
    })) << "the panel window could not be destroyed";
    /* the comparisons with the panel go on, and a reader asks where things are */
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    a11y::Ref quit = object("push button", "Quit");
    ASSERT_TRUE(quit);
    int r[4];
    a11y::extents(quit.get(), true, r);
    EXPECT_FALSE(tree().empty());
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    EXPECT_TRUE(app.running()) << "a destroyed panel must leave the program running; it " << app.describe()
                               << ", stderr:\n" << tail();
}

/* Under openbox, where a click gives a window the focus */
class A11yUnderOpenbox : public A11yRun {
protected:
    bool before_program(std::string *why) override
    {
        return server.start_window_manager(why) && A11yRun::before_program(why);
    }
};

TEST_F(A11yUnderOpenbox, TheWindowTheUserTurnsToIsActivatedAndTheOtherDeactivated)
{
    a11y::Events events;
    std::string why;
    ASSERT_TRUE(a11y::listen(&events, {"window:activate", "window:deactivate"}, &why)) << why;
    const std::string panel = xdrive::window_title(dpy, win.panel.id), viewer = xdrive::window_title(dpy, win.viewer.id);
    /* the panel's padding, beside every control */
    ASSERT_TRUE(xdrive::click(dpy, win.panel.id, 2, 2));
    ASSERT_TRUE(until([&] { return contains(events.seen, "window:activate|frame|" + panel + "|0"); }))
        << joined(events.seen);
    a11y::Ref panel_frame = object("frame", panel);
    ASSERT_TRUE(panel_frame);
    EXPECT_TRUE(a11y::has_state(panel_frame.get(), "active"));

    events.seen.clear();
    ASSERT_TRUE(xdrive::click(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
    ASSERT_TRUE(until([&] {
        return contains(events.seen, "window:activate|frame|" + viewer + "|0") &&
               contains(events.seen, "window:deactivate|frame|" + panel + "|0");
    })) << joined(events.seen);
    EXPECT_FALSE(a11y::has_state(panel_frame.get(), "active"));
}

/* Coming back to the panel, a screen reader hears the control that has the focus at once */
TEST_F(A11yUnderOpenbox, ThePanelGivenTheFocusBackFocusesItsControlForTheTreeWithoutAKey)
{
    ASSERT_TRUE(click("Seed:"));
    a11y::Ref seed = object("text", "Seed");
    ASSERT_TRUE(seed);
    ASSERT_TRUE(until([&] { return a11y::has_state(seed.get(), "focused"); })) << a11y::describe(seed.get());
    ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id));
    ASSERT_TRUE(until([&] { return !a11y::has_state(seed.get(), "focused"); }))
        << "no control is focused while the panel lacks the keyboard: " << a11y::describe(seed.get());

    a11y::Events events;
    std::string why;
    ASSERT_TRUE(a11y::listen(&events, {"object:state-changed:focused"}, &why)) << why;
    ASSERT_TRUE(xdrive::focus_window(dpy, win.panel.id));
    EXPECT_TRUE(until([&] { return contains(events.seen, "object:state-changed:focused|text|Seed|1"); }))
        << "Seed must be focused again as the panel gets the keyboard, with no key: " << joined(events.seen);
    EXPECT_TRUE(a11y::has_state(seed.get(), "focused")) << a11y::describe(seed.get());
}

/* A window manager that frames the windows, and how it tells the frame */
struct FramingWm {
    const char *name;
    std::vector<std::string> argv; /* empty: the harness's openbox */
};

std::string wm_name(const ::testing::TestParamInfo<FramingWm> &info) { return info.param.name; }

class A11yUnderFramingWm : public A11yRun, public ::testing::WithParamInterface<FramingWm> {
protected:
    bool before_program(std::string *why) override
    {
        const FramingWm &wm = GetParam();
        return (wm.argv.empty() ? server.start_window_manager(why) : server.start_window_manager(wm.argv, false, why)) &&
               A11yRun::before_program(why);
    }

    /* The frame the window manager put w in, as the server has it: the root's child holding w,
     * its border included; false when w is not framed. */
    bool frame_of(Window w, int r[4])
    {
        Window root = 0, parent = 0, top = w;
        for (int depth = 0; depth < 16 && xdrive::window_parent(dpy, top, &root, &parent) && parent != root; ++depth)
            top = parent;
        Window back = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (top == w || parent != root || !XGetGeometry(dpy, top, &back, &x, &y, &width, &height, &border, &depth))
            return false;
        r[0] = x;
        r[1] = y;
        r[2] = static_cast<int>(width + 2 * border);
        r[3] = static_cast<int>(height + 2 * border);
        return true;
    }
};

TEST_P(A11yUnderFramingWm, AFramesExtentsAreItsWindowWithTheWindowManagersFrame)
{
    /* as GTK's frames: a screen reader's mouse review and magnifier see the title bar as the
     * window's (openbox says the frame in _NET_FRAME_EXTENTS, twm only by its frame window) */
    for (const xdrive::WindowInfo *w : {&win.viewer, &win.panel}) {
        const std::string title = xdrive::window_title(dpy, w->id);
        SCOPED_TRACE(title);
        xdrive::WindowInfo inside;
        ASSERT_TRUE(xdrive::window_info(dpy, w->id, &inside));
        int frame[4];
        ASSERT_TRUE(frame_of(w->id, frame)) << "the window manager did not frame " << title;
        ASSERT_TRUE(frame[2] > inside.width && frame[3] > inside.height) << "a frame with no room for a title";
        a11y::Ref f = object("frame", title);
        ASSERT_TRUE(f);
        int on_screen[4] = {}, in_window[4] = {};
        EXPECT_TRUE(until([&] {
            return a11y::extents(f.get(), true, on_screen) &&
                   std::vector<int>(on_screen, on_screen + 4) == std::vector<int>(frame, frame + 4);
        })) << "on the screen " << on_screen[0] << "," << on_screen[1] << " " << on_screen[2] << "x" << on_screen[3]
            << ", the frame " << frame[0] << "," << frame[1] << " " << frame[2] << "x" << frame[3];
        /* from the window's inside, as GTK's: the frame starts left of and above it */
        ASSERT_TRUE(a11y::extents(f.get(), false, in_window));
        EXPECT_EQ(std::vector<int>(in_window, in_window + 4),
                  (std::vector<int>{frame[0] - inside.x, frame[1] - inside.y, frame[2], frame[3]}));
        EXPECT_EQ(a11y::layer_of(f.get()), "window");
    }
    /* the controls stay placed from the window's inside */
    xdrive::ProbeRect drawn;
    ASSERT_TRUE(rect("Quit", &drawn));
    a11y::Ref quit = object("push button", "Quit");
    ASSERT_TRUE(quit);
    int r[4];
    ASSERT_TRUE(a11y::extents(quit.get(), false, r));
    EXPECT_EQ(std::vector<int>(r, r + 4), rect_of(drawn));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, A11yUnderFramingWm,
                         ::testing::Values(FramingWm{"openbox", {}}, FramingWm{"twm", {"twm"}}), wm_name);

/* GLib's own threads, by the names it gives them */
const std::set<std::string> GLIB_THREADS = {"gmain", "gdbus", "pool-spawner", "gio-pool"};

std::vector<std::string> thread_names(pid_t pid)
{
    std::vector<std::string> names;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(dir + "/" + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

/* The toolkit's own thread that serves the bus */
const char *const BUS_THREAD = "a11y-bus";

TEST_F(A11yRun, TheBridgeRunsOnTheToolkitsOneBusThread)
{
    /* the tree was read, so the bridge is serving */
    ASSERT_TRUE(object("push button", "Quit"));
    const std::vector<std::string> names = thread_names(app.pid());
    EXPECT_EQ(std::count(names.begin(), names.end(), BUS_THREAD), 1) << "one bus thread";
    for (const std::string &name : names)
        EXPECT_EQ(GLIB_THREADS.count(name), 0u) << "a thread of GLib's own: " << name;
}

TEST_F(QuietRun, WithoutAnAccessibilityBusTheProgramLeavesNoTraceOnTheSessionBus)
{
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    for (unsigned pid : a11y::session_connection_pids())
        EXPECT_NE(pid, static_cast<unsigned>(app.pid())) << "the program keeps a connection to the session bus";
    EXPECT_FALSE(a11y::session_name_owned("org.a11y.Bus")) << "the program started the accessibility bus";
    for (const std::string &name : thread_names(app.pid()))
        EXPECT_EQ(GLIB_THREADS.count(name), 0u) << "a thread of GLib's own: " << name;
    /* the bus thread asked the session bus, found no accessibility bus and ended */
    EXPECT_TRUE(xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] {
        const std::vector<std::string> names = thread_names(app.pid());
        return std::find(names.begin(), names.end(), BUS_THREAD) == names.end();
    })) << "the bus thread outlived its finding no bus";
}

/* The program told of an accessibility bus where nothing listens */
class UnreachableBus : public ProbeRun {
protected:
    void SetUp() override
    {
        program_env = {"AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/at-spi-bus"};
        ProbeRun::SetUp();
    }
};

TEST_F(UnreachableBus, TheProgramGoesOnWithoutItAndEndsNormally)
{
    /* the bridge, started without a bus, kept two strings for good: the sanitizer's check at exit says */
    const xdrive::ProbeState before = latest();
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.frames > before.frames; }, "a viewer frame"));
    ASSERT_TRUE(xdrive::press_key(dpy, win.viewer.id, "q"));
    ASSERT_TRUE(app.wait_exit(a11y::A11Y_TIMEOUT)) << "\"q\" left it " << app.describe();
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << ", stderr:\n" << tail();
}

} // namespace
