// A view on a rectangle of pixels in memory that it does not own: format, size,
// row pitch and data.
//
// Only formats whose pixels can be addressed one by one keep a data pointer (the
// per-pixel formats 1-8, 13-21, 23 and 1000, with a positive size): a reference
// to a block-compressed image carries its size and format but never data, so
// every operation on it does nothing.
#pragma once

#include <cstdint>

#include "Runtime/Textures/Image/TextureFormat.h"

class ImageReference
{
public:
    enum BlitMode : int32_t
    {
        kBlitCopy = 0,            // convert the common top-left area, no scaling
        kBlitScale = 1,
        kBlitBilinearScale = 2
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

    // Converts the source pixels into this image. Only kBlitCopy is built: the
    // scaling modes convert like it when both images have the same size and do
    // nothing (with an error) otherwise. Nothing happens unless both have data.
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    // A reference to a sub-rectangle sharing this image's memory, clipped to it.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    bool IsValidImage() const;

protected:
    TextureFormat m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    uint8_t* m_Image;
};

// Width and height positive and a per-pixel format.
bool CheckImageFormatValid(int width, int height, TextureFormat format);
// Converts a run of pixels between two per-pixel formats (copies when equal).
void ConvertPixels(const void* source, TextureFormat sourceFormat, void* destination, TextureFormat destinationFormat, int count);
