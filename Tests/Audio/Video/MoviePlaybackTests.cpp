// The movie decoder on movies written by the encoder tool: headers and
// comments, refusals of broken and unsupported movies, pictures against the
// codec's own decoder with a double-precision conversion, the movie clock,
// the end of a movie with and without looping, the 16-bit sound rule, and
// movies read from a download that is still arriving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Audio/Video/MoviePlayback.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Tests/Audio/Video/CommandedDownload.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tools/MovieEncoder/MovieOracle.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
class FrameTarget : public BaseVideoTexture
{
public:
    FrameTarget() : BaseVideoTexture(kMemBaseObject, kCreateObjectDefault) {}
    void Update() override {}
};

class MoviePlaybackTest : public TextureClassTest
{
protected:
    // The player's test environment has registered the classes.
    static void SetUpTestSuite() {}
    MoviePlaybackTest() : m_Time(ManagerContext::kTimeManager) {}
    void TearDown() override
    {
        m_Movie.reset();
        if (m_Target)
        {
            m_Target->MainThreadCleanup();
            delete m_Target;
            m_Target = nullptr;
        }
        TextureClassTest::TearDown();
    }
    // A movie loaded from the bytes into a frame buffer of its size.
    bool Load(std::vector<uint8_t>& bytes)
    {
        m_Bytes = bytes;
        m_Movie.reset(new MoviePlayback());
        if (!m_Target)
            m_Target = new FrameTarget();
        m_Movie->SetMovieTexture(m_Target);
        const bool loaded = m_Movie->LoadMovieData(m_Bytes.data(), long(m_Bytes.size()));
        if (loaded && m_Movie->MovieHasVideo())
            m_Target->InitVideoMemory(m_Movie->GetMovieWidth(), m_Movie->GetMovieHeight());
        return loaded;
    }
    // Advances the clock in quarter frames and updates until a picture is
    // shown (within two frames' time); no picture falls late on the way.
    bool NextFrame(double step = 0.025)
    {
        for (int tries = 0; tries < 8; ++tries)
        {
            m_Clock.Advance(step);
            if (m_Movie->Update())
                return true;
        }
        return false;
    }
    // The largest difference of a colour byte between the frame buffer and a
    // reference picture (the buffer holds rows bottom-up).
    int MaxDifference(const OracleFrame& frame) const
    {
        int worst = 0;
        const uint8_t* buffer = reinterpret_cast<const uint8_t*>(m_Target->GetImageBuffer());
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
            {
                const uint8_t* p = buffer + (size_t(frame.height - 1 - y) * frame.width + x) * 4;
                const uint8_t* q = &frame.rgb[(size_t(y) * frame.width + x) * 3];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(p[1 + c]) - int(q[c])));
            }
        return worst;
    }

    ManualClock m_Clock;
    ContextManager<TimeManager> m_Time;
    std::vector<uint8_t> m_Bytes;
    std::unique_ptr<MoviePlayback> m_Movie;
    FrameTarget* m_Target = nullptr;
};

movieenc::MovieSpec VideoOnly(int width = 64, int height = 48, int frames = 10)
{
    movieenc::MovieSpec spec;
    spec.audio = false;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    return spec;
}
}  // namespace

