// The stored form of a controller's blob: the controller constant, its layers
// and masks, and under it the state machines, states, transitions, conditions,
// selectors and blend trees, for every transfer kind (type tree, writer, both
// streamed readers, the tolerant reader).
//
// Blob references are stored as their target's fields inline and blob arrays
// as a count and the elements (OffsetPtrArrayTransfer.h); readers take every
// structure and array from the chained allocator installed as the transfer's
// user data. The in-memory structures belong to the run-time code and carry no
// serialization of their own, so the descriptions live here as SerializeTraits.
//
// Older data the tolerant reader converts: a state of version 1 or lower had
// no working cycle offset (read as 0), and a blend-tree node of version 1 kept
// its 1-D thresholds in a node-level "m_ChildThresholdArray".
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/Blob/BlobArrays.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/AnimationRuntime/Values/ValueArrayConstant.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"

// Walks a controller's blob recursively, with one Transfer body per structure naming its fields in
// stored order. Control enters at the ControllerConstant traits and descends through layers and
// state machines, each nested element being handled by its own SerializeTraits specialization.
// Specializations stand leaf first, so that each is declared before a containing structure can
// cause it to be instantiated. Since one body serves reading and writing alike, values whose
// memory form differs from the stored form pass through a local copy that is filled beforehand and
// written back afterwards. The streamed kinds depend on the order of the calls, Align included.
class ProxyTransfer;

namespace ControllerBlobTransfer
{
// The 66 bits of a human body mask as the three words a file holds.
struct BodyMaskWords
{
    // Bit n of the mask lives in word n / 32 at position n % 32. With 66 bits, word2 carries only
    // bits 64 and 65 in its two lowest positions.
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    // The stored type name differs from the name of this struct; it is the type name given to the
    // transfer, so renaming the struct must not change it.
    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }

    // Starts from zeroed words and only sets bits, so the unused upper bits of word2 are stored as
    // 0. Bit 65, for example, gives 65 / 32 = 2 and 65 % 32 = 1, which sets the value 2 in word2.
    // The three-entry table limits the mask to 96 bits; a larger mask would need another word
    // here, in To and in Transfer.
    static BodyMaskWords From(const kinetra::human::HumanPoseMask& mask)
    {
        BodyMaskWords words;
        uint32_t* w[3] = {&words.word0, &words.word1, &words.word2};
        for (size_t bit = 0; bit < mask.size(); ++bit)
            if (mask.test(bit))
                *w[bit / 32] |= 1u << (bit % 32);
        return words;
    }
    // Assigns each bit of the mask, clearing as well as setting, so nothing of the mask's previous
    // content survives. Bits of word2 beyond the mask's size are ignored. The shift binds tighter
    // than the bitwise and, so the expression takes the shifted word's lowest bit.
    void To(kinetra::human::HumanPoseMask& mask) const
    {
        const uint32_t w[3] = {word0, word1, word2};
        for (size_t bit = 0; bit < mask.size(); ++bit)
            mask.set(bit, (w[bit / 32] >> (bit % 32) & 1u) != 0);
    }
};

// An enumeration member stored as an "int" under the given name.
template<class Member, class TransferFunction>
void TransferAsInt(Member& member, const char* name, TransferFunction& transfer)
{
    // The round trip through a local int32_t fixes the stored width whatever the enumeration's
    // underlying type is. Loading the member first gives a writer its value; the assignment at the
    // end gives a reader's result back and is a no-op after writing.
    int32_t value = static_cast<int32_t>(member);
    transfer.TransferWithTypeString(value, name, "int");
    member = static_cast<Member>(value);
}

// Evaluated at compile time so that callers can use it in if constexpr: the version conversions
// are then not even instantiated for the other transfer kinds.
template<class TransferFunction>
constexpr bool IsTolerantRead()
{
    return std::is_same<TransferFunction, SafeBinaryRead>::value;
}
}  // namespace ControllerBlobTransfer

