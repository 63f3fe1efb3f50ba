#!/usr/bin/env python3
"""Writes the mesh byte fixtures from the stored-form tables alone.

Independent of the player's writer: every field is laid out here by hand, in
file order, with the alignment rules of the stored form. Run it to refresh the
.bin files next to it:  python3 write_mesh_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Out:
    def __init__(self, endian):
        self.e = endian
        self.b = bytearray()

    def u32(self, v):
        self.b += struct.pack(self.e + "I", v & 0xFFFFFFFF)

    def i32(self, v):
        self.b += struct.pack(self.e + "i", v)

    def f32(self, v):
        self.b += struct.pack(self.e + "f", v)

    def u8(self, v):
        self.b += bytes([v])

    def raw(self, data):
        self.b += data

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def string(self, s):
        data = s.encode()
        self.u32(len(data))
        self.raw(data)
        self.align()


def vertex_block(endian, streams, count):
    """streams: list of (stream index, [(fmt char, values per vertex list)])."""
    block = bytearray()
    for channels in streams:
        if not channels:
            continue
        while len(block) % 16:
            block.append(0)
        for v in range(count):
            for kind, values in channels:
                for x in values[v]:
                    if kind == "f":
                        block += struct.pack(endian + "f", x)
                    elif kind == "B":
                        block.append(x)
                    elif kind == "h":
                        block += struct.pack(endian + "e", x)
    return bytes(block)


def f32(x):
    """Rounds to single precision, so each step below is a float operation."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits_to_bytes(items, bits):
    stream = 0
    for i, q in enumerate(items):
        stream |= (q & ((1 << bits) - 1)) << (i * bits)
    return stream.to_bytes((len(items) * bits + 7) // 8, "little")


def pack_floats(values, bits):
    """(num items, range, start, bit size, data) of floats quantised in bits."""
    smallest, largest = min(values), max(values)
    rng = f32(largest - smallest)
    bit_size = 0 if smallest == largest else min(bits, 32)
    if bit_size == 0:
        return len(values), rng, smallest, 0, bytes((len(values) * bit_size + 7) // 8)
    scale = f32(1.0 / rng)
    steps = f32(float((1 << bit_size) - 1))
    items = []
    for v in values:
        x = min(max(f32(f32(v - smallest) * scale), 0.0), 1.0)
        items.append(int(f32(f32(steps * x) + 0.5)))
    return len(values), rng, smallest, bit_size, bits_to_bytes(items, bit_size)


def pack_ints(values):
    bits = max(values).bit_length() if values else 0
    return len(values), bits, bits_to_bytes(values, bits) if bits else b""


def empty_compressed(o):
    def float_vec():
        o.u32(0); o.f32(0.0); o.f32(0.0); o.u32(0); o.align(); o.u8(0); o.align()

    def int_vec():
        o.u32(0); o.u32(0); o.align(); o.u8(0); o.align()

    # m_Vertices, m_UV, m_Normals, m_Tangents, m_Weights, m_NormalSigns,
    # m_TangentSigns, m_FloatColors, m_BoneIndices, m_Triangles, m_UVInfo
    float_vec(); float_vec(); float_vec(); float_vec()
    int_vec(); int_vec(); int_vec()
    float_vec()
    int_vec(); int_vec()
    o.u32(0)


def mesh(endian, name, submeshes, indices, skin, mask, vertex_count, entries, block, bind_poses=(), compression=0,
         index_bytes=None):
    o = Out(endian)
    o.string(name)
    o.u32(len(submeshes))
    for first_byte, index_count, topology, first_vertex, sub_vertex_count in submeshes:
        o.u32(first_byte); o.u32(index_count); o.i32(topology); o.u32(first_vertex); o.u32(sub_vertex_count)
        for _ in range(6):
            o.f32(0.0)
    # m_Shapes: vertices, shapes, channels, full weights (all empty)
    o.u32(0); o.u32(0); o.u32(0); o.u32(0)
    o.u32(len(bind_poses))
    for rows in bind_poses:          # written row by row: e00 e01 e02 e03 e10 ...
        for row in rows:
            for x in row:
                o.f32(x)
    o.u32(0)                          # m_BoneNameHashes
    o.u32(0)                          # m_RootBoneNameHash
    o.u8(compression); o.u8(1); o.u8(0); o.u8(0); o.align()
    if index_bytes is None:
        index_bytes = b"".join(struct.pack(endian + "H", i) for i in indices)
    o.u32(len(index_bytes)); o.raw(index_bytes); o.align()
    o.u32(len(skin))
    for weights, bones in skin:
        for w in weights:
            o.f32(w)
        for b in bones:
            o.i32(b)
    # m_VertexData
    o.u32(mask); o.u32(vertex_count)
    o.u32(len(entries))
    for stream, offset, fmt, dim in entries:
        o.u8(stream); o.u8(offset); o.u8(fmt); o.u8(dim)
    o.u32(len(block)); o.raw(block); o.align()
    o.align()
    empty_compressed(o)
    for x in (0.5, 0.5, 0.0, 0.5, 0.5, 0.0):   # m_LocalAABB centre, extent
        o.f32(x)
    o.i32(0)                                   # m_MeshUsageFlags
    o.u32(0); o.align(); o.u32(0); o.align()   # baked collision bytes
    return bytes(o.b)


def compressed_skin():
    """Level 1: three positions in 20 bits, the triangle 0 1 2, and the weights
    1; 0.5, 0.5; four of 0.25 in 31sts: 31 | 15 16 | 7 7 7 (bone 3 implied 10)."""
    o = Out("<")
    o.string("compressed")
    o.u32(1)
    o.u32(0); o.u32(3); o.i32(0); o.u32(0); o.u32(3)
    for _ in range(6):
        o.f32(0.0)
    o.u32(0); o.u32(0); o.u32(0); o.u32(0)
    o.u32(0); o.u32(0); o.u32(0)
    o.u8(1); o.u8(1); o.u8(0); o.u8(0); o.align()
    o.u32(0); o.align()                       # no index bytes
    o.u32(0)                                  # no weights
    o.u32(0); o.u32(0); o.u32(8)              # empty vertex data: 8 zero entries
    for _ in range(8):
        o.u32(0)
    o.u32(0); o.align()
    o.align()

    def float_vec(packed):
        count, rng, start, bits, data = packed
        o.u32(count); o.f32(rng); o.f32(start); o.u32(len(data)); o.raw(data); o.align(); o.u8(bits); o.align()

    def int_vec(packed):
        count, bits, data = packed
        o.u32(count); o.u32(len(data)); o.raw(data); o.align(); o.u8(bits); o.align()

    empty_float = (0, 0.0, 0.0, 0, b"")
    empty_int = (0, 0, b"")
    float_vec(pack_floats([0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0], 20))  # m_Vertices
    float_vec(empty_float)                                                     # m_UV
    float_vec(empty_float)                                                     # m_Normals
    float_vec(empty_float)                                                     # m_Tangents
    int_vec(pack_ints([31, 15, 16, 7, 7, 7]))                                  # m_Weights
    int_vec(empty_int)                                                         # m_NormalSigns
    int_vec(empty_int)                                                         # m_TangentSigns
    float_vec(empty_float)                                                     # m_FloatColors
    int_vec(pack_ints([0, 0, 1, 0, 1, 2, 3]))                                  # m_BoneIndices
    int_vec(pack_ints([0, 1, 2]))                                              # m_Triangles
    o.u32(0)                                                                   # m_UVInfo
    for x in (0.5, 0.5, 0.0, 0.5, 0.5, 0.0):
        o.f32(x)
    o.i32(0)
    o.u32(0); o.align(); o.u32(0); o.align()
    return bytes(o.b)


def two_stream(endian, offsets_right=True):
    # Stream 0: Vertex, Normal (Float x 3) and Tangent (Float x 4), stride 40;
    # stream 1: Color (Color x 4) and TexCoord0 (Float x 2), stride 12.
    positions = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)]
    normals = [(0.0, 0.0, 1.0)] * 3
    tangents = [(1.0, 0.0, 0.0, -1.0)] * 3
    colors = [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 64)]
    uvs = [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)]
    block = vertex_block(endian, [[("f", positions), ("f", normals), ("f", tangents)], [("B", colors), ("f", uvs)]], 3)
    assert len(block) == 164, len(block)
    off = (lambda right, wrong: right if offsets_right else wrong)
    entries = [(0, off(0, 9), 0, 3), (0, off(12, 1), 0, 3), (1, off(0, 7), 2, 4), (1, off(4, 3), 0, 2),
               (0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0), (0, off(24, 2), 0, 4)]
    translation = [(1.0, 0.0, 0.0, 1.0), (0.0, 1.0, 0.0, 2.0), (0.0, 0.0, 1.0, 3.0), (0.0, 0.0, 0.0, 1.0)]
    skin = [((1.0, 0.0, 0.0, 0.0), (0, 0, 0, 0)), ((0.5, 0.5, 0.0, 0.0), (0, 1, 0, 0)), ((0.25, 0.25, 0.25, 0.25), (0, 1, 2, 3))]
    return mesh(endian, "two streams", [(0, 3, 0, 0, 3)], [0, 1, 2], skin, 0x8F, 3, entries, block, [translation])


