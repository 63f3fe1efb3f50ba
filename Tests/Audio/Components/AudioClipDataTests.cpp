// Scripts' access to a clip's samples: the write and read rules of each stored
// width, ranges that wrap or run long, and the sounds that refuse access.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Audio/sound/SoundManager.h"
#include "Tests/Audio/Support/AudioSceneSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int kClipRate = 48000;

// Calls operator-> by hand to reach the sound behind the clip's handle, so that tests can query
// its state and format directly.
SoundHandleAPI& SoundOf(AudioClip* clip)
{
    return *clip->GetSoundHandle().operator->();
}
}

TEST(AudioClipData, EachStoredWidthWritesAndReadsByItsRules)
{
    const float nan = std::nanf("");
    const std::vector<float> written = {0.5f, 1.0f, -1.0f, 0.25f, nan, 1e30f};
    struct Case
    {
        int bits;
        // May be shorter than the written list: the integer widths give five values, so 1e30f is
        // written there too but its result is left unchecked. Only 32 bits must return it, and
        // NaN, unchanged.
        std::vector<float> read;
    } cases[] = {
        // 1.0 keeps only the low bits of 128, 32768 or 8388608: the most negative value.
        {8, {0.5f, -1.0f, -1.0f, 0.25f, 0.0f}},
        {16, {0.5f, -1.0f, -1.0f, 0.25f, 0.0f}},
        {24, {0.5f, -1.0f, -1.0f, 0.25f, 0.0f}},
        {32, {0.5f, 1.0f, -1.0f, 0.25f, nan, 1e30f}},
    };
    AudioScene scene;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        AudioClip* clip = scene.MakeClip(std::vector<float>(64, 0.0f), 1, kClipRate, SampleClip::kDecompressOnLoad, c.bits);
        ASSERT_EQ(SoundOf(clip).GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
        EXPECT_EQ(SoundOf(clip).GetLengthPCM(), 64u);
        EXPECT_EQ(SoundOf(clip).GetNumChannels(), 1);
        EXPECT_EQ(SoundOf(clip).GetBitsPerSample(), c.bits);
        EXPECT_TRUE(clip->SetData(written.data(), unsigned(written.size()), 0));
        // Filled with a value that no case expects, so a sample that GetData left untouched fails
        // the comparison.
        std::vector<float> read(written.size(), -7.0f);
        EXPECT_TRUE(clip->GetData(read.data(), unsigned(read.size()), 0));
        for (size_t i = 0; i < c.read.size(); ++i)
        {
            // NaN is unequal even to itself, so it needs a check of its own.
            if (std::isnan(c.read[i]))
                EXPECT_TRUE(std::isnan(read[i])) << i;
            else
                EXPECT_EQ(read[i], c.read[i]) << i;
        }
    }
    // 16384 is what 0.5 stores in 16 bits, and what reads back as 0.5.
    AudioClip* clip = scene.MakeClip({0.5f, -0.5f}, 1, kClipRate, SampleClip::kDecompressOnLoad, 16);
    // These samples come in through MakeClip and not through SetData, so the check covers the
    // clip's own loaded data.
    std::vector<float> read(2);
    EXPECT_TRUE(clip->GetData(read.data(), 2, 0));
    EXPECT_EQ(read[0], 0.5f);
    EXPECT_EQ(read[1], -0.5f);
}

TEST(AudioClipData, RangesWrapToTheStartAndLongWritesDiscardTheExcess)
{
    AudioScene scene;
    // Sixteen floats in two channels make 8 frames. SetData and GetData count their lengths and
    // offsets in frames, not in floats.
    AudioClip* clip = scene.MakeClip(std::vector<float>(16, 0.0f), 2, kClipRate, SampleClip::kDecompressOnLoad, 16);
    clip->SetName("wrapping");
    // Frames 6 and 7, then 0 and 1.
    const std::vector<float> frames = {0.125f, -0.125f, 0.25f, -0.25f, 0.375f, -0.375f, 0.5f, -0.5f};
    // Four frames from frame 6 run past the end after two: the first four floats land at indices
    // 12 to 15, the other four at 0 to 3.
    EXPECT_TRUE(clip->SetData(frames.data(), 4, 6));
    std::vector<float> all(16, 9.0f);
    EXPECT_TRUE(clip->GetData(all.data(), 8, 0));
    const std::vector<float> expected = {0.375f, -0.375f, 0.5f, -0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0.125f, -0.125f, 0.25f, -0.25f};
    EXPECT_EQ(all, expected);
    std::vector<float> wrapped(8, 9.0f);
    EXPECT_TRUE(clip->GetData(wrapped.data(), 4, 6));
    EXPECT_EQ(wrapped, frames);

    // Ten frames for a clip of eight, so two are discarded. The value is 1/16, which 16 bits hold
    // exactly, so it can be compared without a tolerance later.
    std::vector<float> longer(20, 0.0625f);
    {
        LogCapture log;
        EXPECT_TRUE(clip->SetData(longer.data(), 10, 0));
        EXPECT_TRUE(log.Contains("Data too long to fit the audioclip: wrapping. 2 sample(s) discarded"));
    }
    // Eight frames fill floats 0 to 15. Index 15 is thus the last one copied, and index 16 must
    // keep its filler of 9.
    std::vector<float> back(20, 9.0f);
    {
        LogCapture log;
        EXPECT_TRUE(clip->GetData(back.data(), 10, 0));
        EXPECT_TRUE(log.Contains("Data longer than the AudioClip: wrapping. 8 sample(s) copied"));
    }
    EXPECT_EQ(back[15], 0.0625f);
    EXPECT_EQ(back[16], 9.0f) << "only the frames the clip holds are read";
}

TEST(AudioClipData, StreamedAndCompressedSoundsRefuseAccess)
{
    AudioScene scene;
    struct Case
    {
        const char* name;
        int loadType, bits;
        const char *writeError, *readError;
    } cases[] = {
        {"streamed", SampleClip::kStreaming, 16, "Cannot set data on streamed samples.", "Cannot get data from streamed samples."},
        {"compressed", SampleClip::kCompressedInMemory, 0, "Cannot set data on compressed samples.", "Cannot get data on compressed samples."},
    };
    std::vector<float> buffer(8, 0.25f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A second long: shorter clips are never streamed.
        AudioClip* clip = scene.MakeClip(MakeTestSignal(kClipRate, 1, kClipRate), 1, kClipRate, c.loadType, c.bits);
        // Loading may take several frames. The loop gives up after 500, and the assertion below
        // then fails instead of the test hanging.
        for (int i = 0; i < 500 && SoundOf(clip).GetLoadState() != SoundHandleAPI::kLoadStateLoaded; ++i)
            scene.Frame();
        ASSERT_EQ(SoundOf(clip).GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
        // A fresh capture for each case, so one sound's messages cannot satisfy the checks of the
        // next.
        LogCapture log;
        EXPECT_FALSE(clip->SetData(buffer.data(), 8, 0));
        EXPECT_TRUE(log.Contains(c.writeError));
        EXPECT_FALSE(clip->GetData(buffer.data(), 8, 0));
        EXPECT_TRUE(log.Contains(c.readError));
        // A refused read must leave the caller's buffer as it was.
        EXPECT_EQ(buffer[0], 0.25f);
    }
}
