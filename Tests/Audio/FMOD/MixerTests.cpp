// The mixer against a reference mixer in double precision, and its clock, delays,
// end callbacks, voice limits, streams, units and background opens.
#include <gtest/gtest.h>

#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace layertest;

namespace
{
// A 2D sound over raw float frames held in memory.
FMOD::Sound* RawSound(FMOD::System* system, const std::vector<float>& frames, int channels, int rate)
{
    // Looping is off, so a voice falls silent after its last frame, and the tests that compare
    // trailing silence depend on that.
    return layertest::RawFloatSound(system, frames, channels, rate, FMOD_2D | FMOD_LOOP_OFF);
}

// One voice of a scene. kScenes fills it by position, so a change in the field order has to be
// made there too.
struct Voice
{
    int channels;
    int rate;
    float volume;
    float pan;
    bool inChildGroup;   // a group of volume 0.5 below a group of volume 0.8
    unsigned startDelay; // frames after the clock at play
    // Length in frames, not samples: the source vector holds frames * channels values,
    // interleaved.
    size_t frames;
};

// A test case: voices that play together, and the name that ends up in the test's own name.
struct Scene
{
    const char* name;
    std::vector<Voice> voices;
};

// The documented mix in double precision: linear interpolation at the channel's
// rate, equal-power pan for mono, balance for stereo, group volumes multiplied in.
std::vector<double> ReferenceMix(const Scene& scene, const std::vector<std::vector<float>>& sources, int outputRate, size_t outFrames)
{
    // Interleaved stereo, starting from silence, so that each voice can simply be added on top.
    std::vector<double> out(outFrames * 2, 0.0);
    for (size_t v = 0; v < scene.voices.size(); ++v)
    {
        const Voice& voice = scene.voices[v];
        const std::vector<float>& s = sources[v];
        // Source frames consumed per output frame: 44100 into 48000 gives 0.91875, and 120000 into
        // 48000 gives 2.5.
        double ratio = double(voice.rate) / outputRate;
        // Nested group volumes multiply, so a voice in the inner group is scaled by 0.4.
        double group = voice.inChildGroup ? 0.5 * 0.8 : 1.0;
        double left, right;
        if (voice.channels == 1)
        {
            // Pan -1..1 maps to an angle of 0..pi/2, which keeps left² + right² at 1. Pan -0.4
            // gives 0.6 * pi/4 = 0.471 rad, so left is about 0.891 and right about 0.454; the
            // centre gives 0.707 on both sides.
            double angle = (double(voice.pan) + 1.0) * M_PI / 4;
            left = std::cos(angle);
            right = std::sin(angle);
        }
        else
        {
            // Balance turns down the side opposite the pan and leaves the other at full level: 0.6
            // gives left 0.4 and right 1.0. Nothing crosses from one side to the other.
            left = voice.pan > 0 ? 1.0 - voice.pan : 1.0;
            right = voice.pan < 0 ? 1.0 + voice.pan : 1.0;
        }
        // Reads past the end count as silence, so the last source frame interpolates towards 0
        // instead of reading outside the vector.
        auto at = [&](size_t frame, int c) { return frame < voice.frames ? double(s[frame * voice.channels + c]) : 0.0; };
        for (size_t n = voice.startDelay; n < outFrames; ++n)
        {
            // The position is computed afresh from n rather than accumulated, so rounding errors
            // do not build up over the run.
            double p = double(n - voice.startDelay) * ratio;
            size_t i = size_t(p);
            // The position grows with n, so once the source has run out no later output frame can
            // need it.
            if (i >= voice.frames)
                break;
            double t = p - double(i);
            for (int c = 0; c < 2; ++c)
            {
                // A mono source feeds both outputs from its one channel; a stereo source keeps
                // left and right apart.
                int sc = voice.channels == 1 ? 0 : c;
                double value = at(i, sc) + (at(i + 1, sc) - at(i, sc)) * t;
                out[n * 2 + c] += value * voice.volume * group * (c == 0 ? left : right);
            }
        }
    }
    return out;
}

// The lengths cover voices that run out within the 7000 mixed frames (6000 frames at 44100 last
// about 6531) and one that does not (1500 frames at 8000 would last 9000). The delays 333, 1500
// and 2047 are not multiples of 512, and source rates lie both above and below the output rate.
const Scene kScenes[] = {
    {"StereoUnitGain", {{2, 48000, 1.0f, 0.0f, false, 0, 3000}}},
    {"MonoPannedLeftOfCentre", {{1, 48000, 0.7f, -0.4f, false, 0, 3000}}},
    {"StereoBalanceRight", {{2, 48000, 1.0f, 0.6f, false, 0, 3000}}},
    {"Resampled44100", {{2, 44100, 1.0f, 0.0f, false, 0, 6000}}},
    {"ResampledUpAndDown", {{1, 120000, 0.5f, 0.3f, false, 0, 9000}, {1, 8000, 0.9f, -1.0f, true, 0, 1500}}},
    {"GroupsAndStartDelays", {{2, 48000, 0.8f, 0.0f, true, 1500, 2000}, {1, 22050, 1.0f, 1.0f, false, 333, 2000}, {2, 32000, 0.25f, -0.2f, true, 2047, 2500}, {1, 48000, 1.0f, 0.0f, false, 0, 4000}}},
};

class ReferenceMixTest : public testing::TestWithParam<Scene>
{
};

// Builds the scene in the real mixer, renders it in one go and compares each sample with
// ReferenceMix run on the same source frames.
TEST_P(ReferenceMixTest, OutputMatchesTheReferenceMixer)
{
    const Scene& scene = GetParam();
    const int rate = 48000;
    const size_t outFrames = 7000;
    TestSystem test(rate, 64, 128, FMOD_SPEAKERMODE_STEREO, 512);
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr, *master = nullptr;
    test.system->getMasterChannelGroup(&master);
    test.system->createChannelGroup("outer", &outer);
    test.system->createChannelGroup("inner", &inner);
    // The inner group hangs below the outer one, which hangs below the master, so a voice put in
    // the inner group passes through 0.5 and then 0.8. ReferenceMix has the same two factors
    // written in and must change along with them.
    master->addGroup(outer);
    outer->addGroup(inner);
    outer->setVolume(0.8f);
    inner->setVolume(0.5f);
    std::vector<std::vector<float>> sources;
    for (size_t v = 0; v < scene.voices.size(); ++v)
    {
        const Voice& voice = scene.voices[v];
        // The signals are kept by voice index because ReferenceMix reads them again after the mix.
        sources.push_back(MakeSignal(voice.frames, voice.channels, voice.rate, uint32_t(v + 3)));
        FMOD::Sound* sound = RawSound(test.system, sources.back(), voice.channels, voice.rate);
        ASSERT_NE(sound, nullptr);
        FMOD::Channel* channel = nullptr;
        // Started paused so that volume, pan, group and delay are all in place before the first
        // frame is mixed.
        ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setVolume(voice.volume);
        channel->setPan(voice.pan);
        if (voice.inChildGroup)
            channel->setChannelGroup(inner);
        // The delay is an absolute clock value, passed as a high and a low word. Nothing is mixed
        // inside this loop, so the clock reads the same for each voice and the delays share one
        // origin.
        if (voice.startDelay)
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, unsigned(test.Clock() + voice.startDelay));
        channel->setPaused(false);
    }
    std::vector<float> out = test.Mix(unsigned(outFrames));
    std::vector<double> expected = ReferenceMix(scene, sources, rate, outFrames);
    // The largest error and its index are kept, so a failure reports a single place rather than
    // thousands of samples.
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i] - expected[i]) > worst)
        {
            worst = std::fabs(out[i] - expected[i]);
            worstAt = i;
        }
    // The mix comes out in float and the reference in double, so they are compared within a
    // tolerance. The index is interleaved: half of it is the frame, the remainder the channel.
    EXPECT_LT(worst, 1e-5) << "at frame " << worstAt / 2 << " channel " << worstAt % 2;
}

