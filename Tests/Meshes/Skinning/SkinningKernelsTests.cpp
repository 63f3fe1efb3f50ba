// The skinning kernels and the deformation of one work item: the vector set
// against the scalar reference (bit for bit) and against a double-precision
// Eigen blend, the store rule at the buffers' ends, the cases the kernels must
// keep (weights as stored, tangent signs, scaled normals), the deformation
// paths, the geometry-job entry and what the layout check refuses.
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh/MeshSkinningData.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Meshes/Skinning/DeformSkinnedMesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"

namespace
{
    // Output buffers are filled with this byte before a kernel runs, and a byte that still holds
    // it counts as not written.
    constexpr uint8_t kUntouched = 0xCD;
    // Room behind the expected output, so that an overrun of up to 64 bytes lands in owned memory,
    // where GuardIntact finds it, and not in a neighbouring heap block.
    constexpr size_t kGuardBytes = 64;

    // Which channels a stream holds, and its packed layout (position, normal, tangent).
    enum Channels
    {
        kPositions,
        kPositionsNormals,
        kPositionsNormalsTangents
    };

    // Three floats each for position and normal and four for the tangent: 12, 12 + 12 = 24 and 12
    // + 12 + 16 = 40 bytes.
    int StrideOf(Channels channels)
    {
        return channels == kPositions ? 12 : channels == kPositionsNormals ? 24 : 40;
    }

    // A skinned source stream, its influences for 1, 2 and 4 bones, and bone
    // matrices with rotation, non-uniform scale, shear and translation.
    struct KernelFixture
    {
        int vertexCount = 0;
        int stride = 40;
        std::vector<uint8_t> source;
        // All three influence lists are filled whatever the test needs, so one fixture serves each
        // bone count and Influences() only picks the list.
        std::vector<int32_t> influences1;
        std::vector<BoneInfluence2> influences2;
        std::vector<BoneInfluence> influences4;
        std::vector<Matrix4x4f> poses;

        // The seed fixes the data, so a failing case can be run again with the same numbers. A
        // count of 0 leaves the stream and the influences empty but still makes the poses.
        KernelFixture(int count, int streamStride, unsigned seed) : vertexCount(count), stride(streamStride)
        {
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> value(-2.0f, 2.0f), weight(0.0f, 1.0f);
            constexpr int kBones = 6;
            for (int b = 0; b < kBones; ++b)
            {
                Matrix4x4f m;
                for (int i = 0; i < 16; ++i)
                    m.m_Data[i] = value(random);
                // The storage is column-major, as EigenBlend maps it, so elements 3, 7, 11 and 15
                // are the bottom row. Setting it to 0 0 0 1 keeps the pose affine; the other
                // twelve stay random.
                m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
                m.m_Data[15] = 1.0f;
                poses.push_back(m);
            }
            source.resize(size_t(count) * size_t(stride));
            // The bound is written as i + 4 <= size() because size() - 4 would wrap around for an
            // empty stream.
            for (size_t i = 0; i + 4 <= source.size(); i += 4)
            {
                const float f = value(random);
                memcpy(source.data() + i, &f, 4);
            }
            // Tangent signs of both kinds where a tangent lives.
            if (stride >= 40)
                for (int v = 0; v < count; ++v)
                {
                    // The sign is the fourth float of the tangent, at 24 + 12 = 36. It replaces
                    // the random value there: -1 for even vertices, +1 for odd ones.
                    const float sign = v % 2 ? 1.0f : -1.0f;
                    memcpy(source.data() + size_t(v) * stride + 36, &sign, 4);
                }
            // Both ends of this distribution are included, hence kBones - 1: the indices run from
            // 0 to 5.
            std::uniform_int_distribution<int> bone(0, kBones - 1);
            for (int v = 0; v < count; ++v)
            {
                influences1.push_back(bone(random));
                // The weights are drawn independently and not normalised, so their sum is seldom
                // 1, and both slots may name the same bone. Braced initialisers are evaluated left
                // to right, which keeps the order of the draws fixed.
                BoneInfluence2 two = {{weight(random), weight(random)}, {bone(random), bone(random)}};
                influences2.push_back(two);
                BoneInfluence four = {{weight(random), weight(random), weight(random), weight(random)}, {bone(random), bone(random), bone(random), bone(random)}};
                influences4.push_back(four);
            }
        }

