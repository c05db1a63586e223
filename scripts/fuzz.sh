#!/usr/bin/env bash
# Runs the commit-path fuzzer (tests/robustness/fuzz) for a while, keeping what it finds.
#   scripts/fuzz.sh [SECONDS]     default 300
# Builds in build-fuzz (FUZZ_BUILD_DIR overrides); found inputs accumulate in
# BUILD/fuzz-found; a failing input is saved as BUILD/fuzz-found-crash-* and
# replays with: BUILD/tests/robustness/fuzz_commit FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_commit
fuzzer="$dir/tests/robustness/fuzz_commit"
if [ ! -x "$fuzzer" ]; then
    echo "fuzz.sh: no fuzzer was built; see the 'Commit-path fuzzer' line of cmake's output" >&2
    exit 1
fi
mkdir -p "$dir/fuzz-found"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/fuzz-found-" \
    "$dir/fuzz-found" tests/robustness/fuzz/corpus 2>&1 | tee "$dir/fuzz.log" |
    grep -E '^(INFO: Seed|Done|stat::number_of_executed_units|==[0-9]+==ERROR|fuzz_commit:)' || true
status=${PIPESTATUS[0]}
echo "fuzz.sh: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz.log" | grep -o '[0-9]*$' || echo '?') inputs in ${seconds} s, exit status $status (full log: $dir/fuzz.log)"
exit "$status"
