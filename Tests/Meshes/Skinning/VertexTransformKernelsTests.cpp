// Transforms of vertex ranges by one matrix: the strided form's channels,
// defaults, whole-word extra copies and inverse-transpose normals; the
// separate-channel form's uniform-scale removal.
#include <cstring>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Skinning/VertexTransformKernels.h"

namespace
{
    // One source vertex: position, normal, tangent, then two words of extra data.
    struct SourceVertex
    {
        // Without padding the normal lies at 12, the tangent at 24 and the extra words at 40, 48
        // bytes in all. The tests pass 12 and 24 as literal offsets, so the order of the members
        // matters.
        float position[3];
        float normal[3];
        float tangent[4];
        uint32_t extra[2];
    };

    // Copies bits without converting them. The buffer has to hold at least count * 4 bytes.
    std::vector<float> AsFloats(const std::vector<uint8_t>& bytes, size_t count)
    {
        std::vector<float> floats(count);
        memcpy(floats.data(), bytes.data(), count * 4);
        return floats;
    }

    const SourceVertex kVertex = {{1, 2, 3}, {0, 1, 0}, {1, 0, 0, -1}, {0xAABBCCDDu, 0x11223344u}};
}

TEST(VertexTransformKernels, TheStridedFormWritesItsChannelsDefaultsAndWholeExtraWords)
{
    Matrix4x4f move;
    move.SetTranslate(Vector3f(10, 20, 30));
    struct Case
    {
        const char* name;
        bool normal, tangent;
        uint32_t flags;
        uint32_t extraSize;
        std::vector<float> expected;   // the written vertex, words as floats (extra words compared as bits)
    };
    // The extra words and the white colour are carried as floats by their bits, so that one float
    // list can describe a whole vertex.
    float extra0, extra1, white;
    memcpy(&extra0, &kVertex.extra[0], 4);
    memcpy(&extra1, &kVertex.extra[1], 4);
    const uint32_t allOnes = 0xFFFFFFFFu;
    memcpy(&white, &allOnes, 4);
    // The rows also fix the order of the output: position, normal, colour, texture coordinate,
    // extra words, tangent. Extra sizes round down to whole words, 6 / 4 = 1 and 3 / 4 = 0. Flag 1
    // fills in a missing normal as (0, 0, 1) and flag 8 a missing tangent as (1, 0, 0, 1).
    const Case cases[] = {
        {"everything", true, true, 0, 8, {11, 22, 33, 0, 1, 0, extra0, extra1, 1, 0, 0, -1}},
        {"extra of 6 copies one word", false, false, 0, 6, {11, 22, 33, extra0}},
        {"extra of 3 copies none", false, false, 0, 3, {11, 22, 33}},
        {"default normal", false, true, 1, 0, {11, 22, 33, 0, 0, 1, 1, 0, 0, -1}},
        {"default colour and texture coordinate", true, false, 2 | 4, 4, {11, 22, 33, 0, 1, 0, white, 0, 0, extra0}},
        {"default tangent", true, false, 8, 0, {11, 22, 33, 0, 1, 0, 1, 0, 0, 1}},
        {"no defaults asked", false, false, 0, 0, {11, 22, 33}},
    };
    for (const Case& c : cases)
    {
        // The longest row is 12 floats, 48 bytes, so the byte after the vertex can be read in
        // every case.
        std::vector<uint8_t> out(64, 0xCD);
        // An offset of -1 marks the normal or tangent as missing from the source; the flags then
        // decide whether a default takes its place.
        TransformVerticesStridedREF(out.data(), move, 1, reinterpret_cast<const uint8_t*>(&kVertex), c.normal ? 12 : -1, c.tangent ? 24 : -1,
                                    sizeof(SourceVertex), reinterpret_cast<const uint8_t*>(kVertex.extra), sizeof(SourceVertex), c.extraSize, c.flags);
        const std::vector<float> written = AsFloats(out, c.expected.size());
        // Compared as bytes, because the bits of the white colour are a NaN when read as a float
        // and would not equal themselves.
        EXPECT_EQ(0, memcmp(written.data(), c.expected.data(), c.expected.size() * 4)) << c.name;
        EXPECT_EQ(0xCD, out[c.expected.size() * 4]) << c.name << ": wrote past its vertex";
    }
}

