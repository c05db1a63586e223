/* Pointer and keyboard input through XTest. */
#include "x11harness.h"
#include "harness_internal.h"


#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <signal.h>



namespace xdrive {

/* ------------------------------------------------------------ input */

bool has_xtest(Display *dpy)
{
    int event_base, error_base, major, minor;
    return XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor);
}

// With w zero, x and y are root coordinates; otherwise they count from the window's corner, so x 5
// in a window at 620 goes to 625. The window's place is asked on each call, so a window that has
// moved is still hit. Nothing is sent if it can't be found.
bool pointer_to(Display *dpy, Window w, int x, int y)
{
    int rx = x, ry = y;
    if (w) {
        WindowInfo wi;
        if (!window_info(dpy, w, &wi))
            return false;
        rx = wi.x + x;
        ry = wi.y + y;
    }
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
    XSync(dpy, False);
    pause_ms(pacing.step_ms);
    return true;
}

void button_down(Display *dpy, int button)
{
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, CurrentTime);
    // The sync comes before the pause, so the hold time runs from when the server has handled the
    // press, not from when it was queued.
    XSync(dpy, False);
    pause_ms(pacing.hold_ms);
}

void button_up(Display *dpy, int button)
{
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, CurrentTime);
    XSync(dpy, False);
    pause_ms(pacing.step_ms);
}

static bool keycodes_for(Display *dpy, std::initializer_list<const char *> names, std::vector<KeyCode> *codes);
static void key_event(Display *dpy, KeyCode code, bool down);

// The modifiers are looked up before the pointer moves, so a name the keymap lacks fails with no
// input made. They go down in the order given and come up in reverse, around the whole press and
// release.
bool click(Display *dpy, Window w, int x, int y, int button, std::initializer_list<const char *> modifiers)
{
    std::vector<KeyCode> held;
    if (!keycodes_for(dpy, modifiers, &held) || !pointer_to(dpy, w, x, y))
        return false;
    for (KeyCode m : held)
        key_event(dpy, m, true);
    if (!held.empty())
        pause_ms(pacing.step_ms); /* the program sees the modifiers before the button */
    button_down(dpy, button);
    button_up(dpy, button);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        key_event(dpy, *m, false);
    if (!held.empty())
        pause_ms(pacing.step_ms);
    return true;
}

bool drag(Display *dpy, Window w, int x0, int y0, int x1, int y1, int button, int steps)
{
    if (steps < 1)
        steps = 1;
    if (!pointer_to(dpy, w, x0, y0))
        return false;
    button_down(dpy, button);
    // Each point is worked out from the start, so rounding doesn't add up: from 10 to 20 in 4
    // steps gives 12, 15, 17 and 20. The last step lands exactly on x1, y1.
    for (int i = 1; i <= steps; ++i)
        if (!pointer_to(dpy, w, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)) {
            // The window went away in mid-drag; without this release the button would stay down
            // for whatever input comes next.
            button_up(dpy, button);
            return false;
        }
    button_up(dpy, button);
    return true;
}

bool wheel(Display *dpy, Window w, int x, int y, int clicks)
{
    if (!pointer_to(dpy, w, x, y))
        return false;
    // X has no wheel events in the core protocol: a notch is a press and release of button 4 (up)
    // or 5 (down). Zero clicks only moves the pointer.
    const int button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        button_down(dpy, button);
        button_up(dpy, button);
    }
    return true;
}

/* Keys follow the pointer: put it inside w unless it already is there. */
static bool pointer_into(Display *dpy, Window w)
{
    if (!w)
        return true;
    WindowInfo wi;
    if (!window_info(dpy, w, &wi))
        return false;
    Window root_ret, child_ret;
    int rx, ry, wx, wy;
    unsigned int mask;
    // Both sides are root coordinates, and the far edges are outside: a window at 0 of width 600
    // holds 0 to 599. A pointer already inside stays where it is, so typing causes no stray
    // motion; otherwise it goes to the middle.
    if (XQueryPointer(dpy, DefaultRootWindow(dpy), &root_ret, &child_ret, &rx, &ry, &wx, &wy, &mask) &&
        rx >= wi.x && rx < wi.x + wi.width && ry >= wi.y && ry < wi.y + wi.height)
        return true;
    return pointer_to(dpy, w, wi.width / 2, wi.height / 2);
}

/* Keycode for keysym and whether it needs Shift (keysym on level 1 of its key). */
static bool keycode_for(Display *dpy, KeySym sym, KeyCode *code, bool *shift)
{
    *code = XKeysymToKeycode(dpy, sym);
    if (!*code)
        return false;
    /* NumLock, not Shift, chooses a keypad key's level (Shift would undo NumLock) */
    *shift = !IsKeypadKey(sym) && XkbKeycodeToKeysym(dpy, *code, 0, 0) != sym &&
             XkbKeycodeToKeysym(dpy, *code, 0, 1) == sym;
    return true;
}

