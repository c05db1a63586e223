/*
 * Other X clients on the selections, careless or hostile (selection_peer in
 * tests/support): a PRIMARY owner answering a middle-click paste with each
 * kind of bad reply, and floods of SelectionRequests, pipelined while the
 * program owns PRIMARY and forged while it owns nothing, and requests that
 * name one of the program's own windows to write the answer onto. Through
 * all of it the program runs on, keeps drawing, takes the exact value sent or
 * none, holds its memory and never writes onto its own windows.
 *
 * How long the program stood still is read from the probe: the viewer's
 * frame count, sampled every XH_POLL_MS; a frame is drawn every few ms, the
 * probe reports every 50 ms, and its rounds stop with the main loop.
 */
#include "robust_fixture.h"

#include "glui_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#ifndef SELECTION_PEER
#error "SELECTION_PEER must name the selection_peer program"
#endif

namespace {

/* Bounds on standing still, seconds. Any time: a second, the judged bound.
 * A paste: its limit plus 0.5 s for the probe's 50 ms rounds, the 20 ms polls
 * and a slow frame of software GL under the sanitizers on a loaded machine. */
const double SEL_STALL_MAX_S = 1.0;
const double SEL_PASTE_STALL_MAX_S = GLUI_PASTE_WAIT_MS / 1e3 + 0.5;
/* How long the program is watched after a paste, and each flood's length, seconds */
const double SEL_WATCH_S = 1.0;
const char *const SEL_FLOOD_SECONDS = "1.5";
/* Resident memory a flood may add, KiB: no queue grows with it, so what is left
 * is the heap's and the GL driver's swing between frames (a few MiB). Under
 * AddressSanitizer freed memory waits in its quarantine, which grows the
 * resident size by design (+77 to +120 MiB over a flood, as over any few
 * seconds of frames), so that build only prints the figures, as the soak does. */
const long SEL_RSS_MARGIN_KB = 16 * 1024;
#if defined(__has_feature)
#if __has_feature(address_sanitizer) /* clang's way of saying it */
#define SEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SEL_ASAN)
const bool SEL_UNDER_ASAN = true;
#else
const bool SEL_UNDER_ASAN = false;
#endif
/* The value a good owner hands over, as sent and as a float */
const char *const SEL_GOOD_TEXT = "0.125";
const float SEL_GOOD_VALUE = 0.125f;
const char *const SEL_FIELD = "Seed:";
const int SEL_MIDDLE_BUTTON = 2;

/* The longest time the viewer's frame count stood still while watched. */
struct StallWatch {
    std::chrono::steady_clock::time_point since;
    long frames = -1;
    double longest = 0;
};

class SelectionRun : public RobustRun {
protected:

    /* One sample of the frame count into w. */
    void sample(StallWatch &w)
    {
        const auto now = std::chrono::steady_clock::now();
        const long frames = latest().frames;
        if (frames != w.frames) {
            w.frames = frames;
            w.since = now;
        }
        const double still = std::chrono::duration<double>(now - w.since).count();
        w.longest = still > w.longest ? still : w.longest;
    }

    /* Samples w for seconds, or until done holds (checked at every sample). */
    void watch(StallWatch &w, double seconds, const std::function<bool()> &done = [] { return false; })
    {
        xdrive::poll_until(app, seconds, [&] {
            sample(w);
            return done();
        });
    }

    /* selection_peer with args, started; for own, once it owns the selection. */
    ::testing::AssertionResult peer(xdrive::Child &p, const std::vector<std::string> &args)
    {
        std::vector<std::string> argv{SELECTION_PEER};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string why;
        if (!p.start(server, argv, &why))
            return ::testing::AssertionFailure() << "cannot run selection_peer: " << why;
        if (args[0] == "own" && !p.wait_output("owning", ROB_TIMEOUT))
            return ::testing::AssertionFailure() << "selection_peer never took " << args[1] << ": " << p.err();
        return ::testing::AssertionSuccess();
    }

