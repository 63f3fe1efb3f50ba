#!/usr/bin/env bash
# imgkit over generated pictures and raw files: the tables it prints, a round
# trip through formats, scaling and DXT with the written PNG decoded here, and
# the inputs it must refuse (status 1 and a message, never a crash).
#   imgkit-tool.sh IMGKIT SCRATCH
set -euo pipefail
IMGKIT="$1" SCRATCH="$2"
mkdir -p "$SCRATCH"
cd "$SCRATCH"

"$IMGKIT" formats >formats.out
[ "$(grep -c '^ *[0-9]* kPixelFormat' formats.out)" -eq 24 ]
grep -q '^ 4 kPixelFormatRGB565 *0x90000010 0x0000f800 0x000007e0 0x0000001f 0x00000000' formats.out
grep -q '^20 kPixelFormatARGBFloat *0x30000080 0x00000002 0x00000004 0x00000008 0x00000001' formats.out

"$IMGKIT" sizes 13 13 >sizes13.out
grep -Eq '^ +49 RGB Compressed ASTC 5x5 block +144 ' sizes13.out
"$IMGKIT" sizes 256 256 >sizes256.out
grep -Eq '^ +4 RGBA 32 bit +262144 +349524$' sizes256.out
"$IMGKIT" sizes 3 3 >sizes3.out
grep -Eq '^ +21 Unsupported +18 ' sizes3.out
! grep -Eq '^ +(0|23|24|37) ' sizes256.out   # only valid formats

# Pixels of an RGBA PNG written by imgkit, top row first, as "r g b a" lines.
decode() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        assert (depth, colour) == (8, 6), (depth, colour)
    elif kind == b'IDAT':
        idat += body
    pos += 12 + length
raw, stride, prior, out = zlib.decompress(idat), width * 4, bytearray(width * 4), []
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 4] if i >= 4 else 0
        b, c = prior[i], prior[i - 4] if i >= 4 else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        predictor = [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else b if pb <= pc else c][kind]
        line[i] = (line[i] + predictor) & 255
    out.append(line)
    prior = line
print(width, height)
for line in out:
    for x in range(width):
        print(*line[x * 4:x * 4 + 4])
PY
}

# A raw RGB 24 picture of 3 x 2 (rows bottom first) through ARGB 4444 and back:
# the top row of the PNG is the raw file's second row, colours keep their top
# four bits widened (x 17), alpha is opaque.
printf '\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0\xff\x00\x11' >rgb.raw
"$IMGKIT" convert raw:3:2:3:rgb.raw rgb.png --through 2,5 >rgb.out
grep -q '^converted: 3x2 ARGB 16 bit (format 2)$' rgb.out
decode rgb.png >rgb.pixels
diff -u <(printf '3 2\n170 187 204 255\n221 238 255 255\n255 0 17 255\n17 34 51 255\n68 85 102 255\n119 136 153 255\n') rgb.pixels

# The whole chain on a generated picture: the PNG has the scaled size, and the
# DXT round trip reports its size and quality.
"$IMGKIT" convert pattern:64:48 chain.png --through 7,5,20,17,4 --scale 30 20 3 --srgb --dxt5 >chain.out
grep -q '^scaled with mode 3 in sRGB: 30x20$' chain.out
grep -Eq '^DXT5: 640 bytes, decoded PSNR [0-9.]+ dB$' chain.out
[ "$(decode chain.png | sed -n 1p)" = '30 20' ]
for mode in 0 1 2; do
  "$IMGKIT" convert chain.png mode$mode.png --scale 7 9 $mode >/dev/null
  [ "$(decode mode$mode.png | sed -n 1p)" = '7 9' ]
done
# DXT1 blocks read as raw input decode to opaque pixels.
head -c 8 /dev/zero >black.dxt
"$IMGKIT" convert raw:2:2:10:black.dxt black.png >/dev/null
diff -u <(printf '2 2\n0 0 0 255\n0 0 0 255\n0 0 0 255\n0 0 0 255\n') <(decode black.png)

refuse() {
  local message="$1"
  shift
  local status=0
  "$IMGKIT" "$@" >refused.out 2>refused.err || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF "$message" refused.err; then
    echo "imgkit $* gave status $status, expected 1 with: $message" >&2
    cat refused.err >&2
    exit 1
  fi
}
head -c 100 /dev/urandom >noise.png
refuse "noise.png" convert noise.png out.png
printf '\x89PNG\r\n\x1a\n' >truncated.png
refuse "truncated.png" convert truncated.png out.png
refuse "holds 18 bytes; 3x2 in format 4 takes 24" convert raw:3:2:4:rgb.raw out.png
refuse "is not an image the kit reads" convert raw:16385:1:4:rgb.raw out.png
refuse "is not an image the kit reads" convert raw:2:2:30:rgb.raw out.png
refuse "is not an image the kit reads" convert raw:-2:2:4:rgb.raw out.png
refuse "a pattern is pattern:WIDTH:HEIGHT" convert pattern:0:5 out.png
refuse "no conversion from format 4 to format 21" convert pattern:4:4 out.png --through 21
refuse "has no pixels to convert to" convert pattern:4:4 out.png --through 12
refuse "a scaled side must be 1 to 16384" convert pattern:4:4 out.png --scale 65536 1 2
refuse "the kit cannot scale format 17 with mode 2" convert pattern:5:3 out.png --through 17 --scale 2 2 2
refuse "the kit cannot scale format 7 with mode 3" convert pattern:4:4 out.png --through 7 --scale 2 2 3
refuse "the kit cannot scale format 17 with mode 3" convert pattern:5:3 out.png --through 17 --scale 5 3 3   # the resizer runs at any size
"$IMGKIT" convert pattern:5:3 same.png --through 17 --scale 5 3 2 >/dev/null   # the blitters copy the same size
status=0
"$IMGKIT" convert pattern:4:4 2>/dev/null || status=$?
[ "$status" -eq 2 ]
echo "imgkit: all checks passed"
