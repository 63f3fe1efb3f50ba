/*
 * Checks the references, counts and indices of a controller constant before it is used. The walk
 * goes from the state machines down through states, transitions and blend trees to single nodes,
 * then over the layers, then over the parameters. References are checked before they are followed,
 * so the order of the tests matters. The first fault ends the walk: its text goes into problem and
 * false is passed up. CheckControllerConstant stands at the top, logs that text and nulls the
 * caller's pointer.
 */
#include "Runtime/AnimationRuntime/Controller/ControllerValidation.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace kinetra
{
namespace animation
{
namespace
{
using statemachine::kSelectorStateEncoding;

std::string Str(uint64_t value)
{
    return std::to_string(value);
}

// The result is false in all cases, so a check can record its text and leave in one return
// statement.
bool Fail(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

// A counted array of references: a null block with a non-zero count, or any
// null entry, is a fault.
template<class T>
bool References(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count, const std::string& what, std::string& problem)
{
    // An empty array passes whether or not it has a block. After a success, callers dereference
    // the entries without a null test of their own.
    if (count == 0)
        return true;
    if (array.IsNull())
        return Fail(problem, what + " has " + Str(count) + " entries and no storage");
    for (uint32_t i = 0; i < count; ++i)
        if (array.Get()[i].IsNull())
            return Fail(problem, what + " entry " + Str(i) + " is missing");
    return true;
}

// The counterpart of References for values stored directly in the block: there are no entries that
// could be null, so the block is all there is to test.
template<class T>
bool Elements(const OffsetPtr<T>& array, uint32_t count, const std::string& what, std::string& problem)
{
    if (count != 0 && array.IsNull())
        return Fail(problem, what + " has " + Str(count) + " entries and no storage");
    return true;
}

// Node i can be dereferenced because ValidateBlendTreeConstant checks the node references first. A
// leaf needs a clip in range; an inner node needs later children and blend data that fits their
// number.
bool ValidateNode(const BlendTreeConstant& tree, uint32_t i, uint32_t clipCount, std::string& problem)
{
    const BlendTreeNodeConstant& node = *tree.Node(i);
    const std::string where = "blend-tree node " + Str(i);
    if (!Elements(node.m_ChildIndices, node.m_ChildCount, where + "'s children", problem))
        return false;
    if (node.IsLeaf())
    {
        if (node.m_ClipID >= clipCount)
            return Fail(problem, where + " plays clip " + Str(node.m_ClipID) + " (limit " + Str(clipCount) + ")");
        return true;
    }
    const uint32_t n = node.m_ChildCount;
    for (uint32_t c = 0; c < n; ++c)
    {
        const uint32_t child = node.m_ChildIndices.Get()[c];
        // A child must come after its parent, so following children moves to ever higher indices
        // and has to end; a loop is impossible. In a tree of 5 nodes, node 2 may have children 3
        // and 4, but not 1, 2 or 5.
        if (child <= i || child >= tree.m_NodeCount)
            return Fail(problem, where + " has child " + Str(child) + ", not a later node below " + Str(tree.m_NodeCount));
    }
    // An inner node without children passes before its blend type or blend data is looked at.
    if (n == 0)
        return true;
    switch (node.m_BlendType)
    {
        case kBlendTree1D:
        {
            const Blend1dDataConstant* data = node.m_Blend1dData.Get();
            // The null test comes first because the others read through data. The thresholds must
            // match the children exactly, neither fewer nor more.
            if (data == nullptr || data->m_ChildCount != n || !Elements(data->m_ChildThresholdArray, data->m_ChildCount, where, problem))
                return Fail(problem, where + " has " + Str(data ? data->m_ChildCount : 0) + " thresholds for " + Str(n) + " children");
            return true;
        }
        case kBlendTreeSimpleDirectional2D:
        case kBlendTreeFreeformDirectional2D:
        case kBlendTreeFreeformCartesian2D:
        {
            const Blend2dDataConstant* data = node.m_Blend2dData.Get();
            if (data == nullptr || data->m_ChildPositionCount != n || data->m_ChildPositionArray.IsNull())
                return Fail(problem, where + " has " + Str(data ? data->m_ChildPositionCount : 0) + " positions for " + Str(n) +
                                         " children");
            // The simple directional type needs positions alone; the pair tables below are
            // required of the two freeform types.
            if (node.m_BlendType == kBlendTreeSimpleDirectional2D)
                return true;
            // The pair tables are n by n: 3 children need at least 9 entries in each, and longer
            // tables pass. The product is taken in 64 bits, since 65536 children give 4294967296,
            // which would wrap to 0 in 32 bits and let a table of any length pass.
            const uint64_t pairs = uint64_t(n) * n;
            if (data->m_ChildPairVectorCount < pairs || data->m_ChildPairAvgMagInvCount < pairs ||
                data->m_ChildPairVectorArray.IsNull() || data->m_ChildPairAvgMagInvArray.IsNull())
                return Fail(problem, where + " has fewer than " + Str(pairs) + " child pairs");
            // Of the two freeform types, the directional one also needs a magnitude for each
            // child.
            if (node.m_BlendType == kBlendTreeFreeformDirectional2D &&
                (data->m_ChildMagnitudeCount < n || data->m_ChildMagnitudeArray.IsNull()))
                return Fail(problem, where + " has " + Str(data->m_ChildMagnitudeCount) + " magnitudes for " + Str(n) + " children");
            if (!Elements(data->m_ChildNeighborListArray, data->m_ChildNeighborListCount, where + "'s neighbour lists", problem))
                return false;
            for (uint32_t l = 0; l < data->m_ChildNeighborListCount; ++l)
            {
                const MotionNeighborList& list = data->m_ChildNeighborListArray.Get()[l];
                if (!Elements(list.m_NeighborArray, list.m_Count, where + "'s neighbour list", problem))
                    return false;
            }
            return true;
        }
        case kBlendTreeDirect:
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            // Direct blend data is optional: null passes, but data that is present needs storage
            // for the event ids it counts.
            if (data != nullptr && !Elements(data->m_ChildBlendEventIDArray, data->m_ChildBlendEventIDCount, where, problem))
                return false;
            return true;
        }
        default: return Fail(problem, where + " has blend type " + Str(node.m_BlendType));
    }
}

bool ValidateConditions(const OffsetPtr<OffsetPtr<statemachine::ConditionConstant>>& array, uint32_t count, const std::string& where,
                        std::string& problem)
{
    if (!References(array, count, where + "'s conditions", problem))
        return false;
    for (uint32_t c = 0; c < count; ++c)
    {
        const uint32_t mode = array.Get()[c].Get()->m_ConditionMode;
        // Both ends of the range are valid modes. A transition without conditions never gets here
        // and passes.
        if (mode < statemachine::kConditionModeIf || mode > statemachine::kConditionModeNotEqual)
            return Fail(problem, where + " has condition mode " + Str(mode));
    }
    return true;
}

// States and selectors share one number range: values below kSelectorStateEncoding are state
// indices, the rest are selector indices with that constant added. The first branch takes the
// smaller values, so the subtraction cannot wrap. With 2 selectors, kSelectorStateEncoding + 1
// passes and kSelectorStateEncoding + 2 is refused.
bool ValidDestination(uint32_t destination, const statemachine::StateMachineConstant& machine)
{
    if (destination < kSelectorStateEncoding)
        return destination < machine.m_StateConstantCount;
    return destination - kSelectorStateEncoding < machine.m_SelectorStateConstantCount;
}

// Serves both the transitions of a state and the any-state transitions of a machine. The machine
// supplies the limits for destinations, and where labels the messages.
bool ValidateTransitions(const OffsetPtr<OffsetPtr<statemachine::TransitionConstant>>& array, uint32_t count,
                         const statemachine::StateMachineConstant& machine, const std::string& where, std::string& problem)
{
    if (!References(array, count, where, problem))
        return false;
    for (uint32_t t = 0; t < count; ++t)
    {
        const statemachine::TransitionConstant& transition = *array.Get()[t].Get();
        const std::string at = where + " " + Str(t);
        if (!ValidDestination(transition.m_DestinationState, machine))
            return Fail(problem, at + " leads to " + Str(transition.m_DestinationState) + ", no state or selector");
        if (transition.m_InterruptionSource > statemachine::kInterruptionDestinationThenSource)
            return Fail(problem, at + " has interruption source " + Str(transition.m_InterruptionSource));
        if (!ValidateConditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, at, problem))
            return false;
    }
    return true;
}

bool ValidateMachine(const statemachine::StateMachineConstant& machine, uint32_t clipCount, const std::string& where,
                     std::string& problem)
{
    // These references are checked up front because the loops below reach the states and selectors
    // through them.
    if (!References(machine.m_StateConstantArray, machine.m_StateConstantCount, where + "'s states", problem) ||
        !References(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount,
                    where + "'s any-state transitions", problem) ||
        !References(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount, where + "'s selectors", problem))
        return false;
    // A machine without states has no default to check, so m_DefaultState may then hold any value.
    if (machine.m_StateConstantCount != 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
        return Fail(problem, where + "'s default state is " + Str(machine.m_DefaultState) + " (limit " +
                                 Str(machine.m_StateConstantCount) + ")");
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const statemachine::StateConstant& state = machine.State(s);
        const std::string at = where + " state " + Str(s);
        if (!ValidateTransitions(state.m_TransitionConstantArray, state.m_TransitionConstantCount, machine, at + " transition", problem))
            return false;
        if (!Elements(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, at + "'s tree indices", problem) ||
            !References(state.m_BlendTreeConstantArray, state.m_BlendTreeConstantCount, at + "'s trees", problem))
            return false;
        // There must be a tree index for each motion set; more are allowed. With 3 motion sets, a
        // state with 2 indices is refused and one with 4 passes.
        if (state.m_BlendTreeConstantIndexCount < machine.m_MotionSetCount)
            return Fail(problem, at + " has " + Str(state.m_BlendTreeConstantIndexCount) + " tree indices for " +
                                     Str(machine.m_MotionSetCount) + " motion sets");
        for (uint32_t m = 0; m < state.m_BlendTreeConstantIndexCount; ++m)
        {
            const int32_t index = state.m_BlendTreeConstantIndexArray.Get()[m];
            // An index of -1 is accepted and refers to no tree. Widening the count to int64_t
            // keeps the comparison signed: against an unsigned 32-bit count, -1 would turn into
            // 4294967295 and be refused. A refused -2 appears in the message as 4294967294.
            if (index < -1 || index >= int64_t(state.m_BlendTreeConstantCount))
                return Fail(problem, at + " names tree " + Str(uint32_t(index)) + " (limit " + Str(state.m_BlendTreeConstantCount) + ")");
        }
        // The new text is built in full before Fail assigns it, so the tree's own message survives
        // behind the state and tree numbers.
        for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
            if (!ValidateBlendTreeConstant(*state.m_BlendTreeConstantArray.Get()[t].Get(), clipCount, problem))
                return Fail(problem, at + " tree " + Str(t) + ": " + problem);
    }
    if (!ValidateTransitions(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount, machine,
                             where + " any-state transition", problem))
        return false;
    // Selector transitions are a type of their own, so they are checked here and not by
    // ValidateTransitions, under the same rules for destinations and conditions.
    for (uint32_t s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        const statemachine::SelectorStateConstant& selector = machine.Selector(s);
        const std::string at = where + " selector " + Str(s);
        if (!References(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount, at + "'s transitions", problem))
            return false;
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const statemachine::SelectorTransitionConstant& transition = selector.Transition(t);
            if (!ValidDestination(transition.m_Destination, machine))
                return Fail(problem, at + " transition " + Str(t) + " leads to " + Str(transition.m_Destination) + ", no state or selector");
            if (!ValidateConditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount,
                                    at + " transition " + Str(t), problem))
                return false;
        }
    }
    return true;
}

