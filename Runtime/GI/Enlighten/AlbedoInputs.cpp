#include "Runtime/GI/Enlighten/AlbedoInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "External/Enlighten/EnlightenMaterials.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"
#include "Runtime/GI/Enlighten/LightInputs.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

const char* const kNoMetaPassMessage =
    "GI: material does not have Meta pass, and could not find default material. Object will not be affecting GI.\n";
const char* const kNoGraphicsDeviceForAlbedoMessage = "Error: Global Illumination requires a graphics device to render albedo.";

namespace gi
{
bool HasRealtimeEmissive(const Vezod::Material* material)
{
    const uint32_t flags = material ? static_cast<uint32_t>(material->GetGlobalIlluminationFlags()) : 0u;
    return (flags & kMaterialGIEmissiveIsBlack) == 0 && (flags & kMaterialGIRealtimeEmissive) != 0;
}

bool HasBakedEmissive(const Vezod::Material* material)
{
    const uint32_t flags = material ? static_cast<uint32_t>(material->GetGlobalIlluminationFlags()) : 0u;
    return (flags & kMaterialGIEmissiveIsBlack) == 0 && (flags & kMaterialGIBakedEmissive) != 0;
}

bool HasBakedEmissive(const Vezod::Material* material, bool includeRealtime)
{
    const uint32_t flags = material ? static_cast<uint32_t>(material->GetGlobalIlluminationFlags()) : 0u;
    return (flags & 6u) == 2u || (includeRealtime && (flags & 5u) == 1u);
}
}  // namespace gi

void Swizzle(uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = pixels + i * 4;
        const uint8_t first = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = first;
    }
}

namespace
{
// The alpha-weighted mean of the non-empty neighbours (those of the centre's
// chart with a mask) into pixel; false, nothing written, without one.
bool Extrapolate(const uint8_t* source, int width, int height, int stride, int x, int y, const int32_t* mask, uint8_t pixel[4])
{
    const int32_t chart = mask ? mask[size_t(y) * stride + x] : 0;
    float sumA = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    int n = 0;
    // The neighbourhood in memory order, clipped at the image's edges: the
    // interior's nine offsets, the edges' six and the corners' four.
    for (int dy = -1; dy <= 1; ++dy)
    {
        const int ny = y + dy;
        if (ny < 0 || ny >= height)
            continue;
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = x + dx;
            if (nx < 0 || nx >= width)
                continue;
            const size_t at = size_t(ny) * stride + nx;
            if (mask && mask[at] != chart)
                continue;
            const uint8_t* p = source + at * 4;
            if (p[3] == 0)
                continue;
            const float a = p[3] / 255.0f;
            ++n;
            sumA += a;
            sumR += p[0] / 255.0f * a;
            sumG += p[1] / 255.0f * a;
            sumB += p[2] / 255.0f * a;
        }
    }
    if (!(float(n) > 0.5f))
        return false;
    pixel[0] = uint8_t(sumR / sumA * 255.0f);
    pixel[1] = uint8_t(sumG / sumA * 255.0f);
    pixel[2] = uint8_t(sumB / sumA * 255.0f);
    pixel[3] = uint8_t(sumA / float(n) * 255.0f);
    return true;
}

// The mean of four pixels, byte by byte, each sum shifted right by 2: bytes 0
// and 2, then 1 and 3, each in a 16-bit lane of a 32-bit word, where four of
// them sum without carrying over.
inline uint32_t MeanOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    constexpr uint32_t kEven = 0x00FF00FFu;
    const uint32_t even = (a & kEven) + (b & kEven) + (c & kEven) + (d & kEven);
    const uint32_t odd = ((a >> 8) & kEven) + ((b >> 8) & kEven) + ((c >> 8) & kEven) + ((d >> 8) & kEven);
    return ((even >> 2) & kEven) | (((odd >> 2) & kEven) << 8);
}

