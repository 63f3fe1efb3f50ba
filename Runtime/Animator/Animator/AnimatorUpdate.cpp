// The batched update of every Animator of a director stage: the forward pass
// (state machines, the graph's evaluation, events, behaviours, the move
// callbacks) and the IK and write pass (retargeting, the layered IK
// callbacks, the write into the hierarchy, recording). Main-thread steps,
// which touch objects and scripts, alternate with batches of jobs over the
// Animators, each batch waited for before the next step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorMath.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"

using namespace animatormath;

// The four job steps reach the Animator's private steps through here.
struct AnimatorSteps
{
    // A batch hands each Animator over as a plain void pointer, so these casts hold only for lists
    // of Animator pointers, which is what JobRecords::Range stores. Each wrapper has the JobFunc
    // signature.
    static void FK(void* animator) { static_cast<Animator*>(animator)->FKStep(); }
    static void Retarget(void* animator) { static_cast<Animator*>(animator)->RetargetStep(); }
    static void IKAndEnd(void* animator) { static_cast<Animator*>(animator)->AvatarIKAndEndStep(); }
    static void Write(void* animator) { static_cast<Animator*>(animator)->AvatarWriteStep(); }
};

namespace
{
// The job records of one update's batches. An Animator's step is a few
// microseconds or less (a generic one well under one), about what the job
// queue takes to hand out and finish one job: one job per Animator made the
// batch slower with workers than without. Each job takes a range of the
// batch instead: as many ranges as the block ranges allow, so that a worker
// that wakes late, or a range of heavier Animators, leaves the others little
// to wait for at the end, while a few heavy (human) Animators still get one
// job each. Without workers the batch is one range run in place. The records
// are on the stack.
class JobRecords
{
public:
    JobRecords() = default;
    JobRecords(const JobRecords&) = delete;
    JobRecords& operator=(const JobRecords&) = delete;

    // The step for every Animator of the list that is still initialized,
    // spread over the workers; returns once all of them have run.
    void Run(JobFunc step, const dynamic_array<Animator*>& animators)
    {
        // The list is built anew on each Run, since scripts called between two batches may have
        // torn down an Animator that took part in the last one. The steps use the data sets
        // without checking them, so this filter is their precondition.
        m_Initialized.clear();
        if (m_Initialized.capacity() < animators.size())
            m_Initialized.reserve(animators.size());
        for (Animator* animator : animators)
            if (animator->IsInitialized())
                m_Initialized.push_back(animator);
        const int count = static_cast<int>(m_Initialized.size());
        // With nothing to run, no ranges are made and no fence is scheduled.
        if (count == 0)
            return;
        BlockRange ranges[kMaximumBlockRangeCount];
        // At most kMaximumBlockRangeCount ranges are asked for, which is also the size of m_Ranges
        // and m_Jobs, so the loop below stays inside both arrays.
        const int jobCount = ConfigureBlockRanges(ranges, count, GetJobQueueThreadCount() > 0 ? kMaximumBlockRangeCount : 1);
        for (int i = 0; i < jobCount; ++i)
        {
            // A range points straight into m_Initialized and a job points at its range. Neither
            // may change or move until the fence is complete.
            m_Ranges[i] = Range{step, m_Initialized.data() + ranges[i].startIndex, ranges[i].rangeSize};
            m_Jobs[i] = Job{&RunRange, &m_Ranges[i]};
        }
        JobFence fence = {};
        ScheduleDifferentJobsConcurrent(fence, m_Jobs, jobCount, kHighJobPriority);
        // The wait is what makes one JobRecords reusable: the next Run overwrites the same list,
        // ranges and jobs, and the caller's main-thread step reads what these jobs wrote.
        if (fence.HoldsWork())
            CompleteFenceInternal(fence);
    }

private:
    // A slice of m_Initialized with the step to run over it. It owns nothing.
    struct Range
    {
        JobFunc step;
        Animator* const* animators;
        uint32_t count;
    };
    // Runs one slice in list order. Slices run at the same time as each other, so a step may write
    // only to its own Animator's data.
    static void RunRange(void* userData)
    {
        const Range& range = *static_cast<const Range*>(userData);
        for (uint32_t i = 0; i < range.count; ++i)
            range.step(range.animators[i]);
    }

