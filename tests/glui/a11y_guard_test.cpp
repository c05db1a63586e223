/*
 * The guard in front of the ATK bridge, on messages made with libdbus and no
 * bus: which calls it refuses (a signature other than the bridge's, an enum
 * out of range, a Set value that is not a variant of the property's type)
 * and which it lets through (what assistive tools send, what it does not
 * know, what is not a call).
 */
#include "glui_a11y_guard.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

namespace {

/* Arguments as words: "i:-1", "u:7", "d:2.5", "s:text", "b:1", "v(d):2.5", "v(s):x", "v(i):3", and
 * "rule" for a Collection match rule that matches everything */
void append(DBusMessage *m, const std::string &args)
{
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    std::istringstream words(args);
    std::string w;
    while (words >> w) {
        if (w == "rule") {
            DBusMessageIter rule, array, dict;
            dbus_int32_t zero = 0;
            dbus_bool_t no = FALSE;
            dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &rule);
            const char *const parts[] = {"ai", "i", "a{ss}", "i", "ai", "i", "as", "i", "b"};
            for (const char *p : parts) {
                if (p[0] == 'a') {
                    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, p + 1, p[1] == '{' ? &dict : &array);
                    dbus_message_iter_close_container(&rule, p[1] == '{' ? &dict : &array);
                } else if (p[0] == 'b') {
                    dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &no);
                } else {
                    dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &zero);
                }
            }
            dbus_message_iter_close_container(&it, &rule);
            continue;
        }
        const size_t colon = w.find(':');
        std::string type = w.substr(0, colon);
        const std::string value = w.substr(colon + 1);
        DBusMessageIter variant, *to = &it;
        if (type[0] == 'v') {
            type = type.substr(2, 1);
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, type.c_str(), &variant);
            to = &variant;
        }
        dbus_int32_t i = static_cast<dbus_int32_t>(std::strtoll(value.c_str(), nullptr, 10));
        dbus_uint32_t u = static_cast<dbus_uint32_t>(std::strtoull(value.c_str(), nullptr, 10));
        dbus_bool_t b = value == "1";
        double d = std::strtod(value.c_str(), nullptr);
        const char *s = value.c_str();
        switch (type[0]) {
        case 'i': dbus_message_iter_append_basic(to, DBUS_TYPE_INT32, &i); break;
        case 'u': dbus_message_iter_append_basic(to, DBUS_TYPE_UINT32, &u); break;
        case 'b': dbus_message_iter_append_basic(to, DBUS_TYPE_BOOLEAN, &b); break;
        case 'd': dbus_message_iter_append_basic(to, DBUS_TYPE_DOUBLE, &d); break;
        case 'o': dbus_message_iter_append_basic(to, DBUS_TYPE_OBJECT_PATH, &s); break;
        default: dbus_message_iter_append_basic(to, DBUS_TYPE_STRING, &s); break;
        }
        if (to == &variant)
            dbus_message_iter_close_container(&it, &variant);
    }
}

/* Interfaces as the calls name them */
const char *const TEXT = "org.a11y.atspi.Text";
const char *const COMPONENT = "org.a11y.atspi.Component";
const char *const PROPERTIES = "org.freedesktop.DBus.Properties";

struct GuardCase {
    const char *name;
    const char *interface; /* null: a call without one */
    const char *member;
    const char *args;
    bool refused;
};

void PrintTo(const GuardCase &c, std::ostream *os) { *os << c.name; }

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, RefusesWhatTheBridgeWouldTakeApartUnchecked)
{
    const GuardCase &c = GetParam();
    DBusMessage *m = dbus_message_new_method_call(":1.7", "/org/a11y/atspi/accessible/13", c.interface, c.member);
    ASSERT_TRUE(m);
    append(m, c.args);
    const char *why = a11y_guard_refusal(m);
    EXPECT_EQ(why != nullptr, c.refused) << (why ? why : "let through");
    dbus_message_unref(m);
}

