/*
 * The panels' side of the accessible tree, on the program's thread: the rows
 * of the application, its windows and their controls, made once and
 * published into the shared record (glui_a11y_snapshot.h), and republished
 * from the controls layer's change listener whenever a control changes, with
 * the events that tell the bus (none for a disabled field, which is a display:
 * Count ticks every frame). Writes asked for on the bus are applied here as a
 * user's edits. No GLUT, no X: the window layer hands in what it knows of the
 * windows.
 */
#ifndef GLUI_GLUI_A11Y_PUBLISH_H
#define GLUI_GLUI_A11Y_PUBLISH_H

#include "glui.h"

#include <string>

/* A window of the tree: its panel (null for the program's own window) and title */
struct A11yFrameSpec {
    GLUI *glui;
    std::string title;
};

/* Rows for the application named app_name, its frames in order and each
 * panel's controls, published; from then on every change of a control is. */
void a11y_publish_tree(const std::string &app_name, const A11yFrameSpec *frames, int count);

/* Frame number frame (in the order given) now: its inside on the screen
 * (rect null: not known), the window manager's frame around it (left, right,
 * top, bottom; null: none) and whether it is the active window. */
void a11y_publish_frame(int frame, const int *rect, const int *border, bool active);

/* The writes asked for on the bus so far, applied in order as a user's edits:
 * same limits, callback and redraw. */
void a11y_apply_writes();

/* The row of control c, -1 for none (tests). */
int a11y_row_of(const GLUI_Control *c);

#endif
