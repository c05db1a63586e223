/* probe.h against captured stderr: what the tests and the robustness suite read depends on it. */
#include "probe.h"
#include "scene_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

namespace {

// Floats are written with nine significant digits, enough for a float to read back unchanged, and
// the double step_angle with more.
const char *const STATE_1 =
    "PROBE state seq=1 frames=7 idles=20 tick=10 seed=0.109999999 seed_reciprocal=9.090909 step_angle=0.69115038378975457 "
    "direction=1 paused=0 object_type=1 wireframe=1 trails=0 reverse=0 double_ended=1 length=1000 scale=1 "
    "extrusion=0.000199999995 piece_size=0.00249999994 speed=0.300000012 rot_x=0 rot_z=0 aspect=1 "
    "anchor_x=0 anchor_y=0\n";
const char *const STATE_2 =
    "PROBE state seq=2 frames=9 idles=31 tick=12 seed=0.25 seed_reciprocal=4 step_angle=1.5707963267948966 "
    "direction=-1 paused=1 object_type=3 wireframe=0 trails=1 reverse=1 double_ended=0 length=2 scale=20 "
    "extrusion=0.005 piece_size=0.01 speed=10 rot_x=-20 rot_z=50 aspect=1.5 anchor_x=350 anchor_y=280\n";

TEST(ProbeParse, NewestCompleteStateWinsOverOlderOnesAndAHalfWrittenLine)
{
    // Two complete states with other output around them, then a third that has neither all its
    // fields nor a newline. Taking the last state line without checking it would give seq=3.
    const std::string err = std::string("panel fps 60\n") + STATE_1 + "Mesa warning: something\n" + STATE_2 +
                            "PROBE state seq=3 tick=99 seed=0.5";
    xdrive::ProbeState s;
    ASSERT_TRUE(xdrive::probe_latest_state(err, &s)) << "a complete state line is there";
    EXPECT_EQ(s.seq, 2) << "the half-written seq=3 line must be skipped, the one before it taken";
    EXPECT_EQ(s.frames, 9);
    EXPECT_EQ(s.idles, 31);
    /* every field of STATE_2, each read into its own member at its own type */
    const struct {
        const char *key;
        // Fields read as float are expected with an f suffix, because widening 0.005f to double
        // does not give 0.005. step_angle is read as a double and so is written without one.
        double value;
    } want[] = {
        {"tick", 12},         {"seed", 0.25f},          {"seed_reciprocal", 4.0f},
        {"step_angle", 1.5707963267948966},               {"direction", -1},
        {"paused", 1},        {"object_type", 3},       {"wireframe", 0},
        {"trails", 1},        {"reverse", 1},           {"double_ended", 0},
        {"length", 2},        {"scale", 20.0f},         {"extrusion", 0.005f},
        {"piece_size", 0.01f}, {"speed", 10.0f},        {"rot_x", -20.0f},
        {"rot_z", 50.0f},     {"aspect", 1.5f},         {"anchor_x", 350},
        {"anchor_y", 280},
    };
    std::map<std::string, double> got;
// The field lists expand to one assignment per field, so got follows scene_fields.h by itself. A
// field added there makes got larger than want, and the size check then fails until a row is
// added.
#define PARSE_GOT_SCENE(key, member, type, format) got[#key] = static_cast<double>(s.key);
    SCENE_FIELDS(PARSE_GOT_SCENE)
#undef PARSE_GOT_SCENE
#define PARSE_GOT_VIEW(name, type, format) got[#name] = static_cast<double>(s.name);
    VIEW_FIELDS(PARSE_GOT_VIEW)
#undef PARSE_GOT_VIEW
    EXPECT_EQ(got.size(), std::size(want)) << "a field of the state line has no row here: add it to want";
    for (const auto &w : want) {
        // Checked before the lookup, because operator[] on a map would insert a zero for an
        // unknown key, and a row that expects 0 would then pass.
        ASSERT_EQ(got.count(w.key), 1u) << w.key << " is not a field of ProbeState; check scene_fields.h";
        EXPECT_EQ(got[w.key], w.value) << w.key;
    }

    xdrive::ProbeState first;
    ASSERT_TRUE(xdrive::probe_latest_state(STATE_1, &first)) << "a state line at the very start counts";
    EXPECT_EQ(first.seed, 0.11f) << "%.9g must read back as the same float";
}

TEST(ProbeParse, StateWithAMissingFieldOrNoStateIsRefused)
{
    xdrive::ProbeState s;
    // A mark that none of the inputs contains. It survives only if the parser writes to its output
    // after a whole line has been accepted.
    s.seq = 77;
    EXPECT_FALSE(xdrive::probe_latest_state("PROBE state seq=1 tick=2\n", &s));
    EXPECT_FALSE(xdrive::probe_latest_state("", &s));
    EXPECT_FALSE(xdrive::probe_latest_state(std::string(STATE_1).substr(0, 40), &s)) << "no newline yet";
    EXPECT_EQ(s.seq, 77) << "a refused parse must leave the output alone";
}

TEST(ProbeParse, RectsAndFieldsByLabelAndPart)
{
    // Lines of several kinds are mixed, with some controls reported twice and the last line cut
    // short, since a reader must pick out its own kind, label and part from the whole text.
    const std::string err =
        "PROBE rect Length:|main|157|274|80|19\n"
        "PROBE rect Length:|down|241|274|19|19\n"
        "PROBE rect Reciprocal of seed:|main|157|420|150|19\n"
        "PROBE rect Seed:|main|157|397|150|19\n"
        "PROBE field Reciprocal of seed:|0|9.090909\n"
        "PROBE field Seed:|1|0.2\n"
        "PROBE rect Length:|main|160|280|80|19\n"
        "PROBE field Seed:|1|a|b c\n"
        "PROBE focus panel|Length:\n"
        "PROBE focus panel|<none>\n"
        "PROBE rect Quit|main|8|474";
    xdrive::ProbeRect r;
    ASSERT_TRUE(xdrive::probe_rect(err, "Length:", &r));
    EXPECT_EQ(r.x, 160) << "the newest rect of a control must win";
    EXPECT_EQ(r.y, 280);
    // The centre is the corner plus half the size in whole numbers: 160 + 80 / 2 = 200 and 280 +
    // 19 / 2 = 289, the odd half pixel being dropped.
    EXPECT_EQ(r.cx(), 200);
    EXPECT_EQ(r.cy(), 289);
    ASSERT_TRUE(xdrive::probe_rect(err, "Length:", &r, xdrive::PROBE_PART_DOWN));
    // The newer rect of Length: is for its main part only, so the earlier line remains the newest
    // one for the down part.
    EXPECT_EQ(r.x, 241);
    EXPECT_FALSE(xdrive::probe_rect(err, "Length:", &r, xdrive::PROBE_PART_UP)) << "never reported";
    ASSERT_TRUE(xdrive::probe_rect(err, "Seed:", &r));
    EXPECT_EQ(r.y, 397) << "\"Seed:\" must not match the end of \"Reciprocal of seed:\"";
    EXPECT_FALSE(xdrive::probe_rect(err, "Quit", &r)) << "a half-written rect line must not count";
    EXPECT_FALSE(xdrive::probe_rect(err, "Length", &r)) << "labels match whole";

    std::string text;
    bool editing = false;
    ASSERT_TRUE(xdrive::probe_field(err, "Seed:", &text, &editing));
    // Only the separators after the label and after the editing flag split the line; a later one
    // belongs to the text.
    EXPECT_EQ(text, "a|b c") << "a field's text runs to the end of its line";
    EXPECT_TRUE(editing);
    ASSERT_TRUE(xdrive::probe_field(err, "Reciprocal of seed:", &text, &editing));
    EXPECT_EQ(text, "9.090909");
    // editing was left true by the call before, so this also shows that the flag is written when
    // it is 0.
    EXPECT_FALSE(editing);

    ASSERT_TRUE(xdrive::probe_focus(err, &text));
    EXPECT_EQ(text, "<none>") << "the newest focus line wins";
    ASSERT_TRUE(xdrive::probe_focus("PROBE focus panel|<radiogroup>\n", &text));
    EXPECT_EQ(text, "<radiogroup>");
    // The text so far could be taken for a shorter label, and only the missing newline tells that
    // it is not complete.
    EXPECT_FALSE(xdrive::probe_focus("PROBE focus panel|Len", &text)) << "a half-written focus line must not count";
}

} // namespace
