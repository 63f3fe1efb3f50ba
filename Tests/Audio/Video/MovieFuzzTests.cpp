// Mutated movies through the loader and the decoding passes, and random
// sequences of download feeding, opening, reading and seeking: no crash, no
// read outside the bytes (the address-sanitizer build checks), and the
// callbacks' answers stay within what arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Audio/Video/MoviePlayback.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/Audio/Video/CommandedDownload.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
// Checks by volume instead of by exact results: one test damages encoded movies and runs them
// through loading and timed updates, the other calls the download callbacks in random order on a
// download that grows meanwhile. Each test has its own generator with a fixed seed, so a failing
// round comes back when the same build runs again. The texture class here only supplies the frame
// buffer; its Update does nothing, as the test updates the playback directly.
class FuzzTarget : public BaseVideoTexture
{
public:
    FuzzTarget() : BaseVideoTexture(kMemBaseObject, kCreateObjectDefault) {}
    void Update() override {}
};

// Edits at or after `from` (the headers stay whole when it lies past them).
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& source, size_t from, std::mt19937& random)
{
    std::vector<uint8_t> bytes = source;
    std::uniform_int_distribution<int> kind(0, 4);
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits && !bytes.empty(); ++e)
    {
        // An earlier truncation may have left nothing at or past from. Stopping here keeps the
        // subtraction below from wrapping and the modulo from dividing by zero.
        if (from >= bytes.size())
            break;
        const size_t at = from + random() % (bytes.size() - from);
        switch (kind(random))
        {
        case 0: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
        case 1: bytes[at] = uint8_t(random()); break;
        case 2: bytes.resize(at); break;
        case 3:
        {
            // A run of bytes repeated elsewhere (pages and packets out of place).
            const size_t length = std::min<size_t>(bytes.size() - at, 1 + random() % 300);
            // Copied out first, because a vector must not insert a range of its own elements: the
            // insertion may move the storage they are read from.
            const std::vector<uint8_t> run(bytes.begin() + long(at), bytes.begin() + long(at + length));
            bytes.insert(bytes.begin() + long(random() % bytes.size()), run.begin(), run.end());
            break;
        }
        default:
            // Extreme values in what may be a header field.
            for (size_t i = at; i < std::min(bytes.size(), at + 4); ++i)
                bytes[i] = (random() & 1) ? 0xFF : 0x00;
        }
    }
    return bytes;
}
}  // namespace

TEST(MovieFuzz, MutatedMoviesLoadAndPlayWithoutHarm)
{
    ManualClock clock;
    ContextManager<TimeManager> time(ManagerContext::kTimeManager);
    movieenc::MovieSpec spec;
    spec.frames = 20;
    spec.audioSeconds = 2.0;
    const std::vector<uint8_t> movie = movieenc::EncodeMovie(spec);
    // The spec is reused with odd sizes and no sound, so pictures whose edges do not fill a whole
    // block are covered too.
    spec.width = 63;
    spec.height = 45;
    spec.audio = false;
    const std::vector<uint8_t> odd = movieenc::EncodeMovie(spec);
    std::mt19937 random(75);
    int loaded = 0;
    LogCapture log;
    for (int round = 0; round < 300; ++round)
    {
        const std::vector<uint8_t>& base = round % 2 ? movie : odd;
        // Every fourth round may break the headers; the others the media pages.
        std::vector<uint8_t> bytes = Mutate(base, round % 4 == 0 ? 0 : base.size() * 3 / 4, random);
        FuzzTarget* target = new FuzzTarget();
        {
            // This inner scope destroys the playback first, while the texture it was given still
            // exists; the texture is cleaned up and deleted only after it.
            MoviePlayback playback;
            playback.SetMovieTexture(target);
            if (playback.LoadMovieData(bytes.empty() ? nullptr : bytes.data(), long(bytes.size())))
            {
                ++loaded;
                if (playback.MovieHasVideo())
                    target->InitVideoMemory(playback.GetMovieWidth(), playback.GetMovieHeight());
                playback.SetLoop(round % 3 == 0);
                playback.Play();
                for (int pass = 0; pass < 30; ++pass)
                {
                    clock.Advance(0.05);
                    playback.Update();
                }
            }
        }
        target->MainThreadCleanup();
        delete target;
    }
    // Most mutations leave the headers alone: the passes ran on many movies.
    EXPECT_GT(loaded, 150);
}

TEST(MovieFuzz, DownloadCallbacksStayWithinWhatArrived)
{
    std::mt19937 random(76);
    std::vector<uint8_t> source(50000);
    for (uint8_t& b : source)
        b = uint8_t(random());
    for (int round = 0; round < 200; ++round)
    {
        CommandedDownload* download = new CommandedDownload("http://127.0.0.1/x.ogg");
        const char* name = reinterpret_cast<const char*>(download);
        size_t fed = 0;
        void* handle = nullptr;
        void* state = nullptr;
        unsigned size = 0;
        std::vector<uint8_t> buffer(70000);
        for (int step = 0; step < 60; ++step)
        {
            switch (random() % 6)
            {
            case 0:
            {
                // The clamp ends feeding at the source's 50000 bytes: with 48000 fed, a draw of
                // 4999 gives 2000, and later draws give 0.
                const size_t count = std::min(source.size() - fed, size_t(random() % 5000));
                download->Feed(source.data() + fed, count);
                fed += count;
                break;
            }
            case 1: download->SetProgress(float(random() % 101) / 100.0f); break;
            case 2:
                if (!state && AudioClip::WWWOpen(name, 0, &size, &handle, &state) == FMOD_OK)
                {
                    // Once a single byte has arrived, a successful open must report a size of at
                    // least 1. Before that the bound is 0, which any size meets.
                    EXPECT_GE(size, unsigned(std::min<size_t>(fed, 1)));
                }
                break;
            case 3:
                if (state)
                {
                    unsigned got = 0;
                    const unsigned ask = unsigned(random() % 70000);
                    const FMOD_RESULT result = AudioClip::WWWRead(handle, buffer.data(), ask, &got, state);
                    EXPECT_LE(got, ask);
                    EXPECT_TRUE(result == FMOD_OK || result == FMOD_ERR_FILE_EOF || result == FMOD_ERR_NOTREADY) << result;
                }
                break;
            case 4:
                // Positions run to 79999, past the 50000 bytes that can arrive, so seeks beyond
                // the data occur as well. The result is ignored; the reads that follow are
                // checked.
                if (state)
                    AudioClip::WWWSeek(handle, unsigned(random()) % 80000, state);
                break;
            default:
                // One in four of these draws finishes the download, about one step in 24, and
                // feeding may go on afterwards.
                if (random() % 4 == 0)
                    download->Finish();
            }
        }
        // The state is closed while the download still exists; the release after it gives up the
        // test's own reference.
        if (state)
            AudioClip::WWWClose(handle, state);
        download->Release();
    }
}
