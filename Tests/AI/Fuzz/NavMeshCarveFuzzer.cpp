// Carves arbitrary obstacle records out of navigation tiles, and tiles whose
// bytes the input changes. Whatever the input: the status is one of the three;
// a carved blob is one the tiled mesh takes, with finite vertices inside the
// tile's bounds and polygon and detail indices in range; carving is the same
// the second time; a carved tile is itself a source the carver reads (never
// status 2); an unchanged tile never fails; and records with a value that is
// not finite leave the tile as if they were not there.
//
// Input: a control byte (bits 0-1 choose the tile: flat without detail
// triangles, raised detail centres, a slope with a hole and areas, the same
// on tile (1, 1); bits 2-4 the record count, 0-7; bit 5 takes each record's
// bounds from the bytes instead of from its shape; bit 6 keeps the axes as
// given instead of making them orthonormal), then per record a shape byte and
// fifteen floats (position, extents, three axes) and six more when bit 5 is
// set; then triples (offset, two bytes little-endian; value) written over the
// tile's bytes. Seeds go to VEZOD_FUZZ_SEED_DIR when it is set.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
const float kTileSize = 8.0f;
const float kHeight = 2.0f;
const float kRadius = 0.5f;
const int kTileKinds = 4;
const size_t kRecordFloats = 15;
const size_t kBoundsFloats = 6;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzNavMeshCarve: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

std::vector<unsigned char> s_Tiles[kTileKinds];

std::vector<unsigned char> MakeTile(int kind)
{
    NavBuild::GridTileSpec spec;
    spec.tileSize = kTileSize;
    spec.cells = 4;
    spec.height = [](float, float) { return 0.0f; };
    if (kind >= 2)
    {
        spec.cells = 6;
        spec.height = [](float x, float z) { return 0.1f * x - 0.05f * z; };
        spec.holes.assign(36, false);
        spec.holes[8] = true;
        spec.areas.assign(36, 0);
        spec.areas[20] = 3;
    }
    if (kind == 3)
        spec.tileX = spec.tileY = 1;
    NavBuild::TileSource tile = NavBuild::MakeGridTile(spec);
    if (kind == 0)
    {
        for (NavBuild::TileDetail& detail : tile.details)
        {
            detail.verts.clear();
            detail.tris.clear();
        }
    }
    else if (kind == 1)
    {
        // A raised centre per cell: four triangles round a detail vertex.
        for (size_t p = 0; p < tile.polys.size(); ++p)
        {
            float c[3] = {0, 0, 0};
            for (uint16_t v : tile.polys[p].verts)
                for (int k = 0; k < 3; ++k)
                    c[k] += tile.verts[3 * v + k] * 0.25f;
            tile.details[p].verts = {c[0], c[1] + 0.3f, c[2]};
            tile.details[p].tris = {{0, 1, 4, 0}, {1, 2, 4, 0}, {2, 3, 4, 0}, {3, 0, 4, 0}};
        }
        tile.bmax[1] = 0.4f;
    }
    return NavBuild::WriteTileBlob(tile);
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Float(float& out)
    {
        if (at + 4 > size)
            return false;
        std::memcpy(&out, data + at, 4);
        at += 4;
        return true;
    }
    bool Byte(uint8_t& out)
    {
        if (at >= size)
            return false;
        out = data[at++];
        return true;
    }
};

Vector3f Normalized(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return std::isfinite(length) && length > 1e-6f ? v / length : fallback;
}

// Orthonormal axes from the given ones (y first, then x, as a rotation's
// columns are), the way an obstacle on an unscaled transform gives them.
void Orthonormalize(NavMeshCarveData& record)
{
    const Vector3f y = Normalized(record.axisY, Vector3f::yAxis);
    Vector3f x = record.axisX - y * Dot(record.axisX, y);
    x = Normalized(x, std::fabs(y.x) < 0.9f ? Normalized(Cross(y, Vector3f::xAxis), Vector3f::zAxis) : Vector3f::zAxis);
    record.axisY = y;
    record.axisX = x;
    record.axisZ = Cross(x, y);
}