// The slots of a type in the default values; false for a type no parameter has.
bool SlotCount(const ValueArray& values, uint32_t type, uint32_t& slots)
{
    slots = 0;
    switch (type)
    {
        case kFloatType: slots = values.m_FloatCount; return true;
        case kInt32Type: slots = values.m_IntCount; return true;
        // Triggers have no storage of their own and share the bool slots: with 3 default bools,
        // index 2 is the last one for either type.
        case kBoolType:
        case kTriggerType: slots = values.m_BoolCount; return true;
        case kPositionType: slots = values.m_PositionCount; return true;
        case kQuaternionType: slots = values.m_QuaternionCount; return true;
        case kScaleType: slots = values.m_ScaleCount; return true;
        default: return false;
    }
}

bool ValidateValues(const ControllerConstant& constant, std::string& problem)
{
    const ValueArrayConstant* layout = constant.m_Values.Get();
    if (layout == nullptr || layout->m_Count == 0)
        return true;
    if (!Elements(layout->m_ValueArray, layout->m_Count, "the parameter layout", problem))
        return false;
    const ValueArray* defaults = constant.m_DefaultValues.Get();
    if (defaults == nullptr)
        return Fail(problem, "the parameters have no default values");
    // The six kinds are checked whether or not a parameter uses them, since CreateControllerMemory
    // hands the default values to ValueArrayCopy as a whole.
    if (!Elements(defaults->m_BoolValues, defaults->m_BoolCount, "the default bools", problem) ||
        !Elements(defaults->m_IntValues, defaults->m_IntCount, "the default ints", problem) ||
        !Elements(defaults->m_FloatValues, defaults->m_FloatCount, "the default floats", problem) ||
        !Elements(defaults->m_PositionValues, defaults->m_PositionCount, "the default positions", problem) ||
        !Elements(defaults->m_QuaternionValues, defaults->m_QuaternionCount, "the default rotations", problem) ||
        !Elements(defaults->m_ScaleValues, defaults->m_ScaleCount, "the default scales", problem))
        return false;
    for (uint32_t v = 0; v < layout->m_Count; ++v)
    {
        const ValueConstant& value = layout->m_ValueArray.Get()[v];
        uint32_t slots = 0;
        if (!SlotCount(*defaults, value.m_Type, slots))
            return Fail(problem, "parameter " + Str(v) + " has type " + Str(value.m_Type));
        // The index counts within the slots of the parameter's own type, so a float and an int may
        // both have index 0. With 2 default floats, a float parameter may use 0 or 1.
        if (value.m_Index >= slots)
            return Fail(problem, "parameter " + Str(v) + " uses slot " + Str(value.m_Index) + " of " + Str(slots));
    }
    return true;
}
}  // namespace

