/*
 * Delivers state and sub-state-machine messages to the managed methods of behaviour scripts. The
 * two public Fire calls pack their arguments and a StateKey, then meet in FireBehaviour, which
 * turns the key into a range of the description's index list, each index into a behaviour and the
 * message into a method slot. Setup supplies the owner and playable that are passed as arguments,
 * so it belongs before the first message. Scripts run inside the loop, so the sender's data is
 * fetched anew for each behaviour.
 */
#include "Runtime/Animator/StateMachineBehaviourPlayer.h"

#include <algorithm>

#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/Animator/Assets/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"

namespace
{
// The method-cache slot of a message; -1 for anything else.
int SlotOfMessage(int message)
{
    // Messages are single bits while slots index the method cache, so the two numberings need this
    // table. A combined mask such as 1|4 = 5 matches no case and gives -1.
    switch (message)
    {
        case kinetra::statemachine::kOnStateEnter: return kSlotStateEnter;
        case kinetra::statemachine::kOnStateExit: return kSlotStateExit;
        case kinetra::statemachine::kOnStateUpdate: return kSlotStateUpdate;
        case kinetra::statemachine::kOnStateMove: return kSlotStateMove;
        case kinetra::statemachine::kOnStateIK: return kSlotStateIK;
        case kinetra::statemachine::kOnStateMachineEnter: return kSlotStateMachineEnter;
        case kinetra::statemachine::kOnStateMachineExit: return kSlotStateMachineExit;
        default: return -1;
    }
}
}  // namespace

StateMachineBehaviourPlayer::StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender) : m_Sender(sender)
{
}

void StateMachineBehaviourPlayer::Setup(Object* owner, Playable* controllerPlayable)
{
    m_Owner = owner;
    m_ControllerPlayable = controllerPlayable;
}

bool StateMachineBehaviourPlayer::IsSenderEnabled() const
{
    return m_Sender != nullptr && m_Sender->IsInitialized();
}

StateRange StateMachineBehaviourPlayer::FindStateBehavioursRange(const StateKey& key) const
{
    const StateMachineBehaviourVectorDescription* description =
        m_Sender != nullptr ? m_Sender->GetStateMachineBehaviourVectorDescription() : nullptr;
    // An empty range makes the loop in FireBehaviour run zero times, so a missing controller needs
    // no special case there.
    if (description == nullptr)
        return StateRange();
    const StateRange* range = description->Find(key.m_StateID, key.m_LayerIndex);
    return range != nullptr ? *range : StateRange();
}

bool StateMachineBehaviourPlayer::FireStateBehaviour(const AnimatorStateInfo& info, int layerIndex, int message)
{
    // FireBehaviour dereferences m_Sender without a test, so both of its callers must rule out
    // null first.
    if (m_Sender == nullptr || !m_Sender->HasStateMachineBehaviour())
        return false;
    // Passed by value: the runtime copies the record into each call, so a
    // behaviour that changes its copy changes nothing for the next one.
    AnimatorStateInfo copy = info;
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(m_Owner));
    arguments.AddStruct(&copy);
    arguments.AddInt(layerIndex);
    // The cast keeps the bits, so a negative hash such as -1 becomes 4294967295 and can match the
    // unsigned state ID.
    const StateKey key{static_cast<uint32_t>(info.fullPathHash), layerIndex};
    return FireBehaviour(key, arguments, message, true);
}

bool StateMachineBehaviourPlayer::FireStateMachineBehaviour(uint32_t fullPathID, int32_t layerIndex,
                                                            kinetra::statemachine::StateMachineMessage message)
{
    if (m_Sender == nullptr || !m_Sender->HasStateMachineBehaviour())
        return false;
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(m_Owner));
    // The script gets the hash as a signed int, while the key below keeps it unsigned. No layer
    // index is sent, so this message has two basic arguments against three for a state message.
    arguments.AddInt(static_cast<int>(fullPathID));
    const StateKey key{fullPathID, layerIndex};
    return FireBehaviour(key, arguments, message, false);
}

bool StateMachineBehaviourPlayer::FireBehaviour(const StateKey& key, const ScriptingArguments& arguments, int message, bool stateMessage)
{
    bool result = false;
    const StateRange range = FindStateBehavioursRange(key);
    const int contextID = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    // Start 5 and count 3 visit 5, 6 and 7. Comparing the difference rather than start + count
    // keeps the loop right even if that sum would wrap.
    for (uint32_t i = range.m_StartIndex; i - range.m_StartIndex < range.m_Count; ++i)
    {
        // A behaviour before this one may have taken the controller away
        // (its memory, its behaviour list and its index go with it).
        if (!m_Sender->IsInitialized())
            return result;
        const StateMachineBehaviourVectorDescription* description = m_Sender->GetStateMachineBehaviourVectorDescription();
        // The range was looked up before any script ran, so it may not fit the present list.
        // Returning result keeps the successes counted so far.
        if (description == nullptr || i >= description->m_StateMachineBehaviourIndices.size())
            return result;
        // The range addresses entries of the index list, and the entry's value addresses the
        // behaviour, so several states can share one behaviour.
        const uint32_t j = description->m_StateMachineBehaviourIndices[i];
        const StateMachineBehaviourVector& behaviours = m_Sender->GetStateMachineBehaviours();
        if (j >= behaviours.size() || behaviours[j].GetInstanceID() == 0)
            continue;
        MonoBehaviour* behaviour = behaviours[j];
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->GetScriptCache() == nullptr)
            continue;
        const int slot = SlotOfMessage(message);
        if (slot < 0)
        {
            // The loop goes on, so an unknown message is reported once for each live behaviour in
            // the range.
            DebugStringToFile(Format("Unknow Message ID: %x", message).c_str(), 0, __FILE__, __LINE__, kWarning, contextID);
            continue;
        }
        const ScriptingMethodMono method = behaviour->GetMethod(slot);
        if (method.IsNull())
            continue;

        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        // The exception is logged below with the behaviour as its context, so the invocation is
        // told not to log it.
        invocation.logException = false;
        // Each behaviour starts from the caller's list, so a playable added below does not carry
        // over to the next one.
        invocation.arguments = arguments;
        const int parameters = scripting_method_get_argument_count(method);
        // A method with one parameter more than the basic arguments (3 + 1 for a state, 2 + 1 for
        // a sub-state machine) also gets the controller playable.
        if ((stateMessage && parameters == 4) || (!stateMessage && parameters == 3))
            invocation.arguments.AddObject(Playable::GetScriptInstance(m_ControllerPlayable));
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
        // A behaviour that throws does not stop the ones after it, nor does it undo an earlier
        // success.
        if (exception != nullptr)
            Scripting::LogException(exception, invocation.objectInstanceIDContextForException, std::string());
        else
            result = true;
    }
    return result;
}
