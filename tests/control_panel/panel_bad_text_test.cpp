/*
 * Bad text into every field of the real panel, without a display: the panel
 * as build_panel() makes it, GL calls going to the recorder, and each text
 * fed through the three ways a field takes text: a direct commit, the
 * field's 64-byte buffer ended with Enter or by leaving it, and typing into
 * the drawn panel through a headless Dear ImGui frame.
 */
#include "bad_texts.h"
#include "control_panel.h"
#include "gl_recorder.h"
#include "glui.h"
#include "glui_draw.h"
#include "glui_internal.h"
#include "glui_parse.h"
#include "headless_imgui.h"
#include "headless_panel.h"
#include "panel_table.h"
#include "scene_fields.h"
#include "scene_params.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* Headless display, pixels: room for the whole panel */
const float HEADLESS_W = 600.0f, HEADLESS_H = 900.0f;

/* A paste far longer than a field's buffer (GLUI_TEXT_MAX bytes) */
const size_t LONG_PASTE = 10000;

/* Every field of the panel that takes text, top to bottom */
const std::vector<const char *> FIELDS = panel_fields();

/* Names of the members that differ between a and b (bitwise: nan and -0 count). */
std::vector<std::string> changed_members(const SceneParams &a, const SceneParams &b)
{
    std::vector<std::string> out;
#define PANEL_CHANGED(key, member, type, format)                                                   \
    if (std::memcmp(&a.member, &b.member, sizeof(type)) != 0)                                      \
        out.push_back(#member);
    SCENE_FIELDS(PANEL_CHANGED)
#undef PANEL_CHANGED
    return out;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string s;
    for (const std::string &n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s.empty() ? "nothing" : s;
}

/* Printable form of a test text: long runs summarised, bytes outside ASCII as \xNN. */
std::string shown(const std::string &text)
{
    std::ostringstream o;
    if (text.size() > 40) {
        o << text.size() << " bytes starting \"" << shown(text.substr(0, 12)) << "\"";
        return o.str();
    }
    static const char HEX[] = "0123456789abcdef";
    o << '"';
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f)
            o << c;
        else
            o << "\\x" << HEX[c >> 4] << HEX[c & 15];
    }
    o << '"';
    return o.str();
}

/* ---- the texts ---- */

/* Text no field may take: the program keeps every value. The shared table, plus what only
 * the whole panel sees: pastes longer than a field's buffer, and UTF-8 typed through ImGui. */
std::vector<std::string> bad_texts()
{
    std::vector<std::string> out(std::begin(BAD_NUMBER_TEXTS), std::end(BAD_NUMBER_TEXTS));
    out.insert(out.end(), {
        std::string(LONG_PASTE, 'a'),          /* letters */
        "\xc3\xa9",                            /* e acute */
        "\xef\xbc\x91\xef\xbc\x92",             /* fullwidth digits 1 2 */
        "\xd9\xa3",                            /* Arabic-Indic digit three */
        "1\xc2\xa0" "5",                       /* a no-break space inside */
        "\xe2\x88\x92" "5",                    /* minus sign U+2212, not '-' */
        "\xf0\x9f\x98\x80",                    /* an emoji */
        "\xff\xfe",                            /* not UTF-8 at all */
        "1\xc3",                               /* a cut-off sequence */
        std::string(LONG_PASTE / 2, '\xc3') + std::string(LONG_PASTE / 2, '\xa9'),
    });
    return out;
}

/* Text a float field refuses though an int field takes it (beyond int, it clamps). */
std::vector<std::string> bad_for_float()
{
    return {std::string(LONG_PASTE, '9')}; /* too large for a float */
}

/* ---- the panel, built once as at start-up ---- */

