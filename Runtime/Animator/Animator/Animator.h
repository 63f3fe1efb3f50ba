// The Animator component (class 95): animates its game object's hierarchy
// from an Avatar and a controller. It is a director player: the director calls
// it in two frame stages with every Animator of the stage in one batch (the
// forward pass: state machines, clips, root motion, events, behaviours and
// the move callbacks; then the IK and write pass: retargeting, the layered IK
// callbacks, the write into the hierarchy and recording), and it evaluates
// them in jobs, one per Animator, strictly alternating with main-thread steps
// that touch objects and scripts.
//
// Its runtime objects live in three data sets, built when it is enabled or
// first needs them and dropped by ClearObject whenever the avatar, the
// controller, a clip or the bound playable changes:
// - the avatar data set: the avatar constant (the Avatar's, or an empty one
//   made here), the avatar's input, output, memory and workspace, and the
//   Transforms of its skeleton;
// - the bindings data set: the values of the controller's clips bound to the
//   objects below the avatar root, and one sampling memory per clip;
// - the sampling data set, which Sample (a clip posed outside the update)
//   builds for itself and leaves the other two untouched.
//
// Main thread only, except the four job steps, which touch nothing but their
// own Animator's runtime objects and the shared constants.
//
// This header is the component's one declaration; its definitions are split
// by concern: Animator.cpp (class, stored form, lifecycle, data sets,
// sampling), AnimatorBinding.cpp (building the data sets, culling,
// statistics), AnimatorUpdate.cpp (the batched pipeline), AnimatorRootMotion.cpp
// (root motion and target matching), AnimatorIK.cpp (IK goals and bones),
// AnimatorParameters.cpp (parameters, layers, state queries) and
// AnimatorRecorder.cpp (recording and playback).
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Animator/AnimationPlayable.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Animator/AvatarPlayback.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Mono/Backend/ICallString.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Serialization/KinetraAllocator.h"

class Avatar;
class AnimatorController;
class AnimatorOverrideController;
class Renderer;
class Transform;
namespace VezodEngine
{
namespace Animation
{
struct AnimationSetBindings;
struct AnimatorGenericBindingConstant;
struct AvatarBindingConstant;
}  // namespace Animation
}  // namespace VezodEngine
namespace kinetra
{
namespace animation
{
struct AnimationSetMemory;
}
}  // namespace kinetra

// The position and rotation weights of a target match.
struct MatchTargetWeightMask
{
    MatchTargetWeightMask() : positionXYZWeight(1.0f, 1.0f, 1.0f), rotationWeight(0.0f) {}
    MatchTargetWeightMask(const Vector3f& position, float rotation) : positionXYZWeight(position), rotationWeight(rotation) {}
    Vector3f positionXYZWeight;
    float rotationWeight;
};

