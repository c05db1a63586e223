#!/usr/bin/env bash
# Builds the Debian package of the viewer with CPack and prints its path.
# The package's dependencies come from dpkg-shlibdeps. Nothing is installed
# into this machine; install it yourself with: sudo apt install ./<file>.deb
# Builds in build-package (scripts/build_dir.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh --package

build=$(build_dir package)
# Debian's build flags (hardening included), as a package built by dpkg gets them
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# the package needs only the program and its files, not the test suite
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
cmake --build "$build" -j"$jobs" --target vortelle compressed_docs >&2
(cd "$build" && cpack -G DEB >&2)
deb=$(cd "$build" && ls -t vortelle_*.deb | head -n1)

# Built-Using: the Debian sources compiled into the binary (Dear ImGui's static library,
# stb's code), which CPack has no field for; the package is unpacked and rebuilt with it.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version}), ' libimgui-dev libstb-dev)
root=$build/deb-root
rm -rf "$root"
dpkg-deb -R "$build/$deb" "$root"
sed -i "/^Maintainer:/i Built-Using: ${built_using%, }" "$root/DEBIAN/control"
dpkg-deb --root-owner-group -b "$root" "$build/$deb" >&2
rm -rf "$root"
echo "$(cd "$build" && pwd)/$deb"
