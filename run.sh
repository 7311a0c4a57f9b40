#!/usr/bin/env bash
# Installs what is missing, builds the game and its content (nothing else),
# and starts it.  Arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh" marvanta content
build=${VELMO_BUILD_DIR:-$root/build}
exec "$build/game-code/marvanta" "$@"