class Animator : public DirectorPlayer, public AnimatorAccess
{
    VEZOD_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum CullingMode
    {
        kCullingNone = 0,
        kCullingPose = 1,
        kCullingAll = 2
    };
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateFixed = 1,
        kUpdateUnscaled = 2
    };
    enum RecorderMode
    {
        kRecorderOffline = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2
    };
    // m_Flags: set while the move callbacks, and while the IK callbacks, run.
    enum
    {
        kInMoveCallbacks = 2,
        kInIKCallbacks = 4
    };

    struct AvatarDataSet
    {
        kinetra::animation::AvatarConstant* m_AvatarConstant = nullptr;
        kinetra::animation::AvatarInput* m_AvatarInput = nullptr;
        kinetra::animation::AvatarOutput* m_AvatarOutput = nullptr;
        kinetra::animation::AvatarMemory* m_AvatarMemory = nullptr;
        kinetra::animation::AvatarWorkspace* m_AvatarWorkspace = nullptr;
        VezodEngine::Animation::AvatarBindingConstant* m_AvatarBindingConstant = nullptr;
        // 0, or the bytes of the one block a playback copy of the memory
        // occupies (the block then belongs to this data set).
        uint32_t m_AvatarMemoryBlobSize = 0;
        bool m_OwnsAvatarConstant = false;
        bool m_IsValid = false;
        kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
        void Reset();
    };

    // The values, their mask and the motion output it puts into the avatar
    // output are the bindings data set's own: a rebinding frees them while
    // the avatar data set stays. So are set bindings made for the clips of a
    // bound playable, and the clip table the clip playables bind through.
    struct BindingsDataSet
    {
        VezodEngine::Animation::AnimatorGenericBindingConstant* m_GenericBindings = nullptr;
        VezodEngine::Animation::AnimationSetBindings* m_AnimationSetBindings = nullptr;
        kinetra::animation::AnimationSetMemory* m_AnimationSetMemory = nullptr;
        VezodEngine::Animation::AnimationSetBindings* m_OwnedAnimationSetBindings = nullptr;
        AnimationPlayableClipBinding* m_ClipBindings = nullptr;
        uint32_t m_ClipBindingCount = 0;
        kinetra::ValueArray* m_Values = nullptr;
        kinetra::ValueArrayMask* m_ValuesMask = nullptr;
        kinetra::animation::MotionOutput* m_Motion = nullptr;
        kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
        void Reset();
    };

    struct AutoKinetraDataSet
    {
        AvatarDataSet m_AvatarDataSet;
        BindingsDataSet m_BindingsDataSet;
        kinetra::animation::ControllerConstant* m_ControllerConstant = nullptr;
        kinetra::animation::ControllerMemory* m_ControllerMemory = nullptr;
        VezodEngine::Animation::AnimationSetBindings* m_AnimationSetBindings = nullptr;
        // The one-clip controller is made of many small records: they, its
        // memory and its set bindings come from here and go back at once.
        kinetra::memory::ChainedAllocator m_CustomControllerAllocator{kinetra::memory::ChainedAllocator::kDefaultBlockSize};
        ~AutoKinetraDataSet() { Reset(); }
        void Reset();
    };

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();

    // ---- Object and component ----
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void FixedUpdate() override {}
    void AddToManager() override;
    void RemoveFromManager() override;
    size_t GetRuntimeMemorySize() const override;

    // ---- Director player ----
    void GetStages(dynamic_array<StageDesc>& stages) override;
    void PostProcessTopologyChangeMultithreaded(const FrameData& frame, Playable* root, int outputIndex) override;
    DirectorUpdateMode GetTimeUpdateMode() const override;
    void SetPrepareStage() override;
    virtual void TransformChanged(int changeMask);
    const StateMachineBehaviourVector* GetStateMachineBehaviours() const;

    // ---- Settings ----
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    AnimatorController* GetAnimatorController() const;
    AnimatorOverrideController* GetAnimatorOverrideController() const;
    bool HasAnimatorController() const;
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    AnimationPlayable* GetBoundPlayable() const { return m_BoundPlayable; }
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool blend) { m_LinearVelocityBlending = blend; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool allow) { m_AllowConstantClipSamplingOptimization = allow; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool log) { m_LogWarnings = log; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    int GetRecorderMode() const { return m_RecorderMode; }
    bool IsVisible() const { return m_Visible; }
    uint8_t GetFlags() const { return m_Flags; }

    // ---- Runtime objects ----
    bool IsInitialized() const { return m_AvatarDataSet.m_IsValid && m_BindingsDataSet.m_GenericBindings != nullptr; }
    void CreateObject();
    void ClearObject();
    void Rebind();
    void ClearBindings();
    void ClearPlayableMemory();
    void CreateStateMachineBehaviours();
    void ClearStateMachineBehaviours();
    // Binds a playable of a graph; only animation nodes are taken.
    void SetPlayable(Playable* playable);
    AnimatorController* GetEffectiveAnimatorController();
    AnimatorControllerPlayable* FindAnimatorControllerPlayable(AnimatorController* controller);
    const kinetra::animation::AvatarConstant* GetAvatarConstantBuilt();
    const dynamic_array<AnimationClip*>& GetAnimationClips();
    VezodEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() const;
    kinetra::animation::ControllerInput* GetControllerInput() const;
    kinetra::animation::ControllerMemory* GetControllerMemory() const;
    kinetra::animation::ControllerWorkspace* GetControllerWorkspace() const;
    const kinetra::animation::ControllerConstant* GetControllerConstant() const;
    const AvatarDataSet& GetAvatarDataSet() const { return m_AvatarDataSet; }
    const BindingsDataSet& GetBindingsDataSet() const { return m_BindingsDataSet; }
    const AnimationPlayableEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }

    // ---- Avatar ----
    bool IsHuman() const;
    bool IsOptimizableAvatar() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    void SetAvatarPosition(const Vector3f& position);
    void SetAvatarRotation(const Quaternionf& rotation);
    void SetAvatarScale(const Vector3f& scale);
    Vector3f GetAvatarPosition() const;
    Quaternionf GetAvatarRotation() const;
    Vector3f GetAvatarScale() const;
    void SetLayersAffectMassCenter(bool value);
    bool GetLayersAffectMassCenter() const;
    void SetStabilizeFeet(bool value);
    bool GetStabilizeFeet() const;
    void SetFeetPivotActive(float value);
    float GetFeetPivotActive() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    // ---- Culling ----
    void InitializeVisibilityCulling();
    void RecomputeContainedRenderersRecurse(Transform& transform);
    void ClearContainedRenderers();
    void RemoveContainedRenderer(Renderer* renderer);
    bool IsAnyRendererVisible() const;
    void SetVisibleRenderers(bool visible);
    static void AnimatorVisibilityCallback(void* userData, Object* sender, int event);
    void CollectAnimatedRenderers(const BindingsDataSet& set);
    void ClearRelatedPropertyBlocks();
    const dynamic_array<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }
    const dynamic_array<Renderer*>& GetAnimatedRenderers() const { return m_AnimatedRenderers; }

    // ---- Statistics ----
    AnimationClipStats GetClipStats();
    std::string GetStats();
    std::string GetPerformanceHints();

    // ---- Update ----
    void SetUpdateModeInternal(int mode);
    static void BatchedFKPass(const dynamic_array<DirectorJob>& jobs);
    static void BatchedIKPass(const dynamic_array<DirectorJob>& jobs);
    static void UpdateAvatars(const dynamic_array<DirectorJob>& jobs, bool forward, bool ik, bool force);
    // A script's manual update by the step.
    void UpdateWithDelta(float deltaTime);
    bool FireBehaviours(int messages);
    void FireAnimationEvents();
    const kinetra::skeleton::SkeletonPose* GetGlobalSpaceSkeletonPoseBuilt(kinetra::skeleton::SkeletonPose*& allocated);
    void WriteDefaultValuesNoDirty();
    const dynamic_array<AnimationClipEventInfo>& GetAnimationEvents() const { return m_AnimationEvents; }

    // ---- Root motion and target matching ----
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Quaternionf GetDeltaRotation() const { return m_DeltaRotation; }
    Vector3f GetVelocity() const { return m_Velocity; }
    Vector3f GetAngualrVelocity() const { return m_AngularVelocity; }
    Vector3f GetPivotPosition() const { return m_PivotPosition; }
    float GetPivotWeight() const;
    float GetGravityWeight() const;
    Vector3f GetTargetPosition() const { return m_TargetPosition; }
    Quaternionf GetTargetRotation() const;
    Vector3f GetBodyPosition() const;
    Quaternionf GetBodyRotation() const;
    void SetBodyPosition(const Vector3f& position);
    void SetBodyRotation(const Quaternionf& rotation);
    bool SupportsOnAnimatorMove() const;
    bool IsRootTranslationOrRotationControllerByCurves() const;
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target, const MatchTargetWeightMask& mask,
                     float startNormalizedTime, float targetNormalizedTime);
    void SetTarget(int target, float targetNormalizedTime);
    void InterruptMatchTarget(bool completeMatch);
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    bool IsInMatchTargetState() const;
    bool ShouldInterruptMatchTarget() const;
    static bool ValidateTargetIndex(int target) { return target >= 0 && target <= 5; }
    void ApplyOnAnimatorMove();
    void ApplyBuiltinRootMotion();
    float GetMatchStartTime() const { return m_MatchStartTime; }
    bool GetMatchComplete() const { return m_MatchComplete; }

    // ---- IK ----
    static bool ValidateGoalIndex(int goal) { return static_cast<unsigned>(goal) < 4u; }
    Vector3f GetGoalPosition(int goal) const;
    void SetGoalPosition(int goal, const Vector3f& position);
    Quaternionf GetGoalRotation(int goal) const;
    void SetGoalRotation(int goal, const Quaternionf& rotation);
    float GetGoalWeightPosition(int goal) const;
    void SetGoalWeightPosition(int goal, float weight);
    float GetGoalWeightRotation(int goal) const;
    void SetGoalWeightRotation(int goal, float weight);
    Vector3f GetHintPosition(int goal) const;
    void SetHintPosition(int goal, const Vector3f& position);
    float GetHintWeightPosition(int goal) const;
    void SetHintWeightPosition(int goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);
    bool IsInIKPass() const { return (m_Flags & kInIKCallbacks) != 0; }
    void ApplyOnAnimatorIK(int layer);
    void SetBoneLocalRotation(int humanBone, const Quaternionf& rotation);
    Transform* GetBoneTransform(int humanBone);
    bool IsBoneTransform(Transform* transform);
    bool GetMuscleValue(int muscleID, float* value);

    // ---- Parameters, layers and states ----
    int SetFloat(int id, float value);
    int SetFloatDamp(int id, float value, float dampTime, float deltaTime);
    int GetFloat(int id, float& value, bool fromSampling = false);
    int SetInteger(int id, int value);
    int GetInteger(int id, int& value);
    int SetBool(int id, bool value);
    int GetBool(int id, bool& value);
    int SetTrigger(int id);
    int ResetTrigger(int id);
    int ParameterControlledByCurve(int id);
    bool HasParameter(int id);
    dynamic_array<AnimatorControllerParameter> GetParameters();
    int GetLayerCount() const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(const std::string& name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool IsInTransition(int layer) const;
    bool GetAnimatorClipInfo(int layer, bool next, dynamic_array<AnimatorClipInfo>& clips) const;
    bool GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool HasState(int layer, int stateID) const;
    std::string GetAnimatorStateName(int stateID, bool fullPath) const;
    std::string ResolveHash(int hash) const;
    void GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration, float transitionTime);
    bool ValidateHasAnimatorController() const;
    bool ValidateHasPlayable() const { return m_BoundPlayable != nullptr; }
    // The warnings of a failed parameter access: formatted, and handed to
    // the warning hook, which the player leaves silent.
    void ValidateParameterID(int result, int id) const;
    void ValidateParameterString(int result, const std::string& name) const;
    static int ScriptingStringToCRC32(const ICallString& name);
    Object* GetBehaviour(MonoClass* klass);
    dynamic_array<Object*> GetBehaviours(MonoClass* klass);
    int GetRootBlendTreeConstantAndWorkspace(int layer, int stateID, const kinetra::animation::BlendTreeNodeConstant*& node,
                                             kinetra::animation::BlendTreeWorkspace*& workspace);

    // ---- Recorder ----
    void StartRecording(int frameCount);
    void StopRecording();
    float GetRecorderStartTime() const { return m_Recorder.StartTime(); }
    float GetRecorderStopTime() const { return m_Recorder.StopTime(); }
    void StartPlayback();
    void StopPlayback();
    float GetPlaybackTime() const;
    void SetPlaybackTime(float time);
    bool IsPlayingBack() const;
    bool IsAutoPlayingBack() const;
    void Record(float deltaTime);
    void PrepareForPlayback();
    void SetPlaybackTimeInternal(float time);
    const AvatarPlayback& GetRecorder() const { return m_Recorder; }

    // ---- What sampling and hierarchy optimisation read ----
    bool Sample(AnimationClip& clip, float time) override;
    bool HasTransformHierarchy() const override { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) override;
    bool IsOptimizable() const override { return IsOptimizableAvatar(); }
    const kinetra::animation::AvatarConstant* GetAvatarConstant() const override;
    Transform* GetAvatarRoot() override;
    const AvatarTOS* GetTOS() const override;
    Object* GetAvatarObject() const override;
    const kinetra::skeleton::SkeletonPose* GetGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose*& temporary) override
    {
        return GetGlobalSpaceSkeletonPoseBuilt(temporary);
    }
    void FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPose* temporary) override;

    // The fence of the jobs (skinning of an optimised hierarchy) that read
    // the global pose; completed before a forward pass writes it.
    JobFence& GetPoseFence() { return GetGlobalSpaceSkeletonPoseFence(); }

