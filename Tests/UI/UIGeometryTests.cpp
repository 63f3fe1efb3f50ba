// Expansion of instructions into renderables and the geometry writer: which
// renderables are drawn, vertices against GLM's matrices, colours through the
// sRGB curve, indices per sub-batch, and meshes or buffers that cannot be
// read or written safely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/UIGeometry.h"
#include "Tests/UI/Support/UITestData.h"

using UI::TransformGeometryInstruction;
using UI::UIGeometryOutput;
using UI::UIVertex;
using uitest::MakeQuadMeshData;

namespace
{
bool AnyMaterialLoaded(int32_t id)
{
    return id != 0;
}

// The count instructions expanded as one block into expanded (sized here);
// returns how many renderables were kept.
uint32_t ExpandAsOneBlock(const UI::UIInstruction* instructions, uint32_t count, UI::UIMaterialIsLoadedFunc isLoaded,
                          std::vector<UI::RenderableUIInstruction>& expanded)
{
    expanded = std::vector<UI::RenderableUIInstruction>(size_t(count) * UI::kMaxUISubMeshes);
    UI::BatchBuildData build;
    build.expanded = expanded.data();
    UI::PreprocessUIInstructionsData data;
    data.build = &build;
    data.instructions = instructions;
    data.isMaterialLoaded = isLoaded;
    data.blockCount = 1;
    data.ranges[0].startIndex = 0;
    data.ranges[0].rangeSize = count;
    UI::GenerateRenderableUIInstruction(data, 0);
    return UI::CompactExpandedRenderables(data);
}

TransformGeometryInstruction ItemFor(SharedMeshData* data, const Matrix4x4f& matrix, uint32_t baseVertex = 0)
{
    TransformGeometryInstruction item = TransformGeometryInstruction();
    item.meshData = data;
    const SubMesh& submesh = data->m_SubMeshes[0];
    item.firstVertex = submesh.firstVertex;
    item.vertexCount = submesh.vertexCount;
    item.firstIndexByte = submesh.firstByte;
    item.indexCount = submesh.indexCount;
    item.matrix = matrix;
    item.colorMultiplier = ColorRGBAf(1, 1, 1, 1);
    item.subBatchBaseVertex = baseVertex;
    item.valid = true;
    return item;
}

// Mapped memory with guard bytes behind the part the writer is told about.
struct Output
{
    std::vector<uint8_t> vertexBytes, indexBytes;
    UIGeometryOutput mapped;
    Output(uint32_t vertices, uint32_t indices, uint32_t guard = 64)
        : vertexBytes(vertices * 60 + guard, 0xCD), indexBytes(indices * 2 + guard, 0xCD)
    {
        mapped.vertices = vertexBytes.data();
        mapped.indices = reinterpret_cast<uint16_t*>(indexBytes.data());
        mapped.vertexBytes = vertices * 60;
        mapped.indexBytes = indices * 2;
    }
    UIVertex Vertex(size_t k) const
    {
        UIVertex v;
        std::memcpy(&v, vertexBytes.data() + k * 60, 60);
        return v;
    }
    uint16_t Index(size_t k) const
    {
        uint16_t i;
        std::memcpy(&i, indexBytes.data() + k * 2, 2);
        return i;
    }
    bool GuardsIntact() const
    {
        for (size_t k = mapped.vertexBytes; k < vertexBytes.size(); ++k)
            if (vertexBytes[k] != 0xCD)
                return false;
        for (size_t k = mapped.indexBytes; k < indexBytes.size(); ++k)
            if (indexBytes[k] != 0xCD)
                return false;
        return true;
    }
};

struct MeshDataHolder
{
    SharedMeshData* data;
    explicit MeshDataHolder(SharedMeshData* d) : data(d) {}
    ~MeshDataHolder() { data->Release(); }
};

glm::vec3 Apply(const glm::mat4& m, const Vector3f& p)
{
    const glm::vec4 r = m * glm::vec4(p.x, p.y, p.z, 1);
    return glm::vec3(r);
}

Matrix4x4f FromGLM(const glm::mat4& m)
{
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r.Get(row, c) = m[c][row];
    return r;
}
// An item drawing vertexCount vertices from firstVertex of data through
// indices, which are appended to the mesh's index buffer.
TransformGeometryInstruction AppendIndexRun(SharedMeshData* data, uint32_t firstVertex, uint32_t vertexCount, const std::vector<uint16_t>& indices,
                                            const ColorRGBAf& tint)
{
    TransformGeometryInstruction item = TransformGeometryInstruction();
    item.meshData = data;
    item.firstVertex = firstVertex;
    item.vertexCount = vertexCount;
    item.firstIndexByte = static_cast<uint32_t>(data->m_IndexBuffer.size());
    item.indexCount = static_cast<uint32_t>(indices.size());
    item.matrix = Matrix4x4f::identity;
    item.colorMultiplier = tint;
    item.valid = true;
    const size_t at = data->m_IndexBuffer.size();
    data->m_IndexBuffer.resize_uninitialized(at + indices.size() * 2);
    std::memcpy(data->m_IndexBuffer.data() + at, indices.data(), indices.size() * 2);
    return item;
}
}  // namespace