// The scene name becomes part of the test name, so names have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceMixTest, testing::ValuesIn(kScenes), [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

// Collects channel callbacks for the tests to inspect. The callback is a plain function pointer
// that cannot capture, hence the static list; it outlives a test, so each user clears it before
// the part it measures.
struct EndRecord
{
    static std::vector<std::pair<FMOD::Channel*, int>> calls;
    static FMOD_RESULT F_CALLBACK Callback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
    {
        calls.emplace_back(channel, int(type));
        return FMOD_OK;
    }
};
std::vector<std::pair<FMOD::Channel*, int>> EndRecord::calls;

// Returns a frame index, not a sample index: a first non-zero sample at 5 in stereo gives frame 2.
// Wholly silent output gives the frame count, which callers use as their test for silence.
size_t FirstNonZero(const std::vector<float>& out, int channels)
{
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f)
            return i / size_t(channels);
    return out.size() / size_t(channels);
}

// Plays one constant sound once per case, with a delay of the given type, and finds the first and
// last sounding frame of the 2000 mixed. The sound is 10000 frames long, so it cannot run out by
// itself and blur the result.
TEST(MixerClock, CountsMixedFramesAndStartsEndsAndPausesAtTheExactSample)
{
    TestSystem test(48000, 64, 128, FMOD_SPEAKERMODE_MONO, 256);
    std::vector<float> ones(10000, 0.5f);
    FMOD::Sound* sound = RawSound(test.system, ones, 1, 48000);
    // Moves the clock off zero first, so that a start time already in the past can be expressed.
    test.Mix(1000);
    EXPECT_EQ(test.Clock(), 1000u);
    EndRecord::calls.clear();

    // The times are written as if each case began with the clock at 1000. The last sounding frame
    // is the one before an end or pause: an end at 301 leaves frames 0 to 300.
    struct { FMOD_DELAYTYPE type; unsigned at; size_t firstSound, lastSound; bool ends; } cases[] = {
        {FMOD_DELAYTYPE_DSPCLOCK_START, 1000 + 37, 37, 1999, false},
        {FMOD_DELAYTYPE_DSPCLOCK_START, 1000 + 700, 700, 1999, false},
        {FMOD_DELAYTYPE_DSPCLOCK_START, 5, 0, 1999, false},  // already past: at once
        {FMOD_DELAYTYPE_DSPCLOCK_END, 1000 + 301, 0, 300, true},
        {FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 1000 + 555, 0, 554, false},
    };
    for (const auto& c : cases)
    {
        uint64_t base = test.Clock();
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setCallback(EndRecord::Callback);
        // Shifts the case's time to the current clock. In the second case the clock stands at
        // 3000, so 1700 becomes 3700, which is 700 frames into this mix; in the third, at 5000,
        // the time 5 becomes 4005, already 995 frames past.
        channel->setDelay(c.type, 0, unsigned(base - 1000 + c.at));
        channel->setPaused(false);
        std::vector<float> out = test.Mix(2000);
        EXPECT_EQ(FirstNonZero(out, 1), c.firstSound) << c.type << " " << c.at;
        // Stays 0 if nothing sounds, which none of the expected values allow.
        size_t last = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != 0.0f)
                last = i;
        EXPECT_EQ(last, c.lastSound) << c.type << " " << c.at;
        // An ended channel is reported by the next update, not inside the mix.
        EXPECT_TRUE(EndRecord::calls.empty());
        test.system->update();
        EXPECT_EQ(EndRecord::calls.size(), c.ends ? 1u : 0u);
        // A channel that is still playing or paused is stopped so that it cannot sound in the next
        // case. The stop itself issues an end callback, which is why the list is cleared after it.
        if (!c.ends)
            channel->stop();
        EndRecord::calls.clear();
    }
    // The 1000 frames of the lead-in plus five cases of 2000: delays and pauses do not hold the
    // clock back.
    EXPECT_EQ(test.Clock(), 1000u + 5 * 2000u);
}

