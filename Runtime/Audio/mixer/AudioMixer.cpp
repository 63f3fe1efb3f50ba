/*
 * Builds a live mixer on the FMOD system from a stored constant on first demand, then steers it:
 * volume parameters, snapshot blends, mute and solo, suspension and output routing.
 * EnsureValidRuntime is the gate, validating m_MixerConstant, creating m_MixerMemory from it and
 * applying mute, routing and bypass before a caller goes on. The runtime is read and destroyed
 * together with the constant it came from, so the runtime must go first whenever the constant is
 * replaced or freed. With audio disabled, the methods that drive the mix return early and change
 * nothing.
 */
#include "Runtime/Audio/mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

using namespace audio::mixer;

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioMixer, kObjectClassFlagsNone)

void RegisterClass_AudioMixer()
{
    RegisterInitializeClassCallback(kAudioMixerClassID, &AudioMixer::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
// A missing manager counts as disabled, so code past this check may call GetAudioManager() without
// testing for null.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return !manager || manager->IsAudioDisabled();
}

void NotInitialized()
{
    ErrorString("Mixer is not initialized");
}

AudioMixerConstant* NewEmptyConstant(kinetra::memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AudioMixerConstant), 4);
    if (!block)
        return nullptr;
    // Clears the whole block, padding included, before the constructor sets the non-zero defaults.
    // The matching release is the explicit destructor call and Deallocate in
    // DestroyAudioMixerConstant.
    std::memset(block, 0, sizeof(AudioMixerConstant));
    return new (block) AudioMixerConstant();
}
}

AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Allocator(label), m_Snapshots(kMemDynamicArray), m_ManagerNode(this), m_SuspendThreshold(-80.0f),
      m_EnableSuspend(true), m_MixerConstant(nullptr), m_MixerMemory(nullptr), m_ConstantChecked(false), m_ConstantRefused(false)
{
}

AudioMixer::~AudioMixer()
{
    // The destructor just unlinks the node. The runtime and the constant are released by
    // MainThreadCleanup, which has to run before the object is destroyed.
    m_ManagerNode.RemoveFromList();
}

