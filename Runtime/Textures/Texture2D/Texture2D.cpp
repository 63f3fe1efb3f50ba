// Texture2D: construction, initialisation, storage and the upload to the device.
// The pixel operations are in Texture2DPixels.cpp, the stored form in
// Texture2DTransfer.cpp.
#include "Runtime/Textures/Texture2D/Texture2D.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/CrunchDecompression.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Texture2D, kObjectClassFlagsNone)

bool Texture2D::s_ScreenReadAllowed = true;

namespace
{
// In this mode CreateScaledAndPaddedData returns the padded copy as scaled and the original
// storage as padded. UploadTexture tests the same mode to know what it received, so the two tests
// must stay in step.
const int kUsageModeAlwaysPadded = 6;
// The whole crunched storage unpacked into a temporary storage of the same
// shape in the DXT format it unpacks to; null (after "Decrunching failed.")
// when it does not unpack.
SharedTextureStorage* UnpackCrunchedStorage(const Object* owner, const SharedTextureStorage& storage, int mipCount, int width, int height)
{
    // Size and format are locals because they describe the crunched data going in and are read
    // below as those of the unpacked data.
    uint32_t size = static_cast<uint32_t>(storage.GetDataSize());
    TextureFormat format = storage.GetFormat();
    uint8_t* unpacked = DecompressCrunch(storage.GetData(), size, format, mipCount, width, height, storage.GetImageCount());
    if (unpacked == nullptr)
    {
        ErrorStringObject("Decrunching failed.", owner);
        return nullptr;
    }
    // At least 1, so the division below is defined. The unpacked size covers all images: 6000
    // bytes for six faces make 1000 bytes per image.
    const int imageCount = std::max(storage.GetImageCount(), 1);
    // The wrapper takes over the unpacked bytes through the owner label, so the caller's Release
    // frees them along with the object. The level count is limited to what the storage's own size
    // allows.
    return SharedTextureStorage::Wrap(storage.GetWidth(), storage.GetHeight(), format, static_cast<int>(size / imageCount), imageCount,
                                      std::min(mipCount, CalculateMipMapCount3D(storage.GetWidth(), storage.GetHeight(), 1)), unpacked,
                                      &kMemTempAlloc);
}
}  // namespace

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_TexDimension(kTexDimNone), m_DataWidth(0), m_DataHeight(0), m_TextureFormat(static_cast<TextureFormat>(-1)),
      m_GLWidth(0), m_GLHeight(0), m_TextureOptions(0), m_PowerOfTwo(true), m_TextureUploaded(false), m_UnscaledTextureUploaded(false),
      m_IsReadable(true), m_ReadAllowed(true), m_IsUnreloadable(false)
{
    // Without a device the ID stays invalid here, and UploadTexture creates it when it first needs
    // the second texture.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    DestroyTexture();
}

void Texture2D::Reset()
{
    Super::Reset();
    GetSettings().Reset();
}

// ---- The size rule ----

int Texture2D::DeviceSide(int side, TextureFormat format, bool hasMipMaps)
{
    // Rounds up to the block size of the format: with a multiple of 4, a side of 30 becomes (30 +
    // 3) / 4 * 4 = 32. The lower bound of 1 keeps the division defined.
    const int multiple = std::max(GetTextureSizeAllowedMultiple(format), 1);
    side = (side + multiple - 1) / multiple * multiple;
    if (gGraphicsCaps.npotRestrictedNoCompressed && IsCompressedTextureFormat(format) && gGraphicsCaps.npot < 2)
        side = NextPowerOfTwo(side);
    // With npot at 1, only textures without mip maps may keep other sides: a side of 100 stays 100
    // without mip maps and becomes 128 with them. At 0 it becomes 128 in both cases, and at 2 it
    // stays 100.
    const bool npotAllowed = hasMipMaps ? gGraphicsCaps.npot == 2 : gGraphicsCaps.npot != 0;
    if (!npotAllowed)
        side = NextPowerOfTwo(side);
    return side;
}

