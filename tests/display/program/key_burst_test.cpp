/*
 * Keys faster than frames, on the heaviest picture (10000 solid spheres): a
 * burst made under a server grab reaches the panel between two frames, and
 * every key must act as it would typed one by one.
 */
#include "probe_fixture.h"

#include <vector>

/* This file's suite: the program with its probe, as probe_fixture.h starts it */
using KeyBurst = ProbeRun;

namespace {

/* Down presses in one burst: more than any one frame's worth, fewer than reach Length's lower limit */
const int BURST_PRESSES = 270;
/* Down from 10000: 90 steps of 100 to 1000, 90 of 10 to 100, 90 of 1 to 10 */
const int LENGTH_AFTER_BURST = 10;

TEST_F(KeyBurst, TwoHundredSeventyDownPressesBetweenTwoFramesStepLengthEveryTime)
{
    ASSERT_TRUE(editing_length_on_a_slow_picture("10000"));
    ASSERT_TRUE(xdrive::key_burst(dpy, "Down", BURST_PRESSES)) << "no Down key on the keymap";
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length <= LENGTH_AFTER_BURST; },
                           "Length " + std::to_string(LENGTH_AFTER_BURST) + " after " +
                               std::to_string(BURST_PRESSES) + " Down presses"));
    xdrive::ProbeState s;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, LENGTH_AFTER_BURST) << BURST_PRESSES << " presses must step exactly " << BURST_PRESSES
                                            << " times";
}

/* The values the key sequences change */
struct Values {
    int length;
    float scale, extrusion, speed, seed, seed_reciprocal;
};

bool same(const xdrive::ProbeState &s, const Values &v)
{
    return s.length == v.length && s.scale == v.scale && s.extrusion == v.extrusion && s.speed == v.speed &&
           s.seed == v.seed && s.seed_reciprocal == v.seed_reciprocal;
}

std::string values_text(const Values &v)
{
    std::ostringstream o;
    o << "length=" << v.length << " scale=" << v.scale << " extrusion=" << v.extrusion << " speed=" << v.speed
      << " seed=" << v.seed << " seed_reciprocal=" << v.seed_reciprocal;
    return o.str();
}

/* A field clicked, then strokes in one burst, and the values typing them one by one gives */
struct Sequence {
    const char *what;
    const char *field;
    std::vector<std::string> strokes;
    Values after; /* each sequence goes on from the one before */
};

const Values HEAVY = {10000, 1.0f, 0.0002f, 0.3f, 0.11f, 9.090909f};

const Sequence SEQUENCES[] = {
    {"a seed, Tab, a reciprocal, Return", "Seed:",
     {"Control_L+a", "0", "period", "2", "Tab", "8", "Return"}, {10000, 1.0f, 0.0002f, 0.3f, 0.125f, 8.0f}},
    {"a seed with a decimal comma", "Seed:",
     {"Control_L+a", "0", "comma", "2", "5", "Return"}, {10000, 1.0f, 0.0002f, 0.3f, 0.25f, 4.0f}},
    {"Return, then Up twice and Page Up: one step each, ten for the page", "Scale:",
     {"Control_L+a", "2", "Return", "Up", "Up", "Prior"}, {10000, 3.2f, 0.0002f, 0.3f, 0.25f, 4.0f}},
    {"Escape puts Speed back; Shift+Tab twice to Extrusion", "Speed:",
     {"Control_L+a", "5", "Escape", "Shift_L+Tab", "Shift_L+Tab", "Control_L+a", "0", "period", "0", "0", "3",
      "Return"},
     {10000, 3.2f, 0.003f, 0.3f, 0.25f, 4.0f}},
    {"BackSpace, Return, Page Down and Down", "Length:",
     {"Control_L+a", "9", "0", "0", "0", "BackSpace", "Return", "Next", "Down", "Down"},
     {780, 3.2f, 0.003f, 0.3f, 0.25f, 4.0f}},
    {"Control+End takes Speed to its upper limit, Control+Home Extrusion to its lower", "Speed:",
     {"Control_L+End", "Shift_L+Tab", "Shift_L+Tab", "Control_L+Home"}, {780, 3.2f, 0.0f, 10.0f, 0.25f, 4.0f}},
};

