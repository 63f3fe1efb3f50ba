// Welding within a tolerance over chosen channels, against meshoptimizer's
// exact vertex remap at tolerance 0, and the surface area of triangle lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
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

namespace
{
// The weld worked out as its steps read: the (key, vertex) pairs sorted by a
// comparison sort, the window walk in that order with matching vertices moved
// into the group that meets them, and the groups sorted by (smallest member,
// opening order).
std::vector<uint32_t> WeldBySortedPairs(const std::vector<Vertex>& vertices, float tolerance)
{
    const uint32_t n = static_cast<uint32_t>(vertices.size());
    std::vector<std::pair<float, uint32_t> > keys;
    std::vector<uint32_t> unkeyed;
    for (uint32_t v = 0; v < n; ++v)
    {
        const float* p = vertices[v].position;
        const float key = (p[0] * 0.5546361f + p[1] * 0.5866002f) + p[2] * 0.5901517f;
        if (std::isnan(key))
            unkeyed.push_back(v);
        else
            keys.emplace_back(key, v);
    }
    std::sort(keys.begin(), keys.end());
    const auto near = [tolerance](const float* a, const float* b, int count) {
        float sum = 0.0f;
        for (int c = 0; c < count; ++c)
            sum += (a[c] - b[c]) * (a[c] - b[c]);
        return sum <= tolerance * tolerance;
    };
    const uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> group(n, kNone);
    uint32_t groups = 0;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const uint32_t first = keys[k].second;
        if (group[first] != kNone)
            continue;
        group[first] = groups;
        for (size_t l = k + 1; l < keys.size() && keys[l].first - keys[k].first <= tolerance; ++l)
        {
            const Vertex& a = vertices[first];
            const Vertex& b = vertices[keys[l].second];
            if (near(a.position, b.position, 3) && near(a.uv, b.uv, 2) && memcmp(a.color, b.color, 4) == 0)
                group[keys[l].second] = groups;
        }
        ++groups;
    }
    for (uint32_t v : unkeyed)
        group[v] = groups++;
    std::vector<std::pair<uint32_t, uint32_t> > order;   // (smallest member, opening order)
    for (uint32_t g = 0; g < groups; ++g)
    {
        const auto member = std::find(group.begin(), group.end(), g);
        if (member != group.end())
            order.emplace_back(uint32_t(member - group.begin()), g);
    }
    std::sort(order.begin(), order.end());
    std::vector<uint32_t> position(groups);
    for (size_t i = 0; i < order.size(); ++i)
        position[order[i].second] = uint32_t(i);
    std::vector<uint32_t> remap(n);
    for (uint32_t v = 0; v < n; ++v)
        remap[v] = position[group[v]];
    return remap;
}
}  // namespace

// Which vertex opens a group decides where the vertices between two others
// go, so the order of the sorted keys is the result: equal keys in vertex
// order, and -0 equal to 0.
TEST(WeldVertices, WithinAToleranceTheWalkFollowsTheSortedKeys)
{
    // Vertex 1 sits at -0, which compares equal to 0: vertex 0 opens the group
    // and takes 1 (its UV 0.4 away) but not 2 (0.8 away). Opened by 1, the
    // group would take both.
    const std::vector<Vertex> zeros = {
        {{0, 0, 0}, {0, 0}, {0, 0, 0, 0}},
        {{-0.0f, -0.0f, -0.0f}, {0.4f, 0}, {0, 0, 0, 0}},
        {{0, 0, 0}, {0.8f, 0}, {0, 0, 0, 0}},
    };
    WeldVerticesOutput output;
    WeldVertices(InputOf(zeros, 0.5f, true), output);
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 1}), Of(output.remap));
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), Of(output.keptVertices));

    // Crowded random blocks: many equal keys, signed zeros, NaN, keys of every
    // sign and size, UVs that chain within the tolerance.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 random(1136);
    for (int block = 0; block < 6; ++block)
    {
        std::vector<Vertex> vertices(3000);
        const float scale = block < 3 ? 1.0f : 1.0e6f;
        for (Vertex& v : vertices)
        {
            for (float& c : v.position)
                c = random() % 5 == 0 ? -0.0f : scale * (float(int(random() % 9)) - 4.0f) * 0.25f;
            if (random() % 200 == 0)
                v.position[random() % 3] = nan;
            v.uv[0] = float(random() % 6) * 0.3f;
            v.uv[1] = 0.0f;
            const uint8_t colour = uint8_t(random() % 2);
            v.color[0] = colour;
            v.color[1] = v.color[2] = v.color[3] = 0;
        }
        for (float tolerance : {0.0f, 0.3f, 0.7f})
        {
            WeldVertices(InputOf(vertices, tolerance, true), output);
            EXPECT_EQ(WeldBySortedPairs(vertices, tolerance), Of(output.remap)) << "block " << block << ", tolerance " << tolerance;
        }
    }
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