void AudioMixer::Reset()
{
    Super::Reset();
    // The same defaults as in the constructor; keep the two in step.
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    // A remap pass visits object references. The constant holds indices, GUIDs and numbers but no
    // PPtr, so the pass can stop here.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.SetUserData(&m_Allocator);
        return;
    }
    // Must precede the transfer of the constant, whose arrays obtain their allocator from the
    // transfer object through BlobAllocator.
    transfer.SetUserData(&m_Allocator);
    if (transfer.IsWriting() && !m_MixerConstant && !BuildMixerConstant())
        ErrorString(Format("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName()).c_str());
    if (!transfer.IsReading() && !transfer.IsWriting())
    {
        // The type tree describes the constant from an empty record.
        AudioMixerConstant empty;
        transfer.Transfer(empty, "m_MixerConstant");
        transfer.Align();
        return;
    }
    if (transfer.IsReading())
    {
        // A constant read before is given back whole (its records' own arrays
        // included) and the data read into a fresh record; the runtime built
        // from it goes with it.
        if (m_MixerConstant)
        {
            // The runtime goes first because destroying it still needs the constant, which
            // CleanupMemory passes along by reference.
            CleanupMemory();
            DestroyAudioMixerConstant(m_MixerConstant, m_Allocator);
            m_MixerConstant = nullptr;
        }
        // The verdict belonged to the previous data, so EnsureValidConstant has to validate the
        // new record afresh.
        m_ConstantChecked = false;
        m_ConstantRefused = false;
    }
    // Reading needs a fresh record to fill. Writing without a constant sends an empty record,
    // which keeps the field present in the stream; such a record has no groups and would fail
    // validation if it were used.
    if (!m_MixerConstant)
        m_MixerConstant = NewEmptyConstant(m_Allocator);
    if (m_MixerConstant)
        transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
    transfer.Align();
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)

void AudioMixer::SetMixerConstant(AudioMixerConstant* constant)
{
    // Takes ownership of the argument, which may be null but must not be the constant already
    // held, since that one is destroyed before the new pointer is stored. The runtime is dropped
    // too and is built again by the next call that needs it.
    CleanupMemory();
    if (m_MixerConstant)
        DestroyAudioMixerConstant(m_MixerConstant, m_Allocator);
    m_MixerConstant = constant;
    m_ConstantChecked = false;
    m_ConstantRefused = false;
}

void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Joining the manager's list is what later makes EnsureValidRuntime leave the routing to the
    // manager's notification.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioMixer(this);
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    // Repairs a start snapshot that names an object which no longer resolves. A reference that was
    // never set (instance ID 0) is left alone, and GetSnapshotIndex treats it as the first
    // snapshot anyway.
    if (m_StartSnapshot.GetInstanceID() != 0 && m_StartSnapshot.IsNull() && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::MainThreadCleanup()
{
    Cleanup();
    m_ManagerNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// Obtains the constant if there is none and validates it once. The result is remembered in
// m_ConstantRefused, so later calls are cheap and the error is logged a single time per constant;
// Transfer and SetMixerConstant clear the flags when the data changes.
bool AudioMixer::EnsureValidConstant()
{
    if (!m_MixerConstant)
        m_MixerConstant = BuildMixerConstant();
    if (!m_MixerConstant)
        return false;
    if (!m_ConstantChecked)
    {
        m_ConstantChecked = true;
        std::string reason;
        m_ConstantRefused = !ValidateAudioMixerConstant(*m_MixerConstant, reason);
        if (m_ConstantRefused)
            ErrorString(Format("AudioMixer %s: its stored mixer data is invalid (%s) and is not used.", GetName(), reason.c_str()).c_str());
    }
    return !m_ConstantRefused;
}

int AudioMixer::GetInitialSnapshotIndex()
{
    AudioMixerSnapshot* snapshot = m_StartSnapshot;
    return GetSnapshotIndex(snapshot);
}

// Returns true when a runtime exists, building it if necessary. A refused constant is remembered,
// but a failed CreateAudioMixerMemory is not, so the next call tries the creation again.
bool AudioMixer::EnsureValidRuntime()
{
    if (AudioDisabled())
        return false;
    if (m_MixerMemory)
        return true;
    if (!EnsureValidConstant())
        return false;
    AudioManager& manager = GetAudioManager();
    // The initial snapshot is looked up by name in the constant, which is why validation comes
    // before this call.
    m_MixerMemory = CreateAudioMixerMemory(*m_MixerConstant, manager.GetFMODSystem(), m_Allocator, GetInitialSnapshotIndex(), m_EnableSuspend);
    if (!m_MixerMemory)
        return false;
    // m_MixerMemory is already set when these steps run. UpdateMuteSolo would otherwise return at
    // once, and SetupGroups calls back into EnsureValidRuntime, which now ends at its early return
    // instead of building a second runtime.
    OnRuntimeChanged();
    UpdateMuteSolo();
    // The manager's notification routes the mixers it lists; one asked for its
    // groups before its own awake is not listed yet.
    if (!m_ManagerNode.IsInList())
        SetupGroups();
    if (!AudioDisabled())
        audio::mixer::UpdateBypass(*m_MixerConstant, *m_MixerMemory);
    return true;
}

void AudioMixer::Update(float deltaTime)
{
    if (AudioDisabled())
        return;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return;
    }
    float threshold = 0.0f;
    // Converts decibels to a power ratio, 10^(dB/10), written as a power of two. For the default
    // of -80 the exponent is -8 * log2(10), about -26.6, which gives roughly 1e-8. With suspension
    // off the threshold stays 0.
    if (m_EnableSuspend)
        threshold = FastExp2(m_SuspendThreshold * 0.1f * kLog2Of10);
    UpdateAudioMixerMemory(*m_MixerConstant, *m_MixerMemory, deltaTime, GetAudioManager().GetFMODSystem(), threshold);
}

// Connects this mixer to its output: the manager's FX group when no output is set, otherwise the
// channel group of the chosen group in the other mixer. An output that cannot be resolved is
// reported and falls back to the FX group, so the mixer is routed somewhere in either case.
void AudioMixer::SetupGroups()
{
    if (AudioDisabled())
        return;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return;
    }
    AudioManager& manager = GetAudioManager();
    AudioMixerGroup* output = m_OutputGroup;
    if (!output)
    {
        AssignOutputGroup(*m_MixerConstant, *m_MixerMemory, manager.GetChannelGroup_FX_UseVolume());
        return;
    }
    AudioMixer* owner = output->m_AudioMixer;
    // A group without an owner, or one that belongs to this same mixer, is no usable output and
    // drops through to the error below.
    if (owner && owner != this)
    {
        // The other mixer may not have been built yet. Asking for its runtime here creates its
        // channel groups on demand, so the order in which mixers start does not matter.
        if (owner->EnsureValidRuntime())
        {
            if (FMOD::ChannelGroup* group = audio::mixer::FindChannelGroup(*owner->m_MixerConstant, *owner->m_MixerMemory, output->m_GroupID))
            {
                AssignOutputGroup(*m_MixerConstant, *m_MixerMemory, group);
                return;
            }
        }
        else
            NotInitialized();
    }
    ErrorString(Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName()).c_str());
    AssignOutputGroup(*m_MixerConstant, *m_MixerMemory, manager.GetChannelGroup_FX_UseVolume());
}

