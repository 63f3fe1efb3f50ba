// Texture2D: the pixel operations scripts use, and compression, resizing, raw
// data and encoding.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/ImageFiles/ImageFileEncoding.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// What GetPixel and GetPixelBilinear return when a check fails. A caller cannot tell it from a
// texel that really is white; only the logged error shows the difference.
const ColorRGBAf kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The renderers whose read-back also takes alpha-only targets (GL ES 2 and 3, Metal).
bool ReadsAlpha8(GfxDeviceRenderer renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 16;
}

// A level of the storage as raw data with its size (block formats included).
struct Level
{
    // Points into the storage and owns nothing, so a Level is good only while that storage stays
    // in place. Writers must build it after UnshareTextureData, which may swap the storage.
    const uint8_t* data;
    int width;
    int height;
};

// Does no range checks: callers validate image and mip first. For example, level 1 of an 8 x 8
// RGBA32 image starts 8 * 8 * 4 = 256 bytes into that image's data.
Level LevelOf(const SharedTextureStorage& storage, int image, int mip)
{
    const int offset = CalculateMipMapOffset(storage.GetWidth(), storage.GetHeight(), storage.GetFormat(), mip);
    return {storage.GetImageData(image) + offset, MipExtent(storage.GetWidth(), mip), MipExtent(storage.GetHeight(), mip)};
}
}  // namespace

// The gate in front of every storage access in the single-pixel and block operations. Storage with
// a zero side counts as having no pixels. The message separates three cases: degenerate storage, a
// readable texture without storage, and a texture whose storage is gone because it is not
// readable.
bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    std::string message;
    if (m_TexData != nullptr)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(), m_TexData->GetHeight());
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in "
                         "the Texture Import Settings.",
                         GetName());
    LogRepeatingStringWithFlags(message.c_str(), kError, GetInstanceID());
    return false;
}

// Run it after CheckHasPixelData, as the callers here do, so that missing storage is reported as
// such and not as a bad index. With six images the valid range in the message reads 0 - 5.
bool Texture2D::CheckImageIndex(int image, const char* operation) const
{
    if (image >= 0 && image < GetImageCount())
        return true;
    // The stored text has no closing parenthesis.
    ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, GetImageCount() - 1).c_str(), this);
    return false;
}

// Reads level 0 only. The coordinates are not checked here; they go to the pixel helper together
// with the wrap mode, which decides what a position outside the level means. The format is taken
// from the storage, since that is what describes the bytes being read.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckHasPixelData() || !CheckImageIndex(image, "GetPixel"))
        return kOpaqueWhite;
    const Level level = LevelOf(*m_TexData, image, 0);
    return GetImagePixel<ColorRGBAf>(level.data, level.width, level.height, m_TexData->GetFormat(), GetSamplingWrapMode(), x, y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckHasPixelData() || !CheckImageIndex(image, "GetPixelBilinear"))
        return kOpaqueWhite;
    const Level level = LevelOf(*m_TexData, image, 0);
    return GetImagePixelBilinear(level.data, level.width, level.height, m_TexData->GetFormat(), GetSamplingWrapMode(), u, v);
}

// Changes the CPU copy of level 0 only: smaller levels and the device texture keep their old
// content until Apply is called.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData() || !CheckImageIndex(image, "SetPixel"))
        return;
    // No write reference means nothing is written. The storage format is then tested only to pick
    // the message, so that a block format gets the more specific one.
    ImageReference reference;
    if (GetWriteImageReference(&reference, image, 0))
        SetImagePixel(reference, x, y, GetSamplingWrapMode(), color);
    else if (IsCompressedTextureFormat(m_TexData->GetFormat()))
        ErrorStringObject(kUnsupportedSetPixelOpFormatMessage, this);
    else
        ErrorStringObject("Unable to retrieve image reference", this);
}