// An explicit stop differs from an end reached while mixing, which waits for the next update: here
// the callback has to have run by the time stop returns.
TEST(MixerChannels, StopIssuesTheEndCallbackBeforeItReturns)
{
    TestSystem test;
    std::vector<float> frames(4000, 0.25f);
    FMOD::Sound* sound = RawSound(test.system, frames, 1, 48000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    channel->setCallback(EndRecord::Callback);
    EndRecord::calls.clear();
    test.Mix(100);
    ASSERT_EQ(channel->stop(), FMOD_OK);
    ASSERT_EQ(EndRecord::calls.size(), 1u);
    EXPECT_EQ(EndRecord::calls[0].first, channel);
    EXPECT_EQ(EndRecord::calls[0].second, FMOD_CHANNEL_CALLBACKTYPE_END);
    // An update must not report the same end a second time.
    test.system->update();
    EXPECT_EQ(EndRecord::calls.size(), 1u);
    std::vector<float> out = test.Mix(100);
    // A result equal to the 100 mixed frames means that all of them are silent.
    EXPECT_EQ(FirstNonZero(out, 2), 100u);
}

// Four voices compete for two mixed places in a system with room for eight channels. Each level is
// twice the one before, so every pair has a different sum and the output tells which two were
// mixed.
TEST(MixerVoices, OnlyTheMostImportantAreMixedAndTheRestKeepTheirPlace)
{
    TestSystem test(48000, 2, 8, FMOD_SPEAKERMODE_MONO);
    // Four constant voices; priorities decide which two are heard.
    const float levels[] = {0.1f, 0.2f, 0.4f, 0.8f};
    // A lower number is more important, so the first and third voices (10 and 20) win, then 128,
    // then 200.
    const int priorities[] = {10, 200, 20, 128};
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < 4; ++i)
    {
        std::vector<float> frames(20000, levels[i]);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, RawSound(test.system, frames, 1, 48000), true, &channel), FMOD_OK);
        channel->setPriority(priorities[i]);
        channel->setPaused(false);
        channels.push_back(channel);
    }
    std::vector<float> out = test.Mix(1024);
    EXPECT_FLOAT_EQ(out[500], 0.1f + 0.4f);
    int playing = 0, real = 0;
    test.system->getVoiceCounts(&playing, &real);
    EXPECT_EQ(playing, 4);
    // All four count as playing, but two of them are real.
    EXPECT_EQ(real, 2);
    bool isVirtual = false;
    channels[1]->isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    unsigned position = 0;
    channels[1]->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // An unheard voice still advances with the mix, so it would come back at the place it would
    // have reached, not where it fell silent.
    EXPECT_EQ(position, 1024u);
    // The most important voice stops: the next one becomes real.
    channels[0]->stop();
    out = test.Mix(1024);
    // With priority 10 gone, 20 and 128 are the best two. Their sum of 1.2 also shows that the mix
    // is not clipped at 1.
    EXPECT_FLOAT_EQ(out[500], 0.4f + 0.8f);
}