        // The pointer is untyped because the element type depends on the bone count: a plain index
        // for 1, BoneInfluence2 for 2 and BoneInfluence otherwise. It points into this fixture's
        // vectors and is valid only as long as they are.
        const void* Influences(int bones) const
        {
            return bones == 1 ? static_cast<const void*>(influences1.data())
                              : bones == 2 ? static_cast<const void*>(influences2.data()) : static_cast<const void*>(influences4.data());
        }

        // Builds an item that borrows everything: the stream, influences and poses stay owned by
        // the fixture, which has to outlive the item, and the destination must hold vertexCount *
        // stride bytes.
        SkinMeshInfo Item(int bones, Channels channels, uint8_t* destination) const
        {
            SkinMeshInfo item = {};
            item.bonesPerVertex = bones;
            item.influences = Influences(bones);
            item.boneCount = static_cast<int>(poses.size());
            item.inVertices = source.data();
            item.outVertices = destination;
            item.inStride = item.outStride = stride;
            // The offsets are set for every choice of channels, even where a 12-byte stride has no
            // room for them. The two skin flags below tell the kernel whether the channels are to
            // be skinned.
            item.normalOffset = 12;
            item.tangentOffset = 24;
            item.skinNormals = channels != kPositions;
            item.skinTangents = channels == kPositionsNormalsTangents;
            item.vertexCount = vertexCount;
            // The field takes a pointer to mutable matrices while this method is const, hence the
            // cast.
            item.poseMatrices = const_cast<Matrix4x4f*>(poses.data());
            return item;
        }
    };

    // A buffer of the wanted size plus the guard, all set to kUntouched. Guarded(0) is guard only,
    // for calls that must not write at all.
    std::vector<uint8_t> Guarded(size_t bytes)
    {
        return std::vector<uint8_t>(bytes + kGuardBytes, kUntouched);
    }

    // Checks from offset bytes to the end of the buffer. With bytes = 0 it covers the whole
    // buffer, which is how tests show that a kernel wrote nothing.
    bool GuardIntact(const std::vector<uint8_t>& buffer, size_t bytes)
    {
        for (size_t i = bytes; i < buffer.size(); ++i)
            if (buffer[i] != kUntouched)
                return false;
        return true;
    }

    // Copies through memcpy because the streams are raw bytes, which may not be read through a
    // float pointer.
    Eigen::Vector3f ReadVector(const uint8_t* bytes)
    {
        float f[3];
        memcpy(f, bytes, 12);
        return Eigen::Vector3f(f[0], f[1], f[2]);
    }

    // The blend of a vertex in double precision, from the same influences.
    Eigen::Matrix4d EigenBlend(const KernelFixture& fixture, int bones, int v)
    {
        // The cast is a lazy Eigen expression; eval() turns it into a matrix, so the lambda
        // returns a plain value.
        auto pose = [&](int b) { return Eigen::Map<const Eigen::Matrix4f>(fixture.poses[b].GetPtr()).cast<double>().eval(); };
        // A single influence is a bare index without a weight, so the pose itself is the blend.
        if (bones == 1)
            return pose(fixture.influences1[v]);
        // The sum is not divided by the total weight. With weights 0.5 and 0.75 the matrix is 1.25
        // times a weighted mean, and the kernels have to give the same.
        Eigen::Matrix4d m = Eigen::Matrix4d::Zero();
        for (int k = 0; k < bones; ++k)
        {
            const float w = bones == 2 ? fixture.influences2[v].weight[k] : fixture.influences4[v].weight[k];
            const int b = bones == 2 ? fixture.influences2[v].boneIndex[k] : fixture.influences4[v].boneIndex[k];
            m += double(w) * pose(b);
        }
        return m;
    }

    struct KernelCase
    {
        int bones;
        Channels channels;
        int vertexCount;
    };

    // Empty on purpose: it only gives the parameterised tests their suite name and parameter type.
    class SkinningKernels : public ::testing::TestWithParam<KernelCase>
    {
    };

