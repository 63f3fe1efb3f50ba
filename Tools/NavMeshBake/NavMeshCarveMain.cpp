// vezod-carve: bakes a scene with the navigation bake, carves obstacles out of
// its tiles with the tile carver, and writes into a folder each carved tile's
// blob ("tile_X_Y.bin", the engine's "DNAV" form) and one picture
// ("carve.svg", seen from above, x to the right and z down): every tile's
// polygons before carving in grey, after it in blue, and each obstacle's
// carve hull in red. It prints, per tile the obstacles reach, the carve's
// status (0 carved, 1 restored, 2 failed) and the polygon and vertex counts
// before and after.
//   vezod-carve FOLDER [-scene flat|ramps|floors] [-quad X0 Z0 X1 Z1 Y]...
//               [-box X Y Z EX EY EZ YAW]... [-capsule X Y Z RADIUS HALFHEIGHT]...
// Rectangles given with -quad are baked instead of a scene; boxes turn by
// YAW degrees about y. Exits 0 on success, 1 when a bake or a write fails,
// 2 for bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"

namespace
{
// One outline as a flat list x0, z0, x1, z1 and so on; the height is dropped because the picture
// looks straight down.
struct Polygon
{
    std::vector<float> xz;
};

// The polygons of a tile blob as outlines in x and z; false for a blob too
// short for its own counts.
bool ReadPolygons(const std::vector<unsigned char>& blob, std::vector<Polygon>& polygons, int& vertexCount)
{
    // The header has to fit before its counts can be read. An empty blob therefore returns here
    // and leaves the caller's list and count as they were, which Run relies on when a carve yields
    // no blob.
    if (blob.size() < sizeof(Nav::dtTileHeader))
        return false;
    Nav::dtTileHeader header;
    std::memcpy(&header, blob.data(), sizeof(header));
    const size_t vertsAt = sizeof(header);
    // Vertices follow the header at 12 bytes each (three floats), then polygons at 32 bytes each.
    // With 4 vertices and 1 polygon the blob must hold the header plus 48 plus 32 bytes.
    const size_t polysAt = vertsAt + 12 * static_cast<size_t>(header.vertCount);
    // The signs are tested before the size, because a negative count cast to size_t would turn
    // into a huge number and make the sum meaningless.
    if (header.vertCount < 0 || header.polyCount < 0 || polysAt + 32 * static_cast<size_t>(header.polyCount) > blob.size())
        return false;
    vertexCount = header.vertCount;
    std::vector<float> verts(3 * static_cast<size_t>(header.vertCount));
    if (!verts.empty())
        std::memcpy(verts.data(), blob.data() + vertsAt, verts.size() * sizeof(float));
    for (int p = 0; p < header.polyCount; ++p)
    {
        Nav::dtPoly poly;
        // Copied out rather than read through a cast pointer, so the blob's bytes need no
        // particular alignment.
        std::memcpy(&poly, blob.data() + polysAt + 32 * static_cast<size_t>(p), sizeof(poly));
        Polygon outline;
        for (int k = 0; k < poly.vertCount && k < Nav::DT_VERTS_PER_POLYGON; ++k)
        {
            // A vertex index beyond the table ends the read. Outlines appended for earlier
            // polygons stay in the list, so a false result does not mean an empty one.
            if (poly.verts[k] >= header.vertCount)
                return false;
            outline.xz.push_back(verts[3 * poly.verts[k]]);
            outline.xz.push_back(verts[3 * poly.verts[k] + 2]);
        }
        polygons.push_back(outline);
    }
    return true;
}

// Builds an obstacle from command line numbers: position first, then three extents and a yaw in
// degrees for a box, or radius and half height for a capsule. A capsule has only five values, so
// values[5] and values[6] may be read only when box is true, as main leaves them unset.
NavMeshCarveData Record(bool box, const float* values)
{
    NavMeshCarveData record = {};
    record.shape = box ? kObstacleShapeBox : kObstacleShapeCapsule;
    record.position = Vector3f(values[0], values[1], values[2]);
    const float yaw = box ? values[6] * 0.017453292f : 0.0f;
    // The capsule's radius goes into both x and z, with the half height in y.
    record.extents = box ? Vector3f(values[3], values[4], values[5]) : Vector3f(values[3], values[4], values[3]);
    // The axes are the rows of a turn about y. A yaw of 90 degrees gives axisX = (0, 0, 1) and
    // axisZ = (-1, 0, 0), so the box's x side then runs along z.
    record.axisX = Vector3f(std::cos(yaw), 0.0f, std::sin(yaw));
    record.axisY = Vector3f(0.0f, 1.0f, 0.0f);
    record.axisZ = Vector3f(-std::sin(yaw), 0.0f, std::cos(yaw));
    Vector3f half;
    if (box)
        CalcBoxWorldExtents(half.GetPtr(), record.extents.GetPtr(), record.axisX.GetPtr(), record.axisY.GetPtr(), record.axisZ.GetPtr());
    else
        CalcCapsuleWorldExtents(half.GetPtr(), record.extents.GetPtr(), record.axisX.GetPtr(), record.axisY.GetPtr(), record.axisZ.GetPtr());
    // The bounds are aligned with the world axes and enclose the turned shape; Run picks the tiles
    // an obstacle reaches from them.
    record.bounds = MinMaxAABB(record.position - half, record.position + half);
    return record;
}

// Collects shapes as SVG text while the tiles are processed and writes them at the end, because
// the view box stands at the top of the file and is known only once every tile has been seen.
// Shapes are painted in the order they were added, later ones on top.
struct Picture
{
    // The box starts inside out, so the first point given to Extend sets all four sides.
    float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
    std::ostringstream body;

