#!/usr/bin/env bash
# Runs one build step and appends its processor and wall time to a file:
#   time-build-step.sh <file> <output> -- <command...>
# as a line "<user s> <system s> <wall s> <output>", which
# Tools/build-times.py --cpu sums by kind. A build folder configured with
# -DVEZOD_STEP_TIMES=<file> runs every compile, link and custom command
# through it. The step's exit status is the command's.
set -euo pipefail
file="$1"
output="$2"
shift 2
[ "${1:-}" = "--" ] && shift
# GNU time fails the step when it cannot open its file.
mkdir -p "$(dirname "$file")"
exec /usr/bin/time -a -o "$file" -f "%U %S %e $output" "$@"
