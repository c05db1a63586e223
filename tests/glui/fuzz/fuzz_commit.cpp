/*
 * libFuzzer target: any bytes as the text of a field, through the parsers
 * and through a commit into an int spinner, a float spinner and a float edit
 * field of the real toolkit (controls layer, the headless window layer).
 *
 * Holds for every input, or the target aborts:
 *   - a parse that succeeds gives a finite number, an int parse only from
 *     text that is an optional sign and digits between blanks, and a refused
 *     parse leaves its output untouched;
 *   - a commit leaves the bound variable unchanged (and calls nothing) or
 *     sets it to the parsed value of the text as the field takes it
 *     (glui_number_text: a comma for the point) clamped to the limits (and
 *     calls back once);
 *   - afterwards the field shows its variable, and the text it shows reads
 *     back as exactly that value.
 */
#include "glui.h"
#include "glui_internal.h"
#include "glui_parse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* Spinner limits, as the panel's Length: and Scale: have them */
const int FUZZ_INT_LOW = 2, FUZZ_INT_HIGH = 10000;
const float FUZZ_FLOAT_LOW = 0.2f, FUZZ_FLOAT_HIGH = 20.0f;
/* Values the variables hold before each commit */
const int FUZZ_INT_START = 1000;
const float FUZZ_FLOAT_START = 1.0f;
const float FUZZ_FREE_START = 0.11f;

/* The bound variables and how often their control called back */
int g_int = FUZZ_INT_START;
float g_float = FUZZ_FLOAT_START, g_free = FUZZ_FREE_START;
int g_calls = 0;
void on_edit(int) { ++g_calls; }

struct Fields {
    GLUI *glui;
    GLUI_Control *int_spinner, *float_spinner, *free_field;
};

const Fields &fields()
{
    static Fields f = [] {
        Fields r;
        r.glui = GLUI_Master.create_glui("fuzz"); /* kept in f for the whole run */
        GLUI_Panel *p = r.glui->add_panel("p");
        GLUI_Spinner *i = r.glui->add_spinner_to_panel(p, "i", GLUI_SPINNER_INT, &g_int, 1, on_edit);
        i->set_int_limits(FUZZ_INT_LOW, FUZZ_INT_HIGH, GLUI_LIMIT_CLAMP);
        GLUI_Spinner *s = r.glui->add_spinner_to_panel(p, "f", GLUI_SPINNER_FLOAT, &g_float, 2, on_edit);
        s->set_float_limits(FUZZ_FLOAT_LOW, FUZZ_FLOAT_HIGH, GLUI_LIMIT_CLAMP);
        r.int_spinner = i;
        r.float_spinner = s;
        r.free_field = r.glui->add_edittext_to_panel(p, "e", GLUI_EDITTEXT_FLOAT, &g_free, 3, on_edit);
        return r;
    }();
    return f;
}

[[noreturn]] void fail(const char *what, const std::string &text)
{
    std::fprintf(stderr, "fuzz_commit: %s (text of %zu bytes)\n", what, text.size());
    std::abort();
}

#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail(what, text);                                                                      \
    } while (0)

/* An optional sign and at least one digit, with blanks around: all an int may be. */
bool looks_like_int(const char *p)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return *p == '\0';
}

void check_parsers(const std::string &text)
{
    const char *t = text.c_str();
    float f = -7.5f;
    if (glui_parse_float(t, &f)) {
        FUZZ_CHECK(std::isfinite(f), "glui_parse_float accepted a non-finite value");
        FUZZ_CHECK(f == std::strtof(t, nullptr), "glui_parse_float disagrees with strtof");
    } else {
        FUZZ_CHECK(f == -7.5f, "a refused float parse wrote its output");
    }
    int i = -75;
    if (glui_parse_int(t, &i)) {
        FUZZ_CHECK(looks_like_int(t), "glui_parse_int accepted text that is not sign and digits");
        const long long v = std::strtoll(t, nullptr, 10);
        FUZZ_CHECK(static_cast<long long>(i) == (v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v),
                   "glui_parse_int disagrees with strtoll saturated to the int range");
    } else {
        FUZZ_CHECK(i == -75, "a refused int parse wrote its output");
        FUZZ_CHECK(!looks_like_int(t), "glui_parse_int refused a whole number");
    }
}

/* Shown text is the variable, and reads back as it. */
void check_shows_int(const GLUI_Control *c, int v, const std::string &text)
{
    char buf[GLUI_TEXT_MAX];
    glui_format_int(v, buf, sizeof buf);
    FUZZ_CHECK(std::strcmp(c->text(), buf) == 0, "int field does not show its variable");
    FUZZ_CHECK(!c->editing(), "int field still editing after a commit");
}

