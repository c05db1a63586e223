#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs the whole suite twice:
# once as shipped (the default compiler, GCC), once built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, so both compilers are covered by the two passes.
#   scripts/test.sh                     both passes
#   SANITIZE_PASS=0 scripts/test.sh     the plain pass only (quicker while developing)
#   BUILD_ROOT=DIR scripts/test.sh      build folders DIR/build-test and DIR/build-sanitize
#   JOBS=N scripts/test.sh              at most N compiles and N tests at once
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

bash scripts/install-deps.sh --test

run_suite() { # build-dir, extra cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_WERROR=ON -DBUILD_TESTING=ON "$@"
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

start=$(date +%s)
echo "== plain build =="
run_suite "$(build_dir test)" -DVIEWER_BENCH=ON
echo "== plain pass: $(( $(date +%s) - start )) s =="

if [ "${SANITIZE_PASS:-1}" != 0 ]; then
    echo "== clang + AddressSanitizer + UndefinedBehaviorSanitizer build =="
    sanitize_dir=$(build_dir sanitize)
    # Every program of this build carries its own sanitizer options and leak suppressions
    # (sanitize/), so nothing is set here: the suite runs them as a user would by hand. No
    # extra link flags either (an empty value replaces one a folder may have cached).
    run_suite "$sanitize_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVIEWER_SANITIZE=ON \
        -DCMAKE_EXE_LINKER_FLAGS=
    echo "== both passes: $(( $(date +%s) - start )) s =="
fi
