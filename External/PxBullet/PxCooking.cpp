// Cooking into this layer's own format, and the meshes made from it.
//
// The stream: the magic "VZCK", the format version (1), the kind (1 convex, 2
// triangles), then
// - convex: the vertex count, the triangle count, the vertices (3 floats
//   each), the hull's triangles (3 uint32 each);
// - triangles: the vertex count, the triangle count, the vertices, the
//   triangles (3 uint32 each), the remap (1 uint32 per triangle: the index of
//   the descriptor's triangle it came from).
// Reading checks every count against the bytes the stream holds and every
// index against the vertex count, and refuses non-finite vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <LinearMath/btConvexHullComputer.h>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// Turns raw point and triangle descriptors into a checked binary stream, and turns such a stream
// back into mesh objects. The cooking methods validate the whole input first and write only once
// nothing can be rejected, so a refused descriptor leaves the stream untouched. The loading
// methods read in exactly the order of the writes: header, vertices, triangles and, for triangle
// meshes, the remap. Both sides share the constants and small read and write helpers below, so a
// change to the layout has to be made in both. Loading a triangle mesh also builds its Bullet
// search tree.
constexpr char kMagic[4] = {'V', 'Z', 'C', 'K'};
// Reading demands exactly this number, so raise it whenever the layout changes; streams cooked
// earlier are then refused instead of being misread.
constexpr PxU32 kFormatVersion = 1;
constexpr PxU32 kConvexKind = 1, kTriangleKind = 2;
// Counts past these are refused on reading whatever the stream claims.
constexpr PxU32 kMaxVertices = 1u << 24, kMaxTriangles = 1u << 25;

void Put(PxOutputStream& stream, const void* data, size_t size)
{
    stream.write(data, static_cast<PxU32>(size));
}

// Writes the value in the machine's own byte order. A stream moved to a machine of the opposite
// order fails at the version, where 1 reads back as 0x01000000.
void PutU32(PxOutputStream& stream, PxU32 value)
{
    Put(stream, &value, sizeof(value));
}

// A short read counts as failure, so a truncated stream is caught at the first field it cannot
// fill.
bool Get(PxInputStream& stream, void* data, size_t size)
{
    return stream.read(data, static_cast<PxU32>(size)) == size;
}

bool GetU32(PxInputStream& stream, PxU32& value)
{
    return Get(stream, &value, sizeof(value));
}

