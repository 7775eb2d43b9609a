#!/usr/bin/env bash
# Builds the reader fuzzers with clang and runs each for a while on its seed
# corpus, one after the other. New inputs go to a scratch folder, never into
# the repository; a crash leaves its input in <build>/fuzz/artifacts and fails
# the run.
# usage: run-fuzzers.sh [SECONDS_EACH] [BUILD_DIR] [NAME...]
#   (default 10 s, build, every fuzzer; a NAME is a reader, e.g. CueSheet)
set -euo pipefail
seconds=${1:-10}
build=${2:-build}
shift 2 || shift $#
root=$(cd "$(dirname "$0")/.." && pwd)
out="$build/fuzz"

if [ ! -f "$out/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for name in "$@"; do targets+=(--target "${name}_fuzz"); done
cmake --build "$out" -j "$(nproc)" "${targets[@]}"

mkdir -p "$out/artifacts"
# Readers that take a path get their input through files; a tmpfs keeps that
# (and the writers' fsync) cheap.
scratch=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp"
status=0
for fuzzer in "$out"/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  mkdir -p "$scratch/$name"
  echo "== $name: ${seconds}s"
  if ! TMPDIR="$scratch/tmp" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=0 -artifact_prefix="$out/artifacts/$name-" "$scratch/$name" "$root/tests/fuzz/corpus/$name" \
      >"$scratch/$name.log" 2>&1; then
    echo "!! $name failed; its log:"
    tail -n 60 "$scratch/$name.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$scratch/$name.log" | tail -n 1 || true
  fi
done
exit $status
