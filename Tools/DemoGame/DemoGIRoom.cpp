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

namespace
{
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

Hash128 NameHash(const std::string& text)
{
    uint64_t a = 0x9e3779b97f4a7c15ull, b = 0xc2b2ae3d27d4eb4full;
    SpookyHash::Hash128(text.data(), text.size(), &a, &b);
    Hash128 h;
    h.hashData.u64[0] = a;
    h.hashData.u64[1] = b;
    return h;
}

void ToFloats(const Vector3f& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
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
    if (!(Magnitude(n) > 1e-6f))
    {
        error = "gi-quad: the edges must span a rectangle";
        return false;
    }
    return true;
}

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
        positions[i] = quad.corner + quad.edgeU * st[i].x + quad.edgeV * st[i].y;
        normals[i] = normal;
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

std::vector<Enlighten::PrecomputeQuad> DemoGISystemQuads(const DemoGISystem& system, const std::vector<DemoGIQuad>& quads,
                                                         const std::vector<Vector3f>& objectPositions)
{
    std::vector<Enlighten::PrecomputeQuad> out;
    for (size_t q = 0; q < quads.size(); ++q)
    {
        if (quads[q].system != system.name)
            continue;
        Enlighten::PrecomputeQuad p;
        ToFloats(quads[q].corner + objectPositions[q], p.corner);
        ToFloats(quads[q].edgeU, p.edgeU);
        ToFloats(quads[q].edgeV, p.edgeV);
        p.clustersU = quads[q].clustersU;
        p.clustersV = quads[q].clustersV;
        p.instance = Hash128ToGuid(DemoGIInstanceHash(system.name, quads[q].object));
        out.push_back(p);
    }
    return out;
}

bool WriteDemoGI(const std::vector<DemoGISystem>& systems, const std::vector<DemoGIQuad>& quads, const std::vector<Vector3f>& objectPositions,
                 const std::vector<DemoGIRenderer>& renderers, LightmapSettings& settings, const std::string& folder, std::string& error)
{
    EnlightenSceneMapping mapping;
    for (size_t s = 0; s < systems.size(); ++s)
    {
        const DemoGISystem& system = systems[s];
        const std::vector<Enlighten::PrecomputeQuad> precomputeQuads = DemoGISystemQuads(system, quads, objectPositions);
        if (precomputeQuads.empty())
        {
            error = "gi-system " + system.name + " has no gi-quad";
            return false;
        }
        const Hash128 input = DemoGIInputSystemHash(system.name), data = DemoGIRadiositySystemHash(system.name);
        const Enlighten::PrecomputedSystem precomputed = Enlighten::PrecomputeSystem(Hash128ToGuid(input), precomputeQuads, {});
        if (precomputed.core.outputWidth > system.atlasSize || precomputed.core.outputHeight > system.atlasSize)
        {
            error = "gi-system " + system.name + ": its " + std::to_string(precomputed.core.outputWidth) + " x " +
                    std::to_string(precomputed.core.outputHeight) + " output texels do not fit its atlas";
            return false;
        }
        if (!WriteSystemFiles(folder, data, precomputed))
        {
            error = "gi-system " + system.name + ": cannot write its data files into " + folder;
            return false;
        }
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = system.atlasSize;
        atlas.atlasHash = NameHash("gi-atlas " + system.name);
        atlas.firstSystemId = int(s);
        mapping.GetSystemAtlases().push_back(atlas);
        EnlightenSystemInformation info;
        info.rendererIndex = unsigned(mapping.GetRenderers().size());
        info.atlasIndex = int(s);
        info.inputSystemHash = input;
        info.radiositySystemHash = data;
        size_t index = 0;
        for (size_t q = 0; q < quads.size(); ++q)
        {
            if (quads[q].system != system.name)
                continue;
            const Enlighten::QuadRect rect = Enlighten::GetQuadRect(precomputeQuads, index++);
            const float w = float(rect.width), h = float(rect.height), a = float(system.atlasSize);
            const DemoGIQuad& quad = quads[q];
            EnlightenRendererInformation record;
            record.dynamicLightmapSTInSystem = Vector4f(quad.clustersU / w, quad.clustersV / h, 0.0f, rect.row / h);
            record.systemId = int(s);
            record.instanceHash = DemoGIInstanceHash(system.name, quad.object);
            for (const DemoGIRenderer& r : renderers)
            {
                if (r.quad != q)
                    continue;
                record.renderer = PPtr<Object>(r.instanceID);
                r.renderer->SetLightmapIndexRaw(kDynamicLightmap, uint16_t(s));
                // The system sits at the atlas's origin.
                r.renderer->SetLightmapSTNoDirty(Vector4f(quad.clustersU / a, quad.clustersV / a, 0.0f, rect.row / a), kDynamicLightmap);
            }
            mapping.GetRenderers().push_back(record);
        }
        info.rendererSize = unsigned(mapping.GetRenderers().size()) - info.rendererIndex;
        mapping.GetSystems().push_back(info);
    }
    mapping.BuildRemapTables();
    settings.SetEnlightenSceneMapping(mapping);
    return true;
}