TEST_F(KeyBurst, KeySequencesInOneBurstOnTheHeaviestPictureActAsTypedOneByOne)
{
    ASSERT_TRUE(editing_length_on_a_slow_picture("10000"));
    ASSERT_TRUE(same(latest(), HEAVY)) << describe(latest());
    for (const Sequence &q : SEQUENCES) {
        ASSERT_TRUE(click(q.field));
        ASSERT_TRUE(xdrive::stroke_burst(dpy, q.strokes)) << q.what << ": a key is missing from the keymap";
        EXPECT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return same(s, q.after); },
                               std::string(q.what) + ": " + values_text(q.after)));
        xdrive::ProbeState s;
        ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
        ASSERT_TRUE(same(s, q.after)) << q.what << ": the values must hold still at " << values_text(q.after)
                                      << "; now " << describe(s);
    }
}

} // namespace

namespace {

/* Tabs as a macro tool or a remote desktop sends them: a few milliseconds apart */
const int TAB_GAP_MS = 2;

TEST_F(KeyBurst, FiveTabsTwoMillisecondsApartOnTheHeaviestPictureReachTheFifthControl)
{
    ASSERT_TRUE(editing_length_on_a_slow_picture("10000"));
    /* from Length to Seed past every spinner between, as many as the panel table counts */
    const std::vector<std::string> tabs(static_cast<size_t>(panel_tab_presses("Length:", "Seed:")), "Tab");
    ASSERT_TRUE(xdrive::stroke_burst(dpy, tabs, TAB_GAP_MS));
    ASSERT_TRUE(xdrive::stroke_burst(dpy, {"0", "period", "5", "Return"}, TAB_GAP_MS));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.5f; },
                           "Seed 0.5: Tabs from Length reach Seed, whatever the frames"));
    xdrive::ProbeState s;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_TRUE(same(s, {10000, 1.0f, 0.0002f, 0.3f, 0.5f, 2.0f})) << "nothing but Seed may change; now " << describe(s);
}

} // namespace

namespace {

/* A seed, Tab and a digit into the coupled reciprocal, typed at a steady pace on solid spheres
 * at Length 10000: the seed's commit sets the reciprocal while the user is already typing there */
struct Pace {
    const char *name;
    int gap_ms; /* between keys */
};
const Pace PACES[] = {{"a key every 60 ms", 60}, {"a key every 20 ms", 20}, {"a key every 2 ms", 2}};

TEST_F(KeyBurst, ADigitTypedIntoTheReciprocalAfterTabIsNeverLostWhateverThePace)
{
    ASSERT_TRUE(click("Spheres"));
    ASSERT_TRUE(click("Wireframe"));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.object_type == 3 && s.wireframe == 0; },
                           "solid spheres"));
    ASSERT_TRUE(enter("Length:", "10000"));
    for (const Pace &p : PACES) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(enter("Seed:", "0.5"));
        ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.5f && s.seed_reciprocal == 2.0f; },
                               "Seed 0.5 before the typing"));
        ASSERT_TRUE(click("Seed:"));
        ASSERT_TRUE(xdrive::stroke_burst(dpy, {"Control_L+a", "0", "period", "2", "Tab", "8", "Return"}, p.gap_ms));
        EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed_reciprocal == 8.0f && s.seed == 0.125f; },
                               std::string(p.name) + ": Reciprocal 8 and Seed 0.125 (Seed 0.2 means the 8 was lost)"));
        xdrive::ProbeState s;
        ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
        EXPECT_EQ(s.seed, 0.125f) << p.name << ": the values must hold still; now " << describe(s);
        ASSERT_TRUE(press_return("Reciprocal of seed:"));
    }
}

} // namespace
