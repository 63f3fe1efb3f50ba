// The skinning kernels in vertices per second, side by side in one run: the
// vector set (the frame path), the scalar reference set, and an Eigen loop
// doing the same blend and transforms with Eigen's own 4x4 float products;
// for 1, 2 and 4 bones per vertex, positions only and with normals and
// tangents, over 20,000 vertices of 40 bytes and 32 bones.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Meshes/Mesh/MeshSkinningData.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"

namespace
{
constexpr int kVertices = 20000;
// Position 12 bytes, normal 12 and tangent 16 (three floats and a fourth that is carried along).
// The offsets in Item and the float indices in EigenLoop depend on this layout.
constexpr int kStride = 40;
constexpr int kBones = 32;

// Holds the input and output that the three loops share. The seed is fixed, so each one works on
// the same vertices, bones and weights.
struct KernelData
{
    std::vector<uint8_t> source, destination;
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    std::vector<Matrix4x4f> poses;

    KernelData() : source(size_t(kVertices) * kStride), destination(size_t(kVertices) * kStride)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f), weight(0.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        // Fills each vertex with floats between -1 and 1. The normals and tangents are therefore
        // not of unit length, which does not change the work done.
        for (size_t i = 0; i + 4 <= source.size(); i += 4)
        {
            const float f = value(random);
            memcpy(source.data() + i, &f, 4);
        }
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f m;
            for (float& e : m.m_Data)
                e = value(random);
            // Elements 3, 7, 11 and 15 are the bottom row when the matrix is stored by columns, as
            // Eigen's map reads it. Setting it to 0, 0, 0, 1 makes the pose affine, so a
            // transformed position needs no divide by w.
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
            poses.push_back(m);
        }
        for (int v = 0; v < kVertices; ++v)
        {
            one.push_back(bone(random));
            // The weights are not scaled to add up to 1 and a bone may occur twice in a vertex;
            // the blend costs the same. The indices stay within 0 to 31, the range of `poses`.
            two.push_back({{weight(random), weight(random)}, {bone(random), bone(random)}});
            four.push_back({{weight(random), weight(random), weight(random), weight(random)}, {bone(random), bone(random), bone(random), bone(random)}});
        }
    }

    // The item points into this object's arrays and owns none of them, so it is valid only while
    // they are neither resized nor destroyed.
    SkinMeshInfo Item(int bones, bool directions)
    {
        SkinMeshInfo item = {};
        item.bonesPerVertex = bones;
        // The influence type has to agree with bonesPerVertex, because the void pointer hides it
        // from the compiler. Any count other than 1 or 2 takes the four-bone array.
        item.influences = bones == 1 ? static_cast<const void*>(one.data()) : bones == 2 ? static_cast<const void*>(two.data()) : four.data();
        item.boneCount = kBones;
        item.inVertices = source.data();
        item.outVertices = destination.data();
        item.inStride = item.outStride = kStride;
        item.normalOffset = 12;
        item.tangentOffset = 24;
        item.skinNormals = item.skinTangents = directions;
        item.vertexCount = kVertices;
        item.poseMatrices = poses.data();
        return item;
    }
};

// Built on first use and shared by all the runs, which write to the same destination.
KernelData& Data()
{
    static KernelData s_Data;
    return s_Data;
}

void Finish(benchmark::State& state)
{
    // Counts vertices as items, so the report shows vertices per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    benchmark::DoNotOptimize(Data().destination.data());
}

void KernelArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"bones", "normalsTangents"});
    // Gives six runs per benchmark; range(0) is the bone count and range(1) turns normals and
    // tangents on.
    for (int bones : {1, 2, 4})
        for (int directions : {0, 1})
            benchmark->Args({bones, directions});
}

void BM_SkinVector(benchmark::State& state)
{
    const SkinMeshInfo item = Data().Item(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        SkinMeshMathLib(item);
    Finish(state);
}
BENCHMARK(BM_SkinVector)->Apply(KernelArguments)->Unit(benchmark::kMicrosecond);

void BM_SkinScalarReference(benchmark::State& state)
{
    const SkinMeshInfo item = Data().Item(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        SkinMesh(item);
    Finish(state);
}
BENCHMARK(BM_SkinScalarReference)->Apply(KernelArguments)->Unit(benchmark::kMicrosecond);

// The anchor: the same blend and products written with Eigen's fixed-size types.
template<int Bones, bool Directions>
void EigenLoop(KernelData& data)
{
    // Reads the pose in place, without a copy and without assuming that it is aligned for vector
    // loads.
    typedef Eigen::Map<const Eigen::Matrix4f, Eigen::Unaligned> Pose;
    for (int v = 0; v < kVertices; ++v)
    {
        Eigen::Matrix4f m;
        // Bones is a template constant, so the choice is settled at compile time and costs nothing
        // per vertex.
        if (Bones == 1)
            m = Pose(data.poses[data.one[v]].GetPtr());
        else if (Bones == 2)
            m = data.two[v].weight[0] * Pose(data.poses[data.two[v].boneIndex[0]].GetPtr()) +
                data.two[v].weight[1] * Pose(data.poses[data.two[v].boneIndex[1]].GetPtr());
        else
            m = data.four[v].weight[0] * Pose(data.poses[data.four[v].boneIndex[0]].GetPtr()) +
                data.four[v].weight[1] * Pose(data.poses[data.four[v].boneIndex[1]].GetPtr()) +
                data.four[v].weight[2] * Pose(data.poses[data.four[v].boneIndex[2]].GetPtr()) +
                data.four[v].weight[3] * Pose(data.poses[data.four[v].boneIndex[3]].GetPtr());
        const float* in = reinterpret_cast<const float*>(data.source.data() + size_t(v) * kStride);
        float* out = reinterpret_cast<float*>(data.destination.data() + size_t(v) * kStride);
        Eigen::Map<Eigen::Vector3f> position(out);
        // The 1 in w brings in the translation of the blended matrix; the resulting w is dropped.
        position = (m * Eigen::Vector4f(in[0], in[1], in[2], 1.0f)).head<3>();
        if (Directions)
        {
            // The upper 3x3 part leaves the translation out, as directions must not move with the
            // bone. The results are not normalized.
            const Eigen::Matrix3f upper = m.topLeftCorner<3, 3>();
            Eigen::Map<Eigen::Vector3f> normal(out + 3), tangent(out + 6);
            normal = upper * Eigen::Map<const Eigen::Vector3f>(in + 3);
            tangent = upper * Eigen::Map<const Eigen::Vector3f>(in + 6);
            // The tangent's fourth float is passed on untransformed.
            out[9] = in[9];
        }
    }
}

void BM_SkinAnchorEigen(benchmark::State& state)
{
    typedef void (*Loop)(KernelData&);
    static const Loop kLoops[3][2] = {{&EigenLoop<1, false>, &EigenLoop<1, true>},
                                      {&EigenLoop<2, false>, &EigenLoop<2, true>},
                                      {&EigenLoop<4, false>, &EigenLoop<4, true>}};
    // Maps 1, 2 and 4 bones to rows 0, 1 and 2. The call through the pointer happens once per
    // 20,000 vertices, so it hardly shows in the time.
    const int row = state.range(0) == 1 ? 0 : state.range(0) == 2 ? 1 : 2;
    const Loop loop = kLoops[row][state.range(1) != 0];
    for (auto _ : state)
        loop(Data());
    Finish(state);
}
BENCHMARK(BM_SkinAnchorEigen)->Apply(KernelArguments)->Unit(benchmark::kMicrosecond);
}
