// The natives of the mixer, snapshot and group classes' internal calls.
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Audio/Generated/ExportAudioMixerBindings.h"
#include "Runtime/Audio/Generated/ExportAudioMixerGroupBindings.h"
#include "Runtime/Audio/Generated/ExportAudioMixerSnapshotBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/PPtr.h"

using Bindings::Resolve;
using Bindings::ToScripting;

MonoObject* AudioMixer_Get_Custom_PropOutputAudioMixerGroup(ReadOnlyScriptingObjectOfType<AudioMixer> self)
{
    // The wrapper is looked up from the stored instance ID, so the group itself is not
    // dereferenced here.
    AudioMixer* mixer = Resolve(self);
    return mixer ? Scripting::GetScriptingWrapperForInstanceID(mixer->m_OutputGroup.GetInstanceID()) : nullptr;
}

void AudioMixer_Set_Custom_PropOutputAudioMixerGroup(ReadOnlyScriptingObjectOfType<AudioMixer> self, MonoObject* value)
{
    // Null becomes instance ID 0, the empty reference, so assigning null from a script still
    // reaches the mixer and is not ignored.
    Object* group = Bindings::CachedPtrOf(value);
    if (AudioMixer* mixer = Resolve(self))
        mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(group != nullptr ? group->GetInstanceID() : 0));
}

MonoArray* AudioMixer_CUSTOM_FindMatchingGroups(ReadOnlyScriptingObjectOfType<AudioMixer> self, ICallString subPath)
{
    AudioMixer* mixer = Resolve(self);
    // An unresolved mixer gives null, whereas a search without matches goes on and builds its
    // result from zero objects.
    if (mixer == nullptr)
        return nullptr;
    dynamic_array<PPtr<AudioMixerGroup>> groups(kMemDynamicArray);
    mixer->FindGroupsWithPartialPath(subPath.AsUTF8().c_str(), groups);
    std::vector<Object*> objects;
    // Each reference is turned into an object pointer because the array helper takes Object
    // pointers. The order found by the mixer is kept.
    for (const PPtr<AudioMixerGroup>& group : groups)
        objects.push_back(static_cast<AudioMixerGroup*>(group));
    return Bindings::CreateScriptingArrayFromVezodObjects(objects.data(), objects.size(), kAudioMixerGroupClassID);
}

MonoObject* AudioMixer_CUSTOM_FindSnapshot(ReadOnlyScriptingObjectOfType<AudioMixer> self, ICallString name)
{
    AudioMixer* mixer = Resolve(self);
    if (mixer == nullptr)
        return nullptr;
    return Scripting::GetScriptingWrapperForInstanceID(mixer->FindSnapshotFromName(name.AsUTF8().c_str()).GetInstanceID());
}

