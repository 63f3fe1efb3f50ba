// A movie's sound through an audio source: the clip's endless 16-bit stream
// pulled from the movie's queue by the mixer, against the same Vorbis stream
// decoded by libvorbisfile and rounded by the movie's 16-bit rule; the voice
// handed to the movie, paused with it and stopped by it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Player/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Video/MovieTexture.h"
#include "Tests/Audio/Support/AudioSceneSupport.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Video/CommandedDownload.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
struct MemoryFile
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const size_t bytes = std::min(size * count, file.bytes->size() - file.position);
    std::memcpy(out, file.bytes->data() + file.position, bytes);
    file.position += bytes;
    return size ? bytes / size : 0;
}

// The interleaved samples of the movie's Vorbis stream as the movie queues
// them (16 bits), in the mixer's float scale.
std::vector<float> ReferenceSound(const std::vector<uint8_t>& movie, int& channels)
{
    MemoryFile file{&movie, 0};
    OggVorbis_File vf;
    ov_callbacks callbacks = {&ReadMemory, nullptr, nullptr, nullptr};
    std::vector<float> out;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return out;
    channels = ov_info(&vf, -1)->channels;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(&vf, &pcm, 1024, &section);
        if (frames <= 0)
            break;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                out.push_back(float(MoviePlayback::FloatToPCM16(pcm[c][i])) / 32768.0f);
    }
    ov_clear(&vf);
    return out;
}

void At44100(AudioManager& manager)
{
    manager.m_SampleRate = 44100;
}

// The interleaved float samples of a downloaded Ogg Vorbis file (two channels).
std::vector<float> DownloadReference(const std::vector<uint8_t>& bytes)
{
    std::vector<float> reference;
    MemoryFile file{&bytes, 0};
    OggVorbis_File vf;
    ov_callbacks callbacks = {&ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return reference;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const long frames = ov_read_float(&vf, &pcm, 1024, &section);
        if (frames <= 0)
            break;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                reference.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    return reference;
}

// A source plays the clip: what the mixer hears, from its onset, is the reference.
void ExpectClipPlaysTheReference(AudioScene& scene, AudioClip* clip, const std::vector<float>& reference)
{
    scene.MakeListener();
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), clip);
    source->Play();
    std::vector<float> heard;
    for (int frame = 0; frame < 30; ++frame)
    {
        scene.Frame();
        const std::vector<float> block = scene.Mix(1024);
        heard.insert(heard.end(), block.begin(), block.end());
    }
    size_t onset = 0;
    while (onset < heard.size() && heard[onset] == 0.0f && reference[onset] != 0.0f)
        ++onset;
    onset -= onset % 2;
    size_t wrong = 0, compared = 0;
    for (size_t i = 0; i < reference.size() && onset + i < heard.size(); ++i, ++compared)
        if (std::fabs(heard[onset + i] - reference[i]) > 1e-5f)
            ++wrong;
    EXPECT_GE(compared, reference.size() / 2);
    EXPECT_EQ(0u, wrong) << "from " << onset;
}

class MovieSoundTest : public ::testing::Test
{
protected:
    MovieSoundTest() : m_Time(ManagerContext::kTimeManager) {}
    void SetUp() override
    {
        FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        if (GetIAudio() == nullptr)
            ModuleManager::Get().GetInitializeModuleList().Invoke();
    }
    ManualClock m_Clock;
    ContextManager<TimeManager> m_Time;
};
}  // namespace

TEST_F(MovieSoundTest, SourcePlaysTheMoviesSoundSampleForSample)
{
    AudioScene scene(&At44100);
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.audioSeconds = 1.0;
    spec.toneHz = 441.0f;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    int channels = 0;
    const std::vector<float> reference = ReferenceSound(bytes, channels);
    ASSERT_EQ(2, channels);
    ASSERT_GT(reference.size(), 44100u);

    MovieTexture* movie = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    movie->Reset();
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(movie->IsLoaded());
    EXPECT_EQ(0, movie->GetDataWidth());  // sound only: an empty frame buffer
    scene.MakeListener();
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), clip);
    source->Play();
    ASSERT_TRUE(movie->GetMoviePlayback().GetAudioChannel().IsValid());
    movie->Play();

    // The sound drives the clock: the decoded position less the play time of a
    // full queue (65536 bytes of 16-bit stereo at 44100 Hz), plus the time
    // since that decode (none when this frame's pass decoded).
    MoviePlayback& playback = movie->GetMoviePlayback();
    const double lag = 65536.0 / 176400.0;
    int exact = 0;
    std::vector<float> heard;
    for (int frame = 0; frame < 80; ++frame)
    {
        m_Clock.Advance(1024.0 / 44100.0);
        BaseVideoTexture::UpdateVideoTextures();
        if (frame > 0 && frame < 30)
        {
            const double decoded = double(playback.GetAudioBufferGranulePos()) / 44100.0;
            const double clock = playback.GetMovieTime(true);
            EXPECT_GE(clock, decoded - lag - 1e-9) << frame;
            exact += std::fabs(clock - (decoded - lag)) < 1e-9 ? 1 : 0;
        }
        scene.Frame();
        const std::vector<float> block = scene.Mix(1024);
        heard.insert(heard.end(), block.begin(), block.end());
    }
    // The queue starts filling when the voice plays: silence first, then the
    // stream from its first sample.
    size_t onset = 0;
    while (onset < heard.size() && heard[onset] == 0.0f)
        ++onset;
    onset -= onset % 2;
    ASSERT_LT(onset, heard.size() / 2);
    // The movie's voice is not bound to the source: it plays in 3D at the
    // origin, where the listener is, so each speaker gets both channels at the
    // centre's equal-power gain.
    const float centre = float(std::cos(M_PI / 4));
    size_t compared = 0, wrong = 0;
    for (size_t i = 0; onset + i < heard.size() && i + 1 < reference.size() && compared < 44100; ++i, ++compared)
    {
        const size_t frame = i - i % 2;
        const float expected = centre * (reference[frame] + reference[frame + 1]);
        if (std::fabs(heard[onset + i] - expected) > 1e-5f)
            ++wrong;
    }
    EXPECT_GE(exact, 5);
    EXPECT_GE(compared, 20000u);
    EXPECT_EQ(0u, wrong) << "of " << compared << " from sample " << onset;

    // Pausing the movie pauses its voice; stopping detaches it and empties the queue.
    movie->Pause();
    bool playing = true;
    movie->GetMoviePlayback().GetAudioChannel()->isPlaying(&playing);
    EXPECT_TRUE(movie->GetMoviePlayback().GetAudioChannel()->m_Paused);
    movie->Stop();
    EXPECT_FALSE(movie->GetMoviePlayback().GetAudioChannel().IsValid());
    std::vector<uint8_t> probe(4);
    void* target = probe.data();
    EXPECT_FALSE(clip->GetQueuedAudioData(&target, 1));
    DestroySingleObject(movie);
    DestroySingleObject(clip);
}

