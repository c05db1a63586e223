/*
 * The desktop's settings the panel follows, read from what other clients
 * wrote (glui_dpi.h): the Xft.dpi resource in RESOURCE_MANAGER text, and the
 * XSETTINGS manager's blob. Pure functions: no X, no state.
 */
#include "glui_dpi.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

/* DPI: the reference the toolkit's sizes are drawn for, and the scale's bounds */
static const double GLUI_DPI_REFERENCE = 96.0;
static const float GLUI_SCALE_MIN = 0.5f, GLUI_SCALE_MAX = 4.0f;

/* Xrm's precedence for a resource name pattern that matches Xft.dpi (class
 * Xft.Dpi), 0 when it does not match. Level by level, Xrm prefers a component
 * given over one skipped by "*", a name over a class over "?", and a tight
 * binding over a loose one; the rank orders patterns the same way. */
static int xft_dpi_rank(const char *pattern, size_t n)
{
    const char *part[3];
    size_t len[3];
    bool loose[3];
    int parts = 0;
    size_t i = 0;
    while (i < n) {
        bool star = false;
        for (; i < n && (pattern[i] == '.' || pattern[i] == '*'); ++i)
            star = star || pattern[i] == '*';
        const size_t from = i;
        while (i < n && pattern[i] != '.' && pattern[i] != '*')
            ++i;
        if (i == from)
            break; /* a trailing binding names nothing */
        if (parts == 2)
            return 0; /* more levels than Xft.dpi has */
        part[parts] = pattern + from;
        len[parts] = i - from;
        loose[parts] = star;
        ++parts;
    }
    if (i < n || parts == 0)
        return 0;
    const auto is = [](const char *p, size_t l, const char *word) {
        return l == std::strlen(word) && std::memcmp(p, word, l) == 0;
    };
    const int last = parts - 1;
    const int dpi = is(part[last], len[last], "dpi") ? 2 : is(part[last], len[last], "Dpi") ? 1 : 0;
    if (!dpi)
        return 0;
    int xft = 0, xft_tight = 0; /* the first level skipped: only through a loose binding */
    if (parts == 2) {
        xft = is(part[0], len[0], "Xft") ? 2 : is(part[0], len[0], "?") ? 1 : 0;
        if (!xft)
            return 0;
        xft_tight = !loose[0];
    } else if (!loose[0]) {
        return 0;
    }
    return 1 + ((xft * 2 + xft_tight) * 3 + dpi) * 2 + !loose[last];
}

/*
 * Xft.dpi from RESOURCE_MANAGER text as XrmGetResource would find it, read in
 * place instead of building a database of every resource: lines of
 * "pattern: value", "!" comments and "#" directives skipped, blanks
 * around the pattern and before the value dropped; of the lines that
 * match, the highest rank wins, and the last of equal rank (Xrm's later entry
 * replaces an earlier one). Escapes and backslash-newline continuations in a
 * value are not decoded: a value split that way reads as its first piece.
 * The value's start, or null.
 */
static const char *xft_dpi_value(const char *text)
{
    const char *best = nullptr;
    int best_rank = 0;
    for (const char *line = text; *line;) {
        const char *end = std::strchr(line, '\n');
        if (!end)
            end = line + std::strlen(line);
        const char *p = line;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char *colon = static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(end - p)));
        if (colon && *p != '!' && *p != '#') {
            const char *pattern_end = colon;
            while (pattern_end > p && (pattern_end[-1] == ' ' || pattern_end[-1] == '\t'))
                --pattern_end;
            const int rank = xft_dpi_rank(p, static_cast<size_t>(pattern_end - p));
            if (rank > 0 && rank >= best_rank) {
                best_rank = rank;
                best = colon + 1;
                while (best < end && (*best == ' ' || *best == '\t'))
                    ++best;
            }
        }
        line = *end ? end + 1 : end;
    }
    return best;
}

float glui_scale_for_dpi(double dpi)
{
    if (!std::isfinite(dpi) || dpi <= 0.0)
        return 0.0f;
    const float scale = static_cast<float>(std::round(dpi / GLUI_DPI_REFERENCE * 4.0) / 4.0);
    return scale < GLUI_SCALE_MIN ? GLUI_SCALE_MIN : scale > GLUI_SCALE_MAX ? GLUI_SCALE_MAX : scale;
}

