/*
 * The bus thread's side of the accessible tree: one ATK object per row of the
 * shared record (glui_a11y_snapshot.h), made when the bridge starts and kept
 * until exit. Every answer reads the row; nothing here reads a control, GLUT
 * or Xlib, and everything here runs on the bus thread. For glui/'s a11y_*.cpp
 * only.
 */
#ifndef GLUI_GLUI_A11Y_TREE_H
#define GLUI_GLUI_A11Y_TREE_H

#include "glui_a11y_snapshot.h"

#include <atk/atk.h>

/* The GObject types: each derives from its parent (a11y_tree.cpp) and adds
 * the interfaces a11y_interfaces.cpp gives it */
enum {
    TYPE_BASE = 0,    /* the application: a node of the tree only */
    TYPE_WIDGET = 1,  /* on the screen: Component */
    TYPE_FRAME = 2,   /* a window: Window */
    TYPE_ACTION = 3,  /* checkbox, radio button, button: Action */
    TYPE_SPIN = 4,    /* Action, Value, Text, EditableText */
    TYPE_ENTRY = 5,   /* Action, Text, EditableText */
    TYPE_LABEL = 6,   /* Text: what it says */
    TYPE_COUNT = 7
};

struct A11yObject {
    AtkObject parent;
    int row;
};
struct A11yObjectClass {
    AtkObjectClass parent;
};

inline A11yObject *as_obj(gpointer p) { return reinterpret_cast<A11yObject *>(p); }

/* The row an object stands for; its fixed part is read without the lock
 * (it never changes once the tree is built). */
inline int row_of(gpointer p) { return as_obj(p)->row; }
inline const A11yFixed &fixed_of(gpointer p) { return a11y_shared()->rows[static_cast<size_t>(row_of(p))].fixed; }
/* A copy of the object's live part, taken under the lock. */
A11yLive live_of(gpointer p);

/* The tree (a11y_tree.cpp) */

/* The types and one object per row, made once on the bus thread. */
void a11y_make_objects();
/* The object of a row, or null. */
AtkObject *a11y_object(int row);

/* The interfaces (a11y_interfaces.cpp) */

/* Adds to gtype the interfaces of type (TYPE_*). */
void a11y_add_interfaces(int type, GType gtype);

/* The bridge (a11y_bridge.cpp) */

/* A write asked for on the bus goes to the program's thread; false when it is
 * refused (too many wait, or no way to wake the program's thread). Under the
 * lock, which the caller holds. */
bool a11y_hand_over_locked(A11yShared *s, const A11yWrite &w);

#endif
