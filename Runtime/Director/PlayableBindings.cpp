// The natives of the managed Playable and DirectorPlayer. A Playable's first
// field holds its native node; a released node leaves the field null, and the
// calls that need the node then raise "GetRef". Exceptions are raised in the
// pending style, so native clean-up always runs before the script resumes.
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// The quiet lookup: a null object and a released one both give null, and no exception is raised.
// Calls that pass a missing node on use this directly; calls that cannot work without one go
// through GetRef.
Playable* NodeOf(MonoObject* object)
{
    return object != nullptr ? static_cast<Playable*>(Bindings::IntPtrFieldOf(object)) : nullptr;
}

// The receiver's node, or null after the pending "GetRef" exception.
Playable* GetRef(MonoObject* self)
{
    Playable* node = NodeOf(self);
    // A pending exception does not unwind native code, so control returns to the caller. Each
    // caller must therefore test the result and leave with a default value of its own.
    if (node == nullptr)
        Scripting::SetPendingNullException("GetRef");
    return node;
}

// Null while there is no scripting manager. Both users of the class, PlayableArray and
// FillPlayableList, check for that before they touch an array.
MonoClass* ManagedPlayableClass()
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    return scripting != nullptr ? scripting->GetCommonClasses().playable : nullptr;
}

// Gives one entry for each port, in port order, so index i of the result always belongs to port i.
// The array and list calls rely on this to keep positions equal to port numbers.
std::vector<MonoObject*> ScriptInstancesOf(const dynamic_array<PortConnection>& ports)
{
    std::vector<MonoObject*> objects;
    objects.reserve(ports.size());
    for (const PortConnection& port : ports)
        objects.push_back(Playable::GetScriptInstance(port.m_Playable));
    return objects;
}

// Returns null when the class or the array cannot be had. An empty input still gives an array, of
// length zero.
MonoArray* PlayableArray(const std::vector<MonoObject*>& objects)
{
    MonoClass* playableClass = ManagedPlayableClass();
    if (playableClass == nullptr)
        return nullptr;
    // The elements are object references, hence the pointer size as element size.
    MonoArray* array = scripting_array_new(playableClass, static_cast<int>(sizeof(void*)), objects.size());
    // The null test sits in the loop condition, so a failed allocation skips the stores and falls
    // through to return null.
    for (size_t i = 0; array != nullptr && i < objects.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), objects[i]);
    return array;
}

// A port number out of range is answered with null, not with an exception. With three ports, 0 to
// 2 reach a port, while -1 and 3 give null.
MonoObject* PortObject(const dynamic_array<PortConnection>& ports, int index)
{
    // The size is cast to int so that the comparison stays signed; the negative case is already
    // settled by the first test.
    if (index < 0 || index >= static_cast<int>(ports.size()))
        return nullptr;
    return Playable::GetScriptInstance(ports[index].m_Playable);
}

int IntField(MonoObject* object, MonoClassField* field)
{
    int value = 0;
    mono_field_get_value(object, field, &value);
    return value;
}

// Fills a List<Playable> (or a list of a base of it) from index 0: its item
// array is kept when long enough, else replaced by one of exactly the result's
// length; items past the count stay as they were.
void FillPlayableList(MonoObject* list, const std::vector<MonoObject*>& objects)
{
    MonoClass* listClass = mono_object_get_class(list);
    // A null field means the object is not a list the helper recognises. The two lookups below are
    // then skipped, and the combined check further down rejects the object.
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(listClass);
    MonoClassField* sizeField = itemsField != nullptr ? mono_class_get_field_from_name(listClass, "_size") : nullptr;
    MonoClassField* versionField = itemsField != nullptr ? mono_class_get_field_from_name(listClass, "_version") : nullptr;
    MonoClass* playableClass = ManagedPlayableClass();
    MonoArray* items = nullptr;
    if (itemsField != nullptr)
        mono_field_get_value(list, itemsField, &items);
    // The element type is read from the list's actual item array, so it is the type the stores
    // below must satisfy. A list whose item array is null ends up with no element class and is
    // rejected as well.
    MonoClass* elementClass = items != nullptr ? mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(items))) : nullptr;
    // Storing playables into a list of another element type would break the
    // managed heap's typing.
    if (sizeField == nullptr || versionField == nullptr || playableClass == nullptr || elementClass == nullptr ||
        !mono_class_is_assignable_from(elementClass, playableClass))
    {
        // Raised before anything is written, so a rejected list keeps its items, count and
        // version.
        Scripting::SetPendingArgumentException("The results list must be a List<Playable>");
        return;
    }
    // An array of 4 is kept for 3 results but replaced by one of 6 for 6 results. Replacing is
    // enough without copying, because every slot up to the new count is written below.
    if (scripting_array_length(items) < objects.size())
    {
        // Made with the list's own element class, not with Playable: a list of a base type must
        // keep an item array of that base type.
        items = scripting_array_new(elementClass, static_cast<int>(sizeof(void*)), objects.size());
        if (items == nullptr)
            return;
        // Mono takes a reference field's new value as the object pointer itself, while the integer
        // fields below are passed by address.
        mono_field_set_value(list, itemsField, items);
    }
    for (size_t i = 0; i < objects.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(items, static_cast<intptr_t>(i), objects[i]);
    // The count is written after the slots are filled, so it never covers a slot that has not been
    // stored yet.
    int size = static_cast<int>(objects.size());
    mono_field_set_value(list, sizeField, &size);
    // List<T> enumerators compare this number with the one they started from. Raising it, say from
    // 7 to 8, makes a loop already running over the list fail instead of reading replaced items.
    int version = IntField(list, versionField) + 1;
    mono_field_set_value(list, versionField, &version);
}

