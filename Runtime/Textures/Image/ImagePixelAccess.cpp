/*
 * Reads, writes and samples pixels of raw image data in many texture formats, as 8-bit or float
 * colours. The public functions check the rectangle or wrap the coordinates, then a dispatch over
 * a list of format numbers turns the run-time format into a template argument for the per-format
 * readers and writers. The lists differ, so a format accepted by one function may be refused by
 * another, with a logged error. DXT images are first decoded by HandleDecompression into a
 * temporary buffer, to be released with FreeDecompressedBlocks. The alpha functions work on 32-bit
 * words through channel masks.
 */
#include "Runtime/Textures/Image/ImagePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/HalfFloat.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/PixelWords.h"

const char* const kUnsupportedGetPixelOpFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kUnsupportedSetPixelOpFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

namespace
{
    // Carries a format number as a type, so that a generic lambda can get it back as a
    // compile-time constant with decltype(tag)::value.
    template<int F>
    using FormatTag = std::integral_constant<int, F>;

    uint16_t LoadHalfBits(const uint8_t* p, int index)
    {
        uint16_t v;
        memcpy(&v, p + index * 2, 2);
        return v;
    }

    float LoadFloatAt(const uint8_t* p, int index)
    {
        float v;
        memcpy(&v, p + index * 4, 4);
        return v;
    }

    void StoreFloatAt(uint8_t* p, int index, float v) { memcpy(p + index * 4, &v, 4); }

    uint16_t LoadWord16(const uint8_t* p)
    {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }

    void StoreWord16(uint8_t* p, unsigned v)
    {
        const uint16_t word = static_cast<uint16_t>(v);
        memcpy(p, &word, 2);
    }

    // Writes drop the mantissa bits a half cannot hold, through the core
    // foundation's table converter; its tables are filled once, under the
    // guard of this static, before any thread converts.
    uint16_t TruncatingHalf(float value)
    {
        static const bool ready = (g_FloatToHalf.EnsureInitialized(), true);
        (void)ready;
        return g_FloatToHalf.Convert(value);
    }

    void StoreHalfAt(uint8_t* p, int index, float v)
    {
        const uint16_t bits = TruncatingHalf(v);
        memcpy(p + index * 2, &bits, 2);
    }

    // Float to n bits: below 0 (or not a number) 0, else capped at 1, times the
    // largest code, plus 0.5, truncated.
    unsigned Quantise(float value, unsigned largest)
    {
        if (!(value >= 0.0f))
            return 0;
        // 0.5 in 8 bits gives 127.5 + 0.5 = 128.
        return static_cast<unsigned>(std::min(value, 1.0f) * static_cast<float>(largest) + 0.5f);
    }

    // Repeats the top bits below, so that the largest code reaches 255: 31 gives 248 | 7.
    uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
    uint8_t Widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
    // Multiplying by 17 writes the four bits twice: 8 becomes 136 and 15 becomes 255.
    uint8_t Nibble(unsigned word, int shift) { return static_cast<uint8_t>(((word >> shift) & 15) * 17); }

    ColorRGBA32 QuantiseColor(const ColorRGBAf& c)
    {
        return ColorRGBA32(static_cast<uint8_t>(Quantise(c.r, 255)), static_cast<uint8_t>(Quantise(c.g, 255)), static_cast<uint8_t>(Quantise(c.b, 255)),
                           static_cast<uint8_t>(Quantise(c.a, 255)));
    }

    // The float reading of every readable format.
    template<int F>
    ColorRGBAf ReadFloatAs(const uint8_t* p);

