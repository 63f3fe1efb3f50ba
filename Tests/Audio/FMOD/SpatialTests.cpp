// 3D voices against the documented pan laws, attenuation and doppler in double
// precision; the system reverb's blend of 3D reverbs and its routing walk; units
// played as channels; the wave and spectrum taps; locked sample data.
#include <gtest/gtest.h>

#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cmath>
#include <cstring>

using namespace layertest;

namespace
{
FMOD::Sound* MonoSound(FMOD::System* system, const std::vector<float>& frames, int rate, FMOD_MODE extra)
{
    return layertest::RawFloatSound(system, frames, 1, rate, FMOD_LOOP_OFF | extra);
}

FMOD_VECTOR V(float x, float y, float z)
{
    return FMOD_VECTOR{x, y, z};
}

struct SpatialCase
{
    const char* name;
    FMOD_VECTOR source;
    float panLevel;
    float spread;
    float pan;
    // The expected left and right gains (attenuation included).
    double left, right;
};

// Listener at the origin facing +z with +y up: +x is to the right. Without a
// rolloff callback the attenuation is min / distance (min 1).
TEST(Spatial, VoicesPanAndFadeByDirectionDistanceSpreadAndPanLevel)
{
    const double c45 = std::cos(M_PI / 4);
    auto stereo = [](double p) { return std::make_pair(std::cos((p + 1) * M_PI / 4), std::sin((p + 1) * M_PI / 4)); };
    const SpatialCase cases[] = {
        {"ahead, at the listener's distance 1", V(0, 0, 1), 1.0f, 0.0f, 0.0f, c45, c45},
        {"right, 2 away", V(2, 0, 0), 1.0f, 0.0f, 0.0f, 0.0, 0.5},
        {"left, 4 away", V(-4, 0, 0), 1.0f, 0.0f, 0.0f, 0.25, 0.0},
        {"behind on the right", V(1, 0, -1), 1.0f, 0.0f, 0.0f, stereo(std::sin(M_PI * 0.75)).first / std::sqrt(2.0),
         stereo(std::sin(M_PI * 0.75)).second / std::sqrt(2.0)},
        {"right with spread 180 plays centred", V(1, 0, 0), 1.0f, 180.0f, 0.0f, c45, c45},
        {"right with spread 360 mirrors", V(1, 0, 0), 1.0f, 360.0f, 0.0f, 1.0, 0.0},
        {"right with spread 90", V(1, 0, 0), 1.0f, 90.0f, 0.0f, stereo(std::cos(M_PI / 4)).first, stereo(std::cos(M_PI / 4)).second},
        {"2D: direction and distance do not count", V(10, 0, 0), 0.0f, 0.0f, -0.5f, stereo(-0.5).first, stereo(-0.5).second},
        {"half 3D, 4 away on the right, panned left", V(4, 0, 0), 0.5f, 0.0f, -1.0f, 0.5 * 1.0 * (1 + (0.25 - 1) * 0.5),
         (0.5 * 0.0 + 0.5 * 1.0) * (1 + (0.25 - 1) * 0.5)},
    };
    std::vector<float> tone(4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 48000));
    for (const SpatialCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSystem test;
        FMOD_VECTOR zero = V(0, 0, 0), forward = V(0, 0, 1), up = V(0, 1, 0);
        test.system->set3DListenerAttributes(0, &zero, &zero, &forward, &up);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, MonoSound(test.system, tone, 48000, FMOD_3D), true, &channel), FMOD_OK);
        channel->set3DAttributes(&c.source, &zero);
        channel->set3DPanLevel(c.panLevel);
        channel->set3DSpread(c.spread);
        channel->setPan(c.pan);
        channel->setPaused(false);
        test.system->update();
        std::vector<float> out = test.Mix(2048);
        double worst = 0;
        for (size_t n = 0; n < 2048; ++n)
        {
            worst = std::max(worst, std::fabs(out[n * 2] - tone[n] * c.left));
            worst = std::max(worst, std::fabs(out[n * 2 + 1] - tone[n] * c.right));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

// A 1 kHz tone from a source moving away at a tenth of the speed of sound, then
// a listener moving towards it, and velocities of a teleport (clamped to 0.9 of
// the speed of sound): counted zero crossings give the shifted frequency.
TEST(Spatial, DopplerShiftsByTheVelocitiesAlongTheLineOfSight)
{
    const int rate = 48000;
    std::vector<float> tone(size_t(rate) * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2 * M_PI * 1000.0 * (double(i) + 0.5) / rate));
    struct Case
    {
        const char* name;
        FMOD_VECTOR sourceVelocity, listenerVelocity;
        float level;
        double ratio;
    } cases[] = {
        {"source leaving at 34", V(0, 0, 34), V(0, 0, 0), 1.0f, 340.0 / 374.0},
        {"listener closing at 34", V(0, 0, 0), V(0, 0, 34), 1.0f, 374.0 / 340.0},
        {"doppler level 0", V(0, 0, 34), V(0, 0, 0), 0.0f, 1.0},
        {"a teleport leaving", V(0, 0, 1e7f), V(0, 0, 0), 1.0f, 1.0 / 1.9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSystem test(rate);
        FMOD_VECTOR zero = V(0, 0, 0), forward = V(0, 0, 1), up = V(0, 1, 0), source = V(0, 0, 1);
        test.system->set3DListenerAttributes(0, &zero, &c.listenerVelocity, &forward, &up);
        FMOD::Channel* channel = nullptr;
        test.system->playSound(FMOD_CHANNEL_FREE, MonoSound(test.system, tone, rate, FMOD_3D), true, &channel);
        channel->set3DDopplerLevel(c.level);
        channel->set3DAttributes(&source, &c.sourceVelocity);
        channel->setPaused(false);
        test.system->update();
        std::vector<float> out = test.Mix(unsigned(rate / 2));
        int crossings = 0;
        for (size_t n = 2; n + 1 < out.size() / 2; ++n)
            crossings += (out[n * 2] < 0) != (out[(n + 1) * 2] < 0);
        // Half a second holds ratio x 1000 cycles, two crossings each.
        EXPECT_NEAR(crossings / 2.0 / 500.0, c.ratio, 0.004);
    }
}

// The system reverb plays the blend of the active 3D reverbs: weight 1 within a
// reverb's minimum distance, falling linearly to 0 at its maximum; levels fade
// in millibels towards -10000 for the share no reverb covers.
TEST(SystemReverb, BlendsTheActiveReverbsByTheListenersPosition)
{
    TestSystem test;
    FMOD_REVERB_PROPERTIES hall{};
    hall.Room = -1000;
    hall.Reverb = 200;
    hall.DecayTime = 2.0f;
    hall.Reflections = -2000;
    FMOD_REVERB_PROPERTIES cave = hall;
    cave.Room = -200;
    cave.DecayTime = 4.0f;
    FMOD::Reverb *a = nullptr, *b = nullptr;
    ASSERT_EQ(test.system->createReverb(&a), FMOD_OK);
    ASSERT_EQ(test.system->createReverb(&b), FMOD_OK);
    FMOD_VECTOR at = V(0, 0, 0), far = V(100, 0, 0);
    a->set3DAttributes(&at, 10, 20);
    b->set3DAttributes(&far, 10, 20);
    a->setProperties(&hall);
    b->setProperties(&cave);
    struct Case
    {
        const char* name;
        bool activeA, activeB;
        float x;
        int room;
        float decay;
    } cases[] = {
        {"inside the first", true, true, 5, -1000, 2.0f},
        {"halfway out of the first", true, true, 15, -5500, 2.0f},
        {"between both", true, true, 50, -10000, 1.0f},
        {"inside the second", true, true, 95, -200, 4.0f},
        {"inside an inactive one", false, true, 5, -10000, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        a->setActive(c.activeA);
        b->setActive(c.activeB);
        FMOD_VECTOR listener = V(c.x, 0, 0), zero = V(0, 0, 0), forward = V(0, 0, 1), up = V(0, 1, 0);
        test.system->set3DListenerAttributes(0, &listener, &zero, &forward, &up);
        test.system->update();
        FMOD_REVERB_PROPERTIES blend{};
        test.system->getReverbBlendForTest(&blend);
        EXPECT_EQ(blend.Room, c.room);
        EXPECT_FLOAT_EQ(blend.DecayTime, c.decay);
    }
    a->release();
    b->release();
}

// The walk the audio manager makes to put the system reverb below the master
// unit: the head's output is "Soundcard", which also takes "SFX Reverb"; the
// target is the input below the head's first input (the master group's sum).
// Moved there, the reverb's output passes through the master group's units.
TEST(SystemReverb, TheRoutingWalkMovesItBelowTheMasterUnits)
{
    TestSystem test;
    FMOD::ChannelGroup* master = nullptr;
    test.system->getMasterChannelGroup(&master);
    struct Halve
    {
        static FMOD_RESULT F_CALLBACK Read(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int channels, int)
        {
            for (size_t i = 0; i < size_t(length) * size_t(channels); ++i)
                out[i] = in[i] * 0.5f;
            return FMOD_OK;
        }
    };
    FMOD_DSP_DESCRIPTION description{};
    std::strcpy(description.name, "Halve");
    description.read = Halve::Read;
    FMOD::DSP* halve = nullptr;
    test.system->createDSP(&description, &halve);
    master->addDSP(halve, nullptr);

    FMOD::DSP *head = nullptr, *parent = nullptr, *top = nullptr, *target = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), FMOD_OK);
    ASSERT_EQ(head->getInput(0, &top, nullptr), FMOD_OK);
    EXPECT_EQ(top, halve);
    ASSERT_EQ(top->getInput(0, &target, nullptr), FMOD_OK);
    char name[32];
    parent->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Soundcard");
    int inputs = 0;
    parent->getNumInputs(&inputs);
    ASSERT_EQ(inputs, 2);
    FMOD::DSP* reverb = nullptr;
    parent->getInput(1, &reverb, nullptr);
    reverb->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "SFX Reverb");

    // An impulse with a full send; everything after its frame is the reverb's.
    FMOD::Reverb* zone = nullptr;
    test.system->createReverb(&zone);
    FMOD_REVERB_PROPERTIES properties{};
    properties.Room = 0;
    properties.DecayTime = 0.3f;
    properties.DecayHFRatio = 1.0f;
    properties.Reflections = -10000;
    properties.ReflectionsDelay = 0.01f;
    properties.ReverbDelay = 0.01f;
    properties.Diffusion = properties.Density = 100.0f;
    properties.HFReference = 5000.0f;
    properties.LFReference = 250.0f;
    FMOD_VECTOR at = V(0, 0, 0);
    zone->set3DAttributes(&at, 10, 20);
    zone->setProperties(&properties);
    zone->setActive(true);
    auto wetEnergy = [&]() {
        std::vector<float> impulse(1, 1.0f);
        FMOD::Channel* channel = nullptr;
        test.system->playSound(FMOD_CHANNEL_FREE, MonoSound(test.system, impulse, 48000, FMOD_2D), true, &channel);
        FMOD_REVERB_CHANNELPROPERTIES send{0, 0, 0, nullptr};
        channel->setReverbProperties(&send);
        channel->setPaused(false);
        test.system->update();
        std::vector<float> out = test.Mix(48000);
        double energy = 0;
        for (size_t i = 20; i < out.size(); ++i)
            energy += double(out[i]) * out[i];
        return energy;
    };
    double atTheOutput = wetEnergy();
    EXPECT_GT(atTheOutput, 1e-3);
    ASSERT_EQ(reverb->disconnectAll(false, true), FMOD_OK);
    ASSERT_EQ(target->addInput(reverb, nullptr), FMOD_OK);
    parent->getNumInputs(&inputs);
    EXPECT_EQ(inputs, 1);
    FMOD::DSP* into = nullptr;
    reverb->getOutput(0, &into, nullptr);
    EXPECT_EQ(into, target);
    double belowTheMasterUnit = wetEnergy();
    EXPECT_NEAR(belowTheMasterUnit / atTheOutput, 0.25, 1e-3);
    // Only the system reverb's connection moves.
    EXPECT_EQ(target->addInput(halve, nullptr), FMOD_ERR_DSP_CONNECTION);
    zone->release();
}

