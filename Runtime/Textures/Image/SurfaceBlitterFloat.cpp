// The float and half part of the surface blitters: the 56 converters between
// float and half formats, the conversions between integer and float or half
// surfaces, bilinear resampling of 128-bit float surfaces, and clears of float
// and half surfaces.
//
// Channels a source lacks become 1.0 in float destinations and 255 in integer
// ones; channels a destination lacks are dropped. Integer channels are read and
// written as the byte holding the channel's top bit, so a format's table decides
// what a conversion sees: kPixelFormatI8 keeps its intensity in the blue slot,
// and kPixelFormatA8 goes through kPixelFormatARGB8888 (colour 0).
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Textures/Image/SurfaceBlitterRows.h"

namespace prcore
{
namespace
{
    // Each pixel format becomes a compile-time layout, each channel rule a step, and ChannelRow
    // turns a step into a row function for one pair of formats. The tables of these functions are
    // indexed [source][destination] between float formats, and [integer][float] for both integer
    // directions. Surface::BlitImageFloat chooses a path from the two formats and the blit mode,
    // and RunRows applies the chosen function row by row. Resampling works only between 128-bit
    // surfaces of one format, so a scaled blit with an integer side passes through a temporary
    // float bitmap. ClearImageFloat uses no table and reads the format's masks and positions at
    // run time.
    template<PixelFormatId F>
    struct FloatLayout
    {
        static constexpr const PixelFormat& kFormat = PixelFormat::m_FormatTable[F];
        static constexpr bool kHalf = (kFormat.m_Flags & kPixelFlagHalf) != 0;
        // The low 16 bits of m_Flags hold the pixel size in bits. Shifting by 3 divides it by 8
        // and the mask drops the flags above it, so 128 bits give 16 bytes.
        static constexpr int kBytes = (kFormat.m_Flags >> 3) & 0x1FFF;
        static constexpr int kComponentBytes = kHalf ? 2 : 4;
        static constexpr bool Has(int channel) { return kFormat.m_ChannelMask[channel] != 0; }
        // In float and half formats m_ChannelPos counts components, not bits: position 2 is byte 8
        // of a float pixel but byte 4 of a half pixel. Nothing here checks that the channel
        // exists, so callers ask Has first.
        static constexpr int Offset(int channel) { return kFormat.m_ChannelPos[channel] * kComponentBytes; }

        // Reads one component as float whatever its stored size. Going through memcpy means the
        // pixel pointer needs no particular alignment, and kHalf is a constant, so the branch is
        // settled per instance.
        static inline float Load(const uint8_t* p)
        {
            if (kHalf)
            {
                uint16_t bits;
                memcpy(&bits, p, 2);
                return HalfToFloat(bits);
            }
            float value;
            memcpy(&value, p, 4);
            return value;
        }

        static inline void Store(uint8_t* p, float value)
        {
            if (kHalf)
            {
                const uint16_t bits = FloatToHalf(value);
                memcpy(p, &bits, 2);
            }
            else
                memcpy(p, &value, 4);
        }

        static inline void StoreOne(uint8_t* p)
        {
            if (kHalf)
            {
                const uint16_t bits = GetValue1p0<half>().bits();
                memcpy(p, &bits, 2);
            }
            else
            {
                const float one = GetValue1p0<float>();
                memcpy(p, &one, 4);
            }
        }
    };

    // A row function from the per-channel step of a conversion: each pixel
    // runs the step for R, G, B and A, the pointers advancing by each side's
    // pixel size.
    template<typename Step>
    void ChannelRow(const InnerInfo& info)
    {
        // The restricted pointers promise that source and destination rows do not overlap, so
        // these row functions cannot convert a row in place.
        const uint8_t* __restrict src = info.src;
        uint8_t* __restrict dest = info.dest;
        const int count = info.count;
        for (int i = 0; i < count; ++i, src += Step::kSourceBytes, dest += Step::kDestinationBytes)
        {
            Step::template Channel<kChannelR>(src, dest);
            Step::template Channel<kChannelG>(src, dest);
            Step::template Channel<kChannelB>(src, dest);
            Step::template Channel<kChannelA>(src, dest);
        }
    }

