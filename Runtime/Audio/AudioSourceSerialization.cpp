// The audio source's stored form (version 4, with the conversions of versions
// 1 and 2), its defaults, its validation and the curve setters.
#include "Runtime/Audio/AudioSource.h"

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

namespace
{
// The version-1 conversion adds a key per doubling of the distance up to the
// maximum distance: a finite maximum gives at most about 130 keys; the cap keeps
// the loop bounded whatever the data says.
const int kMaxOpenALRolloffKeys = 256;

bool Finite(float value)
{
    return std::isfinite(value);
}

// Limits the value of a curve that has exactly one key, which makes it a constant. Curves with
// several keys are left alone, so a drawn curve may leave the range. A NaN constant becomes low.
void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    if (curve.GetKeyCount() != 1)
        return;
    curve.GetKeys()[0].value = ClampAudioValue(curve.GetKey(0).value, low, high);
    // The key was written in place through GetKeys, so the curve has to drop what it cached.
    curve.InvalidateCache();
}

}

// Turns a curve, whether empty or full, into one flat key at time 0. The resize leaves a new key
// uninitialised, so the key and both slopes are written before the cache is dropped.
void ReplaceOrAddSingleCurveValue(float value, AnimationCurve& curve)
{
    AnimationCurve::KeyframeContainer& keys = curve.GetKeys();
    keys.resize_uninitialized(1);
    keys[0] = KeyframeFloat(0.0f, value);
    keys[0].inSlope = 0.0f;
    keys[0].outSlope = 0.0f;
    curve.InvalidateCache();
}

