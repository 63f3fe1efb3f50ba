// The built-in filter components: AudioFilter owns one built-in unit of the
// sound layer, made on demand, bypassed while the component is disabled and
// released with it; each concrete filter holds its stored settings, clamps
// them and copies them into the unit's parameters. A filter never connects its
// unit: the source or listener of its game object puts the units of all its
// filters into its own chain, in component order. Main thread only.
#pragma once

#include "External/FMOD/fmod.hpp"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Objects/Behaviour.h"

class AudioFilter : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioFilter() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The unit, made first when missing (bypassed while the component is
    // disabled); null with audio disabled, for type 65536 or when it cannot be made.
    FMOD::DSP* GetDSP();
    // The unit if it exists, without making it.
    FMOD::DSP* GetDSPIfCreated() const { return m_DSP; }
    void Init() { GetDSP(); }
    // Releases the unit; GetDSP makes a new one on the next request.
    void Cleanup();

protected:
    void SetParameter(int index, float value);

    int m_DSPType;
    FMOD::DSP* m_DSP;
};

class AudioLowPassFilter : public AudioFilter
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioLowPassFilter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    // The cut-off the source computes from the level curve; the unit only.
    void SetCutoffFrequencyInternal(float hertz);
    // The constant cut-off of the curve's first key (a new value makes the
    // curve a constant); neither touches the unit.
    float GetCutoffFrequency() const;
    void SetCutoffFrequency(float hertz);
    const AnimationCurve& GetCustomLowpassLevelCurve() const { return m_LowpassLevelCustomCurve; }
    AnimationCurve* GetCustomLowpassLevelCurveCopy() const;
    void SetCustomLowpassLevelCurve(const AnimationCurve& curve);
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    void SetLowpassResonanceQ(float q) { m_LowpassResonanceQ = q; }
    bool NeedsToNormalizeCurve() const { return m_NeedToNormalizeCurve; }

private:
    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ;
    bool m_NeedToNormalizeCurve;
};

class AudioHighPassFilter : public AudioFilter
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioHighPassFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioHighPassFilter() override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    float m_CutoffFrequency;
    float m_HighpassResonanceQ;
};

class AudioEchoFilter : public AudioFilter
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioEchoFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioEchoFilter() override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    uint32_t m_Delay;  // milliseconds; ranges are checked as a signed 32-bit value
    float m_DecayRatio;
    float m_DryMix;
    float m_WetMix;
};

class AudioDistortionFilter : public AudioFilter
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioDistortionFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioDistortionFilter() override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    float m_DistortionLevel;
};

class AudioChorusFilter : public AudioFilter
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioChorusFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioChorusFilter() override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    float m_DryMix;
    float m_WetMix1;
    float m_WetMix2;
    float m_WetMix3;
    float m_Delay;
    float m_Rate;
    float m_Depth;
};

// The low-pass level curve's mapping: level 0 is 22000 Hz, 1 is 10 Hz.
float LowpassLevelToCutoff(float level);
float LowpassCutoffToLevel(float hertz);