    // The full product of 3 bone counts, 3 channel sets and 4 vertex counts, 36 cases. The counts
    // cover an empty stream, a vertex that is both first and last, a pair and a longer odd run.
    std::vector<KernelCase> AllKernelCases()
    {
        std::vector<KernelCase> cases;
        for (int bones : {1, 2, 4})
            for (Channels channels : {kPositions, kPositionsNormals, kPositionsNormalsTangents})
                for (int count : {0, 1, 2, 37})
                    cases.push_back({bones, channels, count});
        return cases;
    }
}

TEST_P(SkinningKernels, VectorSetEqualsTheScalarReferenceAndEigen)
{
    const KernelCase c = GetParam();
    const int stride = StrideOf(c.channels);
    // The seed differs for each pair of bone count and vertex count: 4 bones and 37 vertices give
    // 17 + 124 + 37 = 178. The channel set takes no part in it.
    const KernelFixture fixture(c.vertexCount, stride, 17u + unsigned(c.bones) * 31u + unsigned(c.vertexCount));
    const size_t bytes = size_t(c.vertexCount) * size_t(stride);
    std::vector<uint8_t> vector = Guarded(bytes), scalar = Guarded(bytes);
    // Both kernels get items that differ only in their destination, so any difference in the
    // output comes from the kernels themselves.
    SkinMeshMathLib(fixture.Item(c.bones, c.channels, vector.data()));
    SkinMesh(fixture.Item(c.bones, c.channels, scalar.data()));
    // Nothing past the last vertex, also where the vector set stores 16 bytes.
    EXPECT_TRUE(GuardIntact(vector, bytes));
    EXPECT_TRUE(GuardIntact(scalar, bytes));
    // Compares bits and not values, so even 0.0 against -0.0 would fail. Whoever changes the order
    // of operations in one kernel has to change the other alike.
    EXPECT_EQ(0, memcmp(vector.data(), scalar.data(), bytes));

    for (int v = 0; v < c.vertexCount; ++v)
    {
        const uint8_t* in = fixture.source.data() + size_t(v) * stride;
        const uint8_t* out = vector.data() + size_t(v) * stride;
        const Eigen::Matrix4d m = EigenBlend(fixture, c.bones, v);
        // homogeneous() appends a 1 so that the translation applies. The fourth component of the
        // result is the sum of the weights; it is dropped and not divided by.
        const Eigen::Vector3d p = (m * ReadVector(in).cast<double>().homogeneous()).head<3>();
        // The tolerance is absolute near zero and grows with the length: for a position 9 units
        // from the origin it is 1e-5 * 10 = 1e-4.
        EXPECT_LT((ReadVector(out).cast<double>() - p).norm(), 1e-5 * (1.0 + p.norm())) << "position of vertex " << v;
        if (c.channels == kPositions)
            continue;
        // The expected normal uses the upper 3x3 of the blend itself, not its inverse transpose,
        // and keeps whatever length results.
        const Eigen::Vector3d n = m.topLeftCorner<3, 3>() * ReadVector(in + 12).cast<double>();
        EXPECT_LT((ReadVector(out + 12).cast<double>() - n).norm(), 1e-5 * (1.0 + n.norm())) << "normal of vertex " << v;
        if (c.channels != kPositionsNormalsTangents)
            continue;
        const Eigen::Vector3d t = m.topLeftCorner<3, 3>() * ReadVector(in + 24).cast<double>();
        EXPECT_LT((ReadVector(out + 24).cast<double>() - t).norm(), 1e-5 * (1.0 + t.norm())) << "tangent of vertex " << v;
        // The sign is compared as bits because it has to be carried over, neither weighted nor
        // transformed.
        EXPECT_EQ(0, memcmp(in + 36, out + 36, 4)) << "tangent sign of vertex " << v;
    }
}

// Builds names such as 4BonesPNTx37. GoogleTest needs them unique within the suite and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(AllKernels, SkinningKernels, ::testing::ValuesIn(AllKernelCases()), [](const auto& info) {
    const KernelCase& c = info.param;
    const char* channels = c.channels == kPositions ? "P" : c.channels == kPositionsNormals ? "PN" : "PNT";
    return std::to_string(c.bones) + "Bones" + channels + "x" + std::to_string(c.vertexCount);
});

