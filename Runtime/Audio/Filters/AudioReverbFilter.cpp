/*
 * Keeps the reverb's settings as plain fields and hands them to the SFX reverb unit by parameter
 * index. The preset number decides where the values come from: if it has a table row, Update first
 * reloads the row's columns into the fields, otherwise it sends what the fields already hold.
 * Changing a field does not reach the unit by itself; an Update has to follow. Clamping is a
 * separate step, done in CheckConsistency and not in Update.
 */
#include "Runtime/Audio/Filters/AudioReverbFilter.h"

#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/Filters/ReverbPresets.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioReverbFilter, kObjectClassFlagsNone)

void RegisterClass_AudioReverbFilter()
{
    RegisterInitializeClassCallback(kAudioReverbFilterClassID, &AudioReverbFilter::RegisterClass, nullptr, nullptr, nullptr);
}

AudioReverbFilter::AudioReverbFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_SFXREVERB;
    SetDefaults();
}

AudioReverbFilter::~AudioReverbFilter() {}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioReverbFilter::Reset()
{
    AudioFilter::Reset();
    SetDefaults();
}

void AudioReverbFilter::SetDefaults()
{
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    // Outside its own range: the consistency check makes it 0.
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    // The user preset has no table row, so Update sends the defaults above unchanged until a table
    // preset is chosen.
    m_ReverbPreset = kUserReverbPreset;
}

void AudioReverbFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_DryLevel = ClampAudioValue(m_DryLevel, -10000.0f, 0.0f);
    m_Room = ClampAudioValue(m_Room, -10000.0f, 0.0f);
    m_RoomHF = ClampAudioValue(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = ClampAudioValue(m_RoomRolloff, -10000.0f, 0.0f);
    m_DecayTime = ClampAudioValue(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioValue(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = ClampAudioValue(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = ClampAudioValue(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = ClampAudioValue(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = ClampAudioValue(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioValue(m_Density, 0.0f, 100.0f);
    m_HFReference = ClampAudioValue(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = ClampAudioValue(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = ClampAudioValue(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::ChangeProperties()
{
    // With no row the fields keep what they hold, so going from preset 5 to 27 leaves row 5's
    // numbers as the starting user values. m_DryLevel, m_RoomRolloff and m_ReflectionsDelay are
    // not copied below and stay the component's own under every preset.
    const FMOD_REVERB_PROPERTIES* row = ReverbPresetRow(m_ReverbPreset);
    if (!row)
        return;
    // The row stores its levels as integers while the filter's fields are floats, hence the casts
    // here and below.
    m_Room = float(row->Room);
    m_RoomHF = float(row->RoomHF);
    m_DecayTime = row->DecayTime;
    m_DecayHFRatio = row->DecayHFRatio;
    m_ReflectionsLevel = float(row->Reflections);
    m_ReverbLevel = float(row->Reverb);
    m_ReverbDelay = row->ReverbDelay;
    m_Diffusion = row->Diffusion;
    m_Density = row->Density;
    m_HFReference = row->HFReference;
    m_RoomLF = float(row->RoomLF);
    m_LFReference = row->LFReference;
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    // Stored first, because ChangeProperties and Update both read the number from the field.
    m_ReverbPreset = preset;
    ChangeProperties();
    Update();
}

void AudioReverbFilter::Update()
{
    // Reloaded on each call, so a value written to m_Room under preset 0 is replaced by row 0's
    // Room before anything is sent.
    ChangeProperties();
    // The position in this array is the unit's parameter index: 0 is the dry level and 13 the
    // low-frequency reference. Reordering or inserting an entry would send values to the wrong
    // parameters. m_RoomRolloff is not among them.
    const float values[14] = {m_DryLevel,         m_Room,        m_RoomHF,       m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel, m_ReflectionsDelay,
                              m_ReverbLevel,      m_ReverbDelay, m_Diffusion,    m_Density,   m_HFReference,  m_RoomLF,           m_LFReference};
    for (int i = 0; i < 14; ++i)
        SetParameter(i, values[i]);
}
