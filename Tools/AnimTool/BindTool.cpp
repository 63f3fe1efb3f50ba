/*
 * Plays the Animator's part by hand, calling its binding and evaluation steps one at a time and
 * checking the result of each against numbers worked out beforehand. The generic part binds two
 * clips to a small walker, applies sampled frames to its Transforms, then strips the hierarchy
 * down to one exposed hand and expects it in the same place. In both cases a clip frame supplies
 * values and root motion, and the binding constants say where they go. The humanoid part starts
 * from a hand-made pose and motion and passes one shared set of input, memory, workspace and
 * output through the avatar steps, so their order matters. Failures from both parts end up in one
 * counter that sets the return value.
 */
#include "Tools/AnimTool/BindTool.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/HierarchyOptimization.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tests/AnimationRuntime/Support/HumanoidAvatar.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tools/AnimTool/AnimationScene.h"
#include "Tools/AnimTool/BoundClip.h"

using namespace VezodEngine::Animation;
using animscene::Format;

namespace
{
// Covers both parts of the run; the return value of RunBindTool depends on it.
int s_BindFailures = 0;

// Reports and counts, then carries on. Code that cannot run after a failed check needs its own
// test, as after the clips are made.
void CheckBind(bool condition, const std::string& what)
{
    std::printf("  %s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++s_BindFailures;
}

// Compares axis by axis, not by distance, and the tolerance itself still passes. A NaN on either
// side fails, because comparisons with NaN are false.
bool Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

std::string F4(const math::float4& v)
{
    return "(" + Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z) + ", " + Format(v.w) + ")";
}

// A kind other than these three prints as "?" and is not treated as an error.
const char* KindName(int kind)
{
    return kind == kBindTransformPosition ? "position" : kind == kBindTransformRotation ? "rotation" : kind == kBindTransformScale ? "scale" : "?";
}

GenericBinding TransformCurve(const char* path, int kind)
{
    GenericBinding binding;
    CreateTransformBinding(path, kind, binding);
    return binding;
}

// Path and property name are both stored as hashes, and the class id says that the property
// belongs to the GameObject and not to one of its components.
GenericBinding ActiveFlag(const char* path)
{
    GenericBinding binding;
    binding.path = ComputeBindingHash(path);
    binding.classID = kGameObjectClassID;
    binding.attribute = ComputeBindingHash("m_IsActive");
    return binding;
}

// The attribute is the muscle's plain index here, not a hash as in ActiveFlag, and the custom type
// marks it as such. No path is set, since the curve is for the Animator itself.
GenericBinding Muscle(int index)
{
    GenericBinding binding;
    binding.classID = kAnimatorClassID;
    binding.customType = kBindMuscle;
    binding.attribute = static_cast<uint32_t>(index);
    return binding;
}

// One frame of a clip for one Animator: sampled between the previous and the
// current time, turned into values over the defaults, and its root motion.
struct ClipFrame
{
    // Declared first so that it exists before the constructor body allocates from it and outlasts
    // the buffers freed in the destructor.
    kinetra::memory::KinetraAllocator alloc{kMemAnimation};
    // This and `entry` are references into the clip and the animation set, so both must stay alive
    // for as long as Run is called.
    const kinetra::animation::ClipMuscleConstant& constant;
    const kinetra::animation::AnimationSetClip& entry;
    int32_t integerStride;
    kinetra::animation::ClipMemory* memory = nullptr;
    kinetra::animation::ClipOutput* sampled = nullptr;
    kinetra::ValueArray* values = nullptr;
    kinetra::ValueArrayMask* mask = nullptr;
    // Written by Run and read through AvatarOutput::m_Motion, which points here. That pointer has
    // to be cleared before this frame is gone.
    kinetra::animation::MotionOutput motion;