    dynamic_array<Animator*> m_Initialized{kMemTempAlloc};
    Range m_Ranges[kMaximumBlockRangeCount];
    Job m_Jobs[kMaximumBlockRangeCount];
};

// Scripts called from the pipeline's own iteration may not destroy objects
// at once: the batch still points at them. What they destroy goes later.
class DeferredDestruction
{
public:
    // The former setting is kept and put back, not simply switched off. If a script inside this
    // scope starts another update, the inner scope's end restores true and the outer batch stays
    // protected.
    DeferredDestruction() : m_Previous(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~DeferredDestruction() { SetDisableImmediateDestruction(m_Previous); }

private:
    bool m_Previous;
};

// The step shared by a whole batch, taken from the first job's controller alone, so the jobs of
// one call are expected to share a frame. An empty batch or a null controller gives 0. With m_Time
// 10.02 and m_LastTime 10.00 the result is 0.02.
float BatchDelta(const dynamic_array<DirectorJob>& jobs)
{
    if (jobs.empty() || jobs[0].m_PlayableController == nullptr)
        return 0.0f;
    const FrameData& frame = jobs[0].m_PlayableController->GetFrameData();
    return static_cast<float>(frame.m_Time - frame.m_LastTime);
}
}  // namespace

// ---------------------------------------------------------------------------
// Stages

void Animator::GetStages(dynamic_array<StageDesc>& stages)
{
    // Each mode registers the forward pass first and the IK pass second, as the IK pass works on
    // the values, poses and controller list that the forward pass left in the Animator.
    switch (m_UpdateMode)
    {
        case kUpdateNormal:
        case kUpdateUnscaled:
            stages.push_back({&Animator::BatchedFKPass, kDirectorStageAnimationBegin});
            stages.push_back({&Animator::BatchedIKPass, kDirectorStageAnimationEnd});
            break;
        // The physics step falls between the two passes here: root motion and the move callbacks
        // come before it, IK and the write into the hierarchy after it.
        case kUpdateFixed:
            stages.push_back({&Animator::BatchedFKPass, kDirectorStageFixedUpdate});
            stages.push_back({&Animator::BatchedIKPass, kDirectorStageFixedUpdatePostPhysics});
            break;
        default:
            stages.push_back({&Animator::BatchedFKPass, kDirectorStageFixedUpdate});
            stages.push_back({&Animator::BatchedIKPass, kDirectorStageFixedUpdate});
            break;
    }
}

// Must be called again whenever m_UpdateMode changes, as SetUpdateMode does. Without a playable
// controller there is nothing to tell.
void Animator::SetPrepareStage()
{
    if (m_PlayableController != nullptr)
        m_PlayableController->SetPrepareStage(m_UpdateMode == kUpdateFixed ? kDirectorStageFixedUpdate : kDirectorStageUpdate);
}

void Animator::SetUpdateMode(int mode)
{
    if (mode == m_UpdateMode)
        return;
    // The mode is stored first because SetPrepareStage reads the member.
    m_UpdateMode = mode;
    SetPrepareStage();
}

// Only the unscaled mode leaves game time; the fixed mode counts as game time too.
DirectorUpdateMode Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == kUpdateUnscaled ? kDirectorUpdateModeUnscaledGameTime : kDirectorUpdateModeGameTime;
}

void Animator::BatchedFKPass(const dynamic_array<DirectorJob>& jobs)
{
    // With force off, disabled Animators are skipped, and outside playback the graph is not
    // updated from here, only evaluated.
    UpdateAvatars(jobs, true, false, false);
}

void Animator::BatchedIKPass(const dynamic_array<DirectorJob>& jobs)
{
    UpdateAvatars(jobs, false, true, false);
}

// Steps this one Animator outside the director's stages. It makes a batch of one with its own
// controller and runs both passes with force on, so that a disabled Animator is updated too and
// its graph is advanced here.
void Animator::UpdateWithDelta(float deltaTime)
{
    if (!IsInitialized())
        CreateObject();
    if (kinetra::animation::ControllerInput* input = GetControllerInput())
        input->m_Speed = m_Speed;
    PlayableController controller;
    // BatchDelta reads the step back from this controller's frame data, so the tick has to come
    // before UpdateAvatars. The controller lives on the stack, and the job pointing at it is gone
    // by the time this call returns.
    controller.Tick(deltaTime);
    dynamic_array<DirectorJob> jobs(kMemTempAlloc);
    // The bound playable is read after CreateObject has had its chance to run, so that SetPlayable
    // in the forward pass is handed the current one.
    jobs.push_back({&controller, this, -1, m_BoundPlayable, 0});
    UpdateAvatars(jobs, true, true, true);
}

// ---------------------------------------------------------------------------
// The pipeline

