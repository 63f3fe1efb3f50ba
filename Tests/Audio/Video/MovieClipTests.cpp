// Clips fed at run time and movie textures: the download type rules, the four
// download callbacks on a download fed by hand, the movie sound queue and its
// limit, the movie texture's stored form, awake and download readiness, and
// the audio module's two download operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Audio/Video/CommandedDownload.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
// Drives clips and movie textures through the calls the engine makes: creation from a download,
// the FMOD file callbacks, storing and awakening, and the per-frame texture update. The fixture
// supplies what these share: a hand-moved clock, a time manager, an audio manager and two lists of
// what to free. Produced objects are remembered by instance ID, downloads by a reference the
// fixture owns. A test that gets a clip or movie by another route than Make must add its ID to the
// list itself.
class MovieClipTest : public TextureClassTest
{
protected:
    // The player's test environment has registered the classes.
    static void SetUpTestSuite() {}
    MovieClipTest() : m_Time(ManagerContext::kTimeManager) {}
    void SetUp() override
    {
        TextureClassTest::SetUp();
        FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        // The modules start as the player starts them, once per process.
        if (GetIAudio() == nullptr)
            ModuleManager::Get().GetInitializeModuleList().Invoke();
        ASSERT_NE(nullptr, GetIAudio());
        m_Audio.reset(new TestAudioManager());
    }
    void TearDown() override
    {
        // Going through IDs skips objects that are already gone, which a stored pointer could not
        // tell. Objects go first, while the fixture's download references and the audio manager
        // still exist, because a clip or movie made from a download holds its own reference to it.
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        m_Objects.clear();
        for (CommandedDownload* download : m_Downloads)
            download->Release();
        m_Downloads.clear();
        m_Audio.reset();
        TextureClassTest::TearDown();
    }
    // Produces an object with a fresh ID, gives it default values by Reset and registers it for
    // TearDown. It does not awaken the object: a test fills it first and then calls AwakeFromLoad
    // itself if it needs that.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // The new download's first reference belongs to the fixture and is released in TearDown, so
    // the pointer stays usable for the whole test. A count of 1 therefore means that nobody else
    // holds it.
    CommandedDownload* Download(const std::string& url)
    {
        m_Downloads.push_back(new CommandedDownload(url));
        return m_Downloads.back();
    }

    ManualClock m_Clock;
    ContextManager<TimeManager> m_Time;
    std::unique_ptr<TestAudioManager> m_Audio;
    std::vector<int> m_Objects;
    std::vector<CommandedDownload*> m_Downloads;
};
}  // namespace

TEST_F(MovieClipTest, DownloadTypesFromTheURLOrTheCaller)
{
    struct Case
    {
        const char* url;
        bool stream;
        // 0 leaves the type to the URL's extension, and another value overrides it: the URL
        // without an extension is refused with 0 and accepted with the Ogg Vorbis type.
        int type;
        bool accepted;
        const char* message;
    } cases[] = {
        {"http://127.0.0.1/song.MP3", false, 0, false, "Streaming of 'mp3' on this platform is not supported"},
        {"http://127.0.0.1/song.mp2", true, 0, false, "Streaming of 'mp2' on this platform is not supported"},
        {"http://127.0.0.1/sound", false, 0, false, "Unable to determine the audio type from the URL (http://127.0.0.1/sound) . Please specify the type."},
        {"http://127.0.0.1/sound", false, FMOD_SOUND_TYPE_OGGVORBIS, true, nullptr},
        {"http://127.0.0.1/tune.XM", true, 0, false, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"},
        {"http://127.0.0.1/tune.xm", false, 0, true, nullptr},
        {"http://127.0.0.1/a.wav", true, 0, true, nullptr},
    };
    for (const Case& c : cases)
    {
        CommandedDownload* download = Download(c.url);
        LogCapture log;
        AudioClip* clip = static_cast<AudioClip*>(GetIAudio()->CreateAudioClipFromWWW(*download, c.stream, false, c.type));
        EXPECT_EQ(c.accepted, clip != nullptr) << c.url;
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.url;
        }
        if (clip)
        {
            m_Objects.push_back(clip->GetInstanceID());
            // The clip holds one reference until it is cleaned up.
            EXPECT_EQ(2, download->GetReferenceCount()) << c.url;
            EXPECT_EQ(download, clip->GetLegacyData()->m_StreamData);
        }
        else
            EXPECT_EQ(1, download->GetReferenceCount()) << c.url;
    }
    EXPECT_EQ(FMOD_SOUND_TYPE_S3M, AudioClip::GetFormatFromExtension("S3M"));
    EXPECT_FALSE(AudioClip::IsFormatSupportedByPlatform("mp3"));
    EXPECT_TRUE(AudioClip::IsFormatSupportedByPlatform("OGG"));
    EXPECT_FALSE(GetIAudio()->IsFormatSupportedByPlatform("aiff"));
}

