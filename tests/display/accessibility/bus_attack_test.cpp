/*
 * A hostile client on the program's accessibility bus (bus_peer.h): the
 * calls that once crashed, aborted, overflowed or changed a value, then the
 * same kinds across every method of every interface the bridge serves, a
 * flood while the program draws, and many reads. After each the program must
 * still draw, answer a valid call right, and end on "q" with status 0; in
 * the sanitizer pass that status also says nothing leaked.
 */
#include "a11y_fixture.h"
#include "bus_peer.h"

#include <climits>
#include <ostream>
#include <set>

namespace {

const char *const TEXT = "org.a11y.atspi.Text";
const char *const EDITABLE = "org.a11y.atspi.EditableText";
const char *const VALUE = "org.a11y.atspi.Value";
const char *const PROPERTIES = "org.freedesktop.DBus.Properties";
const char *const INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";
const char *const ROOT = "/org/a11y/atspi/accessible/root";
/* How the guard in front of the bridge begins its answers */
const char *const GUARD_REFUSAL = "refused before the bridge";

/* The scene as the program starts: Length's value and Seed's text */
const double START_LENGTH = 1000;
const char *const START_SEED = "0.11";

/* Calls of a flood and reads of CurrentValue, sent in batches each taken whole before the next
 * (the bus daemon holds at most 50000 calls of a connection awaiting their answers) */
const int FLOOD_CALLS = 20000;
const int VALUE_READS = 100000;
const int BATCH = 2000;
/* Bound on taking the answers of a batch, milliseconds: generous, the sanitizer build is slow */
const int BATCH_ANSWER_MS = 60000;

class BusAttack : public A11yRun {
protected:
    a11y::BusPeer peer;
    a11y::Object length, seed;

    void on_server() override
    {
        A11yRun::on_server();
        if (HasFatalFailure())
            return;
        std::string why;
        ASSERT_TRUE(peer.join(bus_address, &why)) << why;
        ASSERT_TRUE(peer.find(app.pid(), &why)) << why;
        length = peer.object("spin button", "Length");
        seed = peer.object("text", "Seed");
        ASSERT_FALSE(length.path.empty() || seed.path.empty()) << "Length or Seed missing:\n" << tree();
    }

    /* The program after an attack: it draws on, answers a valid call right, and "q" ends it with
     * status 0, with Length's value and Seed's text as given. */
    void expect_unharmed(double length_value = START_LENGTH, const std::string &seed_text = START_SEED)
    {
        const xdrive::ProbeState before = latest();
        EXPECT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.frames > before.frames; },
                               "a viewer frame after the attack"))
            << tail();
        const a11y::Answer v = peer.get(length.path, VALUE, "CurrentValue");
        EXPECT_TRUE(v.answered && v.error.empty()) << "CurrentValue: " << v.describe();
        EXPECT_EQ(v.number, length_value);
        const a11y::Answer t = peer.call(seed.path, TEXT, "GetText", {a11y::int32(0), a11y::int32(-1)});
        EXPECT_TRUE(t.answered && t.error.empty()) << "GetText: " << t.describe();
        EXPECT_EQ(t.text, seed_text);
        ASSERT_TRUE(xdrive::press_key(dpy, win.viewer.id, "q"));
        ASSERT_TRUE(app.wait_exit(a11y::A11Y_TIMEOUT)) << "\"q\" left it " << app.describe();
        EXPECT_EQ(app.exit_code(), 0) << app.describe() << ", stderr:\n" << tail();
    }

    /* One object of each type the tree has: the application, a frame, a panel, an action, a
     * spinner, an enabled and a disabled field */
    std::vector<a11y::Object> samples()
    {
        std::vector<a11y::Object> out = {{ROOT, "application", "vortelle"}};
        const std::pair<const char *, const char *> wanted[] = {
            {"frame", "GLUI"}, {"panel", "Object"}, {"push button", "Quit"}, {"radio button", "Line"}, {"text", "Count"}};
        for (const auto &w : wanted)
            out.push_back(peer.object(w.first, w.second));
        out.push_back(length);
        out.push_back(seed);
        for (const a11y::Object &o : out)
            EXPECT_FALSE(o.path.empty()) << "an object to attack is missing:\n" << tree();
        return out;
    }
};