class PanelText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_headless_panel(); }

    void SetUp() override { fresh(); }
    void TearDown() override { ui.stop(); }

    /* The start-up scene, shown by the panel, and a new headless ImGui context drawing it. */
    void fresh()
    {
        ui.stop();
        fresh_headless_scene();
        ui.start(panel, HEADLESS_W, HEADLESS_H);
    }

    static GLUI_Control *field(const char *label)
    {
        GLUI_Control *c = glui_find_control(panel, label);
        EXPECT_NE(c, nullptr) << "no control labelled " << label << "; check build_panel()";
        return c;
    }

    /* The field shows a number that is exactly its variable, finite and inside its limits. */
    static void expect_sound(const GLUI_Control *c, const std::string &context)
    {
        EXPECT_FALSE(c->editing()) << context << ": the field must have left editing";
        char formatted[GLUI_TEXT_MAX];
        if (c->data_type() == GLUI_DATA_INT) {
            const int v = *static_cast<const int *>(c->live());
            glui_format_int(v, formatted, sizeof formatted);
            EXPECT_STREQ(c->text(), formatted) << context << ": the field must show its variable";
            if (c->limit_type() == GLUI_LIMIT_CLAMP) {
                EXPECT_GE(v, c->limit_low()) << context << ": value below the spinner's limit";
                EXPECT_LE(v, c->limit_high()) << context << ": value above the spinner's limit";
            }
            return;
        }
        const float v = *static_cast<const float *>(c->live());
        glui_format_float(v, formatted, sizeof formatted);
        EXPECT_STREQ(c->text(), formatted) << context << ": the field must show its variable";
        float back = 0.0f;
        if (c->label() == "Reciprocal of seed:" && std::isinf(v))
            return; /* seed 0 has an infinite reciprocal by design */
        EXPECT_TRUE(std::isfinite(v)) << context << ": the value must be a finite number, is " << v;
        EXPECT_TRUE(glui_parse_float(c->text(), &back) && back == v)
            << context << ": the shown text \"" << c->text() << "\" must read back as the value";
        if (c->limit_type() == GLUI_LIMIT_CLAMP) {
            EXPECT_GE(v, c->limit_low()) << context << ": value below the spinner's limit";
            EXPECT_LE(v, c->limit_high()) << context << ": value above the spinner's limit";
        }
    }

    /* Every field shows what it showed before. */
    static std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const char *label : FIELDS)
            out.push_back(field(label)->text());
        return out;
    }

    /* Feed a refused text through one path; nothing may change, and every field stays sound. */
    template <class Feed> void expect_refused(const char *label, const std::string &text, const char *path, Feed feed)
    {
        fresh(); /* each feed starts from the start-up scene */
        const SceneParams before = scene;
        const ViewState view_before = view;
        const std::vector<std::string> texts_before = texts();
        GLUI_Control *c = field(label);
        const std::string context = std::string(label) + " given " + shown(text) + " " + path;
        feed(c);
        on_idle(); /* the panel syncs as the running program does */
        EXPECT_EQ(joined(changed_members(before, scene)), "nothing")
            << context << ": refused text must change no variable";
        EXPECT_EQ(view.rot_x, view_before.rot_x) << context;
        EXPECT_EQ(view.rot_z, view_before.rot_z) << context;
        EXPECT_EQ(texts(), texts_before) << context << ": every field must show its old value again";
        for (const char *other : FIELDS)
            expect_sound(field(other), context + " (" + other + ")");
    }

    void expect_refused_everywhere(const char *label, const std::string &text)
    {
        expect_refused(label, text, "as a commit", [&](GLUI_Control *c) {
            EXPECT_FALSE(c->user_commit_text(text.c_str())) << label << " took " << shown(text);
        });
        expect_refused(label, text, "in the buffer, Enter", [&](GLUI_Control *c) { buffer_and_end(c, text, true); });
        expect_refused(label, text, "in the buffer, leaving", [&](GLUI_Control *c) { buffer_and_end(c, text, false); });
        /* typing drops what a number cannot hold and makes a comma the point: "1,5" arrives
         * as "1.5", so only what is still no number once filtered must be refused when typed */
        if (!typed_commits(field(label), text))
            expect_refused(label, text, "typed, Enter", [&](GLUI_Control *c) { ui.type_and_enter(c, text); });
    }

    /* Whether text, typed into c's field (keystroke filter, buffer size), reads as a number. */
    static bool typed_commits(const GLUI_Control *c, const std::string &text)
    {
        const bool whole = c->data_type() == GLUI_DATA_INT;
        std::string kept;
        for (char ch : text)
            if (std::strchr("0123456789+-.,eE", ch) && ch != '\0' && kept.size() < GLUI_TEXT_MAX - 1)
                kept += ch == ',' ? '.' : ch;
        int i;
        float f;
        return whole ? glui_parse_int(kept.c_str(), &i) : glui_parse_float(kept.c_str(), &f);
    }

    HeadlessImGui ui;
};

