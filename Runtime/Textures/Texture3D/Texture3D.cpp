/*
 * Keeps a volume's pixels in a CPU buffer and copies them to the graphics device on request.
 * Pixels arrive through InitTexture followed by the setters, or through Transfer when a stored
 * texture is read; both paths check the sizes before the members describe a new buffer. The
 * setters change only the CPU side, so UpdateImageData or UploadTexture must follow before the
 * device sees the change. Two pieces of state steer the rest: a null m_Data means there are no
 * pixels to read or upload, and m_TextureUploaded says whether a device texture exists to be
 * updated or deleted.
 */
#include "Runtime/Textures/Texture3D/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Texture3D, kObjectClassFlagsNone)

namespace
{
const TransferMetaFlags kHideInEditor = static_cast<TransferMetaFlags>(16);
// Sizes below this limit fit both the unsigned m_DataSize and the int that UploadTexture passes to
// the device. At one byte per texel, 2048 x 2048 x 256 (2^30) passes and 2048 x 2048 x 512 (2^31)
// is refused.
const int64_t kTooLarge = int64_t(1) << 31;

bool IsVolumeFormat(TextureFormat format)
{
    // Transfer casts a stored integer to the enum, so the value here can be any number, not just a
    // named format.
    return format >= kTexFormatAlpha8 && format <= kTexFormatAlpha16 && IsValidTextureFormat(format);
}
}  // namespace

// Sums the levels from the largest down. A 4 x 2 x 1 volume of 4-byte texels with 3 levels has 8 +
// 2 + 1 = 11 texels, so 44 bytes; a mipCount of 0 gives 0, which GetLevelOffset relies on for
// level 0.
int64_t CalculateVolumeChainSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    // Being 64 bits wide and leftmost in the product, this keeps the whole multiplication in 64
    // bits; 2048 x 2048 x 2048 is 2^33 and would overflow an int.
    const int64_t texel = GetBytesFromTextureFormat(format);
    int64_t total = 0;
    for (int level = 0; level < mipCount; ++level)
        total += texel * MipExtent(width, level) * MipExtent(height, level) * MipExtent(depth, level);
    return total;
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_Depth(0), m_Format(kTexFormatARGB32), m_Data(nullptr), m_DataSize(0), m_TextureUploaded(false)
{
}

Texture3D::~Texture3D()
{
    DestroyTexture();
}

void Texture3D::Reset()
{
    Super::Reset();
    GetSettings().Reset();
}

uint8_t* Texture3D::AllocateTextureData(size_t size, TextureFormat format, bool clear)
{
    // The extra texel belongs to the allocation only: m_DataSize and the level offsets leave it
    // out.
    const size_t bytes = size + static_cast<size_t>(GetBytesFromTextureFormat(format));
    uint8_t* data = static_cast<uint8_t*>(malloc_internal(bytes, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (data != nullptr && clear)
        std::memset(data, 0xCD, bytes);
    return data;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap)
{
    // 1. to 3. Zero passes the power-of-two test; the range test is unsigned.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", this);
        return false;
    }
    if (!IsVolumeFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", this);
        return false;
    }
    // As unsigned, a negative side becomes a number above two billion, so one comparison per side
    // covers both ends of the range.
    if (static_cast<unsigned>(width) > kMaxSide || static_cast<unsigned>(height) > kMaxSide || static_cast<unsigned>(depth) > kMaxSide)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", this);
        return false;
    }
    // 4. and 5.
    const int mipCount = mipMap ? CalculateMipMapCount3D(width, height, depth) : 1;
    const int64_t size = CalculateVolumeChainSize(width, height, depth, format, mipCount);
    if (size >= kTooLarge)
    {
        ErrorStringObject("Texture3D is too large", this);
        return false;
    }
    // The new buffer is obtained while the old one still exists, so a failed allocation leaves the
    // old pixels in place. The price is that both buffers are held for a moment.
    uint8_t* data = AllocateTextureData(static_cast<size_t>(size), format, true);
    if (data == nullptr)
        return false;
    // 6. Only now does the texture change.
    DestroyTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(std::max(mipCount, 1));
    m_Data = data;
    m_DataSize = static_cast<unsigned>(size);
    // A side of zero gets through the checks above, so the divisors are kept at 1 or more.
    SetTexelSize(1.0f / static_cast<float>(std::max(width, 1)), 1.0f / static_cast<float>(std::max(height, 1)));
    return true;
}

int64_t Texture3D::GetLevelTexelCount(int mipLevel) const
{
    return static_cast<int64_t>(MipExtent(m_Width, mipLevel)) * MipExtent(m_Height, mipLevel) * MipExtent(m_Depth, mipLevel);
}