    // The step for one float or half pair. From kPixelFormatRHalf to kPixelFormatRGBAFloat, R is
    // widened, the other three channels become 1.0, and the pointers advance by 2 and 16 bytes.
    template<PixelFormatId S, PixelFormatId D>
    struct FloatRemapStep
    {
        using Source = FloatLayout<S>;
        using Destination = FloatLayout<D>;
        static constexpr int kSourceBytes = Source::kBytes;
        static constexpr int kDestinationBytes = Destination::kBytes;

        template<int C>
        static inline void Channel(const uint8_t* src, uint8_t* dest)
        {
            // Must come before any offset is used: a channel the destination lacks has no slot,
            // and writing it would overwrite another component.
            if (!Destination::Has(C))
                return;
            uint8_t* out = dest + Destination::Offset(C);
            // With equal component types the bits are copied unchanged, which also keeps NaN
            // patterns. Only a mix of float and half pays for a numeric conversion.
            if (!Source::Has(C))
                Destination::StoreOne(out);
            else if (Source::kHalf == Destination::kHalf)
                memcpy(out, src + Source::Offset(C), Source::kComponentBytes);
            else
                Destination::Store(out, Source::Load(src + Source::Offset(C)));
        }
    };

    template<PixelFormatId S, PixelFormatId D>
    void RemapGenericFloat(const InnerInfo& info)
    {
        ChannelRow<FloatRemapStep<S, D>>(info);
    }

    // Equal formats get no function, which leaves the diagonal of the 8 by 8 table null and 56
    // converters in the rest. Whoever looks up a pair has to test for null.
    template<PixelFormatId S, PixelFormatId D>
    constexpr InnerFunc FloatRemapOrNull()
    {
        if constexpr (S == D)
            return nullptr;
        else
            return RemapGenericFloat<S, D>;
    }

    // One row of a table over the eight float and half formats as destinations.
    template<template<PixelFormatId, PixelFormatId> class Maker, PixelFormatId S>
    constexpr std::array<InnerFunc, kFloatRemapFormatCount> FloatRow()
    {
        // The column order has to follow the enum order from kPixelFormatRFloat to
        // kPixelFormatRGBAHalf, because FloatPosition finds a column by subtraction.
        return {Maker<S, kPixelFormatRFloat>::Get(),    Maker<S, kPixelFormatRGFloat>::Get(), Maker<S, kPixelFormatRGBFloat>::Get(),
                Maker<S, kPixelFormatRGBAFloat>::Get(), Maker<S, kPixelFormatARGBFloat>::Get(), Maker<S, kPixelFormatRHalf>::Get(),
                Maker<S, kPixelFormatRGHalf>::Get(),    Maker<S, kPixelFormatRGBAHalf>::Get()};
    }

    // FloatRow takes a class template as its parameter, which a function template cannot be, so
    // this struct only carries FloatRemapOrNull into it.
    template<PixelFormatId S, PixelFormatId D>
    struct FloatRemapMaker
    {
        static constexpr InnerFunc Get() { return FloatRemapOrNull<S, D>(); }
    };

    // Integer channels: the byte that holds the channel's top bit.
    template<PixelFormatId F>
    struct ByteLayout
    {
        static constexpr const PixelFormat& kFormat = PixelFormat::m_FormatTable[F];
        static constexpr int kBytes = (kFormat.m_Flags >> 3) & 0x1FFF;
        static constexpr bool Has(int channel) { return kFormat.m_ChannelMask[channel] != 0; }
        // For integer formats m_ChannelPos counts bits, unlike in FloatLayout: a channel at bit 16
        // is in byte 2.
        static constexpr int Offset(int channel) { return kFormat.m_ChannelPos[channel] / 8; }
    };

