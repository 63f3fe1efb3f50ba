// The integer row functions of the surface blitters: the 37 converters between
// integer formats, the nearest-neighbour stretchers and the five bilinear
// stretchers, with their tables.
//
// Each converter is one template instance over its two formats, so its loop has
// no format decisions. Every converter reads a pixel into 8-bit channels
// (widening repeats the top bits: 5 to 8 bits x << 3 | x >> 2, 6 to 8 bits
// x << 2 | x >> 4, 4 to 8 bits x * 17; a missing alpha is full, a missing colour
// 0 from alpha only or the intensity from intensity) and narrows them by keeping
// the top bits. Widening then narrowing gives exactly the direct rules between
// narrow fields too (4 to 5 bits: x << 1 | x >> 3, 4 to 6 bits: x << 2 | x >> 2).
// The intensity written is the luminance of the 8-bit colour.
#include <cstring>
#include <new>

#include "Runtime/Textures/Image/SurfaceBlitterRows.h"

namespace prcore
{
namespace
{
    template<int kBytes>
    inline uint32_t LoadPixel(const uint8_t* p)
    {
        if (kBytes == 1)
            return p[0];
        if (kBytes == 2)
            return static_cast<uint32_t>(p[0] | p[1] << 8);
        if (kBytes == 3)
            return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }

    template<int kBytes>
    inline void StorePixel(uint8_t* p, uint32_t v)
    {
        if (kBytes == 4)
        {
            memcpy(p, &v, 4);
            return;
        }
        p[0] = static_cast<uint8_t>(v);
        if (kBytes >= 2)
            p[1] = static_cast<uint8_t>(v >> 8);
        if (kBytes >= 3)
            p[2] = static_cast<uint8_t>(v >> 16);
    }

    constexpr int LowestBit(uint32_t mask)
    {
        int bit = 0;
        while (mask != 0 && (mask & 1u) == 0)
        {
            mask >>= 1;
            ++bit;
        }
        return bit;
    }

    constexpr int BitCount(uint32_t mask)
    {
        int count = 0;
        for (; mask != 0; mask &= mask - 1)
            ++count;
        return count;
    }

    template<int kBits>
    inline uint32_t WidenTo8(uint32_t v)
    {
        if (kBits == 8)
            return v;
        if (kBits == 6)
            return v << 2 | v >> 4;
        if (kBits == 5)
            return v << 3 | v >> 2;
        if (kBits == 4)
            return v * 17;
        return 0;
    }

    struct Rgba8
    {
        uint32_t r, g, b, a;
    };

    template<PixelFormatId F>
    struct Layout
    {
        static constexpr const PixelFormat& kFormat = PixelFormat::m_FormatTable[F];
        static constexpr int kBytes = (kFormat.m_Flags >> 3) & 0x1FFF;

        template<int C>
        static inline uint32_t Field(uint32_t pixel)
        {
            constexpr uint32_t mask = kFormat.m_ChannelMask[C];
            return WidenTo8<BitCount(mask)>((pixel & mask) >> LowestBit(mask));
        }

        template<int C>
        static inline uint32_t Place(uint32_t value8)
        {
            constexpr uint32_t mask = kFormat.m_ChannelMask[C];
            constexpr int bits = BitCount(mask);
            return bits == 0 ? 0u : (value8 >> (8 - bits)) << LowestBit(mask);
        }

        static inline Rgba8 Unpack(const uint8_t* p)
        {
            const uint32_t pixel = LoadPixel<kBytes>(p);
            if (F == kPixelFormatA8)
                return {0, 0, 0, pixel};
            if (F == kPixelFormatI8)
                return {pixel, pixel, pixel, 255};
            return {Field<kChannelR>(pixel), Field<kChannelG>(pixel), Field<kChannelB>(pixel),
                    kFormat.m_ChannelMask[kChannelA] != 0 ? Field<kChannelA>(pixel) : 255u};
        }

        static inline void Pack(uint8_t* p, const Rgba8& c)
        {
            if (F == kPixelFormatA8)
                StorePixel<1>(p, c.a);
            else if (F == kPixelFormatI8)
                StorePixel<1>(p, Luminance(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)));
            else
                StorePixel<kBytes>(p, Place<kChannelR>(c.r) | Place<kChannelG>(c.g) | Place<kChannelB>(c.b) | Place<kChannelA>(c.a));
        }
    };

