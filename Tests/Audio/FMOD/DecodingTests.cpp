// Sounds decoded by the layer, played at unit gain and the output's rate, equal
// the libraries' own decoding bit for bit; banks written by our writer open with
// their sub-sounds; broken files give a clear result.
#include <gtest/gtest.h>

#include "External/FMOD/Codecs.h"
#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <algorithm>
#include <cstring>

using namespace layertest;

namespace
{
// One encoding to play. The two sound formats differ where the layer keeps compressed data as it
// is: IMA ADPCM is reported as such by a compressed sample or a stream, but as 16-bit PCM once
// decoded on load.
struct FileCase
{
    const char* name;
    int format;       // libsndfile's
    int channels;
    // What the sound reports when it is not decoded on load.
    FMOD_SOUND_FORMAT expected;
    FMOD_SOUND_FORMAT decoded;    // what a sample decoded on load holds
};

// One way to open a sound. The same modes serve the sound files that play and the broken ones that
// are refused.
struct ModeCase
{
    const char* name;
    FMOD_MODE mode;
};

// The names become parts of test names, so they have to be unique and made of letters, digits or
// underscores.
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

// Runs each file with each mode: 7 files times 3 modes give 21 tests.
class DecodedSoundTest : public testing::TestWithParam<std::tuple<FileCase, ModeCase>>
{
};

// Writes a signal to a file, decodes it once with the library and once through the layer, and
// compares the mixed output with the library's samples, then the silence after them.
TEST_P(DecodedSoundTest, PlaysExactlyWhatTheLibraryDecodes)
{
    const FileCase& file = std::get<0>(GetParam());
    const ModeCase& mode = std::get<1>(GetParam());
    const int rate = 44100;
    TemporaryFolder folder("sound-decoding");
    // The two containers used here differ in this bit, so testing it is enough to tell Ogg from
    // WAV.
    std::string path = folder.Path(std::string("in.") + (file.format & SF_FORMAT_OGG ? "ogg" : "wav"));
    ASSERT_TRUE(WriteWithSndfile(path, file.format, file.channels, rate, MakeSignal(30000, file.channels, rate)));
    // The reference is the file decoded again, not the signal that went in: 8-bit PCM, ADPCM and
    // Vorbis lose precision, so the signal itself would not match.
    std::vector<float> expected = (file.format & SF_FORMAT_OGG) ? ReadWithVorbisfile(path) : ReadWithSndfile(path);
    ASSERT_FALSE(expected.empty());
    // The decoded values are interleaved, so 60000 of them in stereo are 30000 frames.
    size_t frames = expected.size() / size_t(file.channels);

    TestSystem test(rate);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(path.c_str(), mode.mode, nullptr, &sound), FMOD_OK);
    FMOD_SOUND_FORMAT format;
    int channels = 0;
    unsigned length = 0;
    sound->getFormat(nullptr, &format, &channels, nullptr);
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    // A sample is decoded on load and reports the decoded format; the other two modes report the
    // format of the file.
    EXPECT_EQ(format, (mode.mode & FMOD_CREATESAMPLE) ? file.decoded : file.expected);
    EXPECT_EQ(channels, file.channels);
    EXPECT_EQ(length, frames);

    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    // Runs 500 frames past the end, which the silence check below needs.
    std::vector<float> out = test.Mix(unsigned(frames + 500));
    size_t mismatches = 0;
    // Compares bits, since == would take 0.0 and -0.0 for equal. Counting the mismatches gives one
    // failure for a bad decode instead of one for each sample.
    for (size_t i = 0; i < expected.size(); ++i)
        mismatches += std::memcmp(&out[i], &expected[i], sizeof(float)) != 0;
    EXPECT_EQ(mismatches, 0u);
    // ASSERT ends the test at the first sample that is not silent, so a sound that runs on gives
    // one message.
    for (size_t i = expected.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << "after the end, at " << i;
    // The channel ended with its sound; its end is reported by the next update.
    int playing = -1;
    // Starts at -1, so a call that leaves the count unset cannot pass for zero channels.
    test.system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedSoundTest, testing::Combine(testing::ValuesIn(kFiles), testing::ValuesIn(kModes)),
                         [](const testing::TestParamInfo<DecodedSoundTest::ParamType>& info) {
                             // Joins both names, for example Pcm8 and Stream to Pcm8Stream.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Bytes of a WAV file made by libsndfile, and its PCM data range.
std::vector<uint8_t> MakeWav(TemporaryFolder& folder, int format, int channels, size_t frames, soundcodec::StreamInfo* info = nullptr)
{
    // The name is fixed, so each call replaces the last file. Callers also read tmp.wav themselves
    // and must do so before the next call with the same folder.
    std::string path = folder.Path("tmp.wav");
    WriteWithSndfile(path, format, channels, 22050, MakeSignal(frames, channels, 22050, 7));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // The offsets put into info count from the start of the returned bytes.
    if (info)
        soundcodec::ParseWav(bytes.data(), bytes.size(), *info);
    return bytes;
}

// Builds a bank of three WAV encodings and one Vorbis file, hides it inside a larger file, opens
// it by offset and length, and plays each sub-sound against the library's decode of the file it
// came from.
TEST(SoundBank, SubSoundsOfEveryEncodingOpenFromOurWriter)
{
    TemporaryFolder folder("sound-bank");
    std::vector<soundcodec::BankEntryData> entries;
    std::vector<std::vector<float>> expected;
    for (int format : {SF_FORMAT_PCM_16, SF_FORMAT_IMA_ADPCM, SF_FORMAT_FLOAT})
    {
        soundcodec::StreamInfo info;
        std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | format, 1, 5000, &info);
        // Has to be read in this pass, because the next one overwrites tmp.wav. The order of
        // expected follows that of entries, and sub-sounds are matched by index.
        expected.push_back(ReadWithSndfile(folder.Path("tmp.wav")));
        soundcodec::BankEntryData entry;
        entry.info = info;
        // Only the data range goes into the entry. The WAV header stays behind, and info carries
        // what it said.
        entry.data.assign(wav.begin() + long(info.dataOffset), wav.begin() + long(info.dataOffset + info.dataSize));
        entries.push_back(entry);
    }
    {
        std::string ogg = folder.Path("tmp.ogg");
        WriteWithSndfile(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, MakeSignal(5000, 1, 22050, 9));
        expected.push_back(ReadWithVorbisfile(ogg));
        soundcodec::BankEntryData entry;
        // Nothing parses the Ogg file here, so encoding, channels and rate are set by hand and
        // have to agree with the call that wrote it.
        entry.info.encoding = soundcodec::kEncodingVorbis;
        entry.info.channels = 1;
        entry.info.rate = 22050;
        // Unlike the WAV entries, a Vorbis entry holds the complete file, headers included, since
        // a decoder cannot start without them.
        entry.data = ReadBytes(ogg);
        entries.push_back(entry);
    }
    // The bank sits inside a larger file, as resources of a data folder do.
    std::vector<uint8_t> bank = soundcodec::WriteBank(entries);
    // The filler on both sides is not zero, so a read that starts too early or runs too far picks
    // up bytes that do not belong to the bank.
    std::vector<uint8_t> file(100, 0xAB);
    file.insert(file.end(), bank.begin(), bank.end());
    file.insert(file.end(), 50, 0xCD);
    ASSERT_TRUE(WriteBytes(folder.Path("resources"), file));

    // Mono at the rate of the entries: one output value is one frame, and no resampling comes
    // between the decode and the comparison.
    TestSystem test(22050, 64, 128, FMOD_SPEAKERMODE_MONO);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    // Must equal the length of the filler in front of the bank.
    exinfo.fileoffset = 100;
    exinfo.length = unsigned(bank.size());
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(test.system->createSound(folder.Path("resources").c_str(), FMOD_CREATESAMPLE | FMOD_2D | FMOD_LOOP_OFF, &exinfo, &sound), FMOD_OK);
    int count = 0;
    sound->getNumSubSounds(&count);
    // ASSERT, because the loop uses the index into expected, which holds four decodes.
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
        // Mixes exactly as many frames as the sub-sound has, so the comparison can take its size
        // from out.
        std::vector<float> out = test.Mix(unsigned(expected[size_t(i)].size()));
        EXPECT_EQ(0, std::memcmp(out.data(), expected[size_t(i)].data(), out.size() * sizeof(float))) << "sub-sound " << i;
        // Without this, a channel that is still there would be mixed into the next sub-sound's
        // output.
        channel->stop();
    }
    FMOD::Sound* none = nullptr;
    // Valid indices are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(sound->getSubSound(4, &none), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(sound->release(), FMOD_OK);
}

// The hint is binding: with the bank type suggested, a good WAV file is refused instead of being
// tried as other types.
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
    // The rest of the ex-info stays as it was, which leaves the hint as the one difference between
    // the refusal and the success.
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
    // A plain function pointer, so the makers in the table cannot capture anything. They get the
    // folder to write the valid file that they then damage.
    std::vector<uint8_t> (*make)(TemporaryFolder& folder);
    // One result for all modes: a broken file must be refused at creation even as a stream, not
    // later while it plays.
    FMOD_RESULT expected;
};