def channelless():
    # No entries: mask 0x3F of the old form (bit 5 the tangent), 4 vertices of
    # the default formats in stream 0, stride 60.
    count = 4
    block = bytes(range(60)) * count
    return mesh("<", "channel-less", [(0, 3, 0, 0, 3)], [0, 1, 3], [], 0x3F, count, [], block)


def six_channels():
    # Vertex (Float x 3), Color (Color format, stored dimension 1), and the
    # sixth entry: the tangent (Float x 4).
    count = 2
    entries = [(0, 0, 0, 3), (0, 0, 0, 0), (0, 12, 2, 1), (0, 0, 0, 0), (0, 0, 0, 0), (0, 16, 0, 4)]
    block = bytes(32 * count)
    return mesh("<", "six channels", [(0, 0, 0, 0, 0)], [], [], 0x85, count, entries, block)


def three_entries():
    entries = [(0, 0, 0, 3), (0, 12, 0, 3), (0, 24, 2, 4)]
    return mesh("<", "three entries", [(0, 0, 0, 0, 0)], [], [], 0x07, 1, entries, bytes(28))


def pack_quats(quats):
    """32 bits each: 3 flag bits (dropped index, sign), then the other three
    components in 9 bits (the one after the dropped one) or 10 bits."""
    stream, position = 0, 0
    for q in quats:
        dropped = 0
        for c in range(1, 4):
            if abs(q[c]) > abs(q[dropped]):
                dropped = c
        fields = [(dropped | (4 if q[dropped] < 0 else 0), 3)]
        for c in range(4):
            if c == dropped:
                continue
            bits = 9 if c == (dropped + 1) % 4 else 10
            t = min(max(f32(f32(q[c] + 1.0) * 0.5), 0.0), 1.0)
            fields.append((int(f32(float((1 << bits) - 1) * t)), bits))
        for value, bits in fields:
            stream |= value << position
            position += bits
    return len(quats), stream.to_bytes(4 * len(quats), "little")