    template<PixelFormatId S, PixelFormatId D>
    void RemapGeneric(const InnerInfo& info)
    {
        const uint8_t* src = info.src;
        uint8_t* dest = info.dest;
        for (int i = 0; i < info.count; ++i, src += Layout<S>::kBytes, dest += Layout<D>::kBytes)
            Layout<D>::Pack(dest, Layout<S>::Unpack(src));
    }

    // Nearest neighbour: source pixel u >> 16 for each destination pixel.
    template<int kBytes>
    void inner_stretch(const InnerInfo& info)
    {
        uint32_t u = info.ustart;
        uint8_t* dest = info.dest;
        for (int i = 0; i < info.count; ++i, u += info.ustep, dest += kBytes)
            memcpy(dest, info.src + static_cast<size_t>(u >> 16) * kBytes, kBytes);
    }

    // The bilinear stretchers interpolate each field of a pixel in place with
    // weights of kWeightBits bits, horizontally in both rows, then vertically,
    // truncating each step. x + 1 past the last pixel only happens with weight 0
    // (upscales end exactly on the last pixel), so reading pixel x again there
    // changes nothing.
    template<int kBytes, int kWeightBits, int kFieldCount, typename FieldsOf>
    void inner_stretch_bilinear(const InnerInfo& info)
    {
        constexpr uint32_t kOne = 1u << kWeightBits;
        const uint32_t w = info.vfrac >> (16 - kWeightBits);
        uint32_t u = info.ustart;
        uint8_t* dest = info.dest;
        for (int i = 0; i < info.count; ++i, u += info.ustep, dest += kBytes)
        {
            const size_t x = u >> 16;
            const uint32_t h = (u >> (16 - kWeightBits)) & (kOne - 1);
            const size_t x1 = h != 0 ? x + 1 : x;
            const uint32_t p00 = LoadPixel<kBytes>(info.src + x * kBytes);
            const uint32_t p01 = LoadPixel<kBytes>(info.src + x1 * kBytes);
            const uint32_t p10 = LoadPixel<kBytes>(info.src2 + x * kBytes);
            const uint32_t p11 = LoadPixel<kBytes>(info.src2 + x1 * kBytes);
            uint32_t out = 0;
            for (int f = 0; f < kFieldCount; ++f)
            {
                const int shift = FieldsOf::kShift[f];
                const uint32_t mask = FieldsOf::kMask[f];
                const uint32_t h0 = (((p00 >> shift) & mask) * (kOne - h) + ((p01 >> shift) & mask) * h) >> kWeightBits;
                const uint32_t h1 = (((p10 >> shift) & mask) * (kOne - h) + ((p11 >> shift) & mask) * h) >> kWeightBits;
                out |= ((h0 * (kOne - w) + h1 * w) >> kWeightBits) << shift;
            }
            StorePixel<kBytes>(dest, out);
        }
    }

    struct OneByte
    {
        static constexpr int kShift[1] = {0};
        static constexpr uint32_t kMask[1] = {0xFF};
    };
    struct ThreeBytes
    {
        static constexpr int kShift[3] = {0, 8, 16};
        static constexpr uint32_t kMask[3] = {0xFF, 0xFF, 0xFF};
    };
    struct FourBytes
    {
        static constexpr int kShift[4] = {0, 8, 16, 24};
        static constexpr uint32_t kMask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    };
    struct Fields565
    {
        static constexpr int kShift[3] = {0, 5, 11};
        static constexpr uint32_t kMask[3] = {0x1F, 0x3F, 0x1F};
    };
    struct Nibbles
    {
        static constexpr int kShift[4] = {0, 4, 8, 12};
        static constexpr uint32_t kMask[4] = {0xF, 0xF, 0xF, 0xF};
    };

    const InnerFunc inner_stretch_i8_bilinear = inner_stretch_bilinear<1, 8, 1, OneByte>;
    const InnerFunc inner_stretch_rgb565_bilinear = inner_stretch_bilinear<2, 5, 3, Fields565>;
    const InnerFunc inner_stretch_rgb888_bilinear = inner_stretch_bilinear<3, 8, 3, ThreeBytes>;
    const InnerFunc inner_stretch_argb4444_bilinear = inner_stretch_bilinear<2, 4, 4, Nibbles>;
    const InnerFunc inner_stretch_argb8888_bilinear = inner_stretch_bilinear<4, 8, 4, FourBytes>;

    template<PixelFormatId S, PixelFormatId D>
    constexpr InnerFunc R()
    {
        return RemapGeneric<S, D>;
    }