TEST(UIGeometry, VerticesFollowTheMatrixAndDefaultsAreTransformed)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(10, 20, 30, 40), ColorRGBA32(200, 100, 50, 255)));
    // Rotation about z by 90 degrees, scale 2, translation (5, 6, 7).
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(0, 2, 0, 0);
    m[1] = glm::vec4(-2, 0, 0, 0);
    m[2] = glm::vec4(0, 0, 2, 0);
    m[3] = glm::vec4(5, 6, 7, 1);
    TransformGeometryInstruction item = ItemFor(quad.data, FromGLM(m));
    Output out(4, 6);
    const UI::UIGeometryWritten written = UI::WriteUIGeometry(&item, 1, out.mapped, false, false);
    EXPECT_EQ(4u, written.vertices);
    EXPECT_EQ(6u, written.indices);
    EXPECT_EQ(0u, written.refused);
    const Vector3f corners[4] = {Vector3f(10, 20, 0), Vector3f(10, 60, 0), Vector3f(40, 60, 0), Vector3f(40, 20, 0)};
    for (int k = 0; k < 4; ++k)
    {
        const UIVertex v = out.Vertex(k);
        const glm::vec3 expected = Apply(m, corners[k]);
        EXPECT_NEAR(expected.x, v.position.x, 1e-4f);
        EXPECT_NEAR(expected.y, v.position.y, 1e-4f);
        EXPECT_NEAR(expected.z, v.position.z, 1e-4f);
        // The mesh has no normals or tangents: the defaults, rotated, scaled back to unit length.
        EXPECT_NEAR(0, v.normal.x, 1e-6f);
        EXPECT_NEAR(0, v.normal.y, 1e-6f);
        EXPECT_NEAR(-1, v.normal.z, 1e-6f);
        EXPECT_NEAR(0, v.tangent.x, 1e-6f);
        EXPECT_NEAR(1, v.tangent.y, 1e-6f);
        EXPECT_EQ(-1.0f, v.tangent.w);
        EXPECT_EQ(ColorRGBA32(200, 100, 50, 255), v.color);
    }
    EXPECT_EQ(Vector2f(1, 1), out.Vertex(2).uv0);
    const uint16_t expectedIndices[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(expectedIndices[k], out.Index(k));
    EXPECT_TRUE(out.GuardsIntact());

    // A matrix whose first column is zero keeps the directions unscaled.
    glm::mat4 flat(1.0f);
    flat[0] = glm::vec4(0, 0, 0, 0);
    item.matrix = FromGLM(flat);
    Output flatOut(4, 6);
    UI::WriteUIGeometry(&item, 1, flatOut.mapped, false, false);
    EXPECT_EQ(Vector3f(0, 0, -1), flatOut.Vertex(0).normal);
}

// Neighbouring items of one walk with the same, then other, upper 3 x 3: each
// item's default normal and tangent follow its own matrix, and positions its
// own translation.
TEST(UIGeometry, EveryItemOfAWalkTakesItsOwnMatrixDirections)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255)));
    glm::mat4 rotateZ(1.0f);   // 90 degrees about z, scale 2
    rotateZ[0] = glm::vec4(0, 2, 0, 0);
    rotateZ[1] = glm::vec4(-2, 0, 0, 0);
    rotateZ[2] = glm::vec4(0, 0, 2, 0);
    glm::mat4 movedZ = rotateZ;
    movedZ[3] = glm::vec4(100, 0, 0, 1);
    glm::mat4 rotateY(1.0f);   // 90 degrees about y
    rotateY[0] = glm::vec4(0, 0, -1, 0);
    rotateY[2] = glm::vec4(1, 0, 0, 0);
    glm::mat4 stretchedX(1.0f);   // x scaled by 3: directions are divided by 3
    stretchedX[0] = glm::vec4(3, 0, 0, 0);
    struct Case
    {
        glm::mat4 matrix;
        Vector3f normal, tangent;
    };
    const Case cases[] = {
        {rotateZ, Vector3f(0, 0, -1), Vector3f(0, 1, 0)},      {movedZ, Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {glm::mat4(1.0f), Vector3f(0, 0, -1), Vector3f(1, 0, 0)}, {rotateY, Vector3f(-1, 0, 0), Vector3f(0, 0, -1)},
        {stretchedX, Vector3f(0, 0, -1.0f / 3), Vector3f(1, 0, 0)}, {glm::mat4(1.0f), Vector3f(0, 0, -1), Vector3f(1, 0, 0)},
        {rotateZ, Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    };
    const int count = int(sizeof(cases) / sizeof(cases[0]));
    std::vector<TransformGeometryInstruction> items;
    for (int i = 0; i < count; ++i)
        items.push_back(ItemFor(quad.data, FromGLM(cases[i].matrix), uint32_t(4 * i)));
    Output out(4 * count, 6 * count);
    ASSERT_EQ(uint32_t(4 * count), UI::WriteUIGeometry(items.data(), uint32_t(count), out.mapped, false, false).vertices);
    for (int i = 0; i < count; ++i)
    {
        const UIVertex v = out.Vertex(size_t(4 * i + 2));
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(cases[i].normal[c], v.normal[c], 1e-6f) << "item " << i;
            EXPECT_NEAR(cases[i].tangent[c], v.tangent[c], 1e-6f) << "item " << i;
        }
        EXPECT_EQ(-1.0f, v.tangent.w);
        const glm::vec3 expected = Apply(cases[i].matrix, Vector3f(1, 1, 0));
        EXPECT_EQ(Vector3f(expected.x, expected.y, expected.z), v.position) << "item " << i;
    }
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(UIGeometry, ColoursGoThroughTheSRGBCurveInLinearSpace)
{
    // 188 is 0.737 in sRGB, 0.503 linear: 128. Alpha is coverage and stays.
    EXPECT_EQ(128, static_cast<int>(UI::LinearValueOfColorByte(188) * 255.0f + 0.5f));
    const int bytes[] = {0, 10, 11, 64, 128, 188, 254, 255};
    for (int b : bytes)
    {
        const double v = b / 255.0;
        const double expected = v <= 0.04045 ? v / 12.92 : (v < 1.0 ? std::pow((v + 0.055) / 1.055, 2.4) : 1.0);
        EXPECT_NEAR(expected, UI::LinearValueOfColorByte(static_cast<uint8_t>(b)), 1e-6) << b;
    }
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32(188, 188, 188, 188)));
    TransformGeometryInstruction item = ItemFor(quad.data, Matrix4x4f::identity);
    Output out(4, 6);
    UI::WriteUIGeometry(&item, 1, out.mapped, true, false);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 188), out.Vertex(0).color);

    // The multiplier scales after the conversion; swizzled colours keep red in byte 2.
    MeshDataHolder red(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32(0, 0, 255, 255)));
    item = ItemFor(red.data, Matrix4x4f::identity);
    item.colorMultiplier = ColorRGBAf(0.5f, 1, 1, 0.5f);
    Output swizzled(4, 6);
    UI::WriteUIGeometry(&item, 1, swizzled.mapped, false, true);
    EXPECT_EQ(ColorRGBA32(0, 0, 128, 128), swizzled.Vertex(0).color) << "byte 2 is red";
}

