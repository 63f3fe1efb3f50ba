#!/usr/bin/env python3
"""Writes the muscle-clip fixtures of the animation runtime tests from the
stored layout's field tables alone (it shares no code with the player):

  muscle-clip-le.bin / muscle-clip-be.bin
      "m_MuscleClipSize" then a ClipMuscleConstant, little- and big-endian:
      a streamed part of one curve whose key stream has the four groups of a
      curve starting at time 0 and holding its last value from time 1 on (23
      words), a dense part of 2 curves and 3 frames, 4 constant curves, two
      value descriptors, 7 value deltas, two muscle indices and three flags.

  muscle-clip-values-le.bin
      the same constant, little-endian, whose value list names all 7 curves:
      three floats (one per curve of the streamed and the dense part), then a
      rotation (four values, the constant part) whose type is the CRC-32 of
      "QuaternionX", as data that stored no bindings would need them.

Run it from this folder to rewrite them; the tests read them as they are."""
import struct
import zlib

LOWEST = -3.4028234663852886e38
INF = float("inf")


# The value list of the main fixtures: two descriptors that name nothing the
# clip binds by itself.
TWO_VALUES = [(0x11111111, 0x22222222, 1, 0), (0x33333333, 0x44444444, 7, 2)]
# m_ID, m_TypeID, m_Type, m_Index of every value: floats name their
# attribute by ID; the rotation's ID is its path, and it spans four values.
ROTATION = zlib.crc32(b"QuaternionX")
SEVEN_VALUES = [(0x0A0A0A0A, 0x0B0B0B0B, 1, 0), (0x0C0C0C0C, 0x0B0B0B0B, 1, 1), (0x0D0D0D0D, 0x0B0B0B0B, 1, 2),
                (0x5EED5EED, ROTATION, 4, 3), (0x5EED5EED, ROTATION, 4, 4), (0x5EED5EED, ROTATION, 4, 5),
                (0x5EED5EED, ROTATION, 4, 6)]


def stream(order, values=TWO_VALUES, empty=False):
    """The fixture's constant; empty: the default constant a clip without
    animation data stores (no curves, identity transforms, stop time 1, no
    muscle indices, only "m_KeepOriginalPositionY" set, stored size 0)."""
    e = empty
    out = bytearray()

    def f(*values):
        for v in values:
            out.extend(struct.pack(order + "f", v))

    def i(*values):
        for v in values:
            out.extend(struct.pack(order + "i", v))

    def u(*values):
        for v in values:
            out.extend(struct.pack(order + "I", v))

    def xform(t=(0, 0, 0, 0), q=(0, 0, 0, 1), s=(1, 1, 1, 1)):
        f(*t, *q, *s)

    # The stored byte size: the writer of the asset knows it; the readers
    # only reserve it.
    u(0)
    start = len(out)
    # m_DeltaPose
    xform(t=(0, 0, 0, 0) if e else (1, 2, 3, 0))  # m_RootX
    f(0, 0, 0, 0)                             # m_LookAtPosition
    f(0, 0, 0, 0)                             # m_LookAtWeight
    u(4)                                      # m_GoalArray
    for goal in range(4):
        xform()
        f(0.5 if goal == 2 and not e else 0.0, 0.0)  # m_WeightT, m_WeightR
        f(0, 0, 0, 0)                         # m_HintT
        f(0.0)                                # m_HintWeightT
    for hand in range(2):                     # m_LeftHandPose, m_RightHandPose
        xform()
        u(20)
        f(*[0.25 if (hand, d) == (1, 19) and not e else 0.0 for d in range(20)])
        f(0, 0, 0, 0)
    u(52)
    f(*[0.0 if e else float(m) / 100.0 for m in range(52)])  # m_DoFArray
    u(7)
    for k in range(7):
        f(0.0 if e else float(k), 0, 0, 0)     # m_TDoFArray
    xform(t=(0, 0, 0, 0) if e else (0, 0, 5, 0))  # m_StartX
    xform()                                    # m_LeftFootStartX
    xform()                                    # m_RightFootStartX
    f(*((0, 0, 0, 0) if e else (0.5, 0, 2.0, 0)))  # m_AverageSpeed
    # m_Clip -> Clip
    words = []

    def group(time, keys):
        words.append(("f", time))
        words.append(("I", len(keys)))
        for curve, c in keys:
            words.append(("I", curve))
            words.extend(("f", x) for x in c)

    if not e:
        group(LOWEST, [(0, (0, 0, 0, 1.5))])
        group(0.0, [(0, (0, 0, 2.0, 1.5))])
        group(1.0, [(0, (0, 0, 0, 3.5))])
        group(INF, [])
        assert len(words) == 23
    u(len(words))
    for kind, value in words:
        out.extend(struct.pack(order + kind, value))
    u(0 if e else 1)                           # curveCount
    i(0 if e else 3)                           # m_FrameCount
    u(0 if e else 2)                           # m_CurveCount
    f(*((0.0, 0.0) if e else (30.0, 0.0)))     # m_SampleRate, m_BeginTime
    samples = [] if e else [0, 10, 1, 11, 2, 12]  # frame-major
    u(len(samples))
    f(*samples)
    constants = [] if e else [7, 8, 9, 10]
    u(len(constants))
    f(*constants)
    u(len(values))                             # m_Binding's m_ValueArray
    for value in values:
        u(*value)
    f(*((0.0, 1.0, 0.0, 0.0, 0.0, 0.0) if e else (0.0, 2.0, 0.0, 0.0, 0.0, 0.25)))  # start .. angular speed
    u(155)
    i(*[-1 if e else 0 if m == 0 else 5 if m == 50 else -1 for m in range(155)])
    deltas = 0 if e else 7
    u(deltas)
    for c in range(deltas):
        f(float(c), float(c) + 0.5)
    # m_Mirror, m_LoopTime, m_LoopBlend, .._Orientation, .._PositionY,
    # .._PositionXZ, m_KeepOriginalOrientation, ..PositionY, ..PositionXZ,
    # m_HeightFromFeet
    out.extend(bytes([0, 0, 0, 0, 0, 0, 0, 1, 0, 0] if e else [1, 1, 0, 0, 0, 0, 0, 0, 0, 1]))
    while len(out) % 4:
        out.append(0)
    struct.pack_into(order + "I", out, 0, 0 if e else len(out) - start)
    return bytes(out)


if __name__ == "__main__":
    for name, order in (("le", "<"), ("be", ">")):
        with open("muscle-clip-%s.bin" % name, "wb") as handle:
            handle.write(stream(order))
    with open("muscle-clip-values-le.bin", "wb") as handle:
        handle.write(stream("<", SEVEN_VALUES))
