#!/usr/bin/env bash
# Installs what is missing, builds the viewer and runs it.
# Without a display (DISPLAY unset) it runs the viewer for a few seconds on a
# private Xvfb with software GL instead (tools/shots), saves screenshots of its
# windows, viewer.png and panel.png, into the build folder (build-run,
# scripts/build_dir.sh) and prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh

build=$(build_dir run)
run_seconds=3 # time the viewer animates before the screenshots

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIEWER_TOOLS=ON

if [ -n "${DISPLAY:-}" ]; then
    cmake --build "$build" -j"$jobs" --target vortelle
    exec "$build/app/vortelle" "$@"
fi

cmake --build "$build" -j"$jobs" --target vortelle shots
exec "$build/tools/shots" --seconds "$run_seconds" "$build" -- "$@"
