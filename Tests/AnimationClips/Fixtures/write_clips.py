#!/usr/bin/env python3
"""Writes clips of the older stored layouts (versions 4 and 5) and an empty
clip of the current one from the field tables alone (it shares no code with
the player), little-endian:

  clip-v4-le.bin / clip-v5-le.bin
      "m_Name", "m_FloatCurves" (each: "curve" = "m_Curve" keys of time,
      value, in- and out-slope, "m_PreInfinity", "m_PostInfinity"; then
      "attribute", "path", "classID") and "m_AnimationType". Three float
      curves: the Animator's "MotionT.y" and "MotionQ.w" (at "Hips") and a
      MeshRenderer's "MotionT.x"; version 4 stores animation type 1 (legacy),
      version 5 type 2.

  clip-empty-le.bin
      the current layout (version 6) of a legacy clip named "Empty" with no
      curves and no events: its flags, six empty curve lists, the sample rate
      60, wrap mode 0, zero bounds, the stored size 0 and the default muscle
      constant (the muscle-clip fixtures' writer), no bindings, no events.

Strings are a length and their bytes, padded to four bytes. Run it from this
folder to rewrite them; the tests read them as they are."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "AnimationRuntime", "Fixtures"))
import write_muscle_clip  # noqa: E402

ANIMATOR = 95
MESH_RENDERER = 23

CURVES = [
    ("MotionT.y", "", ANIMATOR, [(0.0, 1.0, 2.0, 2.0), (1.0, 3.0, 2.0, 2.0)]),
    ("MotionQ.w", "Hips", ANIMATOR, [(0.0, 1.0, 0.0, 0.0)]),
    ("MotionT.x", "Body", MESH_RENDERER, [(0.5, -4.0, 0.0, 0.0)]),
]


def writer(out):
    def align():
        while len(out) % 4:
            out.append(0)

    def string(text):
        data = text.encode("utf-8")
        out.extend(struct.pack("<i", len(data)))
        out.extend(data)
        align()

    return align, string


def clip(animation_type):
    out = bytearray()
    align, string = writer(out)
    string("Old")
    out.extend(struct.pack("<i", len(CURVES)))
    for attribute, path, class_id, keys in CURVES:
        out.extend(struct.pack("<i", len(keys)))
        for key in keys:
            out.extend(struct.pack("<4f", *key))
        out.extend(struct.pack("<ii", 2, 2))   # pre- and post-infinity: clamp
        string(attribute)
        string(path)
        out.extend(struct.pack("<i", class_id))
    out.extend(struct.pack("<i", animation_type))
    return bytes(out)


def empty_clip():
    out = bytearray()
    align, string = writer(out)
    string("Empty")
    out.extend(bytes([1, 0, 1]))                # m_Legacy, m_Compressed, m_UseHighQualityCurve
    align()
    out.extend(struct.pack("<6i", 0, 0, 0, 0, 0, 0))  # rotation, packed, position, scale, float, object curves
    out.extend(struct.pack("<fi", 60.0, 0))     # m_SampleRate, m_WrapMode
    out.extend(struct.pack("<6f", 0, 0, 0, 0, 0, 0))  # m_Bounds: centre, extent
    out.extend(write_muscle_clip.stream("<", [], empty=True))
    out.extend(struct.pack("<iii", 0, 0, 0))   # bindings, object mapping, events
    return bytes(out)


if __name__ == "__main__":
    for version, animation_type in ((4, 1), (5, 2)):
        with open("clip-v%d-le.bin" % version, "wb") as handle:
            handle.write(clip(animation_type))
    with open("clip-empty-le.bin", "wb") as handle:
        handle.write(empty_clip())
