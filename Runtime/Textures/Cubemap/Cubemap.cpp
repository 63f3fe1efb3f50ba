#include "Runtime/Textures/Cubemap/Cubemap.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/CrunchDecompression.h"
#include "Runtime/Textures/Image/CubemapFilter.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Cubemap, kObjectClassFlagsNone)

namespace
{
const int kFaceCount = 6;

// The Xenon gamma curve's pieces, both ways.
float XenonToLinear(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v < 0.25f)
        return v * 0.25f;
    if (v < 0.375f)
        return (v - 0.25f) * 0.5f + 0.0625f;
    if (v < 0.75f)
        return (v - 0.375f) + 0.125f;
    if (v < 1.0f)
        return (v - 0.75f) * 2.0f + 0.5f;
    return std::pow(v, 2.2f);
}

float LinearToXenon(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v < 0.0625f)
        return v * 4.0f;
    if (v < 0.125f)
        return (v - 0.0625f) * 2.0f + 0.25f;
    if (v < 0.5f)
        return (v - 0.125f) + 0.375f;
    if (v < 1.0f)
        return (v - 0.5f) * 0.5f + 0.75f;
    return std::pow(v, 0.45454547f);
}

ColorRGBAf ToLinear(ColorRGBAf color, TextureColorSpace space)
{
    float (*curve)(float) = space == kTexColorSpaceSRGB ? &GammaToLinearSpace : space == kTexColorSpaceSRGBXenon ? &XenonToLinear : nullptr;
    if (curve != nullptr)
    {
        color.r = curve(color.r);
        color.g = curve(color.g);
        color.b = curve(color.b);
    }
    return color;
}

ColorRGBAf FromLinear(ColorRGBAf color, TextureColorSpace space)
{
    float (*curve)(float) = space == kTexColorSpaceSRGB ? &LinearToGammaSpace : space == kTexColorSpaceSRGBXenon ? &LinearToXenon : nullptr;
    if (curve != nullptr)
    {
        color.r = curve(color.r);
        color.g = curve(color.g);
        color.b = curve(color.b);
    }
    return color;
}
}  // namespace

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kFaceCount) {}

Cubemap::~Cubemap() {}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int options, int, int mipCount, intptr_t nativeTexture)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    return Texture2D::InitTexture(width, width, format, options, kFaceCount, mipCount, nativeTexture);
}