/* ---- the calls that once broke the program ---- */

/* Which object a call goes to */
enum Target { AT_LENGTH, AT_SEED, AT_ROOT };

struct Attack {
    const char *name;
    Target target;
    const char *interface;
    const char *member;
    std::vector<a11y::Arg> args;
    bool invalid; /* answered with InvalidArgs, before the bridge sees it */
};

void PrintTo(const Attack &a, std::ostream *os) { *os << a.name; }

class KnownAttack : public BusAttack, public ::testing::WithParamInterface<Attack> {};

TEST_P(KnownAttack, IsAnsweredAndChangesNothing)
{
    const Attack &a = GetParam();
    const std::string path = a.target == AT_ROOT ? ROOT : a.target == AT_SEED ? seed.path : length.path;
    const a11y::Answer answer = peer.call(path, a.interface, a.member, a.args);
    ASSERT_TRUE(answer.answered) << "the program did not answer: it " << app.describe() << ", stderr:\n" << tail();
    if (a.invalid) {
        EXPECT_EQ(answer.error, INVALID_ARGS) << answer.describe();
    }
    expect_unharmed();
}

const Attack ATTACKS[] = {
    /* read 1000 bytes past a one-byte string (heap-buffer-overflow) */
    {"InsertTextLongerThanItsString", AT_SEED, EDITABLE, "InsertText",
     {a11y::int32(0), a11y::text("1"), a11y::int32(1000)}, false},
    /* SIGSEGV in a plain build */
    {"InsertTextOfTheLargestLength", AT_LENGTH, EDITABLE, "InsertText",
     {a11y::int32(0), a11y::text("1"), a11y::int32(INT_MAX)}, false},
    /* Seed "0.11" became 0.1111 */
    {"DeleteTextBackwardsPastTheEnd", AT_SEED, EDITABLE, "DeleteText", {a11y::int32(5), a11y::int32(2)}, false},
    /* a negative end read as "to the end": Length 1000 became 10000 */
    {"DeleteTextAtTheExtremes", AT_LENGTH, EDITABLE, "DeleteText", {a11y::int32(INT_MAX), a11y::int32(INT_MIN)}, false},
    /* SIGSEGV inside the bridge and libdbus */
    {"SetCurrentValueToABareDouble", AT_LENGTH, PROPERTIES, "Set",
     {a11y::text(VALUE), a11y::text("CurrentValue"), a11y::real(50)}, true},
    /* SIGABRT in libdbus */
    {"SetCurrentValueToNothing", AT_LENGTH, PROPERTIES, "Set", {a11y::text(VALUE), a11y::text("CurrentValue")}, true},
    {"SetApplicationIdToABareDouble", AT_ROOT, PROPERTIES, "Set",
     {a11y::text("org.a11y.atspi.Application"), a11y::text("Id"), a11y::real(3)}, true},
    /* SIGABRT: "code should not be reached" in the bridge's text adaptor */
    {"GetStringAtOffsetAtTheExtremes", AT_LENGTH, TEXT, "GetStringAtOffset",
     {a11y::int32(INT_MIN), a11y::uint32(UINT_MAX)}, true},
    {"GetTextAtOffsetOfAnUnknownBoundary", AT_SEED, TEXT, "GetTextAtOffset", {a11y::int32(0), a11y::uint32(7)}, true},
};
INSTANTIATE_TEST_SUITE_P(Calls, KnownAttack, ::testing::ValuesIn(ATTACKS),
                         [](const ::testing::TestParamInfo<Attack> &i) { return std::string(i.param.name); });

/* ---- the same kinds across the whole surface ---- */

/* Methods that act when called right: never called with their own signature here */
const std::set<std::string> ACTING = {"DoAction", "SetTextContents"};

