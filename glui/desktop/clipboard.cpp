/*
 * The fields' clipboard on the X selections. Owning: the text is kept here
 * and requests other clients send are answered (UTF8_STRING, STRING, TEXT,
 * TARGETS). Pasting: the owner is asked for UTF8_STRING (or STRING) and
 * answered within GLUI_PASTE_WAIT_MS, or the paste gets nothing.
 *
 * Every other client is untrusted, so the connection is XCB's, not Xlib's:
 * Xlib reads all the socket holds whenever it reads, however long a flood
 * keeps it full, and hands errors to one process-wide handler; XCB reads one
 * buffer at a time and returns each error with its reply (errors of requests
 * without a reply arrive as events and are dropped). A GLUT timer reads the
 * connection for a bounded time per call, whether or not a selection is
 * ours, and answers at most GLUI_SERVE_ANSWERS requests per call; the rest
 * are dropped unanswered, as a busy owner's may be. No call waits for the
 * server except a paste, and a paste never past its deadline.
 */
#include "glui.h"
#include "glui_clipboard.h"
#include "glui_clock.h"

#include <GL/freeglut.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> /* xcb_poll_for_reply: a reply waited for without blocking */

#include <cstdlib>
#include <cstring>

/* Pacing of the connection */
enum {
    GLUI_SERVE_MS = 10,     /* how often the connection is read, milliseconds */
    GLUI_SERVE_ANSWERS = 32 /* requests answered per read; a flood's rest is dropped */
};
static const double GLUI_SERVE_BUDGET_MS = 4.0; /* longest read per call, milliseconds */

/* Sizes, in bytes */
enum {
    GLUI_PASTE_MAX = 65536, /* longest selection text read: longer is refused whole */
    GLUI_EVENT_SIZE = 32    /* every X event on the wire, as SendEvent takes it */
};

/* Atoms the toolkit speaks, in the order interned */
enum { ATOM_CLIPBOARD, ATOM_UTF8, ATOM_TARGETS, ATOM_TEXT, ATOM_PROPERTY, ATOM_COUNT };
static const char *const ATOM_NAMES[ATOM_COUNT] = {"CLIPBOARD", "UTF8_STRING", "TARGETS", "TEXT",
                                                   "GLUI_SELECTION"};

/* The connection: display name, XCB link, unmapped window and atoms */
struct SelectionLink {
    char display_name[256];
    xcb_connection_t *c;
    bool failed;       /* no connection could be made: none is tried again */
    xcb_window_t win;
    xcb_atom_t atoms[ATOM_COUNT];
    xcb_atom_t selections[GLUI_SELECTION_COUNT];
    bool serving;      /* the read timer is queued */
    uint32_t program_window; /* one of the program's windows on its other connection */
};
static SelectionLink g_link;

/* What this process owns, and the answers left in the current read */
struct Ownership {
    bool owned[GLUI_SELECTION_COUNT];
    char text[GLUI_SELECTION_COUNT][GLUI_TEXT_MAX];
    int answers_left;
};
static Ownership g_own;

/* The paste under way: what it waits for, the owner's reply, the text read */
struct Paste {
    xcb_atom_t selection, target; /* 0: no paste waits */
    bool replied;
    xcb_selection_notify_event_t reply;
    char text[GLUI_PASTE_MAX + 1];
};
static Paste g_paste;

static int selection_of(xcb_atom_t a)
{
    for (int s = 0; s < GLUI_SELECTION_COUNT; ++s)
        if (g_link.selections[s] == a)
            return s;
    return -1;
}

static double now_ms() { return glui_seconds() * 1e3; }

/* A window of this program: the selections' own (but for the property a paste
 * reads), or one on the windows' connection (the same client part of its id:
 * the server hands every client the same mask). An answer written there would
 * replace the program's own properties (WM_PROTOCOLS, WM_NAME). */
static bool program_window(xcb_window_t w, xcb_atom_t property)
{
    if (w == g_link.win)
        return property != g_link.atoms[ATOM_PROPERTY];
    const uint32_t mask = xcb_get_setup(g_link.c)->resource_id_mask;
    return g_link.program_window && (w & ~mask) == (g_link.program_window & ~mask);
}

/* Another client asked for a selection we own: the text, the list of targets,
 * or a refusal. Requests without a reply: a requestor's bad window or atom
 * comes back as an error event, dropped. */
