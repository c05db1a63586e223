/*
 * The fields' clipboard on the X selections. Owning: the text is kept here
 * and every request another client sends is answered (UTF8_STRING, STRING,
 * TEXT, TARGETS) from a GLUT timer while a selection is ours. Pasting: the
 * owner is asked for UTF8_STRING (or STRING) and answered within
 * GLUI_PASTE_WAIT_MS, or the paste gets nothing.
 */
#include "glui_clipboard.h"
#include "glui_x11.h"

#include <GL/freeglut.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstring>

enum {
    GLUI_SERVE_MS = 50,          /* how often requests for a selection we own are answered */
    GLUI_PASTE_MAX = 4096        /* bytes of a paste read; a field keeps far fewer */
};

/* The toolkit's connection and its unmapped window, the atoms it speaks, the
 * text of each selection it owns, and the last paste */
static char g_display_name[256];
static Display *g_dpy = nullptr;
static Window g_win = 0;
static Atom g_atoms[GLUI_SELECTION_COUNT];
static Atom g_utf8, g_targets, g_text, g_property;
static bool g_owned[GLUI_SELECTION_COUNT];
static char g_owned_text[GLUI_SELECTION_COUNT][GLUI_TEXT_MAX];
static char g_pasted[GLUI_PASTE_MAX + 1];
static bool g_serving = false;

static int ignore_x_error(Display *, XErrorEvent *) { return 0; }

/* The connection, opened at the first use. */
static bool connect()
{
    if (g_dpy)
        return true;
    if (!g_display_name[0])
        return false;
    g_dpy = XOpenDisplay(g_display_name);
    if (!g_dpy)
        return false;
    g_win = XCreateSimpleWindow(g_dpy, DefaultRootWindow(g_dpy), 0, 0, 1, 1, 0, 0, 0);
    g_atoms[GLUI_SELECTION_CLIPBOARD] = XInternAtom(g_dpy, "CLIPBOARD", False);
    g_atoms[GLUI_SELECTION_PRIMARY] = XA_PRIMARY;
    g_utf8 = XInternAtom(g_dpy, "UTF8_STRING", False);
    g_targets = XInternAtom(g_dpy, "TARGETS", False);
    g_text = XInternAtom(g_dpy, "TEXT", False);
    g_property = XInternAtom(g_dpy, "GLUI_SELECTION", False);
    return true;
}

static int selection_of(Atom a)
{
    for (int s = 0; s < GLUI_SELECTION_COUNT; ++s)
        if (g_atoms[s] == a)
            return s;
    return -1;
}

/* Another client asked for a selection we own: the text, the list of targets, or a refusal. */
static void answer(const XSelectionRequestEvent &req)
{
    XSelectionEvent note = {};
    note.type = SelectionNotify;
    note.requestor = req.requestor;
    note.selection = req.selection;
    note.target = req.target;
    note.time = req.time;
    note.property = req.property ? req.property : req.target; /* obsolete clients name no property */
    int s = selection_of(req.selection);
    /* the requestor may vanish meanwhile: its errors are no reason to end */
    int (*old)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_x_error);
    if (s < 0 || !g_owned[s]) {
        note.property = 0;
    } else if (req.target == g_targets) {
        Atom offered[] = {g_targets, g_utf8, XA_STRING, g_text};
        XChangeProperty(g_dpy, req.requestor, note.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(offered), 4);
    } else if (req.target == g_utf8 || req.target == XA_STRING || req.target == g_text) {
        const char *text = g_owned_text[s]; /* a number: ASCII, the same in every encoding */
        XChangeProperty(g_dpy, req.requestor, note.property, req.target == g_text ? g_utf8 : req.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(text),
                        static_cast<int>(std::strlen(text)));
    } else {
        note.property = 0;
    }
    XSendEvent(g_dpy, req.requestor, False, 0, reinterpret_cast<XEvent *>(&note));
    XSync(g_dpy, False);
    XSetErrorHandler(old);
}

