/*
 * A filter in front of the ATK bridge. The bridge dispatches a call to its
 * adaptor by interface and member alone, and the adaptor takes the message
 * apart as if it were well formed: Properties.Set recurses into a value that
 * may not be a variant, or past the last argument (SIGSEGV, SIGABRT in
 * libdbus); an enum is cast to ATK's type unchecked and an unknown text
 * granularity reaches g_assert_not_reached. So every incoming call to an
 * AT-SPI interface is held against the table below, made from the bridge's
 * own introspection data (the in-arguments of each method; the enums'
 * ranges from atspi-constants.h), and one whose signature differs, whose
 * enum is out of range, or whose Set value is not a variant of the
 * property's type, is answered with InvalidArgs before the bridge sees it.
 * Methods the table lacks go to the bridge as before. What the guard cannot
 * check is a value against the object: offsets against a field's text, an
 * action's index against its actions; the ATK side does that
 * (a11y_interfaces.cpp, a11y_text_range.cpp).
 *
 * Checking costs a scan of the table and a walk of the arguments, on the
 * message's own buffers: no allocation for a call that passes.
 */
#include "glui_a11y_guard.h"

#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>

#include <cstring>

/* Largest value of each kind of enum argument */
enum {
    ENUM_COORD = ATSPI_COORD_TYPE_PARENT,
    ENUM_GRANULARITY = ATSPI_TEXT_GRANULARITY_PARAGRAPH,
    ENUM_BOUNDARY = ATSPI_TEXT_BOUNDARY_LINE_END,
    ENUM_CLIP = ATSPI_TEXT_CLIP_BOTH,
    ENUM_SCROLL = ATSPI_SCROLL_ANYWHERE,
    ENUM_LOCALE = ATSPI_LOCALE_TYPE_TIME,
    ENUM_SORT = ATSPI_Collection_SORT_ORDER_REVERSE_TAB,
    ENUM_TREE = ATSPI_Collection_TREE_INORDER
};

/* Enum arguments a method has at most */
enum { GUARD_MAX_ENUMS = 3 };

/* An enum argument: its place among the arguments, from 1 (0: none), and its largest value */
struct GuardEnum {
    int place;
    unsigned max;
};

/* A method the bridge serves: the in-signature it reads, and its enum arguments (each a 'u') */
struct GuardMethod {
    const char *interface; /* after "org.a11y.atspi." */
    const char *member;
    const char *signature;
    GuardEnum enums[GUARD_MAX_ENUMS];
};

/* The rule a Collection call matches objects by */
#define GUARD_RULE "(aiia{ss}iaiiasib)"

