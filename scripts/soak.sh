#!/usr/bin/env bash
# A long run of the program with the heaviest scene (length 10000, spheres, double-ended),
# set through its panel, sampling its resident memory every second
# (tests/display/robustness/x11_soak_test.cpp says what must hold and why).
#   scripts/soak.sh [SECONDS]     default 600, the first 60 of them warm-up; the suite runs 60 + 30
# Builds in build-soak (scripts/build_dir.sh); every sample goes to
# BUILD/soak/soak_rss.csv, the summary to BUILD/soak/soak.log.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

seconds=${1:-600}
dir=$(build_dir soak)
bash scripts/install-deps.sh --test
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build "$dir" -j"$jobs" --target display_robustness_tests xdrive_probe_driver vortelle
mkdir -p "$dir/soak"
cd "$dir/soak"
set +e
SOAK_SECONDS=$seconds ../tests/display/robustness/display_robustness_tests --gtest_filter='SoakInX.*' >soak.log 2>&1
status=$?
set -e
grep -E '^soak:|Failure|FAILED|expected|Expected|grew' soak.log || true
echo "soak.sh: exit status $status; samples in $PWD/soak_rss.csv, log in $PWD/soak.log"
exit "$status"
