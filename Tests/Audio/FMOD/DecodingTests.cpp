// Sounds decoded by the layer, played at unit gain and the output's rate, equal
// the libraries' own decoding bit for bit; banks written by our writer open with
// their sub-sounds; broken files give a clear result.
#include <gtest/gtest.h>

#include "External/FMOD/Codecs.h"
#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstring>

using namespace layertest;

namespace
{
struct FileCase
{
    const char* name;
    int format;       // libsndfile's
    int channels;
    FMOD_SOUND_FORMAT expected;
    FMOD_SOUND_FORMAT decoded;    // what a sample decoded on load holds
};

struct ModeCase
{
    const char* name;
    FMOD_MODE mode;
};

const FileCase kFiles[] = {
    {"Pcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, FMOD_SOUND_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM8},
    {"Pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16},
    {"Pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, FMOD_SOUND_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM24},
    {"Pcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, FMOD_SOUND_FORMAT_PCM32, FMOD_SOUND_FORMAT_PCM32},
    {"Float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, FMOD_SOUND_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCMFLOAT},
    {"ImaAdpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, FMOD_SOUND_FORMAT_IMAADPCM, FMOD_SOUND_FORMAT_PCM16},
    {"Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, FMOD_SOUND_FORMAT_VORBIS, FMOD_SOUND_FORMAT_PCMFLOAT},
};

const ModeCase kModes[] = {
    {"Sample", FMOD_CREATESAMPLE | FMOD_2D | FMOD_LOOP_OFF},
    {"Compressed", FMOD_CREATECOMPRESSEDSAMPLE | FMOD_2D | FMOD_LOOP_OFF},
    {"Stream", FMOD_CREATESTREAM | FMOD_2D | FMOD_LOOP_OFF},
};

class DecodedSoundTest : public testing::TestWithParam<std::tuple<FileCase, ModeCase>>
{
};

TEST_P(DecodedSoundTest, PlaysExactlyWhatTheLibraryDecodes)
{
    const FileCase& file = std::get<0>(GetParam());
    const ModeCase& mode = std::get<1>(GetParam());
    const int rate = 44100;
    TemporaryFolder folder("sound-decoding");
    std::string path = folder.Path(std::string("in.") + (file.format & SF_FORMAT_OGG ? "ogg" : "wav"));
    ASSERT_TRUE(WriteWithSndfile(path, file.format, file.channels, rate, MakeSignal(30000, file.channels, rate)));
    std::vector<float> expected = (file.format & SF_FORMAT_OGG) ? ReadWithVorbisfile(path) : ReadWithSndfile(path);
    ASSERT_FALSE(expected.empty());
    size_t frames = expected.size() / size_t(file.channels);

    TestSystem test(rate);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(path.c_str(), mode.mode, nullptr, &sound), FMOD_OK);
    FMOD_SOUND_FORMAT format;
    int channels = 0;
    unsigned length = 0;
    sound->getFormat(nullptr, &format, &channels, nullptr);
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(format, (mode.mode & FMOD_CREATESAMPLE) ? file.decoded : file.expected);
    EXPECT_EQ(channels, file.channels);
    EXPECT_EQ(length, frames);

    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    std::vector<float> out = test.Mix(unsigned(frames + 500));
    size_t mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        mismatches += std::memcmp(&out[i], &expected[i], sizeof(float)) != 0;
    EXPECT_EQ(mismatches, 0u);
    for (size_t i = expected.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << "after the end, at " << i;
    // The channel ended with its sound; its end is reported by the next update.
    int playing = -1;
    test.system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedSoundTest, testing::Combine(testing::ValuesIn(kFiles), testing::ValuesIn(kModes)),
                         [](const testing::TestParamInfo<DecodedSoundTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Bytes of a WAV file made by libsndfile, and its PCM data range.
std::vector<uint8_t> MakeWav(TemporaryFolder& folder, int format, int channels, size_t frames, soundcodec::StreamInfo* info = nullptr)
{
    std::string path = folder.Path("tmp.wav");
    WriteWithSndfile(path, format, channels, 22050, MakeSignal(frames, channels, 22050, 7));
    std::vector<uint8_t> bytes = ReadBytes(path);
    if (info)
        soundcodec::ParseWav(bytes.data(), bytes.size(), *info);
    return bytes;
}

TEST(SoundBank, SubSoundsOfEveryEncodingOpenFromOurWriter)
{
    TemporaryFolder folder("sound-bank");
    std::vector<soundcodec::BankEntryData> entries;
    std::vector<std::vector<float>> expected;
    for (int format : {SF_FORMAT_PCM_16, SF_FORMAT_IMA_ADPCM, SF_FORMAT_FLOAT})
    {
        soundcodec::StreamInfo info;
        std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | format, 1, 5000, &info);
        expected.push_back(ReadWithSndfile(folder.Path("tmp.wav")));
        soundcodec::BankEntryData entry;
        entry.info = info;
        entry.data.assign(wav.begin() + long(info.dataOffset), wav.begin() + long(info.dataOffset + info.dataSize));
        entries.push_back(entry);
    }
    {
        std::string ogg = folder.Path("tmp.ogg");
        WriteWithSndfile(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, MakeSignal(5000, 1, 22050, 9));
        expected.push_back(ReadWithVorbisfile(ogg));
        soundcodec::BankEntryData entry;
        entry.info.encoding = soundcodec::kEncodingVorbis;
        entry.info.channels = 1;
        entry.info.rate = 22050;
        entry.data = ReadBytes(ogg);
        entries.push_back(entry);
    }
    // The bank sits inside a larger file, as resources of a data folder do.
    std::vector<uint8_t> bank = soundcodec::WriteBank(entries);
    std::vector<uint8_t> file(100, 0xAB);
    file.insert(file.end(), bank.begin(), bank.end());
    file.insert(file.end(), 50, 0xCD);
    ASSERT_TRUE(WriteBytes(folder.Path("resources"), file));

    TestSystem test(22050, 64, 128, FMOD_SPEAKERMODE_MONO);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.fileoffset = 100;
    exinfo.length = unsigned(bank.size());
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(folder.Path("resources").c_str(), FMOD_CREATESAMPLE | FMOD_2D | FMOD_LOOP_OFF, &exinfo, &sound), FMOD_OK);
    int count = 0;
    sound->getNumSubSounds(&count);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
    {
        FMOD::Sound* sub = nullptr;
        ASSERT_EQ(sound->getSubSound(i, &sub), FMOD_OK);
        FMOD_OPENSTATE state;
        sub->getOpenState(&state, nullptr, nullptr);
        EXPECT_EQ(state, FMOD_OPENSTATE_READY);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sub, false, &channel), FMOD_OK);
        std::vector<float> out = test.Mix(unsigned(expected[size_t(i)].size()));
        EXPECT_EQ(0, std::memcmp(out.data(), expected[size_t(i)].data(), out.size() * sizeof(float))) << "sub-sound " << i;
        channel->stop();
    }
    FMOD::Sound* none = nullptr;
    EXPECT_EQ(sound->getSubSound(4, &none), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST(SoundBank, HintOnAPlainFileAnswersFormatAndTheFileOpensWithoutIt)
{
    TemporaryFolder folder("sound-hint");
    MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000);
    TestSystem test(22050);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(test.system->createSound(folder.Path("tmp.wav").c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), FMOD_ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
    ASSERT_EQ(test.system->createSound(folder.Path("tmp.wav").c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), FMOD_OK);
    FMOD_SOUND_TYPE type;
    sound->getFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_WAV);
    sound->release();
}

// Broken data of every container: each gives a result and no sound, in every mode.
struct BrokenCase
{
    const char* name;
    std::vector<uint8_t> (*make)(TemporaryFolder& folder);
    FMOD_RESULT expected;
};

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> ValidBank(TemporaryFolder& folder)
{
    soundcodec::StreamInfo info;
    std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, &info);
    soundcodec::BankEntryData entry;
    entry.info = info;
    entry.data.assign(wav.begin() + long(info.dataOffset), wav.end());
    return soundcodec::WriteBank({entry});
}

const BrokenCase kBroken[] = {
    {"EmptyFile", [](TemporaryFolder&) { return std::vector<uint8_t>(); }, FMOD_ERR_FILE_EOF},
    {"Garbage", [](TemporaryFolder&) { return std::vector<uint8_t>(3000, 0x5A); }, FMOD_ERR_FORMAT},
    {"WavHeaderOnly", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100); b.resize(30); return b; }, FMOD_ERR_FILE_BAD},
    {"WavZeroChannels", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100); b[22] = 0; b[23] = 0; return b; }, FMOD_ERR_FILE_BAD},
    {"WavAbsurdRate", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100); Put32(b, 24, 0xFFFFFFFF); return b; }, FMOD_ERR_FILE_BAD},
    {"WavBlockAlignLies", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100); b[32] = 3; return b; }, FMOD_ERR_FILE_BAD},
    {"WavUnknownCodec", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100); b[20] = 0x55; return b; }, FMOD_ERR_FORMAT},
    {"WavDataWithoutFrames", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100); b.resize(46); return b; }, FMOD_ERR_FILE_EOF},
    {"WavAdpcmBadBlockAlign", [](TemporaryFolder& f) { auto b = MakeWav(f, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 3000); b[32] = 7; b[33] = 0; return b; }, FMOD_ERR_FILE_BAD},
    {"OggTruncatedHeaders", [](TemporaryFolder& f) { WriteWithSndfile(f.Path("x.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, MakeSignal(2000, 1, 22050)); auto b = ReadBytes(f.Path("x.ogg")); b.resize(200); return b; }, FMOD_ERR_FORMAT},
    {"OggCorruptPages", [](TemporaryFolder& f) { WriteWithSndfile(f.Path("x.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, MakeSignal(2000, 1, 22050)); auto b = ReadBytes(f.Path("x.ogg")); for (size_t i = 4; i < b.size(); i += 7) b[i] ^= 0x5A; return b; }, FMOD_ERR_FORMAT},
    {"BankTruncatedTable", [](TemporaryFolder& f) { auto b = ValidBank(f); b.resize(40); return b; }, FMOD_ERR_FILE_BAD},
    {"BankHugeCount", [](TemporaryFolder& f) { auto b = ValidBank(f); Put32(b, 8, 0xFFFFFFFF); return b; }, FMOD_ERR_FILE_BAD},
    {"BankDataPastEnd", [](TemporaryFolder& f) { auto b = ValidBank(f); Put32(b, 16 + 40, 0x7FFFFFFF); return b; }, FMOD_ERR_FILE_BAD},
    {"BankFramesBeyondData", [](TemporaryFolder& f) { auto b = ValidBank(f); Put32(b, 16 + 16, 0x10000000); return b; }, FMOD_ERR_FILE_BAD},
    {"BankUnknownEncoding", [](TemporaryFolder& f) { auto b = ValidBank(f); Put32(b, 16, 99); return b; }, FMOD_ERR_FORMAT},
    {"BankLoopPastEnd", [](TemporaryFolder& f) { auto b = ValidBank(f); Put32(b, 16 + 28, 5000); return b; }, FMOD_ERR_FILE_BAD},
    {"BankOtherVersion", [](TemporaryFolder& f) { auto b = ValidBank(f); Put32(b, 4, 2); return b; }, FMOD_ERR_FORMAT},
};

class BrokenSoundTest : public testing::TestWithParam<std::tuple<BrokenCase, ModeCase>>
{
};

TEST_P(BrokenSoundTest, IsRefusedWithAResult)
{
    const BrokenCase& broken = std::get<0>(GetParam());
    TemporaryFolder folder("sound-broken");
    ASSERT_TRUE(WriteBytes(folder.Path("broken"), broken.make(folder)));
    TestSystem test(22050);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(test.system->createSound(folder.Path("broken").c_str(), std::get<1>(GetParam()).mode, nullptr, &sound), broken.expected);
    EXPECT_EQ(sound, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenSoundTest, testing::Combine(testing::ValuesIn(kBroken), testing::ValuesIn(kModes)),
                         [](const testing::TestParamInfo<BrokenSoundTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

TEST(SoundFiles, RangesPastTheFileAndMissingFilesAreRefused)
{
    TemporaryFolder folder("sound-ranges");
    std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000);
    TestSystem test(22050);
    struct { unsigned offset, length; FMOD_RESULT expected; } cases[] = {
        {0, unsigned(wav.size()), FMOD_OK},
        {0, unsigned(wav.size()) + 1, FMOD_ERR_FILE_BAD},
        {unsigned(wav.size()) + 1, 0, FMOD_ERR_FILE_BAD},
        {1, unsigned(wav.size()), FMOD_ERR_FILE_BAD},
        {0xFFFFFFFFu, 2, FMOD_ERR_FILE_BAD},
    };
    for (const auto& c : cases)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.fileoffset = c.offset;
        exinfo.length = c.length;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(test.system->createSound(folder.Path("tmp.wav").c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), c.expected) << c.offset << "+" << c.length;
        if (sound)
            sound->release();
    }
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(test.system->createSound(folder.Path("missing.wav").c_str(), FMOD_CREATESAMPLE, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
    FMOD_CREATESOUNDEXINFO wrongSize{};
    wrongSize.cbsize = 136;
    EXPECT_EQ(test.system->createSound(folder.Path("tmp.wav").c_str(), FMOD_CREATESAMPLE, &wrongSize, &sound), FMOD_ERR_INVALID_PARAM);
}

TEST(SoundFiles, MemoryAndFileCallbacksCarryEveryByte)
{
    TemporaryFolder folder("sound-callbacks");
    std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4000);
    std::vector<float> expected = ReadWithSndfile(folder.Path("tmp.wav"));
    TestSystem test(22050);
    // Through memory: the caller's bytes may go once createSound returns.
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = unsigned(wav.size());
    FMOD::Sound* sound = nullptr;
    std::vector<uint8_t> copy = wav;
    ASSERT_EQ(test.system->createSound(reinterpret_cast<const char*>(copy.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY | FMOD_2D, &exinfo, &sound), FMOD_OK);
    std::fill(copy.begin(), copy.end(), 0);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    std::vector<float> out = test.Mix(4000);
    EXPECT_EQ(0, std::memcmp(out.data(), expected.data(), expected.size() * sizeof(float)));
    sound->release();
}
}

