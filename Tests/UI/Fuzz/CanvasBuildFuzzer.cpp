// One canvas build over plain data from arbitrary bytes: instructions with
// random meshes (sizes, submesh ranges, index values), matrices, colours,
// clip rectangles, flags and materials, expanded over a random number of
// blocks, depth-sorted, cut into batches and written by the geometry writer
// into buffers of random capacities with guard bytes behind them. Checks:
// every sorted list is a permutation of the expanded one; sub-batches hold at
// most 65,535 vertices and their ranges lie inside the written totals; no
// byte past the mapped counts changes; every written index lies inside its
// sub-batch; every mesh reference taken is given back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/UIBatching.h"
#include "Runtime/UI/UIDepthSort.h"
#include "Runtime/UI/UIGeometry.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/UI/Support/DepthSortReference.h"

namespace
{
// Turns the input bytes into UI instructions and takes them through the whole build: expansion per
// block, compaction, sorting, batch preparation and geometry writing. Each stage works on the
// arrays the one before it filled, so the order is fixed, and results are checked before a later
// step relies on them. Input hands out the bytes and never runs dry, so inputs of any length are
// valid. A failed Check aborts the process, which libFuzzer reports together with the input. Mesh
// references are counted throughout and compared at the very end.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "CanvasBuildFuzzer: %s\n", what);
        abort();
    }
}

// Reads the input front to back; past its end every value is 0.
struct Input
{
    // Borrowed from the fuzzing engine for one call. The position only moves forward and stops at
    // the size.
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Builds the value low byte first by shifting, so it does not depend on the host's byte order:
    // 01 02 followed by the end of the input gives 0x0201.
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= uint32_t(Byte()) << (8 * i);
        return w;
    }
    // Mostly small canvas-like values, sometimes any bit pattern (NaN, infinities, 1e30).
    float Value(float scale)
    {
        // 200 of the 256 kinds take the small range, from -128 up to just under 128 times the
        // scale: whole byte 130 and fraction byte 128 at scale 4 give (2 + 0.5) x 4 = 10. Once the
        // input is used up, the result is -128 times the scale and not 0.
        const uint8_t kind = Byte();
        if (kind < 200)
            return (float(int(Byte()) - 128) + float(Byte()) / 256.0f) * scale;
        uint32_t bits = Word();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// A payload with positions, colours and uv0 in the default layouts, vertex and
// index counts and submesh ranges from the input: ranges and indices are kept
// inside the mesh, as a canvas renderer only takes such meshes.
SharedMeshData* MakeMesh(Input& in)
{
    // 1 to 300 vertices. It must not be 0, as the submesh ranges below are taken modulo this
    // count.
    const uint32_t vertexCount = 1 + (in.Word() % 300);
    const uint32_t indexCount = in.Byte() % 64;
    const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    // The new payload starts with one reference, which belongs to the caller. It is the one still
    // counted when the build is over.
    SharedMeshData* data = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    // All three channels share the first stream, so positions and colours lie interleaved and the
    // one stride read below steps through both.
    VertexStreamsLayout streams = {{channels, 0, 0, 0}};
    data->m_VertexData.Resize(vertexCount, channels, 0, streams, VertexLayouts::kVertexChannelsDefault);
    VertexDataInfo& vertices = data->m_VertexData;
    const uint32_t stride = vertices.GetChannelStride(kShaderChannelVertex);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // 240 of 256 vertices stay in the plane z = 0, as on a real canvas. The rest give meshes
        // with depth.
        const Vector3f position(in.Value(4), in.Value(4), in.Byte() < 240 ? 0.0f : in.Value(1));
        std::memcpy(vertices.GetChannelDataPtr(kShaderChannelVertex) + v * stride, &position, sizeof(position));
        const uint32_t color = in.Word();
        std::memcpy(vertices.GetChannelDataPtr(kShaderChannelColor) + v * stride, &color, 4);
    }
    const uint32_t submeshCount = 1 + in.Byte() % 6;
    for (uint32_t s = 0; s < submeshCount; ++s)
    {
        SubMesh submesh;
        // The first vertex is at most vertexCount - 1, so the next modulus is at least 1 and the
        // range ends inside the mesh: of 300 vertices, a start at 290 leaves 1 to 10.
        submesh.firstVertex = in.Word() % vertexCount;
        submesh.vertexCount = 1 + in.Word() % (vertexCount - submesh.firstVertex);
        // Rounded down to whole triangles, so 62 becomes 60, and 0 to 2 give a submesh without
        // indices.
        const uint32_t count = indexCount - indexCount % 3;
        // Taken before the indices are appended, so each submesh starts at the byte where the
        // previous one ended.
        submesh.firstByte = static_cast<uint32_t>(data->m_IndexBuffer.size());
        submesh.indexCount = count;
        for (uint32_t k = 0; k < count; ++k)
        {
            // Indices count from the start of the mesh and not of the submesh: first vertex 290
            // with 10 vertices gives 290 to 299. With at most 300 vertices they fit 16 bits.
            const uint16_t index = static_cast<uint16_t>(submesh.firstVertex + in.Word() % submesh.vertexCount);
            data->m_IndexBuffer.push_back(static_cast<uint8_t>(index & 0xFF));
            data->m_IndexBuffer.push_back(static_cast<uint8_t>(index >> 8));
        }
        data->m_SubMeshes.push_back(submesh);
    }
    return data;
}

