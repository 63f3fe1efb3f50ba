/*
 * Keeps the winds of all registered assets and the local winds of single trees, and turns them
 * into shader values. Once per frame the player loop hook calls Update, which retargets and
 * advances the winds that GetWind marked as used since the previous update, then clears the marks.
 * Consumers call TickWind or GetWind in between, which may create or free the consumer's local
 * wind, and pass the result to FillWindProperties. Initialization creates the local wind pool
 * before the manager, and teardown runs the other way round. The block functions write by fixed
 * position, so the layout made by PrepareWindProperties and the one checked by HoldsWindLayout
 * have to agree.
 */
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Terrain/Wind/WindZone.h"

MemoryPool* SpeedTreeLocalWind::s_PoolAllocator = nullptr;

namespace
{
SpeedTreeWindManager* s_Manager = nullptr;

// The wind properties, interned once; the 15 vectors in the order of the wind's shader table.
struct WindPropertyNames
{
    WindPropertyNames()
    {
        static const char* const kVectors[SpeedTreeWind::kShaderRows] = {
            "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
            "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple",
            "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble",
            "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"};
        enabled.Init("_WindEnabled");
        for (int i = 0; i < SpeedTreeWind::kShaderRows; ++i)
            vectors[i].Init(kVectors[i]);
        animation.Init("_ST_WindAnimation");
    }
    Rizuzev::FastPropertyName enabled;
    Rizuzev::FastPropertyName vectors[SpeedTreeWind::kShaderRows];
    Rizuzev::FastPropertyName animation;
};
// Built during static initialisation; the block functions compare and add properties by these
// interned names, not by text.
const WindPropertyNames s_Names;

// The rows a billboard block holds: the wind vector, the global sway and the adherences.
const int kBillboardRows[3] = {0, 1, 6};

// Where the consumer's ten accumulated times go in the full block's 15 rows:
// (row, component) for each time in turn.
const int kTimeSlots[SpeedTreeWind::kOscillationChannels][2] = {{1, 0}, {2, 0}, {2, 2}, {8, 0}, {9, 0}, {10, 2}, {11, 0}, {12, 0}, {13, 2}, {14, 0}};

// Either object may be absent early or late in the run, and the frame is then skipped.
void WindUpdateHook()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (s_Manager != nullptr && time != nullptr)
        s_Manager->Update(static_cast<float>(time->GetCurTime()));
}

bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// NaN counts as different from everything, itself included, so a cache time of NaN forces the
// first computation.
bool TimesDiffer(float a, float b)
{
    return a != b || std::isnan(a) || std::isnan(b);
}

// Whether the block holds exactly the layout the filler writes by position.
bool HoldsWindLayout(const MaterialPropertyBlock& block, bool billboard)
{
    // A billboard block has 4 properties over 13 floats; a full block has 16 properties, the
    // enable flag and 15 vectors.
    const size_t properties = billboard ? 4 : 1 + SpeedTreeWind::kShaderRows;
    const size_t floats = billboard ? SpeedTreeWindManager::kBillboardBlockFloats : SpeedTreeWindManager::kFullBlockFloats;
    if (block.GetPropertyCount() != properties || block.GetBufferSize() != floats)
        return false;
    const MaterialPropertyBlock::Property* p = block.GetPropertiesBegin();
    if (p[0].m_NameID != s_Names.enabled.index || p[0].m_Rows != 1 || p[0].m_Cols != 1 || p[0].m_ValueOffset != 0)
        return false;
    for (size_t i = 1; i < properties; ++i)
    {
        const int row = billboard ? kBillboardRows[i - 1] : static_cast<int>(i - 1);
        // Vectors follow the single enable float without gaps. In a billboard block, property 3
        // must be row 6 at offset 1 + 4 * 2 = 9.
        if (p[i].m_NameID != s_Names.vectors[row].index || p[i].m_Cols != 4 || p[i].m_ValueOffset != 1 + 4 * (i - 1))
            return false;
    }
    return true;
}
}  // namespace

