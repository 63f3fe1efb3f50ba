#include "Runtime/Textures/Cubemap/Cubemap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <emmintrin.h>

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

// The band's texels row after row, as CubeFaceBands stores them: span(y,
// first x, end x) for each run of them in a row.
template<class Span>
void ForEachBandSpan(int size, int band, Span&& span)
{
    for (int y = 0; y < size; ++y)
        if (y < band || y >= size - band)
            span(y, 0, size);
        else
        {
            span(y, 0, band);
            span(y, size - band, size);
        }
}

// The formats of one byte per channel, `Bytes` a pixel: per channel (red,
// green, blue, alpha) the byte it is read from, -1 for a channel the format
// lacks (its value is then the same whatever the pixel holds).
template<int Bytes, int R, int G, int B, int A>
struct ByteLayout
{
    static constexpr int kAt[4] = {R < 0 ? 0 : R, G < 0 ? 0 : G, B < 0 ? 0 : B, A < 0 ? 0 : A};
    // The channel stored at a byte of a four-byte pixel.
    static constexpr int ChannelAt(int byte) { return R == byte ? 0 : G == byte ? 1 : B == byte ? 2 : 3; }

    // Each channel's linear value through its table.
    static void Read(const uint8_t* pixel, int count, const float (*linear)[256], float* out)
    {
        for (int i = 0; i < count; ++i, pixel += Bytes, out += 4)
        {
            out[0] = linear[0][pixel[kAt[0]]];
            out[1] = linear[1][pixel[kAt[1]]];
            out[2] = linear[2][pixel[kAt[2]]];
            out[3] = linear[3][pixel[kAt[3]]];
        }
    }

    // The pixel writer's quantisation, four channels at once: below 0 (or not
    // a number: maxps gives its second operand then) 0, else capped at 1,
    // times 255, plus 0.5, truncated.
    static void Write(const float* in, int count, TextureColorSpace space, uint8_t* pixel)
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), rounding = _mm_set1_ps(0.5f);
        const bool linear = space != kTexColorSpaceSRGB && space != kTexColorSpaceSRGBXenon;
        for (int i = 0; i < count; ++i, in += 4, pixel += Bytes)
        {
            __m128 color = _mm_loadu_ps(in);
            if (!linear)
            {
                const ColorRGBAf converted = FromLinear(ColorRGBAf(in[0], in[1], in[2], in[3]), space);
                color = _mm_setr_ps(converted.r, converted.g, converted.b, converted.a);
            }
            const __m128i codes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(color, zero), one), scale), rounding));
            if constexpr (Bytes == 4)
            {
                // Lane p holds the channel stored at byte p.
                const __m128i ordered = _mm_shuffle_epi32(codes, _MM_SHUFFLE(ChannelAt(3), ChannelAt(2), ChannelAt(1), ChannelAt(0)));
                const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ordered, ordered), ordered));
                std::memcpy(pixel, &packed, 4);
                continue;
            }
            const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(codes, codes), codes)));
            if (R >= 0)
                pixel[R] = static_cast<uint8_t>(packed);
            if (G >= 0)
                pixel[G] = static_cast<uint8_t>(packed >> 8);
            if (B >= 0)
                pixel[B] = static_cast<uint8_t>(packed >> 16);
            if (A >= 0)
                pixel[A] = static_cast<uint8_t>(packed >> 24);
        }
    }
};

struct ByteFormat
{
    TextureFormat format;
    int bytes;
    void (*read)(const uint8_t* pixel, int count, const float (*linear)[256], float* out);
    void (*write)(const float* in, int count, TextureColorSpace space, uint8_t* pixel);
};
template<TextureFormat Format, int Bytes, int R, int G, int B, int A>
constexpr ByteFormat MakeByteFormat()
{
    return {Format, Bytes, &ByteLayout<Bytes, R, G, B, A>::Read, &ByteLayout<Bytes, R, G, B, A>::Write};
}
const ByteFormat kByteFormats[] = {
    MakeByteFormat<kTexFormatAlpha8, 1, -1, -1, -1, 0>(), MakeByteFormat<kTexFormatRGB24, 3, 0, 1, 2, -1>(),
    MakeByteFormat<kTexFormatRGBA32, 4, 0, 1, 2, 3>(),    MakeByteFormat<kTexFormatARGB32, 4, 1, 2, 3, 0>(),
    MakeByteFormat<kTexFormatBGR24, 3, 2, 1, 0, -1>(),    MakeByteFormat<kTexFormatBGRA32, 4, 2, 1, 0, 3>(),
};