TEST(VertexTransformKernels, InverseTransposeNormalsAndPlainTangentsUnderNonUniformScale)
{
    Matrix4x4f m;
    // The scale has to be non-uniform for the two rules to differ: before the rotation, (1, 1, 0)
    // becomes (1, 0.25, 0) as a normal and (1, 4, 0) as a tangent.
    m.SetTRS(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f), Vector3f(1, 4, 1));
    const SourceVertex vertices[2] = {{{0, 0, 0}, {1, 1, 0}, {1, 1, 0, 1}, {}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0, -1}, {}}};
    std::vector<uint8_t> out(2 * 40 + 4, 0xCD);
    // The extra pointer is null although a size of 8 is given. No extra words are written then, so
    // a vertex takes 12 + 12 + 16 = 40 bytes and the second one starts at 40.
    TransformVerticesStridedREF(out.data(), m, 2, reinterpret_cast<const uint8_t*>(vertices), 12, 24, sizeof(SourceVertex), nullptr, 0, 8,
                                kMeshTransformInverseTranspose);
    const Eigen::Matrix3d upper = Eigen::Map<const Eigen::Matrix4f>(m.GetPtr()).cast<double>().topLeftCorner<3, 3>();
    // The expected normals are not normalised, so the kernel has to keep the length the inverse
    // transpose gives.
    const Eigen::Matrix3d inverseTranspose = upper.inverse().transpose();
    for (int v = 0; v < 2; ++v)
    {
        float written[10];
        memcpy(written, out.data() + v * 40, 40);
        const Eigen::Vector3d n = inverseTranspose * Eigen::Vector3d(vertices[v].normal[0], vertices[v].normal[1], vertices[v].normal[2]);
        const Eigen::Vector3d t = upper * Eigen::Vector3d(vertices[v].tangent[0], vertices[v].tangent[1], vertices[v].tangent[2]);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(n[k], written[3 + k], 1e-5) << "normal of vertex " << v;
            EXPECT_NEAR(t[k], written[6 + k], 1e-5) << "tangent of vertex " << v;
        }
        EXPECT_EQ(vertices[v].tangent[3], written[9]);
    }
    // Two vertices of 40 bytes end at 80, so this is the first byte past the output.
    EXPECT_EQ(0xCD, out[80]);
}

TEST(VertexTransformKernels, TheSeparateFormRemovesAUniformScaleFromDirections)
{
    const Vector3f positions[2] = {{1, 0, 0}, {0, 1, 0}};
    const Vector3f normals[2] = {{0, 0, 1}, {0, 1, 0}};
    const uint32_t colors[2] = {0x01020304u, 0x05060708u};
    const float uvs[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const Vector4f tangents[2] = {{1, 0, 0, -1}, {0, 0, 1, 1}};
    struct Case
    {
        const char* name;
        float scale;
        float directionScale;   // what the directions come out scaled by
    };
    // At scale 2 the directions come out at their original length. At 1e-7 the matrix column is
    // too short to divide by, so the scale stays in the directions.
    const Case cases[] = {{"scale 2", 2.0f, 1.0f}, {"first column shorter than 1e-6", 1e-7f, 1e-7f}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 0, 0), Quaternionf::identity(), Vector3f(c.scale, c.scale, c.scale));
        // Positions, normals, colours, texture coordinate 0 and tangents (no
        // texture coordinate 1): 12 + 12 + 4 + 8 + 16 bytes a vertex.
        constexpr size_t kStride = 52;
        std::vector<uint8_t> out(2 * kStride + 4, 0xCD);
        // A default-constructed iterator marks a missing channel. It takes no room in the output,
        // so the tangent follows texture coordinate 0 directly, at 28 + 8 = 36.
        TransformVerticesStridedSeparatePointersREF(out.data(), m, 2, StrideIterator<Vector3f>(positions, 12), StrideIterator<Vector3f>(normals, 12),
                                                    StrideIterator<uint32_t>(colors, 4), StrideIterator<float>(uvs, 8), StrideIterator<float>(),
                                                    StrideIterator<Vector4f>(tangents, 16));
        for (int v = 0; v < 2; ++v)
        {
            const uint8_t* o = out.data() + v * kStride;
            float p[3], n[3], uv[2], t[4];
            uint32_t color;
            memcpy(p, o, 12);
            memcpy(n, o + 12, 12);
            memcpy(&color, o + 24, 4);
            memcpy(uv, o + 28, 8);
            memcpy(t, o + 36, 16);
            // Positions keep both scale and translation: at scale 2 the first vertex lands at x =
            // 5 + 1 * 2 = 7.
            EXPECT_FLOAT_EQ(5.0f + positions[v].x * c.scale, p[0]) << c.name;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_FLOAT_EQ((&normals[v].x)[k] * c.directionScale, n[k]) << c.name;
                EXPECT_FLOAT_EQ((&tangents[v].x)[k] * c.directionScale, t[k]) << c.name;
            }
            // The fourth component is a sign and stays exact even where the direction is scaled.
            EXPECT_EQ(tangents[v].w, t[3]) << c.name;
            EXPECT_EQ(colors[v], color) << c.name;
            EXPECT_EQ(uvs[2 * v], uv[0]) << c.name;
            EXPECT_EQ(uvs[2 * v + 1], uv[1]) << c.name;
        }
        EXPECT_EQ(0xCD, out[2 * kStride]) << c.name;
    }
}
