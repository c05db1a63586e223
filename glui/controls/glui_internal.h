/*
 * What only the toolkit (glui/) and its tests reach in a control: a field's
 * text record and the rects its drawing leaves. The program includes glui.h
 * alone.
 */
#ifndef GLUI_GLUI_INTERNAL_H
#define GLUI_GLUI_INTERNAL_H

#include "glui.h"
#include "glui_edit.h"

/* A field's text record; null for controls that are not fields. */
GLUI_Edit *glui_edit(GLUI_Control *c);
/* Where part (GLUI_PART_*) of c was drawn, window pixels; read back by GLUI_Control::rect. */
void glui_set_rect(GLUI_Control *c, int part, int x, int y, int w, int h);

#endif
