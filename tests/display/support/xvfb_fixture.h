/*
 * A private Xvfb for each test: skipped where Xvfb is not installed, the
 * server started and its display taken before the test, stopped after it.
 * A fixture that needs more on the server derives from XvfbRun and does it
 * in on_server(), which runs only once the server is up; its ASSERTs end the
 * test there.
 */
#ifndef TESTS_DISPLAY_SUPPORT_XVFB_FIXTURE_H
#define TESTS_DISPLAY_SUPPORT_XVFB_FIXTURE_H

#include "x11harness.h"

#include <gtest/gtest.h>

#include <string>

/* Screen of the private server, pixels: the harness's default */
const int XVFB_SCREEN_W = 1600;
const int XVFB_SCREEN_H = 1000;

class XvfbRun : public ::testing::Test {
protected:
    explicit XvfbRun(int screen_w = XVFB_SCREEN_W, int screen_h = XVFB_SCREEN_H) : server(screen_w, screen_h) {}

    xdrive::XServer server;
    Display *dpy = nullptr;

    void SetUp() override
    {
        XH_SKIP_WITHOUT_XVFB();
        std::string why;
        ASSERT_TRUE(server.start(&why)) << "cannot start a private Xvfb: " << why;
        dpy = server.display();
        on_server();
    }

    /* What the fixture starts on the running server before each test. */
    virtual void on_server() {}
};

#endif