// A pixel word with bytes 0 and 2 exchanged: B, G, R, A becomes R, G, B, A.
inline uint32_t SwapRedAndBlue(uint32_t pixel)
{
    return (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

// The same for count pixels in place, four at a time where the processor can.
void SwapRedAndBlue(uint8_t* pixels, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4)
    {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i * 4);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i red = _mm_and_si128(_mm_srli_epi32(v, 16), low), blue = _mm_slli_epi32(_mm_and_si128(v, low), 16);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(red, blue)));
    }
#endif
    for (; i < count; ++i)
    {
        uint32_t pixel;
        memcpy(&pixel, pixels + i * 4, 4);
        pixel = SwapRedAndBlue(pixel);
        memcpy(pixels + i * 4, &pixel, 4);
    }
}

// The runtime's post-processing, one dilation and one halving, in one pass:
// each output pixel is the mean of its four dilated pixels, each of them the
// image's own when it is full and otherwise what the dilation would make of
// it (from the image's pixels, as the single pass reads them). The same bytes
// as dilating into a buffer and halving it, without writing and reading back
// the full-size dilated image. Dilation and halving treat bytes 0 and 2
// alike, so an image of BGRA bytes comes out as R, G, B, A with each output
// pixel's two bytes exchanged.
template <bool kBGRA>
void DilateOnceAndHalve(const uint8_t* source, int width, int height, const int32_t* mask, uint8_t* output)
{
    const int outWidth = width / 2, outHeight = height / 2;
    // The pixel at (x, y) as the dilation leaves it.
    auto dilated = [&](const uint8_t* pixel, int x, int y) {
        uint32_t value;
        memcpy(&value, pixel, 4);
        if (pixel[3] != 0)
            return value;
        // An empty pixel that no neighbour reaches stays empty.
        uint8_t filled[4] = {0, 0, 0, 0};
        Extrapolate(source, width, height, width, x, y, mask, filled);
        memcpy(&value, filled, 4);
        return value;
    };
    // One output pixel from the 2 x 2 block whose top-left pixel is (x, y).
    auto block = [&](const uint8_t* top, const uint8_t* bottom, int x, int y, uint8_t* out) {
        uint32_t a, b, c, d;
        // Most blocks lie inside a chart, all four pixels full.
        if (top[3] != 0 && top[7] != 0 && bottom[3] != 0 && bottom[7] != 0)
        {
            memcpy(&a, top, 4);
            memcpy(&b, top + 4, 4);
            memcpy(&c, bottom, 4);
            memcpy(&d, bottom + 4, 4);
        }
        else
        {
            a = dilated(top, x, y);
            b = dilated(top + 4, x + 1, y);
            c = dilated(bottom, x, y + 1);
            d = dilated(bottom + 4, x + 1, y + 1);
        }
        const uint32_t mean = MeanOfFour(a, b, c, d);
        const uint32_t pixel = kBGRA ? SwapRedAndBlue(mean) : mean;
        memcpy(out, &pixel, 4);
    };
    for (int outY = 0; outY < outHeight; ++outY)
    {
        const int y = outY * 2;
        const uint8_t* top = source + size_t(y) * width * 4;
        const uint8_t* bottom = top + size_t(width) * 4;
        uint8_t* out = output + size_t(outY) * outWidth * 4;
        int x = 0;
#if defined(__SSE2__)
        // Two output pixels at once while the eight pixels they are made of
        // are all full: each byte summed over its block in 16-bit lanes and
        // shifted right by 2, as MeanOfFour does.
        const __m128i zero = _mm_setzero_si128();
        while (x + 4 <= outWidth * 2)
        {
            const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
            const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
            const int zeroBytes = _mm_movemask_epi8(_mm_cmpeq_epi8(upper, zero)) | _mm_movemask_epi8(_mm_cmpeq_epi8(lower, zero));
            if ((zeroBytes & 0x8888) != 0)
            {
                block(top, bottom, x, y, out);
                x += 2, top += 8, bottom += 8, out += 4;
                continue;
            }
            // Columns 0 and 1, then 2 and 3, summed over both rows ...
            const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero));
            const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero));
            // ... and over the two columns of each block.
            const __m128i first = _mm_add_epi16(left, _mm_srli_si128(left, 8)), second = _mm_add_epi16(right, _mm_srli_si128(right, 8));
            __m128i mean = _mm_srli_epi16(_mm_unpacklo_epi64(first, second), 2);
            if (kBGRA)
                mean = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mean, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(mean, mean));
            x += 4, top += 16, bottom += 16, out += 8;
        }
