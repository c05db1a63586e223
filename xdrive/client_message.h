/*
 * A 32-bit ClientMessage, built and sent the one way the harness and its
 * helper programs send one: what a window manager, a pager or a hostile
 * client sends a window. Xlib alone, header only, so a small program of the
 * suite that links nothing of xdrive can include it too.
 */
#ifndef XDRIVE_CLIENT_MESSAGE_H
#define XDRIVE_CLIENT_MESSAGE_H

#include <X11/Xlib.h>

#include <initializer_list>

namespace xdrive {

/* A ClientMessage about window `about`, of type message_type (an atom's name), data its
 * first longs (at most five), sent to `to` with event_mask (NoEventMask: to the window's
 * own client; the root with Substructure* masks: to the window manager), then synced.
 * False if Xlib could not send it. */
inline bool send_client_message(Display *dpy, Window to, Window about, const char *message_type,
                                std::initializer_list<long> data, long event_mask = NoEventMask)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = about;
    e.xclient.message_type = XInternAtom(dpy, message_type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long v : data)
        if (i < 5)
            e.xclient.data.l[i++] = v;
    const Status sent = XSendEvent(dpy, to, False, event_mask, &e);
    XSync(dpy, False);
    return sent != 0;
}

} // namespace xdrive

#endif
