#!/usr/bin/env bash
# Builds Release into build-bench (scripts/build_dir.sh), runs every benchmark and prints one markdown table
# (docs/performance.md keeps one run's table; paste a new run there).
# The GL benchmarks each get a private Xvfb with software GL (tools/onxvfb); an existing
# DISPLAY is never used.
# Build output and the benchmarks' own reports go to bench.log in that folder.
#   scripts/bench.sh                    on the machine as it is
#   BENCH_CPUS=0,1 scripts/bench.sh     everything (Xvfb too) pinned to those CPUs,
#                                       e.g. to stand in for a 2-core machine
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh --test >&2

build=$(build_dir bench)
log=$build/bench.log
mkdir -p "$build"
: >"$log"

pin=()
[ -n "${BENCH_CPUS:-}" ] && pin=(taskset -c "$BENCH_CPUS")

echo "Building Release into $build/ (log: $log)" >&2
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIEWER_BENCH=ON &&
       cmake --build "$build" -j"$jobs" --target walk_bench input_pass_bench frame_bench fps_bench key_latency_bench rest_bench atspi_bench onxvfb; } >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "bench.sh: build failed, see $log" >&2
    exit 1
fi

status=0
run() { # name, command...
    local name=$1
    shift
    echo "Running $name" >&2
    echo "== $name: $*" >>"$log"
    if ! "${pin[@]}" "$@" 2>>"$log"; then
        echo "| $name | failed, see $log | |"
        status=1
    fi
}

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- 2>/dev/null || commit="$commit + local changes"

echo "| figure | value | target |"
echo "|---|---|---|"
echo "| date | $(date -u +%Y-%m-%dT%H:%M:%SZ) | |"
echo "| machine | nproc $(nproc), ${cpu:-unknown CPU}${BENCH_CPUS:+, pinned to CPUs $BENCH_CPUS} | |"
echo "| commit | $commit | |"

run walk_bench "$build/bench/walk_bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true

run input_pass_bench "$build/bench/input_pass_bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true

onxvfb=$build/tools/onxvfb
run frame_bench "$onxvfb" "$build/bench/frame_bench" --benchmark_repetitions=3 --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true
run fps_bench "$onxvfb" "$build/bench/fps_bench"
run key_latency_bench "$onxvfb" "$build/bench/key_latency_bench"
run rest_bench dbus-run-session -- "$build/bench/rest_bench" "$build/app/vortelle" "$build/bench/rest_glut" \
    "$build/bench/rest_gtk" "$build/xdrive/xdrive_probe_driver"
run atspi_bench dbus-run-session -- "$build/bench/atspi_bench" "$build/app/vortelle"
exit $status