void Animator::UpdateAvatars(const dynamic_array<DirectorJob>& jobs, bool forward, bool ik, bool force)
{
    // Both deltas are read once, before any script runs, so every Animator of the call is stepped
    // from the same figures.
    const float batchDelta = BatchDelta(jobs);
    TimeManager* time = GetTimeManagerPtr();
    const float realtimeDelta = time != nullptr ? static_cast<float>(time->GetRealtimeDeltaTime()) : 0.0f;
    const bool playing = IsWorldPlaying();
    // Real time replaces the batch's step only for unscaled Animators while the world is playing.
    // Outside play they follow the batch like the others.
    const auto deltaOf = [&](const Animator& animator) {
        return animator.m_UpdateMode == kUpdateUnscaled && playing ? realtimeDelta : batchDelta;
    };
    // One set of records serves all the batches below, which works because each Run has finished
    // before the next one starts.
    JobRecords records;

    if (forward)
    {
        // F1: bind, build, take the speed, and choose who runs.
        dynamic_array<Animator*> batch(kMemTempAlloc);
        batch.reserve(jobs.size());
        for (const DirectorJob& job : jobs)
        {
            Animator* animator = static_cast<Animator*>(job.m_Player);
            // The playable is set before the enabled check, so a disabled Animator still learns
            // which one it is bound to.
            animator->SetPlayable(job.m_Playable);
            if (!animator->GetEnabled() && !force)
                continue;
            // CreateObject may leave the Animator uninitialized, which is why the state is asked
            // for again before it joins the batch.
            if (!animator->IsInitialized())
                animator->CreateObject();
            if (animator->m_Controller.GetInstanceID() != 0)
                if (kinetra::animation::ControllerInput* input = animator->GetControllerInput())
                    input->m_Speed = animator->m_Speed;
            // The order of the tests matters: m_AvatarMemory may be read only once the Animator is
            // known to be initialized. Under kCullingAll an invisible Animator is left out, except
            // while its m_FirstEval is still set, so that it gets evaluated before culling takes
            // hold.
            if (animator->IsInitialized() &&
                (animator->m_CullingMode != kCullingAll || animator->m_AvatarDataSet.m_AvatarMemory->m_FirstEval != 0 || animator->m_Visible))
                batch.push_back(animator);
        }

        // F2: the step of each, playback, and the state machines when this
        // update drives them itself.
        for (Animator* animator : batch)
        {
            // Asked again for each Animator, since the work done for earlier ones in this loop can
            // reach objects and change their state.
            if (!animator->IsInitialized())
                continue;
            const float delta = deltaOf(*animator);
            kinetra::animation::AvatarInput& input = *animator->m_AvatarDataSet.m_AvatarInput;
            // A negative speed while recording turns into playback from the recorder. With a delta
            // of 0.02, a speed of -1 and the cursor at 3.00, the time asked for is 2.98.
            const bool autoPlayback = animator->m_RecorderMode == kRecorderRecord && animator->m_Speed < 0.0f;
            if (autoPlayback)
                animator->SetPlaybackTimeInternal(delta * animator->m_Speed + animator->m_Recorder.CursorTime());
            else
                input.m_DeltaTime = delta * animator->m_Speed;
            const bool playback = animator->m_RecorderMode == kRecorderPlayback || autoPlayback;
            if (playback)
            {
                // In playback the step comes from the last change of playback time and replaces
                // delta times speed. It is used up here: unless the time is set again, the next
                // update steps by 0 instead of repeating it.
                input.m_DeltaTime = animator->m_PlaybackDeltaTime;
                animator->m_PlaybackDeltaTime = 0.0f;
            }
            if (!animator->IsInitialized())
                continue;
            input.m_LinearVelocityBlending = animator->m_LinearVelocityBlending;
            // Work still behind the pose fence may be reading the pose, so it is finished before
            // the pose is marked stale and rewritten by the jobs.
            animator->CompletePoseFence();
            // While this is 0, GetGlobalSpaceSkeletonPoseBuilt does not hand out the output's pose
            // but builds one from the defaults.
            animator->m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = 0;
            // An ordinary stage update does not advance the graph here. A forced update or
            // playback has its own step, so the graph must be advanced by exactly that step before
            // the jobs evaluate it.
            if ((force || playback) && animator->m_ControllerPlayable != nullptr)
            {
                animator->m_ControllerPlayable->UpdateGraph(input.m_DeltaTime);
                // The allocation belongs on the main thread and before the FK batch, whose jobs
                // evaluate the same playables with m_EvaluationConstant.
                if (animator->IsInitialized())
                    animator->m_ControllerPlayable->AnimationPlayableAllocateRecursive(animator->m_EvaluationConstant);
            }
        }

        // F3: the evaluation, one job per Animator.
        records.Run(&AnimatorSteps::FK, batch);

        // F4: events, then the state behaviours' enter, exit and update.
        {
            DeferredDestruction deferred;
            for (Animator* animator : batch)
            {
                if (!animator->IsInitialized())
                    continue;
                // Events go first. One of them may tear the Animator down, hence the second check
                // before the behaviours are fired.
                animator->FireAnimationEvents();
                if (animator->IsInitialized())
                    animator->FireBehaviours(kinetra::statemachine::kOnStateEnter | kinetra::statemachine::kOnStateExit |
                                             kinetra::statemachine::kOnStateUpdate);
            }
        }

        // F5: the move step.
        {
            DeferredDestruction deferred;
            for (Animator* animator : batch)
            {
                if (!animator->IsInitialized())
                    continue;
                animator->ApplyOnAnimatorMove();
                for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                    playable->ClearFirstEvaluationFlag();
            }
        }
    }

    // A forward-only call ends here. What it leaves for the later IK pass is held in the Animators
    // themselves, not in the local batch.
    if (!ik)
        return;

    // I1: who is written, who is human, and the deepest layer.
    // Room for the whole batch at once: grown one Animator at a time, a
    // batch of thousands reallocated a dozen times per pass.
    dynamic_array<Animator*> written(kMemTempAlloc);
    // Human Animators are put in both lists: this one drives the retarget and IK batches, while
    // the written list also serves the main-thread step at the end.
    dynamic_array<Animator*> human(kMemTempAlloc);
    written.reserve(jobs.size());
    int layers = 0;
    for (const DirectorJob& job : jobs)
    {
        Animator* animator = static_cast<Animator*>(job.m_Player);
        // The selection is made afresh, not taken from the forward pass, because the two passes
        // may run in different stages with scripts and physics in between.
        if (!animator->GetEnabled() && !force)
            continue;
        if (!animator->IsInitialized())
            animator->CreateObject();
        if (kinetra::animation::ControllerInput* input = animator->GetControllerInput())
            input->m_Speed = animator->m_Speed;
        // Visibility counts here whatever the culling mode. An invisible Animator that is not
        // under kCullingAll has its state machines, events and root motion run in the forward
        // pass, but nothing is written for it here.
        if (!animator->IsInitialized() || !animator->m_Visible)
            continue;
        written.push_back(animator);
        // FKStep fills this list, so it can be empty when no forward evaluation has run for the
        // Animator. It is then gathered from the bound playable.
        if (animator->m_ControllerPlayables.empty() && animator->m_BoundPlayable != nullptr)
            animator->m_BoundPlayable->CollectAnimatorControllerPlayables(animator->m_ControllerPlayables);
        // The deepest layer count of the whole batch sets the number of rounds in I3. With
        // controllers of 2 and 4 layers there are 4 rounds, and the shallower one is passed over
        // in the last two.
        for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
            layers = std::max(layers, playable->GetLayerCount());
        kinetra::animation::AvatarWorkspace& workspace = *animator->m_AvatarDataSet.m_AvatarWorkspace;
        if (animator->m_AvatarDataSet.m_AvatarConstant->IsHuman())
        {
            human.push_back(animator);
            // IK hints are set only in the base pass; the layer rounds below turn this off before
            // they solve.
            workspace.m_SetIKHints = true;
            workspace.m_IKAndEndPending = true;
        }
        // Raised for everyone, human or not. The write in I2 lowers it for the human Animators, so
        // the write over the whole list in I4 does work only for the others.
        workspace.m_WritePending = true;
    }

    // I2: retarget, the base pass's IK and end, and its write.
    if (!human.empty())
    {
        // The three batches depend on each other in this order: IK works on the retargeted pose,
        // and the write takes the finished one. Writing before the layer rounds lets the IK
        // callbacks see the base pass's pose on Animators that have a Transform hierarchy.
        records.Run(&AnimatorSteps::Retarget, human);
        records.Run(&AnimatorSteps::IKAndEnd, human);
        records.Run(&AnimatorSteps::Write, human);
    }

    // I3: per layer with its IK pass on, the callbacks, then the solve.
    for (int layer = 0; layer < layers && !human.empty(); ++layer)
    {
        {
            DeferredDestruction deferred;
            for (Animator* animator : human)
            {
                if (!animator->IsInitialized())
                    continue;
                // A callback of an earlier round may have emptied the list, so it is gathered
                // again if needed.
                if (animator->m_ControllerPlayables.empty() && animator->m_BoundPlayable != nullptr)
                    animator->m_BoundPlayable->CollectAnimatorControllerPlayables(animator->m_ControllerPlayables);
                // One playable with the IK pass on for this layer is enough, and the callback is
                // then made once for the Animator, however many playables have it on.
                bool hasIK = false;
                for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                {
                    // This leaves only the loop over the playables; the check after the callback
                    // is the one that skips the Animator.
                    if (!animator->IsInitialized())
                        break;
                    if (!playable->IsInitialized() || layer >= playable->GetLayerCount())
                        continue;
                    const kinetra::animation::LayerConstant* constant = playable->GetLayerConstant(layer);
                    hasIK = hasIK || (constant != nullptr && constant->m_IKPass);
                }
                if (hasIK)
                    animator->ApplyOnAnimatorIK(layer);
                // The callback runs scripts that may tear the Animator down, and the workspace
                // belongs to its data sets, so it must not be touched before this check.
                if (!animator->IsInitialized())
                    continue;
                kinetra::animation::AvatarWorkspace& workspace = *animator->m_AvatarDataSet.m_AvatarWorkspace;
                workspace.m_SetIKHints = false;
                // Set in every round, to false as well as true, because AvatarIKAndEndStep does
                // not lower it. Left standing, it would solve a layer without an IK pass once
                // more. With hasIK false both batches return at once for this Animator.
                workspace.m_IKAndEndPending = hasIK;
                workspace.m_WritePending = hasIK;
            }
        }
        records.Run(&AnimatorSteps::IKAndEnd, human);
        records.Run(&AnimatorSteps::Write, human);
    }

    // I4: the write of everyone left (the generic Animators).
    records.Run(&AnimatorSteps::Write, written);

    // I5: values, Transforms and the recording on the main thread.
    DeferredDestruction deferred;
    for (Animator* animator : written)
    {
        // Scripts may have deactivated the object since the lists were made. It then gets no
        // values and no recorded frame.
        Vezod::GameObject* object = animator->GetGameObjectPtr();
        if (object == nullptr || !object->IsActive())
            continue;
        animator->WriteMainThread(deltaOf(*animator), true);
        // A batch with a step of 0 leaves m_FirstEval set, so such an update does not count as the
        // first one. Validity is asked again because writing the values can reach the Animator
        // itself.
        if (animator->m_AvatarDataSet.m_IsValid && batchDelta != 0.0f)
            animator->m_AvatarDataSet.m_AvatarMemory->m_FirstEval = 0;
    }
}