static void answer(const xcb_selection_request_event_t &req)
{
    xcb_connection_t *c = g_link.c;
    xcb_selection_notify_event_t note = {};
    note.response_type = XCB_SELECTION_NOTIFY;
    note.time = req.time;
    note.requestor = req.requestor;
    note.selection = req.selection;
    note.target = req.target;
    note.property = req.property ? req.property : req.target; /* obsolete clients name no property */
    const int s = selection_of(req.selection);
    const xcb_atom_t utf8 = g_link.atoms[ATOM_UTF8];
    if (s < 0 || !g_own.owned[s] || program_window(req.requestor, note.property)) {
        note.property = XCB_NONE;
    } else if (req.target == g_link.atoms[ATOM_TARGETS]) {
        const xcb_atom_t offered[] = {g_link.atoms[ATOM_TARGETS], utf8, XCB_ATOM_STRING, g_link.atoms[ATOM_TEXT]};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, note.property, XCB_ATOM_ATOM, 32, 4, offered);
    } else if (req.target == utf8 || req.target == XCB_ATOM_STRING || req.target == g_link.atoms[ATOM_TEXT]) {
        const char *text = g_own.text[s]; /* a number: ASCII, the same in every encoding */
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, note.property,
                            req.target == g_link.atoms[ATOM_TEXT] ? utf8 : req.target, 8,
                            static_cast<uint32_t>(std::strlen(text)), text);
    } else {
        note.property = XCB_NONE;
    }
    char wire[GLUI_EVENT_SIZE] = {};
    std::memcpy(wire, &note, sizeof note);
    xcb_send_event(c, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, wire);
}

/* One event read: a request answered while answers are left, lost ownership
 * noted, the reply a paste waits for kept; the rest dropped. */
static void handle(const xcb_generic_event_t *e)
{
    switch (e->response_type & 0x7f) { /* the top bit marks events sent by a client */
    case XCB_SELECTION_REQUEST: {
        const auto *req = reinterpret_cast<const xcb_selection_request_event_t *>(e);
        if (req->owner == g_link.win && g_own.answers_left > 0) {
            --g_own.answers_left;
            answer(*req);
        }
        break;
    }
    case XCB_SELECTION_CLEAR: {
        const int s = selection_of(reinterpret_cast<const xcb_selection_clear_event_t *>(e)->selection);
        if (s >= 0)
            g_own.owned[s] = false;
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        const auto *n = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
        if (g_paste.selection && !g_paste.replied && n->requestor == g_link.win &&
            n->selection == g_paste.selection && n->target == g_paste.target) {
            g_paste.reply = *n;
            g_paste.replied = true;
        }
        break;
    }
    default:
        break; /* errors of requests without a reply, and whatever else is sent to the window */
    }
}

/* The events XCB has already read, without reading more. */
static void handle_queued()
{
    while (xcb_generic_event_t *e = xcb_poll_for_queued_event(g_link.c)) {
        handle(e);
        std::free(e);
    }
}

/* Until the deadline (monotonic ms) or until something arrives; false once the deadline has passed. */
static bool wait_readable(double deadline)
{
    const int left = static_cast<int>(deadline - now_ms());
    if (left <= 0)
        return false;
    pollfd p = {xcb_get_file_descriptor(g_link.c), POLLIN, 0};
    poll(&p, 1, left);
    return true;
}

/*
 * The reply to request seq, the connection read until the deadline (events
 * read meanwhile handled). Null on an error reply, a broken connection or the
 * deadline; a reply that comes later is discarded by XCB.
 */
static void *reply_by(unsigned int seq, double deadline)
{
    xcb_connection_t *c = g_link.c;
    xcb_flush(c);
    for (;;) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        const int got = xcb_poll_for_reply(c, seq, &reply, &error); /* reads at most one buffer */
        handle_queued();
        if (got && error) {
            std::free(error);
            std::free(reply);
            return nullptr;
        }
        if (got)
            return reply;
        if (xcb_connection_has_error(c) || !wait_readable(deadline)) {
            xcb_discard_reply(c, seq);
            return nullptr;
        }
    }
}

/* The connection, opened at the first use. */
static bool connect()
{
    if (g_link.c)
        return !xcb_connection_has_error(g_link.c);
    if (g_link.failed || !g_link.display_name[0])
        return false;
    int screen_number = 0;
    xcb_connection_t *c = xcb_connect(g_link.display_name, &screen_number);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (xcb_connection_has_error(c) || !screens.rem) {
        xcb_disconnect(c);
        g_link.failed = true;
        return false;
    }
    g_link.c = c;
    const xcb_screen_t *screen = screens.data;
    g_link.win = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, g_link.win, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_intern_atom_cookie_t cookies[ATOM_COUNT];
    for (int a = 0; a < ATOM_COUNT; ++a)
        cookies[a] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(ATOM_NAMES[a])), ATOM_NAMES[a]);
    const double deadline = now_ms() + GLUI_PASTE_WAIT_MS;
    bool named = true;
    for (int a = 0; a < ATOM_COUNT; ++a) {
        auto *r = static_cast<xcb_intern_atom_reply_t *>(reply_by(cookies[a].sequence, deadline));
        g_link.atoms[a] = r ? r->atom : XCB_NONE;
        named = named && r;
        std::free(r);
    }
    if (!named) {
        xcb_disconnect(c);
        g_link.c = nullptr;
        g_link.failed = true;
        return false;
    }
    g_link.selections[GLUI_SELECTION_CLIPBOARD] = g_link.atoms[ATOM_CLIPBOARD];
    g_link.selections[GLUI_SELECTION_PRIMARY] = XCB_ATOM_PRIMARY;
    return true;
}

/* The events the server has sent, for at most the read's budget; requests
 * beyond the answers left are dropped. */
