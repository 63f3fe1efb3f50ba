#!/usr/bin/env bash
# The archive command end to end: packs a folder in every block kind and metadata
# place, then lists, cats, extracts, reads through "archive:/" and converts, comparing
# every node with its source file.
#   archive-tool-test.sh VEZOD_ARCHIVE_EXECUTABLE
set -euo pipefail
TOOL="$1"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vezod-archive-tool-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

SRC="$WORK/src"
mkdir -p "$SRC/sub/deeper" "$SRC/empty"
seq 1 60000 > "$SRC/numbers.txt"
head -c 300000 /dev/urandom > "$SRC/sub/noise.bin"
printf 'tiny' > "$SRC/sub/deeper/tiny"
: > "$SRC/zero"

for kind in raw lz4 stream; do
  for metadata in first end; do
    ARCHIVE="$WORK/$kind-$metadata.vezodfs"
    "$TOOL" pack "$SRC" "$ARCHIVE" --kind "$kind" --metadata "$metadata" --chunk 65536 >/dev/null
    LISTING=$("$TOOL" list "$ARCHIVE")
    grep -q "sub/deeper/tiny" <<<"$LISTING"
    grep -q " empty/$" <<<"$LISTING"
    "$TOOL" cat "$ARCHIVE" numbers.txt | cmp - "$SRC/numbers.txt"
    "$TOOL" cat "$ARCHIVE" sub/noise.bin | cmp - "$SRC/sub/noise.bin"
    rm -rf "$WORK/out"
    "$TOOL" extract "$ARCHIVE" "$WORK/out"
    diff -r "$SRC" "$WORK/out"
    "$TOOL" mount-cat "$ARCHIVE" sub/deeper/tiny | cmp - "$SRC/sub/deeper/tiny"
    if ! "$TOOL" cat "$ARCHIVE" missing >/dev/null 2>&1; then :; else echo "cat of a missing node succeeded"; exit 1; fi
  done
done

"$TOOL" convert "$WORK/stream-end.vezodfs" "$WORK/converted.vezodfs" --kind lz4 --chunk 32768
"$TOOL" list "$WORK/converted.vezodfs" | grep -q "type 2"
"$TOOL" cat "$WORK/converted.vezodfs" sub/noise.bin | cmp - "$SRC/sub/noise.bin"
echo "archive tool: every kind packed and read back"
