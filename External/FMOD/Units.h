// The layer's built-in units (low-pass, high-pass, echo, distortion, chorus and
// the SFX reverb), free of the mixer so that each can be checked against a
// reference of its difference equations on its own.
//
// Parameters are atomic words: the main thread writes them (clamped to their
// range) at any time, and a unit reads them once at the start of every block on
// the mixer thread, recomputing what depends on them only when one changed. Every
// buffer a unit needs is allocated when it is made, for the largest setting its
// ranges allow at the system's rate and channel count, so processing never
// allocates.
#pragma once

#include "External/FMOD/fmod.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace FMOD
{
// A parameter's description: the range setParameter clamps to, the value a new
// unit starts with, and the texts getParameterInfo answers.
struct UnitParameter
{
    const char* name;
    const char* label;
    const char* description;
    float minimum;
    float maximum;
    float defaultValue;
};

class BuiltinUnit
{
public:
    BuiltinUnit(const UnitParameter* parameters, int count, int sampleRate, int channels);
    virtual ~BuiltinUnit() {}

    // Processes frames of interleaved samples (in and out may not alias).
    void Process(const float* in, float* out, unsigned frames, int channels);

    int ParameterCount() const { return m_Count; }
    const UnitParameter& Parameter(int index) const { return m_Parameters[index]; }
    // Clamps into the range; false for an index out of range or NaN. Inline:
    // the system's parameter call is its only caller, and a mixer update makes
    // hundreds of them.
    bool SetParameter(int index, float value)
    {
        if (index < 0 || index >= m_Count || std::isnan(value))
            return false;
        const UnitParameter& parameter = m_Parameters[index];
        // A plain store: the mixer thread compares every value with the ones it
        // configured from, so no shared counter has to be bumped by a locked
        // read-modify-write for each value.
        m_Values[size_t(index)].store(ClampIntoRange(value, parameter.minimum, parameter.maximum), std::memory_order_relaxed);
        return true;
    }
    // std::min(std::max(value, low), high) for a value that is not NaN, bit for
    // bit (a -0 at a +0 bound stays -0), without the two branches the values of
    // an update mispredict.
    static float ClampIntoRange(float value, float low, float high)
    {
#if defined(__SSE2__)
        // maxss a, b is a > b ? a : b, and minss a, b is a < b ? a : b.
        __m128 raised = _mm_max_ss(_mm_set_ss(low), _mm_set_ss(value));
        return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(high), raised));
#else
        return std::min(std::max(value, low), high);
#endif
    }
    float GetParameter(int index) const { return m_Values[index].load(std::memory_order_relaxed); }
    virtual const char* Name() const = 0;
    virtual FMOD_DSP_TYPE Type() const = 0;
    // Clears the unit's history (delay lines, filter state).
    void Reset() { m_ResetPending.store(true); }

protected:
    // Called on the mixer thread when a parameter changed since the last block.
    virtual void Configure(const float* values) = 0;
    virtual void Clear() = 0;
    virtual void Run(const float* in, float* out, unsigned frames, int channels) = 0;

    int m_Rate;
    int m_Channels;

private:
    const UnitParameter* m_Parameters;
    int m_Count;
    std::unique_ptr<std::atomic<float>[]> m_Values;
    bool m_Configured = false;            // mixer thread only
    std::atomic<bool> m_ResetPending{false};
    std::vector<float> m_Snapshot;
};

// A unit of one of the built-in types, or null for a type the layer does not
// make. channels is the system's output channel count (units always process it).
std::unique_ptr<BuiltinUnit> CreateBuiltinUnit(FMOD_DSP_TYPE type, int sampleRate, int channels);

// The SFX reverb's parameters, in index order (the system reverb sets them from
// a blend of reverb properties).
enum
{
    kReverbDryLevel = 0, kReverbRoom, kReverbRoomHF, kReverbDecayTime, kReverbDecayHFRatio, kReverbReflectionsLevel,
    kReverbReflectionsDelay, kReverbReverbLevel, kReverbReverbDelay, kReverbDiffusion, kReverbDensity, kReverbHFReference,
    kReverbRoomLF, kReverbLFReference, kReverbParameterCount
};

// Millibels as an amplitude: 10^(mB / 2000); -10000 mB and less are silence.
float MillibelsToGain(float millibels);
}
