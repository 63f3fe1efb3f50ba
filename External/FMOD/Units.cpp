// The built-in units and their parameter tables. Each unit's algorithm is its
// contract (the tests hold every unit against a double-precision reference of
// the difference equations written in its comment):
//
//   low-pass and high-pass  one biquad per channel (bilinear transform, Q =
//                           0.70710678 x resonance, so resonance 1 is maximally
//                           flat), state and coefficients in double precision;
//   echo                    per channel d[n] = x[n] + decay d[n - D],
//                           y[n] = dry x[n] + wet d[n - D], D = delay in frames
//                           (rounded); the line is cleared when D changes;
//   distortion              y = (1 + k) x / (1 + k |x|), k = 2L / (1 - L),
//                           L at most 0.9999;
//   chorus                  one delay line per channel read at three taps,
//                           delay D (1 + depth sin(2 pi rate t + phase)) with
//                           phases 0, 90 and 180 degrees, linear interpolation,
//                           the line fed with x + feedback x tap 1;
//                           y = dry x + sum of wet_k tap_k;
//   SFX reverb              see the reverb section below.
#include "External/FMOD/Units.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD
{
namespace
{
const double kPi = 3.14159265358979323846;
}

float MillibelsToGain(float millibels)
{
    if (!(millibels > -10000.0f))
        return 0.0f;
    return float(std::pow(10.0, double(millibels) / 2000.0));
}

BuiltinUnit::BuiltinUnit(const UnitParameter* parameters, int count, int sampleRate, int channels)
    : m_Rate(sampleRate), m_Channels(channels), m_Parameters(parameters), m_Count(count), m_Values(new std::atomic<float>[size_t(count)]),
      m_Snapshot(size_t(count))
{
    for (int i = 0; i < count; ++i)
        m_Values[size_t(i)].store(parameters[i].defaultValue);
}

void BuiltinUnit::Process(const float* in, float* out, unsigned frames, int channels)
{
    // Values are never NaN (SetParameter refuses it), so a changed value is
    // always unequal to the one configured from.
    bool changed = !m_Configured;
    for (int i = 0; i < m_Count; ++i)
    {
        float value = m_Values[size_t(i)].load(std::memory_order_relaxed);
        if (value != m_Snapshot[size_t(i)])
        {
            m_Snapshot[size_t(i)] = value;
            changed = true;
        }
    }
    if (changed)
    {
        Configure(m_Snapshot.data());
        m_Configured = true;
    }
    if (m_ResetPending.exchange(false))
        Clear();
    // Units run at the system's channel count; a caller with another count gets
    // its input back untouched rather than a misread history.
    if (channels != m_Channels)
    {
        std::memcpy(out, in, size_t(frames) * size_t(channels) * sizeof(float));
        return;
    }
    Run(in, out, frames, channels);
}

namespace
{
// ---------------------------------------------------------------------------
// The mixer type: inside a chain it passes its (already summed) input on.

class PassUnit : public BuiltinUnit
{
public:
    PassUnit(int rate, int channels) : BuiltinUnit(nullptr, 0, rate, channels) {}
    const char* Name() const override { return "FMOD Mixer"; }
    FMOD_DSP_TYPE Type() const override { return FMOD_DSP_TYPE_MIXER; }

protected:
    void Configure(const float*) override {}
    void Clear() override {}
    void Run(const float* in, float* out, unsigned frames, int channels) override
    {
        std::memcpy(out, in, size_t(frames) * size_t(channels) * sizeof(float));
    }
};

// ---------------------------------------------------------------------------
// Biquads

const UnitParameter kLowpassParameters[] = {
    {"Cutoff freq", "hz", "Low-pass cutoff frequency in hertz.", 10.0f, 22000.0f, 5000.0f},
    {"Resonance", "", "Resonance: 1 is maximally flat, higher values peak at the cutoff.", 1.0f, 10.0f, 1.0f},
};
const UnitParameter kHighpassParameters[] = {
    {"Cutoff freq", "hz", "High-pass cutoff frequency in hertz.", 10.0f, 22000.0f, 5000.0f},
    {"Resonance", "", "Resonance: 1 is maximally flat, higher values peak at the cutoff.", 1.0f, 10.0f, 1.0f},
};

class BiquadUnit : public BuiltinUnit
{
public:
    BiquadUnit(bool highpass, int rate, int channels)
        : BuiltinUnit(highpass ? kHighpassParameters : kLowpassParameters, 2, rate, channels), m_Highpass(highpass),
          m_State(size_t(channels) * 4, 0.0)
    {
    }
    const char* Name() const override { return m_Highpass ? "FMOD Highpass" : "FMOD Lowpass"; }
    FMOD_DSP_TYPE Type() const override { return m_Highpass ? FMOD_DSP_TYPE_HIGHPASS : FMOD_DSP_TYPE_LOWPASS; }

protected:
    void Configure(const float* values) override
    {
        // Above 0.49 of the rate the bilinear transform folds over: the cutoff
        // stays below it whatever the rate.
        double cutoff = std::min(double(values[0]), 0.49 * m_Rate);
        double q = 0.70710678 * double(values[1]);
        double w = 2.0 * kPi * cutoff / m_Rate;
        double cosw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        if (m_Highpass)
        {
            m_B0 = (1.0 + cosw) / 2.0 / a0;
            m_B1 = -(1.0 + cosw) / a0;
        }
        else
        {
            m_B0 = (1.0 - cosw) / 2.0 / a0;
            m_B1 = (1.0 - cosw) / a0;
        }
        m_B2 = m_B0;
        m_A1 = -2.0 * cosw / a0;
        m_A2 = (1.0 - alpha) / a0;
    }
    void Clear() override { std::fill(m_State.begin(), m_State.end(), 0.0); }
    void Run(const float* in, float* out, unsigned frames, int channels) override
    {
        for (int c = 0; c < channels; ++c)
        {
            double* s = &m_State[size_t(c) * 4];
            double x1 = s[0], x2 = s[1], y1 = s[2], y2 = s[3];
            for (unsigned n = 0; n < frames; ++n)
            {
                double x = in[size_t(n) * channels + c];
                double y = m_B0 * x + m_B1 * x1 + m_B2 * x2 - m_A1 * y1 - m_A2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                out[size_t(n) * channels + c] = float(y);
            }
            s[0] = x1;
            s[1] = x2;
            s[2] = y1;
            s[3] = y2;
        }
    }

private:
    bool m_Highpass;
    double m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    std::vector<double> m_State;
};

// ---------------------------------------------------------------------------
// Echo

const UnitParameter kEchoParameters[] = {
    {"Delay", "ms", "Echo delay in milliseconds.", 10.0f, 5000.0f, 500.0f},
    {"Decay ratio", "", "How much of the echo comes back each time.", 0.0f, 1.0f, 0.5f},
    {"Max channels", "", "Ignored: every channel is echoed.", 0.0f, 16.0f, 0.0f},
    {"Drymix", "", "Level of the original sound.", 0.0f, 1.0f, 1.0f},
    {"Wetmix", "", "Level of the echo.", 0.0f, 1.0f, 1.0f},
};

class EchoUnit : public BuiltinUnit
{
public:
    EchoUnit(int rate, int channels)
        : BuiltinUnit(kEchoParameters, 5, rate, channels), m_Capacity(size_t(std::ceil(5.0 * rate)) + 1), m_Line(m_Capacity * size_t(channels), 0.0f)
    {
    }
    const char* Name() const override { return "FMOD Echo"; }
    FMOD_DSP_TYPE Type() const override { return FMOD_DSP_TYPE_ECHO; }

protected:
    void Configure(const float* values) override
    {
        size_t delay = std::max<size_t>(1, std::min(m_Capacity, size_t(std::lround(double(values[0]) * m_Rate / 1000.0))));
        if (delay != m_Delay)
        {
            m_Delay = delay;
            Clear();
        }
        m_Decay = values[1];
        m_Dry = values[3];
        m_Wet = values[4];
    }
    void Clear() override
    {
        // Only the ring's frames are ever read: the whole five seconds of line
        // took 1.9 MB of stores a unit at every delay change.
        std::fill(m_Line.begin(), m_Line.begin() + std::ptrdiff_t(std::min(m_Delay, m_Capacity) * size_t(m_Channels)), 0.0f);
        m_Position = 0;
    }
    void Run(const float* in, float* out, unsigned frames, int channels) override
    {
        // The line holds d over the last D frames, a ring of D frames.
        for (unsigned n = 0; n < frames; ++n)
        {
            float* slot = &m_Line[m_Position * size_t(channels)];
            for (int c = 0; c < channels; ++c)
            {
                float x = in[size_t(n) * channels + c];
                float delayed = slot[c];
                slot[c] = x + m_Decay * delayed;
                out[size_t(n) * channels + c] = m_Dry * x + m_Wet * delayed;
            }
            if (++m_Position >= m_Delay)
                m_Position = 0;
        }
    }

private:
    size_t m_Capacity;
    std::vector<float> m_Line;
    size_t m_Delay = 0;
    size_t m_Position = 0;
    float m_Decay = 0.5f, m_Dry = 1.0f, m_Wet = 1.0f;
};

// ---------------------------------------------------------------------------
// Distortion

const UnitParameter kDistortionParameters[] = {
    {"Level", "", "Distortion level.", 0.0f, 1.0f, 0.5f},
};

class DistortionUnit : public BuiltinUnit
{
public:
    DistortionUnit(int rate, int channels) : BuiltinUnit(kDistortionParameters, 1, rate, channels) {}
    const char* Name() const override { return "FMOD Distortion"; }
    FMOD_DSP_TYPE Type() const override { return FMOD_DSP_TYPE_DISTORTION; }

protected:
    void Configure(const float* values) override
    {
        float level = std::min(values[0], 0.9999f);
        m_K = 2.0f * level / (1.0f - level);
    }
    void Clear() override {}
    void Run(const float* in, float* out, unsigned frames, int channels) override
    {
        size_t count = size_t(frames) * size_t(channels);
        for (size_t i = 0; i < count; ++i)
            out[i] = (1.0f + m_K) * in[i] / (1.0f + m_K * std::fabs(in[i]));
    }

private:
    float m_K = 2.0f;
};

// ---------------------------------------------------------------------------
// Chorus

const UnitParameter kChorusParameters[] = {
    {"Dry mix", "", "Level of the original sound.", 0.0f, 1.0f, 0.5f},
    {"Wet mix tap 1", "", "Level of the first tap.", 0.0f, 1.0f, 0.5f},
    {"Wet mix tap 2", "", "Level of the second tap.", 0.0f, 1.0f, 0.5f},
    {"Wet mix tap 3", "", "Level of the third tap.", 0.0f, 1.0f, 0.5f},
    {"Delay", "ms", "Delay of the taps in milliseconds.", 0.1f, 100.0f, 40.0f},
    {"Rate", "hz", "Modulation rate in hertz.", 0.0f, 20.0f, 0.8f},
    {"Depth", "", "Modulation depth.", 0.0f, 1.0f, 0.03f},
    {"Feedback", "", "How much of the first tap is fed back into the line.", 0.0f, 1.0f, 0.0f},
};

class ChorusUnit : public BuiltinUnit
{
public:
    ChorusUnit(int rate, int channels)
        : BuiltinUnit(kChorusParameters, 8, rate, channels), m_Capacity(size_t(std::ceil(0.2 * rate)) + 4), m_Line(m_Capacity * size_t(channels), 0.0f)
    {
    }
    const char* Name() const override { return "FMOD Chorus"; }
    FMOD_DSP_TYPE Type() const override { return FMOD_DSP_TYPE_CHORUS; }

protected:
    void Configure(const float* values) override
    {
        m_Dry = values[0];
        for (int k = 0; k < 3; ++k)
            m_Wet[k] = values[1 + k];
        m_DelayFrames = double(values[4]) * m_Rate / 1000.0;
        m_Rate2Pi = 2.0 * kPi * double(values[5]) / m_Rate;
        m_Depth = values[6];
        m_Feedback = values[7];
    }
    void Clear() override
    {
        std::fill(m_Line.begin(), m_Line.end(), 0.0f);
        m_Write = 0;
        m_Time = 0;
    }
    void Run(const float* in, float* out, unsigned frames, int channels) override
    {
        static const double kPhases[3] = {0.0, kPi / 2.0, kPi};
        for (unsigned n = 0; n < frames; ++n, ++m_Time)
        {
            double taps[3][8];
            for (int k = 0; k < 3; ++k)
            {
                double delay = m_DelayFrames * (1.0 + m_Depth * std::sin(m_Rate2Pi * double(m_Time) + kPhases[k]));
                // Read positions behind the write position, within the line.
                double back = std::min(std::max(delay, 0.0), double(m_Capacity - 2));
                double position = double(m_Write) - back;
                if (position < 0)
                    position += double(m_Capacity);
                size_t i0 = size_t(position);
                double t = position - double(i0);
                size_t i1 = i0 + 1 == m_Capacity ? 0 : i0 + 1;
                for (int c = 0; c < channels && c < 8; ++c)
                {
                    double a = m_Line[i0 * size_t(channels) + c], b = m_Line[i1 * size_t(channels) + c];
                    taps[k][c] = a + (b - a) * t;
                }
            }
            for (int c = 0; c < channels; ++c)
            {
                float x = in[size_t(n) * channels + c];
                double tapped[3] = {c < 8 ? taps[0][c] : 0.0, c < 8 ? taps[1][c] : 0.0, c < 8 ? taps[2][c] : 0.0};
                m_Line[m_Write * size_t(channels) + c] = float(x + m_Feedback * tapped[0]);
                out[size_t(n) * channels + c] =
                    float(m_Dry * x + m_Wet[0] * tapped[0] + m_Wet[1] * tapped[1] + m_Wet[2] * tapped[2]);
            }
            if (++m_Write == m_Capacity)
                m_Write = 0;
        }
    }

private:
    size_t m_Capacity;
    std::vector<float> m_Line;
    size_t m_Write = 0;
    uint64_t m_Time = 0;
    double m_DelayFrames = 0, m_Rate2Pi = 0;
    float m_Dry = 0.5f, m_Wet[3] = {0.5f, 0.5f, 0.5f}, m_Depth = 0.03f, m_Feedback = 0.0f;
};

// ---------------------------------------------------------------------------
// SFX reverb
//
// Input: the mean of the input channels, shaped by RoomHF and RoomLF (shelves
// around HFReference and LFReference built from one-pole low-passes), scaled by
// Room, into a pre-delay line.
// Early reflections: six taps, the first at exactly ReflectionsDelay, whose
// gains square-sum to the reflections energy 10^((Room + Reflections) / 1000)
// (Room applied once), alternating in sign between channels.
// Late reverberation: from ReflectionsDelay + ReverbDelay on, four allpasses
// (coefficient 0.6 x Diffusion) into an eight-line feedback delay network with a
// Hadamard matrix (inputs signed per line); line lengths scale with Density (from half to all of their
// base lengths); line i keeps g_i = 10^(-3 L_i / (DecayTime rate)) of what it
// carries per pass, so low frequencies fall 60 dB in DecayTime, and a one-pole
// filter per line makes frequencies at HFReference fall 60 dB in
// DecayTime x DecayHFRatio. Each output channel reads the lines with its own
// signs, scaled so that the tail of a unit impulse carries the energy
// 10^((Room + Reverb) / 1000): levels are energies relative to the input, as
// the early reflections' are.
// Output: the dry input at DryLevel plus early and late parts.

const UnitParameter kReverbParameters[kReverbParameterCount] = {
    {"Dry Level", "mB", "Dry level.", -10000.0f, 0.0f, 0.0f},
    {"Room", "mB", "Room effect level at mid frequencies.", -10000.0f, 0.0f, -10000.0f},
    {"Room HF", "mB", "Relative room effect level at high frequencies.", -10000.0f, 0.0f, 0.0f},
    {"Decay Time", "s", "Reverberation decay time at low frequencies.", 0.1f, 20.0f, 1.0f},
    {"Decay HF Ratio", "", "High-frequency to low-frequency decay time ratio.", 0.1f, 2.0f, 0.5f},
    {"Reflections", "mB", "Early reflections level relative to the room effect.", -10000.0f, 1000.0f, -10000.0f},
    {"Reflections Delay", "s", "Initial reflection delay time.", 0.0f, 0.3f, 0.02f},
    {"Reverb", "mB", "Late reverberation level relative to the room effect.", -10000.0f, 2000.0f, 0.0f},
    {"Reverb Delay", "s", "Late reverberation delay relative to the initial reflection.", 0.0f, 0.1f, 0.04f},
    {"Diffusion", "%", "Echo density in the late reverberation.", 0.0f, 100.0f, 100.0f},
    {"Density", "%", "Modal density in the late reverberation.", 0.0f, 100.0f, 100.0f},
    {"HF Reference", "hz", "Reference high frequency.", 20.0f, 20000.0f, 5000.0f},
    {"Room LF", "mB", "Relative room effect level at low frequencies.", -10000.0f, 0.0f, 0.0f},
    {"LF Reference", "hz", "Reference low frequency.", 20.0f, 10000.0f, 250.0f},
};

const int kLines = 8;
const double kLineMilliseconds[kLines] = {29.71, 37.11, 41.13, 43.67, 53.31, 59.93, 67.73, 73.13};
const double kInputSigns[kLines] = {1, -1, 1, 1, -1, 1, -1, -1};
const int kAllpasses = 4;
// Short allpasses: their own ringing must stay well below the shortest decay.
const double kAllpassMilliseconds[kAllpasses] = {1.73, 2.39, 3.91, 5.13};
const int kEarlyTaps = 6;
// Tap times after the first reflection, in seconds, and their relative gains.
const double kEarlyOffsets[kEarlyTaps] = {0.0, 0.0043, 0.0097, 0.0151, 0.0211, 0.0267};
const double kEarlyGains[kEarlyTaps] = {1.0, 0.85, 0.72, 0.61, 0.52, 0.44};

// The one-pole coefficient b of g (1 - b) / (1 - b z^-1) whose gain at the
// angular frequency w is r times its gain at 0 (r below 1 cuts, above 1 boosts).
double ShelfPole(double r, double w)
{
    if (std::fabs(r - 1.0) < 1e-9)
        return 0.0;
    // r^2 (1 - 2 b cos w + b^2) = (1 - b)^2
    double a = r * r - 1.0, b = 2.0 - 2.0 * r * r * std::cos(w), c = r * r - 1.0;
    double root = std::sqrt(std::max(0.0, b * b - 4.0 * a * c));
    double x1 = (-b + root) / (2.0 * a), x2 = (-b - root) / (2.0 * a);
    double pole = std::fabs(x1) < 1.0 ? x1 : x2;
    return std::min(std::max(pole, -0.999), 0.999);
}

class ReverbUnit : public BuiltinUnit
{
public:
    ReverbUnit(int rate, int channels)
        : BuiltinUnit(kReverbParameters, kReverbParameterCount, rate, channels),
          // Pre-delay up to 0.3 s of reflections delay, 0.1 s of reverb delay and
          // the last early tap.
          m_PreDelay(size_t(std::ceil(0.45 * rate)) + 2, 0.0)
    {
        for (int i = 0; i < kLines; ++i)
            m_Lines[i].assign(size_t(std::ceil(kLineMilliseconds[i] * rate / 1000.0)) + 1, 0.0);
        for (int i = 0; i < kAllpasses; ++i)
            m_Allpass[i].assign(size_t(std::ceil(kAllpassMilliseconds[i] * rate / 1000.0)) + 1, 0.0);
        // Output signs: channel c reads line i with the sign of bit (i + c) of a
        // fixed pattern, so that channels are decorrelated.
        for (int c = 0; c < 8; ++c)
            for (int i = 0; i < kLines; ++i)
                m_Signs[c][i] = ((0xB4u >> ((i + 3 * c) % 8)) & 1u) ? 1.0 : -1.0;
    }
    const char* Name() const override { return "FMOD SFX Reverb"; }
    FMOD_DSP_TYPE Type() const override { return FMOD_DSP_TYPE_SFXREVERB; }

protected:
    void Configure(const float* v) override
    {
        m_Dry = MillibelsToGain(v[kReverbDryLevel]);
        double room = v[kReverbRoom];
        m_RoomHF = MillibelsToGain(v[kReverbRoomHF]);
        m_RoomLF = MillibelsToGain(v[kReverbRoomLF]);
        m_HFPole = std::exp(-2.0 * kPi * double(v[kReverbHFReference]) / m_Rate);
        m_LFPole = std::exp(-2.0 * kPi * double(v[kReverbLFReference]) / m_Rate);
        double early = room > -10000.0 && v[kReverbReflectionsLevel] > -10000.0f ? MillibelsToGain(float(room + v[kReverbReflectionsLevel])) : 0.0;
        double late = room > -10000.0 && v[kReverbReverbLevel] > -10000.0f ? MillibelsToGain(float(room + v[kReverbReverbLevel])) : 0.0;
        double norm = 0.0;
        for (double g : kEarlyGains)
            norm += g * g;
        norm = std::sqrt(norm);
        for (int k = 0; k < kEarlyTaps; ++k)
        {
            m_EarlyGain[k] = early * kEarlyGains[k] / norm;
            m_EarlyDelay[k] = size_t(std::lround((double(v[kReverbReflectionsDelay]) + kEarlyOffsets[k]) * m_Rate));
        }
        m_LateDelay = size_t(std::lround(double(v[kReverbReflectionsDelay] + v[kReverbReverbDelay]) * m_Rate));
        // Density shortens the lines: fewer modes, a sparser tail.
        double scale = 0.5 + 0.5 * double(v[kReverbDensity]) / 100.0;
        double decay = v[kReverbDecayTime];
        double hfDecay = decay * v[kReverbDecayHFRatio];
        double wHF = 2.0 * kPi * std::min(double(v[kReverbHFReference]), 0.49 * m_Rate) / m_Rate;
        double meanLength = 0.0;
        for (int i = 0; i < kLines; ++i)
        {
            size_t length = std::max<size_t>(1, size_t(std::lround(kLineMilliseconds[i] * scale * m_Rate / 1000.0)));
            length = std::min(length, m_Lines[i].size());
            m_LineLength[i] = length;
            meanLength += double(length) / kLines;
            double g = std::pow(10.0, -3.0 * double(length) / (decay * m_Rate));
            double gHF = std::pow(10.0, -3.0 * double(length) / (hfDecay * m_Rate));
            // The loop must lose energy at every frequency.
            double r = std::min(gHF / g, 0.999 / g);
            m_LineGain[i] = g;
            m_LinePole[i] = ShelfPole(r, wHF);
        }
        m_Diffusion = 0.6 * double(v[kReverbDiffusion]) / 100.0;
        // Levels are energies relative to the input's: the tail of a unit impulse
        // carries late^2 in all, whatever the decay time, so a longer decay is
        // not a louder one. A unit of energy injected into the network passes the
        // line outputs once per round, losing g^2 each time: 1 / (1 - g^2) in
        // all, g taken at the mean line length.
        double meanGain = std::pow(10.0, -3.0 * meanLength / (decay * m_Rate));
        m_LateGain = late * std::sqrt(1.0 - meanGain * meanGain);
        if (m_LateGain == 0.0 && early == 0.0)
            m_Silent = true;
        else
            m_Silent = false;
    }
    void Clear() override
    {
        std::fill(m_PreDelay.begin(), m_PreDelay.end(), 0.0);
        for (auto& line : m_Lines)
            std::fill(line.begin(), line.end(), 0.0);
        for (auto& line : m_Allpass)
            std::fill(line.begin(), line.end(), 0.0);
        std::fill(std::begin(m_LineFilter), std::end(m_LineFilter), 0.0);
        std::fill(std::begin(m_LinePos), std::end(m_LinePos), size_t(0));
        std::fill(std::begin(m_AllpassPos), std::end(m_AllpassPos), size_t(0));
        m_HFState = m_LFState = 0.0;
        m_PrePos = 0;
    }
    void Run(const float* in, float* out, unsigned frames, int channels) override
    {
        const size_t pre = m_PreDelay.size();
        for (unsigned n = 0; n < frames; ++n)
        {
            double x = 0.0;
            for (int c = 0; c < channels; ++c)
                x += in[size_t(n) * channels + c];
            x /= channels;
            // Shelves: the part above HFReference scaled by RoomHF, the part
            // below LFReference by RoomLF.
            m_HFState = (1.0 - m_HFPole) * x + m_HFPole * m_HFState;
            double shaped = m_HFState + m_RoomHF * (x - m_HFState);
            m_LFState = (1.0 - m_LFPole) * shaped + m_LFPole * m_LFState;
            shaped = (shaped - m_LFState) + m_RoomLF * m_LFState;
            m_PreDelay[m_PrePos] = shaped;

            double early[2] = {0.0, 0.0};
            for (int k = 0; k < kEarlyTaps; ++k)
            {
                size_t back = std::min(m_EarlyDelay[k], pre - 1);
                double tap = m_PreDelay[(m_PrePos + pre - back) % pre] * m_EarlyGain[k];
                early[0] += tap;
                early[1] += (k & 1) ? -tap : tap;
            }
            double diffused = m_PreDelay[(m_PrePos + pre - std::min(m_LateDelay, pre - 1)) % pre];
            for (int a = 0; a < kAllpasses; ++a)
            {
                std::vector<double>& line = m_Allpass[a];
                size_t length = line.size() - 1;
                double delayed = line[m_AllpassPos[a]];
                double fed = diffused + m_Diffusion * delayed;
                line[m_AllpassPos[a]] = fed;
                diffused = delayed - m_Diffusion * fed;
                if (++m_AllpassPos[a] >= length)
                    m_AllpassPos[a] = 0;
            }

            double outputs[kLines];
            double mixed[kLines];
            for (int i = 0; i < kLines; ++i)
            {
                double z = m_Lines[i][m_LinePos[i]];
                // g (1 - b) / (1 - b z^-1): gain g at low, g r at HFReference.
                m_LineFilter[i] = m_LineGain[i] * (1.0 - m_LinePole[i]) * z + m_LinePole[i] * m_LineFilter[i];
                outputs[i] = z;
                mixed[i] = m_LineFilter[i];
            }
            // The feedback matrix: the 8-point Hadamard transform over its norm,
            // orthogonal and dense, so that every line feeds every other.
            for (int span = 1; span < kLines; span <<= 1)
                for (int i = 0; i < kLines; i += span << 1)
                    for (int j = i; j < i + span; ++j)
                    {
                        double a = mixed[j], b = mixed[j + span];
                        mixed[j] = a + b;
                        mixed[j + span] = a - b;
                    }
            const double norm = 1.0 / std::sqrt(double(kLines));
            for (int i = 0; i < kLines; ++i)
            {
                // Signs on the input so that it excites every mode of the network,
                // not only the one the outputs' signs would cancel.
                m_Lines[i][m_LinePos[i]] = mixed[i] * norm + kInputSigns[i] * diffused * norm;
                if (++m_LinePos[i] >= m_LineLength[i])
                    m_LinePos[i] = 0;
            }
            for (int c = 0; c < channels; ++c)
            {
                double late = 0.0;
                for (int i = 0; i < kLines; ++i)
                    late += m_Signs[c & 7][i] * outputs[i];
                float dry = in[size_t(n) * channels + c] * m_Dry;
                out[size_t(n) * channels + c] = m_Silent ? dry : float(dry + early[c & 1] + m_LateGain * late);
            }
            if (++m_PrePos >= pre)
                m_PrePos = 0;
        }
    }

private:
    std::vector<double> m_PreDelay;
    size_t m_PrePos = 0;
    std::vector<double> m_Lines[kLines];
    size_t m_LineLength[kLines] = {};
    size_t m_LinePos[kLines] = {};
    double m_LineGain[kLines] = {};
    double m_LinePole[kLines] = {};
    double m_LineFilter[kLines] = {};
    std::vector<double> m_Allpass[kAllpasses];
    size_t m_AllpassPos[kAllpasses] = {};
    double m_Signs[8][kLines];
    double m_EarlyGain[kEarlyTaps] = {};
    size_t m_EarlyDelay[kEarlyTaps] = {};
    size_t m_LateDelay = 0;
    double m_LateGain = 0, m_Diffusion = 0, m_Dry = 1, m_RoomHF = 1, m_RoomLF = 1, m_HFPole = 0, m_LFPole = 0;
    double m_HFState = 0, m_LFState = 0;
    bool m_Silent = true;
};
}

std::unique_ptr<BuiltinUnit> CreateBuiltinUnit(FMOD_DSP_TYPE type, int sampleRate, int channels)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_MIXER: return std::unique_ptr<BuiltinUnit>(new PassUnit(sampleRate, channels));
    case FMOD_DSP_TYPE_LOWPASS: return std::unique_ptr<BuiltinUnit>(new BiquadUnit(false, sampleRate, channels));
    case FMOD_DSP_TYPE_HIGHPASS: return std::unique_ptr<BuiltinUnit>(new BiquadUnit(true, sampleRate, channels));
    case FMOD_DSP_TYPE_ECHO: return std::unique_ptr<BuiltinUnit>(new EchoUnit(sampleRate, channels));
    case FMOD_DSP_TYPE_DISTORTION: return std::unique_ptr<BuiltinUnit>(new DistortionUnit(sampleRate, channels));
    case FMOD_DSP_TYPE_CHORUS: return std::unique_ptr<BuiltinUnit>(new ChorusUnit(sampleRate, channels));
    case FMOD_DSP_TYPE_SFXREVERB: return std::unique_ptr<BuiltinUnit>(new ReverbUnit(sampleRate, channels));
    default: return nullptr;
    }
}
}
