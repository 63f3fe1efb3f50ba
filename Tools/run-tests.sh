#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Test binaries that ask for it (SANITIZE in their folder's CMakeLists.txt) also
# run under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer (both route every memory label to the system allocator), and
# every fuzzer runs for 10 s. The last line is ctest's summary of the full suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh

JOBS=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
# The build folders share objects whose flags match (the tests of the normal and
# the AddressSanitizer builds): the cache must not key them by folder.
export CCACHE_NOHASHDIR=true
# Paths below the checkout are hashed relative to it, so that the batches
# generated in each build folder share their cache entries too.
export CCACHE_BASEDIR="$PWD"
export MONO_DEBUG=no-gdb-backtrace MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy

# Each phase's header says when it starts, so a slow phase shows in CI's log.
phase() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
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
# Builds and runs the sanitized tests of one sanitizer build.
run_sanitized() {
  local build="$1" sanitizer="$2"
  configure "$build" -DVEZOD_SANITIZE="$sanitizer" -DVEZOD_BUILD_BENCHMARKS=OFF
  echo "   $(ctest --test-dir "$build" -N -L Sanitized | sed -n 's/^ *Test *#[0-9]*: \([^.]*\).*/\1/p' | sort -u | tr '\n' ' ')"
  ninja -C "$build" vezod-sanitized-tests
  run_ctest --test-dir "$build" -L Sanitized -j"$JOBS" --timeout 900
}

phase "Under AddressSanitizer and UndefinedBehaviorSanitizer"
run_sanitized build-asan address

phase "Under ThreadSanitizer"
run_sanitized build-tsan thread

phase "Fuzzers, bounded"
bash Tests/Serialization/Fuzz/run-fuzz.sh build-asan 10

phase "Every test"
configure build -DVEZOD_BUILD_BENCHMARKS=OFF
ninja -C build
ctest --test-dir build -j"$JOBS" --output-on-failure --timeout 600
