/*
 * A hostile client of the accessibility bus: its own private libdbus
 * connection, which finds a program as libatspi does (the registry's
 * desktop lists each application's unique name, the bus daemon tells whose
 * process it is), walks its objects by path, and sends it calls of any
 * signature and argument values, raw (dbus_args.h), without any library's
 * checks in between. libdbus rather than libatspi or python3-dbus: a call's
 * wire signature is exactly what the test writes (a bare double where a
 * variant belongs, no arguments at all), and it runs in the test's own
 * process with no interpreter to find.
 */
#ifndef TESTS_DISPLAY_ACCESSIBILITY_BUS_PEER_H
#define TESTS_DISPLAY_ACCESSIBILITY_BUS_PEER_H

#include "dbus_args.h"

#include <sys/types.h>

#include <string>
#include <vector>

typedef struct DBusConnection DBusConnection;
typedef struct DBusMessage DBusMessage;

namespace a11y {

/* What came back: a method return, an error by name, or nothing in time */
struct Answer {
    bool answered = false; /* a return or an error came */
    std::string error;     /* the error's name; empty for a return */
    std::string message;   /* the error's text */
    std::string signature; /* of the return */
    /* the return's first argument read as a number or text, when it is one */
    double number = 0;
    std::string text;
    std::string describe() const;
};

/* Where an object of the program is on the bus */
struct Object {
    std::string path;
    std::string role;
    std::string name;
};

/* A method or property of an object, as its introspection data lists it */
struct Member {
    std::string interface;
    std::string name;
    std::string signature; /* a method's in-arguments, a property's type */
    bool property;
};

/* How long the peer waits for one answer, milliseconds: generous, a sanitizer build is slow */
constexpr int PEER_ANSWER_MS = 10000;

class BusPeer {
public:
    BusPeer() = default;
    ~BusPeer();
    BusPeer(const BusPeer &) = delete;
    BusPeer &operator=(const BusPeer &) = delete;

    /* Joins the accessibility bus at address; false with why. */
    bool join(const std::string &address, std::string *why);
    /* Finds the application that pid runs through the registry; false with why. */
    bool find(pid_t pid, std::string *why);
    const std::string &program() const { return program_; }

    /* Every object of the program, depth first from its root. */
    std::vector<Object> objects();
    /* The object of this role name and name; empty path if none. */
    Object object(const std::string &role, const std::string &name);

    /* Every method and property the object's introspection data lists. */
    std::vector<Member> members(const std::string &path);

    /* One call and its answer; timeout_ms 0 is PEER_ANSWER_MS. */
    Answer call(const std::string &path, const std::string &interface, const std::string &member,
                const std::vector<Arg> &args, int timeout_ms = 0);
    /* A call without an interface field, as D-Bus allows. */
    Answer call_without_interface(const std::string &path, const std::string &member, const std::vector<Arg> &args);
    /* A property, through org.freedesktop.DBus.Properties.Get. */
    Answer get(const std::string &path, const std::string &interface, const std::string &property);

    /* Sends calls without waiting; collect() then takes every answer that came, up to count,
     * waiting at most timeout_ms in all; returns how many came. */
    bool send(const std::string &path, const std::string &interface, const std::string &member,
              const std::vector<Arg> &args);
    int collect(int count, int timeout_ms);

private:
    DBusConnection *bus_ = nullptr;
    std::string program_;
    DBusMessage *message(const std::string &path, const char *interface, const std::string &member,
                         const std::vector<Arg> &args);
    Answer exchange(DBusMessage *m, int timeout_ms);
    void walk(const std::string &path, int depth, std::vector<Object> *out);
};

} // namespace a11y

#endif
