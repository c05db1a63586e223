/*
 * What the panels' thread and the bus thread share: a copy of everything a
 * reader may ask of each accessible object (a row), the events that tell
 * the bus what changed, the writes asked for on the bus, and the key being
 * offered to the screen reader. One mutex guards it all; each side holds it
 * only to copy in or out. The program's thread publishes rows when something
 * changes and reads nothing back but writes and answers; the bus thread reads
 * rows and never a control, GLUT or Xlib.
 *
 * Rows are made once, when the tree is built, and indexed from 0 (the
 * application); their count never changes after. A field's drawn label is a
 * row of its own, just before the field's, related to it both ways. A row's fixed part
 * (role, names, children, actions, relations, attributes) is set then; its
 * live part (states, value, text, caret, place) is published whole, without
 * allocating, at each change. The record is made on the heap and never freed:
 * a bus thread still running while the process exits finds it intact.
 */
#ifndef GLUI_GLUI_A11Y_SNAPSHOT_H
#define GLUI_GLUI_A11Y_SNAPSHOT_H

#include "glui.h"
#include "glui_range.h"
#include "glui_x11_keys.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/* What an accessible object stands for */
enum { OBJ_APP = 0, OBJ_FRAME = 1, OBJ_CONTROL = 2 };

/* What an action does, applied on the program's thread */
enum { OP_CLICK = 0, OP_STEP_UP = 1, OP_STEP_DOWN = 2, OP_ACTIVATE = 3 /* a field's Return */ };

/* Counts */
enum {
    A11Y_EVENTS_MAX = 256, /* events waiting for the bus thread; more are dropped, the rows stay right */
    A11Y_WRITES_MAX = 64,  /* writes waiting for the program's thread; more are refused on the bus */
    A11Y_KEYS_MAX = 16     /* key events offered at once (one key, and the ones before it nobody took) */
};

/* An action an object offers: a name and description of the actions table, static */
struct A11yAction {
    const char *name;
    const char *description;
    int op; /* OP_* */
};

/* A relation of an object to another row */
struct A11yRelation {
    int type;   /* AtkRelationType */
    int target; /* row */
};

/* A row's part that never changes after the tree is built */
struct A11yFixed {
    int what;   /* OBJ_* */
    int role;   /* AtkRole */
    int layer;  /* AtkLayer */
    int parent; /* row, -1 for the application */
    int frame;  /* row of the window it is drawn in; -1 for the application */
    std::vector<int> children;
    std::string name, description;
    /* a field's range (glui_range.h): what a reader is told of a spinner's number,
     * and how a value or text set from outside is kept */
    bool has_value; /* a spinner: Value */
    GLUI_Range range;
    bool has_text; /* a field: Text and EditableText */
    std::vector<A11yAction> actions;
    std::vector<A11yRelation> relations;
    std::vector<std::pair<std::string, std::string>> attributes;
};

/* A row's part that changes: published whole, without allocating */
struct A11yLive {
    uint64_t states; /* 1 << AtkStateType */
    double value;
    char text[GLUI_TEXT_MAX];
    int caret;                   /* -1: at the end */
    int select_from, select_to;  /* equal: nothing selected */
    bool placed;                 /* rect is known */
    int rect[4];                 /* a control: x, y, w, h in its window; a frame: its inside on the screen */
    int border[4];               /* a frame: the window manager's frame around it, left, right, top, bottom */
    bool takes_input;            /* a write (value, text, action) may be handed over */
};

struct A11yRow {
    A11yFixed fixed;
    A11yLive live;
};

/* What an event tells the bus */
enum {
    EV_STATE = 0, /* detail: an AtkStateType, on: set or not */
    EV_TEXT = 1,  /* before became after */
    EV_VALUE = 2, /* a new number */
    EV_CARET = 3, /* detail: the caret's offset */
    EV_WINDOW = 4 /* on: activated or deactivated */
};
struct A11yEvent {
    int kind;
    int row;
    int detail;
    bool on;
    char before[GLUI_TEXT_MAX], after[GLUI_TEXT_MAX];
};

/* What a write asks */
enum { WRITE_VALUE = 0, WRITE_TEXT = 1, WRITE_ACTION = 2 };
struct A11yWrite {
    int kind;
    int row;
    int op; /* OP_*, for WRITE_ACTION */
    double value;
    char text[GLUI_TEXT_MAX];
};