    // The 8-bit reading of every readable format.
    template<int F>
    ColorRGBA32 Read8As(const uint8_t* p)
    {
        // Byte and packed 16-bit formats are read directly, the others by quantising their float
        // reading. Alpha8 stores no colour and reads as white with the stored alpha.
        if constexpr (F == kTexFormatAlpha8)
            return ColorRGBA32(255, 255, 255, p[0]);
        else if constexpr (F == kTexFormatARGB4444)
        {
            const unsigned v = LoadWord16(p);
            return ColorRGBA32(Nibble(v, 8), Nibble(v, 4), Nibble(v, 0), Nibble(v, 12));
        }
        else if constexpr (F == kTexFormatRGB24)
            return ColorRGBA32(p[0], p[1], p[2], 255);
        else if constexpr (F == kTexFormatRGBA32)
            return ColorRGBA32(p[0], p[1], p[2], p[3]);
        else if constexpr (F == kTexFormatARGB32)
            return ColorRGBA32(p[1], p[2], p[3], p[0]);
        else if constexpr (F == kTexFormatRGB565)
        {
            const unsigned v = LoadWord16(p);
            return ColorRGBA32(Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255);
        }
        else if constexpr (F == kTexFormatBGR24)
            return ColorRGBA32(p[2], p[1], p[0], 255);
        else if constexpr (F == kTexFormatRGBA4444)
        {
            const unsigned v = LoadWord16(p);
            return ColorRGBA32(Nibble(v, 12), Nibble(v, 8), Nibble(v, 4), Nibble(v, 0));
        }
        else if constexpr (F == kTexFormatBGRA32)
            return ColorRGBA32(p[2], p[1], p[0], p[3]);
        else
            return QuantiseColor(ReadFloatAs<F>(p));
    }

    // Channels that a format does not store read as 1: an RFloat pixel of 0.25 gives (0.25, 1, 1,
    // 1).
    template<int F>
    ColorRGBAf ReadFloatAs(const uint8_t* p)
    {
        // These formats go through Read8As, whose last branch calls this function. A format may
        // therefore stand in this list only if Read8As has a branch of its own for it, or the two
        // would call each other without end.
        if constexpr (F == kTexFormatAlpha8 || F == kTexFormatRGB24 || F == kTexFormatRGBA32 || F == kTexFormatARGB32 || F == kTexFormatBGR24 ||
                      F == kTexFormatBGRA32)
        {
            const ColorRGBA32 c = Read8As<F>(p);
            return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        }
        else if constexpr (F == kTexFormatARGB4444 || F == kTexFormatRGBA4444)
        {
            const unsigned v = LoadWord16(p);
            // Bit positions of the channels: red 8, green 4, blue 0, alpha 12 for ARGB4444, and
            // 12, 8, 4, 0 for RGBA4444. The factor k is about 1/15, so that 15 reads as 1.
            const int r = F == kTexFormatARGB4444 ? 8 : 12, g = r - 4, b = r - 8, a = F == kTexFormatARGB4444 ? 12 : 0;
            const float k = 0.06666667f;
            return ColorRGBAf(((v >> r) & 15) * k, ((v >> g) & 15) * k, ((v >> b) & 15) * k, ((v >> a) & 15) * k);
        }
        else if constexpr (F == kTexFormatRGB565)
        {
            const unsigned v = LoadWord16(p);
            return ColorRGBAf((v >> 11) * 0.032258064f, ((v >> 5) & 63) * 0.015873017f, (v & 31) * 0.032258064f, 1.0f);
        }
        else if constexpr (F == kTexFormatARGBFloat)
            return ColorRGBAf(LoadFloatAt(p, 1), LoadFloatAt(p, 2), LoadFloatAt(p, 3), LoadFloatAt(p, 0));
        else if constexpr (F == kTexFormatRHalf)
            return ColorRGBAf(HalfToFloat(LoadHalfBits(p, 0)), 1.0f, 1.0f, 1.0f);
        else if constexpr (F == kTexFormatRGHalf)
            return ColorRGBAf(HalfToFloat(LoadHalfBits(p, 0)), HalfToFloat(LoadHalfBits(p, 1)), 1.0f, 1.0f);
        else if constexpr (F == kTexFormatRGBAHalf)
            return ColorRGBAf(HalfToFloat(LoadHalfBits(p, 0)), HalfToFloat(LoadHalfBits(p, 1)), HalfToFloat(LoadHalfBits(p, 2)),
                              HalfToFloat(LoadHalfBits(p, 3)));
        else if constexpr (F == kTexFormatRFloat)
            return ColorRGBAf(LoadFloatAt(p, 0), 1.0f, 1.0f, 1.0f);
        else if constexpr (F == kTexFormatRGFloat)
            return ColorRGBAf(LoadFloatAt(p, 0), LoadFloatAt(p, 1), 1.0f, 1.0f);
        else if constexpr (F == kTexFormatRGBAFloat)
            return ColorRGBAf(LoadFloatAt(p, 0), LoadFloatAt(p, 1), LoadFloatAt(p, 2), LoadFloatAt(p, 3));
        else
            return ColorRGBAf(LoadFloatAt(p, 0), LoadFloatAt(p, 1), LoadFloatAt(p, 2), 1.0f);   // 23
    }

