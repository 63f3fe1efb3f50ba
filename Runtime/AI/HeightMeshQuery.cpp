/*
 * Snaps a position to the ground by asking two sources and keeping the nearer answer below it.
 * AddHeightData stores pointers to an asset's meshes and heightmaps under a surface ID, with a
 * verdict from IsHeightMeshUsable for each mesh; SetPositionHeight then runs GetGeometryHeight and
 * GetTerrainHeight over the entries. The mesh lookup walks a flat bounding-box tree and cuts
 * candidate triangles to a narrow square column through ClipPoly. BuildBVTree and Subdivide make
 * that tree, and their skip encoding must match both the walk and the check. Init has to come
 * before lookups, as the constructor leaves offset and extent at zero.
 */
#include "Runtime/AI/HeightMeshQuery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

HeightMeshQuery::HeightMeshQuery() : m_VerticalOffset(0.0f), m_SampleExtent(0.0f) {}

HeightMeshQuery::~HeightMeshQuery() = default;

// The extent is half the side of the square column the triangles are cut to. The minimum keeps
// that column from collapsing to a line, where a cut triangle could end with fewer than three
// vertices and count as a miss.
void HeightMeshQuery::Init(float verticalOffset, float sampleExtent)
{
    m_VerticalOffset = verticalOffset;
    // A NaN extent fails the comparison and takes the minimum too.
    m_SampleExtent = sampleExtent > 0.001f ? sampleExtent : 0.001f;
}

bool HeightMeshQuery::IsHeightMeshUsable(const HeightMeshData& mesh)
{
    const size_t indexCount = mesh.m_Indices.size();
    if (indexCount % 3 != 0)
        return false;
    const int64_t vertexCount = static_cast<int64_t>(mesh.m_Vertices.size());
    for (int32_t index : mesh.m_Indices)
    {
        if (index < 0 || index >= vertexCount)
            return false;
    }
    const int64_t triangleCount = static_cast<int64_t>(indexCount / 3);
    const int64_t nodeCount = static_cast<int64_t>(mesh.m_Nodes.size());
    for (int64_t k = 0; k < nodeCount; ++k)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[k];
        // The sign of i tells the node kinds apart: zero or more is a leaf's first triangle,
        // negative is an inner node's skip. The leaf's end is summed in 64 bits so that large
        // stored values cannot wrap: with 5 triangles, i = 2 and n = 3 pass, n = 4 does not.
        if (node.i >= 0)
        {
            if (node.n < 0 || static_cast<int64_t>(node.i) + node.n > triangleCount)
                return false;
        }
        else if (k - static_cast<int64_t>(node.i) >= nodeCount)
        {
            return false;
        }
    }
    return true;
}

void HeightMeshQuery::AddHeightData(int surfaceID, const std::vector<HeightMeshData>* heightMeshes,
                                    const dynamic_array<HeightmapData>* heightmaps)
{
    // Both pointers are dereferenced here, so neither may be null. An asset without height data
    // gets no entry, which lets HasHeightData and the early return in SetPositionHeight skip the
    // lookups.
    if (heightMeshes->empty() && heightmaps->empty())
        return;
    HeightData data;
    // The containers are referenced, not copied: they must outlive the entry and keep their size,
    // since the usable flags are matched to the meshes by position.
    data.heightMeshes = heightMeshes;
    data.heightmaps = heightmaps;
    for (size_t i = 0; i < heightMeshes->size(); ++i)
    {
        const bool usable = IsHeightMeshUsable((*heightMeshes)[i]);
        if (!usable)
            DebugStringToFile(Format("Height mesh %d of the navigation data is malformed and is ignored.", static_cast<int>(i)).c_str(), 0,
                              __FILE__, __LINE__, kError);
        // A malformed mesh gets a flag as well, so that flag m always belongs to mesh m.
        data.usable.push_back(usable);
    }
    m_HeightData[surfaceID] = std::move(data);
}

void HeightMeshQuery::RemoveHeightData(int surfaceID)
{
    m_HeightData.erase(surfaceID);
}

