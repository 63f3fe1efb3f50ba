/*
 * Creates a tiled GPU texture, checks tile uploads against it and stores its shape, without
 * storing pixels. InitTexture makes the device texture and records the tile size the device
 * answers; the upload methods measure their indices and byte counts with that size, so a tile is
 * accepted only after InitTexture has succeeded. UploadTileColor32 converts colours to the
 * texture's format and ends in UploadTile, which passes raw bytes or an eviction to the device.
 * m_TextureUploaded records whether there is a device texture, and both the upload check and
 * DeleteGfxTexture depend on it. Loading restores the description and creates nothing on the
 * device.
 */
#include "Runtime/Textures/SparseTexture/SparseTexture.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Image/ImageReference.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(SparseTexture, kObjectClassFlagsNone)

namespace sparsetexture
{
// Rounds up, so a last tile that is only partly covered counts: 1000 texels with tiles of 128 give
// (1000 + 127) / 128 = 8, where plain division gives 7. Meant for a value of 0 or more and a
// divisor of at least 1.
int CeilDivide(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}
}  // namespace sparsetexture

// The tile sizes start at 1 rather than 0, so dividing by them is defined even before InitTexture
// has run.
SparseTexture::SparseTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_TileWidth(1), m_TileHeight(1), m_Format(kTexFormatARGB32), m_TextureUploaded(false)
{
}

SparseTexture::~SparseTexture()
{
    // After MainThreadCleanup this does nothing, because m_TextureUploaded is already false.
    DeleteGfxTexture();
}

void SparseTexture::MainThreadCleanup()
{
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

void SparseTexture::DeleteGfxTexture()
{
    // The flag is cleared below even when there is no device any more, so a second call has
    // nothing left to delete. The texture ID is not given back here.
    if (m_TextureUploaded)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteTexture(GetTextureID());
    }
    m_TextureUploaded = false;
}

void SparseTexture::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

