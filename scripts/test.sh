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
    # Every program keeps its libraries loaded to the end, so that leaks inside Mesa's
    # driver carry its name for lsan.supp (tests/support/keep_loaded.c says why).
    clang -c -O2 -fPIC tests/support/keep_loaded.c -o "$sanitize_dir/keep_loaded.o"
    # Leaks inside the system's GL, X and font libraries are theirs, not ours.
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_suite "$sanitize_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVIEWER_SANITIZE=ON \
        "-DCMAKE_EXE_LINKER_FLAGS=$sanitize_dir/keep_loaded.o -Wl,--export-dynamic-symbol=dlclose"
    echo "== both passes: $(( $(date +%s) - start )) s =="
fi