// Header, kind and the two counts; false for anything else.
bool ReadHeader(PxInputStream& stream, PxU32 kind, PxU32& vertices, PxU32& triangles)
{
    char magic[4];
    PxU32 version = 0, storedKind = 0;
    // The short-circuit order is the stream order: each field is read only after the one before it
    // has passed. The kind check keeps a convex stream from being loaded as a triangle mesh and
    // the reverse.
    if (!Get(stream, magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !GetU32(stream, version) || version != kFormatVersion ||
        !GetU32(stream, storedKind) || storedKind != kind || !GetU32(stream, vertices) || !GetU32(stream, triangles))
        return false;
    // Zero triangles is allowed here, because cooking a mesh whose triangles are all degenerate
    // writes that count. Callers that need more check it themselves.
    return vertices > 0 && vertices <= kMaxVertices && triangles <= kMaxTriangles;
}

// Reads in chunks, so a hostile count cannot make a huge allocation before
// the stream runs out.
template<class T>
bool ReadArray(PxInputStream& stream, std::vector<T>& out, size_t count)
{
    out.clear();
    constexpr size_t kChunk = 4096;
    while (out.size() < count)
    {
        // The vector runs ahead of the bytes received by at most one chunk. A count of 10000 is
        // read as 4096, 4096 and 1808 elements; a count of 0 succeeds without touching the stream.
        const size_t take = std::min(kChunk, count - out.size());
        const size_t at = out.size();
        out.resize(at + take);
        if (!Get(stream, out.data() + at, take * sizeof(T)))
            return false;
    }
    return true;
}

// Fills both vectors or returns false, in which case they may hold partial data and must be
// dropped. Once it returns true, each index can be used on the vertices without a further bounds
// check.
bool ReadGeometry(PxInputStream& stream, PxU32 vertexCount, PxU32 triangleCount, std::vector<PxVec3>& vertices, std::vector<PxU32>& triangles)
{
    if (!ReadArray(stream, vertices, vertexCount) || !ReadArray(stream, triangles, size_t(triangleCount) * 3))
        return false;
    for (const PxVec3& v : vertices)
    {
        if (!v.isFinite())
            return false;
    }
    for (PxU32 index : triangles)
    {
        if (index >= vertexCount)
            return false;
    }
    return true;
}


// Gathers strided points into a packed array. An empty result is the only sign of a null pointer
// or a stride too small for a point, so callers test for emptiness or a minimum count.
std::vector<PxVec3> ReadPoints(const PxBoundedData& data)
{
    std::vector<PxVec3> points;
    if (data.data == nullptr || data.stride < sizeof(PxVec3))
        return points;
    points.resize(data.count);
    // The stride may exceed the point size: with 16, point 2 is copied from byte 32 and the 4
    // trailing bytes of each record are skipped. Copying bytes also spares the source any
    // alignment requirement.
    for (PxU32 i = 0; i < data.count; ++i)
        std::memcpy(&points[i], static_cast<const char*>(data.data) + size_t(i) * data.stride, sizeof(PxVec3));
    return points;
}

// The hull of the points; false when it has no volume.
bool Hull(const std::vector<PxVec3>& points, std::vector<PxVec3>& vertices, std::vector<PxU32>& triangles)
{
    btConvexHullComputer computer;
    // The two zeros turn off shrinking, so the hull keeps its full size. The cast relies on a
    // PxVec3 being three adjacent floats.
    computer.compute(reinterpret_cast<const float*>(points.data()), sizeof(PxVec3), static_cast<int>(points.size()), 0.0f, 0.0f);
    // A tetrahedron, with 4 vertices and 4 faces, is the smallest solid; anything less is rejected
    // before the outputs are touched.
    if (computer.vertices.size() < 4 || computer.faces.size() < 4)
        return false;
    vertices.clear();
    for (int i = 0; i < computer.vertices.size(); ++i)
        vertices.push_back(bt::ToPx(computer.vertices[i]));
    triangles.clear();
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        // Hull faces may have more than three corners, so each is split into a fan around its
        // first vertex a. For a face a, b, c, d the walk starts at edge b-c and gives (a, b, c)
        // and (a, c, d), then stops at the edge that leads back to a. A face of n corners gives n
        // - 2 triangles.
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const int a = first->getSourceVertex();
        for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace(); e->getTargetVertex() != a; e = e->getNextEdgeOfFace())
        {
            triangles.push_back(static_cast<PxU32>(a));
            triangles.push_back(static_cast<PxU32>(e->getSourceVertex()));
            triangles.push_back(static_cast<PxU32>(e->getTargetVertex()));
        }
    }
    // Volume by the divergence theorem: a flat hull has none.
    double volume = 0.0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const PxVec3& p = vertices[triangles[t]];
        // Each term is six times the signed volume of the tetrahedron from the origin to the
        // triangle. For the corner tetrahedron with unit edges along the axes, the three faces
        // through the origin add 0 and the fourth adds 1 in size, six times its volume of 1/6. The
        // threshold below therefore applies to six times the volume, and the absolute value makes
        // the winding irrelevant.
        volume += p.dot(vertices[triangles[t + 1]].cross(vertices[triangles[t + 2]]));
    }
    return std::fabs(volume) > 1e-12;
}

// At most limit points: the six axis extremes, then each time the point
// farthest from those picked.
std::vector<PxVec3> FarthestPoints(const std::vector<PxVec3>& points, size_t limit)
{
    std::vector<PxVec3> picked;
    // Squared distance from each point to its closest picked point. Infinity makes the first pick
    // set every entry.
    std::vector<float> nearest(points.size(), INFINITY);
    std::vector<bool> taken(points.size(), false);
    // Ignores an index already taken, since one point is often the extreme on several axes. The
    // distances are updated at each pick, so finding the next farthest point needs one pass over
    // the points. The list must not be empty, as the axis loop picks index 0 or later
    // unconditionally.
    auto pick = [&](size_t index) {
        if (taken[index])
            return;
        taken[index] = true;
        picked.push_back(points[index]);
        for (size_t i = 0; i < points.size(); ++i)
            nearest[i] = std::min(nearest[i], (points[i] - points[index]).magnitudeSquared());
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        size_t lo = 0, hi = 0;
        for (size_t i = 1; i < points.size(); ++i)
        {
            if (points[i][axis] < points[lo][axis])
                lo = i;
            if (points[i][axis] > points[hi][axis])
                hi = i;
        }
        pick(lo);
        pick(hi);
    }
    while (picked.size() < limit)
    {
        // points.size() stands for "none found". With points at x = 0, 1, 4 and 10 on a line, the
        // extremes are 0 and 10; the squared distances left are 1 for x = 1 and 16 for x = 4, so 4
        // is picked next.
        size_t best = points.size();
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (!taken[i] && (best == points.size() || nearest[i] > nearest[best]))
                best = i;
        }
        if (best == points.size())
            break;
        pick(best);
    }
    return picked;
}