// Both objects are built by placement new in labelled memory, so teardown has to call their
// destructors by hand and free them under the same labels.
void InitializeSpeedTreeWindManager(void*)
{
    // Blocks keep the 16-byte alignment of the first one.
    const int blockSize = static_cast<int>((sizeof(SpeedTreeLocalWind) + 15) & ~static_cast<size_t>(15));
    // The pool must exist before a tree can ask for a local wind. Its block size is rounded up to
    // 16: a size of 500 would become (500 + 15) with the low four bits cleared, which is 512.
    void* poolMemory = malloc_internal(sizeof(MemoryPool), 16, kMemPoolAlloc, kAllocateOptionNone, "SpeedTreeLocalWind", 0);
    SpeedTreeLocalWind::s_PoolAllocator =
        new (poolMemory) MemoryPool(true, "SpeedTreeLocalWind", blockSize, blockSize * SpeedTreeLocalWind::s_PoolSize, kMemTerrain);
    void* managerMemory = malloc_internal(sizeof(SpeedTreeWindManager), 16, kMemTerrain, kAllocateOptionNone, "SpeedTreeWindManager", 0);
    s_Manager = new (managerMemory) SpeedTreeWindManager();
}

void DestroySpeedTreeWindManager(void*)
{
    // The manager goes first because its list points into the pool. Clearing the pointer lets
    // assets destroyed later see that no manager is left.
    if (s_Manager != nullptr)
    {
        s_Manager->~SpeedTreeWindManager();
        free_alloc_internal(s_Manager, kMemTerrain);
        s_Manager = nullptr;
    }
    if (SpeedTreeLocalWind::s_PoolAllocator != nullptr)
    {
        // Frees whatever local winds are still out.
        SpeedTreeLocalWind::s_PoolAllocator->~MemoryPool();
        free_alloc_internal(SpeedTreeLocalWind::s_PoolAllocator, kMemPoolAlloc);
        SpeedTreeLocalWind::s_PoolAllocator = nullptr;
    }
}

static RegisterRuntimeInitializeAndCleanup s_SpeedTreeWindManagerRegistration(InitializeSpeedTreeWindManager, DestroySpeedTreeWindManager, 0);

SpeedTreeWindManager* SpeedTreeWindManager::GetInstance()
{
    return s_Manager;
}

// The cached time starts as NaN, so the first request sums the zones even though the current time
// is 0.
SpeedTreeWindManager::SpeedTreeWindManager()
    : m_GlobalWinds(kMemTerrain),
      m_LocalWinds(kMemTerrain),
      m_CachedGlobalWindVector(0.0f, 0.0f, 0.0f),
      m_CachedTime(std::numeric_limits<float>::quiet_NaN()),
      m_CurrentTime(0.0f)
{
    gPlayerLoopCallbacks.WindUpdate = &WindUpdateHook;
}

// The hook is removed only if it is still this one, so another installed later is left in place.
// The lists release just their own storage; local winds still listed remain in the pool.
SpeedTreeWindManager::~SpeedTreeWindManager()
{
    if (gPlayerLoopCallbacks.WindUpdate == &WindUpdateHook)
        gPlayerLoopCallbacks.WindUpdate = nullptr;
    m_GlobalWinds.clear_dealloc();
    m_LocalWinds.clear_dealloc();
}

// Linear search by address, not by content. The result points into the array and goes stale once
// an entry is added or erased.
SpeedTreeWindManager::GlobalWind* SpeedTreeWindManager::FindGlobal(const SpeedTreeWind& wind)
{
    for (GlobalWind& entry : m_GlobalWinds)
        if (entry.wind == &wind)
            return &entry;
    return nullptr;
}

void SpeedTreeWindManager::RegisterGlobalWind(SpeedTreeWind& wind)
{
    if (FindGlobal(wind) != nullptr)
        return;
    // Puts the new wind on the manager's clock before its first Update.
    wind.Advance(false, m_CurrentTime);
    // Capacity doubles from one: 1, 2, 4, 8, so loading many assets does not reallocate for each.
    if (m_GlobalWinds.size() == m_GlobalWinds.capacity())
        m_GlobalWinds.reserve(m_GlobalWinds.capacity() == 0 ? 1 : m_GlobalWinds.capacity() * 2);
    m_GlobalWinds.push_back(GlobalWind{&wind, false});
}

