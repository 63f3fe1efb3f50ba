/*
 * Moves the pixels of one generated texture to the graphics device and keeps its
 * ProceduralTextureData record in step. Pixels come from one of three sources: a one-pixel
 * placeholder, baked bytes read from the file, or a result of the substance engine; the record's
 * uploadState tells which was uploaded last, and a bit in stateBits tells whether a device texture
 * exists. AwakeFromLoad starts with the baked bytes or the placeholder, and UploadSubstanceTexture
 * later puts the generated pixels in their place. A clone carries a further bit until
 * BindIntoOwner has put it into its material where the source texture was.
 */
#include "Runtime/Substance/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "External/Substance/SubstanceGraph.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ProceduralTexture, kObjectClassFlagsNone)

#define WarningTextureObject(message, object) DebugStringToFile((message), 0, __FILE__, __LINE__, kWarning, ErrorObjectInstanceID(object))

namespace
{
// Opaque blue, alpha first: what a texture shows until its pixels arrive.
const uint8_t kWaitingPixel[4] = {255, 0, 0, 255};

// Every pixel format other than the two DXT ones comes out as RGBA32; UploadSubstanceTexture
// corrects that to ARGB32 where the record asks for it.
TextureFormat KitFormatToTextureFormat(int pixelFormat)
{
    return pixelFormat == substance::kOutputDXT1 ? kTexFormatDXT1 : (pixelFormat == substance::kOutputDXT5 ? kTexFormatDXT5 : kTexFormatRGBA32);
}
}  // namespace

ProceduralTexture::ProceduralTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

// Releases no device texture: that is left to MainThreadCleanup, which must run first.
ProceduralTexture::~ProceduralTexture() {}

// Can be called at any time: without the on-device bit it does nothing, so a second call is
// harmless. It sets uploadState back to nothing, so the upload methods call it first and set their
// own state and bit afterwards.
void ProceduralTexture::DeleteDeviceTexture()
{
    if ((m_Record.stateBits & kProceduralTextureOnDevice) == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(GetTextureID());
    // Done even when there is no device, so the ID does not stay registered for a texture that is
    // gone.
    UnregisterTextureID(GetTextureID());
    m_Record.stateBits &= ~static_cast<uint32_t>(kProceduralTextureOnDevice);
    m_Record.uploadState = kProceduralUploadNothing;
}

void ProceduralTexture::RemoveTexture()
{
    DeleteDeviceTexture();
}

// The flag makes no difference. The upload state returns to nothing, which is what lets the awake
// after a reload from disk upload the baked bytes again.
void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

void ProceduralTexture::UploadToGfxDevice()
{
    // A width of 0 means there are no baked parameters, so neither the memory nor the file has
    // anything to upload.
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
        UploadBakedTexture();
    // The bytes went away with the first upload: read them from the file again
    // (the awake after the read uploads them).
    else if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(*this);
}

void ProceduralTexture::MainThreadCleanup()
{
    DeleteDeviceTexture();
    Super::MainThreadCleanup();
}

// Makes the next generated result count as a new size: the early return in UploadSubstanceTexture
// rules out a width of 0, so the comparison there must fail and the storage is reallocated. Until
// then OnSyncMaterial and Clone record that there are no pixels.
void ProceduralTexture::Invalidate()
{
    m_UploadedWidth = m_UploadedHeight = m_UploadedMipCount = 0;
    m_UploadedFormat = 62;
}

// The first owner stays; a later call with another material is ignored.
void ProceduralTexture::SetOwner(ProceduralMaterial* material)
{
    if (m_Owner == nullptr)
        m_Owner = material;
}

// True when size, format and level count are in range and add up to exactly the bytes held. For
// example, 4 x 4 in RGBA32 with 3 levels needs 64 + 16 + 4 = 84 bytes; one byte more or less
// fails. The ranges are tested first, so the size calculation never sees a zero or oversized side
// or an unknown format.
bool ProceduralTexture::BakedDataMatchesParameters() const
{
    const TextureParameters& p = m_BakedParameters;
    const TextureFormat format = static_cast<TextureFormat>(p.textureFormat);
    const bool known = format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatDXT1 || format == kTexFormatDXT5;
    if (p.width < 1 || p.height < 1 || p.width > Texture2D::kMaxTextureSide || p.height > Texture2D::kMaxTextureSide || !known || p.mipLevels < 1 ||
        p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1))
        return false;
    return CalculateMipChainSize(p.width, p.height, format, p.mipLevels) == static_cast<int64_t>(m_BakedData.size());
}