// The part of the write that jobs may not do: float and object reference properties, the
// main-thread half of the Transform write, then the recording, which comes last so that the frame
// is taken after all else is applied.
void Animator::WriteMainThread(float deltaTime, bool recordFrame)
{
    if (!m_AvatarDataSet.m_IsValid || m_BindingsDataSet.m_GenericBindings == nullptr)
        return;
    const VezodEngine::Animation::AnimatorGenericBindingConstant& generic = *m_BindingsDataSet.m_GenericBindings;
    kinetra::animation::AvatarOutput& output = *m_AvatarDataSet.m_AvatarOutput;
    if (output.m_Values != nullptr)
    {
        VezodEngine::Animation::SetGenericFloatPropertyValues(generic, *output.m_Values);
        // Setting a property on another object can have side effects that tear this Animator down,
        // so its state is checked between the steps.
        if (IsInitialized())
            VezodEngine::Animation::SetGenericPPtrPropertyValues(generic, *output.m_Values);
    }
    if (!IsInitialized())
        return;
    Transform* transform = GetTransformPtr();
    VezodEngine::Animation::AvatarBindingConstant* avatarBinding = m_AvatarDataSet.m_AvatarBindingConstant;
    // With a hierarchy, the jobs have already set the Transform values and only their main-thread
    // application is left. Without one, the global pose is copied to the Transforms that the
    // flattened skeleton still exposes.
    if (m_HasTransformHierarchy)
    {
        if (transform != nullptr && avatarBinding != nullptr)
            VezodEngine::Animation::SetTransformPropertyApplyMainThread(*transform, generic, *avatarBinding);
    }
    else
    {
        // The pose is either the output's own, with this pointer left null, or a temporary one
        // that the pointer owns. The free below accepts null, so it can run in both cases.
        kinetra::skeleton::SkeletonPose* allocated = nullptr;
        const kinetra::skeleton::SkeletonPose* pose = GetGlobalSpaceSkeletonPoseBuilt(allocated);
        if (pose != nullptr && m_AvatarDataSet.m_AvatarConstant != nullptr && avatarBinding != nullptr)
            VezodEngine::Animation::SetFlattenedSkeletonTransformsMainThread(*avatarBinding, generic, *pose);
        FreeGlobalSpaceSkeletonPose(allocated);
    }
    // Negative speeds are left out because the forward pass treats them as playback of the
    // recording. The recorded step is scaled as the input was: 0.02 at speed 2 is stored as 0.04.
    if (recordFrame && m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr && m_RecorderMode == kRecorderRecord &&
        m_Speed >= 0.0f)
        m_Recorder.RecordFrame(deltaTime * m_Speed, m_AvatarDataSet.m_AvatarMemory, m_ControllerPlayable->GetControllerMemory());
}