// Two channels are all this system has, so a third play has to take one over or fail.
TEST(MixerVoices, AFullSystemStealsTheLeastImportantOrRefuses)
{
    TestSystem test(48000, 8, 2);
    std::vector<float> frames(20000, 0.5f);
    FMOD::Sound* sound = RawSound(test.system, frames, 1, 48000);
    FMOD::Channel *a = nullptr, *b = nullptr, *c = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &a);
    test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &b);
    a->setCallback(EndRecord::Callback);
    b->setCallback(EndRecord::Callback);
    // Both have the sound's default priority, so the volume has to decide between them.
    b->setVolume(0.1f);
    EndRecord::calls.clear();
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &c), FMOD_OK);
    test.system->update();
    ASSERT_EQ(EndRecord::calls.size(), 1u);
    EXPECT_EQ(EndRecord::calls[0].first, b);  // the quieter of two equals
    // Priority 0 is the most important. The next play comes with the sound's default priority,
    // outranks neither channel, and so is refused instead of stealing.
    a->setPriority(0);
    c->setPriority(0);
    FMOD::Channel* d = nullptr;
    EXPECT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &d), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(d, nullptr);
}

// A stream has one read position and cannot serve two channels at once, so a second play takes it
// from the first and rewinds it.
TEST(MixerStreams, ASecondPlayEndsTheFirstAndStartsFromTheBeginning)
{
    TemporaryFolder folder("stream-replay");
    std::string path = folder.Path("s.wav");
    std::vector<float> signal = MakeSignal(8000, 1, 48000);
    // Float samples in the file keep the exact values, which the byte comparison at the end needs.
    ASSERT_TRUE(WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, signal));
    TestSystem test(48000, 64, 128, FMOD_SPEAKERMODE_MONO);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(test.system->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_2D | FMOD_LOOP_OFF, nullptr, &stream), FMOD_OK);
    FMOD::Channel *first = nullptr, *second = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, stream, false, &first);
    first->setCallback(EndRecord::Callback);
    // Reads well into the stream first; otherwise a missing rewind would go unnoticed.
    test.Mix(3000);
    EndRecord::calls.clear();
    test.system->playSound(FMOD_CHANNEL_FREE, stream, false, &second);
    test.system->update();
    ASSERT_EQ(EndRecord::calls.size(), 1u);
    EXPECT_EQ(EndRecord::calls[0].first, first);
    std::vector<float> out = test.Mix(1000);
    // A byte comparison, so the first 1000 frames have to come from the very start and pass
    // through at a gain of exactly 1.
    EXPECT_EQ(0, std::memcmp(out.data(), signal.data(), 1000 * sizeof(float)));
}

// Units: a doubling unit and an offset unit show the order they run in.
FMOD_RESULT F_CALLBACK Double(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int)
{
    // The length is in frames, so the loop covers length * inChannels samples.
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * 2.0f;
    return FMOD_OK;
}
FMOD_RESULT F_CALLBACK AddQuarter(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int)
{
    // Adding does not commute with doubling: 0.5 gives 1.25 when doubled first and 1.5 when
    // doubled last, so the output reveals the order.
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] + 0.25f;
    return FMOD_OK;
}