TEST_F(MoviePlaybackTest, HeadersGiveSizesRatesAndTheDurationComment)
{
    struct Case
    {
        std::string theora, vorbis;
        float expected;
    } cases[] = {
        {"3.5", "12.5", 12.5f},  // the Vorbis value wins
        {"3.5", "", 3.5f},
        {"", "", -1.0f},
    };
    for (const Case& c : cases)
    {
        movieenc::MovieSpec spec;
        spec.theoraDuration = c.theora;
        spec.vorbisDuration = c.vorbis;
        std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
        ASSERT_TRUE(Load(bytes));
        EXPECT_TRUE(m_Movie->MovieHasVideo());
        EXPECT_TRUE(m_Movie->MovieHasAudio());
        EXPECT_EQ(64, m_Movie->GetMovieWidth());
        EXPECT_EQ(48, m_Movie->GetMovieHeight());
        EXPECT_EQ(44100, m_Movie->GetMovieAudioRate());
        EXPECT_EQ(2, m_Movie->GetMovieAudioChannelCount());
        EXPECT_FLOAT_EQ(c.expected, m_Movie->GetMovieDuration()) << c.theora << "/" << c.vorbis;
        // A quality-coded picture has no target rate: 500000 stands in for it.
        EXPECT_GT(m_Movie->GetMovieBitrate(), 500000);
    }
    // The tag is compared case-sensitively.
    const char* comments[] = {"duration=7", "DURATION=12.5", "DURATIONX=1"};
    int lengths[] = {10, 13, 11};
    vorbis_comment comment = {const_cast<char**>(comments), lengths, 3, nullptr};
    EXPECT_STREQ("12.5", MoviePlayback::QueryVorbisComment(&comment, "DURATION", 0));
    EXPECT_EQ(nullptr, MoviePlayback::QueryVorbisComment(&comment, "DURATION", 1));
    EXPECT_EQ(nullptr, MoviePlayback::QueryVorbisComment(&comment, "duration", 1));
}

TEST_F(MoviePlaybackTest, BrokenAndUnsupportedMoviesAreRefused)
{
    std::vector<uint8_t> good = movieenc::EncodeMovie(movieenc::MovieSpec());
    ASSERT_FALSE(good.empty());
    {
        // No beginning-of-stream page: loads with neither stream.
        std::vector<uint8_t> tail(good.begin() + long(good.size() / 2), good.end());
        ASSERT_TRUE(Load(tail));
        EXPECT_FALSE(m_Movie->MovieHasAudio());
        EXPECT_FALSE(m_Movie->MovieHasVideo());
        EXPECT_EQ(0, m_Movie->GetMovieWidth());
    }
    {
        // Cut inside the headers.
        std::vector<uint8_t> cut(good.begin(), good.begin() + 200);
        LogCapture log;
        EXPECT_FALSE(Load(cut));
        EXPECT_FALSE(m_Movie->MovieHasVideo());
    }
    {
        // A Theora header packet that does not parse: its setup header's bytes
        // are overwritten behind the page header.
        std::vector<uint8_t> broken = good;
        movieenc::MovieSpec probe;
        probe.audio = false;
        const std::vector<uint8_t> videoOnly = movieenc::EncodeMovie(probe);
        // The second page of the video-only movie holds the comment and setup
        // headers; find it in the full movie by its first bytes.
        size_t second = 0;
        for (size_t i = 4; i + 4 < videoOnly.size(); ++i)
            if (videoOnly[i] == 'O' && videoOnly[i + 1] == 'g' && videoOnly[i + 2] == 'g' && videoOnly[i + 3] == 'S')
            {
                second = i;
                break;
            }
        ASSERT_GT(second, 0u);
        size_t at = 0;
        for (size_t i = 0; i + 40 < broken.size(); ++i)
            if (std::equal(videoOnly.begin() + long(second), videoOnly.begin() + long(second) + 28, broken.begin() + long(i)))
            {
                at = i;
                break;
            }
        ASSERT_GT(at, 0u);
        const size_t body = at + 27 + broken[at + 26];
        for (size_t i = body; i < body + 8; ++i)
            broken[i] = 0x55;
        // The page's checksum no longer matches, so the page is skipped: the
        // load runs out of data looking for the headers.
        LogCapture log;
        EXPECT_FALSE(Load(broken));
    }
    struct Refusal
    {
        int pixelFormat, width, height, limit;
        const char* message;
    } refusals[] = {
        {2, 64, 48, 4096, "only 4:2:0 pictures are supported"},
        {3, 64, 48, 4096, "only 4:2:0 pictures are supported"},
        {0, 64, 48, 32, "exceeds the texture size limit of 32"},
    };
    for (const Refusal& r : refusals)
    {
        movieenc::MovieSpec spec = VideoOnly(r.width, r.height, 2);
        spec.pixelFormat = r.pixelFormat;
        std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
        ASSERT_FALSE(bytes.empty());
        gGraphicsCaps.maxTextureSize = r.limit;
        LogCapture log;
        EXPECT_FALSE(Load(bytes)) << r.message;
        EXPECT_TRUE(log.Contains(r.message)) << r.message;
        EXPECT_EQ(1u, log.Errors().size());
        EXPECT_FALSE(m_Movie->MovieHasVideo());
        gGraphicsCaps.maxTextureSize = 4096;
    }
    {
        LogCapture log;
        MoviePlayback movie;
        EXPECT_FALSE(movie.LoadMovieData(nullptr, 10));
        EXPECT_TRUE(log.Contains("LoadMoveData got NULL!"));
    }
}

