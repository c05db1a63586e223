/*
 * The guard in front of the ATK bridge, on messages made with libdbus and no
 * bus: which calls it refuses (a signature other than the bridge's, an enum
 * out of range, a Set value that is not a variant of the property's type)
 * and which it lets through (what assistive tools send, what it does not
 * know, what is not a call).
 */
#include "dbus_args.h"
#include "glui_a11y_guard.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using a11y::boolean;
using a11y::in_variant;
using a11y::int32;
using a11y::path;
using a11y::real;
using a11y::text;
using a11y::uint32;

/* In a case's arguments: a Collection match rule that matches everything, (aiia{ss}iaiiasib) */
const a11y::Arg RULE = {'r', false, 0, 0, ""};

// Appends one struct with empty arrays, zeros and FALSE, its members in the order of the
// signature. The parts are complete type signatures, so their first letter is enough to choose how
// each is written.
void append_rule(DBusMessageIter *it)
{
    DBusMessageIter rule, array;
    // libdbus reads basic values through a pointer to its own fixed-width types. dbus_bool_t is
    // four bytes wide, so a C++ bool here would be read past its end.
    dbus_int32_t zero = 0;
    dbus_bool_t no = FALSE;
    // A struct is opened with a null signature, since libdbus takes it from the members appended;
    // an array has to state its element type.
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &rule);
    for (const char *part : {"ai", "i", "a{ss}", "i", "ai", "i", "as", "i", "b"}) {
        if (part[0] == 'a') {
            // part + 1 skips the 'a' and leaves the element type: "a{ss}" opens an array of
            // "{ss}". Opened and closed with nothing between, the array is empty but still counts
            // in the message's signature, which is what the guard compares.
            dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, part + 1, &array);
            dbus_message_iter_close_container(&rule, &array);
        } else if (part[0] == 'b') {
            dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &no);
        } else {
            dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &zero);
        }
    }
    dbus_message_iter_close_container(it, &rule);
}

// Writes the arguments in order, so their types make up the message's signature; an empty list
// leaves it empty. RULE is recognised by its type 'r' alone and its other fields are not read.
void append(DBusMessage *m, const std::vector<a11y::Arg> &args)
{
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    for (const a11y::Arg &a : args) {
        if (a.type == RULE.type)
            append_rule(&it);
        else
            a11y::append(&it, a);
    }
}

/* Interfaces as the calls name them */
const char *const TEXT = "org.a11y.atspi.Text";
const char *const COMPONENT = "org.a11y.atspi.Component";
const char *const PROPERTIES = "org.freedesktop.DBus.Properties";
const char *const VALUE = "org.a11y.atspi.Value";
const char *const APPLICATION = "org.a11y.atspi.Application";
const char *const COLLECTION = "org.a11y.atspi.Collection";
const char *const ACCESSIBLE = "org.a11y.atspi.Accessible";
const char *const EDITABLE = "org.a11y.atspi.EditableText";

// One call and the verdict expected of it. The name also becomes part of the test's name, so it
// has to be unique and made of letters, digits or underscores.
struct GuardCase {
    const char *name;
    const char *interface; /* null: a call without one */
    const char *member;
    std::vector<a11y::Arg> args;
    bool refused;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in GuardCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const GuardCase &c, std::ostream *os) { *os << c.name; }

class Guard : public ::testing::TestWithParam<GuardCase> {};

// Builds the call, asks the guard and compares only whether it gave a reason, not the wording. A
// null answer means the call goes through.
TEST_P(Guard, RefusesWhatTheBridgeWouldTakeApartUnchecked)
{
    const GuardCase &c = GetParam();
    // Nothing is sent, so the destination and path need only be well formed. The interface may be
    // null, which libdbus accepts for a method call.
    DBusMessage *m = dbus_message_new_method_call(":1.7", "/org/a11y/atspi/accessible/13", c.interface, c.member);
    ASSERT_TRUE(m);
    append(m, c.args);
    const char *why = a11y_guard_refusal(m);
    EXPECT_EQ(why != nullptr, c.refused) << (why ? why : "let through");
    dbus_message_unref(m);
}