// Can be called for a single tree; ValidateMachine calls it for the trees of each state. A tree
// without nodes passes. clipCount must be the length of the clip list that the leaves index.
bool ValidateBlendTreeConstant(const BlendTreeConstant& tree, uint32_t clipCount, std::string& problem)
{
    if (!References(tree.m_NodeArray, tree.m_NodeCount, "the tree's nodes", problem))
        return false;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (!ValidateNode(tree, i, clipCount, problem))
            return false;
    return true;
}

bool ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount, std::string& problem)
{
    if (!References(constant.m_LayerArray, constant.m_LayerCount, "the layers", problem) ||
        !References(constant.m_StateMachineArray, constant.m_StateMachineCount, "the state machines", problem))
        return false;
    // Each motion set of a machine is played by a layer (the machine's own and
    // its synchronised ones): more sets than layers is no controller, and the
    // count sizes per-animator arrays.
    const uint32_t motionSetLimit = constant.m_LayerCount > 1 ? constant.m_LayerCount : 1;
    // The limit is at least 1, so a machine with one motion set passes even in a controller
    // without layers; with 3 layers a machine may have up to 3.
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray.Get()[m].Get();
        if (machine.m_MotionSetCount > motionSetLimit)
            return Fail(problem, "state machine " + Str(m) + " has " + Str(machine.m_MotionSetCount) + " motion sets for " +
                                     Str(constant.m_LayerCount) + " layers");
        if (!ValidateMachine(machine, clipCount, "state machine " + Str(m), problem))
            return false;
    }
    // Layers come after the machines because their checks read the motion set count of the machine
    // they name, reached through references tested above.
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray.Get()[l].Get();
        const std::string at = "layer " + Str(l);
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return Fail(problem, at + " plays state machine " + Str(layer.m_StateMachineIndex) + " (limit " +
                                     Str(constant.m_StateMachineCount) + ")");
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray.Get()[layer.m_StateMachineIndex].Get();
        // Together with the test of tree index counts in ValidateMachine, this keeps the layer's
        // motion set inside the index array of each state in its machine: set 1 of 2 finds at
        // least 2 indices there.
        if (layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
            return Fail(problem, at + " plays motion set " + Str(layer.m_StateMachineMotionSetIndex) + " (limit " +
                                     Str(machine.m_MotionSetCount) + ")");
        if (const skeleton::SkeletonMask* mask = layer.m_SkeletonMask.Get())
            if (!Elements(mask->m_Data, mask->m_Count, at + "'s skeleton mask", problem))
                return false;
    }
    return ValidateValues(constant, problem);
}
// A null root is no fault and returns true, so true alone does not mean that there is a constant.
// On failure the record is not freed here and just the caller's pointer is nulled, so whoever owns
// the memory must hold it by other means.
bool CheckControllerConstant(ControllerConstant*& root, uint32_t clipCount, const char* assetName)
{
    std::string problem;
    if (root == nullptr || ValidateControllerConstant(*root, clipCount, problem))
        return true;
    const std::string message =
        std::string("AnimatorController '") + (assetName != nullptr ? assetName : "") + "' is invalid and is not used: " + problem;
    ErrorString(message.c_str());
    root = nullptr;
    return false;
}
}  // namespace animation
}  // namespace kinetra