void check_shows_float(const GLUI_Control *c, float v, const std::string &text)
{
    char buf[GLUI_TEXT_MAX];
    glui_format_float(v, buf, sizeof buf);
    FUZZ_CHECK(std::strcmp(c->text(), buf) == 0, "float field does not show its variable");
    float back = 0.0f;
    FUZZ_CHECK(glui_parse_float(c->text(), &back) && back == v, "shown float does not read back");
    FUZZ_CHECK(!c->editing(), "float field still editing after a commit");
}

/* Commit text, directly or through the field's buffer ended with Enter. */
bool commit(GLUI_Control *c, const std::string &text, bool through_buffer)
{
    if (!through_buffer)
        return c->user_commit_text(text.c_str());
    glui_edit_begin(glui_edit(c));
    std::strncpy(glui_edit(c)->buffer, text.c_str(), GLUI_TEXT_MAX - 1);
    glui_edit(c)->buffer[GLUI_TEXT_MAX - 1] = '\0';
    return c->user_end_edit(true);
}

void check_int_commit(GLUI_Control *c, const std::string &text, bool through_buffer)
{
    g_int = FUZZ_INT_START;
    c->glui()->sync_live();
    g_calls = 0;
    const std::string seen = through_buffer ? text.substr(0, GLUI_TEXT_MAX - 1) : text; /* what the buffer keeps */
    int parsed = 0;
    std::string number(seen.size() + 1, '\0');
    const bool parses = glui_number_text(seen.c_str(), &number[0], number.size()) &&
                        glui_parse_int(number.c_str(), &parsed);
    const bool took = commit(c, text, through_buffer);
    FUZZ_CHECK(took == parses, "int commit took text the parser refuses, or refused what it takes");
    if (took) {
        const int want = parsed < FUZZ_INT_LOW ? FUZZ_INT_LOW : parsed > FUZZ_INT_HIGH ? FUZZ_INT_HIGH : parsed;
        FUZZ_CHECK(g_int == want, "int commit did not store the parsed value clamped");
        FUZZ_CHECK(g_calls == 1, "int commit must call back once");
    } else {
        FUZZ_CHECK(g_int == FUZZ_INT_START, "refused int commit changed the variable");
        FUZZ_CHECK(g_calls == 0, "refused int commit called back");
    }
    FUZZ_CHECK(g_int >= FUZZ_INT_LOW && g_int <= FUZZ_INT_HIGH, "int spinner left its limits");
    check_shows_int(c, g_int, text);
}

void check_float_commit(GLUI_Control *c, float *var, float start, bool limited, const std::string &text,
                        bool through_buffer)
{
    *var = start;
    c->glui()->sync_live();
    g_calls = 0;
    const std::string seen = through_buffer ? text.substr(0, GLUI_TEXT_MAX - 1) : text;
    float parsed = 0.0f;
    std::string number(seen.size() + 1, '\0');
    const bool parses = glui_number_text(seen.c_str(), &number[0], number.size()) &&
                        glui_parse_float(number.c_str(), &parsed);
    const bool took = commit(c, text, through_buffer);
    FUZZ_CHECK(took == parses, "float commit took text the parser refuses, or refused what it takes");
    if (took) {
        float want = parsed;
        if (limited)
            want = parsed < FUZZ_FLOAT_LOW ? FUZZ_FLOAT_LOW : parsed > FUZZ_FLOAT_HIGH ? FUZZ_FLOAT_HIGH : parsed;
        FUZZ_CHECK(std::memcmp(var, &want, sizeof want) == 0, "float commit did not store the parsed value clamped");
        FUZZ_CHECK(g_calls == 1, "float commit must call back once");
    } else {
        FUZZ_CHECK(std::memcmp(var, &start, sizeof start) == 0, "refused float commit changed the variable");
        FUZZ_CHECK(g_calls == 0, "refused float commit called back");
    }
    FUZZ_CHECK(std::isfinite(*var), "a commit left a non-finite value");
    if (limited)
        FUZZ_CHECK(*var >= FUZZ_FLOAT_LOW && *var <= FUZZ_FLOAT_HIGH, "float spinner left its limits");
    check_shows_float(c, *var, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fields &f = fields();
    /* the bytes up to the first NUL: a C string is all that reaches the toolkit */
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::string as_c(bytes.c_str());
    check_parsers(as_c);
    for (bool through_buffer : {false, true}) {
        check_int_commit(f.int_spinner, as_c, through_buffer);
        check_float_commit(f.float_spinner, &g_float, FUZZ_FLOAT_START, true, as_c, through_buffer);
        check_float_commit(f.free_field, &g_free, FUZZ_FREE_START, false, as_c, through_buffer);
    }
    return 0;
}
