// What the mixer's graph asks of the layer's groups and units: group pitch,
// the audibility factor in the choice of real voices, an inactive group head,
// and dry connections with their mix levels around a unit.
#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Audio/FMOD/LayerTestSupport.h"

using namespace layertest;

namespace
{
// A mono ramp 0, 1, 2, ... (scaled) that shows which source frame was read.
std::vector<float> SourceRamp(size_t frames)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = float(i) / 65536.0f;
    return out;
}

TEST(LayerGroups, PitchMultipliesDownTheTree)
{
    TestSystem test;
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr;
    ASSERT_EQ(test.system->createChannelGroup("Outer", &outer), FMOD_OK);
    ASSERT_EQ(test.system->createChannelGroup("Inner", &inner), FMOD_OK);
    outer->addGroup(inner);
    EXPECT_EQ(outer->setPitch(2.0f), FMOD_OK);
    EXPECT_EQ(inner->setPitch(1.5f), FMOD_OK);
    EXPECT_EQ(inner->setPitch(std::nanf("")), FMOD_ERR_INVALID_PARAM);
    float pitch = 0.0f;
    inner->getPitch(&pitch);
    EXPECT_EQ(pitch, 1.5f);
    FMOD::Sound* sound = RawFloatSound(test.system, SourceRamp(48000), 1, 48000, FMOD_2D);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    channel->setChannelGroup(inner);
    channel->setPaused(false);
    std::vector<float> out = test.Mix(1024);
    // Frame n reads source frame 3n: the mono pan puts it at the same gain on both sides.
    const float g = out[2 * 100] / (300.0f / 65536.0f);
    for (size_t n = 1; n < 200; ++n)
        EXPECT_NEAR(out[2 * n], g * float(3 * n) / 65536.0f, 1e-6f) << n;
    sound->release();
}

TEST(LayerGroups, TheAudibilityFactorChoosesTheRealVoicesWithoutChangingTheSignal)
{
    TestSystem test(48000, 1, 8);
    FMOD::ChannelGroup *quiet = nullptr, *loud = nullptr;
    test.system->createChannelGroup("Quiet", &quiet);
    test.system->createChannelGroup("Loud", &loud);
    FMOD::Sound* sound = RawFloatSound(test.system, std::vector<float>(48000, 0.5f), 1, 48000, FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD::Channel *a = nullptr, *b = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &a);
    test.system->playSound(FMOD_CHANNEL_FREE, sound, true, &b);
    a->setChannelGroup(quiet);
    b->setChannelGroup(loud);
    a->setVolume(1.0f);
    b->setVolume(0.5f);
    a->setPaused(false);
    b->setPaused(false);
    test.Mix(1024);
    bool virtualA = false, virtualB = false;
    a->isVirtual(&virtualA);
    b->isVirtual(&virtualB);
    EXPECT_FALSE(virtualA);
    EXPECT_TRUE(virtualB);
    // A factor of 0.1 on the louder voice's group makes the other one more audible.
    EXPECT_EQ(quiet->setAudibilityFactor(0.1f), FMOD_OK);
    std::vector<float> out = test.Mix(1024);
    a->isVirtual(&virtualA);
    b->isVirtual(&virtualB);
    EXPECT_TRUE(virtualA);
    EXPECT_FALSE(virtualB);
    const float panned = out[200];
    EXPECT_NEAR(panned, 0.5f * 0.5f * std::cos(float(M_PI) / 4.0f), 1e-6f) << "the factor leaves the signal alone";
    float factor = 0.0f;
    quiet->setAudibilityFactor(5000.0f);
    quiet->getAudibilityFactor(&factor);
    EXPECT_EQ(factor, 1000.0f);
    sound->release();
}

FMOD_RESULT F_CALLBACK Silencing(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int channels)
{
    std::fill(out, out + size_t(length) * size_t(channels), 0.0f);
    return FMOD_OK;
}

FMOD_RESULT F_CALLBACK Doubling(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int channels)
{
    for (size_t k = 0; k < size_t(length) * size_t(channels); ++k)
        out[k] = 2.0f * in[k];
    return FMOD_OK;
}

TEST(LayerGroups, DryConnectionsAroundUnitsAndAnInactiveHead)
{
    TestSystem test;
    FMOD::ChannelGroup* group = nullptr;
    test.system->createChannelGroup("Chain", &group);
    FMOD_DSP_DESCRIPTION first{}, second{};
    first.read = Silencing;
    second.read = Doubling;
    FMOD::DSP *silence = nullptr, *doubler = nullptr;
    test.system->createDSP(&first, &silence);
    test.system->createDSP(&second, &doubler);
    group->addDSP(silence, nullptr);
    group->addDSP(doubler, nullptr);
    FMOD::Sound* sound = RawFloatSound(test.system, std::vector<float>(48000, 0.25f), 2, 48000, FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD::Channel* channel = nullptr;
    test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    channel->setChannelGroup(group);

    // sum -> silence -> doubler -> head: nothing passes.
    EXPECT_EQ(test.Mix(256)[10], 0.0f);
    // A dry connection around the silencing unit: sum -> doubler at 0.75, the
    // silence's own output at 0.25.
    FMOD::DSP *feeding = nullptr, *fed = nullptr;
    FMOD::DSPConnection *wet = nullptr, *dry = nullptr;
    ASSERT_EQ(silence->getInput(0, &feeding, nullptr), FMOD_OK);
    ASSERT_EQ(silence->getOutput(0, &fed, &wet), FMOD_OK);
    EXPECT_EQ(fed, doubler);
    ASSERT_NE(wet, nullptr);
    ASSERT_EQ(fed->addInput(feeding, &dry), FMOD_OK);
    ASSERT_NE(dry, nullptr);
    wet->setMix(0.25f);
    dry->setMix(0.75f);
    EXPECT_NEAR(test.Mix(256)[10], 2.0f * 0.75f * 0.25f, 1e-6f);
    // A unit that is not two places below refuses.
    EXPECT_EQ(doubler->addInput(doubler, nullptr), FMOD_ERR_DSP_CONNECTION);
    EXPECT_EQ(wet->setMix(std::nanf("")), FMOD_ERR_INVALID_PARAM);
    unsigned short usage = 1;
    EXPECT_EQ(doubler->getCPUUsage(&usage), FMOD_OK);
    EXPECT_LT(usage, 10000u);

    // An inactive head silences the group; active again, it plays.
    FMOD::DSP* head = nullptr;
    group->getDSPHead(&head);
    head->setActive(false);
    EXPECT_EQ(test.Mix(256)[10], 0.0f);
    head->setActive(true);
    EXPECT_NE(test.Mix(256)[10], 0.0f);
    silence->release();
    doubler->release();
    sound->release();
}
}