void ProceduralTexture::UploadBakedTexture()
{
    // The parameters come from the file and size the bytes only by agreement: an
    // upload trusting them would read past the data.
    if (!BakedDataMatchesParameters())
    {
        ErrorStringObject(Format("ProceduralTexture '%s': baked parameters (%d x %d, %d mip levels, format %d) do not describe its %zu baked bytes; "
                                 "it keeps its placeholder",
                                 GetName(), m_BakedParameters.width, m_BakedParameters.height, m_BakedParameters.mipLevels,
                                 m_BakedParameters.textureFormat, m_BakedData.size())
                              .c_str(),
                          this);
        // The bytes are dropped so that a later awake does not try them again. The placeholder is
        // uploaded only if nothing is on the device yet, which leaves earlier pixels in place.
        m_BakedData.clear();
        if (m_Record.uploadState == kProceduralUploadNothing)
            UploadWaitingTexture();
        return;
    }
    DeleteDeviceTexture();
    const TextureParameters p = m_BakedParameters;
    SetTexelSize(1.0f / p.width, 1.0f / p.height);
    const TextureID id = EnsureTextureID();
    UploadTexture2DData(id, m_BakedData.data(), static_cast<int>(m_BakedData.size()), p.width, p.height, p.mipLevels,
                        static_cast<TextureFormat>(p.textureFormat), kUploadTextureReallocate, GetUsageMode(), GetActiveTextureColorSpace(),
                        GetMasterTextureLimit());
    RegisterTextureID(id);
    m_Record.stateBits |= kProceduralTextureOnDevice;
    m_Record.uploadState = kProceduralUploadBaked;
    m_UploadedWidth = p.width;
    m_UploadedHeight = p.height;
    m_UploadedMipCount = p.mipLevels;
    m_UploadedFormat = p.textureFormat;
    GetSettings().Apply(id, kTexDim2D, p.mipLevels != 1, GetActiveTextureColorSpace(), false);
    // Swapping with an empty vector gives the memory back, which clear() need not do. The
    // parameters stay: their non-zero width tells UploadToGfxDevice that the file has bytes to
    // reload.
    std::vector<uint8_t>().swap(m_BakedData);
}

// Leaves the m_Uploaded sizes alone, since the record's hasPixels is derived from them and a
// placeholder is not to count as pixels.
void ProceduralTexture::UploadWaitingTexture()
{
    DeleteDeviceTexture();
    const TextureID id = EnsureTextureID();
    if (GfxDevice* device = GetGfxDevice())
        device->UploadTexture2D(id, kTexDim2D, kWaitingPixel, 4, 1, 1, kTexFormatARGB32, 1, kUploadTextureDataByPointer, GetUsageMode(),
                                kTexColorSpaceLinear);
    RegisterTextureID(id);
    m_Record.stateBits |= kProceduralTextureOnDevice;
    m_Record.uploadState = kProceduralUploadPlaceholder;
    GetSettings().Apply(id, kTexDim2D, false, kTexColorSpaceLinear, false);
}

