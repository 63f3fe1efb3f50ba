#include "Runtime/Core/Misc/CRC32.h"

#include <cstring>

namespace
{
// Eight tables: table 0 is the classic byte-at-a-time table; table k advances a byte
// through k further zero bytes, so eight input bytes fold in one step ("slicing by
// 8") with results identical to the byte-wise loop.
//
// One slicing chain is limited by its own dependency: each step needs the previous
// value. Long input is therefore cut into three stripes of kStripe bytes that are
// folded side by side (three independent chains), then joined. The CRC register is
// linear: feeding Y after a value c equals advancing c through |Y| zero bytes, XOR
// the CRC of Y from 0. The four "shift" tables advance a value through kStripe zero
// bytes.
constexpr int kSlices = 8;
constexpr size_t kStripe = 512;

struct CRCTables
{
    uint32_t table[kSlices][256];
    uint32_t shift[4][256];
};

constexpr uint32_t AdvanceThroughZeros(const uint32_t (&table)[256], uint32_t crc, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        crc = table[crc & 0xFF] ^ (crc >> 8);
    return crc;
}

constexpr CRCTables MakeTables()
{
    CRCTables t{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t.table[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < kSlices; ++k)
            t.table[k][i] = (t.table[k - 1][i] >> 8) ^ t.table[0][t.table[k - 1][i] & 0xFF];
    for (int b = 0; b < 4; ++b)
        for (uint32_t v = 0; v < 256; ++v)
            t.shift[b][v] = AdvanceThroughZeros(t.table[0], v << (8 * b), kStripe);
    return t;
}

constexpr CRCTables kTables = MakeTables();
static_assert(kTables.table[0][1] == 0x77073096u, "CRC table");
// The sliced loop reads words in little-endian order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host expected");

inline uint32_t Slice8(uint32_t crc, const unsigned char* p)
{
    const uint32_t (*t)[256] = kTables.table;
    uint32_t lo, hi;
    memcpy(&lo, p, 4);
    memcpy(&hi, p + 4, 4);
    lo ^= crc;
    return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}

inline uint32_t ShiftStripe(uint32_t crc)
{
    const uint32_t (*s)[256] = kTables.shift;
    return s[0][crc & 0xFF] ^ s[1][(crc >> 8) & 0xFF] ^ s[2][(crc >> 16) & 0xFF] ^ s[3][crc >> 24];
}
}

uint32_t CRCFeed(uint32_t crc, const void* bytes, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (length >= 3 * kStripe)
    {
        uint32_t c0 = crc, c1 = 0, c2 = 0;
        for (size_t i = 0; i < kStripe; i += 8)
        {
            c0 = Slice8(c0, p + i);
            c1 = Slice8(c1, p + kStripe + i);
            c2 = Slice8(c2, p + 2 * kStripe + i);
        }
        crc = ShiftStripe(ShiftStripe(c0) ^ c1) ^ c2;
        p += 3 * kStripe;
        length -= 3 * kStripe;
    }
    for (; length >= 8; p += 8, length -= 8)
        crc = Slice8(crc, p);
    for (; length > 0; --length)
        crc = kTables.table[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}