template<class TransferFunction>
void AudioSource::TransferVersion1(TransferFunction& transfer)
{
    // These three settings have no member: they live only until CreateOpenALRolloff turns them
    // into curve keys.
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_AudioParameters.volume, "m_Volume");
    transfer.Transfer(m_AudioParameters.pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_AudioParameters.loop, "Loop");
    // The volume has to be read by now, since the keys are computed from it. No maximum distance
    // is read for version 1, so the curve ends at the one the object already holds.
    CreateOpenALRolloff(rolloffFactor, minVolume, maxVolume);
    // The curve was made in distance units; custom rolloff is read over
    // distance / MaxDistance, as version 2 data is rescaled for.
    float maxDistance = m_AudioParameters.maxDistance;
    // The maximum is taken after the call above, which may have replaced a bad one by 500. With
    // 500, the key at 0.1 moves to 0.0002 and the last key to 1.
    if (maxDistance > 0.0f && Finite(maxDistance))
        ScaleCurveTime(m_AudioParameters.rolloffCustomCurve, 1.0f / maxDistance);
    m_AudioParameters.rolloffMode = kRolloffCustom;
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    AudioBehaviour::Transfer(transfer);
    transfer.SetVersion(4);
    // The flag is set only when reading; CheckConsistency uses it to turn sources with an old 2D
    // clip into 2D ones.
    if (transfer.IsReading() && !transfer.IsCurrentVersion())
        m_LoadedFromOldVersion = true;
    if (transfer.IsOldVersion(1))
    {
        TransferVersion1(transfer);
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", static_cast<TransferMetaFlags>(2048));
    // The padding after the bool belongs to the stored layout, as does the order of the fields.
    transfer.Align();
    transfer.Transfer(m_AudioParameters.volume, "m_Volume");
    transfer.Transfer(m_AudioParameters.pitch, "m_Pitch");
    transfer.Transfer(m_AudioParameters.loop, "Loop");
    transfer.Transfer(m_AudioParameters.mute, "Mute");
    transfer.Transfer(m_AudioParameters.spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_AudioParameters.priority, "Priority");
    transfer.Transfer(m_AudioParameters.dopplerLevel, "DopplerLevel");
    transfer.Transfer(m_AudioParameters.minDistance, "MinDistance");
    transfer.Transfer(m_AudioParameters.maxDistance, "MaxDistance");
    transfer.Transfer(m_AudioParameters.pan, "Pan2D");
    transfer.Transfer(m_AudioParameters.rolloffMode, "rolloffMode");
    transfer.Transfer(m_AudioParameters.bypassEffects, "BypassEffects");
    transfer.Transfer(m_AudioParameters.bypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_AudioParameters.bypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_AudioParameters.rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_AudioParameters.panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_AudioParameters.spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_AudioParameters.reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    // Version 2 keys sit at absolute distances. The maximum distance has been read above: with
    // 200, a key at 50 moves to 0.25. Version 3 data is not rescaled.
    if (transfer.IsOldVersion(2))
    {
        float maxDistance = m_AudioParameters.maxDistance;
        if (maxDistance > 0.0f && Finite(maxDistance))
        {
            ScaleCurveTime(m_AudioParameters.rolloffCustomCurve, 1.0f / maxDistance);
            ScaleCurveTime(m_AudioParameters.panLevelCustomCurve, 1.0f / maxDistance);
            ScaleCurveTime(m_AudioParameters.spreadCustomCurve, 1.0f / maxDistance);
        }
    }
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    // The level falls with the inverse of the distance, counted from 1: with volume 1 and factor
    // 1, distance 2 gives g = 2 and level 0.5. Distance 0 gives g = 0, where the plain volume
    // stands in for the division. The minimum is applied last, so it wins over a smaller maximum.
    const float volume = m_AudioParameters.volume;
    auto level = [&](float x) {
        float g = (x - 1.0f) * rolloffFactor + 1.0f;
        float value = g > 0.0f ? volume / g : volume;
        return std::max(minVolume, std::min(maxVolume, value));
    };
    float maxDistance = m_AudioParameters.maxDistance;
    // The negated comparison turns away negative distances as well. The replacement is also stored
    // in the member, because TransferVersion1 divides by it afterwards.
    if (!Finite(maxDistance) || !(maxDistance >= 0.0f))
    {
        WarningString("AudioSource: the stored maximum distance is not a finite number; the default 500 is used.");
        maxDistance = m_AudioParameters.maxDistance = 500.0f;
    }
    AnimationCurve& curve = m_AudioParameters.rolloffCustomCurve;
    curve.GetKeys().clear();
    curve.InvalidateCache();
    curve.AddKey(KeyframeFloat(0.0f, level(0.0f)));
    int keys = 1;
    // For a maximum of 500 this adds 13 keys, from 0.1 to 409.6; the next, 819.2, is past the end.
    for (float h = 0.1f; h < maxDistance && keys < kMaxOpenALRolloffKeys; h *= 2.0f, ++keys)
    {
        KeyframeFloat key(h, level(h));
        // Each side gets its own slope, measured over a tenth of the distance, so that a corner
        // made by the volume limits stays a corner. With volume and factor 1 and no limit reached,
        // the key at 1.6 gets about -0.434 on the left and -0.355 on the right.
        key.inSlope = (level(h) - level(h - h / 10.0f)) / (h / 10.0f);
        key.outSlope = (level(h + h / 10.0f) - level(h)) / (h / 10.0f);
        curve.AddKey(key);
    }
    // The closing key sits at the maximum distance itself, so it lands at 1 once the times are
    // scaled.
    curve.AddKey(KeyframeFloat(maxDistance, level(maxDistance)));
}

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    AudioParameters& p = m_AudioParameters;
    p.pitch = 1.0f;
    p.volume = 1.0f;
    p.priority = 128;
    p.loop = false;
    p.pan = 0.0f;
    p.dopplerLevel = 1.0f;
    p.minDistance = 1.0f;
    p.maxDistance = 500.0f;
    p.rolloffMode = kRolloffLogarithmic;
    p.mute = p.spatialize = p.bypassEffects = p.bypassListenerEffects = p.bypassReverbZones = false;
    p.ignoreListenerPause = false;
    m_PlayOnAwake = true;
    // The curves are only emptied here; RepairCurves, reached through CheckConsistency at the end,
    // gives them their default keys.
    for (AnimationCurve* curve : {&p.rolloffCustomCurve, &p.panLevelCustomCurve, &p.spreadCustomCurve, &p.reverbZoneMixCustomCurve})
    {
        curve->GetKeys().clear();
        curve->InvalidateCache();
    }
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    AudioParameters& p = m_AudioParameters;
    // NaN passes every comparison: each value that is not a number takes the
    // field's default rather than a bound.
    if (std::isnan(p.volume))
        p.volume = 1.0f;
    if (std::isnan(p.pitch))
        p.pitch = 1.0f;
    if (std::isnan(p.dopplerLevel))
        p.dopplerLevel = 1.0f;
    if (std::isnan(p.pan))
        p.pan = 0.0f;
    // Infinity is replaced too, since the distances have no upper bound that would catch it below.
    if (!Finite(p.minDistance) || !Finite(p.maxDistance))
    {
        WarningString("AudioSource: a stored minimum or maximum distance is not a finite number; the defaults 1 and 500 are used.");
        if (!Finite(p.minDistance))
            p.minDistance = 1.0f;
        if (!Finite(p.maxDistance))
            p.maxDistance = 500.0f;
    }
    // NaN must be gone by now: ClampAudioValue would send it to the low end, a pitch of -3 instead
    // of 1. Infinite values do arrive here and land on a bound.
    p.volume = ClampAudioValue(p.volume, 0.0f, 1.0f);
    p.priority = ClampAudioValue(p.priority, 0, 256);
    p.pitch = ClampAudioValue(p.pitch, -3.0f, 3.0f);
    p.dopplerLevel = ClampAudioValue(p.dopplerLevel, 0.0f, 5.0f);
    p.minDistance = std::max(p.minDistance, 0.0f);
    // Uses the minimum already clamped on the line above: -5 and 0 become 0 and 0.000001. The
    // maximum is therefore positive and can be divided by.
    p.maxDistance = std::max(p.maxDistance, p.minDistance + 0.000001f);
    // Runs before the 2D conversion, which writes to first keys and so needs the curves filled.
    RepairCurves();
    // Only a constant blend is converted; a blend curve with several keys stays as drawn.
    if (m_LoadedFromOldVersion && p.panLevelCustomCurve.GetKeyCount() == 1)
    {
        // A source whose old clip was 2D becomes 2D.
        AudioClip* clip = m_audioClip;
        // With no clip there is nothing to tell 2D from 3D, and the blend stays as stored.
        if (clip && !clip->m_Legacy3D)
        {
            p.panLevelCustomCurve.GetKeys()[0].value = 0.0f;
            p.panLevelCustomCurve.InvalidateCache();
            if (p.reverbZoneMixCustomCurve.GetKeyCount() > 0)
            {
                p.reverbZoneMixCustomCurve.GetKeys()[0].value = 0.0f;
                p.reverbZoneMixCustomCurve.InvalidateCache();
            }
        }
    }
}

