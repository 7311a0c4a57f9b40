#!/usr/bin/env bash
# own_display.sh WIDTHxHEIGHTxDEPTH PROGRAM [ARG...]
# Runs PROGRAM on an X server of its own, so that window tests run side by side
# without taking the focus from each other.  Xvfb picks a free display number
# itself (-displayfd), so any number of these can start at the same moment.
set -uo pipefail
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmo-display.XXXXXX")
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/number" 2>"$dir/xvfb.log" &
server=$!
stop() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap stop EXIT
number=""
read -r -t 30 number <"$dir/number"
if [ -z "$number" ]; then
    echo "own_display.sh: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