bool Texture2D::IsNPOTAllowed() const
{
    if (gGraphicsCaps.npot == 0)
        return false;
    // The format comes from the storage, so a texture without storage is judged as
    // kTexFormatARGB32, whatever m_TextureFormat says.
    if (gGraphicsCaps.npot == 1 && gGraphicsCaps.npotRestrictedNoCompressed && IsCompressedTextureFormat(GetStorageFormat()))
        return false;
    return HasMipMap() ? gGraphicsCaps.npot == 2 : true;
}

TextureFormat Texture2D::GetStorageFormat() const
{
    return m_TexData != nullptr ? m_TexData->GetFormat() : kTexFormatARGB32;
}

void Texture2D::UpdatePOTStatus()
{
    // Looks at the size of the data, not the device size, so it has to run after m_DataWidth and
    // m_DataHeight are set. With npot at 1, a texture of another size without mip maps also loses
    // its wrap mode and is clamped.
    m_PowerOfTwo = IsPowerOfTwo(m_DataWidth) && IsPowerOfTwo(m_DataHeight);
    if (!m_PowerOfTwo && gGraphicsCaps.npot == 1 && !HasMipMap())
        GetSettings().m_WrapMode = kTexWrapClamp;
}

// ---- Initialisation ----

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int options, int imageCount, int mipCount, intptr_t nativeTexture)
{
    // 1. and 2. Sizes (unsigned, so negative ones fail too) and format.
    if (static_cast<unsigned>(width) > kMaxTextureSide || static_cast<unsigned>(height) > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    // 3. The mip count.
    const bool mipMaps = (options & kMipmapMask) != 0;
    // The chain is counted on the device size, which can be one level longer than that of the
    // data: a 30 x 30 DXT1 texture goes to the device as 32 x 32 and gets 6 levels instead of 5.
    if (mipCount == -1)
        mipCount = mipMaps ? CalculateMipMapCount3D(DeviceSide(width, format, true), DeviceSide(height, format, true), 1) : 1;
    // 4. The image size, guarded against 32-bit overflow without a message.
    const int64_t imageSize = IsCrunchedTextureFormat(format) ? 0 : mipMaps ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    // The products are 64-bit, so the comparison itself cannot wrap: two images of 1073741824
    // bytes make 2147483648, one more than INT32_MAX, and are refused. The second test leaves room
    // for the spare pixel that SharedTextureStorage::Create adds. Crunched formats count as 0
    // here, since their byte count does not follow from the size.
    if (imageCount < 0 || imageSize * imageCount > INT32_MAX || imageSize * imageCount + GetBytesForOnePixel(format) > INT32_MAX)
        return false;
    // 5. A native texture is registered under the texture ID.
    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->RegisterNativeTexture(EnsureTextureID(), nativeTexture);
        // No CPU copy is made for a native texture, so m_TexData ends up null and the pixel
        // accessors answer null or false.
        options |= kNoStorage;
    }
    // 6.
    return InitTextureInternal(width, height, format, static_cast<int>(imageSize), options, imageCount, mipCount);
}

