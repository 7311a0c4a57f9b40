#!/usr/bin/env bash
# Installs what is missing, builds and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
build=${VELMO_BUILD_DIR:-$root/build}
if [ -x "$build/game-code/marvanta" ]; then
    exec "$build/game-code/marvanta" "$@"
fi
echo "The game's entry is not built yet. What there is to run:"
echo "  ./test.sh                       every test"
for tool in "$build"/tools/*/; do
    [ -d "$tool" ] && find "$tool" -maxdepth 1 -type f -executable -printf '  %p\n'
done
for bench in "$build"/bench/bench_*; do
    [ -x "$bench" ] && echo "  $bench"
done
exit 0
