#!/usr/bin/env bash
# Runs the commit-path fuzzer from the committed seeds; the suite and scripts/fuzz.sh both
# run it this way, so every run leaves the same layout:
#   WORKDIR/found     new inputs (the seeds folder is only read)
#   WORKDIR/crash-*   a failing input, replayed with: FUZZER WORKDIR/crash-...
#   WORKDIR/fuzz.log  the whole output, also on stdout
#   run_fuzz.sh FUZZER SEEDS WORKDIR [--fresh] [libFuzzer options, e.g. -runs=200000]
# --fresh empties WORKDIR/found first, so that a fixed -seed runs the same inputs every time.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
shift 3
if [ "${1:-}" = --fresh ]; then
    rm -rf "$work/found"
    shift
fi
mkdir -p "$work/found"
"$fuzzer" -artifact_prefix="$work/" -print_final_stats=1 "$@" "$work/found" "$seeds" 2>&1 | tee "$work/fuzz.log"
