// Skeleton pose maths beside its anchors in the same run:
// - local to global and back for a 100-node skeleton over 1,000 poses,
//   against a GLM loop doing the same transform products;
// - 52 bone rotations to degrees of freedom and back through the axes
//   model, against the plain half-angle formula on bare quaternions;
// - the two-bone solve on a limb, against its closed form (the law of
//   cosines and one arc, no axes and no pose refresh).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"

namespace
{
using namespace kinetra::skeleton;
using kinetratest::GenericRig;
using math::float4Make;

constexpr uint32_t kNodes = 100;
constexpr uint32_t kPoses = 1000;

// One allocator serves the poses and the limb rig. It is built on the first call, which happens
// inside the Poses constructor when that runs first, so it then also outlives the static Poses.
kinetra::memory::KinetraAllocator& Alloc()
{
    static kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    return alloc;
}

// The input both pose benchmarks share. The pointers are plain and have no destructor behind them,
// so the skeleton and its poses stay until the process ends.
struct Poses
{
    Skeleton* skeleton;
    std::vector<SkeletonPose*> local;
    SkeletonPose* global;
    Poses()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        skeleton = CreateSkeleton(kNodes, 0, Alloc());
        // A parent's index is below its child's: rng() % i gives 0 to i - 1, so node 1 hangs from
        // node 0 and node 5 from one of 0 to 4. A single forward pass can then compute globals,
        // parents first.
        for (uint32_t i = 1; i < kNodes; ++i)
            skeleton->m_Node[i].m_ParentId = int32_t(rng() % i);
        for (uint32_t p = 0; p < kPoses; ++p)
        {
            SkeletonPose* pose = CreateSkeletonPose(skeleton, Alloc());
            for (uint32_t i = 0; i < kNodes; ++i)
            {
                pose->m_X[i].t = float4Make(u(rng), u(rng), u(rng), 0.0f);
                // With w at 1 before normalizing, the length is at least 1, so there is no
                // division by zero.
                pose->m_X[i].q = math::quatNormalize(float4Make(u(rng), u(rng), u(rng), 1.0f));
            }
            local.push_back(pose);
        }
        global = CreateSkeletonPose(skeleton, Alloc());
    }
};
Poses& Shared()
{
    static Poses poses;
    return poses;
}

void BM_SkeletonPoseGlobalLocal(benchmark::State& state)
{
    Poses& p = Shared();
    for (auto _ : state)
        for (SkeletonPose* local : p.local)
        {
            // The local pose is read and then written back, so each iteration starts from the
            // previous round trip's result. The pose stays the same apart from rounding.
            SkeletonPoseComputeGlobal(p.skeleton, local, p.global);
            SkeletonPoseComputeLocal(p.skeleton, p.global, local);
            benchmark::DoNotOptimize(local->m_X[kNodes - 1].t.x);
        }
    // An item is one whole pose, not one node, here and in the GLM loop, so the two rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kPoses);
}
BENCHMARK(BM_SkeletonPoseGlobalLocal);

struct GlmX
{
    glm::vec3 t, s;
    glm::quat q;
};

