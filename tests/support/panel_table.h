/*
 * The program's panel as its user sees it, written once for every test that
 * knows it: one row per control, in the order build_panel() adds them (depth
 * first). The headless tests compare the control tree with it row by row;
 * they and the display tests take the Tab order and the fields from it, so a
 * new control is one row here and nothing else in the tests.
 *
 * Tab visits every enabled checkbox, spinner, edit field and button and each
 * radio group once, in this order (the toolkit's focus chain; the headless
 * keys test checks it against the program).
 */
#ifndef TESTS_SUPPORT_PANEL_TABLE_H
#define TESTS_SUPPORT_PANEL_TABLE_H

#include "control_panel.h"
#include "glui.h"
#include "scene_params.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* Bound field of a row: its offset in SceneParams, or PANEL_NO_FIELD */
const size_t PANEL_NO_FIELD = SIZE_MAX;
#define PANEL_FIELD(member) offsetof(SceneParams, member)

/* Name of a label-less radio group, as the probe driver reports it */
const char *const PANEL_RADIOGROUP = "<radiogroup>";

/* One control as built */
struct PanelRow {
    GLUI_Kind kind;
    const char *label;
    const char *parent; /* label of the container; "" for the top level, or a radio button */
    size_t field;       /* PANEL_FIELD(member) or PANEL_NO_FIELD */
    int data_type, id;
    double low, high; /* spinner limits */
    bool enabled;
    int width;
    int align;
};

inline const std::vector<PanelRow> &panel_rows()
{
    const int L = GLUI_ALIGN_LEFT, R = GLUI_ALIGN_RIGHT;
    const int NONE = GLUI_DATA_NONE, INT = GLUI_DATA_INT, FLT = GLUI_DATA_FLOAT;
    const size_t NO = PANEL_NO_FIELD;
    static const std::vector<PanelRow> rows = {
        {GLUI_KIND_STATICTEXT, "GLUI Example 3", "", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_PANEL, "Object", "", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_PANEL, "Type", "Object", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_RADIOGROUP, "", "Type", PANEL_FIELD(object_type), INT, CTRL_ID_TYPE, 0, 0, true, 0, L},
        {GLUI_KIND_RADIOBUTTON, "Points", "", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_RADIOBUTTON, "Line", "", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_RADIOBUTTON, "Cubes", "", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_RADIOBUTTON, "Spheres", "", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_CHECKBOX, "Wireframe", "Object", PANEL_FIELD(wireframe), INT, CTRL_ID_TOGGLE, 0, 0, true, 0, L},
        {GLUI_KIND_CHECKBOX, "Trails", "Object", PANEL_FIELD(trails), INT, CTRL_ID_TOGGLE, 0, 0, true, 0, L},
        {GLUI_KIND_CHECKBOX, "Paused", "Object", PANEL_FIELD(paused), INT, CTRL_ID_TOGGLE, 0, 0, true, 0, L},
        {GLUI_KIND_CHECKBOX, "Reverse direction", "Object", PANEL_FIELD(reverse), INT, CTRL_ID_REVERSE, 0, 0, true,
         0, L},
        {GLUI_KIND_CHECKBOX, "Double-ended", "Object", PANEL_FIELD(double_ended), INT, CTRL_ID_REVERSE, 0, 0, true,
         0, L},
        {GLUI_KIND_SPINNER, "Length:", "Object", PANEL_FIELD(length), INT, -1, 2, 10000, true, 0, R},
        {GLUI_KIND_SPINNER, "Scale:", "Object", PANEL_FIELD(scale), FLT, -1, 0.2f, 20.0f, true, 0, R},
        {GLUI_KIND_SPINNER, "Extrusion:", "Object", PANEL_FIELD(extrusion), FLT, -1, 0.0f, 0.005f, true, 0, R},
        {GLUI_KIND_SPINNER, "Piece Size:", "Object", PANEL_FIELD(piece_size), FLT, -1, 0.0f, 0.01f, true, 0, R},
        {GLUI_KIND_SPINNER, "Speed:", "Object", PANEL_FIELD(speed), FLT, -1, 0.0f, 10.0f, true, 0, R},
        {GLUI_KIND_SEPARATOR, "", "Object", NO, NONE, -1, 0, 0, true, 0, L},
        {GLUI_KIND_EDITTEXT, "Seed:", "Object", PANEL_FIELD(seed), FLT, CTRL_ID_SEED, 0, 0, true, 150, L},
        {GLUI_KIND_EDITTEXT, "Reciprocal of seed:", "Object", PANEL_FIELD(seed_reciprocal), FLT, CTRL_ID_RECIPROCAL,
         0, 0, true, 150, L},
        {GLUI_KIND_EDITTEXT, "Count:", "", PANEL_FIELD(tick_count), INT, -1, 0, 0, false, 0, L},
        {GLUI_KIND_BUTTON, "Quit", "", NO, NONE, 0, 0, 0, true, 0, L},
    };
    return rows;
}

/* A spinner or an edit field: a control that holds text */
inline bool panel_is_field(const PanelRow &r) { return r.kind == GLUI_KIND_SPINNER || r.kind == GLUI_KIND_EDITTEXT; }

/* A stop of the Tab order */
inline bool panel_is_tab_stop(const PanelRow &r)
{
    return r.enabled && (r.kind == GLUI_KIND_RADIOGROUP || r.kind == GLUI_KIND_CHECKBOX || r.kind == GLUI_KIND_BUTTON ||
                         panel_is_field(r));
}

/* How a test names a row: its label, PANEL_RADIOGROUP for the radio group */
inline std::string panel_name(const PanelRow &r)
{
    return r.kind == GLUI_KIND_RADIOGROUP && !*r.label ? PANEL_RADIOGROUP : r.label;
}

/* Names of the Tab stops in the order Tab visits them */
inline std::vector<std::string> panel_tab_order()
{
    std::vector<std::string> out;
    for (const PanelRow &r : panel_rows())
        if (panel_is_tab_stop(r))
            out.push_back(panel_name(r));
    return out;
}

/* Labels of the fields, top to bottom, enabled ones alone unless all */
inline std::vector<const char *> panel_fields(bool all = false)
{
    std::vector<const char *> out;
    for (const PanelRow &r : panel_rows())
        if (panel_is_field(r) && (all || r.enabled))
            out.push_back(r.label);
    return out;
}

/* Place of name in the Tab order from 0; -1 for none (no focus, or not a stop) */
inline int panel_tab_position(const std::string &name)
{
    const std::vector<std::string> order = panel_tab_order();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == name)
            return static_cast<int>(i);
    return -1;
}

/* Presses of Tab (Shift+Tab when backwards) that take the focus from the stop named from
 * ("" or any non-stop: no focus) to the one named to; -1 if to is no stop. Tab goes round. */
inline int panel_tab_presses(const std::string &from, const std::string &to, bool backwards = false)
{
    const int n = static_cast<int>(panel_tab_order().size());
    const int a = panel_tab_position(from), b = panel_tab_position(to);
    if (b < 0)
        return -1;
    if (a < 0)
        return backwards ? n - b : b + 1;
    return backwards ? (a - b + n) % n : (b - a + n) % n;
}

#endif