TEST(SkinningKernelsCases, WeightsAreUsedAsStoredAndSignsAndScalesPassThrough)
{
    // One vertex at (2, 4, 6) with normal (0, 1, 0) and tangent (1, 0, 0, -1).
    float vertex[10] = {2, 4, 6, 0, 1, 0, 1, 0, 0, -1};
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetScale(Vector3f(3, 3, 3));
    // Both non-zero weights name bone 0, the identity, so the blend is 0.25 + 0.25 = 0.5 times the
    // identity and (2, 4, 6) becomes (1, 2, 3). These values are exact in binary, which allows
    // EXPECT_EQ.
    const BoneInfluence half = {{0.25f, 0.25f, 0, 0}, {0, 0, 0, 0}};
    // Full weight on bone 1, whose scale of 3 turns the normal (0, 1, 0) into (0, 3, 0) and the
    // tangent's x from 1 into 3.
    const BoneInfluence scaled = {{1, 0, 0, 0}, {1, 0, 0, 0}};
    // The loop holds both kernels to the same expectations; the list compiles only while their
    // signatures are identical.
    for (auto kernel : {&SkinMeshMathLib, &SkinMesh})
    {
        float out[10] = {};
        SkinMeshInfo item = {};
        item.bonesPerVertex = 4;
        item.influences = &half;
        item.boneCount = 2;
        item.inVertices = reinterpret_cast<const uint8_t*>(vertex);
        item.outVertices = reinterpret_cast<uint8_t*>(out);
        item.inStride = item.outStride = 40;
        item.normalOffset = 12;
        item.tangentOffset = 24;
        item.skinNormals = item.skinTangents = true;
        item.vertexCount = 1;
        item.poseMatrices = poses;
        kernel(item);
        // Weights summing to 0.5: halfway to the bone-space origin, not renormalised.
        EXPECT_EQ(1.0f, out[0]);
        EXPECT_EQ(2.0f, out[1]);
        EXPECT_EQ(3.0f, out[2]);
        EXPECT_EQ(-1.0f, out[9]);
        item.influences = &scaled;
        // The second run writes over the same output, so the sign checked afterwards has been
        // stored again.
        kernel(item);
        // A scaled bone scales the normal; nothing renormalises it.
        EXPECT_EQ(3.0f, out[4]);
        EXPECT_EQ(3.0f, out[6]);
        EXPECT_EQ(-1.0f, out[9]);
    }
}

TEST(SkinningKernelsCases, TangentsWithoutNormalsAndUnknownBoneCountsWriteWhatTheyMay)
{
    const KernelFixture fixture(5, 40, 3u);
    for (auto kernel : {&SkinMeshMathLib, &SkinMesh})
    {
        std::vector<uint8_t> out = Guarded(200);
        SkinMeshInfo item = fixture.Item(4, kPositionsNormalsTangents, out.data());
        // Tangents are still asked for here. The kernels skin them only together with normals, so
        // switching normals off leaves positions alone.
        item.skinNormals = false;
        // The vector kernel stores each position as 16 bytes and so also writes bytes 12 to 15 of
        // a vertex. The check below therefore starts at byte 16 for it and at byte 12 for the
        // scalar kernel.
        kernel(item);
        // Positions only: every normal and tangent byte stays as it was.
        for (int v = 0; v < 5; ++v)
            for (int b = 12 + (kernel == &SkinMeshMathLib ? 4 : 0); b < 40; ++b)
                EXPECT_EQ(kUntouched, out[size_t(v) * 40 + b]) << "vertex " << v << " byte " << b;
        std::vector<uint8_t> none = Guarded(200);
        SkinMeshInfo three = fixture.Item(4, kPositionsNormalsTangents, none.data());
        // Only 1, 2 and 4 bones have a kernel. For 3 the call has to return without a write, so
        // the whole buffer is checked, from offset 0.
        three.bonesPerVertex = 3;
        kernel(three);
        EXPECT_TRUE(GuardIntact(none, 0));
    }
}

