// RetargetTo on the reference humanoid (24 bones, both hands, 55 nodes) as
// the avatar's retarget step calls it (a body pose, a second pose and the
// avatar's transform), beside the sum of its parts: the same public steps
// called one after another (the copies, the muscles onto the reference pose
// twice, the global pose, the mass centre and orientation, the hips), and
// each of the larger steps alone.
#include <benchmark/benchmark.h>

#include <random>

#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
using namespace kinetra;
using namespace kinetra::human;
using math::float4Make;

struct Scene
{
    memory::KinetraAllocator alloc{kMemAnimation};
    kinetratest::ReferenceHumanoid rig{alloc};
    skeleton::SkeletonPose* local;
    skeleton::SkeletonPose* global;
    HumanPose body, final, out;
    math::xform x;
    Scene()
    {
        local = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        global = skeleton::CreateSkeletonPose(rig.skeleton, alloc);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-0.6f, 0.6f);
        for (HumanPose* p : {&body, &final})
        {
            for (float& m : p->m_DoFArray)
                m = u(rng);
            for (float& m : p->m_LeftHandPose.m_DoFArray)
                m = u(rng);
            for (float& m : p->m_RightHandPose.m_DoFArray)
                m = u(rng);
            p->m_RootX.t = float4Make(0.1f, 1.0f, 0.2f, 0.0f);
        }
        x.t = float4Make(3.0f, 0.0f, -2.0f, 0.0f);
    }
};
Scene& Shared()
{
    static Scene scene;
    return scene;
}

void BM_RetargetTo(benchmark::State& state)
{
    Scene& s = Shared();
    for (auto _ : state)
    {
        const HumanPose second = s.final;
        RetargetTo(s.rig.human, &s.body, &second, s.x, &s.out, s.local, s.global);
        benchmark::DoNotOptimize(s.local->m_X[1].t.x);
    }
}
BENCHMARK(BM_RetargetTo);

// What RetargetTo does, through the public steps it is made of.
void BM_RetargetToParts(benchmark::State& state)
{
    Scene& s = Shared();
    const Human* h = s.rig.human;
    for (auto _ : state)
    {
        const HumanPose second = s.final;
        s.out = s.body;
        s.out.m_RootX = math::xformMul(s.x, s.body.m_RootX);
        for (int g = 0; g < kLastGoal; ++g)
            s.out.m_GoalArray[g].m_X = math::xformMul(s.x, second.m_GoalArray[g].m_X);
        skeleton::SkeletonPoseCopy(h->m_SkeletonPose.Get(), s.local);
        HumanPoseAdjustForMissingBones(h, &s.out);
        Human2SkeletonPose(h, &s.out, s.local);
        skeleton::SkeletonPoseComputeGlobal(h->m_Skeleton.Get(), s.local, s.global);
        const math::float4 com = HumanComputeMassCenter(h, s.global);
        const math::float4 ori = HumanComputeOrientation(h, s.global);
        const int32_t hips = h->m_HumanBoneIndex[kHips];
        math::xform root;
        root.t = com;
        root.q = ori;
        s.local->m_X[hips] = math::xformInvMul(root, s.global->m_X[hips]);
        for (int m = 0; m < kLastDoF; ++m)
            s.out.m_DoFArray[m] = second.m_DoFArray[m];
        HumanPoseAdjustForMissingBones(h, &s.out);
        Human2SkeletonPose(h, &s.out, s.local);
        s.local->m_X[0] = s.out.m_RootX;
        benchmark::DoNotOptimize(s.local->m_X[1].t.x);
    }
}
BENCHMARK(BM_RetargetToParts);

void BM_Human2SkeletonPose(benchmark::State& state)
{
    Scene& s = Shared();
    for (auto _ : state)
    {
        Human2SkeletonPose(s.rig.human, &s.body, s.local);
        benchmark::DoNotOptimize(s.local->m_X[1].q.x);
    }
}
BENCHMARK(BM_Human2SkeletonPose);

void BM_HumanGlobalPose(benchmark::State& state)
{
    Scene& s = Shared();
    for (auto _ : state)
    {
        skeleton::SkeletonPoseComputeGlobal(s.rig.skeleton, s.local, s.global);
        benchmark::DoNotOptimize(s.global->m_X[1].q.x);
    }
}
BENCHMARK(BM_HumanGlobalPose);

void BM_HumanBodyRoot(benchmark::State& state)
{
    Scene& s = Shared();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(HumanComputeMassCenter(s.rig.human, s.global));
        benchmark::DoNotOptimize(HumanComputeOrientation(s.rig.human, s.global));
    }
}
BENCHMARK(BM_HumanBodyRoot);
}  // namespace
