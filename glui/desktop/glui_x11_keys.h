/*
 * The panel windows' key events as X sent them, for what freeglut's key
 * callbacks do not pass: the keycode, the modifier state, the time, the
 * keysym and text. The event converters (glui_x11_events.h) record every
 * KeyPress and KeyRelease of a watched window in order, under the display's
 * lock, and pass each on to freeglut. A key callback then takes the records
 * up to and including its own (freeglut handles the events in the order the
 * converters saw them); records no callback claims (keys freeglut has no
 * code for: Caps Lock, ISO_Level3_Shift, Menu) are handed, from a GLUT timer,
 * to whoever asked for them. The program's thread only, but for the
 * converters' one call.
 */
#ifndef GLUI_GLUI_X11_KEYS_H
#define GLUI_GLUI_X11_KEYS_H

/* Records kept at most; a key event beyond them passes unrecorded */
enum { GLUI_XKEYS_MAX = 64 };

/* One key event of a watched window */
struct GLUI_XKey {
    bool press;
    unsigned keycode;
    unsigned state; /* modifiers and buttons, as X reports them */
    unsigned long time;
    unsigned long window;
    bool sent; /* another client sent it (SendEvent): only GLUT's connection sees it */
};

/* What freeglut makes of a key event, read with the keymap of now */
struct GLUI_XKeyMeaning {
    unsigned long keysym;
    char text[32]; /* what the key types, NUL-ended; empty for none */
    int length;    /* bytes of text */
    bool callback; /* freeglut calls a key callback for it */
    bool special;  /* glutSpecialFunc's (else glutKeyboardFunc's) */
    int key;       /* the GLUT_KEY_* or the character it passes */
};

/* The key events of X window w are recorded from now on (the program's thread). */
void glui_x11_keys_watch(unsigned long w);

/* For the converters, under the display's lock: records the event when its window is watched. */
void glui_x11_keys_note(bool press, unsigned keycode, unsigned state, unsigned long time, unsigned long window,
                        bool sent);

/* The key callback of freeglut's for a press (or release) of key (special:
 * a GLUT_KEY_*, else a character) takes the records up to and including its
 * own, oldest first, into out; how many (0: none is its own, nothing taken). */
int glui_x11_keys_take(bool press, int key, bool special, GLUI_XKey *out, int max);

/* What freeglut makes of k now (the keymap of now, as freeglut reads it). */
GLUI_XKeyMeaning glui_x11_key_meaning(const GLUI_XKey &k);

/* The same, read with the keymap of Xlib display dpy (another connection's, on its thread). */
struct _XDisplay;
GLUI_XKeyMeaning glui_x11_key_meaning_on(_XDisplay *dpy, const GLUI_XKey &k);

/* Records no callback claims go to unclaimed (n of them, oldest first), from a GLUT timer. */
void glui_x11_keys_unclaimed(void (*unclaimed)(const GLUI_XKey *keys, int n));

#endif