TEST(UIGeometry, IndicesCountFromTheirSubBatchStart)
{
    MeshDataHolder a(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255)));
    MeshDataHolder b(MakeQuadMeshData(Rectf(5, 5, 1, 1), ColorRGBA32(255, 255, 255, 255)));
    // a and b share the first sub-batch; the second b starts a sub-batch at vertex 8.
    const TransformGeometryInstruction items[3] = {ItemFor(a.data, Matrix4x4f::identity), ItemFor(b.data, Matrix4x4f::identity),
                                                   ItemFor(b.data, Matrix4x4f::identity, 8)};
    Output out(12, 18);
    const UI::UIGeometryWritten written = UI::WriteUIGeometry(items, 3, out.mapped, false, false);
    EXPECT_EQ(12u, written.vertices);
    const uint16_t expected[18] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 18; ++k)
        EXPECT_EQ(expected[k], out.Index(k)) << k;
    EXPECT_EQ(Vector3f(5, 5, 0), out.Vertex(8).position);
}

TEST(UIGeometry, WritesStopAtTheMappedByteCounts)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255)));
    const TransformGeometryInstruction items[3] = {ItemFor(quad.data, Matrix4x4f::identity), ItemFor(quad.data, Matrix4x4f::identity),
                                                   ItemFor(quad.data, Matrix4x4f::identity)};
    // Room for one and a half quads of vertices, two of indices: totals that lag.
    struct Case
    {
        uint32_t vertices, indices, written;
    };
    for (const Case& c : {Case{6, 12, 1}, Case{12, 6, 1}, Case{3, 18, 0}, Case{12, 18, 3}})
    {
        Output out(c.vertices, c.indices);
        const UI::UIGeometryWritten written = UI::WriteUIGeometry(items, 3, out.mapped, false, false);
        EXPECT_EQ(c.written * 4, written.vertices);
        EXPECT_TRUE(out.GuardsIntact()) << c.vertices << " " << c.indices;
    }
    Output unmapped(12, 18);
    unmapped.mapped.vertices = nullptr;
    EXPECT_EQ(0u, UI::WriteUIGeometry(items, 3, unmapped.mapped, false, false).vertices);
}

TEST(UIGeometry, MeshesThatCannotBeReadSafelyDrawNothing)
{
    std::vector<SharedMeshData*> bad;
    // An index past the vertices.
    bad.push_back(uitest::MakeMeshData({{Vector3f(0, 0, 0), ColorRGBA32(), Vector2f()}, {Vector3f(1, 0, 0), ColorRGBA32(), Vector2f()},
                                        {Vector3f(0, 1, 0), ColorRGBA32(), Vector2f()}},
                                       {0, 1, 7}));
    // A two-component position: three floats would be read from an eight-byte vertex.
    VertexChannelsLayout flat = VertexLayouts::kVertexChannelsDefault;
    flat.channels[kShaderChannelVertex].dimension = 2;
    bad.push_back(uitest::MakeMeshDataWithLayout(kShaderChannelMaskVertex, flat, 3, {0, 1, 2}));
    // Submesh ranges past the index buffer and past the vertices.
    bad.push_back(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32()));
    bad.back()->m_SubMeshes[0].indexCount = 600;
    bad.push_back(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32()));
    bad.back()->m_SubMeshes[0].vertexCount = 9;
    // No vertices after the first, indices from an odd byte, and a quad's vertex data shorter than its vertices.
    bad.push_back(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32()));
    bad.back()->m_SubMeshes[0].firstVertex = 1;
    bad.back()->m_SubMeshes[0].vertexCount = 0;
    bad.push_back(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32()));
    bad.back()->m_SubMeshes[0].firstByte = 1;
    bad.back()->m_SubMeshes[0].indexCount = 4;
    // Read from there, each would name vertex 0.
    std::memset(bad.back()->m_IndexBuffer.data(), 0, bad.back()->m_IndexBuffer.size());
    bad.push_back(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32()));
    bad.back()->m_VertexData.m_DataSize -= 1;
    MeshDataHolder good(MakeQuadMeshData(Rectf(0, 0, 1, 1), ColorRGBA32(10, 20, 30, 40)));
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // Alone, and after a quad of the layout most meshes have.
        for (const bool afterQuad : {false, true})
        {
            TransformGeometryInstruction items[2] = {ItemFor(good.data, Matrix4x4f::identity), ItemFor(bad[i], Matrix4x4f::identity)};
            const TransformGeometryInstruction* first = afterQuad ? items : items + 1;
            Output out(24, 606);
            const UI::UIGeometryWritten written = UI::WriteUIGeometry(first, afterQuad ? 2 : 1, out.mapped, false, false);
            EXPECT_EQ(1u, written.refused) << i << " " << afterQuad;
            const uint32_t vertexAt = afterQuad ? 4 : 0, indexAt = afterQuad ? 6 : 0;
            for (uint32_t k = 0; k < items[1].indexCount && k < 600; ++k)
                EXPECT_EQ(vertexAt, out.Index(indexAt + k)) << "degenerate triangles only, case " << i << " " << afterQuad;
            EXPECT_TRUE(out.GuardsIntact()) << i;
        }
        bad[i]->Release();
    }
}

// A four-vertex payload in the streams given (one mask of ShaderChannel bits
// per stream), every float of every channel numbered so that each read shows
// where it came from.
SharedMeshData* MakeNumberedMeshData(const VertexStreamsLayout& streams, const VertexChannelsLayout& layout)
{
    SharedMeshData* data = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    const uint32_t channels = streams.channelMasks[0] | streams.channelMasks[1] | streams.channelMasks[2] | streams.channelMasks[3];
    data->m_VertexData.Resize(4, channels, 0, streams, layout);
    float* values = reinterpret_cast<float*>(data->m_VertexData.GetDataPtr());
    for (uint32_t k = 0; k < data->m_VertexData.GetDataSize() / 4; ++k)
        values[k] = 0.25f * float(k + 1);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    data->m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(data->m_IndexBuffer.data(), indices, sizeof(indices));
    SubMesh submesh;
    submesh.indexCount = 6;
    submesh.vertexCount = 4;
    data->m_SubMeshes.push_back(submesh);
    return data;
}