    constexpr PixelFormatId kI8 = kPixelFormatI8, kA8 = kPixelFormatA8, k565 = kPixelFormatRGB565, k888 = kPixelFormatRGB888,
                            kBGR = kPixelFormatBGR888, k4444 = kPixelFormatARGB4444, kARGB = kPixelFormatARGB8888,
                            kABGR = kPixelFormatABGR8888, kR4444 = kPixelFormatRGBA4444, kBGRA = kPixelFormatBGRA8888,
                            kRGBA = kPixelFormatRGBA8888;
}

const PixelFormatId gIntegerRemapBlitFormats[kIntegerRemapFormatCount] = {
    kPixelFormatNone, kPixelFormatI8,       kPixelFormatA8,       kPixelFormatRGB565,   kPixelFormatRGB888,
    kPixelFormatARGB1555, kPixelFormatARGB4444, kPixelFormatARGB8888, kPixelFormatBGR888,   kPixelFormatABGR8888,
    kPixelFormatRGBA4444, kPixelFormatBGRA8888, kPixelFormatRGBA8888,
};

// Rows are sources, columns destinations, both in the order of
// gIntegerRemapBlitFormats: None, I8, A8, RGB565, RGB888, ARGB1555, ARGB4444,
// ARGB8888, BGR888, ABGR8888, RGBA4444, BGRA8888, RGBA8888. Every pair without an
// entry goes through kPixelFormatARGB8888; ARGB1555 has no converter at all.
const InnerFunc gIntegerRemapBlitTable[kIntegerRemapFormatCount][kIntegerRemapFormatCount] = {
    // None
    {},
    // I8
    {nullptr, nullptr, nullptr, R<kI8, k565>(), R<kI8, k888>(), nullptr, R<kI8, k4444>(), R<kI8, kARGB>()},
    // A8
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R<kA8, kARGB>()},
    // RGB565
    {nullptr, R<k565, kI8>(), nullptr, nullptr, R<k565, k888>(), nullptr, R<k565, k4444>(), R<k565, kARGB>(), R<k565, kBGR>()},
    // RGB888
    {nullptr, R<k888, kI8>(), nullptr, R<k888, k565>(), nullptr, nullptr, R<k888, k4444>(), R<k888, kARGB>()},
    // ARGB1555
    {},
    // ARGB4444
    {nullptr, R<k4444, kI8>(), nullptr, R<k4444, k565>(), R<k4444, k888>(), nullptr, nullptr, R<k4444, kARGB>(), nullptr,
     R<k4444, kABGR>()},
    // ARGB8888
    {nullptr, R<kARGB, kI8>(), R<kARGB, kA8>(), R<kARGB, k565>(), R<kARGB, k888>(), nullptr, R<kARGB, k4444>(), nullptr,
     R<kARGB, kBGR>(), R<kARGB, kABGR>(), R<kARGB, kR4444>(), R<kARGB, kBGRA>(), R<kARGB, kRGBA>()},
    // BGR888
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R<kBGR, kARGB>()},
    // ABGR8888
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R<kABGR, kARGB>()},
    // RGBA4444
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R<kR4444, kARGB>(), nullptr, R<kR4444, kABGR>()},
    // BGRA8888
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R<kBGRA, kARGB>(), nullptr, R<kBGRA, kABGR>()},
    // RGBA8888
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R<kRGBA, kARGB>(), nullptr, R<kRGBA, kABGR>()},
};

const InnerFunc gIntegerBilitearFilterTable[kIntegerRemapFormatCount] = {
    nullptr,                           // None
    inner_stretch_i8_bilinear,         // I8
    inner_stretch_i8_bilinear,         // A8
    inner_stretch_rgb565_bilinear,     // RGB565
    inner_stretch_rgb888_bilinear,     // RGB888
    nullptr,                           // ARGB1555
    inner_stretch_argb4444_bilinear,   // ARGB4444
    inner_stretch_argb8888_bilinear,   // ARGB8888
    inner_stretch_rgb888_bilinear,     // BGR888
    inner_stretch_argb8888_bilinear,   // ABGR8888
    inner_stretch_argb4444_bilinear,   // RGBA4444
    inner_stretch_argb8888_bilinear,   // BGRA8888
    inner_stretch_argb8888_bilinear,   // RGBA8888
};

const InnerFunc gIntegerPointFilterTable[4] = {inner_stretch<1>, inner_stretch<2>, inner_stretch<3>, inner_stretch<4>};

const PixelFormatId gBilinearWorkFormats[kBilinearWorkFormatCount] = {
    kPixelFormatARGB8888, kPixelFormatABGR8888, kPixelFormatBGRA8888, kPixelFormatRGBA8888, kPixelFormatRGB888, kPixelFormatBGR888,
    kPixelFormatRGB565,   kPixelFormatARGB4444, kPixelFormatRGBA4444, kPixelFormatA8,       kPixelFormatI8,
};

