// ASTC LDR blocks (2D, 4x4 to 12x12). A 128-bit block holds a block mode (the
// weight grid and its range), up to four partitions with their colour endpoint
// modes, integer-sequence-encoded endpoints from the bottom and weights from the
// top (bit-reversed). Anything the format reserves or forbids decodes to the
// error colour, and so do the texels of partitions with HDR endpoints, which an
// LDR decoder does not take.
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"

namespace astcdecode
{
    // Quantisation ranges: levels = 2^bits, 3 x 2^bits (trits) or 5 x 2^bits (quints).
    struct QuantRange
    {
        // trits and quints are flags of which at most one is set, so a value is a base-3 or base-5
        // digit above bits plain low bits. {1, 0, 2} gives digits 0 to 2 over two bits, hence
        // values 0 to 11.
        int trits, quints, bits;
    };
    // The order by rising level count matters. Decode searches from the top for the finest colour
    // range that fits, and DecodeBlockMode computes a weight range as an index from 0 to 11.
    const QuantRange kRanges[21] = {
        {0, 0, 1}, {1, 0, 0}, {0, 0, 2}, {0, 1, 0}, {1, 0, 1}, {0, 0, 3}, {0, 1, 1}, {1, 0, 2}, {0, 0, 4}, {0, 1, 2}, {1, 0, 3},
        {0, 0, 5}, {0, 1, 3}, {1, 0, 4}, {0, 0, 6}, {0, 1, 4}, {1, 0, 5}, {0, 0, 7}, {0, 1, 5}, {1, 0, 6}, {0, 0, 8}};
    // Levels 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 256.
    const int kFirstColorRange = 4;   // endpoints use at least 6 levels

    // Five trits share 8 bits and three quints share 7, and a partial group is rounded up to whole
    // bits. Seven values of {1, 0, 1} take 7 + (56 + 4) / 5 = 19 bits.
    int SequenceBits(int count, const QuantRange& range)
    {
        return count * range.bits + (range.trits ? (8 * count + 4) / 5 : 0) + (range.quints ? (7 * count + 2) / 3 : 0);
    }

    // Bits [bit, bit + count) of a 128-bit little-endian block; bits at or past
    // end read as zero (the tail of an integer sequence is zero-extended).
    unsigned ReadBits(const uint8_t* data, int bit, int count, int end)
    {
        // No end may reach past the block, whatever length the caller computed.
        end = end < 128 ? end : 128;
        // A count of zero is a normal call: DecodeSequence asks for zero low bits when a range is
        // a pure trit or quint.
        if (bit < 0 || count <= 0 || bit >= end)
            return 0;
        // Dropping the bits past end leaves the high bits of the result at zero, which is the zero
        // extension the sequences need.
        if (bit + count > end)
            count = end - bit;
        // At most 16 bits are read at once: they lie within 3 bytes of the first.
        const int first = bit >> 3;
        // A read starts at most 7 bits into its first byte, so 16 bits need at most 23 of the
        // window. The loop also stops at byte 15, the end of the block.
        uint32_t window = 0;
        for (int i = 0; i < 4 && first + i < 16; ++i)
            window |= static_cast<uint32_t>(data[first + i]) << (8 * i);
        return (window >> (bit & 7)) & ((1u << count) - 1);
    }

    // Unpacks 8 bits into five base-3 digits. Two-bit fields hold digits 0 to 2, and the spare
    // pattern 3 is an escape that says a neighbouring digit is 2 and frees bits for the others.
    // For t = 0xFF, digits 4 and 3 are 2, c becomes 31, and the result from digit 0 up is 2, 1, 2,
    // 2, 2.
    void DecodeTrits(unsigned t, int trits[5])
    {
        auto bit = [](unsigned v, int i) { return static_cast<int>((v >> i) & 1); };
        unsigned c;
        if (((t >> 2) & 7) == 7)
        {
            // Bits 2 to 4 were used up by the escape, so the top three bits of t take their place
            // in c.
            c = ((t >> 5) & 7) << 2 | (t & 3);
            trits[4] = 2;
            trits[3] = 2;
        }
        else
        {
            c = t & 31;
            if (((t >> 5) & 3) == 3)
            {
                // A field of 3 is no digit, so it marks digit 4 as 2 and leaves bit 7 to carry
                // digit 3, which is then 0 or 1.
                trits[4] = 2;
                trits[3] = bit(t, 7);
            }
            else
            {
                trits[4] = bit(t, 7);
                trits[3] = static_cast<int>((t >> 5) & 3);
            }
        }
        if ((c & 3) == 3)
        {
            trits[2] = 2;
            trits[1] = bit(c, 4);
            // The low bit counts only while the high bit is clear, so the pattern 3 gives 2 and
            // the digit stays in range.
            trits[0] = bit(c, 3) << 1 | (bit(c, 2) & ~bit(c, 3) & 1);
        }
        else if (((c >> 2) & 3) == 3)
        {
            trits[2] = 2;
            trits[1] = 2;
            // The pattern 3 was taken by the branch above, so c & 3 is at most 2 here. The same
            // holds for the middle digit in the last branch.
            trits[0] = static_cast<int>(c & 3);
        }
        else
        {
            trits[2] = bit(c, 4);
            trits[1] = static_cast<int>((c >> 2) & 3);
            trits[0] = bit(c, 1) << 1 | (bit(c, 0) & ~bit(c, 1) & 1);
        }
    }