// One walk over meshes whose layouts change from item to item, come back, or
// stay the same with less data behind them: every item is written (or
// refused) as it is when it is written alone.
TEST(UIGeometry, AWalkOverChangingLayoutsWritesEachItemAsAlone)
{
    const uint32_t uiChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    const uint32_t allChannels = uiChannels | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord1 | kShaderChannelMaskTangent;
    const VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    VertexChannelsLayout flat = layout;
    flat.channels[kShaderChannelVertex].dimension = 2;
    // Positions and normals in stream 0, the rest in stream 1.
    const uint32_t firstStream = kShaderChannelMaskVertex | kShaderChannelMaskNormal;
    const VertexStreamsLayout split = {{firstStream, allChannels & ~firstStream, 0, 0}};
    const VertexStreamsLayout one = {{uiChannels, 0, 0, 0}};
    const VertexStreamsLayout oneFull = {{allChannels, 0, 0, 0}};
    const VertexStreamsLayout positionsOnly = {{kShaderChannelMaskVertex, 0, 0, 0}};
    struct Case
    {
        const char* name;
        SharedMeshData* data;
        bool refused;
    };
    std::vector<Case> cases = {
        {"UI layout", MakeNumberedMeshData(one, layout), false},
        {"two-float positions alone", MakeNumberedMeshData(positionsOnly, flat), true},
        {"UI layout again", MakeNumberedMeshData(one, layout), false},
        {"every channel", MakeNumberedMeshData(oneFull, layout), false},
        {"every channel, less data", MakeNumberedMeshData(oneFull, layout), true},
        {"two streams", MakeNumberedMeshData(split, layout), false},
        {"two streams, the second short", MakeNumberedMeshData(split, layout), true},
        {"two streams again", MakeNumberedMeshData(split, layout), false},
        {"UI layout, less data", MakeNumberedMeshData(one, layout), true},
        {"UI layout once more", MakeNumberedMeshData(one, layout), false},
        {"UI channels, a stream too narrow for uv0", MakeNumberedMeshData(one, layout), true},
        {"UI layout again, last one more time", MakeNumberedMeshData(one, layout), false},
        {"UI layout, uv0 read from the colours' place", MakeNumberedMeshData(one, layout), false},
    };
    // The same layout as the item before, with its last vertex's reads past the data.
    for (Case& c : cases)
        if (c.refused && c.data->m_VertexData.GetChannel(kShaderChannelVertex).dimension == 3)
            c.data->m_VertexData.m_DataSize -= 4;
    // The same channels as the item before in a stream of 20 bytes, its data as long as before.
    Case& narrow = cases[cases.size() - 3];
    narrow.data->m_VertexData.m_DataSize += 4;
    narrow.data->m_VertexData.m_Streams[0].stride = 20;
    // The same streams as the item before, one channel elsewhere in them.
    cases.back().data->m_VertexData.m_Channels[kShaderChannelTexCoord0].offset = 12;

    std::vector<TransformGeometryInstruction> items;
    for (const Case& c : cases)
        items.push_back(ItemFor(c.data, Matrix4x4f::identity));
    const uint32_t count = static_cast<uint32_t>(items.size());
    Output walk(4 * count, 6 * count);
    const UI::UIGeometryWritten all = UI::WriteUIGeometry(items.data(), count, walk.mapped, false, false);
    EXPECT_EQ(4 * count, all.vertices);
    uint32_t refused = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        Output alone(4, 6);
        const UI::UIGeometryWritten one = UI::WriteUIGeometry(&items[i], 1, alone.mapped, false, false);
        EXPECT_EQ(cases[i].refused ? 1u : 0u, one.refused) << cases[i].name;
        refused += one.refused;
        EXPECT_EQ(0, std::memcmp(alone.vertexBytes.data(), walk.vertexBytes.data() + size_t(i) * 4 * 60, 4 * 60)) << cases[i].name;
        for (uint32_t k = 0; k < 6; ++k)
            EXPECT_EQ(alone.Index(k) + 4 * i, walk.Index(6 * i + k)) << cases[i].name;
    }
    EXPECT_EQ(refused, all.refused);
    EXPECT_TRUE(walk.GuardsIntact());

    // What the drawn ones read: every present channel from its own place (the
    // matrix is the identity), the defaults for the others.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (cases[i].refused)
            continue;
        const VertexDataInfo& vertices = cases[i].data->m_VertexData;
        auto read = [&](ShaderChannel channel, uint32_t k, int floats, float* out) {
            if (!vertices.HasChannel(channel))
                return false;
            std::memcpy(out, vertices.GetChannelDataPtr(channel) + k * vertices.GetChannelStride(channel), 4 * floats);
            return true;
        };
        for (uint32_t k = 0; k < 4; ++k)
        {
            const UIVertex v = walk.Vertex(4 * i + k);
            float f[4];
            read(kShaderChannelVertex, k, 3, f);
            EXPECT_EQ(Vector3f(f[0], f[1], f[2]), v.position) << cases[i].name;
            const Vector3f normal = read(kShaderChannelNormal, k, 3, f) ? Vector3f(f[0], f[1], f[2]) : Vector3f(0, 0, -1);
            EXPECT_EQ(normal, v.normal) << cases[i].name;
            uint32_t word = 0xFFFFFFFFu, written;
            if (read(kShaderChannelColor, k, 1, f))
                std::memcpy(&word, f, 4);
            std::memcpy(&written, &v.color, 4);
            EXPECT_EQ(word, written) << cases[i].name;
            const Vector2f uv0 = read(kShaderChannelTexCoord0, k, 2, f) ? Vector2f(f[0], f[1]) : Vector2f(0, 0);
            EXPECT_EQ(uv0, v.uv0) << cases[i].name;
            const Vector2f uv1 = read(kShaderChannelTexCoord1, k, 2, f) ? Vector2f(f[0], f[1]) : Vector2f(0, 0);
            EXPECT_EQ(uv1, v.uv1) << cases[i].name;
            const Vector4f tangent = read(kShaderChannelTangent, k, 4, f) ? Vector4f(f[0], f[1], f[2], f[3]) : Vector4f(1, 0, 0, -1);
            EXPECT_EQ(tangent, v.tangent) << cases[i].name;
        }
    }
    for (const Case& c : cases)
        c.data->Release();
}

