/*
 * Keeps the tables that tie renderers, systems, system atlases and terrain chunks of realtime GI
 * together, for several loaded scenes at once. The tables refer to each other by position, so
 * adding or removing a scene shifts the stored indices of the entries that moved. A scene range
 * records which run of systems a scene owns; Append adds one and Erase cuts it out again. Lookups
 * by renderer go through a sorted index map, which has to be rebuilt after each change of the
 * renderer table. Loaded data is checked before use and dropped as a whole when an index does not
 * fit.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

// ---------------------------------------------------------------------------
// Scene ranges

int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle)
{
    // The first match wins when a handle occurs twice. The -1 for an unknown handle can go
    // straight to EnlightenSceneMapping::Erase, which ignores it.
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    }
    return -1;
}

// The result points into the array's storage, so it must not be kept across an append or erase on
// the same array.
const SceneRange* FindSceneRange(const dynamic_array<SceneRange>& ranges, const VezodGUID& guid)
{
    for (const SceneRange& range : ranges)
    {
        if (range.sceneGUID == guid)
            return &range;
    }
    return nullptr;
}

void InitializeMainSceneRange(int sceneHandle, int count, dynamic_array<SceneRange>& ranges)
{
    // A zero count returns before the clear, so the old ranges stay. SetSceneHandle therefore
    // clears the list itself first.
    if (count == 0)
        return;
    ranges.clear();
    AppendSceneRange(sceneHandle, 0, count, ranges);
}

// Sets handle, start and size but not sceneGUID, so FindSceneRange can match the new entry by its
// GUID only after that field has been filled in elsewhere.
void AppendSceneRange(int sceneHandle, int startIndex, int count, dynamic_array<SceneRange>& ranges)
{
    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.startIndex = startIndex;
    range.size = count;
    ranges.push_back(range);
}

// ---------------------------------------------------------------------------
// Records

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    // One function serves reading and writing, so both directions keep the same order and names.
    // Moving or renaming a field changes the layout for data already stored.
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    // rendererIndex and rendererSize describe a run in the renderer table: index 4 with size 3
    // owns the entries 4, 5 and 6.
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    // The chunks of a terrain are consecutive systems, counted along X first: 3 by 2 chunks
    // starting at system 10 use the systems 10 to 15.
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

// ---------------------------------------------------------------------------
// The mapping

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemGI), m_Systems(kMemGI), m_SceneRanges(kMemGI), m_SystemAtlases(kMemGI), m_TerrainChunks(kMemGI),
      m_RendererIndexMap(kMemGI)
{
}

EnlightenSceneMapping& EnlightenSceneMapping::operator=(const EnlightenSceneMapping& other)
{
    // assign gets iterators into the source, so without this test an array would be overwritten
    // from its own elements.
    if (this == &other)
        return *this;
    m_Renderers.assign(other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.assign(other.m_Systems.begin(), other.m_Systems.end());
    m_SceneRanges.assign(other.m_SceneRanges.begin(), other.m_SceneRanges.end());
    m_SystemAtlases.assign(other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.assign(other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());
    // The index map holds positions and not pointers, so it stays valid in the copy and needs no
    // rebuild.
    m_RendererIndexMap.assign(other.m_RendererIndexMap.begin(), other.m_RendererIndexMap.end());
    return *this;
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndexMap.clear();
}

// Gives the start of the system's run; GetRenderersSize gives its length. A system without
// renderers still yields a pointer that must not be read, so callers have to check the size as
// well.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersBegin(int systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return nullptr;
    return m_Renderers.data() + m_Systems[systemIndex].rendererIndex;
}

unsigned int EnlightenSceneMapping::GetRenderersSize(int systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[systemIndex].rendererSize;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int rendererInstanceID) const
{
    // The search needs the map sorted by instance ID, as BuildRemapTables leaves it. lower_bound
    // stops at the first key that is not smaller, hence the equality test: with the keys 10, 20
    // and 30, a search for 25 lands on 30 and is rejected.
    const RendererIndexPair* found =
        std::lower_bound(m_RendererIndexMap.begin(), m_RendererIndexMap.end(), rendererInstanceID,
                         [](const RendererIndexPair& pair, int key) { return pair.first < key; });
    if (found == m_RendererIndexMap.end() || found->first != rendererInstanceID)
        return nullptr;
    return &m_Renderers[found->second];
}

// An unknown renderer gives a default Hash128, which a caller cannot tell from an entry that
// stores that same value.
Hash128 EnlightenSceneMapping::GetInstanceHash(int rendererInstanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(rendererInstanceID);
    return info != nullptr ? info->instanceHash : Hash128();
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystemOfRenderer(int rendererInstanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(rendererInstanceID);
    if (info == nullptr || info->systemId < 0 || static_cast<size_t>(info->systemId) >= m_Systems.size())
        return nullptr;
    return &m_Systems[info->systemId];
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(int rendererInstanceID) const
{
    const EnlightenSystemInformation* system = GetSystemOfRenderer(rendererInstanceID);
    return system != nullptr ? system->inputSystemHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetRadiosityHashForRenderer(const Object* renderer) const
{
    // A null renderer is looked up as instance ID 0 and not dereferenced; unless the map has an
    // entry for 0, the result is the default hash.
    const EnlightenSystemInformation* system = GetSystemOfRenderer(renderer != nullptr ? renderer->GetInstanceID() : 0);
    return system != nullptr ? system->radiositySystemHash : Hash128();
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    // Slot i belongs to system i, so equal hashes are repeated and the array's earlier contents
    // are replaced.
    hashes.resize_initialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        hashes[i] = m_Systems[i].radiositySystemHash;
}

// A linear search; when systems share an input hash, the one with the lowest index is returned.
int EnlightenSceneMapping::GetSystemIdFromInputSystemHash(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int>(i);
    }
    return -1;
}

bool EnlightenSceneMapping::RadiositySystemExists(const Hash128& radiositySystemHash) const
{
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        if (system.radiositySystemHash == radiositySystemHash)
            return true;
    }
    return false;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetEnlightenSystemForInputSystemHash(const Hash128& inputSystemHash) const
{
    int index = GetSystemIdFromInputSystemHash(inputSystemHash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    // Accepting null lets lookups be chained: an unknown input hash gives no system, and that
    // gives no atlas.
    if (system == nullptr || system->atlasIndex < 0 || static_cast<size_t>(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasForInputSystemHash(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(GetEnlightenSystemForInputSystemHash(inputSystemHash));
}

const EnlightenTerrainChunksInformation* EnlightenSceneMapping::FindTerrainChunks(int terrainInstanceID) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // The chunk record holds no terrain ID, so a terrain is recognised by the first renderer
        // of its first system. Without the size test an empty run would show the next system's
        // renderer or read past the table.
        const EnlightenRendererInformation* first = GetRenderersBegin(chunks.firstSystemId);
        if (first != nullptr && GetRenderersSize(chunks.firstSystemId) > 0 && first->renderer.GetInstanceID() == terrainInstanceID)
            return &chunks;
    }
    return nullptr;
}

// The outputs are written on success alone, and either count may be null when the caller does not
// need it.
bool EnlightenSceneMapping::GetTerrainMainChunkSystemId(int& systemIndex, int terrainInstanceID, int* numChunksInX, int* numChunksInY) const
{
    const EnlightenTerrainChunksInformation* chunks = FindTerrainChunks(terrainInstanceID);
    if (chunks == nullptr)
        return false;
    systemIndex = chunks->firstSystemId;
    if (numChunksInX != nullptr)
        *numChunksInX = chunks->numChunksInX;
    if (numChunksInY != nullptr)
        *numChunksInY = chunks->numChunksInY;
    return true;
}

Hash128 EnlightenSceneMapping::GetTerrainInstanceHash(int terrainInstanceID) const
{
    // The begin pointer needs no test here, since FindTerrainChunks accepts a record only if its
    // first system has a renderer. A terrain without a chunk record is looked up like an ordinary
    // renderer.
    if (const EnlightenTerrainChunksInformation* chunks = FindTerrainChunks(terrainInstanceID))
        return GetRenderersBegin(chunks->firstSystemId)->instanceHash;
    return GetInstanceHash(terrainInstanceID);
}

bool EnlightenSceneMapping::GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // Compares the hash of a terrain's first system alone; the hash of another chunk gives
        // false, while GetTerrainChunkUVST goes through all chunks.
        if (chunks.firstSystemId >= 0 && static_cast<size_t>(chunks.firstSystemId) < m_Systems.size() &&
            m_Systems[chunks.firstSystemId].inputSystemHash == inputSystemHash)
        {
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& st, int terrainInstanceID, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // The same match as in FindTerrainChunks, but the loop goes on after a miss, so a second
        // record for the same terrain is tried as well.
        const EnlightenRendererInformation* first = GetRenderersBegin(chunks.firstSystemId);
        if (first == nullptr || GetRenderersSize(chunks.firstSystemId) == 0 || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        // Both counts must be positive: two negative counts have a positive product.
        if (chunks.numChunksInX <= 0 || chunks.numChunksInY <= 0)
            continue;
        // The product is taken in 64 bits because two large int counts, such as 65536 by 65536,
        // overflow 32 bits.
        const int64_t count = static_cast<int64_t>(chunks.numChunksInX) * chunks.numChunksInY;
        for (int64_t j = 0; j < count; ++j)
        {
            // The counts may claim more systems than the table holds. As the index rises with j,
            // the rest of this terrain can be skipped at the first one outside.
            const int64_t system = chunks.firstSystemId + j;
            if (system >= static_cast<int64_t>(m_Systems.size()))
                break;
            if (m_Systems[system].inputSystemHash != inputSystemHash)
                continue;
            const float x = static_cast<float>(chunks.numChunksInX);
            const float y = static_cast<float>(chunks.numChunksInY);
            // Scale in x and y, offset in z and w. With 4 by 2 chunks, j = 6 is column 2 of row 1,
            // giving the scale 0.25, 0.5 and the offset 0.5, 0.5.
            st = Vector4f(1.0f / x, 1.0f / y, static_cast<float>(j % chunks.numChunksInX) / x, static_cast<float>(j / chunks.numChunksInX) / y);
            return true;
        }
    }
    return false;
}

// Has to run after each change to the order or number of renderers, since the map stores their
// positions.
void EnlightenSceneMapping::BuildRemapTables()
{
    m_RendererIndexMap.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndexMap[i] = RendererIndexPair(m_Renderers[i].renderer.GetInstanceID(), static_cast<unsigned int>(i));
    // The stable sort keeps equal IDs in table order, and unique keeps the first of them, so the
    // lowest position wins. The IDs 30, 10, 30 become the pairs (10,1), (30,0), (30,2), and then
    // (10,1), (30,0).
    std::stable_sort(m_RendererIndexMap.begin(), m_RendererIndexMap.end(),
                     [](const RendererIndexPair& a, const RendererIndexPair& b) { return a.first < b.first; });
    RendererIndexPair* last = std::unique(m_RendererIndexMap.begin(), m_RendererIndexMap.end(),
                                          [](const RendererIndexPair& a, const RendererIndexPair& b) { return a.first == b.first; });
    m_RendererIndexMap.resize_uninitialized(static_cast<size_t>(last - m_RendererIndexMap.begin()));
}

void EnlightenSceneMapping::SetSceneHandle(int sceneHandle)
{
    // Cleared here because InitializeMainSceneRange leaves the list alone for a count of zero. A
    // mapping without systems thus ends with no range, any other with one range over all its
    // systems.
    m_SceneRanges.clear();
    InitializeMainSceneRange(sceneHandle, static_cast<int>(m_Systems.size()), m_SceneRanges);
}

namespace
{
// Appends with at least a doubling of the capacity when the array must grow.
template<class T>
void AppendGrowingByDoubling(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    // Reserving just the needed size would reallocate on each append. With capacity 8 and size 6,
    // adding 4 items needs 10 and reserves 16, while adding 20 reserves the full 26.
    const size_t needed = to.size() + from.size();
    if (needed > to.capacity())
        to.reserve(std::max(needed, to.capacity() * 2));
    for (const T& item : from)
        to.push_back(item);
}
}  // namespace

void EnlightenSceneMapping::Append(int sceneHandle, const EnlightenSceneMapping& other)
{
    if (&other == this)
    {
        // Appending a mapping to itself reads arrays as they grow.
        EnlightenSceneMapping copy(other);
        // The copy is a different object, so the inner call takes the normal path and the
        // recursion ends after one level.
        Append(sceneHandle, copy);
        return;
    }
    // The sizes before growing are the offsets for the new entries, so they have to be read before
    // anything is appended. With 5 renderers, 2 systems and 1 atlas present, an incoming system
    // with rendererIndex 3 and atlasIndex 0 ends up with 8 and 1.
    const size_t renderers = m_Renderers.size();
    const size_t systems = m_Systems.size();
    const size_t atlases = m_SystemAtlases.size();
    const size_t terrains = m_TerrainChunks.size();
    // The other mapping's own ranges are not taken over: all its systems form one range under the
    // given handle. An empty mapping still adds a range of size 0, which Erase can remove.
    AppendSceneRange(sceneHandle, static_cast<int>(systems), static_cast<int>(other.m_Systems.size()), m_SceneRanges);
    AppendGrowingByDoubling(m_Renderers, other.m_Renderers);
    AppendGrowingByDoubling(m_Systems, other.m_Systems);
    AppendGrowingByDoubling(m_SystemAtlases, other.m_SystemAtlases);
    AppendGrowingByDoubling(m_TerrainChunks, other.m_TerrainChunks);
    // The loops start at the old sizes, so entries that were already there keep their indices.
    for (size_t i = renderers; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += static_cast<int>(systems);
    for (size_t i = systems; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += static_cast<unsigned int>(renderers);
        m_Systems[i].atlasIndex += static_cast<int>(atlases);
    }
    for (size_t i = atlases; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += static_cast<int>(systems);
    for (size_t i = terrains; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += static_cast<int>(systems);
    // When a renderer is in both mappings, its earlier entry stays the one that lookups find.
    BuildRemapTables();
}

RemapLightmapIndex EnlightenSceneMapping::Erase(int rangeIndex)
{
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SceneRanges.size())
        return RemapLightmapIndex();
    // Has to be read before the erase, which changes the number of ranges.
    const bool wasLast = static_cast<size_t>(rangeIndex) + 1 == m_SceneRanges.size();
    const SceneRange range = m_SceneRanges[rangeIndex];
    const int s0 = range.startIndex;
    const int n = range.size;
    const int s1 = s0 + n;
    // A range without systems (or one that no longer fits the systems) removes
    // only itself: its bounds would name systems of other scenes.
    if (n <= 0 || s0 < 0 || static_cast<size_t>(s1) > m_Systems.size())
    {
        m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
        return RemapLightmapIndex();
    }
    // The first and last system are enough to bound the removed runs, provided renderers and
    // atlases lie in the same order as the systems. These values must be read before the erases,
    // because lastSystem refers into m_Systems.
    const EnlightenSystemInformation& lastSystem = m_Systems[s1 - 1];
    const int r0 = static_cast<int>(m_Systems[s0].rendererIndex);
    const int r1 = static_cast<int>(lastSystem.rendererIndex + lastSystem.rendererSize);
    const int a0 = m_Systems[s0].atlasIndex;
    // The ends r1, a1 and s1 are exclusive. If the first system uses atlas 2 and the last one
    // atlas 4, a0 is 2 and a1 is 5, so three atlases go.
    const int a1 = lastSystem.atlasIndex + 1;
    // Systems whose renderers or atlases are out of order would make the removed
    // runs inverted; such a range is dropped without touching the arrays.
    if (r1 < r0 || static_cast<size_t>(r1) > m_Renderers.size() || a0 < 0 || a1 < a0 || static_cast<size_t>(a1) > m_SystemAtlases.size())
    {
        m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
        return RemapLightmapIndex();
    }

    m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r1);
    m_Systems.erase(m_Systems.begin() + s0, m_Systems.begin() + s1);
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    m_SystemAtlases.erase(m_SystemAtlases.begin() + a0, m_SystemAtlases.begin() + a1);

    // After the erase, position r0 holds the first renderer behind the gap. Its system moved down
    // by n, and so did those of the renderers after it; entries in front of the gap stay as they
    // are.
    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = s0; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= static_cast<unsigned int>(r1 - r0);
        m_Systems[i].atlasIndex -= a1 - a0;
    }
    // Relies on the ranges being ordered by start, which Append ensures by adding at the end. With
    // n = 3, a following range that started at 5 now starts at 2.
    for (size_t i = rangeIndex; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].startIndex -= n;
    for (size_t i = a0; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;

    // Ranges do not record terrain runs, so each record is judged by its first system: inside the
    // removed systems it is dropped, behind them it is shifted. Compacting in place works because
    // kept never exceeds i.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation chunks = m_TerrainChunks[i];
        if (chunks.firstSystemId >= s0 && chunks.firstSystemId < s1)
            continue;
        if (chunks.firstSystemId >= s1)
            chunks.firstSystemId -= n;
        m_TerrainChunks[kept++] = chunks;
    }
    m_TerrainChunks.resize_uninitialized(kept);

    // Positions have shifted, and a renderer that also had an entry in the removed scene must now
    // resolve to the one that is left.
    BuildRemapTables();
    // Behind the last range no atlas has moved, so there is nothing to remap.
    if (wasLast)
        return RemapLightmapIndex();
    // Passes the first old atlas index behind the gap and the negative shift: with a0 = 2 and a1 =
    // 5 this is (5, -3), as the old atlas 5 is now atlas 2.
    return RemapLightmapIndex(a1, -(a1 - a0));
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapSTInSystem(const LightmapBatchInfo* renderer, const EnlightenRendererInformation& info)
{
    const Vector4f& d = info.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->staticBatchIndex == 0)
        return d;
    const Vector4f& r = renderer->lightmapST;
    // A zero baked scale has no inverse; the in-system values are the best answer left.
    if (r.x == 0.0f || r.y == 0.0f)
        return d;
    // Undoes lightmapST before applying the in-system transform, so coordinates already scaled by
    // r still land where d puts the original ones. With d.x 0.5, d.z 0.25, r.x 0.25 and r.z 0.5,
    // the scale is 2 and the offset -0.75: the coordinate 0.4 is 0.6 after r and ends at 0.45, the
    // same as 0.4 * 0.5 + 0.25.
    return Vector4f(d.x / r.x, d.y / r.y, d.z - (r.z / r.x) * d.x, d.w - (r.w / r.y) * d.y);
}

// Covers the indices between the tables, but neither the chunk counts nor the order of the runs;
// GetTerrainChunkUVST and Erase test what they need of those themselves.
bool EnlightenSceneMapping::IsConsistent() const
{
    const int64_t renderers = static_cast<int64_t>(m_Renderers.size());
    const int64_t systems = static_cast<int64_t>(m_Systems.size());
    const int64_t atlases = static_cast<int64_t>(m_SystemAtlases.size());
    for (const EnlightenRendererInformation& renderer : m_Renderers)
    {
        if (renderer.systemId < 0 || renderer.systemId >= systems)
            return false;
    }
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        // Added in 64 bits, because in 32 unsigned bits 4294967295 plus 2 would wrap to 1 and
        // pass. An empty run may start right at the end of the table.
        if (static_cast<int64_t>(system.rendererIndex) + system.rendererSize > renderers)
            return false;
        if (system.atlasIndex < 0 || system.atlasIndex >= atlases)
            return false;
    }
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId < 0 || atlas.firstSystemId >= systems)
            return false;
    }
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || chunks.firstSystemId >= systems)
            return false;
    }
    return true;
}

template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    // The index map is not stored because it can be derived from the renderers. The scene ranges
    // are not stored either; SetSceneHandle creates one for a loaded mapping.
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    if (!transfer.IsReading())
        return;
    // The check has to wait until all four tables are read, as they refer to each other. A bad
    // index drops everything, since removing single entries would shift the positions the others
    // rely on.
    if (!IsConsistent())
    {
        ErrorString("The realtime GI scene mapping holds indices outside its tables; it is not used.");
        Clear();
    }
    // Also runs after Clear, where it leaves an empty map, so lookups by renderer then find
    // nothing.
    BuildRemapTables();
}

// The template body is in this source file, so each transfer type used from elsewhere needs its
// instantiation here; a missing one shows up as a link error.
template void EnlightenSceneMapping::Transfer(StreamedBinaryWrite<false>& transfer);
template void EnlightenSceneMapping::Transfer(StreamedBinaryWrite<true>& transfer);
template void EnlightenSceneMapping::Transfer(StreamedBinaryRead<false>& transfer);
template void EnlightenSceneMapping::Transfer(StreamedBinaryRead<true>& transfer);
template void EnlightenSceneMapping::Transfer(RemapPPtrTransfer& transfer);
template void EnlightenSceneMapping::Transfer(SafeBinaryRead& transfer);
template void EnlightenSceneMapping::Transfer(ProxyTransfer& transfer);
