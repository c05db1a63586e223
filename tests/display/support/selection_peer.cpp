/*
 * selection_peer: another X client on the selections, careless or hostile,
 * for tests of a program that owns and pastes them. DISPLAY names the server.
 *
 *   selection_peer own SELECTION REPLY
 *       owns SELECTION (PRIMARY or CLIPBOARD) and answers every request for
 *       it with REPLY, writing "owning 0xID" once and "asked" after each
 *       answer to stdout; runs until killed. REPLY is one of
 *         text=VALUE     VALUE as UTF8_STRING (or the type asked for)
 *         bad-atom       a SelectionNotify naming a property atom that does not exist
 *         incr           an INCR transfer (a property of type INCR)
 *         format32       the text "0.5" in a property of format 32
 *         wrong-type     the text "0.5" as type INTEGER
 *         junk-after-4k  "0.5", 5000 spaces, "abc"
 *         long-exponent  "2.5", 70 zeros, "e-3": 0.0025 in 76 characters
 *         nul            "0.5", a NUL, "XYZ"
 *         silent         no answer at all
 *   selection_peer flood-convert SELECTION SECONDS
 *       asks SELECTION's owner for UTF8_STRING as fast as the server takes
 *       the requests, pipelined, for SECONDS; its own events are read and
 *       dropped. Writes "sent N" at the end.
 *   selection_peer flood-forge WINDOW SELECTION SECONDS
 *       sends SelectionRequest events for SELECTION straight to WINDOW
 *       (hex or decimal id) as fast as it can for SECONDS, as if the window
 *       owned it. Writes "sent N" at the end.
 *
 *   selection_peer convert-onto WINDOW SELECTION PROPERTY
 *       asks SELECTION's owner for UTF8_STRING onto another client's WINDOW's
 *       PROPERTY (a name, e.g. WM_PROTOCOLS), then for it onto a window of
 *       its own: as requests are answered in order, the first was handled
 *       once the second is. Writes "answered" or "unanswered" (after 10 s).
 *   selection_peer forge-clear WINDOW SELECTION
 *       sends WINDOW alone a SelectionClear for SELECTION at the server's time
 *       now, as the server sends a losing owner, though the owner stays.
 *       Writes "sent".
 *   selection_peer forge WINDOW EVENT
 *       sends WINDOW alone (an empty event mask, so only its owner gets it) one
 *       event the X server or a window manager would send: obscured (a
 *       VisibilityNotify, fully obscured), unmap (an UnmapNotify), configure-0x0
 *       (a ConfigureNotify of size 0x0), delete-wrong-type (a ClientMessage of
 *       another type whose first datum is WM_DELETE_WINDOW). Writes "sent".
 *
 *   selection_peer settings-owner WINDOW
 *       makes WINDOW (any client's window, or the root) the owner of the
 *       screen's XSETTINGS selection and announces it to the root as a new
 *       manager does (a MANAGER ClientMessage); writes "owning" and runs until
 *       killed (the selection lapses when the peer's connection closes).
 *   selection_peer set-state WINDOW STATE
 *       writes a window manager's word onto another client's WINDOW: iconic
 *       (WM_STATE IconicState) or hidden (_NET_WM_STATE holding
 *       _NET_WM_STATE_HIDDEN). Writes "written".
 *   selection_peer adopt WINDOW
 *       makes a mapped window of its own and reparents WINDOW into it, as an
 *       embedder does; writes "adopted 0xID" and runs until killed.
 *   selection_peer resize-storm SECONDS WINDOW...
 *       for SECONDS resizes each WINDOW to 32767 x 32767 and back to the size
 *       it had at the start, over and over, a few milliseconds apart, so that
 *       some resize lands between anything the owner checks and what it does
 *       next. Writes "resized N" (the rounds) at the end.
 *
 * X errors are counted, never fatal: the other program may go at any time.
 */
#include "client_message.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

/* Pipelining: requests sent between reads of the peer's own events */
const int PEER_BATCH = 256;
/* The transfers' shapes */
const int PEER_SPACES = 5000;
const int PEER_ZEROS = 70;
const long PEER_INCR_SIZE = 100000; /* bytes an INCR transfer claims to bring */
/* An atom id no client has interned on a fresh server (ids count up from about 70) */
const Atom PEER_NO_SUCH_ATOM = 0x1fffffff;

