#!/usr/bin/env bash
# Builds every fuzzer (targets named Fuzz*) and runs each for a bounded time.
#   run-fuzz.sh [build folder, default build] [seconds per fuzzer, default 20]
#   run-fuzz.sh <build folder> --build-only   (builds them and runs none)
#   run-fuzz.sh <build folder> <seconds or --build-only> engine
#     (only the fuzzers over the whole engine, which the normal build alone
#     makes: the sanitizer builds' engine objects carry g++'s sanitizer calls)
# Fuzzers run side by side, one per processor (VEZOD_FUZZ_JOBS sets how many),
# each for the whole time on a processor of its own; their reports print in
# target order. Exits 0 after clean runs, non-zero when a fuzzer finds a fault
# (its input is left as crash-* in that fuzzer's work folder) or cannot be
# built. Without clang no fuzzer is configured and the script says so and exits 0.
# VEZOD_FUZZ_WITHIN=<seconds> bounds the whole run's wall time on a machine with
# few processors: each fuzzer then gets less than the seconds asked for, so
# that they all fit in that time side by side, but never less than 3 s.
# Each fuzzer's corpus is kept in the user's cache folder
# (${XDG_CACHE_HOME:-$HOME/.cache}/vezod/fuzz/<fuzzer>, VEZOD_FUZZ_CORPUS_DIR
# chooses another), so that every run, from any checkout, goes on from the
# inputs the earlier runs found instead of starting again from the seeds. A
# corpus that has grown past 500 inputs, or past half as many again as its
# last merge kept, is merged down to a small set of inputs that reach all the
# code it reached (libFuzzer's set cover merge). A run that finds another run
# of the same fuzzer using the corpus works on a copy of it and keeps nothing.
set -euo pipefail
cd "$(dirname "$0")/../../.."
BUILD="${1:-build}"
SECONDS_TO_RUN="${2:-20}"
SELECTION="${3:-all}"
JOBS="${VEZOD_FUZZ_JOBS:-$(nproc)}"

if [ "$SELECTION" = engine ]; then
  mapfile -t TARGETS < <(cat "$BUILD/Tests/Serialization/Fuzz/engine-fuzzers.txt" 2>/dev/null)
else
  mapfile -t TARGETS < <(ninja -C "$BUILD" -t targets all 2>/dev/null | sed -n 's/^\(Fuzz[A-Za-z0-9]*\): phony$/\1/p' | sort -u)
fi
if [ "${#TARGETS[@]}" -eq 0 ]; then
  echo "run-fuzz: no fuzzer target of this selection in $BUILD (clang++ not found at configure time, or a sanitizer build for the engine fuzzers); skipped"
  exit 0
fi
# The build's output is kept quiet unless it fails, when its tail says why.
BUILD_LOG="$(mktemp)"
trap 'rm -f "$BUILD_LOG"' EXIT
if ! ninja -C "$BUILD" -j"$JOBS" "${TARGETS[@]}" >"$BUILD_LOG" 2>&1; then
  tail -n 80 "$BUILD_LOG"
  echo "run-fuzz: the fuzzers did not build"
  exit 1
fi
[ "$SECONDS_TO_RUN" = "--build-only" ] && exit 0
if [ -n "${VEZOD_FUZZ_WITHIN:-}" ]; then
  fitting=$(( VEZOD_FUZZ_WITHIN * JOBS / ${#TARGETS[@]} ))
  [ "$fitting" -lt 3 ] && fitting=3
  [ "$fitting" -lt "$SECONDS_TO_RUN" ] && SECONDS_TO_RUN=$fitting
fi

BASE="$(cd "$BUILD" && pwd)/Tests/Serialization/Fuzz"
CORPORA="${VEZOD_FUZZ_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vezod/fuzz}"
CORPUS_BOUND=500
# A fuzzer that can write its own seeds does so into its corpus. The engine
# fuzzers' log goes nowhere: the engine prints every refused input's message,
# hundreds of thousands of lines a run; libFuzzer's own report is on the error
# stream. A crashing input is left in the work folder, never in the corpus.
run_one() {
  local target="$1" work="$BASE/$1.work" kept="$CORPORA/$1" corpus status=0
  local fuzzer="$BASE/bin/$target"
  rm -rf "$work/corpus"; mkdir -p "$work" "$kept"
  exec {lock}>"$kept.lock"
  if flock -n "$lock"; then
    corpus="$kept"
  else
    corpus="$work/corpus"
    cp -r "$kept" "$corpus" 2>/dev/null || mkdir -p "$corpus"
  fi
  ( cd "$work" && VEZOD_FUZZ_SEED_DIR="$corpus" "$fuzzer" "$corpus" \
      -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 >/dev/null 2>fuzz.log ) || status=$?
  local bound=$CORPUS_BOUND merged
  merged=$(cat "$kept.merged-size" 2>/dev/null || echo 0)
  [ $((merged * 3 / 2)) -gt "$bound" ] && bound=$((merged * 3 / 2))
  if [ "$status" = 0 ] && [ "$corpus" = "$kept" ] &&
     [ "$(find "$kept" -maxdepth 1 -type f | wc -l)" -gt "$bound" ]; then
    rm -rf "$kept.merged"; mkdir -p "$kept.merged"
    if ( cd "$work" && "$fuzzer" -set_cover_merge=1 "$kept.merged" "$kept" -max_len=4096 -rss_limit_mb=2048 \
           -timeout=10 >/dev/null 2>merge.log ); then
      rm -rf "$kept.old"; mv "$kept" "$kept.old"; mv "$kept.merged" "$kept"; rm -rf "$kept.old"
      find "$kept" -maxdepth 1 -type f | wc -l >"$kept.merged-size"
    else
      rm -rf "$kept.merged"
    fi
  fi
  exec {lock}>&-
  return "$status"
}

declare -A PIDS=()
running=0
for target in "${TARGETS[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$target" &
  PIDS[$target]=$!
  running=$((running + 1))
done

status=0
for target in "${TARGETS[@]}"; do
  WORK="$BASE/$target.work"
  if ! wait "${PIDS[$target]}"; then
    tail -n 60 "$WORK/fuzz.log"; echo "run-fuzz: $target found a fault"; status=1
    continue
  fi
  grep -E "^stat::number_of_executed_units" "$WORK/fuzz.log" | sed "s/^/$target: /" || true
  echo "run-fuzz: $target: no fault found in ${SECONDS_TO_RUN} s"
done
exit "$status"
