// A movie's sound through an audio source: the clip's endless 16-bit stream
// pulled from the movie's queue by the mixer, against the same Vorbis stream
// decoded by libvorbisfile and rounded by the movie's 16-bit rule; the voice
// is the source's own (its settings apply), held by the movie too, paused with
// it and stopped by it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/Audio/Support/AudioSceneSupport.h"
#include "Tests/Audio/Video/CommandedDownload.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"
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

// The interleaved samples libvorbis decodes from Ogg Vorbis bytes, each passed
// through sample; channels gets the stream's count (nothing when the bytes do
// not open).
template<typename Sample>
std::vector<float> DecodeVorbis(const std::vector<uint8_t>& bytes, int& channels, Sample sample)
{
    MemoryFile file{&bytes, 0};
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
                out.push_back(sample(pcm[c][i]));
    }
    ov_clear(&vf);
    return out;
}

// The interleaved samples of the movie's Vorbis stream as the movie queues
// them (16 bits), in the mixer's float scale.
std::vector<float> ReferenceSound(const std::vector<uint8_t>& movie, int& channels)
{
    return DecodeVorbis(movie, channels, [](float value) { return float(MoviePlayback::FloatToPCM16(value)) / 32768.0f; });
}

void At44100(AudioManager& manager)
{
    manager.m_SampleRate = 44100;
}

// A movie texture loaded from encoded bytes, its sound going to a new clip.
void LoadMovieWithSound(const std::vector<uint8_t>& bytes, MovieTexture*& movie, AudioClip*& clip)
{
    movie = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    movie->Reset();
    clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
}

// The movie's sound through a new source beside a listener, the movie
// playing; the movie, or null (a failure) when it did not load.
MovieTexture* PlayTheMovieThroughASource(AudioScene& scene, const std::vector<uint8_t>& bytes, AudioClip*& clip)
{
    MovieTexture* movie = nullptr;
    LoadMovieWithSound(bytes, movie, clip);
    if (!movie->IsLoaded())
    {
        ADD_FAILURE() << "the movie did not load";
        return nullptr;
    }
    scene.MakeListener();
    scene.MakeSource(Vector3f(0, 0, 0), clip)->Play();
    movie->Play();
    return movie;
}

// The interleaved float samples of a downloaded Ogg Vorbis file (two
// channels), or of its first bytes: what libvorbis decodes from them.
std::vector<float> DownloadReference(const std::vector<uint8_t>& whole, size_t count = size_t(-1))
{
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(std::min(count, whole.size())));
    int channels = 0;
    return DecodeVorbis(bytes, channels, [](float value) { return value; });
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

    MovieTexture* movie = nullptr;
    AudioClip* clip = nullptr;
    LoadMovieWithSound(bytes, movie, clip);
    ASSERT_TRUE(movie->IsLoaded());
    EXPECT_EQ(0, movie->GetDataWidth());  // sound only: an empty frame buffer
    scene.MakeListener();
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), clip);
    source->Play();
    ASSERT_TRUE(movie->GetMoviePlayback().GetAudioChannel().IsValid());
    EXPECT_EQ(movie->GetMoviePlayback().GetAudioChannel().GetRaw(), source->GetMainChannel().GetRaw());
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
        if (frame == 40)
        {
            EXPECT_TRUE(source->IsPlaying());
        }
    }
    // The stream from its first sample, once the movie queued it.
    size_t onset = 0;
    while (onset < heard.size() && heard[onset] == 0.0f)
        ++onset;
    onset -= onset % 2;
    ASSERT_LT(onset, heard.size() / 2);
    // The voice is the source's: the source is 2D, so each speaker plays its
    // own channel at unit gain.
    size_t compared = 0, wrong = 0;
    for (size_t i = 0; onset + i < heard.size() && i < reference.size() && compared < 44100; ++i, ++compared)
        if (std::fabs(heard[onset + i] - reference[i]) > 1e-5f)
            ++wrong;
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
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    EXPECT_FALSE(source->IsPlaying());
    std::vector<uint8_t> probe(4);
    void* target = probe.data();
    EXPECT_FALSE(clip->GetQueuedAudioData(&target, 1));
    DestroySingleObject(movie);
    DestroySingleObject(clip);
}

