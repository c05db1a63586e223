# Sourced by the scripts: where each one builds.
# Every script builds in its own folder, BUILD_ROOT/build-NAME (build-run, build-test,
# build-sanitize, build-bench, build-fuzz, build-soak, build-screenshots), so that no two
# scripts reconfigure each other's builds. BUILD_ROOT defaults to the checkout.
build_dir() { # name; prints the folder's absolute path, creating it
    local dir="${BUILD_ROOT:-.}/build-$1"
    mkdir -p "$dir"
    (cd "$dir" && pwd)
}
