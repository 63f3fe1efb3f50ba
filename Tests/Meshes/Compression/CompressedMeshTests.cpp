// The compressed record of a mesh decoded whole: every channel, the signs that
// rebuild the third component of normals and tangents, 8-bit colours and the
// indices, against the record's vectors decoded item by item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Meshes/Compression/CompressedMesh.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Vertex/VertexData.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"

namespace
{
// Builds one mesh of random data, compresses it at several levels, decompresses each record and
// checks the result against a second, bit-by-bit decoding of the same record. Code extracts an
// item's raw bits, the Item overloads turn them into a float or an integer, Rebuild derives a unit
// vector's third component, and At fetches the decompressed value to compare. Expected values come
// from the record, not from the source mesh, so quantisation loss needs no tolerance and floats
// are compared by their bits. The helpers' arithmetic must therefore round exactly as the
// decoder's does, down to the order of operations.
class CompressedMeshTest : public MeshTest
{
};

// Gathers one bit at a time, least significant first, from bit item * bits. With 5-bit items, item
// 3 covers bits 15 to 19: the top bit of byte 1, then the low four of byte 2. Zero bits give 0
// without touching data, which may then be empty.
uint32_t Code(const dynamic_array<uint8_t>& data, uint64_t item, int bits)
{
    uint32_t code = 0;
    for (int k = 0; k < bits; ++k)
    {
        const uint64_t bit = item * bits + k;
        code |= static_cast<uint32_t>((data[bit / 8] >> (bit % 8)) & 1) << k;
    }
    return code;
}

float Item(const PackedFloatVector& vector, uint64_t item)
{
    // Shifting a 32-bit 1 by 32 is undefined, so the full width takes its largest code as a
    // literal.
    const double steps = vector.m_BitSize >= 32 ? 4294967295.0 : static_cast<double>((1u << vector.m_BitSize) - 1u);
    // With 0 bits steps is 0, and dividing by it would end in 0 times infinity, a NaN. Scaling by
    // the range instead lets code 0 give m_Start.
    const double scale = vector.m_BitSize == 0 ? static_cast<double>(vector.m_Range) : static_cast<double>(vector.m_Range) / steps;
    // The sum stays in double and is narrowed once. With start -1, range 2 and 8 bits, code 51
    // gives -1 + 51 * 2 / 255 = -0.6.
    return static_cast<float>(static_cast<double>(vector.m_Start) + static_cast<double>(Code(vector.m_Data, item, vector.m_BitSize)) * scale);
}

uint32_t Item(const PackedIntVector& vector, uint64_t item) { return Code(vector.m_Data, item, vector.m_BitSize); }

// The third component from two and a sign, as the record stores unit vectors.
void Rebuild(float& x, float& y, float& z, bool positive)
{
    // The grouping matters: subtracting x * x + y * y in one go can round differently and fail the
    // bit comparison.
    const float zz = (1.0f - x * x) - y * y;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        // Quantised components can overshoot the unit circle. For 0.8 and 0.61, zz is -0.0121, so
        // both are divided by about 1.006 and z becomes 0.
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0f)
        {
            x /= length;
            y /= length;
        }
        z = 0.0f;
    }
    // Applies to a zero z too: it becomes -0.0, which differs from 0.0 when compared by bits.
    if (!positive)
        z = -z;
}

template<class T>
T At(const VertexData& data, ShaderChannel channel, uint32_t vertex, int component)
{
    T value;
    // T is the type of one component, not of the whole channel element, so component counts in
    // steps of sizeof(T). Copying the bytes asks no alignment of the vertex data.
    std::memcpy(&value, data.GetChannelDataPtr(channel) + size_t(vertex) * data.GetChannelStride(channel) + component * sizeof(T), sizeof(T));
    return value;
}
}  // namespace

