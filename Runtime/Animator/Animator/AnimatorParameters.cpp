// Parameters, layers, state queries and state jumps: parameter access goes to
// the playable the Animator evaluates, layer and state queries to its own
// controller playable, which owns the controller's memory.
#include <cstring>
#include <mono/metadata/object.h>

#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/Dynamics/Damp.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Animator/Animator.h"

#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"

namespace
{
// Where a failed parameter access's warning goes. The player keeps it silent;
// the text is still made, so a hook that logs it sees the same words.
void WarningStringIfLoggingActive(const std::string&)
{
}
}  // namespace

// Parameter writes go to whichever playable is bound, and the returned int is a status code, not a
// value. With nothing bound the write is dropped and the caller gets kGetSetNoPlayable; the other
// accessors below keep the same rule.
int Animator::SetFloat(int id, float value)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->SetFloat(id, value) : kGetSetNoPlayable;
}

// Moves the parameter part of the way toward value instead of setting it at once. The damper is
// built anew on each call, so the progress carried from one call to the next is the parameter's
// own stored value, and a caller repeats the call with the elapsed deltaTime until the value
// arrives.
int Animator::SetFloatDamp(int id, float value, float dampTime, float deltaTime)
{
    if (m_BoundPlayable == nullptr)
        return kGetSetNoPlayable;
    // A dampTime of 0, a negative one or NaN fails this test and falls through to the plain write
    // at the end.
    if (dampTime > 0.0f)
    {
        kinetra::dynamics::ScalDamp damp;
        damp.m_DampTime = dampTime;
        // A failed read starts the damping from 0. Its status is not returned here; the caller
        // sees the status of the write that follows.
        if (m_BoundPlayable->GetFloat(id, damp.m_Value) != kGetSetSuccess)
            damp.m_Value = 0.0f;
        damp.Evaluate(value, deltaTime);
        return m_BoundPlayable->SetFloat(id, damp.m_Value);
    }
    return m_BoundPlayable->SetFloat(id, value);
}

// Has two sources. Without fromSampling it reads the bound playable; with it, the value comes
// straight out of the controller memory held by the sampling data set, and the playable only has
// to exist.
int Animator::GetFloat(int id, float& value, bool fromSampling)
{
    if (!fromSampling)
        return m_BoundPlayable != nullptr ? m_BoundPlayable->GetFloat(id, value) : kGetSetNoPlayable;
    // Creation comes first because the controller input and the sampling data set read below
    // belong to what it builds.
    if (!IsInitialized())
        CreateObject();
    if (kinetra::animation::ControllerInput* input = GetControllerInput())
        input->m_Speed = m_Speed;
    // Tested after the creation attempt, so it sees whatever that call left bound. This exit
    // leaves value as the caller passed it, while the later failures set it to 0.
    if (m_BoundPlayable == nullptr)
        return kGetSetNoPlayable;
    // All three pointers have to be present before the memory is read. The bindings are not used
    // below; their absence alone is enough to count as not initialized.
    if (m_SamplingDataSet.m_BindingsDataSet.m_GenericBindings == nullptr || m_SamplingDataSet.m_ControllerConstant == nullptr ||
        m_SamplingDataSet.m_ControllerMemory == nullptr)
    {
        value = 0.0f;
        return kGetSetNotInitialized;
    }
    const kinetra::ValueArrayConstant* values = m_SamplingDataSet.m_ControllerConstant->m_Values.Get();
    // The lookup takes two steps: the hash finds an entry in the constant's table, and the entry's
    // m_Index is the slot in the float array. An entry at index 5 whose m_Index is 2 reads
    // m_FloatValues[2], which needs an m_FloatCount of at least 3.
    const int32_t index = kinetra::FindValueIndex(values, static_cast<uint32_t>(id));
    const kinetra::ValueArray* memory = m_SamplingDataSet.m_ControllerMemory->m_Values.Get();
    // The order of the tests matters: a negative index must be ruled out before it is used as a
    // subscript, and memory before its count is read.
    if (index < 0 || memory == nullptr || values->m_ValueArray[index].m_Index >= memory->m_FloatCount)
    {
        value = 0.0f;
        return kGetSetParameterMissing;
    }
    value = memory->m_FloatValues[values->m_ValueArray[index].m_Index];
    return kGetSetSuccess;
}

int Animator::SetInteger(int id, int value)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->SetInteger(id, value) : kGetSetNoPlayable;
}

// When no playable is bound, value is left untouched, so the status has to be looked at before the
// value is used.
int Animator::GetInteger(int id, int& value)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->GetInteger(id, value) : kGetSetNoPlayable;
}

int Animator::SetBool(int id, bool value)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->SetBool(id, value) : kGetSetNoPlayable;
}

int Animator::GetBool(int id, bool& value)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->GetBool(id, value) : kGetSetNoPlayable;
}

int Animator::SetTrigger(int id)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->SetTrigger(id) : kGetSetNoPlayable;
}

