// The stored forms of animation: the legacy Animation component, clips with
// their curves, bindings, events and muscle clip blob, the Animator, the
// controller with its blob of layers, state machines and blend trees, the
// override controller and the avatar with its constant blob, each
// transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// ---- Blob value types and forms ----

Field Float4(const char* name, float x, float y, float z, float w)
{
    // The components are written in the order x, y, z, w, with w last even for a quaternion. An
    // identity rotation is therefore 0, 0, 0, 1.
    return Struct(name, "float4", {Leaf("x", "float", x), Leaf("y", "float", y), Leaf("z", "float", z), Leaf("w", "float", w)});
}

// A transform: translation, rotation, scale, each a float4.
Field Xform(const char* name, float tx = 0, float qy = 0, float s = 1)
{
    // A zero qy gives the identity rotation, w = 1. For another qy, w is fixed at 0.8 rather than
    // computed, so the quaternion has unit length for qy = 0.6 (0.36 + 0.64 = 1). Pass 0 or 0.6 to
    // keep it a unit rotation.
    const float qw = qy == 0 ? 1 : 0.8f;
    // The translation varies along x alone and the scale is uniform. The fourth component is
    // padding to the float4 width: 0 for the translation, 1 for the scale.
    return Struct(name, "xform", {Float4("t", tx, 0, 0, 0), Float4("q", 0, qy, 0, qw), Float4("s", s, s, s, 1)});
}

// A blob reference: the target's fields in place of the reference.
Field Offset(const char* name, const char* type, std::vector<Field> fields)
{
    // There is no form here for a reference without a target. A caller with nothing to store still
    // passes the target's complete field list, with its arrays empty, as the avatar does for its
    // human skeleton.
    return Struct(name, "OffsetPtr", {Struct("data", type, std::move(fields))});
}

// A blob array of references: each element a reference to its own target.
Field OffsetArray(const char* name, Field prototype, std::vector<Field> elements)
{
    // The target is taken by value, so renaming it to "data" leaves the caller's field as it was.
    // A caller may therefore pass a field of another name and still get the uniform element name
    // inside the reference.
    auto wrap = [](Field target) {
        target.name = "data";
        return Struct("data", "OffsetPtr", {target});
    };
    // The elements are wrapped one by one in the order given. That order matters where other
    // fields refer to an element by position, such as a transition's destination state or a blend
    // node's children.
    std::vector<Field> wrapped;
    for (Field& element : elements)
        wrapped.push_back(wrap(element));
    // The prototype goes through the same wrapper as the elements. If it were passed bare, the
    // array would describe elements of the target type while storing references.
    return Array(name, "vector", wrap(prototype), wrapped);
}

// A fixed array: its count, then its elements.
Field StaticVector(const char* name, Field prototype, std::vector<Field> elements)
{
    // The count is whatever number of elements arrives; nothing here compares it with the fixed
    // size of the array. The callers are responsible for passing exactly the right number: 4
    // goals, 7 float4 values or 155 indices, for example.
    return Array(name, "staticvector", std::move(prototype), std::move(elements));
}

// The values climb from the base in steps of 0.25, so neighbouring elements differ and a shifted
// or dropped one is noticeable. With count 24 and base 1 they run from 1 to 6.75; with count 52
// and base -1, from -1 to 11.75.
Field StaticFloats(const char* name, size_t count, float base)
{
    // Quarter steps of this size are exact in a float, so the stored values carry no rounding.
    std::vector<Field> elements;
    for (size_t i = 0; i < count; ++i)
        elements.push_back(Leaf("data", "float", base + 0.25f * i));
    return StaticVector(name, Leaf("data", "float", 0), elements);
}

// Every third element -1, the others counting up from the base; with no base
// (-1) all of them -1.
Field StaticInts(const char* name, size_t count, int32_t base)
{
    // The conditional operator binds more loosely than ||, so the test for -1 is the whole of "i %
    // 3 == 0 || base < 0". With count 6 and base 10 the elements are -1, 11, 12, -1, 14, 15: the
    // position is added to the base even where earlier positions hold -1.
    std::vector<Field> elements;
    for (size_t i = 0; i < count; ++i)
        elements.push_back(Leaf("data", "int", i % 3 == 0 || base < 0 ? -1 : base + int32_t(i)));
    return StaticVector(name, Leaf("data", "int", 0), elements);
}

// The index is a position given by the caller and is not checked. In the controller both values
// use index 0 although their types differ, and the default values hold one bool and one float; in
// the muscle clip four values of one type count from 0 to 3.
Field ValueConstant(uint32_t id, uint32_t typeID, uint32_t type, uint32_t index)
{
    return Struct("data", "ValueConstant",
                  {Leaf("m_ID", "unsigned int", id), Leaf("m_TypeID", "unsigned int", typeID), Leaf("m_Type", "unsigned int", type), Leaf("m_Index", "unsigned int", index)});
}

// This returns the bare fields instead of a struct, because both users, the controller's m_Values
// and the muscle clip's m_Binding, hand them to Offset, which adds the struct and the reference
// around them.
std::vector<Field> ValueArrayConstantFields(std::vector<Field> values)
{
    return {Array("m_ValueArray", "vector", ValueConstant(0, 0, 10, 0), std::move(values))};
}

// The string table of an asset: identifiers in ascending order, each name
// followed by alignment.
Field StringTable(std::vector<std::pair<uint32_t, const char*>> entries)
{
    // The alignment belongs to the string inside the pair, so it recurs after each entry's text.
    // Moving it to the map would pad once, after the last entry, and shift the identifiers that
    // follow a text of uneven length.
    auto pair = [](uint32_t id, const char* text) { return Struct("data", "pair", {Leaf("first", "unsigned int", id), String("second", text).Aligned()}); };
    // Nothing sorts the entries here. The ascending order is the caller's duty, as in 0x1000,
    // 0x2000, 0xABCD, 0xBEEF for the controller.
    std::vector<Field> elements;
    for (const auto& entry : entries)
        elements.push_back(pair(entry.first, entry.second));
    return Array("m_TOS", "map", pair(0, ""), elements);
}