#endif
        for (; x < outWidth * 2; x += 2, top += 8, bottom += 8, out += 4)
            block(top, bottom, x, y, out);
    }
}
}  // namespace

void Dilate(const uint8_t* source, uint8_t* destination, int width, int height, int stride, const int32_t* mask)
{
    if (!source || !destination || width <= 0 || height <= 0 || stride < width)
        return;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* from = source + size_t(y) * stride * 4;
        uint8_t* to = destination + size_t(y) * stride * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4)
        {
            if (from[3] != 0)
                memcpy(to, from, 4);
            else
                Extrapolate(source, width, height, stride, x, y, mask, to);
        }
    }
}

void Downsample(uint8_t* pixels, int width, int height, int stride)
{
    if (!pixels || width <= 1 || height <= 1)
        return;
    const int outStride = stride / 2;
    for (int y = 0; y + 1 < height; y += 2)
    {
        const uint8_t* a = pixels + size_t(y) * stride * 4;
        const uint8_t* c = a + size_t(stride) * 4;
        // Each output pixel lies at or before the first it is made from.
        uint8_t* out = pixels + size_t(y / 2) * outStride * 4;
        for (int x = 0; x + 1 < width; x += 2, a += 8, c += 8, out += 4)
        {
            uint32_t p[4];
            memcpy(&p[0], a, 4);
            memcpy(&p[1], a + 4, 4);
            memcpy(&p[2], c, 4);
            memcpy(&p[3], c + 4, 4);
            const uint32_t mean = MeanOfFour(p[0], p[1], p[2], p[3]);
            memcpy(out, &mean, 4);
        }
    }
}

void BoostAlbedo(uint8_t* pixels, int width, int height, int stride, float boost)
{
    if (!pixels || !(boost > 0.0f))
        return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = pixels + (size_t(y) * stride + x) * 4;
            if (p[3] == 0)
                continue;
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::pow(p[k] / 255.0f, 1.0f / boost) * 255.0f);
        }
}

namespace
{
// The buffers of the draws and their post-processing, kept between updates
// at the largest size drawn (albedo draws run on the main thread) until
// ReleaseAlbedoScratch.
struct AlbedoScratch
{
    Image drawn;
    std::vector<uint8_t> first, second;
};
AlbedoScratch& Scratch()
{
    static thread_local AlbedoScratch s_Scratch;
    return s_Scratch;
}
}  // namespace

void ReleaseAlbedoScratch()
{
    AlbedoScratch& scratch = Scratch();
    Image().Swap(scratch.drawn);
    std::vector<uint8_t>().swap(scratch.first);
    std::vector<uint8_t>().swap(scratch.second);
}

