#!/usr/bin/env bash
# Builds everything and runs the player. The process entry point lands with the
# player loop; until then this runs the memory-manager benchmark, which drives the
# same allocation paths the player uses.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}" CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$PWD"
cmake -G Ninja -S . -B build -DVEZOD_BUILD_BENCHMARKS=ON >/dev/null
ninja -C build
exec build/Benchmarks/Core/CoreMemoryBenchmarks --benchmark_min_time=0.05 "$@"