// ---- Legacy Animation ----

// Version 3: the default clip, the clip list, the wrap mode, two flags and
// alignment, the culling type.
std::vector<Field> AnimationFields(Context& context)
{
    // The identifiers are made before the field list because walk is needed twice: as the default
    // clip and as the first entry of the clip list. Making it inside the list would yield a
    // separate identifier for each use.
    const int32_t walk = context.MakeID(kAnimationClipClassID);
    const int32_t run = context.MakeID(kAnimationClipClassID);
    // The two bools lie side by side and the alignment hangs on the second. Aligning the first as
    // well would move m_AnimatePhysics away from m_PlayAutomatically; dropping the alignment would
    // leave m_CullingType straight after two single bytes.
    return BehaviourFields(0, true) + std::vector<Field>{Ref("m_Animation", "AnimationClip", walk), References("m_Animations", "AnimationClip", {walk, run}),
                                                         Leaf("m_WrapMode", "int", 2),             Leaf("m_PlayAutomatically", "bool", false),
                                                         Leaf("m_AnimatePhysics", "bool", true).Aligned(), Leaf("m_CullingType", "int", 1)};
}

// ---- Animator ----

// Version 3, after the director player's fields (the behaviour's and
// alignment): the avatar, the controller, two modes and four flags in two
// aligned pairs.
std::vector<Field> AnimatorFields(Context& context)
{
    std::vector<Field> fields = BehaviourFields(0, true);
    // A braced list is evaluated from left to right, so the avatar's identifier is made before the
    // controller's. In each pair of flags one is true and one false, which makes a swap within the
    // pair show.
    return fields + std::vector<Field>{Ref("m_Avatar", "Avatar", context.MakeID(kAvatarClassID)),
                                       Ref("m_Controller", "RuntimeAnimatorController", context.MakeID(kAnimatorControllerClassID)),
                                       Leaf("m_CullingMode", "int", 1),
                                       Leaf("m_UpdateMode", "int", 2),
                                       Leaf("m_ApplyRootMotion", "bool", true),
                                       Leaf("m_LinearVelocityBlending", "bool", false).Aligned(),
                                       Leaf("m_HasTransformHierarchy", "bool", true),
                                       Leaf("m_AllowConstantClipSamplingOptimization", "bool", false).Aligned()};
}

// ---- Override controller ----

// No version, no alignment: the base controller and the clip pairs.
std::vector<Field> AnimatorOverrideControllerFields(Context& context)
{
    // Both halves are plain references, so a pair can be stored with no replacement by passing 0
    // as its second identifier. The same call with two zeros serves as the prototype.
    auto pair = [](int32_t original, int32_t replacement) {
        return Struct("data", "AnimationClipOverride", {Ref("m_OriginalClip", "AnimationClip", original), Ref("m_OverrideClip", "AnimationClip", replacement)});
    };
    // limp appears in both pairs: as the replacement for walk in the first, and as an original in
    // the second, where the replacement is 0. Both places need the same identifier, hence the
    // local variables.
    const int32_t walk = context.MakeID(kAnimationClipClassID);
    const int32_t limp = context.MakeID(kAnimationClipClassID);
    return NamedObjectFields("Injured") + std::vector<Field>{Ref("m_Controller", "RuntimeAnimatorController", context.MakeID(kAnimatorControllerClassID)),
                                                             Array("m_Clips", "vector", pair(0, 0), {pair(walk, limp), pair(limp, 0)})};
}

// ---- Controller ----

Field Condition(uint32_t mode, uint32_t event, float threshold)
{
    // The event is an identifier, not an index. The controller uses 0xABCD and 0xBEEF, which occur
    // again among its value constants and in its string table, so the three places have to change
    // together.
    return Struct("data", "ConditionConstant",
                  {Leaf("m_ConditionMode", "unsigned int", mode), Leaf("m_EventID", "unsigned int", event), Leaf("m_EventThreshold", "float", threshold),
                   Leaf("m_ExitTime", "float", 0)});
}

// The destination and the conditions are the parts that vary; the remaining fields are the same
// for each transition. The destination is a position in the state machine's state array, so 1
// means the second state.
std::vector<Field> TransitionFields(uint32_t destination, std::vector<Field> conditions)
{
    // The bools come in two runs of two, each closed by an alignment on its second member. The
    // first run needs it so that the int m_InterruptionSource starts on a boundary; the second
    // closes the struct, so that the next one starts on a boundary too.
    return {OffsetArray("m_ConditionConstantArray", Condition(1, 0, 0), std::move(conditions)),
            Leaf("m_DestinationState", "unsigned int", destination),
            Leaf("m_FullPathID", "unsigned int", 0x1111u),
            Leaf("m_ID", "unsigned int", 0x2222u),
            Leaf("m_UserID", "unsigned int", 0),
            Leaf("m_TransitionDuration", "float", 0.25f),
            Leaf("m_TransitionOffset", "float", 0),
            Leaf("m_ExitTime", "float", 0.9f),
            Leaf("m_HasExitTime", "bool", true),
            Leaf("m_HasFixedDuration", "bool", false).Aligned(),
            Leaf("m_InterruptionSource", "int", 1),
            Leaf("m_OrderedInterruption", "bool", true),
            Leaf("m_CanTransitionToSelf", "bool", false).Aligned()};
}

Field Transition(uint32_t destination, std::vector<Field> conditions)
{
    return Struct("data", "TransitionConstant", TransitionFields(destination, std::move(conditions)));
}

