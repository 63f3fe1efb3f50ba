// The realtime-GI scene mapping: which renderers and terrains of the loaded
// scenes belong to which precomputed realtime-GI system, where each renderer's
// lightmap UVs land inside its system's rectangle of a realtime lightmap atlas,
// and which run of systems each loaded scene contributed.
//
// The mapping is stored with the lightmap settings of a scene. Additive loads
// append a scene's mapping (every index offset); unloads erase its systems and
// shift the later indices down. Renderer lookups go through a table sorted by
// instance ID; hash lookups scan the systems.
//
// The indices come from a file: a read whose indices point outside the arrays
// is refused with one logged error and leaves an empty mapping, so that no
// lookup can run past an array. Main thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Objects/PPtr.h"

// A (first index, delta) pair: every lightmap index at or above first moves by
// delta. (-1, 0) changes nothing.
struct RemapLightmapIndex
{
    int first = -1;
    int delta = 0;

    RemapLightmapIndex() = default;
    RemapLightmapIndex(int inFirst, int inDelta) : first(inFirst), delta(inDelta) {}
    bool operator==(const RemapLightmapIndex& o) const { return first == o.first && delta == o.delta; }
};

// The run of entries (systems here, lightmaps in the lightmap settings) that one
// loaded scene contributed. The GUID is always zero in the player.
struct SceneRange
{
    VezodGUID sceneGUID;
    int sceneHandle = 0;
    int startIndex = 0;
    int size = 0;
};

// The index of the first range with that handle; -1 when none.
int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle);
// The first range with that GUID; null when none.
const SceneRange* FindSceneRange(const dynamic_array<SceneRange>& ranges, const VezodGUID& guid);
// With a non-zero count the ranges become exactly (zero GUID, handle, 0, count);
// with 0 they stay as they are.
void InitializeMainSceneRange(int sceneHandle, int count, dynamic_array<SceneRange>& ranges);
void AppendSceneRange(int sceneHandle, int startIndex, int count, dynamic_array<SceneRange>& ranges);

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    // Scale (x, y) and offset (z, w) of the renderer's lightmap UVs inside its
    // system's rectangle of the realtime atlas.
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    unsigned int rendererIndex = 0;
    unsigned int rendererSize = 0;
    // Also the dynamic lightmap index of the system's renderers.
    int atlasIndex = 0;
    int atlasOffsetX = 0;
    int atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    int atlasSize = 0;
    Hash128 atlasHash;
    int firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A terrain split into numChunksInX x numChunksInY consecutive systems from
// firstSystemId; chunk j sits at column j mod X, row j div X. The first renderer
// entry of the first chunk system names the terrain.
struct EnlightenTerrainChunksInformation
{
    int firstSystemId = 0;
    int numChunksInX = 0;
    int numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What the mapping asks of a renderer in a static batch: the batch index (0: not
// batched) and the baked lightmap scale and offset its combined mesh carries.
struct LightmapBatchInfo
{
    int staticBatchIndex = 0;
    Vector4f lightmapST = Vector4f(1, 1, 0, 0);
};

class EnlightenSceneMapping
{
public:
    typedef std::pair<int, unsigned int> RendererIndexPair;

    EnlightenSceneMapping();
    EnlightenSceneMapping(const EnlightenSceneMapping& other) = default;
    EnlightenSceneMapping& operator=(const EnlightenSceneMapping& other);

    // --- Lookups; what the table does not hold answers null, -1, false or the zero hash.
    const EnlightenRendererInformation* GetRenderersBegin(int systemIndex) const;
    unsigned int GetRenderersSize(int systemIndex) const;
    const EnlightenRendererInformation* GetRendererInformation(int rendererInstanceID) const;
    Hash128 GetInstanceHash(int rendererInstanceID) const;
    Hash128 GetInputSystemHash(int rendererInstanceID) const;
    Hash128 GetRadiosityHashForRenderer(const Object* renderer) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    int GetSystemIdFromInputSystemHash(const Hash128& inputSystemHash) const;
    bool RadiositySystemExists(const Hash128& radiositySystemHash) const;
    const EnlightenSystemInformation* GetEnlightenSystemForInputSystemHash(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasForInputSystemHash(const Hash128& inputSystemHash) const;
    int FindSceneIndex(int sceneHandle) const { return ::FindSceneIndex(m_SceneRanges, sceneHandle); }
    bool GetTerrainMainChunkSystemId(int& systemIndex, int terrainInstanceID, int* numChunksInX = nullptr, int* numChunksInY = nullptr) const;
    Hash128 GetTerrainInstanceHash(int terrainInstanceID) const;
    bool GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const;
    bool GetTerrainChunkUVST(Vector4f& st, int terrainInstanceID, const Hash128& inputSystemHash) const;

    // --- Changes
    // The renderer-index table from m_Renderers (stable by instance ID; of two
    // entries naming one renderer the lower index stays).
    void BuildRemapTables();
    // The ranges become one range of every system under the handle.
    void SetSceneHandle(int sceneHandle);
    // Appends another scene's mapping with every index offset, as one more range.
    void Append(int sceneHandle, const EnlightenSceneMapping& other);
    // Removes the systems of range k; answers how later dynamic lightmap
    // indices must move ((-1, 0) when k was the last range).
    RemapLightmapIndex Erase(int rangeIndex);
    // The renderer's dynamic lightmap scale/offset inside its system; for a
    // statically batched renderer, relative to the baked scale/offset that its
    // combined mesh already carries.
    static Vector4f GetDynamicLightmapSTInSystem(const LightmapBatchInfo* renderer, const EnlightenRendererInformation& info);
    // The same for a renderer object, asked through the installed renderer
    // services (without them, or for null, the in-system values).
    static Vector4f GetDynamicLightmapSTInSystem(const Object* renderer, const EnlightenRendererInformation& info);

    // False when some stored index points outside the arrays.
    bool IsConsistent() const;
    void Clear();

    dynamic_array<EnlightenRendererInformation>& GetRenderers() { return m_Renderers; }
    dynamic_array<EnlightenSystemInformation>& GetSystems() { return m_Systems; }
    dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }
    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    const dynamic_array<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<RendererIndexPair>& GetRendererIndexMap() const { return m_RendererIndexMap; }

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    const EnlightenSystemInformation* GetSystemOfRenderer(int rendererInstanceID) const;
    // The first chunks entry whose first system's first renderer names the terrain.
    const EnlightenTerrainChunksInformation* FindTerrainChunks(int terrainInstanceID) const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // Sorted by instance ID, one pair per renderer entry.
    dynamic_array<RendererIndexPair> m_RendererIndexMap;
};