    void Extend(float x, float z)
    {
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
        minZ = std::fmin(minZ, z);
        maxZ = std::fmax(maxZ, z);
    }
    // The SVG polygon closes itself, so the first point is not repeated.
    void Outline(const std::vector<float>& xz, const char* stroke, const char* fill)
    {
        body << "<polygon points=\"";
        for (size_t i = 0; i + 1 < xz.size(); i += 2)
            body << xz[i] << "," << xz[i + 1] << " ";
        body << "\" stroke=\"" << stroke << "\" fill=\"" << fill << "\" stroke-width=\"0.03\"/>\n";
    }
    // Drops y, so an upright edge of a hull shrinks to a point. It does not widen the view box
    // either: an obstacle far from the mesh falls outside the picture.
    void Line(const Vector3f& a, const Vector3f& b)
    {
        body << "<line x1=\"" << a.x << "\" y1=\"" << a.z << "\" x2=\"" << b.x << "\" y2=\"" << b.z << "\" stroke=\"#c01010\" stroke-width=\"0.05\"/>\n";
    }
    // Adds half a metre on each side: bounds from 0 to 64 give a view box of -0.5 -0.5 65 65. The
    // folder must exist already, as opening a file does not create it.
    bool Write(const std::string& path) const
    {
        std::ofstream out(path);
        const float margin = 0.5f;
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << minX - margin << " " << minZ - margin << " " << maxX - minX + 2 * margin << " "
            << maxZ - minZ + 2 * margin << "\" width=\"800\">\n"
            << body.str() << "</svg>\n";
        return static_cast<bool>(out);
    }
};

// Bakes once, then for each tile draws it, carves it and writes the result, and finally draws the
// hulls. It returns 1 at the first file that cannot be written, in which case files from earlier
// tiles remain and the picture is not written.
int Run(const std::string& folder, const NavBuild::BakeGeometry& geometry, const std::vector<NavMeshCarveData>& records)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(geometry, settings);
    if (!bake.error.empty())
    {
        std::fprintf(stderr, "the bake failed: %s\n", bake.error.c_str());
        return 1;
    }
    std::printf("%zu tiles of %.2f m; %zu obstacles\n", bake.tiles.size(), bake.tileSize, records.size());
    Picture picture;
    for (const NavBuild::BakedTile& tile : bake.tiles)
    {
        const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(tile.tile);
        std::vector<Polygon> before;
        int beforeVerts = 0;
        ReadPolygons(blob, before, beforeVerts);
        for (const Polygon& p : before)
        {
            // Only the polygons before carving set the view; every baked tile passes through here,
            // including those no obstacle reaches.
            for (size_t i = 0; i + 1 < p.xz.size(); i += 2)
                picture.Extend(p.xz[i], p.xz[i + 1]);
            picture.Outline(p.xz, "#909090", "#e4e4e4");
        }
        // Only the obstacles whose bounds reach the tile, as the scheduler
        // hands them.
        std::vector<NavMeshCarveData> reaching;
        for (const NavMeshCarveData& record : records)
        {
            // The bounds are widened by the agent radius, because the carve keeps that clearance
            // around an obstacle. With a radius of 0.5, an obstacle ending at x = 15.6 still
            // reaches a tile that starts at 16. Touching counts, so an obstacle on a border goes
            // to both tiles. Height is not compared.
            const float r = settings.agentRadius;
            if (record.bounds.m_Max.x + r >= tile.tile.bmin[0] && record.bounds.m_Min.x - r <= tile.tile.bmax[0] &&
                record.bounds.m_Max.z + r >= tile.tile.bmin[2] && record.bounds.m_Min.z - r <= tile.tile.bmax[2])
                reaching.push_back(record);
        }
        if (reaching.empty())
            continue;
        // Stays null when the carve hands back no blob, which is tested below in place of the
        // status.
        unsigned char* out = nullptr;
        int outSize = 0;
        const int status = CarveNavMeshTile(&out, &outSize, blob.data(), static_cast<int>(blob.size()), reaching.size(), reaching.data(),
                                            settings.agentHeight, settings.agentRadius, bake.tileSize);
        std::vector<unsigned char> carved;
        if (out != nullptr)
        {
            // The bytes are copied into a vector so the buffer can go straight back through
            // dtFree, the counterpart of the allocator it came from; no later return then has to
            // release it.
            carved.assign(out, out + outSize);
            Nav::dtFree(out);
        }
        std::vector<Polygon> after;
        int afterVerts = 0;
        ReadPolygons(carved, after, afterVerts);
        for (const Polygon& p : after)
            picture.Outline(p.xz, "#1040c0", "#a8c0f0");
        std::printf("tile %d %d: status %d, %zu polygons of %d vertices before, %zu of %d after\n", tile.tile.x, tile.tile.y, status, before.size(),
                    beforeVerts, after.size(), afterVerts);
        // Only a carved tile gets a file. For the other statuses nothing is written, and a file
        // left in the folder by an earlier run stays there.
        if (status == kCarveStatusCarved)
        {
            const std::string path = folder + "/tile_" + std::to_string(tile.tile.x) + "_" + std::to_string(tile.tile.y) + ".bin";
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(carved.data()), static_cast<std::streamsize>(carved.size()));
            if (!file)
            {
                std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
                return 1;
            }
        }
    }
    // Drawn after all the tiles so that the red lines lie on top of them.
    for (const NavMeshCarveData& record : records)
    {
        dynamic_array<Vector3f> lines(kMemTempAlloc);
        CalculateHullWireMesh(lines, record, settings.agentHeight, settings.agentRadius);
        // The points come in pairs, each pair one edge of the hull.
        for (size_t i = 0; i + 1 < lines.size(); i += 2)
            picture.Line(lines[i], lines[i + 1]);
    }
    if (!picture.Write(folder + "/carve.svg"))
    {
        std::fprintf(stderr, "%s/carve.svg: cannot be written\n", folder.c_str());
        return 1;
    }
    return 0;
}