// A blend tree node; every node stores its three blend data structures.
Field BlendNode(uint32_t type, std::vector<uint32_t> children, std::vector<float> thresholds, uint32_t clip)
{
    // The blend event is derived from the arguments: type 0 with children gets 0xABCD, and other
    // nodes get 0xFFFFFFFF. The duration follows from the clip: 0 for clip 0xFFFFFFFF, otherwise
    // 1.5. So BlendNode(0, {1, 2}, {0, 1}, 0xFFFFFFFF) has event 0xABCD and duration 0, while
    // BlendNode(0, {}, {}, 1) has event 0xFFFFFFFF and duration 1.5. Children are positions in the
    // tree's node array, and thresholds run parallel to them.
    return Struct("data", "BlendTreeNodeConstant",
                  {Leaf("m_BlendType", "unsigned int", type),
                   Leaf("m_BlendEventID", "unsigned int", type == 0 && !children.empty() ? 0xABCDu : 0xFFFFFFFFu),
                   Leaf("m_BlendEventYID", "unsigned int", 0xFFFFFFFFu),
                   UInts("m_ChildIndices", children),
                   Offset("m_Blend1dData", "Blend1dDataConstant", {Floats("m_ChildThresholdArray", thresholds)}),
                   Offset("m_Blend2dData", "Blend2dDataConstant",
                          {Array("m_ChildPositionArray", "vector", Vector2("data", 0, 0), {}), Floats("m_ChildMagnitudeArray", {}),
                           Array("m_ChildPairVectorArray", "vector", Vector2("data", 0, 0), {}), Floats("m_ChildPairAvgMagInvArray", {}),
                           Array("m_ChildNeighborListArray", "vector", Struct("data", "MotionNeighborList", {UInts("m_NeighborArray", {})}), {})}),
                   Offset("m_BlendDirectData", "BlendDirectDataConstant",
                          {UInts("m_ChildBlendEventIDArray", {}), Leaf("m_NormalizedBlendValues", "bool", false).Aligned()}),
                   Leaf("m_ClipID", "unsigned int", clip),
                   Leaf("m_Duration", "float", clip == 0xFFFFFFFFu ? 0 : 1.5f),
                   Leaf("m_CycleOffset", "float", 0),
                   Leaf("m_Mirror", "bool", false).Aligned()});
}

// One number yields three identifiers: 0x1000 gives m_NameID 0x1000, m_PathID 0x1001 and
// m_FullPathID 0x1002. Keep the names of different states at least three apart so that these do
// not collide.
Field State(uint32_t name, std::vector<Field> transitions, std::vector<int32_t> blendTreeIndices, std::vector<Field> blendTrees)
{
    // The index array and the tree array are passed separately and must agree. A state without a
    // tree passes {-1} and no trees; a state with one passes {0} and that tree. The four bools at
    // the end share a single alignment.
    return Struct("data", "StateConstant",
                  {OffsetArray("m_TransitionConstantArray", Transition(0, {}), std::move(transitions)), Ints("m_BlendTreeConstantIndexArray", blendTreeIndices),
                   OffsetArray("m_BlendTreeConstantArray", Struct("data", "BlendTreeConstant", {OffsetArray("m_NodeArray", BlendNode(0, {}, {}, 0), {})}),
                               std::move(blendTrees)),
                   Leaf("m_NameID", "unsigned int", name), Leaf("m_PathID", "unsigned int", name + 1), Leaf("m_FullPathID", "unsigned int", name + 2),
                   Leaf("m_TagID", "unsigned int", 0), Leaf("m_SpeedParamID", "unsigned int", 0), Leaf("m_MirrorParamID", "unsigned int", 0),
                   Leaf("m_CycleOffsetParamID", "unsigned int", 0), Leaf("m_Speed", "float", 1.25f), Leaf("m_CycleOffset", "float", 0.5f),
                   Leaf("m_IKOnFeet", "bool", true), Leaf("m_WriteDefaultValues", "bool", true), Leaf("m_Loop", "bool", true),
                   Leaf("m_Mirror", "bool", false).Aligned()});
}

// Entry is the sole flag, so it carries the alignment itself. Transitions passed in must have the
// same two fields as the prototype below, a destination and a condition array, because the caller
// builds them by hand and nothing compares the two.
Field Selector(bool entry, std::vector<Field> transitions)
{
    return Struct("data", "SelectorStateConstant",
                  {OffsetArray("m_TransitionConstantArray",
                               Struct("data", "SelectorTransitionConstant", {Leaf("m_Destination", "unsigned int", 0), OffsetArray("m_ConditionConstantArray", Condition(1, 0, 0), {})}),
                               std::move(transitions)),
                   Leaf("m_FullPathID", "unsigned int", 0x5555u), Leaf("m_IsEntry", "bool", entry).Aligned()});
}

Field StateMachine(std::vector<Field> states, std::vector<Field> anyState, std::vector<Field> selectors)
{
    // A state without transitions or trees serves as the prototype. Its own arrays bring their
    // prototypes along, so the element form is described down to conditions and blend nodes even
    // when a machine has no states.
    const Field emptyState = State(0, {}, {}, {});
    // The default state is position 0, the first state passed in. The motion set count of 1 goes
    // with the motion set index of 0 that Layer stores; a second motion set would need both looked
    // at.
    return Struct("data", "StateMachineConstant",
                  {OffsetArray("m_StateConstantArray", emptyState, std::move(states)), OffsetArray("m_AnyStateTransitionConstantArray", Transition(0, {}), std::move(anyState)),
                   OffsetArray("m_SelectorStateConstantArray", Selector(false, {}), std::move(selectors)), Leaf("m_DefaultState", "unsigned int", 0),
                   Leaf("m_MotionSetCount", "unsigned int", 1)});
}

