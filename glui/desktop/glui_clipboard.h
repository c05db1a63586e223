/*
 * The X selections (CLIPBOARD and PRIMARY) for the panel's fields, through
 * XCB on a connection of the toolkit's own to the panel's display: GLUT
 * reads the panel's connection and drops the selection events it does not
 * know, so the requests other programs send us would be lost there.
 */
#ifndef GLUI_GLUI_CLIPBOARD_H
#define GLUI_GLUI_CLIPBOARD_H

#include "glui_selection.h"

/* Longest wait for another program to hand over a selection, milliseconds */
enum { GLUI_PASTE_WAIT_MS = 250 };

/* The X selections of the named display (as DISPLAY names it), as the table
 * that makes them the fields' clipboard; null without a name. program_window
 * is one of the program's windows there: requests that would write onto any
 * window of its connection are refused. */
const GLUI_Clipboard *glui_clipboard_start(const char *display_name, unsigned long program_window);

#endif
