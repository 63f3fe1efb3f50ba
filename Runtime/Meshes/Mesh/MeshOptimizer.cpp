/*
 * Rewrites a mesh's index lists and vertex order through the mesh's own getters and setters. The
 * two index functions share one template that takes each triangle submesh out as a list, runs an
 * orderer over it and stores the result; vertices do not move. The vertex function works the other
 * way round: it keeps the index order, renumbers the vertices to follow it, then brings blend
 * shape deltas, bounds and channel state into line with the new numbering.
 */
#include "Runtime/Meshes/Mesh/MeshOptimizer.h"

#include <algorithm>
#include <vector>

#include "Runtime/GraphicsDevice/Geometry/VertexCacheOptimizer.h"

namespace
{
bool IsTriangleTopology(GfxPrimitiveType topology)
{
    return topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip || topology == kPrimitiveQuads;
}

// Orderer is named by the caller and Reorder is deduced from the lambda, which picks the method to
// call on the orderer.
template<class Orderer, class Reorder>
void ReorderTriangles(Mesh& mesh, Reorder reorder)
{
    MeshIndexList triangles;
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        if (!IsTriangleTopology(mesh.GetSubMesh(s).topology))
            continue;
        mesh.GetTriangles(triangles, s);
        std::vector<uint32_t> ordered(triangles.size());
        // A fresh orderer per submesh keeps state from one submesh out of the next.
        Orderer orderer;
        // The last argument counts triangles, not indices: 2 quads give 4 triangles, so 12 indices
        // and a count of 4.
        reorder(orderer, ordered.data(), mesh.GetVertexCount(), triangles.data(), static_cast<uint32_t>(triangles.size() / 3));
        mesh.SetIndices(ordered.data(), static_cast<uint32_t>(ordered.size()), s, kPrimitiveTriangles);
    }
}
}  // namespace

void OptimizeIndexBuffers(Mesh& mesh)
{
    typedef VertexCacheOptimizer<uint32_t, kMeshOptimizerCacheSize> Optimizer;
    ReorderTriangles<Optimizer>(mesh, [](Optimizer& o, uint32_t* out, uint32_t vertices, const uint32_t* in, uint32_t count) {
        o.OptimizeTriangles(out, vertices, in, count);
    });
}

void DeOptimizeIndexBuffers(Mesh& mesh)
{
    typedef VertexCacheDeOptimizer<uint32_t, kMeshOptimizerCacheSize> DeOptimizer;
    ReorderTriangles<DeOptimizer>(mesh, [](DeOptimizer& o, uint32_t* out, uint32_t vertices, const uint32_t* in, uint32_t count) {
        o.DeOptimizeTriangles(out, vertices, in, count);
    });
}

bool CompareBlendShapeVertexIndex(const BlendShapeVertex& lhs, const BlendShapeVertex& rhs) { return lhs.index < rhs.index; }

void OptimizeReorderVertexBuffer(Mesh& mesh)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t kNone = 0xFFFFFFFFu;
    // The two tables are inverses. With 5 vertices and indices 4, 2, 4, 0, newOfOld[4]=0, [2]=1,
    // [0]=2, the list becomes 0, 1, 0, 2, oldOfNew starts 4, 2, 0 and next ends at 3; vertices 1
    // and 3 stay kNone.
    std::vector<uint32_t> newOfOld(vertexCount, kNone), oldOfNew(vertexCount, kNone);
    uint32_t next = 0;

    // Renumber submesh by submesh in the order the indices use the vertices.
    const int submeshCount = mesh.GetSubMeshCount();
    // Every list is built here before the mesh is written, so the early return below leaves
    // nothing half changed.
    std::vector<std::vector<uint32_t>> renumbered(submeshCount);
    std::vector<GfxPrimitiveType> topologies(submeshCount);
    MeshIndexList indices;
    for (int s = 0; s < submeshCount; ++s)
    {
        const GfxPrimitiveType topology = mesh.GetSubMesh(s).topology;
        const bool triangles = IsTriangleTopology(topology);
        topologies[s] = triangles ? kPrimitiveTriangles : topology;
        if (triangles)
            mesh.GetTriangles(indices, s);
        else
            mesh.GetIndices(indices, s);
        std::vector<uint32_t>& list = renumbered[s];
        list.reserve(indices.size());
        for (uint32_t old : indices)
        {
            if (old >= vertexCount)
                return;   // a mesh whose indices pass its vertices is left as it is
            if (newOfOld[old] == kNone)
            {
                newOfOld[old] = next;
                oldOfNew[next] = old;
                ++next;
            }
            list.push_back(newOfOld[old]);
        }
    }

    // The new indices are all below next, which is at most vertexCount, so they are in range both
    // before and after RemapVertices.
    for (int s = 0; s < submeshCount; ++s)
        mesh.SetIndices(renumbered[s].data(), static_cast<uint32_t>(renumbered[s].size()), s, topologies[s]);
    mesh.RemapVertices(oldOfNew.data(), next);

    const BlendShapeData& current = mesh.GetBlendShapeData();
    if (!current.vertices.empty())
    {
        BlendShapeData shapes = current;
        for (BlendShapeVertex& vertex : shapes.vertices)
            vertex.index = vertex.index < vertexCount ? newOfOld[vertex.index] : kNone;
        for (size_t s = 0; s < shapes.shapes.size(); ++s)
        {
            BlendShape& shape = shapes.shapes[s];
            if (shape.vertexCount == 0 || uint64_t(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
                continue;
            BlendShapeVertex* first = shapes.vertices.begin() + shape.firstVertex;
            BlendShapeVertex* last = first + shape.vertexCount;
            // kNone is the largest unsigned value, so deltas of dropped vertices sort to the end
            // of the frame, where the loop below counts them.
            std::sort(first, last, CompareBlendShapeVertexIndex);
            uint32_t dropped = 0;
            while (dropped < shape.vertexCount && (last - 1 - dropped)->index == kNone)
                ++dropped;
            if (dropped == 0)
                continue;
            const uint32_t end = shape.firstVertex + shape.vertexCount;
            shapes.vertices.erase(shapes.vertices.begin() + (end - dropped), shapes.vertices.begin() + end);
            shape.vertexCount -= dropped;
            // Frames stored behind the erased run move down. If a frame at 10 with 5 deltas drops
            // 2, elements 13 and 14 go and a frame at 15 now starts at 13.
            for (BlendShape& later : shapes.shapes)
                if (later.firstVertex > shape.firstVertex)
                    later.firstVertex -= dropped;
        }
        mesh.SwapBlendShapeData(shapes);
    }
    // The submeshes' boxes were computed while the positions were still in the old order.
    mesh.RecalculateBounds();
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
}
