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

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
# The readers also meet a short fuzzing run (longer ones: scripts/run-fuzzers.sh 600).
if [ $# -eq 0 ]; then
  bash "$(dirname "$0")/run-fuzzers.sh" "${TAVLO_FUZZ_SECONDS:-15}" "$build"
fi