void BM_GlmGlobalLocal(benchmark::State& state)
{
    Poses& p = Shared();
    std::vector<int32_t> parent(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i)
        parent[i] = p.skeleton->m_Node[i].m_ParentId;
    std::vector<std::vector<GlmX>> locals(kPoses, std::vector<GlmX>(kNodes));
    for (uint32_t k = 0; k < kPoses; ++k)
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            const math::xform& x = p.local[k]->m_X[i];
            // The GLM constructor takes w first, while xform is read by its named x, y, z and w.
            // Scale is set to one. The copying is done before the timed loop.
            locals[k][i] = {glm::vec3(x.t.x, x.t.y, x.t.z), glm::vec3(1.0f), glm::quat(x.q.w, x.q.x, x.q.y, x.q.z)};
        }
    std::vector<GlmX> global(kNodes);
    for (auto _ : state)
        for (std::vector<GlmX>& local : locals)
        {
            global[0] = local[0];
            for (uint32_t i = 1; i < kNodes; ++i)
            {
                // The parent's global is already final here, because parent[i] is less than i.
                const GlmX& pg = global[parent[i]];
                global[i] = {pg.t + pg.q * (pg.s * local[i].t), pg.s * local[i].s, glm::normalize(pg.q * local[i].q)};
            }
            for (uint32_t i = kNodes - 1; i > 0; --i)
            {
                const GlmX& pg = global[parent[i]];
                // The conjugate equals the inverse only for unit quaternions, which the normalize
                // in the forward pass guarantees.
                const glm::quat inv = glm::conjugate(pg.q);
                // Undoes the forward step in reverse order: subtract the parent's translation,
                // unrotate, then divide by its scale. It reads only global, so the order of nodes
                // does not matter in this pass.
                local[i] = {(inv * (global[i].t - pg.t)) / pg.s, global[i].s / pg.s, glm::normalize(inv * global[i].q)};
            }
            local[0] = global[0];
            benchmark::DoNotOptimize(local[kNodes - 1].t.x);
        }
    state.SetItemsProcessed(state.iterations() * kPoses);
}
BENCHMARK(BM_GlmGlobalLocal);

constexpr int kMuscles = 52;

struct Bones
{
    std::vector<math::Axes> axes;
    std::vector<math::float4> q;
    Bones()
    {
        // The fixed seed gives each benchmark that builds its own Bones the same starting
        // rotations.
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        for (int i = 0; i < kMuscles; ++i)
        {
            math::Axes a;
            a.m_Type = 1;
            a.m_PreQ = math::quatNormalize(float4Make(u(rng), u(rng), u(rng), 1.0f));
            a.m_PostQ = math::quatNormalize(float4Make(u(rng), u(rng), u(rng), 1.0f));
            a.m_Limit.m_Min = float4Make(-1.0f, -1.0f, -1.0f, 0.0f);
            a.m_Limit.m_Max = float4Make(1.0f, 1.0f, 1.0f, 0.0f);
            axes.push_back(a);
            q.push_back(math::quatNormalize(float4Make(u(rng), u(rng), u(rng), 1.0f)));
        }
    }
};

void BM_AxesDoFRoundTrip(benchmark::State& state)
{
    Bones b;
    for (auto _ : state)
        for (int i = 0; i < kMuscles; ++i)
        {
            const math::float4 d = AxesGetDoF(b.axes[i], b.q[i]);
            // The result replaces the input, so the next iteration works on the rotation this one
            // produced.
            b.q[i] = AxesSetDoF(b.axes[i], d);
            benchmark::DoNotOptimize(b.q[i].x);
        }
    state.SetItemsProcessed(state.iterations() * kMuscles);
}
BENCHMARK(BM_AxesDoFRoundTrip);

// The bare formula: half-angle tangents to angles and back, no frames,
// limits, signs or decomposition.
void BM_PlainDoFRoundTrip(benchmark::State& state)
{
    Bones b;
    for (auto _ : state)
        for (int i = 0; i < kMuscles; ++i)
        {
            math::float4& q = b.q[i];
            // Dividing by w cancels the quaternion's length. For (0.5, 0, 0, 1) normalized, x / w
            // is 0.5, ax is about 0.927 radians, and tan(0.5 * ax) gives 0.5 again. w starts
            // positive and is rebuilt from 1, so it does not reach zero.
            const float ax = 2.0f * std::atan(q.x / q.w), ay = 2.0f * std::atan(q.y / q.w), az = 2.0f * std::atan(q.z / q.w);
            q = math::quatNormalize(float4Make(std::tan(0.5f * ax), std::tan(0.5f * ay), std::tan(0.5f * az), 1.0f));
            benchmark::DoNotOptimize(q.x);
        }
    state.SetItemsProcessed(state.iterations() * kMuscles);
}
BENCHMARK(BM_PlainDoFRoundTrip);

