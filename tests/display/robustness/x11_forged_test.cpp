/*
 * Events another client forges and sends to the viewer alone (XSendEvent with
 * an empty event mask, as selection_peer's forge mode does): a visibility
 * change, an unmap, a 0x0 configure and a ClientMessage of another type
 * carrying WM_DELETE_WINDOW. Only the X server and the window manager change
 * the viewer's state: after each the viewer still draws its figure at its
 * size, and "q" ends the program with status 0. A key another client sends
 * acts as typed, as in every toolkit (test drivers and on-screen keyboards
 * send keys).
 */
#include "robust_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <ostream>
#include <string>

#ifndef SELECTION_PEER
#error "SELECTION_PEER must name the selection_peer program"
#endif

namespace {

/* One forged event, by selection_peer's name for it */
struct Forged {
    const char *name;
    const char *event;
};

void PrintTo(const Forged &f, std::ostream *os) { *os << f.name; }

const Forged FORGED[] = {
    {"FullyObscured", "obscured"},
    {"Unmapped", "unmap"},
    {"ResizedToNothing", "configure-0x0"},
    {"DeleteInAnotherMessageType", "delete-wrong-type"},
};

class ForgedEvent : public RobustRun, public ::testing::WithParamInterface<Forged> {};

TEST_P(ForgedEvent, LeavesTheViewerDrawingAtItsSizeAndQEnds)
{
    const Forged &f = GetParam();
    ASSERT_TRUE(ticking());
    const xdrive::ProbeState before = latest();

    char window_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", win.viewer.id);
    xdrive::Child forger;
    std::string why;
    ASSERT_TRUE(forger.start(server, {SELECTION_PEER, "forge", window_id, f.event}, &why)) << why;
    ASSERT_TRUE(forger.wait_exit(ROB_TIMEOUT));
    ASSERT_NE(forger.out().find("sent"), std::string::npos) << forger.err();

    ASSERT_TRUE(alive(std::string("a forged ") + f.name));
    xdrive::ProbeState s;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(xdrive::probe_wait_drawn(app, &s, ROB_TIMEOUT))
            << "the viewer stopped drawing after a forged " << f.name << "; newest " << describe(s);
    ASSERT_TRUE(ticking()) << "the animation must go on after a forged " << f.name;
    EXPECT_FLOAT_EQ(latest().aspect, before.aspect) << "a forged event must not change the viewer's size";
    xdrive::Image img;
    EXPECT_TRUE(figure_drawn(std::string("forged_") + f.name, &img));
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(SentByAnotherClient, ForgedEvent, ::testing::ValuesIn(FORGED),
                         [](const ::testing::TestParamInfo<Forged> &i) { return std::string(i.param.name); });

/* A key sent to w with XSendEvent, pressed then released, as another client sends it. */
bool send_key(Display *dpy, Window w, KeySym sym)
{
    XKeyEvent e = {};
    e.display = dpy;
    e.window = w;
    e.root = DefaultRootWindow(dpy);
    e.time = CurrentTime;
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(dpy, sym);
    if (!e.keycode)
        return false;
    for (int type : {KeyPress, KeyRelease}) {
        e.type = type;
        XEvent any;
        any.xkey = e;
        if (!XSendEvent(dpy, w, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &any))
            return false;
    }
    XSync(dpy, False);
    return true;
}

TEST_F(RobustRun, AKeyAnotherClientSendsActsAsTyped)
{
    ASSERT_TRUE(click("Length:"));
    ASSERT_TRUE(still_editing("Length:", "1000"));
    ASSERT_TRUE(send_key(dpy, win.panel.id, XK_7));
    EXPECT_TRUE(still_editing("Length:", "10007"));
}

} // namespace
