/*
 * Checks the CPU side of building a batch: indices are rebased into 16-bit output, mesh vertices
 * are transformed and packed, and sprites are expanded into packed vertices of the same kind. One
 * helper gives a matrix in both the engine's and GLM's form, another gives raw vertex bytes with a
 * channel description that matches them. Transformed values are compared with GLM's results within
 * a tolerance, copied values exactly. Several output buffers are prefilled with a marker value, so
 * that a write outside the expected range shows as a changed marker.
 */
#include <cstring>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Batching/BatchingTransforms.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexTransforms.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

namespace BatchingTransformsTests
{
    // A column-major matrix of rotation, non-uniform scale and translation, in
    // the engine's and in GLM's form.
    struct TestMatrix
    {
        Matrix4x4f engine;
        glm::mat4 glm;
    };

    // GLM's calls multiply on the right, so a point is scaled first, then rotated, then
    // translated. The scale is the caller's choice because a non-uniform one changes the direction
    // of normals as well as their length.
    TestMatrix MakeMatrix(const glm::vec3& scale)
    {
        TestMatrix m;
        m.glm = glm::translate(glm::mat4(1.0f), glm::vec3(1.5f, -2.0f, 3.25f));
        m.glm = glm::rotate(m.glm, 0.7f, glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f)));
        m.glm = glm::scale(m.glm, scale);
        // Both forms hold their floats column by column, so the bytes can be copied unchanged. If
        // either side were row-major, the engine matrix would be the transpose of the expected
        // one.
        memcpy(m.engine.m_Data, glm::value_ptr(m.glm), sizeof(m.engine.m_Data));
        return m;
    }

    // Vertex data of position, normal, colour, texture coordinate 0 and tangent
    // in one stream, or with the colour and texture coordinate in a second one.
    struct SourceVertices
    {
        std::vector<uint8_t> bytes;
        // Its buffer pointer refers to the bytes member above. Moving the struct keeps the
        // vector's heap block and so the pointer, but a copy would still point into the original's
        // bytes and must not outlive them.
        VertexBufferData data;
    };

    // Lays out 52 bytes per vertex. In one stream that is position at 0, normal at 12, tangent at
    // 24, colour at 40 and texture coordinate at 44. With two streams the first 40 bytes stay in
    // stream 0, and colour and texture coordinate move to offsets 0 and 4 of stream 1.
    SourceVertices MakeSource(uint32_t count, bool twoStreams)
    {
        SourceVertices s;
        s.data = VertexBufferData();
        const uint32_t first = twoStreams ? 40 : 52;   // pos, normal, tangent (+ colour, uv)
        ChannelInfo* c = s.data.channels;
        // An entry is stream, byte offset, format and component count. The tangent lies before the
        // colour here but comes last in the transformed output, so copying whole vertices would
        // not pass the test.
        c[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        c[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        c[kShaderChannelTangent] = {0, 24, kChannelFormatFloat, 4};
        const uint8_t stream = twoStreams ? 1 : 0;
        const uint8_t base = twoStreams ? 0 : 40;
        c[kShaderChannelColor] = {stream, base, kChannelFormatColor, 4};
        c[kShaderChannelTexCoord0] = {stream, uint8_t(base + 4), kChannelFormatFloat, 2};
        s.data.streams[0].stride = uint8_t(first);
        if (twoStreams)
        {
            // The second stream begins where the first one ends. For 6 vertices that is byte 6 *
            // 40 = 240, and its 6 * 12 = 72 bytes bring the total to 312, the same as a single
            // stream of 6 * 52.
            s.data.streams[1].offset = first * count;
            s.data.streams[1].stride = 12;
        }
        s.bytes.assign(first * count + (twoStreams ? 12 * count : 0), 0);
        for (uint32_t v = 0; v < count; ++v)
        {
            // Values depend on the vertex number, so reading the wrong vertex gives a visible
            // difference: vertex 3 is at (3, 0.5, -1). The tangent's w alternates too, -1 for even
            // and 1 for odd vertices.
            const float pos[3] = {float(v), 0.5f * v - 1.0f, 2.0f - v};
            const glm::vec3 n = glm::normalize(glm::vec3(0.2f + v, 1.0f, -0.5f));
            const float tangent[4] = {1.0f, 0.1f * v, 0.0f, v % 2 ? 1.0f : -1.0f};
            uint8_t* p = s.bytes.data() + v * first;
            memcpy(p, pos, 12);
            memcpy(p + 12, &n.x, 12);
            memcpy(p + 24, tangent, 16);
            uint8_t* q = twoStreams ? s.bytes.data() + first * count + v * 12 : p + 40;
            const uint8_t color[4] = {uint8_t(10 + v), 20, 30, 40};
            const float uv[2] = {0.25f * v, 1.0f - 0.25f * v};
            memcpy(q, color, 4);
            memcpy(q + 4, uv, 8);
        }
        s.data.buffer = s.bytes.data();
        s.data.bufferSize = uint32_t(s.bytes.size());
        s.data.vertexCount = count;
        return s;
    }

    // Copies the bytes instead of casting the pointer, since a byte address need not be aligned
    // for floats.
    glm::vec3 ReadVec3(const uint8_t* p)
    {
        glm::vec3 v;
        memcpy(&v, p, 12);
        return v;
    }

    void ExpectNear(const glm::vec3& expected, const glm::vec3& actual, const char* what, uint32_t vertex)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(expected[k], actual[k], 1e-5f) << what << " of vertex " << vertex << " component " << k;
    }
}
using namespace BatchingTransformsTests;