// Shared body of both GetPixels overloads, which differ only in colour type. The storage is passed
// in as a pointer that may be null, so it must not be dereferenced before CheckHasPixelData has
// succeeded.
template<class Color>
static bool GetPixelsOf(const Texture2D& texture, const SharedTextureStorage* storage, int x, int y, int width, int height, int mip, Color* colors,
                        int image)
{
    // An empty rectangle succeeds before anything else is looked at, even on a texture without
    // storage or with a bad mip level, and logs nothing.
    if (width == 0 || height == 0)
        return true;
    if (!texture.CheckHasPixelData())
        return false;
    if (mip < 0 || mip >= storage->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", &texture);
        return false;
    }
    if (image < 0 || image >= storage->GetImageCount())
    {
        ErrorStringObject(Format("GetPixels called on an undefined image (valid values are 0 - %d", storage->GetImageCount() - 1).c_str(), &texture);
        return false;
    }
    const Level level = LevelOf(*storage, image, mip);
    // The rectangle itself is not checked in this function; the block helper receives the level's
    // size along with it, and its answer becomes the result.
    return GetImagePixelBlock(level.data, level.width, level.height, storage->GetFormat(), x, y, width, height, colors);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image) const
{
    return GetPixelsOf(*this, m_TexData, x, y, width, height, mip, colors, image);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image) const
{
    return GetPixelsOf(*this, m_TexData, x, y, width, height, mip, colors, image);
}

// Writes a block into one level of one image of the CPU copy. Mip and image are validated before
// the storage is unshared, so a rejected call never costs a copy.
void Texture2D::SetPixels(int x, int y, int width, int height, int arraySize, const ColorRGBAf* colors, int mip, int image)
{
    if (width == 0 || height == 0 || !CheckHasPixelData())
        return;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", this);
        return;
    }
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObject(Format("SetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1).c_str(), this);
        return;
    }
    // Must come before LevelOf. Unsharing can replace m_TexData, and a pointer taken earlier would
    // lead into storage that someone else, such as a pending upload, still holds. It also
    // justifies the const_cast below, because the bytes now belong to this texture alone.
    UnshareTextureData();
    const Level level = LevelOf(*m_TexData, image, mip);
    SetImagePixelBlock(const_cast<uint8_t*>(level.data), level.width, level.height, m_TexData->GetFormat(), x, y, width, height, arraySize, colors);
}

// Reads a whole level of image 0 as tightly packed RGBA32 rows. Missing storage answers false
// without a log entry, while the size, mip and buffer checks each log an error.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* colors, int colorCount) const
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        ErrorStringObject(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->GetWidth(), m_TexData->GetHeight()).c_str(),
                          this);
        return false;
    }
    if (mip < 0 || mip >= m_TexData->GetMipCount() || colors == nullptr)
    {
        ErrorStringObject("Invalid mip level", this);
        return false;
    }
    const TextureFormat format = m_TexData->GetFormat();
    const Level level = LevelOf(*m_TexData, 0, mip);
    const bool compressed = IsCompressedTextureFormat(format);
    // Block formats hand out whole blocks: a 2 x 2 DXT level gives 4 x 4 colours.
    const int minimum = compressed ? GetMinimumTextureMipSizeForFormat(format) : 1;
    const int width = std::max(level.width, minimum), height = std::max(level.height, minimum);
    // The buffer must hold the enlarged size, not the level's own: a 2 x 2 level with a minimum of
    // 4 needs 16 colours, so a colorCount of 4 is refused.
    if (static_cast<int64_t>(colorCount) < static_cast<int64_t>(width) * height)
    {
        // Logged without the texture, as the stored message is.
        ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", colorCount, width, height).c_str());
        return false;
    }
    if (!compressed)
    {
        // Both references describe the same size, so the blit only converts the format. The
        // destination wraps the caller's buffer directly and no intermediate image is needed.
        ImageReference destination(level.width, level.height, level.width * 4, kTexFormatRGBA32, colors);
        ImageReference source(level.width, level.height, GetRowBytesFromWidthAndFormat(level.width, format), format, const_cast<uint8_t*>(level.data));
        destination.BlitImage(source, ImageReference::kBlitCopy);
        return true;
    }
    if (IsCrunchedTextureFormat(format))
        return false;
    // When both sides are whole multiples of the block size, such as 8 x 4 with blocks of 4, the
    // decoder's output fits the caller's buffer exactly and can go straight into it.
    if (width % minimum == 0 && height % minimum == 0)
        return DecompressNativeTextureFormatWithMipLevel(format, level.width, level.height, mip, level.data, width, height,
                                                         reinterpret_cast<uint32_t*>(colors));
    // Rounds each side up to whole blocks: for 6 with blocks of 4, (6 + 3) / 4 * 4 = 8. Decoding a
    // 6 x 6 level directly would produce 64 colours, while the caller only had to provide 36, so
    // it goes through a temporary image.
    const int paddedWidth = (width + minimum - 1) / minimum * minimum, paddedHeight = (height + minimum - 1) / minimum * minimum;
    Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (decoded.GetImageData() == nullptr ||
        !DecompressNativeTextureFormatWithMipLevel(format, level.width, level.height, mip, level.data, paddedWidth, paddedHeight,
                                                   reinterpret_cast<uint32_t*>(decoded.GetImageData())))
        return false;
    // Drops the padding: in the 6 x 6 case, 6 colours are taken from each of the first 6 decoded
    // rows of 8, and they land without gaps in the output.
    for (int row = 0; row < height; ++row)
        std::memcpy(colors + static_cast<size_t>(row) * width, decoded.GetRowPtr(row), static_cast<size_t>(width) * 4);
    return true;
}