// ---------------------------------------------------------------------------
// Job steps

void Animator::FKStep()
{
    // Runs on a worker, so it only gathers events and controllers for the main thread and calls no
    // script. The order is fixed: the graph fills the values and motion, the avatar evaluations
    // read them, and RootMotionStep comes after both.
    ResetRootMotion();
    AvatarDataSet& set = m_AvatarDataSet;
    kinetra::animation::AvatarInput& input = *set.m_AvatarInput;
    kinetra::animation::AvatarOutput& output = *set.m_AvatarOutput;
    const kinetra::animation::ControllerWorkspace* workspace = GetControllerWorkspace();
    input.m_IKOnFeet = workspace != nullptr && workspace->m_IKOnFeet;

    AnimationPlayableEvaluationInput evaluationInput;
    evaluationInput.avatarInput = &input;
    kinetra::animation::AnimationNodeState state;
    // The node state points at the output's own buffers, so the graph writes its result in place
    // and nothing is copied afterwards.
    state.m_Values = output.m_Values;
    state.m_ValuesMask = output.m_ValuesMask;
    state.m_Motion = output.m_Motion;
    state.m_HumanPose = output.m_HumanPose;
    // Null tells the graph to keep no separate base pose. RetargetStep tests the same flag for its
    // noBasePose, and the two must agree, or it would retarget from a base pose that was not
    // filled.
    state.m_BaseHumanPose = input.m_LayersAffectMassCenter ? nullptr : output.m_BaseHumanPose;
    AnimationPlayableEvaluationOutput evaluationOutput;
    evaluationOutput.nodeState = &state;
    // The bound playable is the controller's unless a graph bound its own.
    AnimationPlayable* playable = m_BoundPlayable != nullptr ? m_BoundPlayable : m_ControllerPlayable;
    // Without a playable or value buffers the graph is skipped, but the avatar steps below still
    // run on what the output holds.
    if (playable != nullptr && state.m_Values != nullptr && state.m_ValuesMask != nullptr)
    {
        playable->PreProcessAnimation(m_EvaluationConstant, nullptr);
        AnimationPlayableEvaluateBegin(m_EvaluationConstant, evaluationInput, evaluationOutput);
        playable->ProcessAnimation(m_EvaluationConstant, evaluationInput, evaluationOutput);
        AnimationPlayableEvaluateEnd(m_EvaluationConstant, evaluationInput, evaluationOutput);
    }
    const kinetra::animation::ControllerBindingConstant* binding = m_BindingsDataSet.m_GenericBindings->controllerBindingConstant;
    kinetra::animation::EvaluateAvatarAdditionalValues(binding, &input, set.m_AvatarMemory, GetControllerMemory(), set.m_AvatarWorkspace, &output);
    kinetra::animation::EvaluateAvatarDX(binding, &input, set.m_AvatarMemory, set.m_AvatarWorkspace, &output);
    RootMotionStep();

    // Until some clip has held an event, no graph can give one.
    if (m_FireEvents && m_BoundPlayable != nullptr && AnimationClip::EventsMayExist())
        m_BoundPlayable->PrepareAnimationEvents(1.0f, m_AnimationEvents);
    // Emptied on each evaluation, so that playables which have left the graph do not linger for
    // the behaviours and the IK pass.
    m_ControllerPlayables.clear();
    // The Animator's own controller holds no other controller below it: the
    // walk of its graph would find itself alone.
    if (m_BoundPlayable != nullptr && m_BoundPlayable == m_ControllerPlayable)
        m_ControllerPlayables.push_back(m_ControllerPlayable);
    else if (m_BoundPlayable != nullptr)
        m_BoundPlayable->CollectAnimatorControllerPlayables(m_ControllerPlayables);
}