const GuardCase CASES[] = {
    /* what screen readers send */
    {"GetTextWhole", TEXT, "GetText", "i:0 i:-1", false},
    {"GetStringAtOffsetParagraph", TEXT, "GetStringAtOffset", "i:0 u:4", false},
    {"GetTextAtOffsetLineEnd", TEXT, "GetTextAtOffset", "i:2 u:6", false},
    {"ExtentsInTheParent", COMPONENT, "GetExtents", "u:2", false},
    {"AccessibleAtAnExtremePoint", COMPONENT, "GetAccessibleAtPoint", "i:-2147483648 i:2147483647 u:0", false},
    {"InsertText", "org.a11y.atspi.EditableText", "InsertText", "i:0 s:1 i:1000", false},
    {"DoActionAnyIndex", "org.a11y.atspi.Action", "DoAction", "i:-1", false},
    {"GetCurrentValue", PROPERTIES, "Get", "s:org.a11y.atspi.Value s:CurrentValue", false},
    {"GetAllOfAnUnknownInterface", PROPERTIES, "GetAll", "s:org.example.None", false},
    {"SetCurrentValue", PROPERTIES, "Set", "s:org.a11y.atspi.Value s:CurrentValue v(d):50", false},
    {"SetApplicationId", PROPERTIES, "Set", "s:org.a11y.atspi.Application s:Id v(i):3", false},
    /* a read-only or unknown property: the bridge answers that itself */
    {"SetAReadOnlyProperty", PROPERTIES, "Set", "s:org.a11y.atspi.Accessible s:Name v(d):1", false},
    {"GetMatches", "org.a11y.atspi.Collection", "GetMatches", "rule u:6 i:0 b:1", false},
    {"GetMatchesTo", "org.a11y.atspi.Collection", "GetMatchesTo", "o:/ rule u:1 u:2 b:0 i:5 b:1", false},
    /* what the table does not hold goes on as before */
    {"UnknownMethod", TEXT, "Frobnicate", "x", false},
    {"UnknownInterface", "org.example.Other", "GetText", "s:x", false},
    {"NoInterface", nullptr, "GetText", "s:x", false},

    /* signatures the bridge does not read */
    {"GetStringAtOffsetNoArguments", TEXT, "GetStringAtOffset", "", true},
    {"GetStringAtOffsetWrongTypes", TEXT, "GetStringAtOffset", "i:0 i:0", true},
    {"GetStringAtOffsetOneTooMany", TEXT, "GetStringAtOffset", "i:0 u:0 u:0", true},
    {"GetTextOfStrings", TEXT, "GetText", "s:0 s:-1", true},
    {"GetRoleNameWithAnArgument", "org.a11y.atspi.Accessible", "GetRoleName", "i:0", true},
    {"InsertTextWithoutLength", "org.a11y.atspi.EditableText", "InsertText", "i:0 s:1", true},
    {"GetWithOneString", PROPERTIES, "Get", "s:org.a11y.atspi.Value", true},
    {"GetAllOfNothing", PROPERTIES, "GetAll", "", true},
    /* CurrentValue given a bare double crashed the bridge; without a value it aborted */
    {"SetBareDouble", PROPERTIES, "Set", "s:org.a11y.atspi.Value s:CurrentValue d:50", true},
    {"SetWithoutValue", PROPERTIES, "Set", "s:org.a11y.atspi.Value s:CurrentValue", true},
    {"SetCurrentValueToText", PROPERTIES, "Set", "s:org.a11y.atspi.Value s:CurrentValue v(s):50", true},
    {"SetApplicationIdToADouble", PROPERTIES, "Set", "s:org.a11y.atspi.Application s:Id v(d):3", true},

    /* enums out of range: GetStringAtOffset(-2147483648, 4294967295) aborted in the bridge */
    {"GranularityAtTheTop", TEXT, "GetStringAtOffset", "i:-2147483648 u:4294967295", true},
    {"GranularityOnePast", TEXT, "GetStringAtOffset", "i:0 u:5", true},
    {"BoundaryOnePast", TEXT, "GetTextBeforeOffset", "i:0 u:7", true},
    {"CoordTypeOnePast", COMPONENT, "GetExtents", "u:3", true},
    {"SetExtentsCoordType", COMPONENT, "SetExtents", "i:0 i:0 i:10 i:10 u:2147483648", true},
    {"ScrollTypeOnePast", COMPONENT, "ScrollTo", "u:7", true},
    {"ClipTypeInTheLastPlace", TEXT, "GetBoundedRanges", "i:0 i:0 i:9 i:9 u:0 u:0 u:4", true},
    {"ClipTypesInRange", TEXT, "GetBoundedRanges", "i:0 i:0 i:9 i:9 u:2 u:3 u:3", false},
    {"LocaleTypeOnePast", "org.a11y.atspi.Application", "GetLocale", "u:6", true},
    {"SortOrderPastTheStruct", "org.a11y.atspi.Collection", "GetMatches", "rule u:7 i:0 b:1", true},
    {"TreeTraversalOnePast", "org.a11y.atspi.Collection", "GetMatchesFrom", "o:/ rule u:1 u:3 i:0 b:1", true},
};
INSTANTIATE_TEST_SUITE_P(Calls, Guard, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<GuardCase> &i) { return std::string(i.param.name); });

TEST(GuardOthers, LetsSignalsAndRepliesThroughWhateverTheyCarry)
{
    DBusMessage *signal = dbus_message_new_signal("/org/a11y/atspi/accessible/13", TEXT, "GetStringAtOffset");
    append(signal, "i:0 u:4294967295");
    EXPECT_EQ(a11y_guard_refusal(signal), nullptr);
    DBusMessage *call = dbus_message_new_method_call(":1.7", "/", TEXT, "GetStringAtOffset");
    dbus_message_set_serial(call, 9);
    DBusMessage *reply = dbus_message_new_method_return(call);
    append(reply, "u:4294967295");
    EXPECT_EQ(a11y_guard_refusal(reply), nullptr);
    dbus_message_unref(reply);
    dbus_message_unref(call);
    dbus_message_unref(signal);
}

} // namespace
