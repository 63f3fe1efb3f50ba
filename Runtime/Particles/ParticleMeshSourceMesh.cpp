// The particle code's view of a mesh asset (apart from ParticleMeshSource.cpp,
// which the fuzzers build without the object model).
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleMeshSource.h"

bool GetParticleMeshSource(const Mesh& mesh, ParticleMeshSource& out)
{
    out = ParticleMeshSource();
    if (mesh.GetSubMeshCount() < 1)
        return false;
    const VertexData& vertices = mesh.GetVertexData();
    // A block that lost its memory still describes its vertices: nothing to read.
    out.vertexCount = vertices.GetDataPtr() != nullptr ? vertices.GetVertexCount() : 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ShaderChannel channel = static_cast<ShaderChannel>(c);
        const uint8_t* data = out.vertexCount > 0 ? vertices.GetChannelDataPtr(channel) : nullptr;
        if (data == nullptr)
            continue;
        const ChannelInfo& info = vertices.GetChannel(channel);
        ParticleMeshChannel& view = out.channels[c];
        view.data = data;
        view.stride = vertices.GetChannelStride(channel);
        view.format = info.format;
        view.dimension = info.dimension;
    }
    const SubMesh& first = mesh.GetSubMesh(0);
    out.indices = mesh.GetSubMeshBuffer16(0);
    out.indexCount = out.indices != nullptr ? first.indexCount : 0;
    out.topology = first.topology;
    out.bounds = first.localAABB;
    return true;
}