int IntegerRemapPosition(PixelFormatId id)
{
    for (int i = 0; i < kIntegerRemapFormatCount; ++i)
        if (gIntegerRemapBlitFormats[i] == id)
            return i;
    return -1;
}

void inner_clear(uint8_t* row, int count, uint32_t value, uint32_t replaceMask, int bytesPerPixel)
{
    const uint32_t fill = value & replaceMask;
    const uint32_t keep = ~replaceMask;
    switch (bytesPerPixel)
    {
        case 1:
            for (int i = 0; i < count; ++i, row += 1)
                StorePixel<1>(row, fill | (LoadPixel<1>(row) & keep));
            break;
        case 2:
            for (int i = 0; i < count; ++i, row += 2)
                StorePixel<2>(row, fill | (LoadPixel<2>(row) & keep));
            break;
        case 3:
            for (int i = 0; i < count; ++i, row += 3)
                StorePixel<3>(row, fill | (LoadPixel<3>(row) & keep));
            break;
        case 4:
            for (int i = 0; i < count; ++i, row += 4)
                StorePixel<4>(row, fill | (LoadPixel<4>(row) & keep));
            break;
        default:
            break;
    }
}

void inner_flip(uint8_t* a, uint8_t* b, uint32_t elementCount, int elementBytes)
{
    uint8_t swap[4];
    for (uint32_t i = 0; i < elementCount; ++i, a += elementBytes, b += elementBytes)
    {
        memcpy(swap, a, elementBytes);
        memcpy(a, b, elementBytes);
        memcpy(b, swap, elementBytes);
    }
}

RemapBlitter CreateRemapAnyBlitter(PixelFormatId source, PixelFormatId destination)
{
    const int s = IntegerRemapPosition(source);
    const int d = IntegerRemapPosition(destination);
    if (s < 0 || d < 0)
        return RemapBlitter();
    if (gIntegerRemapBlitTable[s][d] != nullptr)
        return RemapBlitter(gIntegerRemapBlitTable[s][d], nullptr);
    const int argb = IntegerRemapPosition(kPixelFormatARGB8888);
    if (gIntegerRemapBlitTable[s][argb] == nullptr || gIntegerRemapBlitTable[argb][d] == nullptr)
        return RemapBlitter();
    return RemapBlitter(gIntegerRemapBlitTable[s][argb], gIntegerRemapBlitTable[argb][d]);
}

RemapBlitter::RemapBlitter(InnerFunc first, InnerFunc second) : m_TwoStage(second != nullptr), m_First(first), m_Second(second)
{
}

RemapBlitter::~RemapBlitter()
{
    delete[] m_Temp;
}

RemapBlitter::RemapBlitter(RemapBlitter&& other) noexcept
    : m_TwoStage(other.m_TwoStage), m_First(other.m_First), m_Second(other.m_Second), m_Temp(other.m_Temp),
      m_TempCapacity(other.m_TempCapacity), m_IntermediateBytes(other.m_IntermediateBytes)
{
    other.m_Temp = nullptr;
    other.m_TempCapacity = 0;
}

RemapBlitter& RemapBlitter::operator=(RemapBlitter&& other) noexcept
{
    if (this != &other)
    {
        delete[] m_Temp;
        m_TwoStage = other.m_TwoStage;
        m_First = other.m_First;
        m_Second = other.m_Second;
        m_Temp = other.m_Temp;
        m_TempCapacity = other.m_TempCapacity;
        m_IntermediateBytes = other.m_IntermediateBytes;
        other.m_Temp = nullptr;
        other.m_TempCapacity = 0;
    }
    return *this;
}

bool RemapBlitter::Convert(uint8_t* destination, const uint8_t* source, int count)
{
    if (!IsValid() || count <= 0)
        return IsValid();
    InnerInfo info = {destination, source, nullptr, count, 0, 0, 0};
    if (!m_TwoStage)
    {
        m_First(info);
        return true;
    }
    if (m_TempCapacity < count + 1)
    {
        delete[] m_Temp;
        m_TempCapacity = 0;
        m_Temp = new (std::nothrow) uint8_t[static_cast<size_t>(count + 1) * m_IntermediateBytes];
        if (m_Temp == nullptr)
            return false;
        m_TempCapacity = count + 1;
    }
    info.dest = m_Temp;
    m_First(info);
    info.dest = destination;
    info.src = m_Temp;
    m_Second(info);
    return true;
}
}