    // Clamps to 0..1, then rounds to nearest by adding 0.5 before truncation: 0.5 gives 127.5 +
    // 0.5 = 128. The clamp has to precede the cast, since converting an out-of-range float to
    // uint8_t is undefined.
    inline uint8_t FloatToByte(float value)
    {
        // Written so that NaN takes the first branch.
        if (!(value >= 0.0f))
            return 0;
        // Positive infinity ends here too. Exactly 1.0 passes on and still yields 255, as 255.5 is
        // truncated.
        if (value > 1.0f)
            return 255;
        return static_cast<uint8_t>(value * 255.0f + 0.5f);
    }

    template<PixelFormatId I, PixelFormatId F>
    struct ByteToFloatStep
    {
        static constexpr int kSourceBytes = ByteLayout<I>::kBytes;
        static constexpr int kDestinationBytes = FloatLayout<F>::kBytes;

        template<int C>
        static inline void Channel(const uint8_t* src, uint8_t* dest)
        {
            if (!FloatLayout<F>::Has(C))
                return;
            uint8_t* out = dest + FloatLayout<F>::Offset(C);
            // The factor is 1/255 in float precision, so byte 255 becomes 1.0 and byte 128 about
            // 0.502.
            if (ByteLayout<I>::Has(C))
                FloatLayout<F>::Store(out, src[ByteLayout<I>::Offset(C)] * 0.003921569f);
            else
                FloatLayout<F>::StoreOne(out);
        }
    };

    template<PixelFormatId I, PixelFormatId F>
    struct FloatToByteStep
    {
        static constexpr int kSourceBytes = FloatLayout<F>::kBytes;
        static constexpr int kDestinationBytes = ByteLayout<I>::kBytes;

        template<int C>
        static inline void Channel(const uint8_t* src, uint8_t* dest)
        {
            if (!ByteLayout<I>::Has(C))
                return;
            // The test is on the float side: kPixelFormatRFloat written to kPixelFormatRGB888
            // gives the rounded red with green and blue at 255.
            dest[ByteLayout<I>::Offset(C)] = FloatLayout<F>::Has(C) ? FloatToByte(FloatLayout<F>::Load(src + FloatLayout<F>::Offset(C))) : 255;
        }
    };

    template<PixelFormatId I, PixelFormatId F>
    void BlitIntegerToFloat(const InnerInfo& info)
    {
        ChannelRow<ByteToFloatStep<I, F>>(info);
    }

    template<PixelFormatId I, PixelFormatId F>
    void BlitFloatToInteger(const InnerInfo& info)
    {
        ChannelRow<FloatToByteStep<I, F>>(info);
    }

    // Binds the integer format in the outer template so that Of has the two parameters FloatRow
    // expects. S is ignored; FloatRow varies only F.
    template<PixelFormatId I>
    struct IntegerToFloatMaker
    {
        template<PixelFormatId S, PixelFormatId F>
        struct Of
        {
            static constexpr InnerFunc Get() { return BlitIntegerToFloat<I, F>; }
        };
    };

    // Same binding for the opposite direction. F is still the column that FloatRow varies, but
    // here it is the source format.
    template<PixelFormatId I>
    struct FloatToIntegerMaker
    {
        template<PixelFormatId S, PixelFormatId F>
        struct Of
        {
            static constexpr InnerFunc Get() { return BlitFloatToInteger<I, F>; }
        };
    };

    // The integer formats converted directly; every other one goes through
    // kPixelFormatARGB8888.
    constexpr PixelFormatId kDirectIntegerFormats[6] = {kPixelFormatI8,       kPixelFormatRGB888,   kPixelFormatBGR888,
                                                        kPixelFormatARGB8888, kPixelFormatBGRA8888, kPixelFormatRGBA8888};

    template<PixelFormatId I>
    constexpr std::array<InnerFunc, kFloatRemapFormatCount> IntegerToFloatRow()
    {
        return FloatRow<IntegerToFloatMaker<I>::template Of, I>();
    }

    template<PixelFormatId I>
    constexpr std::array<InnerFunc, kFloatRemapFormatCount> FloatToIntegerRow()
    {
        return FloatRow<FloatToIntegerMaker<I>::template Of, I>();
    }

