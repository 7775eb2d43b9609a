#!/usr/bin/env bash
# Runs the whole suite. Window tests need a display: when there is none, the
# script runs itself again inside a private Xvfb server.
set -euo pipefail
build=${1:-build}
shift || true

if [ -z "${TAVLO_IN_XVFB:-}" ] && ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  export TAVLO_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$0" "$build" "$@"
fi

exec ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
