// vezod-animation-assets: the animator's assets written and read in every
// transfer kind, and avatars built from test hierarchies.
//
//   vezod-animation-assets [controller|override|avatar|all] [--quiet]
//
// controller: a controller of 200 states made from state-machine text,
//   printed state by state (trees, transitions, conditions), then written and
//   read natively, with the bytes swapped and tolerantly: as stored, with
//   fields missing from the stored tree (they read as constructed), with its
//   states claiming version 1 (cycle offsets read as 0) and version 2 (kept),
//   and with its blend-tree nodes claiming version 1.
// override: two override controllers chained on it, each kind read back, the
//   effective clip lists printed, and a loop refused.
// avatar: a humanoid and a generic avatar built from the shared rigs, printed;
//   every validation message of the builder for its failing description; the
//   pose match's report after bones are moved.
//
// Each step checks what it prints; the run ends with "vezod-animation-assets:
// ok" or one FAILED line per check that did not hold. --quiet leaves out the
// per-state lines.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Controller/ControllerValidation.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Animator/Support/HumanoidRig.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
// Raised only by Check; main turns any count above zero into exit code 1.
int g_Failures = 0;
bool g_Quiet = false;

// Prints only when a check fails and never stops the run. Code that needs the checked condition to
// go on must test it again itself, as RunAvatar does before it prints a freshly built avatar.
void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::printf("FAILED: %s\n", what.c_str());
        ++g_Failures;
    }
}

// Serializes the object into a byte vector, with the byte order reversed when kSwap is true. The
// results are compared byte for byte, so two objects count as equal when their unswapped bytes are
// equal.
template<bool kSwap>
std::vector<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<kSwap> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    object.VirtualRedirectTransfer(writer);
    // The writer works through a cache, so it has to be completed before the array is copied out;
    // otherwise the tail of the data could be absent.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// The counterpart of Write, with the same meaning of kSwap. True means only that the reader did
// not run past the end of the bytes; whether the values are right is left to the callers, which
// write the object again and compare, or tally its contents.
template<bool kSwap>
bool Read(const std::vector<uint8_t>& bytes, Object& object)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}

// Every node of the tree with the name gets another, so the tolerant reader
// finds no such field; answers how many.
int Hide(TypeTree& tree, const char* name)
{
    int hidden = 0;
    // A prefix keeps the new name apart from the searched one: m_Speed becomes gone_m_Speed, which
    // an exact comparison with m_Speed no longer matches.
    const std::string gone = std::string("gone_") + name;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        // The string is fetched again for every node and not used after the rename below, so
        // nothing here depends on the tree's string storage staying put.
        const char* node = tree.GetString(tree.GetNodes()[i].m_NameStrOffset);
        if (node != nullptr && std::strcmp(node, name) == 0)
        {
            tree.AssignNameString(tree.IteratorAt(i), gone.c_str());
            ++hidden;
        }
    }
    return hidden;
}

// Every node of the type claims the version; answers how many.
int ClaimVersion(TypeTree& tree, const char* type, int version)
{
    int claimed = 0;
    for (TypeTreeNode& node : tree.GetNodes())
    {
        const char* name = tree.GetString(node.m_TypeStrOffset);
        if (name != nullptr && std::strcmp(name, type) == 0)
        {
            // Versions are held in 16 bits in the node. Only the claimed number changes; the
            // stored bytes and the node layout stay as they were written.
            node.m_Version = int16_t(version);
            ++claimed;
        }
    }
    return claimed;
}

// Creates an object of class T and enters it in made, which owns it from then on: main destroys
// the entries, so callers must not. The vector holds pointers, so the returned reference stays
// good when the vector grows. The object is not awakened here; callers that need that do it
// themselves.
template<class T>
T& Make(std::vector<Object*>& made, const char* name)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name);
    made.push_back(object);
    return *object;
}

// Falls back to the decimal id when the controller has no string for it, so the printed lines
// still tell different ids apart.
std::string Name(const RuntimeAnimatorController& controller, uint32_t id)
{
    const std::string name = controller.StringFromID(id);
    return name.empty() ? std::to_string(id) : name;
}

