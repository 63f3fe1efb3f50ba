/*
 * Loads a JPEG or PNG held in memory into a 2D texture, or puts an error image there when decoding
 * fails. The first byte picks the decoder, the decoded header sets the texture's size and format,
 * and the pixels go straight into level 0. With compression they go into a temporary RGBA buffer
 * instead, which is then compressed into the texture. The main-thread entry point does this and
 * uploads at once. The background one decodes on the calling thread and waits while a main-thread
 * job uploads.
 */
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"

#include <algorithm>
#include <array>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/ImageFiles/ImageDecoders.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{

// Also decides how a loaded texture is uploaded: CompressLoadedImage has already filled the mip
// levels of these formats, so the upload must leave them alone.
bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The steps shared by both decoders, numbered on through InitializeTextureImageLoad. A false
// result may come after the texture has been made again with undecoded storage, so the caller has
// to put other contents in it.
template<class Decoder>
bool LoadImageIntoTextureImpl(Texture2D& texture, const uint8_t* data, size_t size, bool compress, TextureFormat format,
                              dynamic_array<uint8_t>& temporary)
{
    // 1. The header is read here.
    Decoder decoder;
    // The decoder takes a 32-bit size, so a larger one is capped. A plain cast would wrap:
    // 4,294,967,306 bytes would become 10.
    decoder.SetData(data, static_cast<unsigned>(std::min<size_t>(size, UINT32_MAX)));
    if (decoder.HasError())
        return false;
    // 2. to 4.
    ImageReference image;
    // Compression overrides the decoder's usual format with DXT5, while the image handed back for
    // decoding is then RGBA 32.
    if (!InitializeTextureImageLoad(texture, compress ? kTexFormatDXT5 : format, static_cast<unsigned>(decoder.GetWidth()),
                                    static_cast<unsigned>(decoder.GetHeight()), compress, image, temporary))
        return false;
    // 5.
    if (!decoder.DecodePixels(image.GetImageData(), static_cast<unsigned>(image.GetRowBytes()), true, image.GetFormat()))
    {
        temporary.clear_dealloc();
        return false;
    }
    return true;
}

// Level 0 (and with mip maps every level) of the RGBA chain in the temporary
// buffer compressed into the texture's DXT data.
void CompressLoadedImage(Texture2D& texture, dynamic_array<uint8_t>& rgba, LoadImageCompression compression)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const TextureFormat format = texture.GetDataFormat();
    uint8_t* destination = texture.GetRawImageData(0);
    if (destination == nullptr)
        return;
    // DXT5 is the one format here compressed with alpha.
    const bool alpha = format == kTexFormatDXT5, dither = compression == kLoadImageDXTCompressDithered;
    FastCompressImage(width, height, rgba.data(), destination, alpha, dither);
    if (!texture.HasMipMap())
        return;
    // The smaller levels are written behind level 0 in the same buffer, which
    // InitializeTextureImageLoad sized for the whole chain when the texture has mip maps.
    CreateMipMap(rgba.data(), width, height, 1, kTexFormatRGBA32);
    const int levels = std::min(texture.CountDataMipmaps(), texture.GetSharedTextureData()->GetMipCount());
    // Each level is found by two offsets, one per format. For an 8 x 8 image, level 1 starts at
    // byte 256 of the RGBA chain (8 * 8 * 4) but at byte 64 of the DXT5 data (four blocks of 16
    // bytes).
    for (int level = 1; level < levels; ++level)
        FastCompressImage(MipExtent(width, level), MipExtent(height, level), rgba.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                          destination + CalculateMipMapOffset(width, height, format, level), alpha, dither);
}
}  // namespace

namespace
{
// Per row (bottom first) a bit per column, column 0 the highest: the red
// texels of the question mark.
constexpr uint8_t kQuestionMarkRows[8] = {0x18, 0x18, 0x00, 0x18, 0x0C, 0x66, 0x66, 0x3C};

constexpr std::array<uint8_t, 8 * 8 * 3> MakeErrorImage()
{
    std::array<uint8_t, 8 * 8 * 3> texels = {};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
        {
            // Row 0 is 0x18, binary 00011000, so columns 3 and 4 are red and the other six white.
            const bool red = ((kQuestionMarkRows[row] >> (7 - column)) & 1) != 0;
            const int texel = (row * 8 + column) * 3;
            texels[texel] = 255;
            texels[texel + 1] = red ? 0 : 255;
            texels[texel + 2] = red ? 0 : 255;
        }
    return texels;
}
}  // namespace

// Filled in at compile time. The header's extern declaration gives it external linkage, which a
// constexpr variable would otherwise lack.
constexpr std::array<uint8_t, 8 * 8 * 3> kDummyErrorImage = MakeErrorImage();