TEST(SkinningKernelsCases, TheVectorStoreCarriesTheBytesAfterEachChannel)
{
    // Positions padded to 16 bytes with a marker word: the vector set stores the
    // marker with every position, the last vertex's too; the scalar set leaves it.
    const int count = 3;
    std::vector<uint8_t> source(size_t(count) * 16);
    for (int v = 0; v < count; ++v)
    {
        const float p[4] = {float(v), 1.0f, 2.0f, 0.0f};
        memcpy(source.data() + v * 16, p, 16);
        // Each vertex has its own marker, so a word carried over from a neighbouring vertex would
        // not pass.
        const uint32_t marker = 0xA0A0A000u + uint32_t(v);
        memcpy(source.data() + v * 16 + 12, &marker, 4);
    }
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(10, 0, 0));
    const int32_t bone[count] = {0, 0, 0};
    // Zeroed, so both skin flags are off and only positions are processed; the marker is no
    // channel the item knows of.
    SkinMeshInfo item = {};
    item.bonesPerVertex = 1;
    item.influences = bone;
    item.boneCount = 1;
    item.inVertices = source.data();
    item.inStride = item.outStride = 16;
    item.vertexCount = count;
    item.poseMatrices = &pose;
    // 3 vertices of 16 bytes make 48. The vector store of the last one ends exactly there, so the
    // guard must stay whole although 16 bytes are written for 12 bytes of position.
    std::vector<uint8_t> vector = Guarded(48), scalar = Guarded(48);
    item.outVertices = vector.data();
    SkinMeshMathLib(item);
    item.outVertices = scalar.data();
    SkinMesh(item);
    for (int v = 0; v < count; ++v)
    {
        EXPECT_EQ(0, memcmp(source.data() + v * 16 + 12, vector.data() + v * 16 + 12, 4)) << "vertex " << v;
        // One byte is enough: the marker's first byte is 0, 1 or 2 in little-endian order and 0xA0
        // in big-endian order, never 0xCD.
        EXPECT_EQ(kUntouched, scalar[size_t(v) * 16 + 12]) << "vertex " << v;
        float x;
        memcpy(&x, vector.data() + v * 16, 4);
        EXPECT_EQ(float(v) + 10.0f, x);
    }
    EXPECT_TRUE(GuardIntact(vector, 48));
}

TEST(SkinningKernelsCases, ANaNWeightSpoilsOnlyItsOwnVertex)
{
    KernelFixture fixture(4, 40, 9u);
    // One bad weight out of four, in vertex 2: the blended matrix becomes NaN and with it every
    // component computed from it.
    fixture.influences4[2].weight[1] = std::nanf("");
    std::vector<uint8_t> out = Guarded(160), reference = Guarded(160);
    SkinMeshMathLib(fixture.Item(4, kPositionsNormalsTangents, out.data()));
    SkinMesh(fixture.Item(4, kPositionsNormalsTangents, reference.data()));
    float x;
    memcpy(&x, out.data() + 2 * 40, 4);
    EXPECT_TRUE(std::isnan(x));
    // Bytes 0 to 79 are vertices 0 and 1, and 120 to 159 are vertex 3. Vertex 2 is left out
    // because the bits of a NaN may differ between two ways of computing it.
    EXPECT_EQ(0, memcmp(out.data(), reference.data(), 80));
    EXPECT_EQ(0, memcmp(out.data() + 120, reference.data() + 120, 40));
    EXPECT_TRUE(GuardIntact(out, 160));
}

TEST(SkinningKernelsCases, TheLayoutCheckKeepsTheKernelsInsideTheirScratch)
{
    struct Layout
    {
        // An offset of -1 means that the stream lacks the channel.
        int stride, normal, tangent;
        bool fits;
    };
    // 48 is the largest stride accepted here. Among the refused ones, a normal at 16 would end at
    // 28 of 24 bytes, a tangent at 24 would end at 40 of 36, and a normal at 4 would overlap the
    // position.
    const Layout layouts[] = {
        {40, 12, 24, true},  {24, 12, -1, true}, {12, -1, -1, true}, {48, 16, 32, true}, {52, 12, 24, false},
        {49, -1, -1, false}, {8, -1, -1, false}, {24, 16, -1, false}, {36, 12, 24, false}, {40, 4, 24, false},
    };
    for (const Layout& l : layouts)
        EXPECT_EQ(l.fits, CheckSkinnedStreamLayout(l.stride, l.normal, l.tangent) == nullptr) << l.stride << " " << l.normal << " " << l.tangent;

    // An item that slipped past the check writes nothing rather than overrun the scratch.
    const KernelFixture fixture(2, 64, 5u);
    std::vector<uint8_t> out = Guarded(0);
    SkinMeshInfo item = fixture.Item(1, kPositions, out.data());
    SkinMeshMathLib(item);
    SkinMesh(item);
    EXPECT_TRUE(GuardIntact(out, 0));
}

