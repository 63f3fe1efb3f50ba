// The sound manager, its handles and voices, and the clip asset: sharing,
// synchronous and background loads, waiting voices that keep their parameters,
// instance rings, disposal, the clip's modes, and refused resources.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

#include "External/FMOD/Codecs.h"

using namespace layertest;

namespace
{
// A bundle whose data folder holds the test's sound files.
class SoundFilesTest : public ::testing::Test
{
protected:
    // gtest's ASSERT macros cannot be used in a constructor, so these checks are EXPECTs and a
    // failed setup shows up again in the test body. The folder and its "mainData" are written
    // before SetApplicationPath, because the folder search must already find them.
    SoundFilesTest() : m_Bundle("audio-bundle")
    {
        m_Data = m_Bundle.Path("Contents/Resources/Data");
        // -p also makes the parents Contents and Resources, and the single quotes keep a temporary
        // path with spaces in one argument.
        std::string command = "mkdir -p '" + m_Data + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        // The player takes the first candidate folder that holds "mainData".
        EXPECT_TRUE(WriteBytes(m_Data + "/mainData", std::vector<uint8_t>(4, 0)));
        SetApplicationPath(m_Bundle.Path());
    }
    // This body runs before m_Bundle is destroyed, so the application path stops naming the bundle
    // before the fixture lets go of it.
    ~SoundFilesTest() override { SetApplicationPath(std::string()); }

    // A stereo 48 kHz PCM16 WAV in the data folder; returns its samples as libsndfile reads them.
    std::vector<float> WriteWav(const std::string& name, size_t frames, int channels = 2)
    {
        std::string path = m_Data + "/" + name;
        // An EXPECT because the function returns a value, which rules out ASSERT. Reading the file
        // back gives the samples after their rounding to 16 bits, so tests can compare the mixer's
        // output with them bit for bit. The result is interleaved: 1500 stereo frames give 3000
        // floats.
        EXPECT_TRUE(WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, MakeSignal(frames, channels, 48000)));
        return ReadWithSndfile(path);
    }

    // Builds the record without touching the disk, so a test can name a file that does not exist
    // or climb out of the folder with "..". With offset and size left at 0 the tests get the whole
    // file; a bank inside a larger file needs both.
    StreamedResource Resource(const std::string& name, uint64_t offset = 0, uint64_t size = 0)
    {
        StreamedResource resource;
        resource.m_Source = m_Data + "/" + name;
        resource.m_Offset = offset;
        resource.m_Size = size;
        return resource;
    }

    void WaitLoaded(SoundManager& sounds, const SoundHandle& handle)
    {
        for (int i = 0; i < 2000 && handle.GetLoadState() == SoundHandleAPI::kLoadStateLoading; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (i % 10 == 0)
                continue;
            (void)sounds;
        }
    }

    // Declared before m_Data because the constructor takes the data folder's path from it.
    TemporaryFolder m_Bundle;
    std::string m_Data;
};

// A looping 3D sound, mixed in software and decoded whole into memory. Without FMOD_NONBLOCKING
// the open has finished when GetHandle returns; tests that need a waiting voice add that flag.
const FMOD_MODE kSample = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE | FMOD_CREATESAMPLE;

