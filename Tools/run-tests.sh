#!/usr/bin/env bash
# Installs what is missing, checks the layers of the includes (Tools/check-layers.py),
# configures, builds and runs every test; the normal build's objects get the same
# check of what each layer links to (Tools/check-layer-links.py).
# Test binaries that ask for it (SANITIZE in their folder's CMakeLists.txt) also
# run under AddressSanitizer + UndefinedBehaviorSanitizer or under
# ThreadSanitizer (both route every memory label to the system allocator), and
# every fuzzer runs for 10 s (less on a machine with few processors: the
# fuzzers keep to about a minute and a half, the engine's to half a minute,
# each at least 3 s). At the end come a table of the phases' wall and
# processor times and, as the last line, ctest's summary of the full suite.
#
# The work overlaps: the three builds configure at once; once the address build
# is built, the thread build, the fuzzers and the normal build compile at the
# lowest priority while the sanitized tests run, so they take only the
# processor time the tests leave (tests spend much of theirs waiting for the
# players and tools they start). Each phase's header says when it starts; the
# background builds' output is shown when one fails. Tools/README.md has the
# phase table of a two-processor run and how it grows with the code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh

JOBS=$(nproc)
# Tests run a few more at once than there are processors: many wait on their
# players, servers and sockets for part of their time (the normal tests kept
# two processors 80 % busy at -j2, and took 28 % less time at -j4). At most
# four more, and no more than a gigabyte of available memory each (a sanitized
# player takes about one).
memory_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
TEST_JOBS=$((JOBS + (JOBS < 4 ? JOBS : 4)))
[ "$TEST_JOBS" -gt "$memory_gb" ] && TEST_JOBS=$((memory_gb > JOBS ? memory_gb : JOBS))
# The compiler cache in the user's cache folder, which the run command and CI share.
source Tools/compiler-cache.sh
export MONO_DEBUG=no-gdb-backtrace SDL_AUDIODRIVER=dummy

phase() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
# Logs of the configure and build steps; a failed step's log is shown.
LOGS=build-logs
rm -rf "$LOGS"; mkdir -p "$LOGS"
show_failure() { tail -n 300 "$LOGS/$1.log"; echo "run-tests: $1 failed"; }

# timed <name> <command...>: runs the command and records its start, wall time
# and processor time (its own and its children's) in $LOGS/<name>.time. Starts
# count from the run's start, also in the background builds' shell (whose own
# SECONDS would count from its start).
export VEZOD_RUN_START=$(( $(date +%s) - SECONDS ))
timed() {
  local name="$1"; shift
  local start=$(( $(date +%s) - VEZOD_RUN_START )) status=0
  /usr/bin/time -f "%e %U %S" -o "$LOGS/$name.cpu" "$@" || status=$?
  echo "$start $(tail -n 1 "$LOGS/$name.cpu")" >"$LOGS/$name.time"
  return "$status"
}
# The table of every timed step, in the order they started.
phase_table() {
  echo "== Phases: wall and processor time (min:s); the processors' share is cpu / wall"
  printf '   %-24s %7s %7s %7s\n' phase start wall cpu
  for file in "$LOGS"/*.time; do
    [ -e "$file" ] || continue
    awk -v name="$(basename "$file" .time)" '{ print $1, name, $2, $3 + $4 }' "$file"
  done | sort -n | while read -r start name wall cpu; do
    printf '   %-24s %7s %7s %7s\n' "$name" "$(clock "$start")" "$(clock "$wall")" "$(clock "$cpu")"
  done
  printf '   %-24s %7s %7s\n' total "" "$(clock "$SECONDS")"
}
clock() { local s=${1%.*}; printf '%d:%02d' $((s / 60)) $((s % 60)); }

configure() { timed "configure-$1" cmake -G Ninja -S . -B "$1" "${@:2}" >"$LOGS/configure-$1.log" 2>&1 || { show_failure "configure-$1"; return 1; }; }
# Runs ctest quietly; prints everything when something fails, then why each
# test failed in a few lines (Tools/failure-digest.py) and the summary, else
# only its summary.
run_ctest() {
  local name="$1" log; shift
  log=$(mktemp)
  if ! timed "$name" ctest "$@" --output-on-failure >"$log" 2>&1; then
    cat "$log"; python3 Tools/failure-digest.py "$log"
    grep -E "tests passed|tests failed" "$log"; rm -f "$log"; return 1
  fi
  grep -E "tests passed|tests failed" "$log"; rm -f "$log"
}
sanitized_binaries() {
  ctest --test-dir "$1" -N -L Sanitized | sed -n 's/^ *Test *#[0-9]*: \([^.]*\).*/\1/p' | sort -u | tr '\n' ' '
}

