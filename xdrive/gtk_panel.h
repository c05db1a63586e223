/*
 * The GTK 3 panel's window titles (gtk_panel.c), for the programs that
 * find its windows; C and C++ alike.
 */
#ifndef XDRIVE_GTK_PANEL_H
#define XDRIVE_GTK_PANEL_H

#define GTK_PANEL_TITLE "GTK panel"
#define GTK_PANEL_VIEWER_TITLE "GTK viewer" /* the window standing for the viewer */

#endif