// Makes a unit with nothing but a name and a read callback. The description starts zeroed, so the
// other callbacks are null, and snprintf cuts a name that does not fit its array.
FMOD::DSP* MakeUnit(FMOD::System* system, const char* name, FMOD_DSP_READCALLBACK read)
{
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    description.read = read;
    FMOD::DSP* dsp = nullptr;
    system->createDSP(&description, &dsp);
    return dsp;
}

// A unit runs after the voices of its block have been mixed: what it reads of
// a voice's position and of the clock is what any other thread could read then.
struct ClockWatch
{
    // Static because Read is a plain function pointer. The system and the channel have to be set
    // before the first mix with the unit attached, as Read uses both without a check.
    static FMOD::System* system;
    static FMOD::Channel* channel;
    static std::vector<std::pair<unsigned, uint64_t>> seen;
    static FMOD_RESULT F_CALLBACK Read(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int)
    {
        // Passes the audio through unchanged, so that watching does not alter the mix.
        std::copy(in, in + size_t(length) * size_t(inChannels), out);
        unsigned position = 0, hi = 0, lo = 0;
        channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
        system->getDSPClock(&hi, &lo);
        // The high word is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        seen.emplace_back(position, (uint64_t(hi) << 32) | lo);
        return FMOD_OK;
    }
};
FMOD::System* ClockWatch::system = nullptr;
FMOD::Channel* ClockWatch::channel = nullptr;
std::vector<std::pair<unsigned, uint64_t>> ClockWatch::seen;

// Four mixes of 256 frames make the unit run four times, and at each run the position and the
// clock have to agree. The voice has 5000 frames, so it is still playing after the 1024 that are
// mixed.
TEST(MixerClock, AVoicesPositionNeverRunsAheadOfTheClock)
{
    TestSystem test(48000, 64, 128, FMOD_SPEAKERMODE_MONO, 256);
    std::vector<float> frames(5000, 0.5f);
    ClockWatch::system = test.system;
    ClockWatch::seen.clear();
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, RawSound(test.system, frames, 1, 48000), false, &ClockWatch::channel), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    test.system->getMasterChannelGroup(&master);
    FMOD::DSP* watch = MakeUnit(test.system, "watch", ClockWatch::Read);
    // On the master group the unit runs after the voice has been summed in, the moment at which a
    // position published too early would show.
    master->addDSP(watch, nullptr);
    for (int block = 0; block < 4; ++block)
        test.Mix(256);
    ASSERT_EQ(ClockWatch::seen.size(), 4u);
    for (size_t i = 0; i < ClockWatch::seen.size(); ++i)
    {
        // The voice started with the clock at 0: it has played as many frames as were mixed.
        EXPECT_EQ(ClockWatch::seen[i].first, 256u * (i + 1)) << "block " << i;
        EXPECT_EQ(ClockWatch::seen[i].second, 256u * (i + 1)) << "block " << i;
    }
    watch->release();
}

// The voice is a constant 0.5 in a group at volume 0.5 with two units, so one output sample tells
// which units ran, in what order, and whether the volume came last.
TEST(MixerUnits, RunInTheOrderAddedBeforeTheGroupVolume)
{
    TestSystem test(48000, 64, 128, FMOD_SPEAKERMODE_MONO, 256);
    std::vector<float> frames(5000, 0.5f);
    FMOD::ChannelGroup* group = nullptr;
    test.system->createChannelGroup("units", &group);
    group->setVolume(0.5f);
    FMOD::DSP* doubling = MakeUnit(test.system, "double", Double);
    FMOD::DSP* offset = MakeUnit(test.system, "offset", AddQuarter);
    // The order of these two calls is the order under test.
    group->addDSP(doubling, nullptr);
    group->addDSP(offset, nullptr);
    char name[32];
    offset->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "offset");
    FMOD::Channel* channel = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, RawSound(test.system, frames, 1, 48000), true, &channel);
    channel->setChannelGroup(group);
    channel->setPaused(false);
    // In order: (1.0 + 0.25) * 0.5 = 0.625, then 0.75 * 0.5 = 0.375 with doubling bypassed, then
    // silence. A bypassed unit hands its input on, while an inactive one cuts off everything that
    // comes through it.
    struct { bool doublingBypassed, offsetActive; float expected; } cases[] = {
        {false, true, (0.5f * 2 + 0.25f) * 0.5f},
        {true, true, (0.5f + 0.25f) * 0.5f},
        {false, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        doubling->setBypass(c.doublingBypassed);
        offset->setActive(c.offsetActive);
        std::vector<float> out = test.Mix(256);
        EXPECT_FLOAT_EQ(out[100], c.expected);
    }
    // The offset unit is still inactive from the last case; releasing it takes it out of the chain
    // and lets the sound through again.
    offset->release();
    doubling->setBypass(false);
    std::vector<float> out = test.Mix(256);
    // 0.5 doubled, then halved by the group volume.
    EXPECT_FLOAT_EQ(out[100], 0.5f);
    // After this neither the group's volume nor its units apply. The result is 0.5 again, but now
    // it is the bare voice.
    group->release();
    out = test.Mix(256);
    EXPECT_FLOAT_EQ(out[100], 0.5f);  // its channel moved to the master group
}

