/*
 * Keeps a controller linked to the clips it plays and to the objects that use it, and builds a
 * small controller around a single clip. Registration asks the concrete class for its clips and
 * rebuilds the dependency list from them, while changes travel the other way, as messages to the
 * object users. Cleanup sends a last message before it cuts both links. The single-clip builder
 * touches neither list: it works only from the clip's name, the base's parameters and the
 * allocator.
 */
#include "Runtime/Animator/Assets/RuntimeAnimatorController.h"

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(RuntimeAnimatorController, kObjectClassAbstract)

void RegisterClass_RuntimeAnimatorController()
{
    RegisterInitializeClassCallback(kRuntimeAnimatorControllerClassID, &RuntimeAnimatorController::RegisterClass, nullptr, nullptr, nullptr);
}

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ObjectUsers(this, kMemAnimation), m_DependencyList(this, kMemAnimation)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Detaches without a message, unlike MainThreadCleanup.
    m_DependencyList.Clear();
    m_ObjectUsers.Clear();
}

void RuntimeAnimatorController::MainThreadCleanup()
{
    // Must come before the lists are cleared, or no user would be left to receive the message.
    NotifyObjectUsers(kDidModifyAnimatorController);
    m_DependencyList.Clear();
    m_ObjectUsers.Clear();
    Super::MainThreadCleanup();
}

void RuntimeAnimatorController::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessage(message);
}

void RuntimeAnimatorController::RegisterAnimationClips()
{
    const AnimationClipVector clips = GetAnimationClipsToRegister();
    // Clearing first makes each call replace the old links, so clips no longer played stop
    // reaching this controller and repeated calls do not pile up.
    m_DependencyList.Clear();
    m_DependencyList.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        // Empty slots are skipped before the reference is resolved; the test below then drops
        // references that resolve to no clip.
        if (reference.GetInstanceID() == 0)
            continue;
        if (AnimationClip* clip = reference)
            clip->AddSelfToDependencies(m_DependencyList);
    }
}

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    // Adds no fields of its own, so the user lists are not stored and the clip links have to be
    // made again by RegisterAnimationClips.
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RuntimeAnimatorController)

kinetra::animation::ControllerConstant* RuntimeAnimatorController::BuildCustomController(const AnimationClip& clip,
                                                                                        const kinetra::animation::ControllerConstant& base,
                                                                                        kinetra::memory::Allocator& alloc)
{
    using namespace kinetra;
    // The hash depends on the name alone, so two clips with the same name produce the same
    // identifiers.
    const uint32_t id = processCRC32(clip.GetName());
    // Parts are built from the inside out, since each creator takes pointers to the parts it
    // contains.
    animation::BlendTreeConstant* tree = animation::CreateBlendTreeConstant(nullptr, 0, alloc);
    if (tree == nullptr)
        return nullptr;
    statemachine::StateConstant* state =
        statemachine::CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, &tree, 1, id, id, id, 0, true, alloc);
    // Each step runs only if the one before succeeded, so the single null test on layer covers
    // state, machine and layer. A failure frees nothing here; parts already made stay with the
    // allocator.
    statemachine::StateMachineConstant* machine =
        state != nullptr ? statemachine::CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, alloc) : nullptr;
    animation::LayerConstant* layer = machine != nullptr ? animation::CreateLayerConstant(0, 0, alloc) : nullptr;
    if (layer == nullptr)
        return nullptr;
    layer->m_BodyMask = human::FullBodyMask();
    layer->m_SkeletonMask.Set(skeleton::CreateSkeletonMask(0, nullptr, alloc));

    const ValueArrayConstant* baseValues = base.m_Values.Get();
    // A base without values is passed on as a count of 0.
    ValueArrayConstant* values = CreateValueArrayConstantCopy(baseValues, baseValues != nullptr ? baseValues->m_Count : 0, alloc);
    ValueArray* defaults = values != nullptr ? CreateValueArray(values, alloc) : nullptr;
    if (defaults == nullptr)
        return nullptr;
    // The defaults are first created to fit the copied value layout, then overwritten with the
    // base's own; a base without defaults leaves them as created.
    if (const ValueArray* baseDefaults = base.m_DefaultValues.Get())
        ValueArrayCopy(*baseDefaults, *defaults);
    return animation::CreateControllerConstant(1, &layer, 1, &machine, values, defaults, alloc);
}