TEST(BatchingIndices, StripsAreJoinedAndPaddedAndIndicesRebased)
{
    // Strips of 4 and 5 indices give 4 + 2 + 5 + 1 = 12.
    uint16_t out[16] = {};
    const uint16_t first[4] = {10, 11, 12, 13};
    const uint16_t second[5] = {20, 21, 22, 23, 24};
    EXPECT_EQ(4u, TransformIndices(out, first, 0, 4, 10, 0, true));
    // The join repeats the last index already written, 3, and then the new strip's first, 4, which
    // makes degenerate triangles between the two strips. Index 3 lies just before this
    // destination, so a strip that continues a batch must be written directly behind its
    // predecessor. The 5 indices are then padded to an even length, so that a following strip
    // would start at an even position and keep its winding.
    EXPECT_EQ(8u, TransformIndices(out + 4, second, 0, 5, 20, 4, true));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8}), std::vector<uint16_t>(out, out + 12));

    const struct
    {
        const char* name;
        std::vector<uint16_t> source;
        // The byte offset selects where reading starts; each index then becomes index -
        // firstVertex + baseVertex, cut to 16 bits. In the first case 8 - 5 + 100 gives 103, and
        // in the wrapping case 1 + 65535 gives 0.
        uint32_t byteOffset, firstVertex, baseVertex;
        bool strip;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"triangles rebased", {5, 6, 7, 7, 6, 8}, 0, 5, 100, false, {100, 101, 102, 102, 101, 103}},
        {"byte offset into the source", {9, 9, 0, 1, 2}, 4, 0, 3, false, {3, 4, 5}},
        {"16-bit arithmetic wraps", {0, 1}, 0, 0, 65535, false, {65535, 0}},
        {"first strip piece of odd length", {0, 1, 2}, 0, 0, 0, true, {0, 1, 2, 2}},
        {"no indices write nothing", {}, 0, 0, 7, true, {}},
    };
    for (const auto& c : cases)
    {
        // One extra element stands on each side of the output. The one in front keeps the element
        // before the destination inside the vector, and the one behind reveals a write past the
        // expected count.
        std::vector<uint16_t> destination(c.expected.size() + 2, 0xEEEE);
        // A byte offset of 4 skips two 16-bit indices, so the count passed is 5 - 2 = 3.
        const uint32_t written = TransformIndices(destination.data() + 1, c.source.data(), c.byteOffset,
                                                  uint32_t(c.source.size() - c.byteOffset / 2), c.firstVertex, c.baseVertex, c.strip);
        // Must stop the test on a mismatch, because the next line uses the returned count to form
        // an iterator range in the destination.
        ASSERT_EQ(c.expected.size(), written) << c.name;
        EXPECT_EQ(c.expected, std::vector<uint16_t>(destination.begin() + 1, destination.begin() + 1 + written)) << c.name;
        EXPECT_EQ(0xEEEE, destination.back()) << c.name << ": wrote past its count";
    }
}

// The count is both input and output: it tells where to write and is advanced by what was written.
// Unlike the strips above, these indices are copied without rebasing.
TEST(BatchingIndices, AppendMeshIndicesJoinsStripsOnlyAfterTheFirstPiece)
{
    uint16_t out[16] = {};
    uint32_t count = 0;
    const uint16_t a[3] = {0, 1, 2};
    const uint16_t b[4] = {3, 4, 5, 6};
    AppendMeshIndices(out, count, a, 3, true);
    EXPECT_EQ(4u, count);   // odd: the last index again
    // Two joining indices, 2 and 3, bring the count from 4 to 6, so the second strip begins at an
    // even position; its own 4 indices make 10 and need no padding.
    AppendMeshIndices(out, count, b, 4, true);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 6}), std::vector<uint16_t>(out, out + count));
    uint32_t plain = 0;
    AppendMeshIndices(out, plain, a, 3, false);
    AppendMeshIndices(out, plain, b, 4, false);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6}), std::vector<uint16_t>(out, out + plain));
}