void ShapeBounds(NavMeshCarveData& record)
{
    Vector3f half;
    if (record.shape == kObstacleShapeBox)
        CalcBoxWorldExtents(half.GetPtr(), record.extents.GetPtr(), record.axisX.GetPtr(), record.axisY.GetPtr(), record.axisZ.GetPtr());
    else
        CalcCapsuleWorldExtents(half.GetPtr(), record.extents.GetPtr(), record.axisX.GetPtr(), record.axisY.GetPtr(), record.axisZ.GetPtr());
    record.bounds = MinMaxAABB(record.position - half, record.position + half);
}

struct Result
{
    int status = -1;
    std::vector<unsigned char> blob;
};

Result Carve(const std::vector<unsigned char>& source, const std::vector<NavMeshCarveData>& records)
{
    unsigned char* out = nullptr;
    int outSize = 0;
    Result result;
    result.status = CarveNavMeshTile(&out, &outSize, source.data(), static_cast<int>(source.size()), records.size(),
                                     records.empty() ? nullptr : records.data(), kHeight, kRadius, kTileSize);
    Check(result.status >= kCarveStatusCarved && result.status <= kCarveStatusFailed, "a status out of range");
    if (result.status != kCarveStatusCarved)
        Check(out == nullptr && outSize == 0, "a blob beside a status without one");
    if (out != nullptr)
    {
        Check(outSize > 0, "a blob of no size");
        result.blob.assign(out, out + outSize);
        Nav::dtFree(out);
    }
    return result;
}

// A carved blob as the mesh reads it: taken by addTile, finite and inside the
// tile, its indices in range.
void CheckCarved(const std::vector<unsigned char>& blob)
{
    const Nav::dtNavMeshParams params = {kTileSize, kHeight, kRadius, 0.4f, 0.2f};
    Nav::dtNavMesh nav;
    Check(Nav::dtStatusSucceed(nav.init(&params)), "the mesh did not start");
    std::vector<unsigned char> copy = blob;
    Nav::dtTileRef ref = 0;
    Check(Nav::dtStatusSucceed(nav.addTile(copy.data(), static_cast<int>(copy.size()), 0, 1, &ref)), "the mesh refuses a carved blob");
    const Nav::dtMeshTile* tile = nav.getTileByRef(ref);
    const Nav::dtTileHeader& h = *tile->header;
    const float slack = 0.01f;
    for (int v = 0; v < h.vertCount; ++v)
        for (int k = 0; k < 3; ++k)
        {
            const float c = tile->verts[3 * v + k];
            Check(std::isfinite(c), "a vertex is not finite");
            if (k != 1)
                Check(c >= h.bmin[k] - slack && c <= h.bmax[k] + slack, "a vertex outside the tile");
        }
    for (int v = 0; v < 3 * h.detailVertCount; ++v)
        Check(std::isfinite(tile->detailVerts[v]), "a detail vertex is not finite");
    for (int p = 0; p < h.polyCount; ++p)
    {
        const Nav::dtPoly& poly = tile->polys[p];
        Check(poly.vertCount >= 3 && poly.vertCount <= Nav::DT_VERTS_PER_POLYGON, "a polygon of a bad vertex count");
        for (int k = 0; k < poly.vertCount; ++k)
            Check(poly.verts[k] < h.vertCount, "a polygon vertex out of range");
        const Nav::dtDetailMesh& detail = tile->detailMeshes[p];
        Check(int(detail.firstDetailTri) + int(detail.triCount) <= h.detailTriCount, "detail triangles out of range");
        Check(int(detail.firstDetailVert) + int(detail.vertCount) <= h.detailVertCount, "detail vertices out of range");
        for (int t = 0; t < detail.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                Check(tile->detailTris[4 * (detail.firstDetailTri + t) + k] < poly.vertCount + detail.vertCount, "a detail index out of range");
    }
    nav.removeTile(ref, nullptr, nullptr);
}

bool Finite(const NavMeshCarveData& record)
{
    for (const Vector3f* v : {&record.position, &record.extents, &record.axisX, &record.axisY, &record.axisZ})
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite((*v)[k]))
                return false;
    return std::isfinite(record.bounds.m_Min.x) && std::isfinite(record.bounds.m_Min.y) && std::isfinite(record.bounds.m_Min.z) &&
           std::isfinite(record.bounds.m_Max.x) && std::isfinite(record.bounds.m_Max.y) && std::isfinite(record.bounds.m_Max.z);
}

