/* Claims of a selection as the X server reports them through XFixes. */
#include "x11harness.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace xdrive {

/* The first XFixes event number on dpy; 0 without the extension. */
static int xfixes_events(Display *dpy)
{
    int events = 0, errors = 0;
    return XFixesQueryExtension(dpy, &events, &errors) ? events : 0;
}

bool watch_claims(Display *dpy, const std::string &selection, std::string *why)
{
    if (!xfixes_events(dpy)) {
        *why = "the server has no XFixes extension";
        return false;
    }
    const unsigned long reported = XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask;
    if (!x_checked(dpy, [&] {
            XFixesSelectSelectionInput(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, selection.c_str(), False),
                                       reported);
        })) {
        *why = "the server refused to report the claims of " + selection;
        return false;
    }
    return true;
}

bool wait_claim(Display *dpy, const std::string &selection, Window owner, double timeout_s)
{
    const int notify = xfixes_events(dpy) + XFixesSelectionNotify;
    const Atom atom = XInternAtom(dpy, selection.c_str(), False);
    return notify > XFixesSelectionNotify && poll_until(timeout_s, [&] {
               XSync(dpy, False); /* what the server reported so far, into the queue */
               XEvent e;
               while (XCheckTypedEvent(dpy, notify, &e)) {
                   const auto *claim = reinterpret_cast<const XFixesSelectionNotifyEvent *>(&e);
                   if (claim->selection == atom && claim->owner == owner)
                       return true;
               }
               return false;
           });
}

} // namespace xdrive