// Reads three floats and writes back the y alone; when nothing is found the position stays as it
// was. The raised query point lets ground slightly above the position count: at y = 2 with an
// offset of 0.5, a surface at 2.3 is found and one at 2.6 is not.
bool HeightMeshQuery::SetPositionHeight(float* position) const
{
    if (m_HeightData.empty())
        return false;
    const Vector3f q(position[0], position[1] + m_VerticalOffset, position[2]);
    float geometry, terrain;
    const bool hasGeometry = GetGeometryHeight(q, geometry);
    const bool hasTerrain = GetTerrainHeight(q, terrain);
    float height;
    // Both heights lie below q.y, so the smaller distance is the higher surface: for q.y = 5,
    // terrain 3 and geometry 4 give distances 2 and 1, and geometry wins. A tie goes to the
    // terrain.
    if (hasGeometry && hasTerrain)
        height = std::fabs(q.y - terrain) > std::fabs(q.y - geometry) ? geometry : terrain;
    else if (hasGeometry)
        height = geometry;
    else if (hasTerrain)
        height = terrain;
    else
        return false;
    position[1] = height;
    return true;
}

// Expects a point the caller has already raised; the vertical offset is not added here. The best
// height so far carries over from mesh to mesh, so later boxes that end below it are passed over.
bool HeightMeshQuery::GetGeometryHeight(const Vector3f& q, float& height) const
{
    const float r = m_SampleExtent;
    float best = -std::numeric_limits<float>::infinity();
    // A triangle counts by its highest point inside the column, and that point must be strictly
    // below q. A triangle that rises above q within the column is therefore passed over as a
    // whole.
    auto test = [&](const HeightMeshData& mesh, int t) {
        const Vector3f& a = mesh.m_Vertices[mesh.m_Indices[3 * t]];
        const Vector3f& b = mesh.m_Vertices[mesh.m_Indices[3 * t + 1]];
        const Vector3f& c = mesh.m_Vertices[mesh.m_Indices[3 * t + 2]];
        float h;
        if (ClosestHeightPointTriangle(q, r, a, b, c, h) && h < q.y && h > best)
            best = h;
    };
    for (const auto& entry : m_HeightData)
    {
        const std::vector<HeightMeshData>& meshes = *entry.second.heightMeshes;
        for (size_t m = 0; m < meshes.size(); ++m)
        {
            if (!entry.second.usable[m])
                continue;
            const HeightMeshData& mesh = meshes[m];
            const Vector3f& cc = mesh.m_Bounds.GetCenter();
            const Vector3f& ce = mesh.m_Bounds.GetExtent();
            // Written as a negated "overlaps" so that a NaN in the bounds fails a comparison and
            // skips the mesh. Vertically the box must start at or below q and reach at least the
            // best height found so far.
            if (!(cc.x - ce.x <= q.x + r && q.x - r <= cc.x + ce.x && cc.z - ce.z <= q.z + r && q.z - r <= cc.z + ce.z &&
                  cc.y - ce.y <= q.y && best <= cc.y + ce.y))
                continue;
            const int nodeCount = static_cast<int>(mesh.m_Nodes.size());
            // A mesh without a tree is still searched, triangle by triangle.
            if (nodeCount == 0)
            {
                const int triangles = static_cast<int>(mesh.m_Indices.size() / 3);
                for (int t = 0; t < triangles; ++t)
                    test(mesh, t);
                continue;
            }
            int index = 0;
            while (index < nodeCount)
            {
                const HeightMeshBVNode& node = mesh.m_Nodes[index];
                // The same overlap test per node, in x and z against the column and in y between
                // the best height and q. Raising best during the walk makes this test stricter for
                // the nodes that follow.
                const bool overlap = !(q.x - r > node.max.x || node.min.x > q.x + r || best > node.max.y || node.min.y > q.y ||
                                       q.z - r > node.max.z || node.min.z > q.z + r);
                const bool leaf = node.i >= 0;
                if (leaf && overlap)
                {
                    for (int t = node.i; t < node.i + node.n; ++t)
                        test(mesh, t);
                }
                // An overlapping inner node is entered by stepping to its first child, which is
                // stored right after it. Otherwise the skip leads to the last node of the subtree,
                // a leaf whose box lies inside the missed one, so it misses too and the walk steps
                // past it. With a root at 0, leaves at 1 and 2 and a skip of -2, a miss goes 0, 2,
                // 3.
                if (overlap || leaf)
                    ++index;
                else
                    index -= node.i;
            }
        }
    }
    if (best == -std::numeric_limits<float>::infinity())
    {
        height = q.y;
        return false;
    }
    height = best;
    return true;
}

