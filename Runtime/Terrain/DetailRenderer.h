// The detail objects (grass, flowers, stones) of one terrain for one camera:
// per render mode a cache of generated patch meshes keyed by patch, the
// patches near the camera chosen and tested against the view distance and the
// frustum, and every visible mesh queued as a one-frame mesh renderer with the
// mode's material and a property block of wind and camera values. It owns the
// three materials. Main thread.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/DetailDatabase.h"

class Camera;
class Mesh;
class TerrainData;
namespace Vezod
{
class Material;
}

// A standard-library allocator whose single-node requests come from the
// shared fixed-size pool of their size ("mempoolalloc"); the caches are maps
// whose nodes come and go as the camera moves.
template<class T>
class DetailPoolAllocator
{
public:
    typedef T value_type;
    DetailPoolAllocator() = default;
    template<class U>
    DetailPoolAllocator(const DetailPoolAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n == 1)
            return static_cast<T*>(memory_pool_impl<int(sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T))>::get_pool().Allocate());
        return static_cast<T*>(VEZOD_MALLOC(kMemPoolAlloc, n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1)
            memory_pool_impl<int(sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T))>::get_pool().Deallocate(p);
        else
            VEZOD_FREE(kMemPoolAlloc, p);
    }
    template<class U>
    bool operator==(const DetailPoolAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const DetailPoolAllocator<U>&) const { return false; }
};

struct DetailPatchRender
{
    Mesh* mesh = nullptr;
    bool visible = false;
    bool meshEmpty = false;
    bool built = false;
    int lastUsedRender = 0;
    int x = 0;
    int z = 0;
};

class DetailRenderer
{
public:
    enum
    {
        kRenderModeCount = 3
    };
    typedef std::map<unsigned int, DetailPatchRender, std::less<unsigned int>,
                     DetailPoolAllocator<std::pair<const unsigned int, DetailPatchRender>>>
        PatchCache;

    // Makes the mesh of one detail patch for one render mode from the
    // database (null when the patch holds nothing of that mode): the detail
    // database's own generation unless a test puts a builder of its own here
    // (null: no patch has a mesh, and the renderer still keeps its caches,
    // ranges and counts).
    typedef Mesh* (*MeshBuilder)(TerrainData& data, int patchX, int patchZ, const Vector3f& terrainSize, DetailRenderMode mode, float density);
    static void SetMeshBuilder(MeshBuilder builder);
    static MeshBuilder GetMeshBuilder();

    DetailRenderer(PPtr<TerrainData> database, const Vector3f& position);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    DetailPatchRender& GrabCachedPatch(int x, int z, DetailRenderMode mode, float density);
    void Render(Camera* camera, float viewDistance, int layer, float density, bool collectDetailPatches);
    // The frame as Render makes it, from a camera position, its world-to-clip
    // matrix and its rotation given outright (camera may be null: the draws
    // then go to the scene's list).
    void RenderFrom(Camera* camera, const Vector3f& cameraPosition, const Matrix4x4f& worldToClip, const Vector3f& cameraUp,
                    const Vector3f& cameraRight, float viewDistance, int layer, float density, bool collectDetailPatches);
    void ReloadDirtyDetails();
    void ReloadAllDetails();
    void Cleanup();

    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
    void SetLightmapIndexDynamic(uint16_t index) { m_LightmapIndexDynamic = index; }
    void SetLightmapTilingOffset(const Vector4f& st) { m_LightmapTilingOffset = st; }
    void SetLightmapTilingOffsetDynamic(const Vector4f& st) { m_LightmapTilingOffsetDynamic = st; }
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    uint16_t GetLightmapIndexDynamic() const { return m_LightmapIndexDynamic; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    const Vector4f& GetLightmapTilingOffsetDynamic() const { return m_LightmapTilingOffsetDynamic; }

    Vezod::Material* GetMaterial(int mode) const { return mode >= 0 && mode < kRenderModeCount ? m_Materials[mode] : nullptr; }
    const PatchCache& GetCache(int mode) const { return m_PatchCache[mode]; }
    int GetRenderCount() const { return m_RenderCount; }
    float GetWaveTime() const { return m_WaveTime; }
    const Vector3f& GetPosition() const { return m_Position; }
    // The last render's patch range (inclusive) and draws queued.
    struct Range
    {
        int minX = 0, maxX = -1, minZ = 0, maxZ = -1;
    };
    const Range& GetLastRange() const { return m_LastRange; }
    int GetLastDrawCount() const { return m_LastDrawCount; }

private:
    void Erase(PatchCache& cache, PatchCache::iterator at);
    void EraseAll();

    Vezod::Material* m_Materials[kRenderModeCount] = {};
    PPtr<TerrainData> m_Database;
    Vector3f m_TerrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    Vector4f m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f m_LightmapTilingOffsetDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    PatchCache m_PatchCache[kRenderModeCount];
    Vector3f m_Position;
    int m_RenderCount = 0;
    float m_WaveTime = 0.0f;
    Range m_LastRange;
    int m_LastDrawCount = 0;
};
