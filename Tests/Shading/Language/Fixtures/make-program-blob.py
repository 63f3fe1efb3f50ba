#!/usr/bin/env python3
# Writes Program.blob: a compiled GPU program blob with two keywords, code, two
# channel bindings, the sub-program's own parameters, one constant buffer and a
# resource of every kind (little-endian, magic 0x0C02B50A).
import struct
import sys


def word(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def text(value):
    data = value.encode("utf-8")
    return word(len(data)) + data


def parameter(name, kind, rows, columns, matrix, index):
    return text(name) + word(kind) + word(rows) + word(columns) + word(1 if matrix else 0) + word(0) + word(index)


def resource(name, kind, index, extra):
    return text(name) + word(kind) + word(index) + word(extra)


blob = word(0x0C02B50A) + word(0) * 4
blob += word(2) + text("DIRECTIONAL") + text("SHADOWS_SCREEN")
blob += text("#version 150\nvoid main() {}\n")
blob += word(0x1)                                   # used channels
blob += word(2) + word(0) + word(0) + word(3) + word(4)
blob += word(2)                                     # parameter groups
blob += text("$Globals") + word(0) + word(2)
blob += parameter("_Color", 0, 1, 4, False, 0) + parameter("_Object2World", 0, 4, 4, True, 1)
blob += text("PerDraw") + word(52) + word(1)
blob += parameter("_Params", 1, 1, 2, False, 16)
blob += word(4)                                     # resources
blob += resource("_MainTex", 0, 0, 0x00000102)       # 2D, sampler 1
blob += resource("_Cube", 0, 1, 0xFFFFFF04)          # cube, no sampler
blob += resource("PerDraw", 1, 2, 0)
blob += resource("_Lights", 2, 3, 0)
with open(sys.argv[1] if len(sys.argv) > 1 else "Program.blob", "wb") as out:
    out.write(blob)
