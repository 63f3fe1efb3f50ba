/*
 * Lets the atlas packer work on textures through abstract interfaces that use plain ints for
 * formats and modes. Two stateless service objects forward image operations and device limits,
 * while Texture2DAtlasTexture forwards per-texture calls to the Texture2D it refers to. Image
 * descriptions are converted on the way in and on the way out, with the enum casts kept in this
 * layer. The wrapper holds only a reference, so the texture must outlive it.
 */
#include "Runtime/Textures/Services/TextureAtlasAdapter.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// The field order follows the ImageReference constructor. The row size is passed separately from
// the width, so an image that is a part of a larger one keeps its true row spacing.
ImageReference ToImage(const AtlasImageReference& image)
{
    return ImageReference(image.width, image.height, image.rowBytes, static_cast<TextureFormat>(image.format), image.pixels);
}

AtlasImageReference ToAtlasImage(const ImageReference& image)
{
    AtlasImageReference result;
    result.width = image.GetWidth();
    result.height = image.GetHeight();
    result.rowBytes = image.GetRowBytes();
    result.format = image.GetFormat();
    result.pixels = image.GetImageData();
    return result;
}

class TextureImageServices : public AtlasImageServices
{
public:
    size_t CalculateImageSize(int width, int height, int format) const override
    {
        // The leading :: is essential. Without it the name would find this member function, the
        // enum would convert back to int, and the call would recurse without end.
        return static_cast<size_t>(::CalculateImageSize(width, height, static_cast<TextureFormat>(format)));
    }
    void BlitCopyCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth,
                                 int destinationHeight, bool pad) override
    {
        ::BlitCopyCompressedImage(static_cast<TextureFormat>(format), source, sourceWidth, sourceHeight, destination, destinationWidth,
                                  destinationHeight, pad);
    }
    void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth,
                                      int destinationHeight) override
    {
        ::BlitCopyCompressedDXT1ToDXT5(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight);
    }
    // The result describes its region in the packer's own type, so it can be passed straight back
    // into BlitImage.
    AtlasImageReference ClipImage(const AtlasImageReference& image, int x, int y, int width, int height) const override
    {
        return ToAtlasImage(ToImage(image).ClipImage(x, y, width, height));
    }
    // The blit works on a local ImageReference built from the destination's pixel pointer, so the
    // destination's own fields stay unchanged. Mode 0 copies; every other value scales bilinearly.
    void BlitImage(AtlasImageReference& destination, const AtlasImageReference& source, int mode) override
    {
        ImageReference target = ToImage(destination);
        target.BlitImage(ToImage(source), mode == 0 ? ImageReference::kBlitCopy : ImageReference::kBlitBilinearScale);
    }
};

class TextureDeviceCaps : public AtlasDeviceCaps
{
public:
    int GetMaxTextureSize() const override { return gGraphicsCaps.maxTextureSize; }
    // The format arrives as a plain int, so both ends of the range are tested before it is used as
    // an index. A value outside the table counts as unsupported.
    bool IsFormatSupported(int format) const override
    {
        return format >= 0 && format < GraphicsCaps::kTextureFormatCount && gGraphicsCaps.supportsTextureFormat[format];
    }
};
}  // namespace

// The object is built on the first call, so it is ready however early start-up code asks for it.
// Each call returns the same object, which RemoveTextureServices relies on when it compares
// addresses.
AtlasImageServices& GetTextureAtlasImageServices()
{
    static TextureImageServices s_Services;
    return s_Services;
}

AtlasDeviceCaps& GetTextureAtlasDeviceCaps()
{
    static TextureDeviceCaps s_Caps;
    return s_Caps;
}

const char* Texture2DAtlasTexture::GetName() const
{
    return m_Texture.GetName();
}

int Texture2DAtlasTexture::GetDataWidth() const
{
    return m_Texture.GetDataWidth();
}

int Texture2DAtlasTexture::GetDataHeight() const
{
    return m_Texture.GetDataHeight();
}

bool Texture2DAtlasTexture::HasMipMap() const
{
    return m_Texture.HasMipMap();
}

int Texture2DAtlasTexture::CountDataMipmaps() const
{
    return m_Texture.CountDataMipmaps();
}

uint8_t* Texture2DAtlasTexture::GetRawImageData()
{
    return m_Texture.GetRawImageData(0);
}

size_t Texture2DAtlasTexture::GetRawImageDataSize() const
{
    return static_cast<size_t>(m_Texture.GetStorageImageSize());
}

int Texture2DAtlasTexture::GetTextureFormat() const
{
    // A texture without shared data has no data format to report, so ARGB32 is given in its place.
    return m_Texture.GetSharedTextureData() != nullptr ? m_Texture.GetDataFormat() : kTexFormatARGB32;
}

// Writes to the caller's image only on success. After false, whether from a null image or a
// refused request, the old contents of a non-null image are still there.
bool Texture2DAtlasTexture::GetWriteImageReference(AtlasImageReference* image, int imageIndex, int mipLevel)
{
    ImageReference reference;
    if (image == nullptr || !m_Texture.GetWriteImageReference(&reference, imageIndex, mipLevel))
        return false;
    *image = ToAtlasImage(reference);
    return true;
}

// Uses the caller's image as the target: its size, format and pixel pointer must be filled in
// beforehand, and its fields are not changed here.
void Texture2DAtlasTexture::ExtractImage(AtlasImageReference* image, int)
{
    if (image == nullptr)
        return;
    ImageReference reference = ToImage(*image);
    // The level closest to the image's size is the level asked for.
    m_Texture.ExtractImageInternal(&reference, false, 0);
}

// The packer's last argument is the mip count: passed on as the native
// texture it made the atlas a wrapper without pixel storage, so nothing could
// be copied into it.
bool Texture2DAtlasTexture::InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t mipCount)
{
    // The packer's format and mip count are narrowed to the types Texture2D takes, and the result
    // is passed back so the packer can see a failure.
    return m_Texture.InitTexture(width, height, static_cast<TextureFormat>(format), flags, imageCount, static_cast<int>(mipCount), 0);
}

void Texture2DAtlasTexture::UnshareTextureData()
{
    m_Texture.UnshareTextureData();
}

void Texture2DAtlasTexture::RebuildMipMap()
{
    m_Texture.RebuildMipMap();
}

void Texture2DAtlasTexture::SetIsReadable(bool readable)
{
    m_Texture.SetIsReadable(readable);
}

void Texture2DAtlasTexture::SetIsUnreloadable(bool unreloadable)
{
    m_Texture.SetIsUnreloadable(unreloadable);
}

void Texture2DAtlasTexture::AwakeFromLoad(int mode)
{
    m_Texture.AwakeFromLoad(static_cast<AwakeFromLoadMode>(mode));
}
