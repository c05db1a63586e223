/*
 * The fields' clipboard on the X selections. Owning: the text is kept here
 * and requests other clients send are answered (UTF8_STRING, STRING, TEXT,
 * TARGETS). Pasting: the owner is asked for UTF8_STRING (or STRING) and
 * answered within GLUI_PASTE_WAIT_MS, or the paste gets nothing.
 *
 * Every other client is untrusted, so the selections have an XCB connection
 * of their own, not GLUT's Xlib one (the layer's README says why four):
 * Xlib reads all the socket holds whenever it reads, however long a flood
 * keeps it full, and hands errors to one process-wide handler; XCB reads one
 * buffer at a time and returns each error with its reply (errors of requests
 * without a reply arrive as events and are dropped).
 *
 * Only the program's thread reads or writes the connection. A thread of the
 * toolkit's own (the waiter) only waits, with poll and no timeout, until the
 * connection's descriptor has something to read, then hands a read to the
 * program's thread (glui_wake_post) and waits to be armed again
 * (clipboard_waiter.cpp): so at rest nothing wakes, and a paste, which waits
 * for its reply on the program's thread, is never robbed of it (an XCB call on
 * another thread may read the socket into XCB's queue, where a poll on the
 * descriptor no longer sees it).
 * A read takes a bounded time and answers at most GLUI_SERVE_ANSWERS
 * requests; the rest are dropped unanswered, as a busy owner's may be, and
 * what is left is read at the next turn of GLUT's loop. No call waits for
 * the server except a claim's check and a paste, and never past a deadline.
 *
 * A claim is made at the time of the user's key or button that caused it
 * (the windows' connection saw it), never at CurrentTime, and checked with
 * GetSelectionOwner. A request is answered only for a time at or after the
 * claim; a SelectionClear counts only when the server sent it (not another
 * client), for a time not before the claim, after the claim was made (a clear
 * of an earlier claim may still wait in the queue then). A connection that
 * broke (its client killed) is made again at the next copy or paste, its
 * waits bounded as a paste's: what was owned is no longer ours.
 */
#include "glui.h"
#include "glui_clipboard.h"
#include "glui_clipboard_waiter.h"
#include "glui_clock.h"
#include "glui_wake.h"
#include "glui_x11_events.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> /* xcb_poll_for_reply: a reply waited for without blocking */

#include <cstdint>
#include <cstdlib>
#include <cstring>

/* Pacing of the connection: requests answered per read; a flood's rest is dropped */
enum { GLUI_SERVE_ANSWERS = 32 };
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
    xcb_window_t win;
    xcb_atom_t atoms[ATOM_COUNT];
    xcb_atom_t selections[GLUI_SELECTION_COUNT];
    uint32_t program_window; /* one of the program's windows on its other connection */
};
static SelectionLink g_link;

