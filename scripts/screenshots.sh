#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/: viewer.png and panel.png (the
# default scene) and viewer-spheres.png ("Spheres" clicked in the panel), and
# the desktop icons data/icons/NxN/apps/vortelle.png cut from viewer.png.
# Builds what it needs, then runs the shipped viewer on a private Xvfb with
# software GL; your own display is never used.
#   scripts/screenshots.sh              build in build/ (as scripts/run.sh does)
#   BUILD_DIR=dir scripts/screenshots.sh   another build folder
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIEWER_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target readme_shots

mkdir -p docs data/icons
"$build/tests/e2e/readme_shots" docs data/icons
