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
        {
            uint16_t v;
            memcpy(&v, p, 2);
            return v;
        }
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
        if (kBytes == 2)
        {
            const uint16_t word = static_cast<uint16_t>(v);
            memcpy(p, &word, 2);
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
        // Locals, so that the stores cannot be taken to change the count.
        const uint8_t* __restrict src = info.src;
        uint8_t* __restrict dest = info.dest;
        const int count = info.count;
        for (int i = 0; i < count; ++i, src += Layout<S>::kBytes, dest += Layout<D>::kBytes)
            Layout<D>::Pack(dest, Layout<S>::Unpack(src));
    }

    // Nearest neighbour: source pixel u >> 16 for each destination pixel.
    template<int kBytes>
    void inner_stretch(const InnerInfo& info)
    {
        uint32_t u = info.ustart;
        const uint32_t step = info.ustep;
        const uint8_t* __restrict src = info.src;
        uint8_t* __restrict dest = info.dest;
        const int count = info.count;
        for (int i = 0; i < count; ++i, u += step, dest += kBytes)
            memcpy(dest, src + static_cast<size_t>(u >> 16) * kBytes, kBytes);
    }

    // The bilinear stretchers interpolate each field of a pixel in place with
    // weights of n bits, horizontally in both rows, then vertically, truncating
    // each step: (p x (2^n - w) + q x w) >> n. Fields are spread over one 32-bit
    // word with spare bits between them wide enough for the products, so that
    // one multiplication weighs several fields at once and the result is still
    // exactly the per-field formula. x + 1 past the last pixel only happens with
    // weight 0 (upscales end exactly on the last pixel), so reading pixel x again
    // there changes nothing.

    // Bytes (n = 8): even and odd bytes in two words of 16-bit lanes.
    struct BytePacking
    {
        static constexpr int kWeightBits = 8;
        static inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w)
        {
            const uint32_t low = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
            const uint32_t high = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
            return low | high << 8;
        }
        static inline uint32_t Spread(uint32_t pixel) { return pixel; }
        static inline uint32_t Gather(uint32_t spread) { return spread; }
    };

    // RGB565 (n = 5): green moved to the upper half, 6 spare bits below each field.
    struct Packing565
    {
        static constexpr int kWeightBits = 5;
        static inline uint32_t Spread(uint32_t pixel) { return (pixel | pixel << 16) & 0x07E0F81Fu; }
        static inline uint32_t Gather(uint32_t spread) { return (spread | spread >> 16) & 0xFFFFu; }
        static inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) { return ((a * (32 - w) + b * w) >> 5) & 0x07E0F81Fu; }
    };

    // Four nibbles (n = 4), each in a byte lane of its own.
    struct NibblePacking
    {
        static constexpr int kWeightBits = 4;
        static inline uint32_t Spread(uint32_t pixel) { return (pixel & 0x0F0Fu) | (pixel & 0xF0F0u) << 12; }
        static inline uint32_t Gather(uint32_t spread) { return (spread & 0x0F0Fu) | ((spread >> 12) & 0xF0F0u); }
        static inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) { return ((a * (16 - w) + b * w) >> 4) & 0x0F0F0F0Fu; }
    };

    template<int kBytes, typename Packing>
    void inner_stretch_bilinear(const InnerInfo& info)
    {
        constexpr int kWeightBits = Packing::kWeightBits;
        constexpr uint32_t kFraction = (1u << kWeightBits) - 1;
        const uint32_t w = info.vfrac >> (16 - kWeightBits);
        uint32_t u = info.ustart;
        const uint32_t step = info.ustep;
        const uint8_t* __restrict row0 = info.src;
        const uint8_t* __restrict row1 = info.src2;
        uint8_t* __restrict dest = info.dest;
        const int count = info.count;
        for (int i = 0; i < count; ++i, u += step, dest += kBytes)
        {
            const size_t x = u >> 16;
            const uint32_t h = (u >> (16 - kWeightBits)) & kFraction;
            const size_t x1 = h != 0 ? x + 1 : x;
            const uint32_t top = Packing::Lerp(Packing::Spread(LoadPixel<kBytes>(row0 + x * kBytes)), Packing::Spread(LoadPixel<kBytes>(row0 + x1 * kBytes)), h);
            const uint32_t bottom =
                Packing::Lerp(Packing::Spread(LoadPixel<kBytes>(row1 + x * kBytes)), Packing::Spread(LoadPixel<kBytes>(row1 + x1 * kBytes)), h);
            StorePixel<kBytes>(dest, Packing::Gather(Packing::Lerp(top, bottom, w)));
        }
    }

    const InnerFunc inner_stretch_i8_bilinear = inner_stretch_bilinear<1, BytePacking>;
    const InnerFunc inner_stretch_rgb565_bilinear = inner_stretch_bilinear<2, Packing565>;
    const InnerFunc inner_stretch_rgb888_bilinear = inner_stretch_bilinear<3, BytePacking>;
    const InnerFunc inner_stretch_argb4444_bilinear = inner_stretch_bilinear<2, NibblePacking>;
    const InnerFunc inner_stretch_argb8888_bilinear = inner_stretch_bilinear<4, BytePacking>;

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