// Works in three stages: derive the device size and level counts, allocate the new storage, and
// only then drop the old one and set the members. Nothing after the swap can fail, so a caller
// sees either the old texture or a complete new one.
bool Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int imageSize, int options, int imageCount, int mipCount)
{
    const bool mipMaps = (options & kMipmapMask) != 0;
    const int deviceWidth = DeviceSide(width, format, mipMaps), deviceHeight = DeviceSide(height, format, mipMaps);
    const int deviceLevels = CalculateMipMapCount3D(deviceWidth, deviceHeight, 1);
    // A count outside the chain becomes 1 and is not lowered to the chain's length: for a 32 x 32
    // device size, 6 is kept while 7 or 0 gives 1.
    mipCount = mipCount > 0 && mipCount <= deviceLevels ? mipCount : 1;
    // The storage is made before anything changes, so a failed allocation
    // leaves the texture as it was. Its levels never exceed what its bytes
    // hold: the device size may have a level more than the data.
    SharedTextureStorage* storage = nullptr;
    if ((options & kNoStorage) == 0)
    {
        const int dataLevels = std::max(CalculateMipMapCount3D(width, height, 1), 1);
        // The storage gets all its levels only if the bytes of that chain fit into imageSize;
        // otherwise it claims one level, so that no offset leads past the end. Crunched data is
        // exempt because its byte count is not that of an unpacked chain.
        const int storageLevels = CalculateMipChainSize(width, height, format, std::min(mipCount, dataLevels)) <= imageSize || IsCrunchedTextureFormat(format)
                                      ? std::min(mipCount, dataLevels)
                                      : 1;
        storage = SharedTextureStorage::Create(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, width, height, format, imageSize,
                                               imageCount, storageLevels, (options & kNoInitialise) == 0);
        if (!storage->IsAllocated())
        {
            // The storage object exists even when its bytes do not, so it has to be released here.
            storage->Release();
            return false;
        }
    }
    // 1. The old storage (and, unless kept, the device textures).
    if ((options & kKeepDeviceTextures) != 0)
        ReleaseStorageReference();
    else
        DestroyTexture();
    // 2. to 5.
    m_TexDimension = kTexDim2D;
    m_TextureOptions = options;
    m_DataWidth = width;
    m_DataHeight = height;
    m_TextureFormat = format;
    m_GLWidth = deviceWidth;
    m_GLHeight = deviceHeight;
    SetMipCount(mipCount);
    // Takes over the reference that Create returned, without another AddRef. With kNoStorage this
    // sets null.
    m_TexData = storage;
    // The texel size follows the device size, because that is what is sampled. A texture with a
    // side of 0 is allowed, hence the lower bound of 1.
    SetTexelSize(1.0f / static_cast<float>(std::max(m_GLWidth, 1)), 1.0f / static_cast<float>(std::max(m_GLHeight, 1)));
    // Needs the new data size and mip count, so it comes after both.
    UpdatePOTStatus();
    return true;
}

// ---- Storage ----

SharedTextureStorage* Texture2D::AcquireSharedTextureData()
{
    // The caller receives a reference of its own and has to release it. While it is held, the next
    // writer clones the bytes instead of changing them.
    if (m_TexData != nullptr)
        m_TexData->AddRef();
    return m_TexData;
}

// Gives up this texture's reference only; the bytes live on while another holder, such as a
// pending upload, still has one.
void Texture2D::ReleaseStorageReference()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

// Has to run before any pointer or view for writing is taken. It may replace m_TexData, and a
// pointer taken earlier would still lead to the shared bytes.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureStorage* copy = m_TexData->Clone();
    // Out of memory: the writer goes on with the shared bytes rather than none.
    if (!copy->IsAllocated())
    {
        copy->Release();
        return;
    }
    // The old reference is dropped only after the clone has succeeded, so m_TexData never points
    // to a storage without its bytes.
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetImageReferenceInternal(ImageReference* out, int image, int mip) const
{
    return out != nullptr && m_TexData != nullptr && m_TexData->GetImageReference(*out, image, mip);
}

bool Texture2D::GetWriteImageReference(ImageReference* out, int image, int mip)
{
    // Unsharing comes first so that the view is made on the private copy.
    UnshareTextureData();
    return GetImageReferenceInternal(out, image, mip);
}

int Texture2D::CountDataMipmaps() const
{
    // Counts the levels of the data size, which can be fewer than the device's: 5 for 30 x 30,
    // against 6 for the 32 x 32 device texture.
    return HasMipMap() ? CalculateMipMapCount3D(m_DataWidth, m_DataHeight, 1) : 1;
}

int Texture2D::GetImageCount() const
{
    return m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
}

int Texture2D::GetStorageImageSize() const
{
    return m_TexData != nullptr ? m_TexData->GetImageSize() : 0;
}

uint8_t* Texture2D::GetRawImageData(int image)
{
    if (m_TexData == nullptr || image < 0 || image >= m_TexData->GetImageCount())
        return nullptr;
    // The returned pointer can be written through, so the bytes are made private first. m_TexData
    // is read again afterwards because it may have been replaced.
    UnshareTextureData();
    return m_TexData->GetImageData(image);
}

bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    return ExtractImageInternal(image, true, imageIndex);
}

