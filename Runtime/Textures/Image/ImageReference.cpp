/*
 * Views and owned buffers of uncompressed pixels, with the blits, conversions, mip generation and
 * compressed block copies that work on them. ImageReference describes memory it does not free,
 * while Image allocates its own and frees it. Both go through BlitImage, which sends plain copies
 * and simple scaling to prcore surfaces and the high-quality mode to the stb resizer, by way of
 * temporary images when a format needs converting. A null pixel pointer marks an image that is
 * invalid or could not be allocated, and the blits test for it and do nothing. Compressed data
 * bypasses the classes, whose format check rejects it, and is copied as rows of 4x4 blocks.
 */
#include "Runtime/Textures/Image/ImageReference.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/HalfFloat.h"
#include "Runtime/Textures/Image/StbImageKits.h"

namespace
{
    bool IsPerPixelFormat(TextureFormat format)
    {
        // The ranges rely on the numeric values of the enum, so a change to the format numbering
        // has to be matched here. A format accepted here must have a fixed size per pixel, because
        // row sizes and pixel addresses are computed as a pixel count times PixelBytes.
        return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == kTexFormatRGBFloat || format == kTexFormatABGR32;
    }

    // The format table has no entry for 1000; it is a 4-byte layout.
    int PixelBytes(TextureFormat format)
    {
        return format == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(format);
    }

    // The result is 64-bit so that a large width cannot overflow; callers compare it with INT_MAX
    // before they trust the int pitch. A negative width counts as 0.
    int64_t RowBytesOf(int width, TextureFormat format)
    {
        return static_cast<int64_t>(std::max(width, 0)) * PixelBytes(format);
    }

    prcore::Surface ToSurface(const ImageReference& image)
    {
        // The surface works on the same pixels, not on a copy. Its sizes and pitch are unsigned,
        // so callers turn away negative pitches first: -64 would become 4294967232.
        return prcore::Surface(static_cast<uint32_t>(image.GetWidth()), static_cast<uint32_t>(image.GetHeight()),
                               static_cast<uint32_t>(image.GetRowBytes()), GetProphecyPixelFormat(image.GetFormat()), image.GetImageData());
    }

    bool CanConvert(TextureFormat from, TextureFormat to)
    {
        return prcore::CanBlitCopy(GetProphecyPixelFormat(from), GetProphecyPixelFormat(to));
    }

    // The resizer's view of a working format: channel count and alpha index.
    struct ResizerLayout
    {
        int channels;
        int alphaChannel;   // -1 for none
        bool isFloat;
    };

    bool GetResizerLayout(TextureFormat format, ResizerLayout& layout)
    {
        // Formats without a case here (halves, packed 16-bit, RG16 and the one- and two-channel
        // floats) cannot be resized directly. They can only be one end of a high-quality blit
        // whose working format is listed.
        switch (format)
        {
            case kTexFormatAlpha8: layout = {1, 0, false}; return true;
            case kTexFormatRGB24:
            case kTexFormatBGR24: layout = {3, -1, false}; return true;
            case kTexFormatRGBA32:
            case kTexFormatBGRA32: layout = {4, 3, false}; return true;
            case kTexFormatARGB32: layout = {4, 0, false}; return true;
            case kTexFormatRGBFloat: layout = {3, -1, true}; return true;
            case kTexFormatARGBFloat: layout = {4, 0, true}; return true;
            case kTexFormatRGBAFloat: layout = {4, 3, true}; return true;
            default: return false;
        }
    }