// ---------------------------------------------------------------------------
// Deformation of one item

namespace
{
    struct DeformFixture
    {
        // Three vertices of position and normal; one channel moving vertex 1 by (4, 0, 0).
        std::vector<float> source = {1, 2, 3, 0, 0, 1, 4, 5, 6, 0, 1, 0, 7, 8, 9, 1, 0, 0};
        // The item keeps a pointer to these shapes, so the fixture has to live until the last item
        // that uses it is done.
        BlendShapeData shapes;
        Matrix4x4f poses[1];
        int32_t bones[3] = {0, 0, 0};

        DeformFixture()
        {
            BlendShape frame;
            // The three lists are position, normal and tangent deltas; only positions are given,
            // so normals keep their direction.
            SetBlendShapeVertices({{0, 0, 0}, {4, 0, 0}, {0, 0, 0}}, {}, {}, shapes.vertices, frame);
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(100.0f);
            shapes.channels.resize(1);
            InitializeChannel("Move", 0, 1, shapes.channels[0]);
            // Scale 2 and a translation of 10 along z, so a result shows whether the translation
            // was applied: z = 6 gives 22 with it and 12 without.
            poses[0].SetTRS(Vector3f(0, 0, 10), Quaternionf::identity(), Vector3f(2, 2, 2));
        }

        // An item from the allocator, as the renderer makes them.
        SkinMeshInfo* Item(int boneCount, int blends, uint8_t* out)
        {
            // The caller owns the item and ends it either with Deallocate or by passing it to the
            // job, never both.
            SkinMeshInfo* item = SkinMeshInfo::Allocate(boneCount, blends);
            item->bonesPerVertex = 1;
            item->influences = boneCount > 0 ? bones : nullptr;
            item->boneCount = boneCount;
            item->inVertices = reinterpret_cast<const uint8_t*>(source.data());
            item->outVertices = out;
            item->inStride = item->outStride = 24;
            item->normalOffset = 12;
            item->skinNormals = true;
            item->vertexCount = 3;
            // Without bones the matrix is not filled in here; the test sets it or clears the
            // pointer, and that choice selects the deformation path.
            if (boneCount > 0)
                item->poseMatrices[0] = poses[0];
            item->blendShapeCount = blends;
            if (blends > 0)
            {
                // Half of the frame's full weight of 100, so vertex 1 moves by 0.5 * 4 = 2.
                item->blendShapeWeights[0] = 50.0f;
                item->blendShapeData = &shapes;
            }
            return item;
        }
    };
}

TEST(DeformSkinnedMesh, EachPathWritesWhatItMust)
{
    DeformFixture f;
    std::vector<float> out(18, -1.0f);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());

    // Neither bones nor blend shapes, no matrix: a plain copy.
    SkinMeshInfo* item = f.Item(0, 0, bytes);
    // Clearing the pointer, not the matrix, is what asks for the plain copy.
    item->poseMatrices = nullptr;
    DeformSkinnedMesh(*item);
    EXPECT_EQ(f.source, out);
    SkinMeshInfo::Deallocate(item);

    // With the one matrix it reserved: positions by its 3x3 (no translation), normals copied.
    item = f.Item(0, 0, bytes);
    item->poseMatrices[0] = f.poses[0];
    DeformSkinnedMesh(*item);
    EXPECT_EQ((std::vector<float>{2, 4, 6, 0, 0, 1, 8, 10, 12, 0, 1, 0, 14, 16, 18, 1, 0, 0}), out);
    SkinMeshInfo::Deallocate(item);

    // Blend shapes alone: half of the delta at weight 50 of 100.
    item = f.Item(0, 1, bytes);
    DeformSkinnedMesh(*item);
    // Vertex 1 starts at float 6: x = 4 + 2 = 6, and y stays 5.
    EXPECT_EQ(6.0f, out[6]);
    EXPECT_EQ(5.0f, out[7]);
    SkinMeshInfo::Deallocate(item);

    // Blend shapes, then skinning of the shaped vertices; the source stays as it was.
    item = f.Item(1, 1, bytes);
    DeformSkinnedMesh(*item);
    // Vertex 1 is shaped first, (4, 5, 6) to (6, 5, 6), then scaled by 2 and moved by 10 along z:
    // (12, 10, 22). In the reverse order x would be 4 * 2 + 2 = 10.
    EXPECT_EQ(12.0f, out[6]);
    EXPECT_EQ(10.0f, out[7]);
    EXPECT_EQ(22.0f, out[8]);
    EXPECT_EQ(4.0f, f.source[6]);
    // The item must still point at the original stream after the call, not at the shaped vertices
    // used in between.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(f.source.data()), item->inVertices);
    SkinMeshInfo::Deallocate(item);

    // No destination: nothing.
    std::fill(out.begin(), out.end(), -1.0f);
    item = f.Item(1, 1, nullptr);
    DeformSkinnedMesh(*item);
    EXPECT_EQ(std::vector<float>(18, -1.0f), out);
    SkinMeshInfo::Deallocate(item);
}

