#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs the whole suite twice:
# once as shipped, once under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/test.sh               both passes
#   VIEWER_SANITIZE=0 scripts/test.sh   the plain pass only (quicker while developing)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --test

jobs=$(nproc)
run_suite() { # build-dir, extra cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WERROR=ON "$@"
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

echo "== plain build =="
run_suite build-test

if [ "${VIEWER_SANITIZE:-1}" != 0 ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
    # Leaks inside the system's GL, X and font libraries are theirs, not ours.
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_suite build-sanitize -DVIEWER_SANITIZE=ON -DVIEWER_BENCH=OFF
fi
