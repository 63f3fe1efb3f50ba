// Welding within a tolerance over chosen channels, against meshoptimizer's
// exact vertex remap at tolerance 0, and the surface area of triangle lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <meshoptimizer.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Vertex/VertexDataWeld.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct Vertex
{
    float position[3];
    float uv[2];
    uint8_t color[4];
};

std::vector<uint32_t> Of(const dynamic_array<uint32_t>& array) { return std::vector<uint32_t>(array.begin(), array.end()); }

WeldVerticesInput InputOf(const std::vector<Vertex>& vertices, float tolerance, bool withUv)
{
    WeldVerticesInput input;
    input.vertexCount = static_cast<uint32_t>(vertices.size());
    input.channels.push_back(WeldVerticesChannel{0, 3, vertices.data()->position, sizeof(Vertex), tolerance});
    if (withUv)
        input.channels.push_back(WeldVerticesChannel{0, 2, vertices.data()->uv, sizeof(Vertex), tolerance});
    input.channels.push_back(WeldVerticesChannel{2, 4, vertices.data()->color, sizeof(Vertex), 0.0f});
    return input;
}
}  // namespace

TEST(WeldVertices, EqualVerticesMergeIntoTheLowestIndex)
{
    const std::vector<Vertex> vertices = {
        {{0, 0, 0}, {0, 0}, {1, 2, 3, 4}},
        {{1, 0, 0}, {1, 0}, {1, 2, 3, 4}},
        {{0, 0, 0}, {0.5f, 0}, {1, 2, 3, 4}},   // same position as 0, other UV
        {{1, 0, 0.0005f}, {1, 0}, {1, 2, 3, 4}},   // within 0.001 of 1
        {{1, 0, 0}, {1, 0}, {1, 2, 3, 5}},   // another colour byte
    };
    WeldVerticesOutput withUv;
    WeldVertices(InputOf(vertices, 0.001f, true), withUv);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4}), Of(withUv.keptVertices));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 1, 3}), Of(withUv.remap));
    WeldVerticesOutput positionsOnly;
    WeldVertices(InputOf(vertices, 0.001f, false), positionsOnly);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 1, 2}), Of(positionsOnly.remap));

    // NaN positions match nothing, not even themselves.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vertex> odd = {{{nan, 0, 0}, {0, 0}, {0, 0, 0, 0}}, {{nan, 0, 0}, {0, 0}, {0, 0, 0, 0}}, {{0, 0, 0}, {0, 0}, {0, 0, 0, 0}}};
    WeldVerticesOutput apart;
    WeldVertices(InputOf(odd, 1.0f, false), apart);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Of(apart.remap));
}

TEST(WeldVertices, BadChannelListsProduceNothing)
{
    const std::vector<Vertex> vertices(2);
    WeldVerticesInput input;
    input.vertexCount = 2;
    input.channels.push_back(WeldVerticesChannel{0, 2, vertices.data()->uv, sizeof(Vertex), 0.0f});
    WeldVerticesOutput output;
    output.remap.push_back(77);
    LogCapture log;
    WeldVertices(input, output);
    EXPECT_TRUE(log.Contains("WeldVertices expects float3 positions as first channel"));
    EXPECT_EQ(std::vector<uint32_t>{77}, Of(output.remap));

    // Half floats compare by their bits (+0 and -0 differ); unknown types log once and match.
    const uint16_t halves[4] = {0x0000, 0x8000, 0x3C00, 0x3C00};
    const float positions[4][3] = {};
    WeldVerticesInput withHalves;
    withHalves.vertexCount = 4;
    withHalves.channels.push_back(WeldVerticesChannel{0, 3, positions, 12, 0.0f});
    withHalves.channels.push_back(WeldVerticesChannel{1, 1, halves, 2, 0.0f});
    withHalves.channels.push_back(WeldVerticesChannel{9, 1, halves, 2, 0.0f});
    log.Clear();
    WeldVertices(withHalves, output);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2}), Of(output.remap));
    EXPECT_EQ(1u, log.Errors().size());
}

TEST(WeldVertices, AtToleranceZeroItAgreesWithMeshoptimizer)
{
    // A vertex block of 4,000 vertices drawn from 300 distinct ones, with a
    // per-vertex key that splits some equal vertices apart.
    std::mt19937 random(136);
    std::vector<Vertex> distinct(300);
    for (Vertex& v : distinct)
        v = Vertex{{float(random() % 7), float(random() % 5), float(random() % 3)}, {float(random() % 4) * 0.25f, 0.5f}, {uint8_t(random() % 2), 0, 0, 255}};
    VertexData data;
    const uint32_t count = 4000;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    ASSERT_TRUE(data.Resize(count, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0 | kShaderChannelMaskColor, 0,
                            VertexLayouts::kVertexStreamsDefault, layout));
    dynamic_array<uint32_t> keys(kMemTempAlloc);
    struct Packed
    {
        float position[3];
        uint8_t color[4];
        float uv[2];
        uint32_t key;
    };
    std::vector<Packed> packed(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vertex& v = distinct[random() % distinct.size()];
        const uint32_t key = random() % 2;
        memcpy(data.GetChannelDataPtr(kShaderChannelVertex) + i * data.GetChannelStride(kShaderChannelVertex), v.position, 12);
        memcpy(data.GetChannelDataPtr(kShaderChannelColor) + i * data.GetChannelStride(kShaderChannelColor), v.color, 4);
        memcpy(data.GetChannelDataPtr(kShaderChannelTexCoord0) + i * data.GetChannelStride(kShaderChannelTexCoord0), v.uv, 8);
        keys.push_back(key);
        packed[i] = Packed{{v.position[0], v.position[1], v.position[2]}, {v.color[0], v.color[1], v.color[2], v.color[3]}, {v.uv[0], v.uv[1]}, key};
    }
    WeldVerticesOutput output;
    WeldVertices(data, keys, 0.0f, output);
    std::vector<unsigned int> expected(count);
    const size_t unique = meshopt_generateVertexRemap(expected.data(), nullptr, count, packed.data(), count, sizeof(Packed));
    EXPECT_EQ(unique, output.keptVertices.size());
    EXPECT_EQ(std::vector<uint32_t>(expected.begin(), expected.end()), Of(output.remap));
}

TEST(SurfaceArea, ScaledUnitSquare)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)})
        positions.push_back(p);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u, 0u, 1u, 9u})   // the last one names no vertex
        triangles.push_back(i);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    EXPECT_FLOAT_EQ(4.0f, CalculateSurfaceArea(scale, triangles, positions));
    EXPECT_EQ(2.0f, positions[2].y);
    triangles.resize_uninitialized(2);
    EXPECT_EQ(0.0f, CalculateSurfaceArea(scale, triangles, positions));
}