namespace
{
// DilateAndDownsample, with the output in R, G, B, A order also for an image
// of BGRA bytes (bgra): the draws read the legacy device's targets that way.
bool PostProcess(const Image& image, int downsamples, int dilations, uint8_t* output, const int32_t* mask, bool bgra)
{
    int width = image.GetWidth(), height = image.GetHeight();
    if (!output || !image.GetImageData() || width <= 0 || height <= 0)
        return false;
    // The packed rows of the runtime's draws take the one-pass form.
    const bool packed = image.GetRowBytes() == width * 4;
    if (packed && dilations == 1 && downsamples == 1 && width >= 2 && height >= 2)
    {
        if (bgra)
            DilateOnceAndHalve<true>(image.GetImageData(), width, height, mask, output);
        else
            DilateOnceAndHalve<false>(image.GetImageData(), width, height, mask, output);
        return true;
    }
    const size_t bytes = size_t(width) * size_t(height) * 4;
    AlbedoScratch& scratch = Scratch();
    std::vector<uint8_t>& first = scratch.first;
    std::vector<uint8_t>& second = scratch.second;
    first.resize(bytes);
    // The first pass reads the image itself when its rows are packed.
    if (!packed || dilations <= 0)
        for (int y = 0; y < height; ++y)
            memcpy(first.data() + size_t(y) * width * 4, image.GetImageData() + size_t(y) * image.GetRowBytes(), size_t(width) * 4);
    for (int pass = 0; pass < dilations; ++pass)
    {
        // Pixels left empty are not written: the destination starts empty.
        const uint8_t* source = pass == 0 && packed ? image.GetImageData() : first.data();
        std::vector<uint8_t>& destination = pass == 0 && packed ? first : second;
        destination.resize(bytes);
        memset(destination.data(), 0, bytes);
        Dilate(source, destination.data(), width, height, width, mask);
        if (&destination == &second)
            first.swap(second);
    }
    const int stride = width;
    int currentStride = stride;
    for (int pass = 0; pass < downsamples; ++pass)
    {
        Downsample(first.data(), width, height, currentStride);
        width /= 2;
        height /= 2;
        currentStride /= 2;
    }
    for (int y = 0; y < height; ++y)
        memcpy(output + size_t(y) * width * 4, first.data() + size_t(y) * currentStride * 4, size_t(width) * 4);
    if (bgra)
        SwapRedAndBlue(output, size_t(width) * size_t(height));
    return true;
}
}  // namespace

bool DilateAndDownsample(const Image& image, int downsamples, int dilations, uint8_t* output, const int32_t* mask)
{
    return PostProcess(image, downsamples, dilations, output, mask, false);
}

namespace
{
struct MetaNames
{
    Rizuzev::FastPropertyName vertexControl = GIPropertyName("vezod_MetaVertexControl");
    Rizuzev::FastPropertyName fragmentControl = GIPropertyName("vezod_MetaFragmentControl");
    Rizuzev::FastPropertyName oneOverBoost = GIPropertyName("vezod_OneOverOutputBoost");
    Rizuzev::FastPropertyName maxOutput = GIPropertyName("vezod_MaxOutputValue");
    Rizuzev::FastPropertyName useLinear = GIPropertyName("vezod_UseLinearSpace");
    Rizuzev::FastPropertyName lightmapST = GIPropertyName("vezod_LightmapST");
    Rizuzev::FastPropertyName dynamicLightmapST = GIPropertyName("vezod_DynamicLightmapST");
};
const MetaNames& Names()
{
    static const MetaNames s_Names;
    return s_Names;
}

float AlbedoBoost()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const float boost = settings ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    return boost;
}

// Both built-in lightmap vectors of the following draws: in the device's
// built-in state now, and in the per-draw block flushed once a pass is set.
void SetLightmapVectors(ApplyBuiltinInstanceProperty& block, const Vector4f& st)
{
    const MetaNames& n = Names();
    for (Rizuzev::FastPropertyName name : {n.lightmapST, n.dynamicLightmapST})
    {
        if (block.m_BuiltinValues && name.IsBuiltinVector())
            block.m_BuiltinValues->SetVectorParam(static_cast<BuiltinShaderVectorParam>(name.BuiltinIndex()), st);
        block.AddPropertyVector(name, st);
    }
}