    /* The window owning a selection now (0 for none). */
    Window owner_of(const char *selection) { return XGetSelectionOwner(dpy, XInternAtom(dpy, selection, False)); }

    /* The field's text selected, which makes the program PRIMARY's owner. */
    ::testing::AssertionResult program_owns_primary(Window *selection_window)
    {
        const Window before = owner_of("PRIMARY");
        ::testing::AssertionResult r = click(SEL_FIELD);
        if (!r)
            return r;
        if (!xdrive::press_combo(dpy, win.panel.id, {"Control_L"}, "a"))
            return ::testing::AssertionFailure() << "no Control_L or a on the keymap";
        if (!xdrive::poll_until(app, ROB_TIMEOUT, [&] { return owner_of("PRIMARY") != before && owner_of("PRIMARY"); }))
            return ::testing::AssertionFailure() << "clicking " << SEL_FIELD
                                                 << " selected its text but the program never owned PRIMARY";
        *selection_window = owner_of("PRIMARY");
        return ::testing::AssertionSuccess();
    }

    /* Middle click on the field, then Return: its value after that commit. */
    ::testing::AssertionResult middle_paste(StallWatch &w, xdrive::Child &owner, bool answers)
    {
        xdrive::ProbeRect r;
        ::testing::AssertionResult found = rect(SEL_FIELD, &r);
        if (!found)
            return found;
        if (!xdrive::pointer_to(dpy, win.panel.id, r.cx(), r.cy()))
            return ::testing::AssertionFailure() << "no middle click: the panel window is gone";
        /* watched from the press on, which is when the paste starts */
        sample(w);
        xdrive::button_down(dpy, SEL_MIDDLE_BUTTON);
        watch(w, xdrive::pacing.hold_ms / 1e3);
        xdrive::button_up(dpy, SEL_MIDDLE_BUTTON);
        /* the owner answers once the program asks; a silent owner leaves the paste to its limit */
        if (answers)
            watch(w, ROB_TIMEOUT, [&] { return owner.out().find("asked") != std::string::npos; });
        watch(w, SEL_WATCH_S);
        if (answers && owner.out().find("asked") == std::string::npos)
            return ::testing::AssertionFailure() << "the middle click never asked the PRIMARY owner for its text";
        return press_return(SEL_FIELD);
    }