// A level starts where the levels before it end, so its offset is the size of a chain of mipLevel
// levels. For 4 x 4 x 4 at one byte per texel, level 1 starts at 64 and level 2 at 64 + 8 = 72.
int64_t Texture3D::GetLevelOffset(int mipLevel) const
{
    return CalculateVolumeChainSize(m_Width, m_Height, m_Depth, m_Format, mipLevel);
}

void Texture3D::UpdateImageData(bool rebuildMipMaps)
{
    if (rebuildMipMaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::RebuildMipMap()
{
    // A texture with a single level leaves here before the format test, so it never logs the
    // compression error.
    if (CountMipmaps() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool fromScratch)
{
    GfxDevice* device = GetGfxDevice();
    if (!gGraphicsCaps.has3DTextures || device == nullptr || m_Data == nullptr)
        return;
    // The first upload after DestroyTexture or DeleteGfxTexture reallocates even when fromScratch
    // is false, because both clear m_TextureUploaded. InitTexture can therefore change size or
    // format without telling the next upload.
    const uint32_t flags = fromScratch || !m_TextureUploaded ? static_cast<uint32_t>(kUploadTextureReallocate) : 0u;
    const TextureID id = EnsureTextureID();
    device->UploadTexture3D(id, m_Data, static_cast<int>(m_DataSize), m_Width, m_Height, m_Depth, m_Format, CountMipmaps(), flags);
    RegisterTextureID(id);
    ApplySettings();
    device->SetTextureName(id, GetName());
    m_TextureUploaded = true;
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A volume without pixels has nothing for the device.
    if (m_Data == nullptr)
        return;
    UploadTexture(false);
}

// Drops only the device's copy. m_Data stays, so UploadToGfxDevice can bring the texture back
// later.
void Texture3D::DeleteGfxTexture()
{
    if (m_TextureUploaded)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DeleteTexture(GetTextureID());
    }
    m_TextureUploaded = false;
}

// Sides, format and mip count keep their old values here, so a caller that goes on using the
// object must set them afterwards, as InitTexture and Transfer do. Clearing the pointer and the
// flag makes a second call do nothing.
void Texture3D::DestroyTexture()
{
    if (m_Data != nullptr)
        VEZOD_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
    DeleteGfxTexture();
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    DeleteGfxTexture();
}

void Texture3D::UploadToGfxDevice()
{
    UploadTexture(true);
}

void Texture3D::MainThreadCleanup()
{
    // This clears m_TextureUploaded, so when the destructor runs later it has only the pixel
    // buffer left to free.
    DeleteGfxTexture();
    Super::MainThreadCleanup();
}

bool Texture3D::ExtractImage(ImageReference* image, int) const
{
    if (m_Data == nullptr || image == nullptr)
        return false;
    // The view starts at m_Data and is one slice high, so the result shows the first slice of the
    // largest level, scaled to the target's size. The image index is ignored.
    const ImageReference slice(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, m_Format), m_Format, m_Data);
    image->BlitImage(slice, ImageReference::kBlitBilinearScale);
    return true;
}

// ---- Pixels ----

bool Texture3D::CheckLevel(int mipLevel) const
{
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", this);
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", this);
        return false;
    }
    return true;
}

void Texture3D::SetPixels(int count, const ColorRGBAf* colors, int mipLevel)
{
    if (colors == nullptr || count == 0 || !CheckLevel(mipLevel))
        return;
    // The level is treated as one tall 2D image: 8 x 4 x 2 becomes 8 wide with 4 x 2 = 8 rows.
    const int width = MipExtent(m_Width, mipLevel), rows = MipExtent(m_Height, mipLevel) * MipExtent(m_Depth, mipLevel);
    SetImagePixelBlock(m_Data + GetLevelOffset(mipLevel), width, rows, m_Format, 0, 0, width, rows, count, colors);
}

void Texture3D::SetPixels32(int count, const ColorRGBA32* colors, int mipLevel)
{
    if (colors == nullptr || count == 0 || !CheckLevel(mipLevel))
        return;
    // The blit below takes no count and works from the level's size alone, so the array must match
    // it exactly: an 8 x 4 x 2 level needs 64 colours.
    if (count != GetLevelTexelCount(mipLevel))
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", this);
        return;
    }
    const int width = MipExtent(m_Width, mipLevel), rows = MipExtent(m_Height, mipLevel) * MipExtent(m_Depth, mipLevel);
    ImageReference level(width, rows, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, m_Data + GetLevelOffset(mipLevel));
    level.BlitImage(ImageReference(width, rows, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)), ImageReference::kBlitCopy);
}

