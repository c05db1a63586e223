#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/: viewer.png and panel.png (the
# default scene) and viewer-spheres.png ("Spheres" clicked in the panel), and
# the desktop icons data/icons/NxN/apps/vortelle.png cut from viewer.png.
# Builds what it needs, then runs the shipped viewer on a private Xvfb with
# software GL; your own display is never used.
# Builds in build-screenshots (scripts/build_dir.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh

build=$(build_dir screenshots)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIEWER_TOOLS=ON
cmake --build "$build" -j"$jobs" --target shots

mkdir -p docs data/icons
"$build/tools/shots" --spheres --icons data/icons docs