int Animator::ResetTrigger(int id)
{
    return m_BoundPlayable != nullptr ? m_BoundPlayable->ResetTrigger(id) : kGetSetNoPlayable;
}

// Asks the Animator's own controller playable and not the bound one, unlike the getters and
// setters above. The answer is an int because kGetSetNoPlayable can come back as well.
int Animator::ParameterControlledByCurve(int id)
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->ParameterControlledByCurve(id) : kGetSetNoPlayable;
}

bool Animator::HasParameter(int id)
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->HasParameter(id);
}

// Without a controller the caller gets an empty array, so a loop over the result needs no separate
// check.
dynamic_array<AnimatorControllerParameter> Animator::GetParameters()
{
    if (m_ControllerPlayable == nullptr)
        return dynamic_array<AnimatorControllerParameter>(kMemTempAlloc);
    return m_ControllerPlayable->GetParameters();
}

// The caller has only the hash here, so the warning names the parameter by number: id 42 is
// reported as "Hash 42".
void Animator::ValidateParameterID(int result, int id) const
{
    ValidateParameterString(result, Format("Hash %d", id));
}

// Takes the status a getter or setter returned and words a warning for three of the failures.
// Other codes, such as kGetSetNoPlayable and kGetSetNotInitialized, leave the text empty and pass
// in silence.
void Animator::ValidateParameterString(int result, const std::string& name) const
{
    std::string text;
    if (result == kGetSetParameterControlledByCurve)
        text = Format("Parameter '%s' is controlled by a curve.", name.c_str());
    else if (result == kGetSetParameterMissing)
        text = Format("Parameter '%s' does not exist.", name.c_str());
    else if (result == kGetSetTypeMismatch)
        text = Format("Parameter type '%s' does not match.", name.c_str());
    if (!text.empty())
        WarningStringIfLoggingActive(text);
}

// Turns a managed name into the int id the parameter calls take. Both branches hash the same kind
// of bytes, so the branch taken depends on the characters alone; ids have to agree with hashes
// made from UTF-8 names elsewhere.
int Animator::ScriptingStringToCRC32(const ICallString& name)
{
    // A null string has no characters to read, so it answers 0 before the string object is
    // touched.
    if (name.IsNull())
        return 0;
    MonoString* string = name.GetScriptingString();
    const uint16_t* units = reinterpret_cast<const uint16_t*>(mono_string_chars(string));
    const int length = mono_string_length(string);
    if (IsUtf16InAsciiRange(units, length))
    {
        uint32_t crc = CRCBegin();
        for (int i = 0; i < length; ++i)
        {
            // In the ASCII range a UTF-16 unit and its UTF-8 byte have the same value, 0x0041
            // becoming 0x41, so narrowing loses nothing and no converted string has to be built.
            const uint8_t byte = static_cast<uint8_t>(units[i]);
            crc = CRCFeed(crc, &byte, 1);
        }
        return static_cast<int>(CRCDone(crc));
    }
    const std::string text = name.AsUTF8();
    // Other text is converted first, since beyond ASCII one unit can take several UTF-8 bytes. The
    // terminator is not part of the hash.
    return static_cast<int>(CRCDone(CRCFeed(CRCBegin(), text.c_str(), std::strlen(text.c_str()))));
}

// ---------------------------------------------------------------------------
// Layers and states

int Animator::GetLayerCount() const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerCount() : 0;
}

std::string Animator::GetLayerName(int layer) const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerName(layer) : std::string();
}

// The answer is -1 without a controller, because 0 is a valid layer index.
int Animator::GetLayerIndex(const std::string& name) const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerIndex(name) : -1;
}

float Animator::GetLayerWeight(int layer) const
{
    // Uses -1 for a missing controller, so it can be told from a layer whose weight is 0.
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerWeight(layer) : -1.0f;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetLayerWeight(layer, weight);
}

bool Animator::IsInTransition(int layer) const
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->IsInTransition(layer);
}

bool Animator::GetAnimatorClipInfo(int layer, bool next, dynamic_array<AnimatorClipInfo>& clips) const
{
    // The playable's flag has the opposite sense, so next is negated: a request for the current
    // clips, next = false, is passed on as true.
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorClipInfo(layer, !next, clips);
}

bool Animator::GetAnimatorStateInfo(int layer, StateInfoIndex which, AnimatorStateInfo& info) const
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorStateInfo(layer, which, info);
}

bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorTransitionInfo(layer, info);
}

bool Animator::HasState(int layer, int stateID) const
{
    return m_ControllerPlayable != nullptr && m_ControllerPlayable->HasState(layer, stateID);
}

std::string Animator::GetAnimatorStateName(int stateID, bool fullPath) const
{
    (void)fullPath;
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->ResolveHash(stateID) : std::string();
}

std::string Animator::ResolveHash(int hash) const
{
    return m_ControllerPlayable != nullptr ? m_ControllerPlayable->ResolveHash(hash) : std::string();
}