// Reads the count numbers that follow the option at i. On success i rests on the last number, so
// the caller's ++i moves to the next option; on failure i is unchanged. With -quad at index 2 the
// numbers take 3 to 7, so argc must be at least 8.
bool Numbers(int argc, char** argv, int& i, int count, float* values)
{
    if (i + count >= argc)
        return false;
    for (int k = 0; k < count; ++k)
    {
        char* end = nullptr;
        values[k] = std::strtof(argv[i + 1 + k], &end);
        // Refuses an argument with no number, one with text after it such as "3m", and the
        // infinities and NaN that strtof accepts.
        if (end == argv[i + 1 + k] || *end != '\0' || !std::isfinite(values[k]))
            return false;
    }
    i += count;
    return true;
}
}  // namespace

// Reads all arguments before anything is set up, so bad ones exit with 2 without touching the
// engine.
int main(int argc, char** argv)
{
    const char* usage = "usage: vezod-carve FOLDER [-scene flat|ramps|floors] [-quad X0 Z0 X1 Z1 Y]... [-box X Y Z EX EY EZ YAW]... "
                        "[-capsule X Y Z RADIUS HALFHEIGHT]...\n";
    if (argc < 2)
    {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::string scene = "flat";
    NavBuild::BakeGeometry quads;
    bool haveQuads = false;
    std::vector<NavMeshCarveData> records;
    for (int i = 2; i < argc; ++i)
    {
        float v[7];
        bool ok = true;
        // The option named in an error, not the last number read for it.
        const int option = i;
        // A trailing -scene without a name fails this test, matches none of the others and ends up
        // as a bad argument.
        if (std::strcmp(argv[i], "-scene") == 0 && i + 1 < argc)
            scene = argv[++i];
        else if (std::strcmp(argv[i], "-quad") == 0 && (ok = Numbers(argc, argv, i, 5, v)))
        {
            // The corners must be in rising order; equal ones would give a quad without area. A
            // quad that fails is still added, but the program exits just below before using it.
            ok = v[2] > v[0] && v[3] > v[1];
            quads.AddQuad(v[0], v[1], v[2], v[3], v[4], v[4], v[4], v[4]);
            haveQuads = true;
        }
        else if (std::strcmp(argv[i], "-box") == 0 && (ok = Numbers(argc, argv, i, 7, v)))
            records.push_back(Record(true, v));
        else if (std::strcmp(argv[i], "-capsule") == 0 && (ok = Numbers(argc, argv, i, 5, v)))
            records.push_back(Record(false, v));
        else
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr, "vezod-carve: bad argument '%s'\n%s", argv[option], usage);
            return 2;
        }
    }
    NavBuild::BakeGeometry (*make)() = scene == "flat" ? NavBuild::FlatFloorScene
                                       : scene == "ramps" ? NavBuild::RampsAndBoxesScene
                                       : scene == "floors" ? NavBuild::TwoFloorsScene
                                                           : nullptr;
    // The scene name matters only when no quad was given; with quads, even an unknown name is
    // ignored.
    if (make == nullptr && !haveQuads)
    {
        std::fprintf(stderr, "vezod-carve: unknown scene '%s' (flat, ramps, floors)\n", scene.c_str());
        return 2;
    }
    // The engine's thread, memory and start-up state must be in place, in this order, before Run
    // uses its containers and the carver. The navigation hooks follow the memory manager and are
    // removed only once Run has released its data.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    InstallNavMeshMemoryHooks();
    // make is called only without quads, so it may be null when there are some.
    const int result = Run(folder, haveQuads ? quads : make(), records);
    ClearNavMeshMemoryHooks();
    return result;
}
