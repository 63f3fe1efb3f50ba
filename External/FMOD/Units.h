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
        if (!Accepts(index, value, m_Count))
            return false;
        StoreClamped(m_Parameters, m_Values.get(), index, value);
        return true;
    }
    // Sets count parameters, indices[i] to values[i], each as SetParameter
    // does (a refused one keeps its value, the rest are still set); returns how
    // many were refused, and when one was and results is given, FMOD_OK or
    // FMOD_ERR_INVALID_PARAM for each. The unit's tables are read once for the
    // whole list, which is what a caller setting many values at once saves.
    int SetParameters(const int* indices, const float* values, int count, FMOD_RESULT* results)
    {
        const UnitParameter* const parameters = m_Parameters;
        std::atomic<float>* const stored = m_Values.get();
        const int parameterCount = m_Count;
        int refused = 0;
        for (int i = 0; i < count; ++i)
        {
            const int index = indices[i];
            const float value = values[i];
            if (__builtin_expect(!Accepts(index, value, parameterCount), 0))
            {
                ++refused;
                continue;
            }
            StoreClamped(parameters, stored, index, value);
        }
        // A refusal depends on the index and the value alone, so the rare list
        // with one is told apart again here rather than written for every value.
        if (refused && results)
            for (int i = 0; i < count; ++i)
                results[i] = Accepts(indices[i], values[i], parameterCount) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
        return refused;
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
    // An index in range and a value that is not NaN.
    static bool Accepts(int index, float value, int parameterCount)
    {
        return unsigned(index) < unsigned(parameterCount) && !std::isnan(value);
    }
    // Clamped into the parameter's range, a plain store: the mixer thread
    // compares every value with the ones it configured from, so no shared
    // counter has to be bumped by a locked read-modify-write for each value.
    static void StoreClamped(const UnitParameter* parameters, std::atomic<float>* stored, int index, float value)
    {
        const UnitParameter& parameter = parameters[index];
        stored[size_t(index)].store(ClampIntoRange(value, parameter.minimum, parameter.maximum), std::memory_order_relaxed);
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