    // `index` is the clip's place in the set and has to belong to `clip`, because the bindings in
    // `entry` are applied to that clip's curves. `layout` fixes how many values of each kind there
    // are, so the frame fits the binding constant it was made for.
    ClipFrame(AnimationClip& clip, const kinetra::animation::AnimationSet& set, uint32_t index, const kinetra::ValueArrayConstant& layout)
        : constant(*clip.GetRuntimeAsset()), entry(*set.m_ClipTable[index]), integerStride(set.m_IntegerStride)
    {
        const kinetra::animation::Clip& curves = *constant.m_Clip.Get();
        memory = kinetra::animation::CreateClipMemory(curves, alloc);
        sampled = kinetra::animation::CreateClipOutput(curves, alloc);
        values = kinetra::CreateValueArray(&layout, alloc);
        mask = kinetra::CreateValueArrayMask(&layout, alloc);
    }
    ~ClipFrame()
    {
        kinetra::DestroyValueArrayMask(mask, alloc);
        kinetra::DestroyValueArray(values, alloc);
        kinetra::animation::DestroyClipOutput(sampled, alloc);
        kinetra::animation::DestroyClipMemory(memory, alloc);
    }
    // Values are sampled at `time` alone; `previousTime` matters for root motion, which is the
    // change between the two. EvaluateClip has to come first because it fills `sampled` for the
    // values and works in the same `memory` that is passed on to the root motion.
    void Run(float previousTime, float time, const kinetra::ValueArray& defaults)
    {
        kinetra::animation::ClipInput input;
        input.m_Time = time;
        kinetra::animation::EvaluateClip(*constant.m_Clip.Get(), input, *memory, *sampled);
        kinetra::animation::ValuesFromClip(defaults, constant, *sampled, entry.m_Bindings, integerStride, *values, *mask, false);
        kinetra::animation::ClipMuscleInput muscleInput;
        muscleInput.m_PreviousTime = previousTime;
        muscleInput.m_Time = time;
        kinetra::animation::EvaluateClipRootMotionDeltaX(constant, muscleInput, motion, *memory);
    }
};

// Each kind is counted from 0 on its own, so "position 1" and "rotation 1" are unrelated. These
// are the indices that the TQS map holds.
void PrintValues(const kinetra::ValueArray& values)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        std::printf("    position %u: %s\n", i, F4(values.m_PositionValues[i]).c_str());
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        std::printf("    rotation %u: %s\n", i, F4(values.m_QuaternionValues[i]).c_str());
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        std::printf("    scale %u: %s\n", i, F4(values.m_ScaleValues[i]).c_str());
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        std::printf("    float %u: %s\n", i, Format(values.m_FloatValues[i]).c_str());
}