// The end of a movie's sound: its last block is rarely full, and a movie that
// ends without looping still has sound queued. Every sample of the track is
// heard, to the last one, then silence, and only then is the voice paused and
// the queue emptied; also for a sound that ends long before the pictures (its
// tail is heard at its own end, not at the movie's).
TEST_F(MovieSoundTest, EveryFrameOfTheSoundIsHeardToTheLastOne)
{
    struct Case
    {
        const char* name;
        bool video;
        double audioSeconds;
    };
    const Case cases[] = {
        {"sound only", false, 0.5},
        {"sound ending before the pictures", true, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioScene scene(&At44100);
        movieenc::MovieSpec spec;
        spec.video = c.video;
        spec.frames = 20;
        spec.audioSeconds = c.audioSeconds;
        const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
        int channels = 0;
        const std::vector<float> reference = ReferenceSound(bytes, channels);
        ASSERT_EQ(2, channels);
        ASSERT_NE(0u, reference.size() % (MoviePlayback::kAudioBufferSize / 2)) << "a track of whole blocks has no tail";

        AudioClip* clip = nullptr;
        MovieTexture* movie = PlayTheMovieThroughASource(scene, bytes, clip);
        ASSERT_NE(nullptr, movie);
        MoviePlayback& playback = movie->GetMoviePlayback();
        std::vector<float> heard;
        size_t heardWhenTheMovieEnded = 0;
        int frame = 0;
        for (; frame < 400 && (movie->IsMoviePlaying() || playback.IsAudioPlayingOut()); ++frame)
        {
            m_Clock.Advance(1024.0 / 44100.0);
            BaseVideoTexture::UpdateVideoTextures();
            if (!movie->IsMoviePlaying() && heardWhenTheMovieEnded == 0)
                heardWhenTheMovieEnded = heard.size();
            scene.Frame();
            const std::vector<float> block = scene.Mix(1024);
            heard.insert(heard.end(), block.begin(), block.end());
        }
        ASSERT_FALSE(movie->IsMoviePlaying()) << "within " << frame << " frames";
        ASSERT_FALSE(playback.IsAudioPlayingOut()) << "within " << frame << " frames";
        for (int more = 0; more < 10; ++more)
        {
            scene.Frame();
            const std::vector<float> block = scene.Mix(1024);
            heard.insert(heard.end(), block.begin(), block.end());
        }

        size_t onset = 0;
        while (onset < heard.size() && heard[onset] == 0.0f)
            ++onset;
        onset -= onset % 2;
        ASSERT_LT(onset, heard.size());
        ASSERT_GE(heard.size() - onset, reference.size()) << "the sound heard is cut short";
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            if (std::fabs(heard[onset + i] - reference[i]) > 1e-5f && wrong++ == 0)
                firstWrong = i;
        EXPECT_EQ(0u, wrong) << "of " << reference.size() << " samples, the first at " << firstWrong;
        size_t loud = 0;
        for (size_t i = onset + reference.size(); i < heard.size(); ++i)
            loud += heard[i] != 0.0f ? 1 : 0;
        EXPECT_EQ(0u, loud) << "after the sound's end";
        if (c.video)
        {
            EXPECT_GE(heardWhenTheMovieEnded, onset + reference.size()) << "the sound's tail waited for the pictures' end";
        }
        // Once heard, the voice is paused and the queue holds nothing.
        ASSERT_TRUE(playback.GetAudioChannel().IsValid());
        EXPECT_TRUE(playback.GetAudioChannel()->m_Paused);
        std::vector<uint8_t> probe(4);
        void* target = probe.data();
        EXPECT_FALSE(clip->GetQueuedAudioData(&target, 1));
        movie->Stop();
        DestroySingleObject(movie);
        DestroySingleObject(clip);
    }
}

// Sound that ends before the pictures: its last buffer never fills, so the
// decoding pass would go round for more sound that no data can bring while a
// picture waits, until the clock reached that picture (with the test's clock,
// which moves only between frames, never). Each frame's pass ends instead,
// and every picture is still shown in the frame in which it falls due.
TEST_F(MovieSoundTest, PicturesAfterTheSoundsEndShowWhenDueWithoutHoldingTheFrame)
{
    AudioScene scene(&At44100);
    movieenc::MovieSpec spec;
    spec.frames = 20;
    spec.audioSeconds = 0.25;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    AudioClip* clip = nullptr;
    MovieTexture* movie = PlayTheMovieThroughASource(scene, bytes, clip);
    ASSERT_NE(nullptr, movie);
    MoviePlayback& playback = movie->GetMoviePlayback();
    int shown = 0, shownAfterTheSound = 0, frame = 0;
    double soundEnded = -1.0;
    // 2 s of pictures at 10 a second, frames of 1024 samples: about 90 frames.
    for (; frame < 400 && movie->IsMoviePlaying(); ++frame)
    {
        m_Clock.Advance(1024.0 / 44100.0);
        const bool picture = playback.Update();
        shown += picture ? 1 : 0;
        if (soundEnded >= 0.0)
            shownAfterTheSound += picture ? 1 : 0;
        scene.Frame();
        scene.Mix(1024);
        if (soundEnded < 0.0 && double(playback.GetAudioBufferGranulePos()) >= 0.25 * 44100.0 - 1.0)
            soundEnded = frame;
    }
    EXPECT_GE(soundEnded, 0.0) << "the movie decoded its whole sound";
    EXPECT_FALSE(movie->IsMoviePlaying()) << "the movie ended within " << frame << " frames";
    // The first picture and any that fell late were converted or dropped
    // while priming; most are shown one by one, many after the sound's end.
    EXPECT_GE(shown, 15);
    EXPECT_GE(shownAfterTheSound, 10);
    movie->Stop();
    DestroySingleObject(movie);
    DestroySingleObject(clip);
}

// The amplitude of the frequency in a window of the left channel of stereo frames.
double LeftAmplitude(const std::vector<float>& frames, size_t first, size_t count, double hertz, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double phase = 2.0 * M_PI * hertz * double(i) / rate;
        re += frames[(first + i) * 2] * std::cos(phase);
        im -= frames[(first + i) * 2] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

// A movie's sound takes the settings of the source that plays it: its volume,
// its pitch and its distance attenuation, and the source plays meanwhile.
TEST_F(MovieSoundTest, TheMoviesSoundTakesItsSourcesVolumePitchAndDistance)
{
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.channels = 1;
    // Long enough that the movie does not end (it ends once it has read all its
    // data into the queue) while the frames below play.
    spec.audioSeconds = 3.0;
    spec.toneHz = 441.0f;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    struct Case
    {
        const char* name;
        float volume, pitch, spatialBlend, distance;
    } cases[] = {
        {"2D", 1.0f, 1.0f, 0.0f, 1.0f},
        {"2D at half volume", 0.5f, 1.0f, 0.0f, 1.0f},
        {"2D at twice the pitch", 1.0f, 2.0f, 0.0f, 1.0f},
        {"3D at the minimum distance", 1.0f, 1.0f, 1.0f, 1.0f},
        {"3D at four times the minimum distance", 1.0f, 1.0f, 1.0f, 4.0f},
    };
    // At 441 and 882 Hz, from 0.1 s after the onset for 0.2 s.
    double at441[5], at882[5];
    for (size_t c = 0; c < 5; ++c)
    {
        SCOPED_TRACE(cases[c].name);
        AudioScene scene(&At44100);
        MovieTexture* movie = nullptr;
        AudioClip* clip = nullptr;
        LoadMovieWithSound(bytes, movie, clip);
        scene.MakeListener();
        AudioSource* source = scene.MakeSource(Vector3f(0, 0, cases[c].distance), clip);
        source->SetVolume(cases[c].volume);
        source->SetPitch(cases[c].pitch);
        source->SetSpatialBlendMix(cases[c].spatialBlend);
        source->Play();
        movie->Play();
        std::vector<float> heard;
        bool playing = true;
        for (int frame = 0; frame < 30; ++frame)
        {
            m_Clock.Advance(1024.0 / 44100.0);
            BaseVideoTexture::UpdateVideoTextures();
            scene.Frame();
            const std::vector<float> block = scene.Mix(1024);
            heard.insert(heard.end(), block.begin(), block.end());
            if (frame >= 2)
                playing = playing && source->IsPlaying();
        }
        EXPECT_TRUE(playing);
        size_t onset = 0;
        while (onset < heard.size() && heard[onset] == 0.0f)
            ++onset;
        onset /= 2;
        ASSERT_LT(onset + 4410 + 8820, heard.size() / 2);
        at441[c] = LeftAmplitude(heard, onset + 4410, 8820, 441.0, 44100.0);
        at882[c] = LeftAmplitude(heard, onset + 4410, 8820, 882.0, 44100.0);
        movie->Stop();
        DestroySingleObject(movie);
        DestroySingleObject(clip);
    }
    ASSERT_GT(at441[0], 0.1);
    EXPECT_NEAR(at441[1] / at441[0], 0.5, 0.01);
    EXPECT_LT(at441[2], 0.05 * at441[0]);
    EXPECT_NEAR(at882[2] / at441[0], 1.0, 0.05);
    ASSERT_GT(at441[3], 0.1);
    // Logarithmic roll-off: the minimum distance over the distance.
    EXPECT_NEAR(at441[4] / at441[3], 0.25, 0.01);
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


// A clip made from a download whose bytes are all there plays at once, streamed
// or not, without being asked whether it is ready: its sound exists from the
// start.
TEST_F(MovieSoundTest, ADownloadedClipPlayedAtOnceSoundsStreamedOrNot)
{
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.audioSeconds = 0.5;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    const std::vector<float> reference = DownloadReference(bytes);
    ASSERT_FALSE(reference.empty());
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "streamed" : "a sample");
        AudioScene scene(&At44100);
        CommandedDownload* download = new CommandedDownload("http://127.0.0.1/tone.ogg");
        download->Feed(bytes.data(), bytes.size());
        download->SetProgress(1.0f);
        download->Finish();
        AudioClip* clip = static_cast<AudioClip*>(GetIAudio()->CreateAudioClipFromWWW(*download, stream, false, 0));
        ASSERT_NE(nullptr, clip);
        EXPECT_TRUE(clip->GetSoundHandle().IsValid());
        ExpectClipPlaysTheReference(scene, clip, reference);
        DestroySingleObject(clip);
        download->Release();
    }
}

// Where each Ogg page of the bytes ends.
std::vector<size_t> OggPageEnds(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> ends;
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0)
    {
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        at += 27 + segments + body;
        ends.push_back(at);
    }
    return ends;
}