TEST_F(MovieClipTest, DownloadCallbacksWaitReadAndSeekWithinWhatArrived)
{
    CommandedDownload* download = Download("http://127.0.0.1/a.ogg");
    // The callbacks have FMOD's file signature, whose name argument is a string; the download's
    // address travels in it and comes back as the handle. The bytes at that address are not text
    // and must not be read as such.
    const char* name = reinterpret_cast<const char*>(download);
    unsigned size = 0;
    void* handle = nullptr;
    void* state = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::WWWOpen(name, 0, &size, &handle, &state));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWOpen(nullptr, 0, &size, &handle, &state));
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    download->Feed(bytes.data(), bytes.size());
    {
        // At progress 0 the size is what arrived so far.
        EXPECT_EQ(FMOD_OK, AudioClip::WWWOpen(name, 0, &size, &handle, &state));
        EXPECT_EQ(1000u, size);
        EXPECT_EQ(FMOD_OK, AudioClip::WWWClose(handle, state));
    }
    // A quarter of the file has arrived, so the estimate is 1000 / 0.25 = 4000 bytes.
    download->SetProgress(0.25f);
    ASSERT_EQ(FMOD_OK, AudioClip::WWWOpen(name, 0, &size, &handle, &state));
    EXPECT_EQ(4000u, size);
    EXPECT_EQ(download, handle);
    std::vector<uint8_t> buffer(4096, 0xEE);
    unsigned read = 0;
    // Everything that arrived, then the received end: not ready while running.
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::WWWRead(handle, buffer.data(), 4096, &read, state));
    EXPECT_EQ(1000u, read);
    EXPECT_EQ(0, std::memcmp(buffer.data(), bytes.data(), 1000));
    // The position is now 1000, the end of what arrived. With nothing to copy and the download
    // still running, the answer tells FMOD to wait; the read at the same position after Finish
    // gives end of file.
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::WWWRead(handle, buffer.data(), 4096, &read, state));
    EXPECT_EQ(0u, read);
    // Seeks stay within the received bytes and the estimate.
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, AudioClip::WWWSeek(handle, 1001, state));
    EXPECT_EQ(FMOD_OK, AudioClip::WWWSeek(handle, 500, state));
    EXPECT_EQ(FMOD_OK, AudioClip::WWWRead(handle, buffer.data(), 100, &read, state));
    EXPECT_EQ(100u, read);
    // The seek moved back to 500, where the pattern holds 500 * 7 = 3500, or 172 modulo 256.
    EXPECT_EQ(bytes[500], buffer[0]);
    // Once done, the end is the end of the file.
    download->Finish();
    EXPECT_EQ(FMOD_OK, AudioClip::WWWSeek(handle, 1000, state));
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::WWWRead(handle, buffer.data(), 16, &read, state));
    EXPECT_EQ(0u, read);
    EXPECT_EQ(FMOD_OK, AudioClip::WWWClose(handle, state));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWRead(nullptr, buffer.data(), 16, &read, nullptr));
}