// Submeshes of one mesh, each over its own run of vertices and of indices,
// with index counts that are not multiples of four, one index outside its
// run in the last few, and tints: in the UI layout and with every channel,
// each item's vertices are its own run's, its indices move by where its
// vertices went, and a mesh with an index outside its run draws nothing.
TEST(UIGeometry, SubmeshRunsReadTheirOwnVerticesAndIndices)
{
    const uint32_t uiChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    const uint32_t allChannels = uiChannels | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord1 | kShaderChannelMaskTangent;
    struct Run
    {
        uint32_t firstVertex, vertexCount;
        std::vector<uint16_t> indices;
        ColorRGBAf tint;
        bool refused;
    };
    const ColorRGBAf white(1, 1, 1, 1), half(0.5f, 0.25f, 1, 0.5f);
    const std::vector<Run> runs = {
        {3, 3, {3}, white, false},
        {2, 4, {5, 2}, half, false},
        {4, 3, {4, 5, 6}, white, false},
        {1, 5, {1, 2, 3, 4, 5}, half, false},
        {5, 3, {5, 6, 7, 7, 6, 5}, white, false},
        {0, 8, {0, 1, 2, 3, 4, 5, 7}, half, false},
        {2, 3, {2, 3, 4, 2, 3, 5}, white, true},   // 5 is past the run, in the last two
        {4, 2, {4, 5, 4, 5, 3}, white, true},      // 3 is below the run, the last index
        {6, 2, {6, 7, 6}, half, false},
    };
    for (const uint32_t channels : {uiChannels, allChannels})
    {
        SCOPED_TRACE(channels == uiChannels ? "UI layout" : "every channel");
        SharedMeshData* data = VEZOD_NEW(SharedMeshData, kMemVertexData)();
        const VertexStreamsLayout streams = {{channels, 0, 0, 0}};
        data->m_VertexData.Resize(8, channels, 0, streams, VertexLayouts::kVertexChannelsDefault);
        float* values = reinterpret_cast<float*>(data->m_VertexData.GetDataPtr());
        for (uint32_t k = 0; k < data->m_VertexData.GetDataSize() / 4; ++k)
            values[k] = 0.25f * float(k + 1);
        // Colours whose products with the tints are whole bytes: no rounding to argue about.
        for (uint32_t v = 0; v < 8; ++v)
        {
            const uint8_t bytes[4] = {uint8_t(40 + 20 * v), uint8_t(200 - 12 * v), uint8_t(100 + v * 4), uint8_t(240 - 8 * v)};
            std::memcpy(data->m_VertexData.GetChannelDataPtr(kShaderChannelColor) + v * data->m_VertexData.GetChannelStride(kShaderChannelColor),
                        bytes, 4);
        }
        std::vector<TransformGeometryInstruction> items;
        uint32_t vertexTotal = 0, indexTotal = 0;
        for (const Run& run : runs)
        {
            items.push_back(AppendIndexRun(data, run.firstVertex, run.vertexCount, run.indices, run.tint));
            vertexTotal += run.vertexCount;
            indexTotal += items.back().indexCount;
        }
        Output out(vertexTotal, indexTotal);
        const UI::UIGeometryWritten written = UI::WriteUIGeometry(items.data(), static_cast<uint32_t>(items.size()), out.mapped, false, false);
        EXPECT_EQ(vertexTotal, written.vertices);
        EXPECT_EQ(indexTotal, written.indices);
        EXPECT_EQ(2u, written.refused);
        EXPECT_TRUE(out.GuardsIntact());

        const VertexDataInfo& vertices = data->m_VertexData;
        uint32_t vertexAt = 0, indexAt = 0;
        for (size_t r = 0; r < runs.size(); ++r)
        {
            const Run& run = runs[r];
            SCOPED_TRACE(r);
            for (size_t k = 0; k < run.indices.size(); ++k)
                EXPECT_EQ(run.refused ? vertexAt : run.indices[k] - run.firstVertex + vertexAt, out.Index(indexAt + k)) << k;
            for (uint32_t k = 0; k < run.vertexCount && !run.refused; ++k)
            {
                const uint32_t source = run.firstVertex + k;
                const UIVertex v = out.Vertex(vertexAt + k);
                Vector3f position;
                std::memcpy(&position, vertices.GetChannelDataPtr(kShaderChannelVertex) + source * vertices.GetChannelStride(kShaderChannelVertex), 12);
                EXPECT_EQ(position, v.position) << k;
                Vector2f uv;
                std::memcpy(&uv, vertices.GetChannelDataPtr(kShaderChannelTexCoord0) + source * vertices.GetChannelStride(kShaderChannelTexCoord0), 8);
                EXPECT_EQ(uv, v.uv0) << k;
                uint8_t bytes[4], out[4];
                std::memcpy(bytes, vertices.GetChannelDataPtr(kShaderChannelColor) + source * vertices.GetChannelStride(kShaderChannelColor), 4);
                std::memcpy(out, &v.color, 4);
                const float tint[4] = {run.tint.r, run.tint.g, run.tint.b, run.tint.a};
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(static_cast<int>(std::lround(bytes[c] * tint[c])), out[c]) << k << " channel " << c;
            }
            vertexAt += run.vertexCount;
            indexAt += static_cast<uint32_t>(run.indices.size());
        }
        data->Release();
    }
}

