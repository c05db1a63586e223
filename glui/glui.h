/*
 * A compact control-panel toolkit: panel windows of labelled controls bound
 * to live variables, drawn with Dear ImGui in their own GLUT windows.
 *
 * Here: the interface the program builds its panel with (GLUI_Master, GLUI's
 * add_* functions, sync_live), a read-only view of the control tree, the
 * user_* entry points through which the drawing layer applies an edit (and
 * the tests drive the controls), and for the tests' drivers glui_find_control
 * and glui_panel_settled.
 * Every control is created by a GLUI window's add_* functions and lives until
 * the process ends.
 */
#ifndef GLUI_GLUI_H
#define GLUI_GLUI_H

#include <memory>
#include <string>
#include <vector>

/* The toolkit's own version, as get_version() reports it. */
#define GLUI_VERSION 1.00f

/* Panel frames */
enum { GLUI_PANEL_NONE = 0, GLUI_PANEL_EMBOSSED = 1, GLUI_PANEL_RAISED = 2 };

/* Value types of spinners and edit fields */
enum { GLUI_SPINNER_INT = 1, GLUI_SPINNER_FLOAT = 2 };
enum { GLUI_EDITTEXT_INT = 1, GLUI_EDITTEXT_FLOAT = 2 };

/* Limit handling */
enum { GLUI_LIMIT_NONE = 0, GLUI_LIMIT_CLAMP = 1 };

/* Alignment of a control in its column */
enum { GLUI_ALIGN_CENTER = 1, GLUI_ALIGN_RIGHT = 2, GLUI_ALIGN_LEFT = 3 };

/* Type of a control's bound variable: none, 32-bit int or float */
enum { GLUI_DATA_NONE = 0, GLUI_DATA_INT = 1, GLUI_DATA_FLOAT = 2 };

/* Parts of a control whose screen rectangle is recorded when it is drawn */
enum {
    GLUI_PART_MAIN = 0, /* the field, box, button or frame the user aims at */
    GLUI_PART_DOWN = 1, /* a spinner's decrement button */
    GLUI_PART_UP = 2,   /* a spinner's increment button */
    GLUI_PART_LABEL = 3, /* the label drawn left of a field */
    GLUI_PART_COUNT = 4
};

/* Room for a field's text, terminator included */
enum { GLUI_TEXT_MAX = 64 };

/* Called after a user edit has written the bound variable; gets the control's id. */
typedef void (*GLUI_Update_CB)(int id);

class GLUI;
struct GLUI_Edit;
struct GLUI_Range;

/* Kinds of control, for walking the tree. */
enum GLUI_Kind {
    GLUI_KIND_ROOT,
    GLUI_KIND_STATICTEXT,
    GLUI_KIND_PANEL,
    GLUI_KIND_RADIOGROUP,
    GLUI_KIND_RADIOBUTTON,
    GLUI_KIND_CHECKBOX,
    GLUI_KIND_SPINNER,
    GLUI_KIND_SEPARATOR,
    GLUI_KIND_EDITTEXT,
    GLUI_KIND_BUTTON,
    GLUI_KIND_COUNT /* size of tables indexed by kind */
};

class GLUI_Control {
public:
    virtual ~GLUI_Control();

    void disable();
    void enable();
    void set_alignment(int align);
    /* Width of the control's field (or button) in pixels; 0 keeps the default. */
    void set_w(int w);

    /* Read-only view of the control, for layout and tests. */
    GLUI_Kind kind() const;
    const std::string &label() const;
    int id() const;
    bool enabled() const;
    GLUI_Control *parent() const;
    const std::vector<GLUI_Control *> &children() const;

    bool is_field() const;     /* spinner or edit field: a number shown as text */
    bool is_container() const; /* root, panel or radio group: holds other controls */

    GLUI *glui() const;
    /* Enabled, and so is every container above it: user input is taken. */
    bool active() const;
    void *live() const;     /* bound variable, or null */
    int data_type() const;  /* GLUI_DATA_* */
    GLUI_Update_CB callback() const;
    int alignment() const;  /* GLUI_ALIGN_* */
    int width() const;      /* set_w value, 0 for the default */
    int panel_type() const; /* GLUI_PANEL_*, for panels */
    int limit_type() const; /* GLUI_LIMIT_*, for spinners */
    double limit_low() const;
    double limit_high() const;
    int index() const;      /* a radio button's number in its group, from 0 */
    /* The value the control shows: what it last wrote or synced. */
    int shown_int() const;
    float shown_float() const;
    /* A field's text: the shown value, or the user's text while editing. */
    const char *text() const;