TEST(BatchingVertices, TransformedVerticesMatchGLM)
{
    const struct
    {
        const char* name;
        bool twoStreams;
        glm::vec3 scale;
        uint32_t flags;
    } cases[] = {
        {"one stream, uniform scale", false, glm::vec3(2.0f), kTransformVerticesNone},
        {"block in a second stream, renormalised", true, glm::vec3(1.0f, 3.0f, 0.5f), kTransformVerticesRenormalize},
    };
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                          kShaderChannelMaskTangent;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SourceVertices source = MakeSource(6, c.twoStreams);
        const TestMatrix m = MakeMatrix(c.scale);
        const uint32_t stride = GetTransformedVertexStride(source.data, mask);
        // Position, normal, the copied block of colour and texture coordinate, and tangent, in
        // that order: 52 bytes.
        ASSERT_EQ(12u + 12u + 12u + 16u, stride);
        // The one spare byte behind the four vertices keeps its marker if the transform stops at 4
        // * 52 = 208 bytes.
        std::vector<uint8_t> out(stride * 4 + 1, 0xCD);
        ASSERT_EQ(4u, TransformVertices(out.data(), m.engine, source.data, 2, 4, mask, GfxTransformVerticesFlags(c.flags)));
        EXPECT_EQ(0xCD, out.back());
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The transform starts at source vertex 2, so output 0 must match source 2 and output
            // 3 source 5. Starting above 0 shows that the first vertex is applied to both streams.
            const uint32_t v = i + 2;
            const uint8_t* in = source.bytes.data() + v * source.data.streams[0].stride;
            const uint8_t* o = out.data() + i * stride;
            ExpectNear(glm::vec3(m.glm * glm::vec4(ReadVec3(in), 1.0f)), ReadVec3(o), "position", v);
            // The expected normal uses the matrix's upper 3x3 part itself, not its inverse
            // transpose, even under non-uniform scale. Without the flag its length follows the
            // scale, so the uniform case expects normals of length 2.
            glm::vec3 normal = glm::mat3(m.glm) * ReadVec3(in + 12);
            if (c.flags & kTransformVerticesRenormalize)
                normal = glm::normalize(normal);
            ExpectNear(normal, ReadVec3(o + 12), "normal", v);
            // In the two-stream case vertex 2 has its block at 240 + 2 * 12 = 264. The 12 bytes
            // are compared exactly because colour and texture coordinate pass through untouched.
            const uint8_t* block = c.twoStreams ? source.bytes.data() + source.data.streams[1].offset + v * 12 : in + 40;
            EXPECT_EQ(0, memcmp(block, o + 24, 12)) << "colour and uv of vertex " << v;
            glm::vec4 tangent;
            memcpy(&tangent, in + 24, 16);
            // The tangent's direction is expected without normalising in both cases, even when
            // normals are renormalised, and its w is copied unchanged.
            ExpectNear(glm::mat3(m.glm) * glm::vec3(tangent), ReadVec3(o + 36), "tangent", v);
            float w;
            memcpy(&w, o + 48, 4);
            EXPECT_EQ(tangent.w, w);
        }
    }
}

TEST(BatchingVertices, UntransformableLayoutsAndRangesWriteNothing)
{
    const uint32_t positionsOnly = kShaderChannelMaskVertex;
    const uint32_t withBlock = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    const struct
    {
        const char* name;
        // Breaks one property of an otherwise valid layout, so that a refusal can be traced to
        // that property. The lambdas capture nothing, which lets them convert to a plain function
        // pointer.
        void (*change)(VertexBufferData&);
        uint32_t mask;
        uint32_t first, count;
    } cases[] = {
        {"half-float positions", [](VertexBufferData& d) { d.channels[kShaderChannelVertex].format = kChannelFormatFloat16; }, positionsOnly, 0, 2},
        {"a gap in the copied block", [](VertexBufferData& d) { d.channels[kShaderChannelTexCoord0].offset += 4; }, withBlock, 0, 2},
        {"copied channels in two streams", [](VertexBufferData& d) { d.channels[kShaderChannelTexCoord0].stream = 1; }, withBlock, 0, 2},
        {"range beyond the vertex count", [](VertexBufferData&) {}, positionsOnly, 4, 3},
        {"buffer shorter than its vertices", [](VertexBufferData& d) { d.bufferSize -= 1; }, positionsOnly, 0, 6},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case, since the change is made in place. In the gap case the texture
        // coordinate moves from 44 to 48 while the colour ends at 44. The range case asks for
        // vertices up to 4 + 3 = 7 of 6. In the last case 311 bytes are too few for 6 * 52 = 312,
        // although the last position itself ends at byte 272.
        SourceVertices source = MakeSource(6, false);
        c.change(source.data);
        std::vector<uint8_t> out(1024, 0xCD);
        EXPECT_EQ(0u, TransformVertices(out.data(), Matrix4x4f::identity, source.data, c.first, c.count, c.mask, kTransformVerticesNone)) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(1024, 0xCD), out) << c.name;
    }
}