// Leaves each of the four curves with at least one key, and each constant within its range.
void AudioSource::RepairCurves()
{
    AudioParameters& p = m_AudioParameters;
    if (p.rolloffCustomCurve.GetKeyCount() == 0)
    {
        // The default falls from 1 at the source to 0 at the maximum distance, flat at both ends.
        p.rolloffCustomCurve.AddKey(KeyframeFloat(0.0f, 1.0f));
        p.rolloffCustomCurve.AddKey(KeyframeFloat(1.0f, 0.0f));
        for (KeyframeFloat& key : p.rolloffCustomCurve.GetKeys())
            key.inSlope = key.outSlope = 0.0f;
        p.rolloffCustomCurve.InvalidateCache();
    }
    ClampSingleKey(p.rolloffCustomCurve, 0.0f, 1.0f);
    const struct
    {
        AnimationCurve* curve;
        // The constant given to a curve without keys, and the upper bound for a constant. The
        // reverb zone mix differs in both: it starts at 1 and may reach 1.1.
        float empty, high;
    } curves[] = {{&p.panLevelCustomCurve, 0.0f, 1.0f}, {&p.spreadCustomCurve, 0.0f, 1.0f}, {&p.reverbZoneMixCustomCurve, 1.0f, 1.1f}};
    for (const auto& c : curves)
    {
        if (c.curve->GetKeyCount() == 0)
            ReplaceOrAddSingleCurveValue(c.empty, *c.curve);
        ClampSingleKey(*c.curve, 0.0f, c.high);
    }
}

// Shared by the curve setters. A curve equal to the stored one changes nothing and forces no
// evaluation. The comparison is with the normalised curve, so handing in the same curve with its
// last key at 10 is stored again.
void AudioSource::ReplaceCurve(AnimationCurve& stored, const AnimationCurve& given, bool rolloff)
{
    if (SameAudioCurve(stored, given))
        return;
    // The copy is what gets rescaled; the caller's curve keeps its times.
    stored = given;
    NormalizeAudioCurveTime(stored);
    // Comes after the normalising, so that the evaluation sees the final key times.
    if (rolloff)
        ForceRolloffCurveEvaluation();
}

// Constants are not clamped by the setters; that happens in CheckConsistency.
void AudioSource::SetCustomRolloffCurve(const AnimationCurve& curve)
{
    ReplaceCurve(m_AudioParameters.rolloffCustomCurve, curve, true);
}

// The spatial blend is what the parameters call the pan level.
void AudioSource::SetCustomSpatialBlendCurve(const AnimationCurve& curve)
{
    ReplaceCurve(m_AudioParameters.panLevelCustomCurve, curve, false);
}

void AudioSource::SetCustomReverbZoneMixCurve(const AnimationCurve& curve)
{
    ReplaceCurve(m_AudioParameters.reverbZoneMixCustomCurve, curve, false);
}

void AudioSource::SetCustomSpreadCurve(const AnimationCurve& curve)
{
    ReplaceCurve(m_AudioParameters.spreadCustomCurve, curve, false);
}

// The result is a new curve that nothing here keeps, so the caller owns it. Editing it does not
// change the source until it is passed to the setter.
AnimationCurve* AudioSource::GetCustomRolloffCurveCopy() const
{
    return CopyAudioCurve(m_AudioParameters.rolloffCustomCurve);
}

AnimationCurve* AudioSource::GetCustomSpatialBlendCurveCopy() const
{
    return CopyAudioCurve(m_AudioParameters.panLevelCustomCurve);
}

AnimationCurve* AudioSource::GetCustomReverbZoneMixCurveCopy() const
{
    return CopyAudioCurve(m_AudioParameters.reverbZoneMixCustomCurve);
}

AnimationCurve* AudioSource::GetCustomSpreadCurveCopy() const
{
    return CopyAudioCurve(m_AudioParameters.spreadCustomCurve);
}