// Lists the nodes flat, in array order and without nesting. A 1D node on a parameter Speed with
// thresholds 0 and 0.5, followed by two leaves with clip ids 0 and 1, gives "1d Speed [0.00,0.50],
// clip 0, clip 1".
std::string Describe(const RuntimeAnimatorController& controller, const kinetra::animation::BlendTreeConstant& tree)
{
    using namespace kinetra::animation;
    std::string text;
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n].Get();
        char part[96];
        // A node without children is a leaf and is described by its clip id; its blend type is not
        // looked at.
        if (node.m_ChildCount == 0)
            std::snprintf(part, sizeof(part), "clip %u", node.m_ClipID);
        else if (node.m_BlendType == kBlendTree1D)
        {
            const Blend1dDataConstant* data = node.m_Blend1dData.Get();
            std::string thresholds;
            // A node without 1D data prints an empty list. Thresholds are cut to four characters
            // rather than rounded: 0.5 becomes "0.500000" and then "0.50", while -1 gives "-1.0".
            for (uint32_t c = 0; data != nullptr && c < data->m_ChildCount; ++c)
                thresholds += (c ? "," : "") + std::to_string(data->m_ChildThresholdArray[c]).substr(0, 4);
            std::snprintf(part, sizeof(part), "1d %s [%s]", Name(controller, node.m_BlendEventID).c_str(), thresholds.c_str());
        }
        else
            std::snprintf(part, sizeof(part), "type %u of %u", node.m_BlendType, node.m_ChildCount);
        text += (n ? ", " : "") + std::string(part);
    }
    return text;
}

// Walks from the controller blob to its machines, states, transitions and conditions, turning ids
// into names through Name. A controller without a blob gets one line and nothing else, so this can
// be called before the validity of a controller is settled.
void PrintController(RuntimeAnimatorController& controller)
{
    const kinetra::animation::ControllerConstant* constant = controller.GetAsset();
    if (constant == nullptr)
    {
        std::printf("  (no controller blob)\n");
        return;
    }
    std::printf("  %u layer(s), %u state machine(s), %u parameter(s), %zu clip(s)\n", constant->m_LayerCount, constant->m_StateMachineCount,
                constant->m_Values.Get()->m_Count, controller.GetAnimationClips().size());
    for (uint32_t m = 0; m < constant->m_StateMachineCount; ++m)
    {
        const kinetra::statemachine::StateMachineConstant& machine = *constant->m_StateMachineArray[m].Get();
        // The default state is stored as an index into the machine's own state array, so a machine
        // must have at least one state to be printed.
        std::printf("  machine %u: %u states, default %s, %u any-state transition(s)\n", m, machine.m_StateConstantCount,
                    Name(controller, machine.m_StateConstantArray[machine.m_DefaultState].Get()->m_NameID).c_str(),
                    machine.m_AnyStateTransitionConstantCount);
        // The quiet flag is part of the loop condition, so the layer and machine summaries are
        // printed in either case.
        for (uint32_t s = 0; s < machine.m_StateConstantCount && !g_Quiet; ++s)
        {
            const kinetra::statemachine::StateConstant& state = *machine.m_StateConstantArray[s].Get();
            std::string transitions;
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
            {
                const kinetra::statemachine::TransitionConstant& transition = *state.m_TransitionConstantArray[t].Get();
                // Destinations are also indices into this machine's states, not ids; the id for
                // the name comes from the state found there.
                transitions += " -> " + Name(controller, machine.m_StateConstantArray[transition.m_DestinationState].Get()->m_NameID);
                for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c)
                {
                    const kinetra::statemachine::ConditionConstant& condition = *transition.m_ConditionConstantArray[c].Get();
                    char text[64];
                    std::snprintf(text, sizeof(text), " if %s mode %u %.2f", Name(controller, condition.m_EventID).c_str(),
                                  condition.m_ConditionMode, condition.m_EventThreshold);
                    transitions += text;
                }
            }
            // Only the first blend tree of a state is described, so every state printed here must
            // have one.
            std::printf("    %s speed %.2f cycle %.2f: %s;%s\n", Name(controller, state.m_NameID).c_str(), state.m_Speed, state.m_CycleOffset,
                        Describe(controller, *state.m_BlendTreeConstantArray[0].Get()).c_str(), transitions.c_str());
        }
    }
}