static const GuardMethod METHODS[] = {
    {"Accessible", "GetChildAtIndex", "i", {}},
    {"Accessible", "GetChildren", "", {}},
    {"Accessible", "GetIndexInParent", "", {}},
    {"Accessible", "GetRelationSet", "", {}},
    {"Accessible", "GetRole", "", {}},
    {"Accessible", "GetRoleName", "", {}},
    {"Accessible", "GetLocalizedRoleName", "", {}},
    {"Accessible", "GetState", "", {}},
    {"Accessible", "GetAttributes", "", {}},
    {"Accessible", "GetApplication", "", {}},
    {"Accessible", "GetInterfaces", "", {}},
    {"Action", "GetDescription", "i", {}},
    {"Action", "GetName", "i", {}},
    {"Action", "GetLocalizedName", "i", {}},
    {"Action", "GetKeyBinding", "i", {}},
    {"Action", "GetActions", "", {}},
    {"Action", "DoAction", "i", {}},
    {"Application", "GetLocale", "u", {{1, ENUM_LOCALE}}},
    {"Cache", "GetItems", "", {}},
    {"Collection", "GetMatches", GUARD_RULE "uib", {{2, ENUM_SORT}}},
    {"Collection", "GetMatchesTo", "o" GUARD_RULE "uubib", {{3, ENUM_SORT}, {4, ENUM_TREE}}},
    {"Collection", "GetMatchesFrom", "o" GUARD_RULE "uuib", {{3, ENUM_SORT}, {4, ENUM_TREE}}},
    {"Collection", "GetActiveDescendant", "", {}},
    {"Component", "Contains", "iiu", {{3, ENUM_COORD}}},
    {"Component", "GetAccessibleAtPoint", "iiu", {{3, ENUM_COORD}}},
    {"Component", "GetExtents", "u", {{1, ENUM_COORD}}},
    {"Component", "GetPosition", "u", {{1, ENUM_COORD}}},
    {"Component", "GetSize", "", {}},
    {"Component", "GetLayer", "", {}},
    {"Component", "GetMDIZOrder", "", {}},
    {"Component", "GrabFocus", "", {}},
    {"Component", "GetAlpha", "", {}},
    {"Component", "SetExtents", "iiiiu", {{5, ENUM_COORD}}},
    {"Component", "SetPosition", "iiu", {{3, ENUM_COORD}}},
    {"Component", "SetSize", "ii", {}},
    {"Component", "ScrollTo", "u", {{1, ENUM_SCROLL}}},
    {"Component", "ScrollToPoint", "uii", {{1, ENUM_COORD}}},
    {"Document", "GetLocale", "", {}},
    {"Document", "GetAttributeValue", "s", {}},
    {"Document", "GetAttributes", "", {}},
    {"EditableText", "SetTextContents", "s", {}},
    {"EditableText", "InsertText", "isi", {}},
    {"EditableText", "CopyText", "ii", {}},
    {"EditableText", "CutText", "ii", {}},
    {"EditableText", "DeleteText", "ii", {}},
    {"EditableText", "PasteText", "i", {}},
    {"Hyperlink", "GetObject", "i", {}},
    {"Hyperlink", "GetURI", "i", {}},
    {"Hyperlink", "IsValid", "", {}},
    {"Hypertext", "GetNLinks", "", {}},
    {"Hypertext", "GetLink", "i", {}},
    {"Hypertext", "GetLinkIndex", "i", {}},
    {"Image", "GetImageExtents", "u", {{1, ENUM_COORD}}},
    {"Image", "GetImagePosition", "u", {{1, ENUM_COORD}}},
    {"Image", "GetImageSize", "", {}},
    {"Selection", "GetSelectedChild", "i", {}},
    {"Selection", "SelectChild", "i", {}},
    {"Selection", "DeselectSelectedChild", "i", {}},
    {"Selection", "IsChildSelected", "i", {}},
    {"Selection", "SelectAll", "", {}},
    {"Selection", "ClearSelection", "", {}},
    {"Selection", "DeselectChild", "i", {}},
    {"Socket", "Embed", "(so)", {}},
    {"Socket", "Unembed", "(so)", {}},
    {"Table", "GetAccessibleAt", "ii", {}},
    {"Table", "GetIndexAt", "ii", {}},
    {"Table", "GetRowAtIndex", "i", {}},
    {"Table", "GetColumnAtIndex", "i", {}},
    {"Table", "GetRowDescription", "i", {}},
    {"Table", "GetColumnDescription", "i", {}},
    {"Table", "GetRowExtentAt", "ii", {}},
    {"Table", "GetColumnExtentAt", "ii", {}},
    {"Table", "GetRowHeader", "i", {}},
    {"Table", "GetColumnHeader", "i", {}},
    {"Table", "GetSelectedRows", "", {}},
    {"Table", "GetSelectedColumns", "", {}},
    {"Table", "IsRowSelected", "i", {}},
    {"Table", "IsColumnSelected", "i", {}},
    {"Table", "IsSelected", "ii", {}},
    {"Table", "AddRowSelection", "i", {}},
    {"Table", "AddColumnSelection", "i", {}},
    {"Table", "RemoveRowSelection", "i", {}},
    {"Table", "RemoveColumnSelection", "i", {}},
    {"Table", "GetRowColumnExtentsAtIndex", "i", {}},
    {"TableCell", "GetRowColumnSpan", "", {}},
    {"Text", "GetStringAtOffset", "iu", {{2, ENUM_GRANULARITY}}},
    {"Text", "GetText", "ii", {}},
    {"Text", "SetCaretOffset", "i", {}},
    {"Text", "GetTextBeforeOffset", "iu", {{2, ENUM_BOUNDARY}}},
    {"Text", "GetTextAtOffset", "iu", {{2, ENUM_BOUNDARY}}},
    {"Text", "GetTextAfterOffset", "iu", {{2, ENUM_BOUNDARY}}},
    {"Text", "GetCharacterAtOffset", "i", {}},
    {"Text", "GetAttributeValue", "is", {}},
    {"Text", "GetAttributes", "i", {}},
    {"Text", "GetDefaultAttributes", "", {}},
    {"Text", "GetCharacterExtents", "iu", {{2, ENUM_COORD}}},
    {"Text", "GetOffsetAtPoint", "iiu", {{3, ENUM_COORD}}},
    {"Text", "GetNSelections", "", {}},
    {"Text", "GetSelection", "i", {}},
    {"Text", "AddSelection", "ii", {}},
    {"Text", "RemoveSelection", "i", {}},
    {"Text", "SetSelection", "iii", {}},
    {"Text", "GetRangeExtents", "iiu", {{3, ENUM_COORD}}},
    {"Text", "GetBoundedRanges", "iiiiuuu", {{5, ENUM_COORD}, {6, ENUM_CLIP}, {7, ENUM_CLIP}}},
    {"Text", "GetAttributeRun", "ib", {}},
    {"Text", "GetDefaultAttributeSet", "", {}},
    {"Text", "ScrollSubstringTo", "iiu", {{3, ENUM_SCROLL}}},
    {"Text", "ScrollSubstringToPoint", "iiuii", {{3, ENUM_COORD}}},
};