/* X errors seen: the other program's windows and atoms may be gone */
long g_x_errors = 0;
int count_x_error(Display *, XErrorEvent *)
{
    ++g_x_errors;
    return 0;
}

double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int usage()
{
    std::fprintf(stderr, "usage: selection_peer own SELECTION REPLY | flood-convert SELECTION SECONDS | "
                         "flood-forge WINDOW SELECTION SECONDS | convert-onto WINDOW SELECTION PROPERTY | "
                         "forge-clear WINDOW SELECTION | forge WINDOW EVENT | settings-owner WINDOW | "
                         "set-state WINDOW STATE | adopt WINDOW | resize-storm SECONDS WINDOW...\n");
    return 2;
}

/* What one answer puts on the requestor's property */
struct Transfer {
    Atom type = 0; /* 0: the SelectionNotify names no set property */
    int format = 8;
    std::string bytes;
    bool as_asked = false; /* text: of the type asked for (STRING or UTF8_STRING) */
    Atom property = 0; /* the property the SelectionNotify names; 0: the requestor's */
    bool answer = true;
};

bool transfer_for(Display *dpy, const std::string &reply, Transfer *t)
{
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    t->type = utf8;
    t->as_asked = true;
    if (reply.compare(0, 5, "text=") == 0) {
        t->bytes = reply.substr(5);
    } else if (reply == "bad-atom") {
        t->as_asked = false;
        t->type = 0;
        t->property = PEER_NO_SUCH_ATOM;
    } else if (reply == "incr") {
        t->as_asked = false;
        t->type = XInternAtom(dpy, "INCR", False);
        t->format = 32;
        const long size = PEER_INCR_SIZE; /* format 32 data are longs to Xlib */
        t->bytes.assign(reinterpret_cast<const char *>(&size), sizeof size);
    } else if (reply == "format32") {
        t->as_asked = false;
        t->format = 32;
        const long word = 0x352e30; /* "0.5" in the low bytes */
        t->bytes.assign(reinterpret_cast<const char *>(&word), sizeof word);
    } else if (reply == "wrong-type") {
        t->as_asked = false;
        t->type = XA_INTEGER;
        t->bytes = "0.5";
    } else if (reply == "junk-after-4k") {
        t->bytes = "0.5" + std::string(PEER_SPACES, ' ') + "abc";
    } else if (reply == "long-exponent") {
        t->bytes = "2.5" + std::string(PEER_ZEROS, '0') + "e-3";
    } else if (reply == "nul") {
        t->bytes.assign("0.5\0XYZ", 7);
    } else if (reply == "silent") {
        t->answer = false;
    } else {
        return false;
    }
    return true;
}

int own(Display *dpy, const char *selection_name, const std::string &reply)
{
    Transfer t;
    if (!transfer_for(dpy, reply, &t))
        return usage();
    const Atom selection = XInternAtom(dpy, selection_name, False);
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy, selection, win, CurrentTime);
    if (XGetSelectionOwner(dpy, selection) != win) {
        std::fprintf(stderr, "selection_peer: could not own %s\n", selection_name);
        return 1;
    }
    std::printf("owning 0x%lx\n", win);
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == SelectionClear)
            return 0;
        if (e.type != SelectionRequest || !t.answer)
            continue;
        const XSelectionRequestEvent &req = e.xselectionrequest;
        XSelectionEvent note = {};
        note.type = SelectionNotify;
        note.requestor = req.requestor;
        note.selection = req.selection;
        note.target = req.target;
        note.time = req.time;
        note.property = t.property ? t.property : req.property;
        if (t.type) {
            const int unit = t.format == 32 ? static_cast<int>(sizeof(long)) : 1;
            XChangeProperty(dpy, req.requestor, req.property, t.as_asked ? req.target : t.type, t.format,
                            PropModeReplace, reinterpret_cast<const unsigned char *>(t.bytes.data()),
                            static_cast<int>(t.bytes.size()) / unit);
        }
        XSendEvent(dpy, req.requestor, False, 0, reinterpret_cast<XEvent *>(&note));
        XSync(dpy, False);
        std::printf("asked\n");
        std::fflush(stdout);
    }
}

