#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs what is missing, configures and
# builds into build/ (or $VELMO_BUILD_DIR).  With target names, builds only
# those (run.sh: the game and its content); without, everything (test.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
build=${VELMO_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja ${VELMO_CMAKE_ARGS:-}
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
