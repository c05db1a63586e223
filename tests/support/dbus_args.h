/*
 * Arguments of raw D-Bus calls, as the accessibility tests write them: a
 * basic value of a given type, or one inside a variant, appended with
 * libdbus exactly as written (no library's checks between the test and the
 * wire).
 */
#ifndef TESTS_SUPPORT_DBUS_ARGS_H
#define TESTS_SUPPORT_DBUS_ARGS_H

#include <cstdint>
#include <string>
#include <vector>

struct DBusMessageIter;

namespace a11y {

/* One argument: a basic value of D-Bus type `type`, or one inside a variant */
struct Arg {
    char type;        /* 'i', 'u', 'n', 'x', 's', 'o', 'd', 'b' */
    bool variant;     /* wrapped in a variant */
    int64_t number;   /* for the integer types and 'b' */
    double real;      /* for 'd' */
    std::string text; /* for 's' and 'o' */
};
Arg int32(int32_t v);
Arg uint32(uint32_t v);
Arg int16(int16_t v);
Arg real(double v);
Arg text(const std::string &v);
Arg path(const std::string &v);
Arg boolean(bool v);
/* The same value inside a variant */
Arg in_variant(Arg a);

void append(DBusMessageIter *it, const Arg &a);
void append(DBusMessageIter *it, const std::vector<Arg> &args);

} // namespace a11y

#endif
