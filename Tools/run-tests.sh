#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Core, Objects, Serialization, Player and Platform also run under
# AddressSanitizer + UndefinedBehaviorSanitizer, Core and the player's
# thread-shared code under ThreadSanitizer (both route every memory
# label to the system allocator), and every fuzzer runs for 10 s.
# The last line is ctest's summary of the full suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh

JOBS=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
# The build folders share objects whose flags match (the tests of the normal and
# the AddressSanitizer builds): the cache must not key them by folder.
export CCACHE_NOHASHDIR=true
# Paths below the checkout are hashed relative to it, so that the unity batches
# generated in each build folder share their cache entries too.
export CCACHE_BASEDIR="$PWD"
export MONO_DEBUG=no-gdb-backtrace MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy

configure() { cmake -G Ninja -S . -B "$1" "${@:2}" >/dev/null; }
# Runs ctest quietly; prints everything when something fails, else its summary.
run_ctest() {
  local log
  log=$(mktemp)
  if ! ctest "$@" --output-on-failure >"$log" 2>&1; then
    cat "$log"; rm -f "$log"; return 1
  fi
  grep -E "tests passed|tests failed" "$log"; rm -f "$log"
}

echo "== Core, Objects, Serialization, Player and Platform under AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan -DVEZOD_SANITIZE=address -DVEZOD_BUILD_BENCHMARKS=OFF
ninja -C build-asan CoreTests ObjectsTests SerializationTests
# The player: its tests and the real executable they start on fixture bundles.
ninja -C build-asan PlayerTests PlatformTests
# Leak checking is off for Core: one of its tests runs a child under a tracer,
# where the leak checker cannot work.
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 run_ctest --test-dir build-asan -L Core -j"$JOBS" --timeout 600
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 run_ctest --test-dir build-asan -L 'Objects|Serialization' -j"$JOBS" --timeout 600
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 run_ctest --test-dir build-asan -L 'Player|Platform' -j"$JOBS" --timeout 600

echo "== Core and the player's shared state under ThreadSanitizer"
configure build-tsan -DVEZOD_SANITIZE=thread -DVEZOD_BUILD_BENCHMARKS=OFF
ninja -C build-tsan CoreTests PlayerThreadsTests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=7 allocator_may_return_null=1 suppressions=$PWD/Tools/tsan-suppressions.txt" run_ctest --test-dir build-tsan -L 'Core|PlayerThreads' -j"$JOBS" --timeout 900

echo "== Fuzzers, bounded"
bash Tests/Serialization/Fuzz/run-fuzz.sh build-asan 10

echo "== Every test"
configure build -DVEZOD_BUILD_BENCHMARKS=OFF
ninja -C build
ctest --test-dir build -j"$JOBS" --output-on-failure --timeout 600
