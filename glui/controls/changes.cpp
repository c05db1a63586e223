/*
 * Who hears of the controls' changes: the listeners the layers above add, told
 * each change from the one place it happens (glui_internal.h).
 */
#include "glui_internal.h"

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
