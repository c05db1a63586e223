/*
 * Start-up and rest against a hostile bus. A peer of the suite's own
 * (mute_peer) takes the program's connection and never answers: a socket
 * named by AT_SPI_BUS_ADDRESS or by the X root's AT_SPI_BUS (which any X
 * client may set), a session bus that never authenticates or never answers
 * Hello, an org.a11y.Bus owner that never replies. The program must start,
 * draw and end on "q" with status 0 while the peer stays mute. (At rest on a
 * real bus: a11y_answer_test.cpp.)
 */
#include "a11y_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <ostream>

namespace {

/* Where the program learns of the mute peer */
enum Where { VIA_ADDRESS_ENV, VIA_ROOT_PROPERTY, VIA_SESSION_ENV, VIA_SESSION_OWNER };

struct MuteCase {
    const char *name;
    const char *mode; /* mute_peer's */
    Where where;
};

void PrintTo(const MuteCase &c, std::ostream *os) { *os << c.name; }

const MuteCase MUTE_CASES[] = {
    /* poll(-1) in dbus_bus_register under atk_bridge_adaptor_init: no frame, "q" ignored */
    {"AccessibilityBusAddressNamesASocketThatNeverAnswers", "socket", VIA_ADDRESS_ENV},
    {"AccessibilityBusAddressNamesABusThatNeverAnswersHello", "hello", VIA_ADDRESS_ENV},
    {"RootPropertyNamesASocketThatNeverAnswers", "socket", VIA_ROOT_PROPERTY},
    /* the bound on each call to the session bus does not cover its authentication */
    {"SessionBusNeverAuthenticates", "socket", VIA_SESSION_ENV},
    {"SessionBusNeverAnswersHello", "hello", VIA_SESSION_ENV},
    /* libatspi asks the owner for the bus's address and waits 25 s */
    {"AccessibilityBusOwnerNeverReplies", "owner", VIA_SESSION_OWNER},
};

class MuteBus : public ProbeRun, public ::testing::WithParamInterface<MuteCase> {
protected:
    xdrive::Child peer;
    std::string dir, socket_path;

    void SetUp() override
    {
        A11Y_SKIP_WITHOUT_BUS();
        ProbeRun::SetUp();
    }

    void TearDown() override
    {
        app.kill();
        peer.kill();
        if (!socket_path.empty())
            unlink(socket_path.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }

    bool before_program(std::string *why) override
    {
        const MuteCase &c = GetParam();
        char tmpl[] = "/tmp/mute-peer-XXXXXX";
        if (!mkdtemp(tmpl)) {
            *why = "no folder for the peer's socket";
            return false;
        }
        dir = tmpl;
        socket_path = dir + "/bus";
        const std::string address = "unix:path=" + socket_path;
        std::vector<std::string> argv = {MUTE_PEER, c.mode};
        if (c.where != VIA_SESSION_OWNER)
            argv.push_back(socket_path);
        if (!peer.start(server, argv, why, {a11y_session_env()}))
            return false;
        if (!peer.wait_output("ready\n")) {
            *why = "the mute peer never got ready (" + peer.describe() + "): " + peer.err();
            return false;
        }
        switch (c.where) {
        case VIA_ADDRESS_ENV: program_env = {"AT_SPI_BUS_ADDRESS=" + address}; break;
        case VIA_SESSION_ENV: program_env = {"DBUS_SESSION_BUS_ADDRESS=" + address}; break;
        case VIA_SESSION_OWNER: program_env = {a11y_session_env()}; break;
        case VIA_ROOT_PROPERTY:
            /* as a desktop's session manager announces its bus, or any other client */
            XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "AT_SPI_BUS", False), XA_STRING, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char *>(address.c_str()),
                            static_cast<int>(address.size()));
            XSync(dpy, False);
            break;
        }
        return true;
    }
};

TEST_P(MuteBus, TheProgramStartsDrawsAndEndsOnQWhileThePeerStaysMute)
{
    /* the fixture saw the panel drawn and settled within its bound; the viewer draws on */
    const xdrive::ProbeState before = latest();
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.frames > before.frames; }, "a viewer frame"));
    ASSERT_TRUE(xdrive::press_key(dpy, win.viewer.id, "q"));
    ASSERT_TRUE(app.wait_exit(a11y::A11Y_TIMEOUT)) << "\"q\" left it " << app.describe();
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << ", stderr:\n" << tail();
    EXPECT_TRUE(peer.running()) << "the peer was to stay mute to the end: " << peer.describe() << " " << peer.err();
}

INSTANTIATE_TEST_SUITE_P(Peers, MuteBus, ::testing::ValuesIn(MUTE_CASES),
                         [](const ::testing::TestParamInfo<MuteCase> &i) { return std::string(i.param.name); });

} // namespace