bool InitializeTextureImageLoad(Texture2D& texture, TextureFormat format, unsigned width, unsigned height, bool compress, ImageReference& image,
                                dynamic_array<uint8_t>& temporary)
{
    // 2. A texture of another size or format is made again, its storage left
    // uninitialised for the decoder to fill.
    const TextureFormat current = texture.GetSharedTextureData() != nullptr ? texture.GetDataFormat() : kTexFormatARGB32;
    // A texture that already matches keeps its storage and is simply overwritten.
    if (static_cast<unsigned>(texture.GetDataWidth()) != width || static_cast<unsigned>(texture.GetDataHeight()) != height || current != format ||
        texture.GetSharedTextureData() == nullptr)
    {
        // Of the old creation options only the mip map bit carries over.
        const int options = (texture.GetCreationOptions() & Texture2D::kMipmapMask) | Texture2D::kNoInitialise;
        if (width > static_cast<unsigned>(INT32_MAX) || height > static_cast<unsigned>(INT32_MAX) ||
            !texture.InitTexture(static_cast<int>(width), static_cast<int>(height), format, options, 1, -1, 0))
            return false;
    }
    if (!compress)
        return texture.GetWriteImageReference(&image, 0, 0);
    // 3. The RGBA 32 pixels the compressor reads, in 64 bits.
    if (width > 0xFFFFFFFCu || height > 0xFFFFFFFCu)
        return false;
    // Widened before multiplying, because 32768 x 32768 x 4 is 4,294,967,296 and would wrap to 0
    // in 32 bits. Sizes above INT32_MAX are refused below.
    const int64_t bytes = texture.HasMipMap() ? CalculateMipChainSize(static_cast<int>(width), static_cast<int>(height), kTexFormatRGBA32,
                                                                      CalculateMipMapCount3D(static_cast<int>(width), static_cast<int>(height), 1))
                                              : static_cast<int64_t>(width) * height * 4;
    if (bytes <= 0 || bytes > INT32_MAX)
        return false;
    temporary.resize_uninitialized(static_cast<size_t>(bytes));
    // The image only points into the buffer, so the buffer must not be resized or freed while
    // decoding goes on.
    image = ImageReference(static_cast<int>(width), static_cast<int>(height), static_cast<int>(width) * 4, kTexFormatRGBA32, temporary.data());
    return true;
}

bool LoadMemoryBufferIntoTextureInternal(Texture2D& texture, const uint8_t* data, size_t size, LoadImageCompression compression,
                                         bool markNonReadable)
{
    // 1.
    const LoadImageCompression effective = gGraphicsCaps.hasS3TCCompression ? compression : kLoadImageUncompressed;
    const bool compress = effective != kLoadImageUncompressed;
    // Comes before the first write, so that the decoder fills storage belonging to this texture.
    texture.UnshareTextureData();
    dynamic_array<uint8_t> temporary(kMemTempAlloc);
    // 2. The first byte tells the format.
    bool loaded = false;
    if (data != nullptr && size != 0)
    {
        // A JPEG that fails to decode is not tried as a PNG, since the same first byte cannot be
        // 0x89 as well.
        if (data[0] == 0xFF)
            loaded = LoadImageIntoTextureImpl<JpegDecoder>(texture, data, size, compress, kTexFormatRGB24, temporary);
        if (!loaded && data[0] == 0x89)
            loaded = LoadImageIntoTextureImpl<PngDecoder>(texture, data, size, compress, kTexFormatARGB32, temporary);
    }
    // 3. The error image, reported as a success.
    if (!loaded)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        ImageReference image;
        // The cast only fits the constructor's parameter; the constant array is the source of the
        // copy and is not written.
        if (texture.GetWriteImageReference(&image, 0, 0))
            image.BlitImage(ImageReference(8, 8, 24, kTexFormatRGB24, const_cast<uint8_t*>(kDummyErrorImage.data())), ImageReference::kBlitCopy);
    }
    // 4. Only a successful decode with compression leaves a DXT format here.
    else if (IsDXTFormat(texture.GetDataFormat()) && !temporary.empty())
        CompressLoadedImage(texture, temporary, effective);
    // 5. and 6.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    return true;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, LoadImageCompression compression, bool markNonReadable)
{
    if (!LoadMemoryBufferIntoTextureInternal(texture, data, size, compression, markNonReadable))
        return false;
    // An uncompressed load has filled level 0 alone, so it takes the full update; a DXT load
    // already holds its levels.
    if (IsDXTFormat(texture.GetDataFormat()))
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
    return true;
}

// ---- Loads from a download handler's thread ----

namespace
{
void UpdateTextureImageDataJob(void* userData)
{
    UpdateTextureImageDataOnMainThread(static_cast<Texture2D*>(userData));
}
}  // namespace

void UpdateTextureImageDataOnMainThread(Texture2D* texture)
{
    // The ID comes first because the factory made the texture without one, and waking comes last,
    // once the image data has been uploaded.
    Object::AllocateAndAssignInstanceID(texture);
    if (IsDXTFormat(texture->GetDataFormat()))
        texture->UpdateImageDataDontTouchMipmap();
    else
        texture->UpdateImageData();
    texture->AwakeFromLoad(kDidLoadThreaded);
}

Texture2D* CreateTextureFromBufferOnBackgroundThread(const uint8_t* data, size_t size, bool markNonReadable)
{
    // 1. Made by the class's factory, not Object::Produce, which would hand out
    // an instance ID on this thread: the main thread gives it one.
    Object* object = Texture2D::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread);
    if (object == nullptr)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(object);
    Object::CalculateCachedClassID(texture);
    texture->Reset();
    // 2. and 3.
    const LoadImageCompression compression = IsDXTFormat(texture->GetDataFormat()) ? kLoadImageDXTCompressDithered : kLoadImageUncompressed;
    if (!LoadMemoryBufferIntoTextureInternal(*texture, data, size, compression, markNonReadable))
    {
        // Nothing else holds this texture yet, so it is destroyed here on the calling thread.
        DestroySingleObject(texture);
        return nullptr;
    }
    // 4. The main thread runs the job in its frame; this thread waits for it.
    JobFence fence;
    // Returning before the job ends would hand out a texture with no instance ID and no uploaded
    // data.
    ScheduleJobInternal(fence, &UpdateTextureImageDataJob, texture, kMainThreadJobPriority);
    if (fence.HoldsWork())
        CompleteFenceInternal(fence);
    return texture;
}