void SpeedTreeWindManager::UnregisterGlobalWind(SpeedTreeWind& wind)
{
    for (GlobalWind* entry = m_GlobalWinds.begin(); entry != m_GlobalWinds.end(); ++entry)
    {
        if (entry->wind == &wind)
        {
            // Erasing shifts the entries and spoils the iterator, hence the immediate return; one
            // match is enough because registration refuses duplicates.
            m_GlobalWinds.erase(entry);
            return;
        }
    }
}

Vector3f SpeedTreeWindManager::GetCachedGlobalWindVector()
{
    // The time is the cache key, so a zone changed after the first request is not seen until
    // Update has moved the time on.
    if (TimesDiffer(m_CachedTime, m_CurrentTime))
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        // One sum serves all trees, so no tree's bounds are passed, only an empty box at the
        // origin.
        const AABB none(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        const WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
        for (const WindZone::WindZoneNode* node = zones.front(); node != zones.end(); node = node->GetNext())
        {
            const WindZone& zone = *node->GetData();
            Vector4f v;
            // Direction times strength makes zones add as vectors: (1, 0, 0) at 2 and (-1, 0, 0)
            // at 0.5 give (1.5, 0, 0), and equal opposite winds cancel.
            if (zone.GetMode() == WindZone::Directional && zone.ComputeWindVector(none, v))
                sum += Vector3f(v.x * v.w, v.y * v.w, v.z * v.w);
        }
        m_CachedGlobalWindVector = sum;
        m_CachedTime = m_CurrentTime;
    }
    return m_CachedGlobalWindVector;
}

// Depends on the bounds, so unlike the directional sum it is worked out on each call.
Vector3f SpeedTreeWindManager::SphericalWindVector(const AABB& bounds)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    const WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    for (const WindZone::WindZoneNode* node = zones.front(); node != zones.end(); node = node->GetNext())
    {
        const WindZone& zone = *node->GetData();
        Vector4f v;
        // Only mode 1 exactly: other stored values blow neither globally nor locally.
        if (zone.GetMode() == WindZone::Spherical && zone.ComputeWindVector(bounds, v))
            sum += Vector3f(v.x * v.w, v.y * v.w, v.z * v.w);
    }
    return sum;
}

void SpeedTreeWindManager::SetTargetFrom(SpeedTreeWind& wind, const Vector3f& w)
{
    // Splits the vector into a unit direction and a strength: (3, 0, 4) becomes (0.6, 0, 0.8) at
    // 5. Lengths up to 0.000001 take the calm branch, which avoids dividing by almost nothing.
    const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    float target[4];
    if (std::fabs(length) <= 0.000001f)
    {
        // No wind: keep pointing the way it points, at no strength.
        const float* d = wind.GetTargetDirection();
        target[0] = d[0];
        target[1] = d[1];
        target[2] = d[2];
        target[3] = 0.0f;
    }
    else
    {
        target[0] = w.x / length;
        target[1] = w.y / length;
        target[2] = w.z / length;
        target[3] = length;
    }
    wind.SetDirectionAndStrength(target);
}

void SpeedTreeWindManager::FreeLocalWind(SpeedTreeLocalWind* localWind)
{
    // The wind leaves the list before its memory goes back to the pool, or Update would walk over
    // a freed entry. The caller's pointer is dead afterwards.
    m_LocalWinds.erase_one(localWind);
    localWind->~SpeedTreeLocalWind();
    SpeedTreeLocalWind::s_PoolAllocator->Deallocate(localWind);
}

