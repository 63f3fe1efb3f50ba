/*
 * Stores the weights of a terrain's layers in alphamap textures, four layers to a texture, and
 * bakes layers and weights into a base map and a smaller specular-metallic map. Layer n sits in
 * channel n % 4 of alphamap n / 4, a rule shared by the code that reads, writes or allocates
 * alphamaps. Changing layers or resolutions rebuilds the derived maps at once, while writing
 * weights only marks them dirty. On load, AwakeFromLoadThreaded may bake them without instance
 * IDs; AwakeFromLoad must follow on the main thread to upload them, or to build them if that did
 * not happen.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"

namespace
{
// On the loading thread nothing is loaded: only what is in memory or being
// integrated counts.
Texture2D* LookUpTexture(int instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectPartiallyLoadedThreadSafe(instanceID, threaded);
    // An object of another class counts as missing, just like an absent one.
    return object != nullptr && object->IsDerivedFrom(kTexture2DClassID) ? static_cast<Texture2D*>(object) : nullptr;
}

uint8_t SplatByte(float value)
{
    // NaN fails the first comparison and becomes 0. Adding a half rounds to nearest: 0.5 gives
    // 127.5 + 0.5 = 128.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// A tile or terrain size that is not positive (or NaN) would make the tile
// count infinite; one unit keeps the stepping finite.
float PositiveOrOne(float value)
{
    return value > 0.0f && std::isfinite(value) ? value : 1.0f;
}

// A 16.16 fixed-point value of a float, clamped before the conversion so that
// huge inputs stay defined; the wrap masks only look at the low bits.
int FixedPoint(double value)
{
    // The limit is 2^30, half the range of an int, so the sum of an offset and half a step cannot
    // overflow later. The factor 65536 is the caller's to apply; without it the result is a plain
    // truncated integer. NaN gives 0.
    const double limit = 1073741824.0;
    if (!(value > -limit))
        return value != value ? 0 : -int(limit);
    return value < limit ? int(value) : int(limit);
}

// How one layer is read while the base map is blended.
struct LayerSampler
{
    // The defaults describe a 1 by 1 texture with no movement: both masks cover only the fraction
    // bits, so Texel reads entry 0 each time. SampleWhite depends on that and fills in nothing but
    // the texel.
    dynamic_array<ColorRGBA32> texels;
    int width = 1;
    int maskX = 0xFFFF;
    int maskY = 0xFFFF;
    int stepX = 0;
    int stepY = 0;
    int startX = 0;
    int row = 0;
    int column = 0;
    bool sRGB = false;

    LayerSampler() : texels(kMemTempAlloc) {}
    void StartRow() { column = startX; }
    // The upper 16 bits of row and column are the texel and the lower 16 the fraction. Both were
    // masked, so the index stays inside the mip.
    const ColorRGBA32& Texel() const { return texels[size_t(row >> 16) * size_t(width) + size_t(column >> 16)]; }
    // For a power-of-two width the mask works as a modulo: in a texture 4 wide, 3.5 plus a step of
    // 1 is 0x48000, and masked with 0x3FFFF it is 0x8000, or 0.5. For any width the masked value
    // lies between 0 and the mask, even from a negative sum.
    void NextColumn() { column = (column + stepX) & maskX; }
    void NextRow() { row = (row + stepY) & maskY; }
};

void SampleWhite(LayerSampler& sampler)
{
    sampler.texels.resize_initialized(1, ColorRGBA32(255, 255, 255, 255));
}

// The weight texel of a derived-map texel, nearest, in 16.16 steps.
int WeightTexel(int index, int weightResolution, int mapResolution)
{
    // For 512 weights over 256 map texels the step is 2.0, so index 3 reads weight 6. The step is
    // truncated, so the last index stays below the weight resolution. The 64-bit product keeps
    // large resolutions from overflowing.
    return int((int64_t(index) * ((int64_t(weightResolution) << 16) / mapResolution)) >> 16);
}
}  // namespace

int ClampSplatResolution(int resolution)
{
    return std::min(std::max(resolution, int(SplatDatabase::kMinResolution)), int(SplatDatabase::kMaxResolution));
}

SplatDatabase::SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}

SplatDatabase::~SplatDatabase()
{
    MainThreadCleanup();
}

int SplatDatabase::InstanceID() const
{
    // Serves as the context object of log messages; 0 stands for no owner.
    return m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0;
}

// Stores both values as given. Unlike the setters it neither clamps them nor rebuilds anything.
void SplatDatabase::Init(int alphamapResolution, int baseMapResolution)
{
    m_AlphamapResolution = alphamapResolution;
    m_BaseMapResolution = baseMapResolution;
}

// ---- Weights ----

void SplatDatabase::GetAlphamaps(dynamic_array<uint8_t>& weights, bool mainThread)
{
    const bool threaded = !mainThread;
    const size_t layers = m_Splats.size();
    // This pass settles the resolution before anything is sized by it. The first alphamap
    // overrides the stored setting: with a setting of 512 and a map 256 wide, the setting becomes
    // 256. Later maps must match it, or the second pass skips them.
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* map = LookUpTexture(m_AlphaTextures[k].GetInstanceID(), threaded);
        if (map == nullptr)
            TerrainLog(Format("splatdatabase alphamap %d is null", int(k)), kError, InstanceID());
        else if (map->GetDataWidth() != m_AlphamapResolution)
        {
            if (k == 0)
            {
                TerrainLog(Format("splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: please resave the terrain asset.", 0),
                             kWarning, InstanceID());
                m_AlphamapResolution = map->GetDataWidth();
            }
            else
                TerrainLog(Format("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", int(k)), kError, InstanceID());
        }
    }
    const size_t a = size_t(std::max(m_AlphamapResolution, 0));
    const size_t texels = a * a;
    // Emptied first so that the zero fill reaches every element and a reused array keeps no old
    // weights. Layers whose alphamap is skipped below therefore read 0.
    weights.resize_initialized(0);
    weights.resize_initialized(texels * layers, 0);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* map = LookUpTexture(m_AlphaTextures[k].GetInstanceID(), threaded);
        if (map == nullptr || size_t(map->GetDataWidth()) != a || size_t(map->GetDataHeight()) != a)
        {
            TerrainLog(Format("splatdatabase alphamap %d is invalid", int(k)), kError, InstanceID());
            continue;
        }
        colors.resize_initialized(texels);
        if (!map->GetPixels32(0, colors.data(), int(texels)))
            continue;
        // An alphamap beyond what the layers need has no channel to give. Without this check the
        // unsigned subtraction below would wrap around.
        if (layers <= 4 * k)
            continue;
        const size_t channels = std::min<size_t>(4, layers - 4 * k);
        // Weights are stored texel by texel with all layers side by side. With 6 layers, channel 1
        // of the second alphamap is layer 5, and for texel 10 it goes to 10 * 6 + 4 + 1 = 65.
        for (size_t t = 0; t < texels; ++t)
            for (size_t j = 0; j < channels; ++j)
                weights[t * layers + 4 * k + j] = colors[t][int(j)];
    }
}

// The caller provides room for width * height * layers floats, in the same order as the byte
// version. Layers whose alphamap is missing or cannot be read come back as 0.
void SplatDatabase::GetAlphamaps(unsigned x, unsigned y, unsigned width, unsigned height, float* weights)
{
    const size_t layers = m_Splats.size();
    const size_t texels = size_t(width) * size_t(height);
    dynamic_array<ColorRGBAf> block(texels, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), kMemTempAlloc);
    for (size_t k = 0; 4 * k < layers; ++k)
    {
        // The block is shared by all alphamaps, so it is cleared each time; otherwise a missing
        // map would repeat the weights of the one before it.
        std::fill(block.begin(), block.end(), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        Texture2D* map = k < m_AlphaTextures.size() ? static_cast<Texture2D*>(m_AlphaTextures[k]) : nullptr;
        if (map == nullptr)
            TerrainLog(Format("splatdatabase alphamap %d is null", int(k)), kError, InstanceID());
        else if (!map->GetPixels(int(x), int(y), int(width), int(height), 0, block.data()))
            std::fill(block.begin(), block.end(), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        const size_t channels = std::min<size_t>(4, layers - 4 * k);
        for (size_t t = 0; t < texels; ++t)
            for (size_t j = 0; j < channels; ++j)
                weights[t * layers + 4 * k + j] = block[t].GetPtr()[j];
    }
}

// Expects width * height * layers floats with the layers of a texel side by side. The weights are
// stored as they come, without being scaled to add up to 1. A missing alphamap drops its four
// layers' weights and the others are still written.
void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* weights)
{
    const size_t layers = m_Splats.size();
    const size_t texels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    dynamic_array<ColorRGBAf> block(texels, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), kMemTempAlloc);
    for (size_t k = 0; 4 * k < layers; ++k)
    {
        Texture2D* map = k < m_AlphaTextures.size() ? static_cast<Texture2D*>(m_AlphaTextures[k]) : nullptr;
        if (map == nullptr)
        {
            TerrainLog(Format("splatdatabase alphamap %d is null", int(k)), kError, InstanceID());
            continue;
        }
        const size_t channels = std::min<size_t>(4, layers - 4 * k);
        for (size_t t = 0; t < texels; ++t)
        {
            float* color = block[t].GetPtr();
            // Channels past the last layer are written as 0, so a layer added there later does not
            // start with leftover weights.
            for (size_t j = 0; j < 4; ++j)
                color[j] = j < channels ? weights[t * layers + 4 * k + j] : 0.0f;
        }
        map->SetPixels(x, y, width, height, int(texels), block.data(), 0);
        map->UpdateImageData();
    }
    // The maps are not rebuilt here, so several edits can share one RecalculateBasemapIfDirty.
    m_BaseMapDirty = true;
}

// ---- Layers, alphamaps and resolutions ----

void SplatDatabase::ClearAlphaMap(Texture2D* texture, const ColorRGBAf& color)
{
    // Writes the top mip's memory directly at 4 bytes a texel, so the texture must be ARGB32, as
    // both AllocateAlphamap and SetAlphamapResolution make it. Full weight for the first layer,
    // (1, 0, 0, 0), is written as the bytes 0, 255, 0, 0.
    ImageReference image;
    if (texture == nullptr || !texture->GetWriteImageReference(&image, 0, 0))
    {
        TerrainLog("Unable to retrieve image reference", kError, InstanceID());
        return;
    }
    // ARGB byte order.
    const uint8_t bytes[4] = {SplatByte(color.a), SplatByte(color.r), SplatByte(color.g), SplatByte(color.b)};
    for (int row = 0; row < image.GetHeight(); ++row)
    {
        uint8_t* texel = image.GetRowPtr(row);
        for (int column = 0; column < image.GetWidth(); ++column, texel += 4)
            std::memcpy(texel, bytes, 4);
    }
    texture->UpdateImageData();
}

// Needs m_AlphamapResolution to be set, and returns null if no texture object can be made. The
// image has to be initialised before ClearAlphaMap can write to it. The name takes its number from
// the current list size: SetSplatPrototypes appends only afterwards, so its first map is
// SplatAlpha 0.
Texture2D* SplatDatabase::AllocateAlphamap(const ColorRGBAf& fill)
{
    Texture2D* map = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (map == nullptr)
        return nullptr;
    map->Reset();
    map->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    map->InitTexture(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, Texture2D::kMipmapMask);
    map->SetWrapMode(kTerrainWrapClamp);
    ClearAlphaMap(map, fill);
    map->SetName(Format("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
    return map;
}

void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& layers)
{
    // Rounded up to whole alphamaps: 4 layers need 1, 5 need 2, none need 0.
    const size_t needed = (layers.size() + 3) / 4;
    while (m_AlphaTextures.size() < needed)
    {
        // The first alphamap starts with full weight in red, so layer 0 covers the whole terrain.
        // Later ones start at 0, which keeps the sum per texel at 1.
        const ColorRGBAf fill = m_AlphaTextures.empty() ? ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        m_AlphaTextures.push_back(PPtr<Texture2D>(AllocateAlphamap(fill)));
    }
    while (m_AlphaTextures.size() > needed)
    {
        // The list holds references only, so a surplus texture must be destroyed before its entry
        // is dropped.
        if (Texture2D* surplus = m_AlphaTextures.back())
            DestroySingleObject(surplus);
        m_AlphaTextures.pop_back();
    }
    // Existing weights stay in their channels. They belong to a layer's index, not to the layer,
    // so reordering the layers hands the weights to other textures.
    m_Splats = layers;
    RecalculateBasemap(false);
}

// Painted weights are lost: each alphamap is resized and refilled, which leaves full weight on
// layer 0 and none on the rest.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = ClampSplatResolution(resolution);
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* map = m_AlphaTextures[k];
        if (map == nullptr)
            continue;
        map->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, Texture2D::kMipmapMask);
        ClearAlphaMap(map, k == 0 ? ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    }
    RecalculateBasemap(false);
}

// Touches only the derived maps; the alphamaps and their weights stay as they are.
void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = ClampSplatResolution(resolution);
    RecalculateBasemap(false);
}

// Decides whether the specular-metallic map holds metallic values or specular colours. A change
// only marks the maps dirty.
void SplatDatabase::SetMaterialRequiresMetallic(bool requires)
{
    if (m_MaterialRequiresMetallic != requires)
        m_BaseMapDirty = true;
    m_MaterialRequiresMetallic = requires;
}

// Decides whether a layer texture without alpha gets the layer's smoothness as its alpha in the
// base map.
void SplatDatabase::SetMaterialRequiresSmoothness(bool requires)
{
    if (m_MaterialRequiresSmoothness != requires)
        m_BaseMapDirty = true;
    m_MaterialRequiresSmoothness = requires;
}

Texture2D* SplatDatabase::GetAlphaTexture(int index)
{
    // The index is not checked: it must be at least 0 and below the number of alphamaps.
    return m_AlphaTextures[size_t(index)];
}

void SplatDatabase::CheckConsistency()
{
    const size_t needed = (m_Splats.size() + 3) / 4;
    // A stored list shorter than the layers need is extended with fresh
    // alphamaps, so every layer has a channel to read.
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t k = 0; k < needed; ++k)
    {
        // An empty reference and one whose object is not available are treated alike: the entry
        // gets a fresh alphamap, and the derived maps no longer match.
        const int id = m_AlphaTextures[k].GetInstanceID();
        if (id != 0 && IsObjectAvailable(id))
            continue;
        const ColorRGBAf fill = k == 0 ? ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        m_AlphaTextures[k] = PPtr<Texture2D>(AllocateAlphamap(fill));
        m_BaseMapDirty = true;
    }
}

// An empty list passes. One alphamap that is not found fails the whole check.
bool SplatDatabase::CheckAlphamaps(bool mainThread)
{
    for (const PPtr<Texture2D>& map : m_AlphaTextures)
        if (LookUpTexture(map.GetInstanceID(), !mainThread) == nullptr)
            return false;
    return true;
}

// Looks everything up in the loading thread's way, so it starts no load. When it fails,
// RecalculateBasemap(true) leaves the maps unbuilt and AwakeFromLoad builds them.
bool SplatDatabase::CheckResourcesAvailable()
{
    for (const SplatPrototype& layer : m_Splats)
        if (LookUpTexture(layer.texture.GetInstanceID(), true) == nullptr)
            return false;
    return CheckAlphamaps(false);
}

// ---- The derived maps ----

bool SplatDatabase::PrepareDerivedMap(Texture2D*& map, int size)
{
    if (map == nullptr)
    {
        // Made without an instance ID (it may be the loading thread that
        // computes it); UploadBasemap gives it one on the main thread.
        Object* object = Texture2D::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread);
        if (object == nullptr)
            return false;
        map = static_cast<Texture2D*>(object);
        Object::CalculateCachedClassID(map);
        map->Reset();
        map->SetHideFlags(kTerrainHideAndDontSave);
        return map->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kMipmapMask);
    }
    // A map that already fits is reused and its pixels are overwritten, so a rebuild at the same
    // size allocates no new texture.
    if (map->GetDataWidth() == size && map->GetDataHeight() == size && map->GetDataFormat() == kTexFormatRGBA32 && map->HasMipMapOption())
        return true;
    return map->ResizeWithFormat(size, size, kTexFormatRGBA32, Texture2D::kMipmapMask);
}

// Works in stages: size the two maps, set up one sampler per layer, blend the base map, blend the
// specular-metallic map, then make mips and upload. The early returns leave m_BaseMapDirty as it
// was, so a build that did not happen is not recorded as done.
void SplatDatabase::RecalculateBasemap(bool fromLoadingThread)
{
    if (fromLoadingThread && !CheckResourcesAvailable())
        return;
    const int R = m_BaseMapResolution;
    // A quarter of the base map's side, but no finer than the weights it is blended from: 1024
    // with alphamaps of 512 gives 256, and with alphamaps of 128 gives 128.
    const int S = std::min(R / 4, m_AlphamapResolution);
    if (!PrepareDerivedMap(m_BaseMap, R) || !PrepareDerivedMap(m_SpecularMetallicMap, S))
    {
        TerrainLog("Unable to create base map", kError, InstanceID());
        return;
    }
    const size_t layers = m_Splats.size();
    Vector3f size = m_TerrainData != nullptr ? m_TerrainData->GetHeightmap().GetSize() : Vector3f(1.0f, 1.0f, 1.0f);
    size = Vector3f(PositiveOrOne(size.x), size.y, PositiveOrOne(size.z));

    // The layers, each read at the mip level whose texel matches a base-map texel.
    std::vector<LayerSampler> samplers(layers);
    bool anySRGB = false;
    for (size_t i = 0; i < layers; ++i)
    {
        const SplatPrototype& layer = m_Splats[i];
        LayerSampler& sampler = samplers[i];
        Texture2D* texture = LookUpTexture(layer.texture.GetInstanceID(), fromLoadingThread);
        if (texture == nullptr)
        {
            // A missing texture blends as white, so the layer still shows its weight instead of
            // leaving a dark patch.
            TerrainLog(Format("TerrainData is missing splat texture %d.", int(i)), kError, InstanceID());
            SampleWhite(sampler);
            continue;
        }
        const double tilesX = double(size.x) / PositiveOrOne(layer.tileSize.x);
        const double tilesZ = double(size.z) / PositiveOrOne(layer.tileSize.y);
        const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
        // Base-map texels per tile, at least 1, so that a tile smaller than one texel does not
        // cause a division by zero. A terrain of 1000 with tiles of 10 has 100 tiles, and a map of
        // 1024 gives 10.24, cut to 10.
        const int bx = std::max(1, FixedPoint(R / tilesX));
        const int bz = std::max(1, FixedPoint(R / tilesZ));
        // The quotient may be 0 (a texture smaller than the base-map area it
        // covers): log2 of it is -infinity, clamped to mip 0 before converting.
        const int64_t quotient = (int64_t(w) * int64_t(h)) / (int64_t(bx) * int64_t(bz));
        // The quotient compares areas, so half its log2 is the mip level. A 512 by 512 texture
        // over 10 by 10 map texels gives 262144 / 100 = 2621, half of whose log2 is about 5.68, so
        // mip 5 at 16 by 16 is read.
        const float level = 0.5f * std::log2(float(quotient));
        const int mipCount = std::max(texture->CountDataMipmaps(), 1);
        int mip = 0;
        if (level > 0.0f)
            mip = level < float(mipCount - 1) ? int(level) : mipCount - 1;
        // Some formats have a smallest mip side. The buffer and the wrap masks have to use that
        // side once the shift falls below it.
        const int minimum = GetMinimumTextureMipSizeForFormat(texture->GetDataFormat());
        const int mw = std::max(w >> mip, minimum);
        const int mh = std::max(h >> mip, minimum);
        sampler.texels.resize_initialized(size_t(mw) * size_t(mh), ColorRGBA32(0, 0, 0, 0));
        if (!texture->GetPixels32(mip, sampler.texels.data(), mw * mh))
        {
            TerrainLog("Failed to get pixels of splat texture", kError, InstanceID());
            // A failed read clears the texels, so the layer adds no colour, unlike the white of a
            // missing texture.
            std::fill(sampler.texels.begin(), sampler.texels.end(), ColorRGBA32(0, 0, 0, 0));
        }
        if (m_MaterialRequiresSmoothness && !HasAlphaTextureFormat(texture->GetDataFormat()))
        {
            // Truncated rather than rounded: a smoothness of 0.5 gives 127.
            const uint8_t alpha = uint8_t(int(std::min(std::max(layer.smoothness, 0.0f), 1.0f) * 255.0f));
            for (ColorRGBA32& texel : sampler.texels)
                texel.a = alpha;
        }
        sampler.width = mw;
        sampler.maskX = (mw << 16) - 1;
        sampler.maskY = (mh << 16) - 1;
        // Texels of the mip per base-map texel, in 16.16. With 100 tiles of 16 texels over a map
        // of 1024 that is 1.5625, stored as 102400.
        sampler.stepX = FixedPoint(tilesX * mw / R * 65536.0);
        sampler.stepY = FixedPoint(tilesZ * mh / R * 65536.0);
        // The offset goes from world units to a share of the terrain, then to tiles, then to
        // texels: 2.5 on a terrain of 1000 with 100 tiles of 16 texels is 4 texels.
        const int offX = FixedPoint(double(layer.tileOffset.x) / size.x * tilesX * mw * 65536.0);
        const int offY = FixedPoint(double(layer.tileOffset.y) / size.z * tilesZ * mh * 65536.0);
        // Half a step more puts the sample at the middle of the base-map texel instead of its
        // edge. The mask also brings a negative offset into range.
        sampler.startX = (offX + sampler.stepX / 2) & sampler.maskX;
        sampler.row = (offY + sampler.stepY / 2) & sampler.maskY;
        sampler.sRGB = texture->GetStoredColorSpace() != kTexColorSpaceLinear;
        anySRGB = anySRGB || sampler.sRGB;
    }

    // The blend: in floats with gamma 2 only for sRGB layers in linear space.
    m_BaseMap->SetStoredColorSpaceNoDirtyNoApply(anySRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    // Squaring and taking the root stand in for sRGB decoding and encoding. White and black at
    // weight 128 and 127 give sqrt(128 / 255) * 255, about 180, where the integer path gives 127.
    // One sRGB layer is enough to send all layers, and alpha too, through the float path.
    const bool floatBlend = anySRGB && GetActiveColorSpace() == kLinearColorSpace;

    // The base map: each texel the layers' texels weighted by the nearest weight texel.
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    GetAlphamaps(weights, !fromLoadingThread);
    // Read only after GetAlphamaps, which may have replaced the resolution with the first
    // alphamap's width.
    const int A = m_AlphamapResolution;
    // Starts out opaque white, which is what a terrain without layers keeps.
    dynamic_array<ColorRGBA32> base(size_t(R) * size_t(R), ColorRGBA32(255, 255, 255, 255), kMemTempAlloc);
    if (layers > 0 && weights.size() >= size_t(A) * size_t(A) * layers)
    {
        // The weight texel advances in 16.16 steps of A / R.
        const int64_t weightStep = (int64_t(A) << 16) / R;
        for (int y = 0; y < R; ++y)
        {
            // With 512 weights over a map of 1024 the step is 32768, so row 3 reads weight row 1.
            const uint8_t* weightRow = &weights[size_t((int64_t(y) * weightStep) >> 16) * size_t(A) * layers];
            // Columns start over on every row, while each sampler's row position carries on from
            // one row to the next.
            for (LayerSampler& sampler : samplers)
                sampler.StartRow();
            ColorRGBA32* out = &base[size_t(y) * size_t(R)];
            for (int x = 0; x < R; ++x)
            {
                const uint8_t* a = weightRow + size_t((int64_t(x) * weightStep) >> 16) * layers;
                // Weights adding up past 255 saturate instead of wrapping.
                if (floatBlend)
                {
                    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    for (size_t l = 0; l < layers; ++l)
                    {
                        const ColorRGBA32& v = samplers[l].Texel();
                        const float weight = a[l] / 255.0f;
                        for (int c = 0; c < 4; ++c)
                        {
                            const float fv = v[c] / 255.0f;
                            sum[c] += weight * fv * fv;
                        }
                        samplers[l].NextColumn();
                    }
                    for (int c = 0; c < 4; ++c)
                        out[x][c] = uint8_t(std::min(255.0f * std::sqrt(sum[c]), 255.0f));
                }
                else
                {
                    int r = 0, g = 0, b = 0, alpha = 0;
                    for (size_t l = 0; l < layers; ++l)
                    {
                        const ColorRGBA32& v = samplers[l].Texel();
                        const int weight = a[l];
                        // The shift divides by 256, not 255, so a channel of 255 at full weight
                        // comes out as 254. Each layer is cut separately before the sum.
                        r += (v.r * weight) >> 8;
                        g += (v.g * weight) >> 8;
                        b += (v.b * weight) >> 8;
                        alpha += (v.a * weight) >> 8;
                        samplers[l].NextColumn();
                    }
                    out[x] = ColorRGBA32(uint8_t(std::min(r, 255)), uint8_t(std::min(g, 255)), uint8_t(std::min(b, 255)), uint8_t(std::min(alpha, 255)));
                }
            }
            for (LayerSampler& sampler : samplers)
                sampler.NextRow();
        }
    }
    else if (layers > 0)
        std::fill(base.begin(), base.end(), ColorRGBA32(0, 0, 0, 0));
    m_BaseMap->SetPixels32(0, base.data(), int(base.size()));

    // The specular-metallic map, from one colour per layer, always in 8 bits.
    std::vector<ColorRGBA32> layerColors(layers);
    for (size_t l = 0; l < layers; ++l)
    {
        const Vector4f& sm = m_Splats[l].specularMetallic;
        // The metallic value in w is spread over red, green and blue; otherwise x, y and z are the
        // specular colour. Alpha is 255 before weighting in both cases.
        if (m_MaterialRequiresMetallic)
        {
            const uint8_t m = SplatByte(sm.w);
            layerColors[l] = ColorRGBA32(m, m, m, 255);
        }
        else
            layerColors[l] = ColorRGBA32(SplatByte(sm.x), SplatByte(sm.y), SplatByte(sm.z), 255);
    }
    // Stays at zero, alpha included, when there are no layers.
    dynamic_array<ColorRGBA32> specular(size_t(S) * size_t(S), ColorRGBA32(0, 0, 0, 0), kMemTempAlloc);
    if (layers > 0 && weights.size() >= size_t(A) * size_t(A) * layers)
    {
        for (int y = 0; y < S; ++y)
        {
            const int ay = WeightTexel(y, A, S);
            for (int x = 0; x < S; ++x)
            {
                const uint8_t* a = &weights[(size_t(ay) * size_t(A) + size_t(WeightTexel(x, A, S))) * layers];
                int sum[4] = {0, 0, 0, 0};
                // Same integer weighting as the base map's 8-bit path, with one constant colour
                // per layer in place of a texture sample.
                for (size_t l = 0; l < layers; ++l)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (layerColors[l][c] * a[l]) >> 8;
                ColorRGBA32& out = specular[size_t(y) * size_t(S) + size_t(x)];
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t(std::min(sum[c], 255));
            }
        }
    }
    m_SpecularMetallicMap->SetPixels32(0, specular.data(), int(specular.size()));

    // Mip maps, upload, and the colour space the maps now hold.
    m_BaseMap->RebuildMipMap();
    m_SpecularMetallicMap->RebuildMipMap();
    // The loading thread stops short of the upload. The maps then still have no instance ID, which
    // is how AwakeFromLoad recognises them.
    if (!fromLoadingThread)
        UploadBasemap();
    // Remembered because the choice of blend depends on it; GetBasemap rebuilds when the active
    // colour space has changed since.
    m_ColorSpace = GetActiveColorSpace();
    m_BaseMapDirty = false;
}

void SplatDatabase::RecalculateBasemapIfDirty()
{
    if (m_BaseMapDirty)
        RecalculateBasemap(false);
}

void SplatDatabase::UploadBasemap()
{
    if (m_BaseMap == nullptr || m_SpecularMetallicMap == nullptr)
        return;
    // An ID of 0 marks maps that have not been uploaded before, so ID, hide flags and wrap mode
    // are set once. This has to come before AwakeFromLoad, which works on the finished object.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        for (Texture2D* map : {m_BaseMap, m_SpecularMetallicMap})
        {
            if (map->GetInstanceID() == 0)
                Object::AllocateAndAssignInstanceID(map);
            map->SetHideFlags(kTerrainHideAndDontSave);
            map->SetWrapMode(kTerrainWrapClamp);
        }
    }
    m_BaseMap->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_SpecularMetallicMap->AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Rebuilds after a change of colour space, but does not look at the dirty flag; that is left to
// RecalculateBasemapIfDirty. Gives null while the map is not built, or built but not yet uploaded.
Texture2D* SplatDatabase::GetBasemap()
{
    if (m_ColorSpace != GetActiveColorSpace())
        RecalculateBasemap(false);
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() != 0 ? m_BaseMap : nullptr;
}

// Does not check the colour space itself: the rebuild that GetBasemap starts renews both maps.
// Also null before the first upload.
Texture2D* SplatDatabase::GetSpecularMetallicMap()
{
    return m_SpecularMetallicMap != nullptr && m_SpecularMetallicMap->GetInstanceID() != 0 ? m_SpecularMetallicMap : nullptr;
}

// ---- Loading ----

void SplatDatabase::AwakeFromLoadThreaded()
{
    // If a texture is not in memory yet, nothing is built here and the work falls to the main
    // thread.
    RecalculateBasemap(true);
}

void SplatDatabase::AwakeFromLoad(AwakeFromLoadMode)
{
    // Must come first: a rebuild reads the alphamaps, and missing ones are replaced here.
    CheckConsistency();
    if (DidCreateOnLoadingThread())
        UploadBasemap();
    else
        RecalculateBasemap(false);
}

// True only between a build on the loading thread and the upload that assigns the ID.
bool SplatDatabase::DidCreateOnLoadingThread() const
{
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() == 0;
}

// Destroys the two derived maps only; the alphamaps are left alone. Clearing the pointers lets the
// destructor call this again after an earlier cleanup, and lets a later rebuild make new maps.
void SplatDatabase::MainThreadCleanup()
{
    if (m_BaseMap != nullptr)
        DestroySingleObject(m_BaseMap);
    if (m_SpecularMetallicMap != nullptr)
        DestroySingleObject(m_SpecularMetallicMap);
    m_BaseMap = nullptr;
    m_SpecularMetallicMap = nullptr;
}