void RenderAllTheObjects(int renderType, const dynamic_array<AlbedoRendererObject>& objects, eRenderTextureType type)
{
    GfxDevice& device = *GetGfxDevice();
    Vezod::Material* fallback = Vezod::Material::GetDefaultDiffuseMaterial();
    const int fallbackPass = fallback ? GetMetaShaderPassIndex(*fallback) : -1;
    const MetaNames& n = Names();
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    Rizuzev::PropertySheet& globals = context.GetProperties();
    globals.SetVector(n.vertexControl, (renderType & kGIRenderStaticLightmapLayout) ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    const float outputAlbedo = (renderType & kGIRenderAlbedo) || type == kRenderTextureAlbedo ? 1.0f : 0.0f;
    const float outputEmission = (renderType & (kGIRenderRealtimeEmissive | kGIRenderBakedEmissive)) ? 1.0f : 0.0f;
    globals.SetVector(n.fragmentControl, Vector4f(outputAlbedo, outputEmission, 0, 0));
    globals.SetFloat(n.oneOverBoost, 1.0f / AlbedoBoost());
    globals.SetFloat(n.maxOutput, kMetaMaxOutputValue);
    globals.SetFloat(n.useLinear, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);

    struct Slot
    {
        Vezod::Material* material;
        int subMesh;
    };
    std::vector<Slot> slots;
    for (const AlbedoRendererObject& object : objects)
    {
        slots.clear();
        Mesh* mesh = nullptr;
        const RenderableMesh* streams = nullptr;
        if (MeshRenderer* renderer = GetRendererFromInstanceId(object.instanceID))
        {
            for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            {
                Object* resolved = renderer->GetMaterial(i).Resolve();
                slots.push_back({static_cast<Vezod::Material*>(resolved), renderer->GetSubsetIndex(i)});
            }
            mesh = renderer->GetMeshUsedForRendering();
            streams = renderer->GetAdditionalVertexStreams();
        }
        // A terrain draws its splat base material over its proxy mesh, both
        // from the terrain module; the chunk's part of the base texture is
        // set on the material for the draw and taken off again after it.
        Vezod::Material* splatBase = nullptr;
        ITerrainManager* terrains = GetITerrainManager();
        Terrain* terrain = terrains ? terrains->AsTerrain(GetTerrainFromInstanceId(object.instanceID)) : nullptr;
        if (terrain && (splatBase = terrains->TryGetSplatBaseMaterial(terrain)) != nullptr)
        {
            const Rizuzev::FastPropertyName& texture = terrains->GetSplatBaseMaterialTextureName();
            splatBase->SetTextureScale(texture, object.textureScale);
            splatBase->SetTextureOffset(texture, object.textureOffset);
            slots.push_back({splatBase, 0});
            mesh = terrains->GetEnlightenProxyMesh(terrain);
            streams = nullptr;
        }
        struct ResetSplatBase
        {
            ITerrainManager* terrains;
            Vezod::Material* material;
            ~ResetSplatBase()
            {
                if (!material)
                    return;
                material->SetTextureScale(terrains->GetSplatBaseMaterialTextureName(), Vector2f(1.0f, 1.0f));
                material->SetTextureOffset(terrains->GetSplatBaseMaterialTextureName(), Vector2f(0.0f, 0.0f));
            }
        } reset{terrains, splatBase};
        if (slots.empty() || !mesh)
            continue;
        ApplyBuiltinInstanceProperty block;
        block.Init(device);
        SetLightmapVectors(block, object.lightmapST);
        for (const Slot& slot : slots)
        {
            Vezod::Material* chosen = slot.material;
            int pass = chosen ? GetMetaShaderPassIndex(*chosen) : -1;
            if (pass < 0)
            {
                chosen = fallback;
                pass = fallbackPass;
            }
            if (!chosen || pass < 0)
            {
                printf_console("%s", kNoMetaPassMessage);
                continue;
            }
            if (type == kRenderTextureEmission)
            {
                const bool realtime = (renderType & kGIRenderRealtimeEmissive) && gi::HasRealtimeEmissive(chosen);
                const bool baked = (renderType & kGIRenderBakedEmissive) && gi::HasBakedEmissive(chosen);
                if (!realtime && !baked)
                    continue;
            }
            const ChannelAssigns* channels = chosen->SetPassSlow(pass, context, 0, true);
            if (!channels)
                continue;
            device.SetMaterialProperties(block);
            DrawUtil::DrawMeshRaw(*channels, *mesh, slot.subMesh, 0, streams);
        }
    }
}

// The order in which the device hands back the bytes of an ARGB32 target as
// it holds them, without reordering each pixel itself. The legacy GL device
// makes these targets from BGRA pixel data, which the driver keeps in that
// order: read as RGBA, it reorders every pixel of the read-back on the main
// thread, slower than the whole post-processing; read as BGRA, it copies
// rows. The core device makes them GL_RGBA8 and reads RGBA bytes as they are
// (it hands an ARGB image the same RGBA bytes unconverted).
TextureFormat NativeReadbackFormat(const GfxDevice& device)
{
    return device.GetRenderer() == kGfxRendererOpenGL ? kTexFormatBGRA32 : kTexFormatRGBA32;
}

// RenderObjects, with the image left in the order read: RGBA32, or BGRA32
// where that is the device's own.
bool DrawAndReadBack(eRenderTextureType type, int width, int height, const dynamic_array<AlbedoRendererObject>& objects, int renderType,
                     Image& image)
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (width <= 0 || height <= 0 || !IsGfxDevice() || !Rizuzev::g_SharedPassContext || !buffers)
        return false;
    GfxDevice& device = *GetGfxDevice();
    image.SetImage(width, height, NativeReadbackFormat(device), true);
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    RenderTexture* target = buffers->GetTempBuffer(width, height, kDepthFormatNone, kRTFormatARGB32, 0,
                                                                   type == kRenderTextureAlbedo ? kRTReadWriteDefault : kRTReadWriteLinear, 1);
    if (!target)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    const Matrix4x4f view = device.GetViewMatrix(), world = device.GetWorldMatrix(), projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetInvertProjectionMatrix(false);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    RenderAllTheObjects(renderType, objects, type);
    // Thin charts whose triangles cover no pixel centre still get their edges.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    RenderAllTheObjects(renderType, objects, type);
    device.SetWireframe(wireframe);
    const bool read = device.ReadbackImage(image, 0, 0, width, height, 0, 0);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    buffers->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
    return read;
}
}  // namespace

