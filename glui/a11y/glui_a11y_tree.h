/*
 * What the accessibility files share: the ATK objects that stand for the
 * application, its windows and its controls, and the tree that holds them
 * with what the bus was last told of each. For glui/'s a11y_*.cpp only.
 */
#ifndef GLUI_GLUI_A11Y_TREE_H
#define GLUI_GLUI_A11Y_TREE_H

#include "glui_draw.h"

#include <atk/atk.h>

#include <string>
#include <vector>

/* The viewer and every panel window */
enum { A11Y_MAX_FRAMES = 9 };

/* What an accessible object stands for */
enum { OBJ_APP = 0, OBJ_FRAME = 1, OBJ_CONTROL = 2 };

/* The GObject types: each derives from its parent (a11y_tree.cpp) and adds
 * the interfaces a11y_interfaces.cpp gives it */
enum {
    TYPE_BASE = 0,    /* the application: a node of the tree only */
    TYPE_WIDGET = 1,  /* on the screen: Component */
    TYPE_FRAME = 2,   /* a window: Window */
    TYPE_ACTION = 3,  /* checkbox, radio button, button: Action */
    TYPE_SPIN = 4,    /* Action, Value, Text, EditableText */
    TYPE_ENTRY = 5,   /* Text, EditableText */
    TYPE_COUNT = 6
};

struct A11yObject {
    AtkObject parent;
    int what;              /* OBJ_* */
    int frame;             /* index in g_tree.frames for OBJ_FRAME */
    GLUI_Control *control; /* for OBJ_CONTROL */
};
struct A11yObjectClass {
    AtkObjectClass parent;
};

/* What the bridge was last told of a control */
struct A11yNode {
    GLUI_Control *control;
    A11yObject *obj;
    bool enabled;
    bool checked;
    double value;
    std::string text;
};

/* A window as a frame */
struct A11yFrame {
    GLUI *glui; /* its panel, null for the viewer */
    int window; /* GLUT id */
    int lost_slot; /* its window's slot for glui_x11_lost, -1 for the viewer's */
    A11yObject *obj;
    bool active;
};

/* The accessible objects, and what the bus was last told of them */
struct A11yTree {
    GType types[TYPE_COUNT];
    A11yObject *app;
    A11yFrame frames[A11Y_MAX_FRAMES];
    int frame_count;
    std::vector<A11yNode> nodes;
    A11yObject *focused;
    double checked_at; /* monotonic seconds of the last comparison */
};
extern A11yTree g_tree;

inline A11yObject *as_obj(gpointer p) { return reinterpret_cast<A11yObject *>(p); }

inline GLUI_Control *control_of(gpointer p)
{
    A11yObject *o = as_obj(p);
    return o->what == OBJ_CONTROL ? o->control : nullptr;
}

/* The tree (a11y_tree.cpp) */

/* The types and the objects, made once when the bridge starts: the
 * application named app_name, the viewer's frame, then each panel's. */
void a11y_register_types();
void a11y_build_tree(const std::string &app_name, GLUI *const *panels, const int *windows, const int *lost_slots,
                     int count);
/* A control's object, null for one not in the tree */
A11yObject *a11y_object_of(const GLUI_Control *c);
bool a11y_checked_now(const GLUI_Control *c);
double a11y_value_now(const GLUI_Control *c);
/* Whether X may be asked about the frame's window: a panel another client destroyed may not. */
bool a11y_frame_there(const A11yFrame &f);

/* The interfaces (a11y_interfaces.cpp) */

/* Adds to gtype the interfaces of type (TYPE_*). */
void a11y_add_interfaces(int type, GType gtype);
/* Runs the actions asked for over the bus since the last call. */
void a11y_run_pending();
/* Whether actions wait for a11y_run_pending(). */
bool a11y_actions_waiting();

#endif
