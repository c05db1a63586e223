/*
 * Speaks D-Bus over a private connection to drive another program's accessibility objects and to
 * gather what it answers. join opens the connection, then find stores the program's bus name in
 * program_; message addresses its calls to that name, so both come before the calls that follow.
 * Blocking calls go through message, which builds them, and exchange, which sends them and reduces
 * the reply to an Answer. The object listing recurses from the root path with such calls, and
 * members reads introspection XML. send and collect are the path without blocking on each call:
 * replies are only counted.
 */
#include "bus_peer.h"

#include <dbus/dbus.h>

#include <chrono>
#include <sstream>

namespace a11y {

/* The registry's desktop, where every application's root is listed */
static const char *const REGISTRY = "org.a11y.atspi.Registry";
// Used twice: under the registry's name its children are the applications, under the program's own
// name it is where the walk begins.
static const char *const ROOT_PATH = "/org/a11y/atspi/accessible/root";
static const char *const ACCESSIBLE = "org.a11y.atspi.Accessible";
/* Deepest object walked: the program's tree is four levels */
static const int WALK_DEPTH = 12;

// Text wins over the number when it is not empty. An int32 reply of 3 gives: return (i) 3.000000.
std::string Answer::describe() const
{
    std::ostringstream o;
    if (!answered)
        o << "no answer";
    else if (!error.empty())
        o << "error " << error << " (" << message << ")";
    else
        o << "return (" << signature << ") " << (text.empty() ? std::to_string(number) : "\"" + text + "\"");
    return o.str();
}

BusPeer::~BusPeer()
{
    // libdbus requires a private connection to be closed before its last reference is dropped; a
    // shared one would not be closed here.
    if (bus_) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

bool BusPeer::join(const std::string &address, std::string *why)
{
    DBusError err;
    dbus_error_init(&err);
    bus_ = dbus_connection_open_private(address.c_str(), &err);
    // Opening by address does not say Hello to the bus; registering does, and gives this
    // connection its unique name. On failure bus_ goes back to null, so that the destructor does
    // not release it a second time.
    if (bus_ && !dbus_bus_register(bus_, &err)) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        bus_ = nullptr;
    }
    // With exit_on_disconnect off, losing the bus does not end the test's own process.
    if (!bus_)
        *why = "cannot join the accessibility bus at " + address + ": " + (err.message ? err.message : "?");
    else
        dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    dbus_error_free(&err);
    return bus_ != nullptr;
}

// A null interface leaves that header field out of the message. The caller owns the result:
// exchange drops that reference itself, send does so after queueing.
DBusMessage *BusPeer::message(const std::string &path, const char *interface, const std::string &member,
                              const std::vector<Arg> &args)
{
    DBusMessage *m = dbus_message_new_method_call(program_.c_str(), path.c_str(), interface, member.c_str());
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    append(&it, args);
    return m;
}

// Consumes m, which the caller must not touch afterwards. A timeout of zero or less becomes
// PEER_ANSWER_MS.
Answer BusPeer::exchange(DBusMessage *m, int timeout_ms)
{
    Answer a;
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply =
        dbus_connection_send_with_reply_and_block(bus_, m, timeout_ms > 0 ? timeout_ms : PEER_ANSWER_MS, &err);
    dbus_message_unref(m);
    // libdbus turns an error reply into err and returns null, so a refusal by the program and
    // silence both arrive here. Only the error's name tells them apart: the three names below
    // count as unanswered, another one as an answer.
    if (!reply) {
        /* libdbus's own errors for a call that got nothing back */
        a.answered = err.name && std::string(err.name) != DBUS_ERROR_NO_REPLY &&
                     std::string(err.name) != DBUS_ERROR_TIMEOUT && std::string(err.name) != DBUS_ERROR_DISCONNECTED;
        a.error = err.name ? err.name : "";
        a.message = err.message ? err.message : "";
        dbus_error_free(&err);
        return a;
    }
    a.answered = true;
    a.signature = dbus_message_get_signature(reply);
    DBusMessageIter it;
    if (dbus_message_iter_init(reply, &it)) {
        DBusMessageIter var;
        // One variant layer is opened, as Properties.Get wraps its value in one. The signature was
        // taken before, so a string property shows "v" as signature and still fills text.
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&it, &var);
            it = var;
        }
        const int type = dbus_message_iter_get_arg_type(&it);
        if (type == DBUS_TYPE_STRING) {
            const char *s = nullptr;
            dbus_message_iter_get_basic(&it, &s);
            a.text = s ? s : "";
        } else if (type == DBUS_TYPE_DOUBLE) {
            dbus_message_iter_get_basic(&it, &a.number);
        } else if (type == DBUS_TYPE_INT32 || type == DBUS_TYPE_BOOLEAN || type == DBUS_TYPE_UINT32) {
            // These three types are each 32 bits on the wire, so one variable holds them. The sign
            // is restored for INT32 alone: 0xFFFFFFFF becomes -1 there, but 4294967295 for UINT32.
            dbus_uint32_t v = 0;
            dbus_message_iter_get_basic(&it, &v);
            a.number = type == DBUS_TYPE_INT32 ? static_cast<double>(static_cast<dbus_int32_t>(v)) : v;
        }
    }
    dbus_message_unref(reply);
    return a;
}

