// The authored controller asset (class 91): the controller blob in the
// asset's own chained allocator (which also holds the bindings built at
// awake), the clips the blob indexes, the names behind the blob's CRC-32
// identifiers, the state machine behaviours and the index from states to
// them. Read-only once loaded: changes of its clips arrive as messages and are
// passed on to its users, who rebuild what they derived from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animator/Assets/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class AnimatorController : public RuntimeAnimatorController
{
    VEZOD_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::map<uint32_t, std::string> TOS;

    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // Links the clips and builds the bindings once; nothing for a controller
    // without a blob or with bindings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override {}

    const kinetra::animation::ControllerConstant* GetAsset() override { return m_Stored.m_Controller; }
    VezodEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override { return m_AnimationSetBindings; }
    const AnimationClipVector& GetAnimationClips() const override { return m_Stored.m_AnimationClips; }
    std::string StringFromID(uint32_t id) const override;
    const StateMachineBehaviourVector& GetBehaviours() const override { return m_Stored.m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_Stored.m_StateMachineBehaviourVectorDescription;
    }
    AnimationClipVector GetAnimationClipsToRegister() const override { return m_Stored.m_AnimationClips; }

    // Every existing behaviour whose script class is klass or derives from it,
    // in stored order; an error and nothing for a class that is no
    // StateMachineBehaviour.
    StateMachineBehaviourVector GetBehaviours(MonoClass* klass) const;

    void OnInvalidateAnimatorController();
    void InvalidateAnimatorController(bool unused);
    void OnInvalidateAnimatorControllerAndRebuildDependencies();

    // Drops the blob, the bindings, the names, the clips and the behaviours.
    void ClearAsset();

    // For writers that make a controller (the demo builder, tools, tests):
    // takes a copy of the blob and the run-time lists; the asset then awakes
    // as one loaded from a file.
    void SetRuntimeData(const kinetra::animation::ControllerConstant* controller, const TOS& tos, const AnimationClipVector& clips,
                        const StateMachineBehaviourVector& behaviours = StateMachineBehaviourVector(),
                        const StateMachineBehaviourVectorDescription& description = StateMachineBehaviourVectorDescription());
    const TOS& GetTOS() const { return m_Stored.m_TOS; }
    uint32_t GetControllerSize() const { return m_Stored.m_ControllerSize; }
    // Where every byte of the blob (and the bindings) lives.
    const kinetra::memory::ChainedAllocator& GetAllocator() const { return m_Stored.m_Allocator; }

    // What the stored form reads and writes (AnimatorControllerStoredForm.h).
    struct Stored
    {
        Stored();
        kinetra::memory::ChainedAllocator m_Allocator{kinetra::memory::ChainedAllocator::kDefaultBlockSize};
        kinetra::animation::ControllerConstant* m_Controller = nullptr;
        uint32_t m_ControllerSize = 0;
        TOS m_TOS;
        AnimationClipVector m_AnimationClips;
        StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
        StateMachineBehaviourVector m_StateMachineBehaviours;
    };

private:
    Stored m_Stored;
    VezodEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
};
