/*
 * Input through KWin's fake-input Wayland protocol, for the suite's Wayland
 * desktops (KWin offers it to any client with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
 * It binds the protocol on WAYLAND_DISPLAY, then reads commands, one a line,
 * from the FIFO named by its argument, and after each writes "done N" (N the
 * command's number) or "failed N why" to stdout, as xdrive_remote_desktop does.
 *
 *   N key CODE 1|0       a key by Linux input event code, pressed or released
 *   N button 1|0         the left button
 *   N move X Y           the pointer to X, Y layout pixels
 *
 * Usage: xdrive_kwin_fake_input FIFO
 */
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include "input_fifo.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* Linux input event code of the left button */
const uint32_t FI_BTN_LEFT = 0x110;
/* The protocol's version with keys (4) */
const uint32_t FI_VERSION = 4;

/* The connection and the bound protocol */
struct FakeInput {
    wl_display *display = nullptr;
    org_kde_kwin_fake_input *input = nullptr;
    uint32_t version = 0;
};
FakeInput fi;

void on_global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0)
        return;
    fi.version = version < FI_VERSION ? version : FI_VERSION;
    fi.input = static_cast<org_kde_kwin_fake_input *>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fi.version));
}

void on_global_remove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener FI_REGISTRY = {on_global, on_global_remove};

bool run(const char *verb, const char *rest, std::string *why)
{
    unsigned code = 0;
    int down = 0;
    double x = 0, y = 0;
    if (std::strcmp(verb, "key") == 0 && std::sscanf(rest, "%u %d", &code, &down) == 2)
        org_kde_kwin_fake_input_keyboard_key(fi.input, code, down ? 1 : 0);
    else if (std::strcmp(verb, "button") == 0 && std::sscanf(rest, "%d", &down) == 1)
        org_kde_kwin_fake_input_button(fi.input, FI_BTN_LEFT, down ? 1 : 0);
    else if (std::strcmp(verb, "move") == 0 && std::sscanf(rest, "%lf %lf", &x, &y) == 2)
        org_kde_kwin_fake_input_pointer_motion_absolute(fi.input, wl_fixed_from_double(x), wl_fixed_from_double(y));
    else {
        *why = std::string("unknown command ") + verb;
        return false;
    }
    if (wl_display_roundtrip(fi.display) < 0) {
        *why = "the compositor's connection broke";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FIFO\n", argv[0]);
        return 2;
    }
    if (!(fi.display = wl_display_connect(nullptr))) {
        std::printf("failed 0 cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(fi.display);
    wl_registry_add_listener(registry, &FI_REGISTRY, nullptr);
    wl_display_roundtrip(fi.display);
    if (!fi.input || fi.version < FI_VERSION) {
        std::printf("failed 0 the compositor offers no fake input with keys (version %u)\n", fi.version);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fi.input, "vortelle tests", "input for the test suite");
    if (wl_display_roundtrip(fi.display) < 0) {
        std::printf("failed 0 the compositor refused fake input\n");
        return 1;
    }
    return serve_input_fifo(argv[1], run);
}
