/*
 * Makes, feeds and releases the FMOD units behind the filter components. The members hold the
 * settings: loading and Reset fill them, CheckConsistency brings them into range, and Update
 * copies them into the unit through SetParameter, which does nothing while there is no unit.
 * GetDSP makes the unit on the first request, from the type set by the concrete constructor, and
 * Cleanup releases it. A changed member reaches the unit only with the next Update. The low-pass
 * cut-off is the exception: it derives from a level curve and is sent by a call of its own.
 */
#include "Runtime/Audio/Filters/AudioFilter.h"

#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

// The base is flagged abstract and has no unit type of its own: for the FMOD_DSP_TYPE_FORCEINT it
// starts with, GetDSP returns null.
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioFilter, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioLowPassFilter, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioHighPassFilter, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioEchoFilter, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioDistortionFilter, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioChorusFilter, kObjectClassFlagsNone)

namespace
{
// 17/22 in single precision: the default level maps to 5007.73 Hz.
const float kDefaultLowpassLevel = 0.77272725f;
}

void RegisterClass_AudioLowPassFilter()
{
    RegisterInitializeClassCallback(kAudioLowPassFilterClassID, &AudioLowPassFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioHighPassFilter()
{
    RegisterInitializeClassCallback(kAudioHighPassFilterClassID, &AudioHighPassFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioEchoFilter()
{
    RegisterInitializeClassCallback(kAudioEchoFilterClassID, &AudioEchoFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioDistortionFilter()
{
    RegisterInitializeClassCallback(kAudioDistortionFilterClassID, &AudioDistortionFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioChorusFilter()
{
    RegisterInitializeClassCallback(kAudioChorusFilterClassID, &AudioChorusFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioFilter()
{
    RegisterInitializeClassCallback(kAudioFilterClassID, &AudioFilter::RegisterClass, nullptr, nullptr, nullptr);
}

// A straight line between the two ends: level 0.5 gives 11005 Hz. Levels outside 0 to 1 are
// clamped first, and NaN counts as 0, which is 22000 Hz.
float LowpassLevelToCutoff(float level)
{
    return 22000.0f - 21990.0f * ClampAudioValue(level, 0.0f, 1.0f);
}

// The inverse of LowpassLevelToCutoff between 10 and 22000 Hz: 5000 Hz gives about 0.773.
// Frequencies beyond either end take that end's level, so 30000 Hz gives 0.
float LowpassCutoffToLevel(float hertz)
{
    return ClampAudioValue((22000.0f - hertz) / 21990.0f, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// The base

AudioFilter::AudioFilter(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_DSPType(FMOD_DSP_TYPE_FORCEINT), m_DSP(nullptr) {}

// Releases nothing: MainThreadCleanup has to run before destruction, or the unit outlives the
// component.
AudioFilter::~AudioFilter() {}

// The unit and its type are not stored; the type comes from the constructor and the unit is made
// at run time.
template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)

FMOD::DSP* AudioFilter::GetDSP()
{
    if (m_DSP)
        return m_DSP;
    AudioManager* manager = GetAudioManagerPtr();
    // The type is checked before FMOD is asked, so a filter whose constructor set none never gets
    // a unit.
    if (!manager || manager->IsAudioDisabled() || m_DSPType == FMOD_DSP_TYPE_FORCEINT || !manager->GetFMODSystem())
        return nullptr;
    if (manager->GetFMODSystem()->createDSPByType(FMOD_DSP_TYPE(m_DSPType), &m_DSP) != FMOD_OK)
    {
        // Null after a failure means that the next call tries again.
        m_DSP = nullptr;
        return nullptr;
    }
    // Only the bypass is set here. A new unit has FMOD's own parameter defaults until Update
    // copies the settings in.
    m_DSP->setBypass(!GetEnabled());
    return m_DSP;
}

// Makes the unit if needed and brings it up to date with the members. With audio disabled it does
// nothing.
void AudioFilter::AddToManager()
{
    if (IsAudioDisabled())
        return;
    GetDSP();
    Update();
    // GetDSP returns an existing unit without touching its bypass, so one that RemoveFromManager
    // had bypassed must be switched on again here.
    if (m_DSP)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit keeps its place in the chain: enabling and disabling a filter
    // never rebuilds a source's or listener's chain.
    if (m_DSP)
        m_DSP->setBypass(true);
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    // Sends the loaded settings to a unit that already exists; none is made here.
    Update();
}

// Clearing the pointer makes a second call harmless and lets GetDSP make a new unit later.
void AudioFilter::Cleanup()
{
    if (m_DSP)
        m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::MainThreadCleanup()
{
    // The unit is released while the base part of the component is still intact.
    Cleanup();
    Behaviour::MainThreadCleanup();
}

// Without a unit the value is dropped, but nothing is lost: it is still in the member and goes out
// with the first Update after the unit is made.
void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP)
        m_DSP->setParameter(index, value);
}

// ---------------------------------------------------------------------------
// Low-pass

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_LowpassLevelCustomCurve(kMemAudio), m_LowpassResonanceQ(1.0f), m_NeedToNormalizeCurve(false)
{
    // Replaces the base constructor's placeholder type; without this line GetDSP would return null
    // for good.
    m_DSPType = FMOD_DSP_TYPE_LOWPASS;
}

AudioLowPassFilter::~AudioLowPassFilter() {}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // The curve is taken as stored and at most marked for rescaling below, because the distance to
    // divide by belongs to the audio source and is looked up in AwakeFromLoad.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    // Up to version 2 the curve's time was the absolute distance.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_NeedToNormalizeCurve = true;
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

void AudioLowPassFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    AudioFilter::AwakeFromLoad(mode);
    if (!m_NeedToNormalizeCurve || !GetGameObjectPtr())
        return;
    // The lookup is by the class id of the audio source, which is what the cast below relies on.
    Vezod::Component* component = GetGameObject().QueryComponentImplementation(kAudioSourceClassID);
    if (!component)
        return;
    float maxDistance = static_cast<AudioSource*>(component)->GetMaxDistance();
    // With a maximum distance of 50, a key at 25 moves to 0.5. Zero, NaN and infinity give no
    // usable factor.
    if (maxDistance > 0.0f && std::isfinite(maxDistance))
        ScaleCurveTime(m_LowpassLevelCustomCurve, 1.0f / maxDistance);
}

void AudioLowPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_LowpassResonanceQ = ClampAudioValue(m_LowpassResonanceQ, 1.0f, 10.0f);
    // Only a missing curve is repaired. Key values outside 0 to 1 stay, and LowpassLevelToCutoff
    // clamps them when they are converted.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        ReplaceOrAddSingleCurveValue(kDefaultLowpassLevel, m_LowpassLevelCustomCurve);
}

void AudioLowPassFilter::Reset()
{
    AudioFilter::Reset();
    m_LowpassResonanceQ = 1.0f;
    // The default curve set below is a constant and needs no rescaling, so a mark left from
    // loading has to go.
    m_NeedToNormalizeCurve = false;
    m_LowpassLevelCustomCurve.GetKeys().clear();
    m_LowpassLevelCustomCurve.InvalidateCache();
    // Puts the default level into the curve emptied above.
    CheckConsistency();
}

// Sends the resonance only; the cut-off goes through SetCutoffFrequencyInternal.
void AudioLowPassFilter::Update()
{
    SetParameter(FMOD_DSP_LOWPASS_RESONANCE, m_LowpassResonanceQ);
}

// Nothing is stored, so GetCutoffFrequency goes on reporting the curve's value.
void AudioLowPassFilter::SetCutoffFrequencyInternal(float hertz)
{
    SetParameter(FMOD_DSP_LOWPASS_CUTOFF, hertz);
}

float AudioLowPassFilter::GetCutoffFrequency() const
{
    // A curve without keys (awoken without the consistency check) reads as the
    // default level.
    float level = m_LowpassLevelCustomCurve.GetKeyCount() > 0 ? m_LowpassLevelCustomCurve.GetKey(0).value : kDefaultLowpassLevel;
    return LowpassLevelToCutoff(level);
}

// All earlier keys are lost. The frequency is limited by the conversion: 5 Hz is stored as level 1
// and reads back as 10 Hz.
void AudioLowPassFilter::SetCutoffFrequency(float hertz)
{
    ReplaceOrAddSingleCurveValue(LowpassCutoffToLevel(hertz), m_LowpassLevelCustomCurve);
}

AnimationCurve* AudioLowPassFilter::GetCustomLowpassLevelCurveCopy() const
{
    return CopyAudioCurve(m_LowpassLevelCustomCurve);
}

void AudioLowPassFilter::SetCustomLowpassLevelCurve(const AnimationCurve& curve)
{
    if (SameAudioCurve(m_LowpassLevelCustomCurve, curve))
        return;
    // The whole curve is copied before its times are scaled, so the caller's curve stays as it
    // was. A curve over 0 to 200 is stored over 0 to 1.
    m_LowpassLevelCustomCurve = curve;
    NormalizeAudioCurveTime(m_LowpassLevelCustomCurve);
}

// ---------------------------------------------------------------------------
// High-pass

AudioHighPassFilter::AudioHighPassFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_CutoffFrequency(5000.0f), m_HighpassResonanceQ(1.0f)
{
    m_DSPType = FMOD_DSP_TYPE_HIGHPASS;
}

AudioHighPassFilter::~AudioHighPassFilter() {}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

void AudioHighPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // The ends match those of the low-pass mapping. NaN becomes 10 Hz.
    m_CutoffFrequency = ClampAudioValue(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampAudioValue(m_HighpassResonanceQ, 1.0f, 10.0f);
}

// The values repeat those of the constructor and lie within the ranges above, so no check has to
// follow; a new default must be changed in both places.
void AudioHighPassFilter::Reset()
{
    AudioFilter::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

// The members are public and go out as they stand; only CheckConsistency clamps them.
void AudioHighPassFilter::Update()
{
    SetParameter(FMOD_DSP_HIGHPASS_CUTOFF, m_CutoffFrequency);
    SetParameter(FMOD_DSP_HIGHPASS_RESONANCE, m_HighpassResonanceQ);
}

// ---------------------------------------------------------------------------
// Echo

AudioEchoFilter::AudioEchoFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_Delay(500), m_DecayRatio(0.5f), m_DryMix(1.0f), m_WetMix(1.0f)
{
    m_DSPType = FMOD_DSP_TYPE_ECHO;
}

AudioEchoFilter::~AudioEchoFilter() {}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    // Wet is stored before dry, the reverse of the member order; the stored form depends on this
    // order.
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

void AudioEchoFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // Compared as a signed value: 3000000000 reads negative and becomes 10.
    m_Delay = uint32_t(ClampAudioValue(int32_t(m_Delay), 10, 5000));
    m_DecayRatio = ClampAudioValue(m_DecayRatio, 0.0f, 1.0f);
    m_DryMix = ClampAudioValue(m_DryMix, 0.0f, 1.0f);
    m_WetMix = ClampAudioValue(m_WetMix, 0.0f, 1.0f);
}

// As in the constructor, the dry and the echoed signal both start at full level.
void AudioEchoFilter::Reset()
{
    AudioFilter::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = 1.0f;
    m_WetMix = 1.0f;
}

void AudioEchoFilter::Update()
{
    // FMOD parameters are floats; whole milliseconds up to 5000 convert exactly.
    SetParameter(FMOD_DSP_ECHO_DELAY, float(m_Delay));
    SetParameter(FMOD_DSP_ECHO_DECAYRATIO, m_DecayRatio);
    SetParameter(FMOD_DSP_ECHO_DRYMIX, m_DryMix);
    SetParameter(FMOD_DSP_ECHO_WETMIX, m_WetMix);
}

// ---------------------------------------------------------------------------
// Distortion

AudioDistortionFilter::AudioDistortionFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode), m_DistortionLevel(0.5f)
{
    m_DSPType = FMOD_DSP_TYPE_DISTORTION;
}

AudioDistortionFilter::~AudioDistortionFilter() {}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

void AudioDistortionFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // NaN becomes 0, the lowest level, not the default 0.5.
    m_DistortionLevel = ClampAudioValue(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Reset()
{
    AudioFilter::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::Update()
{
    SetParameter(FMOD_DSP_DISTORTION_LEVEL, m_DistortionLevel);
}

// ---------------------------------------------------------------------------
// Chorus

AudioChorusFilter::AudioChorusFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_DryMix(0.5f), m_WetMix1(0.5f), m_WetMix2(0.5f), m_WetMix3(0.5f), m_Delay(40.0f), m_Rate(0.8f), m_Depth(0.03f)
{
    m_DSPType = FMOD_DSP_TYPE_CHORUS;
}

AudioChorusFilter::~AudioChorusFilter() {}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

void AudioChorusFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_DryMix = ClampAudioValue(m_DryMix, 0.0f, 1.0f);
    m_WetMix1 = ClampAudioValue(m_WetMix1, 0.0f, 1.0f);
    m_WetMix2 = ClampAudioValue(m_WetMix2, 0.0f, 1.0f);
    m_WetMix3 = ClampAudioValue(m_WetMix3, 0.0f, 1.0f);
    // The delay has a lower bound above zero, so 0, negative values and NaN all become 0.1.
    m_Delay = ClampAudioValue(m_Delay, 0.1f, 100.0f);
    m_Rate = ClampAudioValue(m_Rate, 0.0f, 20.0f);
    m_Depth = ClampAudioValue(m_Depth, 0.0f, 1.0f);
}

void AudioChorusFilter::Reset()
{
    AudioFilter::Reset();
    // The same values as in the constructor's initialisers; the two lists have to be kept in step.
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::Update()
{
    // The unit's eighth parameter, feedback, keeps its own default.
    const float values[] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    // The array position is used as FMOD's parameter index, so the order of the values must match
    // FMOD's chorus parameters: the delay, fifth in the list, goes out as index 4.
    for (int i = 0; i < 7; ++i)
        SetParameter(i, values[i]);
}