// The highest terrain below the position among the assets' heightmaps. The
// terrain data is looked up among the objects in memory only: this runs on
// the crowd's jobs, where nothing may be loaded.
bool HeightMeshQuery::GetTerrainHeight(const Vector3f& q, float& height) const
{
    // The output holds the query height on a miss, as in GetGeometryHeight.
    height = q.y;
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr || m_HeightData.empty())
        return false;
    float best = -std::numeric_limits<float>::infinity();
    for (const auto& entry : m_HeightData)
    {
        if (entry.second.heightmaps == nullptr)
            continue;
        for (const HeightmapData& heightmap : *entry.second.heightmaps)
        {
            const Object* data = Object::IDToPointer(heightmap.terrainData.GetInstanceID());
            float h;
            if (terrains->GetInterpolatedHeight(data, heightmap.position, q, h) && h < q.y && h > best)
                best = h;
        }
    }
    if (best == -std::numeric_limits<float>::infinity())
        return false;
    height = best;
    return true;
}

// Keeps the part of the polygon where normal · v + distance is zero or more. The output must be a
// different array from the input, with room for kMaxClipVertices.
int HeightMeshQuery::ClipPoly(const Vector3f* in, int count, Vector3f* out, const Vector3f& normal, float distance)
{
    if (count <= 0)
        return 0;
    if (count > kMaxClipVertices)
        count = kMaxClipVertices;
    float d[kMaxClipVertices];
    for (int i = 0; i < count; ++i)
        d[i] = normal.x * in[i].x + normal.y * in[i].y + normal.z * in[i].z + distance;
    // A convex polygon gains at most one vertex per cut; rounding can make a
    // clipped one slightly concave, so the output stops at its capacity.
    int n = 0;
    // j trails i by one and starts at the last vertex, so the closing edge is cut as well.
    for (int i = 0, j = count - 1; i < count && n < kMaxClipVertices; j = i++)
    {
        const bool inJ = d[j] >= 0.0f;
        const bool inI = d[i] >= 0.0f;
        if (inJ != inI)
        {
            // The ends lie on different sides, so the divisor is not zero. Distances of 1 and -3
            // give s = 0.25, a quarter of the way from j to i.
            const float s = d[j] / (d[j] - d[i]);
            out[n++] = Vector3f(in[j].x + (in[i].x - in[j].x) * s, in[j].y + (in[i].y - in[j].y) * s, in[j].z + (in[i].z - in[j].z) * s);
        }
        if (inI && n < kMaxClipVertices)
            out[n++] = in[i];
    }
    return n;
}

// Cuts the triangle to the column by four planes, swapping two buffers as input and output. The
// highest point of a flat polygon is one of its corners, so the largest remaining y is the result;
// height is not written on a miss.
bool HeightMeshQuery::ClosestHeightPointTriangle(const Vector3f& p, float r, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                                 float& height)
{
    Vector3f first[kMaxClipVertices] = {a, b, c};
    Vector3f second[kMaxClipVertices];
    int n = 3;
    // With p.x = 10 and r = 0.5 this keeps x >= 9.5 and the next cut keeps x <= 10.5; the z cuts
    // work alike.
    n = ClipPoly(first, n, second, Vector3f(1, 0, 0), -(p.x - r));
    if (n < 3)
        return false;
    n = ClipPoly(second, n, first, Vector3f(-1, 0, 0), p.x + r);
    if (n < 3)
        return false;
    n = ClipPoly(first, n, second, Vector3f(0, 0, 1), -(p.z - r));
    if (n < 3)
        return false;
    n = ClipPoly(second, n, first, Vector3f(0, 0, -1), p.z + r);
    if (n < 3)
        return false;
    float top = first[0].y;
    for (int i = 1; i < n; ++i)
        top = std::max(top, first[i].y);
    height = top;
    return true;
}