class Cooking final : public PxCooking
{
public:
    explicit Cooking(const PxCookingParams& params) : m_Params(params) {}
    // The object must come from new, as PxCreateCooking makes it, and must not be used after this
    // call.
    void release() override { delete this; }
    const PxCookingParams& getParams() const override { return m_Params; }
    void setParams(const PxCookingParams& params) override { m_Params = params; }

    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, void*) override
    {
        const std::vector<PxVec3> points = ReadPoints(desc.points);
        for (const PxVec3& p : points)
        {
            if (!p.isFinite())
            {
                PXB_INVALID_PARAMETER("PxCooking::cookConvexMesh: a point is not finite.");
                return false;
            }
        }
        // A hull needs four vertices to have volume, so a smaller requested limit is raised to 4.
        const size_t limit = std::max<size_t>(4, desc.vertexLimit);
        std::vector<PxVec3> vertices;
        std::vector<PxU32> triangles;
        // The count test comes first, so Hull is never handed an empty or too short list.
        if (points.size() < 4 || !Hull(points, vertices, triangles))
        {
            bt::ReportError(PxErrorCode::eINTERNAL_ERROR, __FILE__, __LINE__, "Convex hull computation failed: the points are flat or too few.");
            return false;
        }
        // Reduction starts from the hull's own vertices, as interior points cannot shape the
        // result. FarthestPoints returns a separate vector, so Hull can overwrite vertices and
        // triangles while rebuilding. The reduced hull lies inside the full one and may cut off
        // corners.
        if (vertices.size() > limit && !Hull(FarthestPoints(vertices, limit), vertices, triangles))
        {
            bt::ReportError(PxErrorCode::eINTERNAL_ERROR, __FILE__, __LINE__, "Convex hull computation failed: the reduced hull is flat.");
            return false;
        }
        Put(stream, kMagic, 4);
        PutU32(stream, kFormatVersion);
        PutU32(stream, kConvexKind);
        PutU32(stream, static_cast<PxU32>(vertices.size()));
        PutU32(stream, static_cast<PxU32>(triangles.size() / 3));
        Put(stream, vertices.data(), vertices.size() * sizeof(PxVec3));
        Put(stream, triangles.data(), triangles.size() * sizeof(PxU32));
        return true;
    }

    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        const std::vector<PxVec3> vertices = ReadPoints(desc.points);
        if (vertices.empty() || desc.triangles.data == nullptr)
        {
            PXB_INVALID_PARAMETER("PxCooking::cookTriangleMesh: the descriptor has no points or no triangles.");
            return false;
        }
        for (const PxVec3& p : vertices)
        {
            if (!p.isFinite())
            {
                PXB_INVALID_PARAMETER("PxCooking::cookTriangleMesh: a point is not finite.");
                return false;
            }
        }
        const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
        // A zero stride means tightly packed triangles: three 2-byte indices make 6 bytes, three
        // 4-byte ones make 12. With 16-bit indices, triangle 5 then starts at byte 30.
        const PxU32 stride = desc.triangles.stride != 0 ? desc.triangles.stride : (sixteen ? 6 : 12);
        std::vector<PxU32> triangles, remap;
        for (PxU32 t = 0; t < desc.triangles.count; ++t)
        {
            const char* at = static_cast<const char*>(desc.triangles.data) + size_t(t) * stride;
            PxU32 index[3];
            for (int k = 0; k < 3; ++k)
            {
                if (sixteen)
                {
                    PxU16 small;
                    std::memcpy(&small, at + k * 2, 2);
                    index[k] = small;
                }
                else
                {
                    std::memcpy(&index[k], at + k * 4, 4);
                }
                // Checked before the degenerate test, so a bad index fails the whole cook even in
                // a triangle that would have been dropped.
                if (index[k] >= vertices.size())
                {
                    PXB_INVALID_PARAMETER("PxCooking::cookTriangleMesh: a triangle index is past the points.");
                    return false;
                }
            }
            // Degenerate triangles take no part; the remap keeps the numbering.
            if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2])
                continue;
            // Swapping two corners reverses the winding and so the normal: (0, 1, 2) becomes (0,
            // 2, 1).
            if (flip)
                std::swap(index[1], index[2]);
            triangles.insert(triangles.end(), index, index + 3);
            // Kept in step with triangles, one entry per three indices. If triangle 1 of 0, 1, 2
            // is degenerate, remap holds 0, 2, and stored triangle 1 still leads back to the
            // descriptor's triangle 2.
            remap.push_back(t);
        }
        Put(stream, kMagic, 4);
        PutU32(stream, kFormatVersion);
        PutU32(stream, kTriangleKind);
        PutU32(stream, static_cast<PxU32>(vertices.size()));
        // The count is of the triangles kept, not desc.triangles.count; the reader sizes both the
        // index array and the remap from it.
        PutU32(stream, static_cast<PxU32>(remap.size()));
        Put(stream, vertices.data(), vertices.size() * sizeof(PxVec3));
        Put(stream, triangles.data(), triangles.size() * sizeof(PxU32));
        Put(stream, remap.data(), remap.size() * sizeof(PxU32));
        return true;
    }

