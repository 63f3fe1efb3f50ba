/*
 * Samples small hand-made clips and compares the results with values worked out by hand or by a
 * separate cubic evaluation. A clip numbers its curves with the streamed ones first, then the
 * dense ones, then the constants, and one output array holds them in that order. The ClipMemory
 * passed to EvaluateClip keeps the stream's read position and time between calls, so the order of
 * the sampled times matters to the streamed tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Tests/AnimationRuntime/Support/ClipBuilder.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace clipsamplingtests
{
using namespace kinetra::animation;
using kinetratest::BuildClip;
using kinetratest::ClipDescription;
using kinetratest::CubicOracle;
using kinetratest::TestAllocator;

// Three streamed curves with keys at different times (curve 1 starts late),
// two dense curves of three frames at 10 frames per second, two constants.
ClipDescription ThreePartClip()
{
    ClipDescription d;
    d.streamed = {
        {{0.0f, {1, -2, 0.5f, 3}}, {0.25f, {0, 0, 2, 1}}, {1.0f, {0.5f, 0, -1, 4}}, {2.0f, {0, 0, 0, -7}}},
        {{0.5f, {0, 1, 0, 2}}, {1.0f, {2, 0, 0, 0}}},
        {{0.0f, {0, 0, 1, 0}}, {0.75f, {-1, 1, -1, 1}}, {1.5f, {0, 0, 0, 9}}},
    };
    d.denseFrames = 3;
    d.denseCurves = 2;
    d.sampleRate = 10.0f;
    // Samples run frame by frame, not curve by curve: output curve 3 reads 1, 3, 7 and curve 4
    // reads 10, 20, 50.
    d.samples = {1, 10, 3, 20, 7, 50};
    d.constants = {-4.0f, 8.0f};
    return d;
}

class ClipSampling : public testing::Test
{
protected:
    void SetUp() override
    {
        description = ThreePartClip();
        // The clip comes first because the memory and the output are created from it; TearDown
        // releases in the reverse order.
        clip = BuildClip(description, alloc);
        memory = CreateClipMemory(*clip, alloc);
        output = CreateClipOutput(*clip, alloc);
    }
    void TearDown() override
    {
        DestroyClipOutput(output, alloc);
        DestroyClipMemory(memory, alloc);
        DestroyClip(clip, alloc);
    }
    // Evaluates the whole clip and returns one curve. The memory carries over between calls in a
    // test, so a time earlier than the last one makes the stream rewind.
    float At(float time, uint32_t curve)
    {
        ClipInput input;
        input.m_Time = time;
        EvaluateClip(*clip, input, *memory, *output);
        return output->m_Values[curve];
    }

    TestAllocator alloc;
    ClipDescription description;
    Clip* clip = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
};

TEST_F(ClipSampling, StreamedCurvesMatchTheirCubicSegmentsForwardAndAfterJumps)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jump(-0.5f, 3.0f);
    std::vector<float> times;
    // Steps of 0.0625 are exact in binary, so the sum lands on 0.25, 0.5, 0.75 and the other key
    // times without rounding.
    for (float t = -0.25f; t < 2.5f; t += 0.0625f)
        times.push_back(t);  // forward, through every key time exactly
    for (int i = 0; i < 40; ++i)
        times.push_back(jump(random));  // backwards and forwards
    // A rewind keeps the caches: a curve with no key at or before the new
    // time still reads the segment it had (the stream's first group keys
    // every curve in real clips, so this only shows before it).
    const kinetratest::CubicKey* held[3] = {nullptr, nullptr, nullptr};
    for (float t : times)
        for (uint32_t curve = 0; curve < 3; ++curve)
        {
            // Keys are in time order, so the last one not after t wins; if none qualifies, held
            // keeps the segment from the previous time.
            for (const kinetratest::CubicKey& key : description.streamed[curve])
                if (key.time <= t)
                    held[curve] = &key;
            const double expected = held[curve] ? kinetratest::CubicAt(*held[curve], t) : 0.0;
            EXPECT_NEAR(At(t, curve), expected, 1e-4) << "t " << t << " curve " << curve;
        }
}

TEST_F(ClipSampling, SeeksReadOnlyNewKeysAndRewindOnAnEarlierTime)
{
    // Before its first key at 0.5, curve 1 reads 0; at exactly 0.5 that key
    // is already in effect.
    EXPECT_EQ(At(0.25f, 1), 0.0f);
    EXPECT_EQ(At(0.5f, 1), 2.0f);
    // The key at 1.0 is also in effect at its exact time: the segment that starts at 0.5 would
    // still give more than 2 here.
    EXPECT_EQ(At(1.0f, 1), 0.0f);
    const uint32_t offset = memory->m_StreamedClipCache.readByteOffset;
    // Frames at 0, 0.25, 0.5, 0.75 and 1.0 (2, 1, 1, 1, 2 keys) have been read.
    EXPECT_EQ(offset, 5u * 8u + 7u * 20u);
    At(1.0f, 0);
    EXPECT_EQ(memory->m_StreamedClipCache.readByteOffset, offset);
    At(0.5f, 0);
    EXPECT_LT(memory->m_StreamedClipCache.readByteOffset, offset);
    EXPECT_EQ(memory->m_StreamedClipCache.time, 0.5f);
    // The end of the stream holds every later seek.
    At(std::numeric_limits<float>::max(), 0);
    // 1e30 is below the largest float, so this seek goes back in time and still has to give -7,
    // the constant term of the last key.
    EXPECT_EQ(At(1e30f, 0), -7.0f);
}

TEST_F(ClipSampling, DenseFramesInterpolateClampAndExtendOneFrameBack)
{
    struct Case
    {
        float time;
        float expected;
    };
    // Frames of curve 0: 1, 3, 7 at 0, 0.1, 0.2.
    const Case cases[] = {{0.15f, 5.0f}, {5.0f, 7.0f}, {-0.05f, 1.0f - 0.5f * (3.0f - 1.0f)}, {-0.5f, 1.0f}, {0.1f, 3.0f},
                          {std::numeric_limits<float>::infinity(), 7.0f}, {-std::numeric_limits<float>::infinity(), 1.0f},
                          {1e30f, 7.0f}};
    for (const Case& c : cases)
    {
        // The whole-clip and the single-curve call must agree. At 0.15, halfway between 3 and 7,
        // both give 5; at -0.05 the first step is extended back by half, 1 - 0.5 * 2 = 0; at -0.5,
        // more than one frame back, the first frame holds.
        EXPECT_NEAR(At(c.time, 3), c.expected, 1e-5) << c.time;
        ClipInput input;
        input.m_Time = c.time;
        EXPECT_NEAR(EvaluateClipAtIndex(*clip, input, *memory, 3), c.expected, 1e-5) << c.time;
    }
    EXPECT_NEAR(At(0.15f, 4), 35.0f, 1e-4);
}

TEST_F(ClipSampling, ConstantsFollowAndAShorterMemorySamplesFewerOfThem)
{
    output->m_Values[5] = output->m_Values[6] = 99.0f;
    EXPECT_EQ(At(0.3f, 5), -4.0f);
    EXPECT_EQ(output->m_Values[6], 8.0f);
    ClipInput input;
    EXPECT_EQ(EvaluateClipAtIndex(*clip, input, *memory, 5), -4.0f);

    // Memory for five curves covers the streamed and dense ones and leaves no room for constants,
    // so output 5 keeps its marker 99; six curves admit the first constant.
    ClipMemory* shorter = CreateClipMemory(*clip, 3 + 2, alloc);
    EXPECT_EQ(shorter->m_ConstantClipValueCount, 0u);
    output->m_Values[5] = 99.0f;
    EvaluateClip(*clip, input, *shorter, *output);
    EXPECT_EQ(output->m_Values[5], 99.0f);
    DestroyClipMemory(shorter, alloc);
    ClipMemory* one = CreateClipMemory(*clip, 6, alloc);
    EXPECT_EQ(one->m_ConstantClipValueCount, 1u);
    DestroyClipMemory(one, alloc);
}

TEST(ClipSamplingParts, EmptyAndSinglePartClipsSampleOnlyWhatTheyHold)
{
    TestAllocator alloc;
    ClipDescription d;
    d.denseFrames = 4;
    // Frames without curves: nothing may be written, so the marker 5 in the output survives.
    d.denseCurves = 0;
    d.sampleRate = 30.0f;
    Clip* dense = BuildClip(d, alloc);
    ClipMemory* memory = CreateClipMemory(*dense, alloc);
    ClipOutput* output = CreateClipOutput(3, alloc);
    output->m_Values[0] = 5.0f;
    ClipInput input;
    input.m_Time = 0.5f;
    EvaluateClip(*dense, input, *memory, *output);
    EXPECT_EQ(output->m_Values[0], 5.0f);

    Clip* empty = CreateClipSimple(12, alloc);
    EXPECT_EQ(GetClipCurveCount(*empty), 0u);
    ClipMemory* emptyMemory = CreateClipMemory(*empty, alloc);
    EvaluateClip(*empty, input, *emptyMemory, *output);
    EXPECT_EQ(output->m_Values[0], 5.0f);

    // The constants are added after the last evaluation, since emptyMemory was created while the
    // clip had no curves.
    CreateConstantClip(empty->m_ConstantClip, 2, alloc);
    EXPECT_EQ(empty->m_ConstantClip.dataSize, 2u);
    EXPECT_EQ(empty->m_ConstantClip.data[1], 0.0f);

    DestroyClipMemory(emptyMemory, alloc);
    DestroyClip(empty, alloc);
    DestroyClipOutput(output, alloc);
    DestroyClipMemory(memory, alloc);
    DestroyClip(dense, alloc);
    DestroyClip(nullptr, alloc);
    DestroyClipMemory(nullptr, alloc);
}
}  // namespace clipsamplingtests
