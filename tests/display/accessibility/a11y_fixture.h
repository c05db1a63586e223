/*
 * The probe driver on a private Xvfb beside a private accessibility bus: the
 * test runs inside its own session bus (dbus-run-session, as CTest starts it),
 * starts at-spi-bus-launcher there for the server's display, joins the bus
 * itself with libatspi and finds the program's application on it.
 */
#ifndef TESTS_DISPLAY_ACCESSIBILITY_A11Y_FIXTURE_H
#define TESTS_DISPLAY_ACCESSIBILITY_A11Y_FIXTURE_H

#include "atspi_tree.h"
#include "probe_fixture.h"

#include <cstdlib>
#include <string>

/* The session bus dbus-run-session gives the test, as a child's environment entry; empty if none. */
inline std::string a11y_session_env()
{
    const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return session && *session ? std::string("DBUS_SESSION_BUS_ADDRESS=") + session : std::string();
}

/* Skips the test unless it has a session bus of its own and the launcher is installed. */
#define A11Y_SKIP_WITHOUT_BUS()                                                                                        \
    do {                                                                                                               \
        if (a11y_session_env().empty())                                                                                \
            GTEST_SKIP() << "run inside dbus-run-session (CTest does): the test needs a session bus of its own";      \
        if (!xdrive::executable_on_path(a11y::A11Y_LAUNCHER))                                                          \
            GTEST_SKIP() << a11y::A11Y_LAUNCHER << " is missing: install at-spi2-core";                                \
    } while (0)

class A11yRun : public ProbeRun {
protected:
    xdrive::Child launcher;
    a11y::Ref app_obj;
    std::string bus_address; /* the accessibility bus the launcher runs */

    void SetUp() override
    {
        A11Y_SKIP_WITHOUT_BUS();
        program_env.push_back(a11y_session_env());
        ProbeRun::SetUp();
    }

    bool before_program(std::string *why) override
    {
        return a11y::launch_a11y_bus(server, launcher, program_env, why, &bus_address);
    }

    void on_server() override
    {
        ProbeRun::on_server();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] {
            a11y::pump(10);
            return static_cast<bool>(app_obj = a11y::find_app(app.pid()));
        })) << "the program (pid " << app.pid() << ") never appeared on the accessibility bus; driver "
            << app.describe();
    }

    /* The object of this role and name in the program's tree; fails the test if there is none. */
    a11y::Ref object(const std::string &role, const std::string &name)
    {
        a11y::Ref o = a11y::find(app_obj.get(), role, name);
        EXPECT_TRUE(o) << "no " << role << " \"" << name << "\" in the tree:\n" << tree();
        return o;
    }

    std::string tree()
    {
        std::string out;
        for (const std::string &line : a11y::describe_tree(app_obj.get()))
            out += line + "\n";
        return out;
    }

    /* Until cond holds, serving the bus's events meanwhile. */
    bool until(const std::function<bool()> &cond)
    {
        return xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] {
            a11y::pump(5);
            return cond();
        });
    }
};

/* The program beside a session bus on which no accessibility bus runs */
class QuietRun : public ProbeRun {
protected:
    void SetUp() override
    {
        A11Y_SKIP_WITHOUT_BUS();
        program_env = {a11y_session_env()};
        ProbeRun::SetUp();
    }
};

#endif