// With no controller playable the jump is dropped, not kept for later, so a caller has to repeat
// it once a controller exists.
void Animator::GotoState(int layer, int stateID, float normalizedTime, float transitionDuration, float transitionTime)
{
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->GotoState(layer, stateID, normalizedTime, transitionDuration, transitionTime);
}

void Animator::GotoStateInFixedTime(int layer, int stateID, float fixedTime, float transitionDuration, float transitionTime)
{
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->GotoStateInFixedTime(layer, stateID, fixedTime, transitionDuration, transitionTime);
}

bool Animator::ValidateHasAnimatorController() const
{
    // The instance ID tells that a controller is assigned, the pointer that its playable has been
    // made. One can hold without the other, so both are asked.
    return m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr;
}

// ---------------------------------------------------------------------------
// Behaviours

Object* Animator::GetBehaviour(MonoClass* klass)
{
    if (m_BoundPlayable == nullptr || klass == nullptr)
        return nullptr;
    dynamic_array<AnimatorControllerPlayable*> playables(kMemTempAlloc);
    // The bound playable may stand for several controller playables. They are searched in the
    // order collected, and the first one with a match decides the result.
    m_BoundPlayable->CollectAnimatorControllerPlayables(playables);
    for (AnimatorControllerPlayable* playable : playables)
        if (MonoBehaviour* behaviour = playable->GetBehaviour(klass))
            return behaviour;
    return nullptr;
}

// Gathers matches from every collected controller playable, where GetBehaviour stops at the first.
// A null class or no bound playable gives an empty array.
dynamic_array<Object*> Animator::GetBehaviours(MonoClass* klass)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    if (m_BoundPlayable == nullptr || klass == nullptr)
        return found;
    dynamic_array<AnimatorControllerPlayable*> playables(kMemTempAlloc);
    m_BoundPlayable->CollectAnimatorControllerPlayables(playables);
    for (AnimatorControllerPlayable* playable : playables)
    {
        const StateMachineBehaviourVector behaviours = playable->GetBehaviours(klass);
        for (size_t i = 0; i < behaviours.size(); ++i)
            if (MonoBehaviour* behaviour = behaviours[i])
                found.push_back(behaviour);
    }
    return found;
}

// Returns the layer's motion set index, or -1 when the layer or its data is missing. The two
// references are written when a state matches; otherwise they keep what the caller put in them.
int Animator::GetRootBlendTreeConstantAndWorkspace(int layer, int stateID, const kinetra::animation::BlendTreeNodeConstant*& node,
                                                    kinetra::animation::BlendTreeWorkspace*& workspace)
{
    if (m_ControllerPlayable == nullptr || layer < 0 || layer >= m_ControllerPlayable->GetLayerCount())
        return -1;
    const kinetra::animation::LayerConstant* constant = m_ControllerPlayable->GetLayerConstant(layer);
    const kinetra::statemachine::StateMachineConstant* machine = m_ControllerPlayable->GetStateMachineConstant(layer);
    const kinetra::animation::ControllerWorkspace* controllerWorkspace = m_ControllerPlayable->GetControllerWorkspace();
    if (constant == nullptr || machine == nullptr || controllerWorkspace == nullptr)
        return -1;
    const uint32_t motionSet = constant->m_StateMachineMotionSetIndex;
    // The layer names its state machine by index, and that index is checked against the
    // workspace's own count. Past the end there is no machine workspace, and the blend tree's
    // workspace comes out as null.
    const kinetra::statemachine::StateMachineWorkspace* machineWorkspace =
        constant->m_StateMachineIndex < controllerWorkspace->m_MachineCount ? controllerWorkspace->m_MachineWorkspaces[constant->m_StateMachineIndex]
                                                                             : nullptr;
    for (uint32_t i = 0; i < machine->m_StateConstantCount; ++i)
    {
        const kinetra::statemachine::StateConstant& state = machine->State(i);
        const uint32_t id = static_cast<uint32_t>(stateID);
        // A state can be asked for by the hash of its full path, its path or its name; one equal
        // hash is enough.
        if (state.m_FullPathID != id && state.m_PathID != id && state.m_NameID != id)
            continue;
        const kinetra::animation::BlendTreeConstant* tree = kinetra::statemachine::GetBlendTreeConstant(state, motionSet);
        // Node 0 is the root of the tree. A state without a tree, or with an empty one, gives a
        // null node.
        node = tree != nullptr && tree->m_NodeCount > 0 ? tree->Node(0) : nullptr;
        const kinetra::statemachine::StateWorkspace* stateWorkspace = machineWorkspace != nullptr ? machineWorkspace->m_StateWorkspace : nullptr;
        // The workspace array has its own count, so the motion set index is checked again before
        // it is used here.
        workspace = stateWorkspace != nullptr && motionSet < stateWorkspace->m_MotionSetCount ? stateWorkspace->m_BlendTreeWorkspaces[motionSet] : nullptr;
    }
    return static_cast<int>(motionSet);
}
