/*
 * Reading a program's accessible tree with libatspi, as a screen reader
 * does: the application found on the desktop by its process, every object as
 * one line of role, name and states, objects found by role and name, and the
 * events that come, taken by turning GLib's main context (libatspi delivers
 * them there). The process must be on the accessibility bus first: see
 * a11y_bus_up(). In namespace a11y, beside the suite's own peers of the bus
 * (tests/display/accessibility/bus_peer.h), not xdrive's.
 */
#ifndef XDRIVE_ATSPI_TREE_H
#define XDRIVE_ATSPI_TREE_H

#include "x11harness.h"

#include <sys/types.h>

#include <string>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;

namespace a11y {

/* One reference to an object, dropped at the end of its scope. */
class Ref {
public:
    explicit Ref(AtspiAccessible *p = nullptr) : p_(p) {}
    ~Ref();
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref &operator=(Ref &&o) noexcept;
    AtspiAccessible *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    AtspiAccessible *p_;
};

/* Bound on each wait for the bus or the program, seconds */
constexpr double A11Y_TIMEOUT = 20.0;

/* The session bus (DBUS_SESSION_BUS_ADDRESS) has org.a11y.Bus; its address, or empty. */
std::string session_a11y_address();
/* Process ids of every connection on the session bus, and whether name has an owner there. */
std::vector<unsigned> session_connection_pids();
bool session_name_owned(const std::string &name);
/* This process on the accessibility bus at address (libatspi's one connection); false with why. */
bool a11y_bus_up(const std::string &address, std::string *why);
/* at-spi-bus-launcher (A11Y_LAUNCHER) started as launcher for server's display, in
 * the session bus of env's DBUS_SESSION_BUS_ADDRESS, and this process on the bus it
 * publishes (its address to address, if given); false with why. */
const char *const A11Y_LAUNCHER = "/usr/libexec/at-spi-bus-launcher";
bool launch_a11y_bus(xdrive::XServer &server, xdrive::Child &launcher, const std::vector<std::string> &env, std::string *why,
                     std::string *address = nullptr);

/* Serves libatspi's pending work and events for about ms milliseconds. */
void pump(int ms);

/* The desktop's application run by pid, or none. */
Ref find_app(pid_t pid);

/* One line per object, depth first, indented two spaces a level:
 * role "name" [state state ...] {value v min..max step s} text="..."
 * states listed are the ones a screen reader speaks (see the source). */
std::vector<std::string> describe_tree(AtspiAccessible *root);
std::string describe(AtspiAccessible *obj);

/* First object below root (depth first) with this role name ("spin button") and name; null if none. */
Ref find(AtspiAccessible *root, const std::string &role, const std::string &name);

/* Whether obj has the state, by its name ("checked", "focused"). */
bool has_state(AtspiAccessible *obj, const std::string &state);

/* Through the object's interfaces, as an assistive tool does; false when the
 * object lacks the interface or the program refused. */
bool value_of(AtspiAccessible *obj, double *v);
bool set_value(AtspiAccessible *obj, double v);
std::string text_of(AtspiAccessible *obj);
bool set_text(AtspiAccessible *obj, const std::string &text);
/* Where the object is, x, y, w, h: on the screen, or within its window; false without Component. */
bool extents(AtspiAccessible *obj, bool on_screen, int r[4]);
/* The object's layer as libatspi names it ("window", "widget"), empty without Component. */
std::string layer_of(AtspiAccessible *obj);
/* One of the object's attributes ("toolkit"), empty when it has none of that name. */
std::string attribute_of(AtspiAccessible *obj, const std::string &name);
/* The first object obj has the relation to, by the relation's name ("label-for",
 * "labelled-by"); null when it has none. */
Ref related(AtspiAccessible *obj, const std::string &relation);
/* The interfaces obj offers, by their names ("Action", "EditableText"). */
std::vector<std::string> interfaces_of(AtspiAccessible *obj);
/* The action named name ("toggle", "press"); false when there is none or it failed. */
bool do_action(AtspiAccessible *obj, const std::string &name);

/* Events as "type|source role|source name|detail1", from when listen() is called. */
struct Events {
    std::vector<std::string> seen;
};
/* Listens for these event types ("object:state-changed:focused"); false with why. */
bool listen(Events *events, const std::vector<std::string> &types, std::string *why);

} // namespace a11y

#endif
