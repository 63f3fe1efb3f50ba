// What the atlas packer needs of textures, images and the graphics device.
//
// The packer only sees these narrow interfaces: the texture subsystem adapts its
// Texture2D and image blits to them, and the graphics device publishes its limits.
#pragma once

#include <cstddef>
#include <cstdint>

// Texture format numbers the packer decides between.
enum AtlasTextureFormat
{
    kAtlasFormatARGB4444 = 2,
    kAtlasFormatRGBA32 = 4,
    kAtlasFormatARGB32 = 5,  // also what a texture without pixel data reports
    kAtlasFormatDXT1 = 10,
    kAtlasFormatDXT5 = 12,
    kAtlasFormatRGBA4444 = 13
};

// Block-compressed formats keep their data as 4x4 blocks: 10-12, 28-36 and 41-59.
bool IsCompressedAtlasFormat(int format);

// Creation flag asking for mip levels.
const int kAtlasTextureCreateMipmap = 1;

// One level of one image as addressable pixels.
struct AtlasImageReference
{
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int format = 0;
    uint8_t* pixels = nullptr;
};

// A two-dimensional texture, as the packer uses sources and the atlas.
class AtlasTexture
{
public:
    virtual ~AtlasTexture() {}
    virtual const char* GetName() const = 0;
    // Size of the CPU pixel data (mip 0).
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasMipMap() const = 0;
    virtual int CountDataMipmaps() const = 0;
    // Pixel bytes of all levels, mip 0 first; null when no CPU copy is kept.
    virtual uint8_t* GetRawImageData() = 0;
    virtual size_t GetRawImageDataSize() const = 0;
    // Format of the pixel data; kAtlasFormatARGB32 without pixel data.
    virtual int GetTextureFormat() const = 0;
    virtual bool GetWriteImageReference(AtlasImageReference* image, int imageIndex, int mipLevel) = 0;
    // Decodes one level into the given image, converting to its format.
    virtual void ExtractImage(AtlasImageReference* image, int mipLevel) = 0;
    // mipCount -1: as many levels as the size gives when flags ask for mip maps.
    virtual bool InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t mipCount) = 0;
    virtual void UnshareTextureData() = 0;
    virtual void RebuildMipMap() = 0;
    virtual void SetIsReadable(bool readable) = 0;
    virtual void SetIsUnreloadable(bool unreloadable) = 0;
    // Mode 0 uploads the current pixel data to the graphics device.
    virtual void AwakeFromLoad(int mode) = 0;
};

// Image operations of the texture subsystem.
class AtlasImageServices
{
public:
    virtual ~AtlasImageServices() {}
    virtual size_t CalculateImageSize(int width, int height, int format) const = 0;
    // Copies whole 4x4 blocks of the source into the destination image, starting at
    // the destination pointer; destination sizes give its row pitch.
    virtual void BlitCopyCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                                         uint8_t* destination, int destinationWidth, int destinationHeight, bool flag) = 0;
    // As above from DXT1 blocks into a DXT5 image, each block given an opaque alpha block.
    virtual void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight,
                                              uint8_t* destination, int destinationWidth, int destinationHeight) = 0;
    virtual AtlasImageReference ClipImage(const AtlasImageReference& image, int x, int y, int width, int height) const = 0;
    // mode 0: pixel for pixel (same size); mode 2: scales the source to the destination.
    virtual void BlitImage(AtlasImageReference& destination, const AtlasImageReference& source, int mode) = 0;
};

// Limits of the active graphics device.
class AtlasDeviceCaps
{
public:
    virtual ~AtlasDeviceCaps() {}
    virtual int GetMaxTextureSize() const = 0;
    virtual bool IsFormatSupported(int format) const = 0;
};

// Installed by the texture subsystem and the graphics device at start-up (and by
// tests); the packer refuses to run with a logged error while either is missing.
void SetAtlasImageServices(AtlasImageServices* services);
AtlasImageServices* GetAtlasImageServices();
void SetAtlasDeviceCaps(AtlasDeviceCaps* caps);
AtlasDeviceCaps* GetAtlasDeviceCaps();
