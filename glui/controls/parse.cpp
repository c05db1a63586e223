/*
 * Numbers of the panel's fields (glui_parse.h): text <-> number, and the
 * spinner step.
 */
#include "glui_parse.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* What a field's text may hold, whatever its kind: every character that can
 * change a number's magnitude stays (an int field refuses "2.5e1" whole when
 * it is committed rather than make it 251) */
static const char GLUI_NUMBER_CHARS[] = "0123456789+-.eE";
/* A decimal comma, as on many layouts and keypads (KP_Separator): it stands for the point */
enum { GLUI_DECIMAL_COMMA = ',' };

char glui_number_char(unsigned ch)
{
    if (ch == GLUI_DECIMAL_COMMA)
        return '.';
    return ch != 0 && ch < 128 && std::strchr(GLUI_NUMBER_CHARS, static_cast<int>(ch)) ? static_cast<char>(ch) : 0;
}

static bool blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

bool glui_number_text(const char *text, char *out, size_t size)
{
    if (!text || size == 0)
        return false;
    const char *begin = text, *end = text + std::strlen(text);
    while (begin < end && blank(*begin))
        ++begin;
    while (end > begin && blank(end[-1]))
        --end;
    if (static_cast<size_t>(end - begin) > size - 1)
        return false;
    size_t n = 0;
    for (const char *p = begin; p < end; ++p)
        if (!(out[n++] = glui_number_char(static_cast<unsigned char>(*p))))
            return false;
    out[n] = '\0';
    return true;
}

/* Only these characters can be part of a decimal number (keeps out hex, inf, nan) */
static bool only_chars(const char *text, const char *allowed)
{
    for (const char *p = text; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)) && !std::strchr(allowed, *p))
            return false;
    return true;
}

static bool rest_is_blank(const char *p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return *p == '\0';
}

bool glui_parse_float(const char *text, float *out)
{
    if (!text || !only_chars(text, "0123456789+-.eE"))
        return false;
    char *end = nullptr;
    errno = 0;
    float v = std::strtof(text, &end);
    if (end == text || !rest_is_blank(end) || !std::isfinite(v))
        return false; /* ERANGE with a finite result is underflow: the nearest float is fine */
    *out = v;
    return true;
}

bool glui_parse_int(const char *text, int *out)
{
    if (!text || !only_chars(text, "0123456789+-"))
        return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10); /* saturates at the long long range */
    if (end == text || !rest_is_blank(end))
        return false;
    *out = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
    return true;
}

/* Positional notation for these decimal exponents, exponent form outside */
enum { GLUI_FIXED_EXP_MIN = -6, GLUI_FIXED_EXP_MAX = 8 };

void glui_format_float(float v, char *buf, size_t size)
{
    if (!std::isfinite(v)) {
        std::snprintf(buf, size, "%g", static_cast<double>(v)); /* "inf", "-inf", "nan" */
        return;
    }
    /* fewest significant digits that read back as v; 9 always do */
    char sci[32];
    int digits = 1;
    for (;; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
        if (digits == 9 || std::strtof(sci, nullptr) == v)
            break;
    }
    /* the digits and exponent after rounding: 9.99e5 to two digits is 1.0e+06 */
    const char *e = std::strchr(sci, 'e');
    int exp = std::atoi(e + 1);
    if (v == 0.0f || exp < GLUI_FIXED_EXP_MIN || exp > GLUI_FIXED_EXP_MAX) {
        std::snprintf(buf, size, "%.*g", digits, static_cast<double>(v));
        return;
    }
    char m[16]; /* the significant digits alone */
    int n = 0;
    for (const char *p = sci; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            m[n++] = *p;
    m[n] = '\0';
    /* the decimal point moved by exp, zeros filled in: 1.23e+04 is 12300, 1.2e-03 is 0.0012 */
    char out[32];
    int k = 0;
    if (v < 0.0f)
        out[k++] = '-';
    if (exp < 0) {
        out[k++] = '0';
        out[k++] = '.';
        for (int i = 0; i < -exp - 1; ++i)
            out[k++] = '0';
        for (int i = 0; i < n; ++i)
            out[k++] = m[i];
    } else {
        for (int i = 0; i <= exp || i < n; ++i) {
            if (i == exp + 1)
                out[k++] = '.';
            out[k++] = i < n ? m[i] : '0';
        }
    }
    out[k] = '\0';
    std::snprintf(buf, size, "%s", out);
}

void glui_format_int(int v, char *buf, size_t size) { std::snprintf(buf, size, "%d", v); }

bool glui_parse_number(const char *text, bool whole, double *out)
{
    int i;
    float f;
    if (whole && glui_parse_int(text, &i))
        *out = i;
    else if (!whole && glui_parse_float(text, &f))
        *out = static_cast<double>(f);
    else
        return false;
    return true;
}

void glui_format_number(double v, bool whole, char *buf, size_t size)
{
    if (whole)
        glui_format_int(static_cast<int>(v), buf, size);
    else
        glui_format_float(static_cast<float>(v), buf, size);
}

/* 10^e: exact for the powers a double holds exactly, correctly rounded below 1 */
static double pow10_exact(int e)
{
    double p = 1.0;
    for (int i = 0; i < (e < 0 ? -e : e); ++i)
        p *= 10.0;
    return e < 0 ? 1.0 / p : p;
}

/* k * 10^e as the double nearest the decimal number: one rounding only */
static double decimal(double k, int e) { return e < 0 ? k / pow10_exact(-e) : k * pow10_exact(e); }

/* Relative slack for telling a float's decade and grid: a float holds about 7 digits */
static const double GLUI_DECADE_SLACK = 1e-6;
static const double GLUI_GRID_SLACK = 1e-4; /* of a step */

double glui_spin_step(double v, int dir, bool fast, double reach, bool whole)
{
    dir = dir < 0 ? -1 : 1;
    double zero_step = reach > 0.0 ? reach / 100.0 : 1.0;
    if (whole)
        zero_step = zero_step > 1.0 ? std::floor(zero_step) : 1.0;
    if (v == 0.0 || !std::isfinite(v))
        return dir * zero_step * (fast ? 10.0 : 1.0);
    /* the smallest step: a tenth of the first step's decade, 1 for whole numbers */
    int min_exp = whole ? 0
                        : static_cast<int>(std::floor(std::log10(zero_step * (1.0 + GLUI_DECADE_SLACK)))) - 1;
    double a = std::fabs(v);
    int e = static_cast<int>(std::floor(std::log10(a * (1.0 + GLUI_DECADE_SLACK))));
    bool toward_zero = (dir > 0) != (v > 0);
    if (toward_zero && std::fabs(a - pow10_exact(e)) <= a * GLUI_DECADE_SLACK)
        --e; /* down from a power of ten: the decade below, so up and down retrace each other */
    int s = e - 1 > min_exp ? e - 1 : min_exp;
    s += fast ? 1 : 0; /* Ctrl: ten times the step, the smallest one too */
    /* land on the step grid: a value between grid points moves to the next one */
    double q = v / pow10_exact(s), k = std::round(q);
    if (std::fabs(q - k) <= GLUI_GRID_SLACK)
        k += dir;
    else
        k = dir > 0 ? std::floor(q) + 1.0 : std::ceil(q) - 1.0;
    double out = decimal(k, s);
    return out != 0.0 && (out > 0.0) != (v > 0.0) ? 0.0 : out; /* stop at 0 on the way across */
}