// Takes one result of the engine. The buffer must hold the whole mip chain, because the byte count
// passed on is computed from size, format and level count; the buffer is not freed here. An empty
// result returns early and leaves whatever the texture shows now.
void ProceduralTexture::UploadSubstanceTexture(SubstanceTexture_& texture)
{
    const int width = texture.level0Width, height = texture.level0Height;
    if (width == 0 || height == 0 || texture.buffer == nullptr)
        return;
    // A count of 0 is taken as the full chain, 9 levels for 256 x 256, and is written back into
    // the caller's structure.
    if (texture.mipmapCount == 0)
        texture.mipmapCount = static_cast<uint8_t>(CalculateMipMapCount3D(width, height, 1));
    const int mipCount = texture.mipmapCount;
    TextureFormat format = KitFormatToTextureFormat(texture.pixelFormat);
    // Linked for an ARGB texture, the output's channels come alpha first.
    if (format == kTexFormatRGBA32 && m_Record.textureFormat == kTexFormatARGB32)
        format = kTexFormatARGB32;
    // With the same size, level count and format as the last upload, the flags stay 0 and the
    // existing device texture is kept. Any difference deletes it and asks for new storage.
    uint32_t flags = 0;
    if (width != m_UploadedWidth || height != m_UploadedHeight || mipCount != m_UploadedMipCount || format != m_UploadedFormat)
    {
        flags = kUploadTextureReallocate;
        DeleteDeviceTexture();
    }
    SetTexelSize(1.0f / width, 1.0f / height);
    const TextureID id = EnsureTextureID();
    const uint8_t* pixels = static_cast<const uint8_t*>(texture.buffer);
    UploadTexture2DData(id, pixels, static_cast<int>(CalculateMipChainSize(width, height, format, mipCount)), width, height, mipCount, format, flags,
                        GetUsageMode(), GetActiveTextureColorSpace(), GetMasterTextureLimit());
    RegisterTextureID(id);
    m_Record.stateBits |= kProceduralTextureOnDevice;
    m_UploadedWidth = width;
    m_UploadedHeight = height;
    m_UploadedMipCount = mipCount;
    m_UploadedFormat = format;
    // Keeps a copy of level 0 for GetPixels32 when the material is readable. At 4 bytes per pixel,
    // 256 x 256 takes 262144 bytes; DXT results are left out because their blocks do not have that
    // layout.
    if (m_Owner != nullptr && (m_Owner->GetProceduralFlags() & kProceduralFlagReadable) != 0 && (format == kTexFormatRGBA32 || format == kTexFormatARGB32))
    {
        m_BakedData.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
        m_BakedParameters = TextureParameters(width, height, mipCount, format);
    }
    // A clone enters its material only here, once it has real pixels, so until then the material
    // goes on showing the source texture. The bit is cleared by the call, and later generations
    // skip it.
    if ((m_Record.stateBits & kProceduralTextureAwaitsBinding) != 0)
        BindIntoOwner();
    GetSettings().Apply(id, kTexDim2D, mipCount != 1, GetActiveTextureColorSpace(), false);
    m_Record.uploadState = kProceduralUploadGenerated;
}

// Finds each texture property of the owner that still shows m_ReplacedTexture and assigns this
// texture to it. Properties that have since been given another texture do not match and are left
// alone.
void ProceduralTexture::BindIntoOwner()
{
    if (m_Owner != nullptr)
    {
        if (Rizuzev::PropertySheet* sheet = m_Owner->GetBuiltPropertySheet())
        {
            m_Owner->MarkPropertiesChanged();
            // The names are gathered first, so that the sheet is not being walked by index while
            // SetTexture changes the material.
            std::vector<Rizuzev::FastPropertyName> names;
            for (int i = sheet->GetTypeBegin(Rizuzev::PropertySheet::kTexture); i < sheet->GetTypeEnd(Rizuzev::PropertySheet::kTexture); ++i)
            {
                const int offset = sheet->GetValueOffset(i);
                if (offset < 0)
                    continue;
                const Rizuzev::PropertySheet::TextureProperty* property = sheet->GetValueAt<Rizuzev::PropertySheet::TextureProperty>(offset);
                if (property->texEnv != nullptr && property->texEnv->m_TextureID == m_ReplacedTexture)
                    names.push_back(sheet->GetPropertyName(i));
            }
            for (const Rizuzev::FastPropertyName& name : names)
                m_Owner->SetTexture(name, this);
        }
    }
    // Cleared even without an owner or a built sheet: the binding is tried once, not again with
    // each upload.
    m_Record.stateBits &= ~static_cast<uint32_t>(kProceduralTextureAwaitsBinding);
}

// Binds at once, without waiting for generated pixels.
void ProceduralTexture::AwakeClone()
{
    BindIntoOwner();
}