/* The standard interfaces the bridge answers on every object; Set's value is checked too */
enum { STANDARD_SET = 1 };
static const GuardMethod STANDARD[] = {
    {DBUS_INTERFACE_PROPERTIES, "Get", "ss", {}},
    {DBUS_INTERFACE_PROPERTIES, "Set", "ssv", {}},
    {DBUS_INTERFACE_PROPERTIES, "GetAll", "s", {}},
    {DBUS_INTERFACE_INTROSPECTABLE, "Introspect", "", {}},
};

/* A property the bridge lets a peer set, and the D-Bus type its value must have */
struct GuardWritable {
    const char *interface;
    const char *property;
    int type;
};
static const GuardWritable WRITABLE[] = {
    {"org.a11y.atspi.Value", "CurrentValue", DBUS_TYPE_DOUBLE},
    {"org.a11y.atspi.Application", "Id", DBUS_TYPE_INT32},
};

static const char ATSPI_PREFIX[] = "org.a11y.atspi.";

static const GuardMethod *method_of(const char *interface, const char *member)
{
    if (std::strncmp(interface, ATSPI_PREFIX, sizeof ATSPI_PREFIX - 1) == 0) {
        const char *name = interface + sizeof ATSPI_PREFIX - 1;
        for (const GuardMethod &m : METHODS)
            if (std::strcmp(m.member, member) == 0 && std::strcmp(m.interface, name) == 0)
                return &m;
        return nullptr;
    }
    for (const GuardMethod &m : STANDARD)
        if (std::strcmp(m.member, member) == 0 && std::strcmp(m.interface, interface) == 0)
            return &m;
    return nullptr;
}

/* Whether the enum arguments of a call of signature m->signature lie in their ranges */
static bool enums_in_range(DBusMessage *msg, const GuardMethod *m)
{
    for (const GuardEnum &e : m->enums) {
        if (e.place == 0)
            return true;
        DBusMessageIter it;
        dbus_message_iter_init(msg, &it);
        for (int i = 1; i < e.place; ++i)
            dbus_message_iter_next(&it);
        dbus_uint32_t v = 0;
        dbus_message_iter_get_basic(&it, &v);
        if (v > e.max)
            return false;
    }
    return true;
}

/* For Properties.Set (signature ssv): whether the value's type is the property's */
static bool set_value_fits(DBusMessage *msg)
{
    DBusMessageIter it, value;
    const char *interface = nullptr, *property = nullptr;
    dbus_message_iter_init(msg, &it);
    dbus_message_iter_get_basic(&it, &interface);
    dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &property);
    dbus_message_iter_next(&it);
    dbus_message_iter_recurse(&it, &value);
    for (const GuardWritable &w : WRITABLE)
        if (std::strcmp(w.interface, interface) == 0 && std::strcmp(w.property, property) == 0)
            return dbus_message_iter_get_arg_type(&value) == w.type;
    return true; /* the bridge refuses a property it cannot set */
}

const char *a11y_guard_refusal(DBusMessage *m)
{
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return nullptr;
    const char *interface = dbus_message_get_interface(m);
    const char *member = dbus_message_get_member(m);
    const GuardMethod *method = interface && member ? method_of(interface, member) : nullptr;
    if (!method)
        return nullptr;
    if (std::strcmp(dbus_message_get_signature(m), method->signature) != 0)
        return "refused before the bridge: arguments of the wrong types for this method";
    if (!enums_in_range(m, method))
        return "refused before the bridge: an enum argument out of its range";
    if (method == &STANDARD[STANDARD_SET] && !set_value_fits(m))
        return "refused before the bridge: a value of the wrong type for this property";
    return nullptr;
}

static DBusHandlerResult guard_filter(DBusConnection *bus, DBusMessage *m, void *)
{
    const char *why = a11y_guard_refusal(m);
    if (!why)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (!dbus_message_get_no_reply(m))
        if (DBusMessage *error = dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, why)) {
            dbus_connection_send(bus, error, nullptr);
            dbus_message_unref(error);
        }
    return DBUS_HANDLER_RESULT_HANDLED;
}

bool a11y_guard_install(DBusConnection *bus)
{
    return bus && dbus_connection_add_filter(bus, guard_filter, nullptr, nullptr);
}