// What the checks compare after each read.
struct Tally
{
    // A state is fast when its speed is exactly 1.5 and has an offset when its cycle offset is not
    // zero. Conditions are counted one by one, so a transition with two 'greater' conditions adds
    // two.
    int fastStates = 0, offsetStates = 0, greaterConditions = 0, layersWithIK = 0;
};
// Reduces a controller to four numbers, so that a field lost or changed in a read shows up as a
// different count. Without a blob all four stay zero; some checks expect a zero, which is why
// RunController also checks separately that the blob exists.
Tally Count(RuntimeAnimatorController& controller)
{
    Tally tally;
    const kinetra::animation::ControllerConstant* constant = controller.GetAsset();
    if (constant == nullptr)
        return tally;
    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
        tally.layersWithIK += constant->m_LayerArray[l].Get()->m_IKPass ? 1 : 0;
    // Layers are counted across the whole controller, but states and conditions come from the
    // first machine alone.
    const kinetra::statemachine::StateMachineConstant& machine = *constant->m_StateMachineArray[0].Get();
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const kinetra::statemachine::StateConstant& state = *machine.m_StateConstantArray[s].Get();
        // The exact comparison holds because 1.5 has an exact binary form, so a read that keeps
        // the value gives the same float.
        tally.fastStates += state.m_Speed == 1.5f ? 1 : 0;
        tally.offsetStates += state.m_CycleOffset != 0.0f ? 1 : 0;
        for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
        {
            const kinetra::statemachine::TransitionConstant& transition = *state.m_TransitionConstantArray[t].Get();
            for (uint32_t c = 0; c < transition.m_ConditionConstantCount; ++c)
                tally.greaterConditions +=
                    transition.m_ConditionConstantArray[c].Get()->m_ConditionMode == kinetra::statemachine::kConditionModeGreater ? 1 : 0;
        }
    }
    return tally;
}

void PrintTally(const char* kind, const Tally& t)
{
    // The label column is 34 wide, the length of the longest labels in RunController, such as
    // "tolerant, missing m_ConditionMode:", so the counts line up.
    std::printf("  %-34s fast states %d, offset states %d, 'greater' conditions %d, layers with IK %d\n", kind, t.fastStates, t.offsetStates,
                t.greaterConditions, t.layersWithIK);
}

// Builds the test controller shared by the controller and override steps. The clips are made in
// the order Idle, Walk, Run, Sprint, and other code relies on it: validation is told there are 4
// clips, and RunOverride looks up Run's place as index 2. The controller goes into made; the clips
// come from the scene and do not.
AnimatorController* RingController(std::vector<Object*>& made, AnimationScene& scene, int states)
{
    std::unique_ptr<animatortest::TextController> text = animatortest::ControllerFromText(animatortest::RingControllerText(states));
    AnimatorController& controller = Make<AnimatorController>(made, "Ring");
    AnimationClipVector clips;
    for (const char* name : {"Idle", "Walk", "Run", "Sprint"})
        clips.push_back(PPtr<AnimationClip>(&scene.MakeClip(name, 0, false)));
    controller.SetRuntimeData(text->constant, text->tos, clips);
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    return &controller;
}

