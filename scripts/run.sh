#!/usr/bin/env bash
# Installs what is missing, builds the viewer and runs it.
# Without a display (DISPLAY unset) it runs the viewer for a few seconds on a
# private Xvfb with software GL instead, saves screenshots of its windows into
# the build folder (build-run, scripts/build_dir.sh) and prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh

jobs=$(nproc)
build=$(build_dir run)
viewer=$build/app/vortelle
xshot=$build/tools/xshot
viewer_title="Interactive 3D Vortelle Fractal"
panel_title="GLUI"
run_seconds=3   # time the viewer animates before the screenshots
wait_seconds=20 # upper bound for the server and the windows to appear

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIEWER_BENCH=OFF

if [ -n "${DISPLAY:-}" ]; then
    cmake --build "$build" -j"$jobs" --target vortelle
    exec "$viewer" "$@"
fi

cmake --build "$build" -j"$jobs" --target vortelle xshot

work=$(mktemp -d)
xvfb_pid=
viewer_pid=

# End a process we started: SIGTERM, then SIGKILL after 5 s.
stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    stop_pid "$viewer_pid"
    stop_pid "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3 once it listens.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq $((wait_seconds * 10))); do
    grep -q . "$work/display" 2>/dev/null && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q . "$work/display"; then
    echo "Xvfb reported no display within $wait_seconds s" >&2
    exit 1
fi
display=":$(head -n 1 "$work/display")"

DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 "$viewer" "$@" &
viewer_pid=$!

viewer_png=$build/vortelle.png
panel_png=$build/vortelle-panel.png
rm -f "$viewer_png" "$panel_png"

sleep "$run_seconds"
if ! kill -0 "$viewer_pid" 2>/dev/null; then
    wait "$viewer_pid" && status=0 || status=$?
    viewer_pid=
    echo "The viewer ended by itself (status $status) before the screenshot" >&2
    exit 1
fi
"$xshot" --display "$display" --wait "$wait_seconds" "$viewer_title" "$viewer_png"
echo "$viewer_png"
if "$xshot" --display "$display" --wait 2 "$panel_title" "$panel_png" 2>/dev/null; then
    echo "$panel_png"
else
    echo "No panel window \"$panel_title\" to screenshot" >&2
fi

# 'q' ends the viewer; if it does not within 5 s, cleanup stops it.
"$xshot" --display "$display" --key q "$viewer_title" || true
for _ in $(seq 50); do
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$viewer_pid" 2>/dev/null; then
    wait "$viewer_pid" || true
    viewer_pid=
fi
exit 0