// The state machine index is 0, so a layer made here refers to the first entry of the controller's
// state machine array. The mask elements come from the caller, and an empty list gives the form
// used as the array's prototype.
Field Layer(std::vector<Field> mask)
{
    // The body mask is stored in place as three words, whereas the skeleton mask lies behind a
    // reference. The name "(int&)m_LayerBlendingMode" includes its cast as part of the field name,
    // so it must be kept letter for letter.
    return Struct("data", "LayerConstant",
                  {Leaf("m_StateMachineIndex", "unsigned int", 0), Leaf("m_StateMachineMotionSetIndex", "unsigned int", 0),
                   Struct("m_BodyMask", "HumanPoseMask", {Leaf("word0", "unsigned int", 0xFFFFFFFFu), Leaf("word1", "unsigned int", 0x0000FFFFu), Leaf("word2", "unsigned int", 3)}),
                   Offset("m_SkeletonMask", "SkeletonMask",
                          {Array("m_Data", "vector", Struct("data", "SkeletonMaskElement", {Leaf("m_PathHash", "unsigned int", 0), Leaf("m_Weight", "float", 0)}), std::move(mask))}),
                   Leaf("m_Binding", "unsigned int", 0), Leaf("(int&)m_LayerBlendingMode", "int", 1), Leaf("m_DefaultWeight", "float", 1),
                   Leaf("m_IKPass", "bool", true), Leaf("m_SyncedLayerAffectsTiming", "bool", false).Aligned()});
}

Field Float4s(const char* name, std::vector<Field> values)
{
    return Array(name, "vector", Float4("data", 0, 0, 0, 0), std::move(values));
}

// Version 5: after the name (and an alignment point, which the aligned name
// leaves without bytes), the blob's size, the blob, the string table, the
// clips, the behaviour index and the behaviours, then alignment. One layer
// over one state machine of two states, the first moving to the second on a
// condition, the second playing a 1D blend of two clips.
std::vector<Field> AnimatorControllerFields(Context& context)
{
    // The position of these two in m_AnimationClips matters: the blend tree's leaf nodes carry
    // m_ClipID 0 and 1, which match idle and walk in that order.
    const int32_t idle = context.MakeID(kAnimationClipClassID);
    const int32_t walk = context.MakeID(kAnimationClipClassID);
    // Node 0 is the root: its children are nodes 1 and 2, at thresholds 0 and 1, and it has no
    // clip of its own, shown by 0xFFFFFFFF. Nodes 1 and 2 are leaves with clips 0 and 1. Inserting
    // a node before them means renumbering the root's children.
    const Field blendTree =
        Struct("data", "BlendTreeConstant", {OffsetArray("m_NodeArray", BlendNode(0, {}, {}, 0), {BlendNode(0, {1, 2}, {0, 1}, 0xFFFFFFFFu), BlendNode(0, {}, {}, 0), BlendNode(0, {}, {}, 1)})});
    // State 0x1000 moves to position 1, which is state 0x2000, on a condition of mode 3 on 0xABCD
    // with threshold 0.5. A transition from any state leads back to position 0 on 0xBEEF. The
    // entry selector leads to position 0 as well, with an empty condition list.
    const Field stateMachine =
        StateMachine({State(0x1000, {Transition(1, {Condition(3, 0xABCD, 0.5f)})}, {-1}, {}), State(0x2000, {}, {0}, {blendTree})}, {Transition(0, {Condition(1, 0xBEEF, 0)})},
                     {Selector(true, {Struct("data", "SelectorTransitionConstant", {Leaf("m_Destination", "unsigned int", 0), OffsetArray("m_ConditionConstantArray", Condition(1, 0, 0), {})})})});
    // The array is a local variable so that the alignment can be set on the array as a whole. It
    // then comes once, after the last bool; without it the single byte here would push the count
    // of m_IntValues off its boundary.
    Field bools = Array("m_BoolValues", "vector", Leaf("data", "bool", 0), {Leaf("data", "bool", 1)});
    bools.Aligned();
    // The values are split into one array per type, and empty types keep their arrays, each of
    // which still stores its count. The bool array comes first, so its padding affects everything
    // after it.
    const Field defaults = Offset("m_DefaultValues", "ValueArray",
                                  {bools, Ints("m_IntValues", {}), Floats("m_FloatValues", {0.5f}), Float4s("m_PositionValues", {}),
                                   Float4s("m_QuaternionValues", {}), Float4s("m_ScaleValues", {})});
    // The layer, state machine and value arrays hang together by position and identifier: the one
    // layer points at state machine 0, and the two value constants bear the identifiers that the
    // conditions test. The layer prototype has an empty mask, while the stored layer masks one
    // element, 0x77, with weight 1.
    const Field controller = Struct("m_Controller", "ControllerConstant",
                                    {OffsetArray("m_LayerArray", Layer({}), {Layer({Struct("data", "SkeletonMaskElement", {Leaf("m_PathHash", "unsigned int", 0x77u), Leaf("m_Weight", "float", 1)})})}),
                                     OffsetArray("m_StateMachineArray", StateMachine({}, {}, {}), {stateMachine}),
                                     Offset("m_Values", "ValueArrayConstant", ValueArrayConstantFields({ValueConstant(0xABCD, 0, 1, 0), ValueConstant(0xBEEF, 0, 4, 0)})),
                                     defaults});
    // The map goes from a state and layer to a run of entries in m_StateMachineBehaviourIndices,
    // given by start and count. Key and value are both structs, so the pair nests one level deeper
    // than the string table's.
    auto range = [](uint32_t state, int32_t layer, uint32_t start, uint32_t count) {
        return Struct("data", "pair",
                      {Struct("first", "StateKey", {Leaf("m_StateID", "unsigned int", state), Leaf("m_LayerIndex", "int", layer)}),
                       Struct("second", "StateRange", {Leaf("m_StartIndex", "unsigned int", start), Leaf("m_Count", "unsigned int", count)})});
    };
    // Followed through: state 0x1000 in layer 0 has start 0 and count 1, which selects the single
    // index stored here, 0, and that is the position of the one entry in m_StateMachineBehaviours.
    // A further behaviour would need an index and a larger count as well as the reference.
    const Field description = Struct("m_StateMachineBehaviourVectorDescription", "StateMachineBehaviourVectorDescription",
                                     {Array("m_StateMachineBehaviourRanges", "map", range(0, -1, 0, 0), {range(0x1000, 0, 0, 1)}),
                                      UInts("m_StateMachineBehaviourIndices", {0})});
    // The list has one element whose identifier is 0, which is different from an empty list: the
    // count is 1 and a reference is stored.
    Field behaviours = References("m_StateMachineBehaviours", "MonoBehaviour", {0});
    behaviours.Aligned();
    // The size is a fixed number, not measured from the blob that follows it, so changing the
    // blob's fields does not change it. The string table names both states and both parameters by
    // the identifiers used inside the blob.
    return NamedObjectFields("Locomotion") +
           std::vector<Field>{Leaf("m_ControllerSize", "unsigned int", 2048), controller,
                              StringTable({{0x1000, "Idle"}, {0x2000, "Move"}, {0xABCD, "Speed"}, {0xBEEF, "Jump"}}),
                              References("m_AnimationClips", "AnimationClip", {idle, walk}), description, behaviours};
}

