/*
 * Turns mesh triangles into parallelogram quads, passes them to the Enlighten precompute and works
 * out where each renderer's texels lie in the output. FindMeshRectangles pairs the triangles of
 * one mesh; PrecomputeGISystem runs it per renderer and appends the results to one shared quad
 * list. The order of that list ties the data together: rectangle k of a renderer is quad firstQuad
 * + k. Texel rows are looked up in a second pass, once the list is complete. After a false return
 * the outputs may be partly filled.
 */
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "Runtime/GI/Enlighten/EnlightenConversions.h"

namespace
{
bool IsFinitePosition(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ToFloats(const Vector3f& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

int ClustersAlong(const Vector3f& edge, float clusterSize)
{
    const float count = std::round(Magnitude(edge) / clusterSize);
    return count < 1.0f ? 1 : count > 64.0f ? 64 : int(count);
}
}  // namespace

// Greedy, without backtracking: a triangle not yet taken keeps the first partner that fits, and
// the first triangle left alone ends the search. An empty triangle list succeeds with no
// rectangles, which the caller has to check for.
bool FindMeshRectangles(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles, std::vector<GIMeshRectangle>& rectangles,
                        std::string& error)
{
    rectangles.clear();
    if (triangles.size() % 3 != 0)
    {
        error = "the index count " + std::to_string(triangles.size()) + " is not a multiple of 3";
        return false;
    }
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        if (triangles[i] >= positions.size())
        {
            error = "index " + std::to_string(triangles[i]) + " is past the " + std::to_string(positions.size()) + " vertices";
            return false;
        }
    }
    // Has to come before the map below: a NaN coordinate would break the strict ordering its keys
    // need.
    for (const Vector3f& p : positions)
    {
        if (!IsFinitePosition(p))
        {
            error = "a vertex position is not finite";
            return false;
        }
    }
    // Meshes split their vertices where normals or coordinates differ, so
    // triangles are matched by where their corners are, not by index.
    std::map<std::tuple<float, float, float>, uint32_t> firstAt;
    // Holds the lowest vertex index at the same coordinates, since emplace keeps the first entry:
    // with vertices 1 and 4 at one point, place[4] is 1. There is no tolerance, so corners a
    // rounding error apart do not match.
    std::vector<uint32_t> place(positions.size());
    for (size_t v = 0; v < positions.size(); ++v)
        place[v] = firstAt.emplace(std::make_tuple(positions[v].x, positions[v].y, positions[v].z), uint32_t(v)).first->second;

    const size_t count = triangles.size() / 3;
    // Each directed edge (by place) to the triangles that have it.
    std::multimap<std::pair<uint32_t, uint32_t>, size_t> edges;
    for (size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace(std::make_pair(place[triangles[t * 3 + k]], place[triangles[t * 3 + (k + 1) % 3]]), t);

    std::vector<bool> paired(count, false);
    for (size_t t = 0; t < count; ++t)
    {
        if (paired[t])
            continue;
        bool found = false;
        // The diagonal can be any of the three edges, so each rotation is tried. For the square
        // (0, 1, 2) and (0, 2, 3), k = 0 gives p, q, r = 0, 1, 2; the edge 0 -> 2 belongs to the
        // second triangle, and d is 3.
        for (int k = 0; k < 3 && !found; ++k)
        {
            // The triangle (p, q, r) and a partner across its edge r -> p: the
            // partner runs p -> r with the same winding, and its third corner d
            // must be q mirrored through the diagonal's midpoint.
            const uint32_t p = triangles[t * 3 + k], q = triangles[t * 3 + (k + 1) % 3], r = triangles[t * 3 + (k + 2) % 3];
            const Vector3f edgeU = positions[q] - positions[p];
            auto range = edges.equal_range(std::make_pair(place[p], place[r]));
            for (auto it = range.first; it != range.second && !found; ++it)
            {
                const size_t u = it->second;
                if (u == t || paired[u])
                    continue;
                int at = 0;
                while (place[triangles[u * 3 + at]] != place[p])
                    ++at;
                // p2 and r2 lie where p and r lie but may be different vertices; they are kept so
                // that both copies get lightmap coordinates.
                const uint32_t p2 = triangles[u * 3 + at], r2 = triangles[u * 3 + (at + 1) % 3], d = triangles[u * 3 + (at + 2) % 3];
                const Vector3f edgeV = positions[d] - positions[p];
                const float size = Magnitude(edgeU) + Magnitude(edgeV);
                // Both limits scale with the edge lengths, so they hold for small and large meshes
                // alike. The second refuses slivers with almost no area, and the negated
                // comparisons refuse NaN too.
                if (!(Magnitude(positions[q] + positions[d] - positions[p] - positions[r]) <= 1e-4f * size) ||
                    !(Magnitude(Cross(edgeU, edgeV)) > 1e-8f * size * size))
                    continue;
                GIMeshRectangle rectangle;
                rectangle.triangles[0] = t;
                rectangle.triangles[1] = u;
                const uint32_t indices[6] = {p, q, r, p2, r2, d};
                const Vector2f st[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
                std::copy(indices, indices + 6, rectangle.indices);
                std::copy(st, st + 6, rectangle.st);
                rectangle.origin = positions[p];
                rectangle.edgeU = edgeU;
                rectangle.edgeV = edgeV;
                rectangles.push_back(rectangle);
                paired[t] = paired[u] = true;
                found = true;
            }
        }
        if (!found)
        {
            error = "triangle " + std::to_string(t) + " has no partner that makes a parallelogram with it";
            return false;
        }
    }
    return true;
}

bool PrecomputeGISystem(const Hash128& inputSystemHash, const std::vector<GIPrecomputeRenderer>& renderers,
                        const std::vector<Enlighten::PrecomputeQuad>& occluders, GIPrecomputeResult& result, std::string& error)
{
    result = GIPrecomputeResult();
    std::vector<std::vector<GIMeshRectangle>> rectangles(renderers.size());
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        const GIPrecomputeRenderer& renderer = renderers[r];
        const bool fixed = renderer.clustersU > 0 && renderer.clustersV > 0;
        // Counts apply only when both are above 0; otherwise clusterSize is used and must be
        // valid. The negated test also catches NaN.
        if (fixed ? renderer.clustersU > 64 || renderer.clustersV > 64 : !(renderer.clusterSize > 0.0f && std::isfinite(renderer.clusterSize)))
        {
            error = renderer.name + ": clusters must be 1 to 64 along an edge, or the cluster size a positive number";
            return false;
        }
        std::string why;
        if (!FindMeshRectangles(renderer.positions, renderer.triangles, rectangles[r], why))
        {
            error = renderer.name + ": " + why;
            return false;
        }
        // Leaves quadCount at 1 or more, which firstQuad + quadCount - 1 in the second pass relies
        // on.
        if (rectangles[r].empty())
        {
            error = renderer.name + ": the mesh has no triangles";
            return false;
        }
        GIPrecomputeRendererLayout layout;
        layout.firstQuad = result.quads.size();
        layout.quadCount = rectangles[r].size();
        for (const GIMeshRectangle& rectangle : rectangles[r])
        {
            Enlighten::PrecomputeQuad quad;
            ToFloats(rectangle.origin, quad.corner);
            ToFloats(rectangle.edgeU, quad.edgeU);
            ToFloats(rectangle.edgeV, quad.edgeV);
            quad.clustersU = fixed ? renderer.clustersU : ClustersAlong(rectangle.edgeU, renderer.clusterSize);
            quad.clustersV = fixed ? renderer.clustersV : ClustersAlong(rectangle.edgeV, renderer.clusterSize);
            quad.instance = Hash128ToGuid(renderer.instanceHash);
            result.quads.push_back(quad);
        }
        result.renderers.push_back(layout);
    }
    if (result.quads.empty())
    {
        error = "the system has no renderer";
        return false;
    }

    // Its width and height serve as the size of the whole system's output, the divisor for each
    // renderer's scale and offset.
    const Enlighten::QuadRect whole = Enlighten::GetQuadRect(result.quads, 0);
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        GIPrecomputeRendererLayout& layout = result.renderers[r];
        const size_t last = layout.firstQuad + layout.quadCount - 1;
        layout.row = Enlighten::GetQuadRect(result.quads, layout.firstQuad).row;
        // Takes the renderer's quads as stacked in list order. Quads of 4 x 3 and 2 x 5 clusters
        // at rows 0 and 3 give a height of 3 + 5 - 0 = 8, and a width of 4.
        layout.height = Enlighten::GetQuadRect(result.quads, last).row + result.quads[last].clustersV - layout.row;
        for (size_t q = layout.firstQuad; q <= last; ++q)
            layout.width = std::max(layout.width, result.quads[q].clustersU);
        layout.scaleOffsetInSystem =
            Vector4f(float(layout.width) / whole.width, float(layout.height) / whole.height, 0.0f, float(layout.row) / whole.height);
        layout.uvs.assign(renderers[r].positions.size(), Vector2f(0, 0));
        std::vector<bool> placed(layout.uvs.size(), false);
        for (size_t k = 0; k < layout.quadCount; ++k)
        {
            const GIMeshRectangle& rectangle = rectangles[r][k];
            const Enlighten::PrecomputeQuad& quad = result.quads[layout.firstQuad + k];
            const int row = Enlighten::GetQuadRect(result.quads, layout.firstQuad + k).row - layout.row;
            for (int i = 0; i < 6; ++i)
            {
                // In that 4 x 8 block, the corner (1, 1) of the 2 x 5 quad gets (1 * 2 / 4, (3 + 1
                // * 5) / 8) = (0.5, 1).
                const Vector2f uv(rectangle.st[i].x * quad.clustersU / layout.width, (row + rectangle.st[i].y * quad.clustersV) / layout.height);
                const uint32_t v = rectangle.indices[i];
                // A vertex has room for one coordinate, so rectangles can share it only where they
                // agree. In the same block, corner (0, 1) of the first quad and (0, 0) of the
                // second both fall on (0, 0.375), while their (1, 1) and (1, 0) corners differ in
                // x.
                if (placed[v] && (std::fabs(layout.uvs[v].x - uv.x) > 1e-6f || std::fabs(layout.uvs[v].y - uv.y) > 1e-6f))
                {
                    error = renderers[r].name + ": vertex " + std::to_string(v) +
                            " is shared by two rectangles, which need it at two places of the lightmap (split the mesh's vertices there)";
                    return false;
                }
                layout.uvs[v] = uv;
                placed[v] = true;
            }
        }
    }
    result.system = Enlighten::PrecomputeSystem(Hash128ToGuid(inputSystemHash), result.quads, occluders);
    return true;
}