// The record comes from a copy that travelled with a generation request, so its stateBits and
// uploadState may be out of date. This texture's own values are kept; losing the on-device bit,
// for instance, would make DeleteDeviceTexture skip a texture that exists.
void ProceduralTexture::OnSyncMaterial(const ProceduralTextureData& record)
{
    const uint32_t stateBits = m_Record.stateBits;
    const int32_t uploadState = m_Record.uploadState;
    m_Record = record;
    m_Record.stateBits = stateBits;
    m_Record.uploadState = uploadState;
    m_Record.hasPixels = m_UploadedWidth != 0;
}

// Makes a texture for another material from this one's record, not from its pixels. Returns null
// when the object cannot be created.
ProceduralTexture* ProceduralTexture::Clone(ProceduralMaterial* material)
{
    ProceduralTexture* clone = static_cast<ProceduralTexture*>(Object::Produce(kProceduralTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clone == nullptr)
        return nullptr;
    clone->Reset();
    clone->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clone->m_SubstanceMaterial = material;
    clone->m_Owner = material;
    // The awake above has stored the clone's own instance ID in its record; it is saved here
    // because the assignment that follows overwrites it with the source's.
    const int32_t ownID = clone->m_Record.texture;
    clone->m_Record = m_Record;
    clone->m_Record.texture = ownID;
    clone->m_Record.usageMode = GetUsageMode();
    clone->m_Record.hasPixels = m_UploadedWidth != 0;
    // BindIntoOwner looks for this ID in the new material's properties, which refer to the source
    // texture until then.
    clone->m_ReplacedTexture = GetTextureID();
    clone->SetName(GetName());
    clone->m_Record.stateBits |= kProceduralTextureAwaitsBinding;
    clone->SetUsageMode(GetUsageMode());
    return clone;
}

// The four integers are ignored: the copy starts at the first pixel of level 0. Capacity counts
// pixels, not bytes, and a smaller one shortens the copy without failing: a 4 x 4 texture with a
// capacity of 10 copies 40 bytes and returns true. The output format must be 1, and an owner, if
// there is one, must be readable.
bool ProceduralTexture::GetPixels32(int, int, int, int, ColorRGBA32* destination, size_t capacity)
{
    const char* ownerName = m_Owner != nullptr ? m_Owner->GetName() : "";
    if (m_Record.outputFormat != 1)
    {
        WarningTextureObject(Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", ownerName).c_str(), this);
        return false;
    }
    if (m_Owner != nullptr && (m_Owner->GetProceduralFlags() & kProceduralFlagReadable) == 0)
    {
        WarningTextureObject(
            Format("The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.", ownerName).c_str(),
            this);
        return false;
    }
    // Level 0 of RGBA 32-bit data only, and never more than either side holds.
    const size_t level0 = static_cast<size_t>(std::max(0, m_BakedParameters.width)) * static_cast<size_t>(std::max(0, m_BakedParameters.height));
    // These cases fail without a warning; among them are ARGB32 pixels, whose channel order
    // differs from that of the destination.
    if (destination == nullptr || m_BakedData.empty() || m_BakedParameters.textureFormat != kTexFormatRGBA32 || level0 * 4 > m_BakedData.size())
        return false;
    std::memcpy(destination, m_BakedData.data(), std::min(level0, capacity) * 4);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageReference* image, int) const
{
    if (image == nullptr || image->GetImageData() == nullptr)
        return false;
    // GetPixels32 is not const, though it changes nothing in the texture.
    ProceduralTexture& self = const_cast<ProceduralTexture&>(*this);
    const int width = std::max(0, m_BakedParameters.width), height = std::max(0, m_BakedParameters.height);
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
    // A texture without baked parameters gives an empty vector here and ends in the error, like
    // one whose pixels GetPixels32 refuses.
    if (pixels.empty() || !self.GetPixels32(0, 0, 0, 0, pixels.data(), pixels.size()))
    {
        ErrorStringObject("Texture data not accessible.", this);
        return false;
    }
    const ImageReference source(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    image->BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

// Works out the record's texture format again from the output format, since Transfer does not
// store it. Usage modes 3 and 4 take DXT5 in place of DXT1. UploadSubstanceTexture later reads the
// result to decide between RGBA32 and ARGB32.
void ProceduralTexture::FixNormalUsageAndFormatAtRuntime()
{
    TextureFormat format = ProceduralMaterial::GetSubstanceTextureFormat(m_Record.outputFormat, false);
    if ((m_Record.usageMode == 3 || m_Record.usageMode == 4) && format == kTexFormatDXT1)
        format = kTexFormatDXT5;
    m_Record.textureFormat = format;
    m_Record.usageMode = GetUsageMode();
}

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The ID is not stored in the file, so it is set at each awake.
    m_Record.texture = GetInstanceID();
    // Loaded from a file on the main thread: the material comes in with its
    // texture (resolving the reference loads it).
    if ((mode & kDidLoadThreaded) == 0 && m_SubstanceMaterial.GetInstanceID() != 0)
        static_cast<void>(static_cast<ProceduralMaterial*>(m_SubstanceMaterial));
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Baked bytes may replace nothing or the placeholder, but not generated pixels, which
        // would otherwise be lost when the object wakes again.
        if (m_Record.uploadState == kProceduralUploadNothing || m_Record.uploadState == kProceduralUploadPlaceholder)
            UploadBakedTexture();
    }
    else if (m_Record.uploadState == kProceduralUploadNothing)
        UploadWaitingTexture();
    FixNormalUsageAndFormatAtRuntime();
}

// Only the record is brought up to date here; uploads and the loading of the material are left to
// AwakeFromLoad.
void ProceduralTexture::AwakeFromLoadThreaded()
{
    FixNormalUsageAndFormatAtRuntime();
}

// The names, and for binary data the order too, make up the stored format, so changing either
// affects files already written.
template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    // The two 32-bit halves are stored as one number, with the graph in the upper half: graph 2
    // and output 5 become 0x0000000200000005. When writing, the setter puts the same value back.
    uint64_t textureUID = m_Record.GetSubstanceTextureUID();
    transfer.Transfer(textureUID, "m_SubstanceTextureUID");
    m_Record.SetSubstanceTextureUID(textureUID);
    transfer.Transfer(m_Record.usage, "Type");
    transfer.Transfer(m_Record.alphaSource, "AlphaSource");
    uint64_t alphaUID = m_Record.GetAlphaSourceUID();
    transfer.Transfer(alphaUID, "m_AlphaSourceUID");
    m_Record.SetAlphaSourceUID(alphaUID);
    transfer.Transfer(m_Record.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_Record.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
    // Pads after the two bools, so that the integers that follow start on an aligned position.
    transfer.Align();
    transfer.Transfer(m_Record.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Record.outputFormat, "Format");
    // Only 0 to 3 are accepted, because the awake passes the value on to choose a texture format.
    // A remapping pass corrects it silently; only reading reports it.
    if ((transfer.IsReading() || transfer.IsRemapPPtrTransfer()) && (m_Record.outputFormat < 0 || m_Record.outputFormat > 3))
    {
        if (transfer.IsReading())
            ErrorStringObject(Format("ProceduralTexture '%s' stores the output format %d; it reads as 0", GetName(), m_Record.outputFormat).c_str(), this);
        m_Record.outputFormat = 0;
    }
    transfer.Transfer(GetSettings(), "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    // The byte array can have any length, so the parameters after it need the padding.
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    // Both values belong to the base class and go through locals; they are set back only on
    // reading, so other passes leave the texture unchanged.
    int usageMode = GetUsageMode(), colorSpace = GetStoredColorSpace();
    transfer.Transfer(usageMode, "m_LightmapFormat");
    transfer.Transfer(colorSpace, "m_ColorSpace");
    if (transfer.IsReading())
    {
        SetUsageModeNoDirtyNoApply(static_cast<TextureUsageMode>(usageMode));
        SetStoredColorSpaceNoDirtyNoApply(static_cast<TextureColorSpace>(colorSpace));
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

void RegisterClass_ProceduralTexture()
{
    RegisterInitializeClassCallback(kProceduralTextureClassID, &ProceduralTexture::RegisterClass, nullptr, nullptr, nullptr);
}

// Constructed during static initialisation, this object hands over the registration function,
// which nothing else here calls.
static CoreClassRegistration s_ProceduralTextureRegistration(kProceduralTextureClassID, RegisterClass_ProceduralTexture);