/* Reads and drops what the server sent the peer, without waiting. */
void drop_events(Display *dpy)
{
    while (XEventsQueued(dpy, QueuedAfterReading) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
}

/* send() as fast as the server takes it, in batches, for seconds; "sent N" at the end. */
int flood(Display *dpy, double seconds, const std::function<void()> &send)
{
    long sent = 0;
    for (const double end = seconds_now() + seconds; seconds_now() < end;) {
        for (int i = 0; i < PEER_BATCH; ++i)
            send();
        sent += PEER_BATCH;
        XFlush(dpy);
        drop_events(dpy);
    }
    XSync(dpy, False);
    std::printf("sent %ld\n", sent);
    return 0;
}

int flood_convert(Display *dpy, const char *selection_name, double seconds)
{
    const Atom selection = XInternAtom(dpy, selection_name, False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "PEER_FLOOD", False);
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    return flood(dpy, seconds, [&] { XConvertSelection(dpy, selection, utf8, property, win, CurrentTime); });
}

int flood_forge(Display *dpy, Window target, const char *selection_name, double seconds)
{
    const Atom selection = XInternAtom(dpy, selection_name, False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "PEER_FLOOD", False);
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XEvent e = {};
    XSelectionRequestEvent &req = e.xselectionrequest;
    req.type = SelectionRequest;
    req.owner = target;
    req.requestor = win;
    req.selection = selection;
    req.target = utf8;
    req.property = property;
    req.time = CurrentTime;
    return flood(dpy, seconds, [&] { XSendEvent(dpy, target, False, NoEventMask, &e); });
}

/* How long convert-onto waits for the answer onto its own window, seconds */
const double PEER_ANSWER_WAIT_S = 10.0;

int convert_onto(Display *dpy, Window target, const char *selection_name, const char *property_name)
{
    const Atom selection = XInternAtom(dpy, selection_name, False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom own_property = XInternAtom(dpy, "PEER_ANSWER", False);
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(dpy, selection, utf8, XInternAtom(dpy, property_name, False), target, CurrentTime);
    XConvertSelection(dpy, selection, utf8, own_property, win, CurrentTime);
    XFlush(dpy);
    for (const double end = seconds_now() + PEER_ANSWER_WAIT_S; seconds_now() < end;) {
        XEvent e;
        if (XCheckTypedWindowEvent(dpy, win, SelectionNotify, &e)) {
            std::printf("answered\n");
            return 0;
        }
        const timespec pace = {0, 10000000};
        nanosleep(&pace, nullptr);
    }
    std::printf("unanswered\n");
    return 0;
}

int forge(Display *dpy, Window target, const std::string &kind)
{
    XEvent e = {};
    if (kind == "obscured") {
        e.xvisibility.type = VisibilityNotify;
        e.xvisibility.window = target;
        e.xvisibility.state = VisibilityFullyObscured;
    } else if (kind == "unmap") {
        e.xunmap.type = UnmapNotify;
        e.xunmap.event = target;
        e.xunmap.window = target;
    } else if (kind == "configure-0x0") {
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.event = target;
        e.xconfigure.window = target;
    } else if (kind == "delete-wrong-type") {
        xdrive::send_client_message(dpy, target, target, "PEER_NOT_WM_PROTOCOLS",
                                    {static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False)), CurrentTime});
        std::printf("sent\n");
        return 0;
    } else {
        return usage();
    }
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XSync(dpy, False);
    std::printf("sent\n");
    return 0;
}

int forge_clear(Display *dpy, Window target, const char *selection_name)
{
    /* the server's time now: a property change on a window of the peer's own */
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy, win, PropertyChangeMask);
    const Atom stamp = XInternAtom(dpy, "PEER_TIME", False);
    XChangeProperty(dpy, win, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent changed;
    XWindowEvent(dpy, win, PropertyChangeMask, &changed);
    XEvent e = {};
    e.xselectionclear.type = SelectionClear;
    e.xselectionclear.window = target;
    e.xselectionclear.selection = XInternAtom(dpy, selection_name, False);
    e.xselectionclear.time = changed.xproperty.time;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XSync(dpy, False);
    std::printf("sent\n");
    return 0;
}

/* Until the peer is killed: what it made lasts while its connection is open. */
int hold(Display *dpy)
{
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
    }
}