// ---------------------------------------------------------------------------
// VezodEngine.Experimental.Director.Playable

int Playable_CUSTOM_GetUniqueIDInternal(MonoObject* self)
{
    Playable* node = GetRef(self);
    // The zero only fills the return slot when the node is gone; the pending exception is what the
    // script gets. The other getters use their defaults in the same way.
    return node != nullptr ? static_cast<int>(node->GetSerial()) : 0;
}

// May be called more than once: the second call finds a null field and does nothing. Unlike most
// calls here, it raises no exception for a node already released.
void Playable_CUSTOM_ReleaseEnginePlayable(MonoObject* self)
{
    if (self == nullptr)
        return;
    Playable* node = NodeOf(self);
    // The field is cleared before the node is scheduled, so from here on the managed object can no
    // longer reach a node that is on its way out.
    Bindings::SetIntPtrFieldOf(self, nullptr);
    if (node != nullptr)
        node->ScheduleForDestruction();
}

void Playable_CUSTOM_InstantiateEnginePlayable(MonoObject* self)
{
    if (self == nullptr)
        return;
    // A node the receiver already holds would otherwise be lost with its GC
    // handle, keeping the managed object alive for ever.
    if (Playable* previous = NodeOf(self))
        previous->ScheduleForDestruction();
    // The node is given its managed object and the field is given the node, which ties the two
    // together. The field is overwritten only after the previous node has been scheduled above.
    Playable* node = VEZOD_NEW(Playable, kMemDirector)(self);
    Bindings::SetIntPtrFieldOf(self, node);
}

// Needs no receiver and no node, so there is no GetRef here and nothing to raise.
int Playable_CUSTOM_GenerateUniqueId()
{
    return DirectorManager::GenerateUniqueId();
}

ScriptingBool Playable_CUSTOM_SetInputWeightInternal(MonoObject* self, int inputIndex, float weight)
{
    Playable* node = GetRef(self);
    if (node == nullptr)
        return 0;
    // The return value reports that the receiver had a node; it does not depend on the index or
    // the weight.
    node->SetInputWeight(inputIndex, weight);
    return 1;
}

float Playable_CUSTOM_GetInputWeightInternal(MonoObject* self, int inputIndex)
{
    Playable* node = GetRef(self);
    return node != nullptr ? node->GetInputWeight(inputIndex) : 0.0f;
}

double Playable_Get_Custom_PropTime(MonoObject* self)
{
    Playable* node = GetRef(self);
    return node != nullptr ? node->GetTime() : 0.0;
}

void Playable_Set_Custom_PropTime(MonoObject* self, double value)
{
    if (Playable* node = GetRef(self))
        node->SetTime(value);
}

int Playable_Get_Custom_PropState(MonoObject* self)
{
    Playable* node = GetRef(self);
    return node != nullptr ? static_cast<int>(node->GetPlayState()) : 0;
}

void Playable_Set_Custom_PropState(MonoObject* self, int value)
{
    // The managed enum crosses as a plain integer and is cast unchanged, so its numbers must match
    // those of PlayState.
    if (Playable* node = GetRef(self))
        node->SetPlayState(static_cast<PlayState>(value));
}

// Both ends are looked up quietly: a null or released playable reaches Connect as a null node, and
// the outcome is reported through the result, not through GetRef.
ScriptingBool Playable_CUSTOM_ConnectInternal(MonoObject* source, MonoObject* target, int sourceOutputPort, int targetInputPort)
{
    return Playable::Connect(NodeOf(source), NodeOf(target), sourceOutputPort, targetInputPort) ? 1 : 0;
}

// Like ConnectInternal, this passes a missing node on as null and raises nothing itself.
void Playable_CUSTOM_DisconnectInternal(MonoObject* target, int inputPort)
{
    Playable::Disconnect(NodeOf(target), inputPort);
}