/* One key event as a screen reader is offered it (AtkKeyEventStruct's fields) */
enum { A11Y_KEY_STRING_MAX = 32 };
struct A11yKey {
    bool press;
    unsigned state;   /* X's modifier and button mask */
    unsigned keyval;  /* keysym */
    unsigned keycode;
    unsigned long time;
    char string[A11Y_KEY_STRING_MAX]; /* its text, or the keysym's name */
    int length;                       /* bytes of text the key types */
};

/* The key offer under way: asked by the program's thread, answered by the bus thread */
struct A11yKeyOffer {
    A11yKey keys[A11Y_KEYS_MAX];
    int count;
    unsigned long serial; /* counts offers: an answer to an older one is no answer */
    bool asked;           /* waits for the bus thread */
    unsigned long answered; /* serial of the last offer answered */
    bool consumed;        /* the last key of that offer was taken by a listener */
};

/* A key the bus thread read on its own connection and offered at once, with the
 * reader's verdict; the program's thread finds it by what both connections see alike */
struct A11yKeyVerdict {
    unsigned long window;
    unsigned keycode;
    bool press;
    unsigned long time; /* the server's, ms */
    bool used;     /* the slot holds a key */
    bool offered;  /* the reader answered: consumed is its verdict */
    bool consumed;
    bool taken;    /* by the program's thread: a later key with the same fields is another */
};
/* The verdicts of the last keys, the oldest overwritten first */
struct A11yKeyVerdicts {
    A11yKeyVerdict items[GLUI_XKEYS_MAX];
    int next; /* slot written next */
    bool up;  /* the bus thread reads the panels' keys itself: a key not here yet is waited for */
};

/* A ring of fixed records */
template <class T, int N> struct A11yRing {
    T items[N];
    int head, count;
    bool push(const T &t)
    {
        if (count == N)
            return false;
        items[(head + count++) % N] = t;
        return true;
    }
    bool pop(T *t)
    {
        if (count == 0)
            return false;
        *t = items[head];
        head = (head + 1) % N;
        --count;
        return true;
    }
};

/* Where the bus thread is */
enum {
    A11Y_OFF = 0,      /* not started: no sign of a bus */
    A11Y_STARTING = 1, /* looking for the bus, or starting the bridge */
    A11Y_UP = 2,       /* the bridge serves the tree */
    A11Y_ENDED = 3     /* no bus after all, or the bridge would not start: the thread is gone */
};

struct A11yShared {
    std::atomic<int> state; /* A11Y_* */
    pthread_mutex_t lock;
    pthread_cond_t answered; /* the key offer was answered */
    std::vector<A11yRow> rows;
    A11yRing<A11yEvent, A11Y_EVENTS_MAX> events;
    int events_dropped;
    A11yRing<A11yWrite, A11Y_WRITES_MAX> writes;
    bool can_write;     /* the program's thread can be woken for writes: else they are refused */
    bool writes_posted; /* the program's thread was woken for the writes waiting */
    A11yKeyOffer key;
    A11yKeyVerdicts verdicts;
    int wake_fd;   /* eventfd the bus thread waits on: events or a key to offer; -1 before */
    bool woken;    /* written since the bus thread last read it */
};

/* The one shared record, made at the first call (never freed); rows empty. */
A11yShared *a11y_shared();

/* The bus thread is to look at the record (events, a key): under lock. */
void a11y_wake_bus_locked(A11yShared *s);

/* The program's thread, under lock: an event for the bus. */
void a11y_push_event_locked(A11yShared *s, const A11yEvent &e);

/* The bus thread, under lock: key k read, about to be offered (the program's thread then
 * never offers it itself); then the reader's verdict on it. Each tells a program's thread
 * waiting. */
void a11y_note_key_locked(A11yShared *s, const GLUI_XKey &k);
void a11y_keep_verdict_locked(A11yShared *s, const GLUI_XKey &k, bool consumed);

/* The program's thread, under lock: the bus thread's record of key k not yet taken, or null. */
A11yKeyVerdict *a11y_find_verdict_locked(A11yShared *s, const GLUI_XKey &k);

/* The states of a row as a bit set, and one state's bit */
inline uint64_t a11y_bit(int state) { return uint64_t(1) << state; }
inline bool a11y_has(const A11yLive &l, int state) { return (l.states & a11y_bit(state)) != 0; }

#endif
