// The controller asset's run-time data as stored after its name: the blob's
// byte size and the blob (read into the asset's chained allocator), the names
// behind the blob's identifiers, the clips the blob indexes, the index from
// states to their script behaviours and the behaviours. One field list for
// every transfer kind, templated on the record so that the asset and the
// fuzzer run the same code.
//
// The evaluation indexes the blob without bounds checks, so a blob that has
// been read is checked once against the clip and behaviour lists read with
// it; one that fails logs one error naming the asset and is dropped (the
// asset then has no bindings, which every user checks for).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Controller/ControllerValidation.h"
#include "Runtime/Animator/Assets/ControllerBlobTransfer.h"
#include "Runtime/Animator/Assets/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Core/Logging/LogAssert.h"

class ProxyTransfer;
class RemapPPtrTransfer;
template<bool kSwap>
class StreamedBinaryWrite;

namespace AnimatorControllerStoredForm
{
const int kRuntimeDataVersion = 5;

template<class TransferFunction>
constexpr bool IsReadingKind()
{
    return !std::is_same<TransferFunction, ProxyTransfer>::value && !std::is_same<TransferFunction, RemapPPtrTransfer>::value &&
           !std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value &&
           !std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value;
}

// The blob (and the behaviour index with it) kept only when both pass their
// checks; one error otherwise.
template<class Record>
bool CheckRuntimeData(Record& controller, const char* name)
{
    if (controller.m_Controller == nullptr)
        return true;
    if (!kinetra::animation::CheckControllerConstant(controller.m_Controller, uint32_t(controller.m_AnimationClips.size()), name))
        return false;
    std::string problem;
    if (controller.m_StateMachineBehaviourVectorDescription.Validate(uint32_t(controller.m_StateMachineBehaviours.size()), problem))
        return true;
    const std::string message = std::string("AnimatorController '") + (name != nullptr ? name : "") + "' is invalid and is not used: " + problem;
    ErrorString(message.c_str());
    controller.m_Controller = nullptr;
    return false;
}

// The record has m_Allocator (a ChainedAllocator), m_Controller, m_ControllerSize,
// m_TOS, m_AnimationClips, m_StateMachineBehaviourVectorDescription and
// m_StateMachineBehaviours. Called after the base fields, the version and
// the alignment point.
template<class TransferFunction, class Record>
void TransferRuntimeData(TransferFunction& transfer, Record& controller, const char* name)
{
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // The blob holds no object references.
        transfer.Transfer(controller.m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(controller.m_StateMachineBehaviours, "m_StateMachineBehaviours");
    }
    else
    {
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&controller.m_Allocator));
        TransferBlobSerialize(controller.m_Controller, "m_Controller", controller.m_ControllerSize, "m_ControllerSize", transfer);
        transfer.SetUserData(userData);
        transfer.Transfer(controller.m_TOS, "m_TOS");
        transfer.Transfer(controller.m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(controller.m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(controller.m_StateMachineBehaviours, "m_StateMachineBehaviours");
        transfer.Align();
        if constexpr (IsReadingKind<TransferFunction>())
            CheckRuntimeData(controller, name);
    }
}
}  // namespace AnimatorControllerStoredForm