int settings_owner(Display *dpy, Window target)
{
    const Atom selection = XInternAtom(dpy, "_XSETTINGS_S0", False);
    XSetSelectionOwner(dpy, selection, target, CurrentTime);
    xdrive::send_client_message(dpy, DefaultRootWindow(dpy), DefaultRootWindow(dpy), "MANAGER",
                                {CurrentTime, static_cast<long>(selection), static_cast<long>(target)},
                                StructureNotifyMask);
    std::printf("owning\n");
    std::fflush(stdout);
    return hold(dpy);
}

int set_state(Display *dpy, Window target, const std::string &state)
{
    if (state == "iconic") {
        const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
        const long value[2] = {IconicState, None};
        XChangeProperty(dpy, target, wm_state, wm_state, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(value), 2);
    } else if (state == "hidden") {
        const Atom hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(dpy, target, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&hidden), 1);
    } else {
        return usage();
    }
    XSync(dpy, False);
    std::printf("written\n");
    return 0;
}

/* The embedder's window: larger than the viewer, so all of it shows */
const unsigned PEER_EMBEDDER_SIZE = 800;

int adopt(Display *dpy, Window target)
{
    const Window own = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, PEER_EMBEDDER_SIZE,
                                           PEER_EMBEDDER_SIZE, 0, 0, 0);
    XStoreName(dpy, own, "selection_peer embedder");
    XMapWindow(dpy, own);
    XReparentWindow(dpy, target, own, 0, 0);
    XSync(dpy, False);
    std::printf("adopted 0x%lx\n", own);
    std::fflush(stdout);
    return hold(dpy);
}

/* The storm's shape: the largest size an X window may have, and the pause
 * between two resizes, microseconds (a frame of the other program is longer) */
const unsigned PEER_HUGE = 32767;
const long PEER_STORM_PAUSE_US = 3000;

void pause_us(long us)
{
    const timespec t = {0, us * 1000};
    nanosleep(&t, nullptr);
}

int resize_storm(Display *dpy, double seconds, char **ids, int count)
{
    enum { PEER_STORM_MAX = 8 };
    Window w[PEER_STORM_MAX];
    unsigned width[PEER_STORM_MAX], height[PEER_STORM_MAX];
    int n = 0;
    for (int i = 0; i < count && n < PEER_STORM_MAX; ++i) {
        w[n] = static_cast<Window>(std::strtoul(ids[i], nullptr, 0));
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, w[n], &a))
            continue;
        width[n] = static_cast<unsigned>(a.width);
        height[n] = static_cast<unsigned>(a.height);
        ++n;
    }
    long rounds = 0;
    for (const double end = seconds_now() + seconds; seconds_now() < end; ++rounds) {
        for (int i = 0; i < n; ++i) {
            XResizeWindow(dpy, w[i], PEER_HUGE, PEER_HUGE);
            XSync(dpy, False);
            pause_us(PEER_STORM_PAUSE_US);
            XResizeWindow(dpy, w[i], width[i], height[i]);
            XSync(dpy, False);
            pause_us(PEER_STORM_PAUSE_US);
        }
        drop_events(dpy);
    }
    std::printf("resized %ld\n", rounds);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "selection_peer: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(count_x_error);
    const std::string mode = argv[1];
    if (mode == "own" && argc == 4)
        return own(dpy, argv[2], argv[3]);
    if (mode == "flood-convert" && argc == 4)
        return flood_convert(dpy, argv[2], std::atof(argv[3]));
    if (mode == "flood-forge" && argc == 5)
        return flood_forge(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3], std::atof(argv[4]));
    if (mode == "convert-onto" && argc == 5)
        return convert_onto(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3], argv[4]);
    if (mode == "forge-clear" && argc == 4)
        return forge_clear(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3]);
    if (mode == "forge" && argc == 4)
        return forge(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3]);
    if (mode == "settings-owner" && argc == 3)
        return settings_owner(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    if (mode == "set-state" && argc == 4)
        return set_state(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argv[3]);
    if (mode == "adopt" && argc == 3)
        return adopt(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    if (mode == "resize-storm" && argc >= 4)
        return resize_storm(dpy, std::atof(argv[2]), argv + 3, argc - 3);
    return usage();
}