// The argument, capability and device checks come before the first change to the object, so a
// refusal there leaves an existing device texture in use.
bool SparseTexture::InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    if (!IsValidTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (!gGraphicsCaps.hasSparseTextures)
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    // The lower bound of 1 also keeps the two divisions for the texel size further down finite.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    // The format is used as an array index here, so IsValidTextureFormat must have passed first.
    if (!gGraphicsCaps.supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    // For 1024 x 512 the full chain is 11 levels (1024 down to 1): a request of -1 or 20 gives 11,
    // 5 stays 5, and 0 or -3 gives 1.
    const int fullChain = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = fullChain;
    else if (mipCount <= 0)
        mipCount = 1;
    else
        mipCount = std::min(mipCount, fullChain);

    // A texture initialised again gets a new device texture under its ID.
    DeleteGfxTexture();
    SetStoredColorSpaceNoDirtyNoApply(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    m_Width = width;
    m_Height = height;
    SetMipCount(mipCount);
    m_Format = format;
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    // Set before the texture is created, because DeleteGfxTexture skips the device while the flag
    // is off and the failure branch below needs it to delete.
    m_TextureUploaded = true;
    int tileWidth = 0, tileHeight = 0;
    const TextureID id = EnsureTextureID();
    device->CreateSparseTexture(id, width, height, format, mipCount, GetActiveTextureColorSpace(), &tileWidth, &tileHeight);
    // Tile counts divide by the tile size: a device that answers none has no
    // usable texture.
    if (tileWidth < 1 || tileHeight < 1)
    {
        ErrorStringObject("SparseTexture: the graphics device gave no tile size", this);
        DeleteGfxTexture();
        return false;
    }
    RegisterTextureID(id);
    ApplySettings();
    // Taken over only after the answer has been tested, so these members never drop below 1.
    m_TileWidth = tileWidth;
    m_TileHeight = tileHeight;
    return true;
}

void SparseTexture::GetUploadTileSize(int mipLevel, int& width, int& height) const
{
    // With 128 x 128 tiles in a 1024 x 512 texture, level 0 gives 128 x 128, level 3 (128 x 64)
    // gives 128 x 64, and level 10 gives 1 x 1 because a height shifted down to 0 is raised to 1.
    // The level is not checked here; the upload methods run TileUploadErrorCheck first, as
    // shifting by a negative count is undefined.
    width = std::min(m_TileWidth, std::max(m_Width >> mipLevel, 1));
    height = std::min(m_TileHeight, std::max(m_Height >> mipLevel, 1));
}

bool SparseTexture::TileUploadErrorCheck(int tileX, int tileY, int mipLevel) const
{
    if (!gGraphicsCaps.hasSparseTextures)
        return false;
    if (!m_TextureUploaded)
    {
        ErrorStringObject("Uploading sparse texture tile before the texture is initialized!", this);
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level for sparse texture tile upload", this);
        return false;
    }
    if (tileX < 0 || tileX >= sparsetexture::CeilDivide(m_Width, m_TileWidth))
    {
        ErrorStringObject("Invalid tile X index for sparse texture tile upload", this);
        return false;
    }
    if (tileY < 0 || tileY >= sparsetexture::CeilDivide(m_Height, m_TileHeight))
    {
        ErrorStringObject("Invalid tile Y index for sparse texture tile upload", this);
        return false;
    }
    return true;
}

void SparseTexture::UploadTile(int tileX, int tileY, int mipLevel, const uint8_t* data, int size)
{
    if (!TileUploadErrorCheck(tileX, tileY, mipLevel))
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    int width, height;
    GetUploadTileSize(mipLevel, width, height);
    const int tileBytes = CalculateImageSize(width, height, m_Format);
    // Null data is an eviction, so its size is not tested and reaches the device as 0. More bytes
    // than the tile needs are accepted.
    if (data != nullptr && size < tileBytes)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", this);
        return;
    }
    // For a pixel format the last argument is the length of a row: a 128 x 128 tile of 4-byte
    // pixels has 65536 bytes, and 65536 / 128 = 512.
    device->UploadSparseTextureTile(GetTextureID(), tileX, tileY, mipLevel, data, data != nullptr ? size : 0, tileBytes / height);
}

void SparseTexture::UploadTileColor32(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int count)
{
    // UploadTile repeats this check, but the tile size computed below already needs a valid level.
    if (!TileUploadErrorCheck(tileX, tileY, mipLevel))
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Can't upload color data into a compressed sparse texture", this);
        return;
    }
    if (colors == nullptr)
    {
        UploadTile(tileX, tileY, mipLevel, nullptr, 0);
        return;
    }
    int width, height;
    GetUploadTileSize(mipLevel, width, height);
    if (count < width * height)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", this);
        return;
    }
    // The colours already have this layout, so they go out without a temporary copy, at 4 bytes
    // each.
    if (m_Format == kTexFormatRGBA32)
    {
        UploadTile(tileX, tileY, mipLevel, reinterpret_cast<const uint8_t*>(colors), count * 4);
        return;
    }
    // Other formats are converted through a buffer for one tile. Its rows have the length of the
    // texture's format, while the source rows are width * 4 bytes.
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, m_Format);
    const int size = rowBytes * height;
    uint8_t* buffer = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, static_cast<size_t>(size), 16));
    ImageReference converted(width, height, rowBytes, m_Format, buffer);
    converted.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)), ImageReference::kBlitCopy);
    UploadTile(tileX, tileY, mipLevel, buffer, size);
    VEZOD_FREE(kMemTempAlloc, buffer);
}

// ---- Stored form ----

template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // These three travel as ints in locals, so stored values reach the object only through the
    // checks in the reading branch.
    int mipCount = CountMipmaps(), format = m_Format, colorSpace = GetStoredColorSpace();
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(mipCount, "m_MipCount");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(colorSpace, "m_ColorSpace");
    transfer.Transfer(GetSettings(), "m_TextureSettings");
    if (transfer.IsReading())
    {
        // Nothing is allocated from these values; out-of-range ones are
        // brought into range so that every later computation stays defined.
        m_Width = std::min(std::max(m_Width, 0), kMaxSide);
        m_Height = std::min(std::max(m_Height, 0), kMaxSide);
        // Relies on the sides having been limited just above. A stored side of 0 is kept in the
        // member and raised to 1 only for this count, so 0 x 0 allows one level.
        SetMipCount(std::min(std::max(mipCount, 1), CalculateMipMapCount3D(std::max(m_Width, 1), std::max(m_Height, 1), 1)));
        // An unknown stored format becomes the constructor's default instead of being cast into
        // the enum unchecked.
        m_Format = IsValidTextureFormat(static_cast<TextureFormat>(format)) ? static_cast<TextureFormat>(format) : kTexFormatARGB32;
        SetStoredColorSpaceNoDirtyNoApply(colorSpace == kTexColorSpaceLinear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
        GetSettings().CheckConsistency();
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

void RegisterClass_SparseTexture()
{
    RegisterInitializeClassCallback(kSparseTextureClassID, &SparseTexture::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_SparseTextureRegistration(kSparseTextureClassID, RegisterClass_SparseTexture);
