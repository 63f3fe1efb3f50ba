// Tracker modules in the sound layer: a four-channel module written here plays
// exactly what libopenmpt renders of it, as a sample and as a stream, found by
// its header or by the type the caller gives; garbage given as a module is
// refused.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <cstring>
#include <vector>

#include "Tests/Audio/FMOD/LayerTestSupport.h"

using namespace layertest;

namespace
{
void PutBigEndian16(std::vector<uint8_t>& bytes, size_t at, unsigned value)
{
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

// A four-channel module: one looped square-wave sample, one pattern that plays
// two notes and breaks after 16 rows.
std::vector<uint8_t> MakeModule()
{
    const size_t kSampleWords = 32;
    std::vector<uint8_t> bytes(1084 + 1024 + kSampleWords * 2, 0);
    std::memcpy(bytes.data(), "test module", 11);
    const size_t sample = 20;
    std::memcpy(bytes.data() + sample, "square", 6);
    PutBigEndian16(bytes, sample + 22, kSampleWords);
    bytes[sample + 25] = 64;  // volume
    PutBigEndian16(bytes, sample + 26, 0);
    PutBigEndian16(bytes, sample + 28, kSampleWords);
    bytes[950] = 1;    // song length
    bytes[951] = 127;
    bytes[952] = 0;    // order 0: pattern 0
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    auto note = [&](int row, int channel, unsigned period, int effect, int parameter) {
        uint8_t* cell = bytes.data() + 1084 + size_t(row) * 16 + size_t(channel) * 4;
        cell[0] = uint8_t((1 & 0xF0) | (period >> 8));
        cell[1] = uint8_t(period & 0xFF);
        cell[2] = uint8_t(((1 & 0x0F) << 4) | effect);
        cell[3] = uint8_t(parameter);
    };
    note(0, 0, 428, 0, 0);
    note(8, 1, 214, 0, 0);
    // Pattern break on row 15 ends the one-order song.
    uint8_t* cell = bytes.data() + 1084 + 15 * 16 + 2 * 4;
    cell[2] = 0x0D;
    for (size_t i = 0; i < kSampleWords * 2; ++i)
        bytes[1084 + 1024 + i] = uint8_t(i < kSampleWords ? 64 : -64);
    return bytes;
}

std::vector<float> RenderWithOpenmpt(const std::vector<uint8_t>& bytes)
{
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<float> out;
    if (module == nullptr)
        return out;
    std::vector<float> block(2048);
    for (;;)
    {
        const size_t got = openmpt_module_read_interleaved_float_stereo(module, 44100, 1024, block.data());
        if (got == 0)
            break;
        out.insert(out.end(), block.begin(), block.begin() + long(got * 2));
    }
    openmpt_module_destroy(module);
    return out;
}

FMOD::Sound* OpenModule(FMOD::System* system, const std::vector<uint8_t>& bytes, FMOD_MODE mode, FMOD_SOUND_TYPE type, FMOD_RESULT& result)
{
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.length = unsigned(bytes.size());
    exinfo.suggestedsoundtype = type;
    FMOD::Sound* sound = nullptr;
    result = system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_OFF | mode, &exinfo, &sound);
    return sound;
}
}  // namespace

TEST(TrackerModules, PlayWhatLibopenmptRenders)
{
    const std::vector<uint8_t> module = MakeModule();
    const std::vector<float> expected = RenderWithOpenmpt(module);
    ASSERT_GT(expected.size(), 44100u * 2);
    struct Case
    {
        FMOD_MODE mode;
        FMOD_SOUND_TYPE type;
    } cases[] = {{FMOD_CREATESAMPLE, FMOD_SOUND_TYPE_UNKNOWN}, {FMOD_CREATESTREAM, FMOD_SOUND_TYPE_MOD}, {FMOD_CREATESAMPLE, FMOD_SOUND_TYPE_MOD}};
    for (const Case& c : cases)
    {
        TestSystem test(44100);
        FMOD_RESULT result;
        FMOD::Sound* sound = OpenModule(test.system, module, c.mode, c.type, result);
        ASSERT_EQ(FMOD_OK, result) << c.mode << " " << c.type;
        FMOD_SOUND_TYPE type;
        int channels = 0;
        sound->getFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(FMOD_SOUND_TYPE_MOD, type);
        EXPECT_EQ(2, channels);
        unsigned length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        // The song's length (two notes, 16 rows at speed 6 and 125 beats per
        // minute: 1.92 s); the renderer's release tail after it is not played.
        EXPECT_EQ(84672u, length);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        std::vector<float> heard;
        while (heard.size() < expected.size() + 4096)
        {
            const std::vector<float> block = test.Mix(1024);
            heard.insert(heard.end(), block.begin(), block.end());
        }
        size_t wrong = 0;
        for (size_t i = 0; i < size_t(length) * 2 && i < expected.size(); ++i)
            if (std::fabs(heard[i] - expected[i]) > 1e-6f)
                ++wrong;
        EXPECT_EQ(0u, wrong) << c.mode << " " << c.type;
        sound->release();
    }
}

TEST(TrackerModules, GarbageGivenAsAModuleIsRefused)
{
    TestSystem test(44100);
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 131 + 7);
    const FMOD_SOUND_TYPE types[] = {FMOD_SOUND_TYPE_MOD, FMOD_SOUND_TYPE_XM, FMOD_SOUND_TYPE_IT, FMOD_SOUND_TYPE_S3M, FMOD_SOUND_TYPE_UNKNOWN};
    for (FMOD_SOUND_TYPE type : types)
    {
        FMOD_RESULT result;
        FMOD::Sound* sound = OpenModule(test.system, garbage, FMOD_CREATESAMPLE, type, result);
        EXPECT_NE(FMOD_OK, result) << type;
        EXPECT_EQ(nullptr, sound) << type;
    }
    // A module cut short is refused or plays what it holds; it never reads past its bytes.
    std::vector<uint8_t> cut = MakeModule();
    cut.resize(1100);
    FMOD_RESULT result;
    if (FMOD::Sound* sound = OpenModule(test.system, cut, FMOD_CREATESAMPLE, FMOD_SOUND_TYPE_MOD, result))
        sound->release();
}