TEST_F(MovieClipTest, MovieSoundQueueHoldsThreeBlocks)
{
    AudioClip* clip = Make<AudioClip>();
    {
        LogCapture log;
        std::vector<uint8_t> block(16384, 1);
        // A clip fresh from Make is not in legacy mode, so each of these three calls logs its own
        // signature, and the two with a result give false or null.
        EXPECT_FALSE(clip->QueueAudioData(block.data(), 16384));
        clip->ClearQueue();
        EXPECT_EQ(nullptr, clip->GetMoviePlayback());
        EXPECT_TRUE(log.Contains("Trying to call bool AudioClip::QueueAudioData(void *, unsigned int) on non-legacy AudioClip!"));
        EXPECT_TRUE(log.Contains("Trying to call void AudioClip::ClearQueue() on non-legacy AudioClip!"));
        EXPECT_TRUE(log.Contains("Trying to call MoviePlayback *AudioClip::GetMoviePlayback() const on non-legacy AudioClip!"));
    }
    clip->EnableLegacyMode();
    std::vector<uint8_t> block(16384);
    for (int i = 0; i < 4; ++i)
    {
        std::memset(block.data(), i + 1, block.size());
        // Three blocks make 49152 bytes; the fourth would make 65536 and is refused whole, leaving
        // the first three as they were. Each block is filled with its number, so later reads show
        // which block a byte came from.
        EXPECT_EQ(i < 3, clip->QueueAudioData(block.data(), 16384)) << i;
    }
    std::vector<uint8_t> out(65536, 0);
    void* target = out.data();
    // More than is queued: nothing copied, nothing removed.
    EXPECT_FALSE(clip->GetQueuedAudioData(&target, 49153));
    EXPECT_EQ(0, out[0]);
    ASSERT_TRUE(clip->GetQueuedAudioData(&target, 4096));
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(1, out[4095]);
    // 45056 + 16384 = 61440 fits now.
    std::memset(block.data(), 4, block.size());
    EXPECT_TRUE(clip->QueueAudioData(block.data(), 16384));
    ASSERT_TRUE(clip->GetQueuedAudioData(&target, 61440));
    EXPECT_EQ(1, out[0]);
    // The first read took 4096 bytes of block 1 and left 12288, so block 2 starts at exactly this
    // index. The last byte comes from the block queued after that read.
    EXPECT_EQ(2, out[12288]);
    EXPECT_EQ(4, out[61439]);
    clip->ClearQueue();
    EXPECT_FALSE(clip->GetQueuedAudioData(&target, 1));
}

TEST_F(MovieClipTest, StoredMovieLoadsLinksItsClipAndLoops)
{
    movieenc::MovieSpec spec;
    spec.frames = 4;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    MovieTexture* movie = Make<MovieTexture>();
    AudioClip* clip = Make<AudioClip>();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->SetLoop(true);
    movie->SetMovieAudioClip(clip);
    SetLinear(true);
    movie->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceLinear);
    // The stored form holds the movie's bytes, the loop flag and a reference to the clip. The clip
    // is still alive, so the second texture resolves that reference to the same object and not to
    // a copy.
    const std::vector<uint8_t> stored = texturestore::Write(*movie, false);
    MovieTexture* read = Make<MovieTexture>();
    ASSERT_TRUE(texturestore::ReadStreamed(*read, stored, false));
    EXPECT_TRUE(read->GetLoop());
    EXPECT_EQ(bytes, read->GetMovieData());
    EXPECT_EQ(clip, read->GetMovieAudioClip());
    ClearCalls();
    read->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(read->IsLoaded());
    EXPECT_EQ(64, read->GetDataWidth());
    EXPECT_NE(nullptr, read->GetImageBuffer());
    EXPECT_EQ(1u, Calls("UploadTexture2D").size());
    // The clip now carries the movie's sound description.
    EXPECT_EQ(&read->GetMoviePlayback(), clip->GetMoviePlayback());
    EXPECT_EQ(44100, clip->GetFrequencyPublic());
    EXPECT_EQ(16, clip->GetBitsPerSample());
    // Played through the list: frames upload, the end loops back.
    read->Play();
    int uploads = 0;
    for (int i = 0; i < 60; ++i)
    {
        m_Clock.Advance(0.025);
        BaseVideoTexture::UpdateVideoTextures();
        uploads += read->DidUpdateThisFrame() ? 1 : 0;
    }
    // One run has four pictures, so six uploads are possible only after the movie has rewound. The
    // 60 steps of 0.025 s cover 1.5 s.
    EXPECT_GE(uploads, 6);
    EXPECT_TRUE(read->IsMoviePlaying());
    // Without looping the playback stops at its end; the texture's own flag stays.
    read->SetLoop(false);
    for (int i = 0; i < 60 && read->IsMoviePlaying(); ++i)
    {
        m_Clock.Advance(0.025);
        BaseVideoTexture::UpdateVideoTextures();
    }
    EXPECT_FALSE(read->IsMoviePlaying());
    EXPECT_TRUE(read->IsPlaying());
}

