#!/usr/bin/env bash
# Builds the player and its tests with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer in a folder of their own and runs the suite there.
# usage: run-sanitizers.sh [BUILD_DIR] [ctest arguments...]   (default build-asan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}
shift || true

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

# Full stacks for every allocation: the libraries lack frame pointers, and a
# suppression must see the frame it names. No strict string checks: they take
# libxkbcommon's strndup of a counted, unterminated name (at every start on X)
# for an overflow.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa without its JIT: llvmpipe registers unwind data for the code it makes
# while holding the unwinder's lock, and a full allocation stack taken then
# deadlocks the video tests.
export GALLIUM_DRIVER=softpipe
# Waits inside the tests are on conditions; sanitized code is slower, so give them room.
export TAVLO_TEST_TIMEOUT_SCALE=${TAVLO_TEST_TIMEOUT_SCALE:-4}
# Arguments stop run-tests.sh from also building the fuzzers (they have their own sanitizers).
if [ $# -eq 0 ]; then
  set -- -j "$(nproc)"
fi
bash "$root/scripts/run-tests.sh" "$build" "$@"