// A level's texels to linear floats and back. A format of one byte per
// channel is read through tables filled by the per-pixel reader itself (each
// channel's linear value per byte) and written with the pixel writer's
// quantisation; what reading, converting both ways and writing again makes of
// each byte is tabled too, for the texels the seam repair leaves alone, which
// keep their bytes when it makes nothing else of them. Other formats go texel
// by texel through the per-pixel reader and writer.
class SeamTexels
{
public:
    SeamTexels(TextureFormat format, TextureColorSpace space) : m_Format(format), m_Space(space)
    {
        for (const ByteFormat& candidate : kByteFormats)
            if (candidate.format == format)
                m_Bytes = &candidate;
        if (m_Bytes == nullptr)
            return;
        for (int value = 0; value < 256; ++value)
        {
            uint8_t pixel[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value), static_cast<uint8_t>(value), static_cast<uint8_t>(value)};
            const ColorRGBAf color = ToLinear(ReadPixel<ColorRGBAf>(pixel, format), space);
            for (int c = 0; c < 4; ++c)
                m_Linear[c][value] = color[c];
            WritePixel(pixel, FromLinear(color, space), format);
            for (int b = 0; b < m_Bytes->bytes; ++b)
            {
                m_RoundTrip[b][value] = pixel[b];
                m_RoundTripChanges |= pixel[b] != value;
            }
        }
    }

    // The band texels of a face into `out`, row after row.
    void Read(const ImageReference& image, int size, int band, float* out) const
    {
        ForEachBandSpan(size, band, [&](int y, int first, int end) {
            if (m_Bytes != nullptr)
            {
                m_Bytes->read(image.GetRowPtr(y) + first * m_Bytes->bytes, end - first, m_Linear, out);
                out += (end - first) * 4;
                return;
            }
            for (int x = first; x < end; ++x, out += 4)
            {
                const ColorRGBAf color = ToLinear(GetImagePixel<ColorRGBAf>(image.GetImageData(), size, size, m_Format, kTexWrapClamp, x, y), m_Space);
                out[0] = color.r;
                out[1] = color.g;
                out[2] = color.b;
                out[3] = color.a;
            }
        });
    }

    // Every texel of the face: the band's from `in`, the others as read.
    void Write(ImageReference& image, int size, int band, const float* in) const
    {
        if (m_Bytes == nullptr)
        {
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    ColorRGBAf color;
                    if (y < band || y >= size - band || x < band || x >= size - band)
                    {
                        color = ColorRGBAf(in[0], in[1], in[2], in[3]);
                        in += 4;
                    }
                    else
                        color = ToLinear(GetImagePixel<ColorRGBAf>(image.GetImageData(), size, size, m_Format, kTexWrapClamp, x, y), m_Space);
                    SetImagePixel(image, x, y, kTexWrapClamp, FromLinear(color, m_Space));
                }
            return;
        }
        const int bytes = m_Bytes->bytes;
        if (m_RoundTripChanges)
            for (int y = band; y < size - band; ++y)
            {
                uint8_t* row = image.GetRowPtr(y);
                for (int i = band * bytes; i < (size - band) * bytes; ++i)
                    row[i] = m_RoundTrip[i % bytes][row[i]];
            }
        ForEachBandSpan(size, band, [&](int y, int first, int end) {
            m_Bytes->write(in, end - first, m_Space, image.GetRowPtr(y) + first * bytes);
            in += (end - first) * 4;
        });
    }

    TextureFormat GetFormat() const { return m_Format; }

private:
    TextureFormat m_Format;
    TextureColorSpace m_Space;
    const ByteFormat* m_Bytes = nullptr;
    float m_Linear[4][256];
    uint8_t m_RoundTrip[4][256];
    bool m_RoundTripChanges = false;
};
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
    // 2. Six float work surfaces of what level 0 needs, reused for every
    // level. The repair reads and writes only the texels within the fix-up
    // width of a border: those are all a surface holds (CubeFaceBands), and
    // the others are written back as read. A level costs its bands rather than
    // its area, and the surfaces are a fraction of whole faces, whose fresh
    // pages alone cost more than all the rest of the work.
    const int width = GetDataWidth();
    const size_t bytes = CubeFaceBands::TexelCount(width, CubeFaceBands::BandFor(width, fixUpWidth)) * 16;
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
    std::unique_ptr<SeamTexels> texels;
    for (int level = 0; level < levels; ++level)
    {
        // 3.1 and 3.2. Each face's level in linear space; a level with a face
        // that cannot be had is left as it is (its missing faces would carry
        // garbage across the seams).
        const int size = MipExtent(width, level);
        CubeFaceBands bands;
        bands.m_Size = size;
        bands.m_Band = CubeFaceBands::BandFor(size, fixUpWidth);
        bands.m_NumChannels = 4;
        ImageReference images[kFaceCount];
        bool complete = true;
        for (int face = 0; face < kFaceCount && complete; ++face)
        {
            bands.m_Faces[face] = work[face];
            if (!GetWriteImageReference(&images[face], face, level))
            {
                ErrorStringObject("Can't draw into cubemap", this);
                complete = false;
                break;
            }
            if (texels == nullptr || texels->GetFormat() != images[face].GetFormat())
                texels.reset(new SeamTexels(images[face].GetFormat(), space));
            texels->Read(images[face], size, bands.m_Band, work[face]);
        }
        if (!complete)
            continue;
        // 3.3 and 3.4.
        FixupCubeEdges(bands, kFixupPullSmooth, fixUpWidth);
        for (int face = 0; face < kFaceCount; ++face)
            texels->Write(images[face], size, bands.m_Band, work[face]);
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