// Tells whether routing mixer into group would lead back to mixer, by following group to its owner
// and on to that owner's output. If A is to play into a group of B and B already plays into a
// group of A, the first step finds B and the second finds A, so the result is true. A group of
// mixer itself is caught on the first step.
bool AudioMixer::CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group)
{
    if (!mixer || !group)
        return false;
    // Stored data may hold a cycle that does not pass through mixer: the walk
    // ends after as many steps as there are mixers.
    dynamic_array<Object*> mixers(kMemTempAlloc);
    Object::FindObjectsOfType(kAudioMixerClassID, mixers, false);
    for (size_t steps = 0; group && steps <= mixers.size(); ++steps)
    {
        AudioMixer* owner = group->m_AudioMixer;
        if (!owner)
            return false;
        if (owner == mixer)
            return true;
        group = owner->m_OutputGroup;
    }
    return false;
}

void AudioMixer::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group)
{
    // With audio disabled the new reference is not stored at all, so the earlier output stays in
    // force.
    if (AudioDisabled() || group == m_OutputGroup)
        return;
    // Checked before m_OutputGroup changes, so a refused request leaves the routing as it was. A
    // null group passes and means the manager's FX group.
    if (CheckForCyclicReferences(this, group))
    {
        ErrorString(Format("Cannot set Output Mixer for AudioMixer: %s, creates curcular routing.", GetName()).c_str());
        return;
    }
    m_OutputGroup = group;
    SetupGroups();
}

// Works out the effective mute of each group from its own flags and those of its ancestors. As
// soon as one group is soloed, the mute flags are ignored and solo alone decides.
void AudioMixer::UpdateMuteSolo()
{
    if (AudioDisabled() || !m_MixerConstant || !m_MixerMemory)
        return;
    const AudioMixerConstant& c = *m_MixerConstant;
    bool anySolo = false;
    for (uint32_t g = 0; g < c.groupCount; ++g)
        anySolo |= c.groups[g].solo;
    for (uint32_t g = 0; g < c.groupCount; ++g)
    {
        bool flagged = false;
        uint32_t steps = 0;
        // Climbs from the group towards the master, whose parent of -1 ends the loop; the step
        // count bounds it as well. If group 1 is soloed, group 2 below it is flagged through its
        // parent and stays audible, while group 3 on another branch is not flagged and is muted.
        for (int32_t at = int32_t(g); at >= 0 && steps++ <= c.groupCount; at = c.groups[at].parentConstantIndex)
            flagged |= anySolo ? c.groups[at].solo : c.groups[at].mute;
        bool muted = anySolo ? !flagged : flagged;
        SetResultingMuteState(c, *m_MixerMemory, int(g), muted);
    }
    if (!AudioDisabled())
        GetAudioManager().OnMixerChanged();
}

void AudioMixer::UpdateBypass()
{
    if (AudioDisabled() || !m_MixerConstant || !m_MixerMemory)
        return;
    // The qualified name is needed: a plain UpdateBypass would find this method, not the free
    // function.
    audio::mixer::UpdateBypass(*m_MixerConstant, *m_MixerMemory);
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    if (AudioDisabled())
        return false;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return false;
    }
    // The same hook that guards snapshot transitions also guards setting a parameter; ClearFloat
    // and GetFloat do not consult it.
    if (!AllowSnapshotTransitionsFromAPI())
        return false;
    int index = GetExposedPropertyIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        DebugStringToFile(Format("Exposed name does not exist: %s", name).c_str(), 0, __FILE__, __LINE__, kWarning, GetInstanceID());
        return false;
    }
    SetExposedProperty(*m_MixerMemory, index, value);
    return true;
}

bool AudioMixer::ClearFloat(const char* name)
{
    if (AudioDisabled())
        return false;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return false;
    }
    int index = GetExposedPropertyIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        DebugStringToFile(Format("Exposed name does not exist: %s", name).c_str(), 0, __FILE__, __LINE__, kWarning, GetInstanceID());
        return false;
    }
    ClearExposedProperty(*m_MixerMemory, index);
    return true;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    if (AudioDisabled() || !value)
        return false;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return false;
    }
    int index = GetExposedPropertyIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        DebugStringToFile(Format("Exposed name does not exist: %s", name).c_str(), 0, __FILE__, __LINE__, kWarning, GetInstanceID());
        return false;
    }
    float live = GetExposedPropertyValue(*m_MixerConstant, *m_MixerMemory, index);
    // Negative infinity is the answer for a parameter without a usable value. It is reported as a
    // failure and *value keeps what the caller had in it.
    if (live == -std::numeric_limits<float>::infinity())
        return false;
    *value = live;
    return true;
}

