#!/usr/bin/env bash
# Builds the reader fuzzers with clang and runs each for a while on its seed
# corpus. New inputs go to a scratch folder, never into the repository; a
# crash leaves its input in <build>/fuzz/artifacts and fails the run.
# usage: run-fuzzers.sh [SECONDS_EACH] [BUILD_DIR]   (default 10 s, build)
set -euo pipefail
seconds=${1:-10}
build=${2:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$build/fuzz"

if [ ! -f "$out/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$out" -j "$(nproc)"

mkdir -p "$out/artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for fuzzer in "$out"/*_fuzz; do
  name=$(basename "$fuzzer" _fuzz)
  mkdir -p "$scratch/$name"
  echo "== $name: ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
      -artifact_prefix="$out/artifacts/$name-" "$scratch/$name" "$root/tests/fuzz/corpus/$name" \
      >"$scratch/$name.log" 2>&1; then
    echo "!! $name failed; its log:"
    tail -n 60 "$scratch/$name.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$scratch/$name.log" | tail -n 1 || true
  fi
done
exit $status
