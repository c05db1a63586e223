/*
 * Where a field's copied text goes and its pasted text comes from: the table
 * the widgets read and the desktop's selections fill, declared below both so
 * that neither knows the other.
 */
#ifndef GLUI_GLUI_SELECTION_H
#define GLUI_GLUI_SELECTION_H

/* X selections a field's text goes to and comes from */
enum { GLUI_SELECTION_CLIPBOARD = 0, GLUI_SELECTION_PRIMARY = 1, GLUI_SELECTION_COUNT = 2 };

/*
 * Where copied text goes and pasted text comes from. get returns the
 * selection's text (valid until the next call) or null when there is none;
 * set takes a copy. Without a table, the toolkit keeps both selections in
 * the process.
 */
struct GLUI_Clipboard {
    const char *(*get)(int selection);
    void (*set)(int selection, const char *text);
};

#endif