// Works in stages: collect the references, check each one, compare the two lengths, and only then
// touch the mixer. A refused call therefore changes nothing. With three snapshots, the second
// null, and two weights, the null snapshot is what gets reported, since the length check comes
// last.
void AudioMixer_CUSTOM_TransitionToSnapshots(ReadOnlyScriptingObjectOfType<AudioMixer> self, MonoArray* snapshots, MonoArray* weights, float timeToReach)
{
    dynamic_array<PPtr<AudioMixerSnapshot>> list(kMemDynamicArray);
    const size_t count = Bindings::ScriptingArrayLength(snapshots);
    for (size_t i = 0; i < count; ++i)
    {
        // A null element is allowed here: it is refused below with its own message.
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(snapshots, intptr_t(i));
        Object* snapshot = Bindings::CachedPtrOf(element);
        list.push_back(PPtr<AudioMixerSnapshot>(snapshot != nullptr ? snapshot->GetInstanceID() : 0));
    }
    for (const PPtr<AudioMixerSnapshot>& entry : list)
    {
        // Resolved before the entry is looked at, because both messages below need the mixer's
        // name.
        AudioMixer* mixer = Resolve(self);
        if (mixer == nullptr)
            return;
        AudioMixerSnapshot* snapshot = entry;
        // Catches an ID of 0 from the first loop as well as an ID whose object can no longer be
        // found.
        if (snapshot == nullptr)
        {
            Scripting::SetPendingArgumentException("null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer '%s'", mixer->GetName());
            // Setting the exception only leaves it pending and does not leave this function, so
            // each refusal needs its own return.
            return;
        }
        // Ownership is compared by instance ID, which avoids resolving the snapshot's own mixer
        // reference.
        if (snapshot->m_AudioMixer.GetInstanceID() != mixer->GetInstanceID())
        {
            Scripting::SetPendingArgumentException("Snapshot '%s' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer '%s'",
                                                   snapshot->GetName(), mixer->GetName());
            return;
        }
    }
    // Resolved again outside the loop: with an empty list the loop body never runs, and this is
    // then the only check on the mixer.
    AudioMixer* mixer = Resolve(self);
    if (mixer == nullptr)
        return;
    const size_t weightCount = Bindings::ScriptingArrayLength(weights);
    // SetWeightedMix gets no separate count for the weights, so this check is what makes the
    // list's size valid for both.
    if (list.size() != weightCount)
    {
        Scripting::SetPendingArgumentException("Number of items in name and weight lists don't match!");
        return;
    }
    // Points straight into the managed array without a copy. With no weights there is no first
    // element to address, so null is passed along with the empty list.
    const float* weightData = weightCount != 0 ? reinterpret_cast<const float*>(scripting_array_element_ptr(weights, 0, sizeof(float))) : nullptr;
    mixer->SetWeightedMix(list, weightData, timeToReach);
}

ScriptingBool AudioMixer_CUSTOM_SetFloat(ReadOnlyScriptingObjectOfType<AudioMixer> self, ICallString name, float value)
{
    AudioMixer* mixer = Resolve(self);
    // False covers both an unresolved mixer and a SetFloat that returned false; the caller cannot
    // tell them apart.
    return ToScripting(mixer && mixer->SetFloat(name.AsUTF8().c_str(), value));
}

ScriptingBool AudioMixer_CUSTOM_ClearFloat(ReadOnlyScriptingObjectOfType<AudioMixer> self, ICallString name)
{
    AudioMixer* mixer = Resolve(self);
    return ToScripting(mixer && mixer->ClearFloat(name.AsUTF8().c_str()));
}

ScriptingBool AudioMixer_CUSTOM_GetFloat(ReadOnlyScriptingObjectOfType<AudioMixer> self, ICallString name, float* value)
{
    AudioMixer* mixer = Resolve(self);
    // Without a mixer the call is skipped, and value keeps what the caller had stored there.
    return ToScripting(mixer && mixer->GetFloat(name.AsUTF8().c_str(), value));
}

MonoObject* AudioMixerSnapshot_Get_Custom_PropAudioMixer(ReadOnlyScriptingObjectOfType<AudioMixerSnapshot> self)
{
    AudioMixerSnapshot* snapshot = Resolve(self);
    // Goes by the stored ID alone, so the mixer is not resolved on this side.
    return snapshot ? Scripting::GetScriptingWrapperForInstanceID(snapshot->m_AudioMixer.GetInstanceID()) : nullptr;
}

// A snapshot whose mixer is gone has nothing to move: the call does nothing.
void AudioMixerSnapshot_CUSTOM_TransitionTo(ReadOnlyScriptingObjectOfType<AudioMixerSnapshot> self, float timeToReach)
{
    AudioMixerSnapshot* snapshot = Resolve(self);
    if (snapshot == nullptr)
        return;
    // The conversion to a pointer resolves the reference, so the test covers an unset mixer and a
    // missing one alike. The snapshot is passed on as an instance ID reference, not as the raw
    // pointer.
    if (AudioMixer* mixer = snapshot->m_AudioMixer)
        mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(snapshot->GetInstanceID()), timeToReach);
}

MonoObject* AudioMixerGroup_Get_Custom_PropAudioMixer(ReadOnlyScriptingObjectOfType<AudioMixerGroup> self)
{
    AudioMixerGroup* group = Resolve(self);
    // A null result can come from the group itself not resolving, before its mixer reference is
    // even read.
    return group ? Scripting::GetScriptingWrapperForInstanceID(group->m_AudioMixer.GetInstanceID()) : nullptr;
}