    // Picks the format in which the resampling runs. A side that is already resizable is
    // preferred, because it saves one conversion.
    TextureFormat ChooseHighQualityWorkFormat(TextureFormat source, TextureFormat destination)
    {
        static const TextureFormat kPreferred[] = {kTexFormatAlpha8, kTexFormatRGB24,     kTexFormatBGR24,     kTexFormatRGBA32,   kTexFormatBGRA32,
                                                   kTexFormatARGB32, kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
        // The first match in list order wins, not the more precise side: RGBA32 to RGBAFloat works
        // in RGBA32, so it is resampled in 8 bits and widened afterwards.
        for (TextureFormat candidate : kPreferred)
            if (candidate == source || candidate == destination)
                return candidate;
        // Reached only when neither side is in the list above. The 4-bit formats are widened to
        // the 8-bit layout with the same channel order, so ARGB4444 to ARGB4444 converts to
        // ARGB32, resizes, and converts back.
        if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
            return kTexFormatARGB32;
        if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
            return kTexFormatRGBA32;
        // GetResizerLayout has no case for RGB565, so a pair that ends here is refused, just like
        // one that gets kTexFormatNone.
        if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
            return kTexFormatRGB565;
        return kTexFormatNone;
    }

    bool Resize(const ImageReference& source, ImageReference& destination, const ResizerLayout& layout, bool srgb)
    {
        // Also catches temporary images whose allocation failed, so HighQualityBlit does not have
        // to check them itself.
        if (!source.GetImageData() || !destination.GetImageData())
            return false;
        return StbResizeImage(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetImageData(),
                              destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), layout.isFloat, layout.channels,
                              layout.alphaChannel, srgb);
    }

    // Resampling happens in a format the resizer reads; a side that is in
    // another format is converted before or after, through temporary images.
    // Nothing is written when the working format or a conversion is missing.
    void HighQualityBlit(ImageReference& destination, const ImageReference& source, bool srgb)
    {
        const TextureFormat work = ChooseHighQualityWorkFormat(source.GetFormat(), destination.GetFormat());
        ResizerLayout layout;
        // The layout is filled in only when GetResizerLayout succeeds, so this test has to come
        // before any use of it.
        if (!GetResizerLayout(work, layout) || !CanHighQualityBlit(source.GetFormat(), destination.GetFormat()))
            return;
        const bool sourceIsWork = source.GetFormat() == work;
        const bool destinationIsWork = destination.GetFormat() == work;
        if (sourceIsWork && destinationIsWork)
        {
            Resize(source, destination, layout, srgb);
        }
        else if (sourceIsWork)
        {
            Image resized(destination.GetWidth(), destination.GetHeight(), work);
            // The nested blits use kBlitCopy, which takes the surface path in BlitImage and so
            // cannot recurse into this function. Both images have the same size here; only the
            // format changes.
            if (Resize(source, resized, layout, srgb))
                destination.BlitImage(resized, ImageReference::kBlitCopy);
        }
        else if (destinationIsWork)
        {
            Image converted(source.GetWidth(), source.GetHeight(), work);
            converted.BlitImage(source, ImageReference::kBlitCopy);
            Resize(converted, destination, layout, srgb);
        }
        else
        {
            // Neither side is resizable as it is: convert at the source size, resize, then convert
            // at the destination size.
            Image converted(source.GetWidth(), source.GetHeight(), work);
            converted.BlitImage(source, ImageReference::kBlitCopy);
            Image resized(destination.GetWidth(), destination.GetHeight(), work);
            if (Resize(converted, resized, layout, srgb))
                destination.BlitImage(resized, ImageReference::kBlitCopy);
        }
    }

    uint8_t* PixelAt(const ImageReference& image, int x, int y)
    {
        return image.GetRowPtr(y) + static_cast<intptr_t>(x) * PixelBytes(image.GetFormat());
    }