// Takes the tally and native bytes of one controller as the baseline, then reads it back in each
// way listed in kinds. A result is judged by its tally, by the validator and, where the read
// should lose nothing, by writing it again and comparing with the native bytes.
void RunController(AnimationScene& scene, std::vector<Object*>& made)
{
    std::printf("== a controller of 200 states from state-machine text\n");
    AnimatorController& controller = *RingController(made, scene, 200);
    Check(controller.GetAsset() != nullptr, "the ring controller is valid");
    PrintController(controller);
    const Tally stored = Count(controller);
    PrintTally("as made:", stored);
    // These counts belong to a ring of 200 states. Another size passed to RingController needs
    // other numbers here and in the swapped check below, which repeats the 200.
    Check(stored.fastStates == 20 && stored.offsetStates == 29 && stored.greaterConditions == 200, "the ring's tallies");
    const std::vector<uint8_t> native = Write<false>(controller);
    std::printf("  stored in %zu bytes, blob size %u\n", native.size(), controller.GetControllerSize());

    // One way of reading: read fills a fresh controller and says whether that worked, and check
    // compares the tally of the result with what this way should keep or lose.
    struct Kind
    {
        const char* name;
        std::function<bool(AnimatorController&)> read;
        std::function<void(const Tally&)> check;
    };
    const StoredObject tree = StoreObject(controller);
    // Turns an edit of the type tree into a read function. Each read edits its own copy, so a
    // field hidden for one kind is still there for the next. The edit is captured by value because
    // it is a parameter that ends with this call; tree is captured by reference and must outlive
    // kinds.
    auto tolerant = [&tree](std::function<void(TypeTree&)> edit) {
        return [&tree, edit](AnimatorController& target) {
            StoredObject copy = tree;
            edit(copy.tree);
            return ReadTolerantly(target, copy);
        };
    };
    // Each row changes one thing and checks the count it should move. Without m_Speed all states
    // fall back to speed 1, so the 20 fast ones drop to 0 while the cycle offsets stay. States
    // claiming version 1 do the reverse: the 29 offsets become 0 and the speeds stay.
    const Kind kinds[] = {
        {"native:", [&](AnimatorController& c) { return Read<false>(native, c); },
         [&](const Tally& t) { Check(t.fastStates == stored.fastStates && t.offsetStates == stored.offsetStates, "native read"); }},
        {"swapped:", [&](AnimatorController& c) { return Read<true>(Write<true>(controller), c); },
         [&](const Tally& t) { Check(t.fastStates == stored.fastStates && t.greaterConditions == 200, "swapped read"); }},
        {"tolerant, as stored:", tolerant([](TypeTree&) {}),
         [&](const Tally& t) { Check(t.offsetStates == stored.offsetStates && t.layersWithIK == 1, "tolerant read"); }},
        {"tolerant, missing m_Speed:", tolerant([](TypeTree& t) { Check(Hide(t, "m_Speed") > 0, "m_Speed in the tree"); }),
         [&](const Tally& t) { Check(t.fastStates == 0 && t.offsetStates == stored.offsetStates, "a missing speed reads as 1"); }},
        {"tolerant, missing m_ConditionMode:", tolerant([](TypeTree& t) { Hide(t, "m_ConditionMode"); }),
         [&](const Tally& t) { Check(t.greaterConditions == 0, "a missing condition mode reads as 1 (if)"); }},
        {"tolerant, missing m_IKPass:", tolerant([](TypeTree& t) { Hide(t, "m_IKPass"); }),
         [&](const Tally& t) { Check(t.layersWithIK == 1, "a missing IK pass reads as true"); }},
        {"tolerant, states of version 1:", tolerant([](TypeTree& t) { ClaimVersion(t, "StateConstant", 1); }),
         [&](const Tally& t) { Check(t.offsetStates == 0 && t.fastStates == stored.fastStates, "version 1 states read cycle offset 0"); }},
        {"tolerant, states of version 2:", tolerant([](TypeTree& t) { ClaimVersion(t, "StateConstant", 2); }),
         [&](const Tally& t) { Check(t.offsetStates == stored.offsetStates, "version 2 states keep their cycle offsets"); }},
        {"tolerant, tree nodes of version 1:", tolerant([](TypeTree& t) { ClaimVersion(t, "BlendTreeNodeConstant", 1); }),
         [&](const Tally& t) { Check(t.fastStates == stored.fastStates, "version 1 nodes without node thresholds read as stored"); }},
    };
    for (const Kind& kind : kinds)
    {
        // Each kind reads into a new controller, so no value can be left over from an earlier read
        // and pass for one that was just read.
        AnimatorController& read = Make<AnimatorController>(made, "");
        Check(kind.read(read), std::string(kind.name) + " stays inside its bytes");
        const Tally tally = Count(read);
        PrintTally(kind.name, tally);
        kind.check(tally);
        std::string problem;
        // The null test comes first and keeps the validator from being handed a missing blob. The
        // 4 is the number of clips RingController makes.
        Check(read.GetAsset() != nullptr && kinetra::animation::ValidateControllerConstant(*read.GetAsset(), 4, problem),
              std::string(kind.name) + " validates " + problem);
        // Reads that drop a field or a cycle offset cannot give the native bytes again, so they
        // are left out by the start of their names: 17 characters cover every "tolerant, missing"
        // row, and 29 reach just past the version digit, so version 1 is left out and version 2 is
        // still compared. A new row is sorted by its name in the same way.
        if (std::strncmp(kind.name, "tolerant, missing", 17) != 0 && std::strncmp(kind.name, "tolerant, states of version 1", 29) != 0)
            Check(Write<false>(read) == native, std::string(kind.name) + " writes the same bytes again");
    }
}

