// ETC1, ETC2 and EAC blocks. Every block is a big-endian 64-bit word; pixel
// indices run down the columns (pixel (x, y) is index 4x + y).
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace etcdecode
{
    // Byte 0 of the block lands in bits 56 to 63 whatever the byte order of the processor; the bit
    // positions used below depend on that.
    uint64_t ReadBigEndian64(const uint8_t* block)
    {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | block[i];
        return value;
    }

    unsigned Bits(uint64_t value, int low, int count) { return static_cast<unsigned>((value >> low) & ((1ull << count) - 1)); }

    int Clamp255(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

    // The clamp is here so that callers can add modifiers and distances unchecked: 250 + 17 is
    // stored as 255. Red goes in the lowest byte, alpha in the highest.
    uint32_t Pack(int r, int g, int b, int a)
    {
        return static_cast<uint32_t>(Clamp255(r)) | static_cast<uint32_t>(Clamp255(g)) << 8 | static_cast<uint32_t>(Clamp255(b)) << 16 |
               static_cast<uint32_t>(Clamp255(a)) << 24;
    }

    // The Extend functions repeat a value's top bits in the low bits they add, so that the largest
    // code reaches 255: in 5 bits, 16 gives 128 | 4 = 132 and 31 gives 248 | 7 = 255.
    int Extend4(unsigned value) { return static_cast<int>(value << 4 | value); }
    int Extend5(unsigned value) { return static_cast<int>(value << 3 | value >> 2); }
    int Extend6(unsigned value) { return static_cast<int>(value << 2 | value >> 4); }
    int Extend7(unsigned value) { return static_cast<int>(value << 1 | value >> 6); }

    // Intensity modifiers by table codeword, in pixel-index order (0: +small,
    // 1: +large, 2: -small, 3: -large).
    const int kModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},   {13, 42, -13, -42},
                                  {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
    const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
    // The row comes from bits 48 to 51 of the block, the column from a pixel's 3-bit index.
    // Columns 0 to 3 are negative, and column i + 4 holds -(column i) - 1, so -3 pairs with 2 and
    // -15 with 14.
    const int kAlphaModifiers[16][8] = {
        {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
        {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10}, {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
        {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
        {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8}};

    // The 2-bit index of pixel (x, y): most significant bit in the upper half.
    unsigned PixelIndex(uint64_t word, int x, int y)
    {
        const int bit = x * 4 + y;
        return ((word >> (bit + 16)) & 1) << 1 | ((word >> bit) & 1);
    }

    // Individual and differential modes: two sub-blocks, each a base colour and
    // a modifier table. With punchThrough and opaque off, index 2 is transparent
    // and the small modifiers are zero.
    void DecodeSubBlocks(uint64_t word, const int base[2][3], bool punchThrough, bool opaque, uint32_t pixels[16])
    {
        const bool flip = Bits(word, 32, 1) != 0;
        const unsigned tables[2] = {Bits(word, 37, 3), Bits(word, 34, 3)};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const int sub = flip ? (y >= 2) : (x >= 2);
                const unsigned index = PixelIndex(word, x, y);
                uint32_t& pixel = pixels[y * 4 + x];
                if (punchThrough && !opaque && index == 2)
                {
                    pixel = 0;
                    continue;
                }
                // One modifier moves all three channels: table 0 with index 3 turns a base of
                // (136, 136, 136) into (128, 128, 128).
                int modifier = kModifiers[tables[sub]][index];
                if (punchThrough && !opaque && (index & 1) == 0)
                    modifier = 0;
                pixel = Pack(base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
            }
    }

    // Shared by the T and H modes, where a pixel's index picks a finished colour. In a
    // punch-through block that is not opaque, index 2 gives 0 and paint[2] goes unused.
    void DecodePaintColors(uint64_t word, const uint32_t paint[4], bool punchThrough, bool opaque, uint32_t pixels[16])
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const unsigned index = PixelIndex(word, x, y);
                pixels[y * 4 + x] = (punchThrough && !opaque && index == 2) ? 0u : paint[index];
            }
    }

    void DecodeTMode(uint64_t word, bool punchThrough, bool opaque, uint32_t pixels[16])
    {
        // Red is split around bit 58, because the bits of this field must also push the
        // differential red sum out of 0 .. 31, the sign by which DecodeETC2 picks this mode.
        const int r1 = Extend4(Bits(word, 59, 2) << 2 | Bits(word, 56, 2)), g1 = Extend4(Bits(word, 52, 4)), b1 = Extend4(Bits(word, 48, 4));
        const int r2 = Extend4(Bits(word, 44, 4)), g2 = Extend4(Bits(word, 40, 4)), b2 = Extend4(Bits(word, 36, 4));
        const int d = kDistances[Bits(word, 34, 2) << 1 | Bits(word, 32, 1)];
        const uint32_t paint[4] = {Pack(r1, g1, b1, 255), Pack(r2 + d, g2 + d, b2 + d, 255), Pack(r2, g2, b2, 255), Pack(r2 - d, g2 - d, b2 - d, 255)};
        DecodePaintColors(word, paint, punchThrough, opaque, pixels);
    }

    void DecodeHMode(uint64_t word, bool punchThrough, bool opaque, uint32_t pixels[16])
    {
        const unsigned r1 = Bits(word, 59, 4), g1 = Bits(word, 56, 3) << 1 | Bits(word, 52, 1), b1 = Bits(word, 51, 1) << 3 | Bits(word, 47, 3);
        const unsigned r2 = Bits(word, 43, 4), g2 = Bits(word, 39, 4), b2 = Bits(word, 35, 4);
        // The third bit of the distance index is carried by the order of the colours.
        const unsigned order = (r1 << 8 | g1 << 4 | b1) >= (r2 << 8 | g2 << 4 | b2) ? 1 : 0;
        // The colours are compared as 12-bit numbers, before widening. With bits 34 and 32 set and
        // the first colour not smaller, the index is 4 + 2 + 1 = 7 and the distance 64.
        const int d = kDistances[Bits(word, 34, 1) << 2 | Bits(word, 32, 1) << 1 | order];
        const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)}, c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
        const uint32_t paint[4] = {Pack(c1[0] + d, c1[1] + d, c1[2] + d, 255), Pack(c1[0] - d, c1[1] - d, c1[2] - d, 255),
                                   Pack(c2[0] + d, c2[1] + d, c2[2] + d, 255), Pack(c2[0] - d, c2[1] - d, c2[2] - d, 255)};
        DecodePaintColors(word, paint, punchThrough, opaque, pixels);
    }

    // The o colour belongs to pixel (0, 0), the h colour to the place four pixels to its right and
    // the v colour to the place four pixels below, both just outside the block. No punch-through
    // flags are taken: every pixel comes out opaque.
    void DecodePlanarMode(uint64_t word, uint32_t pixels[16])
    {
        const int ro = Extend6(Bits(word, 57, 6));
        const int go = Extend7(Bits(word, 56, 1) << 6 | Bits(word, 49, 6));
        const int bo = Extend6(Bits(word, 48, 1) << 5 | Bits(word, 43, 2) << 3 | Bits(word, 39, 3));
        const int rh = Extend6(Bits(word, 34, 5) << 1 | Bits(word, 32, 1));
        const int gh = Extend7(Bits(word, 25, 7));
        const int bh = Extend6(Bits(word, 19, 6));
        const int rv = Extend6(Bits(word, 13, 6));
        const int gv = Extend7(Bits(word, 6, 7));
        const int bv = Extend6(Bits(word, 0, 6));
        // The sums are in quarters and the 2 rounds to nearest. With ro = 0, rh = 255 and y = 0,
        // the pixel at x = 3 gets (765 + 2) >> 2 = 191. Sums can leave 0 .. 255, which Pack
        // clamps.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pixels[y * 4 + x] = Pack((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2, (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                                         (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, 255);
    }

    void IndividualBases(uint64_t word, int base[2][3])
    {
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = Extend4(Bits(word, 60 - 8 * c, 4));
            base[1][c] = Extend4(Bits(word, 56 - 8 * c, 4));
        }
    }

    // The differential colours as 5-bit values; the second may leave 0 .. 31,
    // which ETC2 uses to select its other modes.
    void DifferentialBases(uint64_t word, int five[2][3])
    {
        for (int c = 0; c < 3; ++c)
        {
            five[0][c] = static_cast<int>(Bits(word, 59 - 8 * c, 5));
            const int delta = static_cast<int>(Bits(word, 56 - 8 * c, 3));
            // The 3-bit delta is two's complement: 4 .. 7 mean -4 .. -1. A first value of 30 with
            // delta 3 gives 33, which must not be clamped here, as DecodeETC2 tests for it.
            five[1][c] = five[0][c] + (delta >= 4 ? delta - 8 : delta);
        }
    }

    void DecodeETC2(const uint8_t block[8], bool punchThrough, uint32_t pixels[16])
    {
        const uint64_t word = ReadBigEndian64(block);
        const bool differentialBit = Bits(word, 33, 1) != 0;
        // In the punch-through form the bit is the opaque flag and the
        // individual mode does not exist.
        const bool opaque = punchThrough ? differentialBit : true;
        int base[2][3];
        if (!punchThrough && !differentialBit)
        {
            IndividualBases(word, base);
            DecodeSubBlocks(word, base, false, true, pixels);
            return;
        }
        int five[2][3];
        DifferentialBases(word, five);
        // The tests must keep the order red, green, blue: the green sum selects a mode only once
        // red is in range, and blue only once both are. With all three in range the bits mean two
        // base colours.
        if (five[1][0] < 0 || five[1][0] > 31)
            DecodeTMode(word, punchThrough, opaque, pixels);
        else if (five[1][1] < 0 || five[1][1] > 31)
            DecodeHMode(word, punchThrough, opaque, pixels);
        else if (five[1][2] < 0 || five[1][2] > 31)
            DecodePlanarMode(word, pixels);
        else
        {
            for (int s = 0; s < 2; ++s)
                for (int c = 0; c < 3; ++c)
                    base[s][c] = Extend5(static_cast<unsigned>(five[s][c]));
            DecodeSubBlocks(word, base, punchThrough, opaque, pixels);
        }
    }

    // The indices run down from the top: pixel (0, 0) has bits 45 to 47 and pixel (3, 3) bits 0 to
    // 2.
    unsigned AlphaIndex(uint64_t word, int x, int y) { return Bits(word, 45 - 3 * (x * 4 + y), 3); }
}