TEST_F(CompressedMeshTest, EveryChannelDecodesAsItsVectorsItemByItem)
{
    // Runs of vertices decode one after another: the count leaves a partial
    // last run, and a second UV set starts its items mid-byte.
    const uint32_t n = 20001;
    std::mt19937 random(130);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3f> positions(n), normals(n);
    std::vector<Vector4f> tangents(n);
    std::vector<Vector2f> uvs(n), uvs1(n);
    std::vector<ColorRGBA32> colors(n);
    for (uint32_t v = 0; v < n; ++v)
    {
        // The axes spread very differently, yet the packed positions share a single start and
        // range, so x dominates the step size of all three.
        positions[v] = Vector3f(unit(random) * 40.0f, unit(random) * 3.0f, unit(random) + 7.0f);
        normals[v] = NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)));
        const Vector3f t = NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)));
        // The random w gives the second of each tangent's two stored signs both values.
        tangents[v] = Vector4f(t.x, t.y, t.z, random() % 2 ? 1.0f : -1.0f);
        uvs[v] = Vector2f(unit(random) * 2.0f, unit(random));
        uvs1[v] = Vector2f(unit(random) * 0.3f, unit(random) * 5.0f);
        colors[v] = ColorRGBA32(random() % 256, random() % 256, random() % 256, random() % 256);
    }
    // Every index is below 20001, so it fits the 16-bit indices read back at the end.
    std::vector<uint32_t> indices(3 * n);
    for (uint32_t& index : indices)
        index = random() % n;
    Mesh& mesh = MakeMesh();
    mesh.SetVertices(positions.data(), n);
    mesh.SetNormals(normals.data(), n);
    mesh.SetTangents(tangents.data(), n);
    mesh.SetUv(0, uvs.data(), n);
    mesh.SetUv(1, uvs1.data(), n);
    mesh.SetColors(colors.data(), n);
    ASSERT_TRUE(mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles));
    // Level 4 is level 3 with signs of two bits (a writer's choice the reader
    // takes, though ours stores one).
    for (int level = 1; level <= 4; ++level)
        for (const bool skinnedLayout : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "level " << level << (skinnedLayout ? ", skinned layout" : ""));
            CompressedMesh record;
            record.Compress(mesh, CompressedMesh::GetQuality(std::min(level, 3)));
            if (level == 4)
            {
                for (PackedIntVector* signs : {&record.m_NormalSigns, &record.m_TangentSigns})
                {
                    std::vector<uint32_t> wide(signs->m_NumItems);
                    ASSERT_TRUE(signs->UnpackInts(wide.data()));
                    // Maps 1 to 3 and leaves 0 alone, so a set sign has both bits set and a test
                    // against zero still reads it correctly.
                    for (uint32_t& sign : wide)
                        sign *= 3;
                    signs->PackInts(wide.data(), static_cast<int>(wide.size()));
                    ASSERT_EQ(2, signs->m_BitSize);
                }
            }
            VertexData vertices;
            dynamic_array<uint8_t> indexBytes(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            // At goes through each channel's own pointer and stride, so the same expectations hold
            // for both layouts.
            ASSERT_TRUE(record.Decompress(vertices, indexBytes, skin, skinnedLayout));
            ASSERT_EQ(n, vertices.GetVertexCount());
            for (uint32_t v = 0; v < n; ++v)
            {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(FloatBits(Item(record.m_Vertices, 3 * v + c)), FloatBits(At<float>(vertices, kShaderChannelVertex, v, c))) << v;
                float normal[3] = {Item(record.m_Normals, 2 * v), Item(record.m_Normals, 2 * v + 1), 0.0f};
                Rebuild(normal[0], normal[1], normal[2], Item(record.m_NormalSigns, v) != 0);
                float tangent[3] = {Item(record.m_Tangents, 2 * v), Item(record.m_Tangents, 2 * v + 1), 0.0f};
                // Tangents store two signs per vertex: the even item is for z, the odd one for w.
                Rebuild(tangent[0], tangent[1], tangent[2], Item(record.m_TangentSigns, 2 * v) != 0);
                for (int c = 0; c < 3; ++c)
                {
                    ASSERT_EQ(FloatBits(normal[c]), FloatBits(At<float>(vertices, kShaderChannelNormal, v, c))) << v;
                    ASSERT_EQ(FloatBits(tangent[c]), FloatBits(At<float>(vertices, kShaderChannelTangent, v, c))) << v;
                }
                ASSERT_EQ(Item(record.m_TangentSigns, 2 * v + 1) != 0 ? 1.0f : -1.0f, At<float>(vertices, kShaderChannelTangent, v, 3)) << v;
                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_EQ(FloatBits(Item(record.m_UV, 2 * v + c)), FloatBits(At<float>(vertices, kShaderChannelTexCoord0, v, c))) << v;
                    // The second UV set follows all n pairs of the first in the same vector, so
                    // its first item is 2 * n = 40002.
                    ASSERT_EQ(FloatBits(Item(record.m_UV, 2 * (n + v) + c)), FloatBits(At<float>(vertices, kShaderChannelTexCoord1, v, c))) << v;
                }
                for (int c = 0; c < 4; ++c)
                {
                    float value = Item(record.m_FloatColors, 4 * v + c);
                    // Clamping keeps the scaled value within a byte, and adding 0.5 before
                    // truncation rounds to nearest: 0.25 gives 64.25, stored as 64.
                    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
                    ASSERT_EQ(static_cast<uint8_t>(value * 255.0f + 0.5f), At<uint8_t>(vertices, kShaderChannelColor, v, c)) << v;
                }
            }
            ASSERT_EQ(indices.size() * 2, indexBytes.size());
            for (size_t i = 0; i < indices.size(); ++i)
            {
                uint16_t index;
                std::memcpy(&index, indexBytes.data() + 2 * i, 2);
                ASSERT_EQ(static_cast<uint16_t>(Item(record.m_Triangles, i)), index) << i;
            }
        }
}