float glui_scale_for_resources(const char *resources)
{
    const char *value = resources ? xft_dpi_value(resources) : nullptr;
    /* an empty value: strtod would skip the newline into the next line */
    if (!value || *value == '\n' || *value == '\0')
        return 1.0f;
    char *end = nullptr;
    const double dpi = std::strtod(value, &end);
    const float scale = end == value ? 0.0f : glui_scale_for_dpi(dpi);
    return scale > 0.0f ? scale : 1.0f;
}

/* ---- XSETTINGS ---- */

/* The blob's layout (XSETTINGS 0.5): a byte order, 3 unused, a serial and a
 * count, then settings of a type byte, an unused byte, a name length (16 bits),
 * the name padded to 4, a serial, and the value: a 32-bit int, a string of a
 * 32-bit length padded to 4, or a colour of four 16-bit channels */
enum {
    XSETTINGS_HEADER = 12,
    XSETTINGS_TYPE_INT = 0,
    XSETTINGS_TYPE_STRING = 1,
    XSETTINGS_TYPE_COLOR = 2,
    XSETTINGS_COLOR_SIZE = 8,
    XSETTINGS_MSB_FIRST = 1 /* the byte-order byte of big-endian data (X's MSBFirst) */
};
/* Xft/DPI is in 1024ths of a dot per inch */
static const double XSETTINGS_DPI_UNIT = 1024.0;

/* A cursor through the blob: every read checks what is left first */
struct BlobReader {
    const unsigned char *p;
    size_t left;
    bool msb;
};

static bool take(BlobReader &r, size_t n, const unsigned char **at)
{
    if (n > r.left)
        return false;
    *at = r.p;
    r.p += n;
    r.left -= n;
    return true;
}

static bool read_u16(BlobReader &r, uint32_t *v)
{
    const unsigned char *b;
    if (!take(r, 2, &b))
        return false;
    *v = r.msb ? (uint32_t(b[0]) << 8 | b[1]) : (uint32_t(b[1]) << 8 | b[0]);
    return true;
}

static bool read_u32(BlobReader &r, uint32_t *v)
{
    const unsigned char *b;
    if (!take(r, 4, &b))
        return false;
    *v = r.msb ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
               : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return true;
}

static size_t padded(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

static bool named(const unsigned char *name, uint32_t len, const char *want)
{
    return len == std::strlen(want) && std::memcmp(name, want, len) == 0;
}

bool glui_xsettings_read(const unsigned char *data, size_t size, GLUI_DesktopSettings *out)
{
    *out = GLUI_DesktopSettings();
    if (!data || size < XSETTINGS_HEADER || (data[0] != 0 && data[0] != XSETTINGS_MSB_FIRST))
        return false;
    BlobReader r{data + 4, size - 4, data[0] == XSETTINGS_MSB_FIRST};
    uint32_t serial, count;
    if (!read_u32(r, &serial) || !read_u32(r, &count))
        return false;
    GLUI_DesktopSettings got;
    for (uint32_t i = 0; i < count; ++i) { /* each setting takes at least 12 bytes: count is bounded by size */
        const unsigned char *head, *name, *skip;
        uint32_t name_len, last_change;
        if (!take(r, 2, &head) || !read_u16(r, &name_len) || !take(r, padded(name_len), &name) ||
            !read_u32(r, &last_change))
            return false;
        if (head[0] == XSETTINGS_TYPE_INT) {
            uint32_t v;
            if (!read_u32(r, &v))
                return false;
            const int32_t value = static_cast<int32_t>(v);
            if (named(name, name_len, "Xft/DPI"))
                got.dpi = value > 0 ? value / XSETTINGS_DPI_UNIT : 0.0; /* -1: the default */
            else if (named(name, name_len, "Net/DoubleClickTime"))
                got.double_click_ms = value > 0 ? value : 0;
            else if (named(name, name_len, "Net/DoubleClickDistance"))
                got.double_click_px = value >= 0 ? value : -1;
        } else if (head[0] == XSETTINGS_TYPE_STRING) {
            uint32_t len;
            if (!read_u32(r, &len) || !take(r, padded(len), &skip))
                return false;
        } else if (head[0] == XSETTINGS_TYPE_COLOR) {
            if (!take(r, XSETTINGS_COLOR_SIZE, &skip))
                return false;
        } else {
            return false; /* a type of no known size: nothing after it can be read */
        }
    }
    *out = got;
    return true;
}
