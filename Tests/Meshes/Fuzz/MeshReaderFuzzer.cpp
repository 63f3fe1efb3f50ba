// Reads arbitrary bytes as a mesh's stored fields, raw or compressed, in
// either byte order, through the mesh's own transfer on the real object model,
// then walks what was loaded: every channel copied out, every submesh's
// indices, the triangles and the bounds. Whatever the bytes, the reads stay
// inside them (an allocation of exactly their size), and a mesh that loads
// has indices below its vertex count.
//
// Input: a header byte (bit 0 picks the compressed record, bit 1 the byte
// order, bit 2 cuts the record at the input's end), then bytes laid over the
// mesh's fields after its name; an input longer than the fields runs past
// them. The mesh's own records (a 24-vertex box with normals, tangents, two
// UV sets, colours and two submeshes) go to VEZOD_FUZZ_SEED_DIR as seeds when
// it is set.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"

using EngineFuzz::Check;

namespace
{
Mesh* s_Mesh = nullptr;
// [compressed][swapped]
std::vector<uint8_t> s_Records[2][2];
// A stored name of no characters: its length.
constexpr size_t kBase = 4;

void FillBox(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    for (int face = 0; face < 6; ++face)
        for (int corner = 0; corner < 4; ++corner)
        {
            const float s = (corner & 1) ? 0.5f : -0.5f, t = (corner & 2) ? 0.5f : -0.5f, side = (face & 1) ? 0.5f : -0.5f;
            const int axis = face / 2;
            Vector3f p, n(0, 0, 0);
            p[axis] = side;
            p[(axis + 1) % 3] = s;
            p[(axis + 2) % 3] = t;
            n[axis] = side * 2.0f;
            positions.push_back(p);
            normals.push_back(n);
            Vector4f tangent(0, 0, 0, 1);
            tangent[(axis + 1) % 3] = 1.0f;
            tangents.push_back(tangent);
            uv0.push_back(Vector2f(s + 0.5f, t + 0.5f));
            uv1.push_back(Vector2f(0.1f * float(face), 0.25f * float(corner)));
            colors.push_back(ColorRGBA32(uint8_t(40 * face), uint8_t(60 * corner), 200, 255));
        }
    const uint32_t count = static_cast<uint32_t>(positions.size());
    mesh.SetVertices(positions.data(), count);
    mesh.SetNormals(normals.data(), count);
    mesh.SetTangents(tangents.data(), count);
    mesh.SetUv(0, uv0.data(), count);
    mesh.SetUv(1, uv1.data(), count);
    mesh.SetColors(colors.data(), count);
    std::vector<uint16_t> first, second;
    for (uint16_t face = 0; face < 6; ++face)
    {
        std::vector<uint16_t>& list = face < 3 ? first : second;
        const uint16_t v = static_cast<uint16_t>(face * 4);
        for (uint16_t index : {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)})
            list.push_back(index);
    }
    mesh.SetSubMeshCount(2);
    mesh.SetIndices(first.data(), static_cast<uint32_t>(first.size()), 0, kPrimitiveTriangles);
    mesh.SetIndices(second.data(), static_cast<uint32_t>(second.size()), 1, kPrimitiveTriangles);
    mesh.RecalculateBounds();
}

void StartRuntime()
{
    EngineFuzz::SetName("FuzzMeshReader");
    EngineFuzz::StartEngine(false);
    s_Mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    FillBox(*s_Mesh);
    for (int compressed = 0; compressed < 2; ++compressed)
    {
        s_Mesh->SetMeshCompression(compressed != 0 ? 2 : 0);
        s_Records[compressed][0] = WriteStreamed<false>(*s_Mesh);
        s_Records[compressed][1] = WriteStreamed<true>(*s_Mesh);
    }
    s_Mesh->SetMeshCompression(0);
}

// What a loaded mesh hands its users: every channel, every submesh's indices
// and triangles, and bounds worked out from its positions.
void WalkLoaded(Mesh& mesh)
{
    const uint32_t vertices = mesh.GetVertexCount();
    Check(vertices <= 65535, "a mesh loaded more vertices than 16-bit indices reach");
    std::vector<Vector3f> v3(vertices);
    std::vector<Vector4f> v4(vertices);
    std::vector<float> uv(size_t(vertices) * 4);
    std::vector<ColorRGBA32> colors(vertices);
    mesh.ExtractVertexArray(v3.data());
    mesh.ExtractNormalArray(v3.data());
    mesh.ExtractTangentArray(v4.data());
    for (int set = 0; set < 2; ++set)
        mesh.ExtractUvArray(set, uv.data(), 2);
    mesh.ExtractColorArray(colors.data());
    for (int submesh = 0; submesh < mesh.GetSubMeshCount(); ++submesh)
    {
        MeshIndexList indices;
        mesh.GetIndices(indices, submesh);
        for (uint32_t index : indices)
            Check(index < vertices, "a loaded mesh's index reaches past its vertices");
        MeshIndexList triangles;
        mesh.GetTriangles(triangles, submesh);
        for (uint32_t index : triangles)
            Check(index < vertices, "a loaded mesh's triangle reaches past its vertices");
    }
    mesh.RecalculateBounds();
}

template<bool kSwap>
void ReadOne(int compressed, const uint8_t* data, size_t size, bool cut)
{
    Mesh& mesh = *s_Mesh;
    const std::vector<uint8_t>& own = s_Records[compressed][kSwap ? 1 : 0];
    const std::vector<uint8_t> record = EngineFuzz::Overlay(own, kBase, data, size, cut);
    ReadStreamed<kSwap>(mesh, record);
    WalkLoaded(mesh);
    // The next input starts from the mesh as made.
    Check(!ReadStreamed<kSwap>(mesh, own).outOfBounds, "the mesh's own record reads out of bounds");
}

void WriteSeeds(const char* folder)
{
    for (int compressed = 0; compressed < 2; ++compressed)
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(compressed) + "-" + std::to_string(swap),
                                  static_cast<uint8_t>(compressed | (swap << 1)), s_Records[compressed][swap], kBase);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    if ((header & 2) != 0)
        ReadOne<true>(header & 1, data + 1, size - 1, (header & 4) != 0);
    else
        ReadOne<false>(header & 1, data + 1, size - 1, (header & 4) != 0);
    return 0;
}
