#include "Runtime/Textures/Image/ImageReference.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Image/HalfFloat.h"

namespace
{
    bool IsPerPixelFormat(TextureFormat format)
    {
        return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == kTexFormatRGBFloat || format == kTexFormatABGR32;
    }

    int PixelBytes(TextureFormat format)
    {
        return format == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(format);
    }

    bool IsFloatOrHalf(TextureFormat format)
    {
        return IsFloatTextureFormat(format) || IsHalfTextureFormat(format);
    }

    uint16_t Load16(const uint8_t* p)
    {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }

    void Store16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

    float LoadFloat(const uint8_t* p, int index)
    {
        float v;
        memcpy(&v, p + index * 4, 4);
        return v;
    }

    void StoreFloat(uint8_t* p, int index, float v) { memcpy(p + index * 4, &v, 4); }

    // Widening repeats the top bits in the new low bits; a missing alpha is opaque.
    uint8_t Widen4(unsigned v) { return static_cast<uint8_t>(v * 17); }
    uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
    uint8_t Widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

    ColorRGBA32 Read8(const uint8_t* p, TextureFormat format)
    {
        switch (format)
        {
            case kTexFormatAlpha8: return ColorRGBA32(0, 0, 0, p[0]);
            case kTexFormatARGB4444:
            {
                const unsigned v = Load16(p);
                return ColorRGBA32(Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15), Widen4(v >> 12));
            }
            case kTexFormatRGB24: return ColorRGBA32(p[0], p[1], p[2], 255);
            case kTexFormatRGBA32: return ColorRGBA32(p[0], p[1], p[2], p[3]);
            case kTexFormatARGB32: return ColorRGBA32(p[1], p[2], p[3], p[0]);
            case kTexFormatRGB565:
            {
                const unsigned v = Load16(p);
                return ColorRGBA32(Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255);
            }
            case kTexFormatBGR24: return ColorRGBA32(p[2], p[1], p[0], 255);
            case kTexFormatRGBA4444:
            {
                const unsigned v = Load16(p);
                return ColorRGBA32(Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15));
            }
            case kTexFormatBGRA32: return ColorRGBA32(p[2], p[1], p[0], p[3]);
            case kTexFormatRG16:
            {
                const unsigned v = Load16(p);
                return ColorRGBA32(static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0, 255);
            }
            case kTexFormatABGR32: return ColorRGBA32(p[3], p[2], p[1], p[0]);
            default: return ColorRGBA32(0, 0, 0, 255);
        }
    }

    void Write8(uint8_t* p, TextureFormat format, ColorRGBA32 c)
    {
        switch (format)
        {
            case kTexFormatAlpha8: p[0] = c.a; break;
            case kTexFormatARGB4444: Store16(p, static_cast<uint16_t>((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4))); break;
            case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
            case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
            case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
            case kTexFormatRGB565: Store16(p, static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3))); break;
            case kTexFormatBGR24: p[0] = c.b; p[1] = c.g; p[2] = c.r; break;
            case kTexFormatRGBA4444: Store16(p, static_cast<uint16_t>((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4))); break;
            case kTexFormatBGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; break;
            case kTexFormatRG16: Store16(p, static_cast<uint16_t>(c.r << 8 | c.g)); break;
            case kTexFormatABGR32: p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r; break;
            default: break;
        }
    }

    ColorRGBAf ReadFloat(const uint8_t* p, TextureFormat format)
    {
        switch (format)
        {
            case kTexFormatARGBFloat: return ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
            case kTexFormatRHalf: return ColorRGBAf(HalfToFloat(Load16(p)), 0.0f, 0.0f, 1.0f);
            case kTexFormatRGHalf: return ColorRGBAf(HalfToFloat(Load16(p)), HalfToFloat(Load16(p + 2)), 0.0f, 1.0f);
            case kTexFormatRGBAHalf:
                return ColorRGBAf(HalfToFloat(Load16(p)), HalfToFloat(Load16(p + 2)), HalfToFloat(Load16(p + 4)), HalfToFloat(Load16(p + 6)));
            case kTexFormatRFloat: return ColorRGBAf(LoadFloat(p, 0), 0.0f, 0.0f, 1.0f);
            case kTexFormatRGFloat: return ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 0.0f, 1.0f);
            case kTexFormatRGBAFloat: return ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
            case kTexFormatRGBFloat: return ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f);
            default: return Read8(p, format);
        }
    }

    void WriteFloat(uint8_t* p, TextureFormat format, const ColorRGBAf& c)
    {
        switch (format)
        {
            case kTexFormatARGBFloat: StoreFloat(p, 0, c.a); StoreFloat(p, 1, c.r); StoreFloat(p, 2, c.g); StoreFloat(p, 3, c.b); break;
            case kTexFormatRHalf: Store16(p, FloatToHalf(c.r)); break;
            case kTexFormatRGHalf: Store16(p, FloatToHalf(c.r)); Store16(p + 2, FloatToHalf(c.g)); break;
            case kTexFormatRGBAHalf:
                Store16(p, FloatToHalf(c.r)); Store16(p + 2, FloatToHalf(c.g)); Store16(p + 4, FloatToHalf(c.b)); Store16(p + 6, FloatToHalf(c.a));
                break;
            case kTexFormatRFloat: StoreFloat(p, 0, c.r); break;
            case kTexFormatRGFloat: StoreFloat(p, 0, c.r); StoreFloat(p, 1, c.g); break;
            case kTexFormatRGBAFloat: StoreFloat(p, 0, c.r); StoreFloat(p, 1, c.g); StoreFloat(p, 2, c.b); StoreFloat(p, 3, c.a); break;
            case kTexFormatRGBFloat: StoreFloat(p, 0, c.r); StoreFloat(p, 1, c.g); StoreFloat(p, 2, c.b); break;
            default: Write8(p, format, ColorRGBA32(c)); break;
        }
    }

    // One row of count pixels. Integer formats convert through 8-bit channels so
    // that widening and narrowing are exact bit operations; a float or half side
    // converts through floats (clamped and rounded when narrowed to bytes).
    void ConvertRow(const uint8_t* source, TextureFormat sourceFormat, uint8_t* destination, TextureFormat destinationFormat, int count)
    {
        const int sourceBytes = PixelBytes(sourceFormat);
        const int destinationBytes = PixelBytes(destinationFormat);
        if (sourceFormat == destinationFormat)
        {
            if (source != destination)
                memmove(destination, source, static_cast<size_t>(count) * sourceBytes);
            return;
        }
        const bool viaFloat = IsFloatOrHalf(sourceFormat) || IsFloatOrHalf(destinationFormat);
        for (int i = 0; i < count; ++i, source += sourceBytes, destination += destinationBytes)
        {
            if (viaFloat)
                WriteFloat(destination, destinationFormat, ReadFloat(source, sourceFormat));
            else
                Write8(destination, destinationFormat, Read8(source, sourceFormat));
        }
    }
}

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsPerPixelFormat(format);
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (CheckImageFormatValid(width, height, format))
        m_Image = static_cast<uint8_t*>(data);
}

