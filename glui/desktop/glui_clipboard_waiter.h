/*
 * The selections' waiter (clipboard_waiter.cpp), for clipboard.cpp alone: the
 * thread that waits on the selections' connection for the program's thread.
 */
#ifndef GLUI_GLUI_CLIPBOARD_WAITER_H
#define GLUI_GLUI_CLIPBOARD_WAITER_H

/* The waiter, started once, if the program's thread can be woken (read is
 * posted to it at once, and whenever the descriptor watched is readable). */
bool glui_clipboard_waiter_start(void (*read)(void *));

/* The waiter waits on fd (-1: on nothing) once armed; it is out of poll on the
 * old one on return. */
void glui_clipboard_waiter_watch(int fd, bool armed);

#endif
