# Sourced by the scripts: where each one builds, and how many jobs it runs at once.
# Every script builds in its own folder, BUILD_ROOT/build-NAME (build-run, build-test,
# build-sanitize, build-bench, build-fuzz, build-soak, build-screenshots, build-package, build-survey), so
# that no two scripts reconfigure each other's builds. BUILD_ROOT defaults to the checkout.
# JOBS caps parallel compiles and tests; it defaults to the number of CPUs.
build_dir() { # name; prints the folder's absolute path, creating it
    local dir="${BUILD_ROOT:-.}/build-$1"
    mkdir -p "$dir"
    (cd "$dir" && pwd)
}
jobs=${JOBS:-$(nproc)}
