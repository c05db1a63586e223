#!/bin/sh
# Runs the commit-path fuzzer from the committed seeds in a fresh work folder.
#   run_fuzz.sh FUZZER SEEDS WORKDIR [libFuzzer options, e.g. -runs=200000]
# New inputs go to WORKDIR/found (the seeds folder is only read); a failing
# input is kept as WORKDIR/crash-* for replay: FUZZER WORKDIR/crash-...
set -eu
fuzzer=$1 seeds=$2 work=$3
shift 3
rm -rf "$work/found"
mkdir -p "$work/found"
exec "$fuzzer" -artifact_prefix="$work/" -print_final_stats=1 "$@" "$work/found" "$seeds"