private:
    PxCookingParams m_Params;
};
}  // namespace

// Returns null unless the caller was built against exactly this version. The caller owns the
// result and ends it with release().
PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
        return nullptr;
    return new Cooking(params);
}

namespace bt
{
// Builds the tree on the first call and returns the same shape afterwards. That first call writes
// m_Arrays and m_Bvh without a lock, so it has to happen before the mesh is shared between
// threads.
btBvhTriangleMeshShape& TriangleMesh::Bvh()
{
    if (!m_Bvh)
    {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(m_Triangles.size() / 3);
        // Bullet keeps these pointers and does not copy the arrays, so m_Triangles and m_Vertices
        // must not be resized or replaced while the shape exists.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Triangles.data());
        part.m_triangleIndexStride = 3 * sizeof(PxU32);
        part.m_numVertices = static_cast<int>(m_Vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
        part.m_vertexStride = sizeof(PxVec3);
        // Bullet reads the indices as signed 32-bit integers; the vertex cap of 1 << 24 keeps them
        // well inside that range.
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Arrays.reset(new btTriangleIndexVertexArray());
        m_Arrays->addIndexedMesh(part, PHY_INTEGER);
        // The shape holds a plain pointer to m_Arrays, which must therefore be created first and
        // outlive it. The flags ask for quantized bounds and for the tree to be built at once.
        m_Bvh.reset(new btBvhTriangleMeshShape(m_Arrays.get(), true, true));
    }
    return *m_Bvh;
}

// Returns null for a stream that does not pass, without reporting an error. The minimum of 4
// vertices and 4 triangles matches the least that Hull accepts when cooking.
PxConvexMesh* Physics::createConvexMesh(PxInputStream& stream)
{
    PxU32 vertexCount = 0, triangleCount = 0;
    std::vector<PxVec3> vertices;
    std::vector<PxU32> triangles;
    if (!ReadHeader(stream, kConvexKind, vertexCount, triangleCount) || vertexCount < 4 || triangleCount < 4 ||
        !ReadGeometry(stream, vertexCount, triangleCount, vertices, triangles))
        return nullptr;
    return new ConvexMesh(std::move(vertices), std::move(triangles));
}

// Returns null on a stream it refuses. The remap is read last, as it is written last, with one
// entry per triangle. A stream with no triangles still gives a mesh, but no tree is built for it
// here.
PxTriangleMesh* Physics::createTriangleMesh(PxInputStream& stream)
{
    PxU32 vertexCount = 0, triangleCount = 0;
    std::vector<PxVec3> vertices;
    std::vector<PxU32> triangles, remap;
    if (!ReadHeader(stream, kTriangleKind, vertexCount, triangleCount) ||
        !ReadGeometry(stream, vertexCount, triangleCount, vertices, triangles) || !ReadArray(stream, remap, triangleCount))
        return nullptr;
    TriangleMesh* mesh = new TriangleMesh(std::move(vertices), std::move(triangles), std::move(remap));
    // The tree is built here, on the thread that cooks (the loading thread
    // too), so queries on any thread only read it.
    if (mesh->getNbTriangles() > 0)
        mesh->Bvh();
    return mesh;
}
}  // namespace bt
}  // namespace physx