// Writes the low byte first, as WAV and the bank do: 5000 is 0x1388 and becomes 88 13 00 00. There
// is no bounds check, so at + 4 must lie within the bytes.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A bank with one entry of 1000 mono 16-bit frames, the starting point for the bank cases below.
// With a single entry, the fields they damage are at fixed places.
std::vector<uint8_t> ValidBank(TemporaryFolder& folder)
{
    soundcodec::StreamInfo info;
    std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, &info);
    soundcodec::BankEntryData entry;
    entry.info = info;
    entry.data.assign(wav.begin() + long(info.dataOffset), wav.end());
    return soundcodec::WriteBank({entry});
}

// Each WAV or bank case damages one thing in a valid file. An unknown codec, encoding or version
// answers FORMAT, while numbers that contradict the data answer FILE_BAD. A standard WAV header
// has 44 bytes, so cutting at 46 leaves 2 bytes of data, half of a 4-byte stereo frame, hence EOF.
// In the bank the first entry starts at byte 16, so 16 + 28 is byte 44, and a loop value of 5000
// there lies past the 1000 frames. These offsets have to follow the layout that WriteBank
// produces.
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

// Crosses the broken files with the modes, 18 times 3, which makes 54 tests.
class BrokenSoundTest : public testing::TestWithParam<std::tuple<BrokenCase, ModeCase>>
{
};

