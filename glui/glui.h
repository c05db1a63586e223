/*
 * A compact control-panel toolkit: panel windows of labelled controls bound
 * to live variables, drawn with Dear ImGui in their own GLUT windows.
 *
 * Only the interface the viewer uses is here. Every control is created by a
 * GLUI window's add_* functions and lives until the process ends.
 */
#ifndef GLUI_GLUI_H
#define GLUI_GLUI_H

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

/* Called after a user edit has written the bound variable; gets the control's id. */
typedef void (*GLUI_Update_CB)(int id);

class GLUI;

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
    GLUI_KIND_BUTTON
};

class GLUI_Control {
public:
    virtual ~GLUI_Control() = default;

    void disable();
    void enable();
    void set_alignment(int align);
    void set_w(int w);

    /* Read-only view of the control, for layout and tests. */
    GLUI_Kind kind() const;
    const std::string &label() const;
    int id() const;
    bool enabled() const;
    GLUI_Control *parent() const;
    const std::vector<GLUI_Control *> &children() const;
    /* ... the implementation adds what it needs ... */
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
};

class GLUI_Master_Object {
public:
    GLUI *create_glui(const char *name, int flags = 0, int x = -1, int y = -1);
    /* GLUT's idle runs the toolkit's own idle work, then f. */
    void set_glutIdleFunc(void (*f)());
    float get_version() const { return GLUI_VERSION; }
};

extern GLUI_Master_Object GLUI_Master;

#endif
