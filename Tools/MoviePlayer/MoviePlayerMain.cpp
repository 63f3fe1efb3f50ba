// vezod-movie [MOVIE]: plays an Ogg Theora movie with Vorbis sound off screen
// (an EGL pbuffer on the legacy GL device) onto a movie texture, its sound
// through an audio source heard by a listener, as the player does; without
// MOVIE it plays colour bars and a tone made by the movie encoder. On the way
// it checks and prints:
//   - every picture read back from the device texture against the codec's own
//     decoder (th_decode_*) and a double-precision BT.601 conversion;
//   - the clock right after each whole block of sound is decoded: the decoded
//     position less the play time of a full queue, 65536 bytes of 16-bit samples;
//   - looping (the first picture after the last), stop and rewind (the first
//     picture again), the end without looping (the movie stops);
//   - the clock without sound: a stall reads as one step of 0.1 s;
//   - with SDL_AUDIODRIVER=disk, the sound in SDL_DISKAUDIOFILE (raw 32-bit
//     float frames) against libvorbisfile's decoding rounded to 16 bits.
// The output runs at the movie's sound rate, so the sound compares sample for
// sample. Exit status: 0 when every check held, 1 otherwise, 2 on bad usage.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"
#include "Tools/MovieEncoder/MovieEncoder.h"
#include "Tools/MovieEncoder/MovieOracle.h"