TEST(BatchingVertices, SpritesTakeDefaultsAndTheirColour)
{
    const SpriteVertex vertices[3] = {{Vector3f(1, 2, 3), Vector2f(0.5f, 0.25f)}, {Vector3f(-1, 0, 0), Vector2f(1, 0)}, {Vector3f(0, 0, 4), Vector2f(0, 1)}};
    const uint16_t indices[3] = {0, 2, 1};
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                          kShaderChannelMaskTangent;
    const uint32_t stride = GetSpriteVertexStride(mask);
    ASSERT_EQ(12u + 12u + 4u + 8u + 16u, stride);
    const TestMatrix m = MakeMatrix(glm::vec3(1.0f));
    std::vector<uint8_t> out(stride * 3, 0);
    uint16_t outIndices[3] = {};
    // The matrix has unit scale but does rotate. The normal and tangent are still expected as the
    // constants below, so the matrix is applied to the position alone.
    TransformSprite(out.data(), outIndices, mask, &m.engine, vertices, 3, indices, 3, ColorRGBA32(1, 2, 3, 4), 10);
    EXPECT_EQ((std::vector<uint16_t>{10, 12, 11}), std::vector<uint16_t>(outIndices, outIndices + 3));
    for (int v = 0; v < 3; ++v)
    {
        const uint8_t* o = out.data() + v * stride;
        const glm::vec3 p(vertices[v].position.x, vertices[v].position.y, vertices[v].position.z);
        ExpectNear(glm::vec3(m.glm * glm::vec4(p, 1.0f)), ReadVec3(o), "position", v);
        ExpectNear(glm::vec3(0, 0, -1), ReadVec3(o + 12), "normal", v);
        EXPECT_EQ(0, memcmp(o + 24, "\x01\x02\x03\x04", 4));
        float uv[2], tangent[4];
        memcpy(uv, o + 28, 8);
        memcpy(tangent, o + 36, 16);
        EXPECT_EQ(vertices[v].uv.x, uv[0]);
        EXPECT_EQ(vertices[v].uv.y, uv[1]);
        EXPECT_EQ((std::vector<float>{1, 0, 0, -1}), std::vector<float>(tangent, tangent + 4));
    }
    // Without a matrix positions are copied; without a base vertex indices too.
    const uint32_t positionsOnly = GetSpriteVertexStride(kShaderChannelMaskVertex);
    ASSERT_EQ(12u, positionsOnly);
    TransformSprite(out.data(), outIndices, kShaderChannelMaskVertex, nullptr, vertices, 3, indices, 3, ColorRGBA32(0, 0, 0, 0), 0);
    // The third vertex starts at byte 24 now that the stride is 12. Its exact value shows that the
    // matrix from the previous call plays no part.
    EXPECT_EQ(glm::vec3(0, 0, 4), ReadVec3(out.data() + 24));
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1}), std::vector<uint16_t>(outIndices, outIndices + 3));
}

// Sprite indices are rebased in steps of eight and four with the rest one
// by one: every count around those steps gets each index plus the base,
// wrapped to 16 bits, and nothing past its end is written.
TEST(BatchingVertices, SpriteIndicesAreRebasedAtEveryCount)
{
    const SpriteVertex vertex = {Vector3f(0, 0, 0), Vector2f(0, 0)};
    std::vector<uint8_t> vertexOut(64, 0);
    // The counts reach each mix of steps: 13 is 8 + 4 + 1, 17 is 8 + 8 + 1, and 7 is 4 + 3. With
    // base 65530 the wrap starts at the third index, where 7 + 65530 gives 1.
    for (uint32_t count : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 13u, 17u})
        for (uint32_t base : {1u, 65530u})
        {
            std::vector<uint16_t> indices(count);
            for (uint32_t i = 0; i < count; ++i)
                indices[i] = static_cast<uint16_t>(i * 3 + 1);
            std::vector<uint16_t> out(count + 4, 0xBEEF);
            // One vertex is enough although the indices go far beyond it, as they are rebased as
            // numbers and not used to look up vertices.
            TransformSprite(vertexOut.data(), out.data(), kShaderChannelMaskVertex, nullptr, &vertex, 1, indices.data(), count, ColorRGBA32(0, 0, 0, 0),
                            base);
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_EQ(static_cast<uint16_t>(indices[i] + base), out[i]) << count << " from " << base << " at " << i;
            for (uint32_t i = count; i < count + 4; ++i)
                EXPECT_EQ(0xBEEF, out[i]) << count << " from " << base << " wrote past its end";
        }
}

