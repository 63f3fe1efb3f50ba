// The Animator's batched passes beside their anchor in the same run: 1,000
// generic Animators (a hip sliding, a spine turning and an arm moving under
// each) through the forward and the IK pass, with 0, 1 and several workers,
// against the same runtime steps called for each Animator in a plain loop on
// the main thread (the graph's evaluation between its frame edges, the
// additional values and the delta, the generic transform write, then the
// main-thread float and Transform writes). The overhead is the passes with no
// worker against the loop; the speed-up is the loop against the passes with
// workers. Also the main thread's time per Animator with workers, and the
// memory per Animator (its own count and the heap growth of adding them).
#include <benchmark/benchmark.h>


#include <algorithm>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Animator/Support/AnimatorScene.h"

namespace
{
using namespace animatortest;
using namespace VezodEngine::Animation;

constexpr int kAnimators = 1000;

struct Engine
{
    Engine() { EnsureAnimatorTestEngine(); }
};

struct Crowd : Engine
{
    AnimationScene scene;
    std::vector<Animator*> animators;
    dynamic_array<DirectorJob> forward{kMemTempAlloc};
    dynamic_array<DirectorJob> ik{kMemTempAlloc};
    size_t heapPerAnimator = 0;
    size_t ownPerAnimator = 0;

    Crowd()
    {
        AnimationClip& clip = MakeClip(scene, "Sway", {{0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0.38268343f}, {0, 0}, {1, 0.92387953f}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}},
                                       {},
                                       {TransformCurve("Hip", kBindTransformPosition), TransformCurve("Hip/Spine", kBindTransformRotation),
                                        TransformCurve("Hip/Spine/Arm", kBindTransformPosition)});
        RuntimeAnimatorController* controller = &MakeOneClipController(scene, clip);
        std::vector<Vezod::GameObject*> roots;
        for (int i = 0; i < kAnimators; ++i)
        {
            Vezod::GameObject& root = scene.MakeObject("Walker", nullptr, Vector3f(float(i % 40), float(i / 40), 0));
            Vezod::GameObject& hip = scene.MakeObject("Hip", &root, Vector3f(0, 1, 0));
            Vezod::GameObject& spine = scene.MakeObject("Spine", &hip, Vector3f(0, 0.5f, 0));
            scene.MakeObject("Arm", &spine, Vector3f(0.3f, 0.3f, 0));
            roots.push_back(&root);
        }
        const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
        for (Vezod::GameObject* root : roots)
            animators.push_back(&AddAnimator(*root, controller));
        scene.RunDirectorFrame();
        scene.RunDirectorFrame();
        heapPerAnimator = (GetMemoryManager().GetTotalAllocatedMemory() - before) / kAnimators;
        size_t own = 0;
        for (Animator* animator : animators)
            own += animator->GetRuntimeMemorySize();
        ownPerAnimator = own / kAnimators;
        // The batches the director hands the passes.
        DirectorManager& manager = GetDirectorManager();
        for (const ProcessFrameJobGroup& group : manager.GetProcessGroups(kDirectorStageAnimationBegin))
            if (group.m_Function == &Animator::BatchedFKPass)
                forward.assign(group.m_Jobs.begin(), group.m_Jobs.end());
        for (const ProcessFrameJobGroup& group : manager.GetProcessGroups(kDirectorStageAnimationEnd))
            if (group.m_Function == &Animator::BatchedIKPass)
                ik.assign(group.m_Jobs.begin(), group.m_Jobs.end());
    }
};

Crowd& TheCrowd()
{
    // Built once and kept to the end of the process: every benchmark reads
    // the same Animators.
    static Crowd* crowd = new Crowd();
    return *crowd;
}

class Workers
{
public:
    explicit Workers(int count) : m_Owned(count > 0 && !JobQueueCreated())
    {
        if (m_Owned)
            CreateJobQueue(count);
    }
    ~Workers()
    {
        if (m_Owned)
            DestroyJobQueue();
    }

private:
    bool m_Owned;
};

// Workers for every processor this process may run on beside the waiting
// thread (which runs jobs while it waits), at most 8: more workers than
// processors measure the scheduler, not the passes (on two processors this
// is the one-worker row, registered once).
int SeveralWorkers()
{
    return std::min(8, BenchmarkWorkerCount());
}

void BM_AnimatorPasses1000(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    if (crowd.forward.size() != size_t(kAnimators) || crowd.ik.size() != size_t(kAnimators))
    {
        state.SkipWithError("the director did not batch every Animator");
        return;
    }
    Workers workers(int(state.range(0)));
    for (auto _ : state)
    {
        Animator::BatchedFKPass(crowd.forward);
        Animator::BatchedIKPass(crowd.ik);
    }
    state.counters["us_per_animator"] =
        benchmark::Counter(double(kAnimators), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["own_bytes_per_animator"] = double(crowd.ownPerAnimator);
    state.counters["heap_bytes_per_animator"] = double(crowd.heapPerAnimator);
}
BENCHMARK(BM_AnimatorPasses1000)->Apply([](benchmark::internal::Benchmark* b) {
    for (int workers : CountsUpTo({0, 1, SeveralWorkers()}, SeveralWorkers()))
        b->Arg(workers);
})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same steps per Animator, on the main thread, without the batching,
// the job records, the callbacks' loops or the director's batches.
void BM_AnimatorPasses1000_Anchor_PlainLoop(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    for (auto _ : state)
    {
        for (Animator* animator : crowd.animators)
        {
            Animator::AvatarDataSet& set = const_cast<Animator::AvatarDataSet&>(animator->GetAvatarDataSet());
            const AnimatorGenericBindingConstant& generic = *animator->GetBindingsDataSet().m_GenericBindings;
            const AnimationPlayableEvaluationConstant& constant = animator->GetEvaluationConstant();
            kinetra::animation::AvatarOutput& output = *set.m_AvatarOutput;
            AnimationPlayableEvaluationInput input;
            input.avatarInput = set.m_AvatarInput;
            kinetra::animation::AnimationNodeState node;
            node.m_Values = output.m_Values;
            node.m_ValuesMask = output.m_ValuesMask;
            node.m_Motion = output.m_Motion;
            node.m_HumanPose = output.m_HumanPose;
            AnimationPlayableEvaluationOutput out;
            out.nodeState = &node;
            AnimationPlayable& playable = *animator->GetBoundPlayable();
            playable.PreProcessAnimation(constant, nullptr);
            AnimationPlayableEvaluateBegin(constant, input, out);
            playable.ProcessAnimation(constant, input, out);
            AnimationPlayableEvaluateEnd(constant, input, out);
            const kinetra::animation::ControllerBindingConstant* binding = generic.controllerBindingConstant;
            kinetra::animation::EvaluateAvatarAdditionalValues(binding, set.m_AvatarInput, set.m_AvatarMemory, animator->GetControllerMemory(),
                                                               set.m_AvatarWorkspace, &output);
            kinetra::animation::EvaluateAvatarDX(binding, set.m_AvatarInput, set.m_AvatarMemory, set.m_AvatarWorkspace, &output);
            Transform* transform = QueryTransform(animator->GetGameObject());
            SetGenericTransformPropertyValues(generic, *output.m_Values, transform);
            SetGenericFloatPropertyValues(generic, *output.m_Values);
            SetTransformPropertyApplyMainThread(*transform, generic, *set.m_AvatarBindingConstant);
        }
    }
    state.counters["us_per_animator"] =
        benchmark::Counter(double(kAnimators), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_AnimatorPasses1000_Anchor_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