Answer BusPeer::call(const std::string &path, const std::string &interface, const std::string &member,
                     const std::vector<Arg> &args, int timeout_ms)
{
    return exchange(message(path, interface.c_str(), member, args), timeout_ms);
}

Answer BusPeer::call_without_interface(const std::string &path, const std::string &member, const std::vector<Arg> &args)
{
    return exchange(message(path, nullptr, member, args), 0);
}

Answer BusPeer::get(const std::string &path, const std::string &interface, const std::string &property)
{
    return call(path, DBUS_INTERFACE_PROPERTIES, "Get", {text(interface), text(property)});
}

/* (bus name, path) pairs of an a(so) reply */
static std::vector<std::pair<std::string, std::string>> references(DBusMessage *reply)
{
    std::vector<std::pair<std::string, std::string>> out;
    DBusMessageIter it, array, item;
    // A failed call or a reply of another shape counts as an empty list, so callers need no error
    // path of their own.
    if (!reply || !dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return out;
    for (dbus_message_iter_recurse(&it, &array); dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&array)) {
        const char *name = nullptr, *path = nullptr;
        dbus_message_iter_recurse(&array, &item);
        dbus_message_iter_get_basic(&item, &name);
        dbus_message_iter_next(&item);
        dbus_message_iter_get_basic(&item, &path);
        // name and path point into the reply, which the callers release right after; the strings
        // made here are copies.
        out.emplace_back(name, path);
    }
    return out;
}

// Returns null on an error or a timeout, with the cause dropped. The caller releases the reply.
static DBusMessage *children_of(DBusConnection *bus, const char *name, const char *path)
{
    DBusMessage *m = dbus_message_new_method_call(name, path, ACCESSIBLE, "GetChildren");
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, m, PEER_ANSWER_MS, nullptr);
    dbus_message_unref(m);
    return reply;
}

bool BusPeer::find(pid_t pid, std::string *why)
{
    DBusMessage *reply = children_of(bus_, REGISTRY, ROOT_PATH);
    const std::vector<std::pair<std::string, std::string>> apps = references(reply);
    if (reply)
        dbus_message_unref(reply);
    // The bus daemon, not the application, is asked for the process behind each name.
    for (const auto &app : apps) {
        DBusMessage *m = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                      "GetConnectionUnixProcessID");
        const char *name = app.first.c_str();
        dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage *r = dbus_connection_send_with_reply_and_block(bus_, m, PEER_ANSWER_MS, nullptr);
        dbus_message_unref(m);
        dbus_uint32_t owner = 0;
        if (r && dbus_message_get_args(r, nullptr, DBUS_TYPE_UINT32, &owner, DBUS_TYPE_INVALID) &&
            owner == static_cast<dbus_uint32_t>(pid))
            program_ = app.first;
        if (r)
            dbus_message_unref(r);
        if (!program_.empty())
            return true;
    }
    *why =
        "the registry lists " + std::to_string(apps.size()) + " applications, none of process " + std::to_string(pid);
    return false;
}