bool Texture2D::ExtractImageInternal(ImageReference* image, bool scale, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    if (image == nullptr)
        return false;
    // SharedTextureStorage decodes block formats but not crunched data, so crunched data takes the
    // longer way below.
    if (!IsCrunchedTextureFormat(m_TexData->GetFormat()))
        return m_TexData->ExtractImage(*image, scale, imageIndex);
    // All images and levels are unpacked even though one image is wanted, and the result is not
    // kept, so repeated calls pay for it each time.
    SharedTextureStorage* unpacked = UnpackCrunchedStorage(this, *m_TexData, m_TexData->GetMipCount(), m_GLWidth, m_GLHeight);
    if (unpacked == nullptr)
        return false;
    const bool extracted = unpacked->ExtractImage(*image, scale, imageIndex);
    // This is the only reference, so the temporary bytes are freed here; the pixels must have been
    // extracted by then.
    unpacked->Release();
    return extracted;
}

void Texture2D::ExtractCompressedImageInternal(uint8_t* bytes, int width, int height, int image) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture data can not be accessed", this);
        return;
    }
    m_TexData->ExtractCompressedImage(bytes, width, height, image);
}

// ---- Upload ----

SharedTextureStorage* Texture2D::AllocateScaledOrPaddedData(TextureFormat format) const
{
    // The device size of the texture itself: a 30 x 30 DXT1 texture gets 32 x 32
    // copies, whatever the copy's own format would round to.
    const int width = m_GLWidth, height = m_GLHeight;
    // The level count and the byte count have to cover the same chain, because offsets into the
    // copy are computed from its level count and size.
    const int levels = HasMipMap() ? CalculateMipMapCount3D(width, height, 1) : 1;
    const int imageSize = HasMipMap() ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    return SharedTextureStorage::Create(kMemTexture, width, height, format, imageSize, GetImageCount(), levels, true);
}

// Hands back two storages, each with a reference that the caller must release, even if both are
// the same object. The scaled copy is stretched to the device size for sampling; the padded one
// keeps the pixels one to one and fills the rest. Data of 100 x 60 on a 128 x 64 device size is
// thus stretched in the first, and surrounded by padding in the second.
void Texture2D::CreateScaledAndPaddedData(SharedTextureStorage*& scaled, SharedTextureStorage*& padded)
{
    scaled = padded = nullptr;
    // 1.
    if (m_TexDimension == kTexDim1D)
        m_TexDimension = kTexDim2D;
    // 2. The storage as it is, when the device takes its size.
    const int multiple = std::max(GetTextureSizeAllowedMultiple(m_TextureFormat), 1);
    if (m_DataWidth % multiple == 0 && m_DataHeight % multiple == 0 && (m_PowerOfTwo || IsNPOTAllowed()))
    {
        // One reference for each output, since UploadTexture gives them up separately. The texture
        // keeps its own reference besides these.
        m_TexData->AddRef();
        m_TexData->AddRef();
        scaled = padded = m_TexData;
        SetTexelSize(1.0f / static_cast<float>(m_DataWidth), 1.0f / static_cast<float>(m_DataHeight));
        return;
    }
    // Crunched data is unpacked once and the copies are made from the blocks;
    // the padded copy then holds those blocks rather than crunched bytes.
    SharedTextureStorage* unpacked = IsCrunchedTextureFormat(m_TextureFormat) ? UnpackCrunchedStorage(this, *m_TexData, m_TexData->GetMipCount(), m_GLWidth, m_GLHeight)
                                                                 : nullptr;
    // Both outputs are still null here, which makes UploadTexture stop.
    if (IsCrunchedTextureFormat(m_TextureFormat) && unpacked == nullptr)
        return;
    const SharedTextureStorage& source = unpacked != nullptr ? *unpacked : *m_TexData;
    // 3.
    const bool alwaysPadded = GetUsageMode() == kUsageModeAlwaysPadded;
    // Filtered scaling needs single pixels, so block formats are scaled as RGBA32. The padded copy
    // keeps the source's format and can take the blocks unchanged.
    if (!alwaysPadded)
        scaled = AllocateScaledOrPaddedData(IsCompressedTextureFormat(source.GetFormat()) ? kTexFormatRGBA32 : source.GetFormat());
    padded = AllocateScaledOrPaddedData(source.GetFormat());
    // 4.
    for (int image = 0; image < source.GetImageCount(); ++image)
    {
        // Runs over the texture's levels, which may outnumber the source's; ExtractMipLevel then
        // falls back to the source's last level.
        for (int level = 0; level < CountMipmaps(); ++level)
        {
            if (scaled != nullptr)
                source.ExtractMipLevel(*scaled, image, level, false, true);
            // The two flags are the reverse of the call above: copy blocks and do not scale.
            source.ExtractMipLevel(*padded, image, level, true, false);
        }
    }
    if (unpacked != nullptr)
        unpacked->Release();
    // 5. Padded, never scaled: the texture itself stands for the original size.
    if (alwaysPadded)
    {
        // The padded copy's reference moves to scaled without an AddRef. The original storage then
        // fills the second output and needs a reference of its own, because the caller releases
        // that output too.
        scaled = padded;
        m_TexData->AddRef();
        padded = m_TexData;
    }
}