void Animator::RetargetStep()
{
    AvatarDataSet& set = m_AvatarDataSet;
    const kinetra::animation::ControllerConstant* controller = GetControllerConstant();
    // A separate base pose is of use only when further layers lie over the first. A controller
    // with one layer, no controller at all, or layers that may move the mass centre all do without
    // it.
    const bool noBasePose = set.m_AvatarInput->m_LayersAffectMassCenter || m_ControllerPlayable == nullptr || controller == nullptr ||
                            controller->m_LayerCount == 1;
    kinetra::animation::EvaluateAvatarRetarget(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace,
                                               noBasePose);
}

// Run once for the base pass and once for each layer round. The main thread sets both flags
// between the batches, and an Animator whose flag is down costs only this call.
void Animator::AvatarIKAndEndStep()
{
    AvatarDataSet& set = m_AvatarDataSet;
    kinetra::animation::AvatarWorkspace& workspace = *set.m_AvatarWorkspace;
    if (!workspace.m_IKAndEndPending)
        return;
    kinetra::animation::EvaluateAvatarIK(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, &workspace,
                                         workspace.m_SetIKHints);
    kinetra::animation::EvaluateAvatarEnd(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, &workspace);
}

void Animator::AvatarWriteStep()
{
    AvatarDataSet& set = m_AvatarDataSet;
    kinetra::animation::AvatarWorkspace& workspace = *set.m_AvatarWorkspace;
    if (!workspace.m_WritePending)
        return;
    // Lowered as soon as it is taken, so each raise gives exactly one write even though the same
    // Animator is passed to several write batches.
    workspace.m_WritePending = false;
    kinetra::animation::AvatarOutput& output = *set.m_AvatarOutput;
    const VezodEngine::Animation::AnimatorGenericBindingConstant& generic = *m_BindingsDataSet.m_GenericBindings;
    const kinetra::animation::AvatarConstant* constant = set.m_AvatarConstant;
    if (m_HasTransformHierarchy)
    {
        // The human skeleton is written first and the generic values after it, so a Transform that
        // both of them bind ends up with the generic value.
        if (constant->IsHuman() && output.m_SkeletonPose != nullptr && set.m_AvatarBindingConstant != nullptr)
            VezodEngine::Animation::SetHumanTransformPropertyValues(*set.m_AvatarBindingConstant, *output.m_SkeletonPose, true);
        if (output.m_Values != nullptr)
            VezodEngine::Animation::SetGenericTransformPropertyValues(generic, *output.m_Values, GetTransformPtr());
        return;
    }
    // Without a hierarchy no Transform is touched here: the job only prepares the skeleton pose
    // that WriteMainThread and the skinning ask for. An empty skeleton has none to prepare.
    const kinetra::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    if (skeleton != nullptr && skeleton->m_Count > 0)
        kinetra::animation::EvaluateAvatarSkeletonPoseOutput(constant, generic.controllerBindingConstant, &output, set.m_AvatarMemory);
}