    // Averages two slices into the first, per channel: bytes for the 8-bit
    // layouts, packed fields for the 16-bit ones, halves and floats for theirs.
    void AverageSlices(uint8_t* slice, const uint8_t* other, size_t bytes, TextureFormat format)
    {
        const prcore::PixelFormat& layout = prcore::PixelFormat::ById(GetProphecyPixelFormat(format));
        if (layout.IsHalf())
        {
            for (size_t i = 0; i + 2 <= bytes; i += 2)
            {
                uint16_t a, b;
                memcpy(&a, slice + i, 2);
                memcpy(&b, other + i, 2);
                const uint16_t mean = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
                memcpy(slice + i, &mean, 2);
            }
        }
        else if (layout.IsFloat())
        {
            for (size_t i = 0; i + 4 <= bytes; i += 4)
            {
                float a, b;
                memcpy(&a, slice + i, 4);
                memcpy(&b, other + i, 4);
                const float mean = (a + b) * 0.5f;
                memcpy(slice + i, &mean, 4);
            }
        }
        else if (layout.GetBytes() == 2 && format != kTexFormatRG16)
        {
            for (size_t i = 0; i + 2 <= bytes; i += 2)
            {
                uint16_t a, b;
                memcpy(&a, slice + i, 2);
                memcpy(&b, other + i, 2);
                uint32_t mean = 0;
                // Each field is averaged in place within 32 bits, so the carry of the topmost
                // field is not lost. The final mask drops the half bit that would otherwise land
                // in the field below: for mask 0x0F00, 0x0300 and 0x0600 add up to 0x0900, shift
                // to 0x0480 and leave 0x0400, the mean of 3 and 6 rounded down.
                for (uint32_t mask : layout.m_ChannelMask)
                    mean |= (((a & mask) + (b & mask)) >> 1) & mask;
                const uint16_t out = static_cast<uint16_t>(mean);
                memcpy(slice + i, &out, 2);
            }
        }
        else
        {
            // The sum is computed as int, so two bytes of 255 do not wrap. Halves round down: 10
            // and 13 give 11. RG16 comes here as well, since its two channels are whole bytes.
            for (size_t i = 0; i < bytes; ++i)
                slice[i] = static_cast<uint8_t>((slice[i] + other[i]) >> 1);
        }
    }

    // Bytes in one 4x4 block. Any format not listed counts as 16, including ones that are not
    // block compressed at all, so callers must pass only 4x4 block formats.
    int CompressedBlockBytes(TextureFormat format)
    {
        switch (format)
        {
            case kTexFormatDXT1:
            case kTexFormatETC_RGB4:
            case kTexFormatATC_RGB4:
            case kTexFormatEAC_R:
            case kTexFormatEAC_R_SIGNED:
            case kTexFormatETC2_RGB:
            case kTexFormatETC2_RGBA1:
                return 8;
            default:
                return 16;
        }
    }

    // Rounds up to whole blocks: 5 pixels need (5 + 3) / 4 = 2. The widening comes before the
    // addition, so an extent near INT_MAX does not overflow.
    size_t BlockCount(int extent) { return extent > 0 ? (static_cast<size_t>(extent) + 3) / 4 : 0; }
}

bool CanHighQualityBlit(TextureFormat from, TextureFormat to)
{
    const TextureFormat work = ChooseHighQualityWorkFormat(from, to);
    ResizerLayout layout;
    // When no working format exists the layout lookup fails first, and the conversions are not
    // queried with kTexFormatNone.
    return GetResizerLayout(work, layout) && CanConvert(from, work) && CanConvert(work, to);
}

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsPerPixelFormat(format);
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    // The pointer is dropped when the size or format is unusable, so a non-null m_Image implies a
    // positive size and a per-pixel format at construction. The size and format are still recorded
    // as given.
    if (CheckImageFormatValid(width, height, format))
        m_Image = static_cast<uint8_t*>(data);
}

// A description without pixels: it can be compared through NeedsReformat, but IsValidImage is
// false and blits to or from it do nothing.
ImageReference::ImageReference(int width, int height, TextureFormat format)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(GetRowBytesFromWidthAndFormat(width, format)), m_Image(nullptr)
{
}

bool ImageReference::IsValidImage() const
{
    return m_Image != nullptr && CheckImageFormatValid(m_Width, m_Height, m_Format);
}

bool ImageReference::NeedsReformat(int width, int height, TextureFormat format) const
{
    return width != m_Width || height != m_Height || format != m_Format;
}