// The enum cases work in pairs around a limit: granularity 4 passes and 5 is refused, coordinate
// type 2 passes and 3 is refused, sort order 6 passes and 7 is refused. Their argument types are
// right, so the value alone decides. GetBoundedRanges has three enums in a row; 2, 3, 3 passes,
// while 0, 0, 4 is refused, which shows that the last one is checked as well. When a limit
// changes, move both sides of its pair.
const GuardCase CASES[] = {
    /* what screen readers send */
    {"GetTextWhole", TEXT, "GetText", {int32(0), int32(-1)}, false},
    {"GetStringAtOffsetParagraph", TEXT, "GetStringAtOffset", {int32(0), uint32(4)}, false},
    {"GetTextAtOffsetLineEnd", TEXT, "GetTextAtOffset", {int32(2), uint32(6)}, false},
    {"ExtentsInTheParent", COMPONENT, "GetExtents", {uint32(2)}, false},
    {"AccessibleAtAnExtremePoint", COMPONENT, "GetAccessibleAtPoint",
     {int32(INT_MIN), int32(INT_MAX), uint32(0)}, false},
    {"InsertText", EDITABLE, "InsertText", {int32(0), text("1"), int32(1000)}, false},
    {"DoActionAnyIndex", "org.a11y.atspi.Action", "DoAction", {int32(-1)}, false},
    {"GetCurrentValue", PROPERTIES, "Get", {text(VALUE), text("CurrentValue")}, false},
    {"GetAllOfAnUnknownInterface", PROPERTIES, "GetAll", {text("org.example.None")}, false},
    {"SetCurrentValue", PROPERTIES, "Set", {text(VALUE), text("CurrentValue"), in_variant(real(50))}, false},
    {"SetApplicationId", PROPERTIES, "Set", {text(APPLICATION), text("Id"), in_variant(int32(3))}, false},
    /* a read-only or unknown property: the bridge answers that itself */
    {"SetAReadOnlyProperty", PROPERTIES, "Set", {text(ACCESSIBLE), text("Name"), in_variant(real(1))}, false},
    {"GetMatches", COLLECTION, "GetMatches", {RULE, uint32(6), int32(0), boolean(true)}, false},
    {"GetMatchesTo", COLLECTION, "GetMatchesTo",
     {path("/"), RULE, uint32(1), uint32(2), boolean(false), int32(5), boolean(true)}, false},
    /* what the table does not hold goes on as before */
    {"UnknownMethod", TEXT, "Frobnicate", {text("x")}, false},
    {"UnknownInterface", "org.example.Other", "GetText", {text("x")}, false},
    {"NoInterface", nullptr, "GetText", {text("x")}, false},

    /* signatures the bridge does not read */
    {"GetStringAtOffsetNoArguments", TEXT, "GetStringAtOffset", {}, true},
    {"GetStringAtOffsetWrongTypes", TEXT, "GetStringAtOffset", {int32(0), int32(0)}, true},
    {"GetStringAtOffsetOneTooMany", TEXT, "GetStringAtOffset", {int32(0), uint32(0), uint32(0)}, true},
    {"GetTextOfStrings", TEXT, "GetText", {text("0"), text("-1")}, true},
    {"GetRoleNameWithAnArgument", ACCESSIBLE, "GetRoleName", {int32(0)}, true},
    {"InsertTextWithoutLength", EDITABLE, "InsertText", {int32(0), text("1")}, true},
    {"GetWithOneString", PROPERTIES, "Get", {text(VALUE)}, true},
    {"GetAllOfNothing", PROPERTIES, "GetAll", {}, true},
    /* CurrentValue given a bare double crashed the bridge; without a value it aborted */
    {"SetBareDouble", PROPERTIES, "Set", {text(VALUE), text("CurrentValue"), real(50)}, true},
    {"SetWithoutValue", PROPERTIES, "Set", {text(VALUE), text("CurrentValue")}, true},
    {"SetCurrentValueToText", PROPERTIES, "Set", {text(VALUE), text("CurrentValue"), in_variant(text("50"))}, true},
    {"SetApplicationIdToADouble", PROPERTIES, "Set", {text(APPLICATION), text("Id"), in_variant(real(3))}, true},

    /* enums out of range: GetStringAtOffset(-2147483648, 4294967295) aborted in the bridge */
    {"GranularityAtTheTop", TEXT, "GetStringAtOffset", {int32(INT_MIN), uint32(UINT_MAX)}, true},
    {"GranularityOnePast", TEXT, "GetStringAtOffset", {int32(0), uint32(5)}, true},
    {"BoundaryOnePast", TEXT, "GetTextBeforeOffset", {int32(0), uint32(7)}, true},
    {"CoordTypeOnePast", COMPONENT, "GetExtents", {uint32(3)}, true},
    {"SetExtentsCoordType", COMPONENT, "SetExtents",
     {int32(0), int32(0), int32(10), int32(10), uint32(0x80000000u)}, true},
    {"ScrollTypeOnePast", COMPONENT, "ScrollTo", {uint32(7)}, true},
    {"ClipTypeInTheLastPlace", TEXT, "GetBoundedRanges",
     {int32(0), int32(0), int32(9), int32(9), uint32(0), uint32(0), uint32(4)}, true},
    {"ClipTypesInRange", TEXT, "GetBoundedRanges",
     {int32(0), int32(0), int32(9), int32(9), uint32(2), uint32(3), uint32(3)}, false},
    {"LocaleTypeOnePast", APPLICATION, "GetLocale", {uint32(6)}, true},
    {"SortOrderPastTheStruct", COLLECTION, "GetMatches", {RULE, uint32(7), int32(0), boolean(true)}, true},
    {"TreeTraversalOnePast", COLLECTION, "GetMatchesFrom",
     {path("/"), RULE, uint32(1), uint32(3), int32(0), boolean(true)}, true},
};
// The lambda names each instance after its case, so a failure reads Calls/Guard and the case's
// name instead of an index.
INSTANTIATE_TEST_SUITE_P(Calls, Guard, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<GuardCase> &i) { return std::string(i.param.name); });

TEST(GuardOthers, LetsSignalsAndRepliesThroughWhateverTheyCarry)
{
    // The same member and granularity in a method call are refused by the GranularityAtTheTop
    // case, so what differs here is the message type.
    DBusMessage *signal = dbus_message_new_signal("/org/a11y/atspi/accessible/13", TEXT, "GetStringAtOffset");
    append(signal, {int32(0), uint32(UINT_MAX)});
    EXPECT_EQ(a11y_guard_refusal(signal), nullptr);
    DBusMessage *call = dbus_message_new_method_call(":1.7", "/", TEXT, "GetStringAtOffset");
    // A reply refers to its call by serial, and libdbus does not accept 0 there. A serial is
    // normally given on sending, which does not happen here, so a nonzero one is set by hand.
    dbus_message_set_serial(call, 9);
    // The reply copies the call's serial but has no interface or member of its own.
    DBusMessage *reply = dbus_message_new_method_return(call);
    append(reply, {uint32(UINT_MAX)});
    EXPECT_EQ(a11y_guard_refusal(reply), nullptr);
    // Each of the three messages was created with one reference that belongs to the test, so each
    // is released once.
    dbus_message_unref(reply);
    dbus_message_unref(call);
    dbus_message_unref(signal);
}

} // namespace
