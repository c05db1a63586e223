/*
 * Reading the probe driver's stderr (format at the top of probe_driver.cpp):
 * plain parsers of the captured text, and waits that poll a running
 * xdrive::Child for a condition. Only complete lines count; lines of unknown
 * kinds and the program's other stderr output are skipped.
 *
 * CMake: link xdrive_probe, which brings this folder's headers, the harness and
 * PROBE_DRIVER / VIEWER_PROGRAM (paths of xdrive_probe_driver and vortelle); add
 * add_dependencies(<test> xdrive_probe_driver vortelle) so both are built.
 */
#ifndef XDRIVE_PROBE_H
#define XDRIVE_PROBE_H

#include "scene_fields.h"
#include "x11harness.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace xdrive {

/* One "PROBE state" line: SceneParams and ViewState as the program had them. */
struct ProbeState {
    long seq = 0;    /* round number, from 1 */
    long frames = 0; /* viewer frames on the screen so far */
    long idles = 0;  /* passes of the program's idle function so far */
#define PROBE_SCENE_MEMBER(key, member, type, format) type key = 0;
    SCENE_FIELDS(PROBE_SCENE_MEMBER)
#undef PROBE_SCENE_MEMBER
#define PROBE_VIEW_MEMBER(name, type, format) type name = 0;
    VIEW_FIELDS(PROBE_VIEW_MEMBER)
#undef PROBE_VIEW_MEMBER
};

/* Panel-window pixels, origin top left. */
struct ProbeRect {
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

/* Parts of a control, as the rect lines name them */
const char *const PROBE_PART_MAIN = "main";
const char *const PROBE_PART_DOWN = "down"; /* a spinner's "-" */
const char *const PROBE_PART_UP = "up";     /* a spinner's "+" */
const char *const PROBE_PART_LABEL = "label"; /* a field's label */

/* The last complete line starting with prefix, without prefix and newline. */
inline bool probe_last_line(const std::string &text, const std::string &prefix, std::string *rest)
{
    const size_t end = text.rfind('\n'); /* a line is complete once its newline is in */
    if (end == std::string::npos)
        return false;
    size_t start = std::string::npos;
    if (end > 0) {
        const size_t nl = text.rfind("\n" + prefix, end - 1);
        if (nl != std::string::npos)
            start = nl + 1;
    }
    if (start == std::string::npos) {
        if (text.compare(0, prefix.size(), prefix) != 0)
            return false;
        start = 0;
    }
    const size_t line_end = text.find('\n', start);
    *rest = text.substr(start + prefix.size(), line_end - start - prefix.size());
    return true;
}

/* One value of a state line, by the field's type. */
inline void probe_read(const char *text, int *v) { *v = std::atoi(text); }
inline void probe_read(const char *text, float *v) { *v = std::strtof(text, nullptr); }
inline void probe_read(const char *text, double *v) { *v = std::strtod(text, nullptr); }

/* The fields of one state line (after "PROBE state "); false if any is missing. */
inline bool probe_parse_state(const std::string &fields, ProbeState *s)
{
    std::map<std::string, std::string> kv;
    std::istringstream in(fields);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            kv[word.substr(0, eq)] = word.substr(eq + 1);
    }
    bool ok = true;
    auto get = [&](const char *key) -> const char * {
        auto it = kv.find(key);
        if (it == kv.end()) {
            ok = false;
            return "0";
        }
        return it->second.c_str();
    };
    ProbeState r;
    r.seq = std::atol(get("seq"));
    r.frames = std::atol(get("frames"));
    r.idles = std::atol(get("idles"));
#define PROBE_PARSE_SCENE(key, member, type, format) probe_read(get(#key), &r.key);
    SCENE_FIELDS(PROBE_PARSE_SCENE)
#undef PROBE_PARSE_SCENE
#define PROBE_PARSE_VIEW(name, type, format) probe_read(get(#name), &r.name);
    VIEW_FIELDS(PROBE_PARSE_VIEW)
#undef PROBE_PARSE_VIEW
    if (ok)
        *s = r;
    return ok;
}

/* The newest state line in the driver's stderr. */
inline bool probe_latest_state(const std::string &stderr_text, ProbeState *s)
{
    std::string fields;
    return probe_last_line(stderr_text, "PROBE state ", &fields) && probe_parse_state(fields, s);
}

/* Where the control named label was last drawn; part is PROBE_PART_*. */
inline bool probe_rect(const std::string &stderr_text, const std::string &label, ProbeRect *r,
                       const std::string &part = PROBE_PART_MAIN)
{
    std::string rest;
    if (!probe_last_line(stderr_text, "PROBE rect " + label + "|" + part + "|", &rest))
        return false;
    ProbeRect v;
    char sep1 = 0, sep2 = 0, sep3 = 0;
    std::istringstream in(rest);
    in >> v.x >> sep1 >> v.y >> sep2 >> v.w >> sep3 >> v.h;
    if (in.fail() || sep1 != '|' || sep2 != '|' || sep3 != '|')
        return false;
    *r = v;
    return true;
}