TEST_F(MoviePlaybackTest, TwoAudioStreamsUseTheFirst)
{
    movieenc::MovieSpec spec;
    spec.video = false;
    spec.secondAudioStream = true;
    spec.vorbisDuration = "1";
    std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    ASSERT_TRUE(Load(bytes));
    EXPECT_TRUE(m_Movie->MovieHasAudio());
    EXPECT_FALSE(m_Movie->MovieHasVideo());
    EXPECT_EQ(44100, m_Movie->GetMovieAudioRate());
}

TEST_F(MoviePlaybackTest, PicturesMatchTheReferenceDecoder)
{
    const int sizes[][2] = {{64, 48}, {63, 45}, {640, 480}};
    for (const auto& size : sizes)
    {
        std::vector<uint8_t> bytes = movieenc::EncodeMovie(VideoOnly(size[0], size[1], 6));
        const std::vector<OracleFrame> reference = DecodeMovieFrames(bytes);
        ASSERT_EQ(6u, reference.size());
        ASSERT_TRUE(Load(bytes));
        ASSERT_EQ(size[0], m_Movie->GetMovieWidth());
        ASSERT_EQ(size[1], m_Movie->GetMovieHeight());
        m_Movie->Play();
        for (size_t k = 0; k < reference.size(); ++k)
        {
            ASSERT_TRUE(NextFrame()) << size[0] << "x" << size[1] << " frame " << k;
            // The fixed-point tables against double precision: within 2.
            EXPECT_LE(MaxDifference(reference[k]), 2) << size[0] << "x" << size[1] << " frame " << k;
        }
        m_Target->MainThreadCleanup();
        delete m_Target;
        m_Target = nullptr;
    }
}

TEST_F(MoviePlaybackTest, ClockStepsAtMostATenthAndNeverRunsBack)
{
    std::vector<uint8_t> bytes = movieenc::EncodeMovie(VideoOnly());
    ASSERT_TRUE(Load(bytes));
    const double first = m_Movie->GetMovieTime(false);
    m_Clock.Advance(0.05);
    EXPECT_NEAR(first + 0.05, m_Movie->GetMovieTime(false), 1e-9);
    // A two-second hitch reads as one step of 0.1 s.
    m_Clock.Advance(2.0);
    EXPECT_NEAR(first + 0.15, m_Movie->GetMovieTime(false), 1e-9);
    m_Clock.Advance(0.02);
    EXPECT_NEAR(first + 0.17, m_Movie->GetMovieTime(false), 1e-9);
    // With a capture rate the game clock drives it; a clock that went back
    // is absorbed too.
    m_Time->SetCaptureFramerate(30);
    const double before = m_Movie->GetMovieTime(false);
    EXPECT_GE(before, first + 0.17 - 1e-9);
    EXPECT_LE(before, first + 0.27 + 1e-9);
    m_Time->SetCaptureFramerate(0);
}