bool RenderObjects(eRenderTextureType type, int width, int height, const dynamic_array<AlbedoRendererObject>& objects, int renderType,
                   Image& image)
{
    if (!DrawAndReadBack(type, width, height, objects, renderType, image))
        return false;
    if (image.GetFormat() == kTexFormatBGRA32)
    {
        SwapRedAndBlue(image.GetImageData(), size_t(width) * size_t(height));
        image.SetImage(width, height, kTexFormatRGBA32, true);
    }
    return true;
}

namespace
{
// Width x height pixels of 4 bytes, rows packed.
void CopyPacked(const ImageReference& image, uint8_t* output)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        memcpy(output + size_t(y) * image.GetWidth() * 4, image.GetImageData() + size_t(y) * image.GetRowBytes(), size_t(image.GetWidth()) * 4);
}

// The runtime's draws post-process the image in the order read and write
// R, G, B, A: the reordering of BGRA bytes costs nothing on the way.
bool RenderAndPostProcess(eRenderTextureType type, int width, int height, const dynamic_array<AlbedoRendererObject>& objects, uint8_t* output,
                          int downsamples, int dilations, int renderType, bool postProcess, const int32_t* mask)
{
    Image& image = Scratch().drawn;
    if (!output || !DrawAndReadBack(type, width, height, objects, renderType, image))
        return false;
    const bool bgra = image.GetFormat() == kTexFormatBGRA32;
    if (postProcess)
        return PostProcess(image, downsamples, dilations, output, mask, bgra);
    CopyPacked(image, output);
    if (bgra)
        SwapRedAndBlue(output, size_t(width) * size_t(height));
    return true;
}