// Picks the asset's global wind as the candidate, then lets a local wind override it. A local wind
// is created only when spherical zones reach the bounds, and is given up once it has settled on
// the global sum. The result can be null when nothing blows.
const SpeedTreeWind* SpeedTreeWindManager::GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind, const SpeedTreeWindAsset& asset)
{
    const Vector3f g = GetCachedGlobalWindVector();
    SpeedTreeWind* candidate = nullptr;
    if (GlobalWind* global = FindGlobal(asset.GetWind()))
    {
        // A global wind is idle only when its target is zero, it has finished fading and no
        // directional zone blows. While it is still fading out it is handed out, so the tree comes
        // to rest gradually.
        const bool idle = global->wind->GetTargetStrength() == 0.0f && !global->wind->InTransition() && IsZero(g);
        if (!idle)
        {
            // Without this mark Update would only re-time the wind and never give it a new target.
            global->used = true;
            candidate = global->wind;
        }
    }

    if (localWind == nullptr)
    {
        const Vector3f s = SphericalWindVector(bounds);
        if (IsZero(s))
            return candidate;
        void* memory = SpeedTreeLocalWind::s_PoolAllocator != nullptr ? SpeedTreeLocalWind::s_PoolAllocator->Allocate() : nullptr;
        // Out of memory: the tree sways with the global wind rather than not at all.
        if (memory == nullptr)
            return candidate;
        std::memset(memory, 0, sizeof(SpeedTreeLocalWind));
        SpeedTreeLocalWind* created = new (memory) SpeedTreeLocalWind();
        // Copying the running global wind whole lets the local one continue from the same state.
        // With no candidate there is no motion to carry over, so only the settings are copied and
        // the wind is advanced to the current time.
        if (candidate != nullptr)
            created->m_Wind = *candidate;
        else
        {
            created->m_Wind.CopySettingsFrom(asset.GetWind());
            created->m_Wind.Advance(true, m_CurrentTime);
        }
        // The same sum of spherical and global wind that Update sets on later frames.
        SetTargetFrom(created->m_Wind, s + g);
        m_LocalWinds.insert_one(created);
        localWind = created;
    }

    // Refreshed on each request, because Update samples the spherical zones at these bounds and a
    // tree may have moved.
    localWind->m_Bounds = bounds;
    SpeedTreeWind& wind = localWind->m_Wind;
    // A wind still changing is kept whatever its target, so the switch back to the global wind
    // waits until the fade has ended.
    if (wind.InTransition())
    {
        localWind->m_Used = true;
        return &wind;
    }
    const float* direction = wind.GetTargetDirection();
    const float strength = wind.GetTargetStrength();
    // Direction times strength rebuilds the target vector. With a global sum of (2, 0, 0), a
    // target of (1, 0, 0) at 2 leaves no difference and the local wind is dropped; an extra
    // spherical (0, 0, 1) leaves a length of 1 and it stays.
    const Vector3f d(g.x - direction[0] * strength, g.y - direction[1] * strength, g.z - direction[2] * strength);
    const float epsilon = Vector3f::epsilon;
    if (d.x * d.x + d.y * d.y + d.z * d.z <= epsilon * epsilon)
    {
        // Settled back onto the global wind: the tree shares it again.
        FreeLocalWind(localWind);
        // The slot must be cleared here, since it would otherwise point at the block just returned
        // to the pool.
        localWind = nullptr;
        return candidate;
    }
    localWind->m_Used = true;
    return &wind;
}

const SpeedTreeWind* SpeedTreeWindManager::TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind, const AABB& bounds,
                                                     const SpeedTreeWindAsset& asset)
{
    const SpeedTreeWind* wind = GetWind(bounds, localWind, asset);
    if (wind == nullptr)
    {
        // Clears the last advance time along with the oscillations, so a later wind starts from
        // zero.
        std::memset(times.m_Times, 0, sizeof(times.m_Times));
        return nullptr;
    }
    // Further calls within the same update leave the times alone, so a consumer asked for more
    // than once does not sway faster.
    if (TimesDiffer(times.LastAdvance(), m_CurrentTime))
    {
        times.LastAdvance() = m_CurrentTime;
        wind->ComputeOscillationTimes(times.Oscillations());
    }
    return wind;
}

void SpeedTreeWindManager::DeleteLocalWind(SpeedTreeLocalWind* localWind)
{
    if (localWind == nullptr)
        return;
    FreeLocalWind(localWind);
}

