#!/usr/bin/env bash
# The data-folder builder writes the global managers of a mainData from its
# command line (the settings managers and every other one the player loads)
# and the printer reads the settings back through the player's reader.
#   build-and-print.sh BUILDER PRINTER SCRATCH
set -euo pipefail
BUILDER="$1" PRINTER="$2" SCRATCH="$3"
mkdir -p "$SCRATCH"
OUT="$SCRATCH/mainData"
"$BUILDER" --scene Assets/Menu.vezod --scene Assets/Levels/Forest.vezod --plugin NativeAudio \
  --company "Vezod Labs" --product "Sky Garden" --screen 1280x720 --windowed --no-resolution-dialog --quality 2 \
  --big-endian --check "$OUT" >/dev/null
TEXT=$("$PRINTER" "$OUT")
fail() { echo "missing: $1"; echo "$TEXT"; exit 1; }
for expected in \
  'format version 15, big-endian, ' \
  'company "Vezod Labs", product "Sky Garden"' \
  'default screen 1280x720, full screen no, native resolution yes, resolution dialog 0' \
  'InputManager: 18 axes' \
  '1 "Assets/Levels/Forest.vezod" name "Forest" file level0' \
  '"NativeAudio"' \
  'current 2 of 6'; do
  grep -qF -- "$expected" <<<"$TEXT" || fail "$expected"
done
# A file that is not a serialized file is refused with status 1.
echo "not a serialized file" >"$SCRATCH/bad"
if "$PRINTER" "$SCRATCH/bad" 2>/dev/null; then echo "the printer accepted a bad file"; exit 1; fi
echo "ok"