// ---------------------------------------------------------------------------
// Events and behaviours

void Animator::FireAnimationEvents()
{
    if (m_FireEvents && m_BoundPlayable != nullptr)
    {
        // The size and the Animator's state are read again on each turn, as an event's script may
        // change the list or tear the Animator down.
        for (size_t i = 0; i < m_AnimationEvents.size() && IsInitialized(); ++i)
        {
            // Copied out of the list, because the script called below may empty or regrow it while
            // references to the info are still in use.
            AnimationClipEventInfo info = m_AnimationEvents[i];
            if (info.clip == nullptr)
                continue;
            // The sign bit, not a comparison with 0, gives the direction, so a speed of -0.0 also
            // counts as backwards.
            info.clip->FireAnimationEvents(info.lastTime, info.time, *this, &info.stateInfo, &info.clipInfo, std::signbit(info.speed));
        }
    }
    // Emptied even when firing is off, so that events gathered earlier do not go off in a later
    // update.
    m_AnimationEvents.clear();
}

// Sends the wanted messages to the state behaviours of every controller, machine by machine, and
// returns true if some behaviour handled one. Each call may run a script, so the Animator's state
// is checked before every further step.
bool Animator::FireBehaviours(int messages)
{
    if (m_BoundPlayable == nullptr)
        return false;
    // Most controllers have no behaviours: nothing to copy or walk then.
    if (std::none_of(m_ControllerPlayables.begin(), m_ControllerPlayables.end(),
                     [](const AnimatorControllerPlayable* playable) { return playable->HasStateMachineBehaviour(); }))
        return false;
    bool handled = false;
    // A behaviour may take the controller away: the list is walked as it
    // was when the step began, and each playable is asked again each time.
    dynamic_array<AnimatorControllerPlayable*> playables(kMemTempAlloc);
    playables.assign(m_ControllerPlayables.begin(), m_ControllerPlayables.end());
    for (AnimatorControllerPlayable* playable : playables)
    {
        if (!IsInitialized())
            break;
        const kinetra::animation::ControllerConstant* constant = playable->GetControllerConstant();
        const kinetra::animation::ControllerMemory* memory = playable->GetControllerMemory();
        const kinetra::animation::ControllerWorkspace* workspace = playable->GetControllerWorkspace();
        if (constant == nullptr || memory == nullptr || workspace == nullptr || !playable->HasStateMachineBehaviour() || memory->m_FirstEval == 0)
            continue;
        // The constant and the workspace each have their own machine count, and the loop stops at
        // the smaller one.
        for (uint32_t machine = 0; machine < constant->m_StateMachineCount && machine < workspace->m_MachineCount && IsInitialized(); ++machine)
        {
            const kinetra::statemachine::StateMachineOutput* output = workspace->m_MachineOutputs[machine];
            const kinetra::statemachine::StateMachineMemory* machineMemory =
                machine < memory->m_StateMachineCount ? memory->m_StateMachineMemory.Get()[machine].Get() : nullptr;
            if (output == nullptr || machineMemory == nullptr)
                continue;
            const int a = output->m_CurrentStateMessage;
            const int b = output->m_NextStateMessage;
            // An exit message moves both roles back by one state. With exit state 3 and current
            // state 5, the first message goes to 3 and the second to 5. With no exit, the first
            // goes to the current state and the second to the next one.
            const bool exiting = (a & kinetra::statemachine::kOnStateExit) != 0;
            const uint32_t first = exiting ? machineMemory->m_ExitStateIndex : machineMemory->m_CurrentStateIndex;
            const uint32_t second = exiting ? machineMemory->m_CurrentStateIndex : machineMemory->m_NextStateIndex;
            // Several layers may share one state machine, so each layer that names this machine
            // gets the messages with its own layer index.
            for (uint32_t layer = 0; layer < constant->m_LayerCount && IsInitialized(); ++layer)
            {
                const kinetra::animation::LayerConstant* layerConstant = constant->m_LayerArray.Get()[layer].Get();
                if (layerConstant == nullptr || layerConstant->m_StateMachineIndex != machine)
                    continue;
                AnimatorStateInfo info;
                // Only the requested bits are passed on. The call stands to the left of handled,
                // so that an earlier true does not cut it short and leave a behaviour without its
                // message.
                if ((a & messages) != 0 && playable->GetAnimatorStateInfoFromStateIndex(static_cast<int>(layer), static_cast<int>(first), info))
                    handled = playable->FireStateBehaviour(info, static_cast<int>(layer), a & messages) || handled;
                if (IsInitialized() && (b & messages) != 0 &&
                    playable->GetAnimatorStateInfoFromStateIndex(static_cast<int>(layer), static_cast<int>(second), info))
                    handled = playable->FireStateBehaviour(info, static_cast<int>(layer), b & messages) || handled;
            }
        }
    }
    return handled;
}