// Covers an open that succeeds, one that fails and one abandoned midway, all in the background.
TEST(MixerLoading, BackgroundOpensSettleAndCanBeReleasedWhileLoading)
{
    TemporaryFolder folder("background-open");
    std::string small = folder.Path("small.wav"), large = folder.Path("large.raw");
    ASSERT_TRUE(WriteWithSndfile(small, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, MakeSignal(2000, 1, 22050)));
    // 48 MiB, to make it likely that the load is still running when the sound is released.
    ASSERT_TRUE(WriteBytes(large, std::vector<uint8_t>(48u << 20, 1)));
    TestSystem test(22050);
    // Polls until the open leaves the loading state. After 2000 tries, at least two seconds, it
    // gives up and returns the loading state, so a stuck open fails the test instead of hanging
    // it.
    auto settle = [&](FMOD::Sound* sound) {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        for (int i = 0; i < 2000 && state == FMOD_OPENSTATE_LOADING; ++i)
        {
            sound->getOpenState(&state, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return state;
    };
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(small.c_str(), FMOD_CREATESAMPLE | FMOD_NONBLOCKING, nullptr, &sound), FMOD_OK);
    EXPECT_EQ(settle(sound), FMOD_OPENSTATE_READY);
    FMOD::Sound* missing = nullptr;
    // Creation succeeds even though the file does not exist, because the open happens later; the
    // failure appears in the open state and as the result of playing the sound.
    ASSERT_EQ(test.system->createSound(folder.Path("none.wav").c_str(), FMOD_CREATESAMPLE | FMOD_NONBLOCKING, nullptr, &missing), FMOD_OK);
    EXPECT_EQ(settle(missing), FMOD_OPENSTATE_ERROR);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, missing, false, &channel), FMOD_ERR_FILE_NOTFOUND);

    // A large raw file still loading: releasing it cancels the open promptly.
    FMOD_CREATESOUNDEXINFO exinfo{};
    // A raw file has no header, so channels, rate and format have to be given here. The
    // structure's size must be set as well.
    exinfo.cbsize = sizeof(exinfo);
    exinfo.numchannels = 2;
    exinfo.defaultfrequency = 22050;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    FMOD::Sound* loading = nullptr;
    ASSERT_EQ(test.system->createSound(large.c_str(), FMOD_CREATESAMPLE | FMOD_OPENRAW | FMOD_NONBLOCKING, &exinfo, &loading), FMOD_OK);
    FMOD_OPENSTATE state;
    loading->getOpenState(&state, nullptr, nullptr);
    // The load may already have finished by now, so the not-ready result is expected only if it
    // was seen loading.
    if (state == FMOD_OPENSTATE_LOADING)
    {
        EXPECT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, loading, false, &channel), FMOD_ERR_NOTREADY);
    }
    // A generous limit: it catches a release that hangs without depending on the speed of the
    // disk.
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(loading->release(), FMOD_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    sound->release();
    missing->release();
}

// These are atomic because allocations can come from the library's own threads as well as the
// test's.
std::atomic<long long> s_CallbackBytes{0};
std::atomic<int> s_SampleAllocations{0};
void* F_CALLBACK CountingAlloc(unsigned size, FMOD_MEMORY_TYPE type, const char*)
{
    s_CallbackBytes += size;
    if (type == FMOD_MEMORY_SAMPLEDATA)
        ++s_SampleAllocations;
    // Matched by std::free in CountingFree; the two have to change together.
    return std::malloc(size);
}
void F_CALLBACK CountingFree(void* block, FMOD_MEMORY_TYPE, const char*)
{
    std::free(block);
}

