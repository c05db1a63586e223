/*
 * The control tree and live variables: no GL, no GLUT, no ImGui. The window
 * layer (glui_window_layer.h) is whichever one the program links.
 */
#include "glui_internal.h"
#include "glui_parse.h"
#include "glui_range.h"
#include "glui_window_layer.h"

#include <cstring>

/* Toolkit-wide state */
GLUI_Master_Object GLUI_Master;
/* Nothing walks this list: it keeps every panel and its controls reachable
 * until the process ends, so the leak checker does not report them. */
static GLUI *g_gluis = nullptr; /* newest first, through next_ */

/* Who hears of the controls' changes (glui_internal.h) */
struct ChangeListeners {
    GLUI_ChangeListener fn[GLUI_CHANGE_LISTENERS_MAX];
    int count;
};
static ChangeListeners g_listeners;

bool glui_listen_changes(GLUI_ChangeListener listener)
{
    if (!listener || g_listeners.count == GLUI_CHANGE_LISTENERS_MAX)
        return false;
    g_listeners.fn[g_listeners.count++] = listener;
    return true;
}

void glui_changed(GLUI_Change change, GLUI_Control *c)
{
    for (int i = 0; i < g_listeners.count; ++i)
        g_listeners.fn[i](change, c);
}

/* ---- the read-only view ---- */

GLUI_Kind GLUI_Control::kind() const { return kind_; }
const std::string &GLUI_Control::label() const { return label_; }
int GLUI_Control::id() const { return id_; }
bool GLUI_Control::enabled() const { return enabled_; }
GLUI_Control *GLUI_Control::parent() const { return parent_; }
const std::vector<GLUI_Control *> &GLUI_Control::children() const { return children_; }
GLUI *GLUI_Control::glui() const { return glui_; }
void *GLUI_Control::live() const { return live_; }
int GLUI_Control::data_type() const { return data_type_; }
GLUI_Update_CB GLUI_Control::callback() const { return callback_; }
int GLUI_Control::alignment() const { return alignment_; }
int GLUI_Control::width() const { return width_; }
int GLUI_Control::panel_type() const { return panel_type_; }
int GLUI_Control::limit_type() const { return range_ && range_->clamped ? GLUI_LIMIT_CLAMP : GLUI_LIMIT_NONE; }
double GLUI_Control::limit_low() const { return range_ ? range_->low : 0.0; }
double GLUI_Control::limit_high() const { return range_ ? range_->high : 0.0; }
const GLUI_Range *GLUI_Control::range() const { return range_.get(); }
int GLUI_Control::index() const { return index_; }
int GLUI_Control::shown_int() const { return shown_int_; }
float GLUI_Control::shown_float() const { return shown_float_; }
const char *GLUI_Control::text() const { return edit_ ? edit_->buffer : ""; }
bool GLUI_Control::editing() const { return edit_ && edit_->active; }

GLUI_Control::GLUI_Control() = default;
GLUI_Control::~GLUI_Control() = default;

GLUI_Edit *glui_edit(GLUI_Control *c) { return c->edit_.get(); }

bool GLUI_Control::is_field() const { return kind_ == GLUI_KIND_SPINNER || kind_ == GLUI_KIND_EDITTEXT; }

bool GLUI_Control::is_container() const
{
    return kind_ == GLUI_KIND_ROOT || kind_ == GLUI_KIND_PANEL || kind_ == GLUI_KIND_RADIOGROUP;
}

bool GLUI_Control::active() const
{
    for (const GLUI_Control *c = this; c; c = c->parent_)
        if (!c->enabled_)
            return false;
    return true;
}

/* ---- layout settings ---- */

void GLUI_Control::disable()
{
    enabled_ = false;
    if (edit_)
        glui_edit_end(edit_.get());
    show_value(); /* drops any half-typed text */
    glui_changed(GLUI_CHANGE_ENABLED, this);
    if (glui_)
        glui_->request_redisplay();
}

void GLUI_Control::enable()
{
    enabled_ = true;
    glui_changed(GLUI_CHANGE_ENABLED, this);
    if (glui_)
        glui_->request_redisplay();
}

