"""SpookyHash V2, 128-bit, written from the published algorithm: the collector's
own computation of the data block ids, independent of the player's C++."""

MASK = (1 << 64) - 1
SC_CONST = 0xDEADBEEFDEADBEEF


def _rot(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


def _words(data):
    return [int.from_bytes(data[i:i + 8], "little") for i in range(0, len(data), 8)]


def _short_mix(h):
    h0, h1, h2, h3 = h
    for r in ((50, 52, 30, 41), (54, 48, 38, 37), (62, 34, 5, 36)):
        h2 = _rot(h2, r[0]); h2 = (h2 + h3) & MASK; h0 ^= h2
        h3 = _rot(h3, r[1]); h3 = (h3 + h0) & MASK; h1 ^= h3
        h0 = _rot(h0, r[2]); h0 = (h0 + h1) & MASK; h2 ^= h0
        h1 = _rot(h1, r[3]); h1 = (h1 + h2) & MASK; h3 ^= h1
    return [h0, h1, h2, h3]


def _short_end(h):
    h0, h1, h2, h3 = h
    for r in ((15, 52, 26, 51), (28, 9, 47, 54), (32, 25, 63, None)):
        h3 ^= h2; h2 = _rot(h2, r[0]); h3 = (h3 + h2) & MASK
        h0 ^= h3; h3 = _rot(h3, r[1]); h0 = (h0 + h3) & MASK
        h1 ^= h0; h0 = _rot(h0, r[2]); h1 = (h1 + h0) & MASK
        if r[3] is not None:
            h2 ^= h1; h1 = _rot(h1, r[3]); h2 = (h2 + h1) & MASK
    return [h0, h1, h2, h3]


def _short(data, seed1, seed2):
    length = len(data)
    h = [seed1, seed2, SC_CONST, SC_CONST]
    pos = 0
    if length > 15:
        while length - pos >= 32:
            w = _words(data[pos:pos + 32])
            h[2] = (h[2] + w[0]) & MASK
            h[3] = (h[3] + w[1]) & MASK
            h = _short_mix(h)
            h[0] = (h[0] + w[2]) & MASK
            h[1] = (h[1] + w[3]) & MASK
            pos += 32
        if length - pos >= 16:
            w = _words(data[pos:pos + 16])
            h[2] = (h[2] + w[0]) & MASK
            h[3] = (h[3] + w[1]) & MASK
            h = _short_mix(h)
            pos += 16
    rest = data[pos:]
    h[3] = (h[3] + ((length << 56) & MASK)) & MASK
    if len(rest) >= 8:
        h[2] = (h[2] + int.from_bytes(rest[:8], "little")) & MASK
        h[3] = (h[3] + int.from_bytes(rest[8:], "little")) & MASK
    elif len(rest) > 0:
        h[2] = (h[2] + int.from_bytes(rest, "little")) & MASK
    else:
        h[2] = (h[2] + SC_CONST) & MASK
        h[3] = (h[3] + SC_CONST) & MASK
    h = _short_end(h)
    return h[0], h[1]


_MIX = ((11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46))
_END = ((44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54))


def _mix(w, s):
    for i in range(12):
        s[i] = (s[i] + w[i]) & MASK
        s[(i + 2) % 12] ^= s[(i + 10) % 12]
        s[(i + 11) % 12] ^= s[i]
        s[i] = _rot(s[i], _MIX[i])
        s[(i + 11) % 12] = (s[(i + 11) % 12] + s[(i + 1) % 12]) & MASK


def _end_partial(h):
    for i in range(12):
        h[(i + 11) % 12] = (h[(i + 11) % 12] + h[(i + 1) % 12]) & MASK
        h[(i + 2) % 12] ^= h[(i + 11) % 12]
        h[(i + 1) % 12] = _rot(h[(i + 1) % 12], _END[i])


def hash128(data, seed1=0, seed2=0):
    if len(data) < 192:
        return _short(data, seed1, seed2)
    h = [seed1, seed2, SC_CONST] * 4
    blocks = len(data) // 96
    for b in range(blocks):
        _mix(_words(data[b * 96:(b + 1) * 96]), h)
    rest = data[blocks * 96:]
    last = bytearray(rest) + bytearray(96 - len(rest))
    last[95] = len(rest)
    w = _words(bytes(last))
    for i in range(12):
        h[i] = (h[i] + w[i]) & MASK
    for _ in range(3):
        _end_partial(h)
    return h[0], h[1]


def hash128_text(data, seed1=0, seed2=0):
    """The 32 lower-case hex digits: each 64-bit half's bytes from least to most
    significant, the first half first."""
    h1, h2 = hash128(data, seed1, seed2)
    return h1.to_bytes(8, "little").hex() + h2.to_bytes(8, "little").hex()
