/*
 * How a panel appears without keeping the keyboard from the program's other
 * window (its keeper), as a state machine. Pure: the time and what the server
 * shows of both windows and of the focus in, the X requests to make out.
 *
 * GLUT maps the panel before a hint can be set, so under a window manager
 * that reads _NET_WM_USER_TIME the panel is withdrawn and mapped again: the
 * window manager then sees from the start that it was not asked for. Each
 * step waits, bounded, for the window manager to have done the last (ICCCM
 * 4.1.4: a map sent while it still withdraws the window is lost with some).
 * Then a watch: a window manager that focused the panel anyway is asked to
 * give the focus back to the keeper; one that does not (it gives the focus to
 * the window mapped last and takes no such request) sees the keeper withdrawn
 * and mapped again, last.
 */
#ifndef GLUI_GLUI_START_FOCUS_H
#define GLUI_GLUI_START_FOCUS_H

enum GLUI_StartPhase {
    GLUI_START_MANAGE,         /* the panel mapped by GLUT: until the window manager manages it */
    GLUI_START_WITHDRAW,       /* the panel's withdrawal asked: until it is withdrawn */
    GLUI_START_SHOW,           /* the panel mapped again: until it is shown */
    GLUI_START_WATCH,          /* whether the window manager focuses the panel, late or not */
    GLUI_START_CONFIRM,        /* the focus asked back for the keeper: until it leaves the panel */
    GLUI_START_KEEPER_WITHDRAW, /* the keeper's withdrawal asked: until it is withdrawn */
    GLUI_START_KEEPER_SHOW,    /* the keeper mapped again, last: until it is shown */
    GLUI_START_DONE
};

/* A window as the server and the window manager show it */
enum GLUI_StartWindow {
    GLUI_START_WIN_OTHER,    /* on the way: mapped but not managed yet, or unmapped with a state */
    GLUI_START_WIN_MANAGED,  /* WM_STATE Normal or Iconic, not viewable */
    GLUI_START_WIN_SHOWN,    /* WM_STATE Normal or Iconic, and viewable */
    GLUI_START_WIN_WITHDRAWN /* unmapped, without WM_STATE */
};

/* Where the keyboard focus is */
enum GLUI_StartFocusOn {
    GLUI_START_FOCUS_ELSEWHERE,
    GLUI_START_FOCUS_PANEL,
    GLUI_START_FOCUS_KEEPER
};

/* The X requests a step asks for, in this order */
enum {
    GLUI_START_DO_WITHDRAW_PANEL = 1 << 0,
    GLUI_START_DO_MAP_PANEL = 1 << 1,
    GLUI_START_DO_HAND_BACK = 1 << 2,          /* ask for the keeper's activation, or focus it */
    GLUI_START_DO_STACK_KEEPER_BELOW = 1 << 3, /* the keeper just below the panel, not over it */
    GLUI_START_DO_WITHDRAW_KEEPER = 1 << 4,
    GLUI_START_DO_MAP_KEEPER = 1 << 5
};

/* What was seen before a step */
struct GLUI_StartSeen {
    double now;  /* monotonic seconds */
    int panel;   /* GLUI_START_WIN_* */
    int keeper;  /* GLUI_START_WIN_* */
    int focus;   /* GLUI_START_FOCUS_* */
    bool touched; /* the user turned to the panel: clicked it or moved the pointer over it */
    bool lost;   /* another client destroyed the panel */
};

/* What a step gives: the requests to make, and when to step again */
struct GLUI_StartStep {
    int actions; /* GLUI_START_DO_* */
    int wait_ms; /* -1 once done */
};

struct GLUI_StartFocus {
    int phase;        /* GLUI_START_* */
    double since;     /* monotonic seconds the phase began */
    int maps;         /* maps again of a window a slow window manager dropped, in this phase */
    bool looked;      /* the watch has looked once: its time counts from then */
    bool ewmh;        /* the window manager speaks EWMH: it decides about the focus */
    bool has_keeper;
};

/* The panel was just mapped; ewmh: the window manager speaks EWMH (it reads
 * _NET_WM_USER_TIME, and the panel is withdrawn first); has_keeper: another
 * window of the program had the focus. */
void glui_start_focus_begin(GLUI_StartFocus *s, double now, bool ewmh, bool has_keeper);

GLUI_StartStep glui_start_focus_step(GLUI_StartFocus *s, const GLUI_StartSeen *seen);

/* In the phases that withdraw and map the panel, which are stepped before it is first drawn. */
bool glui_start_focus_appearing(const GLUI_StartFocus *s);
bool glui_start_focus_done(const GLUI_StartFocus *s);

#endif
