/*
 * One control's own state: what it is and shows, read by the layers above
 * (kind, label, parent, bound variable, range, shown value, text), whether it
 * is enabled, its alignment and width, the rects its drawing left, and a
 * control found by its label.
 */
#include "glui_internal.h"
#include "glui_range.h"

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
// A control without a range answers 0.0 here, which a field can also have as a real limit; a null
// range() tells the two apart.
double GLUI_Control::limit_low() const { return range_ ? range_->low : 0.0; }
double GLUI_Control::limit_high() const { return range_ ? range_->high : 0.0; }
const GLUI_Range *GLUI_Control::range() const { return range_.get(); }
int GLUI_Control::index() const { return index_; }
int GLUI_Control::shown_int() const { return shown_int_; }
float GLUI_Control::shown_float() const { return shown_float_; }
// Points into the field's own buffer, so during an edit it is the half-typed text, and later edits
// change what it points to.
const char *GLUI_Control::text() const { return edit_ ? edit_->buffer : ""; }
bool GLUI_Control::editing() const { return edit_ && edit_->active; }

GLUI_Control::GLUI_Control() = default;
// Defined here because destroying edit_ and range_ needs the complete GLUI_Edit and GLUI_Range.
GLUI_Control::~GLUI_Control() = default;

GLUI_Edit *glui_edit(GLUI_Control *c) { return c->edit_.get(); }

bool GLUI_Control::is_field() const { return kind_ == GLUI_KIND_SPINNER || kind_ == GLUI_KIND_EDITTEXT; }

bool GLUI_Control::is_container() const
{
    return kind_ == GLUI_KIND_ROOT || kind_ == GLUI_KIND_PANEL || kind_ == GLUI_KIND_RADIOGROUP;
}

// Walks up through the parents, so a disabled panel stops everything under it while each control
// keeps its own enabled_ for when the panel is enabled again.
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
    // The edit must end before show_value: glui_edit_show leaves the buffer alone while an edit is
    // active and typed, so the other order would keep the unfinished text.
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
    // has_rect_ is tested first so that a part's first rect is stored and told even if it equals
    // what rect_ already held.
    if (c->has_rect_[part] && r[0] == x && r[1] == y && r[2] == w && r[3] == h)
        return; /* drawn where it was */
    c->rect_[part][0] = x;
    c->rect_[part][1] = y;
    c->rect_[part][2] = w;
    c->rect_[part][3] = h;
    c->has_rect_[part] = true;
    // Told last, so a listener that calls rect() reads the new place.
    glui_changed(GLUI_CHANGE_RECT, c);
}

bool GLUI_Control::rect(int part, int *x, int *y, int *w, int *h) const
{
    // On false the four outputs are left unwritten.
    if (part < 0 || part >= GLUI_PART_COUNT || !has_rect_[part])
        return false;
    *x = rect_[part][0];
    *y = rect_[part][1];
    *w = rect_[part][2];
    *h = rect_[part][3];
    return true;
}

// Depth first, a control before its children and children in the order added, so of equal labels
// the first one met wins. The root's own label is skipped; searching for "" finds the first
// unlabelled control, such as a radio group or a separator.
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