// Index runs of one mesh of 65,540 vertices: long runs whose last indices
// are done again as a last group, runs that end at the top of the 16-bit
// range (an index below the run must not wrap into it) and runs past it.
TEST(UIGeometry, IndexRunsAreTestedWhereverTheyLie)
{
    const uint32_t uiChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    const VertexStreamsLayout streams = {{uiChannels, 0, 0, 0}};
    SharedMeshData* data = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    MeshDataHolder holder(data);
    data->m_VertexData.Resize(65540, uiChannels, 0, streams, VertexLayouts::kVertexChannelsDefault);
    std::memset(data->m_VertexData.GetDataPtr(), 0, data->m_VertexData.GetDataSize());
    struct Run
    {
        const char* what;
        uint32_t firstVertex, vertexCount;
        std::vector<uint16_t> indices;
        bool refused;
    };
    const std::vector<Run> runs = {
        {"nine", 0, 16, {0, 1, 2, 3, 4, 5, 6, 7, 15}, false},
        {"twelve, the last past the run", 0, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16}, true},
        {"sixteen, the third past the run", 4, 12, {4, 5, 17, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 4, 5, 6}, true},
        {"fifteen, the ninth below the run", 4, 12, {4, 5, 6, 7, 8, 9, 10, 11, 3, 12, 13, 14, 15, 4, 5}, true},
        {"a quad at the top of the 16-bit range", 65532, 4, {65532, 65533, 65534, 65534, 65535, 65532}, false},
        {"the same with an index of 0", 65532, 4, {65532, 65533, 65534, 65534, 0, 65532}, true},
        {"eight at the top, one of 1", 65528, 8, {65528, 65529, 65530, 65531, 1, 65533, 65534, 65535}, true},
        {"a run past the 16-bit range", 65530, 10, {65530, 65531, 65535, 65535, 65532, 65530}, false},
        {"the same with an index of 2", 65530, 10, {65530, 65531, 65535, 2, 65532, 65530}, true},
    };
    std::vector<TransformGeometryInstruction> items;
    uint32_t vertexTotal = 0, indexTotal = 0;
    for (const Run& run : runs)
    {
        items.push_back(AppendIndexRun(data, run.firstVertex, run.vertexCount, run.indices, ColorRGBAf(1, 1, 1, 1)));
        vertexTotal += run.vertexCount;
        indexTotal += items.back().indexCount;
    }
    Output out(vertexTotal, indexTotal);
    const UI::UIGeometryWritten written = UI::WriteUIGeometry(items.data(), static_cast<uint32_t>(items.size()), out.mapped, false, false);
    EXPECT_EQ(indexTotal, written.indices);
    EXPECT_TRUE(out.GuardsIntact());
    uint32_t vertexAt = 0, indexAt = 0, refused = 0;
    for (const Run& run : runs)
    {
        for (size_t k = 0; k < run.indices.size(); ++k)
            EXPECT_EQ(run.refused ? vertexAt : run.indices[k] - run.firstVertex + vertexAt, out.Index(indexAt + k)) << run.what << ", index " << k;
        refused += run.refused ? 1 : 0;
        vertexAt += run.vertexCount;
        indexAt += static_cast<uint32_t>(run.indices.size());
    }
    EXPECT_EQ(refused, written.refused);
}

TEST(UIGeometry, ExpansionKeepsDrawnSubmeshesAndTakesReferences)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 10, 10), ColorRGBA32()));
    std::vector<UI::UIInstruction> instructions(6);
    for (int i = 0; i < 6; ++i)
        instructions[i] = uitest::MakeInstruction(quad.data, 1, Rectf(0, 0, 10, 10));
    instructions[1].cull = true;
    instructions[2].materials[0] = 0;   // a material that is not loaded
    instructions[3].boxB = instructions[3].boxA;   // no area
    // Two submeshes, the second with its own material and ranges; both refer
    // to the instruction for what the batch preparation reads of it.
    UI::UIInstruction& two = instructions[4];
    two.submeshes[1] = two.submeshes[0];
    two.submeshes[1].firstByte = 4;
    two.submeshes[1].indexCount = 3;
    two.submeshes[1].firstVertex = 1;
    two.submeshes[1].vertexCount = 3;
    two.materials[1] = 2;
    two.usedCount = 2;
    two.texture = TextureID(9);
    two.matrix.SetTranslate(Vector3f(3, 4, 5));
    two.color = ColorRGBAf(0.5f, 0.25f, 1, 0.75f);
    two.inheritedAlpha = 0.5f;
    two.clipRect = Rectf(1, 2, 3, 4);
    two.clipping = true;
    two.alphaTexture = true;
    two.worldBounds = MinMaxAABB(Vector3f(0, 0, -1), Vector3f(10, 10, 2));
    instructions[5].nestedCanvas = true;
    const int before = quad.data->GetRefCount();

    UI::BatchBuildData build;
    std::vector<UI::RenderableUIInstruction> expanded(instructions.size() * UI::kMaxUISubMeshes);
    build.expanded = expanded.data();
    UI::PreprocessUIInstructionsData data;
    data.build = &build;
    data.instructions = instructions.data();
    data.isMaterialLoaded = &AnyMaterialLoaded;
    // Two blocks, the second starting at instruction 3.
    data.blockCount = 2;
    data.ranges[0].startIndex = 0;
    data.ranges[0].rangeSize = 3;
    data.ranges[1].startIndex = 3;
    data.ranges[1].rangeSize = 3;
    UI::GenerateRenderableUIInstruction(data, 0);
    UI::GenerateRenderableUIInstruction(data, 1);
    ASSERT_EQ(4u, UI::CompactExpandedRenderables(data));
    EXPECT_EQ(1, expanded[0].material);
    EXPECT_EQ(1, expanded[1].material);
    EXPECT_EQ(2, expanded[2].material);
    EXPECT_TRUE(expanded[3].nestedCanvas);
    for (int s = 0; s < 2; ++s)
    {
        const UI::RenderableUIInstruction& r = expanded[1 + s];
        const SubMesh& submesh = two.submeshes[s];
        EXPECT_EQ(submesh.firstByte, r.submesh.firstByte) << s;
        EXPECT_EQ(submesh.indexCount, r.submesh.indexCount) << s;
        EXPECT_EQ(submesh.firstVertex, r.submesh.firstVertex) << s;
        EXPECT_EQ(submesh.vertexCount, r.submesh.vertexCount) << s;
        EXPECT_EQ(two.texture, r.texture) << s;
        EXPECT_EQ(&two, r.instruction) << s;
        EXPECT_EQ(two.clipRect, r.clipRect) << s;
        EXPECT_TRUE(r.clipping && r.alphaTexture && r.flat && !r.nestedCanvas) << s;
        EXPECT_EQ(0, std::memcmp(&two.boxA, &r.boxA, sizeof(Vector4f))) << s;
        EXPECT_EQ(0, std::memcmp(&two.boxB, &r.boxB, sizeof(Vector4f))) << s;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, expanded[i].index);
    EXPECT_EQ(before + 3, quad.data->GetRefCount()) << "one reference per drawn renderable, none for the nested canvas";
    for (int i = 0; i < 3; ++i)
        quad.data->Release();
    for (UI::UIInstruction& instruction : instructions)
        instruction.meshData->Release();
}

