/* Bad text typed through XTest into the running program's panel. */
#include "glui.h"
#include "scene_fields.h"
#include "robust_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

/* Names of the scene and view values that differ between two probe states (tick included: paused). */
std::string differences(const xdrive::ProbeState &a, const xdrive::ProbeState &b)
{
    struct Pair {
        const char *name;
        double x, y;
    };
    const Pair pairs[] = {
#define ROB_SCENE_PAIR(key, member, type, format) {#key, double(a.key), double(b.key)},
        SCENE_FIELDS(ROB_SCENE_PAIR)
#undef ROB_SCENE_PAIR
#define ROB_VIEW_PAIR(name, type, format) {#name, double(a.name), double(b.name)},
        VIEW_FIELDS(ROB_VIEW_PAIR)
#undef ROB_VIEW_PAIR
    };
    std::string out;
    for (const Pair &p : pairs)
        if (!(p.x == p.y) && !(std::isnan(p.x) && std::isnan(p.y)))
            out += std::string(out.empty() ? "" : ", ") + p.name;
    return out.empty() ? "nothing" : out;
}

/* Text the panel must refuse, typed into one field */
struct TypedCase {
    const char *label;
    const char *text;    /* typed as ASCII keys */
    const char *arrives; /* what the field holds: a number field drops what no number can hold, a comma is its point */
    const char *shown;   /* the field's value, shown again after Return */
};

const TypedCase REFUSED[] = {
    {"Length:", "abc", "", "1000"},                 {"Scale:", "1e999", "1e999", "1"},
    {"Extrusion:", "1,5e", "1.5e", "0.0002"},        {"Piece Size:", "0x1e", "01e", "0.0025"},
    {"Speed:", "", "", "0.3"},                      {"Seed:", "nan", "", "0.11"},
    {"Reciprocal of seed:", "-1e999", "-1e999", "9.090909"},
};

/* Keys per second for a long run: held and spaced briefly (typed characters queue) */
const int LONG_RUN_HOLD_MS = 5, LONG_RUN_STEP_MS = 5;
/* Long enough to fill the field's buffer several times over */
const size_t LONG_RUN = 200;

class BadTextInX : public RobustRun {
protected:
    void SetUp() override
    {
        RobustRun::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        /* paused, every value holds still and any change is the edit's */
        ASSERT_TRUE(set_paused(1));
        before = latest();
    }

    /* After Return: the field shows its value again, nothing changed, the program runs. */
    void expect_refused(const std::string &label, const std::string &typed_as, const std::string &shown)
    {
        ASSERT_TRUE(press_return(label));
        EXPECT_TRUE(field_shows(label, shown)) << label << " after " << typed_as;
        ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
        EXPECT_EQ(differences(before, latest()), "nothing")
            << label << " given " << typed_as << ": refused text must change no value";
        ASSERT_TRUE(alive(typed_as + " into " + label));
    }

    xdrive::ProbeState before;
};