// Four kinds of growing generality: identity, translation, translation with x and y scale, and a
// full affine matrix. Elements 3, 7, 11 and 15 keep their identity values in each kind, so the
// matrix never becomes a projection.
Matrix4x4f MakeMatrix(Input& in)
{
    Matrix4x4f m = Matrix4x4f::identity;
    const uint8_t kind = in.Byte() % 4;
    if (kind == 0)
        return m;
    m.m_Data[12] = in.Value(8);
    m.m_Data[13] = in.Value(8);
    if (kind >= 2)
    {
        m.m_Data[0] = in.Value(0.05f);
        m.m_Data[5] = in.Value(0.05f);
    }
    if (kind == 3)
        for (int i : {1, 2, 4, 6, 8, 9, 10, 14})
            m.m_Data[i] = in.Value(0.02f);
    return m;
}

bool MaterialsLoaded(int32_t id)
{
    // The answer depends on the id alone, so an input replays the same way. 0 and the multiples of
    // 7 count as not loaded.
    return id % 7 != 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine calls this once before the first input, so the names are set up a single time for
    // the process.
    UI::InitializeUIPropertyNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    // At most 47 instructions with up to five submeshes each make 47 x 5 = 235 renderables, which
    // keeps the quadratic comparison with the reference affordable.
    const uint32_t count = in.Byte() % 48;
    std::vector<UI::UIInstruction> instructions(count);
    std::vector<SharedMeshData*> meshes;
    for (uint32_t i = 0; i < count; ++i)
    {
        UI::UIInstruction& instruction = instructions[i];
        instruction.nestedCanvas = in.Byte() < 20;
        if (!instruction.nestedCanvas && in.Byte() < 240)
        {
            SharedMeshData* mesh = MakeMesh(in);
            meshes.push_back(mesh);
            // A second reference, for the instruction. The list of meshes keeps the first, so the
            // payload lives until its count has been checked.
            mesh->AddRef();
            instruction.meshData = mesh;
            // Limited both by the submeshes the mesh really has and by five, so a mesh may have
            // more submeshes than the instruction uses.
            instruction.usedCount = static_cast<int32_t>(std::min<size_t>(mesh->m_SubMeshes.size(), 1 + in.Byte() % 5));
            for (int s = 0; s < instruction.usedCount; ++s)
            {
                instruction.submeshes[s] = mesh->m_SubMeshes[s];
                // Only four material ids, and three textures below, so that neighbours often match
                // and batches really get merged.
                instruction.materials[s] = 1 + in.Byte() % 4;
            }
        }
        instruction.texture = TextureID(in.Byte() % 3);
        instruction.alphaTexture = in.Byte() & 1;
        instruction.matrix = MakeMatrix(in);
        const float x = in.Value(4), y = in.Value(4), w = in.Value(1), h = in.Value(1);
        instruction.localBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + w, y + h, in.Byte() < 230 ? 0.0f : in.Value(1)));
        // The order matters: the overlap boxes and the flat flag are both derived from the world
        // bounds computed here.
        TransformAABBSlow(instruction.localBounds, instruction.matrix, instruction.worldBounds);
        UI::MakeOverlapBoxes(instruction.worldBounds, instruction.boxA, instruction.boxB);
        // Both z limits must lie within 0.001 of the plane: 0.0005 counts as flat, 0.002 does not.
        // A NaN fails the comparison and so counts as not flat.
        instruction.flat = std::fabs(instruction.worldBounds.m_Min.z) <= 0.001f && std::fabs(instruction.worldBounds.m_Max.z) <= 0.001f;
        instruction.color = ColorRGBAf(in.Value(0.01f), in.Value(0.01f), in.Value(0.01f), in.Value(0.01f));
        instruction.inheritedAlpha = in.Value(0.01f);
        instruction.clipping = in.Byte() & 1;
        instruction.clipRect = Rectf(in.Value(4), in.Value(4), in.Value(4), in.Value(4));
        instruction.cull = in.Byte() < 16;
        instruction.depth = static_cast<int32_t>(i);
    }

    // Expansion over 1 to 16 blocks, then the combine.
    UI::BatchBuildData build;
    // One slot for each possible submesh of each instruction. The minimum of one element keeps a
    // real buffer behind the pointer when there are no instructions.
    std::vector<UI::RenderableUIInstruction> expanded(std::max<size_t>(1, size_t(count) * UI::kMaxUISubMeshes));
    build.expanded = expanded.data();
    UI::PreprocessUIInstructionsData expansion;
    expansion.build = &build;
    expansion.instructions = instructions.data();
    expansion.isMaterialLoaded = &MaterialsLoaded;
    // Never more blocks than instructions, so no block is empty. With no instructions there are no
    // blocks either.
    const uint32_t blocks = count == 0 ? 0 : std::min<uint32_t>(count, 1 + in.Byte() % kMaximumBlockRangeCount);
    for (uint32_t b = 0, start = 0; b < blocks; ++b)
    {
        // The remainder goes to the first blocks, one each: 10 instructions over 4 blocks give
        // sizes 3, 3, 2, 2 and starts 0, 3, 6, 8.
        const uint32_t size = count / blocks + (b < count % blocks ? 1 : 0);
        expansion.ranges[b] = BlockRange{start, size, count};
        start += size;
    }
    expansion.blockCount = blocks;
    for (uint32_t b = 0; b < blocks; ++b)
        UI::GenerateRenderableUIInstruction(expansion, b);
    // Runs after all blocks are done. From here on the first entries of the expanded array are
    // read as one list without gaps.
    const uint32_t renderables = UI::CompactExpandedRenderables(expansion);
    Check(renderables <= size_t(count) * UI::kMaxUISubMeshes, "more renderables than slots");

    // The sort: a permutation of the expanded list.
    std::vector<UI::RenderableUIInstruction> sorted(std::max<uint32_t>(1, renderables));
    UI::SortForBatching(expanded.data(), static_cast<int>(renderables), sorted.data());
    std::vector<int> seen(renderables, 0);
    for (uint32_t k = 0; k < renderables; ++k)
    {
        // Comes before the next check because the index is used to address the seen array. As many
        // entries as renderables, none out of range and none twice, make a permutation.
        Check(sorted[k].index >= 0 && uint32_t(sorted[k].index) < renderables, "a sorted index outside the list");
        Check(++seen[sorted[k].index] == 1, "a renderable sorted twice");
    }
    // The order the brute-force walk of the rules gives (at most 235
    // renderables: cheap).
    const std::vector<int> reference = uitest::ReferenceOrder(std::vector<UI::RenderableUIInstruction>(expanded.begin(), expanded.begin() + renderables));
    // Stricter than the permutation check: entries that could be swapped without harm must still
    // come out in the reference order.
    for (uint32_t k = 0; k < renderables; ++k)
        Check(sorted[k].index == reference[k], "an order other than the brute-force walk's");

    // Preparation.
    UI::Batches batches;
    std::vector<UI::TransformGeometryInstruction> items(std::max<uint32_t>(1, renderables));
    const ColorRGBAf tint(1, 1, 1, float(in.Byte()) / 255.0f);
    UI::PrepareBatchess(batches, sorted.data(), items.data(), static_cast<int>(renderables), tint);
    uint32_t vertexTotal = 0, indexTotal = 0;
    for (int32_t s = 0; s < batches.subBatchesUsed; ++s)
    {
        const DrawBuffersRange& range = batches.subBatches[s].range;
        Check(range.vertexCount <= UI::kMaxSubBatchVertices, "a sub-batch over 65,535 vertices");
        // The ranges must follow one another without gaps, with two bytes to an index. After a
        // sub-batch of 4 vertices and 6 indices, the next starts at vertex 4 and byte 12.
        Check(range.baseVertex == vertexTotal && range.firstIndexByte == indexTotal * 2, "sub-batches out of order");
        vertexTotal += range.vertexCount;
        indexTotal += range.indexCount;
    }
    for (const UI::Batch& batch : batches.batches)
        Check(batch.firstSubBatch >= 0 && batch.firstSubBatch + batch.subBatchCount <= batches.subBatchesUsed, "a batch past the sub-batches");

    // Geometry into capacities that may be too small, with guards behind.
    const uint32_t kGuard = 64;
    // Half of the inputs get exactly the needed size, the others anything from 0 to seven above
    // it. Adding 8 also keeps the divisor above 0 when nothing is to be written.
    const uint32_t vertexCapacity = in.Byte() < 128 ? vertexTotal : in.Word() % (vertexTotal + 8);
    const uint32_t indexCapacity = in.Byte() < 128 ? indexTotal : in.Word() % (indexTotal + 8);
    std::vector<uint8_t> vertexBytes(size_t(vertexCapacity) * UI::kUIVertexStride + kGuard, 0xA5);
    std::vector<uint16_t> indexWords(indexCapacity + kGuard, 0xA5A5);
    UI::UIGeometryOutput output;
    output.vertices = vertexBytes.data();
    output.indices = indexWords.data();
    // The writer is told only of the capacity, not of the guard elements allocated behind it.
    output.vertexBytes = vertexCapacity * UI::kUIVertexStride;
    output.indexBytes = indexCapacity * 2;
    const UI::UIGeometryWritten written = UI::WriteUIGeometry(items.data(), renderables, output, in.Byte() & 1, in.Byte() & 1);
    Check(written.vertices <= vertexCapacity && written.indices <= indexCapacity, "more written than mapped");
    for (size_t b = size_t(vertexCapacity) * UI::kUIVertexStride; b < vertexBytes.size(); ++b)
        Check(vertexBytes[b] == 0xA5, "a vertex written past the mapped bytes");
    for (size_t w = indexCapacity; w < indexWords.size(); ++w)
        Check(indexWords[w] == 0xA5A5, "an index written past the mapped bytes");
    // Only exact capacities promise complete geometry. In a buffer cut short, unwritten indices
    // would still hold the fill value 0xA5A5, which is 42405, and fail the check for no reason.
    if (vertexCapacity == vertexTotal && indexCapacity == indexTotal)
    {
        for (int32_t s = 0; s < batches.subBatchesUsed; ++s)
        {
            const DrawBuffersRange& range = batches.subBatches[s].range;
            // Indices are relative to the sub-batch's base vertex, so they are compared with its
            // own vertex count and not with a position in the whole buffer.
            for (uint32_t k = 0; k < range.indexCount; ++k)
                Check(indexWords[range.firstIndexByte / 2 + k] < range.vertexCount || range.vertexCount == 0, "an index outside its sub-batch");
        }
    }
    // Must come before the reference counts are checked below, as the prepared items still hold on
    // to their meshes until now.
    UI::ReleaseGeometryReferences(items.data(), renderables);

    for (UI::UIInstruction& instruction : instructions)
        if (instruction.meshData != nullptr)
            instruction.meshData->Release();
    for (SharedMeshData* mesh : meshes)
    {
        // Only the creator's reference may be left: the instructions have just released theirs.
        // The count is read before the Release that gives up this last one.
        Check(mesh->GetRefCount() == 1, "a mesh reference was not given back");
        mesh->Release();
    }
    // Goes through the whole array and not just the used part, since it can hold more sub-batches
    // than this build used.
    for (UI::SubBatch& sub : batches.subBatches)
        sub.Destroy();
    return 0;
}