TEST_F(MovieSoundTest, DownloadedClipOpensOnceCompleteAndPlaysItsBytes)
{
    AudioScene scene(&At44100);
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.audioSeconds = 0.5;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    const std::vector<float> reference = DownloadReference(bytes);
    ASSERT_FALSE(reference.empty());
    CommandedDownload* download = new CommandedDownload("http://127.0.0.1/tone.ogg");
    AudioClip* clip = static_cast<AudioClip*>(GetIAudio()->CreateAudioClipFromWWW(*download, false, false, 0));
    ASSERT_NE(nullptr, clip);
    // Not streamed: silent and not ready until the download completes.
    download->Feed(bytes.data(), bytes.size() / 2);
    download->SetProgress(0.5f);
    EXPECT_FALSE(clip->ReadyToPlay());
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    download->Feed(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
    download->SetProgress(0.99f);
    EXPECT_FALSE(clip->ReadyToPlay());
    download->SetProgress(1.0f);
    download->Finish();
    ASSERT_TRUE(clip->ReadyToPlay());
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());

    ExpectClipPlaysTheReference(scene, clip, reference);
    // The clip gives its reference up when it is destroyed.
    EXPECT_EQ(2, download->GetReferenceCount());
    DestroySingleObject(clip);
    EXPECT_EQ(1, download->GetReferenceCount());
    download->Release();
}


// A streamed download clip tries to open its stream whenever it is asked
// whether it is ready, while the download still arrives; a non-streamed one
// does not try before progress 1.0. The sound layer reads a stream's whole
// file when it opens it, so each try before every byte is there fails with the
// sound layer's error and leaves the clip silent; once the download reports
// progress 1.0 the clip opens, before the download says it is done, and plays
// its bytes.
TEST_F(MovieSoundTest, StreamedDownloadClipTriesToOpenWhileItArrivesAndPlaysOnceItsBytesAreThere)
{
    AudioScene scene(&At44100);
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.audioSeconds = 0.5;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    const std::vector<float> reference = DownloadReference(bytes);
    ASSERT_FALSE(reference.empty());
    CommandedDownload* download = new CommandedDownload("http://127.0.0.1/tone.ogg");
    AudioClip* clip = static_cast<AudioClip*>(GetIAudio()->CreateAudioClipFromWWW(*download, true, false, 0));
    ASSERT_NE(nullptr, clip);
    struct Step
    {
        size_t bytes;      // received so far
        float progress;
        const char* error; // what the failed try reports
    };
    const Step arriving[] = {
        {0, 0.0f, "The data is not ready yet."},
        {bytes.size() / 4, 0.25f, "The end of the file was reached before the data asked for."},
        {bytes.size(), 0.99f, "The end of the file was reached before the data asked for."},
    };
    size_t fed = 0;
    for (const Step& step : arriving)
    {
        SCOPED_TRACE(step.progress);
        download->Feed(bytes.data() + fed, step.bytes - fed);
        fed = step.bytes;
        download->SetProgress(step.progress);
        LogCapture log;
        EXPECT_FALSE(clip->ReadyToPlay());
        EXPECT_FALSE(clip->GetSoundHandle().IsValid());
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_NE(std::string::npos, log.Errors()[0].find(step.error)) << log.Errors()[0];
    }
    download->SetProgress(1.0f);
    {
        LogCapture log;
        ASSERT_TRUE(clip->ReadyToPlay());
        EXPECT_TRUE(log.Errors().empty());
    }
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    EXPECT_FALSE(download->IsDone());
    ExpectClipPlaysTheReference(scene, clip, reference);
    DestroySingleObject(clip);
    download->Release();
}
