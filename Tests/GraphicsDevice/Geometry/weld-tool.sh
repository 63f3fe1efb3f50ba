#!/usr/bin/env bash
# vezod-weld over position files: a welded file against its expected output,
# and the files the welder must refuse (status 1 and a message, never a crash).
#   weld-tool.sh WELD SCRATCH
set -euo pipefail
WELD="$1" SCRATCH="$2"
mkdir -p "$SCRATCH"

# Two quads sharing an edge, written as four separate triangles with their own
# corners; -0 is the same corner as 0.
cat >"$SCRATCH/quads.txt" <<'POSITIONS'
# x y z
0 0 0
1 0 0
1 1 0
0 0 0
1 1 0
0 1 0
1 0 -0
2 0 0
2 1 0
1 0 0
2 1 0
1 1 0
t 0 1 2
t 3 4 5
t 6 7 8
t 9 10 11
POSITIONS
cat >"$SCRATCH/quads.expected" <<'EXPECTED'
positions 12 -> 6
remap 0 1 2 0 2 3 1 4 5 1 5 2
triangles 0 1 2 0 2 3 1 4 5 1 5 2
0 0 0
1 0 0
1 1 0
0 1 0
2 0 0
2 1 0
EXPECTED
"$WELD" "$SCRATCH/quads.txt" >"$SCRATCH/quads.out"
diff -u "$SCRATCH/quads.expected" "$SCRATCH/quads.out"

# Nothing to weld: status 0, the identity remap.
printf '0.5 0.25 1e-30\n-3 4 5\n' >"$SCRATCH/apart.txt"
"$WELD" "$SCRATCH/apart.txt" >"$SCRATCH/apart.out"
diff -u <(printf 'positions 2 -> 2\nremap 0 1\n0.5 0.25 1e-30\n-3 4 5\n') "$SCRATCH/apart.out"

refuse() {
  local name="$1" message="$2"
  local status=0
  "$WELD" "$SCRATCH/$name" >"$SCRATCH/$name.out" 2>&1 || status=$?
  if [ "$status" -ne 1 ]; then echo "$name: status $status, expected 1"; cat "$SCRATCH/$name.out"; exit 1; fi
  grep -qF -- "$message" "$SCRATCH/$name.out" || { echo "$name: no \"$message\""; cat "$SCRATCH/$name.out"; exit 1; }
}
printf '0 0 0\nnan 1 2\n0 0 0\n' >"$SCRATCH/nan.txt"
refuse nan.txt "position 1 is not a number"
printf '0 0 0\n0 0 0\n1 1 1\nt 0 1 3\n' >"$SCRATCH/beyond.txt"
refuse beyond.txt "triangle index 3 at 2 is not below the position count 3"
awk 'BEGIN { for (i = 0; i < 65537; ++i) print i % 7, 0, 0 }' >"$SCRATCH/many.txt"
refuse many.txt "65537 positions, more than 16-bit indices reach"
printf '0 0 0\n1 2\n' >"$SCRATCH/short.txt"
refuse short.txt "line 2:"
printf '0 0 0\nt 0 1 65536\n' >"$SCRATCH/wide.txt"
refuse wide.txt "line 2:"
printf '0 0 0\n1 2 3 4\n' >"$SCRATCH/long.txt"
refuse long.txt "line 2:"
printf '0 0 0\n1e999 0 0\n' >"$SCRATCH/range.txt"
refuse range.txt "line 2:"
refuse missing.txt "cannot open"
# A folder opens like a file but cannot be read as one.
mkdir -p "$SCRATCH/folder.txt"
refuse folder.txt "is a folder, not a position file"
# 65,536 positions are welded.
awk 'BEGIN { for (i = 0; i < 65536; ++i) print i % 7, 0, 0 }' >"$SCRATCH/most.txt"
"$WELD" "$SCRATCH/most.txt" >"$SCRATCH/most.out"
head -n 1 "$SCRATCH/most.out" | grep -qx 'positions 65536 -> 7' || { echo "65,536 positions were not welded"; head -c 300 "$SCRATCH/most.out"; exit 1; }
echo "ok"