MonoObject* Playable_CUSTOM_GetInput(MonoObject* self, int inputPort)
{
    Playable* node = GetRef(self);
    return node != nullptr ? PortObject(node->GetConnections().m_Inputs, inputPort) : nullptr;
}

// Builds a new managed array on every call. A script that asks often can avoid that with the list
// variant, which reuses the list's item array when it is long enough.
MonoArray* Playable_CUSTOM_GetInputs(MonoObject* self)
{
    Playable* node = GetRef(self);
    return node != nullptr ? PlayableArray(ScriptInstancesOf(node->GetConnections().m_Inputs)) : nullptr;
}

int Playable_Get_Custom_PropInputCount(MonoObject* self)
{
    Playable* node = GetRef(self);
    return node != nullptr ? node->GetInputCount() : 0;
}

int Playable_Get_Custom_PropOutputCount(MonoObject* self)
{
    Playable* node = GetRef(self);
    return node != nullptr ? node->GetOutputCount() : 0;
}

void Playable_CUSTOM_ClearInputs(MonoObject* self)
{
    if (Playable* node = GetRef(self))
        node->ClearInputs();
}

MonoObject* Playable_CUSTOM_GetOutput(MonoObject* self, int outputPort)
{
    Playable* node = GetRef(self);
    return node != nullptr ? PortObject(node->GetConnections().m_Outputs, outputPort) : nullptr;
}

MonoArray* Playable_CUSTOM_GetOutputs(MonoObject* self)
{
    Playable* node = GetRef(self);
    return node != nullptr ? PlayableArray(ScriptInstancesOf(node->GetConnections().m_Outputs)) : nullptr;
}

void Playable_CUSTOM_GetInputsInternal(MonoObject* self, MonoObject* list)
{
    // Tested before the receiver, so when both are missing the argument exception is the one
    // raised. FillPlayableList reads the list's class at once and relies on this test.
    if (list == nullptr)
    {
        Scripting::SetPendingArgumentException("The results list cannot be null");
        return;
    }
    if (Playable* node = GetRef(self))
        FillPlayableList(list, ScriptInstancesOf(node->GetConnections().m_Inputs));
}

void Playable_CUSTOM_GetOutputsInternal(MonoObject* self, MonoObject* list)
{
    if (list == nullptr)
    {
        Scripting::SetPendingArgumentException("The results list cannot be null");
        return;
    }
    // With a released receiver the list is left untouched and GetRef's exception is pending.
    if (Playable* node = GetRef(self))
        FillPlayableList(list, ScriptInstancesOf(node->GetConnections().m_Outputs));
}

// ---------------------------------------------------------------------------
// VezodEngine.Experimental.Director.DirectorPlayer

// The receiver's player, or null after the pending null-object exception.
DirectorPlayer* PlayerOf(MonoObject* self)
{
    Object* object = Bindings::CachedPtrOf(self);
    // The class is checked as well as the pointer, because the static_cast below is valid only for
    // a DirectorPlayer or a class derived from it.
    if (object == nullptr || !object->IsDerivedFrom(kDirectorPlayerClassID))
    {
        Scripting::SetPendingNullException("%s", "");
        return nullptr;
    }
    return static_cast<DirectorPlayer*>(object);
}

void DirectorPlayer_CUSTOM_PlayInternal(MonoObject* self, MonoObject* playable, MonoObject* customData)
{
    // Only the player is required here. The playable is looked up quietly, so a null or released
    // one arrives at Play as a null node.
    if (DirectorPlayer* player = PlayerOf(self))
        player->Play(NodeOf(playable), customData);
}

void DirectorPlayer_CUSTOM_Stop(MonoObject* self)
{
    if (DirectorPlayer* player = PlayerOf(self))
        player->Stop();
}

void DirectorPlayer_CUSTOM_SetTime(MonoObject* self, double time)
{
    if (DirectorPlayer* player = PlayerOf(self))
        player->SetTime(time);
}

double DirectorPlayer_CUSTOM_GetTime(MonoObject* self)
{
    DirectorPlayer* player = PlayerOf(self);
    return player != nullptr ? player->GetTime() : 0.0;
}

// The mode crosses as an integer in both directions, so the managed enum and DirectorUpdateMode
// must agree on their numbers.
void DirectorPlayer_CUSTOM_SetTimeUpdateMode(MonoObject* self, int mode)
{
    if (DirectorPlayer* player = PlayerOf(self))
        player->SetTimeUpdateMode(static_cast<DirectorUpdateMode>(mode));
}

int DirectorPlayer_CUSTOM_GetTimeUpdateMode(MonoObject* self)
{
    DirectorPlayer* player = PlayerOf(self);
    return player != nullptr ? static_cast<int>(player->GetTimeUpdateMode()) : 0;
}

