#!/usr/bin/env bash
# Links an engine fuzzer with clang:
#   vezod-fuzz-link.sh <clang++> <sanitizer flags...> -- <project compiler> <its link arguments...>
# The project's compiler is dropped, and so are its options that clang does
# not know; libFuzzer's main comes in with -fsanitize=fuzzer.
set -euo pipefail
clang="$1"
shift
sanitizers=()
while [ "$1" != "--" ]; do
  sanitizers+=("$1")
  shift
done
shift 2
args=()
for arg in "$@"; do
  case "$arg" in
    -fcheck-new | -fmacro-prefix-map=*) ;;
    *) args+=("$arg") ;;
  esac
done
exec "$clang" -fsanitize=fuzzer "${sanitizers[@]}" "${args[@]}"