// Every set of the channels a sprite vertex gives, with and without a
// matrix and a UV array: the vertices packed in channel order (position,
// normal (0, 0, -1), colour, UV, tangent (1, 0, 0, -1)), no more bytes
// written than the stride, and that stride the same as the layout's size of
// the set. The position, colour and UV set has a loop of its own.
TEST(BatchingVertices, EverySpriteChannelSetIsPackedInChannelOrder)
{
    const Vector3f positions[2] = {Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 8)};
    const Vector2f uvs[2] = {Vector2f(0.25f, 0.75f), Vector2f(1, 0)};
    const ColorRGBA32 color(10, 20, 30, 40);
    const TestMatrix m = MakeMatrix(glm::vec3(2.0f, 1.0f, 0.5f));
    const uint32_t optional[4] = {kShaderChannelMaskNormal, kShaderChannelMaskColor, kShaderChannelMaskTexCoord0, kShaderChannelMaskTangent};
    // Each bit of the set adds one optional channel, in the order of the array above. Set 0 is
    // position alone with 12 bytes, set 6 is colour and UV with 24, and set 15 is everything with
    // 52.
    for (uint32_t set = 0; set < 16; ++set)
        for (int withMatrix = 0; withMatrix < 2; ++withMatrix)
            for (int withUVs = 0; withUVs < 2; ++withUVs)
            {
                uint32_t mask = kShaderChannelMaskVertex;
                for (int bit = 0; bit < 4; ++bit)
                    if (set & (1u << bit))
                        mask |= optional[bit];
                std::vector<uint8_t> expected;
                const auto put = [&](const void* bytes, size_t size) {
                    expected.insert(expected.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
                };
                for (int v = 0; v < 2; ++v)
                {
                    // The engine's own multiplication is used instead of GLM's because the result
                    // is compared byte for byte, where a difference in rounding would count as a
                    // failure.
                    const Vector3f p = withMatrix ? m.engine.MultiplyPoint3(positions[v]) : positions[v];
                    put(&p, 12);
                    const float normal[3] = {0, 0, -1}, tangent[4] = {1, 0, 0, -1}, noUV[2] = {0, 0};
                    if (mask & kShaderChannelMaskNormal)
                        put(normal, 12);
                    if (mask & kShaderChannelMaskColor)
                        put(&color, 4);
                    // A requested UV channel without a UV array still takes its 8 bytes, filled
                    // with zeros, so the stride depends on the mask alone.
                    if (mask & kShaderChannelMaskTexCoord0)
                        put(withUVs ? static_cast<const void*>(&uvs[v]) : noUV, 8);
                    if (mask & kShaderChannelMaskTangent)
                        put(tangent, 16);
                }
                const std::string name = "set " + std::to_string(set) + (withMatrix ? " with" : " without") + " a matrix" + (withUVs ? "" : ", no UVs");
                // An unrelated channel in the mask changes nothing.
                const uint32_t asked = mask | kShaderChannelMaskTexCoord1;
                std::vector<uint8_t> out(expected.size() + 16, 0xCD);
                const uint32_t stride = TransformVerticesStridedSeparatePointersREF(out.data(), asked, withMatrix ? &m.engine : nullptr, positions,
                                                                                    sizeof(Vector3f), withUVs ? uvs : nullptr, sizeof(Vector2f), color, 2);
                EXPECT_EQ(expected.size() / 2, stride) << name;
                EXPECT_EQ(CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault), GetSpriteVertexStride(asked)) << name;
                EXPECT_EQ(expected, std::vector<uint8_t>(out.begin(), out.begin() + long(expected.size()))) << name;
                EXPECT_EQ(std::vector<uint8_t>(16, 0xCD), std::vector<uint8_t>(out.end() - 16, out.end())) << name;
            }
}