bool HasFourBytePixels(const ImageReference& image)
{
    const TextureFormat f = image.GetFormat();
    return f == kTexFormatRGBA32 || f == kTexFormatARGB32 || f == kTexFormatBGRA32;
}

void Postprocess(const ImageReference& image, uint8_t* output, int downsamples, int dilations, bool postProcess, const int32_t* mask)
{
    if (!output || !image.GetImageData() || image.GetWidth() <= 0 || image.GetHeight() <= 0 || !HasFourBytePixels(image) ||
        image.GetRowBytes() < image.GetWidth() * 4)
        return;
    if (!postProcess)
    {
        CopyPacked(image, output);
        return;
    }
    // The dilation reads and writes whole images of its own; the view may be
    // the caller's read-back with padded rows.
    Image owned(image.GetWidth(), image.GetHeight(), image.GetRowBytes(), image.GetFormat(), image.GetImageData());
    DilateAndDownsample(owned, downsamples, dilations, output, mask);
}
}  // namespace

void PostprocessAlbedo(const ImageReference& image, uint8_t* output, int downsamples, int dilations, bool postProcess, const int32_t* mask)
{
    Postprocess(image, output, downsamples, dilations, postProcess, mask);
}

void PostprocessEmissive(const ImageReference& image, uint8_t* output, int downsamples, int dilations, bool postProcess, const int32_t* mask)
{
    Postprocess(image, output, downsamples, dilations, postProcess, mask);
}

namespace gi
{
int GetMaterials(Renderer* renderer, dynamic_array<Vezod::Material*>& out)
{
    if (!renderer)
        return 0;
    int added = 0;
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        if (Object* material = renderer->GetMaterial(i).Resolve())
        {
            out.push_back(static_cast<Vezod::Material*>(material));
            ++added;
        }
    }
    return added;
}

int GetMaterials(Terrain* terrain, dynamic_array<Vezod::Material*>& out)
{
    ITerrainManager* terrains = GetITerrainManager();
    Vezod::Material* material = terrain && terrains ? terrains->TryGetSplatBaseMaterial(terrain) : nullptr;
    if (!material)
        return 0;
    out.push_back(material);
    return 1;
}
}  // namespace gi

bool RenderAlbedo(int width, int height, const dynamic_array<AlbedoRendererObject>& objects, uint8_t* output, int downsamples, int dilations,
                  int renderType, bool postProcess, const int32_t* mask)
{
    GfxDevice* device = IsGfxDevice() ? GetRealGfxDevice() : nullptr;
    if (!device || device->GetRenderer() == kGfxRendererNull)
    {
        ErrorString(kNoGraphicsDeviceForAlbedoMessage);
        return false;
    }
    return RenderAndPostProcess(kRenderTextureAlbedo, width, height, objects, output, downsamples, dilations, renderType, postProcess, mask);
}

bool RenderEmissive(int width, int height, const dynamic_array<AlbedoRendererObject>& objects, uint8_t* output, int downsamples,
                    int dilations, int renderType, bool postProcess, const int32_t* mask)
{
    return RenderAndPostProcess(kRenderTextureEmission, width, height, objects, output, downsamples, dilations, renderType, postProcess, mask);
}