    // Rows must stay in the order of kDirectIntegerFormats, since DirectIntegerPosition supplies
    // the row index and FloatPosition the column.
    constexpr std::array<InnerFunc, kFloatRemapFormatCount> kIntegerToFloat[6] = {
        IntegerToFloatRow<kPixelFormatI8>(),       IntegerToFloatRow<kPixelFormatRGB888>(),   IntegerToFloatRow<kPixelFormatBGR888>(),
        IntegerToFloatRow<kPixelFormatARGB8888>(), IntegerToFloatRow<kPixelFormatBGRA8888>(), IntegerToFloatRow<kPixelFormatRGBA8888>(),
    };

    // Indexed like kIntegerToFloat, integer format first, although the float format is the source
    // here.
    constexpr std::array<InnerFunc, kFloatRemapFormatCount> kFloatToInteger[6] = {
        FloatToIntegerRow<kPixelFormatI8>(),       FloatToIntegerRow<kPixelFormatRGB888>(),   FloatToIntegerRow<kPixelFormatBGR888>(),
        FloatToIntegerRow<kPixelFormatARGB8888>(), FloatToIntegerRow<kPixelFormatBGRA8888>(), FloatToIntegerRow<kPixelFormatRGBA8888>(),
    };

    // Returns the row for both integer tables, or -1 when the format needs the detour through
    // kPixelFormatARGB8888.
    int DirectIntegerPosition(PixelFormatId id)
    {
        for (int i = 0; i < 6; ++i)
            if (kDirectIntegerFormats[i] == id)
                return i;
        return -1;
    }

    // Relies on the eight float and half formats being consecutive in the enum: kPixelFormatRFloat
    // maps to 0, kPixelFormatRGBAHalf to 7 and a format outside that range to -1.
    int FloatPosition(PixelFormatId id)
    {
        return id >= kPixelFormatRFloat && id <= kPixelFormatRGBAHalf ? id - kPixelFormatRFloat : -1;
    }

