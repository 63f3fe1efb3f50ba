// The mixer's own units on their own: the fader's gain ramp, meters, silence
// detection and time constants, the ducking compressor against a reference of
// its equations in double precision, and send and receive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/mixer/AudioMixerDSP.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

using namespace audio::mixer;

namespace
{
VezodAudioEffectState UnitState(void* data, float* sideChain = nullptr, uint32_t rate = 48000)
{
    VezodAudioEffectState state{};
    state.effectData = data;
    state.sideChainBuffer = sideChain;
    state.sampleRate = rate;
    return state;
}

std::vector<float> Ramp(size_t samples)
{
    std::vector<float> in(samples);
    for (size_t i = 0; i < samples; ++i)
        in[i] = std::sin(0.01f * float(i)) * 0.8f;
    return in;
}

TEST(MixerFader, RampsOverOneBlockAndCopiesNearUnity)
{
    ChannelGroupData data{};
    data.flags = kChannelGroupApplyGain;
    data.targetGain = 0.5f;
    VezodAudioEffectState state = UnitState(&data);
    const unsigned frames = 64;
    std::vector<float> in = Ramp(frames * 2), out(frames * 2);
    AudioMixerFaderProcessCallback(&state, in.data(), out.data(), frames, 2, 2);
    // The first frame takes the old gain (0), each later one a step more.
    for (unsigned f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(out[f * 2 + c], in[f * 2 + c] * 0.5f * float(f) / float(frames), 1e-6f);
    EXPECT_NEAR(data.currentGain, 0.5f, 1e-6f);

    // Within 0.001 of 1 the samples are copied, however far the ramp was.
    data.targetGain = 1.0005f;
    AudioMixerFaderProcessCallback(&state, in.data(), out.data(), frames, 2, 2);
    EXPECT_EQ(out, in);
    EXPECT_NEAR(data.currentGain, 0.5f, 1e-6f);
}

TEST(MixerFader, TimeConstantsMetersAndSilence)
{
    ChannelGroupData data{};
    data.SetTimeConstants(48000.0f);
    // Through the fast approximations: a mean square covers about 99 % of a step
    // in 0.3 s, a peak falls to about 10 % in 1.7 s, a held value by about
    // 10^-0.5 in a second.
    EXPECT_NEAR(std::pow(1.0 - double(data.meanSquareCoefficient), 0.3 * 48000.0), 0.01, 0.004);
    EXPECT_NEAR(std::pow(double(data.peakRelease), 1.7 * 48000.0), 0.1, 0.02);
    EXPECT_NEAR(std::pow(double(data.holdDecay), 48000.0), std::pow(10.0, -0.5), 0.03);
    EXPECT_EQ(data.holdSamples, 96000);

    data.flags = kChannelGroupMeasureLevels | kChannelGroupDetectSilence;
    data.suspendCountdown = 1000;
    VezodAudioEffectState state = UnitState(&data);
    // One second of a full-scale square wave on channel 0, silence on channel 1.
    std::vector<float> in(48000 * 2, 0.0f), out(in.size());
    for (size_t f = 0; f < 48000; ++f)
        in[f * 2] = (f / 24) % 2 ? 1.0f : -1.0f;
    for (size_t at = 0; at < 48000; at += 1000)
        AudioMixerFaderProcessCallback(&state, in.data() + at * 2, out.data() + at * 2, 1000, 2, 2);
    EXPECT_NEAR(data.GetMeasuredVULevel(0), 1.0f, 1e-3f);
    EXPECT_NEAR(data.GetMeasuredPeakLevel(0), 1.0f, 1e-3f);
    EXPECT_LT(data.GetMeasuredVULevel(1), 1e-4f);
    EXPECT_NEAR(data.GetMeasuredVULevel(8), 1.0f, 1e-3f);
    EXPECT_NEAR(data.silenceLevel, 1.0f, 1e-3f);
    EXPECT_EQ(data.suspendCountdown, 0);

    // The silence level covers 99 % of a step in 0.3 s: after 1.2 s of silence
    // it is under -80 dB (a power of 1e-8), after 0.9 s not yet.
    std::vector<float> quiet(2000, 0.0f), sink(2000);
    for (int block = 0; block < 43; ++block)
        AudioMixerFaderProcessCallback(&state, quiet.data(), sink.data(), 1000, 2, 2);
    EXPECT_GT(data.silenceLevel, 1e-8f);
    for (int block = 0; block < 21; ++block)
        AudioMixerFaderProcessCallback(&state, quiet.data(), sink.data(), 1000, 2, 2);
    EXPECT_LT(data.silenceLevel, 1e-8f);
}

// The ducking unit's equations in double precision.
struct DuckingReference
{
    double level = 0.0, gain = 0.0;
    void Run(const float* in, const float* side, float* out, size_t n, int channels, double sr, const DuckingData& p)
    {
        auto coefficient = [](double samples) { return samples > 0 ? 1.0 - std::pow(double(0.009999990463256836f), 1.0 / samples) : 1.0; };
        double attack = coefficient(p.attackTime * sr * channels), release = coefficient(p.releaseTime * sr * channels);
        double thresholdFactor = std::pow(10.0, -0.1 * p.threshold), kneeLow = std::pow(10.0, -0.1 * p.knee), kneeHigh = 1.0 / kneeLow;
        double makeUp = std::pow(10.0, 0.05 * p.makeUpGain), kneeWidth = p.knee > 0 ? p.knee : 1.0;
        double exponent = (1.0 / p.ratio - 1.0) * 0.5, kneeScale = 0.025 * exponent / kneeWidth;
        for (size_t k = 0; k < n; ++k)
        {
            double d = in[k] + (side[k] - in[k]) * double(p.sidechainMix);
            double power = d * d + double(1e-11f);
            level += (power - level) * (power > level ? attack : release) + 1e-16;
            double r = level * thresholdFactor;
            if (r < kneeLow)
                gain = makeUp;
            else if (r < kneeHigh)
            {
                double e = 10.0 * std::log10(r) + p.knee;
                gain = std::pow(10.0, kneeScale * e * e) * makeUp;
            }
            else
                gain = std::pow(r, exponent) * makeUp;
            out[k] = float(in[k] * gain);
        }
    }
};

TEST(MixerDucking, FollowsItsReferenceAcrossKneeSettingsAndMixes)
{
    struct Case
    {
        const char* name;
        float threshold, ratio, attack, release, makeUp, knee, mix;
    };
    const Case cases[] = {
        {"defaults", -10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f},
        {"attack 0, hard knee", -20.0f, 4.0f, 0.0f, 0.05f, 3.0f, 0.0f, 1.0f},
        {"detects its own input", -30.0f, 10.0f, 0.01f, 0.01f, 0.0f, 20.0f, 0.0f},
        {"half and half", -12.0f, 0.5f, 0.02f, 0.2f, -6.0f, 6.0f, 0.5f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        VezodAudioEffectState state = UnitState(nullptr);
        ASSERT_EQ(AudioMixerDuckingCreateCallback(&state), 0);
        const float values[7] = {test.threshold, test.ratio, test.attack, test.release, test.makeUp, test.knee, test.mix};
        for (int i = 0; i < 7; ++i)
            AudioMixerDuckingSetParameterCallback(&state, i, values[i]);
        AudioMixerDuckingSetParameterCallback(&state, 7, 99.0f);   // ignored
        const DuckingData& parameters = *static_cast<DuckingData*>(state.effectData);
        DuckingReference reference;
        const unsigned frames = 512;
        std::vector<float> in = Ramp(frames * 2), side(frames * 2), out(frames * 2), expected(frames * 2);
        for (int block = 0; block < 8; ++block)
        {
            for (size_t k = 0; k < side.size(); ++k)
                side[k] = 0.9f * std::sin(0.003f * float(k + block * side.size()));
            state.sideChainBuffer = side.data();
            AudioMixerDuckingProcessCallback(&state, in.data(), out.data(), frames, 2, 2);
            reference.Run(in.data(), side.data(), expected.data(), in.size(), 2, 48000.0, parameters);
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_NEAR(out[k], expected[k], 2e-5f) << "block " << block << " sample " << k;
        }
        float buffer[2] = {};
        AudioMixerDuckingGetFloatBufferCallback(&state, "", buffer, 2);
        EXPECT_NEAR(buffer[0], 10.0 * std::log10(reference.level), 1e-2);
        EXPECT_NEAR(buffer[1], 20.0 * std::log10(reference.gain), 1e-2);
        AudioMixerDuckingDestroyCallback(&state);
        EXPECT_EQ(state.effectData, nullptr);
    }
}

TEST(MixerDucking, SoftKneeJoinsBothSides)
{
    // At r = kneeLow the knee gives the make-up gain, at r = kneeHigh the
    // compression curve's value: the gain is continuous across both joins.
    const float knee = 10.0f, ratio = 4.0f, makeUp = 2.0f;
    const double kneeLow = std::pow(10.0, -0.1 * knee), kneeHigh = 1.0 / kneeLow;
    const double exponent = (1.0 / ratio - 1.0) * 0.5, kneeScale = 0.025 * exponent / knee;
    auto kneeGain = [&](double r) {
        double e = 10.0 * std::log10(r) + knee;
        return std::pow(10.0, kneeScale * e * e) * makeUp;
    };
    EXPECT_NEAR(kneeGain(kneeLow), makeUp, 1e-9);
    EXPECT_NEAR(kneeGain(kneeHigh), std::pow(kneeHigh, exponent) * makeUp, 1e-9);
}

TEST(MixerSendReceive, SendAddsItsRampedLevelAndReceiveConsumesTheSum)
{
    const unsigned frames = 32;
    std::vector<float> side(frames * 2, 0.0f), in = Ramp(frames * 2), out(frames * 2);
    EffectMemory first{}, second{};
    first.level = first.currentLevel = 0.5f;          // a steady level
    second.level = 1.0f;                              // ramps from 0 to 1
    VezodAudioEffectState a = UnitState(&first, side.data()), b = UnitState(&second, side.data());
    AudioMixerSendProcessCallback(&a, in.data(), out.data(), frames, 2, 2);
    EXPECT_EQ(out, in);
    AudioMixerSendProcessCallback(&b, in.data(), out.data(), frames, 2, 2);
    for (size_t k = 0; k < side.size(); ++k)
        EXPECT_NEAR(side[k], in[k] * 0.5f + in[k] * float(k) / float(side.size()), 1e-6f);
    EXPECT_NEAR(second.currentLevel, 1.0f, 1e-6f);

    std::vector<float> dry(frames * 2, 0.25f), received(frames * 2);
    VezodAudioEffectState receive = UnitState(nullptr, side.data());
    AudioMixerReceiveProcessCallback(&receive, dry.data(), received.data(), frames, 2, 2);
    for (size_t k = 0; k < side.size(); ++k)
        EXPECT_FLOAT_EQ(received[k], 0.25f + side[k]);
    // Without a send feeding it the buffer is zero and the input passes.
    std::fill(side.begin(), side.end(), 0.0f);
    AudioMixerReceiveProcessCallback(&receive, dry.data(), received.data(), frames, 2, 2);
    EXPECT_EQ(received, dry);
}

TEST(MixerDecibels, GainsAndTheSuspendThreshold)
{
    EXPECT_EQ(DecibelsToGain(-80.0f), 0.0f);
    EXPECT_EQ(DecibelsToGain(-100.0f), 0.0f);
    EXPECT_EQ(DecibelsToGain(0.0f), 1.0f);
    EXPECT_NEAR(DecibelsToGain(-6.0f), std::pow(10.0, -6.0 / 20.0), 2e-3);
    // The suspend threshold as a power ratio: -80 dB is about 1e-8, 0 dB exactly 1.
    EXPECT_NEAR(FastExp2(-80.0f * 0.1f * kLog2Of10) / 1e-8, 1.0, 0.01);
    EXPECT_EQ(FastExp2(0.0f), 1.0f);
    EXPECT_NEAR(FastLog2(10.0f), kLog2Of10, 1e-5f);
}
}