    /* User edits, as the drawing layer reports them. Each writes the bound
     * variable, then calls the callback with the id, then asks the main
     * graphics window for a redisplay. All return false and do nothing when
     * the control is not active() or the edit does not apply. */
    bool user_click();                      /* checkbox toggles, radio button selects, button presses */
    bool user_set_int(int v);               /* checkbox, radio group (button number), int or float fields */
    bool user_set_float(float v);           /* spinner or edit field; clamped to a spinner's limits */
    bool user_step(int steps, bool fast);   /* spinner: steps of glui_spin_step, tenfold with fast */
    /* field: text as typed into it (a decimal comma is the point), parsed, clamped and
     * stored; bad text is refused whole and restores the shown value. Set while the
     * field is being edited, a value or text replaces the text being edited, all
     * selected, and the edit goes on; refused, it leaves that edit alone. */
    bool user_commit_text(const char *text);
    /* Field leaves editing; commits when enter was pressed or the text was changed. */
    bool user_end_edit(bool enter);
    /* Field: the typed text gives way to the shown value again (Escape); editing goes on. */
    bool user_cancel_edit();
    /* A field's range (glui_range.h): its limits, what it can hold, its steps; null for other kinds. */
    const GLUI_Range *range() const;

    /* A field is being edited: text() is what the user typed so far. */
    bool editing() const;
    /* Where part (GLUI_PART_*) was drawn in the last frame, window pixels; false before. */
    bool rect(int part, int *x, int *y, int *w, int *h) const;

protected:
    friend class GLUI;
    /* The toolkit's own bookkeeping (glui_internal.h) */
    friend GLUI_Edit *glui_edit(GLUI_Control *c);
    friend void glui_set_rect(GLUI_Control *c, int part, int x, int y, int w, int h);
    GLUI_Control();
    bool sync();            /* takes the bound variable's value if it changed */
    void show_value();      /* formats the shown value into the field's text */
    /* Numbers pass through one path for both data types: a double holds every int exactly. */
    double shown_value() const;
    void put(double v);           /* bound variable and shown value, by data type; no callback */
    void store(double v);         /* put, then notify: a user edit */
    bool set_field(double v);     /* a field's user edit: clamp and store */
    bool commit_text(const char *text, bool ends_edit); /* user_commit_text, or the end of an edit */
    void follow_commit();         /* an edit under way takes the value just stored */
    void notify();                /* callback, then main-window redisplay */
    void apply_limits(double low, double high, int limit_type);

    GLUI_Kind kind_ = GLUI_KIND_ROOT;
    std::string label_;
    int id_ = -1;
    bool enabled_ = true;
    GLUI_Control *parent_ = nullptr;
    std::vector<GLUI_Control *> children_;
    GLUI *glui_ = nullptr;
    void *live_ = nullptr;
    int data_type_ = GLUI_DATA_NONE;
    GLUI_Update_CB callback_ = nullptr;
    int alignment_ = GLUI_ALIGN_LEFT;
    int width_ = 0;
    int panel_type_ = GLUI_PANEL_NONE;
    int index_ = -1;
    int shown_int_ = 0;
    float shown_float_ = 0.0f;
    std::unique_ptr<GLUI_Edit> edit_; /* a field's text, shown and typed; null for other kinds */
    std::unique_ptr<GLUI_Range> range_; /* a field's limits and steps; null for other kinds */
    bool has_rect_[GLUI_PART_COUNT] = {};
    int rect_[GLUI_PART_COUNT][4] = {};
};

class GLUI_Panel : public GLUI_Control {};
class GLUI_RadioGroup : public GLUI_Control {};
class GLUI_Checkbox : public GLUI_Control {};
class GLUI_StaticText : public GLUI_Control {};
class GLUI_Separator : public GLUI_Control {};
class GLUI_Button : public GLUI_Control {};