// There is no count to check, so the caller must size the array beforehand, for instance with
// GetLevelTexelCount. A null array returns false without an error, while a bad level also logs
// one.
bool Texture3D::GetPixels(ColorRGBAf* colors, int mipLevel) const
{
    if (colors == nullptr || !CheckLevel(mipLevel))
        return false;
    const int width = MipExtent(m_Width, mipLevel), rows = MipExtent(m_Height, mipLevel) * MipExtent(m_Depth, mipLevel);
    return GetImagePixelBlock(m_Data + GetLevelOffset(mipLevel), width, rows, m_Format, 0, 0, width, rows, colors);
}

bool Texture3D::GetPixels32(ColorRGBA32* colors, int mipLevel) const
{
    if (colors == nullptr || !CheckLevel(mipLevel))
        return false;
    const int width = MipExtent(m_Width, mipLevel), rows = MipExtent(m_Height, mipLevel) * MipExtent(m_Depth, mipLevel);
    return GetImagePixelBlock(m_Data + GetLevelOffset(mipLevel), width, rows, m_Format, 0, 0, width, rows, colors);
}

// ---- Stored form ----

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reading goes into local copies, so unchecked values never reach the members that the pixel
    // methods use for their offsets.
    int width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = CountMipmaps();
    transfer.Transfer(width, "m_Width", kHideInEditor);
    transfer.Transfer(height, "m_Height", kHideInEditor);
    transfer.Transfer(depth, "m_Depth", kHideInEditor);
    transfer.Transfer(format, "m_Format");
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap", kHideInEditor);
        // Version 1 stored only whether there were mip maps, so the count is worked out from the
        // sides just read.
        mipCount = mipMap ? CalculateMipMapCount3D(width, height, depth) : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kHideInEditor);
    transfer.Align();
    unsigned dataSize = m_DataSize;
    transfer.Transfer(dataSize, "m_DataSize", kHideInEditor);
    TextureSettings settings = GetSettings();
    transfer.Transfer(settings, "m_TextureSettings");
    // When reading, the call below supplies the count. It is separate from the m_DataSize field,
    // and the two are compared further down.
    uint32_t byteCount = transfer.IsReading() ? 0 : m_DataSize;
    transfer.TransferTypeless(byteCount, "image data", kHideInEditor);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(byteCount, m_Data);
        return;
    }
    // Reading: the sizes must describe exactly the bytes stored, or the level
    // offsets of every later pixel access would run past the buffer.
    DestroyTexture();
    const TextureFormat textureFormat = static_cast<TextureFormat>(format);
    // The range tests come first, so the chain size is computed only for sides and a mip count
    // already known to be in bounds. A 4 x 4 x 4 volume at one byte per texel with 3 levels must
    // declare and store 64 + 8 + 1 = 73 bytes.
    const bool consistent = width >= 1 && height >= 1 && depth >= 1 && width <= kMaxSide && height <= kMaxSide && depth <= kMaxSide &&
                            IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsPowerOfTwo(depth) && IsVolumeFormat(textureFormat) && mipCount >= 1 &&
                            mipCount <= CalculateMipMapCount3D(width, height, depth) && byteCount == dataSize &&
                            static_cast<int64_t>(dataSize) == CalculateVolumeChainSize(width, height, depth, textureFormat, mipCount);
    // The fill is skipped because the stored bytes overwrite all dataSize bytes. A failed
    // allocation gives null too and takes the same path as inconsistent data.
    uint8_t* data = consistent ? AllocateTextureData(dataSize, textureFormat, false) : nullptr;
    if (data == nullptr)
    {
        ErrorStringObject(Format("Texture3D '%s' has inconsistent stored data (%d x %d x %d, format %d, %d mip levels, %u bytes declared, %u stored); "
                                 "it is left empty",
                                 GetName(), width, height, depth, format, mipCount, dataSize, byteCount)
                              .c_str(),
                          this);
        transfer.TransferTypelessData(byteCount, nullptr);
        // Zero sides go with the null buffer left by DestroyTexture. The settings that were read
        // are not applied on this path.
        m_Width = m_Height = m_Depth = 0;
        SetMipCount(1);
        return;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = textureFormat;
    SetMipCount(mipCount);
    m_Data = data;
    m_DataSize = dataSize;
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    // Only the CPU buffer is filled here; AwakeFromLoad does the upload.
    transfer.TransferTypelessData(byteCount, m_Data);
    GetSettings() = settings;
    GetSettings().CheckConsistency();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

void RegisterClass_Texture3D()
{
    RegisterInitializeClassCallback(kTexture3DClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
}

// This object's constructor receives the function above during static initialisation, so nothing
// here calls it directly.
static CoreClassRegistration s_Texture3DRegistration(kTexture3DClassID, RegisterClass_Texture3D);