    // The packed 16-bit formats keep the high bits of each byte, without rounding; half and float
    // formats get the byte divided by 255. kTexFormatARGBFloat has no branch here and would be
    // stored red first by the last one, so it must stay off the list of the 8-bit WritePixel.
    template<int F>
    void Write8As(uint8_t* p, const ColorRGBA32& c)
    {
        const float k = 0.003921569f;
        if constexpr (F == kTexFormatAlpha8)
            p[0] = c.a;
        else if constexpr (F == kTexFormatARGB4444)
            StoreWord16(p, (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
        else if constexpr (F == kTexFormatRGB24)
        {
            p[0] = c.r; p[1] = c.g; p[2] = c.b;
        }
        else if constexpr (F == kTexFormatRGBA32)
        {
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
        }
        else if constexpr (F == kTexFormatARGB32)
        {
            p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b;
        }
        else if constexpr (F == kTexFormatRGB565)
            StoreWord16(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        else if constexpr (F == kTexFormatBGR24)
        {
            p[0] = c.b; p[1] = c.g; p[2] = c.r;
        }
        else if constexpr (F == kTexFormatRGBA4444)
            StoreWord16(p, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
        else if constexpr (F == kTexFormatBGRA32)
        {
            p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a;
        }
        else if constexpr (F == kTexFormatABGR32)
        {
            p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r;
        }
        else if constexpr (F == kTexFormatRHalf || F == kTexFormatRGHalf || F == kTexFormatRGBAHalf)
        {
            const int channels = F == kTexFormatRHalf ? 1 : F == kTexFormatRGHalf ? 2 : 4;
            for (int i = 0; i < channels; ++i)
                StoreHalfAt(p, i, c[i] * k);
        }
        else
        {
            const int channels = F == kTexFormatRFloat ? 1 : F == kTexFormatRGFloat ? 2 : F == kTexFormatRGBFloat ? 3 : 4;
            for (int i = 0; i < channels; ++i)
                StoreFloatAt(p, i, c[i] * k);
        }
    }

    // Packed formats are quantised straight from the float and so rounded to nearest, unlike in
    // Write8As: 15/255 in four bits is 0.88 + 0.5, cut to 1, where Write8As shifts the byte 15
    // down to 0.
    template<int F>
    void WriteFloatAs(uint8_t* p, const ColorRGBAf& c)
    {
        if constexpr (F == kTexFormatAlpha8)
            p[0] = static_cast<uint8_t>(Quantise(c.a, 255));
        else if constexpr (F == kTexFormatARGB4444)
            StoreWord16(p, Quantise(c.a, 15) << 12 | Quantise(c.r, 15) << 8 | Quantise(c.g, 15) << 4 | Quantise(c.b, 15));
        else if constexpr (F == kTexFormatRGBA4444)
            StoreWord16(p, Quantise(c.r, 15) << 12 | Quantise(c.g, 15) << 8 | Quantise(c.b, 15) << 4 | Quantise(c.a, 15));
        else if constexpr (F == kTexFormatRGB565)
            StoreWord16(p, Quantise(c.r, 31) << 11 | Quantise(c.g, 63) << 5 | Quantise(c.b, 31));
        else if constexpr (F == kTexFormatRGB24 || F == kTexFormatRGBA32 || F == kTexFormatARGB32 || F == kTexFormatBGR24 || F == kTexFormatBGRA32 ||
                           F == kTexFormatABGR32)
            Write8As<F>(p, QuantiseColor(c));
        else if constexpr (F == kTexFormatARGBFloat)
        {
            StoreFloatAt(p, 0, c.a); StoreFloatAt(p, 1, c.r); StoreFloatAt(p, 2, c.g); StoreFloatAt(p, 3, c.b);
        }
        else if constexpr (F == kTexFormatRHalf || F == kTexFormatRGHalf || F == kTexFormatRGBAHalf)
        {
            const int channels = F == kTexFormatRHalf ? 1 : F == kTexFormatRGHalf ? 2 : 4;
            // No clamp here: half and float formats take values below 0 or above 1 as they come.
            for (int i = 0; i < channels; ++i)
                StoreHalfAt(p, i, c[i]);
        }
        else
        {
            const int channels = F == kTexFormatRFloat ? 1 : F == kTexFormatRGFloat ? 2 : F == kTexFormatRGBFloat ? 3 : 4;
            for (int i = 0; i < channels; ++i)
                StoreFloatAt(p, i, c[i]);
        }
    }

    template<typename Color, int F>
    Color ReadAs(const uint8_t* p)
    {
        if constexpr (std::is_same<Color, ColorRGBA32>::value)
            return Read8As<F>(p);
        else
            return ReadFloatAs<F>(p);
    }

    // Calls function(FormatTag<F>()) for a format of the list; false otherwise.
    template<int... Formats, typename Function>
    bool DispatchFormat(TextureFormat format, Function&& function)
    {
        // The fold tries the formats in order and stops at the first match; the comma makes that
        // entry true whatever the function returns. The function is compiled for each listed
        // number, not only for the one met at run time.
        return ((format == Formats ? (function(FormatTag<Formats>()), true) : false) || ...);
    }

    template<typename Function>
    bool DispatchReadable(TextureFormat format, Function&& function)
    {
        return DispatchFormat<1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 23>(format, function);
    }

    void LogGetUnsupported() { ErrorString(kUnsupportedGetPixelOpFormatMessage); }
    void LogSetUnsupported() { ErrorString(kUnsupportedSetPixelOpFormatMessage); }

    // This test and the next rely on the order of the TextureFormat values: a value inserted
    // inside one of the ranges counts as compressed at once.
    bool IsDXTFormat(TextureFormat format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }
    bool IsOtherCompressedFormat(TextureFormat format)
    {
        return (format >= kTexFormatDXT1Crunched && format <= kTexFormatATC_RGBA8) || (format >= kTexFormatEAC_R && format <= kTexFormatASTC_RGBA_12x12);
    }

    int PixelSize(TextureFormat format)
    {
        return format == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(format);
    }

    const uint8_t* PixelAddress(const uint8_t* data, int width, TextureFormat format, int x, int y)
    {
        // Rows are taken as tightly packed, width pixels each. Offsets are 64-bit because a 16384
        // x 16384 image of 16-byte pixels spans 4 GiB.
        const int64_t rowBytes = static_cast<int64_t>(width) * PixelSize(format);
        return data + y * rowBytes + static_cast<int64_t>(x) * PixelSize(format);
    }

    int WrapCoordinate(int64_t c, int size, TextureWrapMode wrapMode)
    {
        if (c >= 0 && c < size)
            return static_cast<int>(c);
        // Every mode other than repeat clamps to the nearest edge; a size below 1 gives 0.
        if (wrapMode != kTexWrapRepeat)
            return c < 0 || size < 1 ? 0 : static_cast<int>(std::min<int64_t>(c, size - 1));
        if (size == 0)
            return 0;
        // A C++ remainder keeps the sign of c, so c is first moved up to a value that is not
        // negative: with size 4, c = -5 becomes -5 - 4 * (-1 - 1) = 3, and c = -1 becomes 3 as
        // well.
        if (c < 0)
            c = c - static_cast<int64_t>(size) * (c / size - 1);
        return static_cast<int>(c % size);
    }

    // The pointer only selects the overload for the wanted colour type and is not read. Red is in
    // the lowest byte, as the block decoders write it.
    ColorRGBA32 DecodedColor(uint32_t pixel, ColorRGBA32*)
    {
        return ColorRGBA32(static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel >> 16),
                           static_cast<uint8_t>(pixel >> 24));
    }

    ColorRGBAf DecodedColor(uint32_t pixel, ColorRGBAf*)
    {
        const ColorRGBA32 c = DecodedColor(pixel, static_cast<ColorRGBA32*>(nullptr));
        return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }

    template<typename Color>
    Color OpaqueWhite();
    template<>
    ColorRGBA32 OpaqueWhite<ColorRGBA32>() { return ColorRGBA32(255, 255, 255, 255); }
    template<>
    ColorRGBAf OpaqueWhite<ColorRGBAf>() { return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f); }

    // Floors of huge or non-finite coordinates stay inside int; floats beyond
    // 2^24 have no fraction left to sample with anyway.
    float ClampSampleCoordinate(float f)
    {
        if (!(f == f))
            return 0.0f;
        // The limit of 2^30 also leaves room for the x0 + 1 and y0 + 1 that GetImagePixelBilinear
        // computes in int.
        return std::min(std::max(f, -1073741824.0f), 1073741824.0f);
    }

    int FloorCoordinate(float f)
    {
        // A cast truncates towards zero, so a negative value is lowered by almost 1 first: -0.25
        // becomes about -1.25 and is cut to -1.
        return f >= 0.0f ? static_cast<int>(f) : static_cast<int>(f - 0.99999994f);
    }

    int RoundDownTo(int value, int multiple) { return value - value % multiple; }
}

bool ReadPixelImpl(const uint8_t* pixel, TextureFormat format, ColorRGBA32& color)
{
    // On an unsupported format color keeps the value the caller gave it, which is why
    // GetImagePixel and GetImagePixelBilinear set a fallback first.
    if (DispatchReadable(format, [&](auto tag) { color = Read8As<decltype(tag)::value>(pixel); }))
        return true;
    LogGetUnsupported();
    return false;
}

bool ReadPixelImpl(const uint8_t* pixel, TextureFormat format, ColorRGBAf& color)
{
    if (DispatchReadable(format, [&](auto tag) { color = ReadFloatAs<decltype(tag)::value>(pixel); }))
        return true;
    LogGetUnsupported();
    return false;
}

void WritePixel(uint8_t* pixel, const ColorRGBA32& color, TextureFormat format)
{
    // Format 1000 is in the lists for writing single pixels but not in those for reading. An
    // unlisted format leaves the pixel bytes unchanged.
    if (!DispatchFormat<1, 2, 3, 4, 5, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 23, 1000>(
            format, [&](auto tag) { Write8As<decltype(tag)::value>(pixel, color); }))
        LogSetUnsupported();
}

void WritePixel(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format)
{
    if (!DispatchFormat<1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 23, 1000>(
            format, [&](auto tag) { WriteFloatAs<decltype(tag)::value>(pixel, color); }))
        LogSetUnsupported();
}

template<typename Color>
Color GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapMode, int x, int y)
{
    x = WrapCoordinate(x, width, wrapMode);
    y = WrapCoordinate(y, height, wrapMode);
    if (IsDXTFormat(format))
    {
        // Each call allocates a buffer and decodes the block around one pixel; for many pixels
        // GetImagePixelBlock decodes the rectangle once.
        DecompressedBlocks blocks = HandleDecompression(data, width, height, format, x, y, 1, 1);
        if (!blocks.buffer)
            return OpaqueWhite<Color>();
        // The buffer begins at the corner of the block, not at the pixel. With 4 x 4 blocks, pixel
        // (6, 5) decodes columns 4 to 7 and is found at 1 * 4 + 2 = 6. The value must be taken
        // before the buffer is freed.
        const uint32_t pixel = blocks.buffer[(y % blocks.blockMultiple) * blocks.bufferWidth + x % blocks.blockMultiple];
        FreeDecompressedBlocks(blocks);
        return DecodedColor(pixel, static_cast<Color*>(nullptr));
    }
    if (IsOtherCompressedFormat(format))
    {
        LogGetUnsupported();
        return OpaqueWhite<Color>();
    }
    // Stays as the result, transparent black, when the format is not readable.
    Color color(0, 0, 0, 0);
    ReadPixelImpl(PixelAddress(data, width, format, x, y), format, color);
    return color;
}

// The template bodies are in this .cpp, so callers elsewhere can link only to the instances named
// here.
template ColorRGBA32 GetImagePixel<ColorRGBA32>(const uint8_t*, int, int, TextureFormat, TextureWrapMode, int, int);
template ColorRGBAf GetImagePixel<ColorRGBAf>(const uint8_t*, int, int, TextureFormat, TextureWrapMode, int, int);

void SetImagePixel(ImageReference& image, int x, int y, TextureWrapMode wrapMode, const ColorRGBAf& color)
{
    if (!image.GetImageData())
        return;
    x = WrapCoordinate(x, image.GetWidth(), wrapMode);
    y = WrapCoordinate(y, image.GetHeight(), wrapMode);
    // The row address comes from the image and not from PixelAddress, which assumes tightly packed
    // rows.
    WritePixel(image.GetRowPtr(y) + static_cast<intptr_t>(x) * PixelSize(image.GetFormat()), color, image.GetFormat());
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapMode, float u, float v)
{
    // No half-pixel offset is applied: width 8 and u = 0.28125 give fx = 2.25, a mix of 0.75 of
    // pixel 2 and 0.25 of pixel 3.
    const float fx = ClampSampleCoordinate(static_cast<float>(width) * u);
    const float fy = ClampSampleCoordinate(static_cast<float>(height) * v);
    const int x0 = FloorCoordinate(fx);
    const int y0 = FloorCoordinate(fy);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    ColorRGBAf s[4];   // (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
    if (IsDXTFormat(format))
    {
        // With all four pixels inside the image one decode is enough. At the borders each pixel is
        // fetched alone, so that the wrap mode applies to it, at the cost of four decodes.
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
        {
            if (!GetImagePixelBlock(data, width, height, format, x0, y0, 2, 2, s))
                return OpaqueWhite<ColorRGBAf>();
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                s[i] = GetImagePixel<ColorRGBAf>(data, width, height, format, wrapMode, x0 + (i & 1), y0 + (i >> 1));
        }
    }
    else if (IsOtherCompressedFormat(format))
    {
        LogGetUnsupported();
        return OpaqueWhite<ColorRGBAf>();
    }
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            s[i] = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
            // With repeat, the neighbour to the right of the last column is column 0; otherwise
            // the last column is used again.
            const int x = WrapCoordinate(static_cast<int64_t>(x0) + (i & 1), width, wrapMode);
            const int y = WrapCoordinate(static_cast<int64_t>(y0) + (i >> 1), height, wrapMode);
            ReadPixelImpl(PixelAddress(data, width, format, x, y), format, s[i]);
        }
    }
    ColorRGBAf result;
    // Mixes along x in both rows, then along y: tx = 0.25 and ty = 0 give s[0] * 0.75 + s[1] *
    // 0.25.
    for (int c = 0; c < 4; ++c)
        result[c] = (s[3][c] * tx + s[2][c] * (1.0f - tx)) * ty + (s[1][c] * tx + s[0][c] * (1.0f - tx)) * (1.0f - ty);
    return result;
}