    // Runs a row function over the common top-left area of two surfaces.
    void RunRows(InnerFunc function, const Surface& destination, const Surface& source)
    {
        // Unequal sizes are cropped, not scaled: a 64x64 source on a 100x32 destination converts
        // 64 pixels in each of 32 rows and leaves the rest of the destination as it was.
        const uint32_t width = MinSide(destination.GetWidth(), source.GetWidth());
        const uint32_t height = MinSide(destination.GetHeight(), source.GetHeight());
        // Only the count and the two row pointers matter to channel conversions, so the second
        // source row and the stretching fields stay empty.
        InnerInfo info = {nullptr, nullptr, nullptr, static_cast<int>(width), 0, 0, 0};
        for (uint32_t y = 0; y < height; ++y)
        {
            info.dest = destination.GetRow(y);
            info.src = source.GetRow(y);
            // Called without a null check, so the caller must already have rejected an empty table
            // entry.
            function(info);
        }
    }

}

const PixelFormatId gFloatToFloatRemapFormats[kFloatRemapFormatCount] = {
    kPixelFormatRFloat, kPixelFormatRGFloat, kPixelFormatRGBFloat, kPixelFormatRGBAFloat,
    kPixelFormatARGBFloat, kPixelFormatRHalf, kPixelFormatRGHalf, kPixelFormatRGBAHalf,
};

// Rows are sources and columns destinations, both in the order of gFloatToFloatRemapFormats.
const std::array<InnerFunc, kFloatRemapFormatCount> gFloatToFloatRemapBlitTable[kFloatRemapFormatCount] = {
    FloatRow<FloatRemapMaker, kPixelFormatRFloat>(),    FloatRow<FloatRemapMaker, kPixelFormatRGFloat>(),
    FloatRow<FloatRemapMaker, kPixelFormatRGBFloat>(),  FloatRow<FloatRemapMaker, kPixelFormatRGBAFloat>(),
    FloatRow<FloatRemapMaker, kPixelFormatARGBFloat>(), FloatRow<FloatRemapMaker, kPixelFormatRHalf>(),
    FloatRow<FloatRemapMaker, kPixelFormatRGHalf>(),    FloatRow<FloatRemapMaker, kPixelFormatRGBAHalf>(),
};

// Null means either that one side is not a float or half format, or that both formats are the
// same.
InnerFunc FloatRemapFunction(PixelFormatId source, PixelFormatId destination)
{
    const int s = FloatPosition(source);
    const int d = FloatPosition(destination);
    return s < 0 || d < 0 ? nullptr : gFloatToFloatRemapBlitTable[s][d];
}

// Asks about the integer side of a conversion, so float and half formats themselves give false.
bool HasDirectFloatConversion(PixelFormatId id)
{
    return DirectIntegerPosition(id) >= 0;
}

void LogFloatBlitterDifferentFormats()
{
    DebugStringToFile("Bilinear floating-point blitter is not supported for different pixel formats", 0, "", 464, kError);
}

void LogFloatBlitterNotRGBAFloat()
{
    DebugStringToFile("Bilinear floating-point blitter is only supported for RGBA float formats", 0, "", 469, kError);
}

// Converts the common area without scaling. It returns false before touching the destination if
// that is not float or half, if the source cannot reach kPixelFormatARGB8888, or if the temporary
// bitmap cannot be allocated.
bool BlitIntegerToFloatInternal(const Surface& destination, const Surface& source)
{
    const int f = FloatPosition(destination.GetFormat());
    if (f < 0)
        return false;
    const int direct = DirectIntegerPosition(source.GetFormat());
    if (direct >= 0)
    {
        RunRows(kIntegerToFloat[direct][f], destination, source);
        return true;
    }
    // Built only to learn whether a converter exists, before any memory is allocated; the
    // conversion itself is left to BlitImage below.
    RemapBlitter toArgb = CreateRemapAnyBlitter(source.GetFormat(), kPixelFormatARGB8888);
    if (!toArgb.IsValid())
        return false;
    // Sized to the common area, so no pixels are converted that the second pass would crop away.
    Bitmap argb(MinSide(destination.GetWidth(), source.GetWidth()), MinSide(destination.GetHeight(), source.GetHeight()), kPixelFormatARGB8888);
    if (!argb.IsUsable())
        return false;
    argb.BlitImage(source, Surface::kBlitCopy);
    // kPixelFormatARGB8888 is itself in kDirectIntegerFormats, so this index cannot be -1.
    RunRows(kIntegerToFloat[DirectIntegerPosition(kPixelFormatARGB8888)][f], destination, argb);
    return true;
}

// Mirror of BlitIntegerToFloatInternal: on the indirect path the floats are first reduced to 8
// bits per channel, then repacked into the destination's format.
bool BlitFloatToIntegerInternal(const Surface& destination, const Surface& source)
{
    const int f = FloatPosition(source.GetFormat());
    if (f < 0)
        return false;
    const int direct = DirectIntegerPosition(destination.GetFormat());
    if (direct >= 0)
    {
        RunRows(kFloatToInteger[direct][f], destination, source);
        return true;
    }
    RemapBlitter fromArgb = CreateRemapAnyBlitter(kPixelFormatARGB8888, destination.GetFormat());
    if (!fromArgb.IsValid())
        return false;
    Bitmap argb(MinSide(destination.GetWidth(), source.GetWidth()), MinSide(destination.GetHeight(), source.GetHeight()), kPixelFormatARGB8888);
    if (!argb.IsUsable())
        return false;
    RunRows(kFloatToInteger[DirectIntegerPosition(kPixelFormatARGB8888)][f], argb, source);
    // BlitImage is called on a temporary Surface because destination is const. The result reaches
    // the caller because the copy addresses the same pixels.
    Surface(destination).BlitImage(argb, Surface::kBlitCopy);
    return true;
}

// Resamples the whole source onto the whole destination. Each output pixel blends four source
// pixels, first along x in two neighbouring rows, then between those rows.
bool BlitBilinearFloat(const Surface& destination, const Surface& source)
{
    if (destination.GetFormat() != source.GetFormat())
    {
        LogFloatBlitterDifferentFormats();
        return false;
    }
    // Only the size is tested, so kPixelFormatARGBFloat is accepted as well as
    // kPixelFormatRGBAFloat. All four components are blended alike, so their order does not
    // matter.
    if (source.GetPixelFormat().GetBits() != 128)
    {
        LogFloatBlitterNotRGBAFloat();
        return false;
    }
    if (!SidesAllowScaling(destination, source))
        return false;
    const AxisStep ux = BilinearAxis(source.GetWidth(), destination.GetWidth());
    const AxisStep vy = BilinearAxis(source.GetHeight(), destination.GetHeight());
    // Needs a source at least one pixel wide and high, because these unsigned subtractions would
    // wrap at 0.
    const uint32_t lastX = source.GetWidth() - 1;
    const uint32_t lastY = source.GetHeight() - 1;
    uint32_t v = vy.start;
    for (uint32_t row = 0; row < destination.GetHeight(); ++row, v += vy.step)
    {
        // Positions are 16.16 fixed point: v = 0x18000 selects row 1 with a weight b of 0.5
        // towards row 2.
        const uint32_t y0 = v >> 16;
        // On the last row the lower neighbour is the row itself, which keeps the read inside the
        // surface and makes the vertical blend return that row.
        const uint32_t y1 = y0 < lastY ? y0 + 1 : y0;
        const float b = static_cast<float>(v & 0xFFFF) / 65536.0f;
        // Rows are read and written directly as floats, unlike in FloatLayout, so they must be
        // aligned for float.
        const float* row0 = reinterpret_cast<const float*>(source.GetRow(y0));
        const float* row1 = reinterpret_cast<const float*>(source.GetRow(y1));
        float* out = reinterpret_cast<float*>(destination.GetRow(row));
        uint32_t u = ux.start;
        for (uint32_t i = 0; i < destination.GetWidth(); ++i, u += ux.step, out += 4)
        {
            const uint32_t x = u >> 16;
            // Same edge rule as for rows: the last column is its own right neighbour.
            const uint32_t x1 = x < lastX ? x + 1 : x;
            const float a = static_cast<float>(u & 0xFFFF) / 65536.0f;
            for (int c = 0; c < 4; ++c)
            {
                // With values 2.0 and 4.0 and a = 0.25 this gives 2.0 * 0.75 + 4.0 * 0.25 = 2.5.
                // Nothing is clamped, so values outside 0..1 survive resampling.
                const float top = row0[x * 4 + c] * (1.0f - a) + row0[x1 * 4 + c] * a;
                const float bottom = row1[x * 4 + c] * (1.0f - a) + row1[x1 * 4 + c] * a;
                out[c] = top * (1.0f - b) + bottom * b;
            }
        }
    }
    return true;
}

// Handles blits where at least one side is float or half; for two integer formats it falls through
// and does nothing. It returns no status, so a failed allocation or missing converter simply ends
// the blit.
void Surface::BlitImageFloat(const Surface& source, BlitMode mode)
{
    if (!IsUsable() || !source.IsUsable())
        return;
    const PixelFormat& from = source.GetPixelFormat();
    const PixelFormat& to = GetPixelFormat();
    const bool scaling = IsScalingBlit(*this, source, mode);
    if (scaling && !SidesAllowScaling(*this, source))
        return;
    if (!from.IsFloatOrHalf() && to.IsFloatOrHalf())
    {
        if (!scaling)
        {
            BlitIntegerToFloatInternal(*this, source);
            return;
        }
        // Refused before the temporary is built, because BlitBilinearFloat cannot write half
        // components.
        if (to.IsHalf())
        {
            LogFloatBlitterNotRGBAFloat();
            return;
        }
        // Converted at source size into the destination's own format first, since the resampler
        // demands equal formats. The blend then runs on floats rather than on bytes.
        Bitmap converted(source.GetWidth(), source.GetHeight(), m_Format);
        if (converted.IsUsable() && BlitIntegerToFloatInternal(converted, source))
            BlitBilinearFloat(*this, converted);
        return;
    }
    if (from.IsFloatOrHalf() && to.IsFloatOrHalf())
    {
        if (!scaling)
        {
            if (InnerFunc remap = FloatRemapFunction(source.GetFormat(), m_Format))
                RunRows(remap, *this, source);
            return;
        }
        if (from.IsHalf())
        {
            // Both cases are refused; the format comparison only decides which message describes
            // the refusal.
            if (source.GetFormat() == m_Format)
                LogFloatBlitterNotRGBAFloat();
            else
                LogFloatBlitterDifferentFormats();
            return;
        }
        // The source is known to be float here, so a half destination always means two different
        // formats.
        if (to.IsHalf())
        {
            LogFloatBlitterDifferentFormats();
            return;
        }
        // Float pairs that differ, or that are not 128 bits per pixel, are rejected and logged
        // inside this call.
        BlitBilinearFloat(*this, source);
        return;
    }
    if (from.IsFloatOrHalf())
    {
        if (!scaling)
        {
            BlitFloatToIntegerInternal(*this, source);
            return;
        }
        if (from.IsHalf())
        {
            LogFloatBlitterNotRGBAFloat();
            return;
        }
        // The order is the reverse of the integer-to-float path: resample at full precision to the
        // destination's size, then round to bytes once. Rounding first would blend values that had
        // already lost precision.
        Bitmap resampled(m_Width, m_Height, source.GetFormat());
        if (resampled.IsUsable() && BlitBilinearFloat(resampled, source))
            BlitFloatToIntegerInternal(*this, resampled);
    }
}

// Overwrites only the channels that the mode selects and the format has; the others keep their
// contents in each pixel.
void Surface::ClearImageFloat(const ColorRGBA32& color, ClearMode mode)
{
    const PixelFormat& format = GetPixelFormat();
    if (!IsUsable() || !format.IsFloatOrHalf())
        return;
    bool replace[4] = {false, false, false, false};
    // kClearColorAlpha satisfies both tests and so replaces all four channels.
    if (mode == kClearColor || mode == kClearColorAlpha)
        replace[kChannelR] = replace[kChannelG] = replace[kChannelB] = true;
    if (mode == kClearAlpha || mode == kClearColorAlpha)
        replace[kChannelA] = true;
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    const int componentBytes = format.IsHalf() ? 2 : 4;
    // The pixel value once, then copied into every pixel under the channel mask.
    uint8_t value[16] = {};
    // Indexed by the component's place in the pixel, whereas replace is indexed by channel. The
    // two differ in formats that do not store R, G, B, A in that order.
    bool selected[4] = {false, false, false, false};
    for (int c = 0; c < 4; ++c)
    {
        // A channel the format lacks is skipped, so clearing alpha on a format without it writes
        // nothing.
        if (!replace[c] || format.m_ChannelMask[c] == 0)
            continue;
        const int component = format.m_ChannelPos[c];
        // Bytes map to 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
        const float f = bytes[c] / 255.0f;
        if (format.IsHalf())
        {
            const uint16_t h = FloatToHalf(f);
            memcpy(value + component * 2, &h, 2);
        }
        else
            memcpy(value + component * 4, &f, 4);
        selected[component] = true;
    }
    const int pixelBytes = format.GetBytes();
    // Limits the inner loop to components that exist: a 12-byte float pixel has 3, so the copy
    // never runs into the next pixel.
    const int components = pixelBytes / componentBytes;
    for (uint32_t y = 0; y < m_Height; ++y)
    {
        // Starts again from GetRow for each row, so any padding between rows is left untouched.
        uint8_t* pixel = GetRow(y);
        for (uint32_t x = 0; x < m_Width; ++x, pixel += pixelBytes)
            for (int k = 0; k < components; ++k)
                if (selected[k])
                    memcpy(pixel + k * componentBytes, value + k * componentBytes, componentBytes);
    }
}
}