// Uses up one reference to the storage, so the caller must not touch it afterwards unless it holds
// another.
void Texture2D::UploadStorage(SharedTextureStorage& storage, TextureID id, uint32_t uploadFlags)
{
    // The device never reads more levels than the storage's bytes hold.
    const int levels = HasMipMap() ? std::min(CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1), storage.GetMipCount()) : 1;
    UploadTexture2DData(id, storage.GetData(), storage.GetImageSize(), storage.GetWidth(), storage.GetHeight(), levels, storage.GetFormat(),
                        uploadFlags, GetUsageMode(), GetActiveTextureColorSpace(), GetMasterTextureLimit());
    RegisterTextureID(id);
    GetSettings().Apply(id, GetDimension(), storage.GetMipCount() > 1, GetActiveTextureColorSpace(), false);
    // The bytes were passed by pointer and a threaded device may still be reading them, so the
    // reference is given up through the device. Only without a device is it released directly.
    if (GfxDevice* device = GetGfxDevice())
        device->ReleaseSharedTextureData(&storage);
    else
        storage.Release();
}

void Texture2D::UploadTexture(bool force)
{
    // 1.
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", this);
        return;
    }
    // Ends quietly: an empty texture is valid and has nothing to send. It also keeps the texel
    // size divisions in CreateScaledAndPaddedData away from 0.
    if (m_DataWidth == 0 || m_DataHeight == 0)
        return;
    // 2.
    SharedTextureStorage* scaled = nullptr;
    SharedTextureStorage* padded = nullptr;
    CreateScaledAndPaddedData(scaled, padded);
    // Either output can be missing or without bytes, for example after failed decrunching or when
    // memory runs out. Both references are given back and the device textures stay as they were.
    if (scaled == nullptr || !scaled->IsAllocated() || padded == nullptr || !padded->IsAllocated())
    {
        if (scaled != nullptr)
            scaled->Release();
        if (padded != nullptr)
            padded->Release();
        return;
    }
    // 3.
    if (GetUsageMode() == kUsageModeAlwaysPadded)
    {
        // Here scaled is the padded copy, or the storage itself when the device takes its size,
        // and the device size has to match whichever is uploaded.
        m_GLWidth = scaled->GetWidth();
        m_GLHeight = scaled->GetHeight();
        SetTexelSize(1.0f / static_cast<float>(m_GLWidth), 1.0f / static_cast<float>(m_GLHeight));
    }
    // 5. and 6. The copy the shaders sample, under the texture ID.
    const TextureID id = EnsureTextureID();
    // The first upload and a forced one ask for the device texture to be allocated anew; later
    // ones only replace the contents.
    uint32_t flags = force || !m_TextureUploaded ? kUploadTextureDataByPointer | kUploadTextureReallocate : kUploadTextureDataByPointer;
    if ((m_TextureOptions & kOSDrawingCompatible) != 0)
        flags |= kUploadTextureDrawingCompatible;
    if (m_IsReadable)
        flags |= kUploadTextureReadable;
    // Uses up the reference in scaled. When both outputs are the same storage, the second
    // reference keeps it alive for the branch below.
    UploadStorage(*scaled, id, flags);
    m_TextureUploaded = true;
    // 7. The original-size copy, when the shaders' copy differs from it.
    if ((m_DataWidth == m_GLWidth && m_DataHeight == m_GLHeight) || GetUsageMode() == kUsageModeAlwaysPadded)
        padded->Release();
    else
    {
        // The constructor may have run before there was a device, so the ID is made up for here.
        if (!m_UnscaledTexID.IsValid())
        {
            if (GfxDevice* device = GetUncheckedRealGfxDevice())
                m_UnscaledTexID = device->CreateTextureID();
        }
        // Tracked by a flag of its own, since the second texture may be uploaded for the first
        // time long after the main one.
        uint32_t unscaledFlags = force || !m_UnscaledTextureUploaded ? kUploadTextureDataByPointer | kUploadTextureReallocate : kUploadTextureDataByPointer;
        if ((m_TextureOptions & kOSDrawingCompatible) != 0)
            unscaledFlags |= kUploadTextureDrawingCompatible;
        UploadStorage(*padded, m_UnscaledTexID, unscaledFlags);
        m_UnscaledTextureUploaded = true;
    }
    // 8.
    if (GfxDevice* device = GetGfxDevice())
        device->SetTextureName(id, GetName());
    // 9. Only the device keeps the pixels of a texture that is not readable.
    if (!m_IsReadable)
        ReleaseStorageReference();
}