// Valid ETC1 data never leaves the 5-bit range in differential mode, so the
// ETC2 decoder reads it unchanged; invalid ETC1 blocks decode as an ETC2 GPU
// (which samples ETC1 data as ETC2) shows them.
void DecodeETC1Block(const uint8_t block[8], uint32_t pixels[16])
{
    etcdecode::DecodeETC2(block, false, pixels);
}

void DecodeETC2ColorBlock(const uint8_t block[8], bool punchThrough, uint32_t pixels[16])
{
    etcdecode::DecodeETC2(block, punchThrough, pixels);
}

// Changes only the alpha bytes, so the colour block has to be decoded into the same pixels first;
// the colour decoders write all 32 bits.
void DecodeETC2AlphaBlock(const uint8_t block[8], uint32_t pixels[16])
{
    using namespace etcdecode;
    const uint64_t word = ReadBigEndian64(block);
    const int base = static_cast<int>(Bits(word, 56, 8));
    const int multiplier = static_cast<int>(Bits(word, 52, 4));
    const int* modifiers = kAlphaModifiers[Bits(word, 48, 4)];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint32_t& pixel = pixels[y * 4 + x];
            // Base 100, multiplier 2 and modifier 14 give alpha 128. A multiplier of 0 gives all
            // 16 pixels the base.
            const int alpha = Clamp255(base + modifiers[AlphaIndex(word, x, y)] * multiplier);
            pixel = (pixel & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
        }
}

