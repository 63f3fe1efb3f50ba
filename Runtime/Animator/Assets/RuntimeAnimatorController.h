// What an Animator and the animation playables reach a controller through
// (class 93, abstract): the controller blob, the bindings of its clips, the
// clip list the blob indexes, the names behind the blob's identifiers, the
// state machine behaviours and which states they belong to. Two user lists
// carry changes: the dependency list is linked with the user lists of the
// clips the controller plays (their messages reach the controller), and the
// object users (Animators, override controllers built on it) are told
// "OnDidModifyAnimatorController" whenever the controller changes.
//
// AnimatorController (the authored asset) and AnimatorOverrideController (a
// base controller with some clips replaced) are the two implementations.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"

class AnimationClip;
class MessageIdentifier;
class MonoBehaviour;
struct StateMachineBehaviourVectorDescription;
namespace kinetra
{
namespace memory
{
class Allocator;
}
namespace animation
{
struct ControllerConstant;
}
}
namespace VezodEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
}

// One clip an override controller replaces, and its replacement.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};
typedef dynamic_array<AnimationClipOverride> AnimationClipOverrideVector;
typedef dynamic_array<PPtr<AnimationClip> > AnimationClipVector;
typedef dynamic_array<PPtr<MonoBehaviour> > StateMachineBehaviourVector;

class RuntimeAnimatorController : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    // Tells the users, then detaches both lists.
    void MainThreadCleanup() override;

    virtual const kinetra::animation::ControllerConstant* GetAsset() = 0;
    virtual VezodEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    // Indexed as the blob's clip indices.
    virtual const AnimationClipVector& GetAnimationClips() const = 0;
    // The empty string for an identifier the table lacks.
    virtual std::string StringFromID(uint32_t id) const = 0;
    virtual const StateMachineBehaviourVector& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    // An override controller's pairs; null for every other controller.
    virtual const AnimationClipOverrideVector* GetAnimationClipOverrideVector() const { return nullptr; }
    // Links the dependency list with the user lists of the clips to register.
    virtual void RegisterAnimationClips();
    virtual AnimationClipVector GetAnimationClipsToRegister() const = 0;

    void NotifyObjectUsers(const MessageIdentifier& message);
    UserList& GetObjectUsers() { return m_ObjectUsers; }
    UserList& GetDependencyList() { return m_DependencyList; }

    // A controller that plays just the clip with the base controller's
    // parameters: one layer over the full body, one state (IK on feet, write
    // defaults and loop on) whose identifiers are the CRC-32 of the clip's
    // name, a tree of no nodes. Every part comes from the allocator; null when
    // it fails.
    static kinetra::animation::ControllerConstant* BuildCustomController(const AnimationClip& clip,
                                                                         const kinetra::animation::ControllerConstant& base,
                                                                         kinetra::memory::Allocator& alloc);

protected:
    UserList m_ObjectUsers;
    UserList m_DependencyList;
};
