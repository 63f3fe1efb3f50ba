/*
 * Builds renderables, mesh payloads and instructions directly from rectangles and vertex lists,
 * without game objects or canvases. MakeRenderable pairs a renderable with an instruction held in
 * a static list, which SourceOf hands back for changes. The mesh makers all go through MakeEmpty,
 * which sizes the buffers, copies the indices and adds one submesh; MakeMeshData then fills in the
 * vertices. MakeInstruction wraps such a payload for drawing.
 */
#include "Tests/UI/Support/UITestData.h"

#include <cstring>
#include <deque>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"

namespace uitest
{
UI::RenderableUIInstruction MakeRenderable(const Rectf& rect, int32_t material, uint32_t texture, uint32_t vertexCount, uint32_t indexCount)
{
    // Renderables refer to their instruction for what only the batch
    // preparation reads: each gets one of its own, kept for the whole run.
    static std::deque<UI::UIInstruction> instructions;
    // Adding at the end of a deque leaves references to its elements valid; in a vector, growth
    // would leave earlier renderables pointing at freed memory.
    instructions.emplace_back();
    UI::UIInstruction& instruction = instructions.back();
    instruction.worldBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0), Vector3f(rect.x + rect.width, rect.y + rect.height, 0));
    UI::RenderableUIInstruction r;
    // Clears what is not set below, so the renderable starts unclipped, not nested, without an
    // alpha texture and at index 0.
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.material = material;
    r.texture = TextureID(texture);
    r.submesh.vertexCount = vertexCount;
    r.submesh.indexCount = indexCount;
    // The boxes are computed once from the bounds: whoever changes worldBounds later has to make
    // them again.
    UI::MakeOverlapBoxes(instruction.worldBounds, r.boxA, r.boxB);
    r.instruction = &instruction;
    r.flat = true;
    r.valid = true;
    return r;
}

UI::UIInstruction& SourceOf(const UI::RenderableUIInstruction& renderable)
{
    // The cast is sound for renderables from MakeRenderable, whose instructions are not const.
    // Copies of a renderable share one instruction, so a change shows through all of them.
    return const_cast<UI::UIInstruction&>(*renderable.instruction);
}

namespace
{
SharedMeshData* MakeEmpty(uint32_t channels, const VertexChannelsLayout& layout, uint32_t vertexCount, const std::vector<uint16_t>& indices)
{
    SharedMeshData* data = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    // All channels go into stream 0.
    VertexStreamsLayout streams = {{channels, 0, 0, 0}};
    data->m_VertexData.Resize(vertexCount, channels, 0, streams, layout);
    // Two bytes per index. The new bytes are uninitialised until the copy, which is skipped for an
    // empty list because its data pointer may be null.
    data->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(data->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    SubMesh submesh;
    submesh.indexCount = static_cast<uint32_t>(indices.size());
    submesh.vertexCount = vertexCount;
    data->m_SubMeshes.push_back(submesh);
    return data;
}
}  // namespace

SharedMeshData* MakeMeshDataWithLayout(uint32_t channels, const VertexChannelsLayout& layout, uint32_t vertexCount, const std::vector<uint16_t>& indices)
{
    return MakeEmpty(channels, layout, vertexCount, indices);
}

SharedMeshData* MakeMeshData(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices)
{
    const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    SharedMeshData* data = MakeEmpty(channels, VertexLayouts::kVertexChannelsDefault, static_cast<uint32_t>(vertices.size()), indices);
    VertexDataInfo& info = data->m_VertexData;
    for (size_t k = 0; k < vertices.size(); ++k)
    {
        // The channels are interleaved in one stream, so the position's stride also steps the
        // colour and uv.
        const uint32_t stride = info.GetChannelStride(kShaderChannelVertex);
        std::memcpy(info.GetChannelDataPtr(kShaderChannelVertex) + k * stride, &vertices[k].position, sizeof(Vector3f));
        std::memcpy(info.GetChannelDataPtr(kShaderChannelColor) + k * stride, &vertices[k].color, 4);
        std::memcpy(info.GetChannelDataPtr(kShaderChannelTexCoord0) + k * stride, &vertices[k].uv, sizeof(Vector2f));
    }
    return data;
}

SharedMeshData* MakeQuadMeshData(const Rectf& rect, ColorRGBA32 color)
{
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    std::vector<MeshVertex> vertices = {{Vector3f(x0, y0, 0), color, Vector2f(0, 0)},
                                        {Vector3f(x0, y1, 0), color, Vector2f(0, 1)},
                                        {Vector3f(x1, y1, 0), color, Vector2f(1, 1)},
                                        {Vector3f(x1, y0, 0), color, Vector2f(1, 0)}};
    // The two triangles share the diagonal from corner 0 to corner 2.
    return MakeMeshData(vertices, {0, 1, 2, 2, 3, 0});
}

UI::UIInstruction MakeInstruction(SharedMeshData* data, int32_t material, const Rectf& rect)
{
    UI::UIInstruction instruction;
    // This reference belongs to the instruction; the one the caller holds stays the caller's to
    // release.
    data->AddRef();
    instruction.meshData = data;
    instruction.materials[0] = material;
    instruction.submeshes[0] = data->m_SubMeshes[0];
    instruction.usedCount = 1;
    // The bounds are taken from rect and the payload's positions are not read, so the caller
    // passes the rectangle the mesh was built over.
    instruction.localBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0), Vector3f(rect.x + rect.width, rect.y + rect.height, 0));
    instruction.worldBounds = instruction.localBounds;
    UI::MakeOverlapBoxes(instruction.worldBounds, instruction.boxA, instruction.boxB);
    return instruction;
}
}  // namespace uitest