// A source playing a streamed download clip, mixed a block at a time.
struct StreamedPlay
{
    AudioSource* source;
    std::vector<float> heard;
    void Blocks(AudioScene& scene, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            scene.Frame();
            const std::vector<float> block = scene.Mix(1024);
            heard.insert(heard.end(), block.begin(), block.end());
        }
    }
};

// Counts the samples of heard from first that differ from expected's from 0.
size_t Mismatches(const std::vector<float>& heard, size_t first, const std::vector<float>& expected, size_t count)
{
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i)
        if (first + i >= heard.size() || i >= expected.size() || std::fabs(heard[first + i] - expected[i]) > 1e-5f)
            ++wrong;
    return wrong;
}

bool AllSilent(const std::vector<float>& heard, size_t first, size_t end)
{
    for (size_t i = first; i < end && i < heard.size(); ++i)
        if (heard[i] != 0.0f)
            return false;
    return first < end && end <= heard.size();
}

// A streamed download clip tries to open its stream whenever it is asked
// whether it is ready, while the download still arrives: each try fails with
// "not ready" until the stream's headers are all there, and then it opens and
// plays the bytes received so far. When the voice catches up with the received
// end it plays silence without ending, goes on as more bytes arrive, and ends
// only once the download is done. What it plays is libvorbis's decode.
TEST_F(MovieSoundTest, StreamedDownloadClipTriesToOpenWhileItArrivesAndPlaysOnceItsBytesAreThere)
{
    AudioScene scene(&At44100);
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.audioSeconds = 6.0;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    const std::vector<float> reference = DownloadReference(bytes);
    const std::vector<size_t> pages = OggPageEnds(bytes);
    ASSERT_GE(pages.size(), 5u);
    ASSERT_EQ(bytes.size(), pages.back());
    // The identification and the comment and setup headers take the first two
    // pages here; a part of the file's audio arrives first, cut inside a page.
    const size_t headers = pages[1];
    const size_t firstPart = (pages[2] + pages[3]) / 2;
    const std::vector<float> firstSound = DownloadReference(bytes, firstPart);
    ASSERT_GT(firstSound.size(), 2048u);
    ASSERT_LT(firstSound.size() + 44100, reference.size());
    ASSERT_EQ(0u, Mismatches(firstSound, 0, reference, firstSound.size()));

    CommandedDownload* download = new CommandedDownload("http://127.0.0.1/tone.ogg");
    AudioClip* clip = static_cast<AudioClip*>(GetIAudio()->CreateAudioClipFromWWW(*download, true, false, 0));
    ASSERT_NE(nullptr, clip);
    struct Step
    {
        size_t bytes;  // received so far
        float progress;
    };
    // No bytes, a part of the first header, all but the last byte of the headers.
    const Step arriving[] = {{0, 0.0f}, {20, 0.001f}, {headers - 1, 0.1f}};
    size_t fed = 0;
    for (const Step& step : arriving)
    {
        SCOPED_TRACE(step.bytes);
        download->Feed(bytes.data() + fed, step.bytes - fed);
        fed = step.bytes;
        download->SetProgress(step.progress);
        LogCapture log;
        EXPECT_FALSE(clip->ReadyToPlay());
        EXPECT_FALSE(clip->GetSoundHandle().IsValid());
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_NE(std::string::npos, log.Errors()[0].find("The data is not ready yet.")) << log.Errors()[0];
    }
    download->Feed(bytes.data() + fed, firstPart - fed);
    fed = firstPart;
    download->SetProgress(float(double(firstPart) / double(bytes.size())));
    {
        LogCapture log;
        ASSERT_TRUE(clip->ReadyToPlay());
        EXPECT_TRUE(log.Errors().empty());
    }
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());

    scene.MakeListener();
    StreamedPlay play{scene.MakeSource(Vector3f(0, 0, 0), clip), {}};
    play.source->Play();
    // The first bytes play, then the voice starves at the received end.
    const int firstBlocks = int(firstSound.size() / 2048) + 8;
    play.Blocks(scene, firstBlocks);
    size_t onset = 0;
    while (onset < play.heard.size() && play.heard[onset] == 0.0f && reference[onset] != 0.0f)
        ++onset;
    onset -= onset % 2;
    ASSERT_LT(onset, 4096u);
    EXPECT_EQ(0u, Mismatches(play.heard, onset, reference, firstSound.size())) << "from " << onset;
    EXPECT_TRUE(AllSilent(play.heard, onset + firstSound.size(), play.heard.size()));
    EXPECT_TRUE(play.source->IsPlaying());
    EXPECT_FALSE(download->IsDone());

    // The rest arrives: the sound goes on where it stopped, at the next block.
    download->Feed(bytes.data() + fed, bytes.size() - fed);
    download->SetProgress(1.0f);
    const size_t resumed = play.heard.size();
    const size_t rest = reference.size() - firstSound.size();
    play.Blocks(scene, int(rest / 2048) + 8);
    EXPECT_EQ(0u, Mismatches(play.heard, resumed, std::vector<float>(reference.begin() + long(firstSound.size()), reference.end()), rest));
    // Every byte decoded, the download not done: silence, still playing.
    EXPECT_TRUE(AllSilent(play.heard, resumed + rest, play.heard.size()));
    EXPECT_TRUE(play.source->IsPlaying());

    // Done: the stream ends at the end of its file.
    download->Finish();
    play.Blocks(scene, 2);
    EXPECT_FALSE(play.source->IsPlaying());
    DestroySingleObject(clip);
    download->Release();
}

