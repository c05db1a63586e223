#!/usr/bin/env bash
# Runs the commit-path fuzzer (tests/glui/fuzz) for a while, keeping what it finds.
#   scripts/fuzz.sh [SECONDS]     default 300
# Builds in build-fuzz (scripts/build_dir.sh); the run leaves what the suite's run leaves
# (tests/glui/fuzz/run_fuzz.sh), in BUILD/fuzz: found inputs accumulate in found/, a
# failing input is kept as crash-* and replays with: BUILD/tests/glui/fuzz_commit FILE
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh --test

seconds=${1:-300}
dir=$(build_dir fuzz)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
if ! cmake --build "$dir" -j"$jobs" --target glui_fuzz_commit; then
    echo "fuzz.sh: no fuzzer was built; see the 'Commit-path fuzzer' line of cmake's output" >&2
    exit 1
fi
work=$dir/fuzz
set +e
tests/glui/fuzz/run_fuzz.sh "$dir/tests/glui/fuzz_commit" tests/glui/fuzz/corpus "$work" \
    -max_total_time="$seconds" |
    grep -E '^(INFO: Seed|Done|stat::number_of_executed_units|==[0-9]+==ERROR|fuzz_commit:)'
status=${PIPESTATUS[0]}
set -e
echo "fuzz.sh: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/fuzz.log" | grep -o '[0-9]*$' || echo '?') inputs in ${seconds} s, exit status $status (full log: $work/fuzz.log)"
exit "$status"