bool UpdateAlbedo(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, bool includeEmission, bool includeBakedEmission)
{
    if (!manager)
        return false;
    SystemCoreData* data = manager->GetDataStore().GetSystemData(manager->GetSystemHash(system));
    if (!data)
        return false;
    uint8_t* albedo = data->GetAlbedoTextureData();
    uint8_t* emission = data->GetEmissiveTextureData();
    int w = 0, h = 0;
    if (!albedo || !emission || !data->GetAlbedoSize(w, h) || w <= 0 || h <= 0)
        return false;

    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const EnlightenSceneMapping* mapping = settings ? &settings->GetEnlightenSceneMapping() : nullptr;
    const int index = mapping ? mapping->GetSystemIdFromInputSystemHash(GuidToHash128(system)) : -1;
    if (index >= 0)
    {
        const EnlightenRendererInformation* records = mapping->GetRenderersBegin(index);
        const unsigned count = mapping->GetRenderersSize(index);
        for (unsigned i = 0; records && i < count; ++i)
        {
            AlbedoRendererObject object;
            object.instanceID = records[i].renderer.GetInstanceID();
            object.lightmapST = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(Object::IDToPointer(object.instanceID), records[i]);
            // A terrain chunk draws its part of the terrain's base texture
            // (the chunk's scale and offset in the terrain), placed by the
            // chunk's scale and offset in the system.
            Vector4f chunk;
            ITerrainManager* terrains = GetITerrainManager();
            Terrain* terrain = terrains ? terrains->AsTerrain(GetTerrainFromInstanceId(object.instanceID)) : nullptr;
            if (terrain && mapping->GetTerrainChunkUVST(chunk, object.instanceID, GuidToHash128(system)))
            {
                object.textureScale = Vector2f(chunk.x, chunk.y);
                object.textureOffset = Vector2f(chunk.z, chunk.w);
                const Vector4f l = object.lightmapST, k = terrains->GetChunkDynamicUVST(terrain);
                object.lightmapST = Vector4f(l.x * k.x, l.y * k.y, k.z * l.x + l.z, k.w * l.y + l.w);
            }
            objects.push_back(object);
        }
    }

    // The chart mask is indexed by position in the image drawn (twice the
    // albedo size); one of another size would be read past, so the system
    // dilates without it.
    const int32_t* mask = nullptr;
    if (const ChartMask* chart = data->chartMask)
    {
        if (chart->values && chart->width == 2 * w && chart->height == 2 * h)
            mask = chart->values;
        else if (int64_t(chart->width) * chart->height != 0)
            manager->WarnAboutChartMask(system, chart->width, chart->height, 2 * w, 2 * h);
    }
    // The post-processing writes every pixel of the texture, and only once
    // the draw has succeeded: a failed draw leaves the texture as it was, so
    // it is the output itself.
    if (!RenderAlbedo(2 * w, 2 * h, objects, albedo, 1, 1, kGIRenderAlbedo, true, mask))
        return false;
    if (!includeEmission)
    {
        memset(emission, 0, size_t(w) * size_t(h) * 4);
        return true;
    }
    const int renderType = kGIRenderRealtimeEmissive | (includeBakedEmission ? kGIRenderBakedEmissive : 0);
    return RenderEmissive(2 * w, 2 * h, objects, emission, 1, 1, renderType, true, mask);
}

bool FastUpdateEmissive(const Geo::GeoGuid& instance, SystemCoreData* data, const ColorRGBAf& color)
{
    int w = 0, h = 0;
    if (!data || !data->GetAlbedoSize(w, h) || !data->albedoWorkspace)
        return false;
    uint8_t* emission = data->GetEmissiveTextureData();
    if (!emission)
        return false;
    const Geo::v128 linear = Geo::VConstruct(GIGammaToLinear(color.r), GIGammaToLinear(color.g), GIGammaToLinear(color.b), color.a);
    const Geo::v128 range = Geo::VConstruct(kEmissiveTextureRange, kEmissiveTextureRange, kEmissiveTextureRange, kEmissiveTextureRange);
    const Geo::v128 zero = Geo::VConstruct(0.0f, 0.0f, 0.0f, 0.0f);
    const size_t scratchSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->albedoWorkspace);
    void* scratch = Geo::AlignedMalloc(std::max<size_t>(scratchSize, 8), 8, "MaterialGuidsLookup");
    if (!scratch)
        return false;
    const bool ok = Enlighten::UpdateMaterialInAlbedoTextures(data->albedoWorkspace, nullptr, emission, range, w, h, instance,
                                                             Geo::GeoGuid::Invalid, Geo::GeoGuid::Invalid, zero, linear, zero, range, scratch,
                                                             scratchSize);
    Geo::AlignedFree(scratch);
    return ok;
}