// Replaces a whole level of image 0. colorCount has to equal the level's width times height
// exactly; a larger buffer is refused just like a smaller one, and no refusal is logged.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int colorCount)
{
    if (m_TexData == nullptr || colors == nullptr)
        return;
    // Done before the reference is taken, so that the reference points into this texture's own
    // storage.
    UnshareTextureData();
    ImageReference level;
    if (!GetImageReferenceInternal(&level, 0, mip))
        return;
    if (static_cast<int64_t>(colorCount) != static_cast<int64_t>(level.GetWidth()) * level.GetHeight())
        return;
    ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source, ImageReference::kBlitCopy);
}

// Writes a rectangle that must lie entirely inside the level. Nothing is clipped: a rectangle that
// sticks out is ignored as a whole, without a log entry.
void Texture2D::SetPixels32(int x, int y, int width, int height, int mip, const ColorRGBA32* colors)
{
    if (width <= 0 || height <= 0 || m_TexData == nullptr || colors == nullptr || x < 0 || y < 0)
        return;
    ImageReference level;
    if (!GetImageReferenceInternal(&level, 0, mip))
        return;
    // In 64 bits: script values near 2^31 must not wrap past the check.
    if (static_cast<int64_t>(x) + width > level.GetWidth() || static_cast<int64_t>(y) + height > level.GetHeight())
        return;
    // Only reached once the rectangle is accepted, so refused calls do not copy shared storage.
    UnshareTextureData();
    // The reference has to be fetched again, because the one used for the bounds check may still
    // point into the storage given up by the unshare. The same arguments succeeded above.
    GetImageReferenceInternal(&level, 0, mip);
    level.BlitImage(x, y, ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)));
}

