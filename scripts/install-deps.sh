#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those that are missing.
#   scripts/install-deps.sh          what building and running the viewer needs
#   scripts/install-deps.sh --package  that, plus what building the .deb needs (scripts/package.sh)
#   scripts/install-deps.sh --test   all of that, plus what the test suite, benchmarks and fuzzer need
set -euo pipefail

run_pkgs=(g++ cmake make pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
          libimgui-dev libstb-dev libx11-dev libx11-xcb-dev libxcb1-dev libxrandr-dev libxtst-dev xvfb
          libatk1.0-dev libatk-bridge2.0-dev libatspi2.0-dev libdbus-1-dev
          libatk1.0-0 libatk-bridge2.0-0 libatspi2.0-0 libdbus-1-3)
package_pkgs=(dpkg-dev file gzip)
# lintian, desktop-file-validate, man, xrdb: the install and package checks;
# openbox and xclip: the desktop tests' window manager and other program;
# ninja-build: the check that the build configures with Ninja too;
# the other window managers, weston with Xwayland and a session bus (dbus-run-session is in
# dbus-daemon): the window-manager matrix; setxkbmap (x11-xkb-utils) and xsettingsd: the
# keyboard layout and the desktop settings the panel follows; at-spi2-core: the accessibility
# bus the accessibility tests start (at-spi-bus-launcher, the registry); sway (wayvnc gives its
# headless seat a pointer and a keyboard, wtype types, jq reads its window tree), kwin-wayland,
# wl-clipboard, and for the suite's own input clients of mutter and KWin libglib2.0-dev,
# libwayland-dev and plasma-wayland-protocols: the Wayland desktops; xmodmap (in
# x11-xserver-utils): keymap changes; libgtk-3-dev: the GTK programs the rest benchmark and
# the screen reader tests compare with; libxfixes-dev: the harness hears of selection claims;
# orca and speech-dispatcher (with python3-speechd and python3-pyatspi, which orca brings): the
# screen reader tests and benchmark
test_pkgs=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind ninja-build libxfixes-dev
           lintian desktop-file-utils man-db x11-xserver-utils x11-xkb-utils xsettingsd openbox xclip
           icewm metacity fluxbox xfwm4 mutter jwm i3-wm twm weston xwayland dbus-bin dbus-daemon
           at-spi2-core sway wayvnc wtype jq wl-clipboard kwin-wayland libglib2.0-dev libwayland-dev
           plasma-wayland-protocols libgtk-3-dev orca speech-dispatcher python3-speechd python3-pyatspi)

pkgs=("${run_pkgs[@]}")
case "${1:-}" in
    --package) pkgs+=("${package_pkgs[@]}") ;;
    --test) pkgs+=("${package_pkgs[@]}" "${test_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
    as_root=(sudo)
else
    echo "Cannot install as root here. Please run:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
