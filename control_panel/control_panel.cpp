/*
 * Builds a GLUI window whose controls are bound by pointer to fields of the global scene, so an
 * edit lands there without copying code. build_panel stores the window in panel before calling the
 * two add helpers, which use that pointer. Edits that need further work arrive in on_control by
 * id, while sync_panel carries values the other way, from fields to controls.
 */
#include "control_panel.h"

#include "scene_params.h"

#include <cstdlib>

GLUI *panel = nullptr;

/* One row of the panel's checkbox table: label, bound field, control id */
struct CheckboxRow {
    const char *label;
    int *field;
    int id;
};

static void add_checkboxes(GLUI_Panel *parent)
{
    const CheckboxRow checkboxes[] = {
        {"Wireframe", &scene.wireframe, CTRL_ID_TOGGLE},
        {"Trails", &scene.trails, CTRL_ID_TOGGLE},
        {"Paused", &scene.paused, CTRL_ID_TOGGLE},
        {"Reverse direction", &scene.reverse, CTRL_ID_REVERSE},
        {"Double-ended", &scene.double_ended, CTRL_ID_REVERSE},
    };
    for (const CheckboxRow &c : checkboxes)
        panel->add_checkbox_to_panel(parent, c.label, c.field, c.id, on_control);
}

/* One row of the panel's spinner table: label, value type, bound field, limits */
struct SpinnerRow {
    const char *label;
    int data_type;
    // Untyped, so nothing checks it against data_type: an int for GLUI_SPINNER_INT, a float for
    // GLUI_SPINNER_FLOAT.
    void *field;
    float low, high;
};

static void add_spinners(GLUI_Panel *parent)
{
    const SpinnerRow spinners[] = {
        {"Length:", GLUI_SPINNER_INT, &scene.length, 2, 10000},
        {"Scale:", GLUI_SPINNER_FLOAT, &scene.scale, 0.2f, 20.0f},
        {"Extrusion:", GLUI_SPINNER_FLOAT, &scene.extrusion, 0.0f, 0.005f},
        {"Piece Size:", GLUI_SPINNER_FLOAT, &scene.piece_size, 0.0f, 0.01f},
        {"Speed:", GLUI_SPINNER_FLOAT, &scene.speed, 0.0f, 10.0f},
    };
    for (const SpinnerRow &s : spinners) {
        // Id -1 and no callback: an edit only writes the field and never reaches on_control.
        GLUI_Spinner *spinner = panel->add_spinner_to_panel(parent, s.label, s.data_type, s.field, -1);
        if (s.data_type == GLUI_SPINNER_INT)
            spinner->set_int_limits(static_cast<int>(s.low), static_cast<int>(s.high), GLUI_LIMIT_CLAMP);
        else
            spinner->set_float_limits(s.low, s.high, GLUI_LIMIT_CLAMP);
        spinner->set_alignment(GLUI_ALIGN_RIGHT);
    }
}

void build_panel(int main_window)
{
    panel = GLUI_Master.create_glui("GLUI", 0, 620, 50);
    panel->add_statictext("GLUI Example 3");

    GLUI_Panel *object_panel = panel->add_panel("Object", GLUI_PANEL_EMBOSSED);
    GLUI_Panel *type_panel = panel->add_panel_to_panel(object_panel, "Type", GLUI_PANEL_EMBOSSED);
    GLUI_RadioGroup *group =
        panel->add_radiogroup_to_panel(type_panel, &scene.object_type, CTRL_ID_TYPE, on_control);
    // Buttons are numbered from 0 in the order added, so choosing Cubes writes 2 to
    // scene.object_type; reordering the names changes what each one selects.
    for (const char *name : {"Points", "Line", "Cubes", "Spheres"})
        panel->add_radiobutton_to_group(group, name);

    add_checkboxes(object_panel);
    add_spinners(object_panel);
    panel->add_separator_to_panel(object_panel);

    panel->add_edittext_to_panel(object_panel, "Seed:", GLUI_EDITTEXT_FLOAT, &scene.seed,
                                 CTRL_ID_SEED, on_control)
        ->set_w(150);
    panel->add_edittext_to_panel(object_panel, "Reciprocal of seed:", GLUI_EDITTEXT_FLOAT,
                                 &scene.seed_reciprocal, CTRL_ID_RECIPROCAL, on_control)
        ->set_w(150);

    panel->add_edittext("Count:", GLUI_EDITTEXT_INT, &scene.tick_count, -1)->disable();
    // GLUI passes the button's id to its callback, so the 0 becomes the exit status.
    panel->add_button("Quit", 0, exit);
    panel->set_main_gfx_window(main_window);
}

void sync_panel()
{
    if (panel)
        panel->sync_live();
}

void on_control(int id)
{
    switch (id) {
    case CTRL_ID_SEED:
        apply_seed();
        break;
    case CTRL_ID_RECIPROCAL:
        apply_reciprocal();
        break;
    // Runs on ticking and unticking alike, for either box, so ticking both calls flip_direction
    // twice.
    case CTRL_ID_REVERSE:
        flip_direction();
        break;
    default:
        break; /* toggles and the type take effect at the next walk pass */
    }
}