/* The text a spinner or edit field shows now, and whether the user is editing it. */
inline bool probe_field(const std::string &stderr_text, const std::string &label, std::string *text,
                        bool *editing = nullptr)
{
    std::string rest;
    if (!probe_last_line(stderr_text, "PROBE field " + label + "|", &rest) || rest.size() < 2 ||
        rest[1] != '|')
        return false;
    if (editing)
        *editing = rest[0] == '1';
    *text = rest.substr(2);
    return true;
}

/* The label of the control with the panel's keyboard focus ("<none>" for none, "<radiogroup>"). */
inline bool probe_focus(const std::string &stderr_text, std::string *label)
{
    return probe_last_line(stderr_text, "PROBE focus panel|", label);
}

/* The viewer's depth buffer after its last frame: bits per pixel, pixels written nearer than 1. */
inline bool probe_depth(const std::string &stderr_text, int *bits, long *written)
{
    std::string rest;
    if (!probe_last_line(stderr_text, "PROBE depth ", &rest))
        return false;
    int b = 0;
    long n = 0;
    if (std::sscanf(rest.c_str(), "bits=%d written=%ld", &b, &n) != 2)
        return false;
    *bits = b;
    *written = n;
    return true;
}

/* The end of a driver's stderr past its probe lines, at most max bytes: what the program
 * said as it ended (a sanitizer's report, the ending guard's line). */
inline std::string probe_last_words(const std::string &stderr_text, size_t max = 2000)
{
    std::string said;
    std::istringstream lines(stderr_text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("PROBE ", 0) != 0)
            said += line + "\n";
    return said.size() > max ? said.substr(said.size() - max) : said;
}

/* ---- waits on a running driver, through the harness's poll loop, which reads its stderr ---- */

/* Until the newest state satisfies ok; last gets the newest state either way. */
inline bool probe_wait(xdrive::Child &app, const std::function<bool(const ProbeState &)> &ok,
                       ProbeState *last, double timeout_s = xdrive::XH_TIMEOUT_WINDOW)
{
    return xdrive::poll_until(app, timeout_s, [&] {
        ProbeState s;
        if (!probe_latest_state(app.err(), &s))
            return false;
        *last = s;
        return ok(s);
    });
}

/* Until `rounds` more probe rounds have been written after the newest one now. */
inline bool probe_wait_rounds(xdrive::Child &app, int rounds, ProbeState *last,
                              double timeout_s = xdrive::XH_TIMEOUT_WINDOW)
{
    ProbeState now;
    const long from = probe_latest_state(app.err(), &now) ? now.seq : 0;
    return probe_wait(app, [&](const ProbeState &s) { return s.seq >= from + rounds; }, last, timeout_s);
}

/* Until a frame begun after the newest state now has reached the screen: from
 * then on the picture shows that state. */
inline bool probe_wait_drawn(xdrive::Child &app, ProbeState *last, double timeout_s = xdrive::XH_TIMEOUT_WINDOW)
{
    ProbeState now;
    const long from = probe_latest_state(app.err(), &now) ? now.frames : 0;
    return probe_wait(app, [&](const ProbeState &s) { return s.frames > from; }, last, timeout_s);
}

/* Until the newest line starting with prefix satisfies ok (given the rest of
 * the line); rest gets the newest such line's rest either way. */
inline bool probe_wait_line(xdrive::Child &app, const std::string &prefix,
                            const std::function<bool(const std::string &)> &ok, std::string *rest,
                            double timeout_s = xdrive::XH_TIMEOUT_WINDOW)
{
    return xdrive::poll_until(app, timeout_s, [&] { return probe_last_line(app.err(), prefix, rest) && ok(*rest); });
}

/* Until the control's rect has been reported. */
inline bool probe_wait_rect(xdrive::Child &app, const std::string &label, ProbeRect *r,
                            const std::string &part = PROBE_PART_MAIN,
                            double timeout_s = xdrive::XH_TIMEOUT_WINDOW)
{
    return xdrive::poll_until(app, timeout_s, [&] { return probe_rect(app.err(), label, r, part); });
}

/* Until the field's text satisfies ok and its editing flag is editing (either, when
 * editing_ok); text and editing get the newest report either way. */
inline bool probe_wait_field(xdrive::Child &app, const std::string &label,
                             const std::function<bool(const std::string &)> &ok, std::string *text,
                             bool editing_ok = false, double timeout_s = xdrive::XH_TIMEOUT_WINDOW,
                             bool *editing = nullptr)
{
    bool now_editing = false;
    const bool met = xdrive::poll_until(app, timeout_s, [&] {
        return probe_field(app.err(), label, text, &now_editing) && (editing_ok || !now_editing) && ok(*text);
    });
    if (editing)
        *editing = now_editing;
    return met;
}

} // namespace xdrive

#endif