/* What this process owns, since when, and the answers left in the current read */
struct Ownership {
    bool owned[GLUI_SELECTION_COUNT];
    uint32_t since[GLUI_SELECTION_COUNT];    /* the claim's X time */
    uint32_t claim_seq[GLUI_SELECTION_COUNT]; /* the claim's request: clears before it are stale */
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

/* Whether X time (or sequence number) a comes before b, across their wrap. */
static bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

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
    /* a request of a time before our claim was meant for an earlier owner; CurrentTime is any time */
    const bool stale = s >= 0 && req.time != XCB_CURRENT_TIME && before(req.time, g_own.since[s]);
    if (s < 0 || !g_own.owned[s] || stale || program_window(req.requestor, note.property)) {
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
        const auto *clear = reinterpret_cast<const xcb_selection_clear_event_t *>(e);
        const int s = selection_of(clear->selection);
        const bool sent = e->response_type & 0x80; /* forged with SendEvent */
        if (s >= 0 && !sent && clear->owner == g_link.win && !before(clear->time, g_own.since[s]) &&
            !before(e->full_sequence, g_own.claim_seq[s]))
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

static void on_readable(void *);

/* ---- the connection ---- */

/* A broken connection let go: the waiter off its descriptor, nothing owned. */
static void drop_link()
{
    glui_clipboard_waiter_watch(-1, false);
    xcb_disconnect(g_link.c);
    g_link.c = nullptr;
    for (bool &owned : g_own.owned)
        owned = false;
}

/* The connection, opened at the first use and again once it broke. */
static bool connect()
{
    if (g_link.c && !xcb_connection_has_error(g_link.c))
        return true;
    if (g_link.c)
        drop_link();
    if (!g_link.display_name[0])
        return false;
    int screen_number = 0;
    xcb_connection_t *c = xcb_connect(g_link.display_name, &screen_number);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (xcb_connection_has_error(c) || !screens.rem) {
        xcb_disconnect(c);
        return false;
    }
    g_link.c = c;
    const xcb_screen_t *screen = screens.data;
    g_link.win = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE; /* a claim's time when no user event gave one */
    xcb_create_window(c, XCB_COPY_FROM_PARENT, g_link.win, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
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
        return false;
    }
    g_link.selections[GLUI_SELECTION_CLIPBOARD] = g_link.atoms[ATOM_CLIPBOARD];
    g_link.selections[GLUI_SELECTION_PRIMARY] = XCB_ATOM_PRIMARY;
    glui_clipboard_waiter_watch(xcb_get_file_descriptor(c), true);
    return true;
}

/* The events the server has sent, for at most the read's budget; requests
 * beyond the answers left are dropped. Then the waiter waits for more, or,
 * when the budget ended first, the rest is read at the next turn of GLUT's loop. */
static void serve()
{
    g_own.answers_left = GLUI_SERVE_ANSWERS;
    const double until = now_ms() + GLUI_SERVE_BUDGET_MS;
    bool drained = false;
    while (!drained && now_ms() < until) {
        xcb_generic_event_t *e = xcb_poll_for_event(g_link.c); /* reads at most one buffer */
        drained = !e;
        if (e)
            handle(e);
        std::free(e);
    }
    xcb_flush(g_link.c);
    if (xcb_connection_has_error(g_link.c))
        drop_link(); /* its client was killed: made again at the next copy or paste */
    else if (drained || !glui_wake_post(on_readable, nullptr)) /* the wake's queue full: the waiter reads on */
        glui_clipboard_waiter_watch(xcb_get_file_descriptor(g_link.c), true);
}

/* On the program's thread: the waiter saw the connection readable. */
static void on_readable(void *)
{
    if (g_link.c)
        serve();
}

/* The connection, with the waiter on it. */
static bool ready() { return glui_clipboard_waiter_start(on_readable) && connect(); }

/* The server's time now, read from a property change on the selections'
 * window (ICCCM 2.1); 0 when it does not come within the deadline. */
static uint32_t server_time(double deadline)
{
    xcb_change_property(g_link.c, XCB_PROP_MODE_APPEND, g_link.win, g_link.atoms[ATOM_PROPERTY], XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(g_link.c);
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(g_link.c)) {
            const auto *n = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            const bool ours = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && !(e->response_type & 0x80) &&
                              n->window == g_link.win && n->atom == g_link.atoms[ATOM_PROPERTY];
            const uint32_t t = ours ? n->time : 0;
            if (!ours)
                handle(e);
            std::free(e);
            if (t)
                return t;
        }
        if (xcb_connection_has_error(g_link.c) || !wait_readable(deadline))
            return 0;
    }
}

/* A claim at time, and whether the server made us the owner: a time before the
 * last change of owner, or after the server's own time, leaves the selection
 * as it was. Until the check's reply the selection counts as ours: the server
 * sends requests only to the owner, and a window manager's first one (its
 * TARGETS, asked as it sees the new owner) may come in the same read as the
 * reply; refused, it is not asked again. A clear read meanwhile still counts. */
static bool claim(int selection, uint32_t time, double deadline)
{
    const xcb_void_cookie_t set = xcb_set_selection_owner(g_link.c, g_link.win, g_link.selections[selection], time);
    const xcb_get_selection_owner_cookie_t asked = xcb_get_selection_owner(g_link.c, g_link.selections[selection]);
    g_own.since[selection] = time;
    g_own.claim_seq[selection] = set.sequence;
    g_own.owned[selection] = true;
    auto *r = static_cast<xcb_get_selection_owner_reply_t *>(reply_by(asked.sequence, deadline));
    const bool owned = r && r->owner == g_link.win && g_own.owned[selection];
    g_own.owned[selection] = owned;
    std::free(r);
    return owned;
}

/* Claims the selection with text: ours if the server says so. The claim is made
 * at the time of the user's key or button that caused it; where the server
 * refuses that time (input a compositor timed by its own clock, as Xwayland may
 * deliver it, can lie ahead of the server's), at the server's time now. */
static void set_selection(int selection, const char *text)
{
    if (!ready())
        return;
    serve(); /* a clear waiting is taken before the claim, which it cannot then undo */
    if (!g_link.c)
        return;
    std::strncpy(g_own.text[selection], text, GLUI_TEXT_MAX - 1);
    g_own.text[selection][GLUI_TEXT_MAX - 1] = '\0';
    const double deadline = now_ms() + GLUI_PASTE_WAIT_MS;
    const uint32_t input = static_cast<uint32_t>(glui_x11_input_time());
    bool owned = input && claim(selection, input, deadline);
    if (!owned) {
        const uint32_t now = server_time(deadline); /* 0: the server said nothing in time */
        owned = now && claim(selection, now, deadline);
    }
    g_own.owned[selection] = owned;
    serve();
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
    serve(); /* a clear waiting is taken first */
    if (!g_link.c)
        return nullptr;
    if (g_own.owned[selection])
        return g_own.text[selection];
    /* without an owner the server replies at once, naming no property */
    const double deadline = now_ms() + GLUI_PASTE_WAIT_MS;
    const char *text = nullptr;
    if (convert(selection, g_link.atoms[ATOM_UTF8], deadline) &&
        (g_paste.reply.property != XCB_NONE ||
         (convert(selection, XCB_ATOM_STRING, deadline) && g_paste.reply.property != XCB_NONE)))
        text = read_property(g_paste.reply.property, deadline);
    serve(); /* what came with the replies, and the waiter on the connection again */
    return text;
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