void WriteSeed(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values)
{
    for (float f : values)
    {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
}

void WriteSeeds(const char* folder)
{
    for (int kind = 0; kind < kTileKinds; ++kind)
    {
        const float origin = kind == 3 ? kTileSize : 0.0f;
        // A box and a capsule on the tile, and the same with two tile bytes changed.
        std::vector<uint8_t> seed(1, static_cast<uint8_t>(kind | (2 << 2)));
        seed.push_back(kObstacleShapeBox);
        AppendFloats(seed, {origin + 3.0f, 0.5f, origin + 4.0f, 0.7f, 0.5f, 0.4f, 0.8f, 0, 0.6f, 0, 1, 0, -0.6f, 0, 0.8f});
        seed.push_back(kObstacleShapeCapsule);
        AppendFloats(seed, {origin + 6.0f, 0.5f, origin + 6.0f, 0.6f, 1.0f, 0.6f, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        WriteSeed(folder, "seed-" + std::to_string(kind), seed);
        seed.insert(seed.end(), {80, 0, 0xFF, 120, 0, 7});
        WriteSeed(folder, "seed-" + std::to_string(kind) + "-changed", seed);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    for (int kind = 0; kind < kTileKinds; ++kind)
        s_Tiles[kind] = MakeTile(kind);
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const int kind = control & 3;
    const int count = (control >> 2) & 7;
    const bool rawBounds = (control & 0x20) != 0;
    const bool rawAxes = (control & 0x40) != 0;
    Reader in{data + 1, size - 1};

    std::vector<NavMeshCarveData> records;
    for (int r = 0; r < count; ++r)
    {
        uint8_t shape = 0;
        float f[kRecordFloats + kBoundsFloats] = {};
        bool whole = in.Byte(shape);
        const size_t floats = kRecordFloats + (rawBounds ? kBoundsFloats : 0);
        for (size_t k = 0; whole && k < floats; ++k)
            whole = in.Float(f[k]);
        if (!whole)
            break;
        NavMeshCarveData record;
        record.shape = shape & 1 ? kObstacleShapeBox : kObstacleShapeCapsule;
        record.position = Vector3f(f[0], f[1], f[2]);
        record.extents = Vector3f(f[3], f[4], f[5]);
        record.axisX = Vector3f(f[6], f[7], f[8]);
        record.axisY = Vector3f(f[9], f[10], f[11]);
        record.axisZ = Vector3f(f[12], f[13], f[14]);
        if (!rawAxes)
            Orthonormalize(record);
        if (rawBounds)
            record.bounds = MinMaxAABB(Vector3f(f[15], f[16], f[17]), Vector3f(f[18], f[19], f[20]));
        else
            ShapeBounds(record);
        records.push_back(record);
    }

    std::vector<unsigned char> source = s_Tiles[kind];
    bool changed = false;
    for (uint8_t lo = 0, hi = 0, value = 0; in.Byte(lo) && in.Byte(hi) && in.Byte(value);)
    {
        const size_t offset = (size_t(hi) << 8 | lo) % source.size();
        changed = changed || source[offset] != value;
        source[offset] = value;
    }

    const Result first = Carve(source, records);
    if (!changed)
        Check(first.status != kCarveStatusFailed, "an unchanged tile failed");
    if (!first.blob.empty())
        CheckCarved(first.blob);
    const Result again = Carve(source, records);
    Check(again.status == first.status && again.blob == first.blob, "carving twice differs");

    // What records that are not finite leave: the same as without them.
    std::vector<NavMeshCarveData> finite;
    for (const NavMeshCarveData& record : records)
        if (Finite(record))
            finite.push_back(record);
    if (finite.empty() && !records.empty())
    {
        // No records at all is a restore before the tile is read; records
        // that are all skipped leave nothing to cut once it has been read.
        Check(first.status == kCarveStatusRestore || (changed && first.status == kCarveStatusFailed), "records that are not finite cut the tile");
    }
    else if (finite.size() != records.size())
    {
        const Result without = Carve(source, finite);
        Check(without.status == first.status && without.blob == first.blob, "a record that is not finite changed the carve");
    }

    // A carved tile is a tile the carver reads.
    if (!first.blob.empty())
        Check(Carve(first.blob, records).status != kCarveStatusFailed, "a carved tile does not read back as a source");
    return 0;
}

// The memory manager's large blocks live as long as the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:BucketAllocator::AddLargeBlock\n";
}