void SpeedTreeWindManager::Update(float time)
{
    // Read before the current time changes, so a sum already cached since the last update is used
    // again here.
    const Vector3f g = GetCachedGlobalWindVector();
    for (GlobalWind& entry : m_GlobalWinds)
    {
        if (entry.used)
        {
            SetTargetFrom(*entry.wind, g);
            entry.wind->Advance(true, time);
            // The mark has to be earned again by a request before the next update.
            entry.used = false;
        }
        else
            entry.wind->AdvanceWithoutUpdate(time);
    }
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (local->m_Used)
        {
            SetTargetFrom(local->m_Wind, SphericalWindVector(local->m_Bounds) + g);
            local->m_Wind.Advance(true, time);
            local->m_Used = false;
        }
        else
            local->m_Wind.AdvanceWithoutUpdate(time);
    }
    // Stored last; this also outdates the cached directional sum, so the next request walks the
    // zones again.
    m_CurrentTime = time;
}

void SpeedTreeWindManager::PrepareWindProperties(MaterialPropertyBlock& block, bool billboard)
{
    // The order of additions fixes the positions: the flag at 0, then the vectors at 1, 5, 9 and
    // so on. Clearing first drops whatever the block held.
    block.Clear();
    block.AddPropertyFloat(s_Names.enabled, 0.0f);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (billboard)
    {
        for (int row : kBillboardRows)
            block.AddPropertyVector(s_Names.vectors[row], zero);
    }
    else
    {
        for (int row = 0; row < SpeedTreeWind::kShaderRows; ++row)
            block.AddPropertyVector(s_Names.vectors[row], zero);
    }
    block.ComputeZeroHash();
}

void SpeedTreeWindManager::FillWindProperties(MaterialPropertyBlock& block, bool prepared, bool billboard, const SpeedTreeWind* wind,
                                              const SpeedTreeWindTimes& times)
{
    // The values are written by position, so the block must hold exactly the
    // wind layout: one a script set on the renderer does not.
    if (!prepared || !HoldsWindLayout(block, billboard))
        PrepareWindProperties(block, billboard);
    // Fetched only after a possible new layout, which rebuilds the block's contents.
    float* values = block.GetWritableBuffer();
    const int count = billboard ? kBillboardBlockFloats : kFullBlockFloats;
    if (wind == nullptr)
    {
        // The zero hash marks a block that is already all zero, so a tree without wind is not
        // cleared again on each call.
        if (block.GetHash() != MaterialPropertyBlock::GetZeroHash())
        {
            std::memset(values, 0, sizeof(float) * count);
            block.ComputeZeroHash();
        }
        return;
    }
    const float* table = wind->GetShaderTable();
    values[0] = 1.0f;
    if (billboard)
    {
        for (int i = 0; i < 3; ++i)
            std::memcpy(values + 1 + 4 * i, table + 4 * kBillboardRows[i], 4 * sizeof(float));
        // Index 5 is the first component of _ST_WindGlobal, which holds an accumulated time in the
        // full block; the billboard block gets zero instead.
        values[1 + 4] = 0.0f;
    }
    else
    {
        std::memcpy(values + 1, table, SpeedTreeWind::kShaderFloats * sizeof(float));
        const float* oscillations = times.Oscillations();
        // Times overwrite components copied from the table, so they must come after it. Channel 2
        // has slot (2, 2) and lands at 1 + 4 * 2 + 2 = 11.
        for (int i = 0; i < SpeedTreeWind::kOscillationChannels; ++i)
            values[1 + 4 * kTimeSlots[i][0] + kTimeSlots[i][1]] = oscillations[i];
    }
    // Has to follow the last write, as the hash describes the values.
    block.ComputeHash();
}

void SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(MaterialPropertyBlock& destination, const MaterialPropertyBlock& source)
{
    PrepareWindProperties(destination, true);
    // A source without the full layout has nothing to copy: the destination stays at rest.
    if (!HoldsWindLayout(source, false))
        return;
    const float* from = source.GetBufferBegin();
    float* to = destination.GetWritableBuffer();
    to[0] = from[0];
    // Eight floats cover rows 0 and 1, which sit next to each other in both layouts. Row 6 starts
    // at 25 in the full block but at 9 in the billboard block, so it needs its own copy.
    std::memcpy(to + 1, from + 1, 8 * sizeof(float));
    std::memcpy(to + 9, from + 1 + 4 * 6, 4 * sizeof(float));
    // Removes the time that the full block carries in this component, matching a billboard block
    // filled directly.
    to[1 + 4] = 0.0f;
}