// Copies a rectangle of the active render target into level 0 of the CPU copy; the device texture
// is not updated here. A destination corner outside the texture is an error, but a rectangle that
// is merely too large is clipped. Reading outside a frame is logged and then still carried out.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY, bool flip, bool rebuildMipMaps)
{
    // 1. and 2.
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_DataWidth || destinationY >= m_DataHeight)
    {
        ErrorStringObject("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", this);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // 3. Reading the window outside a frame gives whatever it last showed.
    if (!device->IsInsideFrame() && device->GetActiveRenderTextures()[0] == nullptr)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", this);
    // 4. and 5.
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image, GetImageCount() - 1).c_str(), this);
        return;
    }
    const TextureFormat format = GetDataFormat();
    // Alpha8 is the one format whose acceptance depends on the renderer, so the same texture can
    // pass on one device and be refused on another.
    const bool allowed = format == kTexFormatRGB24 || format == kTexFormatARGB32 || format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf ||
                         format == kTexFormatRGBAFloat || (format == kTexFormatAlpha8 && ReadsAlpha8(device->GetRenderer()));
    if (!allowed)
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf", this);
        return;
    }
    // 6.
    ImageReference reference;
    if (!GetWriteImageReference(&reference, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", this);
        return;
    }
    // 7. The rectangle clipped against the texture and against the target read
    // from, so the device is never asked for pixels outside either.
    if (x < 0)
    {
        // x is negative, so this shrinks the width: x = -10 with width 100 becomes x = 0 with
        // width 90. A rectangle entirely to the left ends up with a width of zero or less and is
        // dropped further down.
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // The destination corner was checked above, so at least one column and one row remain. With
    // 256 columns of data and destinationX 200, at most 56 are read.
    width = std::min(width, m_DataWidth - destinationX);
    height = std::min(height, m_DataHeight - destinationY);
    const int targetWidth = device->GetActiveRenderSurfaceWidth(), targetHeight = device->GetActiveRenderSurfaceHeight();
    if (targetWidth > 0 && targetHeight > 0)
    {
        // A start beyond the target turns the size negative, for example 800 - 900 = -100, which
        // the test below catches. If the device reports no positive target size, this clip is
        // skipped.
        width = static_cast<int>(std::min<int64_t>(width, static_cast<int64_t>(targetWidth) - x));
        height = static_cast<int>(std::min<int64_t>(height, static_cast<int64_t>(targetHeight) - y));
    }
    // Nothing left to read is not an error. The call ends here without a flip or a mip rebuild.
    if (width <= 0 || height <= 0)
        return;
    // 8. and 9.
    device->ReadbackImage(reference, x, y, width, height, destinationX, destinationY);
    if (flip)
    {
        // Flips only the rectangle just read, using its clipped size; rows of the texture outside
        // it keep their order.
        ImageReference written = reference.ClipImage(destinationX, destinationY, width, height);
        written.FlipImageY();
    }
    // Comes after the flip because the smaller levels are derived from level 0 and would otherwise
    // show the unflipped rows.
    if (rebuildMipMaps && HasMipMap())
        RebuildMipMap();
}

// Publishes edits made to the CPU copy. Both flags are set before the update, so the update
// already runs with the texture marked as no longer readable.
void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    const TextureFormat format = GetDataFormat();
    // updateMipMaps counts only for uncompressed formats. RebuildMipMap refuses block formats with
    // an error, so for those, and for crunched data, the existing levels are used as they stand.
    if (IsCompressedTextureFormat(format) && !IsCrunchedTextureFormat(format))
        UpdateImageDataDontTouchMipmap();
    else if (updateMipMaps && !IsCrunchedTextureFormat(format))
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

// Regenerates the smaller levels of every image from its level 0. It works on the CPU copy only,
// and a texture without a mip chain or storage is left alone quietly.
void Texture2D::RebuildMipMap()
{
    if (!HasMipMap() || m_TexData == nullptr)
        return;
    const TextureFormat format = m_TexData->GetFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // The rebuild writes the whole chain: storage read with a shorter chain
    // than its size has keeps its levels.
    if (m_TexData->GetImageSize() < CalculateImageMipMapSize(m_TexData->GetWidth(), m_TexData->GetHeight(), format))
        return;
    UnshareTextureData();
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMap(m_TexData->GetImageData(image), m_TexData->GetWidth(), m_TexData->GetHeight(), 1, format);
}

// Converts image 0 to DXT in place: every level is unpacked to RGBA32, the storage is re-created
// in the new format, and the levels are compressed into it and uploaded. The temporary copy is
// essential, since InitTexture replaces the storage that holds the source pixels.
void Texture2D::Compress(bool highQuality)
{
    // 1. and 2.
    if (!m_IsReadable)
    {
        ErrorStringObject(Format("Texture '%s' is not readable, Compress will not work. You can make the texture readable in the Texture Import "
                                 "Settings.",
                                 GetName())
                              .c_str(),
                          this);
        return;
    }
    const TextureFormat oldFormat = GetDataFormat();
    // These cases return silently: the device lacks S3TC, the data is already compressed, or there
    // is no storage to convert.
    if (!gGraphicsCaps.hasS3TCCompression || IsCompressedTextureFormat(oldFormat) || m_TexData == nullptr)
        return;
    // 3. The levels as RGBA 32.
    const bool mipMaps = HasMipMap();
    const int width = m_DataWidth, height = m_DataHeight;
    // The stored chain can be shorter than the size calls for, so the smaller of the two counts
    // keeps the loop on levels that exist.
    const int levels = mipMaps ? std::min(CountMipmaps(), m_TexData->GetMipCount()) : 1;
    const int64_t rgbaSize = mipMaps ? CalculateImageMipMapSize(width, height, kTexFormatRGBA32) : CalculateImageSize(width, height, kTexFormatRGBA32);
    dynamic_array<uint8_t> rgba(kMemTempAlloc);
    // Sized for the full RGBA32 chain and zeroed, so bytes that no extraction writes still have a
    // defined value.
    rgba.resize_initialized(static_cast<size_t>(rgbaSize), 0);
    for (int level = 0; level < levels; ++level)
    {
        ImageReference target(MipExtent(width, level), MipExtent(height, level), MipExtent(width, level) * 4, kTexFormatRGBA32,
                              rgba.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level));
        ExtractImageInternal(&target, false, 0);
    }
    // 4. A new storage in DXT5 (alpha) or DXT1.
    const bool alpha = HasAlphaTextureFormat(oldFormat);
    // DXT5 spends 16 bytes on each 4 x 4 block and DXT1 only 8, so the larger format is used only
    // when the old one carries alpha.
    const TextureFormat newFormat = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    if (!InitTexture(width, height, newFormat, mipMaps ? kMipmapMask : 0, 1, -1, 0))
    {
        ErrorString("Unable to create destination texture");
        return;
    }
    // 5.
    const int newLevels = std::min(levels, m_TexData->GetMipCount());
    for (int level = 0; level < newLevels; ++level)
        FastCompressImage(MipExtent(width, level), MipExtent(height, level), rgba.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                          m_TexData->GetImageData(0) + CalculateMipMapOffset(width, height, newFormat, level), alpha, highQuality);
    UpdateImageDataDontTouchMipmap();
}

