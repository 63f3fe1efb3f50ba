// A controller that reuses a base controller's layers, state machines and
// parameters and replaces some of its clips (class 221). The base is another
// controller (plain or override); the pairs {original, override} are kept in
// the order they were added. Everything structural is the base's answer; the
// clip list is the base's with each clip replaced by its override where one
// is set and exists. Overrides apply per clip name: when several of the
// base's clips share a name, the first one decides.
//
// The bindings are built lazily and dropped by every change of the base, of a
// clip or of the pairs, which also travels down a chain of override
// controllers to the animators. A chain that would loop back on itself is
// refused when set and cut (with one error) when loaded.
#pragma once

#include <string>

#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animator/Assets/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Serialization/KinetraAllocator.h"

class AnimatorOverrideController : public RuntimeAnimatorController
{
    VEZOD_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // ---- Answered by the base ----
    const kinetra::animation::ControllerConstant* GetAsset() override;
    std::string StringFromID(uint32_t id) const override;
    const StateMachineBehaviourVector& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    // The base's clips (its effective clips when it overrides too).
    const AnimationClipVector& GetOriginalClips() const;

    // ---- Clip lists ----
    const AnimationClipVector& GetAnimationClips() const override;
    AnimationClipVector GetOverrideClips() const;
    AnimationClipVector GetAnimationClipsToRegister() const override { return GetOverrideClips(); }
    const AnimationClipOverrideVector* GetAnimationClipOverrideVector() const override { return &m_Clips; }

    // ---- Lookups by the original clip's exact name ----
    PPtr<AnimationClip> GetOriginalClip(const std::string& name) const;
    // With effective set the clip that plays, else the override as stored
    // (possibly null); the original when it has no pair.
    PPtr<AnimationClip> GetClip(const std::string& name, bool effective) const;
    PPtr<AnimationClip> GetClip(const PPtr<AnimationClip>& clip, bool effective) const;

    // ---- Changes ----
    void SetClip(const std::string& name, const PPtr<AnimationClip>& overrideClip);
    void SetClip(const PPtr<AnimationClip>& original, const PPtr<AnimationClip>& overrideClip);
    // False (and an error, nothing changed) when the controller is built on
    // this one, directly or down its chain.
    bool SetAnimatorController(RuntimeAnimatorController* controller);
    PPtr<RuntimeAnimatorController> GetAnimatorController() const { return m_Controller; }
    // Keeps only pairs whose two clips exist and whose original's name is
    // among the base's clips; always tells the users.
    void PerformOverrideClipListCleanup();

    // ---- The bindings ----
    VezodEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override;
    virtual void BuildAsset();
    virtual void ClearAsset();
    // ClearAsset, then the change travels to this controller's users.
    void OnInvalidateAnimatorController();

    // The plain controller at the end of a chain of override controllers, or
    // null (also for a chain that loops).
    static RuntimeAnimatorController* GetEffectiveController(RuntimeAnimatorController* controller);

    // The stored form's fields (OverrideControllerStoredForm.h).
    PPtr<RuntimeAnimatorController> m_Controller;
    AnimationClipOverrideVector m_Clips;

private:
    // The base, or null: a null or missing reference, or a base whose chain
    // comes back here.
    RuntimeAnimatorController* GetBase() const;
    void LinkToBase();

    VezodEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
    kinetra::memory::KinetraAllocator m_BindingsAllocator;
    UserListNode m_ControllerNode;
    mutable AnimationClipVector m_EffectiveClips;
    // Set while a change is being passed on, so that a change never comes
    // back round to the controller it started from.
    bool m_Relaying;
};