    // Unpacks 7 bits into three base-5 digits, again with spare patterns as escapes for the digit
    // 4. For q = 7, bits 1 and 2 are set and bits 5 and 6 clear, so digits 0 and 1 are 4, and bit
    // 0 makes digit 2 also 4.
    void DecodeQuints(unsigned q, int quints[3])
    {
        auto bit = [](unsigned v, int i) { return static_cast<int>((v >> i) & 1); };
        if (((q >> 1) & 3) == 3 && ((q >> 5) & 3) == 0)
        {
            const int q0 = bit(q, 0);
            // With bit 0 set the digit is 4 and bits 3 and 4 are masked out. With it clear they
            // give 0 to 3.
            quints[2] = q0 << 2 | (bit(q, 4) & ~q0 & 1) << 1 | (bit(q, 3) & ~q0 & 1);
            quints[1] = 4;
            quints[0] = 4;
            return;
        }
        unsigned c;
        if (((q >> 1) & 3) == 3)
        {
            quints[2] = 4;
            // Bits 1 and 2 served as the escape, so the inverse of bits 5 and 6 replaces them.
            // Those two are not both zero here, because that case returned above, so the inverse
            // is at most 2 and c & 7 at most 5.
            c = ((q >> 3) & 3) << 3 | (~(q >> 5) & 3) << 1 | (q & 1);
        }
        else
        {
            quints[2] = static_cast<int>((q >> 5) & 3);
            c = q & 31;
        }
        // The low three bits of c are at most 5 on both paths. The value 5 is the escape for a
        // middle digit of 4, and 0 to 4 is digit 0 itself.
        if ((c & 7) == 5)
        {
            quints[1] = 4;
            quints[0] = static_cast<int>((c >> 3) & 3);
        }
        else
        {
            quints[1] = static_cast<int>((c >> 3) & 3);
            quints[0] = static_cast<int>(c & 7);
        }
    }