// Compares position by position, so the same clips in another order are not equal.
bool IDsEqual(const AnimationClipVector& a, const AnimationClipVector& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].GetInstanceID() != b[i].GetInstanceID())
            return false;
    return true;
}

void PrintClips(const char* label, const AnimationClipVector& clips)
{
    std::printf("  %s:", label);
    for (const PPtr<AnimationClip>& clip : clips)
    {
        // The conversion looks up the object behind the reference and can give null, which is
        // printed as a place in the list rather than skipped.
        const AnimationClip* object = clip;
        std::printf(" %s", object != nullptr ? object->GetName() : "(none)");
    }
    std::printf("\n");
}

// Builds B on A on the ring controller and follows one clip through both. Run is at index 2; A
// replaces it with Dash, and B replaces Dash with Stride, so B plays Stride there. Both override
// controllers are then written and read in each kind, and last the chain is tried the wrong way
// round.
void RunOverride(AnimationScene& scene, std::vector<Object*>& made)
{
    std::printf("== an override chain on the ring controller\n");
    AnimatorController& base = *RingController(made, scene, 200);
    AnimationClip& stride = scene.MakeClip("Stride", 0, false);
    AnimationClip& dash = scene.MakeClip("Dash", 0, false);
    AnimatorOverrideController& a = Make<AnimatorOverrideController>(made, "A");
    a.SetAnimatorController(&base);
    a.SetClip("Walk", PPtr<AnimationClip>(&stride));
    a.SetClip("Run", PPtr<AnimationClip>(&dash));
    AnimatorOverrideController& b = Make<AnimatorOverrideController>(made, "B");
    b.SetAnimatorController(&a);
    // B's pairs name the clips it gets from A, not those of the ring controller, so the key is
    // Dash and not Run.
    b.SetClip("Dash", PPtr<AnimationClip>(&stride));
    PrintClips("base", base.GetAnimationClips());
    PrintClips("A on the base", a.GetAnimationClips());
    PrintClips("B on A", b.GetAnimationClips());
    Check(AnimatorOverrideController::GetEffectiveController(&b) == &base, "B's effective controller is the base");
    // Index 2 is Run's place in the base list. Finding Stride there shows that both replacements
    // were applied, one after the other.
    Check(b.GetAnimationClips()[2] == PPtr<AnimationClip>(&stride), "B replaces A's replacement");
    Check(b.GetAnimationSetBindings() != nullptr, "B builds bindings");

    for (AnimatorOverrideController* over : {&a, &b})
    {
        const std::vector<uint8_t> native = Write<false>(*over);
        std::printf("  %s stored in %zu bytes\n", over->GetName(), native.size());
        AnimatorOverrideController& fromNative = Make<AnimatorOverrideController>(made, "");
        AnimatorOverrideController& fromSwapped = Make<AnimatorOverrideController>(made, "");
        AnimatorOverrideController& fromTolerant = Make<AnimatorOverrideController>(made, "");
        AnimatorOverrideController& withoutPairs = Make<AnimatorOverrideController>(made, "");
        // Whatever kind was read, the copy is written unswapped and compared with the same native
        // bytes, so one reference serves all three checks.
        Check(Read<false>(native, fromNative) && Write<false>(fromNative) == native, std::string(over->GetName()) + " native");
        Check(Read<true>(Write<true>(*over), fromSwapped) && Write<false>(fromSwapped) == native, std::string(over->GetName()) + " swapped");
        Check(ReadTolerantly(fromTolerant, StoreObject(*over)) && Write<false>(fromTolerant) == native, std::string(over->GetName()) + " tolerant");
        StoredObject stored = StoreObject(*over);
        // With the pair list hidden, the read must leave the new controller's list empty and still
        // restore the reference to the base, which shows that one missing field does not disturb
        // the other.
        Hide(stored.tree, "m_Clips");
        Check(ReadTolerantly(withoutPairs, stored) && withoutPairs.m_Clips.empty() && withoutPairs.GetAnimatorController() == over->GetAnimatorController(),
              std::string(over->GetName()) + " without its pairs keeps its base");
        // The copy is awakened before its effective clips are asked for. They are compared by
        // instance ID, so it has to lead to the very same clip objects, not to equal ones.
        fromTolerant.AwakeFromLoad(kDefaultAwakeFromLoad);
        Check(IDsEqual(fromTolerant.GetAnimationClips(), over->GetAnimationClips()), std::string(over->GetName()) + " read back plays the same clips");
    }
    // B already leads to A, so accepting B as A's base would make a circle in which the search for
    // the effective controller finds no end.
    const bool refused = !a.SetAnimatorController(&b);
    std::printf("  A on B: %s\n", refused ? "refused (B is built on A)" : "accepted");
    Check(refused, "a loop is refused");
}
// Needs an avatar that has been built, since the blob is used without a null test; RunAvatar calls
// it only after a build gave no message. The first line is left open, and either branch below
// finishes it.
void PrintAvatar(const Avatar& avatar)
{
    const kinetra::animation::AvatarConstant* constant = avatar.GetAsset();
    std::printf("  '%s': %u nodes, %zu paths, blob %u bytes", avatar.GetName(), constant->m_AvatarSkeleton.Get()->m_Count, avatar.GetTOS().size(),
                avatar.GetAvatarSize());
    if (avatar.IsHuman())
    {
        int bones = 0;
        // A negative id marks a human bone that the avatar does not map, so only mapped bones are
        // counted.
        for (int b = 0; b < HumanTrait::kBoneCount; ++b)
            bones += HumanTrait::GetBoneId(avatar, b) >= 0 ? 1 : 0;
        std::printf(", human of %u nodes with %d of 54 bones, scale %.3f, feet %.3f %.3f\n", constant->m_Human.Get()->m_Skeleton.Get()->m_Count,
                    bones, avatar.GetHumanScale(), avatar.GetLeftFeetBottomHeight(), avatar.GetRightFeetBottomHeight());
    }
    else
        std::printf(", root motion at node %d\n", constant->m_RootMotionBoneIndex);
}

