/*
 * The panel windows' key events as X sent them on GLUT's Xlib connection
 * (glui_x11_keys.h): a ring of records the converters fill, and their meaning
 * read as freeglut reads it.
 */
#include "glui_x11.h"
#include "glui_x11_keys.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

/* Windows whose keys are recorded: the panels */
enum { GLUI_XKEY_WINDOWS_MAX = 8 };

/* The records, the windows they come from, and who takes the ones no callback claims */
struct KeyRecords {
    Display *dpy;
    unsigned long windows[GLUI_XKEY_WINDOWS_MAX];
    int window_count;
    GLUI_XKey ring[GLUI_XKEYS_MAX];
    int head, count;
    bool timer_queued;
    void (*unclaimed)(const GLUI_XKey *keys, int n);
};
static KeyRecords g_keys;

/* The keysyms freeglut passes to glutSpecialFunc, with their codes (as fg_main_x11.c maps them) */
struct SpecialKey {
    unsigned long keysym;
    int key;
};
static const SpecialKey SPECIAL_KEYS[] = {
    {XK_F1, GLUT_KEY_F1},           {XK_F2, GLUT_KEY_F2},           {XK_F3, GLUT_KEY_F3},
    {XK_F4, GLUT_KEY_F4},           {XK_F5, GLUT_KEY_F5},           {XK_F6, GLUT_KEY_F6},
    {XK_F7, GLUT_KEY_F7},           {XK_F8, GLUT_KEY_F8},           {XK_F9, GLUT_KEY_F9},
    {XK_F10, GLUT_KEY_F10},         {XK_F11, GLUT_KEY_F11},         {XK_F12, GLUT_KEY_F12},
    {XK_KP_Left, GLUT_KEY_LEFT},    {XK_Left, GLUT_KEY_LEFT},       {XK_KP_Right, GLUT_KEY_RIGHT},
    {XK_Right, GLUT_KEY_RIGHT},     {XK_KP_Up, GLUT_KEY_UP},        {XK_Up, GLUT_KEY_UP},
    {XK_KP_Down, GLUT_KEY_DOWN},    {XK_Down, GLUT_KEY_DOWN},       {XK_KP_Prior, GLUT_KEY_PAGE_UP},
    {XK_Prior, GLUT_KEY_PAGE_UP},   {XK_KP_Next, GLUT_KEY_PAGE_DOWN}, {XK_Next, GLUT_KEY_PAGE_DOWN},
    {XK_KP_Home, GLUT_KEY_HOME},    {XK_Home, GLUT_KEY_HOME},       {XK_KP_End, GLUT_KEY_END},
    {XK_End, GLUT_KEY_END},         {XK_KP_Insert, GLUT_KEY_INSERT}, {XK_Insert, GLUT_KEY_INSERT},
    {XK_Num_Lock, GLUT_KEY_NUM_LOCK}, {XK_KP_Begin, GLUT_KEY_BEGIN}, {XK_KP_Delete, GLUT_KEY_DELETE},
    {XK_Shift_L, GLUT_KEY_SHIFT_L}, {XK_Shift_R, GLUT_KEY_SHIFT_R}, {XK_Control_L, GLUT_KEY_CTRL_L},
    {XK_Control_R, GLUT_KEY_CTRL_R}, {XK_Alt_L, GLUT_KEY_ALT_L},    {XK_Alt_R, GLUT_KEY_ALT_R},
    {XK_Meta_L, GLUT_KEY_SUPER_L},  {XK_Super_L, GLUT_KEY_SUPER_L}, {XK_Meta_R, GLUT_KEY_SUPER_R},
    {XK_Super_R, GLUT_KEY_SUPER_R},
};

void glui_x11_keys_watch(unsigned long w)
{
    if (!g_keys.dpy)
        g_keys.dpy = glXGetCurrentDisplay();
    if (w && g_keys.window_count < GLUI_XKEY_WINDOWS_MAX)
        g_keys.windows[g_keys.window_count++] = w;
}

void glui_x11_keys_unclaimed(void (*unclaimed)(const GLUI_XKey *keys, int n)) { g_keys.unclaimed = unclaimed; }

GLUI_XKeyMeaning glui_x11_key_meaning(const GLUI_XKey &k) { return glui_x11_key_meaning_on(g_keys.dpy, k); }

GLUI_XKeyMeaning glui_x11_key_meaning_on(Display *dpy, const GLUI_XKey &k)
{
    GLUI_XKeyMeaning m = {};
    if (!dpy)
        return m;
    XKeyEvent e = {};
    e.type = k.press ? KeyPress : KeyRelease;
    e.display = dpy;
    e.window = k.window;
    e.time = k.time;
    e.state = k.state;
    e.keycode = k.keycode;
    e.same_screen = True;
    KeySym sym = NoSymbol;
    const int len = XLookupString(&e, m.text, sizeof m.text - 1, &sym, nullptr);
    m.length = len > 0 ? len : 0;
    m.text[m.length] = '\0';
    m.keysym = sym;
    if (len > 0) {
        m.callback = true;
        m.key = static_cast<unsigned char>(m.text[0]);
        return m;
    }
    for (const SpecialKey &s : SPECIAL_KEYS)
        if (s.keysym == sym) {
            m.callback = m.special = true;
            m.key = s.key;
        }
    return m;
}

/* Records at the front that no callback claims, to their taker. */
static void on_keys_timer(int)
{
    g_keys.timer_queued = false;
    GLUI_XKey out[GLUI_XKEYS_MAX];
    int n = 0;
    while (g_keys.count > 0 && !glui_x11_key_meaning(g_keys.ring[g_keys.head]).callback) {
        out[n++] = g_keys.ring[g_keys.head];
        g_keys.head = (g_keys.head + 1) % GLUI_XKEYS_MAX;
        --g_keys.count;
    }
    if (n > 0 && g_keys.unclaimed)
        g_keys.unclaimed(out, n);
}

static void queue_timer()
{
    /* the window layer's timer only queues: safe under the display's lock. Not once GLUT ends. */
    if (g_keys.timer_queued)
        return;
    g_keys.timer_queued = glui_x11_later(on_keys_timer, 0);
}

void glui_x11_keys_note(bool press, unsigned keycode, unsigned state, unsigned long time, unsigned long window,
                        bool sent)
{
    bool watched = false;
    for (int i = 0; i < g_keys.window_count; ++i)
        watched = watched || g_keys.windows[i] == window;
    if (!watched || g_keys.count == GLUI_XKEYS_MAX)
        return;
    g_keys.ring[(g_keys.head + g_keys.count++) % GLUI_XKEYS_MAX] = {press, keycode, state, time, window, sent};
    queue_timer();
}

int glui_x11_keys_take(bool press, int key, bool special, GLUI_XKey *out, int max)
{
    int own = -1;
    for (int i = 0; i < g_keys.count && i < max && own < 0; ++i) {
        const GLUI_XKey &k = g_keys.ring[(g_keys.head + i) % GLUI_XKEYS_MAX];
        const GLUI_XKeyMeaning m = glui_x11_key_meaning(k);
        if (k.press == press && m.callback && m.special == special && m.key == key)
            own = i;
    }
    for (int i = 0; i <= own; ++i) {
        out[i] = g_keys.ring[g_keys.head];
        g_keys.head = (g_keys.head + 1) % GLUI_XKEYS_MAX;
        --g_keys.count;
    }
    if (own >= 0 && g_keys.count > 0)
        queue_timer(); /* keys behind it no callback claims wait no longer */
    return own + 1;
}
