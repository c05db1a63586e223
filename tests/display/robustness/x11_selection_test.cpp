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

#include <time.h>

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

/* ---- the selections' connection killed, a forged clear, a racing copy ---- */

/* Seconds for xclip to answer */
const double SEL_XCLIP_S = 10.0;
/* Racing copies, and the longest lead another client's claim takes on Ctrl+C, ms */
const int SEL_RACES = 20;
const int SEL_RACE_LEAD_MAX_MS = 50;

class SelectionOwner : public SelectionRun {
protected:
    void SetUp() override
    {
        if (!xdrive::executable_on_path("xclip") || !xdrive::executable_on_path("xkill"))
            GTEST_SKIP() << "xclip and xkill are needed (scripts/install-deps.sh --test installs them)";
        SelectionRun::SetUp();
    }

    /* What xclip pastes from the selection ("primary" or "clipboard"); "" when it gets nothing. */
    std::string xclip_paste(const char *selection)
    {
        xdrive::Child c;
        std::string why;
        if (!c.start(server, {"xclip", "-o", "-selection", selection}, &why) || !c.wait_exit(SEL_XCLIP_S))
            return "";
        return c.out();
    }

    /* A click into the field, all its text selected, then Ctrl plus key. */
    ::testing::AssertionResult select_all_then(const char *label, const char *key)
    {
        xdrive::ProbeRect r;
        ::testing::AssertionResult found = rect(label, &r);
        if (!found)
            return found;
        if (!xdrive::click_rect(dpy, win.panel, r) || !xdrive::press_combo(dpy, win.panel.id, {"Control_L"}, "a") ||
            !xdrive::press_combo(dpy, win.panel.id, {"Control_L"}, key))
            return ::testing::AssertionFailure() << "could not select " << label << " and press Ctrl+" << key;
        return ::testing::AssertionSuccess();
    }

    /* What the field shows, from the probe. */
    std::string shown(const char *label)
    {
        std::string text;
        bool editing = false;
        xdrive::probe_field(app.err(), label, &text, &editing);
        return text;
    }
};

TEST_F(SelectionOwner, AfterItsConnectionIsKilledCopyAndPasteWorkAgain)
{
    Window selection_window = 0;
    ASSERT_TRUE(program_owns_primary(&selection_window));
    char window_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", selection_window);
    xdrive::Child xkill;
    std::string why;
    ASSERT_TRUE(xkill.start(server, {"xkill", "-id", window_id}, &why)) << why;
    ASSERT_TRUE(xkill.wait_exit(SEL_XCLIP_S)) << "xkill did not end";
    ASSERT_TRUE(xdrive::poll_until(app, ROB_TIMEOUT, [&] { return owner_of("PRIMARY") == 0; }))
        << "xkill -id " << window_id << " must end the client owning PRIMARY";
    ASSERT_TRUE(alive("its selections' connection was killed"));

    ASSERT_TRUE(press_return(SEL_FIELD));
    const std::string recip = shown("Reciprocal of seed:");
    ASSERT_FALSE(recip.empty());
    ASSERT_TRUE(select_all_then("Reciprocal of seed:", "c"));
    std::string got;
    xdrive::poll_until(app, SEL_XCLIP_S, [&] { return (got = xclip_paste("clipboard")) == recip; });
    EXPECT_EQ(got, recip) << "Ctrl+C after the selections' connection was killed must hand the text to xclip";

    xdrive::Child owner;
    ASSERT_TRUE(owner.start(server, {"sh", "-c", "printf 0.25 | exec xclip -quiet -selection clipboard"}, &why)) << why;
    ASSERT_TRUE(xdrive::poll_until(app, SEL_XCLIP_S, [&] { return owner_of("CLIPBOARD") != 0 && xclip_paste("clipboard") == "0.25"; }))
        << "xclip never took the CLIPBOARD";
    ASSERT_TRUE(select_all_then(SEL_FIELD, "v"));
    std::string now;
    EXPECT_TRUE(xdrive::probe_wait_field(app, SEL_FIELD, [](const std::string &t) { return t == "0.25"; }, &now, true,
                                         ROB_TIMEOUT))
        << "Ctrl+V after the selections' connection was killed must paste xclip's 0.25; Seed shows " << now;
    owner.kill();
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(SelectionOwner, AForgedSelectionClearLeavesPrimaryOurs)
{
    Window selection_window = 0;
    ASSERT_TRUE(program_owns_primary(&selection_window));
    const std::string text = shown(SEL_FIELD);
    ASSERT_EQ(xclip_paste("primary"), text) << "the selected text must be PRIMARY before the forged clear";
    char window_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", selection_window);
    xdrive::Child forger;
    ASSERT_TRUE(peer(forger, {"forge-clear", window_id, "PRIMARY"}));
    ASSERT_TRUE(forger.wait_output("sent", ROB_TIMEOUT)) << forger.err();
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    EXPECT_EQ(owner_of("PRIMARY"), selection_window) << "the server must still list the program as PRIMARY's owner";
    EXPECT_EQ(xclip_paste("primary"), text)
        << "a SelectionClear another client sent must not make the program refuse PRIMARY, which it still owns";
    ASSERT_TRUE(alive("a forged SelectionClear"));
    EXPECT_TRUE(quits_cleanly());
}

/* On the heaviest picture (frames of a second or so under software GL),
 * another client takes the CLIPBOARD the program owns 0 to 50 ms before each
 * Ctrl+C: the clear of the old claim reaches the program after the key that
 * claims anew, and the CLIPBOARD must still be the field's text. */
TEST_F(SelectionOwner, ACopyJustAfterAnotherClientTookTheClipboardLeavesItWorking)
{
    ASSERT_TRUE(editing_length_on_a_slow_picture("10000"));
    ASSERT_TRUE(select_all_then("Length:", "c"));
    ASSERT_TRUE(xdrive::poll_until(app, ROB_TIMEOUT, [&] { return xclip_paste("clipboard") == "10000"; }))
        << "Ctrl+C in Length must hand 10000 to xclip before the races";
    int working = 0;
    std::string failures;
    for (int i = 0; i < SEL_RACES; ++i) {
        xdrive::Child taker;
        ASSERT_TRUE(peer(taker, {"own", "CLIPBOARD", "text=0.5"}));
        const timespec lead = {0, (i * SEL_RACE_LEAD_MAX_MS / (SEL_RACES - 1)) * 1000000L};
        nanosleep(&lead, nullptr);
        ASSERT_TRUE(xdrive::press_combo(dpy, win.panel.id, {"Control_L"}, "c"));
        /* the peer ends once it loses the CLIPBOARD: the program's claim reached the server */
        ASSERT_TRUE(taker.wait_exit(ROB_TIMEOUT)) << "Ctrl+C never took the CLIPBOARD back (race " << i << ")";
        const std::string got = xclip_paste("clipboard");
        if (got == "10000")
            ++working;
        else
            failures += " " + std::to_string(i) + ":\"" + got + "\"";
    }
    EXPECT_EQ(working, SEL_RACES) << "after each racing Ctrl+C xclip must paste Length's 10000; races that got"
                                  << " else (lead in ms = race * " << SEL_RACE_LEAD_MAX_MS << " / "
                                  << SEL_RACES - 1 << "):" << failures;
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(Floods, RequestFlood,
                         ::testing::Values(Flood{"pipelined_while_owning", true}, Flood{"forged_while_not", false}),
                         [](const ::testing::TestParamInfo<Flood> &i) { return std::string(i.param.name); });

} // namespace
