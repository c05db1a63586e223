/* How a panel appears without keeping the keyboard from its keeper (glui_start_focus.h). */
#include "glui_start_focus.h"

/* Waits on the window manager, seconds: how long it may take to manage, withdraw
 * or show a window (past this the start-up goes on without it); how long a
 * window manager that focuses new windows late may take to focus the panel; how
 * long it may take to move the focus back when asked */
static const double GLUI_START_WM_WAIT_S = 2.0;
static const double GLUI_START_WATCH_S = 0.5;
static const double GLUI_START_CONFIRM_S = 0.5;
/* Maps again of a window a slow window manager dropped while it withdrew it */
static const int GLUI_START_MAP_RETRIES = 2;
/* Step pace, milliseconds: while a window is mapped or withdrawn (a few round
 * trips each), and while the focus is watched */
static const int GLUI_START_POLL_MS = 5;
static const int GLUI_START_WATCH_POLL_MS = 100;

static void enter(GLUI_StartFocus *s, int phase, double now)
{
    s->phase = phase;
    s->since = now;
    s->maps = 0;
    s->looked = false;
}

void glui_start_focus_begin(GLUI_StartFocus *s, double now, bool ewmh, bool has_keeper)
{
    *s = GLUI_StartFocus();
    s->ewmh = ewmh;
    s->has_keeper = has_keeper;
    enter(s, ewmh ? GLUI_START_MANAGE : has_keeper ? GLUI_START_WATCH : GLUI_START_DONE, now);
}

static bool waited(const GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    return seen->now - s->since >= GLUI_START_WM_WAIT_S;
}

/* The wait for one window to be shown after its map: done goes to next; a
 * window still withdrawn at the bound is mapped again (map_action), a few times. */
static int await_shown(GLUI_StartFocus *s, const GLUI_StartSeen *seen, int state, int map_action, int next,
                       int done_actions)
{
    if (state == GLUI_START_WIN_SHOWN) {
        enter(s, next, seen->now);
        return done_actions;
    }
    if (!waited(s, seen))
        return 0;
    if (state == GLUI_START_WIN_WITHDRAWN && s->maps < GLUI_START_MAP_RETRIES) {
        const int maps = s->maps + 1;
        enter(s, s->phase, seen->now);
        s->maps = maps;
        return map_action;
    }
    enter(s, next, seen->now); /* shown late or never: the window manager's to finish */
    return done_actions;
}

static int on_manage(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    if (seen->panel != GLUI_START_WIN_MANAGED && seen->panel != GLUI_START_WIN_SHOWN && !waited(s, seen))
        return 0;
    enter(s, GLUI_START_WITHDRAW, seen->now);
    return GLUI_START_DO_WITHDRAW_PANEL;
}

/* The wait for one window to be withdrawn: then, or at the bound, it is mapped (map_action). */
static int await_withdrawn(GLUI_StartFocus *s, const GLUI_StartSeen *seen, int state, int map_action, int next)
{
    if (state != GLUI_START_WIN_WITHDRAWN && !waited(s, seen))
        return 0;
    enter(s, next, seen->now);
    return map_action;
}

static int on_withdraw(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    return await_withdrawn(s, seen, seen->panel, GLUI_START_DO_MAP_PANEL, GLUI_START_SHOW);
}

static int on_show(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    return await_shown(s, seen, seen->panel, GLUI_START_DO_MAP_PANEL,
                       s->has_keeper ? GLUI_START_WATCH : GLUI_START_DONE, 0);
}

/* The window manager focused the panel although it was not asked for: the
 * focus is asked back, and the keeper kept under the panel it may be raised over. */
static int on_watch(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    if (seen->touched || seen->lost) {
        enter(s, GLUI_START_DONE, seen->now);
        return 0;
    }
    if (seen->focus == GLUI_START_FOCUS_PANEL) {
        enter(s, GLUI_START_CONFIRM, seen->now);
        return GLUI_START_DO_HAND_BACK | GLUI_START_DO_STACK_KEEPER_BELOW;
    }
    if (!s->looked) { /* a loaded machine may draw the panel's first frame late: the watch starts with it */
        s->looked = true;
        s->since = seen->now;
    } else if (seen->now - s->since >= GLUI_START_WATCH_S) {
        enter(s, GLUI_START_DONE, seen->now); /* the window manager has settled elsewhere */
    }
    return 0;
}

/* A window manager that keeps the focus on the panel it mapped last: the keeper
 * is mapped again, after it. Without one that speaks EWMH the focus follows the
 * pointer or the user's clicks, which a map does not change. */
static int on_confirm(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    if (seen->touched || seen->lost || seen->focus != GLUI_START_FOCUS_PANEL || !s->ewmh) {
        enter(s, GLUI_START_DONE, seen->now);
        return 0;
    }
    if (seen->now - s->since < GLUI_START_CONFIRM_S)
        return 0;
    enter(s, GLUI_START_KEEPER_WITHDRAW, seen->now);
    return GLUI_START_DO_WITHDRAW_KEEPER;
}

static int on_keeper_withdraw(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    return await_withdrawn(s, seen, seen->keeper, GLUI_START_DO_MAP_KEEPER, GLUI_START_KEEPER_SHOW);
}

static int on_keeper_show(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    return await_shown(s, seen, seen->keeper, GLUI_START_DO_MAP_KEEPER, GLUI_START_DONE,
                       GLUI_START_DO_STACK_KEEPER_BELOW);
}

static int on_done(GLUI_StartFocus *, const GLUI_StartSeen *) { return 0; }

/* Each phase's step and its pace, by GLUI_START_* */
struct StartPhase {
    int (*step)(GLUI_StartFocus *s, const GLUI_StartSeen *seen);
    int wait_ms;
};
static const StartPhase GLUI_START_PHASES[] = {
    {on_manage, GLUI_START_POLL_MS},          {on_withdraw, GLUI_START_POLL_MS},
    {on_show, GLUI_START_POLL_MS},            {on_watch, GLUI_START_WATCH_POLL_MS},
    {on_confirm, GLUI_START_WATCH_POLL_MS},   {on_keeper_withdraw, GLUI_START_POLL_MS},
    {on_keeper_show, GLUI_START_POLL_MS},     {on_done, -1}};

GLUI_StartStep glui_start_focus_step(GLUI_StartFocus *s, const GLUI_StartSeen *seen)
{
    GLUI_StartStep out;
    out.actions = GLUI_START_PHASES[s->phase].step(s, seen);
    out.wait_ms = GLUI_START_PHASES[s->phase].wait_ms;
    return out;
}

bool glui_start_focus_appearing(const GLUI_StartFocus *s) { return s->phase < GLUI_START_WATCH; }

bool glui_start_focus_done(const GLUI_StartFocus *s) { return s->phase == GLUI_START_DONE; }