// ---- Avatar ----

Field SkeletonNodes(const std::vector<std::pair<int32_t, int32_t>>& nodes)
{
    // The parent is a position in the same node array and the axes identifier a position in the
    // axes array. In both, -1 means none, so a root has parent -1.
    auto node = [](int32_t parent, int32_t axes) { return Struct("data", "Node", {Leaf("m_ParentId", "int", parent), Leaf("m_AxesId", "int", axes)}); };
    std::vector<Field> elements;
    for (const auto& n : nodes)
        elements.push_back(node(n.first, n.second));
    return Array("m_Node", "vector", node(-1, -1), elements);
}

// Both rotations are the identity and the limits run from -1 to 1 in x, y and z, with the fourth
// component 0.
Field Axes()
{
    return Struct("data", "Axes",
                  {Float4("m_PreQ", 0, 0, 0, 1), Float4("m_PostQ", 0, 0, 0, 1), Float4("m_Sgn", 1, 1, 1, 1),
                   Struct("m_Limit", "Limit", {Float4("m_Min", -1, -1, -1, 0), Float4("m_Max", 1, 1, 1, 0)}), Leaf("m_Length", "float", 0.5f),
                   Leaf("m_Type", "unsigned int", 3)});
}

// Nodes and identifiers run parallel, and nothing checks that the two lists are equally long. The
// flag adds exactly one axes entry, so it has to be true when a node names axes 0: with {{-1, -1},
// {0, 0}}, the second node has the first as parent and uses that entry.
std::vector<Field> SkeletonFields(const std::vector<std::pair<int32_t, int32_t>>& nodes, const std::vector<uint32_t>& ids, bool axes)
{
    std::vector<Field> axesElements;
    if (axes)
        axesElements.push_back(Axes());
    return {SkeletonNodes(nodes), UInts("m_ID", ids), Array("m_AxesArray", "vector", Axes(), axesElements)};
}

// A pose holds one transform for each node of its skeleton, so the count must match the skeleton
// stored beside it: 2 for the avatar, 1 for root motion, 0 for the human. The x translation equals
// the position, which tells the transforms apart.
std::vector<Field> PoseFields(size_t count)
{
    std::vector<Field> elements;
    for (size_t i = 0; i < count; ++i)
        elements.push_back(Xform("data", float(i), 0, 1));
    return {Array("m_X", "vector", Xform("data"), elements)};
}

// The same form serves both hands, so the name is left for the caller to set on the returned
// field.
Field Hand(int32_t base)
{
    return Offset("", "Hand", {StaticInts("m_HandBoneIndex", 15, base)});
}

// No version: the name, the blob's size, the avatar constant (version 3,
// aligned after its last field; every blob reference stored with its target)
// and the path table. A generic avatar of a root and one child, with an
// (empty) human description.
std::vector<Field> AvatarFields(Context&)
{
    Field leftHand = Hand(-1);
    leftHand.name = "m_LeftHand";
    Field rightHand = Hand(-1);
    rightHand.name = "m_RightHand";
    // The collider and handle arrays are both empty, so these two structs are passed as prototypes
    // and no values of theirs are stored as elements.
    const Field collider = Struct("data", "Collider",
                                  {Xform("m_X"), Leaf("m_Type", "unsigned int", 1), Leaf("m_XMotionType", "unsigned int", 0), Leaf("m_YMotionType", "unsigned int", 0),
                                   Leaf("m_ZMotionType", "unsigned int", 0), Leaf("m_MinLimitX", "float", 0), Leaf("m_MaxLimitX", "float", 0), Leaf("m_MaxLimitY", "float", 0),
                                   Leaf("m_MaxLimitZ", "float", 0)});
    const Field handle = Struct("data", "Handle", {Xform("m_X"), Leaf("m_ParentHumanIndex", "unsigned int", 0xFFFFFFFFu), Leaf("m_ID", "unsigned int", 0xFFFFFFFFu)});
    // The three flags at the end are false, yet both hands are stored with their 15 indices each,
    // since a reference is written with its target. The bone indices, bone masses and collider
    // indices each have 24 entries, and changing one size alone would shift everything after it.
    const Field human = Offset("m_Human", "Human",
                               {Xform("m_RootX"), Offset("m_Skeleton", "Skeleton", SkeletonFields({}, {}, false)), Offset("m_SkeletonPose", "SkeletonPose", PoseFields(0)),
                                leftHand, rightHand, Array("m_Handles", "vector", handle, {}), Array("m_ColliderArray", "vector", collider, {}),
                                StaticInts("m_HumanBoneIndex", 24, -1), StaticFloats("m_HumanBoneMass", 24, 1), StaticInts("m_ColliderIndex", 24, -1),
                                Leaf("m_Scale", "float", 1), Leaf("m_ArmTwist", "float", 0.5f), Leaf("m_ForeArmTwist", "float", 0.5f), Leaf("m_UpperLegTwist", "float", 0.5f),
                                Leaf("m_LegTwist", "float", 0.5f), Leaf("m_ArmStretch", "float", 0.05f), Leaf("m_LegStretch", "float", 0.05f),
                                Leaf("m_FeetSpacing", "float", 0), Leaf("m_HasLeftHand", "bool", false), Leaf("m_HasRightHand", "bool", false),
                                Leaf("m_HasTDoF", "bool", false).Aligned()});
    // This is the last field of the avatar constant, so the alignment that ends the constant is
    // set here. A field added after it would have to take the alignment over.
    Field rootMotionIndices = Ints("m_RootMotionSkeletonIndexArray", {0});
    rootMotionIndices.Aligned();
    // The identifiers tie the parts together. The skeleton lists 0x0 and 0xC0FFEE, and
    // m_SkeletonNameIDArray repeats them in the same order. The root motion bone is position 1,
    // the child, and the root motion skeleton has that child's identifier as its one node. The
    // bone's transform has x translation 0.5 and rotation (0, 0.6, 0, 0.8).
    const Field constant = Struct("m_Avatar", "AvatarConstant",
                                  {Offset("m_AvatarSkeleton", "Skeleton", SkeletonFields({{-1, -1}, {0, 0}}, {0x0, 0xC0FFEEu}, true)),
                                   Offset("m_AvatarSkeletonPose", "SkeletonPose", PoseFields(2)), Offset("m_DefaultPose", "SkeletonPose", PoseFields(2)),
                                   UInts("m_SkeletonNameIDArray", {0x0, 0xC0FFEEu}), human, Ints("m_HumanSkeletonIndexArray", {}),
                                   Ints("m_HumanSkeletonReverseIndexArray", {}), Leaf("m_RootMotionBoneIndex", "int", 1), Xform("m_RootMotionBoneX", 0.5f, 0.6f, 1),
                                   Offset("m_RootMotionSkeleton", "Skeleton", SkeletonFields({{-1, -1}}, {0xC0FFEEu}, false)),
                                   Offset("m_RootMotionSkeletonPose", "SkeletonPose", PoseFields(1)), rootMotionIndices});
    // As with the controller, the size is a fixed number written ahead of the blob. The table has
    // one entry for each of the two skeleton identifiers, in ascending order.
    return NamedObjectFields("HeroAvatar") +
           std::vector<Field>{Leaf("m_AvatarSize", "unsigned int", 4096), constant, StringTable({{0x0, ""}, {0xC0FFEEu, "Hips"}})};
}