// Builds a humanoid and a generic avatar, then uses the humanoid for the rest: failing builds
// aimed at it, pose matches and storage. The order matters, because the later parts need the blob
// of the first build, and the rig is moved only after every build from it is done. BuildAvatar
// answers with an empty string on success and a message otherwise.
void RunAvatar(std::vector<Object*>& made)
{
    std::printf("== avatars built from test hierarchies\n");
    const std::vector<animatortest::RigJoint> joints = animatortest::HumanoidJoints(2);
    const HumanDescription description = animatortest::HumanoidDescription(joints);
    Vezod::GameObject& rig = animatortest::BuildRig(joints);
    Avatar& hero = Make<Avatar>(made, "Hero");
    const std::string built = AvatarBuilder::BuildAvatar(hero, rig, description, AvatarBuilder::Options());
    Check(built.empty(), "the humanoid builds: " + built);
    if (built.empty())
        PrintAvatar(hero);

    const std::vector<animatortest::RigJoint> chain = animatortest::ChainJoints(6);
    Vezod::GameObject& machineRig = animatortest::BuildRig(chain);
    HumanDescription generic;
    generic.rootMotionBoneName = "link_3";
    Avatar& machine = Make<Avatar>(made, "Machine");
    const std::string genericBuilt =
        AvatarBuilder::BuildAvatar(machine, machineRig, generic, AvatarBuilder::Options(AvatarBuilder::kAvatarTypeGeneric, true, false));
    Check(genericBuilt.empty(), "the generic avatar builds: " + genericBuilt);
    if (genericBuilt.empty())
        PrintAvatar(machine);
    generic.rootMotionBoneName = "missing";
    std::printf("  %s\n", AvatarBuilder::BuildAvatar(machine, machineRig, generic, AvatarBuilder::Options(2, true, false)).c_str());

    // A label and one edit that spoils a good description.
    struct Failing
    {
        const char* what;
        std::function<void(HumanDescription&)> change;
    };
    // The declared return type makes this a reference into the description, so the edits below
    // reach it; a deduced type would give a copy. An unknown name falls back to the first bone, so
    // the list must not be empty.
    auto bone = [](HumanDescription& d, const char* name) -> HumanBone& {
        for (HumanBone& b : d.human)
            if (b.humanName == name)
                return b;
        return d.human.front();
    };
    // Each edit breaks the description in one respect. Renaming the Head entry leaves no bone of
    // that name; giving Neck the chest's transform makes two bones share one; swapping the lower
    // legs still uses each transform once, so only their place in the hierarchy is wrong.
    const Failing failing[] = {
        {"no head", [&](HumanDescription& d) { bone(d, "Head").humanName = "Crown"; }},
        {"two left hands",
         [&](HumanDescription& d) {
             HumanBone second("LeftHand");
             second.boneName = "rig_LeftThumbProximal";
             d.human.push_back(second);
         }},
        {"one transform for two bones", [&](HumanDescription& d) { bone(d, "Neck").boneName = "rig_Chest"; }},
        {"a missing transform", [&](HumanDescription& d) { bone(d, "Head").boneName = "nowhere"; }},
        {"hips at the root", [&](HumanDescription& d) { bone(d, "Hips").boneName = "Character"; }},
        {"knees swapped",
         [&](HumanDescription& d) {
             bone(d, "LeftLowerLeg").boneName = "rig_RightLowerLeg";
             bone(d, "RightLowerLeg").boneName = "rig_LeftLowerLeg";
         }},
        {"a gap in the skeleton",
         [&](HumanDescription& d) {
             // Only the description loses the node; the rig still has it. The size is read again
             // each round, so the index stays in range after the erase.
             for (size_t i = 0; i < d.skeleton.size(); ++i)
                 if (d.skeleton[i].name == "rig_UpperChestHelper")
                     d.skeleton.erase(d.skeleton.begin() + long(i));
         }},
        {"hips at the origin",
         [&](HumanDescription& d) {
             for (SkeletonBone& b : d.skeleton)
                 if (b.name == "rig_Hips")
                     b.position = Vector3f(0.0f, -1.0f, 0.0f);
         }},
        {"an empty description", [&](HumanDescription& d) { d = HumanDescription(); }},
    };
    // Kept so that the address can be compared after all the failing builds have been aimed at the
    // same avatar.
    const kinetra::animation::AvatarConstant* before = hero.GetAsset();
    for (const Failing& f : failing)
    {
        // Every case starts from a new copy of the good description, so the edits do not add up.
        HumanDescription changed = description;
        f.change(changed);
        const std::string message = AvatarBuilder::BuildAvatar(hero, rig, changed, AvatarBuilder::Options());
        std::printf("  %s: %s\n", f.what, message.c_str());
        // The 24 characters are the whole of the expected start, "AvatarBuilder 'Character", and
        // must change with that text. An empty message, meaning that the build succeeded, does not
        // match and fails the check.
        Check(message.compare(0, 24, "AvatarBuilder 'Character") == 0, std::string(f.what) + " fails with the builder's message");
    }
    Check(hero.GetAsset() == before, "failed builds leave the avatar as it was");

    // The list is made once, before anything moves, and serves both matches. The second can see
    // the moves only because the list leads to the rig's own Transforms.
    AvatarBuilder::NamedTransforms list;
    AvatarBuilder::GenerateAvatarMap(rig, list, description, AvatarBuilder::kAvatarTypeHuman, true);
    std::string positions, rotations;
    Check(AvatarBuilder::TPoseMatch(*hero.GetAsset(), list, positions, rotations), "the rig matches its own reference pose");
    Transform& elbow = *QueryTransform(*animatortest::FindJoint(rig, "rig_LeftLowerArm"));
    // The elbow is shifted by 0.02 from where it stands, which should show up in the position
    // report.
    elbow.SetLocalPosition(elbow.GetLocalPosition() + Vector3f(0.0f, 0.02f, 0.0f));
    Transform& helper = *QueryTransform(*animatortest::FindJoint(rig, "rig_UpperChestHelper"));
    // A quaternion holds half the angle, so this is a turn of 0.04 radians, about 2.3 degrees,
    // around z. It replaces the helper's local rotation instead of adding to it.
    helper.SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(0.02f), std::cos(0.02f)));
    const bool matched = AvatarBuilder::TPoseMatch(*hero.GetAsset(), list, positions, rotations);
    std::printf("  pose match after moving the left elbow and turning the chest helper:\n%s%s", positions.c_str(), rotations.c_str());
    // The quotes are part of the search, so a longer name that merely contains the joint's name
    // does not count. Each change is looked for in its own report: the shift among the positions,
    // the turn among the rotations.
    Check(!matched && positions.find("'rig_LeftLowerArm'") != std::string::npos && rotations.find("'rig_UpperChestHelper'") != std::string::npos,
          "the pose match names the moved bone and the turned node");

    // Stored and read back in every kind.
    const std::vector<uint8_t> native = Write<false>(hero);
    Avatar& fromSwapped = Make<Avatar>(made, "");
    Avatar& fromTolerant = Make<Avatar>(made, "");
    // Both copies are written unswapped and held against hero's native bytes, as in the other
    // steps.
    Check(Read<true>(Write<true>(hero), fromSwapped) && Write<false>(fromSwapped) == native, "the avatar reads back swapped");
    Check(ReadTolerantly(fromTolerant, StoreObject(hero)) && Write<false>(fromTolerant) == native, "the avatar reads back tolerantly");
    std::printf("  stored in %zu bytes; read back swapped and tolerantly: %s\n", native.size(), fromTolerant.IsHuman() ? "human" : "not human");
    // The rigs are not in made, so they are destroyed here, once the matches no longer need their
    // Transforms. The avatars stay until main clears the list.
    animatortest::DestroyRig(machineRig);
    animatortest::DestroyRig(rig);
}
}  // namespace

