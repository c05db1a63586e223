/*
 * The bus thread's start (a11y_bridge.cpp), for the program's thread: the
 * tree's rows are published already.
 */
#ifndef GLUI_GLUI_A11Y_BRIDGE_H
#define GLUI_GLUI_A11Y_BRIDGE_H

#include "glui_a11y_snapshot.h"

#include <string>

/* Starts the bus thread for the application app_name; with ask_session it first
 * asks the session bus whether an accessibility bus runs, and ends when none
 * does. run_writes runs on the program's thread, through the wake, for the
 * writes asked for on the bus. False when no thread could be made. */
bool a11y_bridge_start(const std::string &app_name, bool ask_session, void (*run_writes)(void *));

/* The panels' windows (X ids) whose keys the bus thread reads on a connection of its
 * own to display_name and offers the moment X sends them: before a11y_bridge_start. */
void a11y_bridge_watch_keys(const char *display_name, const unsigned long *windows, int n);

/* Key k as a screen reader is offered it, as GTK gives it, with its meaning m
 * (either thread). */
A11yKey a11y_key_of(const GLUI_XKey &k, const GLUI_XKeyMeaning &m);

#endif