TEST_P(BrokenSoundTest, IsRefusedWithAResult)
{
    const BrokenCase& broken = std::get<0>(GetParam());
    TemporaryFolder folder("sound-broken");
    // The file has no extension, so its name gives no help in recognizing the type. It also
    // differs from the names the makers use in the same folder.
    ASSERT_TRUE(WriteBytes(folder.Path("broken"), broken.make(folder)));
    TestSystem test(22050);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(test.system->createSound(folder.Path("broken").c_str(), std::get<1>(GetParam()).mode, nullptr, &sound), broken.expected);
    // A refusal leaves the pointer null, so the caller has nothing to release.
    EXPECT_EQ(sound, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenSoundTest, testing::Combine(testing::ValuesIn(kBroken), testing::ValuesIn(kModes)),
                         [](const testing::TestParamInfo<BrokenSoundTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Opens one good file through different offsets and lengths, then tries a missing file and an
// ex-info of the wrong size.
TEST(SoundFiles, RangesPastTheFileAndMissingFilesAreRefused)
{
    TemporaryFolder folder("sound-ranges");
    std::vector<uint8_t> wav = MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000);
    TestSystem test(22050);
    // The exact fit is accepted and one byte more is refused, whether it comes from the length or
    // the offset. The last case is about overflow: 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which
    // would look like a range inside the file.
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
    // The file exists and is valid, so the structure's size is the reason for the refusal.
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
    // Bytes in memory have no end of their own; the length is how the layer learns where they
    // stop.
    exinfo.length = unsigned(wav.size());
    FMOD::Sound* sound = nullptr;
    // A separate copy, so it can be wiped while wav stays intact.
    std::vector<uint8_t> copy = wav;
    // With FMOD_OPENMEMORY the name argument is taken as a pointer to the file's bytes.
    ASSERT_EQ(test.system->createSound(reinterpret_cast<const char*>(copy.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY | FMOD_2D, &exinfo, &sound), FMOD_OK);
    // Wiped before anything plays: a sound that still read from the caller's buffer would now play
    // zeros and fail the comparison.
    std::fill(copy.begin(), copy.end(), 0);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    // 4000 stereo frames give the 8000 values of expected.
    std::vector<float> out = test.Mix(4000);
    EXPECT_EQ(0, std::memcmp(out.data(), expected.data(), expected.size() * sizeof(float)));
    sound->release();
}
}


namespace
{
// A file that arrives over time, read through the ex-info's file callbacks: a
// read at the received end answers "not ready" until the file is done.
struct ArrivingFile
{
    // The complete file from the start; received says how much of it the callbacks may hand out.
    std::vector<uint8_t> bytes;
    // The tests raise this between mixes to let more of the file arrive. It must not exceed
    // bytes.size(), since Read copies up to it.
    size_t received = 0;
    // Separate from received, because having all the bytes does not yet tell the reader that no
    // more will come.
    bool done = false;
    // Shared by Open, Read and Seek, so one object serves one open sound at a time.
    size_t position = 0;

    // Reports the size of the complete file even when a part is there, as a download with a known
    // length would.
    static FMOD_RESULT F_CALLBACK Open(const char* name, int, unsigned int* size, void** handle, void** userData)
    {
        // The name is no text here: CreateStream passes the object's own address through it.
        ArrivingFile* file = reinterpret_cast<ArrivingFile*>(const_cast<char*>(name));
        if (file->received == 0)
            return FMOD_ERR_NOTREADY;
        // Creation may be tried again after a refusal, and each attempt has to read from the
        // front.
        file->position = 0;
        *size = unsigned(file->bytes.size());
        *handle = file;
        *userData = file;
        return FMOD_OK;
    }
    // Nothing to free, since the test owns the object.
    static FMOD_RESULT F_CALLBACK Close(void*, void*) { return FMOD_OK; }
    // With 100 bytes received and the position at 90, a read of 20 gives 10 bytes and EOF. The
    // next read answers NOTREADY while the file is not done, and 0 bytes with EOF once it is.
    static FMOD_RESULT F_CALLBACK Read(void* handle, void* out, unsigned int size, unsigned int* got, void*)
    {
        ArrivingFile* file = static_cast<ArrivingFile*>(handle);
        *got = 0;
        // Also keeps the subtraction below from wrapping around if the position is ever past the
        // received end.
        if (file->position > file->received || (file->position == file->received && !file->done))
            return FMOD_ERR_NOTREADY;
        const size_t count = std::min<size_t>(size, file->received - file->position);
        std::memcpy(out, file->bytes.data() + file->position, count);
        file->position += count;
        *got = unsigned(count);
        // A read that ends exactly at the received end got all it asked for and is OK; the end
        // shows up on the next one.
        return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
    }
    // Going to the received end itself is allowed. A refused seek leaves the position where it
    // was.
    static FMOD_RESULT F_CALLBACK Seek(void* handle, unsigned int position, void*)
    {
        ArrivingFile* file = static_cast<ArrivingFile*>(handle);
        if (position > file->received)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        file->position = position;
        return FMOD_OK;
    }

    // The sound keeps calling back into this object, so the object must outlive it.
    FMOD_RESULT CreateStream(FMOD::System* system, FMOD::Sound** sound)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.useropen = &Open;
        exinfo.userclose = &Close;
        exinfo.userread = &Read;
        exinfo.userseek = &Seek;
        // Without FMOD_OPENMEMORY the address is not read as data but handed to Open as the name.
        return system->createSound(reinterpret_cast<const char*>(this), FMOD_CREATESTREAM | FMOD_2D | FMOD_LOOP_OFF, &exinfo, sound);
    }
};

// The source for the reference decode. Its size is that of the part being decoded, so the decoder
// sees the file end there.
struct ArrivingCursor
{
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

// Follows the contract of fread: it returns whole items, and 0 at the end, which libvorbisfile
// takes as the end of the file.
size_t ReadArriving(void* out, size_t size, size_t count, void* source)
{
    ArrivingCursor* cursor = static_cast<ArrivingCursor*>(source);
    const size_t bytes = std::min(size * count, cursor->size - cursor->position);
    std::memcpy(out, cursor->bytes + cursor->position, bytes);
    cursor->position += bytes;
    // The test of size avoids a division by zero.
    return size ? bytes / size : 0;
}

// libvorbisfile's decode of the first count bytes, read from the front.
std::vector<float> DecodeFirstBytes(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<float> out;
    ArrivingCursor cursor{bytes.data(), std::min(count, bytes.size()), 0};
    OggVorbis_File file;
    // With no seek function libvorbisfile treats the source as a plain stream and reads it front
    // to back, without looking for the end of a file that is cut off. With no close function the
    // bytes stay the caller's.
    ov_callbacks callbacks = {&ReadArriving, nullptr, nullptr, nullptr};
    // An empty result stands for a part too short to open; the test's check on the decoded size
    // catches it.
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) != 0)
        return out;
    const int channels = ov_info(&file, -1)->channels;
    for (;;)
    {
        float** pcm = nullptr;
        int link = 0;
        // Gives up to 4096 frames per call, counted per channel.
        const long got = ov_read_float(&file, &pcm, 4096, &link);
        // A hole is a gap in the data, not the end, so decoding goes on after it. Zero and the
        // other negative results end the loop.
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        // The library gives one array per channel; this interleaves them as the mixer's output is,
        // left and right in turn for stereo.
        for (long f = 0; f < got; ++f)
            for (int c = 0; c < channels; ++c)
                out.push_back(pcm[c][f]);
    }
    ov_clear(&file);
    return out;
}

// An error counts as not playing, because the handle of a channel that has ended may no longer be
// accepted.
bool Playing(FMOD::Channel* channel)
{
    bool playing = false;
    return channel->isPlaying(&playing) == FMOD_OK && playing;
}

int ChannelsPlaying(FMOD::System* system)
{
    int playing = -1;
    system->getChannelsPlaying(&playing);
    return playing;
}
}  // namespace