TEST_F(MoviePlaybackTest, EndStopsOrRewindsToTheFirstPicture)
{
    std::vector<uint8_t> bytes = movieenc::EncodeMovie(VideoOnly(64, 48, 4));
    const std::vector<OracleFrame> reference = DecodeMovieFrames(bytes);
    for (bool loop : {false, true})
    {
        ASSERT_TRUE(Load(bytes));
        m_Movie->SetLoop(loop);
        m_Movie->Play();
        for (size_t k = 0; k < reference.size(); ++k)
            ASSERT_TRUE(NextFrame()) << k;
        if (!loop)
        {
            // The pass after the last picture finds no more data and stops.
            for (int i = 0; i < 8 && m_Movie->IsPlaying(); ++i)
            {
                m_Clock.Advance(0.025);
                m_Movie->Update();
            }
            EXPECT_FALSE(m_Movie->IsPlaying());
            continue;
        }
        // That pass rewinds instead; the next picture is the first again.
        ASSERT_TRUE(NextFrame());
        EXPECT_TRUE(m_Movie->IsPlaying());
        EXPECT_LE(MaxDifference(reference[0]), 2);
    }
    // Stop rewinds: the next Play starts from the first picture.
    ASSERT_TRUE(Load(bytes));
    m_Movie->Play();
    ASSERT_TRUE(NextFrame());
    ASSERT_TRUE(NextFrame());
    EXPECT_LE(MaxDifference(reference[1]), 2);
    m_Movie->Stop();
    EXPECT_FALSE(m_Movie->IsPlaying());
    m_Movie->Play();
    ASSERT_TRUE(NextFrame());
    EXPECT_LE(MaxDifference(reference[0]), 2);
}

TEST(MovieSound, FloatSamplesBecomeSixteenBits)
{
    struct Case
    {
        float in;
        int out;
    } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {0.00001f, 0}, {-0.00001f, 0}, {1.5f, 32767}, {-1.5f, -32768}, {0.5f, 16384}, {-0.5f, -16384}};
    for (const Case& c : cases)
        EXPECT_EQ(c.out, MoviePlayback::FloatToPCM16(c.in)) << c.in;
}

TEST_F(MoviePlaybackTest, DownloadedMoviesLoadAfter16KiBAndEndOnlyWhenDone)
{
    std::vector<uint8_t> bytes = movieenc::EncodeMovie(VideoOnly(320, 240, 30));
    ASSERT_GT(bytes.size(), 20000u);
    CommandedDownload* download = new CommandedDownload("http://127.0.0.1/movie.ogv");
    m_Movie.reset(new MoviePlayback());
    m_Target = new FrameTarget();
    m_Movie->SetMovieTexture(m_Target);
    download->Feed(bytes.data(), 10000);
    EXPECT_FALSE(m_Movie->LoadMovieData(download));
    EXPECT_EQ(2, download->GetReferenceCount());
    download->Feed(bytes.data() + 10000, 10000);
    ASSERT_TRUE(m_Movie->LoadMovieData(download));
    m_Target->InitVideoMemory(320, 240);
    m_Movie->Play();
    // The decoder consumes all 20000 bytes received, but the movie goes on.
    for (int i = 0; i < 40; ++i)
    {
        m_Clock.Advance(0.1);
        m_Movie->Update();
    }
    EXPECT_TRUE(m_Movie->IsPlaying());
    download->Feed(bytes.data() + 20000, bytes.size() - 20000);
    download->Finish();
    for (int i = 0; i < 60 && m_Movie->IsPlaying(); ++i)
    {
        m_Clock.Advance(0.1);
        m_Movie->Update();
    }
    EXPECT_FALSE(m_Movie->IsPlaying());
    m_Movie.reset();
    EXPECT_EQ(1, download->GetReferenceCount());
    download->Release();
}
