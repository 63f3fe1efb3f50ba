#!/usr/bin/env bash
# Runs the tests of a build folder while every processor is kept busy by
# stress-ng, each test up to three times until it fails, so that a test that
# only holds on a quiet machine (a fixed wait, a bound too short for a loaded
# machine, a race) fails here rather than now and then in CI.
#   run-tests-under-load.sh [build folder, default build] [ctest arguments...]
# For instance "build-asan -L Sanitized" for the address build's tests. The
# load ends with the script.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
shift || true
command -v stress-ng >/dev/null || { echo "run-tests-under-load: stress-ng is missing (bash Tools/install-dependencies.sh)" >&2; exit 1; }
export MONO_DEBUG=no-gdb-backtrace SDL_AUDIODRIVER=dummy

# One worker per processor; it ends after three hours if this script is killed
# before it can end it.
stress-ng --cpu 0 --timeout 3h --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT
ctest --test-dir "$BUILD" -j"$(nproc)" --repeat until-fail:3 --output-on-failure --timeout 1800 "$@"