// Each flag reaches the renderable as it is, whatever the others hold, and a
// rectangle is drawn only when box B lies above box A in every component: an
// edge of no length, a minimum past its maximum or a NaN in any one of them
// keeps it out.
TEST(UIGeometry, PopulateCopiesEachFlagAndDrawsOnlyRectanglesWithArea)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 10, 10), ColorRGBA32()));
    struct Flags
    {
        bool alphaTexture, clipping, nestedCanvas, flat;
    };
    const Flags flagCases[] = {{true, false, false, false}, {false, true, false, false}, {false, false, true, false},
                               {false, false, false, true}, {true, false, true, false},  {false, true, false, true}};
    for (const Flags& f : flagCases)
    {
        UI::UIInstruction instruction = uitest::MakeInstruction(quad.data, 1, Rectf(0, 0, 10, 10));
        instruction.alphaTexture = f.alphaTexture;
        instruction.clipping = f.clipping;
        instruction.nestedCanvas = f.nestedCanvas;
        instruction.flat = f.flat;
        UI::RenderableUIInstruction r;
        ASSERT_TRUE(UI::Populate(r, instruction, 0, &AnyMaterialLoaded));
        EXPECT_EQ(f.alphaTexture, r.alphaTexture);
        EXPECT_EQ(f.clipping, r.clipping);
        EXPECT_EQ(f.nestedCanvas, r.nestedCanvas);
        EXPECT_EQ(f.flat, r.flat);
        EXPECT_FALSE(r.cull);
        if (!r.nestedCanvas)
            quad.data->Release();
        instruction.meshData->Release();
    }

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Bounds
    {
        const char* what;
        float minX, minY, maxX, maxY;
        bool drawn;
    };
    const Bounds boundCases[] = {
        {"a rectangle", 0, 0, 10, 10, true},          {"an infinite maximum", 0, 0, inf, 10, true},
        {"no width", 5, 0, 5, 10, false},             {"no height", 0, 5, 10, 5, false},
        {"x reversed", 10, 0, 0, 10, false},          {"y reversed", 0, 10, 10, 0, false},
        {"a NaN minimum x", nan, 0, 10, 10, false},   {"a NaN minimum y", 0, nan, 10, 10, false},
        {"a NaN maximum x", 0, 0, nan, 10, false},    {"a NaN maximum y", 0, 0, 10, nan, false},
    };
    for (const Bounds& b : boundCases)
    {
        UI::UIInstruction instruction = uitest::MakeInstruction(quad.data, 1, Rectf(0, 0, 10, 10));
        instruction.worldBounds = MinMaxAABB(Vector3f(b.minX, b.minY, 0), Vector3f(b.maxX, b.maxY, 0));
        UI::MakeOverlapBoxes(instruction.worldBounds, instruction.boxA, instruction.boxB);
        const int before = quad.data->GetRefCount();
        UI::RenderableUIInstruction r;
        EXPECT_EQ(b.drawn, UI::Populate(r, instruction, 0, &AnyMaterialLoaded)) << b.what;
        EXPECT_EQ(b.drawn, r.valid) << b.what;
        EXPECT_EQ(0, std::memcmp(&instruction.boxA, &r.boxA, sizeof(Vector4f))) << b.what;
        EXPECT_EQ(0, std::memcmp(&instruction.boxB, &r.boxB, sizeof(Vector4f))) << b.what;
        EXPECT_EQ(before + (b.drawn ? 1 : 0), quad.data->GetRefCount()) << b.what;
        if (b.drawn)
            quad.data->Release();
        instruction.meshData->Release();
    }
    // Boxes given directly: the third and the fourth components are
    // compared as well as the first two.
    for (int lane = 2; lane < 4; ++lane)
    {
        UI::UIInstruction instruction = uitest::MakeInstruction(quad.data, 1, Rectf(0, 0, 10, 10));
        instruction.boxB[lane] = instruction.boxA[lane];
        UI::RenderableUIInstruction r;
        EXPECT_FALSE(UI::Populate(r, instruction, 0, &AnyMaterialLoaded)) << "component " << lane;
        instruction.meshData->Release();
    }
}

// One block whose renderables take turns among more materials than the
// expansion keeps answers for, coming back to some after others pushed them
// out: each is kept exactly when its material is loaded.
TEST(UIGeometry, ExpansionAsksAboutEveryMaterialItHasNoAnswerFor)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 10, 10), ColorRGBA32(255, 255, 255, 255)));
    const int32_t materials[] = {1, 2, 3, 4, 5, 6, 1, 2, 7, 3, 5, 8, 8, 1};
    const int count = int(sizeof(materials) / sizeof(materials[0]));
    static int asked;
    asked = 0;
    // Odd materials are loaded.
    const UI::UIMaterialIsLoadedFunc oddLoaded = [](int32_t id) {
        ++asked;
        return id % 2 == 1;
    };
    std::vector<UI::UIInstruction> instructions;
    for (int i = 0; i < count; ++i)
        instructions.push_back(uitest::MakeInstruction(quad.data, materials[i], Rectf(0, 0, 10, 10)));
    std::vector<UI::RenderableUIInstruction> expanded;
    const uint32_t kept = ExpandAsOneBlock(instructions.data(), uint32_t(count), oddLoaded, expanded);
    std::vector<int32_t> keptMaterials;
    for (uint32_t i = 0; i < kept; ++i)
        keptMaterials.push_back(expanded[i].material);
    EXPECT_EQ((std::vector<int32_t>{1, 3, 5, 1, 7, 3, 5, 1}), keptMaterials);
    EXPECT_LT(asked, count) << "repeated materials are answered without asking again";
    for (uint32_t i = 0; i < kept; ++i)
        quad.data->Release();
    for (UI::UIInstruction& instruction : instructions)
        instruction.meshData->Release();
}

