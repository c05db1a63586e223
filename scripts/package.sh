#!/usr/bin/env bash
# Builds the Debian package of the viewer with CPack and prints its path.
# The package's dependencies come from dpkg-shlibdeps. Nothing is installed
# into this machine; install it yourself with: sudo apt install ./<file>.deb
#   scripts/package.sh                    build in build-package/
#   BUILD_DIR=dir scripts/package.sh      another build folder (JOBS=n: parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --package

build=${BUILD_DIR:-build-package}
# Debian's build flags (hardening included), as a package built by dpkg gets them
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# the package needs only the program and its files, not the test suite
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIEWER_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vortelle compressed_docs >&2
(cd "$build" && cpack -G DEB >&2)
deb=$(cd "$build" && ls -t vortelle_*.deb | head -n1)
echo "$(cd "$build" && pwd)/$deb"