/* Keycodes of keysym names (modifiers to hold); false if the keymap lacks one. */
static bool keycodes_for(Display *dpy, std::initializer_list<const char *> names, std::vector<KeyCode> *codes)
{
    // Codes are appended as they are found, so after a failure the list may hold the first few;
    // callers drop it then. Shift is not considered here, since these keys are only held.
    for (const char *m : names) {
        const KeyCode c = XKeysymToKeycode(dpy, XStringToKeysym(m));
        if (!c)
            return false;
        codes->push_back(c);
    }
    return true;
}

static void key_event(Display *dpy, KeyCode code, bool down)
{
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

/* One key stroke with the given keycodes held around it. */
static void stroke(Display *dpy, const std::vector<KeyCode> &held, KeyCode code)
{
    // Every held key is released in reverse order after the key itself, so the key's press and
    // release both happen under the full set of modifiers.
    for (KeyCode m : held)
        key_event(dpy, m, true);
    key_event(dpy, code, true);
    pause_ms(pacing.hold_ms);
    key_event(dpy, code, false);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        key_event(dpy, *m, false);
    pause_ms(pacing.step_ms);
}

// Finds the key and adds Shift when the keysym sits on the second level: for "A" on a key whose
// first level is "a", Shift_L is pressed last and released first. held is a copy, so the caller's
// list doesn't gain the Shift. False means no key was sent.
static bool stroke_keysym(Display *dpy, std::vector<KeyCode> held, KeySym sym)
{
    KeyCode code;
    bool shift;
    if (sym == NoSymbol || !keycode_for(dpy, sym, &code, &shift))
        return false;
    if (shift)
        held.push_back(XKeysymToKeycode(dpy, XK_Shift_L));
    stroke(dpy, held, code);
    return true;
}

bool press_key(Display *dpy, Window w, const std::string &keysym_name)
{
    return press_combo(dpy, w, {}, keysym_name);
}

// Modifiers are checked before the pointer moves, but the key itself only afterwards, so an
// unknown key name can fail with the pointer already inside w.
bool press_combo(Display *dpy, Window w, std::initializer_list<const char *> modifiers,
                 const std::string &keysym_name)
{
    std::vector<KeyCode> held;
    if (!keycodes_for(dpy, modifiers, &held) || !pointer_into(dpy, w))
        return false;
    return stroke_keysym(dpy, held, XStringToKeysym(keysym_name.c_str()));
}

// Leaves the key pressed and hands its keycode back for key_up, which must be called to release
// it. No Shift is added, so "A" and "a" press the same key on a usual layout. A keycode of 0 means
// the keymap has no such key.
bool key_down(Display *dpy, Window w, const std::string &keysym_name, unsigned *keycode)
{
    const KeySym sym = XStringToKeysym(keysym_name.c_str());
    *keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!*keycode || !pointer_into(dpy, w))
        return false;
    key_event(dpy, static_cast<KeyCode>(*keycode), true);
    return true;
}

void key_up(Display *dpy, unsigned keycode) { key_event(dpy, static_cast<KeyCode>(keycode), false); }

bool type_text(Display *dpy, Window w, const std::string &text, char *unmapped)
{
    if (!pointer_into(dpy, w))
        return false;
    // Goes one character at a time and stops at the first that can't be typed, so the text before
    // it has already been sent. Control characters other than newline and tab, and bytes outside
    // ASCII, keep NoSymbol and end up there.
    for (char c : text) {
        KeySym sym = NoSymbol;
        if (c == '\n')
            sym = XK_Return;
        else if (c == '\t')
            sym = XK_Tab;
        else if (c >= 0x20 && c < 0x7F)
            sym = static_cast<KeySym>(c); /* Latin-1 keysyms equal their character codes */
        if (!stroke_keysym(dpy, {}, sym)) {
            if (unmapped)
                *unmapped = c;
            return false;
        }
    }
    return true;
}

bool key_burst(Display *dpy, const std::string &keysym_name, int times)
{
    KeyCode code;
    bool shift;
    const KeySym sym = XStringToKeysym(keysym_name.c_str());
    // A keysym that needs Shift is refused, so that every stroke of the burst is just one press
    // and one release.
    if (sym == NoSymbol || !keycode_for(dpy, sym, &code, &shift) || shift)
        return false;
    return stroke_burst(dpy, std::vector<std::string>(static_cast<size_t>(times), keysym_name));
}