// A unit played as a channel generates from silence at the output's rate; the
// channel ends with the unit's release.
TEST(UnitChannels, AUnitPlaysAsAGeneratorUntilItIsReleased)
{
    TestSystem test;
    struct Constant
    {
        static FMOD_RESULT F_CALLBACK Read(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int channels, int)
        {
            for (size_t i = 0; i < size_t(length) * size_t(channels); ++i)
                out[i] = in[i] + 0.25f;
            return FMOD_OK;
        }
    };
    FMOD_DSP_DESCRIPTION description{};
    description.read = Constant::Read;
    FMOD::DSP* unit = nullptr;
    test.system->createDSP(&description, &unit);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playDSP(FMOD_CHANNEL_FREE, unit, true, &channel), FMOD_OK);
    channel->setPaused(false);
    std::vector<float> out = test.Mix(3000);
    for (float v : out)
        ASSERT_EQ(v, 0.25f);
    unit->release();
    test.system->update();
    int playing = -1;
    test.system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

TEST(Taps, WaveDataAndSpectrumReadTheGroupsOutput)
{
    const int rate = 48000;
    TestSystem test(rate);
    FMOD::ChannelGroup* master = nullptr;
    test.system->getMasterChannelGroup(&master);
    std::vector<float> scratch(1024);
    // Before anything has played the history is silence.
    ASSERT_EQ(master->getWaveData(scratch.data(), 1024, 0), FMOD_OK);
    for (float v : scratch)
        ASSERT_EQ(v, 0.0f);
    // A sine at bin 32 of a 2048-point transform (1024 values).
    const double frequency = 32.0 * rate / 2048.0;
    std::vector<float> tone(8192);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(2 * M_PI * frequency * double(i) / rate));
    FMOD::Channel* channel = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, MonoSound(test.system, tone, rate, FMOD_2D), true, &channel);
    channel->setPan(-1.0f);  // the whole tone on the left
    channel->setPaused(false);
    std::vector<float> out = test.Mix(4096);
    ASSERT_EQ(master->getWaveData(scratch.data(), 1024, 0), FMOD_OK);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(scratch[i], out[(4096 - 1024 + i) * 2]);
    std::vector<float> spectrum(1024);
    ASSERT_EQ(master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_RECT), FMOD_OK);
    EXPECT_NEAR(spectrum[32], 1.0, 1e-3);
    EXPECT_LT(spectrum[100], 1e-3);
    EXPECT_EQ(master->getSpectrum(spectrum.data(), 1000, 0, FMOD_DSP_FFT_WINDOW_RECT), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(master->getSpectrum(spectrum.data(), 1024, 2, FMOD_DSP_FFT_WINDOW_RECT), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(master->getWaveData(scratch.data(), 20000, 0), FMOD_ERR_INVALID_PARAM);
}

// Sample data locked in the format the sound reports, written back on unlock;
// a range past the end continues from the start; an offset at the end is refused.
TEST(LockedSamples, ASixteenBitSampleLocksAsItsIntegersAndWrapsPastTheEnd)
{
    TemporaryFolder folder("sound-lock");
    std::string path = folder.Path("pcm16.wav");
    std::vector<float> frames(100);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(int(i) * 100 - 5000) / 32768.0f;
    ASSERT_TRUE(WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, frames));
    TestSystem test;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(path.c_str(), FMOD_CREATESAMPLE | FMOD_2D, nullptr, &sound), FMOD_OK);
    void *first = nullptr, *second = nullptr;
    unsigned firstBytes = 0, secondBytes = 0;
    ASSERT_EQ(sound->lock(196, 8, &first, &second, &firstBytes, &secondBytes), FMOD_OK);
    ASSERT_EQ(firstBytes, 4u);
    ASSERT_EQ(secondBytes, 4u);
    int16_t head[2], tail[2];
    std::memcpy(tail, first, 4);
    std::memcpy(head, second, 4);
    EXPECT_EQ(tail[0], 98 * 100 - 5000);
    EXPECT_EQ(head[1], 1 * 100 - 5000);
    const int16_t written[4] = {16384, -32768, 7, -7};
    std::memcpy(first, written, 4);
    std::memcpy(second, written + 2, 4);
    ASSERT_EQ(sound->unlock(first, second, firstBytes, secondBytes), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
    channel->setPan(-1.0f);
    channel->setPaused(false);
    std::vector<float> out = test.Mix(100);
    const double left = std::cos(0.0);
    EXPECT_FLOAT_EQ(out[0], float(7 / 32768.0 * left));
    EXPECT_FLOAT_EQ(out[2], float(-7 / 32768.0 * left));
    EXPECT_FLOAT_EQ(out[98 * 2], float(0.5 * left));
    EXPECT_FLOAT_EQ(out[99 * 2], float(-1.0 * left));
    EXPECT_EQ(sound->lock(200, 2, &first, &second, &firstBytes, &secondBytes), FMOD_ERR_INVALID_PARAM);
    FMOD::Sound* stream = nullptr;
    test.system->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_2D, nullptr, &stream);
    EXPECT_EQ(stream->lock(0, 2, &first, &second, &firstBytes, &secondBytes), FMOD_ERR_UNSUPPORTED);
}
}
