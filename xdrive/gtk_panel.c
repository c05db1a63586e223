/*
 * The program's control panel written as a GTK 3 developer would, for the
 * screen reader tests and benchmark to hold the program against: the same
 * controls in the same order with the same labels, limits and steps, each
 * drawn label a GtkLabel tied to its control (mnemonic widget, so the
 * control is labelled by it and Orca reads "Length: spin button 1000"),
 * and a second window standing for the viewer, so that the application has
 * two frames as the program has.
 *
 * Stdout says "ready" once both windows are shown and the panel presented.
 */
#include "gtk_panel.h"

#include <gtk/gtk.h>

#include <stdio.h>

/* One spin button: label, limits, step at the program's default value, digits shown */
struct SpinRow {
    const char *label;
    double low, high, value, step;
    guint digits;
};

static const struct SpinRow SPIN_ROWS[] = {
    {"Length:", 2, 10000, 1000, 100, 0},
    {"Scale:", 0.2, 20, 1, 0.1, 1},
    {"Extrusion:", 0, 0.005, 0.0002, 0.00001, 5},
    {"Piece Size:", 0, 0.01, 0.0025, 0.0001, 4},
    {"Speed:", 0, 10, 0.3, 0.01, 2},
};

/* One check button: label and whether it starts ticked */
struct CheckRow {
    const char *label;
    gboolean active;
};

static const struct CheckRow CHECK_ROWS[] = {
    {"Wireframe", TRUE}, {"Trails", FALSE}, {"Paused", FALSE}, {"Reverse direction", FALSE}, {"Double-ended", TRUE},
};

static const char *const RADIO_ROWS[] = {"Points", "Line", "Cubes", "Spheres"};
#define GTK_PANEL_RADIO_ACTIVE 1 /* Line */

/* One entry: label, text, whether the user may edit it */
struct EntryRow {
    const char *label;
    const char *text;
    gboolean editable;
};

static const struct EntryRow SEED_ROWS[] = {
    {"Seed:", "0.11", TRUE},
    {"Reciprocal of seed:", "9.090909", TRUE},
};
static const struct EntryRow COUNT_ROW = {"Count:", "0", FALSE};

/* A label at the left of column 0 and its control in column 1 of grid, row row. */
static void add_labelled(GtkGrid *grid, int row, const char *text, GtkWidget *control, gfloat xalign)
{
    GtkWidget *label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), xalign);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), control);
    gtk_widget_set_hexpand(control, TRUE);
    gtk_grid_attach(grid, label, 0, row, 1, 1);
    gtk_grid_attach(grid, control, 1, row, 1, 1);
}

static GtkWidget *entry_for(const struct EntryRow *row)
{
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), row->text);
    gtk_editable_set_editable(GTK_EDITABLE(entry), row->editable);
    /* like the program's Count, a read-only field outside the Tab order */
    gtk_widget_set_can_focus(entry, row->editable);
    return entry;
}

static GtkWidget *framed(const char *title, GtkWidget *child)
{
    GtkWidget *frame = gtk_frame_new(title);
    gtk_container_set_border_width(GTK_CONTAINER(child), 4);
    gtk_container_add(GTK_CONTAINER(frame), child);
    return frame;
}

static GtkWidget *type_group(void)
{
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget *first = NULL;
    for (size_t i = 0; i < G_N_ELEMENTS(RADIO_ROWS); ++i) {
        GtkWidget *b = first ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(first), RADIO_ROWS[i])
                             : gtk_radio_button_new_with_label(NULL, RADIO_ROWS[i]);
        if (!first)
            first = b;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), i == GTK_PANEL_RADIO_ACTIVE);
        gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
    }
    return framed("Type", box);
}

static GtkWidget *object_frame(void)
{
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_box_pack_start(GTK_BOX(box), type_group(), FALSE, FALSE, 0);
    for (size_t i = 0; i < G_N_ELEMENTS(CHECK_ROWS); ++i) {
        GtkWidget *c = gtk_check_button_new_with_label(CHECK_ROWS[i].label);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c), CHECK_ROWS[i].active);
        gtk_box_pack_start(GTK_BOX(box), c, FALSE, FALSE, 0);
    }

    GtkWidget *spins = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(spins), 6);
    for (size_t i = 0; i < G_N_ELEMENTS(SPIN_ROWS); ++i) {
        const struct SpinRow *r = &SPIN_ROWS[i];
        GtkWidget *s = gtk_spin_button_new_with_range(r->low, r->high, r->step);
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(s), r->digits);
        gtk_spin_button_set_increments(GTK_SPIN_BUTTON(s), r->step, r->step * 10); /* Page Up: ten steps */
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(s), r->value);
        add_labelled(GTK_GRID(spins), (int)i, r->label, s, 1.0f);
    }
    gtk_box_pack_start(GTK_BOX(box), spins, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 2);

    GtkWidget *seeds = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(seeds), 6);
    for (size_t i = 0; i < G_N_ELEMENTS(SEED_ROWS); ++i)
        add_labelled(GTK_GRID(seeds), (int)i, SEED_ROWS[i].label, entry_for(&SEED_ROWS[i]), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), seeds, FALSE, FALSE, 0);
    return framed("Object", box);
}

static GtkWidget *panel_window(void)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), GTK_PANEL_TITLE);
    gtk_window_move(GTK_WINDOW(window), 620, 50);
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(box), 4);
    GtkWidget *title = gtk_label_new("GLUI Example 3");
    gtk_label_set_xalign(GTK_LABEL(title), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), object_frame(), FALSE, FALSE, 0);

    GtkWidget *count = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(count), 6);
    add_labelled(GTK_GRID(count), 0, COUNT_ROW.label, entry_for(&COUNT_ROW), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), count, FALSE, FALSE, 0);

    GtkWidget *quit = gtk_button_new_with_label("Quit");
    gtk_widget_set_halign(quit, GTK_ALIGN_START);
    g_signal_connect(quit, "clicked", G_CALLBACK(gtk_main_quit), NULL);
    gtk_box_pack_start(GTK_BOX(box), quit, FALSE, FALSE, 0);

    gtk_container_add(GTK_CONTAINER(window), box);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    return window;
}

static GtkWidget *viewer_window(void)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), GTK_PANEL_VIEWER_TITLE);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 600);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_container_add(GTK_CONTAINER(window), gtk_drawing_area_new());
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    return window;
}

static gboolean announce_ready(gpointer unused)
{
    (void)unused;
    printf("ready\n");
    fflush(stdout);
    return G_SOURCE_REMOVE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    gtk_widget_show_all(viewer_window());
    GtkWidget *panel = panel_window();
    gtk_widget_show_all(panel);
    gtk_window_present(GTK_WINDOW(panel));
    g_idle_add(announce_ready, NULL);
    gtk_main();
    return 0;
}