// A download that stalls: before its headers are complete the clip stays not
// ready at every try; after them it plays what came and then starves for as
// long as nothing arrives, without ending, and is destroyed while it starves.
TEST_F(MovieSoundTest, StalledStreamedDownloadStaysSilentWithoutEnding)
{
    AudioScene scene(&At44100);
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.audioSeconds = 2.0;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    const std::vector<size_t> pages = OggPageEnds(bytes);
    ASSERT_GE(pages.size(), 4u);
    const size_t stalledAt = pages[2] + 100;
    const std::vector<float> firstSound = DownloadReference(bytes, stalledAt);
    ASSERT_FALSE(firstSound.empty());

    CommandedDownload* download = new CommandedDownload("http://127.0.0.1/stalled.ogg");
    AudioClip* clip = static_cast<AudioClip*>(GetIAudio()->CreateAudioClipFromWWW(*download, true, false, 0));
    ASSERT_NE(nullptr, clip);
    download->Feed(bytes.data(), pages[0]);
    download->SetProgress(0.05f);
    for (int frame = 0; frame < 5; ++frame)
    {
        LogCapture log;
        EXPECT_FALSE(clip->ReadyToPlay());
        EXPECT_EQ(1u, log.Errors().size());
    }
    download->Feed(bytes.data() + pages[0], stalledAt - pages[0]);
    ASSERT_TRUE(clip->ReadyToPlay());
    scene.MakeListener();
    StreamedPlay play{scene.MakeSource(Vector3f(0, 0, 0), clip), {}};
    play.source->Play();
    play.Blocks(scene, 100);
    size_t onset = 0;
    while (onset < play.heard.size() && play.heard[onset] == 0.0f)
        ++onset;
    onset -= onset % 2;
    EXPECT_EQ(0u, Mismatches(play.heard, onset, firstSound, firstSound.size())) << "from " << onset;
    EXPECT_TRUE(AllSilent(play.heard, onset + firstSound.size(), play.heard.size()));
    EXPECT_TRUE(play.source->IsPlaying());
    bool starving = false;
    FMOD::Sound* sound = clip->GetSoundHandle()->GetFMODSound();
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(FMOD_OK, sound->getOpenState(nullptr, nullptr, &starving));
    EXPECT_TRUE(starving);
    DestroySingleObject(clip);
    EXPECT_EQ(1, download->GetReferenceCount());
    download->Release();
}