bool ImageReference::operator==(const ImageReference& other) const
{
    if (m_Width != other.m_Width || m_Height != other.m_Height || m_RowBytes != other.m_RowBytes || m_Format != other.m_Format)
        return false;
    // Two images without pixels are equal when their descriptions match; one with pixels never
    // equals one without.
    if (m_Image == nullptr || other.m_Image == nullptr)
        return m_Image == other.m_Image;
    // Compares whole rows including any padding up to the pitch, so equal pixels with different
    // padding bytes make the images unequal.
    return memcmp(m_Image, other.m_Image, static_cast<size_t>(m_Height) * static_cast<size_t>(m_RowBytes)) == 0;
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    BlitImage(source, kLinear, mode);
}

void ImageReference::BlitImage(const ImageReference& source, ColorSpace colorSpace, BlitMode mode)
{
    if (!m_Image || !source.m_Image)
        return;
    // The colour space matters only to the high-quality mode. The other modes ignore it and work
    // on the stored values.
    if (mode >= kBlitHighQuality)
        HighQualityBlit(*this, source, colorSpace != kLinear);
    else
        BlitProphecy(source, *this, mode);
}

void ImageReference::BlitImage(int x, int y, const ImageReference& source)
{
    if (!m_Image || !source.m_Image || m_RowBytes < 0 || source.m_RowBytes < 0)
        return;
    ToSurface(*this).BlitImage(x, y, ToSurface(source));
}

void ImageReference::FlipImageY()
{
    if (m_Image && m_RowBytes >= 0)
        ToSurface(*this).FlipImageY();
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (m_Image && m_RowBytes >= 0)
        ToSurface(*this).ClearImage(color, static_cast<prcore::Surface::ClearMode>(mode));
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // The origin is clamped first, which keeps the subtractions below within range. The far edge
    // is added in 64 bits so that a huge width cannot overflow: in an image 100 wide, x 80 and
    // width 50 give min(100, 130) - 80 = 20.
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    const int clippedWidth = std::max(static_cast<int>(std::min<int64_t>(m_Width, static_cast<int64_t>(x) + width) - x), 0);
    const int clippedHeight = std::max(static_cast<int>(std::min<int64_t>(m_Height, static_cast<int64_t>(y) + height) - y), 0);
    uint8_t* data = m_Image + static_cast<intptr_t>(x) * PixelBytes(m_Format) + static_cast<intptr_t>(y) * m_RowBytes;
    // The view shares this image's memory and pitch, so it must not outlive the pixels. An empty
    // rectangle yields a null pointer, because the constructor refuses a zero size.
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, data);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // Capped rather than truncated, so an oversized width cannot produce a small or negative
    // pitch. Allocate repeats the 64-bit calculation and refuses such an image.
    m_RowBytes = static_cast<int>(std::min<int64_t>(RowBytesOf(width, format), INT_MAX));
    Allocate();
}

Image::Image(int width, int height, int rowBytes, TextureFormat format, const void* data) : Image(width, height, format)
{
    // Copies the pixels, reading the caller's rows at their own pitch into packed rows. The
    // const_cast only satisfies the constructor; the data serves as a blit source and stays the
    // caller's.
    if (m_Image && data)
        BlitImage(ImageReference(width, height, rowBytes, format, const_cast<void*>(data)), kBlitCopy);
}

Image::~Image()
{
    Free();
}

