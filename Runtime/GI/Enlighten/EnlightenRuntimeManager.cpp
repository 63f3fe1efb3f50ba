/*
 * Runs realtime GI at run time: loaded system and probe-set data goes into the solver, and its
 * output comes back as atlas textures. Each frame Update redraws changed materials, sends changes
 * of environment, lights and settings as queued commands, runs the solver and uploads the atlases
 * it wrote. SyncRuntimeData loads a scene's data, and the Repair methods then compare what the
 * solver holds with what is wanted and issue only the difference. Solver systems write straight
 * into atlas pixels and probe sets into the coefficient array. Commands must therefore be flushed,
 * or the solver stopped, before that memory or the loaded data is freed or moved.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GI/Enlighten/AlbedoInputs.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"
#include "Runtime/GI/Enlighten/EnvironmentInput.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GI/Enlighten/OverlayManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/RenderLoops/CameraOverlays.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// Null before InitializeClass and again after CleanupClass, so callers of Get must test it, as
// UpdateEnlightenRuntimeManager does.
EnlightenRuntimeManager* gRuntimeManagerPtr = nullptr;
// The kit allocates through this object, so it is installed before the manager is constructed and
// destroyed after the manager is gone.
Geo::AnsiAllocator* gGeoAllocator = nullptr;

// Only the kit's error level becomes an error; every other level is reported as a warning.
void LogFromKit(int level, const char* message)
{
    if (level == Geo::kLogError)
        ErrorString(message);
    else
        WarningString(message);
}

// May be null. Code that reads a setting falls back to a default in that case, and the lookups
// built on this one return null.
LightmapSettings* Settings() { return GetLightmapSettingsPtr(); }
const EnlightenSceneMapping* SceneMapping()
{
    LightmapSettings* settings = Settings();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}
LightProbes* CurrentLightProbes()
{
    LightmapSettings* settings = Settings();
    return settings ? settings->GetLightProbes() : nullptr;
}
Geo::GeoGuid GuidOf(const Hash128& h) { return Hash128ToGuid(h); }

// The debug overlay over each camera's picture.
class GIOverlayRenderer : public IGIOverlayRenderer
{
public:
    // The leading :: is needed: without it the name would resolve to this method, which would call
    // itself without end.
    void RenderGIOverlays() override { ::RenderGIOverlays(); }
};
// A static object, so the registration made in InitializeClass needs no allocation. CleanupClass
// compares against its address and unregisters the renderer only when it is still the current one.
GIOverlayRenderer gOverlayRenderer;
}  // namespace

// ---------------------------------------------------------------------------
// Atlases

void DynamicOutputTextures::ReleaseTextures()
{
    // Systems in the solver keep raw addresses into these textures' pixels, so nothing is
    // destroyed while any use is counted.
    if (useCount.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (PPtr<Texture2D>& texture : textures)
    {
        if (Texture2D* t = texture.GetIfLoaded())
            DestroySingleObject(t);
        texture = PPtr<Texture2D>();
    }
}

namespace
{
// Set by the manager around its allocations: the systems it makes find their
// atlas textures through it.
EnlightenRuntimeManager* gAllocatingManager = nullptr;
}  // namespace

// Each output pointer obtained through AllocateSolutionSpace stands for one use of the atlas, so a
// system with two outputs gives back two. The uses are returned before the pointers are cleared,
// since the pointers are what tells how many there are. Only the count is lowered here; the
// textures are destroyed later, by Update or FreeAllocatedAtlases.
AtlasedSystem::~AtlasedSystem()
{
    for (int type = 0; type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES; ++type)
        if (m_OutputPointers[type] && m_Atlas)
            m_Atlas->useCount.fetch_sub(1);
    for (int type = 0; type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES; ++type)
    {
        m_OutputPointers[type] = nullptr;
        m_OutputPitches[type] = 0;
        m_Pending[type].store(0);
    }
}

// Works only while IssueSystemUpdates is inside AllocateSystem, because gAllocatingManager is null
// at other times and the call then returns false. The allocator and format arguments are ignored:
// the texel memory is a place inside a shared atlas texture. The pointer call also fills m_Atlas,
// which UpdateGpuTexture and the destructor rely on.
bool AtlasedSystem::AllocateSolutionSpace(Enlighten::IGpuTextureAllocator*, int type, Enlighten::TextureFormat)
{
    EnlightenRuntimeManager* manager = gAllocatingManager;
    if (!manager || type < 0 || type >= Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES)
        return false;
    m_OutputPitches[type] = manager->GetSystemTexturePitch(GetId(), type);
    m_OutputPointers[type] = manager->GetSystemTexturePointer(GetId(), m_Atlas, type);
    return m_OutputPointers[type] != nullptr;
}

uint8_t* AtlasedSystem::GetOutputPointer(int type) const
{
    return type >= 0 && type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES ? m_OutputPointers[type] : nullptr;
}

int AtlasedSystem::GetOutputPitchInBytes(int type) const
{
    return type >= 0 && type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES ? m_OutputPitches[type] : 0;
}

// Uploads nothing itself. It turns the pending mark of each output into an upload flag on the
// shared atlas, so that several systems finishing in one frame cost one Apply per texture in
// EnlightenRuntimeManager::Update.
void AtlasedSystem::UpdateGpuTexture()
{
    for (int type = 0; type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES; ++type)
    {
        if (!IsUpdatePending(type))
            continue;
        MarkUpdate(type, false);
        if (m_Atlas)
            m_Atlas->uploadFlags[GetDynamicTextureType(type)] = 1;
    }
}

// A system without a lighting buffer counts as static; otherwise IsConverged would stay false for
// as long as that system exists.
bool AtlasedSystem::IsLightingBufferStatic() const
{
    const Enlighten::InputLightingBuffer* buffer = GetInputLightingBuffer();
    return !buffer || buffer->IsStatic();
}

// Every CPU system of this manager is made here as an AtlasedSystem, which is what makes the
// static_cast in IssueSystemUpdates valid. A failed allocation returns null and is reported there.
Enlighten::CpuSystem* HLRTManager::AllocateSystemInternal()
{
    void* block = Geo::AlignedMalloc(sizeof(AtlasedSystem), 4, "AtlasedSystem");
    return block ? new (block) AtlasedSystem() : nullptr;
}

// Finds the system's place in its atlas, checks that it fits, makes the atlas and its textures
// when needed, and returns the address of the system's first texel. A successful call leaves one
// use counted on the atlas for this output, which ~AtlasedSystem gives back. Failures after the
// atlas has been found or made return that use before returning null.
uint8_t* EnlightenRuntimeManager::GetSystemTexturePointer(const Geo::GeoGuid& guid, DynamicOutputTextures*& atlasOut, int type)
{
    atlasOut = nullptr;
    const EnlightenSceneMapping* mapping = SceneMapping();
    Hash128 inputHash = GuidToHash128(guid);
    const EnlightenSystemInformation* system = mapping ? mapping->GetEnlightenSystemForInputSystemHash(inputHash) : nullptr;
    const EnlightenSystemAtlasInformation* atlasInfo = system ? mapping->GetSystemAtlas(system) : nullptr;
    if (!system || !atlasInfo)
        return nullptr;
    // Offsets and sizes come from files: a system that does not lie inside its
    // atlas would have the solver write past the texture.
    const SystemCoreData* data = nullptr;
    // IssueSystemUpdates enters the GUID in this map before it allocates the system, so the data
    // is normally found this way. The scene mapping's own hash is the second choice. If neither
    // gives data, the extents below are zero and only the offsets are checked.
    auto hashIt = m_GuidToHash.find(guid);
    if (hashIt != m_GuidToHash.end())
        data = m_DataStore.GetSystemData(hashIt->second);
    if (!data)
        data = m_DataStore.GetSystemData(system->radiositySystemHash);
    int width = data && data->radiosityCore ? data->radiosityCore->outputWidth : 0;
    int height = data && data->radiosityCore ? data->radiosityCore->outputHeight : 0;
    int size = atlasInfo->atlasSize;
    // The sum is made in 64 bits so that a huge stored offset cannot wrap to a small value and
    // pass. In an atlas of 512, offset 480 with extent 32 gives 512 and fits, while extent 33
    // gives 513 and is refused.
    auto fits = [size](int offset, int extent) { return offset >= 0 && extent >= 0 && int64_t(offset) + extent <= size; };
    // The normal texture is copied into the atlas with its own width and height, which need not
    // equal the solver's output size, so it gets its own check.
    bool normalFits = !data || !data->normalTexture || (fits(system->atlasOffsetX, data->normalTexture->width) && fits(system->atlasOffsetY, data->normalTexture->height));
    if (size <= 0 || size > Texture2D::kMaxTextureSide || !fits(system->atlasOffsetX, width) || !fits(system->atlasOffsetY, height) || !normalFits)
    {
        ErrorString(Format("GI system 0x%s does not fit its atlas (offset %d, %d in an atlas of %d): the system is left out.",
                           Hash128ToString(system->radiositySystemHash).c_str(), system->atlasOffsetX, system->atlasOffsetY, size)
                        .c_str());
        return nullptr;
    }
    int d = GetDynamicTextureType(type);
    DynamicOutputTextures* atlas;
    auto it = m_Atlases.find(atlasInfo->atlasHash);
    if (it == m_Atlases.end())
    {
        // Made with placement new from kMemGI memory, so it has to end with an explicit destructor
        // call and VEZOD_FREE, as in Update and FreeAllocatedAtlases; a plain delete would not
        // match.
        atlas = new (VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(DynamicOutputTextures), 16)) DynamicOutputTextures();
        atlas->atlasSize = size;
        m_Atlases[atlasInfo->atlasHash] = atlas;
    }
    else
    {
        atlas = it->second;
        atlas->useCount.fetch_add(1);
    }
    // Textures are made per kind, when the first system asks for that kind; later systems of the
    // same atlas find them loaded and share them. The upload flag makes the next Update send the
    // new texture even if no solve has written to it yet.
    if (!atlas->textures[d].GetIfLoaded())
    {
        Texture2D* texture = BuildSystemTexture(size, size, kTexFormatRGBA32, kTexUsageRGBM, "Vezod GI SystemTex RGBM");
        atlas->textures[d] = PPtr<Texture2D>(texture);
        atlas->uploadFlags[d] = 1;
    }
    if (d == kDynamicDirectional)
    {
        if (!atlas->textures[kDynamicDirectionality].GetIfLoaded())
        {
            Texture2D* texture = BuildSystemTexture(size, size, kTexFormatRGBA32, kTexUsageDefault, "Vezod GI SystemTex Directionality");
            atlas->textures[kDynamicDirectionality] = PPtr<Texture2D>(texture);
        }
        Texture2D* directionality = atlas->textures[kDynamicDirectionality].GetIfLoaded();
        if (directionality && data && data->normalTexture)
        {
            uint8_t* pixels = directionality->GetRawImageData(0);
            const RadiosityNormalTexture& normals = *data->normalTexture;
            // Row by row, because the source is packed and the atlas rows are longer. With an
            // atlas of 512 and offset (64, 32), row y = 1 starts at (33 * 512 + 64) * 4 = 67840
            // bytes. The fit check above guarantees that the copy stays inside the texture.
            for (int y = 0; y < normals.height && pixels; ++y)
                memcpy(pixels + (size_t(system->atlasOffsetY + y) * size + system->atlasOffsetX) * 4, normals.texels + size_t(y) * normals.width * 4,
                       size_t(normals.width) * 4);
            atlas->uploadFlags[kDynamicDirectionality] = 1;
        }
    }
    atlasOut = atlas;
    Texture2D* texture = atlas->textures[d].GetIfLoaded();
    if (!texture)
    {
        // Nothing will write into this atlas for this output: give the use back.
        atlas->useCount.fetch_sub(1);
        return nullptr;
    }
    // The solver keeps the address taken below long after this call. The data is unshared first,
    // so that the address belongs to this texture's own pixels and not to a block shared with
    // another user.
    texture->UnshareTextureData();
    uint8_t* pixels = texture->GetRawImageData(0);
    if (!pixels)
    {
        atlas->useCount.fetch_sub(1);
        return nullptr;
    }
    // With an atlas of 512 (rows of 2048 bytes) and offset (64, 32) the result lies 32 * 2048 + 64
    // * 4 = 65792 bytes into the image. The solver then steps from row to row by the pitch from
    // GetSystemTexturePitch, which must describe the same atlas.
    return pixels + size_t(system->atlasOffsetY) * size_t(GetRowBytesFromWidthAndFormat(size, kTexFormatRGBA32)) + size_t(system->atlasOffsetX) * 4;
}

// The output type is ignored, because the textures of one atlas are all made with the same side
// and the same 4-byte format. The pitch is that of the whole atlas, not of the system's part, and
// is 0 when the system has no atlas.
int EnlightenRuntimeManager::GetSystemTexturePitch(const Geo::GeoGuid& guid, int) const
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    const EnlightenSystemAtlasInformation* atlas = mapping ? mapping->GetSystemAtlasForInputSystemHash(GuidToHash128(guid)) : nullptr;
    return atlas ? GetRowBytesFromWidthAndFormat(atlas->atlasSize, kTexFormatRGBA32) : 0;
}

// The type is an index into the atlas's textures, not a solver output type. The data hash leads to
// the loaded record, its GUID to the live system, and that to the atlas. The result is the whole
// atlas texture; the caller applies the system's offset.
Texture2D* EnlightenRuntimeManager::GetSystemTexture(const Hash128& radiosityHash, int type) const
{
    if (type < 0 || type >= kDynamicTextureTypeCount)
        return nullptr;
    for (const LoadedSystemData& loaded : m_LoadedSystems)
    {
        if (loaded.dataHash != radiosityHash)
            continue;
        auto it = m_Systems.find(GuidOf(loaded.systemGuid));
        if (it == m_Systems.end() || !it->second || !it->second->GetAtlas())
            return nullptr;
        return it->second->GetAtlas()->textures[type].GetIfLoaded();
    }
    return nullptr;
}

bool GetLitPointsTextureSize(int count, int& width, int& height)
{
    if (count < 1)
        return false;
    // The width is the square root rounded down and the height leaves at least enough rows: 10
    // points give 3 x 4, 9 points also 3 x 4 and a single point 1 x 2. Spare texels are therefore
    // normal, and GetRuntimeTextureData clears them.
    width = std::max(1, int(std::sqrt(float(count))));
    height = int(float(count) / float(width) + 1.0f);
    return true;
}

uint8_t LitComponentToByte(float value)
{
    // The order of the arguments matters: std::max returns its first argument when the comparison
    // fails, so a NaN becomes 0 here and never reaches the conversion to an integer. Values above
    // 1 saturate at 255, and 0.5 becomes 127.5 + 0.5 = 128.
    float v = std::max(0.0f, value);
    v = v > 1.0f ? 255.0f : v * 255.0f;
    return uint8_t(v + 0.5f);
}

// Width and height are written only when true is returned. Albedo and emission have the size of
// the albedo image, the solver's outputs that of the radiosity core, and the lit-points picture a
// size derived from the number of points.
bool EnlightenRuntimeManager::GetRuntimeTextureSize(const Hash128& inputSystemHash, int type, int& width, int& height) const
{
    const SystemCoreData* data = m_DataStore.GetSystemData(GetSystemHash(Hash128ToGuid(inputSystemHash)));
    switch (type)
    {
        case kGITextureTypeAlbedo:
        case kGITextureTypeEmissive:
        {
            if (!data || !data->radiosityCore)
                return false;
            // An image that is not loaded has no size either, so a caller does not go on to
            // allocate a picture that cannot be filled.
            if (!(type == kGITextureTypeAlbedo ? data->GetAlbedoTextureData() : data->GetEmissiveTextureData()))
                return false;
            int w, h;
            if (!data->GetAlbedoSize(w, h))
                return false;
            width = w;
            height = h;
            return true;
        }
        case kGITextureTypeCharting:
        case kGITextureTypeIrradiance:
        case kGITextureTypeDirectionality:
            if (!data || !data->radiosityCore)
                return false;
            width = data->radiosityCore->outputWidth;
            height = data->radiosityCore->outputHeight;
            return true;
        case kGITextureTypeSystemLitPoints:
        {
            int w, h;
            if (!GetLitPointsTextureSize(GetNumLitDusterPoints(inputSystemHash), w, h))
                return false;
            width = w;
            height = h;
            return true;
        }
        default:
            return false;
    }
}

// The count is the capacity of the caller's buffer in pixels. Albedo and emission are copied whole
// or refused, while lit points are cut off at the capacity. Types other than these three return
// false.
bool EnlightenRuntimeManager::GetRuntimeTextureData(const Hash128& inputSystemHash, int type, ColorRGBA32* pixels, int count) const
{
    if (!pixels || count < 0)
        return false;
    if (type == kGITextureTypeSystemLitPoints)
    {
        dynamic_array<EnlightenDebugPoint> points(kMemTempAlloc);
        if (!GetLitDusterPoints(inputSystemHash, points))
            return false;
        // The lit-points picture usually has more texels than points, for example 12 for 10
        // points, so the rest must hold defined values.
        memset(pixels, 0, size_t(count) * sizeof(ColorRGBA32));
        for (size_t i = 0; i < points.size() && i < size_t(count); ++i)
            pixels[i] = ColorRGBA32(LitComponentToByte(points[i].lit[0]), LitComponentToByte(points[i].lit[1]), LitComponentToByte(points[i].lit[2]),
                                    LitComponentToByte(points[i].lit[3]));
        return true;
    }
    if (type != kGITextureTypeAlbedo && type != kGITextureTypeEmissive)
        return false;
    const SystemCoreData* data = m_DataStore.GetSystemData(GetSystemHash(Hash128ToGuid(inputSystemHash)));
    if (!data || !data->radiosityCore)
        return false;
    const uint8_t* buffer = type == kGITextureTypeAlbedo ? data->GetAlbedoTextureData() : data->GetEmissiveTextureData();
    int width, height;
    if (!buffer || !Enlighten::GetTextureAlbedoSize(data->radiosityCore, width, height))
        return false;
    // The caller's buffer holds count pixels; a smaller one is refused rather
    // than overrun.
    if (size_t(width) * height > size_t(count))
        return false;
    memcpy(pixels, buffer, size_t(width) * height * 4);
    return true;
}

// The two halves of the system's hash seed the hash and each step mixes one more value into them.
// Albedo and emission take in the count of albedo uploads, the solver's outputs the count of atlas
// uploads, so the result changes when new data may be there. The counters are shared by all
// systems: an upload for one changes the hashes of the others too.
Hash128 EnlightenRuntimeManager::GetRuntimeTextureHash(const Hash128& inputSystemHash, int type) const
{
    uint64_t a = inputSystemHash.hashData.u64[0], b = inputSystemHash.hashData.u64[1];
    int32_t t = type;
    SpookyHash::Hash128(&t, 4, &a, &b);
    if (type == kGITextureTypeAlbedo || type == kGITextureTypeEmissive)
    {
        int32_t count = m_AlbedoUpdateCount;
        SpookyHash::Hash128(&count, 4, &a, &b);
    }
    else if (type == kGITextureTypeIrradiance || type == kGITextureTypeDirectionality || type == kGITextureTypeSystemLitPoints)
    {
        int32_t count = m_OutputUpdateCount;
        SpookyHash::Hash128(&count, 4, &a, &b);
    }
    Hash128 out;
    out.hashData.u64[0] = a;
    out.hashData.u64[1] = b;
    return out;
}

// Builds a new texture from a copy of the system's texels. The solver's outputs are read from the
// atlas texture, the other types through GetRuntimeTextureData. For a chunked terrain the result
// covers the whole terrain, and one bad or missing chunk makes the call return null instead of a
// picture with holes.
Texture2D* EnlightenRuntimeManager::CreateRuntimeTexture(const Hash128& inputSystemHash, int type) const
{
    int width, height;
    if (!GetRuntimeTextureSize(inputSystemHash, type, width, height) || width <= 0 || height <= 0)
        return nullptr;
    const EnlightenSceneMapping* mapping = SceneMapping();
    const EnlightenSystemInformation* record = mapping ? mapping->GetEnlightenSystemForInputSystemHash(inputSystemHash) : nullptr;
    if (!record)
        return nullptr;
    // A chunked terrain's systems follow its main one, each chunk's texels in
    // its own place of one picture of the whole terrain.
    int chunksX = 0, chunksY = 0;
    const bool chunked = mapping->GetTerrainNumChunks(chunksX, chunksY, inputSystemHash);
    // Stored counts: a picture past this size is refused rather than sized
    // from them.
    constexpr int64_t kMaxChunkedSide = 16384;
    if (chunked && (chunksX <= 0 || chunksY <= 0 || int64_t(width) * chunksX > kMaxChunkedSide || int64_t(height) * chunksY > kMaxChunkedSide))
        return nullptr;
    std::vector<ColorRGBA32> pixels;
    if (type == kGITextureTypeIrradiance || type == kGITextureTypeDirectionality)
    {
        // The chunks' outputs share their edge texels in the atlas.
        if (chunked)
        {
            // Neighbouring chunks overlap by one texel, so it is counted once: four chunks of
            // width 33 give 32 * 4 + 1 = 129, not 132. The whole terrain is then read as one
            // rectangle that starts at the main chunk's atlas offset.
            width = (width - 1) * chunksX + 1;
            height = (height - 1) * chunksY + 1;
        }
        pixels.resize(size_t(width) * height);
        Texture2D* atlas = GetSystemTexture(record->radiositySystemHash, type == kGITextureTypeIrradiance ? kDynamicIrradiance : kDynamicDirectional);
        if (!atlas || !atlas->GetPixels(record->atlasOffsetX, record->atlasOffsetY, width, height, 0, pixels.data()))
            return nullptr;
    }
    else if (chunked)
    {
        // The main chunk's index in the mapping's system list; the terrain's other chunks are
        // taken from the entries directly after it. The systems are read in that order, but each
        // one's cell comes from its own UV scale and offset.
        const int main = mapping->GetSystemIdFromInputSystemHash(inputSystemHash);
        const dynamic_array<EnlightenSystemInformation>& systems = mapping->GetSystems();
        const int chunkWidth = width, chunkHeight = height;
        width *= chunksX;
        height *= chunksY;
        pixels.resize(size_t(width) * height);
        std::vector<ColorRGBA32> chunk(size_t(chunkWidth) * chunkHeight);
        for (int64_t i = 0; i < int64_t(chunksX) * chunksY; ++i)
        {
            // The list may be shorter than the stored chunk counts promise, so the index is
            // checked before each use. The sum is 64-bit, as is the loop counter.
            if (main < 0 || main + i >= int64_t(systems.size()))
                return nullptr;
            const EnlightenSystemInformation& system = systems[size_t(main + i)];
            // Every chunk must have the main chunk's size: its texels are
            // copied into a cell of that size.
            int w = 0, h = 0;
            if (!GetRuntimeTextureSize(system.inputSystemHash, type, w, h) || w != chunkWidth || h != chunkHeight ||
                !GetRuntimeTextureData(system.inputSystemHash, type, chunk.data(), int(chunk.size())))
                return nullptr;
            const EnlightenRendererInformation* first = mapping->GetRenderersBegin(int(main + i));
            Vector4f st;
            if (!first || mapping->GetRenderersSize(int(main + i)) == 0 ||
                !mapping->GetTerrainChunkUVST(st, first->renderer.GetInstanceID(), system.inputSystemHash))
                return nullptr;
            // The offset divided by the scale is the chunk's position in the grid: scale 0.25 and
            // offset 0.5 give column 2. Adding 0.5 before the floor rounds to the nearest cell, so
            // a quotient of 1.9999 still gives 2 and not 1.
            const int column = int(std::floor(st.z / st.x + 0.5f)), row = int(std::floor(st.w / st.y + 0.5f));
            if (column < 0 || column >= chunksX || row < 0 || row >= chunksY)
                return nullptr;
            // The chunk is packed while the target rows span the whole terrain. With 32 x 32
            // chunks, four across, the target is 128 wide, and the chunk at column 2, row 1 starts
            // at pixel 32 * 128 + 64 = 4160.
            for (int y = 0; y < chunkHeight; ++y)
                std::copy(chunk.begin() + size_t(y) * chunkWidth, chunk.begin() + size_t(y + 1) * chunkWidth,
                          pixels.begin() + (size_t(row) * chunkHeight + y) * width + size_t(column) * chunkWidth);
        }
    }
    else
    {
        pixels.resize(size_t(width) * height);
        if (!GetRuntimeTextureData(inputSystemHash, type, pixels.data(), int(pixels.size())))
            return nullptr;
    }
    bool rgbm = type == kGITextureTypeEmissive || type == kGITextureTypeIrradiance;
    Texture2D* texture = BuildSystemTexture(width, height, kTexFormatRGBA32, rgbm ? kTexUsageRGBM : kTexUsageDefault,
                                            Format("Vezod GI textype:%d (%dx%d)", type, width, height));
    if (!texture)
        return nullptr;
    if (!rgbm)
        texture->SetStoredColorSpace(kTexColorSpaceSRGB);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->UpdateImageDataDontTouchMipmap();
    if (type == kGITextureTypeCharting || type == kGITextureTypeAlbedo || type == kGITextureTypeEmissive || type == kGITextureTypeSystemLitPoints)
        texture->SetFilterMode(kTexFilterNearest);
    return texture;
}

// -1 means that the system has no loaded points data and 0 that it has none to show.
// GetLitPointsTextureSize refuses both, as it asks for at least one.
int EnlightenRuntimeManager::GetNumLitDusterPoints(const Hash128& inputSystemHash) const
{
    const SystemCoreData* data = m_DataStore.GetSystemData(GetSystemHash(Hash128ToGuid(inputSystemHash)));
    if (!data || !data->inputWorkspace)
        return -1;
    return int(data->inputWorkspace->points.size());
}

// Joins the fixed points from the loaded data with the direct light the solver holds for them. The
// call waits for the command thread, so it can stall the caller while a solve is running. Points
// are appended, and the caller's array is not cleared first.
bool EnlightenRuntimeManager::GetLitDusterPoints(const Hash128& inputSystemHash, dynamic_array<EnlightenDebugPoint>& points) const
{
    Geo::GeoGuid guid = Hash128ToGuid(inputSystemHash);
    const SystemCoreData* data = m_DataStore.GetSystemData(GetSystemHash(guid));
    if (!data || !data->inputWorkspace || !m_UpdateManager)
        return false;
    // The copy is made on the command thread, between solves.
    Enlighten::InputLightingBuffer lighting;
    HLRTManager* kit = m_UpdateManager;
    // The lambda writes to a local by reference, which is only valid because FlushCommands below
    // waits for it to run. The system is looked up inside the command, since one queued earlier
    // may already have removed it; the copy then stays empty and the points read as unlit.
    kit->EnqueueFunction([kit, guid, &lighting] {
        if (const Enlighten::CpuSystem* system = kit->FindSystem(guid))
            if (const Enlighten::InputLightingBuffer* buffer = system->GetInputLightingBuffer())
                lighting = *buffer;
    });
    kit->FlushCommands();
    for (const Enlighten::InputPoint& p : data->inputWorkspace->points)
    {
        EnlightenDebugPoint point = {};
        // The low 24 bits hold the cluster and bit 24 is set in every point, so cluster 5 gives
        // 0x01000005 and cluster 0 still gives a non-zero ID.
        point.id = (uint32_t(p.cluster) & 0x00FFFFFFu) | 0x01000000u;
        for (int k = 0; k < 3; ++k)
        {
            size_t at = size_t(p.cluster) * 3 + k;
            // The light is stored as three floats per cluster, so cluster 5 reads entries 15 to
            // 17. A negative cluster, or one past the end of the buffer, gives 0 instead of an
            // outside read.
            point.lit[k] = p.cluster >= 0 && at < lighting.m_Direct.size() ? lighting.m_Direct[at] : 0.0f;
            point.position[k] = p.position[k];
            point.normal[k] = p.normal[k];
        }
        point.lit[3] = 1.0f;
        points.push_back(point);
    }
    return true;
}

// Built on first use and then kept for the manager's lifetime, so every light is converted with
// the same table. Entries 0 and 1 are set to zero rather than sampled. From entry 2 on, the sample
// position is squared before it goes to the engine's own attenuation function, which keeps GI
// falloff in line with the Light class.
const Enlighten::InputLightFalloffTable* EnlightenRuntimeManager::GetFalloffTable()
{
    if (!m_FalloffTable)
    {
        m_FalloffTable.reset(new Enlighten::InputLightFalloffTable());
        m_FalloffTable->m_Table[0] = 0.0f;
        m_FalloffTable->m_Table[1] = 0.0f;
        for (int i = 2; i <= 14; ++i)
        {
            float s = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
            m_FalloffTable->m_Table[i] = Light::AttenuateNormalized(s * s);
        }
    }
    return m_FalloffTable.get();
}

// The solver must hold no address into these textures when this runs. Clear sees to that by
// removing the systems and stopping the command thread first.
void EnlightenRuntimeManager::FreeAllocatedAtlases()
{
    for (auto& entry : m_Atlases)
    {
        entry.second->ReleaseTextures();
        entry.second->~DynamicOutputTextures();
        VEZOD_FREE(kMemGI, entry.second);
    }
    m_Atlases.clear();
}

// ---------------------------------------------------------------------------
// Life

EnlightenRuntimeManager::EnlightenRuntimeManager(int processorCount) : m_ProcessorCount(processorCount)
{
    // Start values only: Prepare and SetWorkerProperties call FillWorkerProperties before they
    // send the properties, so these are not what the solver gets.
    m_WorkerProperties = Enlighten::UpdateManagerWorkerProperties{1, 1.0f, 0.9f, 0.75f, 1.0f, 0.0625f, 1.0f, {false, false, true, true, true, false}};
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes may still point at the coefficient array, a member of this object. They are
    // detached first, and only when the pointer is ours, so that another source of coefficients is
    // left in place.
    if (LightProbes* probes = CurrentLightProbes())
        if (probes->GetRealtimeCoefficients() == &m_PendingCoefficients)
            probes->SetRealtimeCoefficients(nullptr);
    Clear();
    if (m_UpdateManager)
    {
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_EnvironmentData)
        VEZOD_FREE(kMemGI, m_EnvironmentData);
    m_EnvironmentData = nullptr;
    m_EnvironmentDataSize = 0;
    ReleaseAlbedoScratch();
}

// Order matters: the kit's allocator is installed before the manager is constructed, and the
// manager exists before it is published through SetIEnlighten and the player loop. The argument
// points to an int with the processor count; null means one processor.
void EnlightenRuntimeManager::InitializeClass(void* processorCount)
{
    gGeoAllocator = new (VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(Geo::AnsiAllocator), 16)) Geo::AnsiAllocator();
    Geo::SetMemoryAllocator(gGeoAllocator);
    void* block = VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(EnlightenRuntimeManager), 16);
    gRuntimeManagerPtr = new (block) EnlightenRuntimeManager(processorCount ? *static_cast<int*>(processorCount) : 1);
    SetIEnlighten(gRuntimeManagerPtr);
    GlobalCallbacks::Get().beforeCleanupAllObjects.Register(&EnlightenRuntimeManager::CleanupClass);
    gPlayerLoopCallbacks.UpdateEnlightenRuntimeManager = &UpdateEnlightenRuntimeManager;
    Geo::SetLogHandler(&LogFromKit);
    OverlayManager::Create();
    SetGIOverlayRenderer(&gOverlayRenderer);
}

// Undoes InitializeClass. The global pointers to the manager's services are cleared before it is
// destroyed, so nothing is called on a half-destroyed object, and the kit's allocator goes last,
// because the destructor still frees kit memory. A second call finds a null pointer and returns.
void EnlightenRuntimeManager::CleanupClass()
{
    if (!gRuntimeManagerPtr)
        return;
    if (GetGIOverlayRenderer() == &gOverlayRenderer)
        SetGIOverlayRenderer(nullptr);
    OverlayManager::Destroy();
    Geo::SetLogHandler(nullptr);
    SetIEnlighten(nullptr);
    gRuntimeManagerPtr->~EnlightenRuntimeManager();
    VEZOD_FREE(kMemGI, gRuntimeManagerPtr);
    gRuntimeManagerPtr = nullptr;
    Geo::SetMemoryAllocator(nullptr);
    if (gGeoAllocator)
    {
        gGeoAllocator->~AnsiAllocator();
        VEZOD_FREE(kMemGI, gGeoAllocator);
        gGeoAllocator = nullptr;
    }
}

EnlightenRuntimeManager* EnlightenRuntimeManager::Get() { return gRuntimeManagerPtr; }
bool EnlightenRuntimeManager::IsAvailable() { return gRuntimeManagerPtr != nullptr; }

void UpdateEnlightenRuntimeManager()
{
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get())
        manager->Update();
}

void EnlightenRuntimeManager::FlushCommands()
{
    if (m_UpdateManager)
        m_UpdateManager->FlushCommands();
}

// Removes every system and probe set together with their loaded data, then the atlases. The
// atlases may go only after the command thread has stopped, as a running solve writes into their
// pixels. The update manager itself is kept.
void EnlightenRuntimeManager::Clear()
{
    RemoveRuntimeSystemAndProbeState(true);
    // Stopping the command thread runs the queued removals and destroys the
    // removed objects, which gives their atlases back, without starting a solve.
    if (m_UpdateManager)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopWorking();
    }
    m_MaterialUpdates.clear();
    m_AlbedoUploads.clear();
    FreeAllocatedAtlases();
    ClearInputs();
}

// Forgets what the solver was sent without sending any removals. The raised version makes
// UpdateLights distrust its cached list and compare in full again, even when the scene's lights
// are the same as before.
void EnlightenRuntimeManager::ClearInputs()
{
    m_LightInputs.clear();
    ++m_LightInputsVersion;
    m_EnvironmentHash = Hash128();
}

void EnlightenRuntimeManager::ClearHashes()
{
    m_GuidToHash.clear();
    m_Systems.clear();
    m_ProbeSets.clear();
    m_LoadedSystems.clear();
    m_LoadedProbeSets.clear();
}

// Comparing with empty wanted sets puts everything loaded on the remove list. With removeData
// false the loaded data stays in the store, which lets Prepare add the same objects to a new
// update manager without reading files.
void EnlightenRuntimeManager::RemoveRuntimeSystemAndProbeState(bool removeData)
{
    RepairSystemState(SortedHashArray<Hash128>(), removeData);
    RepairProbeSetState(SortedHashArray<Hash128>(), removeData, PendingProbeSetMap());
}

// The share of processors given by the CPU usage setting, rounded down but at least one: 8
// processors at 25 percent give 2 threads, 4 at 10 percent give 0.4 and so 1. Without settings, 25
// percent is assumed.
int EnlightenRuntimeManager::ComputeThreadCount() const
{
    LightmapSettings* settings = Settings();
    int usage = settings ? settings->GetRuntimeCPUUsage() : 25;
    float f = std::min(1.0f, std::max(0.0f, usage / 100.0f));
    int n = int(float(m_ProcessorCount) * f);
    n = std::min(n, m_ProcessorCount);
    return n > 0 ? n : 1;
}

void EnlightenRuntimeManager::FillWorkerProperties()
{
    LightmapSettings* settings = Settings();
    float indirect = settings ? settings->GetGISettings().m_IndirectOutputScale : 1.0f;
    float bounce = settings ? settings->GetGISettings().m_BounceScale : 1.0f;
    float threshold = settings ? settings->GetGISettings().m_TemporalCoherenceThreshold : 1.0f;
    m_WorkerProperties = Enlighten::UpdateManagerWorkerProperties{1, indirect, bounce, 0.75f, threshold, 0.2f, 1.0f, {false, false, true, true, true, false}};
}

// Compares just the three values that FillWorkerProperties reads from the settings, with the same
// fallbacks. Another value taken from the settings has to be added in both places, or a change to
// it would go unnoticed until something else forces an update.
bool EnlightenRuntimeManager::WorkerPropertiesChanged() const
{
    LightmapSettings* settings = Settings();
    float indirect = settings ? settings->GetGISettings().m_IndirectOutputScale : 1.0f;
    float bounce = settings ? settings->GetGISettings().m_BounceScale : 1.0f;
    float threshold = settings ? settings->GetGISettings().m_TemporalCoherenceThreshold : 1.0f;
    // Exact comparison: NaN never equals, so it counts as changed.
    return !(indirect == m_WorkerProperties.m_IndirectOutputScale) || !(bounce == m_WorkerProperties.m_BounceScale) ||
           !(threshold == m_WorkerProperties.m_TemporalCoherenceThreshold);
}

void EnlightenRuntimeManager::SetWorkerProperties(bool force)
{
    if (!m_UpdateManager || (!force && !WorkerPropertiesChanged()))
        return;
    FillWorkerProperties();
    m_UpdateManager->EnqueueSetWorkerProperties(m_WorkerProperties);
    m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
}

// Builds a new update manager and fills it from the data already in memory. The old one is
// emptied, flushed and stopped before it is released. Lights and environment are forgotten,
// because the new manager knows none of them and the following Update has to send them all again.
void EnlightenRuntimeManager::Prepare()
{
    RemoveRuntimeSystemAndProbeState(false);
    if (m_UpdateManager)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopWorking();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    ClearInputs();
    m_WorkerThreadCount = ComputeThreadCount();
    HLRTThreadGroup* group = HLRTThreadGroup::Create(m_WorkerThreadCount);
    m_UpdateManager = HLRTManager::Create(MakeUpdateManagerProperties(&m_TextureAllocator, group));
    FillWorkerProperties();
    m_UpdateManager->EnqueueSetWorkerProperties(m_WorkerProperties);
    m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
    // The removal above emptied the loaded lists, so this comparison adds every system in the data
    // store, each with a fresh place in its atlas.
    RepairSystemState(m_DataStore.GetLoadedSystemHashes(), true);
    LightProbes* probes = CurrentLightProbes();
    RepairProbeSetState(m_DataStore.GetLoadedProbeSetHashes(), true, probes ? probes->GetPendingProbeSets() : PendingProbeSetMap());
}

// Creates the update manager on first demand. Until this or SyncRuntimeData has run there is none,
// and Update returns at once.
HLRTManager* EnlightenRuntimeManager::GetUpdateManager()
{
    if (!m_UpdateManager)
        Prepare();
    return m_UpdateManager;
}

// ---------------------------------------------------------------------------
// The frame

void EnlightenRuntimeManager::Update()
{
    if (!m_UpdateManager)
        return;
    // The thread group gets its size when it is created, so a changed CPU usage setting means
    // rebuilding the whole update manager.
    if (ComputeThreadCount() != m_WorkerThreadCount)
        Prepare();
    // Goes first because it fills m_AlbedoUploads, which is sent further down; materials redrawn
    // in this frame thus reach the solver before this frame's solve.
    UpdateMaterialsScheduled();
    UpdateEnvironmentLighting();
    UpdateLights();
    SetWorkerProperties(false);
    if (!m_AlbedoUploads.empty())
    {
        for (const Geo::GeoGuid& guid : m_AlbedoUploads)
            if (!ApplyAlbedoData(guid))
                ErrorString("Failed to issue albedo update.");
        // Raised once per frame with uploads, however many systems were in the set, and it changes
        // the hashes that GetRuntimeTextureHash gives for albedo and emission.
        ++m_AlbedoUpdateCount;
        m_AlbedoUploads.clear();
    }
    if (!m_SynchronousMode)
    {
        // The solve runs on the kit's threads across frames: this frame takes
        // what the last finished solve published, and a solve still running
        // goes on undisturbed.
        m_UpdateManager->Update();
        ++m_UpdateCount;
    }
    else
    {
        // The counters are the solver's while it runs: the solve an
        // asynchronous frame left running ends first.
        m_UpdateManager->FlushCommands();
        // Each system is given a counter of 1, and the loop below repeats until no counter is
        // above 0, so the frame ends with every system solved. With no systems it still runs the
        // kit once.
        for (auto& s : m_Systems)
            s.second->SetUpdateCounter(1);
        do
        {
            m_UpdateManager->Update();
            m_UpdateManager->FlushCommands();
            ++m_UpdateCount;
            bool pending = false;
            for (auto& s : m_Systems)
                pending = pending || s.second->GetUpdateCounter() > 0;
            if (!pending)
                break;
        } while (!m_Systems.empty());
    }
    // Uploads read the texels of finished solves only: the kit copies a
    // solve's output into the textures on this thread, in its Update, once
    // the solve has ended.
    bool uploaded = false;
    // Several systems share an atlas, so the flags are per texture and each flagged texture is
    // uploaded once. The flag is cleared even if the texture is no longer loaded, otherwise
    // IsConverged could wait for it later.
    for (auto& entry : m_Atlases)
        for (int d = 0; d < kDynamicTextureTypeCount; ++d)
        {
            if (!entry.second->uploadFlags[d])
                continue;
            entry.second->uploadFlags[d] = 0;
            uploaded = true;
            if (Texture2D* texture = entry.second->textures[d].GetIfLoaded())
                texture->Apply(false, false);
        }
    for (auto& p : m_ProbeSets)
        p.second->GetAndClearUpdated();
    if (uploaded)
        ++m_OutputUpdateCount;
    // Atlases that no system uses and no render mark holds are destroyed here, not where the last
    // system dies: a system's destructor only lowers the count and may run on the command thread.
    // The iterator is taken from erase, as the erased one is no longer valid.
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        DynamicOutputTextures* atlas = it->second;
        if (atlas->useCount.load() == 0 && atlas->renderMarkCount.load() == 0)
        {
            atlas->ReleaseTextures();
            atlas->~DynamicOutputTextures();
            VEZOD_FREE(kMemGI, atlas);
            it = m_Atlases.erase(it);
        }
        else
            ++it;
    }
}

// Converged means that no system's input lighting is still changing and that no finished texture
// waits for its upload. With no systems the answer is true at once.
bool EnlightenRuntimeManager::IsConverged() const
{
    for (const auto& entry : m_Systems)
    {
        const AtlasedSystem* system = entry.second;
        if (!system)
            continue;
        if (!system->IsLightingBufferStatic())
            return false;
        if (DynamicOutputTextures* atlas = system->GetAtlas())
            for (int d = 0; d < kDynamicTextureTypeCount; ++d)
                if (atlas->textures[d].GetIfLoaded() && atlas->uploadFlags[d])
                    return false;
    }
    return true;
}

// Turns on synchronous mode so that each Update completes a solve before the next test. The limit
// on updates ends the loop when lighting keeps changing, for example because something animates
// it, and the previous mode is restored in that case too.
void EnlightenRuntimeManager::UpdateUntilLightingHasConverged()
{
    bool saved = m_SynchronousMode;
    m_SynchronousMode = true;
    // Commands still queued (a full solve, a probe set added) change what
    // converged means, so they are applied before the first test.
    if (m_UpdateManager)
        m_UpdateManager->FlushCommands();
    int updates = 0;
    while (!IsConverged())
    {
        if (updates == kMaxConvergenceUpdates)
        {
            WarningString(Format("Realtime GI did not converge within %d updates.", kMaxConvergenceUpdates).c_str());
            break;
        }
        Update();
        ++updates;
    }
    m_SynchronousMode = saved;
}

// Baking changes the results of IsRealtimeGIAllowed and ShouldForceRealtimeGI, and with them which
// emission is drawn, so the images of all systems are scheduled again. Setting the same state
// twice costs nothing.
void EnlightenRuntimeManager::SetIsBakingLightmaps(bool baking)
{
    if (baking == m_Baking)
        return;
    m_Baking = baking;
    UpdateAllMaterials();
}

// All ones serves as a value no computed hash is expected to equal, so the next update sends the
// environment again. Zero would not do: it is the hash for having no environment, and a needed
// removal would be skipped.
void EnlightenRuntimeManager::ScheduleEnvironmentUpdate()
{
    for (int i = 0; i < 4; ++i)
        m_EnvironmentHash.hashData.u32[i] = 0xFFFFFFFFu;
}

// An unknown GUID gives the zero hash. Callers pass it straight to the data store and test the
// data pointer they get back instead of the hash.
Hash128 EnlightenRuntimeManager::GetSystemHash(const Geo::GeoGuid& guid) const
{
    auto it = m_GuidToHash.find(guid);
    return it == m_GuidToHash.end() ? Hash128() : it->second;
}

// Rewrites the emission texels in memory and schedules only the upload, with no drawing. The
// colour therefore lasts until the system's emission is next redrawn from its materials. The ::
// selects the free function rather than this method.
bool EnlightenRuntimeManager::FastUpdateEmissive(Renderer* renderer, ColorRGBAf& color)
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    const EnlightenRendererInformation* record = mapping ? mapping->GetRendererInformation(renderer ? renderer->GetInstanceID() : 0) : nullptr;
    if (!record || record->systemId < 0 || size_t(record->systemId) >= mapping->GetSystems().size())
        return false;
    const EnlightenSystemInformation& system = mapping->GetSystems()[size_t(record->systemId)];
    SystemCoreData* data = m_DataStore.GetSystemData(system.radiositySystemHash);
    if (!::FastUpdateEmissive(Hash128ToGuid(record->instanceHash), data, color))
        return false;
    m_AlbedoUploads.insert(Hash128ToGuid(system.inputSystemHash));
    return true;
}

// Requests are kept in a set by system, so many changed renderers of one system lead to one redraw
// in the next Update. A renderer that belongs to no system has the zero hash and gives false.
bool EnlightenRuntimeManager::ScheduleMaterialUpdate(int rendererInstanceID)
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    if (!mapping)
        return false;
    const Hash128 input = mapping->GetInputSystemHash(rendererInstanceID);
    if (input == Hash128())
        return false;
    m_MaterialUpdates.insert(Hash128ToGuid(input));
    return true;
}

bool EnlightenRuntimeManager::ScheduleTerrainMaterialUpdate(int terrainInstanceID, const Rectf& uv)
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    int mainSystem = -1, across = 0, down = 0;
    if (!mapping || !mapping->GetTerrainMainChunkSystemId(mainSystem, terrainInstanceID, &across, &down) || across <= 0 || down <= 0)
        return ScheduleMaterialUpdate(terrainInstanceID);
    const float cw = 1.0f / float(across), ch = 1.0f / float(down);
    // Converted toward zero, then brought into the grid: a rectangle wholly
    // outside [0, 1] gives an empty range.
    auto bound = [](float v, int limit) {
        // Written as a negated test so that NaN lands here as well. The limits are tested before
        // the conversion, because turning a float outside the int range into an int is undefined.
        if (!(v > 0.0f))
            return 0;
        return v >= float(limit) ? limit : std::min(int(v), limit);
    };
    const int x0 = bound(std::floor(uv.x / cw), across), x1 = bound(std::ceil((uv.x + uv.width) / cw), across);
    const int y0 = bound(std::floor(uv.y / ch), down), y1 = bound(std::ceil((uv.y + uv.height) / ch), down);
    const auto& systems = mapping->GetSystems();
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
        {
            // Chunks are stored row by row after the main one, so with 4 across, column 2 of row 1
            // is the main index plus 6. Entries past the end of the list are skipped, and the call
            // still returns true.
            const int64_t index = int64_t(mainSystem) + int64_t(j) * across + i;
            if (index >= 0 && size_t(index) < systems.size())
                m_MaterialUpdates.insert(Hash128ToGuid(systems[size_t(index)].inputSystemHash));
        }
    return true;
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_Systems)
        m_MaterialUpdates.insert(entry.first);
}

bool EnlightenRuntimeManager::IsRealtimeGIAllowed() const
{
    LightmapSettings* settings = Settings();
    return m_Baking || (settings ? settings->GetGISettings().m_EnableRealtimeLightmaps : GISettings().m_EnableRealtimeLightmaps);
}

// True while baking, or when baked lightmaps are off and realtime GI has to carry all lighting. It
// makes UpdateAlbedo include baked emission as well and widens the filter for lights.
bool EnlightenRuntimeManager::ShouldForceRealtimeGI() const
{
    LightmapSettings* settings = Settings();
    return m_Baking || !(settings ? settings->GetGISettings().m_EnableBakedLightmaps : GISettings().m_EnableBakedLightmaps);
}

// A system whose draw fails is reported nowhere here and is not tried again until something
// schedules it anew, since the set is cleared either way.
void EnlightenRuntimeManager::UpdateMaterialsScheduled()
{
    const bool allowed = IsRealtimeGIAllowed(), force = ShouldForceRealtimeGI();
    for (const Geo::GeoGuid& guid : m_MaterialUpdates)
        if (UpdateAlbedo(this, guid, allowed, force))
            m_AlbedoUploads.insert(guid);
    m_MaterialUpdates.clear();
}

// Draws at once instead of in the next Update, but the new images still reach the solver only when
// Update sends m_AlbedoUploads.
bool EnlightenRuntimeManager::UpdateMaterialsForSystem(const Geo::GeoGuid& guid)
{
    const bool ok = UpdateAlbedo(this, guid, IsRealtimeGIAllowed(), ShouldForceRealtimeGI());
    if (ok)
        m_AlbedoUploads.insert(guid);
    return ok;
}

bool EnlightenRuntimeManager::ApplyAlbedoData(const Geo::GeoGuid& guid)
{
    SystemCoreData* data = m_DataStore.GetSystemData(GetSystemHash(guid));
    if (!data || !m_UpdateManager)
        return false;
    // The record carries the addresses of the images in the data store, not copies of them, and it
    // travels through the command queue. This is one reason why the queue is flushed before a
    // system's data is removed.
    const Enlighten::SystemAlbedoData record = {0, data->GetAlbedoTextureData(), data->GetEmissiveTextureData(), kEmissiveTextureRange};
    m_UpdateManager->EnqueueSetObjectParameter(guid, &Enlighten::BaseSystem::SetAlbedoData, record);
    return true;
}

// The insert fails for a GUID already in the set, so each system is reported once and not at every
// redraw.
void EnlightenRuntimeManager::WarnAboutChartMask(const Geo::GeoGuid& guid, int maskWidth, int maskHeight, int imageWidth, int imageHeight)
{
    if (!m_WarnedChartMasks.insert(guid).second)
        return;
    WarningString(Format("GI: the chart mask of system %s is %d x %d, not the %d x %d of its albedo image; the system is dilated without it.",
                         guid.ToString().c_str(), maskWidth, maskHeight, imageWidth, imageHeight)
                      .c_str());
}

// ---------------------------------------------------------------------------
// Lights and environment

int EnlightenRuntimeManager::GetLightsTypeFilter() const
{
    if (ShouldForceRealtimeGI())
        return 7;
    return IsRealtimeGIAllowed() ? Light::kLightmappingRealtimeOnly : 0;
}

// Keeps the solver's lights equal to the scene's with little work when nothing changes: each
// light's fields are compared with those of the last check, and only changed lights are hashed
// again. When all match, the method returns before building any lists. A mere change in the order
// of lights costs new hashes, but the comparison by hash then finds no difference.
void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    ExtractLights(lights, GetLightsTypeFilter());
    // The cached list is only worth using if m_LightInputs has not been changed since it was
    // stored. ClearInputs raises the version, and the full comparison below then runs even for
    // identical lights.
    const bool inputsAsSeen = m_LightsSeenVersion == m_LightInputsVersion;
    bool unchanged = inputsAsSeen && lights.size() == m_LightsSeen.size();
    m_LightsChecked.resize_uninitialized(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
    {
        SeenLight& checked = m_LightsChecked[i];
        GetLightDigestFields(*lights[i], checked.fields);
        checked.light.lightInstanceID = lights[i]->GetInstanceID();
        // The same light in the same place with the same fields keeps its digest.
        const SeenLight* before = inputsAsSeen && i < m_LightsSeen.size() ? &m_LightsSeen[i] : nullptr;
        if (before && before->light.lightInstanceID == checked.light.lightInstanceID &&
            memcmp(&before->fields, &checked.fields, sizeof(checked.fields)) == 0)
            checked.light.hash = before->light.hash;
        else
        {
            checked.light.hash = ComputeHashForLight(checked.fields);
            unchanged = false;
        }
    }
    if (unchanged)
        return;
    SortedHashArray<LightData> current(kMemTempAlloc);
    for (const SeenLight& checked : m_LightsChecked)
        current.push_back(checked.light);
    JobArray<LightData, LightData> difference(kMemTempAlloc);
    if (CompareHashes(m_LightInputs, current, difference) != 0)
        UpdateLights(difference);
    // Without an update manager nothing was sent: the next check compares again.
    if (!m_UpdateManager)
        return;
    m_LightsSeen.swap(m_LightsChecked);
    // Stored after the difference was applied, because applying it raises the version. Taken
    // earlier, the value would never match and every frame would compare in full.
    m_LightsSeenVersion = m_LightInputsVersion;
}

// A light's GUID in the solver is the digest of its fields, so a changed light appears as a
// removal of the old digest and an addition of the new one. m_LightInputs is kept in step with
// what was sent, and the version is raised only when there is a difference.
void EnlightenRuntimeManager::UpdateLights(const JobArray<LightData, LightData>& difference)
{
    if (!m_UpdateManager)
        return;
    if (!difference.remove.empty() || !difference.add.empty())
        ++m_LightInputsVersion;
    for (const LightData& removed : difference.remove)
    {
        m_UpdateManager->EnqueueRemoveLight(Hash128ToGuid(removed.hash));
        m_LightInputs.remove(removed.hash);
    }
    for (const LightData& added : difference.add)
    {
        m_LightInputs.push_back(added);
        Light* light = GetLightFromInstanceId(added.lightInstanceID);
        if (!light)
            continue;
        Enlighten::InputLight record = MakeEmptyInputLight();
        // A light that cannot be converted stays recorded and is not tried
        // again until its digest changes.
        if (ConvertToDynamicLight(*light, record, GetFalloffTable()))
            m_UpdateManager->EnqueueUpdateLight(Hash128ToGuid(added.hash), record, true, false, 0, 1);
    }
}

// The zero hash stands for no environment light in the solver, and UpdateEnvironmentLighting
// answers it by removing the environment.
Hash128 EnlightenRuntimeManager::ComputeHashForEnvironmentLighting() const
{
    LightmapSettings* settings = Settings();
    const GISettings gi = settings ? settings->GetGISettings() : GISettings();
    if ((gi.m_EnvironmentLightingMode == 0 && gi.m_EnableRealtimeLightmaps) || ShouldForceRealtimeGI())
        return ComputeEnvironmentLightingHash();
    return Hash128();
}

// Regenerates and sends the environment only when its hash differs from the last one handled. The
// environment is removed both when the hash is zero and when generating the data fails, so no old
// light lingers, and a full solve is requested in either case.
void EnlightenRuntimeManager::UpdateEnvironmentLighting()
{
    if (!m_UpdateManager)
        return;
    const Hash128 hash = ComputeHashForEnvironmentLighting();
    if (hash == m_EnvironmentHash)
        return;
    if (hash != Hash128())
    {
        // The buffer is kept between updates and replaced only when the resolution asks for
        // another size. After a failed allocation the stored size is 0, so the next change of the
        // environment tries again.
        const size_t bytes = size_t(m_EnvironmentResolution) * m_EnvironmentResolution * 96;
        if (m_EnvironmentDataSize != bytes)
        {
            if (m_EnvironmentData)
                VEZOD_FREE(kMemGI, m_EnvironmentData);
            m_EnvironmentData = static_cast<float*>(VEZOD_MALLOC_ALIGNED(kMemGI, bytes, 16));
            m_EnvironmentDataSize = m_EnvironmentData ? bytes : 0;
        }
        if (GenerateEnvironmentData(m_EnvironmentResolution, m_EnvironmentData))
            m_UpdateManager->EnqueueUpdateEmissiveEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentData);
        else
            m_UpdateManager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
    }
    else
        m_UpdateManager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
    m_UpdateManager->EnqueueSetDoFullSolveNextFrame();
    // Stored even if generating the data failed, so a failing environment is not attempted every
    // frame but only after its hash changes.
    m_EnvironmentHash = hash;
}

// ---------------------------------------------------------------------------
// Synchronisation

void EnlightenRuntimeManager::SyncRuntimeData(int sceneHandle)
{
    // The data lies in a GI folder beside the scene, under the scene's name:
    // Assets/Levels/Town.scene leads to Assets/Levels/GI/Town. An unknown scene handle changes
    // nothing.
    SceneManager* scenes = GetSceneManagerPtr();
    VezodScene* scene = scenes ? scenes->GetScene(sceneHandle) : nullptr;
    if (!scene)
        return;
    const std::string& path = scene->GetPath();
    std::string folder = AppendPathName(AppendPathName(DeleteLastPathNameComponent(path), "GI"), DeletePathNameExtension(GetLastPathNameComponent(path)));
    static_cast<IEnlighten*>(this)->SyncRuntimeData(folder);
}

// Brings the loaded data, the solver and the probe coefficients in line with the current scene
// mapping. New data is loaded first and appended to the store, then what is no longer wanted is
// purged, and finally the repairs tell the solver. The coefficient array must have its final size
// before probe sets are added, because they take addresses into it.
void EnlightenRuntimeManager::SyncRuntimeData(const std::string& folder)
{
    LightProbes* probes = CurrentLightProbes();
    SortedHashArray<Hash128> wantedSystems(kMemTempAlloc);
    if (const EnlightenSceneMapping* mapping = SceneMapping())
    {
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        mapping->GetRadiositySystemHashes(hashes);
        for (const Hash128& h : hashes)
            wantedSystems.push_back(h);
    }
    SortedHashArray<Hash128> wantedProbeSets(kMemTempAlloc);
    if (probes)
    {
        for (const ProbeSetIndex& set : probes->GetLightProbeData().m_ProbeSets)
            wantedProbeSets.push_back(set.m_Hash);
        probes->ApplyFromSceneLoad();
    }
    LoadSystemsData(folder, wantedSystems);
    LoadProbeSetsData(folder, wantedProbeSets);
    int count = probes ? probes->GetNumProbes() : 0;
    // The same number of probes is not enough to keep the array: another collection of probe sets
    // may divide it differently, so the combined hash of the sets is compared as well.
    if (size_t(count) != m_PendingCoefficients.size() || wantedProbeSets.GetCombinedHash() != m_DataStore.GetLoadedProbeSetHashes().GetCombinedHash())
        ReallocatePendingCoefficients(count);
    m_DataStore.AppendPending();
    FlushCommands();
    m_DataStore.PurgeSystems(wantedSystems);
    m_DataStore.PurgeProbeSets(wantedProbeSets);
    if (!m_UpdateManager)
        Prepare();
    // Compares with what is in the store, not with the wanted list, so a system whose files failed
    // to load is simply not added.
    RepairSystemState(m_DataStore.GetLoadedSystemHashes(), true);
    RepairProbeSetState(m_DataStore.GetLoadedProbeSetHashes(), true, probes ? probes->GetPendingProbeSets() : PendingProbeSetMap());
    // The probes get the array only when its length matches their own count, so an index of a
    // probe is also valid in the array.
    if (probes && size_t(probes->GetNumProbes()) == m_PendingCoefficients.size())
        probes->SetRealtimeCoefficients(&m_PendingCoefficients);
    ScheduleEnvironmentUpdate();
    PatchLightmapsOnLightmapSettings();
}

void EnlightenRuntimeManager::LoadSystemsData(const std::string& folder, const SortedHashArray<Hash128>& wanted)
{
    wanted.sort();
    for (const Hash128& hash : wanted)
    {
        if (m_DataStore.GetSystemData(hash))
            continue;
        // Each result goes into its own variable so that all four parts are attempted; calls
        // joined by && would stop at the first failure. A single message then covers the system.
        bool a = m_DataStore.AddInputWorkspace(folder, hash);
        bool b = m_DataStore.AddVisibilityData(folder, hash);
        bool c = m_DataStore.AddRadiosityData(folder, hash);
        bool d = m_DataStore.AddAlbedoData(folder, hash);
        if (!(a && b && c && d))
            ErrorString(Format("Failed loading system data for hash: 0x%s", Hash128ToString(hash).c_str()).c_str());
    }
}

void EnlightenRuntimeManager::LoadProbeSetsData(const std::string& folder, const SortedHashArray<Hash128>& wanted)
{
    wanted.sort();
    for (const Hash128& hash : wanted)
        if (!m_DataStore.GetProbeSetData(hash))
            m_DataStore.AddProbeSetData(folder, hash);
}

void EnlightenRuntimeManager::ReallocatePendingCoefficients(int count)
{
    // Probe sets in the solver write through addresses into this array: they
    // leave the solver before it moves, and the repair that follows adds them
    // again with addresses into the new array.
    if (!m_LoadedProbeSets.empty())
    {
        // A copy is needed, because IssueProbeSetUpdates removes entries from m_LoadedProbeSets
        // while it walks the list it is given.
        JobArray<Hash128, LoadedProbeSetData> jobs(kMemTempAlloc);
        for (const LoadedProbeSetData& loaded : m_LoadedProbeSets)
            jobs.remove.push_back(loaded);
        IssueProbeSetUpdates(jobs, PendingProbeSetMap());
    }
    // The removals above are only queued. Without this wait a running solve could still write to
    // the old array while it is being resized.
    FlushCommands();
    m_PendingCoefficients.resize_initialized(size_t(std::max(0, count)), SphericalHarmonicsL1());
    for (SphericalHarmonicsL1& sh : m_PendingCoefficients)
        sh.SetZero();
}

// An empty difference ends it at once. Otherwise the solver is told first and the data deleted
// after, never the other way round, since systems in the solver read that data directly.
void EnlightenRuntimeManager::RepairSystemState(const SortedHashArray<Hash128>& wanted, bool removeData)
{
    JobArray<Hash128, LoadedSystemData> jobs(kMemTempAlloc);
    if (CompareHashes(m_LoadedSystems, wanted, jobs) == 0)
        return;
    IssueSystemUpdates(jobs);
    if (removeData)
        for (const LoadedSystemData& removed : jobs.remove)
        {
            // The removal is only queued, so the data may be freed only once the command thread
            // has carried it out.
            FlushCommands();
            m_DataStore.RemoveSystemCoreData(removed.dataHash);
        }
}

void EnlightenRuntimeManager::RepairProbeSetState(const SortedHashArray<Hash128>& wanted, bool removeData, const PendingProbeSetMap& map)
{
    JobArray<Hash128, LoadedProbeSetData> jobs(kMemTempAlloc);
    if (CompareHashes(m_LoadedProbeSets, wanted, jobs) == 0)
        return;
    IssueProbeSetUpdates(jobs, map);
    if (removeData)
        for (const LoadedProbeSetData& removed : jobs.remove)
        {
            FlushCommands();
            m_DataStore.RemoveProbeSetData(removed.dataHash);
        }
}

// Removals go before additions on purpose. New data for the same system keeps its GUID but has
// another hash, so one GUID can be in both lists; added first, its new entries would be erased
// again by the removal.
void EnlightenRuntimeManager::IssueSystemUpdates(JobArray<Hash128, LoadedSystemData>& jobs)
{
    bool changed = false;
    for (const LoadedSystemData& removed : jobs.remove)
    {
        Geo::GeoGuid guid = GuidOf(removed.systemGuid);
        if (m_UpdateManager)
            m_UpdateManager->EnqueueRemoveSystem(guid, 0);
        m_GuidToHash.erase(guid);
        m_Systems.erase(guid);
        m_MaterialUpdates.erase(guid);
        m_AlbedoUploads.erase(guid);
        m_LoadedSystems.remove(removed.dataHash);
        changed = true;
    }
    for (const Hash128& key : jobs.add)
    {
        SystemCoreData* data = m_DataStore.GetSystemData(key);
        if (!data || !data->radiosityCore || !m_UpdateManager)
            continue;
        Geo::GeoGuid guid = data->radiosityCore->header.guid;
        // The atlas lookup knows the system by GUID before the system is added.
        m_GuidToHash[guid] = key;
        gAllocatingManager = this;
        Enlighten::CpuSystem* system = m_UpdateManager->AllocateSystem(data->radiosityCore, data->inputWorkspace, data->visibilityData, 1);
        gAllocatingManager = nullptr;
        if (!system)
        {
            m_GuidToHash.erase(guid);
            ErrorString("Error adding system: Failed to allocate system.");
            continue;
        }
        // The albedo records the system will be sent are read texel by texel
        // through its albedo workspace.
        system->SetAlbedoWorkspace(data->albedoWorkspace);
        if (!m_UpdateManager->EnqueueAddSystem(system))
        {
            // The failed system is taken back out by its GUID, and its hash entry is dropped. It
            // is not in m_LoadedSystems, so the next repair finds it missing and tries again.
            m_UpdateManager->EnqueueRemoveSystem(guid, 0);
            m_GuidToHash.erase(guid);
            ErrorString("Error adding system: Failed to add system to manager.");
            continue;
        }
        m_UpdateManager->EnqueueSetObjectParameter(guid, &Enlighten::BaseSystem::SetEmissiveEnvironment, m_EnvironmentGuid);
        m_LoadedSystems.push_back(LoadedSystemData{key, GuidToHash128(guid)});
        m_Systems.insert({guid, static_cast<AtlasedSystem*>(system)});
        // The solver has no albedo for the new system yet; this makes the next Update draw its
        // images and send them.
        m_MaterialUpdates.insert(guid);
        changed = true;
    }
    if (changed && m_UpdateManager)
        m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
}

// Works like IssueSystemUpdates, removals first. A set is listed as loaded only after it was
// added, so one that failed is tried again by the next repair.
void EnlightenRuntimeManager::IssueProbeSetUpdates(JobArray<Hash128, LoadedProbeSetData>& jobs, const PendingProbeSetMap& map)
{
    bool changed = false;
    for (const LoadedProbeSetData& removed : jobs.remove)
    {
        Geo::GeoGuid guid = GuidOf(removed.probeSetGuid);
        if (m_UpdateManager)
            m_UpdateManager->EnqueueRemoveProbeSet(guid, 0);
        m_GuidToHash.erase(guid);
        m_ProbeSets.erase(guid);
        m_LoadedProbeSets.remove(removed.dataHash);
        changed = true;
    }
    for (const Hash128& key : jobs.add)
    {
        const ProbeSetCoreData* data = m_DataStore.GetProbeSetData(key);
        if (!data || !data->probeSetCore || !m_UpdateManager)
            continue;
        if (AllocateAndEnqueProbeSet(key, *data, map))
        {
            m_LoadedProbeSets.push_back(LoadedProbeSetData{key, GuidToHash128(data->probeSetCore->header.guid)});
            changed = true;
        }
    }
    if (changed && m_UpdateManager)
        m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
}

bool EnlightenRuntimeManager::AllocateAndEnqueProbeSet(const Hash128& key, const ProbeSetCoreData& data, const PendingProbeSetMap& map)
{
    // The map gives the index of the set's first probe in the coefficient array. The end is
    // computed in 64 bits and must stay within it: in an array of 128, offset 96 with 32 probes
    // just fits, while offset 100 would end at 132 and is refused.
    int offset = LightProbes::GetPendingCoefficientsOffset(map, key);
    // A set without a slice of the coefficients (absent from the map, or one
    // that would run past the array) would write outside it.
    if (offset < 0 || int64_t(offset) + data.probeSetCore->numProbes > int64_t(m_PendingCoefficients.size()))
    {
        ErrorString(Format("Error adding probe set: no realtime coefficients for probe set 0x%s.", Hash128ToString(key).c_str()).c_str());
        return false;
    }
    float* output = m_PendingCoefficients[size_t(offset)].sh;
    Enlighten::BaseProbeSet* set = m_UpdateManager->AllocateProbeSet(data.probeSetCore, false, nullptr, 4, output);
    if (!set)
    {
        ErrorString("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (!m_UpdateManager->EnqueueAddProbeSet(set))
    {
        // The manager did not take the set, so it still belongs to this method and is released
        // here.
        set->Release();
        ErrorString("Error adding probe set: Failed to add probe set to manager.");
        return false;
    }
    Geo::GeoGuid guid = data.probeSetCore->header.guid;
    m_UpdateManager->EnqueueSetObjectParameter(guid, &Enlighten::BaseProbeSet::SetEmissiveEnvironment, m_EnvironmentGuid);
    // The maps are filled only once the set has been accepted, so the earlier failures have no
    // entries to undo.
    m_ProbeSets[guid] = set;
    m_GuidToHash[guid] = key;
    return true;
}

// Tells the lightmap settings which textures hold the GI output. It has to run after the systems
// were added, since adding them is what creates the atlas textures.
void EnlightenRuntimeManager::PatchLightmapsOnLightmapSettings()
{
    LightmapSettings* settings = Settings();
    if (!settings)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const auto& atlases = mapping.GetSystemAtlases();
    if (atlases.empty())
    {
        settings->SetDynamicGILightmapTextures(nullptr, 0);
        return;
    }
    dynamic_array<RealtimeLightmapIDData> entries(kMemTempAlloc);
    for (const EnlightenSystemAtlasInformation& atlas : atlases)
    {
        Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.GetSystems().size())
        {
            const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(atlas.firstSystemId)];
            for (int d = 0; d < 3; ++d)
                textures[d] = GetSystemTexture(system.radiositySystemHash, d);
            if (!textures[0])
                WarningString(Format("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(system.inputSystemHash).c_str(),
                                     Hash128ToString(system.radiositySystemHash).c_str())
                                  .c_str());
        }
        // An entry is pushed even when the atlas has no textures, with black fallbacks, so that
        // the position in the list stays equal to the atlas index.
        RealtimeLightmapIDData entry;
        entry.lightmap = LightmapSettings::GetTextureIDOrBlackFallback(textures[0]);
        entry.directionality = LightmapSettings::GetTextureIDOrBlackFallback(textures[1]);
        entry.normal = LightmapSettings::GetTextureIDOrBlackFallback(textures[2]);
        entries.push_back(entry);
    }
    settings->SetDynamicGILightmapTextures(entries.data(), entries.size());
}