void Cubemap::UploadTexture(bool fromScratch)
{
    // 1. Six square faces or nothing: the device reads six faces of the storage.
    const SharedTextureStorage* storage = GetSharedTextureData();
    if (GetGLWidth() != GetGLHeight() || storage == nullptr || storage->GetImageCount() != kFaceCount)
    {
        ErrorString("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // 2. and 3.
    UnshareTextureData();
    SharedTextureStorage* data = AcquireSharedTextureData();
    const uint8_t* bytes = data->GetData();
    TextureFormat format = data->GetFormat();
    int faceSize = data->GetImageSize();
    int totalSize = faceSize * kFaceCount;
    const int mipCount = std::max(std::min(CountMipmaps(), data->GetMipCount()), 1);
    uint8_t* unpacked = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        uint32_t size = static_cast<uint32_t>(data->GetDataSize());
        unpacked = DecompressCrunch(bytes, size, format, mipCount, GetGLWidth(), GetGLHeight(), kFaceCount);
        if (unpacked == nullptr)
        {
            ErrorStringObject("Decrunching failed.", this);
            data->Release();
            return;
        }
        bytes = unpacked;
        totalSize = static_cast<int>(size);
        faceSize = totalSize / kFaceCount;
    }
    // 4. to 6. The reference taken above keeps the bytes for the device until it
    // has used them. Unpacked bytes are freed below, so the device copies them.
    uint32_t flags = fromScratch || !IsUploaded() ? kUploadTextureDataByPointer | kUploadTextureReallocate : kUploadTextureDataByPointer;
    if (unpacked != nullptr)
        flags &= ~static_cast<uint32_t>(kUploadTextureDataByPointer);
    const TextureID id = EnsureTextureID();
    device->UploadTextureCube(id, bytes, totalSize, faceSize, GetGLWidth(), format, mipCount, flags, GetActiveTextureColorSpace());
    device->ReleaseSharedTextureData(data);
    // 7. Cube faces are always clamped.
    RegisterTextureID(id);
    GetSettings().m_WrapMode = kTexWrapClamp;
    ApplySettings();
    SetUploaded(true);
    device->SetTextureName(id, GetName());
    // 8. and 9.
    if (!IsReadable())
        ReleaseStorageReference();
    if (unpacked != nullptr)
        VEZOD_FREE(kMemTempAlloc, unpacked);
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const SharedTextureStorage* storage = GetSharedTextureData();
    const TextureFormat format = storage != nullptr ? storage->GetFormat() : kTexFormatARGB32;
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    if (storage == nullptr || storage->GetImageCount() != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", this);
        return;
    }
    if (storage->GetImageSize() < CalculateImageMipMapSize(storage->GetWidth(), storage->GetWidth(), format))
        return;
    UnshareTextureData();
    for (int face = 0; face < kFaceCount; ++face)
        CreateMipMap(GetRawImageData(face), storage->GetWidth(), storage->GetWidth(), 1, format);
}

void Cubemap::FixupEdges(int fixUpWidth)
{
    // 1.
    UnshareTextureData();
    if (fixUpWidth == 0 || !HasMipMap() || GetSharedTextureData() == nullptr)
        return;
    // 2. Six float work surfaces of level 0's size, reused for every level.
    const int width = GetDataWidth();
    const size_t bytes = static_cast<size_t>(width) * width * 16;
    float* work[kFaceCount] = {};
    for (int face = 0; face < kFaceCount; ++face)
    {
        work[face] = static_cast<float*>(malloc_internal(bytes, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (work[face] == nullptr)
        {
            // The stored text keeps its misspelling.
            ErrorStringObject("Unable to allocate enough memory to process 'Fixup Edge Seemless' operation", this);
            for (int allocated = 0; allocated < face; ++allocated)
                VEZOD_FREE(kMemDefault, work[allocated]);
            return;
        }
    }
    const TextureColorSpace space = GetStoredColorSpace();
    const int levels = std::min(CountMipmaps(), GetSharedTextureData()->GetMipCount());
    for (int level = 0; level < levels; ++level)
    {
        // 3.1 and 3.2. Each face's level in linear space; a level with a face
        // that cannot be had is left as it is (its missing faces would carry
        // garbage across the seams).
        const int size = MipExtent(width, level);
        CImageSurface surfaces[kFaceCount];
        ImageReference images[kFaceCount];
        bool complete = true;
        for (int face = 0; face < kFaceCount && complete; ++face)
        {
            surfaces[face].Wrap(size, size, 4, work[face]);
            if (!GetWriteImageReference(&images[face], face, level))
            {
                ErrorStringObject("Can't draw into cubemap", this);
                complete = false;
                break;
            }
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const ColorRGBAf color = ToLinear(GetImagePixel<ColorRGBAf>(images[face].GetImageData(), size, size, images[face].GetFormat(),
                                                                                kTexWrapClamp, x, y),
                                                      space);
                    float* texel = surfaces[face].GetSurfaceTexelPtr(x, y);
                    texel[0] = color.r;
                    texel[1] = color.g;
                    texel[2] = color.b;
                    texel[3] = color.a;
                }
        }
        if (!complete)
            continue;
        // 3.3 and 3.4.
        FixupCubeEdges(surfaces, kFixupPullSmooth, fixUpWidth);
        for (int face = 0; face < kFaceCount; ++face)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const float* texel = surfaces[face].GetSurfaceTexelPtr(x, y);
                    SetImagePixel(images[face], x, y, kTexWrapClamp, FromLinear(ColorRGBAf(texel[0], texel[1], texel[2], texel[3]), space));
                }
    }
    // 4.
    for (int face = 0; face < kFaceCount; ++face)
        VEZOD_FREE(kMemDefault, work[face]);
}

void Cubemap::SetSourceTexture(int face, PPtr<Texture2D> texture)
{
    if (face >= 0 && face < kFaceCount)
        m_SourceTextures[face] = texture;
}

PPtr<Texture2D> Cubemap::GetSourceTexture(int face) const
{
    return face >= 0 && face < kFaceCount ? m_SourceTextures[face] : PPtr<Texture2D>();
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
    // A file may list any number of sources: the six faces are kept.
    if (transfer.IsReading())
        m_SourceTextures.resize(kFaceCount);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

void RegisterClass_Cubemap()
{
    RegisterInitializeClassCallback(kCubemapClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_CubemapRegistration(kCubemapClassID, RegisterClass_Cubemap);