// The callbacks are installed before the system is created and removed after the inner block has
// destroyed it, so no block is freed by a different allocator than the one that made it.
TEST(LayerMemory, SampleDataGoesThroughTheInstalledCallbacks)
{
    ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, CountingAlloc, nullptr, CountingFree, FMOD_MEMORY_ALL), FMOD_OK);
    {
        TestSystem test;
        std::vector<float> frames(48000, 0.1f);
        int before = 0, after = 0, released = 0;
        FMOD_Memory_GetStats(&before, nullptr, false);
        FMOD::Sound* sound = RawSound(test.system, frames, 1, 48000);
        ASSERT_NE(sound, nullptr);
        FMOD_Memory_GetStats(&after, nullptr, false);
        // 48000 mono float frames take 192000 bytes; the total may grow by more for bookkeeping.
        EXPECT_GE(after - before, int(frames.size() * sizeof(float)));
        EXPECT_GT(s_SampleAllocations.load(), 0);
        sound->release();
        FMOD_Memory_GetStats(&released, nullptr, false);
        // Releasing the sound has to bring the total back exactly to where it was.
        EXPECT_EQ(released, before);
    }
    // Puts the default allocator back for the tests that follow.
    EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL), FMOD_OK);
    // A pool length without a pool is refused, even with valid callbacks.
    EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 16, CountingAlloc, nullptr, CountingFree, FMOD_MEMORY_ALL), FMOD_ERR_INVALID_PARAM);
}

// Counts a resize like a fresh allocation, so a buffer grown in steps raises the count at each
// step.
void* F_CALLBACK CountingRealloc(void* block, unsigned size, FMOD_MEMORY_TYPE type, const char*)
{
    if (type == FMOD_MEMORY_SAMPLEDATA)
        ++s_SampleAllocations;
    return std::realloc(block, size);
}

// A second of tone and a minute of quiet compress far more than the decoded
// frames' sixty-fourth part; the decoded sample is still sized once from the
// length the stream announces (and given back once where the data ended early),
// never grown block by block: every growth copies the frames decoded so far and
// touches their pages again.
TEST(LayerMemory, ADecodedSampleIsSizedOnceFromTheAnnouncedLength)
{
    TemporaryFolder folder("sound-reserve");
    const int rate = 22050;
    // One minute, 1323000 frames or 5292000 bytes as floats. Only the first second is filled
    // below; the rest stays at zero.
    std::vector<float> tone(size_t(rate) * 60);
    for (size_t i = 0; i < size_t(rate); ++i)
        tone[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
    std::string path = folder.Path("tone.ogg");
    ASSERT_TRUE(WriteWithSndfile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, rate, tone));
    // Checks the premise: the file times 64 plus 1 MiB must stay below the decoded size, which
    // here means a file under about 66 KB. Otherwise a buffer sized from the file could be big
    // enough and the test would prove nothing.
    ASSERT_LT(ReadBytes(path).size() * 64 + (1u << 20), tone.size() * sizeof(float)) << "the sound must compress this much for this case";
    ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, CountingAlloc, CountingRealloc, CountingFree, FMOD_MEMORY_ALL), FMOD_OK);
    {
        TestSystem test(rate);
        // Reset after the system exists, so that just the load is counted.
        s_SampleAllocations = 0;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(test.system->createSound(path.c_str(), FMOD_CREATESAMPLE | FMOD_2D, nullptr, &sound), FMOD_OK);
        // One allocation for the announced length and at most one more to trim it.
        EXPECT_LE(s_SampleAllocations.load(), 2);
        unsigned length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(length, unsigned(tone.size()));
        sound->release();
    }
    EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL), FMOD_OK);
}

// Codes run from 0 up to the count; 96 and -1 lie outside on either side and get the fallback
// text.
TEST(LayerResults, EveryCodeHasATextAndUnknownCodesSaySo)
{
    for (int code = 0; code < FMOD_RESULT_TEXT_COUNT; ++code)
        EXPECT_GT(std::strlen(FMOD_ErrorString(code)), 5u) << code;
    EXPECT_STREQ(FMOD_ErrorString(96), "Unknown error.");
    EXPECT_STREQ(FMOD_ErrorString(-1), "Unknown error.");
}