// Goes from clips to a shared set, from the set to bindings on the full hierarchy, and then
// repeats one frame on the optimised one. The second pass reuses the set and the avatar but needs
// bindings of its own.
void RunGenericBinding()
{
    std::printf("generic: a walker, two clips, full and optimised\n");
    AnimationScene scene;
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    Vezod::GameObject& walker = scene.MakeObject("Walker");
    Vezod::GameObject& hip = scene.MakeObject("Hip", &walker, Vector3f(0, 1, 0));
    Vezod::GameObject& arm = scene.MakeObject("Arm", &walker, Vector3f(0.2f, 1.5f, 0));
    Vezod::GameObject& hand = scene.MakeObject("Hand", &arm, Vector3f(0, 0.5f, 0));
    Transform& root = *QueryTransform(walker);
    // The order is that of the avatar's skeleton nodes: entry 3, "Arm/Hand", is node 3. The TQS
    // map loop and the checks on nodes 1 to 3 rely on this.
    const std::vector<std::string> paths = {"", "Hip", "Arm", "Arm/Hand"};
    Animator& animator = scene.AddGenericAnimator(walker);
    // Bindings hold path hashes, which cannot be turned back into text, so this table supplies the
    // names for printing.
    std::map<uint32_t, std::string> names;
    for (const std::string& path : paths)
        names[ComputeBindingHash(path.c_str())] = path.empty() ? "(root)" : path;

    // Walk: the hip slides, the arm turns a quarter, the hand goes out, the
    // root moves 2 along x; the hand's position is held at (0, 0.6, 0).
    // Wave: the arm turns an eighth; the hand's scale is held at 1.
    std::string error;
    // Each pair is a curve's value at 0 and at 1 second, in the order of the bindings: three for
    // the hip, four for the arm, one for the flag, then seven muscles. That puts muscle 0 at curve
    // 8 and muscle 6 at curve 14, as the last list says. The held values come after the curves, so
    // the hand's position is bound last.
    AnimationClip* walk = animtool::MakeBoundClip(
        scene, "Walk",
        {{0, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0.70710678f}, {0, 0}, {1, 0.70710678f}, {1, 0}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}},
        {0, 0.6f, 0},
        {TransformCurve("Hip", kBindTransformPosition), TransformCurve("Arm", kBindTransformRotation), ActiveFlag("Arm/Hand"), Muscle(0), Muscle(1),
         Muscle(2), Muscle(3), Muscle(4), Muscle(5), Muscle(6), TransformCurve("Arm/Hand", kBindTransformPosition)},
        error, {{0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}});
    // Skipped if the first clip failed, so that `error` still holds the first clip's message.
    AnimationClip* wave = walk == nullptr ? nullptr
                                          : animtool::MakeBoundClip(scene, "Wave", {{0, 0}, {0, 0.38268343f}, {0, 0}, {1, 0.92387953f}}, {1, 1, 1},
                                                                    {TransformCurve("Arm", kBindTransformRotation), TransformCurve("Arm/Hand", kBindTransformScale)},
                                                                    error);
    CheckBind(walk != nullptr && wave != nullptr, "the clips take their muscle clips " + error);
    // Nothing has been taken from `alloc` yet, so there is nothing to release. All that follows
    // needs both clips.
    if (walk == nullptr || wave == nullptr)
        return;
    // The order decides the index in the set's clip table: Walk is 0, which is the index given to
    // ClipFrame below.
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(walk);
    clips.push_back(wave);
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, alloc);
    std::printf("  set: %d transform bindings (%d varying), %d floats, %d constant values\n", set->transformBindingsCount,
                set->transformBindingsNonConstantCount, set->genericBindingsCount, set->constantCurveValueCount);
    // Varying bindings come first and constant ones after them, so the index alone tells them
    // apart.
    for (int i = 0; i < set->transformBindingsCount; ++i)
        std::printf("    %d: %s %s%s\n", i, names[set->transformBindings[i].path].c_str(), KindName(set->transformBindings[i].attribute),
                    i < set->transformBindingsNonConstantCount ? "" : " (constant)");
    // The arm's rotation appears in both clips but counts once. That leaves hip position and arm
    // rotation as varying, hand position and hand scale as constant. The seven muscle curves are
    // in neither count.
    CheckBind(set->transformBindingsCount == 4 && set->transformBindingsNonConstantCount == 2 && set->genericBindingsCount == 1,
              "the hip, arm and hand curves are four transform bindings, two constant; the active flag one float");

    // Full hierarchy.
    const kinetra::animation::AvatarConstant* avatar = animator.GetAvatarConstant();
    AvatarBindingConstant* avatarBinding = CreateAvatarBindingConstant(root, avatar, alloc);
    AnimatorGenericBindingConstant* generic = CreateAnimatorGenericBindings(*set, root, avatar, nullptr, true, alloc);
    // A reference into `generic`, so it is good only until those bindings are destroyed.
    const kinetra::animation::ControllerBindingConstant& controllerBinding = *generic->controllerBindingConstant;
    std::printf("  full: %d retained transform bindings, compact sampling %s\n", generic->transformBindingsCount,
                generic->compactClipSampling ? "yes" : "no");
    for (int i = 0; i < generic->transformBindingsCount; ++i)
    {
        const Transform* target = static_cast<const Transform*>(generic->transformBindings[i].targetObject);
        std::printf("    %d: %s -> %s\n", i, KindName(generic->transformBindings[i].targetType),
                    target != nullptr ? target->GetName() : "(unbound)");
    }
    // The hand's held scale is its own already and comes last: dropped. Its
    // held position is not (it stands at 0.5): kept.
    CheckBind(generic->transformBindingsCount == 3, "the constant scale already in place is dropped, the constant position kept");
    std::printf("  TQS map:\n");
    for (uint32_t node = 0; node < paths.size(); ++node)
    {
        const kinetra::animation::SkeletonTQSMap& m = controllerBinding.m_SkeletonTQSMap[node];
        std::printf("    %s: T %d Q %d S %d\n", names[ComputeBindingHash(paths[node].c_str())].c_str(), m.m_TIndex, m.m_QIndex, m.m_SIndex);
    }
    // Indices count within one kind: the hip has position 0 and the hand position 1, while the arm
    // has rotation 0. -1 means that no value drives that part of the node, as with the hand's
    // scale, whose binding was dropped.
    CheckBind(controllerBinding.m_SkeletonTQSMap[1].m_TIndex == 0 && controllerBinding.m_SkeletonTQSMap[2].m_QIndex == 0 &&
                  controllerBinding.m_SkeletonTQSMap[3].m_TIndex == 1 && controllerBinding.m_SkeletonTQSMap[3].m_SIndex == -1,
              "the hip's position, the arm's rotation and the hand's position drive their nodes");
    std::printf("  defaults:\n");
    PrintValues(*controllerBinding.m_DynamicValuesDefault);

    kinetra::animation::AvatarInput input;
    kinetra::animation::AvatarMemory memory;
    kinetra::animation::AvatarWorkspace workspace;
    kinetra::animation::AvatarOutput output;
    ClipFrame frame(*walk, *set->animationSet, 0, *controllerBinding.m_DynamicValuesConstant);
    // Connects the two halves of a frame: Run writes the root motion here and EvaluateAvatarX
    // reads it through `output`.
    output.m_Motion = &frame.motion;
    struct Expected
    {
        float time;
        Vector3f hip;
        float armTurn;   // degrees about y
        bool handActive;
        float rootX;
    };
    // Expected values follow from Walk. At 0.5 the hip is halfway, and the arm's blend (0, 0.3536,
    // 0, 0.8536) has y/w = 0.4142, the tangent of 22.5 degrees, so it stands for a 45-degree turn
    // once normalised. The flag's curve runs from 1 to 0, and the hand counts as active until it
    // reaches 0.
    const Expected frames[] = {{0.5f, Vector3f(0.5f, 1, 0), 45.0f, true, 1.0f}, {1.0f, Vector3f(1, 1, 0), 90.0f, false, 2.0f}};
    float previous = 0.0f;
    for (const Expected& e : frames)
    {
        frame.Run(previous, e.time, *controllerBinding.m_DynamicValuesDefault);
        // The next frame's root motion starts where this one ended. `memory` also carries the
        // avatar's position along, so x goes from 0 to 1 and then to 2.
        previous = e.time;
        kinetra::animation::EvaluateAvatarX(avatar, &input, &output, &memory, &workspace);
        // The Animator applies root motion to its own Transform.
        root.SetPosition(Vector3f(memory.m_AvatarX.t.x, memory.m_AvatarX.t.y, memory.m_AvatarX.t.z));
        // Puts the sampled values into the bindings; the next call is the one that moves the
        // Transforms, so the two cannot be swapped. The active flag goes through its own call as a
        // float.
        SetGenericTransformPropertyValues(*generic, *frame.values, &root);
        SetTransformPropertyApplyMainThread(root, *generic, *avatarBinding);
        SetGenericFloatPropertyValues(*generic, *frame.values);
        std::printf("  frame at %s: root motion %s, avatar at %s\n", Format(e.time).c_str(),
                    F4(kinetra::animation::MotionOutputGetDeltaPosition(frame.motion)).c_str(), F4(memory.m_AvatarX.t).c_str());
        PrintValues(*frame.values);
        for (Vezod::GameObject* object : {&hip, &arm, &hand})
            std::printf("    %s: local %s, world %s, rotation %s, active %s\n", object->GetName(),
                        Format(QueryTransform(*object)->GetLocalPosition()).c_str(), Format(QueryTransform(*object)->GetPosition()).c_str(),
                        Format(QueryTransform(*object)->GetLocalRotation()).c_str(), object->IsSelfActive() ? "yes" : "no");
        // A turn about y has sin(half) in y and cos(half) in w: 90 degrees gives 0.7071 for both.
        // The components are compared directly, so the negated quaternion would fail although it
        // is the same rotation.
        const float half = 0.5f * e.armTurn * 3.14159265f / 180.0f;
        const Quaternionf turn(0, std::sin(half), 0, std::cos(half));
        const Quaternionf armRotation = QueryTransform(arm)->GetLocalRotation();
        CheckBind(Near(QueryTransform(hip)->GetLocalPosition(), e.hip) && std::fabs(armRotation.y - turn.y) < 1e-5f &&
                      std::fabs(armRotation.w - turn.w) < 1e-5f && hand.IsSelfActive() == e.handActive,
                  "the hip at " + Format(e.hip) + ", the arm turned " + Format(e.armTurn) + " degrees, the hand " +
                      (e.handActive ? "active" : "inactive"));
        // The hand held at (0, 0.6, 0) under the arm, which the turn about y
        // leaves in place: the root, plus the arm's (0.2, 1.5, 0), plus 0.6 up.
        CheckBind(Near(QueryTransform(hand)->GetPosition(), Vector3f(e.rootX + 0.2f, 2.1f, 0)),
                  "root motion moved the walker to x " + Format(e.rootX) + " and the hand went with it");
    }
    // These bindings hold pointers to the hip's and arm's Transforms, which the optimisation below
    // removes, so they are released before it.
    DestroyAnimatorGenericBindings(generic, alloc);
    DestroyAvatarBindingConstant(avatarBinding, alloc);

    // Optimised: only the hand stays, under the root, placed from the pose.
    const std::string exposed[1] = {"Arm/Hand"};
    OptimizeTransformHierarchy(walker, exposed, 1);
    // Looked up as "Hand", not "Arm/Hand": the exposed object now sits directly under the root.
    Transform* exposedHand = FindRelativeTransformWithPath(root, "Hand");
    CheckBind(!animator.GetHasTransformHierarchy() && exposedHand != nullptr && root.GetChildrenCount() == 1,
              "optimised: the hand alone is left, under the root");
    if (exposedHand != nullptr)
    {
        // Has to exist before the generic bindings, which take it as an argument.
        AvatarBindingConstant* flat = CreateAvatarBindingConstantOpt(root, avatar, alloc);
        AnimatorGenericBindingConstant* optimised = CreateAnimatorGenericBindingsOpt(*set, root, avatar, nullptr, *flat, true, alloc);
        std::printf("  optimised: %d flattened Transforms, %d transform bindings, the active flag %s\n", flat->flattenedSkeletonCount,
                    optimised->transformBindingsCount, optimised->genericBindings[0].targetType == kBindGameObjectActive ? "bound" : "unbound");
        // Node 3 is "Arm/Hand". No transform bindings remain because the curves now drive the
        // skeleton pose, and the hand is placed from that pose.
        CheckBind(flat->flattenedSkeletonCount == 1 && flat->flattenedSkeleton[0].poseIndex == 3 && optimised->transformBindingsCount == 0,
                  "the hand is placed from skeleton node 3");
        kinetra::animation::AvatarOutput poseOutput;
        kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose(avatar->m_AvatarSkeleton.Get(), alloc);
        // A new frame is needed because the value layout comes from the optimised bindings, not
        // from the full ones.
        ClipFrame optimisedFrame(*walk, *set->animationSet, 0, *optimised->controllerBindingConstant->m_DynamicValuesConstant);
        optimisedFrame.Run(0.0f, 0.5f, *optimised->controllerBindingConstant->m_DynamicValuesDefault);
        // `values` and `pose` are lent to `poseOutput`. They belong to the frame and to this
        // block, which is why both pointers are cleared again before the clean-up.
        poseOutput.m_Values = optimisedFrame.values;
        poseOutput.m_SkeletonPose = pose;
        kinetra::animation::AvatarMemory optimisedMemory;
        // EvaluateAvatarX is not run in this pass, so the root position it would give at 0.5 is
        // set by hand, here for the avatar and below for the Transform.
        optimisedMemory.m_AvatarX.t = math::float4Make(1, 0, 0, 0);
        // Turns the values into a finished skeleton pose and sets the ready flag checked below. It
        // has to run before the hand is placed, since that step reads `pose`.
        kinetra::animation::EvaluateAvatarSkeletonPoseOutput(avatar, optimised->controllerBindingConstant, &poseOutput, &optimisedMemory);
        root.SetPosition(Vector3f(1, 0, 0));
        SetFlattenedSkeletonTransformsMainThread(*flat, *optimised, *pose);
        SetGenericFloatPropertyValues(*optimised, *optimisedFrame.values);
        std::printf("    Hand: world %s\n", Format(exposedHand->GetPosition()).c_str());
        // Root 1 plus the arm's 0.2 gives x 1.2, and the arm's 1.5 plus the held 0.6 gives y 2.1,
        // the same sum as for the full hierarchy.
        CheckBind(optimisedMemory.m_SkeletonPoseOutputReady == 1 && Near(exposedHand->GetPosition(), Vector3f(1.2f, 2.1f, 0)),
                  "the exposed hand stands where the full hierarchy put it at 0.5");
        poseOutput.m_Values = nullptr;
        poseOutput.m_SkeletonPose = nullptr;
        kinetra::skeleton::DestroySkeletonPose(pose, alloc);
        DestroyAnimatorGenericBindings(optimised, alloc);
        DestroyAvatarBindingConstant(flat, alloc);
    }
    DeoptimizeTransformHierarchy(walker);
    CheckBind(animator.GetHasTransformHierarchy() && FindRelativeTransformWithPath(root, "Arm/Hand") != nullptr, "de-optimised: the arm and hand are back");
    // `frame` is declared after `output` and so is destroyed before it; clearing the pointer keeps
    // `output` from referring to a motion that is gone.
    output.m_Motion = nullptr;
    // Released last because both groups of bindings were made from this set and the frames refer
    // into it while they run.
    DestroyAnimationSetBindings(set, alloc);
}