ImageReference::ImageReference(int width, int height, TextureFormat format)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(GetRowBytesFromWidthAndFormat(width, format)), m_Image(nullptr)
{
}

bool ImageReference::IsValidImage() const
{
    return m_Image != nullptr && CheckImageFormatValid(m_Width, m_Height, m_Format);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (!IsValidImage() || !source.IsValidImage())
        return;
    if (mode != kBlitCopy && (source.m_Width != m_Width || source.m_Height != m_Height))
    {
        ErrorString("BlitImage: scaling blits are not supported");
        return;
    }
    const int width = std::min(m_Width, source.m_Width);
    const int height = std::min(m_Height, source.m_Height);
    for (int y = 0; y < height; ++y)
        ConvertRow(source.GetRowPtr(y), source.m_Format, GetRowPtr(y), m_Format, width);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    const int clippedWidth = std::max(static_cast<int>(std::min<int64_t>(m_Width, static_cast<int64_t>(x) + width) - x), 0);
    const int clippedHeight = std::max(static_cast<int>(std::min<int64_t>(m_Height, static_cast<int64_t>(y) + height) - y), 0);
    uint8_t* data = m_Image + static_cast<intptr_t>(x) * PixelBytes(m_Format) + static_cast<intptr_t>(y) * m_RowBytes;
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, data);
}

void ConvertPixels(const void* source, TextureFormat sourceFormat, void* destination, TextureFormat destinationFormat, int count)
{
    if (count <= 0 || !IsPerPixelFormat(sourceFormat) || !IsPerPixelFormat(destinationFormat))
        return;
    ConvertRow(static_cast<const uint8_t*>(source), sourceFormat, static_cast<uint8_t*>(destination), destinationFormat, count);
}
