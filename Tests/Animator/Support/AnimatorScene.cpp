/*
 * Builds what an Animator test runs on: clips, controllers, avatars, Animators and a probe
 * component that records the messages it gets. EnsureAnimatorTestEngine registers the probe's
 * class and brings the engine up, so it comes before anything here is produced. Clips then go into
 * controllers, and an Animator takes a controller with an optional avatar. Controllers and avatars
 * are handed to the AnimationScene through Keep, so callers hold plain references. Failed clip and
 * avatar builds surface as std::runtime_error.
 */
#include "Tests/Animator/Support/AnimatorScene.h"

#include <memory>
#include <stdexcept>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Animator/Support/HumanoidRig.h"

namespace animatortest
{
VEZOD_IMPLEMENT_OBJECT_CLASS(AnimatorProbe, kObjectClassFlagsNone)

template<class TransferFunction>
void AnimatorProbe::Transfer(TransferFunction& transfer)
{
    // Nothing but the base's data is transferred: the handles flags, the recordings and the
    // callbacks live in memory only, so a test sets them on the live probe.
    Super::Transfer(transfer);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AnimatorProbe)

namespace
{
AnimatorProbe& Probe(void* receiver)
{
    // The untyped receiver is read as an Object* first and then cast down, which lets the compiler
    // apply any offset between the two types. A direct cast from void* would skip that.
    return *static_cast<AnimatorProbe*>(static_cast<Object*>(receiver));
}
}  // namespace

// Ties three messages to handlers that write to the receiving probe's public fields, where tests
// read them back. The handlers capture nothing, so whatever they need has to come from the
// receiver or the MessageData.
void AnimatorProbe::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(
        kAnimatorProbeClassID, kAnimatorMove,
        [](void* receiver, int, MessageData&) {
            AnimatorProbe& probe = Probe(receiver);
            // Counted before the callback runs, so onMove already sees the current call: moves is
            // 1 inside the first one.
            ++probe.moves;
            if (probe.onMove)
                probe.onMove();
        },
        kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(
        kAnimatorProbeClassID, kAnimatorIK,
        [](void* receiver, int, MessageData& data) {
            AnimatorProbe& probe = Probe(receiver);
            // Layers are kept in order of arrival and repeats are not merged, so two passes over
            // layers 0 and 1 leave 0, 1, 0, 1.
            probe.ikLayers.push_back(data.GetInt());
            if (probe.onIK)
                probe.onIK(data.GetInt());
        },
        kMessageParameterInt);
    Vezod::GameObject::RegisterMessageHandler(
        kAnimatorProbeClassID, kAnimatorMoveBuiltin,
        [](void* receiver, int, MessageData& data) {
            AnimatorProbe& probe = Probe(receiver);
            RootMotionData* motion = data.GetPointer<RootMotionData>();
            // A motion that is already marked applied is left alone, so with two willing probes on
            // one object only the first to be called records it.
            if (!probe.handlesBuiltin || motion == nullptr || motion->didApply)
                return;
            // The copy is taken before the mark is set, so stored records hold didApply as false,
            // just as the message arrived.
            probe.builtin.push_back(*motion);
            motion->didApply = true;
        },
        kMessageParameterRootMotion);
}

uint32_t AnimatorProbe::CalculateSupportedMessages()
{
    // Only the move and IK flags have a bit here. handlesBuiltin is tested inside its own handler
    // instead, so changing it does not alter this mask.
    return (handlesMove ? Vezod::GameObject::kSupportsOnAnimatorMove : 0u) | (handlesIK ? Vezod::GameObject::kSupportsOnAnimatorIK : 0u);
}

void AnimatorProbe::Handle(bool move, bool ik, bool builtinRootMotion)
{
    handlesMove = move;
    handlesIK = ik;
    handlesBuiltin = builtinRootMotion;
    // The mask comes from the flags, so the object has to be told to ask for it again. A probe
    // without a game object just keeps the flags.
    if (Vezod::GameObject* object = GetGameObjectPtr())
        object->SetSupportedMessagesDirty();
}

void EnsureAnimatorTestEngine(bool withCameras)
{
    static bool s_Registered = false;
    // Registers the class on the first call only; later calls go straight to the engine. The
    // registration stays ahead of EnsureAnimationEngine so that the class is known when the engine
    // sets itself up.
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterInitializeClassCallback(kAnimatorProbeClassID, &AnimatorProbe::RegisterClass, &AnimatorProbe::InitializeClass, nullptr, nullptr);
    }
    EnsureAnimationEngine(withCameras);
}