// colors receives blockWidth * blockHeight entries, row by row starting at row y, and must have
// room for them. When the result is false, nothing has been written to it.
template<typename Color>
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        Color* colors)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Sums in 64 bits: script values near 2^31 must not wrap past the checks.
    const int64_t right = static_cast<int64_t>(x) + blockWidth;
    const int64_t top = static_cast<int64_t>(y) + blockHeight;
    if (x < 0 || y < 0 || right < 0 || top < 0 || right > width || top > height)
    {
        // Later tests overwrite the message, so when several limits are broken only the last one
        // is logged.
        char message[256] = "";
        if (x < 0)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        if (right > width)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        if (top > height)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        ErrorString(message);
        return false;
    }
    if (IsDXTFormat(format))
    {
        DecompressedBlocks blocks = HandleDecompression(data, width, height, format, x, y, blockWidth, blockHeight);
        if (!blocks.buffer)
            return false;
        // Points at the corner of the rectangle inside the decoded blocks. Decoded rows are
        // bufferWidth apart, output rows blockWidth: with 4 x 4 blocks, a rectangle 2 wide at x =
        // 3 has 8 decoded columns and starts at column 3.
        const uint32_t* first = blocks.buffer + static_cast<size_t>(y % blocks.blockMultiple) * blocks.bufferWidth + x % blocks.blockMultiple;
        for (int j = 0; j < blockHeight; ++j)
            for (int i = 0; i < blockWidth; ++i)
                colors[static_cast<size_t>(j) * blockWidth + i] = DecodedColor(first[static_cast<size_t>(j) * blocks.bufferWidth + i], colors);
        FreeDecompressedBlocks(blocks);
        return true;
    }
    // Shorter than the list behind ReadPixelImpl: formats 2 and 13, for example, can be read one
    // pixel at a time but not as a block.
    const bool handled = DispatchFormat<1, 3, 4, 5, 7, 14, 17, 20>(format, [&](auto tag) {
        constexpr int F = decltype(tag)::value;
        for (int j = 0; j < blockHeight; ++j)
        {
            const uint8_t* pixel = PixelAddress(data, width, format, x, y + j);
            Color* out = colors + static_cast<size_t>(j) * blockWidth;
            for (int i = 0; i < blockWidth; ++i, pixel += PixelSize(static_cast<TextureFormat>(F)))
                out[i] = ReadAs<Color, F>(pixel);
        }
    });
    if (!handled)
        LogGetUnsupported();
    return handled;
}

