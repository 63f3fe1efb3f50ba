/*
 * Parses the gi-system and gi-quad statements, builds each rectangle's mesh and gathers everything
 * into the specs that WriteRealtimeGI precomputes and writes. Quads refer to their system by name,
 * while positions and renderers refer to quads by index, so the quad list must keep its order
 * between the builder's steps. The mesh and the precomputed geometry use the same corner order and
 * triangles, which keeps the lightmap's layout in line with what is drawn.
 */
#include "Tools/DemoGame/DemoGIRoom.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"

namespace
{
// v & (v - 1) clears the lowest set bit, so only a power of two leaves 0: 32 & 31 is 0, but 48 &
// 47 is 32. The first test keeps out zero and negative sizes.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

Hash128 NameHash(const std::string& text)
{
    // The two values go in as fixed seeds and come back as the digest, so changing either one
    // changes every identifier made here.
    uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xc2b2ae3d27d4eb4full;
    SpookyHash::Hash128(text.data(), text.size(), &a, &b);
    Hash128 h;
    h.hashData.u64[0] = a;
    h.hashData.u64[1] = b;
    return h;
}
}  // namespace

bool ParseDemoGISystem(std::istringstream& words, DemoGISystem& system, std::string& error)
{
    system = DemoGISystem();
    if (!(words >> system.name))
    {
        error = "gi-system needs a name";
        return false;
    }
    std::string word;
    while (words >> word)
    {
        // A missing or unreadable number, a size that is no power of two and an unknown word all
        // fall through to the one error below. A repeated atlas setting replaces the earlier one.
        if (word == "atlas" && (words >> system.atlasSize) && IsPowerOfTwo(system.atlasSize) && system.atlasSize <= 4096)
            continue;
        error = "gi-system: \"atlas\" needs a power of two up to 4096, not \"" + word + "\"";
        return false;
    }
    return true;
}

bool ParseDemoGIQuad(std::istringstream& words, DemoGIQuad& quad, std::string& error)
{
    quad = DemoGIQuad();
    std::string extra;
    // The read of one more word must fail: anything left after the cluster counts refuses the
    // statement.
    if (!(words >> quad.object >> quad.system >> quad.material >> quad.corner.x >> quad.corner.y >> quad.corner.z >> quad.edgeU.x >>
          quad.edgeU.y >> quad.edgeU.z >> quad.edgeV.x >> quad.edgeV.y >> quad.edgeV.z >> quad.clustersU >> quad.clustersV) ||
        (words >> extra))
    {
        error = "gi-quad needs an object, a system, a material, a corner, two edges and the clusters along each";
        return false;
    }
    if (quad.clustersU < 1 || quad.clustersV < 1 || quad.clustersU > 64 || quad.clustersV > 64)
    {
        error = "gi-quad: the clusters along an edge must be 1 to 64";
        return false;
    }
    const Vector3f n = Cross(quad.edgeU, quad.edgeV);
    // The length of the cross product is the area the edges span, which is 0 for parallel or zero
    // edges. The negated comparison refuses a NaN area as well.
    if (!(Magnitude(n) > 1e-6f))
    {
        error = "gi-quad: the edges must span a rectangle";
        return false;
    }
    return true;
}

// The text before the name keeps the digests of one system apart: its input, its data, its atlas
// and its rectangles each hash a different string.
Hash128 DemoGIInputSystemHash(const std::string& system) { return NameHash("gi-system input " + system); }
Hash128 DemoGIRadiositySystemHash(const std::string& system) { return NameHash("gi-system data " + system); }
Hash128 DemoGIInstanceHash(const std::string& system, const std::string& object) { return NameHash("gi-quad " + system + " " + object); }

Mesh* MakeDemoGIQuadMesh(const DemoGIQuad& quad, int instanceID)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    mesh->Reset();
    mesh->SetName(quad.object.c_str());
    const Vector2f st[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Vector3f positions[4], normals[4];
    Vector4f tangents[4];
    const Vector3f normal = Normalize(Cross(quad.edgeU, quad.edgeV));
    const Vector3f tangent = Normalize(quad.edgeU);
    for (int i = 0; i < 4; ++i)
    {
        // The corners run corner, +U, +U+V, +V, and the same table serves as the UV coordinates,
        // so u grows along edgeU and v along edgeV.
        positions[i] = quad.corner + quad.edgeU * st[i].x + quad.edgeV * st[i].y;
        normals[i] = normal;
        // With w = 1 the bitangent, normal x tangent, points along V: for U = x and V = y the
        // normal is z, and z x x = y.
        tangents[i] = Vector4f(tangent.x, tangent.y, tangent.z, 1.0f);
    }
    // (b - a) x (c - a) = U x (U + V) = U x V: both triangles face along the normal.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetTangents(tangents, 4);
    for (int set = 0; set < 3; ++set)
        mesh->SetUv(set, st, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

bool WriteDemoGI(const std::vector<DemoGISystem>& systems, const std::vector<DemoGIQuad>& quads, const std::vector<Vector3f>& objectPositions,
                 const std::vector<DemoGIRenderer>& renderers, LightmapSettings& settings, const std::string& folder, std::string& error)
{
    std::vector<RealtimeGISystemSpec> specs;
    for (const DemoGISystem& system : systems)
    {
        RealtimeGISystemSpec spec;
        spec.name = system.name;
        spec.inputSystemHash = DemoGIInputSystemHash(system.name);
        spec.radiositySystemHash = DemoGIRadiositySystemHash(system.name);
        spec.atlasHash = NameHash("gi-atlas " + system.name);
        spec.atlasSize = system.atlasSize;
        for (size_t q = 0; q < quads.size(); ++q)
        {
            const DemoGIQuad& quad = quads[q];
            if (quad.system != system.name)
                continue;
            // The rectangle as its mesh has it, in world space: the object has
            // no parent and no rotation. Its mesh's UV sets are 0 to 1 over
            // the rectangle already.
            RealtimeGIRendererSpec renderer;
            renderer.geometry.name = "gi-quad " + quad.object;
            renderer.geometry.instanceHash = DemoGIInstanceHash(system.name, quad.object);
            // objectPositions runs parallel to quads and needs an entry for each of them; q
            // indexes both.
            const Vector3f corner = quad.corner + objectPositions[q];
            renderer.geometry.positions = {corner, corner + quad.edgeU, corner + quad.edgeU + quad.edgeV, corner + quad.edgeV};
            renderer.geometry.triangles = {0, 1, 2, 0, 2, 3};
            renderer.geometry.clustersU = quad.clustersU;
            renderer.geometry.clustersV = quad.clustersV;
            // The builder's renderer is found by the quad's index. If several carry the same
            // index, the last one is used.
            for (const DemoGIRenderer& r : renderers)
            {
                if (r.quad != q)
                    continue;
                renderer.renderer = r.renderer;
                renderer.rendererInstanceID = r.instanceID;
            }
            spec.renderers.push_back(renderer);
        }
        // An empty system ends the build before WriteRealtimeGI runs, so no data file is written
        // for the systems before it either.
        if (spec.renderers.empty())
        {
            error = "gi-system " + system.name + " has no gi-quad";
            return false;
        }
        specs.push_back(spec);
    }
    return WriteRealtimeGI(specs, settings, folder, error);
}
