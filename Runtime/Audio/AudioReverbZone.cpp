/*
 * Keeps one FMOD reverb in step with a zone's transform, distances and preset. ChangeProperties
 * copies a preset row into the zone's fields, VerifyValues bounds them, and SetFMODValues sends
 * place, distances and properties to the reverb. The reverb is created on the first successful
 * Init, only switched off when the zone leaves the manager, and released by Cleanup. Until it
 * exists, and after its release, the code that would push values to it does nothing, so setters
 * may be called at any time.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/Filters/ReverbPresets.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioReverbZone, kObjectClassFlagsNone)

void RegisterClass_AudioReverbZone()
{
    RegisterInitializeClassCallback(kAudioReverbZoneClassID, &AudioReverbZone::RegisterClass, nullptr, nullptr, nullptr);
}

// The body must run SetDefaults: the initializer list sets only the node and the reverb pointer,
// so distances, preset and properties would otherwise hold garbage.
AudioReverbZone::AudioReverbZone(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this), m_FMODReverb(nullptr)
{
    SetDefaults();
}

// Takes the zone off whatever list still holds its node, so that no list keeps a pointer to a dead
// zone.
AudioReverbZone::~AudioReverbZone()
{
    m_Node.RemoveFromList();
}

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

void AudioReverbZone::SetDefaults()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    // Copies the row of the preset just set, so the preset has to be assigned first.
    ChangeProperties();
}

void AudioReverbZone::Reset()
{
    Behaviour::Reset();
    SetDefaults();
}

// Overwrites the zone's fields with the row of the current preset. A preset without a row leaves
// them as they are, which is how the user's own values survive a load.
void AudioReverbZone::ChangeProperties()
{
    if (const FMOD_REVERB_PROPERTIES* row = ReverbPresetRow(m_ReverbPreset))
    {
        m_Room = row->Room;
        m_RoomHF = row->RoomHF;
        m_RoomLF = row->RoomLF;
        m_DecayTime = row->DecayTime;
        m_DecayHFRatio = row->DecayHFRatio;
        m_Reflections = row->Reflections;
        m_ReflectionsDelay = row->ReflectionsDelay;
        m_Reverb = row->Reverb;
        m_ReverbDelay = row->ReverbDelay;
        m_HFReference = row->HFReference;
        m_LFReference = row->LFReference;
        m_Diffusion = row->Diffusion;
        m_Density = row->Density;
    }
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::VerifyValues()
{
    // A distance that is not a finite number would weigh the reverb nowhere
    // and everywhere at once (infinity less infinity is NaN in the blend): it
    // takes the default.
    if (!std::isfinite(m_MinDistance))
        m_MinDistance = 10.0f;
    if (!std::isfinite(m_MaxDistance))
        m_MaxDistance = 15.0f;
    // The minimum is bounded first and the maximum is then raised to it, so 0 <= minimum <=
    // maximum holds afterwards. A minimum of 20 against a maximum of 15 gives 20 and 20; a maximum
    // of 5 against a minimum of 10 gives 10 and 10.
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    if (m_MinDistance > m_MaxDistance)
        m_MaxDistance = m_MinDistance;
    m_Room = ClampAudioValue(m_Room, -10000, 0);
    m_RoomHF = ClampAudioValue(m_RoomHF, -10000, 0);
    m_RoomLF = ClampAudioValue(m_RoomLF, -10000, 0);
    m_DecayTime = ClampAudioValue(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioValue(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampAudioValue(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampAudioValue(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampAudioValue(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampAudioValue(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampAudioValue(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = ClampAudioValue(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ClampAudioValue(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampAudioValue(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioValue(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::CheckConsistency()
{
    Behaviour::CheckConsistency();
    VerifyValues();
}

// Returns a copy, so the caller can hand FMOD a writable structure without touching the shared
// preset row.
FMOD_REVERB_PROPERTIES AudioReverbZone::GetReverbProperty(int preset) const
{
    if (const FMOD_REVERB_PROPERTIES* row = ReverbPresetRow(preset))
        return *row;
    // The user properties (presets 27 and above, and negative numbers, which
    // read no row).
    FMOD_REVERB_PROPERTIES user{};
    user.Instance = 0;
    user.Environment = -1;
    user.EnvDiffusion = 1.0f;
    user.Room = m_Room;
    user.RoomHF = m_RoomHF;
    user.RoomLF = m_RoomLF;
    user.DecayTime = m_DecayTime;
    user.DecayHFRatio = m_DecayHFRatio;
    user.DecayLFRatio = 1.0f;
    user.Reflections = m_Reflections;
    user.ReflectionsDelay = m_ReflectionsDelay;
    user.Reverb = m_Reverb;
    user.ReverbDelay = m_ReverbDelay;
    user.ModulationTime = 0.25f;
    user.ModulationDepth = 0.0f;
    user.HFReference = m_HFReference;
    user.LFReference = m_LFReference;
    user.Diffusion = m_Diffusion;
    user.Density = m_Density;
    user.Flags = 0x33F;
    return user;
}

// May run again on a zone that already has its reverb: creation is skipped, and the reverb is
// switched on and given the current values. Without a manager, with audio disabled or without an
// FMOD system it leaves the zone silent and does not report an error.
void AudioReverbZone::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem())
        return;
    if (!m_FMODReverb)
    {
        FMOD_RESULT result = manager->GetFMODSystem()->createReverb(&m_FMODReverb);
        if (result != FMOD_OK)
        {
            ErrorString(FMOD_ErrorString(result));
            // Keeps the pointer null after a failure, since the other methods test it to know
            // whether there is a reverb.
            m_FMODReverb = nullptr;
            return;
        }
    }
    m_FMODReverb->setActive(true);
    manager->FixMasterGroupRouting();
    SetFMODValues();
    // Runs an FMOD update at once, so the new reverb does not wait for the next regular one.
    manager->GetFMODSystem()->update();
}

// The zone is listed even when Init could not make a reverb; Update then returns early for it.
void AudioReverbZone::AddToManager()
{
    Init();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioReverbZone(this);
}

// Only deactivates the reverb. The object is kept, so enabling the zone again reuses it instead of
// creating another.
void AudioReverbZone::RemoveFromManager()
{
    if (m_FMODReverb)
        m_FMODReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioReverbZone(this);
}

// Sends the transform's position and both distances. The game object is tested first because the
// position is read through it.
void AudioReverbZone::Update()
{
    if (IsAudioDisabled() || !m_FMODReverb || !GetGameObjectPtr())
        return;
    Vector3f position = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->GetPosition();
    FMOD_VECTOR at{position.x, position.y, position.z};
    m_FMODReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
}

// Pushes everything the reverb needs: Update covers place and distances, then the properties
// follow from the preset row or the zone's fields. Whatever changes a field has to call this for
// the change to be heard.
void AudioReverbZone::SetFMODValues()
{
    if (!m_FMODReverb)
        return;
    Update();
    FMOD_REVERB_PROPERTIES properties = GetReverbProperty(m_ReverbPreset);
    m_FMODReverb->setProperties(&properties);
}

// Verifies before sending, so the reverb gets a finite, ordered pair of distances. Raising the
// minimum past the maximum moves the maximum too.
void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    VerifyValues();
    SetFMODValues();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    VerifyValues();
    SetFMODValues();
}

// Going from a preset with a row to one without keeps the values last copied, so the user
// properties start from the previous preset.
void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ChangeProperties();
    SetFMODValues();
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    // Refreshes the loaded fields from the preset row before they are sent; under a user preset
    // the loaded values stand.
    ChangeProperties();
    SetFMODValues();
}

// Clearing the pointer after the release makes a second call harmless and turns later updates into
// no-ops.
void AudioReverbZone::Cleanup()
{
    if (m_FMODReverb)
        m_FMODReverb->release();
    m_FMODReverb = nullptr;
}

// Releases the reverb first, then leaves the manager if the zone is still listed. The last
// RemoveFromList covers a zone whose manager is already gone.
void AudioReverbZone::MainThreadCleanup()
{
    Cleanup();
    if (m_Node.IsInList())
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioReverbZone(this);
    m_Node.RemoveFromList();
    Behaviour::MainThreadCleanup();
}