static void serve()
{
    g_own.answers_left = GLUI_SERVE_ANSWERS;
    const double until = now_ms() + GLUI_SERVE_BUDGET_MS;
    while (now_ms() < until) {
        xcb_generic_event_t *e = xcb_poll_for_event(g_link.c); /* reads at most one buffer */
        if (!e)
            break;
        handle(e);
        std::free(e);
    }
    xcb_flush(g_link.c);
}

static void on_serve(int)
{
    g_link.serving = false;
    if (!g_link.c || xcb_connection_has_error(g_link.c))
        return; /* the display is gone: the windows' connection ends the program */
    serve();
    g_link.serving = true;
    glutTimerFunc(GLUI_SERVE_MS, on_serve, 0);
}

/* The connection, with its read timer running. */
static bool ready()
{
    if (!connect())
        return false;
    if (!g_link.serving) {
        g_link.serving = true;
        glutTimerFunc(GLUI_SERVE_MS, on_serve, 0);
    }
    return true;
}

static void set_selection(int selection, const char *text)
{
    if (!ready())
        return;
    std::strncpy(g_own.text[selection], text, GLUI_TEXT_MAX - 1);
    g_own.text[selection][GLUI_TEXT_MAX - 1] = '\0';
    /* at CurrentTime the server always makes us the owner: no round trip to ask */
    xcb_set_selection_owner(g_link.c, g_link.win, g_link.selections[selection], XCB_CURRENT_TIME);
    xcb_flush(g_link.c);
    g_own.owned[selection] = true;
}

/* Asks the owner to convert the selection to target; its reply within the deadline. */
static bool convert(int selection, xcb_atom_t target, double deadline)
{
    g_paste.selection = g_link.selections[selection];
    g_paste.target = target;
    g_paste.replied = false;
    xcb_convert_selection(g_link.c, g_link.win, g_paste.selection, target, g_link.atoms[ATOM_PROPERTY],
                          XCB_CURRENT_TIME);
    xcb_flush(g_link.c);
    for (;;) {
        /* a flood queued before the reply is read through, the deadline checked at every buffer */
        while (xcb_generic_event_t *e = xcb_poll_for_event(g_link.c)) {
            handle(e);
            std::free(e);
            if (g_paste.replied || now_ms() >= deadline)
                break;
        }
        if (g_paste.replied || xcb_connection_has_error(g_link.c) || !wait_readable(deadline))
            break;
    }
    g_paste.selection = XCB_NONE;
    return g_paste.replied;
}

/* The whole property the owner named, if it is text of at most GLUI_PASTE_MAX
 * bytes without a NUL; null for anything else (a bad atom, INCR, format 32,
 * another type, too long), and the property deleted either way. */
static const char *read_property(xcb_atom_t property, double deadline)
{
    xcb_connection_t *c = g_link.c;
    /* one unit more than the limit: a longer text shows as more than the limit read */
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 1, g_link.win, property, XCB_GET_PROPERTY_TYPE_ANY, 0, GLUI_PASTE_MAX / 4 + 1);
    auto *r = static_cast<xcb_get_property_reply_t *>(reply_by(cookie.sequence, deadline));
    if (!r)
        return nullptr;
    const char *out = nullptr;
    const int n = xcb_get_property_value_length(r);
    const char *data = static_cast<const char *>(xcb_get_property_value(r));
    if (r->bytes_after > 0)
        xcb_delete_property(c, g_link.win, property); /* the server deletes only what was read whole */
    else if (r->format == 8 && (r->type == g_link.atoms[ATOM_UTF8] || r->type == XCB_ATOM_STRING) &&
             n <= GLUI_PASTE_MAX && !std::memchr(data, '\0', static_cast<size_t>(n))) {
        std::memcpy(g_paste.text, data, static_cast<size_t>(n));
        g_paste.text[n] = '\0';
        out = g_paste.text;
    }
    std::free(r);
    return out;
}

static const char *get_selection(int selection)
{
    if (!ready())
        return nullptr;
    handle_queued();
    if (g_own.owned[selection])
        return g_own.text[selection];
    /* without an owner the server replies at once, naming no property */
    const double deadline = now_ms() + GLUI_PASTE_WAIT_MS;
    if (!convert(selection, g_link.atoms[ATOM_UTF8], deadline))
        return nullptr;
    if (g_paste.reply.property == XCB_NONE &&
        (!convert(selection, XCB_ATOM_STRING, deadline) || g_paste.reply.property == XCB_NONE))
        return nullptr; /* the owner has no text */
    return read_property(g_paste.reply.property, deadline);
}

static const GLUI_Clipboard GLUI_X_CLIPBOARD = {get_selection, set_selection};

const GLUI_Clipboard *glui_clipboard_start(const char *name, unsigned long program_window)
{
    if (!name || std::strlen(name) >= sizeof g_link.display_name)
        return nullptr;
    std::strcpy(g_link.display_name, name);
    g_link.program_window = static_cast<uint32_t>(program_window);
    return &GLUI_X_CLIPBOARD;
}