AnimatorController& MakeTextController(AnimationScene& scene, const std::string& text, const std::vector<AnimationClip*>& clips, const char* name)
{
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    controller->SetName(name);
    std::unique_ptr<TextController> made = ControllerFromText(text);
    AnimationClipVector references;
    // Order and duplicates are kept, because the text's leaves refer to clips by position in this
    // list.
    for (AnimationClip* clip : clips)
        references.push_back(PPtr<AnimationClip>(clip));
    controller->SetRuntimeData(made->constant, made->tos, references);
    controller->AwakeFromLoad(kDefaultAwakeFromLoad);
    scene.Keep(*controller);
    return *controller;
}

// Parses the text once, then wraps its first state machine in a new controller constant with one
// layer per entry of ikPass: {true, false} gives two layers, the IK pass on for the first only.
// The new constant is allocated from the parsed controller's allocator, so made has to stay alive
// until SetRuntimeData has taken it.
AnimatorController& MakeLayeredController(AnimationScene& scene, const std::string& text, const std::vector<AnimationClip*>& clips,
                                          const std::vector<bool>& ikPass)
{
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    controller->SetName("Layered");
    std::unique_ptr<TextController> made = ControllerFromText(text);
    kinetra::memory::Allocator& alloc = made->alloc;
    kinetra::animation::ControllerConstant& one = *made->constant;
    std::vector<kinetra::animation::LayerConstant*> layers;
    std::vector<kinetra::statemachine::StateMachineConstant*> machines;
    for (size_t i = 0; i < ikPass.size(); ++i)
    {
        kinetra::animation::LayerConstant* layer = kinetra::animation::CreateLayerConstant(uint32_t(i), 0, alloc);
        layer->m_BodyMask = kinetra::human::FullBodyMask();
        layer->m_IKPass = ikPass[i];
        layer->m_DefaultWeight = 1.0f;
        const std::string name = "Layer " + std::to_string(i);
        // The layer stores just the hash of its name; the entry added to tos is what leads from
        // that hash back to the text.
        layer->m_Binding = kinetra::processCRC32(name.c_str());
        made->tos[layer->m_Binding] = name;
        layers.push_back(layer);
        // One entry is pushed per layer, so the index i given to CreateLayerConstant is also a
        // valid index into the machines.
        machines.push_back(one.m_StateMachineArray.Get()[0].Get());
    }
    // Values and defaults come from the parsed controller unchanged, so the layers share a single
    // set of parameters.
    kinetra::animation::ControllerConstant* constant = kinetra::animation::CreateControllerConstant(
        uint32_t(layers.size()), layers.data(), uint32_t(machines.size()), machines.data(), one.m_Values.Get(), one.m_DefaultValues.Get(), alloc);
    AnimationClipVector references;
    for (AnimationClip* clip : clips)
        references.push_back(PPtr<AnimationClip>(clip));
    controller->SetRuntimeData(constant, made->tos, references);
    controller->AwakeFromLoad(kDefaultAwakeFromLoad);
    scene.Keep(*controller);
    return *controller;
}

VezodEngine::Animation::GenericBinding TransformCurve(const char* path, int kind)
{
    VezodEngine::Animation::GenericBinding binding;
    VezodEngine::Animation::CreateTransformBinding(path, kind, binding);
    return binding;
}

// Path and attribute are stored as hashes, so both must be spelled exactly as the target spells
// them. The class ID is narrowed to 16 bits.
VezodEngine::Animation::GenericBinding FloatCurve(const char* path, int classID, const char* attribute)
{
    VezodEngine::Animation::GenericBinding binding;
    binding.path = VezodEngine::Animation::ComputeBindingHash(path);
    binding.classID = static_cast<uint16_t>(classID);
    binding.attribute = VezodEngine::Animation::ComputeBindingHash(attribute);
    return binding;
}

// Here the attribute is the slot number itself, not a hash; customType is what tells the two kinds
// apart.
VezodEngine::Animation::GenericBinding MuscleCurve(int slot)
{
    VezodEngine::Animation::GenericBinding binding;
    binding.classID = kAnimatorClassID;
    binding.customType = VezodEngine::Animation::kBindMuscle;
    binding.attribute = static_cast<uint32_t>(slot);
    return binding;
}

// Each pair is (slot, curve index): MotionCurves(3) gives {0, 3}, {1, 4} up to {6, 9}.
std::vector<std::pair<int, int>> MotionCurves(int firstCurve)
{
    std::vector<std::pair<int, int>> muscles;
    for (int i = 0; i < 7; ++i)
        muscles.push_back({i, firstCurve + i});
    return muscles;
}