TEST(DeformSkinnedMesh, TheJobWritesTheMappedOutputAndEndsTheItem)
{
    DeformFixture f;
    SharedMeshData* payload = new (malloc_internal(sizeof(SharedMeshData), 16, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__))
        SharedMeshData();
    std::vector<float> mapped(18, -1.0f), small(18, -1.0f);

    // The destination is left null because the job takes it from geometryJob.vertexData.
    SkinMeshInfo* item = f.Item(1, 0, nullptr);
    // The test holds the first reference and this one belongs to the item. The job gives it back,
    // which is why the count is 1 again below.
    payload->AddRef();
    item->sharedMeshData = payload;
    item->geometryJob.vertexData = mapped.data();
    // The size is in bytes: 3 vertices * 24 = 72, an exact fit.
    item->geometryJob.vertexAmount = 72;
    // The job also ends the item, so it may not be touched or deallocated afterwards.
    DeformSkinnedMeshJob(&item->geometryJob);
    EXPECT_EQ(2.0f, mapped[0]);
    EXPECT_EQ(8.0f, mapped[6]);
    EXPECT_EQ(22.0f, mapped[8]);
    EXPECT_EQ(1, payload->GetRefCount());

    // A mapping smaller than the item's stream gets nothing at all.
    item = f.Item(1, 0, nullptr);
    payload->AddRef();
    item->sharedMeshData = payload;
    item->geometryJob.vertexData = small.data();
    // One byte short. The output is refused as a whole and not cut off at a vertex, yet the item's
    // reference is still released.
    item->geometryJob.vertexAmount = 71;
    DeformSkinnedMeshJob(&item->geometryJob);
    EXPECT_EQ(std::vector<float>(18, -1.0f), small);
    EXPECT_EQ(1, payload->GetRefCount());
    payload->Release();
}

TEST(DeformSkinnedMesh, JobsOnWorkersShareOnePayloadAndReleaseItOnce)
{
    // Items holding references to one payload finish on several workers while
    // the main thread drops its own; the payload goes exactly once (the thread
    // sanitizer watches the count and the writes).
    CreateJobQueue(3);
    DeformFixture f;
    SharedMeshData* payload = new (malloc_internal(sizeof(SharedMeshData), 16, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__))
        SharedMeshData();
    constexpr int kItems = 24;
    // Every buffer exists before the first job is scheduled and each item writes only its own, so
    // the workers share nothing but data they read.
    std::vector<std::vector<float>> outputs(kItems, std::vector<float>(18, 0.0f));
    std::vector<JobFence> fences(kItems);
    for (int i = 0; i < kItems; ++i)
    {
        SkinMeshInfo* item = f.Item(1, i % 2, reinterpret_cast<uint8_t*>(outputs[i].data()));
        // The reference has to be taken before scheduling, because the job may run and release it
        // before the next line is reached.
        payload->AddRef();
        item->sharedMeshData = payload;
        // The job receives the address of the geometryJob member and works back to its item from
        // there. From here on the item belongs to the job.
        ScheduleJobInternal(fences[i], reinterpret_cast<JobFunc>(&DeformSkinnedMeshJob), &item->geometryJob);
    }
    payload->Release();
    // The outputs may be read, and the fixture destroyed, only after every fence has completed.
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    for (int i = 0; i < kItems; ++i)
        EXPECT_EQ(i % 2 ? 12.0f : 8.0f, outputs[i][6]) << "item " << i;
    DestroyJobQueue();
}
