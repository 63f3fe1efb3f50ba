// Drives every tree wind from the wind zones and hands each tree the wind
// that applies to it.
//
// Each loaded wind asset registers its wind as a global wind, which follows
// the sum of the directional zones. A tree that spherical zones reach gets a
// local wind of its own (a copy of the asset's wind following the global sum
// plus the spherical zones at the tree), which is dropped once it has settled
// back onto the global sum. Once a frame the winds handed out since the last
// frame are retargeted and advanced; the others are only re-timed.
//
// Main thread only; nothing here locks.
#pragma once

#include <cstdint>

#include "External/SpeedTreeWind/SpeedTreeWind.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/sorted_vector.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

class MaterialPropertyBlock;
class MemoryPool;

// A tree's own wind while spherical zones blow on it.
struct SpeedTreeLocalWind
{
    AABB m_Bounds;        // the owner's bounds at its last request
    SpeedTreeWind m_Wind;
    bool m_Used = false;  // handed out since the last update

    static MemoryPool* s_PoolAllocator;
    // Local winds per pool allocation (rounded up to whole pages).
    static const int s_PoolSize = 20;
};

class SpeedTreeWindManager
{
public:
    struct GlobalWind
    {
        SpeedTreeWind* wind;
        bool used;
    };

    // The values a full wind block holds: "_WindEnabled" and 15 vectors; a
    // billboard block: "_WindEnabled" and 3 vectors.
    static const int kFullBlockFloats = 1 + SpeedTreeWind::kShaderFloats;
    static const int kBillboardBlockFloats = 1 + 3 * 4;

    // Installs the frame hook.
    SpeedTreeWindManager();
    ~SpeedTreeWindManager();
    SpeedTreeWindManager(const SpeedTreeWindManager&) = delete;
    SpeedTreeWindManager& operator=(const SpeedTreeWindManager&) = delete;

    // Null before the runtime's static initialisation and after its cleanup.
    static SpeedTreeWindManager* GetInstance();

    // A wind not yet registered starts from rest at the current time and is
    // appended; registering it again does nothing.
    void RegisterGlobalWind(SpeedTreeWind& wind);
    void UnregisterGlobalWind(SpeedTreeWind& wind);

    // The wind a consumer with these bounds draws with, or null when it has
    // none; the consumer's accumulated times advance at most once per update
    // (and are zeroed without a wind). The slot is the consumer's local wind,
    // which this sets and clears.
    const SpeedTreeWind* TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind, const AABB& bounds,
                                  const SpeedTreeWindAsset& asset);
    // The same without touching any times.
    const SpeedTreeWind* GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind, const SpeedTreeWindAsset& asset);
    // Frees a consumer's local wind; the consumer clears its own slot.
    void DeleteLocalWind(SpeedTreeLocalWind* localWind);

    // Clears the block and lays out the wind properties, all zero.
    static void PrepareWindProperties(MaterialPropertyBlock& block, bool billboard);
    // Writes the wind (or its absence) into a block laid out as above. A block
    // that does not hold that layout (say one a script set) is laid out anew
    // first, whatever prepared says.
    static void FillWindProperties(MaterialPropertyBlock& block, bool prepared, bool billboard, const SpeedTreeWind* wind,
                                   const SpeedTreeWindTimes& times);
    // A billboard block from a filled full block: its global values only.
    static void FillGlobalWindOnlyPropertiesFrom(MaterialPropertyBlock& destination, const MaterialPropertyBlock& source);

    // The once-a-frame step to time t.
    void Update(float time);

    // The sum over directional zones, worked out at most once per manager time.
    Vector3f GetCachedGlobalWindVector();
    float GetCurrentTime() const { return m_CurrentTime; }

    const dynamic_array<GlobalWind>& GetGlobalWinds() const { return m_GlobalWinds; }
    const sorted_vector<SpeedTreeLocalWind*>& GetLocalWinds() const { return m_LocalWinds; }

private:
    GlobalWind* FindGlobal(const SpeedTreeWind& wind);
    // The sum over spherical zones that reach the bounds.
    static Vector3f SphericalWindVector(const AABB& bounds);
    static void SetTargetFrom(SpeedTreeWind& wind, const Vector3f& vector);
    void FreeLocalWind(SpeedTreeLocalWind* localWind);

    dynamic_array<GlobalWind> m_GlobalWinds;
    sorted_vector<SpeedTreeLocalWind*> m_LocalWinds;
    Vector3f m_CachedGlobalWindVector;
    float m_CachedTime;
    float m_CurrentTime;
};

void InitializeSpeedTreeWindManager(void* userData);
void DestroySpeedTreeWindManager(void* userData);