void BM_Skeleton2BoneIK(benchmark::State& state)
{
    kinetra::memory::Allocator& alloc = Alloc();
    kinetratest::GenericRig rig(alloc, 40.0f, 0.0f);
    SkeletonPose* start = CreateSkeletonPose(rig.skeleton, alloc);
    SkeletonPoseCopy(rig.local, start);
    const math::float4 goal = float4Make(0.8f, 1.1f, 0.3f, 0.0f);
    for (auto _ : state)
    {
        // The solve is handed rig.local to work on, so the start pose is restored first; otherwise
        // later iterations would begin from an already solved limb. The copy and the global
        // refresh are part of the measured time.
        SkeletonPoseCopy(start, rig.local);
        SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
        Skeleton2BoneIK(rig.skeleton, GenericRig::kA, GenericRig::kB, GenericRig::kC, goal, 1.0f, rig.local, rig.global);
        benchmark::DoNotOptimize(rig.local->m_X[GenericRig::kA].q.x);
    }
    DestroySkeletonPose(start, alloc);
}
BENCHMARK(BM_Skeleton2BoneIK);

// The closed form on bare vectors: the middle angle by the law of cosines,
// the bend about the limb's plane normal and the arc for the top bone.
void BM_ClosedForm2Bone(benchmark::State& state)
{
    // Both segments are about one unit long, the second turned 40 degrees from the first.
    const glm::vec3 pa(0.0f), pb0(1.0f, 0.0f, 0.0f), pc0(1.766f, 0.643f, 0.0f);
    const glm::vec3 goal(0.8f, 1.1f, 0.3f);
    for (auto _ : state)
    {
        glm::vec3 pb = pb0, pc = pc0;
        // Passing the start points through here hinders the compiler from folding the constant
        // inputs into a precomputed answer.
        benchmark::DoNotOptimize(pb);
        benchmark::DoNotOptimize(pc);
        const float lab = glm::length(pb - pa), lbc = glm::length(pc - pb), lac = glm::length(pc - pa), lag = glm::length(goal - pa);
        // t0 is the present angle at the middle joint and t1 the one that makes the limb as long
        // as the goal distance. Here t0 is about 140 degrees and t1 about 88, so the bend is about
        // 52. The clamp keeps acos defined when the goal is out of reach: the ratio stops at -1
        // and the limb goes straight.
        const float t0 = std::acos(glm::clamp((lab * lab + lbc * lbc - lac * lac) / (2.0f * lab * lbc), -1.0f, 1.0f));
        const float t1 = std::acos(glm::clamp((lab * lab + lbc * lbc - lag * lag) / (2.0f * lab * lbc), -1.0f, 1.0f));
        // Needs a limb that is not straight, since parallel segments have a zero cross product.
        // The fixed start pose is bent and gives (0, 0, 1).
        const glm::vec3 n = glm::normalize(glm::cross(pb - pa, pc - pb));
        const glm::quat bend = glm::angleAxis(t0 - t1, n);
        pc = pb + bend * (pc - pb);
        const glm::vec3 u = pc - pa, v = goal - pa;
        // Builds the shortest rotation from u to v without trigonometry: w is |u||v| + dot and the
        // vector part is the cross product. For perpendicular unit vectors that is w = 1 beside a
        // unit axis, which normalizes to 0.707 and so to 90 degrees.
        const glm::quat arc = glm::normalize(glm::quat(std::sqrt(glm::dot(u, u) * glm::dot(v, v)) + glm::dot(u, v), glm::cross(u, v)));
        pc = pa + arc * (pc - pa);
        benchmark::DoNotOptimize(pc);
    }
}
BENCHMARK(BM_ClosedForm2Bone);
}  // namespace