/* Every event on the connection now: requests answered, lost ownership noted.
 * A SelectionNotify for a paste is handed to *notify when asked for. */
static bool pump(XSelectionEvent *notify)
{
    bool got = false;
    while (XPending(g_dpy)) {
        XEvent e;
        XNextEvent(g_dpy, &e);
        if (e.type == SelectionRequest) {
            answer(e.xselectionrequest);
        } else if (e.type == SelectionClear) {
            int s = selection_of(e.xselectionclear.selection);
            if (s >= 0)
                g_owned[s] = false;
        } else if (e.type == SelectionNotify && notify && e.xselection.requestor == g_win) {
            *notify = e.xselection;
            got = true;
        }
    }
    return got;
}

static bool owning_any()
{
    for (bool owned : g_owned)
        if (owned)
            return true;
    return false;
}

static void on_serve(int)
{
    g_serving = false;
    if (!g_dpy)
        return;
    pump(nullptr);
    if (owning_any()) {
        g_serving = true;
        glutTimerFunc(GLUI_SERVE_MS, on_serve, 0);
    }
}

static void set_selection(int selection, const char *text)
{
    if (!connect())
        return;
    std::strncpy(g_owned_text[selection], text, GLUI_TEXT_MAX - 1);
    g_owned_text[selection][GLUI_TEXT_MAX - 1] = '\0';
    XSetSelectionOwner(g_dpy, g_atoms[selection], g_win, CurrentTime);
    g_owned[selection] = XGetSelectionOwner(g_dpy, g_atoms[selection]) == g_win;
    if (g_owned[selection] && !g_serving) {
        g_serving = true;
        glutTimerFunc(GLUI_SERVE_MS, on_serve, 0);
    }
}

/* Asks the owner to convert the selection to target; the reply within the deadline. */
static bool convert(int selection, Atom target, double deadline_ms, XSelectionEvent *reply)
{
    XConvertSelection(g_dpy, g_atoms[selection], target, g_property, g_win, CurrentTime);
    XFlush(g_dpy);
    for (;;) {
        if (pump(reply))
            return true;
        int left = static_cast<int>(deadline_ms - glui_seconds() * 1e3);
        if (left <= 0)
            return false;
        pollfd p = {ConnectionNumber(g_dpy), POLLIN, 0};
        poll(&p, 1, left);
    }
}

static const char *get_selection(int selection)
{
    if (!connect())
        return nullptr;
    pump(nullptr);
    if (g_owned[selection])
        return g_owned_text[selection];
    if (XGetSelectionOwner(g_dpy, g_atoms[selection]) == 0)
        return nullptr;
    const double deadline = glui_seconds() * 1e3 + GLUI_PASTE_WAIT_MS;
    XSelectionEvent reply = {};
    if (!convert(selection, g_utf8, deadline, &reply))
        return nullptr;
    if (reply.property == 0 && (!convert(selection, XA_STRING, deadline, &reply) || reply.property == 0))
        return nullptr; /* the owner has no text */
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(g_dpy, g_win, reply.property, 0, GLUI_PASTE_MAX / 4, True, AnyPropertyType, &type,
                           &format, &n, &after, &data) != Success)
        return nullptr;
    const char *out = nullptr;
    if (data && format == 8 && (type == g_utf8 || type == XA_STRING)) { /* INCR transfers are no number */
        std::memcpy(g_pasted, data, n);
        g_pasted[n] = '\0';
        out = g_pasted;
    }
    if (data)
        XFree(data);
    return out;
}

static const GLUI_Clipboard GLUI_X_CLIPBOARD = {get_selection, set_selection};

void glui_clipboard_start(Display *dpy)
{
    const char *name = DisplayString(dpy);
    if (!name || std::strlen(name) >= sizeof g_display_name)
        return;
    std::strcpy(g_display_name, name);
    glui_set_clipboard(&GLUI_X_CLIPBOARD);
}