void GLUI_Control::set_alignment(int align)
{
    alignment_ = align;
    if (glui_)
        glui_->request_redisplay();
}

void GLUI_Control::set_w(int w)
{
    width_ = w > 0 ? w : 0;
    if (glui_)
        glui_->request_redisplay();
}

void glui_set_rect(GLUI_Control *c, int part, int x, int y, int w, int h)
{
    if (part < 0 || part >= GLUI_PART_COUNT)
        return;
    int *r = c->rect_[part];
    if (c->has_rect_[part] && r[0] == x && r[1] == y && r[2] == w && r[3] == h)
        return; /* drawn where it was */
    c->rect_[part][0] = x;
    c->rect_[part][1] = y;
    c->rect_[part][2] = w;
    c->rect_[part][3] = h;
    c->has_rect_[part] = true;
    glui_changed(GLUI_CHANGE_RECT, c);
}

bool GLUI_Control::rect(int part, int *x, int *y, int *w, int *h) const
{
    if (part < 0 || part >= GLUI_PART_COUNT || !has_rect_[part])
        return false;
    *x = rect_[part][0];
    *y = rect_[part][1];
    *w = rect_[part][2];
    *h = rect_[part][3];
    return true;
}

static GLUI_Control *find_label(GLUI_Control *c, const char *label)
{
    if (c->kind() != GLUI_KIND_ROOT && c->label() == label)
        return c;
    for (GLUI_Control *child : c->children())
        if (GLUI_Control *hit = find_label(child, label))
            return hit;
    return nullptr;
}

GLUI_Control *glui_find_control(GLUI *glui, const char *label)
{
    return glui && label ? find_label(glui->root(), label) : nullptr;
}

/* ---- limits ---- */

void GLUI_Control::apply_limits(double low, double high, int limit_type)
{
    if (!range_)
        return;
    glui_range_set_limits(range_.get(), low, high, limit_type);
    /* the bound variable starts inside the limits too (no callback: not a user edit) */
    if (live_ && data_type_ != GLUI_DATA_NONE) {
        double v = data_type_ == GLUI_DATA_INT ? *static_cast<const int *>(live_)
                                                : static_cast<double>(*static_cast<const float *>(live_));
        put(range_->clamp(v));
    }
    show_value();
}

void GLUI_Spinner::set_int_limits(int low, int high, int limit_type)
{
    apply_limits(low, high, limit_type);
}

void GLUI_Spinner::set_float_limits(float low, float high, int limit_type)
{
    apply_limits(low, high, limit_type);
}

double GLUI_Control::shown_value() const
{
    return data_type_ == GLUI_DATA_INT ? shown_int_ : static_cast<double>(shown_float_);
}

/* ---- showing and storing values ---- */

void GLUI_Control::show_value()
{
    if (!edit_)
        return;
    if (data_type_ == GLUI_DATA_NONE)
        return;
    char text[GLUI_TEXT_MAX];
    glui_format_number(shown_value(), data_type_ == GLUI_DATA_INT, text, sizeof text);
    glui_edit_show(edit_.get(), text);
    glui_changed(GLUI_CHANGE_TEXT, this);
}

static_assert(sizeof(int) == sizeof(float), "sync compares and copies either type as 4 bytes");

bool GLUI_Control::sync()
{
    if (!live_ || data_type_ == GLUI_DATA_NONE)
        return false;
    void *shown = data_type_ == GLUI_DATA_INT ? static_cast<void *>(&shown_int_) : &shown_float_;
    /* compare bits: a nan that stays nan is no change */
    if (std::memcmp(live_, shown, sizeof(int)) == 0)
        return false;
    std::memcpy(shown, live_, sizeof(int));
    show_value(); /* text the user typed stays: it is committed or given up when the edit ends */
    if (edit_ && !edit_->typed)
        glui_edit_replace(edit_.get()); /* the text editor takes the new value, all selected */
    glui_changed(GLUI_CHANGE_VALUE, this);
    return true;
}

void GLUI_Control::put(double v)
{
    if (data_type_ == GLUI_DATA_INT) {
        shown_int_ = static_cast<int>(v);
        if (live_)
            *static_cast<int *>(live_) = shown_int_;
    } else if (data_type_ == GLUI_DATA_FLOAT) {
        shown_float_ = static_cast<float>(v);
        if (live_)
            *static_cast<float *>(live_) = shown_float_;
    }
    show_value();
    glui_changed(GLUI_CHANGE_VALUE, this);
}