// Overwrites m_Image without freeing it, so a buffer already held must go through Free first. On
// an invalid size or format, or when memory runs out, the pointer stays null. The new pixels are
// uninitialised.
void Image::Allocate()
{
    m_Image = nullptr;
    if (!CheckImageFormatValid(m_Width, m_Height, m_Format) || RowBytesOf(m_Width, m_Format) > INT_MAX)
        return;
    // The buffer is larger than the rows by one pixel, which leaves slack behind the last row.
    const size_t bytes = static_cast<size_t>(m_Height) * static_cast<size_t>(m_RowBytes) + GetMaxBytesPerPixel(m_Format);
    m_Image = static_cast<uint8_t*>(malloc_internal(bytes, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void Image::Free()
{
    if (m_Image)
        free_alloc_internal(m_Image, kMemNewDelete);
    m_Image = nullptr;
}

void Image::SetImage(int width, int height, TextureFormat format, bool exactSize)
{
    // Sizes as rows times row bytes plus one pixel of the format, old against new.
    const int64_t oldSize = static_cast<int64_t>(m_Height) * m_RowBytes + PixelBytes(m_Format);
    const int64_t newRowBytes = RowBytesOf(width, format);
    const int64_t newSize = static_cast<int64_t>(std::max(height, 0)) * newRowBytes + PixelBytes(format);
    const bool usable = CheckImageFormatValid(width, height, format) && newRowBytes <= INT_MAX;
    // Decides whether the present buffer can serve the new description. A 64x64 RGBA32 image
    // (16388 bytes) going to 32x32 (4100) keeps its buffer by default but is reallocated with
    // exactSize, whereas 128x32 keeps it either way. The old size comes from the current
    // description, not from the allocation, so growing back to 64x64 afterwards allocates again.
    const bool keep = m_Image != nullptr && usable && (exactSize ? oldSize == newSize : oldSize >= newSize);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = static_cast<int>(std::min<int64_t>(newRowBytes, INT_MAX));
    // Kept pixels are neither cleared nor converted: the old bytes are simply seen under the new
    // size and format.
    if (keep)
        return;
    Free();
    if (format != kTexFormatNone && usable)
        Allocate();
}

void Image::SetImage(const ImageReference& source, bool exactSize)
{
    if (&source == this)
        return;
    // This may free the current buffer before the blit reads the source, so the source must not be
    // a view into this image's own pixels.
    SetImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Image && source.GetImageData())
        BlitImage(source, kBlitCopy);
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (!NeedsReformat(width, height, format))
        return;
    Image reformatted(width, height, format);
    reformatted.BlitImage(*this, kLinear, mode);
    // The old buffer passes to the temporary, whose destructor frees it. If the new image could
    // not be allocated, this one still takes the new size and format, with null pixels.
    Swap(reformatted);
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, BlitMode mode)
{
    if (&source == this)
    {
        ReformatImage(width, height, format, mode);
        return;
    }
    // The result is built in separate memory and swapped in last, so the source may be a view of
    // this image's pixels.
    Image reformatted(width, height, format);
    reformatted.BlitImage(source, kLinear, mode);
    Swap(reformatted);
}

void Image::Swap(Image& other)
{
    std::swap(m_Format, other.m_Format);
    std::swap(m_Width, other.m_Width);
    std::swap(m_Height, other.m_Height);
    std::swap(m_RowBytes, other.m_RowBytes);
    std::swap(m_Image, other.m_Image);
}

prcore::PixelFormatId GetProphecyPixelFormat(TextureFormat format)
{
    using namespace prcore;
    // The three- and four-channel 8-bit formats map to names with the letters reversed, such as
    // RGBA32 to ABGR8888, while the packed 16-bit, RG16, half and float names keep their order.
    // Pairing the 8-bit ones by equal names would swap channels.
    switch (format)
    {
        case kTexFormatAlpha8: return kPixelFormatA8;
        case kTexFormatARGB4444: return kPixelFormatARGB4444;
        case kTexFormatRGB24: return kPixelFormatBGR888;
        case kTexFormatRGBA32: return kPixelFormatABGR8888;
        case kTexFormatARGB32: return kPixelFormatBGRA8888;
        case kTexFormatARGBFloat: return kPixelFormatARGBFloat;
        case kTexFormatRGB565: return kPixelFormatRGB565;
        case kTexFormatBGR24: return kPixelFormatRGB888;
        case kTexFormatRGBA4444: return kPixelFormatRGBA4444;
        case kTexFormatBGRA32: return kPixelFormatARGB8888;
        case kTexFormatRHalf: return kPixelFormatRHalf;
        case kTexFormatRGHalf: return kPixelFormatRGHalf;
        case kTexFormatRGBAHalf: return kPixelFormatRGBAHalf;
        case kTexFormatRFloat: return kPixelFormatRFloat;
        case kTexFormatRGFloat: return kPixelFormatRGFloat;
        case kTexFormatRGBAFloat: return kPixelFormatRGBAFloat;
        case kTexFormatRG16: return kPixelFormatRG88;
        case kTexFormatRGBFloat: return kPixelFormatRGBFloat;
        case kTexFormatABGR32: return kPixelFormatRGBA8888;
        default: return kPixelFormatNone;
    }
}

void BlitProphecy(const ImageReference& source, ImageReference& destination, ImageReference::BlitMode mode)
{
    // The blitters take unsigned pitches; a negative one would address memory
    // far outside the image.
    if (source.GetRowBytes() < 0 || destination.GetRowBytes() < 0)
        return;
    // The cast requires the two enums to agree in value up to kBlitBilinearScale. Later modes have
    // no surface equivalent and fall back to a plain copy.
    const prcore::Surface::BlitMode blitMode = mode > ImageReference::kBlitBilinearScale ? prcore::Surface::kBlitCopy
                                                                                       : static_cast<prcore::Surface::BlitMode>(mode);
    ToSurface(destination).BlitImage(ToSurface(source), blitMode);
}

void ConvertPixels(const void* source, TextureFormat sourceFormat, void* destination, TextureFormat destinationFormat, int count)
{
    if (count <= 0)
        return;
    if (sourceFormat == destinationFormat)
    {
        // memmove allows the two runs to overlap when no conversion is needed.
        if (source != destination)
            memmove(destination, source, static_cast<size_t>(count) * PixelBytes(sourceFormat));
        return;
    }
    // A single row never steps to a next one, so a pitch of 0 is enough. Both constructors leave a
    // null pointer for a format that is not per-pixel, and nothing is written then.
    const ImageReference from(count, 1, 0, sourceFormat, const_cast<void*>(source));
    ImageReference to(count, 1, 0, destinationFormat, destination);
    if (from.GetImageData() && to.GetImageData())
        to.BlitImage(from, ImageReference::kBlitCopy);
}

void Premultiply(void* pixels, TextureFormat format, int count)
{
    ImageReference run(count, 1, static_cast<int>(std::min<int64_t>(RowBytesOf(count, format), INT_MAX)), format, pixels);
    Premultiply(run);
}

void Premultiply(ImageReference& image)
{
    int alphaIndex;
    int firstColor;
    if (image.GetFormat() == kTexFormatARGB32)
    {
        alphaIndex = 0;
        firstColor = 1;
    }
    else if (image.GetFormat() == kTexFormatRGBA32)
    {
        alphaIndex = 3;
        firstColor = 0;
    }
    else
    {
        ErrorString("Unsupported");
        return;
    }
    uint8_t* pixel = image.GetImageData();
    // The rows are walked as one run of height times pitch bytes, so the pixels are expected to be
    // tightly packed.
    const int64_t bytes = static_cast<int64_t>(image.GetHeight()) * image.GetRowBytes();
    if (!pixel || bytes < 4)
        return;
    for (int64_t i = 0; i < bytes / 4; ++i, pixel += 4)
    {
        const unsigned alpha = pixel[alphaIndex];
        // The product is at most 255 * 255 and fits easily; the division truncates. Colour 200
        // with alpha 128 gives 25600 / 255 = 100, alpha 255 changes nothing, and alpha 0 gives
        // black.
        for (int c = firstColor; c < firstColor + 3; ++c)
            pixel[c] = static_cast<uint8_t>(pixel[c] * alpha / 255);
    }
}

// Repeats the last used column to the right and the last used row downwards, so that filtering
// across the edge of the used area meets the same colours. With 3x3 used of 4x4, column 3 copies
// column 2 and row 3 copies row 2.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.GetImageData() || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    usedWidth = std::min(usedWidth, width);
    usedHeight = std::min(usedHeight, height);
    const size_t b = static_cast<size_t>(PixelBytes(image.GetFormat()));
    for (int y = 0; y < usedHeight; ++y)
    {
        const uint8_t* last = PixelAt(image, usedWidth - 1, y);
        for (int x = usedWidth; x < width; ++x)
            memcpy(PixelAt(image, x, y), last, b);
    }
    // Sixteen bytes hold the largest pixel, four 32-bit floats.
    uint8_t corner[16];
    memcpy(corner, PixelAt(image, usedWidth - 1, usedHeight - 1), b);
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < height; ++y)
    {
        memcpy(image.GetRowPtr(y), lastRow, b * usedWidth);
        for (int x = usedWidth; x < width; ++x)
            memcpy(PixelAt(image, x, y), corner, b);
    }
}