    // Decodes count values of the range starting at bit start; nothing past the
    // sequence's own length is read.
    void DecodeSequence(const uint8_t* data, int start, int count, const QuantRange& range, int* values)
    {
        // A last group that is only partly filled has fewer bits than a full one. This end makes
        // its absent bits read as zero instead of picking up whatever field follows in the block.
        const int end = start + SequenceBits(count, range);
        const int b = range.bits;
        int at = start;
        // The position moves on by the full n even when the read was cut short, so the fields of a
        // group keep their places.
        auto take = [&](int n) {
            const unsigned v = ReadBits(data, at, n, end);
            at += n;
            return v;
        };
        if (range.trits)
        {
            // Each group of five interleaves the low bits of its values with pieces of the packed
            // trit byte, of 2, 2, 1, 2 and 1 bits. The reads must stay in this order, since every
            // take advances the position.
            for (int first = 0; first < count; first += 5)
            {
                unsigned m[5], t = 0;
                m[0] = take(b);
                t |= take(2);
                m[1] = take(b);
                t |= take(2) << 2;
                m[2] = take(b);
                t |= take(1) << 4;
                m[3] = take(b);
                t |= take(2) << 5;
                m[4] = take(b);
                t |= take(1) << 7;
                int trits[5];
                DecodeTrits(t, trits);
                // The group is unpacked whole, but only the values that exist are stored, so
                // values needs room for count entries and no more.
                for (int i = 0; i < 5 && first + i < count; ++i)
                    values[first + i] = trits[i] << b | static_cast<int>(m[i]);
            }
        }
        else if (range.quints)
        {
            // Here the packed quint bits follow the three values in pieces of 3, 2 and 2.
            for (int first = 0; first < count; first += 3)
            {
                unsigned m[3], q = 0;
                m[0] = take(b);
                q |= take(3);
                m[1] = take(b);
                q |= take(2) << 3;
                m[2] = take(b);
                q |= take(2) << 5;
                int quints[3];
                DecodeQuints(q, quints);
                for (int i = 0; i < 3 && first + i < count; ++i)
                    values[first + i] = quints[i] << b | static_cast<int>(m[i]);
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
                values[i] = static_cast<int>(take(b));
        }
    }

    // Repeats the bits of an n-bit value to fill width bits.
    int Replicate(int value, int n, int width)
    {
        // Zero bits would never advance filled, and the loop would not end.
        if (n == 0)
            return 0;
        int result = 0, filled = 0;
        while (filled < width)
        {
            // The last copy may stick out below bit 0, and a negative shift keeps only its top
            // bits. Value 5 of 3 bits to 8 bits gives 160 | 20 | 2 = 182.
            const int shift = width - filled - n;
            result |= shift >= 0 ? value << shift : value >> -shift;
            filled += n;
        }
        return result & ((1 << width) - 1);
    }

    // The bit of value at i, placed at position to.
    int BitAt(int value, int i, int to) { return ((value >> i) & 1) << to; }

    // Maps a quantised endpoint value to 0 to 255. Plain ranges repeat their bits. Trit and quint
    // ranges use the lowest bit as a mirror, so even values climb from 0 and odd ones descend from
    // 255. The six levels of {1, 0, 1} come out as 0, 255, 51, 204, 102, 153, so the stored order
    // is not the order of brightness.
    int UnquantizeColor(int value, const QuantRange& range)
    {
        if (!range.trits && !range.quints)
            return Replicate(value, range.bits, 8);
        const int m = value & ((1 << range.bits) - 1);
        const int d = value >> range.bits;
        const int a = (m & 1) ? 0x1FF : 0;
        // c is the step of one trit or quint digit in nine-bit scale, and b spreads the low bits
        // above the mirror bit over the same scale.
        int b = 0, c = 0;
        if (range.trits)
        {
            switch (range.bits)
            {
            case 1: c = 204; break;
            case 2: b = BitAt(m, 1, 8) | BitAt(m, 1, 4) | BitAt(m, 1, 2) | BitAt(m, 1, 1); c = 93; break;
            case 3: b = BitAt(m, 2, 8) | BitAt(m, 1, 7) | BitAt(m, 2, 3) | BitAt(m, 1, 2) | BitAt(m, 2, 1) | BitAt(m, 1, 0); c = 44; break;
            case 4:
                b = BitAt(m, 3, 8) | BitAt(m, 2, 7) | BitAt(m, 1, 6) | BitAt(m, 3, 2) | BitAt(m, 2, 1) | BitAt(m, 1, 0);
                c = 22;
                break;
            case 5:
                b = BitAt(m, 4, 8) | BitAt(m, 3, 7) | BitAt(m, 2, 6) | BitAt(m, 1, 5) | BitAt(m, 4, 1) | BitAt(m, 3, 0);
                c = 11;
                break;
            // This is the 6-bit trit range. A trit or quint range without low bits would also land
            // in a default case, and kFirstColorRange keeps those out.
            default:
                b = BitAt(m, 5, 8) | BitAt(m, 4, 7) | BitAt(m, 3, 6) | BitAt(m, 2, 5) | BitAt(m, 1, 4) | BitAt(m, 5, 0);
                c = 5;
                break;
            }
        }
        else
        {
            switch (range.bits)
            {
            case 1: c = 113; break;
            case 2: b = BitAt(m, 1, 8) | BitAt(m, 1, 3) | BitAt(m, 1, 2); c = 54; break;
            case 3: b = BitAt(m, 2, 8) | BitAt(m, 1, 7) | BitAt(m, 2, 2) | BitAt(m, 1, 1) | BitAt(m, 2, 0); c = 26; break;
            case 4: b = BitAt(m, 3, 8) | BitAt(m, 2, 7) | BitAt(m, 1, 6) | BitAt(m, 3, 1) | BitAt(m, 2, 0); c = 13; break;
            default: b = BitAt(m, 4, 8) | BitAt(m, 3, 7) | BitAt(m, 2, 6) | BitAt(m, 1, 5) | BitAt(m, 4, 0); c = 6; break;
            }
        }
        int t = d * c + b;
        // For value 3 of {1, 0, 1}: d = 1, so t = 204, the XOR turns it into 307, 307 >> 2 is 76,
        // and setting bit 7 gives 204.
        t ^= a;
        return (a & 0x80) | (t >> 2);
    }

    // Maps a quantised weight to 0 to 64 by the same mirror scheme as the colours, on a seven-bit
    // scale. Only ranges up to 32 levels arrive here, so trits come with at most 3 low bits and
    // quints with at most 2.
    int UnquantizeWeight(int value, const QuantRange& range)
    {
        int result;
        if (!range.trits && !range.quints)
            result = Replicate(value, range.bits, 6);
        else if (range.bits == 0)
        {
            // Pure digits have no mirror bit and are looked up. The final step turns 63 into 64
            // and 47 into 48, so the quints end as 0, 16, 32, 48, 64.
            static const int kTrits[3] = {0, 32, 63};
            static const int kQuints[5] = {0, 16, 32, 47, 63};
            result = range.trits ? kTrits[value] : kQuints[value];
        }
        else
        {
            const int m = value & ((1 << range.bits) - 1);
            const int d = value >> range.bits;
            const int a = (m & 1) ? 0x7F : 0;
            int b = 0, c = 0;
            if (range.trits)
            {
                if (range.bits == 1)
                    c = 50;
                else if (range.bits == 2)
                {
                    b = BitAt(m, 1, 6) | BitAt(m, 1, 2) | BitAt(m, 1, 0);
                    c = 23;
                }
                else
                {
                    b = BitAt(m, 2, 6) | BitAt(m, 1, 5) | BitAt(m, 2, 1) | BitAt(m, 1, 0);
                    c = 11;
                }
            }
            else if (range.bits == 1)
                c = 28;
            else
            {
                b = BitAt(m, 1, 6) | BitAt(m, 1, 1);
                c = 13;
            }
            int t = d * c + b;
            t ^= a;
            result = (a & 0x20) | (t >> 2);
        }
        // The scale so far ends at 63. Moving the upper half up by one makes the top weight
        // exactly 64, with which the blend in Decode reaches the second endpoint in full.
        return result > 32 ? result + 1 : result;
    }

    // What the 11 mode bits say about the weights. The grid may be coarser than the block, in
    // which case Decode interpolates it, and dualPlane means two weights are stored per grid
    // point.
    struct BlockMode
    {
        int gridWidth, gridHeight;
        bool dualPlane;
        int weightRange;   // index into kRanges
    };

    // False for reserved modes (the void extent is recognised before this).
    bool DecodeBlockMode(unsigned mode, BlockMode& out)
    {
        const int a = static_cast<int>((mode >> 5) & 3);
        unsigned r;
        // Bits 9 and 10 have these meanings in all layouts but one, which uses them for the grid
        // height and clears both flags below.
        bool high = ((mode >> 9) & 1) != 0, dual = ((mode >> 10) & 1) != 0;
        if (mode & 3)
        {
            // The low two mode bits are not both zero here, so r is 2 to 7 and the range index
            // computed at the end cannot be negative.
            r = ((mode >> 4) & 1) | (mode & 3) << 1;
            const int b = static_cast<int>((mode >> 7) & 3);
            switch ((mode >> 2) & 3)
            {
            case 0: out.gridWidth = b + 4; out.gridHeight = a + 2; break;
            case 1: out.gridWidth = b + 8; out.gridHeight = a + 2; break;
            case 2: out.gridWidth = a + 2; out.gridHeight = b + 8; break;
            default:
                // Bit 8 picks between the two small layouts, so only the low bit of b is left for
                // a size.
                if (mode & 0x100)
                {
                    out.gridWidth = (b & 1) + 2;
                    out.gridHeight = a + 2;
                }
                else
                {
                    out.gridWidth = a + 2;
                    out.gridHeight = (b & 1) + 6;
                }
                break;
            }
        }
        else
        {
            r = ((mode >> 4) & 1) | ((mode >> 2) & 3) << 1;
            // These modes are reserved. They would also give an r below 2 and so a negative range
            // index.
            if (((mode >> 2) & 3) == 0)
                return false;
            const int b = static_cast<int>((mode >> 9) & 3);
            switch ((mode >> 7) & 3)
            {
            case 0: out.gridWidth = 12; out.gridHeight = a + 2; break;
            case 1: out.gridWidth = a + 2; out.gridHeight = 12; break;
            case 2:
                out.gridWidth = a + 6;
                out.gridHeight = b + 6;
                // Bits 9 and 10 were just read as b, so they must not count as the precision and
                // dual plane flags as well.
                high = false;
                dual = false;
                break;
            default:
                // With bits 7 and 8 set, only the two values of bit 5 are defined, 6x10 and 10x6.
                // Bit 6 makes the mode reserved.
                if (mode & 0x40)
                    return false;
                out.gridWidth = (mode & 0x20) ? 10 : 6;
                out.gridHeight = (mode & 0x20) ? 6 : 10;
                break;
            }
        }
        out.dualPlane = dual;
        // For mode 0x053, r is 7 and the grid 4x4. The index is 5, the 8-level range, so 16
        // weights take 48 bits.
        out.weightRange = static_cast<int>(r) - 2 + (high ? 6 : 0);
        return true;
    }

    // Mixes the seed into 32 pseudo-random bits. The steps, their order and the unsigned
    // wrap-around are fixed by the format: any change would assign texels to other partitions than
    // the encoder meant.
    uint32_t Hash52(uint32_t p)
    {
        p ^= p >> 15;
        p -= p << 17;
        p += p << 7;
        p += p << 4;
        p ^= p >> 5;
        p += p << 16;
        p ^= p >> 7;
        p ^= p >> 3;
        p ^= p << 6;
        p ^= p >> 17;
        return p;
    }

    // The partition hash of a block: its seeds are the same for every texel.
    struct PartitionHash
    {
        // Even entries multiply x and odd ones y, one pair for each possible partition. rnum also
        // supplies the constant terms in Select.
        int s[8];
        uint32_t rnum;
        int partitionCount;
        bool smallBlock;

        PartitionHash(int seed, int count, bool small) : partitionCount(count), smallBlock(small)
        {
            // The seed from the block has 10 bits, so this keeps the patterns for different
            // partition counts apart. Seed 5 with two partitions becomes 1029. The low bits tested
            // below do not change.
            seed += (partitionCount - 1) * 1024;
            rnum = Hash52(static_cast<uint32_t>(seed));
            for (int i = 0; i < 8; ++i)
            {
                s[i] = static_cast<int>((rnum >> (4 * i)) & 0xF);
                s[i] *= s[i];
            }
            int sh1, sh2;
            if (seed & 1)
            {
                sh1 = (seed & 2) ? 4 : 5;
                sh2 = partitionCount == 3 ? 6 : 5;
            }
            else
            {
                sh1 = partitionCount == 3 ? 6 : 5;
                sh2 = (seed & 2) ? 4 : 5;
            }
            for (int i = 0; i < 8; ++i)
                s[i] >>= (i & 1) ? sh2 : sh1;
        }

        // Computes a 6-bit score for each partition in use and returns the index of the highest.
        int Select(int x, int y) const
        {
            // Blocks under 31 texels, 4x4 to 6x5, double the coordinates so that the pattern
            // varies enough over their few texels.
            if (smallBlock)
            {
                x <<= 1;
                y <<= 1;
            }
            // The z terms of 3D blocks drop out for 2D ones.
            const int a = (s[0] * x + s[1] * y + static_cast<int>(rnum >> 14)) & 0x3F;
            const int b = (s[2] * x + s[3] * y + static_cast<int>(rnum >> 10)) & 0x3F;
            // Partitions not in use score 0, and ties go to the lower index, so a partition beyond
            // the count is not returned.
            const int c = partitionCount < 3 ? 0 : (s[4] * x + s[5] * y + static_cast<int>(rnum >> 6)) & 0x3F;
            const int d = partitionCount < 4 ? 0 : (s[6] * x + s[7] * y + static_cast<int>(rnum >> 2)) & 0x3F;
            if (a >= b && a >= c && a >= d)
                return 0;
            if (b >= c && b >= d)
                return 1;
            return c >= d ? 2 : 3;
        }
    };

    // Turns a base and offset pair into an 8-bit base b and a signed offset a of -32 to 31. The
    // top bit of a moves to the top of b, so b must be updated before a is shifted. With a = 0xFF
    // and b = 0x40, b becomes 0xA0 and a becomes -1.
    void BitTransferSigned(int& a, int& b)
    {
        b >>= 1;
        b |= a & 0x80;
        a >>= 1;
        a &= 0x3F;
        if (a & 0x20)
            a -= 0x40;
    }

    int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

    // Red and green move halfway towards blue, while blue itself stays.
    void BlueContract(int& r, int& g, int b)
    {
        r = (r + b) >> 1;
        g = (g + b) >> 1;
    }

    // The two LDR endpoints of a colour endpoint mode; false for HDR modes.
    bool DecodeEndpoints(int mode, int* v, int e0[4], int e1[4])
    {
        // Bases plus offsets can leave 0 to 255, so clamping happens here, after all other
        // arithmetic.
        auto set = [](int* e, int r, int g, int b, int a) {
            e[0] = Clamp255(r);
            e[1] = Clamp255(g);
            e[2] = Clamp255(b);
            e[3] = Clamp255(a);
        };
        // v holds 2 * ((mode >> 2) + 1) unquantised values, and the offset modes 5, 9 and 13
        // modify it in place.
        switch (mode)
        {
        case 0:
            set(e0, v[0], v[0], v[0], 255);
            set(e1, v[1], v[1], v[1], 255);
            return true;
        case 1:
        {
            // The base joins the upper six bits of v[0] with the top two of v[1], whose other six
            // are the offset. Values 200 and 0x85 give 50 | 128 = 178 and 178 + 5 = 183.
            const int l0 = (v[0] >> 2) | (v[1] & 0xC0);
            const int l1 = l0 + (v[1] & 0x3F);
            set(e0, l0, l0, l0, 255);
            set(e1, l1, l1, l1, 255);
            return true;
        }
        case 4:
            set(e0, v[0], v[0], v[0], v[2]);
            set(e1, v[1], v[1], v[1], v[3]);
            return true;
        case 5:
            BitTransferSigned(v[1], v[0]);
            BitTransferSigned(v[3], v[2]);
            set(e0, v[0], v[0], v[0], v[2]);
            set(e1, v[0] + v[1], v[0] + v[1], v[0] + v[1], v[2] + v[3]);
            return true;
        // The second endpoint is stored and the first is a scaled copy of it. The shift divides by
        // 256, so even a scale of 255 leaves the first slightly darker: 255 becomes 254.
        case 6:
            set(e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, 255);
            set(e1, v[0], v[1], v[2], 255);
            return true;
        case 10:
            set(e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, v[4]);
            set(e1, v[0], v[1], v[2], v[5]);
            return true;
        case 8:
        case 12:
        {
            const int a0 = mode == 12 ? v[6] : 255, a1 = mode == 12 ? v[7] : 255;
            // The order of the two sums carries one more bit of information. If the second colour
            // is the darker one, the endpoints are swapped, alpha included, and blue contraction
            // applies.
            if (v[1] + v[3] + v[5] >= v[0] + v[2] + v[4])
            {
                set(e0, v[0], v[2], v[4], a0);
                set(e1, v[1], v[3], v[5], a1);
            }
            else
            {
                // With red 100, 60, green 80, 40 and blue 60, 50 the sums are 150 against 240, so
                // the endpoints become 55, 45, 50 and 80, 70, 60.
                int r0 = v[1], g0 = v[3], r1 = v[0], g1 = v[2];
                BlueContract(r0, g0, v[5]);
                BlueContract(r1, g1, v[4]);
                set(e0, r0, g0, v[5], a1);
                set(e1, r1, g1, v[4], a0);
            }
            return true;
        }
        case 9:
        case 13:
        {
            BitTransferSigned(v[1], v[0]);
            BitTransferSigned(v[3], v[2]);
            BitTransferSigned(v[5], v[4]);
            int a0 = 255, a1 = 255;
            if (mode == 13)
            {
                BitTransferSigned(v[7], v[6]);
                a0 = v[6];
                a1 = v[6] + v[7];
            }
            // After the transfers the odd entries are signed offsets, so a negative sum plays the
            // part of the comparison in modes 8 and 12.
            if (v[1] + v[3] + v[5] >= 0)
            {
                set(e0, v[0], v[2], v[4], a0);
                set(e1, v[0] + v[1], v[2] + v[3], v[4] + v[5], a1);
            }
            else
            {
                // The sums go into the contraction unclamped and may be negative or above 255.
                // Clamping them earlier would change the averages.
                int r0 = v[0] + v[1], g0 = v[2] + v[3], r1 = v[0], g1 = v[2];
                const int b0 = v[4] + v[5], b1 = v[4];
                BlueContract(r0, g0, b0);
                BlueContract(r1, g1, b1);
                set(e0, r0, g0, b0, a1);
                set(e1, r1, g1, b1, a0);
            }
            return true;
        }
        default:
            // e0 and e1 are left unwritten, so the caller must not read them after false.
            return false;   // 2, 3, 7, 11, 14, 15: HDR
        }
    }

    // Rounds to the nearest byte. An 8-bit value widened by 257 comes back unchanged, and the
    // largest product still fits an int.
    uint32_t Unorm16ToPixelByte(int value) { return static_cast<uint32_t>((value * 255 + 32767) / 65535); }

    void FillError(int count, uint32_t* pixels)
    {
        for (int i = 0; i < count; ++i)
            pixels[i] = kASTCErrorColor;
    }

    // Fills the block with one colour, stored as four 16-bit channels from bit 64. On false no
    // pixel has been written.
    bool DecodeVoidExtent(const uint8_t* data, int texels, uint32_t* pixels)
    {
        // HDR constant colours are not LDR; the two reserved bits must be set.
        if (ReadBits(data, 9, 1, 128) || ReadBits(data, 10, 2, 128) != 3)
            return false;
        const unsigned lowS = ReadBits(data, 12, 13, 128), highS = ReadBits(data, 25, 13, 128);
        const unsigned lowT = ReadBits(data, 38, 13, 128), highT = ReadBits(data, 51, 13, 128);
        const bool allOnes = lowS == 0x1FFF && highS == 0x1FFF && lowT == 0x1FFF && highT == 0x1FFF;
        // All ones means that no extent is given. Otherwise each low coordinate must lie below its
        // high one.
        if (!allOnes && (lowS >= highS || lowT >= highT))
            return false;
        uint32_t color = 0;
        for (int c = 0; c < 4; ++c)
            color |= Unorm16ToPixelByte(static_cast<int>(ReadBits(data, 64 + 16 * c, 16, 128))) << (8 * c);
        for (int i = 0; i < texels; ++i)
            pixels[i] = color;
        return true;
    }

    enum Result
    {
        kIllegal,       // every texel takes the error colour
        kDecoded,
        kHDRPartition   // decoded, but the texels of an HDR partition are the error colour
    };

    // Reads the header first, then the weight size, because the colour data gets only the bits the
    // weights leave over. pixels receives blockWidth * blockHeight texels row by row, and on
    // kIllegal it is still untouched.
    Result Decode(const uint8_t* data, int blockWidth, int blockHeight, uint32_t* pixels)
    {
        const int texels = blockWidth * blockHeight;
        const unsigned mode = ReadBits(data, 0, 11, 128);
        // This test must come first, since DecodeBlockMode would reject the same bits as reserved.
        if ((mode & 0x1FF) == 0x1FC)
            return DecodeVoidExtent(data, texels, pixels) ? kDecoded : kIllegal;
        BlockMode blockMode;
        if (!DecodeBlockMode(mode, blockMode))
            return kIllegal;
        const int planes = blockMode.dualPlane ? 2 : 1;
        const int gridPoints = blockMode.gridWidth * blockMode.gridHeight;
        const int weightCount = gridPoints * planes;
        const QuantRange& weightRange = kRanges[blockMode.weightRange];
        const int weightBits = SequenceBits(weightCount, weightRange);
        // Besides the format's limits, this keeps weightCount within raw[64] and the grid arrays
        // below, so it has to precede them.
        if (weightCount > 64 || weightBits < 24 || weightBits > 96 || blockMode.gridWidth > blockWidth || blockMode.gridHeight > blockHeight)
            return kIllegal;
        const int partitionCount = static_cast<int>(ReadBits(data, 11, 2, 128)) + 1;
        if (partitionCount == 4 && blockMode.dualPlane)
            return kIllegal;

        int modes[4];
        // One partition has a 4-bit endpoint mode at bit 13 and colours from bit 17. Several have
        // a 10-bit seed at 13, a 6-bit mode field at 23 and colours from 29.
        int colorStart = 17, extraBits = 0, partitionSeed = 0;
        if (partitionCount == 1)
            modes[0] = static_cast<int>(ReadBits(data, 13, 4, 128));
        else
        {
            partitionSeed = static_cast<int>(ReadBits(data, 13, 10, 128));
            colorStart = 29;
            const unsigned field = ReadBits(data, 23, 6, 128);
            const unsigned selector = field & 3;
            if (selector == 0)
                for (int p = 0; p < partitionCount; ++p)
                    modes[p] = static_cast<int>(field >> 2);
            else
            {
                // Per-partition class offsets, then 2-bit modes; the bits past the
                // first four sit just below the weights.
                extraBits = 3 * partitionCount - 4;
                // Each partition needs three bits, and four are in the field, so 2, 5 or 8 more
                // are fetched from below the weights and joined on top.
                const unsigned all = (field >> 2) | ReadBits(data, 128 - weightBits - extraBits, extraBits, 128) << 4;
                const int baseClass = static_cast<int>(selector) - 1;
                for (int p = 0; p < partitionCount; ++p)
                {
                    // With two partitions, selector 2 and all = 0b100110, the base class is 1, the
                    // offsets are 0 and 1 and the low bits 1 and 2, which gives modes 5 and 10.
                    const int offset = static_cast<int>((all >> p) & 1);
                    const int low = static_cast<int>((all >> (partitionCount + 2 * p)) & 3);
                    modes[p] = (baseClass + offset) << 2 | low;
                }
            }
        }
        // Below the weights come the extra mode bits, then the two plane selector bits. The
        // colours may use what lies between colorStart and here.
        const int planeSelectorBit = 128 - weightBits - extraBits - (blockMode.dualPlane ? 2 : 0);
        // -1 equals no channel index, so without a second plane all four channels take the first
        // weight.
        const int component = blockMode.dualPlane ? static_cast<int>(ReadBits(data, planeSelectorBit, 2, 128)) : -1;
        const int colorBits = planeSelectorBit - colorStart;
        int colorCount = 0;
        for (int p = 0; p < partitionCount; ++p)
            colorCount += 2 * ((modes[p] >> 2) + 1);
        // 18 is also the size of colorValues. With many partitions and large weights the space for
        // colours can be zero or negative.
        if (colorCount > 18 || colorBits <= 0)
            return kIllegal;
        int colorRange = -1;
        // The colour range is not stored: it is the finest one that fits. Eight values in 63 bits
        // cannot have 256 levels, which need 64, but get 192 levels in 48 + 13 = 61 bits.
        for (int r = 20; r >= kFirstColorRange; --r)
            if (SequenceBits(colorCount, kRanges[r]) <= colorBits)
            {
                colorRange = r;
                break;
            }
        if (colorRange < 0)
            return kIllegal;
        int colorValues[18];
        DecodeSequence(data, colorStart, colorCount, kRanges[colorRange], colorValues);
        // An LDR decoder shows HDR endpoints as the error colour, for the texels
        // of their partition only (as GPUs do).
        int endpoints[4][2][4];
        bool hdr[4] = {};
        bool anyHdr = false;
        for (int p = 0, at = 0; p < partitionCount; ++p)
        {
            int v[8];
            // The mode is at most 15, so n is at most 8 and v is large enough.
            const int n = 2 * ((modes[p] >> 2) + 1);
            for (int i = 0; i < n; ++i)
                v[i] = UnquantizeColor(colorValues[at + i], kRanges[colorRange]);
            at += n;
            hdr[p] = !DecodeEndpoints(modes[p], v, endpoints[p][0], endpoints[p][1]);
            anyHdr = anyHdr || hdr[p];
        }

        // Weights run from the top of the block down, bit-reversed.
        uint8_t reversed[16];
        // Bit k of reversed is bit 127 - k of the block, so the weights can be read forward from
        // bit 0 like any other sequence.
        for (int i = 0; i < 16; ++i)
        {
            uint8_t byte = data[15 - i], flipped = 0;
            for (int b = 0; b < 8; ++b)
                flipped |= ((byte >> b) & 1) << (7 - b);
            reversed[i] = flipped;
        }
        int raw[64];
        DecodeSequence(reversed, 0, weightCount, weightRange, raw);
        // Padded so that the infill may name the points past the last row and column.
        int grid[2][64 + 13 + 1] = {};
        for (int i = 0; i < weightCount; ++i)
            grid[i % planes][i / planes] = UnquantizeWeight(raw[i], weightRange);

        // Scales texel positions so that the last one falls near 1024. Both block sides must be
        // greater than 1 for these divisions.
        const int ds = (1024 + blockWidth / 2) / (blockWidth - 1);
        const int dt = (1024 + blockHeight / 2) / (blockHeight - 1);
        const int gw = blockMode.gridWidth;
        const PartitionHash partitions(partitionSeed, partitionCount, texels < 31);
        for (int t = 0; t < blockHeight; ++t)
            for (int s = 0; s < blockWidth; ++s)
            {
                // Grid position in sixteenths. In an 8-wide block with a 4-wide grid, ds is 146,
                // and s = 3 gives (438 * 3 + 32) >> 6 = 21, which is column 1 and 5/16 of the way
                // to column 2.
                const int gs = (ds * s * (gw - 1) + 32) >> 6;
                const int gt = (dt * t * (blockMode.gridHeight - 1) + 32) >> 6;
                const int js = gs >> 4, fs = gs & 15, jt = gt >> 4, ft = gt & 15;
                const int v0 = js + jt * gw;
                // The four bilinear factors sum to 16. For fs = 5 and ft = 8 they are w11 = 3, w10
                // = 5, w01 = 2 and w00 = 6.
                const int w11 = (fs * ft + 8) >> 4, w10 = ft - w11, w01 = fs - w11, w00 = 16 - fs - ft + w11;
                int weight[2];
                for (int plane = 0; plane < planes; ++plane)
                {
                    const int* g = grid[plane];
                    weight[plane] = (g[v0] * w00 + g[v0 + 1] * w01 + g[v0 + gw] * w10 + g[v0 + gw + 1] * w11 + 8) >> 4;
                }
                const int p = partitionCount > 1 ? partitions.Select(s, t) : 0;
                // The endpoints of such a partition were not written, so its texels must leave the
                // loop before the blend.
                if (hdr[p])
                {
                    pixels[t * blockWidth + s] = kASTCErrorColor;
                    continue;
                }
                uint32_t pixel = 0;
                for (int c = 0; c < 4; ++c)
                {
                    const int w = c == component ? weight[1] : weight[0];
                    // Blending runs on 16-bit values. From 0 to 255 with weight 32 the sum is
                    // 32768, which rounds to 128.
                    const int c0 = endpoints[p][0][c] * 257, c1 = endpoints[p][1][c] * 257;
                    pixel |= Unorm16ToPixelByte((c0 * (64 - w) + c1 * w + 32) >> 6) << (8 * c);
                }
                pixels[t * blockWidth + s] = pixel;
            }
        return anyHdr ? kHDRPartition : kDecoded;
    }
}

// Fills pixels in all cases, but returns true only if no texel was replaced for being illegal or
// HDR. False therefore does not mean that the output is unset.
bool DecodeASTCBlock(const uint8_t block[16], int blockWidth, int blockHeight, uint32_t* pixels)
{
    const astcdecode::Result result = astcdecode::Decode(block, blockWidth, blockHeight, pixels);
    if (result == astcdecode::kIllegal)
        astcdecode::FillError(blockWidth * blockHeight, pixels);
    return result == astcdecode::kDecoded;
}