namespace
{
// The tool has no company or product names and no data folder.
class ToolApplicationFolderHost : public IApplicationFolderHost
{
public:
    std::string GetCompanyName() override { return std::string(); }
    std::string GetProductName() override { return std::string(); }
    std::string SelectDataFolder() override { return std::string(); }
};
ToolApplicationFolderHost s_ApplicationFolderHost;

bool s_AllHeld = true;

void Check(bool held, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Check(bool held, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("Movie: ");
    std::vprintf(format, args);
    std::printf("%s\n", held ? "" : " -- FAILED");
    va_end(args);
    s_AllHeld = s_AllHeld && held;
}

// The largest colour difference between the device texture (rows bottom-up,
// RGBA) and a reference picture (rows top-down, RGB); 256 when the sizes differ.
int TextureDifference(const MovieTexture& movie, const OracleFrame& frame)
{
    const int width = movie.GetDataWidth(), height = movie.GetDataHeight();
    if (width != frame.width || height != frame.height)
        return 256;
    std::vector<uint8_t> texels(size_t(width) * height * 4, 0);
    GetGfxDevice()->FinishRendering();
    glBindTexture(GL_TEXTURE_2D, GLuint(movie.GetNativeTextureID()));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &texels[(size_t(height - 1 - y) * width + x) * 4];
            const uint8_t* q = &frame.rgb[(size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
            worst = std::max(worst, 255 - int(p[3]));
        }
    return glGetError() == GL_NO_ERROR ? worst : 256;
}

// Which reference picture the texture shows (-1: none within 2).
int ShownPicture(const MovieTexture& movie, const std::vector<OracleFrame>& frames, int& difference)
{
    int best = -1;
    difference = 256;
    for (size_t k = 0; k < frames.size(); ++k)
    {
        const int d = TextureDifference(movie, frames[k]);
        if (d < difference)
        {
            difference = d;
            best = int(k);
        }
    }
    return difference <= 2 ? best : -1;
}

struct Player
{
    AudioManager* manager = nullptr;
    MovieTexture* movie = nullptr;
    // One frame: the audio module's update, then the video textures'.
    bool Frame()
    {
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
        BaseVideoTexture::UpdateVideoTextures();
        return movie->DidUpdateThisFrame();
    }
    static void Idle() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    // Frames until a picture is shown or the movie stops (at most the time given).
    bool NextPicture(double seconds = 2.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Frame())
                return true;
            if (!movie->IsMoviePlaying())
                return false;
            Idle();
        }
        return false;
    }
};

std::vector<float> ReadFloats(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-'))
    {
        std::fprintf(stderr, "usage: vezod-movie [MOVIE.ogv]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (argc == 2)
    {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file)
        {
            std::fprintf(stderr, "vezod-movie: cannot read %s\n", argv[1]);
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    else
    {
        movieenc::MovieSpec spec;
        spec.frames = 10;
        spec.toneHz = 441.0f;
        spec.vorbisDuration = "1";
        bytes = movieenc::EncodeMovie(spec);
    }
    const std::vector<OracleFrame> pictures = DecodeMovieFrames(bytes);
    const OracleSound sound = DecodeMovieSound(bytes);
    if (pictures.size() < 2)
    {
        std::fprintf(stderr, "vezod-movie: the movie needs two pictures at least (it has %zu)\n", pictures.size());
        return 1;
    }

    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    StartEngineServicesForTools(false);
    SetApplicationFolderHost(&s_ApplicationFolderHost);

    SetGraphicsBatchMode(true);
    GfxDevice* device = CreateGLGfxDevice();
    if (!device)
    {
        std::fprintf(stderr, "vezod-movie: no OpenGL device could be made\n");
        return 1;
    }
    SetGfxDevice(device);
    GraphicsContextHandle context = MakeNewContext(GetRequestedDeviceLevel(), 64, 64, 0, true, true, kDepthFormat24, nullptr);
    if (!context.IsValid())
    {
        std::fprintf(stderr, "vezod-movie: no off-screen context could be made\n");
        return 1;
    }
    SetMainGraphicsContext(context);
    ActivateGraphicsContext(context, false, 0);

    AudioManager* manager = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    if (sound.rate > 0)
        manager->m_SampleRate = sound.rate;
    manager->CheckConsistency();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (!manager->GetFMODSystem())
    {
        std::fprintf(stderr, "vezod-movie: the sound system did not start\n");
        return 1;
    }

    MovieTexture* movie = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    movie->Reset();
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->SetMovieAudioClip(clip);
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    MoviePlayback& playback = movie->GetMoviePlayback();
    if (!movie->IsLoaded() || !playback.MovieHasVideo())
    {
        std::fprintf(stderr, "vezod-movie: the movie did not load\n");
        return 1;
    }
    std::printf("Movie: %d x %d, %zu pictures, sound %d Hz %d channels, duration %.2f s\n", playback.GetMovieWidth(),
                playback.GetMovieHeight(), pictures.size(), playback.GetMovieAudioRate(), playback.GetMovieAudioChannelCount(),
                double(movie->GetMovieDuration()));

    Vezod::GameObject* listener = CreateGameObjectWithHideFlags("Movie listener", false, 0, "Transform", "AudioListener", nullptr);
    listener->Activate();
    Vezod::GameObject* speaker = CreateGameObjectWithHideFlags("Movie source", false, 0, "Transform", "AudioSource", nullptr);
    AudioSource* source = static_cast<AudioSource*>(speaker->QueryComponentImplementation(kAudioSourceClassID));
    source->SetPlayOnAwake(false);
    source->SetAudioClip(clip);
    speaker->Activate();

    Player player{manager, movie};
    const bool hasSound = playback.MovieHasAudio();
    if (hasSound)
    {
        source->Play();
        Check(playback.GetAudioChannel().IsValid(), "the source's voice plays the movie's sound");
    }
    movie->SetLoop(true);
    movie->Play();

    // The passes: the pictures in order (a picture decoded after its time is
    // dropped, so a loaded machine may skip some, the last one too, and the
    // movie then loops before it was shown), and the clock after each block of
    // sound decoded. Picture 0 after a later one starts the next pass; a pass
    // that shows the last picture ends the check. Any other picture at or
    // before the previous one is out of order.
    const double lag = hasSound ? 65536.0 / (2.0 * playback.GetMovieAudioRate() * playback.GetMovieAudioChannelCount()) : 0.0;
    const int lastPicture = int(pictures.size()) - 1;
    constexpr int kMostPasses = 20;
    int passes = 1, shownCount = 0, last = -1, worst = 0, decodes = 0, onTime = 0;
    bool inOrder = true;
    double worstClock = 0.0;
    int64_t granule = playback.GetAudioBufferGranulePos();
    while (last < lastPicture && inOrder)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline)
        {
            const auto frameStart = std::chrono::steady_clock::now();
            shown = player.Frame();
            // The decodes of whole queue blocks (the sound's last, partial
            // block takes its position from the stream's end instead). The
            // clock has moved on by the time since the decode, within the
            // frame: on a loaded machine that can be more than a few
            // milliseconds.
            if (hasSound && playback.IsPlaybackStarted() && playback.GetAudioBufferGranulePos() != granule && granule >= 0 &&
                playback.GetAudioBufferGranulePos() * sound.channels < int64_t(sound.samples.size()))
            {
                const double decoded = double(playback.GetAudioBufferGranulePos()) / playback.GetMovieAudioRate();
                const double late = playback.GetMovieTime(true) - (decoded - lag);
                const double frameTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
                ++decodes;
                onTime += late >= -1e-9 && late < std::max(0.005, frameTime + 0.001) ? 1 : 0;
                worstClock = std::max(worstClock, std::fabs(late));
            }
            granule = playback.GetAudioBufferGranulePos();
            if (!shown)
                Player::Idle();
        }
        if (!shown)
            break;
        int difference = 0;
        const int index = ShownPicture(*movie, pictures, difference);
        worst = std::max(worst, difference);
        if (index == 0 && last > 0 && passes < kMostPasses)
        {
            // Looped before the last picture was shown.
            ++passes;
            shownCount = 0;
        }
        else if (index <= last)
            inOrder = false;
        last = index;
        ++shownCount;
    }
    Check(inOrder && last == lastPicture, "%d of %zu pictures shown in order (%zu dropped late) in pass %d, largest difference %d from the reference decoder",
          shownCount, pictures.size(), pictures.size() - size_t(shownCount), passes, worst);
    if (hasSound)
        Check(decodes > 0 && onTime == decodes,
              "clock after each block decoded = decoded - 65536 / %d s (%.6f s): %d of %d within the frame's time or 5 ms (largest %.1f ms)",
              2 * playback.GetMovieAudioRate() * playback.GetMovieAudioChannelCount(), lag, onTime, decodes, worstClock * 1000.0);

    // Looping: the first picture follows the last.
    int difference = 0;
    const bool looped = player.NextPicture() && ShownPicture(*movie, pictures, difference) == 0;
    Check(looped && movie->IsMoviePlaying(), "looped: picture 0 after picture %zu", pictures.size() - 1);
    const int second = player.NextPicture() ? ShownPicture(*movie, pictures, difference) : -1;
    // Stop rewinds: the next play starts at the first picture.
    movie->Stop();
    const bool stopped = !movie->IsMoviePlaying();
    movie->Play();
    const int rewound = player.NextPicture() ? ShownPicture(*movie, pictures, difference) : -1;
    Check(second >= 1 && stopped && rewound == 0, "stopped at picture %d and played again: picture %d", second, rewound);

    // Without looping the end stops the movie.
    movie->SetLoop(false);
    int rest = 0, final = -1;
    while (player.NextPicture())
    {
        ++rest;
        final = ShownPicture(*movie, pictures, difference);
    }
    Check(!movie->IsMoviePlaying() && final == int(pictures.size()) - 1, "ended without looping after %d more pictures, the last %d: %s",
          rest, final, movie->IsMoviePlaying() ? "still playing" : "stopped");

    // The clock without sound moves with real time but never more than 0.1 s a
    // reading. The short step is compared with the real time between its two
    // readings (a loaded machine may sleep far longer than asked), taken just
    // inside and just outside them.
    const double before = playback.GetMovieTime(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto outerStart = std::chrono::steady_clock::now();
    const double stall = playback.GetMovieTime(false) - before;
    const auto innerStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const auto innerEnd = std::chrono::steady_clock::now();
    const double shortStep = playback.GetMovieTime(false) - before - stall;
    const auto outerEnd = std::chrono::steady_clock::now();
    const double least = std::min(0.1, std::chrono::duration<double>(innerEnd - innerStart).count());
    const double most = std::min(0.1, std::chrono::duration<double>(outerEnd - outerStart).count());
    Check(std::fabs(stall - 0.1) < 1e-9 && shortStep > least - 1e-6 && shortStep < most + 1e-6,
          "clock without sound: %.6f s over a 0.3 s stall, %.3f s over 40 ms (%.3f s of real time, at most 0.1)", stall, shortStep, least);

    DestroyObjectHighLevel(speaker, true);
    DestroyObjectHighLevel(listener, true);
    DestroySingleObject(movie);
    DestroySingleObject(clip);
    const int speakers = manager->GetSpeakerCount();
    // Closing the output writes the disk driver's last blocks.
    DestroySingleObject(manager);
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);

    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* diskFile = std::getenv("SDL_DISKAUDIOFILE");
    if (hasSound && driver && std::strcmp(driver, "disk") == 0 && diskFile && sound.channels == 2 && speakers == 2)
    {
        // The movie's voice is the source's, a 2D source: each speaker plays
        // its own channel at unit gain.
        const std::vector<float> heard = ReadFloats(diskFile);
        size_t onset = 0;
        while (onset < heard.size() && heard[onset] == 0.0f)
            ++onset;
        onset -= onset % 2;
        // The first pass's sound, less its last tenth (the loop's seam). Where
        // the movie had not decoded its sound in time (a loaded machine), the
        // voice played silence and then went on where it was: such silent
        // frames are passed over, the rest must follow the sound in order.
        size_t length = sound.samples.size() - sound.samples.size() / 10;
        length -= length % 2;
        size_t compared = 0, wrong = 0, starved = 0;
        for (size_t at = onset; compared < length && at + 1 < heard.size(); at += 2)
        {
            const float left = float(sound.samples[compared]) / 32768.0f;
            const float right = float(sound.samples[compared + 1]) / 32768.0f;
            if (heard[at] == 0.0f && heard[at + 1] == 0.0f && (left != 0.0f || right != 0.0f))
            {
                ++starved;
                continue;
            }
            wrong += std::fabs(heard[at] - left) > 1e-5f ? 1 : 0;
            wrong += std::fabs(heard[at + 1] - right) > 1e-5f ? 1 : 0;
            compared += 2;
        }
        Check(compared == length && wrong == 0,
              "sound: %zu of %zu samples match libvorbisfile's in 16 bits, from sample %zu of the disk file (%zu frames of silence while "
              "the sound was not ready)",
              compared - wrong, length, onset, starved);
    }
    else if (hasSound)
        std::printf("Movie: sound not compared (the disk driver writes the file to compare)\n");

    SetGfxDevice(nullptr);
    VEZOD_DELETE(device, kMemGfxDevice);
    DestroyMainContextGL();
    CleanupMasterContext();
    glcontext::Shutdown();
    std::printf("%s\n", s_AllHeld ? "vezod-movie: ok" : "vezod-movie: FAILED");
    return s_AllHeld ? 0 : 1;
}