// A 2D voice alone on the master: each output sample is the source times its
// gain added to silence, exactly (mono through the equal-power pan, stereo
// through the balance), whatever the voice's length and where it starts in the
// block, so the frames mixed two at a time and the odd frame left over agree.
struct ExactVoice
{
    const char* name;
    int channels;
    float volume;
    float pan;
    size_t frames;
    unsigned startDelay;
};

// Lengths of 1, 3, 1025 and 2047 leave an odd frame over, and starts at 1, 333 and 777 shift the
// voice to an odd frame. A volume of 1.25 checks that gains above 1 are not limited.
const ExactVoice kExactVoices[] = {
    {"MonoOneFrame", 1, 0.9f, -0.35f, 1, 0},
    {"MonoOddFromAnOddStart", 1, 0.6f, 0.8f, 1025, 333},
    {"StereoOneFrame", 2, 0.75f, 0.4f, 1, 0},
    {"StereoThreeFramesFromFrameOne", 2, 0.5f, -0.6f, 3, 1},
    {"StereoAcrossBlocks", 2, 1.25f, 0.2f, 2047, 0},
    {"StereoOddFromAnOddStart", 2, 0.3f, -1.0f, 1500, 777},
};

class ExactVoiceTest : public testing::TestWithParam<ExactVoice>
{
};

// The source has the output's rate, so no interpolation takes place and the result can be compared
// bit for bit. The 4096 frames outlast each voice, so the silence before and after it is checked
// too.
TEST_P(ExactVoiceTest, EverySampleIsTheSourceTimesItsGain)
{
    const ExactVoice& voice = GetParam();
    const int rate = 48000;
    const size_t outFrames = 4096;
    TestSystem test(rate);
    const std::vector<float> source = MakeSignal(voice.frames, voice.channels, rate, 11);
    FMOD::Sound* sound = RawSound(test.system, source, voice.channels, rate);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    channel->setVolume(voice.volume);
    channel->setPan(voice.pan);
    if (voice.startDelay)
        channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, unsigned(test.Clock() + voice.startDelay));
    channel->setPaused(false);
    const std::vector<float> out = test.Mix(unsigned(outFrames));

    // The gains of the voice's matrix, as floats: [input][output].
    float gain[2][2] = {};
    if (voice.channels == 1)
    {
        // The steps follow the precision of the mix: the angle in double, the cosine rounded to
        // float, then a float product with the volume. Rounding after the product instead could
        // change the last bit and fail the comparison.
        const double angle = (double(voice.pan) + 1.0) * (M_PI / 4);
        gain[0][0] = float(std::cos(angle)) * voice.volume;
        gain[0][1] = float(std::sin(angle)) * voice.volume;
    }
    else
    {
        // The cross terms stay 0. Pan 0.4 at volume 0.75 gives 0.6 * 0.75 = 0.45 on the left and
        // 0.75 on the right.
        gain[0][0] = (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f) * voice.volume;
        gain[1][1] = (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f) * voice.volume;
    }
    // The first mismatch starts out past the end, a value no real sample can have.
    size_t mismatches = 0, first = out.size();
    for (size_t f = 0; f < outFrames; ++f)
        for (int o = 0; o < 2; ++o)
        {
            float expected = 0.0f;
            // The first test guards the unsigned subtraction in the second, which would wrap
            // before the start. With a delay of 333 and 1025 frames, the voice covers frames 333
            // to 1357.
            if (f >= voice.startDelay && f - voice.startDelay < voice.frames)
            {
                const float* frame = source.data() + (f - voice.startDelay) * size_t(voice.channels);
                const float sum = voice.channels == 1 ? frame[0] * gain[0][o] : frame[0] * gain[0][o] + frame[1] * gain[1][o];
                // Adding to zero is not idle: it turns a sum of -0.0 into +0.0, as mixing into a
                // silent buffer does, and the byte comparison below tells the two apart.
                expected = 0.0f + sum;
            }
            // Compares bits rather than values. The counter is reached only for a sample that
            // differs, and its old value of 0 marks the first one.
            if (std::memcmp(&out[f * 2 + size_t(o)], &expected, sizeof(float)) != 0 && mismatches++ == 0)
                first = f * 2 + size_t(o);
        }
    EXPECT_EQ(mismatches, 0u) << "first at frame " << first / 2 << " channel " << first % 2;
}

// As with the scenes, the case names become test names and have to be unique and plain.
INSTANTIATE_TEST_SUITE_P(Voices, ExactVoiceTest, testing::ValuesIn(kExactVoices), [](const testing::TestParamInfo<ExactVoice>& info) {
    return info.param.name;
});
}