TEST_F(PanelText, EveryFieldRefusesBadTextAndKeepsEveryValue)
{
    for (const char *label : FIELDS)
        for (const std::string &text : bad_texts())
            expect_refused_everywhere(label, text);
}

TEST_F(PanelText, TheLengthFieldRefusesWhatIsNoInteger)
{
    for (const char *text : BAD_INT_TEXTS)
        expect_refused_everywhere("Length:", text);
}

TEST_F(PanelText, FloatFieldsRefuseWhatOverflowsAFloat)
{
    for (const char *label : FIELDS)
        if (field(label)->data_type() == GLUI_DATA_FLOAT)
            for (const std::string &text : bad_for_float())
                expect_refused_everywhere(label, text);
}

/* ---- numbers beyond a spinner's limits ---- */

struct ClampCase {
    const char *label;
    const char *text;
    double expected;
};

const ClampCase CLAMP_CASES[] = {
    {"Length:", "1", 2},          {"Length:", "0", 2},          {"Length:", "-5", 2},
    {"Length:", "-2147483648", 2}, {"Length:", "10001", 10000}, {"Length:", " 20000 ", 10000},
    {"Length:", "2147483647", 10000}, {"Length:", "99999999999", 10000}, {"Length:", "-99999999999", 2},
    {"Scale:", "0", 0.2f},        {"Scale:", "-1", 0.2f},       {"Scale:", "1e-50", 0.2f},
    {"Scale:", "-3.4e38", 0.2f},  {"Scale:", "20.5", 20},       {"Scale:", "3.4e38", 20},
    {"Extrusion:", "-0.001", 0},  {"Extrusion:", "0.0051", 0.005f}, {"Extrusion:", "1e30", 0.005f},
    {"Piece Size:", "-1", 0},     {"Piece Size:", "0.02", 0.01f}, {"Piece Size:", "7", 0.01f},
    {"Speed:", "-3", 0},          {"Speed:", "10.5", 10},       {"Speed:", "1e38", 10},
};

void PrintTo(const ClampCase &k, std::ostream *os)
{
    *os << k.label << " \"" << k.text << "\" -> " << k.expected;
}

class PanelClamp : public PanelText, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(PanelClamp, TypedValuesOutsideTheLimitsAreClamped)
{
    const ClampCase &k = GetParam();
    GLUI_Control *c = field(k.label);
    const double low = c->limit_low(), high = c->limit_high();
    ASSERT_EQ(c->limit_type(), GLUI_LIMIT_CLAMP) << k.label << " must clamp";

    /* typed into the drawn field, as a user does */
    const SceneParams before = scene;
    ui.type_and_enter(c, k.text);
    on_idle();
    const double got = c->data_type() == GLUI_DATA_INT ? *static_cast<const int *>(c->live())
                                                       : *static_cast<const float *>(c->live());
    EXPECT_EQ(got, k.expected) << k.label << " typed \"" << k.text << "\" must clamp into [" << low
                               << ", " << high << "]";
    expect_sound(c, std::string(k.label) + " typed \"" + k.text + "\"");
    std::vector<std::string> changed = changed_members(before, scene);
    EXPECT_LE(changed.size(), 1u) << k.label << ": only its own variable may change, changed: " << joined(changed);