void Texture2D::UpdateImageData()
{
    // The smaller levels are derived from the largest, so they are rebuilt before the bytes go
    // out. UpdateImageDataDontTouchMipmap is for callers that have filled the levels themselves.
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

void Texture2D::ApplySettings()
{
    GetSettings().Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), false);
    // The second texture has an ID of its own and would otherwise keep the previous settings.
    if (m_UnscaledTextureUploaded)
        GetSettings().Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), false);
}

void Texture2D::DeleteGfxTexture()
{
    // The IDs survive this call, so a later upload can use them again; because the flags are
    // cleared, that upload allocates the textures anew.
    GfxDevice* device = GetGfxDevice();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(GetTextureID());
    if (m_UnscaledTextureUploaded && device != nullptr)
        device->DeleteTexture(m_UnscaledTexID);
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // An unreloadable texture keeps its device copy unless the unload is forced, since
    // UploadToGfxDevice will not bring it back.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // A readable texture without storage comes this way too, and UploadTexture then logs that
    // there is no data. It is not read from disk.
    if (m_TexData != nullptr || m_IsReadable)
    {
        // Forced, so that the device texture is allocated anew whatever the upload flags say.
        UploadTexture(true);
        return;
    }
    // The CPU copy was dropped after the last upload: the object is read from
    // its file again (which uploads it), keeping the settings scripts made.
    const TextureSettings settings = GetSettings();
    GetPersistentManager().ReloadFromDisk(*this);
    // Reading the object overwrites its settings with the stored ones. The saved copy is put back
    // and applied again, because the upload during the reload used the stored values.
    GetSettings() = settings;
    ApplySettings();
}

void Texture2D::DestroyTexture()
{
    // Other holders of the storage are not affected; only this texture's reference and its device
    // textures go.
    ReleaseStorageReference();
    DeleteGfxTexture();
}

void Texture2D::MainThreadCleanup()
{
    // Deleting uses m_UnscaledTexID, so it has to happen before that ID is unregistered and freed.
    DeleteGfxTexture();
    UnregisterTextureID(m_UnscaledTexID);
    if (m_UnscaledTexID.IsValid())
    {
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_UnscaledTexID);
    }
    // Cleared so that the freed ID is not used again. The upload flags are already off, so the
    // destructor's DeleteGfxTexture leaves the device alone.
    m_UnscaledTexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading with bit 0x20 set in the mode skips the upload, as does a texture without storage.
    // The upload is not forced, so an existing device texture is refilled instead of allocated
    // anew.
    if ((mode & 0x20) == 0 && m_TexData != nullptr)
        UploadTexture(false);
}

void RegisterClass_Texture2D()
{
    RegisterInitializeClassCallback(kTexture2DClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
}

// Constructed during static initialisation, which is how the class ID and the function above are
// made known without a call in this code.
static CoreClassRegistration s_Texture2DRegistration(kTexture2DClassID, RegisterClass_Texture2D);
