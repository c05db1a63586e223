/*
 * Builds typed D-Bus arguments and writes them into a message through libdbus. Each maker stores a
 * type letter and puts the value in the one member that type reads, while in_variant only sets a
 * flag on its copy. append later turns the letter into the matching libdbus call, so makers and
 * switch must agree on the letters.
 */
#include "dbus_args.h"

#include <dbus/dbus.h>

namespace a11y {

Arg int32(int32_t v) { return {'i', false, v, 0, ""}; }
Arg uint32(uint32_t v) { return {'u', false, static_cast<int64_t>(v), 0, ""}; }
Arg int16(int16_t v) { return {'n', false, v, 0, ""}; }
Arg real(double v) { return {'d', false, 0, v, ""}; }
Arg text(const std::string &v) { return {'s', false, 0, 0, v}; }
Arg path(const std::string &v) { return {'o', false, 0, 0, v}; }
Arg boolean(bool v) { return {'b', false, v ? 1 : 0, 0, ""}; }
Arg in_variant(Arg a)
{
    a.variant = true;
    return a;
}

void append(DBusMessageIter *it, const Arg &a)
{
    // The value goes to the message itself, or to the variant's own iterator once that is opened.
    DBusMessageIter inner, *to = it;
    const char sig[2] = {a.type, 0};
    if (a.variant) {
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, sig, &inner);
        to = &inner;
    }
    // libdbus reads through a pointer to a variable of the exact wire type; 4294967295 held in the
    // int64_t comes back unchanged as u32.
    dbus_int32_t i32 = static_cast<dbus_int32_t>(a.number);
    dbus_uint32_t u32 = static_cast<dbus_uint32_t>(a.number);
    dbus_int16_t i16 = static_cast<dbus_int16_t>(a.number);
    dbus_int64_t i64 = static_cast<dbus_int64_t>(a.number);
    dbus_bool_t b = a.number != 0;
    double d = a.real;
    const char *s = a.text.c_str();
    switch (a.type) {
    case 'i': dbus_message_iter_append_basic(to, DBUS_TYPE_INT32, &i32); break;
    case 'u': dbus_message_iter_append_basic(to, DBUS_TYPE_UINT32, &u32); break;
    case 'n': dbus_message_iter_append_basic(to, DBUS_TYPE_INT16, &i16); break;
    case 'x': dbus_message_iter_append_basic(to, DBUS_TYPE_INT64, &i64); break;
    case 'b': dbus_message_iter_append_basic(to, DBUS_TYPE_BOOLEAN, &b); break;
    case 'd': dbus_message_iter_append_basic(to, DBUS_TYPE_DOUBLE, &d); break;
    case 'o': dbus_message_iter_append_basic(to, DBUS_TYPE_OBJECT_PATH, &s); break;
    default: dbus_message_iter_append_basic(to, DBUS_TYPE_STRING, &s); break;
    }
    // The variant has to be closed before `it` can take another argument.
    if (a.variant)
        dbus_message_iter_close_container(it, &inner);
}

void append(DBusMessageIter *it, const std::vector<Arg> &args)
{
    for (const Arg &a : args)
        append(it, a);
}

} // namespace a11y