# Background steps run one after another at the lowest processor and disk
# priority, so the tests in the foreground come first; each leaves its exit
# status beside its log, and wait_for waits for it.
background_step() {
  local name="$1"; shift
  local status=0
  timed "$name" nice -n 19 ionice -c 3 "$@" >"$LOGS/$name.log" 2>&1 || status=$?
  echo "$status" >"$LOGS/$name.status"
}
wait_for() {
  while [ ! -e "$LOGS/$1.status" ]; do sleep 1; done
  [ "$(cat "$LOGS/$1.status")" = 0 ] || { show_failure "$1"; return 1; }
}

# The layers of Runtime/ (Runtime/README.md): a fraction of a second, so an
# include that points up fails the run before anything builds.
phase "Layers"
timed layer-check /usr/bin/python3 Tools/check-layers.py || exit 1

phase "Configuring the address, thread and normal builds"
configure build-asan -DVEZOD_SANITIZE=address -DVEZOD_BUILD_BENCHMARKS=OFF & asan_configure=$!
configure build-tsan -DVEZOD_SANITIZE=thread -DVEZOD_BUILD_BENCHMARKS=OFF & tsan_configure=$!
configure build -DVEZOD_BUILD_BENCHMARKS=OFF & normal_configure=$!
wait "$asan_configure"; wait "$tsan_configure"; wait "$normal_configure"

phase "Under AddressSanitizer and UndefinedBehaviorSanitizer"
echo "   $(sanitized_binaries build-asan)"
timed address-build ninja -C build-asan -j"$JOBS" vezod-sanitized-tests >"$LOGS/address-build.log" 2>&1 || { show_failure address-build; exit 1; }

# Only now, so that the normal build takes the test objects the address build
# compiled from the cache rather than compiling them alongside it. In a process
# group of its own (job control), which a failure of the foreground ends. It
# stays in this session on purpose: where the kernel groups processes by
# session for scheduling, a session of its own would get half of the
# processors whatever its nice value, and the player tests' time limits would
# run out.
set -m
bash -c "$(declare -f timed background_step); LOGS=$LOGS
  background_step thread-build ninja -C build-tsan -j$JOBS vezod-sanitized-tests
  background_step fuzzer-build bash Tests/Serialization/Fuzz/run-fuzz.sh build-asan --build-only
  background_step normal-build ninja -C build -j$JOBS
  background_step engine-fuzzer-build bash Tests/Serialization/Fuzz/run-fuzz.sh build --build-only engine" &
builds=$!
set +m
trap 'kill -- -"$builds" 2>/dev/null || true' EXIT

run_ctest address-tests --test-dir build-asan -L Sanitized -j"$TEST_JOBS" --timeout 900

phase "Under ThreadSanitizer"
echo "   $(sanitized_binaries build-tsan)"
wait_for thread-build
run_ctest thread-tests --test-dir build-tsan -L Sanitized -j"$TEST_JOBS" --timeout 900

phase "Fuzzers, bounded"
wait_for fuzzer-build
timed fuzzers env VEZOD_FUZZ_WITHIN=90 bash Tests/Serialization/Fuzz/run-fuzz.sh build-asan 10

phase "Every test"
wait_for normal-build
# The layers of the built objects: a symbol a layer uses must be defined in it
# or below it (Tools/check-layer-links.py, a few seconds over the object files).
timed layer-links /usr/bin/python3 Tools/check-layer-links.py build || exit 1
status=0
timed normal-tests ctest --test-dir build -j"$TEST_JOBS" --output-on-failure --timeout 600 2>&1 | tee "$LOGS/normal-tests.log" || status=$?

# The fuzzers over the whole engine (class readers on the real object model,
# scripts calling in) exist in the normal build only.
phase "Engine fuzzers, bounded"
wait_for engine-fuzzer-build
wait "$builds"
trap - EXIT
timed engine-fuzzers env VEZOD_FUZZ_WITHIN=30 bash Tests/Serialization/Fuzz/run-fuzz.sh build 10 engine || status=$?
phase_table
[ "$status" = 0 ] || python3 Tools/failure-digest.py "$LOGS/normal-tests.log"
# ctest's summary of the full suite stays the last line.
grep -E "tests passed|tests failed" "$LOGS/normal-tests.log" | tail -n 1
exit "$status"