// ---- Clip ----

Field Key3(float time, float value)
{
    // The value moves along x alone, and both slopes are zero vectors. The slopes have the type of
    // the value, so a vector key has three floats for each slope.
    return Struct("data", "Keyframe", {Leaf("time", "float", time), Vector3("value", value, 0, 0), Vector3("inSlope", 0, 0, 0), Vector3("outSlope", 0, 0, 0)});
}

Field KeyQ(float time, float y)
{
    // A y of 0 gives the identity, and another y gets w = 0.8, so 0.6 yields a unit quaternion.
    // The slopes are all zero, including w, because they are rates of change and not rotations.
    return Struct("data", "Keyframe", {Leaf("time", "float", time), Quaternion("value", 0, y, 0, y == 0 ? 1 : 0.8f), Quaternion("inSlope", 0, 0, 0, 0),
                                       Quaternion("outSlope", 0, 0, 0, 0)});
}

// A curve of vector or rotation keys (the float curve has a helper of its
// own).
Field CurveOf(Field key, std::vector<Field> keys)
{
    // The key prototype is passed apart from the keys, so the same helper builds curves without
    // keys for the clip's list prototypes. The name is fixed to "curve" because the result is the
    // first field of a curve entry.
    return Struct("curve", "AnimationCurve", {Array("m_Curve", "vector", std::move(key), std::move(keys)), Leaf("m_PreInfinity", "int", 2), Leaf("m_PostInfinity", "int", 2)});
}

Field HumanGoal(float weight)
{
    return Struct("data", "HumanGoal",
                  {Xform("m_X"), Leaf("m_WeightT", "float", weight), Leaf("m_WeightR", "float", weight), Float4("m_HintT", 0, 0, 0, 0), Leaf("m_HintWeightT", "float", 0)});
}

Field HandPose(const char* name)
{
    // The 20 floats run from 0 to 4.75 and are stored in place, behind their count.
    return Struct(name, "HandPose",
                  {Xform("m_GrabX"), StaticFloats("m_DoFArray", 20, 0), Leaf("m_Override", "float", 0), Leaf("m_CloseOpen", "float", 0), Leaf("m_InOut", "float", 0),
                   Leaf("m_Grab", "float", 0)});
}

Field HumanPose()
{
    // The seven elements differ in z, which equals the position, so their order can be read back
    // from the values.
    std::vector<Field> tdof;
    for (int i = 0; i < 7; ++i)
        tdof.push_back(Float4("data", 0, 0, float(i), 0));
    // The goal weights are 0, 0.5, 1 and 0, each used for both translation and rotation. The pose
    // lies in place inside the muscle clip, with no reference around it.
    return Struct("m_DeltaPose", "HumanPose",
                  {Xform("m_RootX", 0.25f), Float4("m_LookAtPosition", 0, 1, 2, 0), Float4("m_LookAtWeight", 0.5f, 0, 0, 0),
                   StaticVector("m_GoalArray", HumanGoal(0), {HumanGoal(0), HumanGoal(0.5f), HumanGoal(1), HumanGoal(0)}), HandPose("m_LeftHandPose"),
                   HandPose("m_RightHandPose"), StaticFloats("m_DoFArray", 52, -1), StaticVector("m_TDoFArray", Float4("data", 0, 0, 0, 0), tdof)});
}