/* Arguments of a basic signature: every 'i' at extreme, every 'u' at enum, strings that are no number */
std::vector<a11y::Arg> args_at(const std::string &signature, int32_t extreme, uint32_t enumeration)
{
    std::vector<a11y::Arg> out;
    for (char c : signature)
        out.push_back(c == 'i'   ? a11y::int32(extreme)
                      : c == 'u' ? a11y::uint32(enumeration)
                      : c == 's' ? a11y::text("x")
                      : c == 'b' ? a11y::boolean(true)
                                 : a11y::path("/"));
    return out;
}

bool basic(const std::string &signature) { return signature.find_first_of("(a{v") == std::string::npos; }

TEST_F(BusAttack, EveryMethodRefusesAnEmptyAndAWrongSignatureAndTakesItsOwn)
{
    for (const a11y::Object &o : samples())
        for (const a11y::Member &m : peer.members(o.path)) {
            if (m.property)
                continue;
            SCOPED_TRACE(o.role + " \"" + o.name + "\": " + m.interface + "." + m.name + "(" + m.signature + ")");
            if (!m.signature.empty()) {
                const a11y::Answer empty = peer.call(o.path, m.interface, m.name, {});
                ASSERT_TRUE(empty.answered) << "no answer: the program " << app.describe() << "\n" << tail();
                EXPECT_FALSE(empty.error.empty()) << empty.describe();
            }
            const a11y::Answer wrong =
                peer.call(o.path, m.interface, m.name, {a11y::real(1.5), a11y::text("x"), a11y::real(-1)});
            ASSERT_TRUE(wrong.answered) << "no answer: the program " << app.describe() << "\n" << tail();
            EXPECT_FALSE(wrong.error.empty()) << wrong.describe();
            if (ACTING.count(m.name) || !basic(m.signature))
                continue;
            /* the guard lets through what the bridge's introspection says the method takes */
            const a11y::Answer own = peer.call(o.path, m.interface, m.name, args_at(m.signature, 0, 0));
            ASSERT_TRUE(own.answered) << "no answer: the program " << app.describe() << "\n" << tail();
            EXPECT_NE(own.message.rfind(GUARD_REFUSAL, 0), 0u) << own.describe();
        }
    expect_unharmed();
}

TEST_F(BusAttack, EveryMethodAnswersOffsetsIndicesAndPointsAtTheInt32ExtremesAndEnumsPastTheirEnd)
{
    /* GetChildAtIndex(-1), DoAction(2147483647), GetAccessibleAtPoint(-2147483648, ...),
     * SetExtents, GrabFocus, and every Text and EditableText method with all offsets at once */
    for (const a11y::Object &o : samples())
        for (const a11y::Member &m : peer.members(o.path)) {
            if (m.property || !basic(m.signature))
                continue;
            for (int32_t extreme : {INT_MIN, -1, INT_MAX})
                for (uint32_t enumeration : {0u, 2u, 7u, 0x80000000u, UINT_MAX}) {
                    if (m.signature.find('u') == std::string::npos && enumeration != 0)
                        continue;
                    SCOPED_TRACE(o.role + " \"" + o.name + "\": " + m.interface + "." + m.name + " with " +
                                 std::to_string(extreme) + ", enums " + std::to_string(enumeration));
                    const a11y::Answer a = peer.call(o.path, m.interface, m.name, args_at(m.signature, extreme, enumeration));
                    ASSERT_TRUE(a.answered) << "no answer: the program " << app.describe() << "\n" << tail();
                    if (enumeration > 6) {
                        EXPECT_EQ(a.error, INVALID_ARGS) << a.describe();
                    }
                }
        }
    expect_unharmed();
}