int main(int argc, char** argv)
{
    std::string step = "all";
    // Any argument other than --quiet is taken as the step, and the last one wins: "override
    // avatar" runs only the avatar step. Unknown words are caught by the test below, which exits
    // with 2 before the engine is started.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--quiet") == 0)
            g_Quiet = true;
        else
            step = argv[i];
    }
    if (step != "all" && step != "controller" && step != "override" && step != "avatar")
    {
        std::fprintf(stderr, "usage: vezod-animation-assets [controller|override|avatar|all] [--quiet]\n");
        return 2;
    }
    // The engine is brought up before the first object is made: the main thread is named, then
    // memory, the registered initializers and the human bone tables follow.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    HumanTrait::InitializeClass();
    {
        // The scope ends the scene before HumanTrait is cleaned up, so nothing made in it is alive
        // by then.
        AnimationScene scene;
        std::vector<Object*> made;
        if (step == "all" || step == "controller")
            RunController(scene, made);
        if (step == "all" || step == "override")
            RunOverride(scene, made);
        if (step == "all" || step == "avatar")
            RunAvatar(made);
        // Newest first, so an object goes before those it was built on: B before A, and A before
        // the ring controller. This happens while the scene, which made the clips, still exists.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
    }
    HumanTrait::CleanupClass();
    if (g_Failures == 0)
        std::printf("vezod-animation-assets: ok\n");
    // 0 when every check held and 1 when some failed; 2 is kept for wrong arguments.
    return g_Failures == 0 ? 0 : 1;
}