// The muscle clip: the pose delta, the start transforms, the speed, the
// curve parts (3 streamed curves, no dense ones, 1 constant curve), the time
// settings,
// the 155 muscle indices, the value deltas and ten flags followed by
// alignment. The four curves are those of a position binding (the three
// streamed ones) and a float binding (the constant one).
Field MuscleClip()
{
    // The key stream of three curves: the opening group at the lowest float
    // with a key for each, and the closing group at +infinity.
    std::vector<Field> words;
    // The stream is an array of raw 32-bit words, so floats go in as their bit patterns and counts
    // and curve indices as plain integers. The stream comes to 19 words: 2 to open, 5 for each of
    // the 3 curves, and 2 to close.
    auto word = [&](uint32_t value) { words.push_back(Leaf("data", "unsigned int", value)); };
    // A group starts with its time and then its number of keys. These bits are the lowest finite
    // float, so the group's time precedes any other finite time.
    word(0xFF7FFFFFu);
    word(3);
    // Each key is the curve's index followed by four floats: three zeros, then 0x3F800000, the
    // bits of 1.0. The number of passes must equal both the count written above and curveCount
    // below.
    for (uint32_t curve = 0; curve < 3; ++curve)
    {
        word(curve);
        for (int c = 0; c < 4; ++c)
            word(c == 3 ? 0x3F800000u : 0);
    }
    // The closing group has a time of +infinity and a key count of 0, so no key words follow it.
    word(0x7F800000u);
    word(0);
    // The curve counts add up to the bindings: 3 streamed, 0 dense and 1 constant make 4 value
    // constants, numbered 0 to 3 in that order. Adding a curve to one part means adding a value
    // constant here and a delta below.
    const Field clip = Offset("m_Clip", "Clip",
                              {Struct("m_StreamedClip", "StreamedClip", {Array("data", "vector", Leaf("data", "unsigned int", 0), words), Leaf("curveCount", "unsigned int", 3)}),
                               Struct("m_DenseClip", "DenseClip",
                                      {Leaf("m_FrameCount", "int", 0), Leaf("m_CurveCount", "unsigned int", 0), Leaf("m_SampleRate", "float", 30),
                                       Leaf("m_BeginTime", "float", 0), Floats("m_SampleArray", {})}),
                               Struct("m_ConstantClip", "ConstantClip", {Floats("data", {2.5f})}),
                               Offset("m_Binding", "ValueArrayConstant",
                                      ValueArrayConstantFields({ValueConstant(1, 2, 1, 0), ValueConstant(3, 4, 1, 1), ValueConstant(5, 6, 1, 2), ValueConstant(7, 8, 1, 3)}))});
    // The first four indices are 0 to 3, one for each curve, and the other 151 are -1.
    std::vector<Field> indices;
    for (int i = 0; i < 155; ++i)
        indices.push_back(Leaf("data", "int", i < 4 ? i : -1));
    // There is one delta for each of the four curves: 0 to 1, 1 to 2, 2 to 3 and 3 to 4. Start and
    // stop differ within each, so exchanging them would show.
    std::vector<Field> deltas;
    for (int i = 0; i < 4; ++i)
        deltas.push_back(Struct("data", "ValueDelta", {Leaf("m_Start", "float", float(i)), Leaf("m_Stop", "float", float(i) + 1)}));
    // The ten bools are packed as single bytes with one alignment after the last. Just m_LoopTime
    // and m_KeepOriginalPositionY are true, at the second and eighth places, so most shifts in the
    // run would be visible. The value deltas are an ordinary array, while the 155 indices before
    // them are a fixed one.
    return Struct("m_MuscleClip", "ClipMuscleConstant",
                  {HumanPose(),
                   Xform("m_StartX", 1),
                   Xform("m_LeftFootStartX"),
                   Xform("m_RightFootStartX"),
                   Float4("m_AverageSpeed", 0, 0, 1.5f, 0),
                   clip,
                   Leaf("m_StartTime", "float", 0),
                   Leaf("m_StopTime", "float", 2),
                   Leaf("m_OrientationOffsetY", "float", 0),
                   Leaf("m_Level", "float", 0),
                   Leaf("m_CycleOffset", "float", 0),
                   Leaf("m_AverageAngularSpeed", "float", 0.25f),
                   StaticVector("m_IndexArray", Leaf("data", "int", 0), indices),
                   Array("m_ValueArrayDelta", "vector", Struct("data", "ValueDelta", {Leaf("m_Start", "float", 0), Leaf("m_Stop", "float", 0)}), deltas),
                   Leaf("m_Mirror", "bool", false),
                   Leaf("m_LoopTime", "bool", true),
                   Leaf("m_LoopBlend", "bool", false),
                   Leaf("m_LoopBlendOrientation", "bool", false),
                   Leaf("m_LoopBlendPositionY", "bool", false),
                   Leaf("m_LoopBlendPositionXZ", "bool", false),
                   Leaf("m_KeepOriginalOrientation", "bool", false),
                   Leaf("m_KeepOriginalPositionY", "bool", true),
                   Leaf("m_KeepOriginalPositionXZ", "bool", false),
                   Leaf("m_HeightFromFeet", "bool", false).Aligned()});
}

Field Binding(uint32_t path, uint32_t attribute, uint16_t classID, uint8_t custom, uint8_t pptr)
{
    // The last three fields take 2, 1 and 1 bytes, which fill four bytes exactly, so the struct
    // needs no alignment. Widening one or adding a small field would break that balance.
    return Struct("data", "GenericBinding",
                  {Leaf("path", "unsigned int", path), Leaf("attribute", "unsigned int", attribute), Ref("script", "Object", 0), Leaf("classID", "UInt16", classID),
                   Leaf("customType", "UInt8", custom), Leaf("isPPtrCurve", "UInt8", pptr)});
}

Field Event(float time, const char* function, int32_t object)
{
    // Time, function and object vary between events; the text, float, int and options are the same
    // in each. The object reference sits between the strings and the numbers.
    return Struct("data", "AnimationEvent",
                  {Leaf("time", "float", time), String("functionName", function), String("data", "step"), Ref("objectReferenceParameter", "Object", object),
                   Leaf("floatParameter", "float", 0.5f), Leaf("intParameter", "int", 3), Leaf("messageOptions", "int", 1)});
}