// Shorthand for one counted blob array of a structure.
#define VEZOD_CONTROLLER_ARRAY(structure, member, name) \
    TransferBlobCountedArray(structure.member##Array, structure.member##Count, name "Count", name "Array", transfer)

// Declares SerializeTraits<Type> with the stored type name and the fewest
// bytes one stored value takes (counts of hostile data are bounded by it).
#define VEZOD_CONTROLLER_TRAITS(Type, TypeName, MinimumBytes)                  \
    template<>                                                                 \
    struct SerializeTraits<Type> : SerializeTraitsBase<Type>                   \
    {                                                                          \
        static constexpr size_t kMinimumStreamedSize = MinimumBytes;           \
        static const char* GetTypeString(const void* = nullptr) { return TypeName; } \
        template<class TransferFunction>                                       \
        static void Transfer(Type& data, TransferFunction& transfer);          \
    };                                                                         \
    template<class TransferFunction>                                           \
    void SerializeTraits<Type>::Transfer(Type& data, TransferFunction& transfer)

// ---- The skeleton mask ----

VEZOD_CONTROLLER_TRAITS(kinetra::skeleton::SkeletonMaskElement, "SkeletonMaskElement", 8)
{
    transfer.Transfer(data.m_PathHash, "m_PathHash");
    transfer.Transfer(data.m_Weight, "m_Weight");
}

// The minimum of 4 bytes is the count alone, as an empty array stores no elements.
VEZOD_CONTROLLER_TRAITS(kinetra::skeleton::SkeletonMask, "SkeletonMask", 4)
{
    // Called directly because the macro would derive the names m_DataCount and m_DataArray, which
    // neither the structure nor the stored form uses.
    TransferBlobCountedArray(data.m_Data, data.m_Count, "m_Count", "m_Data", transfer);
}

// ---- Blend trees ----

VEZOD_CONTROLLER_TRAITS(kinetra::animation::Blend1dDataConstant, "Blend1dDataConstant", 4)
{
    TransferBlobCountedArray(data.m_ChildThresholdArray, data.m_ChildCount, "m_ChildCount", "m_ChildThresholdArray", transfer);
}

VEZOD_CONTROLLER_TRAITS(kinetra::animation::MotionNeighborList, "MotionNeighborList", 4)
{
    TransferBlobCountedArray(data.m_NeighborArray, data.m_Count, "m_Count", "m_NeighborArray", transfer);
}

VEZOD_CONTROLLER_TRAITS(kinetra::animation::Blend2dDataConstant, "Blend2dDataConstant", 20)
{
    // The macro pastes the suffixes on both sides: this line transfers m_ChildPositionArray and
    // m_ChildPositionCount under those same stored names. Each of the five arrays carries its own
    // count, so five empty arrays take 5 * 4 = 20 bytes, the declared minimum.
    VEZOD_CONTROLLER_ARRAY(data, m_ChildPosition, "m_ChildPosition");
    VEZOD_CONTROLLER_ARRAY(data, m_ChildMagnitude, "m_ChildMagnitude");
    VEZOD_CONTROLLER_ARRAY(data, m_ChildPairVector, "m_ChildPairVector");
    VEZOD_CONTROLLER_ARRAY(data, m_ChildPairAvgMagInv, "m_ChildPairAvgMagInv");
    VEZOD_CONTROLLER_ARRAY(data, m_ChildNeighborList, "m_ChildNeighborList");
}

VEZOD_CONTROLLER_TRAITS(kinetra::animation::BlendDirectDataConstant, "BlendDirectDataConstant", 8)
{
    VEZOD_CONTROLLER_ARRAY(data, m_ChildBlendEventID, "m_ChildBlendEventID");
    transfer.Transfer(data.m_NormalizedBlendValues, "m_NormalizedBlendValues");
    // Pads after the one-byte flag so that the next value starts on a 4-byte boundary. An empty
    // array thus takes 4 bytes of count, 1 of flag and 3 of padding, the declared 8.
    transfer.Align();
}

VEZOD_CONTROLLER_TRAITS(kinetra::animation::BlendTreeNodeConstant, "BlendTreeNodeConstant", 36)
{
    // Declares the layout below as version 2. It has to be raised when a field changes meaning,
    // since the conversion at the end tells old nodes apart by their version alone.
    transfer.SetVersion(2);
    transfer.Transfer(data.m_BlendType, "m_BlendType");
    transfer.Transfer(data.m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(data.m_BlendEventYID, "m_BlendEventYID");
    TransferBlobCountedArray(data.m_ChildIndices, data.m_ChildCount, "m_ChildCount", "m_ChildIndices", transfer);
    // All three kinds of blend data are transferred without looking at m_BlendType, so the
    // sequence of fields is the same for each node.
    transfer.Transfer(data.m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(data.m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(data.m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(data.m_ClipID, "m_ClipID");
    transfer.Transfer(data.m_Duration, "m_Duration");
    transfer.Transfer(data.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(data.m_Mirror, "m_Mirror");
    transfer.Align();
    // Both tests together select exactly version 1; version 0 is left out. The conversion comes
    // after the regular fields because it needs to know whether m_Blend1dData was already linked.
    if constexpr (ControllerBlobTransfer::IsTolerantRead<TransferFunction>())
    {
        // Nodes of version 1 kept the 1-D thresholds on the node itself.
        if (transfer.IsVersionSmallerOrEqual(1) && !transfer.IsVersionSmallerOrEqual(0))
        {
            // An existing structure is reused; otherwise a new one is taken from the transfer's
            // blob allocator, so it shares the lifetime of the rest of the blob.
            if (data.m_Blend1dData.IsNull())
                SerializeTraits<OffsetPtr<kinetra::animation::Blend1dDataConstant>>::LinkNew(data.m_Blend1dData,
                                                                                           BlobAllocator(transfer));
            // The null test covers a link that could not be made. The node's own m_ChildCount is
            // read a second time, now as the threshold count: a node with three children yields
            // three thresholds.
            if (kinetra::animation::Blend1dDataConstant* blend = data.m_Blend1dData.Get())
                TransferBlobCountedArray(blend->m_ChildThresholdArray, blend->m_ChildCount, "m_ChildCount",
                                         "m_ChildThresholdArray", transfer);
        }
    }
}

VEZOD_CONTROLLER_TRAITS(kinetra::animation::BlendTreeConstant, "BlendTreeConstant", 4)
{
    VEZOD_CONTROLLER_ARRAY(data, m_Node, "m_Node");
}

// ---- State machines ----

VEZOD_CONTROLLER_TRAITS(kinetra::statemachine::ConditionConstant, "ConditionConstant", 16)
{
    transfer.Transfer(data.m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(data.m_EventID, "m_EventID");
    transfer.Transfer(data.m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(data.m_ExitTime, "m_ExitTime");
}

// The minimum adds up as one count and seven 4-byte values (32), two flags padded to 4, the
// interruption source (4) and two more flags padded to 4, which makes 44. Adding or removing a
// field means recomputing it, because a minimum set too high would reject valid counts.
VEZOD_CONTROLLER_TRAITS(kinetra::statemachine::TransitionConstant, "TransitionConstant", 44)
{
    VEZOD_CONTROLLER_ARRAY(data, m_ConditionConstant, "m_ConditionConstant");
    transfer.Transfer(data.m_DestinationState, "m_DestinationState");
    transfer.Transfer(data.m_FullPathID, "m_FullPathID");
    transfer.Transfer(data.m_ID, "m_ID");
    transfer.Transfer(data.m_UserID, "m_UserID");
    transfer.Transfer(data.m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(data.m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(data.m_ExitTime, "m_ExitTime");
    transfer.Transfer(data.m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(data.m_HasFixedDuration, "m_HasFixedDuration");
    // Two one-byte flags precede a 4-byte integer; without this padding the integer and everything
    // after it would be read two bytes early.
    transfer.Align();
    ControllerBlobTransfer::TransferAsInt(data.m_InterruptionSource, "m_InterruptionSource", transfer);
    transfer.Transfer(data.m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(data.m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

VEZOD_CONTROLLER_TRAITS(kinetra::statemachine::SelectorTransitionConstant, "SelectorTransitionConstant", 8)
{
    transfer.Transfer(data.m_Destination, "m_Destination");
    VEZOD_CONTROLLER_ARRAY(data, m_ConditionConstant, "m_ConditionConstant");
}

VEZOD_CONTROLLER_TRAITS(kinetra::statemachine::SelectorStateConstant, "SelectorStateConstant", 12)
{
    VEZOD_CONTROLLER_ARRAY(data, m_TransitionConstant, "m_TransitionConstant");
    transfer.Transfer(data.m_FullPathID, "m_FullPathID");
    transfer.Transfer(data.m_IsEntry, "m_IsEntry");
    transfer.Align();
}

VEZOD_CONTROLLER_TRAITS(kinetra::statemachine::StateConstant, "StateConstant", 52)
{
    transfer.SetVersion(2);
    VEZOD_CONTROLLER_ARRAY(data, m_TransitionConstant, "m_TransitionConstant");
    VEZOD_CONTROLLER_ARRAY(data, m_BlendTreeConstantIndex, "m_BlendTreeConstantIndex");
    VEZOD_CONTROLLER_ARRAY(data, m_BlendTreeConstant, "m_BlendTreeConstant");
    transfer.Transfer(data.m_NameID, "m_NameID");
    transfer.Transfer(data.m_PathID, "m_PathID");
    transfer.Transfer(data.m_FullPathID, "m_FullPathID");
    transfer.Transfer(data.m_TagID, "m_TagID");
    transfer.Transfer(data.m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(data.m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(data.m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(data.m_Speed, "m_Speed");
    transfer.Transfer(data.m_CycleOffset, "m_CycleOffset");
    // Must follow the transfer of m_CycleOffset, which would otherwise overwrite the reset. Unlike
    // the blend-tree conversion, this one includes version 0.
    if constexpr (ControllerBlobTransfer::IsTolerantRead<TransferFunction>())
    {
        // States of version 1 and older stored an offset no player applied.
        if (transfer.IsVersionSmallerOrEqual(1))
            data.m_CycleOffset = 0.0f;
    }
    transfer.Transfer(data.m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(data.m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(data.m_Loop, "m_Loop");
    transfer.Transfer(data.m_Mirror, "m_Mirror");
    // The four one-byte flags already fill a 4-byte word, so this adds no bytes now, but it keeps
    // the next element aligned if a flag is added.
    transfer.Align();
}

VEZOD_CONTROLLER_TRAITS(kinetra::statemachine::StateMachineConstant, "StateMachineConstant", 20)
{
    VEZOD_CONTROLLER_ARRAY(data, m_StateConstant, "m_StateConstant");
    VEZOD_CONTROLLER_ARRAY(data, m_AnyStateTransitionConstant, "m_AnyStateTransitionConstant");
    VEZOD_CONTROLLER_ARRAY(data, m_SelectorStateConstant, "m_SelectorStateConstant");
    transfer.Transfer(data.m_DefaultState, "m_DefaultState");
    transfer.Transfer(data.m_MotionSetCount, "m_MotionSetCount");
}

// ---- The controller and its layers ----

VEZOD_CONTROLLER_TRAITS(kinetra::animation::LayerConstant, "LayerConstant", 35)
{
    transfer.Transfer(data.m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(data.m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    // The body mask is loaded into words before the transfer and unpacked after it, in both
    // directions; writing therefore puts back the same bits it took out.
    ControllerBlobTransfer::BodyMaskWords mask = ControllerBlobTransfer::BodyMaskWords::From(data.m_BodyMask);
    transfer.Transfer(mask, "m_BodyMask");
    mask.To(data.m_BodyMask);
    transfer.Transfer(data.m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(data.m_Binding, "m_Binding");
    // The cast text is part of the stored field name. Tidying it up would rename the field in the
    // stored form.
    ControllerBlobTransfer::TransferAsInt(data.m_LayerBlendingMode, "(int&)m_LayerBlendingMode", transfer);
    transfer.Transfer(data.m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(data.m_IKPass, "m_IKPass");
    transfer.Transfer(data.m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}

VEZOD_CONTROLLER_TRAITS(kinetra::animation::ControllerConstant, "ControllerConstant", 12)
{
    // Order matters for the streamed kinds: all layers come first, then all state machines with
    // everything nested in them, then the values and their defaults.
    VEZOD_CONTROLLER_ARRAY(data, m_Layer, "m_Layer");
    VEZOD_CONTROLLER_ARRAY(data, m_StateMachine, "m_StateMachine");
    transfer.Transfer(data.m_Values, "m_Values");
    transfer.Transfer(data.m_DefaultValues, "m_DefaultValues");
}

#undef VEZOD_CONTROLLER_TRAITS
#undef VEZOD_CONTROLLER_ARRAY