class GLUI_Spinner : public GLUI_Control {
public:
    void set_int_limits(int low, int high, int limit_type = GLUI_LIMIT_CLAMP);
    void set_float_limits(float low, float high, int limit_type = GLUI_LIMIT_CLAMP);
};

class GLUI_EditText : public GLUI_Control {};

class GLUI {
public:
    GLUI_StaticText *add_statictext(const char *text);
    GLUI_Panel *add_panel(const char *name, int type = GLUI_PANEL_EMBOSSED);
    GLUI_Panel *add_panel_to_panel(GLUI_Panel *parent, const char *name,
                                   int type = GLUI_PANEL_EMBOSSED);
    GLUI_RadioGroup *add_radiogroup_to_panel(GLUI_Panel *parent, int *live, int id = -1,
                                             GLUI_Update_CB cb = nullptr);
    GLUI_Control *add_radiobutton_to_group(GLUI_RadioGroup *group, const char *name);
    GLUI_Checkbox *add_checkbox_to_panel(GLUI_Panel *parent, const char *name, int *live,
                                         int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_Spinner *add_spinner_to_panel(GLUI_Panel *parent, const char *name, int data_type,
                                       void *live, int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_Separator *add_separator_to_panel(GLUI_Panel *parent);
    GLUI_EditText *add_edittext_to_panel(GLUI_Panel *parent, const char *name, int data_type,
                                         void *live, int id = -1, GLUI_Update_CB cb = nullptr);
    GLUI_EditText *add_edittext(const char *name, int data_type, void *live, int id = -1,
                                GLUI_Update_CB cb = nullptr);
    GLUI_Button *add_button(const char *name, int id = -1, GLUI_Update_CB cb = nullptr);

    void set_main_gfx_window(int window_id);
    /* Shows every bound variable that changed since its control last showed it. */
    void sync_live();

    /* The root of this window's control tree (kind GLUI_KIND_ROOT). */
    GLUI_Control *root();
    int get_glut_window_id() const;

    const std::string &name() const;
    int main_gfx_window() const;
    /* Asks the window layer to draw the panel again at once (input, layout). */
    void request_redisplay();

private:
    friend class GLUI_Master_Object;
    GLUI();
    template <class T> T *add(GLUI_Control *parent, GLUI_Kind kind, const char *label);
    template <class T>
    T *add_field(GLUI_Control *parent, GLUI_Kind kind, const char *label, bool is_int, void *live, int id,
                 GLUI_Update_CB cb);
    static void bind(GLUI_Control *c, int data_type, void *live, int id, GLUI_Update_CB cb);
    bool sync_tree(GLUI_Control *c);

    GLUI_Control root_;
    std::string name_;
    int window_id_ = 0;
    int main_window_ = 0;
    GLUI *next_ = nullptr; /* the toolkit keeps every panel reachable until exit */
};

/* Whether the panel's window is at rest: fitted to its controls and drawn
 * whole since, with no input left to settle, and no longer watching whether a
 * window manager gave it the focus at start-up. From then on only live values
 * redraw it, each within its own control's rect. Defined by the window layer. */
bool glui_panel_settled(const GLUI *glui);

class GLUI_Master_Object {
public:
    /* glutInit, with errors about windows another client owns passed over while
     * freeglut reads the window manager's hints (a stale check window left by a
     * window manager that crashed must not end the program). */
    void init_glut(int *argc, char **argv);
    GLUI *create_glui(const char *name, int flags = 0, int x = -1, int y = -1);
    /* GLUT's idle runs the toolkit's own idle work, then f. While the main graphics
     * window is minimised or unmapped that work waits a little for X events first,
     * so a hidden program rests instead of spinning. */
    void set_glutIdleFunc(void (*f)());
    /* WM_CLASS (instance, class) for the current GLUT window, the program's own
     * just created, and for every panel window created afterwards. */
    void set_window_class(const char *instance, const char *class_name);
    float get_version() const { return GLUI_VERSION; }
};

extern GLUI_Master_Object GLUI_Master;

/* First control in the tree (depth first, in the order added) with this label. */
GLUI_Control *glui_find_control(GLUI *glui, const char *label);

#endif