    /* Reads "sent N" from a flood that ended. */
    long flood_sent(xdrive::Child &flood)
    {
        if (!flood.wait_exit(ROB_TIMEOUT))
            return -1;
        long n = -1;
        std::sscanf(flood.out().c_str(), "sent %ld", &n);
        return n;
    }
};

/* ---- a PRIMARY owner's replies to a middle-click paste ---- */

struct BadReply {
    const char *reply; /* selection_peer's REPLY */
    bool answers;      /* the owner answers at all */
    bool takes;        /* the field takes SEL_GOOD_VALUE; else it keeps its value */
};

class PrimaryReply : public SelectionRun, public ::testing::WithParamInterface<BadReply> {};

TEST_P(PrimaryReply, ProgramRunsOnAndTheFieldKeepsItsValueOrGetsTheExactOne)
{
    const BadReply c = GetParam();
    const float before = latest().seed;
    ASSERT_NE(before, SEL_GOOD_VALUE) << "the seed must start elsewhere than the good value, or the test shows nothing";
    xdrive::Child owner;
    ASSERT_TRUE(peer(owner, {"own", "PRIMARY", c.reply}));
    StallWatch w;
    ASSERT_TRUE(middle_paste(w, owner, c.answers));
    ASSERT_TRUE(alive(std::string("a middle click pasting a PRIMARY answered with ") + c.reply));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    const float after = latest().seed;
    std::printf("paste %s: longest stand-still %.3f s, seed %g\n", c.reply, w.longest, static_cast<double>(after));
    RecordProperty("longest_still_ms", std::to_string(static_cast<int>(w.longest * 1e3)));
    if (c.takes)
        EXPECT_EQ(after, SEL_GOOD_VALUE) << "a PRIMARY of \"" << SEL_GOOD_TEXT << "\" must paste as exactly that";
    else
        EXPECT_EQ(after, before) << "a PRIMARY answered with " << c.reply
                                 << " must be refused whole: the seed must keep its value";
    EXPECT_LE(w.longest, SEL_PASTE_STALL_MAX_S)
        << "the paste held the program longer than its " << GLUI_PASTE_WAIT_MS << " ms limit allows";
    owner.kill();
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(Owners, PrimaryReply,
                         ::testing::Values(BadReply{"bad-atom", true, false}, BadReply{"incr", true, false},
                                           BadReply{"format32", true, false}, BadReply{"wrong-type", true, false},
                                           BadReply{"junk-after-4k", true, false},
                                           BadReply{"long-exponent", true, false}, BadReply{"nul", true, false},
                                           BadReply{"silent", false, false}, BadReply{"text=0.125", true, true}),
                         [](const ::testing::TestParamInfo<BadReply> &i) {
                             std::string name = i.param.reply;
                             for (char &ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

/* ---- floods of requests ---- */

/* Which flood, and how the program is made ready for it */
struct Flood {
    const char *name;
    bool owning; /* pipelined ConvertSelection while the program owns PRIMARY; else forged to its window */
};

class RequestFlood : public SelectionRun, public ::testing::WithParamInterface<Flood> {};

TEST_P(RequestFlood, ViewerKeepsDrawingMemoryHoldsAndAPasteAfterwardsReturnsInTime)
{
    const Flood f = GetParam();
    Window selection_window = 0;
    ASSERT_TRUE(program_owns_primary(&selection_window));
    xdrive::Child owner, flood;
    const std::vector<std::string> good_owner{"own", "PRIMARY", std::string("text=") + SEL_GOOD_TEXT};
    if (!f.owning) { /* another client takes PRIMARY: the program owns nothing */
        ASSERT_TRUE(peer(owner, good_owner));
    }
    ASSERT_TRUE(press_return(SEL_FIELD));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));

    const long rss_before = status_kb(app.pid(), "VmRSS:");
    ASSERT_TRUE(reset_peak(app.pid())) << "cannot write /proc/" << app.pid() << "/clear_refs";
    char window_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", selection_window);
    ASSERT_TRUE(peer(flood, f.owning ? std::vector<std::string>{"flood-convert", "PRIMARY", SEL_FLOOD_SECONDS}
                                     : std::vector<std::string>{"flood-forge", window_id, "PRIMARY", SEL_FLOOD_SECONDS}));
    StallWatch w;
    watch(w, ROB_TIMEOUT, [&] { return !flood.running(); });
    const long sent = flood_sent(flood);
    watch(w, SEL_WATCH_S);
    const long rss_peak = status_kb(app.pid(), "VmHWM:");
    ASSERT_TRUE(alive(std::string("a flood of requests ") + f.name));
    std::printf("flood %s: %ld requests sent, longest stand-still %.3f s, resident %ld KiB before, peak %ld KiB\n",
                f.name, sent, w.longest, rss_before, rss_peak);
    RecordProperty("requests_sent", std::to_string(sent));
    RecordProperty("longest_still_ms", std::to_string(static_cast<int>(w.longest * 1e3)));
    RecordProperty("rss_growth_kib", std::to_string(rss_peak - rss_before));
    EXPECT_GT(sent, 0) << "the flood sent nothing; selection_peer said: " << flood.err();
    EXPECT_LE(w.longest, SEL_STALL_MAX_S) << "the viewer stopped drawing during the flood";
    if (!SEL_UNDER_ASAN) {
        EXPECT_LE(rss_peak - rss_before, SEL_RSS_MARGIN_KB)
            << "the flood grew resident memory from " << rss_before << " to " << rss_peak
            << " KiB: requests are queued instead of dropped";
    }

    /* A paste behind what the flood left queued: the owner's answer may still be
     * behind it (or, while owning, the news that PRIMARY went to the owner), so
     * the seed gets the exact value or keeps its own, within the paste's bound. */
    if (f.owning) {
        ASSERT_TRUE(peer(owner, good_owner));
    }
    const float before = latest().seed;
    StallWatch paste;
    ASSERT_TRUE(middle_paste(paste, owner, false));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    const float after = latest().seed;
    std::printf("flood %s: paste after it: longest stand-still %.3f s, seed %g\n", f.name, paste.longest,
                static_cast<double>(after));
    EXPECT_TRUE(after == before || after == SEL_GOOD_VALUE)
        << "a paste after the flood must give the exact value sent (" << SEL_GOOD_TEXT << ") or none; the seed was "
        << before << " and is " << after;
    EXPECT_LE(paste.longest, SEL_PASTE_STALL_MAX_S) << "the paste after the flood held the program too long";
    owner.kill();
    EXPECT_TRUE(quits_cleanly());
}

/* ---- requests that name one of the program's own windows ---- */

/* A window's property as stored: type, format and bytes ("" when absent). */
std::string property_bytes(Display *dpy, Window w, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return "";
    std::string bytes = std::to_string(type) + "/" + std::to_string(format) + "/";
    if (data) {
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        bytes.append(reinterpret_cast<const char *>(data), count * unit);
        XFree(data);
    }
    return bytes;
}

/* Which of the program's windows a request names, and which of its properties */
struct OwnWindow {
    const char *name;
    bool viewer; /* else the panel */
    const char *property;
};

class OwnWindowRequest : public SelectionRun, public ::testing::WithParamInterface<OwnWindow> {};

TEST_P(OwnWindowRequest, IsRefusedAndTheWindowsPropertyStaysAsItWas)
{
    const OwnWindow c = GetParam();
    Window selection_window = 0;
    ASSERT_TRUE(program_owns_primary(&selection_window));
    const Window target = c.viewer ? win.viewer.id : win.panel.id;
    const std::string before = property_bytes(dpy, target, c.property);
    ASSERT_FALSE(before.empty()) << c.property << " is not set on the " << (c.viewer ? "viewer" : "panel");

    char window_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", target);
    xdrive::Child asker;
    ASSERT_TRUE(peer(asker, {"convert-onto", window_id, "PRIMARY", c.property}));
    ASSERT_TRUE(asker.wait_exit(ROB_TIMEOUT));
    ASSERT_NE(asker.out().find("answered"), std::string::npos)
        << "the program never answered the request after it: " << asker.out() << asker.err();
    EXPECT_EQ(property_bytes(dpy, target, c.property), before)
        << "a PRIMARY request naming the program's own window must be refused, not written onto its "
        << c.property;
    if (std::string(c.property) == "WM_PROTOCOLS") {
        EXPECT_TRUE(xdrive::offers_wm_delete(dpy, target)) << "the window no longer offers WM_DELETE_WINDOW";
    }
    ASSERT_TRUE(alive("a request onto its own window"));
    EXPECT_TRUE(quits_cleanly());
}

void PrintTo(const OwnWindow &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(OntoItsOwnWindows, OwnWindowRequest,
                         ::testing::Values(OwnWindow{"ViewerProtocols", true, "WM_PROTOCOLS"},
                                           OwnWindow{"PanelName", false, "WM_NAME"}),
                         [](const ::testing::TestParamInfo<OwnWindow> &i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Floods, RequestFlood,
                         ::testing::Values(Flood{"pipelined_while_owning", true}, Flood{"forged_while_not", false}),
                         [](const ::testing::TestParamInfo<Flood> &i) { return std::string(i.param.name); });

} // namespace