private:
    friend struct AnimatorSteps;
    void SetupAvatarDataSet(const kinetra::animation::AvatarConstant* constant, AvatarDataSet& set);
    void CreateBindings();
    void SetupAnimationClipsCache();
    void SetupBindingsDataSet(const kinetra::animation::ControllerConstant* controller,
                              VezodEngine::Animation::AnimationSetBindings* bindings, BindingsDataSet& set, AvatarDataSet& avatarSet);
    void ResetBindingsDataSet(BindingsDataSet& set, AvatarDataSet& avatarSet);
    void CreatePlayableMemory();
    void SetupPlayableConstant();
    void CompletePoseFence();
    Transform* GetTransformPtr() const;
    void ResetRootMotion();
    void RootMotionStep();
    void TargetMatch(float humanScale);
    void FKStep();
    void RetargetStep();
    void AvatarIKAndEndStep();
    void AvatarWriteStep();
    void WriteMainThread(float deltaTime, bool recordFrame);
    bool IKAccess() const;
    kinetra::human::HumanPose* OutputHumanPose() const;
    void ReleaseControllerPlayable();

    AnimationPlayableEvaluationConstant m_EvaluationConstant;
    bool m_Visible;
    int32_t m_CullingMode;
    int32_t m_UpdateMode;
    uint8_t m_Flags;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    kinetra::memory::KinetraAllocator m_Allocator;
    AvatarDataSet m_AvatarDataSet;
    BindingsDataSet m_BindingsDataSet;
    AutoKinetraDataSet m_SamplingDataSet;
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    float m_MatchStartTime;
    int32_t m_MatchStateID;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    MatchTargetWeightMask m_MatchWeightMask;
    bool m_MatchComplete;
    bool m_ApplyRootMotion;
    bool m_LinearVelocityBlending;
    float m_Speed;
    bool m_LogWarnings;
    bool m_FireEvents;
    dynamic_array<Renderer*> m_ContainedRenderers;
    dynamic_array<Renderer*> m_AnimatedRenderers;
    UserListNode m_AvatarUser;
    UserList m_ControllerUsers;
    AvatarPlayback m_Recorder;
    int32_t m_RecorderMode;
    float m_PlaybackDeltaTime;
    float m_PlaybackTime;
    bool m_AllowConstantClipSamplingOptimization;
    bool m_HasTransformHierarchy;
    dynamic_array<AnimationClipEventInfo> m_AnimationEvents;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables;
    dynamic_array<AnimationClip*> m_AnimationClips;
    AnimatorControllerPlayable* m_ControllerPlayable;
    AnimationPlayable* m_BoundPlayable;
};

// The Animator on a game object (exactly of class 95), or null.
Animator* FindAnimatorComponent(Vezod::GameObject& object);
