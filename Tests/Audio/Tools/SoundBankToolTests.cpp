// vezod-sound-bank: the bank it writes opens in the sound layer with one
// sub-sound per input, each decoding as the libraries decode the input, with the
// loop points given; inputs it cannot read are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace layertest;

namespace
{
// The arguments are pasted into the shell command as they are, so callers quote each path
// themselves. The tool's messages are discarded and only the status counts.
int RunBankTool(const std::string& arguments)
{
    return std::system(("'" + std::string(VEZOD_SOUND_BANK) + "' " + arguments + " >/dev/null 2>&1").c_str());
}

TEST(SoundBankTool, WritesEveryInputAsASubSound)
{
    TemporaryFolder folder("sound-bank-tool");
    std::string wav = folder.Path("a.wav"), adpcm = folder.Path("b.wav"), ogg = folder.Path("c.ogg"), bank = folder.Path("out.bank");
    ASSERT_TRUE(WriteWithSndfile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 32000, MakeSignal(3000, 2, 32000, 1)));
    ASSERT_TRUE(WriteWithSndfile(adpcm, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 32000, MakeSignal(3000, 2, 32000, 2)));
    ASSERT_TRUE(WriteWithSndfile(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 32000, MakeSignal(3000, 2, 32000, 3)));
    // The loop option applies to the input that follows it, here the ADPCM file, which is why
    // sub-sound 1 is the one expected to loop from 100 to 2000.
    ASSERT_EQ(RunBankTool("'" + bank + "' '" + wav + "' --loop 100 2000 '" + adpcm + "' '" + ogg + "'"), 0);
    std::vector<std::vector<float>> expected = {ReadWithSndfile(wav), ReadWithSndfile(adpcm), ReadWithVorbisfile(ogg)};

    // The same rate as the inputs, so no resampling stands between the decoded samples and the bit
    // comparison below.
    TestSystem test(32000);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(bank.c_str(), FMOD_CREATESAMPLE | FMOD_2D | FMOD_LOOP_OFF, &exinfo, &sound), FMOD_OK);
    int count = 0;
    sound->getNumSubSounds(&count);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i)
    {
        FMOD::Sound* sub = nullptr;
        sound->getSubSound(i, &sub);
        unsigned start = 0, end = 0;
        sub->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(start, i == 1 ? 100u : 0u) << i;
        // Loop ends are inclusive: 6000 interleaved stereo values are 3000 frames, so a sub-sound
        // without given points ends at 2999.
        EXPECT_EQ(end, i == 1 ? 2000u : unsigned(expected[size_t(i)].size() / 2 - 1)) << i;
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sub, false, &channel), FMOD_OK);
        std::vector<float> out = test.Mix(unsigned(expected[size_t(i)].size() / 2));
        EXPECT_EQ(0, std::memcmp(out.data(), expected[size_t(i)].data(), out.size() * sizeof(float))) << i;
        // Stopped before the next pass, so that nothing of this sub-sound is mixed into the next
        // one's output.
        channel->stop();
    }
    sound->release();

    // A hundred equal bytes form no header that the tool could recognise as a sound file.
    ASSERT_TRUE(WriteBytes(folder.Path("junk.wav"), std::vector<uint8_t>(100, 7)));
    EXPECT_NE(RunBankTool("'" + folder.Path("x.bank") + "' '" + folder.Path("junk.wav") + "'"), 0);
    EXPECT_NE(RunBankTool("'" + folder.Path("x.bank") + "' '" + folder.Path("missing.wav") + "'"), 0);
    // The input itself is good, as the first run showed; only the loop end, far beyond its 3000
    // frames, can cause the refusal.
    EXPECT_NE(RunBankTool("'" + folder.Path("x.bank") + "' --loop 10 999999 '" + wav + "'"), 0);
}
}
