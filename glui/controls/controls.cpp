/*
 * The control tree: the panels a program makes and the controls it adds to
 * them, each bound to its variable, kept until the process ends; a panel's
 * redraws and its controls followed from their variables. No GL, no GLUT, no
 * ImGui: the window layer (glui_window_layer.h) is whichever one the program
 * links.
 */
#include "glui_internal.h"
#include "glui_range.h"
#include "glui_window_layer.h"

/* Toolkit-wide state */
GLUI_Master_Object GLUI_Master;
/* Nothing walks this list: it keeps every panel and its controls reachable
 * until the process ends, so the leak checker does not report them. */
static GLUI *g_gluis = nullptr; /* newest first, through next_ */

/* ---- building the tree ---- */

template <class T> T *GLUI::add(GLUI_Control *parent, GLUI_Kind kind, const char *label)
{
    T *c = new T; /* lives until the process ends */
    c->kind_ = kind;
    c->label_ = label ? label : "";
    c->glui_ = this;
    c->parent_ = parent ? parent : &root_;
    c->parent_->children_.push_back(c);
    request_redisplay();
    return c;
}

/* Binds a control to its variable and shows the variable's value. */
void GLUI::bind(GLUI_Control *c, int data_type, void *live, int id, GLUI_Update_CB cb)
{
    c->data_type_ = data_type;
    c->live_ = live;
    c->id_ = id;
    c->callback_ = cb;
    c->sync();
    c->show_value();
}

GLUI_StaticText *GLUI::add_statictext(const char *text)
{
    return add<GLUI_StaticText>(&root_, GLUI_KIND_STATICTEXT, text);
}

GLUI_Panel *GLUI::add_panel(const char *name, int type)
{
    return add_panel_to_panel(nullptr, name, type);
}

GLUI_Panel *GLUI::add_panel_to_panel(GLUI_Panel *parent, const char *name, int type)
{
    GLUI_Panel *p = add<GLUI_Panel>(parent, GLUI_KIND_PANEL, name);
    p->panel_type_ = type;
    return p;
}

GLUI_RadioGroup *GLUI::add_radiogroup_to_panel(GLUI_Panel *parent, int *live, int id,
                                               GLUI_Update_CB cb)
{
    GLUI_RadioGroup *g = add<GLUI_RadioGroup>(parent, GLUI_KIND_RADIOGROUP, "");
    bind(g, GLUI_DATA_INT, live, id, cb);
    return g;
}

GLUI_Control *GLUI::add_radiobutton_to_group(GLUI_RadioGroup *group, const char *name)
{
    if (!group)
        return nullptr;
    GLUI_Control *b = add<GLUI_Control>(group, GLUI_KIND_RADIOBUTTON, name);
    b->index_ = static_cast<int>(group->children_.size()) - 1;
    b->id_ = group->id_;
    return b;
}

GLUI_Checkbox *GLUI::add_checkbox_to_panel(GLUI_Panel *parent, const char *name, int *live,
                                           int id, GLUI_Update_CB cb)
{
    GLUI_Checkbox *c = add<GLUI_Checkbox>(parent, GLUI_KIND_CHECKBOX, name);
    bind(c, GLUI_DATA_INT, live, id, cb);
    return c;
}

/* A number field bound to an int or a float variable. */
template <class T>
T *GLUI::add_field(GLUI_Control *parent, GLUI_Kind kind, const char *label, bool is_int, void *live, int id,
                   GLUI_Update_CB cb)
{
    T *f = add<T>(parent, kind, label);
    f->edit_ = std::make_unique<GLUI_Edit>();
    f->range_ = std::make_unique<GLUI_Range>(glui_range_make(is_int));
    bind(f, is_int ? GLUI_DATA_INT : GLUI_DATA_FLOAT, live, id, cb);
    return f;
}

GLUI_Spinner *GLUI::add_spinner_to_panel(GLUI_Panel *parent, const char *name, int data_type,
                                         void *live, int id, GLUI_Update_CB cb)
{
    return add_field<GLUI_Spinner>(parent, GLUI_KIND_SPINNER, name, data_type == GLUI_SPINNER_INT, live,
                                   id, cb);
}

GLUI_Separator *GLUI::add_separator_to_panel(GLUI_Panel *parent)
{
    return add<GLUI_Separator>(parent, GLUI_KIND_SEPARATOR, "");
}

GLUI_EditText *GLUI::add_edittext_to_panel(GLUI_Panel *parent, const char *name, int data_type,
                                           void *live, int id, GLUI_Update_CB cb)
{
    return add_field<GLUI_EditText>(parent, GLUI_KIND_EDITTEXT, name, data_type == GLUI_EDITTEXT_INT, live,
                                    id, cb);
}

GLUI_EditText *GLUI::add_edittext(const char *name, int data_type, void *live, int id,
                                  GLUI_Update_CB cb)
{
    return add_edittext_to_panel(nullptr, name, data_type, live, id, cb);
}

GLUI_Button *GLUI::add_button(const char *name, int id, GLUI_Update_CB cb)
{
    GLUI_Button *b = add<GLUI_Button>(&root_, GLUI_KIND_BUTTON, name);
    b->id_ = id;
    b->callback_ = cb;
    return b;
}

/* ---- the window ---- */

GLUI::GLUI() { root_.glui_ = this; }

void GLUI::set_main_gfx_window(int window_id) { main_window_ = window_id; }
int GLUI::main_gfx_window() const { return main_window_; }
GLUI_Control *GLUI::root() { return &root_; }
int GLUI::get_glut_window_id() const { return window_id_; }
const std::string &GLUI::name() const { return name_; }

void GLUI::request_redisplay()
{
    if (window_id_ > 0)
        glui_window_redisplay_panel(this, GLUI_REDRAW_INPUT);
}

bool GLUI::sync_tree(GLUI_Control *c)
{
    bool changed = c->kind() != GLUI_KIND_ROOT && c->sync();
    if (changed && window_id_ > 0)
        glui_window_live_changed(this, c);
    for (GLUI_Control *child : c->children())
        changed = sync_tree(child) || changed;
    return changed;
}

void GLUI::sync_live()
{
    if (sync_tree(&root_) && window_id_ > 0)
        glui_window_redisplay_panel(this, GLUI_REDRAW_LIVE);
}

GLUI *GLUI_Master_Object::create_glui(const char *name, int flags, int x, int y)
{
    (void)flags; /* always a top-level window */
    GLUI *g = new GLUI;
    g->next_ = g_gluis;
    g_gluis = g;
    g->name_ = name ? name : "";
    g->window_id_ = glui_window_make(g, g->name_.c_str(), x, y);
    return g;
}

void GLUI_Master_Object::set_glutIdleFunc(void (*f)())
{
    glui_window_set_idle(f);
}

void GLUI_Master_Object::init_glut(int *argc, char **argv) { glui_window_init_glut(argc, argv); }

void GLUI_Master_Object::set_window_class(const char *instance, const char *class_name)
{
    glui_window_set_class(instance, class_name);
}
