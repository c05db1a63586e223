/*
 * A panel window's records, one per job, and the table of every panel window,
 * with what the window layer's files call of each other. For glui/window/'s
 * GLUT files only.
 */
#ifndef GLUI_PANEL_WINDOW_H
#define GLUI_PANEL_WINDOW_H

#include "glui_damage.h"
#include "glui_dpi.h"
#include "glui_draw.h"
#include "glui_keys.h"
#include "glui_start_focus.h"

class GLUI;
class GLUI_Control;
struct ImGuiContext;

/* Counts */
enum { GLUI_MAX_WINDOWS = 8 };
/* Drawing pace */
static const double GLUI_LIVE_PERIOD = 1.0 / 30.0; /* seconds between frames for live values */

/* When a panel draws: at once after input and for the frames that settle it,
 * at most once a GLUI_LIVE_PERIOD for synced live values */
struct PanelPacing {
    int settle;          /* frames still to draw after input */
    bool live_pending;   /* a synced value waits for its slot */
    double last_frame;   /* monotonic seconds when the last frame was drawn */
    double last_pass;    /* monotonic seconds of the last widget pass, drawn or not */
    bool answer_owed;    /* input changed the panel since it was last drawn */
};

/* What the next frame redraws: the whole window, or only the damaged rect
 * copied to the screen when that is safe */
struct PanelRedraw {
    GLUI_Damage damage;  /* live values changed since the last frame */
    bool full;           /* the next frame must draw the whole window */
    bool unobscured;     /* wholly visible: no expose can come, partial frames are safe */
    int margin;          /* GLUI_DAMAGE_MARGIN at the display's DPI scale, pixels */
    bool can_copy;       /* a rect can be copied to the screen: else every frame is whole */
};

/* The pointer over the panel, placed by the last frame's rects */
struct PanelPointer {
    const GLUI_Control *hover; /* control under the pointer */
    int hover_part;
    bool touched;        /* the user has clicked in the window or moved the pointer over it */
    bool seen;           /* where it came to rest in the window is known: the window may have
                            opened under it, which moves nothing */
    int rest_x, rest_y;
};

/* Where the window lies and how large: asked for, fitted to its controls at the
 * desktop's scale, kept on the screen */
struct PanelPlacement {
    int asked_x, asked_y; /* where the program asked for the window, screen pixels */
    bool placed;         /* the first fit has kept the window on the screen */
    GLUI_Fit fit;
};

/* Where the keys go, followed by the server's focus events on the window: as
 * they come the focused control shows, and as they go an edit ends */
struct PanelFocusWatch {
    bool keys_here; /* the window had the keys when last asked */
};

/* The panel's appearing without taking the focus from the program's other window.
 * Keys typed meanwhile into the panel go to the keeper, until the user turns to
 * the panel or it has appeared; on Xwayland, where the compositor gives the keeper
 * the keys only as its surface shows again after the last step, until the keeper
 * has them, for GLUI_FORWARD_AFTER_MS at most */
struct PanelStartUp {
    int keeper;          /* GLUT window that keeps the focus while the panel appears */
    GLUI_StartFocus machine; /* the steps, glui_start_focus.h */
    bool drawn;          /* the first frame is on the screen */
    bool forwarding;     /* the panel's keys go to the keeper */
};

/* One panel window: its GLUT and ImGui halves and each job's record */
struct PanelWindow {
    GLUI *glui;
    int window;          /* GLUT id */
    int lost_slot;       /* its slot for glui_x11_lost: whether another client destroyed it */
    ImGuiContext *ctx;
    GLUI_PanelState state; /* what its widget passes keep: the DPI scale the context was
                              made for, the spinner button held */
    PanelPacing pacing;
    PanelRedraw redraw;
    PanelPointer pointer;
    PanelPlacement placement;
    PanelFocusWatch focus_watch;
    PanelStartUp start_up;
};

/* Every panel window, the program's idle function behind the toolkit's, and
 * the rest: while the main window cannot be seen no idle function is set, and
 * GLUT blocks on the X connection until an event comes or a timer is due */
struct PanelWindows {
    PanelWindow panel[GLUI_MAX_WINDOWS];
    int count;
    void (*idle)();
    int watched;  /* GLUT id of the main window whose visibility is watched */
    bool resting; /* the idle function is withheld */
};
extern PanelWindows g_windows;

/* The table (panel_windows.cpp): the panel of a GLUT window, or of a GLUI; null for none. */
PanelWindow *panel_of_window(int window);
PanelWindow *panel_of_glui(const GLUI *glui);

/* The GLUT callbacks (window.cpp): every one of the current window's, registered. */
void register_panel_callbacks();

/* Pacing and damage (frame_pacing.cpp): */
/* Input arrived: draw now and for the frames ImGui needs to settle. */
void redraw_after_input(PanelWindow *p);
/* From now on a control's change that its panel shows at once (its focus) redraws it. */
void listen_for_redraws();
/* After an input event's pass (changed: it changed the panel): drawn now, once
 * the events that came together are all taken. */
void answer_input(PanelWindow *p, bool changed);
/* ImGui's clock, for double clicks and held buttons: the time since p's last pass. */
void set_time_step(PanelWindow *p);
/* A frame of the current window, p's. */
void draw_panel(PanelWindow *p);

/* Placement (placement.cpp): the window's size w x h for controls of
 * content_w x content_h, within the work area, and the first time kept on the
 * screen. */
void fit_on_screen(PanelWindow *p, int content_w, int content_h, int *w, int *h);
/* Whether the current window, w x h, is within what GL draws; if not it is asked
 * back to no more than the screen, and draws nothing until then. */
bool within_bound(int w, int h);

/* The one way input reaches the widgets (window.cpp): a widget pass of its own
 * for the event already in ImGuiIO; key: the toolkit's key it pressed. */
void input_pass(PanelWindow *p, const GLUI_KeyPress *key);

/* The focus watch (focus_watch.cpp): */
/* p's focus events, and its keeper's (X window, 0 for none), are followed. */
void focus_watch_start(PanelWindow *p, unsigned long keeper);
/* Where p's keys go now, asked of the server: as they come the focused control
 * shows, as they go an edit under way commits. */
void follow_keys(PanelWindow *p);
/* The panel has the keys: the control that had the focus has it again, or the
 * first one, ring drawn and field edited before any key comes. */
void keys_arrive(PanelWindow *p);
/* A field being edited commits, as Tab would, and the panel draws it. */
void panel_end_editing(PanelWindow *p);

/* The desktop's settings (desktop_settings.cpp): */
/* The panels' scale: the XSETTINGS manager's Xft/DPI over the Xft.dpi resource. */
float desktop_scale();
/* A context for p's window at scale, with both backends, current. */
void make_context(PanelWindow *p, float scale, int w, int h);
/* The XSETTINGS reader's settings, first and each change: every panel follows. */
void on_settings_changed(const GLUI_DesktopSettings &settings);

/* The start-up focus (start_focus_loop.cpp): p appears without taking the
 * focus from keeper (a GLUT window, 0 for none); its steps run at once until
 * it shows, then on timers. */
void start_focus_run(PanelWindow *p, int keeper);
/* From the panel's creation, before anything reads the connection: its keys go
 * to the keeper's X window (0 for none) while it appears. */
void start_focus_forward(PanelWindow *p, unsigned long keeper);
/* Whether the panel's keys still go to the keeper, as the focus moves. */
void follow_forwarding(PanelWindow *p);
/* The user turned to the panel: a click, or the pointer moved over it. */
void touch(PanelWindow *p);

#endif