TEST_F(BadTextInX, EachFieldRefusesTypedBadText)
{
    for (const TypedCase &k : REFUSED) {
        ASSERT_TRUE(clear_field(k.label));
        ASSERT_TRUE(xdrive::type_text(dpy, win.panel.id, k.text)) << "could not type " << k.text;
        std::string now;
        ASSERT_TRUE(xdrive::probe_wait_field(app, k.label, [&](const std::string &t) { return t == k.arrives; }, &now,
                                            true, ROB_TIMEOUT))
            << k.label << " shows \"" << now << "\" while \"" << k.text << "\" was typed; \"" << k.arrives
            << "\" must arrive";
        expect_refused(k.label, std::string("\"") + k.text + "\"", k.shown);
    }
    ASSERT_TRUE(set_paused(0));
    EXPECT_TRUE(ticking()) << "the animation must run on after the bad text";
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(BadTextInX, ALongRunOfKeysFillsTheFieldAndNoMore)
{
    const xdrive::Pacing saved = xdrive::pacing;
    xdrive::pacing.hold_ms = LONG_RUN_HOLD_MS;
    xdrive::pacing.step_ms = LONG_RUN_STEP_MS;
    const struct {
        const char *label;
        char key;
        const char *shown;
    } runs[] = {{"Seed:", '1', "0.11"}, {"Length:", '-', "1000"}, {"Speed:", '9', "0.3"}};
    for (const auto &run : runs) {
        ASSERT_TRUE(clear_field(run.label));
        ASSERT_TRUE(xdrive::type_text(dpy, win.panel.id, std::string(LONG_RUN, run.key)));
        std::string now;
        /* the buffer holds GLUI_TEXT_MAX bytes with its terminator */
        const size_t room = GLUI_TEXT_MAX - 1;
        EXPECT_TRUE(xdrive::probe_wait_field(app, run.label, [&](const std::string &t) { return t.size() >= room; },
                                            &now, true, ROB_TIMEOUT))
            << run.label << " must fill up with the typed run; it shows " << now.size() << " characters";
        ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
        xdrive::probe_field(app.err(), run.label, &now);
        EXPECT_EQ(now, std::string(room, run.key)) << run.label << " must keep the first " << room << " keys";
        expect_refused(run.label, std::to_string(LONG_RUN) + " x '" + run.key + "'", run.shown);
    }
    xdrive::pacing = saved;
    ASSERT_TRUE(set_paused(0));
    EXPECT_TRUE(ticking());
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(BadTextInX, CharactersOutsideAsciiAreDroppedAsTyped)
{
    /* Latin-1 keysyms: GLUT hands them over as one byte; a number field drops them as typed */
    const struct {
        const char *label;
        std::vector<std::string> keysyms;
        const char *utf8; /* what arrives in the field */
        const char *shown;
    } cases[] = {
        {"Scale:", {"eacute", "1"}, "1", "1"},
        {"Length:", {"twosuperior", "onehalf", "2"}, "2", "2"},
        {"Seed:", {"1"}, "1", "1"}, /* the spare key types a plain digit too, and that is taken */
    };
    for (const auto &k : cases) {
        ASSERT_TRUE(clear_field(k.label));
        ASSERT_TRUE(xdrive::type_keysyms(dpy, win.panel.id, k.keysyms)) << "no spare keycode to type with";
        std::string now;
        EXPECT_TRUE(xdrive::probe_wait_field(app, k.label, [&](const std::string &t) { return t == k.utf8; }, &now,
                                            true, ROB_TIMEOUT))
            << k.label << " shows \"" << now << "\"; the keys did not arrive as those characters";
        ASSERT_TRUE(press_return(k.label));
        EXPECT_TRUE(field_shows(k.label, k.shown)) << "the digit typed after the dropped characters is taken";
    }
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 1.0f && s.length == 2; },
                           "seed 1 and length 2"));
    ASSERT_TRUE(set_paused(0));
    EXPECT_TRUE(ticking());
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(BadTextInX, TypedValuesBeyondTheLimitsAreClamped)
{
    const TypedCase clamped[] = {{"Length:", "99999999999", "99999999999", "10000"},
                                 {"Speed:", "-5", "-5", "0"},
                                 {"Scale:", "0", "0", "0.2"}};
    for (const TypedCase &k : clamped) {
        ASSERT_TRUE(enter(k.label, k.text, k.shown)) << k.label << " typed " << k.text;
        ASSERT_TRUE(alive(std::string(k.text) + " into " + k.label));
    }
    xdrive::ProbeState s;
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &p) { return p.length == 10000 && p.speed == 0.0f; },
                           "length 10000 and speed 0", &s));
    EXPECT_EQ(s.scale, 0.2f);
    ASSERT_TRUE(set_paused(0));
    EXPECT_TRUE(ticking());
    EXPECT_TRUE(quits_cleanly());
}

} // namespace
