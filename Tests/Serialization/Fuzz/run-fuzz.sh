#!/usr/bin/env bash
# Builds the streamed-reader fuzzer and runs it for a bounded time.
#   run-fuzz.sh [build folder, default build] [seconds, default 20]
# Exits 0 after a clean run, non-zero when the fuzzer finds a fault (its input
# is left as crash-* in the corpus folder's parent) or cannot be built. Without
# clang the fuzzer is not configured and the script says so and exits 0.
set -euo pipefail
cd "$(dirname "$0")/../../.."
BUILD="${1:-build}"
SECONDS_TO_RUN="${2:-20}"

if ! ninja -C "$BUILD" -t targets all 2>/dev/null | grep -q '^SerializationFuzzer:'; then
  echo "run-fuzz: no fuzzer target in $BUILD (clang++ not found at configure time); skipped"
  exit 0
fi
ninja -C "$BUILD" SerializationFuzzer >/dev/null

WORK="$BUILD/Tests/Serialization/Fuzz"
CORPUS="$WORK/corpus"
mkdir -p "$CORPUS"
cd "$WORK"
VEZOD_FUZZ_SEED_DIR=corpus ./StreamedBinaryReadFuzzer corpus \
  -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 2>fuzz.log || {
  tail -n 60 fuzz.log; exit 1; }
grep -E "^(Done|stat::number_of_executed_units)" fuzz.log || true
echo "run-fuzz: no fault found in ${SECONDS_TO_RUN} s"