// ---------------------------------------------------------------------------
// Poses for the skinning of an optimised hierarchy

const kinetra::skeleton::SkeletonPose* Animator::GetGlobalSpaceSkeletonPoseBuilt(kinetra::skeleton::SkeletonPose*& allocated)
{
    // The caller must hand this pointer to FreeGlobalSpaceSkeletonPose when done. It stays null
    // when the result is the output's own pose, which must not be freed.
    allocated = nullptr;
    // Asked before anything built the data sets (skinning binds on the main
    // thread first, so jobs always find them built).
    if (!m_AvatarDataSet.m_IsValid && CurrentThread::IsMainThread())
        CreateObject();
    if (!m_AvatarDataSet.m_IsValid || m_AvatarDataSet.m_AvatarOutput == nullptr || m_AvatarDataSet.m_AvatarOutput->m_SkeletonPose == nullptr)
        return nullptr;
    // The finished pose is shared as it is, and stays current only until the next forward pass
    // lowers this flag.
    if (m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady)
        return m_AvatarDataSet.m_AvatarOutput->m_SkeletonPose;
    const kinetra::animation::AvatarConstant* constant = m_AvatarDataSet.m_AvatarConstant;
    const kinetra::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    const kinetra::skeleton::SkeletonPose* defaults = constant->m_DefaultPose.Get();
    if (skeleton == nullptr || defaults == nullptr)
        return nullptr;
    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    allocated = kinetra::skeleton::CreateSkeletonPose(skeleton, temp);
    if (allocated == nullptr)
        return nullptr;
    // The defaults are relative to the parent, so they are copied and then made global in place;
    // the constant's own pose stays untouched.
    kinetra::skeleton::SkeletonPoseCopy(defaults, allocated);
    // The root entry is replaced before the global pass, so that the avatar's current placement
    // carries down to all the bones below it.
    if (allocated->m_Count > 0)
        allocated->m_X[0] = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    kinetra::skeleton::SkeletonPoseComputeGlobal(skeleton, allocated, allocated);
    return allocated;
}

// Uses the same kMemTempAlloc label as the allocation in GetGlobalSpaceSkeletonPoseBuilt; the two
// must stay matched.
void Animator::FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose* temporary)
{
    if (temporary == nullptr)
        return;
    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    kinetra::skeleton::DestroySkeletonPose(temporary, temp);
}

// Puts the bound properties back to their stored defaults: floats, object references, the human
// skeleton and the generic Transforms. It needs only the bindings for most of this; the human part
// is added when the avatar data is valid and has a default pose.
void Animator::WriteDefaultValuesNoDirty()
{
    const VezodEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindings;
    if (generic == nullptr || generic->controllerBindingConstant == nullptr || generic->controllerBindingConstant->m_DynamicValuesDefault == nullptr)
        return;
    const kinetra::ValueArray& defaults = *generic->controllerBindingConstant->m_DynamicValuesDefault;
    VezodEngine::Animation::SetGenericFloatPropertyValues(*generic, defaults);
    VezodEngine::Animation::SetGenericPPtrPropertyValues(*generic, defaults);
    const kinetra::animation::AvatarConstant* constant = m_AvatarDataSet.m_AvatarConstant;
    if (m_AvatarDataSet.m_IsValid && constant != nullptr && constant->IsHuman() && m_AvatarDataSet.m_AvatarBindingConstant != nullptr &&
        constant->m_DefaultPose.Get() != nullptr)
        VezodEngine::Animation::SetHumanTransformPropertyValues(*m_AvatarDataSet.m_AvatarBindingConstant, *constant->m_DefaultPose.Get(), false);
    // As in the write step, the generic Transforms follow the human skeleton and win where both
    // are bound. No root Transform is passed here.
    VezodEngine::Animation::SetGenericTransformPropertyValues(*generic, defaults, nullptr);
}