// Translates a snapshot object into its index in the constant by name. It answers 0 for a missing
// constant, a null snapshot and an unknown name alike, so the caller cannot tell these from the
// real first snapshot.
int AudioMixer::GetSnapshotIndex(AudioMixerSnapshot* snapshot)
{
    if (!m_MixerConstant && !(m_MixerConstant = BuildMixerConstant()))
        return 0;
    // A reference that resolves to no snapshot has no name to look up: the first snapshot.
    if (!snapshot)
        return 0;
    int index = audio::mixer::GetSnapshotIndex(*m_MixerConstant, snapshot->GetName());
    if (index < 0)
    {
        ErrorString(Format("Snapshot name does not exist: %s", snapshot->GetName()).c_str());
        return 0;
    }
    return index;
}

void AudioMixer::TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot, float seconds)
{
    if (AudioDisabled())
        return;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return;
    }
    if (!AllowSnapshotTransitionsFromAPI())
        return;
    // Since GetSnapshotIndex falls back to 0, a null or unknown snapshot blends to the first one
    // rather than being ignored.
    audio::mixer::TransitionToSnapshot(*m_MixerMemory, GetSnapshotIndex(snapshot), seconds);
    UpdateCurrentSnapshot(snapshot);
}

// An immediate switch, a transition of zero seconds. It does not ask
// AllowSnapshotTransitionsFromAPI, so it works for the engine's own use in OnEnterPlayModePreStart
// even where a subclass blocks scripts.
void AudioMixer::SetCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot)
{
    if (AudioDisabled())
        return;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return;
    }
    audio::mixer::TransitionToSnapshot(*m_MixerMemory, GetSnapshotIndex(snapshot), 0.0f);
    UpdateCurrentSnapshot(snapshot);
}

// Blends several snapshots by weight. weights must hold at least as many entries as snapshots,
// because the count passed on comes from the snapshot list.
void AudioMixer::SetWeightedMix(const dynamic_array<PPtr<AudioMixerSnapshot>>& snapshots, const float* weights, float seconds)
{
    if (AudioDisabled())
        return;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return;
    }
    if (!AllowSnapshotTransitionsFromAPI())
        return;
    dynamic_array<int> indices(kMemDynamicArray);
    indices.reserve(snapshots.size());
    // The names are resolved before the mix is touched, so one unknown name abandons the request
    // and leaves the current mix unchanged. There is no fallback to the first snapshot here.
    for (const PPtr<AudioMixerSnapshot>& reference : snapshots)
    {
        AudioMixerSnapshot* snapshot = reference;
        const char* name = snapshot ? snapshot->GetName() : "";
        int index = audio::mixer::GetSnapshotIndex(*m_MixerConstant, name);
        if (index < 0)
        {
            ErrorString(Format("Snapshot name does not exist: %s", name).c_str());
            return;
        }
        indices.push_back(index);
    }
    audio::mixer::SetWeightedMix(*m_MixerConstant, *m_MixerMemory, indices.data(), weights, int(indices.size()), seconds);
}

// Searches the asset's references, not the constant, so it needs no runtime. Unresolved entries
// are skipped, the first match wins and name must not be null.
PPtr<AudioMixerSnapshot> AudioMixer::FindSnapshotFromName(const char* name)
{
    for (const PPtr<AudioMixerSnapshot>& reference : m_Snapshots)
    {
        AudioMixerSnapshot* snapshot = reference;
        if (snapshot && std::strcmp(snapshot->GetName(), name) == 0)
            return reference;
    }
    return PPtr<AudioMixerSnapshot>();
}

void AudioMixer::FindGroupsWithPartialPath(const char* text, dynamic_array<PPtr<AudioMixerGroup>>& out)
{
    out.clear();
    if (!EnsureValidRuntime())
        return;
    std::vector<VezodGUID> found;
    // The constant can match paths but knows groups just by GUID. The walk down from the master
    // group then turns the matching GUIDs into object references.
    GetGroupGUIDsContainingSubString(*m_MixerConstant, text, found);
    AudioMixerGroup* master = m_MasterGroup;
    if (!master)
        return;
    dynamic_array<VezodGUID> list(kMemTempAlloc);
    list.assign(found.begin(), found.end());
    master->GetGroupInGUIDListRecursive(list, out);
}