TEST_F(BusAttack, PropertiesOfEveryTypeUnknownInterfacesAndPathsThatNameNothingAreAnswered)
{
    for (const a11y::Object &o : samples()) {
        std::vector<a11y::Member> props;
        for (const a11y::Member &m : peer.members(o.path))
            if (m.property)
                props.push_back(m);
        props.push_back({"org.a11y.atspi.Nothing", "Nothing", "s", true});
        props.push_back({VALUE, "Nothing", "d", true});
        for (const a11y::Member &p : props) {
            SCOPED_TRACE(o.role + " \"" + o.name + "\": " + p.interface + "." + p.name);
            const std::vector<std::vector<a11y::Arg>> sets = {
                {a11y::text(p.interface), a11y::text(p.name), a11y::real(2.5)},
                {a11y::text(p.interface), a11y::text(p.name), a11y::in_variant(a11y::text("x"))},
                {a11y::text(p.interface), a11y::text(p.name), a11y::in_variant(a11y::int16(3))},
                {a11y::text(p.interface), a11y::text(p.name)},
                {a11y::text(p.interface)},
                {}};
            for (const std::vector<a11y::Arg> &args : sets)
                for (const char *member : {"Set", "Get", "GetAll"}) {
                    const a11y::Answer a = peer.call(o.path, PROPERTIES, member, args);
                    ASSERT_TRUE(a.answered) << member << ": no answer, the program " << app.describe() << "\n"
                                            << tail();
                }
        }
        /* a call without an interface, as D-Bus allows, and one to an object that is not there */
        for (const a11y::Member &m : peer.members(o.path)) {
            if (m.property || ACTING.count(m.name) || !basic(m.signature))
                continue;
            ASSERT_TRUE(peer.call_without_interface(o.path, m.name, args_at(m.signature, 0, 0)).answered) << m.name;
            ASSERT_TRUE(peer.call(o.path + "0", m.interface, m.name, args_at(m.signature, 0, 0)).answered) << m.name;
            ASSERT_TRUE(peer.call("/org/a11y/atspi/accessible/x", m.interface, m.name, args_at(m.signature, 0, 0)).answered)
                << m.name;
        }
    }
    expect_unharmed();
}

/* ---- many at once ---- */

/* Sends count calls in batches, each answered whole before the next; the answers that came. */
int send_batches(a11y::BusPeer &peer, int count, const std::function<void(int)> &send_one)
{
    int answered = 0;
    for (int sent = 0; sent < count; sent += BATCH) {
        const int n = count - sent < BATCH ? count - sent : BATCH;
        for (int i = 0; i < n; ++i)
            send_one(sent + i);
        answered += peer.collect(n, BATCH_ANSWER_MS);
    }
    return answered;
}

TEST_F(BusAttack, AFloodOfCallsWhileTheProgramDrawsIsAnsweredWholeAndTheFramesGoOn)
{
    const xdrive::ProbeState before = latest();
    const int answered = send_batches(peer, FLOOD_CALLS, [&](int i) {
        switch (i % 4) {
        case 0: peer.send(length.path, PROPERTIES, "Get", {a11y::text(VALUE), a11y::text("CurrentValue")}); break;
        case 1: peer.send(seed.path, TEXT, "GetText", {a11y::int32(0), a11y::int32(-1)}); break;
        case 2: peer.send(length.path, "org.a11y.atspi.Component", "GetExtents", {a11y::uint32(0)}); break;
        default: peer.send(ROOT, "org.a11y.atspi.Accessible", "GetChildren", {}); break;
        }
    });
    EXPECT_EQ(answered, FLOOD_CALLS) << "calls of the flood left unanswered";
    /* the viewer drew while the calls were being answered */
    EXPECT_GT(latest().frames, before.frames + 2) << "no viewer frames during the flood";
    expect_unharmed();
}

TEST_F(BusAttack, ReadsOfCurrentValueKeepNothing)
{
    /* each read once leaked a copy of the field's text: the sanitizer's check at exit says */
    const int answered = send_batches(peer, VALUE_READS, [&](int) {
        peer.send(length.path, PROPERTIES, "Get", {a11y::text(VALUE), a11y::text("CurrentValue")});
    });
    EXPECT_EQ(answered, VALUE_READS);
    expect_unharmed();
}

} // namespace