def compressed_curve(endian):
    """Keys at 0, 0.5 and 1 s (hundredths 0, 50, 50 in 6 bits), the identity
    (FB F7 DF 7F), (0.5, -0.5, 0.5, 0.5) and (0, 0, 0, -1), in-slopes then
    out-slopes (the last key's out-slope differs), wrap rules 1 and 0."""
    o = Out(endian)
    o.string("Root/Arm")
    count, bits, data = pack_ints([0, 50, 50])
    o.u32(count); o.u32(len(data)); o.raw(data); o.align(); o.u8(bits); o.align()
    count, data = pack_quats([(0.0, 0.0, 0.0, 1.0), (0.5, -0.5, 0.5, 0.5), (0.0, 0.0, 0.0, -1.0)])
    o.u32(count); o.u32(len(data)); o.raw(data); o.align()
    in_slopes = [(0.0, 0.0, 0.0, 0.0), (1.0, 0.0, -1.0, 0.0), (0.0, 0.5, 0.0, -0.5)]
    out_slopes = [(0.0, 0.0, 0.0, 0.0), (1.0, 0.0, -1.0, 0.0), (0.0, 0.0, 0.0, 1.0)]
    values = [x for s in in_slopes + out_slopes for x in s]
    count, rng, start, bits, data = pack_floats(values, 6)
    o.u32(count); o.f32(rng); o.f32(start); o.u32(len(data)); o.raw(data); o.align(); o.u8(bits); o.align()
    o.i32(1); o.i32(0)
    return bytes(o.b)


def main():
    fixtures = {
        "compressed-curve.bin": compressed_curve("<"),
        "compressed-curve-swapped.bin": compressed_curve(">"),
        "two-streams.bin": two_stream("<"),
        "two-streams-wrong-offsets.bin": two_stream("<", offsets_right=False),
        "two-streams-swapped.bin": two_stream(">"),
        "channelless.bin": channelless(),
        "six-channels.bin": six_channels(),
        "three-entries.bin": three_entries(),
        "compressed-skin.bin": compressed_skin(),
    }
    for name, data in fixtures.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