// Re-creates the texture with a single image in the given size and format. No pixels are carried
// over here, so callers have to fill the texture again afterwards.
bool Texture2D::ResizeWithFormat(int width, int height, TextureFormat format, int options)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", this);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", this);
        return false;
    }
    return InitTexture(width, height, format, options, 1, -1, 0);
}

// Overwrites the whole mip chain of image 0 with bytes already laid out in the storage's format.
// Surplus input is ignored and too little is refused. The device texture is not touched, so Apply
// has to follow.
bool Texture2D::LoadRawTextureData(const uint8_t* bytes, size_t size)
{
    if (m_TexData == nullptr || bytes == nullptr)
        return false;
    if (IsCrunchedTextureFormat(m_TexData->GetFormat()))
    {
        // Crunched storage holds exactly the crunched bytes it is given.
        if (size > static_cast<size_t>(INT32_MAX) ||
            !InitTextureInternal(m_DataWidth, m_DataHeight, m_TextureFormat, static_cast<int>(size), 0, 1, m_TexData->GetMipCount()))
            return false;
    }
    // The copy below reads a full image's worth of bytes, so a shorter buffer would be read past
    // its end.
    if (size < static_cast<size_t>(m_TexData->GetImageSize()))
        return false;
    UnshareTextureData();
    std::memcpy(m_TexData->GetImageData(0), bytes, static_cast<size_t>(m_TexData->GetImageSize()));
    return true;
}

// Common path of both encoders: level 0 of image 0 is handed to the given encode function, which
// fills the buffer. Block formats are refused first, because the encoders take an image reference
// with addressable pixels. kind appears only in the failure message.
static bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& buffer, const char* kind, bool (*encode)(const ImageReference&, dynamic_array<uint8_t>&, int),
                          int quality)
{
    if (IsCompressedTextureFormat(texture.GetDataFormat()))
    {
        ErrorStringObject(kUnsupportedSetPixelOpFormatMessage, &texture);
        return false;
    }
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", &texture);
        return false;
    }
    if (encode(image, buffer, quality))
        return true;
    ErrorString(Format("Failed to encode to %s", kind).c_str());
    return false;
}

bool Texture2D::EncodeToPNG(dynamic_array<uint8_t>& buffer)
{
    // The PNG converter takes no quality, so a lambda without captures adapts it to the shared
    // function pointer type and drops the third argument; the 0 passed for it has no effect.
    return EncodeTexture(*this, buffer, "PNG", [](const ImageReference& image, dynamic_array<uint8_t>& out, int) { return ConvertImageToPNGBuffer(image, out); },
                         0);
}

bool Texture2D::EncodeToJPG(dynamic_array<uint8_t>& buffer, int quality)
{
    // The JPG converter already has the expected signature. quality is passed on unchanged, with
    // no range check at this level.
    return EncodeTexture(*this, buffer, "JPG", &ConvertImageToJPGBuffer, quality);
}