// A Vorbis stream whose file still arrives opens once its headers are there,
// plays what arrived exactly as libvorbisfile decodes it, starves (silence,
// still playing) at the received end, goes on when more arrives, plays again
// from its first sample, and ends only when the file is done.
TEST(ArrivingStream, VorbisPlaysWhileItsFileArrivesAndStarvesAtTheReceivedEnd)
{
    TemporaryFolder folder("sound-arriving");
    const std::string path = folder.Path("tmp.ogg");
    ASSERT_TRUE(WriteWithSndfile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, MakeSignal(22050 * 4, 2, 22050, 3)));
    ArrivingFile file;
    file.bytes = ReadBytes(path);
    const std::vector<float> whole = ReadWithVorbisfile(path);
    // A cut by bytes, which may fall in the middle of a page; what can be decoded before it is
    // worked out by the reference below.
    const size_t firstPart = file.bytes.size() / 3;
    const std::vector<float> first = DecodeFirstBytes(file.bytes, firstPart);
    // These three checks make sure the test means something: the first part has sound in it, a
    // good deal remains after it, and it decodes to the same samples as the start of the complete
    // file.
    ASSERT_GT(first.size(), 4096u);
    ASSERT_LT(first.size() + 22050, whole.size());
    ASSERT_EQ(0, std::memcmp(first.data(), whole.data(), first.size() * sizeof(float)));

    TestSystem test(22050);
    FMOD::Sound* sound = nullptr;
    // No bytes, then a part of the headers: not ready yet.
    for (size_t received : {size_t(0), size_t(40)})
    {
        // The same object is reused after each refusal, so a failed attempt must leave nothing
        // behind that spoils the next.
        file.received = received;
        EXPECT_EQ(FMOD_ERR_NOTREADY, file.CreateStream(test.system, &sound)) << received;
    }
    file.received = firstPart;
    ASSERT_EQ(FMOD_OK, file.CreateStream(test.system, &sound));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    // first counts values, so half of it is the frames in stereo. The 4096 frames on top reach
    // beyond what arrived and have to be silent.
    std::vector<float> heard = test.Mix(unsigned(first.size() / 2 + 4096));
    EXPECT_EQ(0, std::memcmp(heard.data(), first.data(), first.size() * sizeof(float)));
    EXPECT_TRUE(std::all_of(heard.begin() + long(first.size()), heard.end(), [](float v) { return v == 0.0f; }));
    // Ended voices are dropped by the update, so a starving one has to survive it.
    test.system->update();
    ASSERT_EQ(1, ChannelsPlaying(test.system));
    bool starving = false;
    ASSERT_EQ(FMOD_OK, sound->getOpenState(nullptr, nullptr, &starving));
    EXPECT_TRUE(starving);

    // Everything arrives (not done yet): the sound goes on where it stopped.
    file.received = file.bytes.size();
    // Counted in values like whole and first, so it is halved again for the frames to mix.
    const size_t rest = whole.size() - first.size();
    heard = test.Mix(unsigned(rest / 2 + 4096));
    // Starts right after the last sample heard before the gap: nothing is lost or repeated by
    // starving.
    EXPECT_EQ(0, std::memcmp(heard.data(), whole.data() + first.size(), rest * sizeof(float)));
    EXPECT_TRUE(std::all_of(heard.begin() + long(rest), heard.end(), [](float v) { return v == 0.0f; }));
    test.system->update();
    // All bytes are there, but done is still false, so the end that the voice reached does not
    // count as the end of the file.
    ASSERT_EQ(1, ChannelsPlaying(test.system));

    // Played again, the stream starts from its first sample.
    ASSERT_EQ(FMOD_OK, test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    heard = test.Mix(8192);
    EXPECT_EQ(0, std::memcmp(heard.data(), whole.data(), heard.size() * sizeof(float)));

    // Done: the voice plays to the end of the file and ends there.
    file.done = true;
    // As many frames as the complete sound has, although 8192 were already heard, so the voice is
    // sure to run past its end.
    heard = test.Mix(unsigned(whole.size() / 2));
    // The 8192 frames mixed before, times two channels, are 16384 values.
    const size_t played = 8192 * 2;
    EXPECT_EQ(0, std::memcmp(heard.data(), whole.data() + played, (whole.size() - played) * sizeof(float)));
    // Asked before the update: the voice has already ended in the mix.
    EXPECT_FALSE(Playing(channel));
    test.system->update();
    // An ended voice is gone after the update.
    EXPECT_EQ(0, ChannelsPlaying(test.system));
    // Silence after the real end is not starving, so the flag has to be down again.
    ASSERT_EQ(FMOD_OK, sound->getOpenState(nullptr, nullptr, &starving));
    EXPECT_FALSE(starving);
    sound->release();
}

// Other containers through the same callbacks are read whole, as they always
// were: refused at the received end until every byte of the file is there.
TEST(ArrivingStream, WavIsOpenedOnlyOnceItsWholeFileIsThere)
{
    TemporaryFolder folder("sound-arriving-wav");
    ArrivingFile file;
    file.bytes = MakeWav(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4000);
    const std::vector<float> expected = ReadWithSndfile(folder.Path("tmp.wav"));
    TestSystem test(22050);
    FMOD::Sound* sound = nullptr;
    file.received = file.bytes.size() / 2;
    // Here the answer is EOF and not NOTREADY, so a caller cannot tell a WAV still arriving from
    // one cut short.
    EXPECT_EQ(FMOD_ERR_FILE_EOF, file.CreateStream(test.system, &sound));
    // done stays false: with every byte there, a read of the complete file gets its full count and
    // does not need the end to be announced.
    file.received = file.bytes.size();
    ASSERT_EQ(FMOD_OK, file.CreateStream(test.system, &sound));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    const std::vector<float> heard = test.Mix(4000);
    EXPECT_EQ(0, std::memcmp(heard.data(), expected.data(), expected.size() * sizeof(float)));
    sound->release();
}