// One frame of a humanoid without clips or a controller. Each step leaves its result in the shared
// objects for the next, and the checks read them in between, so moving a call also changes what
// the checks around it see.
void RunHumanoidSteps()
{
    using namespace kinetra;
    using namespace kinetra::animation;
    using namespace kinetratest;
    std::printf("humanoid: the avatar steps in the order of the Animator's jobs\n");
    memory::KinetraAllocator alloc(kMemAnimation);
    HumanoidAvatar character(alloc);
    const AvatarConstant* avatar = character.avatar;
    AvatarInput* input = CreateAvatarInput(avatar, alloc);
    AvatarMemory* memory = CreateAvatarMemory(avatar, alloc);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, alloc);
    AvatarOutput* output = CreateAvatarOutput(avatar, false, alloc);
    // Lives on the stack and is lent to `output`; the link is cut again before `output` is
    // destroyed.
    MotionOutput motion;
    output->m_Motion = &motion;
    ControllerBindingConstant binding;
    binding.m_AvatarConstant = avatar;
    // An alias into `output`, so writing a goal or a root here is the same as changing the input
    // of the following steps.
    human::HumanPose& pose = *output->m_HumanPose;
    const human::Human* human = character.rig.human;

    // The graph's output of this frame: a step of (0.5, 0, 0) in 0.25 s, the
    // feet last frame at (±0.1, 0, 0), the left foot planted and the right
    // one swinging forward.
    motion.m_DeltaTime = 0.25f;
    // 2 units per second over 0.25 s is the step of 0.5. It is chosen to cancel the left foot's
    // move: -0.4 + 0.5 = 0.1, its place in the last frame. The right foot ends at 0.2 + 0.5 = 0.7,
    // which is 0.8 from its old -0.1.
    motion.m_Velocity = math::float4Make(2, 0, 0, 0);
    motion.m_RootXZWeight = 1.0f;
    motion.m_PrevLeftFootX.t = math::float4Make(0.1f, 0, 0, 0);
    motion.m_PrevRightFootX.t = math::float4Make(-0.1f, 0, 0, 0);
    pose.m_GoalArray[human::kLeftFootGoal].m_X.t = math::float4Make(-0.4f, 0, 0, 0);
    pose.m_GoalArray[human::kRightFootGoal].m_X.t = math::float4Make(0.2f, 0, 0.3f, 0);
    pose.m_RootX.t = math::float4Make(0, 1, 0, 0);
    // Gives each degree of freedom a different but repeatable value within 0.2 of zero, so the
    // body is checked in an uneven pose.
    for (int32_t m = 0; m < human::kLastDoF; ++m)
        pose.m_DoFArray[m] = 0.2f * std::sin(float(m));

    std::printf("  forward job: EvaluateAvatarAdditionalValues (no controller: nothing to copy)\n");
    EvaluateAvatarAdditionalValues(&binding, input, memory, nullptr, workspace, output);
    EvaluateAvatarDX(&binding, input, memory, workspace, output);
    // By hand: the left goal carried by the step is at (0.1, 0, 0), where the
    // left foot was: speed 0; the right one moved sqrt(0.8^2 + 0.3^2).
    std::printf("  forward job: EvaluateAvatarDX: pivot weight %s, pivot %s\n", Format(memory->m_PivotWeight).c_str(), F4(memory->m_Pivot).c_str());
    // Weight 0 puts the pivot fully on the left foot, so its x is that of the left goal, -0.4.
    CheckBind(std::fabs(memory->m_PivotWeight) < 1e-6f && std::fabs(memory->m_Pivot.x + 0.4f) < 1e-6f,
              "the pivot sits on the planted left foot (first evaluation: no correction)");
    EvaluateAvatarX(avatar, input, output, memory, workspace);
    std::printf("  forward job: EvaluateAvatarX: avatar at %s\n", F4(memory->m_AvatarX.t).c_str());
    // The motion is in units of the human's scale, so the 0.5 step has to be multiplied by it
    // before it is compared with the avatar's position.
    CheckBind(std::fabs(memory->m_AvatarX.t.x - 0.5f * human->m_Scale) < 1e-5f, "the avatar moved the step times the human's scale");

    std::printf("  main thread: root-motion callbacks\n");
    EvaluateAvatarRetarget(avatar, input, output, memory, workspace, true);
    // A double-precision copy of the pose as the retarget step left it. The IK step does not
    // change it, so it still gives the elbow's place before the solve in the hint check below.
    const PoseD humanGlobal = GlobalD(character.rig.skeleton, ToD(workspace->m_HumanSkeletonLocal));
    XformD root = XD(pose.m_RootX);
    const glm::dvec3 massCentre = MassCenterD(human, humanGlobal);
    std::printf("  retarget job: EvaluateAvatarRetarget: body root %s, mass centre (%s, %s, %s)\n", F4(pose.m_RootX.t).c_str(),
                Format(float(massCentre.x)).c_str(), Format(float(massCentre.y)).c_str(), Format(float(massCentre.z)).c_str());
    CheckBind(glm::length(massCentre - root.t) < 1e-4, "the body's mass centre is the placed root");

    std::printf("  main thread: OnAnimatorIK sets the right hand's goal\n");
    const int32_t handNode = human->m_HumanBoneIndex[human::kRightHand];
    // Starts from where the hand is now and moves it by about 0.14, so the goal differs clearly
    // from the present pose and the hand reaches it only if the solve has worked.
    const glm::dvec3 target = humanGlobal[size_t(handNode)].t + glm::dvec3(0.05, -0.1, 0.08);
    pose.m_GoalArray[human::kRightHandGoal].m_X.t = math::float4Make(float(target.x), float(target.y), float(target.z), 0);
    // Full weight, so the hand is meant to land on the goal itself and not part of the way.
    pose.m_GoalArray[human::kRightHandGoal].m_WeightT = 1.0f;
    EvaluateAvatarIK(avatar, input, output, memory, workspace, true);
    const int32_t elbow = human->m_HumanBoneIndex[human::kRightLowerArm];
    std::printf("  IK job: EvaluateAvatarIK: right hint %s\n", F4(pose.m_GoalArray[human::kRightHandGoal].m_HintT).c_str());
    CheckBind(glm::length(VD(pose.m_GoalArray[human::kRightHandGoal].m_HintT) - humanGlobal[size_t(elbow)].t) < 1e-5,
              "the right hint is the elbow before the solve");
    // A goal weight lasts for one solve. Whoever wants the hand held has to set it again for the
    // next one.
    CheckBind(pose.m_GoalArray[human::kRightHandGoal].m_WeightT == 0.0f, "the IK requests are dropped after the solve");
    EvaluateAvatarEnd(avatar, input, output, memory, workspace);
    // The pose is still local to each parent at this point, so it is made global here to find the
    // hand. This must come before EvaluateAvatarSkeletonPoseOutput, which changes the same pose.
    const PoseD avatarGlobal = GlobalD(character.skeleton, ToD(output->m_SkeletonPose));
    const double reached = glm::length(avatarGlobal[size_t(character.AvatarNodeOfBone(human::kRightHand))].t - target);
    std::printf("  IK job: EvaluateAvatarEnd: the avatar's right hand %s from its goal\n", Format(float(reached)).c_str());
    CheckBind(reached < 2e-3, "the avatar skeleton's right hand reached its goal");

    EvaluateAvatarSkeletonPoseOutput(avatar, &binding, output, memory);
    std::printf("  write job: no Transforms, the pose made global and ready\n");
    // Read straight from the pose without GlobalD, because the step above has already made it
    // global.
    const math::xform& hand = output->m_SkeletonPose->m_X[character.AvatarNodeOfBone(human::kRightHand)];
    CheckBind(memory->m_SkeletonPoseOutputReady == 1 && glm::length(VD(hand.t) - target) < 2e-3, "the global pose holds the hand at its goal");

    // The motion is a local variable, so it is detached before `output` is handed over for
    // destruction. The four objects then go in the reverse of the order they were made.
    output->m_Motion = nullptr;
    DestroyAvatarOutput(output, alloc);
    DestroyAvatarWorkspace(workspace, alloc);
    DestroyAvatarMemory(memory, alloc);
    DestroyAvatarInput(input, alloc);
}
}  // namespace

// Sets up the engine itself before any scene object is made, so a caller need not do so. Both
// parts run whatever the first one finds; the result is 1 if any check failed and 0 otherwise.
int RunBindTool()
{
    EnsureAnimationEngine();
    RunGenericBinding();
    RunHumanoidSteps();
    if (s_BindFailures != 0)
    {
        std::printf("vezod-animtool bind: %d checks FAILED\n", s_BindFailures);
        return 1;
    }
    std::printf("vezod-animtool bind: ok\n");
    return 0;
}