AnimationClip& MakeClip(AnimationScene& scene, const char* name, const std::vector<animtool::DenseCurve>& dense,
                        const std::vector<float>& constants, const std::vector<VezodEngine::Animation::GenericBinding>& bindings,
                        const std::vector<std::pair<int, int>>& muscles, bool loop)
{
    std::string error;
    AnimationClip* clip = animtool::MakeBoundClip(scene, name, dense, constants, bindings, error, muscles, loop);
    if (clip == nullptr)
        throw std::runtime_error(std::string(name) + ": " + error);
    return *clip;
}

AnimationClip& MakeWalk(AnimationScene& scene, const char* name, float distance, bool humanoid)
{
    // Curve 0 the distance, 1 to 6 the rest of the motion transform, 7 the
    // spine's muscle.
    std::vector<animtool::DenseCurve> dense = {{0.0f, distance}};
    // Values for slots 1 to 6: no y or z movement, then the rotation 0, 0, 0, 1, which is the
    // identity.
    std::vector<float> constants = {0, 0, 0, 0, 0, 1};
    std::vector<VezodEngine::Animation::GenericBinding> bindings;
    for (int slot = 0; slot < 7; ++slot)
        bindings.push_back(MuscleCurve(slot));
    // With one dense curve followed by six constants, slot and curve numbers agree, so slot 6
    // reads curve 6.
    std::vector<std::pair<int, int>> muscles = MotionCurves(0);
    if (humanoid)
    {
        // A second dense curve moves every constant up by one, so slot 1 now reads curve 2 and
        // slot 6 reads curve 7. The pairs and the bindings below both have to follow that shift.
        dense.push_back({0.0f, 0.5f});
        // The dense curves come first: the muscle's is curve 1, the constants follow.
        muscles = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {42, 1}};
        // Bindings are listed in curve order, so slot 42 stands second, matching its pair {42, 1}.
        bindings = {MuscleCurve(0), MuscleCurve(42), MuscleCurve(1), MuscleCurve(2), MuscleCurve(3), MuscleCurve(4), MuscleCurve(5), MuscleCurve(6)};
    }
    return MakeClip(scene, name, dense, constants, bindings, muscles, true);
}

AnimatorController& MakeOneClipController(AnimationScene& scene, AnimationClip& clip)
{
    // Leaf 0 is the first and only entry of the clip list passed along.
    return MakeTextController(scene, "clip 1\nstate Play\n  tree 0\n    leaf 0\n  end\ndefault Play\n", {&clip});
}

Avatar& MakeGenericAvatar(AnimationScene& scene, Vezod::GameObject& root, const std::string& rootMotionBone)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName("Generic");
    HumanDescription description;
    description.rootMotionBoneName = rootMotionBone;
    const std::string error =
        AvatarBuilder::BuildAvatar(*avatar, root, description, AvatarBuilder::Options(AvatarBuilder::kAvatarTypeGeneric, true, false));
    // BuildAvatar reports failure through its text, an empty one meaning success. The scene is
    // given the avatar only after that check.
    if (!error.empty())
        throw std::runtime_error(error);
    scene.Keep(*avatar);
    return *avatar;
}

// The description is made from HumanoidJoints(), so the rig passed in should be a hierarchy built
// from the same joints.
Avatar& MakeHumanoidAvatar(AnimationScene& scene, Vezod::GameObject& rig)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName("Humanoid");
    const std::string error = AvatarBuilder::BuildAvatar(*avatar, rig, HumanoidDescription(HumanoidJoints()), AvatarBuilder::Options());
    if (!error.empty())
        throw std::runtime_error(error);
    scene.Keep(*avatar);
    return *avatar;
}

Animator& AddAnimator(Vezod::GameObject& object, RuntimeAnimatorController* controller, Avatar* avatar, int cullingMode, int updateMode)
{
    std::string error;
    Animator& animator = *static_cast<Animator*>(AddComponent(object, kAnimatorClassID, nullptr, &error));
    animator.SetCullingMode(cullingMode);
    animator.SetUpdateMode(updateMode);
    animator.SetAvatar(avatar);
    // Set last, so the Animator already has its modes and avatar when the controller arrives.
    animator.SetRuntimeAnimatorController(controller);
    return animator;
}

AnimatorProbe& AddProbe(Vezod::GameObject& object, bool move, bool ik, bool builtinRootMotion)
{
    std::string error;
    AnimatorProbe& probe = *static_cast<AnimatorProbe*>(AddComponent(object, kAnimatorProbeClassID, nullptr, &error));
    // Called once the component is on its object, so that Handle finds a game object to mark.
    probe.Handle(move, ik, builtinRootMotion);
    return probe;
}
}  // namespace animatortest