template bool GetImagePixelBlock<ColorRGBA32>(const uint8_t*, int, int, TextureFormat, int, int, int, int, ColorRGBA32*);
template bool GetImagePixelBlock<ColorRGBAf>(const uint8_t*, int, int, TextureFormat, int, int, int, int, ColorRGBAf*);

// All checks come before the first write, so a false result means that data is unchanged.
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int arraySize, const ColorRGBAf* colors)
{
    if (IsDXTFormat(format) || IsOtherCompressedFormat(format))
    {
        LogSetUnsupported();
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // arraySize counts colours, not bytes, and extra entries are ignored. The product is taken in
    // 64 bits, as 65536 * 65536 would not fit in int.
    if (arraySize < static_cast<int64_t>(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    const int64_t right = static_cast<int64_t>(x) + blockWidth;
    const int64_t top = static_cast<int64_t>(y) + blockHeight;
    if (x < 0 || y < 0 || right < 0 || top < 0 || right > width || top > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Not the mirror of GetImagePixelBlock: 14 can be read as a block but not written, while 15,
    // 16, 18 and 19 can be written but not read.
    const bool handled = DispatchFormat<1, 3, 4, 5, 7, 15, 16, 17, 18, 19, 20>(format, [&](auto tag) {
        constexpr int F = decltype(tag)::value;
        for (int j = 0; j < blockHeight; ++j)
        {
            uint8_t* pixel = const_cast<uint8_t*>(PixelAddress(data, width, format, x, y + j));
            const ColorRGBAf* in = colors + static_cast<size_t>(j) * blockWidth;
            for (int i = 0; i < blockWidth; ++i, pixel += PixelSize(static_cast<TextureFormat>(F)))
                WriteFloatAs<F>(pixel, in[i]);
        }
    });
    if (!handled)
        LogSetUnsupported();
    return handled;
}

// Decodes the whole blocks that cover the rectangle into a temporary buffer, which the caller must
// hand to FreeDecompressedBlocks. A null buffer means that the allocation failed, so callers test
// it before use. The rectangle must already lie inside the image, as no bounds are checked here.
DecompressedBlocks HandleDecompression(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                                       int blockHeight)
{
    DecompressedBlocks blocks = {nullptr, 0, 0};
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
    {
        blocks.blockMultiple = blocks.bufferWidth = width;
        blocks.buffer = static_cast<uint32_t*>(malloc_internal(static_cast<size_t>(width) * height * 4, 16, kMemTempAlloc,
                                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (blocks.buffer)
            DecompressNativeTextureFormat(format, width, height, data, width, height, blocks.buffer);
        return blocks;
    }
    const int m = GetTextureSizeAllowedMultiple(format);
    const int left = RoundDownTo(x, m);
    const int bottom = RoundDownTo(y, m);
    // Rounded up to whole blocks, because the DXT decoders write whole blocks whatever the
    // rectangle. With m = 4, x = 3 and blockWidth = 2, left is 0 and the width is 3 + 2 - 0 + 3 =
    // 8, two blocks.
    const int bufferWidth = RoundDownTo(x + blockWidth - left + m - 1, m);
    const int bufferHeight = RoundDownTo(y + blockHeight - bottom + m - 1, m);
    blocks.blockMultiple = m;
    blocks.bufferWidth = bufferWidth;
    blocks.buffer = static_cast<uint32_t*>(malloc_internal(static_cast<size_t>(bufferWidth) * bufferHeight * 4, 16, kMemTempAlloc,
                                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (!blocks.buffer)
        return blocks;
    // One block row (m pixel rows) at a time: the blocks to the left of the
    // rectangle, plus the whole block rows below it.
    const int64_t leftBytes = CalculateImageSize(left, m, format);
    for (int i = 0; i < bufferHeight; i += m)
    {
        // An image narrower than a block still stores one full block per row, hence the minimum of
        // m for the width.
        const int64_t rowsBytes = CalculateImageSize(std::max(width, m), bottom + i, format);
        // One block row per call, because the decoder takes its source blocks as contiguous, while
        // the next row of the rectangle lies a whole image row further on.
        DecompressNativeTextureFormat(format, bufferWidth, m, data + leftBytes + rowsBytes, bufferWidth, m,
                                      blocks.buffer + static_cast<size_t>(i) * bufferWidth);
    }
    return blocks;
}

// Clearing the pointer makes a second call do nothing.
void FreeDecompressedBlocks(DecompressedBlocks& blocks)
{
    if (blocks.buffer)
        free_alloc_internal(blocks.buffer, kMemTempAlloc);
    blocks.buffer = nullptr;
}

// Turns the channel masks of the format into masks and shifts for a 32-bit word. On false the
// layout is not filled, so callers must stop there.
bool GetPixelWordLayout(TextureFormat format, const char* operation, PixelWordLayout& layout)
{
    const prcore::PixelFormat& description = prcore::PixelFormat::ById(GetProphecyPixelFormat(format));
    if (!description.IsInteger() || description.GetBits() != 32)
    {
        char message[128];
        snprintf(message, sizeof(message), "%s: the image is not of a 32-bit colour format", operation);
        ErrorString(message);
        return false;
    }
    for (int c = 0; c < 4; ++c)
    {
        layout.mask[c] = description.m_ChannelMask[c];
        // __builtin_ctz is undefined for 0, so a missing channel gets shift 0. A mask of
        // 0x00FF0000 gives 16.
        layout.shift[c] = layout.mask[c] ? __builtin_ctz(layout.mask[c]) : 0;
    }
    return true;
}

void SetAlphaChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, uint8_t alpha)
{
    PixelWordLayout layout;
    if (!GetPixelWordLayout(format, "SetAlphaChannel", layout))
        return;
    const uint32_t alphaMask = layout.mask[prcore::kChannelA];
    // If the format has no alpha the mask is 0 and the pixels keep their value. With the mask
    // 0xFF000000, alpha 128 becomes 0x80000000.
    const uint32_t value = (static_cast<uint32_t>(alpha) << layout.shift[prcore::kChannelA]) & alphaMask;
    ForEachPixelWord(width, height, data, rowBytes, [&](uint32_t word) { return (word & ~alphaMask) | value; });
}

void SetAlphaToRedChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format)
{
    PixelWordLayout layout;
    if (!GetPixelWordLayout(format, "SetAlphaToRedChannel", layout))
        return;
    const uint32_t alphaMask = layout.mask[prcore::kChannelA];
    ForEachPixelWord(width, height, data, rowBytes, [&](uint32_t word) {
        // Red is moved down to bit 0, then up to the alpha position: with red in the lowest byte
        // and alpha in the highest, 0x11223344 becomes 0x44223344.
        const uint32_t red = (word & layout.mask[prcore::kChannelR]) >> layout.shift[prcore::kChannelR];
        return (word & ~alphaMask) | ((red << layout.shift[prcore::kChannelA]) & alphaMask);
    });
}
