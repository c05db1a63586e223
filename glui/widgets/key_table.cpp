/*
 * The panel's key tables (glui_keys.h): the GLUT keys the toolkit takes, and
 * what each kind of control does with each when it has the focus. Pure: data
 * and lookups, nothing acts here.
 */
#include "glui_keys.h"

#include <GL/freeglut_std.h> /* GLUT's key codes only: nothing here calls GLUT */

/* Control characters GLUT hands glutKeyboardFunc */
enum { GLUI_CHAR_TAB = '\t', GLUI_CHAR_RETURN = '\r', GLUI_CHAR_ESCAPE = 27 };

/* Every GLUT key the toolkit may act on; the window layer and the tests' driver both read it.
 * Any other key goes to the text editor. */
static const GLUI_GlutKey GLUI_GLUT_KEYS[] = {
    {GLUI_CHAR_TAB, false, GLUI_KEY_TAB},
    {GLUI_CHAR_RETURN, false, GLUI_KEY_RETURN},
    {GLUI_CHAR_ESCAPE, false, GLUI_KEY_ESCAPE},
    {' ', false, GLUI_KEY_SPACE},
    {GLUT_KEY_UP, true, GLUI_KEY_UP},
    {GLUT_KEY_DOWN, true, GLUI_KEY_DOWN},
    {GLUT_KEY_LEFT, true, GLUI_KEY_LEFT},
    {GLUT_KEY_RIGHT, true, GLUI_KEY_RIGHT},
    {GLUT_KEY_PAGE_UP, true, GLUI_KEY_PAGE_UP},
    {GLUT_KEY_PAGE_DOWN, true, GLUI_KEY_PAGE_DOWN},
    {GLUT_KEY_HOME, true, GLUI_KEY_HOME},
    {GLUT_KEY_END, true, GLUI_KEY_END},
};

const GLUI_GlutKey *glui_key_of_glut(int glut, bool special)
{
    for (const GLUI_GlutKey &k : GLUI_GLUT_KEYS)
        if (k.glut == glut && k.special == special)
            return &k;
    return nullptr;
}

/* Spinner keys: the steps of a page key */
enum { GLUI_PAGE_STEPS = 10 };

/* One kind's rows, then the rows it shares with others; a key in none does nothing */
struct KeyTable {
    const GLUI_KeyRule *rows;
    int count;
    const KeyTable *then;
};
#define GLUI_ROWS(rows) rows, static_cast<int>(sizeof rows / sizeof rows[0])

/* Every control that takes the focus, and the panel with none focused: Tab moves the focus */
static const GLUI_KeyRule ROWS_PANEL[] = {{GLUI_KEY_TAB, GLUI_DOES_FOCUS, 0, false}};
static const KeyTable KEYS_PANEL = {GLUI_ROWS(ROWS_PANEL), nullptr};

/* Arrows choose the button before or after the chosen one */
static const GLUI_KeyRule ROWS_RADIOGROUP[] = {
    {GLUI_KEY_UP, GLUI_DOES_CHOOSE, -1, false},  {GLUI_KEY_LEFT, GLUI_DOES_CHOOSE, -1, false},
    {GLUI_KEY_DOWN, GLUI_DOES_CHOOSE, 1, false}, {GLUI_KEY_RIGHT, GLUI_DOES_CHOOSE, 1, false},
};
static const KeyTable KEYS_RADIOGROUP = {GLUI_ROWS(ROWS_RADIOGROUP), &KEYS_PANEL};

static const GLUI_KeyRule ROWS_CHECKBOX[] = {{GLUI_KEY_SPACE, GLUI_DOES_TOGGLE, 0, false}};
static const KeyTable KEYS_CHECKBOX = {GLUI_ROWS(ROWS_CHECKBOX), &KEYS_PANEL};

static const GLUI_KeyRule ROWS_BUTTON[] = {{GLUI_KEY_SPACE, GLUI_DOES_ACTIVATE, 0, false},
                                           {GLUI_KEY_RETURN, GLUI_DOES_ACTIVATE, 0, false}};
static const KeyTable KEYS_BUTTON = {GLUI_ROWS(ROWS_BUTTON), &KEYS_PANEL};

/* Return commits, Escape restores; the arrows left and right, Home and End move the caret */
static const GLUI_KeyRule ROWS_EDITTEXT[] = {
    {GLUI_KEY_RETURN, GLUI_DOES_COMMIT, 0, false}, {GLUI_KEY_ESCAPE, GLUI_DOES_RESTORE, 0, false},
    {GLUI_KEY_LEFT, GLUI_DOES_TEXT, 0, false},     {GLUI_KEY_RIGHT, GLUI_DOES_TEXT, 0, false},
    {GLUI_KEY_HOME, GLUI_DOES_TEXT, 0, false},     {GLUI_KEY_END, GLUI_DOES_TEXT, 0, false},
};
static const KeyTable KEYS_EDITTEXT = {GLUI_ROWS(ROWS_EDITTEXT), &KEYS_PANEL};

/* Arrows step one, page keys ten; Ctrl+Home and Ctrl+End go to the limits, as GTK's
 * spin button does (Home and End alone move the caret, there and in Qt's spin box);
 * the rest as in a text field */
static const GLUI_KeyRule ROWS_SPINNER[] = {
    {GLUI_KEY_UP, GLUI_DOES_STEP, 1, false},
    {GLUI_KEY_DOWN, GLUI_DOES_STEP, -1, false},
    {GLUI_KEY_PAGE_UP, GLUI_DOES_STEP, GLUI_PAGE_STEPS, false},
    {GLUI_KEY_PAGE_DOWN, GLUI_DOES_STEP, -GLUI_PAGE_STEPS, false},
    {GLUI_KEY_HOME, GLUI_DOES_LIMIT, -1, true},
    {GLUI_KEY_END, GLUI_DOES_LIMIT, 1, true},
};
static const KeyTable KEYS_SPINNER = {GLUI_ROWS(ROWS_SPINNER), &KEYS_EDITTEXT};

/* Indexed by GLUI_Kind: the kinds that take the focus have a table; the root's is the
 * panel's own, for keys with no control focused */
static const KeyTable *const GLUI_KEY_TABLES[] = {
    &KEYS_PANEL,    nullptr,       nullptr, &KEYS_RADIOGROUP, nullptr,
    &KEYS_CHECKBOX, &KEYS_SPINNER, nullptr, &KEYS_EDITTEXT,   &KEYS_BUTTON,
};
static_assert(sizeof GLUI_KEY_TABLES / sizeof GLUI_KEY_TABLES[0] == GLUI_KIND_COUNT, "one entry per kind");

bool glui_kind_takes_focus(int kind)
{
    return kind > GLUI_KIND_ROOT && kind < GLUI_KIND_COUNT && GLUI_KEY_TABLES[kind];
}

/* The first row of the key whose modifiers the press has: a kind's own before those it shares */
const GLUI_KeyRule *glui_key_rule(int kind, int key, int mods)
{
    if (kind < 0 || kind >= GLUI_KIND_COUNT)
        return nullptr;
    const bool ctrl = (mods & GLUI_MOD_CTRL) != 0;
    for (const KeyTable *t = GLUI_KEY_TABLES[kind]; t; t = t->then)
        for (int i = 0; i < t->count; ++i)
            if (t->rows[i].key == key && (ctrl || !t->rows[i].ctrl))
                return &t->rows[i];
    return nullptr;
}