void AudioMixer::ResumeProcessing()
{
    if (AudioDisabled())
        return;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return;
    }
    // Waking this mixer alone would not be enough, since its sound passes through the mixers
    // further along the output chain.
    SetSuspended(*m_MixerMemory, false);
    // Up the output chain, at most once per mixer.
    dynamic_array<AudioMixer*> visited(kMemTempAlloc);
    visited.push_back(this);
    AudioMixerGroup* group = m_OutputGroup;
    while (group)
    {
        AudioMixer* owner = group->m_AudioMixer;
        if (!owner || std::find(visited.begin(), visited.end(), owner) != visited.end())
            break;
        visited.push_back(owner);
        // A mixer that cannot be built is passed over, but the walk continues with its output.
        if (owner->EnsureValidRuntime())
            SetSuspended(*owner->m_MixerMemory, false);
        group = owner->m_OutputGroup;
    }
}

// A mixer without a runtime reports itself as suspended; asking does not build one.
bool AudioMixer::IsSuspended()
{
    if (AudioDisabled() || !m_MixerMemory)
        return true;
    return audio::mixer::IsSuspended(*m_MixerMemory);
}

FMOD::ChannelGroup* AudioMixer::GetFMODChannelGroup(const VezodGUID& group)
{
    if (AudioDisabled())
        return nullptr;
    if (!EnsureValidRuntime())
    {
        NotInitialized();
        return nullptr;
    }
    return audio::mixer::FindChannelGroup(*m_MixerConstant, *m_MixerMemory, group);
}

int AudioMixer::GetGroupVUInfo(const VezodGUID& group, bool fader, VUInfo* info)
{
    if (AudioDisabled() || !m_MixerMemory || !info)
        return 0;
    return audio::mixer::GetGroupVUInfo(*m_MixerConstant, *m_MixerMemory, group, fader, *info);
}

std::string AudioMixer::GetGroupNameFromGUID(const VezodGUID& group)
{
    return m_MixerConstant ? audio::mixer::GetGroupNameFromGUID(*m_MixerConstant, group) : std::string();
}

std::string AudioMixer::GetGroupPathFromGUID(const VezodGUID& group)
{
    return m_MixerConstant ? audio::mixer::GetGroupPathFromGUID(*m_MixerConstant, group) : std::string();
}

void AudioMixer::ReassignAllChannelGroups()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->OnMixerChanged();
}

// Overwrites one stored value of a snapshot in the constant. Negative arguments are rejected
// before the casts, which would otherwise turn them into large unsigned numbers.
bool AudioMixer::PatchLiveLinkValue(int snapshot, int slot, float value)
{
    if (!m_MixerConstant || snapshot < 0 || uint32_t(snapshot) >= m_MixerConstant->snapshotCount)
        return false;
    SnapshotConstant& s = m_MixerConstant->snapshots[snapshot];
    if (slot < 0 || uint32_t(slot) >= s.valueCount)
        return false;
    s.values[slot] = value;
    return true;
}

void AudioMixer::OnEnterPlayModePreStart()
{
    // Overrides left on exposed parameters are cleared before the start snapshot is applied, so
    // play begins from the snapshot's own values.
    if (m_MixerMemory)
        ClearExposedParameterValues(*m_MixerConstant, *m_MixerMemory);
    SetCurrentSnapshot(m_StartSnapshot);
}

void AudioMixer::OnExitPlayMode()
{
    if (m_MixerMemory)
        ClearExposedParameterValues(*m_MixerConstant, *m_MixerMemory);
}

// Drops the runtime and keeps the constant, so the mixer can be built again. A runtime exists only
// while its constant does, hence the dereference without a test; the FMOD system is passed as null
// when the manager is already gone.
void AudioMixer::CleanupMemory()
{
    if (!m_MixerMemory)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    DestroyAudioMixerMemory(m_MixerMemory, *m_MixerConstant, manager ? manager->GetFMODSystem() : nullptr, m_Allocator);
    m_MixerMemory = nullptr;
}

// Releases the runtime, then the constant, and finally lets the manager clean up the mixers that
// depend on this one.
void AudioMixer::Cleanup()
{
    CleanupMemory();
    if (m_MixerConstant)
        DestroyAudioMixerConstant(m_MixerConstant, m_Allocator);
    m_MixerConstant = nullptr;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->CleanupDependentMixers(this);
}