// Builds the node for items imin up to but not including imax, then its children, in depth-first
// order. The range must not be empty.
void HeightMeshQuery::Subdivide(std::vector<BuildItem>& items, int imin, int imax, int trianglesPerLeaf,
                                dynamic_array<HeightMeshBVNode>& nodes, dynamic_array<int32_t>& outIndices,
                                const dynamic_array<int32_t>& inIndices)
{
    // The node is addressed by index from here on, since the recursive calls append to the array
    // and may move its storage.
    const int k = static_cast<int>(nodes.size());
    nodes.push_back(HeightMeshBVNode());
    Vector3f mn = items[imin].min, mx = items[imin].max;
    for (int i = imin + 1; i < imax; ++i)
    {
        mn = Vector3f(std::min(mn.x, items[i].min.x), std::min(mn.y, items[i].min.y), std::min(mn.z, items[i].min.z));
        mx = Vector3f(std::max(mx.x, items[i].max.x), std::max(mx.y, items[i].max.y), std::max(mx.z, items[i].max.z));
    }
    nodes[k].min = mn;
    nodes[k].max = mx;
    const int count = imax - imin;
    if (count <= trianglesPerLeaf)
    {
        // Triangles are copied out leaf by leaf, which is what lets a leaf name its triangles by a
        // first number and a count.
        nodes[k].i = static_cast<int32_t>(outIndices.size() / 3);
        nodes[k].n = count;
        for (int i = imin; i < imax; ++i)
        {
            const int t = items[i].triangle;
            outIndices.push_back(inIndices[3 * t]);
            outIndices.push_back(inIndices[3 * t + 1]);
            outIndices.push_back(inIndices[3 * t + 2]);
        }
        return;
    }
    const float ex = mx.x - mn.x, ey = mx.y - mn.y, ez = mx.z - mn.z;
    // Splits along the longest side of the box; on a tie x goes before y, and both before z.
    int axis = ey > ex ? 1 : 0;
    const float axisExtent = axis == 1 ? ey : ex;
    if (ez > axisExtent)
        axis = 2;
    auto centre = [axis](const BuildItem& item) {
        return axis == 0 ? (item.min.x + item.max.x) * 0.5f : axis == 1 ? (item.min.y + item.max.y) * 0.5f : (item.min.z + item.max.z) * 0.5f;
    };
    std::sort(items.begin() + imin, items.begin() + imax, [&](const BuildItem& l, const BuildItem& r) { return centre(l) < centre(r); });
    // Splitting by count leaves both halves non-empty, as at least two items remain here: 5 items
    // become 2 and 3.
    const int mid = imin + count / 2;
    Subdivide(items, imin, mid, trianglesPerLeaf, nodes, outIndices, inIndices);
    Subdivide(items, mid, imax, trianglesPerLeaf, nodes, outIndices, inIndices);
    // Set after both children exist, because the size of the subtree is known only then. A root
    // with two leaves has k = 0 and 3 nodes, giving 1 - 3 = -2.
    nodes[k].i = (k + 1) - static_cast<int32_t>(nodes.size());
}

// Fewer than three indices make no nodes: there is no triangle to cover.
bool HeightMeshQuery::BuildBVTree(const dynamic_array<Vector3f>& vertices, dynamic_array<int32_t>& indices,
                                  dynamic_array<HeightMeshBVNode>& nodes, int trianglesPerLeaf)
{
    nodes.clear_dealloc();
    const int triangles = static_cast<int>(indices.size() / 3);
    if (triangles == 0)
        return true;
    std::vector<BuildItem> items(triangles);
    for (int t = 0; t < triangles; ++t)
    {
        const Vector3f& a = vertices[indices[3 * t]];
        const Vector3f& b = vertices[indices[3 * t + 1]];
        const Vector3f& c = vertices[indices[3 * t + 2]];
        items[t].min = Vector3f(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}));
        items[t].max = Vector3f(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
        items[t].triangle = t;
    }
    // The old order is copied first, because Subdivide refills indices while it still reads the
    // original triangles.
    const dynamic_array<int32_t> input(indices);
    indices.resize_uninitialized(0);
    // At least one triangle per leaf: with zero, a range of one item would split into an empty
    // half and itself without end.
    Subdivide(items, 0, triangles, std::max(trianglesPerLeaf, 1), nodes, indices, input);
    return true;
}
