#!/usr/bin/env python3
"""Writes the avatar and controller-memory fixtures of the animation runtime
tests from the stored layouts' field lists alone (it shares no code with the
player):

  avatar-le.bin / avatar-be.bin
      "m_AvatarSize" then an AvatarConstant, little- and big-endian: a model
      skeleton of three nodes (the root, "Hips", "Hips/Spine", ids their path
      CRCs) with one axes record, its pose and default pose, the name ids of
      the three nodes, a human of two nodes mapped onto nodes 1 and 2 with
      both hands, one handle and one collider, root motion on node 0 with a
      one-node root-motion skeleton.

  avatar-300-bones-le.bin
      the same avatar whose "m_HumanBoneIndex" stores 300 entries (the 276
      past the 24 bones are 7).

  avatar-short-ids-le.bin
      the same avatar whose model skeleton stores 3 nodes but only 2 ids.

  controller-memory-le.bin
      "m_Size" then a ControllerMemory: one state machine memory with two
      motion-set weights, two layer weights, and a value array of three bools
      (one byte of padding after them), one int, one float, one position, no
      rotation and one scale.

Run it from this folder to rewrite them; the tests read them as they are."""
import struct
import zlib


class Out:
    def __init__(self, order):
        self.order = order
        self.data = bytearray()

    def i(self, *values):
        for v in values:
            self.data += struct.pack(self.order + "i", v)

    def u(self, *values):
        for v in values:
            self.data += struct.pack(self.order + "I", v)

    def f(self, *values):
        for v in values:
            self.data += struct.pack(self.order + "f", v)

    def b(self, *values):
        for v in values:
            self.data += struct.pack("B", v)

    def align(self):
        while len(self.data) % 4:
            self.data += b"\0"

    def xform(self, t, q=(0.0, 0.0, 0.0, 1.0), s=(1.0, 1.0, 1.0, 1.0)):
        self.f(*t)
        self.f(*q)
        self.f(*s)


def crc(text):
    return zlib.crc32(text.encode())


def skeleton(out, parents, ids, axes):
    out.i(len(parents))
    for parent, axis in parents:
        out.i(parent, axis)
    out.i(len(ids))
    out.u(*ids)
    out.i(len(axes))
    for length in axes:
        out.f(0, 0, 0, 1)  # pre
        out.f(0, 0, 0, 1)  # post
        out.f(1, 1, 1, 1)  # sign
        out.f(-1, -1, -1, -1)  # limit min
        out.f(1, 1, 1, 1)  # limit max
        out.f(length)
        out.u(2)


def pose(out, translations):
    out.i(len(translations))
    for t in translations:
        out.xform((t, 0.0, 0.0, 0.0))


def avatar(order, bone_count=24, ids=3):
    out = Out(order)
    # The model skeleton: root, Hips under it, Spine under Hips.
    skeleton(out, [(-1, -1), (0, 0), (1, -1)], [0, crc("Hips"), crc("Hips/Spine")][:ids], [0.75])
    pose(out, [0.0, 1.0, 2.0])  # m_AvatarSkeletonPose
    pose(out, [0.5, 1.5, 2.5])  # m_DefaultPose
    out.i(3)
    out.u(crc(""), crc("Hips"), crc("Spine"))
    # m_Human
    out.xform((0.0, 1.0, 0.0, 0.0))
    skeleton(out, [(-1, -1), (0, -1)], [crc("Hips"), crc("Hips/Spine")], [])
    pose(out, [3.0, 4.0])
    for side in range(2):  # both hands: 15 bone indices, the first one set
        out.i(15)
        out.i(*([side] + [-1] * 14))
    out.i(1)  # one handle
    out.xform((0.25, 0.0, 0.0, 0.0))
    out.u(1, 0xABCD)
    out.i(1)  # one collider
    out.xform((0.0, 0.0, 0.125, 0.0))
    out.u(2, 1, 0, 0)
    out.f(-10.0, 10.0, 20.0, 30.0)
    out.i(bone_count)
    out.i(*([0, -1, -1, -1, -1, -1, -1, 1] + [-1] * 16 + [7] * (bone_count - 24)))  # hips and spine
    out.i(24)
    out.f(*[1.0 / 24] * 24)
    out.i(24)
    out.i(*([0] + [-1] * 23))
    out.f(1.25, 0.1, 0.2, 0.3, 0.4, 0.06, 0.07, 0.08)  # scale, twists, stretches, spacing
    out.b(1, 1, 0)
    out.align()
    out.i(2)
    out.i(1, 2)  # human index
    out.i(3)
    out.i(-1, 0, 1)  # reverse index
    out.i(0)  # root-motion bone
    out.xform((0.0, 0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0))
    skeleton(out, [(-1, -1)], [0], [])  # root-motion skeleton
    pose(out, [0.0])
    out.i(1)
    out.i(0)
    out.align()
    return struct.pack(order + "I", len(out.data)) + bytes(out.data)


def controller_memory(order):
    out = Out(order)
    out.i(1)  # one state machine memory
    out.i(2)
    out.f(0.25, 0.75)  # motion-set weights
    out.u(3, 4, 5)  # current, next, exit
    out.i(7, -1)  # transition, source
    out.u(2)  # transition type
    out.f(*[float(k) / 8 for k in range(12)])
    out.b(0, 1, 0, 1, 1)
    out.align()
    out.i(2)
    out.f(1.0, 0.5)  # layer weights
    out.i(3)
    out.b(1, 0, 1)
    out.align()
    out.i(1)
    out.i(42)
    out.i(1)
    out.f(2.5)
    out.i(1)
    out.f(1, 2, 3, 0)
    out.i(0)
    out.i(1)
    out.f(2, 2, 2, 1)
    out.i(9)  # m_FirstEval
    out.b(1)  # m_InPlayback
    return struct.pack(order + "I", len(out.data)) + bytes(out.data)


if __name__ == "__main__":
    for name, data in (("avatar-le.bin", avatar("<")), ("avatar-be.bin", avatar(">")),
                       ("avatar-300-bones-le.bin", avatar("<", bone_count=300)),
                       ("avatar-short-ids-le.bin", avatar("<", ids=2)),
                       ("controller-memory-le.bin", controller_memory("<"))):
        with open(name, "wb") as f:
            f.write(data)