void BusPeer::walk(const std::string &path, int depth, std::vector<Object> *out)
{
    Object o;
    o.path = path;
    o.role = call(path, ACCESSIBLE, "GetRoleName", {}).text;
    o.name = get(path, ACCESSIBLE, "Name").text;
    out->push_back(o);
    // Checked after the push, so an object at depth 12 is listed but its children are not asked
    // for. This also ends the recursion if objects name each other as children.
    if (depth == WALK_DEPTH)
        return;
    DBusMessage *reply = children_of(bus_, program_.c_str(), path.c_str());
    const std::vector<std::pair<std::string, std::string>> kids = references(reply);
    if (reply)
        dbus_message_unref(reply);
    for (const auto &kid : kids)
        if (kid.first == program_)
            walk(kid.second, depth + 1, out);
}

std::vector<Object> BusPeer::objects()
{
    std::vector<Object> out;
    walk(ROOT_PATH, 0, &out);
    return out;
}

// Walks the whole tree anew on each call and takes the first match in walk order.
Object BusPeer::object(const std::string &role, const std::string &name)
{
    for (const Object &o : objects())
        if (o.role == role && o.name == name)
            return o;
    return Object();
}

/* The value of attribute name in the tag starting at from, or empty */
static std::string attribute(const std::string &xml, size_t from, const std::string &name)
{
    const size_t end = xml.find('>', from);
    const size_t at = xml.find(" " + name + "=\"", from);
    if (at == std::string::npos || at > end)
        return std::string();
    // Skips the space, the name, the equals sign and the opening quote: for "type" that is 4 + 3 =
    // 7 characters past at.
    const size_t start = at + name.size() + 3;
    return xml.substr(start, xml.find('"', start) - start);
}

std::vector<Member> BusPeer::members(const std::string &path)
{
    /* the bridge's data is one interface, method and argument a tag, never nested otherwise */
    const std::string xml = call(path, DBUS_INTERFACE_INTROSPECTABLE, "Introspect", {}).text;
    std::vector<Member> out;
    std::string interface;
    bool in_method = false; /* a signal's args are not a call's */
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        // For a method tag at 0 the space is found at 7, giving 7 - 0 - 1 = 6 characters,
        // "method". A closing tag has its slash right after the bracket and gives an empty string,
        // which ends in_method below.
        const std::string tag = xml.substr(at + 1, xml.find_first_of(" >/", at + 1) - at - 1);
        if (tag == "arg") {
            // in_method is set only when a method has just been appended, so out.back() is the
            // method this argument belongs to. Types add up in order: "i" then "s" gives "is".
            if (in_method && attribute(xml, at, "direction") == "in")
                out.back().signature += attribute(xml, at, "type");
            continue;
        }
        // Skipped before in_method is updated, so an annotation between two arguments does not cut
        // the method's signature short.
        if (tag == "annotation")
            continue;
        in_method = tag == "method";
        if (tag == "interface")
            interface = attribute(xml, at, "name");
        else if (tag == "method")
            out.push_back({interface, attribute(xml, at, "name"), "", false});
        else if (tag == "property")
            out.push_back({interface, attribute(xml, at, "name"), attribute(xml, at, "type"), true});
    }
    return out;
}

bool BusPeer::send(const std::string &path, const std::string &interface, const std::string &member,
                   const std::vector<Arg> &args)
{
    DBusMessage *m = message(path, interface.c_str(), member, args);
    // True means queued, not delivered. The connection keeps its own reference, and with no serial
    // asked for, replies are not matched to calls.
    const bool ok = dbus_connection_send(bus_, m, nullptr);
    dbus_message_unref(m);
    return ok;
}

int BusPeer::collect(int count, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int got = 0;
    while (got < count && std::chrono::steady_clock::now() < end) {
        // Waits in slices of 50 ms so that the deadline is looked at again between them; false
        // means the connection is gone and no more answers can come.
        if (!dbus_connection_read_write(bus_, 50))
            break;
        // Empties the queue before count is checked again. Signals and incoming calls are released
        // without being counted.
        while (DBusMessage *m = dbus_connection_pop_message(bus_)) {
            const int type = dbus_message_get_type(m);
            if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)
                ++got;
            dbus_message_unref(m);
        }
    }
    return got;
}

} // namespace a11y
