// Scenes for the audio components' tests: a data folder of a bundle (the only
// place clips may be read from), clips over float WAV files written there, game
// objects with listeners, sources and filters, and frames of the audio manager
// on the not-real-time output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

namespace Vezod { class GameObject; }

// A bundle whose data folder holds the test's sound files; the player's data
// folder while it lives.
class AudioDataFolder
{
public:
    AudioDataFolder();
    ~AudioDataFolder();
    AudioDataFolder(const AudioDataFolder&) = delete;
    AudioDataFolder& operator=(const AudioDataFolder&) = delete;

    const std::string& Path() const { return m_Data; }
    // A file of these interleaved frames in the data folder: a WAV of 32-bit
    // floats or of 8, 16 or 24-bit integers, or (bits 0) Ogg Vorbis.
    void WriteWav(const std::string& name, const std::vector<float>& samples, int channels, int rate, int bits = 32) const;
    StreamedResource Resource(const std::string& name, uint64_t offset = 0, uint64_t size = 0) const;

private:
    TemporaryFolder m_Bundle;
    std::string m_Data;
};

class AudioScene
{
public:
    AudioScene();
    explicit AudioScene(void (*configure)(AudioManager&));
    ~AudioScene();
    AudioScene(const AudioScene&) = delete;
    AudioScene& operator=(const AudioScene&) = delete;

    AudioManager& Manager() { return *m_Manager; }
    AudioDataFolder& Data() { return m_Data; }
    // A clip over the frames (decompressed on load unless loadType says
    // otherwise), stored as WriteWav stores the given width.
    AudioClip* MakeClip(const std::vector<float>& samples, int channels, int rate, int loadType = SampleClip::kDecompressOnLoad, int bits = 32);
    // A new active game object at the position with the named components.
    Vezod::GameObject& MakeObject(const Vector3f& position, const char* firstComponent, ...);
    AudioListener* MakeListener(const Vector3f& position = Vector3f(0, 0, 0));
    // A source whose play on awake is off (tests play it), on a new object.
    AudioSource* MakeSource(const Vector3f& position, AudioClip* clip);
    // One frame of the audio module: the manager's update, then the sound manager's.
    void Frame();
    // Mixes frames on the not-real-time output.
    std::vector<float> Mix(unsigned frames);
    uint64_t Clock() { return m_Manager->GetRealDSPTime(); }

private:
    AudioDataFolder m_Data;
    TestAudioManager m_Manager;
    std::vector<Object*> m_Objects;
    int m_Clips = 0;
};

// A tone of a little noise and two sines per channel, within +-0.8.
std::vector<float> MakeTestSignal(size_t frames, int channels, int rate, uint32_t seed = 1);