namespace
{
    // The bilinear scaler takes 128-bit float pixels only: the other float
    // and half formats are scaled through RGBA float copies of the two
    // levels and converted back, so they get mip levels like every other
    // uncompressed format. False when the copies cannot be had.
    bool ScaleThroughRGBAFloat(ImageReference& target, const ImageReference& source)
    {
        const size_t sourceBytes = static_cast<size_t>(source.GetWidth()) * source.GetHeight() * 16;
        const size_t targetBytes = static_cast<size_t>(target.GetWidth()) * target.GetHeight() * 16;
        // One allocation holds both levels. The source part is a multiple of 16 bytes, so the
        // target part that follows keeps the alignment.
        uint8_t* buffer = static_cast<uint8_t*>(
            malloc_internal(sourceBytes + targetBytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (!buffer)
            return false;
        ImageReference wideSource(source.GetWidth(), source.GetHeight(), source.GetWidth() * 16, kTexFormatRGBAFloat, buffer);
        ImageReference wideTarget(target.GetWidth(), target.GetHeight(), target.GetWidth() * 16, kTexFormatRGBAFloat, buffer + sourceBytes);
        wideSource.BlitImage(source, ImageReference::kBlitCopy);
        wideTarget.BlitImage(wideSource, ImageReference::kBlitBilinearScale);
        target.BlitImage(wideTarget, ImageReference::kBlitCopy);
        free_alloc_internal(buffer, kMemTempAlloc);
        return true;
    }

    // One level from the one above; false when the format cannot be scaled
    // (the blitter's message said why) and the level is left as it was.
    bool ScaleMipLevel(ImageReference& target, const ImageReference& source, TextureFormat format)
    {
        const prcore::PixelFormatId id = GetProphecyPixelFormat(format);
        // Equal sizes occur in volumes whose width and height have reached 1 while depth remains.
        // The blit is then a plain copy, so it does not matter whether the format can be scaled.
        const bool sameSize = target.GetWidth() == source.GetWidth() && target.GetHeight() == source.GetHeight();
        if (!sameSize && !prcore::CanScale(id) && prcore::PixelFormat::ById(id).IsFloatOrHalf())
            return ScaleThroughRGBAFloat(target, source);
        target.BlitImage(source, ImageReference::kBlitBilinearScale);
        return sameSize || prcore::CanScale(id);
    }
}

// Fills in every level after the first, in place. The data must have room for the whole chain,
// packed level after level and slice after slice: for 4x4x4 RGBA32, level 1 starts at byte 256
// (four slices of 64) and level 2 at 288 (two more of 16).
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    if (!data || !CheckImageFormatValid(width, height, format) || depth <= 0)
        return;
    const size_t b = static_cast<size_t>(PixelBytes(format));
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* scratch = nullptr;
    int w = width, h = height, d = depth;
    uint8_t* level = data;
    for (int i = 0; i + 1 < levels; ++i)
    {
        // Each extent halves rounding down and stops at 1, so 5 goes to 2 and then 1.
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = static_cast<size_t>(w) * h * b;
        const size_t nextSliceBytes = static_cast<size_t>(nw) * nh * b;
        uint8_t* next = level + sliceBytes * d;
        if (d < 2)
        {
            ImageReference target(nw, nh, static_cast<int>(nw * b), format, next);
            ScaleMipLevel(target, ImageReference(w, h, static_cast<int>(w * b), format, level), format);
        }
        else
        {
            if (!scratch)
            {
                // One next-level slice plus one pixel; the first next level is the largest.
                scratch = static_cast<uint8_t*>(
                    malloc_internal(nextSliceBytes + b, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
                // Levels finished before this point stay valid; the rest are left as they were.
                if (!scratch)
                    return;
            }
            ImageReference second(nw, nh, static_cast<int>(nw * b), format, scratch);
            // Each new slice is the mean of two scaled slices, one scaled directly into place and
            // the other into scratch. Since nd is d / 2 here, 2 * j + 1 stays below d; with a
            // depth of 5, slices 0 to 3 are paired and slice 4 contributes nothing.
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* slice = next + nextSliceBytes * j;
                ImageReference target(nw, nh, static_cast<int>(nw * b), format, slice);
                // A level that cannot be scaled in its format is refused (with
                // its message) and left as it was, as for a single slice:
                // averaging would mix the untouched slice with the scratch
                // buffer's undefined bytes.
                const bool first = ScaleMipLevel(target, ImageReference(w, h, static_cast<int>(w * b), format, level + sliceBytes * (2 * j)), format);
                const bool other =
                    ScaleMipLevel(second, ImageReference(w, h, static_cast<int>(w * b), format, level + sliceBytes * (2 * j + 1)), format);
                if (first && other)
                    AverageSlices(slice, scratch, nextSliceBytes, format);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch)
        free_alloc_internal(scratch, kMemTempAlloc);
}

// Copies whole blocks without decoding them, so both images must be in the given format. With pad,
// destination blocks beyond the source are zeroed; without it they keep their contents. A 5x5 DXT1
// image padded into 16x16 copies 2 rows of 16 bytes, zeroes the other 16 of each, then clears the
// remaining 2 rows of 32.
void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth, int destinationHeight, bool pad)
{
    if (!source || !destination)
        return;
    const size_t blockBytes = static_cast<size_t>(CompressedBlockBytes(format));
    const size_t sourceRow = BlockCount(sourceWidth) * blockBytes;
    const size_t destinationRow = BlockCount(destinationWidth) * blockBytes;
    // A destination smaller than the source takes what fits.
    const size_t copied = std::min(sourceRow, destinationRow);
    const size_t rows = std::min(BlockCount(sourceHeight), BlockCount(destinationHeight));
    for (size_t r = 0; r < rows; ++r)
    {
        memcpy(destination + r * destinationRow, source + r * sourceRow, copied);
        if (pad)
            memset(destination + r * destinationRow + copied, 0, destinationRow - copied);
    }
    if (pad)
        memset(destination + rows * destinationRow, 0, (BlockCount(destinationHeight) - rows) * destinationRow);
}

void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth, int destinationHeight)
{
    if (!source || !destination)
        return;
    const size_t blocks = std::min(BlockCount(width), BlockCount(destinationWidth));
    const size_t rows = std::min(BlockCount(height), BlockCount(destinationHeight));
    for (size_t r = 0; r < rows; ++r)
    {
        // Source and destination rows advance by their own block counts, so the widths may differ.
        // Destination blocks beyond the source are not touched.
        const uint8_t* from = source + r * BlockCount(width) * 8;
        uint8_t* to = destination + r * BlockCount(destinationWidth) * 16;
        for (size_t i = 0; i < blocks; ++i, from += 8, to += 16)
        {
            // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour laid out as in DXT1.
            // With all alpha bits set, both end points are 255 and each pixel has index 7, which
            // stands for 255 in that mode, so the block is opaque.
            memset(to, 0xFF, 8);
            memcpy(to + 8, from, 8);
        }
    }
}
