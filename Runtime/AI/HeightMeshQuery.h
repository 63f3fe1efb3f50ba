// Ground height under a position from the height meshes and terrain heightmaps
// of the loaded navigation assets: the highest such surface below the position
// raised by a small vertical offset. The lookups read only and run from the
// crowd's jobs in parallel; registration changes happen on the main thread
// while no lookup runs.
#pragma once

#include <map>
#include <vector>

#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Core/Math/Vector3.h"

class HeightMeshQuery
{
public:
    struct HeightData
    {
        const std::vector<HeightMeshData>* heightMeshes = nullptr;
        const dynamic_array<HeightmapData>* heightmaps = nullptr;
        // Per height mesh: whether it passed the checks the lookups rely on.
        std::vector<bool> usable;
    };

    HeightMeshQuery();
    virtual ~HeightMeshQuery();

    void Init(float verticalOffset, float sampleExtent);
    // A malformed height mesh (an index count not a multiple of 3, indices past
    // the vertices, leaf ranges past the triangles, skips past the tree) is
    // dropped with an error; the asset's other data still counts.
    void AddHeightData(int surfaceID, const std::vector<HeightMeshData>* heightMeshes, const dynamic_array<HeightmapData>* heightmaps);
    void RemoveHeightData(int surfaceID);

    bool SetPositionHeight(float* position) const;
    bool HasHeightData() const { return !m_HeightData.empty(); }
    bool GetGeometryHeight(const Vector3f& position, float& height) const;
    bool GetTerrainHeight(const Vector3f& position, float& height) const;

    float GetVerticalOffset() const { return m_VerticalOffset; }
    float GetSampleExtent() const { return m_SampleExtent; }

    static bool ClosestHeightPointTriangle(const Vector3f& p, float extent, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                           float& height);
    // The most vertices a clipped polygon keeps (a triangle cut four times).
    static constexpr int kMaxClipVertices = 7;
    static int ClipPoly(const Vector3f* in, int count, Vector3f* out, const Vector3f& normal, float distance);
    static bool BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int32_t>& indices,
                            dynamic_array<HeightMeshBVNode>& nodes, int trianglesPerLeaf);
    // Whether a stored mesh can be walked without reading out of bounds.
    static bool IsHeightMeshUsable(const HeightMeshData& mesh);

    struct BuildItem
    {
        Vector3f min;
        Vector3f max;
        int triangle;
    };
    static void Subdivide(std::vector<BuildItem>& items, int imin, int imax, int trianglesPerLeaf, dynamic_array<HeightMeshBVNode>& nodes,
                          dynamic_array<int32_t>& outIndices, const dynamic_array<int32_t>& inIndices);

private:
    std::map<int, HeightData> m_HeightData;
    float m_VerticalOffset;
    float m_SampleExtent;
};