// Version 6, uncompressed rotation curves: the flags and alignment, the six
// curve lists (the compressed one empty), the timing, bounds, the muscle clip
// behind its size, the bindings and the events.
std::vector<Field> AnimationClipFields(Context& context)
{
    // The sprite is referenced from three places: the key of the object curve,
    // m_ClipBindingConstant's curve mapping and the second event. A single identifier keeps them
    // pointing at the same object.
    const int32_t sprite = context.MakeID(kSpriteClassID);
    // The second key, with y = 0.6, is the rotation (0, 0.6, 0, 0.8) at time 1.
    const Field rotation = Struct("data", "QuaternionCurve", {CurveOf(KeyQ(0, 0), {KeyQ(0, 0), KeyQ(1, 0.6f)}), String("path", "Hips/Spine")});
    const Field position = Struct("data", "Vector3Curve", {CurveOf(Key3(0, 0), {Key3(0, 0), Key3(1, 2)}), String("path", "Hips")});
    // This curve has a single key, at 0.5, whereas the position curve has two, so the key arrays
    // of the two lists differ in length.
    const Field scale = Struct("data", "Vector3Curve", {CurveOf(Key3(0, 0), {Key3(0.5f, 1)}), String("path", "")});
    Field floatCurve = Curve("curve", {{0, 1, 0, 0}, {1, 0, 0, 0}});
    // This entry is used both as the list's prototype and as its one element, so a field added
    // here reaches both. The vector and rotation lists build their prototypes separately, with no
    // keys, and need the change in two places.
    const Field floatEntry =
        Struct("data", "FloatCurve", {floatCurve, String("attribute", "m_Intensity"), String("path", "Lamp"), Leaf("classID", "int", 108), Ref("script", "MonoScript", 0)});
    // Its keys hold a time and an object reference, with no slopes, and the array of keys is
    // itself named "curve" instead of lying inside an AnimationCurve. The one key, at 0.5, refers
    // to the sprite.
    const Field pptrEntry = Struct("data", "PPtrCurve",
                                   {Array("curve", "vector", Struct("data", "PPtrKeyframe", {Leaf("time", "float", 0), Ref("value", "Object", 0)}),
                                          {Struct("data", "PPtrKeyframe", {Leaf("time", "float", 0.5f), Ref("value", "Object", sprite)})}),
                                    String("attribute", "m_Sprite"), String("path", "Body"), Leaf("classID", "int", 212), Ref("script", "MonoScript", 0)});
    // The list of these is empty, so this is passed as its prototype alone. The alignment falls
    // after m_Values, in the middle of the struct, and the slopes and infinities follow it; moving
    // it to the end would describe a different form.
    const Field compressedPrototype = Struct("data", "CompressedAnimationCurve",
                                             {String("m_Path", ""), EmptyPackedVector("m_Times", false, true), EmptyPackedVector("m_Values", false, false).Aligned(),
                                              EmptyPackedVector("m_Slopes", true, true), Leaf("m_PreInfinity", "int", 0), Leaf("m_PostInfinity", "int", 0)});
    // The three flags share one alignment, on the last. The muscle clip's size is a fixed number
    // written ahead of it. The second generic binding has class 108, the same as the float curve's
    // entry, and the events are given in ascending time, 0.25 and 0.75.
    return NamedObjectFields("Walk") + std::vector<Field>{
                                           Leaf("m_Legacy", "bool", false),
                                           Leaf("m_Compressed", "bool", false),
                                           Leaf("m_UseHighQualityCurve", "bool", true).Aligned(),
                                           Array("m_RotationCurves", "vector", Struct("data", "QuaternionCurve", {CurveOf(KeyQ(0, 0), {}), String("path", "")}), {rotation}),
                                           Array("m_CompressedRotationCurves", "vector", compressedPrototype, {}),
                                           Array("m_PositionCurves", "vector", Struct("data", "Vector3Curve", {CurveOf(Key3(0, 0), {}), String("path", "")}), {position}),
                                           Array("m_ScaleCurves", "vector", Struct("data", "Vector3Curve", {CurveOf(Key3(0, 0), {}), String("path", "")}), {scale}),
                                           Array("m_FloatCurves", "vector", floatEntry, {floatEntry}),
                                           Array("m_PPtrCurves", "vector", pptrEntry, {pptrEntry}),
                                           Leaf("m_SampleRate", "float", 30),
                                           Leaf("m_WrapMode", "int", 2),
                                           Struct("m_Bounds", "AABB", {Vector3("m_Center", 0, 1, 0), Vector3("m_Extent", 0.5f, 1, 0.5f)}),
                                           Leaf("m_MuscleClipSize", "unsigned int", 4096),
                                           MuscleClip(),
                                           Struct("m_ClipBindingConstant", "AnimationClipBindingConstant",
                                                  {Array("genericBindings", "vector", Binding(0, 0, 0, 0, 0),
                                                         {Binding(0x1234, 1, 4, 0, 0), Binding(0x5678, 0x9ABC, 108, 0, 0)}),
                                                   References("pptrCurveMapping", "Object", {sprite})}),
                                           Array("m_Events", "vector", Event(0, "", 0), {Event(0.25f, "OnStep", 0), Event(0.75f, "OnStep", sprite)}),
                                       };
}

// Each row joins a class name and its class identifier to the function that builds its fields. The
// functions share one signature, which is why the avatar's takes a context it leaves unnamed. A
// new class needs a builder of that form and a row here.
const StoredFormClass kAnimationLayouts[] = {
    {"Animation", kAnimationClassID, AnimationFields},
    {"Animator", kAnimatorClassID, AnimatorFields},
    {"AnimatorOverrideController", kAnimatorOverrideControllerClassID, AnimatorOverrideControllerFields},
    {"AnimatorController", kAnimatorControllerClassID, AnimatorControllerFields},
    {"Avatar", kAvatarClassID, AvatarFields},
    {"AnimationClip", kAnimationClipClassID, AnimationClipFields},
};
VEZOD_STORED_FORM_CLASSES(kAnimationLayouts);
}  // namespace