// Gives 11-bit channel values in row order, 0 .. 2047 or, when signed, -1023 .. 1023; scaling them
// to a pixel format is left to the caller.
void DecodeEACChannelBlock(const uint8_t block[8], bool isSigned, int values[16])
{
    using namespace etcdecode;
    const uint64_t word = ReadBigEndian64(block);
    const int multiplier = static_cast<int>(Bits(word, 52, 4));
    const int* modifiers = kAlphaModifiers[Bits(word, 48, 4)];
    int base = static_cast<int>(Bits(word, 56, 8));
    if (isSigned)
    {
        // The base byte is two's complement; -128 is moved to -127 so that the negative side
        // reaches as far as the positive one.
        base = base >= 128 ? base - 256 : base;
        if (base == -128)
            base = -127;
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int modifier = modifiers[AlphaIndex(word, x, y)];
            // A multiplier of 0 steps by single 11-bit units.
            const int step = multiplier == 0 ? modifier : modifier * multiplier * 8;
            int value;
            if (isSigned)
            {
                value = base * 8 + step;
                value = value < -1023 ? -1023 : (value > 1023 ? 1023 : value);
            }
            else
            {
                // The 4 puts the value in the middle of the eight units that one base step spans:
                // base 128, multiplier 1 and modifier 14 give 1024 + 4 + 112 = 1140.
                value = base * 8 + 4 + step;
                value = value < 0 ? 0 : (value > 2047 ? 2047 : value);
            }
            values[y * 4 + x] = value;
        }
}