struct Entry
{
    // The full managed name, in the form namespace.class::method.
    const char* name;
    // Stored without its type, so the compiler cannot compare a native's signature with the
    // managed declaration. Whoever changes one must change the other to match.
    const void* function;
};

// Adjacent string literals are joined, so "GetInput" becomes
// "VezodEngine.Experimental.Director.Playable::GetInput". The member argument must therefore be a
// literal, not a variable.
#define VEZOD_PLAYABLE_CALL(member, function) {"VezodEngine.Experimental.Director.Playable::" member, reinterpret_cast<const void*>(&function)}
#define VEZOD_PLAYER_CALL(member, function) {"VezodEngine.Experimental.Director.DirectorPlayer::" member, reinterpret_cast<const void*>(&function)}

// A new native takes effect only once it has a row in this table. Property accessors are listed
// under their get_ and set_ method names.
void ExportPlayableNatives()
{
    static const Entry entries[] = {
        VEZOD_PLAYABLE_CALL("GetUniqueIDInternal", Playable_CUSTOM_GetUniqueIDInternal),
        VEZOD_PLAYABLE_CALL("ReleaseEnginePlayable", Playable_CUSTOM_ReleaseEnginePlayable),
        VEZOD_PLAYABLE_CALL("InstantiateEnginePlayable", Playable_CUSTOM_InstantiateEnginePlayable),
        VEZOD_PLAYABLE_CALL("GenerateUniqueId", Playable_CUSTOM_GenerateUniqueId),
        VEZOD_PLAYABLE_CALL("SetInputWeightInternal", Playable_CUSTOM_SetInputWeightInternal),
        VEZOD_PLAYABLE_CALL("GetInputWeightInternal", Playable_CUSTOM_GetInputWeightInternal),
        VEZOD_PLAYABLE_CALL("get_time", Playable_Get_Custom_PropTime),
        VEZOD_PLAYABLE_CALL("set_time", Playable_Set_Custom_PropTime),
        VEZOD_PLAYABLE_CALL("get_state", Playable_Get_Custom_PropState),
        VEZOD_PLAYABLE_CALL("set_state", Playable_Set_Custom_PropState),
        VEZOD_PLAYABLE_CALL("ConnectInternal", Playable_CUSTOM_ConnectInternal),
        VEZOD_PLAYABLE_CALL("DisconnectInternal", Playable_CUSTOM_DisconnectInternal),
        VEZOD_PLAYABLE_CALL("GetInput", Playable_CUSTOM_GetInput),
        VEZOD_PLAYABLE_CALL("GetInputs", Playable_CUSTOM_GetInputs),
        VEZOD_PLAYABLE_CALL("get_inputCount", Playable_Get_Custom_PropInputCount),
        VEZOD_PLAYABLE_CALL("get_outputCount", Playable_Get_Custom_PropOutputCount),
        VEZOD_PLAYABLE_CALL("ClearInputs", Playable_CUSTOM_ClearInputs),
        VEZOD_PLAYABLE_CALL("GetOutput", Playable_CUSTOM_GetOutput),
        VEZOD_PLAYABLE_CALL("GetOutputs", Playable_CUSTOM_GetOutputs),
        VEZOD_PLAYABLE_CALL("GetInputsInternal", Playable_CUSTOM_GetInputsInternal),
        VEZOD_PLAYABLE_CALL("GetOutputsInternal", Playable_CUSTOM_GetOutputsInternal),
    };
    for (const Entry& entry : entries)
        RegisterInternalCall(entry.name, entry.function);
}

void ExportDirectorPlayerNatives()
{
    static const Entry entries[] = {
        VEZOD_PLAYER_CALL("PlayInternal", DirectorPlayer_CUSTOM_PlayInternal),
        VEZOD_PLAYER_CALL("Stop", DirectorPlayer_CUSTOM_Stop),
        VEZOD_PLAYER_CALL("SetTime", DirectorPlayer_CUSTOM_SetTime),
        VEZOD_PLAYER_CALL("GetTime", DirectorPlayer_CUSTOM_GetTime),
        VEZOD_PLAYER_CALL("SetTimeUpdateMode", DirectorPlayer_CUSTOM_SetTimeUpdateMode),
        VEZOD_PLAYER_CALL("GetTimeUpdateMode", DirectorPlayer_CUSTOM_GetTimeUpdateMode),
    };
    for (const Entry& entry : entries)
        RegisterInternalCall(entry.name, entry.function);
}

// These two objects are the only users of the export functions, which are local to this file.
// Their constructors run during static initialisation and pair each function with its binding id.
MonoBindingsRegistration s_PlayableRegistration(kExportPlayableBindings, ExportPlayableNatives);
MonoBindingsRegistration s_DirectorPlayerRegistration(kExportDirectorPlayerBindings, ExportDirectorPlayerNatives);
}  // namespace