// The assets of a scene awake one by one while the rest is still read: a movie
// may awake before its clip exists. The clip, once read, links itself to the
// movie when it awakes (a source that plays it then gives the movie its voice).
TEST_F(MovieClipTest, AClipReadAfterItsMovieAwokeIsLinkedWhenItAwakes)
{
    movieenc::MovieSpec spec;
    spec.frames = 3;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    MovieTexture* movie = Make<MovieTexture>();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    // Produces and destroys a clip to get an ID that is valid but has no object behind it, as when
    // a scene's clip has not been read yet. The movie keeps the ID, and its lookup gives null
    // until an object takes that ID.
    AudioClip* gone = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const int clipID = gone->GetInstanceID();
    movie->SetStoredAudioClip(clipID);
    DestroySingleObject(gone);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->IsLoaded());
    EXPECT_EQ(nullptr, movie->GetMovieAudioClip());

    // Make would assign a new ID, so the clip is produced by hand under the stored one and
    // registered for TearDown by hand too.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, clipID, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, clip);
    clip->Reset();
    m_Objects.push_back(clipID);
    // Awaking the clip ties both sides: the movie finds the clip by its ID, and the clip gets the
    // movie's playback and with it the sound rate of 44100.
    clip->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(clip, movie->GetMovieAudioClip());
    EXPECT_EQ(&movie->GetMoviePlayback(), clip->GetMoviePlayback());
    EXPECT_EQ(clip, movie->GetMoviePlayback().GetMovieAudioClip());
    EXPECT_EQ(44100, clip->GetFrequencyPublic());
    // A second clip awakening under another identity changes nothing.
    AudioClip* other = Make<AudioClip>();
    other->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(nullptr, other->GetMoviePlaybackIfLegacy());
    EXPECT_EQ(clip, movie->GetMoviePlayback().GetMovieAudioClip());
}

TEST_F(MovieClipTest, MovieWithoutLoadableClipStillPlaysItsPictures)
{
    movieenc::MovieSpec spec;
    spec.frames = 3;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    MovieTexture* movie = Make<MovieTexture>();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, movie->GetMovieAudioClip());
    movie->Play();
    int uploads = 0;
    for (int i = 0; i < 20; ++i)
    {
        m_Clock.Advance(0.025);
        BaseVideoTexture::UpdateVideoTextures();
        uploads += movie->DidUpdateThisFrame() ? 1 : 0;
    }
    // The 20 steps cover 0.5 s. Each of the three pictures uploads in one pass, and without
    // looping nothing is shown again.
    EXPECT_EQ(3, uploads);
    // A texture without a movie does nothing at all.
    MovieTexture* empty = Make<MovieTexture>();
    empty->AwakeFromLoad(kDefaultAwakeFromLoad);
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying());
    EXPECT_FALSE(empty->ReadyToPlay());
}

