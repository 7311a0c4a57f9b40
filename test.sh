#!/usr/bin/env bash
# Installs what is missing, builds, then runs every test through ctest; under
# Xvfb when there is no display.  Extra arguments go to ctest (-L core, -R Name).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
build=${VELMO_BUILD_DIR:-$root/build}
cd "$build"
# Only read by sanitizer builds (VELMO_SANITIZE=ON).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest_cmd=(ctest --output-on-failure --timeout 300 --parallel "$(nproc)" "$@")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1024x768x24' "${ctest_cmd[@]}"
fi
exec "${ctest_cmd[@]}"