void GLUI_Control::store(double v)
{
    put(v);
    notify();
}

void GLUI_Control::notify()
{
    /* variable first (done by the caller), then the reaction, then a new frame of the figure */
    if (callback_)
        callback_(id_);
    if (glui_) {
        if (glui_->main_gfx_window() > 0)
            glui_window_redisplay_main(glui_->main_gfx_window());
        glui_->request_redisplay();
    }
}

/* ---- user edits ---- */

bool GLUI_Control::user_click()
{
    if (!active())
        return false;
    switch (kind_) {
    case GLUI_KIND_CHECKBOX:
        return user_set_int(shown_int_ ? 0 : 1);
    case GLUI_KIND_RADIOBUTTON:
        return parent_ && parent_->user_set_int(index_);
    case GLUI_KIND_BUTTON:
        notify();
        return true;
    default:
        return false;
    }
}

bool GLUI_Control::user_set_int(int v)
{
    if (!active())
        return false;
    switch (kind_) {
    case GLUI_KIND_CHECKBOX:
        store(v ? 1 : 0);
        return true;
    case GLUI_KIND_RADIOGROUP:
        if (v < 0 || v >= static_cast<int>(children_.size()))
            return false;
        store(v);
        return true;
    default:
        return set_field(v);
    }
}

bool GLUI_Control::user_set_float(float v)
{
    return active() && set_field(v);
}

bool GLUI_Control::set_field(double v)
{
    if (!is_field())
        return false;
    store(range_->clamp(v));
    follow_commit();
    return true;
}

void GLUI_Control::follow_commit()
{
    /* an edit under way goes on with the value set, all selected: its old text is not
     * committed later */
    if (edit_->active) {
        glui_edit_replace(edit_.get());
        glui_changed(GLUI_CHANGE_TEXT, this);
    }
}

bool GLUI_Control::user_step(int steps, bool fast)
{
    if (!active() || kind_ != GLUI_KIND_SPINNER || steps == 0)
        return false;
    glui_edit_end(edit_.get());
    double v = shown_value();
    int dir = steps > 0 ? 1 : -1;
    /* one step at a time: the step grows and shrinks with the value's decade */
    for (int i = 0; i < steps * dir; ++i) {
        double next = range_->clamp(range_->step(v, dir, fast));
        if (next == v)
            break; /* at a limit */
        v = next;
    }
    if (v == shown_value()) {
        show_value();
        return false;
    }
    store(v);
    return true;
}

bool GLUI_Control::user_commit_text(const char *text) { return commit_text(text, false); }

bool GLUI_Control::commit_text(const char *text, bool ends_edit)
{
    if (!is_field())
        return false;
    if (ends_edit)
        glui_edit_end(edit_.get());
    /* as long as it comes: a paste of a long number is read whole */
    std::string number(text ? std::strlen(text) + 1 : 1, '\0');
    double v;
    if (active() && glui_number_text(text, &number[0], number.size()) &&
        glui_parse_number(number.c_str(), data_type_ == GLUI_DATA_INT, &v)) {
        store(range_->clamp(v));
        follow_commit();
        return true;
    }
    if (!ends_edit && edit_->active)
        return false; /* refused from outside: the user's edit goes on untouched */
    /* refused: the field shows its value again */
    show_value();
    if (glui_)
        glui_->request_redisplay();
    return false;
}

bool GLUI_Control::user_end_edit(bool enter)
{
    if (!edit_)
        return false;
    if (glui_edit_commits(edit_.get(), enter))
        return commit_text(edit_->buffer, true); /* read before the commit shows the new value */
    glui_edit_end(edit_.get());
    return false;
}

bool GLUI_Control::user_cancel_edit()
{
    if (!is_field())
        return false;
    glui_edit_replace(edit_.get()); /* the text editor takes the shown text, all selected */
    glui_changed(GLUI_CHANGE_TEXT, this);
    if (glui_)
        glui_->request_redisplay();
    return true;
}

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