TEST_F(SoundFilesTest, SharedSoundsAreFoundAgainOnlyWhenSharedAndNotForcedNew)
{
    WriteWav("a.wav", 2000);
    WriteWav("b.wav", 2000);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    // This handle stays alive to the end of the test. That keeps its instance in the manager to be
    // found, and it keeps the address from being reused by a later instance, which would upset the
    // pointer comparisons below.
    SoundHandle shared = sounds.GetHandle(Resource("a.wav"), 0, kSample, kSoundFlagShared, nullptr, false);
    ASSERT_EQ(shared.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
    EXPECT_EQ(sounds.GetHandle(Resource("a.wav"), 0, kSample, kSoundFlagShared, nullptr, false).GetInstance(), shared.GetInstance());
    // The last argument forces a new instance although a shared one with the same source and mode
    // exists.
    EXPECT_NE(sounds.GetHandle(Resource("a.wav"), 0, kSample, kSoundFlagShared, nullptr, true).GetInstance(), shared.GetInstance());
    // The mode belongs to what is compared: one more flag is enough to get a different instance.
    EXPECT_NE(sounds.GetHandle(Resource("a.wav"), 0, kSample | FMOD_LOOP_OFF, kSoundFlagShared, nullptr, false).GetInstance(), shared.GetInstance());
    // The found instance's own flag decides, not the request's.
    EXPECT_EQ(sounds.GetHandle(Resource("a.wav"), 0, kSample, 0, nullptr, false).GetInstance(), shared.GetInstance());
    SoundHandle own = sounds.GetHandle(Resource("b.wav"), 0, kSample, 0, nullptr, false);
    // The mirror of the case above: the request is shared, but the existing instance of b.wav was
    // made without the flag, so it is not handed out.
    SoundHandle other = sounds.GetHandle(Resource("b.wav"), 0, kSample, kSoundFlagShared, nullptr, false);
    EXPECT_NE(other.GetInstance(), own.GetInstance());
    // A plain file plays the opened sound itself: no bank is kept.
    EXPECT_EQ(own.GetInstance()->m_FSB, nullptr);
    EXPECT_NE(own.GetInstance()->m_Sound, nullptr);
}

TEST_F(SoundFilesTest, ABankSubSoundLoadsWithinTheTwoPollsOfASynchronousOpen)
{
    std::vector<float> first = WriteWav("one.wav", 1000), second = WriteWav("two.wav", 1500);
    std::vector<soundcodec::BankEntryData> entries;
    for (const char* name : {"one.wav", "two.wav"})
    {
        std::vector<uint8_t> wav = ReadBytes(m_Data + "/" + name);
        soundcodec::BankEntryData entry;
        ASSERT_EQ(soundcodec::ParseWav(wav.data(), wav.size(), entry.info), soundcodec::kOk);
        // Only the sample bytes go into the bank entry, since the format already sits in
        // entry.info. ParseWav has checked the header before its offsets are used to cut the
        // vector.
        entry.data.assign(wav.begin() + long(entry.info.dataOffset), wav.begin() + long(entry.info.dataOffset + entry.info.dataSize));
        entries.push_back(entry);
    }
    std::vector<uint8_t> bank = soundcodec::WriteBank(entries);
    // 64 bytes in front of the bank put it at a non-zero offset, so the load works only if the
    // resource's offset is honoured.
    std::vector<uint8_t> file(64, 0);
    file.insert(file.end(), bank.begin(), bank.end());
    ASSERT_TRUE(WriteBytes(m_Data + "/sounds.resource", file));

    TestAudioManager manager;
    // Index 1 picks two.wav, the second entry. FMOD_2D keeps left and right apart, which the exact
    // comparison at the end needs; a 3D sound would be folded to the listener's position.
    SoundHandle handle = manager->GetSoundManager()->GetHandle(Resource("sounds.resource", 64, bank.size()), 1, kSample | FMOD_2D, 0, nullptr, false);
    ASSERT_EQ(handle.GetLoadState(), SoundHandleAPI::kLoadStateLoaded);
    EXPECT_NE(handle.GetInstance()->m_FSB, nullptr);  // the bank stays to be released with its sub-sounds
    unsigned length = 0;
    handle->GetFMODSound()->getLength(&length, FMOD_TIMEUNIT_PCM);
    // 1500 frames tells two.wav from one.wav, which has 1000.
    EXPECT_EQ(length, 1500u);
    SoundChannel voice = handle.CreateChannel(false);
    ASSERT_TRUE(voice.IsValid());
    std::vector<float> out(2 * 1500);
    manager.Mix(1500, out.data());
    EXPECT_EQ(0, std::memcmp(out.data(), second.data(), out.size() * sizeof(float)));
}

TEST_F(SoundFilesTest, AVoiceAskedForWhileLoadingStartsWithItsBufferedParameters)
{
    std::vector<float> expected = WriteWav("bg.wav", 4000);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    SoundHandle handle = sounds.GetHandle(Resource("bg.wav"), 0, kSample | FMOD_NONBLOCKING, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    // Both voices are made before the sound is ready, so neither has an FMOD channel yet. This one
    // starts paused; the values set on it below are held by the voice and applied when Update
    // binds it to a channel.
    SoundChannel voice = handle.CreateChannel(true);
    SoundChannel stopped = handle.CreateChannel(false);
    ASSERT_TRUE(voice.IsValid());
    voice->setPan(0.5f);
    voice->set3DPanLevel(1.5f);
    voice->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 1000);
    voice->m_SourceVolume = 0.5f;
    voice->m_Paused = false;
    stopped->Stop();
    EXPECT_TRUE(stopped.IsValid());  // a waiting voice survives its stop until its sound goes
    // Update is what gives a waiting voice its channel, so the loop has to call it and not just
    // sleep. The limit of 2000 passes turns a load that never ends into a failed ASSERT below
    // instead of a hang.
    for (int i = 0; i < 2000 && !voice->GetFMODChannel(); ++i)
    {
        sounds.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(voice->GetFMODChannel(), nullptr);
    // The stopped voice waited for the same sound and had its chance in the same updates, yet it
    // must not be started.
    EXPECT_EQ(stopped->GetFMODChannel(), nullptr);
    float level = 0;
    voice->GetFMODChannel()->get3DPanLevel(&level);
    EXPECT_EQ(level, 1.0f);  // 1.5 reached the layer at binding and was clamped there
    // Preset to 9 so that a getDelay that writes nothing cannot pass for a correct answer.
    unsigned hi = 9, lo = 9;
    voice->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(lo, 1000u);
    std::vector<float> out(2 * 2000);
    manager.Mix(2000, out.data());
    // Silent until the start delay, then the sound at half volume, fully 3D: at
    // the listener's place both channels sit in the centre (the 2D pan no longer
    // counts).
    EXPECT_EQ(out[2 * 999], 0.0f);
    // The centre gain of 1/sqrt(2) times the source volume of 0.5, about 0.35355. A first frame of
    // 0.2 and 0.4 would give (0.2 + 0.4) * 0.35355 = 0.212 on both sides. The mix starts at clock
    // 0, so the delay of 1000 makes frame 999 the last silent one.
    const float centre = 0.70710677f * 0.5f;
    EXPECT_NEAR(out[2 * 1000], (expected[0] + expected[1]) * centre, 1e-6);
    EXPECT_NEAR(out[2 * 1000 + 1], (expected[0] + expected[1]) * centre, 1e-6);
}

// Loop set on a voice while its sound still loads reaches the channel once the
// sound is ready, whatever else changed with it: a sound that would end goes
// round again, and one that loops by its mode plays once.
TEST_F(SoundFilesTest, LoopSetWhileTheSoundLoadsReachesTheVoiceWhenItIsReady)
{
    struct Case
    {
        const char* name;
        FMOD_MODE loopMode;
        bool loop;
    } cases[] = {{"looping a sound that ends", FMOD_LOOP_OFF, true}, {"ending a sound that loops", FMOD_LOOP_NORMAL, false}};
    const std::vector<float> expected = WriteWav("round.wav", 1500);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so the second starts with no sound or voice left over from
        // the first.
        TestAudioManager manager;
        SoundManager& sounds = *manager->GetSoundManager();
        const FMOD_MODE mode = c.loopMode | FMOD_2D | FMOD_SOFTWARE | FMOD_CREATESAMPLE | FMOD_NONBLOCKING;
        SoundHandle handle = sounds.GetHandle(Resource("round.wav"), 0, mode, 0, nullptr, false);
        ASSERT_TRUE(handle.IsValid());
        SoundChannel voice = handle.CreateChannel(true);
        ASSERT_TRUE(voice.IsValid());
        ASSERT_EQ(voice->GetFMODChannel(), nullptr) << "the sound is still loading";
        // Set while there is no channel to take it. The setters that follow change other buffered
        // values, to show that they do not displace the loop setting.
        voice->SetLoop(c.loop);
        voice->setPriority(10);
        voice->setMute(false);
        voice->setPan(0.0f);
        voice->m_Paused = false;
        for (int i = 0; i < 2000 && !voice->GetFMODChannel(); ++i)
        {
            sounds.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(voice->GetFMODChannel(), nullptr);
        std::vector<float> out(2 * 3000);
        manager.Mix(3000, out.data());
        // The first round as it was written; the second again or silence.
        size_t wrong = 0;
        for (size_t i = 0; i < 2 * 3000; ++i)
        {
            // expected holds 1500 * 2 = 3000 floats and out holds 6000. Index 3001 is therefore in
            // the second round: it must equal expected[1] when the voice loops and 0 when it plays
            // once.
            const float want = i < expected.size() || c.loop ? expected[i % expected.size()] : 0.0f;
            // Counting the wrong samples gives one failure line for a case instead of up to 6000.
            wrong += std::fabs(out[i] - want) > 1e-6f ? 1 : 0;
        }
        EXPECT_EQ(0u, wrong);
        bool playing = true;
        // Asked before manager->Update(), whose end callbacks would destroy the finished voice and
        // leave nothing to ask.
        voice->isPlaying(&playing);
        EXPECT_EQ(c.loop, playing);
    }
}

TEST_F(SoundFilesTest, WhenEveryWaitingVoiceWasStoppedTheSoundIsDisposed)
{
    WriteWav("gone.wav", 4000);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    // Declared outside the block so that it outlives the handle. After the block the stopped voice
    // is the only thing in the test that still refers to the sound.
    SoundChannel voice;
    {
        SoundHandle handle = sounds.GetHandle(Resource("gone.wav"), 0, kSample | FMOD_NONBLOCKING, 0, nullptr, false);
        voice = handle.CreateChannel(false);
        voice->Stop();
    }
    // The sound may pass from the loading list to the disposed list before it is gone, so the loop
    // waits until both are empty.
    for (int i = 0; i < 2000 && (sounds.GetLoadingCount() || sounds.GetDisposedCount()); ++i)
    {
        sounds.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(sounds.GetLoadingCount(), 0u);
    EXPECT_EQ(sounds.GetLoadedCount(), 0u);
    EXPECT_EQ(sounds.GetDisposedCount(), 0u);
    EXPECT_FALSE(voice.IsValid());
}

TEST_F(SoundFilesTest, ASoundReleasedWhileLoadingIsReleasedAndNothingWaitsForever)
{
    // Twenty seconds of stereo, 960000 frames, so that the load has real work left when Dispose is
    // called right after the request.
    WriteWav("slow.wav", 48000 * 20);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    {
        SoundHandle handle = sounds.GetHandle(Resource("slow.wav"), 0, kSample | FMOD_NONBLOCKING, 0, nullptr, false);
        handle.GetInstance()->Dispose();
        EXPECT_FALSE(handle.IsValid());
    }
    auto start = std::chrono::steady_clock::now();
    // No Update comes before this call, so the flush itself has to deal with a load that may still
    // be running. The time limit shows that it comes back, and the counts show that it left
    // nothing behind.
    sounds.FlushDisposedSounds();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(sounds.GetDisposedCount(), 0u);
    EXPECT_EQ(sounds.GetLoadingCount(), 0u);
}

TEST_F(SoundFilesTest, InstancePerPlaySoundsOpenAFreshInstanceInOneRing)
{
    WriteWav("stream.wav", 48000);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    const FMOD_MODE stream = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE | FMOD_CREATESTREAM;
    SoundHandle clipHandle = sounds.GetHandle(Resource("stream.wav"), 0, stream, kSoundFlagInstancePerPlay, nullptr, false);
    // A raw pointer that does not keep the instance alive. It may be followed while voice a holds
    // the instance, but not after the Update that removes it.
    SoundHandle::Instance* first = clipHandle.GetInstance();
    SoundChannel a = clipHandle.CreateChannel(false);
    SoundChannel b = clipHandle.CreateChannel(false);
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    // The first play uses the instance that the handle already had; the second opens a new one and
    // moves the handle to it. Both are linked through m_NextInstance in a circle, first to second
    // and back to first.
    SoundHandle::Instance* second = clipHandle.GetInstance();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->m_NextInstance, second);
    EXPECT_EQ(second->m_NextInstance, first);
    EXPECT_EQ(a->GetHandle().GetInstance(), first);
    // The first instance lives on through its voice; it goes when the voice ends.
    a->Stop();
    EXPECT_FALSE(a.IsValid());
    sounds.Update();
    // With the first instance gone the ring closes on the one that is left, so it points to itself
    // and not to a removed neighbour.
    EXPECT_EQ(second->m_NextInstance, second);
    EXPECT_TRUE(b.IsValid());
}

TEST_F(SoundFilesTest, DisposeEmptiesHandlesAndPlayingADisposedSoundIsRefused)
{
    WriteWav("d.wav", 1000);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    SoundHandle handle = sounds.GetHandle(Resource("d.wav"), 0, kSample, 0, nullptr, false);
    SoundHandle copy = handle;
    SoundChannel voice = handle.CreateChannel(false);
    ASSERT_TRUE(voice.IsValid());
    SoundHandle::Instance* instance = handle.GetInstance();
    instance->Dispose();
    EXPECT_FALSE(handle.IsValid());
    // Dispose works on the instance, so it empties all handles that refer to it, not just the one
    // it was reached through.
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(voice.IsValid());  // stopping a playing voice destroys it at once
    EXPECT_FALSE(handle.CreateChannel(false).IsValid());
    LogCapture log;
    // The handles are empty and refuse by themselves, so the instance is called directly to reach
    // its own check. The raw pointer still holds here because the disposed instance is removed by
    // the Update further down.
    EXPECT_FALSE(instance->CreateChannel(copy, false).IsValid());
    EXPECT_TRUE(log.Contains("Error: Trying to play disposed sound!"));
    sounds.Update();
    EXPECT_EQ(sounds.GetDisposedCount(), 0u);
}

TEST_F(SoundFilesTest, ReleasingTheLastHandleWhileAVoicePlaysKeepsTheSound)
{
    WriteWav("k.wav", 2000);
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    SoundChannel voice;
    {
        // FMOD_LOOP_OFF lets the sound end: its 2000 frames run out within the 3000 mixed below.
        // The handle goes at the end of the block, and from then on the voice alone keeps the
        // sound loaded.
        SoundHandle handle = sounds.GetHandle(Resource("k.wav"), 0, kSample | FMOD_LOOP_OFF, 0, nullptr, false);
        voice = handle.CreateChannel(false);
    }
    sounds.Update();
    EXPECT_EQ(sounds.GetLoadedCount(), 1u);
    manager.Mix(3000);
    manager->Update();  // the channel ended: its end callback destroys the voice
    EXPECT_FALSE(voice.IsValid());
    // A separate step after the voice is destroyed: the sound has now lost its last user, and this
    // Update takes it out of the loaded list and releases it.
    sounds.Update();
    EXPECT_EQ(sounds.GetLoadedCount(), 0u);
    EXPECT_EQ(sounds.GetDisposedCount(), 0u);
}

TEST_F(SoundFilesTest, RefusedResourcesLogOneLineAndGiveNoSound)
{
    WriteWav("r.wav", 1000);
    size_t size = ReadBytes(m_Data + "/r.wav").size();
    std::string outside = m_Bundle.Path("outside.wav");
    WriteWithSndfile(outside, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, MakeSignal(100, 1, 48000));
    TestAudioManager manager;
    SoundManager& sounds = *manager->GetSoundManager();
    // The fourth offset is 2^32. Cut to 32 bits it would become 0 and look like a valid start, so
    // it has to be checked in 64 bits. The three ".." in the last path climb from
    // Contents/Resources/Data to the bundle's root, where outside.wav does exist; it is refused
    // for its place, not for being absent.
    struct { const char* name; StreamedResource resource; const char* logged; } cases[] = {
        {"past the end", Resource("r.wav", 0, size + 1), "Error: Cannot create FMOD::Sound instance for resource"},
        {"offset past the end", Resource("r.wav", size + 10, 4), "Error: Cannot create FMOD::Sound instance for resource"},
        {"beyond 4 GB", Resource("r.wav", uint64_t(1) << 32, 4), "Error: Cannot create FMOD::Sound instance for resource"},
        {"missing", Resource("none.wav"), "Error: Cannot create FMOD::Sound instance for resource"},
        {"outside the data folder", Resource("../../../outside.wav"), "refused"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        SoundHandle handle = sounds.GetHandle(c.resource, 0, kSample, 0, nullptr, false);
        EXPECT_FALSE(handle.IsValid()) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        EXPECT_LE(log.Errors().size(), 2u) << c.name;
    }
    // Filled by hand because Resource() would put the data folder in front of the path.
    StreamedResource absolute;
    absolute.m_Source = outside;
    LogCapture log;
    EXPECT_FALSE(sounds.GetHandle(absolute, 0, kSample, 0, nullptr, false).IsValid());
    EXPECT_TRUE(log.Contains("refused"));
}

TEST(AudioClipModes, LoadTypesChannelsLengthsAndTrackersGiveTheirModes)
{
    struct Case
    {
        const char* name;
        int loadType, channels, compression;
        float length;
        bool tracker, background;
        FMOD_MODE mode;
        uint32_t flags;
    };
    // The mode values are sums of FMOD flags. 0x152 is FMOD_LOOP_NORMAL (0x2), FMOD_3D (0x10),
    // FMOD_SOFTWARE (0x40) and FMOD_CREATESAMPLE (0x100), the same as kSample. In 0x252 the sample
    // is kept compressed (0x200), in 0xD2 it is a stream (0x80), and 0x10000 adds the background
    // load. The tracker row asks for a background load but must come out without that bit.
    const Case cases[] = {
        {"decompress on load", 0, 2, 0, 2.0f, false, false, 0x152, 0},
        {"compressed in memory", 1, 2, 0, 2.0f, false, false, 0x252, 0},
        {"streaming", 2, 2, 0, 2.0f, false, false, 0xD2, 2},
        {"short stereo stream stays in memory", 2, 2, 0, 0.3f, false, false, 0x252, 0},
        {"six compressed channels stream", 1, 6, 3, 2.0f, false, false, 0xD2, 2},
        {"six PCM channels stay in memory", 1, 6, 0, 2.0f, false, false, 0x252, 0},
        {"hardware format", 0, 2, 4, 2.0f, false, false, 0x132, 0},
        {"background", 0, 2, 0, 2.0f, false, true, 0x10152, 0},
        {"tracker in background blocks", 1, 2, 0, 2.0f, true, true, 0x4252, 2},
    };
    EnsurePlayerClasses();
    for (const Case& c : cases)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->m_LoadType = c.loadType;
        clip->m_Channels = c.channels;
        clip->m_CompressionFormat = c.compression;
        clip->m_Length = c.length;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        FMOD_MODE mode = 0;
        // Starts at a value that no row expects, so a flags result of 0 proves that ComputeMode
        // wrote it.
        uint32_t flags = 9;
        EXPECT_TRUE(clip->ComputeMode(mode, flags)) << c.name;
        EXPECT_EQ(mode, c.mode) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
        DestroySingleObject(clip);
    }
}

TEST_F(SoundFilesTest, AClipLoadsAtAwakeAndPlaysItsResourceExactly)
{
    std::vector<float> expected = WriteWav("clip.wav", 3000);
    // The clip's resource names the size of the whole file, header included, unlike the plain
    // requests above that leave it at 0.
    size_t size = ReadBytes(m_Data + "/clip.wav").size();
    TestAudioManager manager;
    struct { const char* name; bool preload; int loadType; int stateAfterAwake; } cases[] = {
        {"preloaded sample", true, 0, SoundHandleAPI::kLoadStateLoaded},
        {"preloaded stream", true, 2, SoundHandleAPI::kLoadStateLoaded},
        {"not preloaded", false, 0, SoundHandleAPI::kLoadStateNone},
    };
    for (const auto& c : cases)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->m_Frequency = 48000;
        clip->m_Channels = 2;
        clip->m_Length = 3000.0f / 48000.0f;
        clip->m_LoadType = c.loadType;
        clip->m_PreloadAudioData = c.preload;
        clip->m_Resource = Resource("clip.wav", 0, size);
        clip->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(clip->GetLoadState(), c.stateAfterAwake) << c.name;
        if (!c.preload)
        {
            // The first call starts the load and reports true; the second finds the sound already
            // requested and reports false. A preloaded clip is in that state from its awake on.
            EXPECT_TRUE(clip->LoadAudioData());
            EXPECT_FALSE(clip->LoadAudioData());
        }
        else
            EXPECT_FALSE(clip->LoadAudioData());
        // Made paused so that the voice can be switched to 2D before its first sample is mixed.
        SoundChannel voice = clip->AllocateChannel(true, 0);
        ASSERT_TRUE(voice.IsValid()) << c.name;
        unsigned hi = 1, lo = 1;
        voice->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // Both words were preset to 1, so the combined value is 0 only if each of them was written
        // as 0.
        EXPECT_EQ(hi | lo, 0u) << "a start time of 0 sets no delay";
        // Played in 2D (a clip's sound is 3D), so that its channels stay apart.
        voice->set3DPanLevel(0.0f);
        voice->m_Paused = false;
        // Here the voice already has its channel, so the changed m_Paused field has to be passed
        // on explicitly. The waiting voices above needed no such call, as binding applied it.
        voice->UpdatePauseState();
        std::vector<float> out(2 * 3000);
        manager.Mix(3000, out.data());
        EXPECT_EQ(0, std::memcmp(out.data(), expected.data(), out.size() * sizeof(float))) << c.name;
        voice->Stop();
        if (!c.preload)
        {
            EXPECT_TRUE(clip->UnloadAudioData());
            EXPECT_EQ(clip->GetLoadState(), SoundHandleAPI::kLoadStateNone);
        }
        else
        {
            LogCapture log;
            EXPECT_FALSE(clip->UnloadAudioData());
            EXPECT_TRUE(log.Contains("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."));
        }
        DestroySingleObject(clip);
    }
}

TEST(AudioClipModes, AClipWithoutResourceOrWithAudioDisabledMakesNoSound)
{
    EnsurePlayerClasses();
    for (bool disabled : {false, true})
    {
        TestAudioManager manager([&](AudioManager& m) { m.m_DisableAudio = disabled; });
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // One round has audio enabled but no source, the other has a source but audio disabled.
        // Either condition alone must be enough to leave the clip without a sound.
        clip->m_Resource.m_Source = disabled ? "anything.wav" : "";
        clip->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(clip->GetLoadState(), 0);
        EXPECT_FALSE(clip->AllocateChannel(true, 0).IsValid());
        EXPECT_FALSE(clip->ReadyToPlay());
        // The two rounds differ here: with audio disabled LoadAudioData reports true although no
        // sound exists, and without a resource it reports false.
        EXPECT_EQ(clip->LoadAudioData(), disabled);
        DestroySingleObject(clip);
    }
}
}