/* A stroke's keycodes: the ones held, in order, then the key's own. */
static bool stroke_codes(Display *dpy, const std::string &stroke, std::vector<KeyCode> *codes)
{
    size_t from = 0;
    // Each part before a plus is a key to hold: "Control_L+a" holds Control_L and leaves "a" as
    // the key. A plus at the very end doesn't split, so it stays in the last name.
    for (size_t plus; (plus = stroke.find('+', from)) != std::string::npos && plus + 1 < stroke.size(); from = plus + 1) {
        const KeyCode held = XKeysymToKeycode(dpy, XStringToKeysym(stroke.substr(from, plus - from).c_str()));
        if (!held)
            return false;
        codes->push_back(held);
    }
    KeyCode code;
    bool shift;
    const KeySym sym = XStringToKeysym(stroke.substr(from).c_str());
    if (sym == NoSymbol || !keycode_for(dpy, sym, &code, &shift))
        return false;
    if (shift) {
        const KeyCode s = XKeysymToKeycode(dpy, XK_Shift_L);
        if (!s)
            return false;
        // Shift goes after the named modifiers and before the key, because stroke_burst presses
        // the list from front to back and releases it from back to front.
        codes->push_back(s);
    }
    codes->push_back(code);
    return true;
}

bool stroke_burst(Display *dpy, const std::vector<std::string> &strokes, int gap_ms)
{
    // All strokes are turned into keycodes before the first event is made, so a bad name anywhere
    // in the list fails with nothing typed and the server not grabbed.
    std::vector<std::vector<KeyCode>> all;
    for (const std::string &s : strokes) {
        all.emplace_back();
        if (!stroke_codes(dpy, s, &all.back()))
            return false;
    }
    if (gap_ms <= 0)
        XGrabServer(dpy); /* no other client is served until every event is made */
    for (const std::vector<KeyCode> &codes : all) {
        for (KeyCode c : codes)
            XTestFakeKeyEvent(dpy, c, True, CurrentTime);
        for (auto c = codes.rbegin(); c != codes.rend(); ++c)
            XTestFakeKeyEvent(dpy, *c, False, CurrentTime);
        if (gap_ms > 0) {
            // Pushes this stroke out before sleeping; left in the output buffer, it could reach
            // the server together with later ones and the gap would be lost.
            XSync(dpy, False);
            usleep(static_cast<useconds_t>(gap_ms) * 1000); /* the pace of the input itself */
        }
    }
    if (gap_ms <= 0)
        XUngrabServer(dpy);
    XSync(dpy, False);
    return true;
}

bool select_all_delete(Display *dpy, Window w)
{
    return press_combo(dpy, w, {"Control_L"}, "a") && press_key(dpy, w, "BackSpace");
}

/* A keycode without any keysym, to lend to characters the keymap lacks. */
static KeyCode spare_keycode(Display *dpy)
{
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    KeySym *map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (!map)
        return 0;
    KeyCode found = 0;
    // Searches from the highest keycode down. The map has per keysyms for each keycode, starting
    // at lo: with lo 8 and per 7, keycode 10 starts at entry 14. The result stays 0, which is no
    // valid X keycode, if every key is in use.
    for (int code = hi; code >= lo && !found; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && map[(code - lo) * per + i] == NoSymbol;
        if (empty)
            found = static_cast<KeyCode>(code);
    }
    XFree(map);
    return found;
}

bool type_keysyms(Display *dpy, Window w, const std::vector<std::string> &keysym_names)
{
    if (!pointer_into(dpy, w))
        return false;
    const KeyCode code = spare_keycode(dpy);
    if (!code)
        return false;
    // One spare keycode is given each keysym in turn and struck without modifiers, so the keymap
    // needs no key for them. The first unknown name or refused mapping ends the loop, with the
    // earlier ones already typed.
    bool ok = true;
    for (const std::string &name : keysym_names) {
        KeySym sym = XStringToKeysym(name.c_str());
        ok = sym != NoSymbol && x_checked(dpy, [&] { XChangeKeyboardMapping(dpy, code, 1, &sym, 1); });
        if (!ok)
            break;
        pause_ms(pacing.step_ms); /* the client reads the MappingNotify first */
        stroke(dpy, {}, code);
    }
    // Runs after a failure too: the keycode is emptied again, so the keymap is left as it was and
    // the next call can find it spare.
    KeySym none = NoSymbol;
    x_checked(dpy, [&] { XChangeKeyboardMapping(dpy, code, 1, &none, 1); });
    return ok;
}

bool focus_window(Display *dpy, Window w)
{
    // Forgets earlier errors, so that the result tells only of this focus request; X refuses one
    // for a window that is gone or not viewable.
    clear_x_error(dpy);
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    return !x_error_since_clear(dpy);
}

void focus_pointer_root(Display *dpy)
{
    // With PointerRoot the focus follows the pointer, which is what pointer_into relies on to
    // direct keys.
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
}

} // namespace xdrive
