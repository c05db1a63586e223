/*
 * The bus thread's start (a11y_bridge.cpp), for the program's thread: the
 * tree's rows are published already.
 */
#ifndef GLUI_GLUI_A11Y_BRIDGE_H
#define GLUI_GLUI_A11Y_BRIDGE_H

#include <string>

/* Starts the bus thread for the application app_name; with ask_session it first
 * asks the session bus whether an accessibility bus runs, and ends when none
 * does. run_writes runs on the program's thread, through the wake, for the
 * writes asked for on the bus. False when no thread could be made. */
bool a11y_bridge_start(const std::string &app_name, bool ask_session, void (*run_writes)(void *));

#endif
