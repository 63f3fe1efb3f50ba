// A view on a rectangle of pixels in memory that it does not own: format, size,
// row pitch and data; and `Image`, the same view owning its buffer.
//
// Only formats whose pixels can be addressed one by one keep a data pointer (the
// per-pixel formats 1-8, 13-21, 23 and 1000, with a positive size): a reference
// to a block-compressed image carries its size and format but never data, so
// every operation on it does nothing.
//
// Conversion and simple scaling go through the surface blitters
// (SurfaceBlitter.h); high-quality scaling through the stb image resizer. No
// operation reports failure: an image without data, an empty clip or a pair of
// formats the blitters cannot convert leaves the destination unchanged.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Image/SurfaceBlitter.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference
{
public:
    enum BlitMode : int32_t
    {
        kBlitCopy = 0,            // convert the common top-left area, no scaling
        kBlitScale = 1,           // nearest neighbour
        kBlitBilinearScale = 2,
        kBlitHighQuality = 3      // and above: the stb resizer, filtered by axis
    };

    // Matters only for high-quality blits; values above 1 count as sRGB.
    enum ColorSpace : int32_t
    {
        kLinear = 0,
        kSRGB = 1
    };

    // Bit 1 the colour channels, bit 2 alpha.
    enum ClearMode : int32_t
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearColorAlpha = 3
    };

    ImageReference() : m_Format(kTexFormatNone), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);
    ImageReference(int width, int height, TextureFormat format);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int row) const { return m_Image + static_cast<intptr_t>(row) * m_RowBytes; }

    // Converts the source into this image and, by the mode, scales it: 0 copies
    // the common top-left area, 1 and 2 scale through the blitters (nearest,
    // bilinear), 3 and above resample with the stb resizer. Nothing happens
    // unless both have data.
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    void BlitImage(const ImageReference& source, ColorSpace colorSpace, BlitMode mode);
    // Copies the source unscaled with its top-left corner at (x, y), clipped.
    void BlitImage(int x, int y, const ImageReference& source);
    // Reverses the order of the rows in place.
    void FlipImageY();
    // Fills the channels the mode selects; float and half images are refused
    // with an error.
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearColorAlpha);
    // A reference to a sub-rectangle sharing this image's memory, clipped to it.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    bool NeedsReformat(int width, int height, TextureFormat format) const;
    bool IsValidImage() const;
    // Same size, row bytes and format, and either both without data or the
    // same bytes (height x row bytes of them).
    bool operator==(const ImageReference& other) const;
    bool operator!=(const ImageReference& other) const { return !(*this == other); }

protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    uint8_t* m_Image;
};

// An image that owns its buffer: row bytes width x bytes per pixel, alignment 16,
// 16 spare bytes after the last row so that a routine may touch one pixel past
// the end. An allocation that fails, or a size whose bytes do not fit, leaves
// the image without data.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    // Allocates its own buffer and copies the data in (read with rowBytes).
    Image(int width, int height, int rowBytes, TextureFormat format, const void* data);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Sets size and format; keeps the buffer when it is large enough (exactly
    // as large with exactSize), else replaces it (contents undefined).
    void SetImage(int width, int height, TextureFormat format, bool exactSize);
    // The same from a reference, copying its pixels in.
    void SetImage(const ImageReference& source, bool exactSize);
    // Replaces this image by one of the given size and format filled from
    // itself by BlitImage, when any of the three differs.
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);
    // Replaces this image by one of the given size and format filled from the source.
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);

    void Swap(Image& other);

private:
    void Allocate();
    void Free();
};

// Width and height positive and a per-pixel format.
bool CheckImageFormatValid(int width, int height, TextureFormat format);
// True when a high-quality blit (modes 3 and up) between the two formats has a
// working format the resizer reads and conversions to and from it; otherwise
// such a blit leaves the destination as it was.
bool CanHighQualityBlit(TextureFormat from, TextureFormat to);
// The surface blitters' pixel format of a texture format (0 for none).
prcore::PixelFormatId GetProphecyPixelFormat(TextureFormat format);
// Wraps both images as blitter surfaces and blits with the mode (modes above 2
// become 0).
void BlitProphecy(const ImageReference& source, ImageReference& destination, ImageReference::BlitMode mode);
// Converts a run of pixels between two per-pixel formats (copies when equal).
void ConvertPixels(const void* source, TextureFormat sourceFormat, void* destination, TextureFormat destinationFormat, int count);
// Colour times alpha / 255 (truncating) for formats 4 and 5; any other format
// logs "Unsupported".
void Premultiply(void* pixels, TextureFormat format, int count);
void Premultiply(ImageReference& image);
// Stretches the last column of the used top-left rectangle to the right, its
// last row downward, and fills the rest with its corner pixel. A used width or
// height of 0 or less does nothing.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);
// Fills levels 1 and up of a mip chain whose level 0 (depth slices one after
// another) is at data.
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format);
// Copies a block-compressed image into the top-left blocks of a larger one;
// with pad the rest of the destination is zero-filled.
void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                             int destinationWidth, int destinationHeight, bool pad);
// Copies DXT1 blocks into a DXT5 image with fully opaque alpha blocks.
void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth,
                                  int destinationHeight);