TEST_F(MovieClipTest, DownloadedMovieIsReadyWhenItsDurationOutlastsTheDownload)
{
    movieenc::MovieSpec spec;
    spec.audio = false;
    spec.frames = 20;
    spec.videoBitrate = 800000;
    std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    // The movie must be shorter than the round size it is padded to with zeros; resize would
    // otherwise cut it. The size of 200000 keeps the duration arithmetic below exact.
    ASSERT_LT(bytes.size(), 200000u);
    bytes.resize(200000, 0);
    CommandedDownload* download = Download("http://127.0.0.1/movie.ogv");
    MovieTexture* movie = static_cast<MovieTexture*>(GetIAudio()->CreateMovieTextureFromWWW(*download));
    ASSERT_NE(nullptr, movie);
    m_Objects.push_back(movie->GetInstanceID());
    ASSERT_NE(nullptr, movie->GetMovieAudioClip());
    m_Objects.push_back(movie->GetMovieAudioClip()->GetInstanceID());
    // 10000 bytes: not loaded, no frame buffer.
    download->Feed(bytes.data(), 10000);
    EXPECT_FALSE(movie->ReadyToPlay());
    EXPECT_EQ(nullptr, movie->GetImageBuffer());
    download->Feed(bytes.data() + 10000, 190000);
    // Progress 0 gives no estimate yet.
    download->SetETA(1.0);
    // A remaining time of 1 s alone is not enough: the total size is derived from the progress, so
    // at 0 there is no duration to compare it with.
    EXPECT_FALSE(movie->ReadyToPlay());
    EXPECT_NE(nullptr, movie->GetImageBuffer());
    EXPECT_EQ(800000, movie->GetMoviePlayback().GetMovieBitrate());
    // 200000 bytes at half way, 800000 bit/s: 400000 / 100000 = 4 s.
    download->SetProgress(0.5f);
    // Readiness compares the remaining time with the 4 s duration and leaves some margin: 4.5 s is
    // too long, while 4.3 s is accepted.
    download->SetETA(4.5);
    EXPECT_FALSE(movie->ReadyToPlay());
    EXPECT_FLOAT_EQ(4.0f, movie->GetMovieDuration());
    download->SetETA(4.3);
    EXPECT_TRUE(movie->ReadyToPlay());
}

TEST_F(MovieClipTest, ScriptClipsOpenUserSoundsOfTheirSize)
{
    struct Case
    {
        bool stream;
        FMOD_MODE kind;
    } cases[] = {{false, FMOD_CREATESAMPLE}, {true, FMOD_CREATESTREAM}};
    for (const Case& c : cases)
    {
        AudioClip* clip = Make<AudioClip>();
        ASSERT_TRUE(clip->CreateUserSound("generated", 44100, 2, 48000, c.stream));
        EXPECT_STREQ("generated", clip->GetName());
        EXPECT_EQ(32, clip->GetBitsPerSample());
        ASSERT_TRUE(clip->GetSoundHandle().IsValid());
        FMOD::Sound* sound = clip->GetSoundHandle().GetInstance()->m_Sound;
        ASSERT_NE(nullptr, sound);
        FMOD_MODE mode = 0;
        sound->getMode(&mode);
        EXPECT_EQ(FMOD_OPENUSER | c.kind, mode & (FMOD_OPENUSER | FMOD_CREATESAMPLE | FMOD_CREATESTREAM)) << c.stream;
        unsigned bytes = 0;
        sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
        // 44100 frames * 2 channels * 4 bytes per float sample = 352800.
        EXPECT_EQ(352800u, bytes);
        FMOD_SOUND_FORMAT format;
        sound->getFormat(nullptr, &format, nullptr, nullptr);
        EXPECT_EQ(FMOD_SOUND_FORMAT_PCMFLOAT, format);
        // Without a script reader the callback answers silence, whatever the
        // buffer held, and success.
        std::vector<float> buffer(512, 0.75f);
        EXPECT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(sound, buffer.data(), unsigned(buffer.size() * 4)));
        EXPECT_EQ(std::vector<float>(512, 0.0f), buffer);
        EXPECT_EQ(FMOD_OK, AudioClip::ScriptPCMSetPositionCallback(sound, 0, 100, FMOD_TIMEUNIT_PCM));
    }
    // A sound of no clip, and lengths beyond 32 bits.
    std::vector<float> buffer(16, 1.0f);
    // With no sound there is no clip to ask, yet the buffer is still cleared before the error is
    // returned, so it does not keep its old samples.
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::ScriptPCMReadCallback(nullptr, buffer.data(), 64));
    EXPECT_EQ(0.0f, buffer[0]);
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, AudioClip::ScriptPCMSetPositionCallback(nullptr, 0, 0, FMOD_TIMEUNIT_PCM));
    AudioClip* huge = Make<AudioClip>();
    LogCapture log;
    // 4294967295 frames * 16 channels * 4 bytes is about 275 GB, beyond FMOD's 32-bit byte length.
    // The call still returns true but leaves no sound, so success here does not imply a valid
    // handle.
    EXPECT_TRUE(huge->CreateUserSound("huge", 0xFFFFFFFFu, 16, 48000, true));
    EXPECT_FALSE(huge->GetSoundHandle().IsValid());
    EXPECT_TRUE(log.Contains("do not make a sound"));
}