    /* the direct commit agrees */
    scene = before;
    on_idle();
    EXPECT_TRUE(c->user_commit_text(k.text)) << k.label << " must take \"" << k.text << "\"";
    const double direct = c->data_type() == GLUI_DATA_INT ? *static_cast<const int *>(c->live())
                                                          : *static_cast<const float *>(c->live());
    EXPECT_EQ(direct, k.expected) << k.label << " committed \"" << k.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Limits, PanelClamp, ::testing::ValuesIn(CLAMP_CASES),
                         [](const ::testing::TestParamInfo<ClampCase> &i) {
                             /* "Piece Size:" and "-0.001" make PieceSize_m0p001 */
                             std::string name;
                             for (const char *p = i.param.label; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             name += '_';
                             for (const char *p = i.param.text; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                                 else if (*p == '-')
                                     name += 'm';
                                 else if (*p == '.')
                                     name += 'p';
                             }
                             return name;
                         });

/* ---- long text that is a number ---- */

TEST_F(PanelText, ALongPasteThatIsANumberEndsInsideTheLimits)
{
    /* ten thousand characters of a number: the commit reads it all, the field's buffer keeps
     * its first 63 bytes; either way the result is a value inside the limits */
    const std::string zeros_then_5000 = std::string(LONG_PASTE - 4, '0') + "5000";
    const std::string long_fraction = "0." + std::string(LONG_PASTE - 3, '0') + "1";
    GLUI_Control *length = field("Length:");
    EXPECT_TRUE(length->user_commit_text(zeros_then_5000.c_str()));
    EXPECT_EQ(scene.length, 5000) << "leading zeros do not change an integer";
    expect_sound(length, "Length: committed a 10000-character 5000");

    ui.type_and_enter(length, zeros_then_5000);
    on_idle();
    EXPECT_EQ(scene.length, 2) << "the field keeps 63 zeros of the paste: 0, clamped to the lower limit";
    expect_sound(length, "Length: typed a 10000-character 5000");

    GLUI_Control *scale = field("Scale:");
    ui.type_and_enter(scale, long_fraction);
    on_idle();
    EXPECT_EQ(scene.scale, 0.2f) << "63 characters of 0.000... read as 0, clamped to 0.2";
    expect_sound(scale, "Scale: typed a 10000-character fraction");

    GLUI_Control *seed = field("Seed:");
    ui.type_and_enter(seed, long_fraction);
    on_idle();
    EXPECT_EQ(scene.seed, 0.0f) << "seed 0 is a straight start";
    EXPECT_TRUE(std::isfinite(scene.step_angle));
    expect_sound(seed, "Seed: typed a 10000-character fraction");
}

/* ---- the field buffer itself ---- */

TEST_F(PanelText, AFullBufferStaysInsideTheControl)
{
    /* the buffer lives inside the control next to its other state: a write past it would
     * show up there (AddressSanitizer cannot see inside one object) */
    for (const char *label : FIELDS) {
        GLUI_Control *c = field(label);
        int before[GLUI_PART_COUNT][4] = {};
        bool had[GLUI_PART_COUNT];
        for (int p = 0; p < GLUI_PART_COUNT; ++p)
            had[p] = c->rect(p, &before[p][0], &before[p][1], &before[p][2], &before[p][3]);
        ui.type_and_enter(c, std::string(LONG_PASTE, '7'));
        on_idle();
        for (int p = 0; p < GLUI_PART_COUNT; ++p) {
            int r[4] = {};
            EXPECT_EQ(c->rect(p, &r[0], &r[1], &r[2], &r[3]), had[p]) << label << " part " << p;
            if (had[p]) {
                EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(before[p], before[p] + 4))
                    << label << ": the control's rect changed: something wrote past the text buffer";
            }
        }
        EXPECT_FALSE(glui_edit_take_reset(glui_edit(c))) << label;
        expect_sound(c, std::string(label) + " after 10000 sevens");
    }
}

} // namespace