// The instruction's count of used submeshes as the expansion reads it: none
// or a negative count draw nothing, and more than the instruction holds draw
// the ones it holds.
TEST(UIGeometry, ExpansionClampsTheUsedSubmeshCount)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 10, 10), ColorRGBA32()));
    struct Case
    {
        int32_t usedCount;
        uint32_t kept;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {UI::kMaxUISubMeshes, uint32_t(UI::kMaxUISubMeshes)},
                          {UI::kMaxUISubMeshes + 1, uint32_t(UI::kMaxUISubMeshes)}};
    for (const Case& c : cases)
    {
        UI::UIInstruction instruction = uitest::MakeInstruction(quad.data, 1, Rectf(0, 0, 10, 10));
        for (int s = 1; s < UI::kMaxUISubMeshes; ++s)
        {
            instruction.submeshes[s] = instruction.submeshes[0];
            instruction.materials[s] = 1 + s;
        }
        instruction.usedCount = c.usedCount;
        std::vector<UI::RenderableUIInstruction> expanded;
        ASSERT_EQ(c.kept, ExpandAsOneBlock(&instruction, 1, &AnyMaterialLoaded, expanded)) << "used count " << c.usedCount;
        for (uint32_t i = 0; i < c.kept; ++i)
        {
            EXPECT_EQ(int32_t(1 + i), expanded[i].material) << "used count " << c.usedCount;
            quad.data->Release();
        }
        instruction.meshData->Release();
    }
}

// The answer about a material comes from the function alone: material 0 is an
// ID like any other before anything was asked, and without a function only a
// nested canvas's stand-in is kept.
TEST(UIGeometry, MaterialAnswersComeFromTheFunctionOnly)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(0, 0, 10, 10), ColorRGBA32()));
    const UI::UIMaterialIsLoadedFunc onlyZeroLoaded = [](int32_t id) { return id == 0; };
    struct Case
    {
        const char* what;
        int32_t material;
        bool nestedCanvas;
        UI::UIMaterialIsLoadedFunc isLoaded;
        bool drawn;
    };
    const Case cases[] = {
        {"material 0, loaded", 0, false, onlyZeroLoaded, true},
        {"material 1, not loaded", 1, false, onlyZeroLoaded, false},
        {"no function", 1, false, nullptr, false},
        {"no function, a nested canvas", 1, true, nullptr, true},
    };
    for (const Case& c : cases)
    {
        UI::UIInstruction instruction = uitest::MakeInstruction(quad.data, c.material, Rectf(0, 0, 10, 10));
        instruction.nestedCanvas = c.nestedCanvas;
        // Through a block of the expansion and through Populate alike.
        std::vector<UI::RenderableUIInstruction> expanded;
        EXPECT_EQ(c.drawn ? 1u : 0u, ExpandAsOneBlock(&instruction, 1, c.isLoaded, expanded)) << c.what;
        if (c.drawn && !c.nestedCanvas)
            quad.data->Release();
        UI::RenderableUIInstruction r;
        EXPECT_EQ(c.drawn, UI::Populate(r, instruction, 0, c.isLoaded)) << c.what;
        if (c.drawn && !c.nestedCanvas)
            quad.data->Release();
        instruction.meshData->Release();
    }
}

// The geometry cut into blocks that workers write at once: each block starts
// from the counters the items before it leave, so blocks written in any order
// give the bytes and counts of one walk, with an invalid item, a mesh that is
// refused and the mapped size cutting the list.
TEST(UIGeometry, BlocksWrittenInAnyOrderMatchOneWalk)
{
    MeshDataHolder quad(MakeQuadMeshData(Rectf(1, 2, 3, 4), ColorRGBA32(10, 20, 30, 255)));
    MeshDataHolder refused(uitest::MakeMeshData({{Vector3f(0, 0, 0), ColorRGBA32(), Vector2f()}, {Vector3f(1, 0, 0), ColorRGBA32(), Vector2f()},
                                                 {Vector3f(0, 1, 0), ColorRGBA32(), Vector2f()}},
                                                {0, 1, 7}));
    std::vector<TransformGeometryInstruction> items;
    for (int i = 0; i < 10; ++i)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m.Get(0, 3) = float(i);
        items.push_back(ItemFor(i == 6 ? refused.data : quad.data, m, i < 5 ? 0 : 20));
    }
    items[3].valid = false;
    struct Case
    {
        uint32_t vertices, indices;   // mapped room
        const char* what;
    };
    const Case cases[] = {{40, 60, "everything fits"}, {22, 60, "the vertices run out in the second block"}, {40, 13, "the indices run out in the first block"}};
    for (const Case& c : cases)
    {
        Output walk(c.vertices, c.indices), blocks(c.vertices, c.indices);
        const UI::UIGeometryWritten expected = UI::WriteUIGeometry(items.data(), uint32_t(items.size()), walk.mapped, false, false);
        BlockRange ranges[3] = {{0, 4, 3}, {4, 3, 3}, {7, 3, 3}};
        UI::UIGeometryRange planned[3];
        UI::PlanUIGeometryRanges(items.data(), ranges, 3, planned);
        UI::UIGeometryWritten sum;
        for (int b = 2; b >= 0; --b)
        {
            const UI::UIGeometryWritten written = UI::WriteUIGeometryRange(items.data(), planned[b], blocks.mapped, false, false);
            sum.vertices += written.vertices;
            sum.indices += written.indices;
            sum.refused += written.refused;
        }
        EXPECT_EQ(expected.vertices, sum.vertices) << c.what;
        EXPECT_EQ(expected.indices, sum.indices) << c.what;
        EXPECT_EQ(expected.refused, sum.refused) << c.what;
        EXPECT_TRUE(walk.vertexBytes == blocks.vertexBytes && walk.indexBytes == blocks.indexBytes) << c.what;
        EXPECT_TRUE(blocks.GuardsIntact()) << c.what;
    }
}
