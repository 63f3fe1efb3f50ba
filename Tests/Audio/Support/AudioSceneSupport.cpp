/*
 * Builds a small audio world for one test and tears it down again. AudioDataFolder makes a
 * temporary bundle the application path, and AudioScene encodes sample vectors into files there,
 * wraps them in clips and creates the objects that hear or play them. A test makes its objects
 * first, then runs Frame for component updates and Mix to pull the resulting samples. Everything
 * created goes into m_Objects, whose order decides the order of destruction: game objects first,
 * then the clips they use.
 */
#include "Tests/Audio/Support/AudioSceneSupport.h"

#include <cstdarg>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Audio/FMOD/LayerTestSupport.h"

AudioDataFolder::AudioDataFolder() : m_Bundle("audio-bundle")
{
    // The layout of a macOS application bundle; mkdir -p creates the levels in between as well.
    m_Data = m_Bundle.Path("Contents/Resources/Data");
    EXPECT_EQ(std::system(("mkdir -p '" + m_Data + "'").c_str()), 0);
    // The player takes the first candidate folder that holds "mainData".
    EXPECT_TRUE(layertest::WriteBytes(m_Data + "/mainData", std::vector<uint8_t>(4, 0)));
    SetApplicationPath(m_Bundle.Path());
}

AudioDataFolder::~AudioDataFolder()
{
    // Runs before m_Bundle is destroyed, so the application path no longer names the bundle when
    // its folder object goes.
    SetApplicationPath(std::string());
}

void AudioDataFolder::WriteWav(const std::string& name, const std::vector<float>& samples, int channels, int rate, int bits) const
{
    // Any width other than 0, 8, 16 or 24 falls through to 32-bit float, so 32 needs no case of
    // its own.
    int format = bits == 0    ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                 : bits == 8  ? SF_FORMAT_WAV | SF_FORMAT_PCM_U8
                 : bits == 16 ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                 : bits == 24 ? SF_FORMAT_WAV | SF_FORMAT_PCM_24
                              : SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    EXPECT_TRUE(layertest::WriteWithSndfile(m_Data + "/" + name, format, channels, rate, samples));
}

StreamedResource AudioDataFolder::Resource(const std::string& name, uint64_t offset, uint64_t size) const
{
    StreamedResource resource;
    resource.m_Source = m_Data + "/" + name;
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

AudioScene::AudioScene() : AudioScene([](AudioManager&) {}) {}

// A plain function pointer, so the lambda passed may not capture. TestAudioManager calls it after
// Reset and before AwakeFromLoad, so the settings are in place when the sound system comes up.
// m_Data is declared before m_Manager, so the data folder already exists by then.
AudioScene::AudioScene(void (*configure)(AudioManager&)) : m_Manager(configure) {}

AudioScene::~AudioScene()
{
    // Walks backwards: the newest game object goes first and the clips, kept at the front, go
    // last. This body runs before the members are destroyed, so the audio manager is still alive
    // for all of it.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        if ((*it)->GetClassID() == kGameObjectClassID)
            DestroyObjectHighLevel(*it, true);
        else
            DestroySingleObject(*it);
    }
}

AudioClip* AudioScene::MakeClip(const std::vector<float>& samples, int channels, int rate, int loadType, int bits)
{
    // The counter gives each clip of the scene its own file, clip1.wav, clip2.ogg and so on, so a
    // later clip doesn't overwrite the file of an earlier one.
    std::string name = "clip" + std::to_string(++m_Clips) + (bits == 0 ? ".ogg" : ".wav");
    m_Data.WriteWav(name, samples, channels, rate, bits);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->m_Frequency = rate;
    clip->m_Channels = channels;
    // Vorbis has no sample width of its own, so the clip reports 16 bits for it.
    clip->m_BitsPerSample = bits == 0 ? 16 : bits;
    // The vector counts interleaved values, not frames: 96000 values in 2 channels at 48000 Hz are
    // 48000 frames, or 1 second. Channels and rate must not be zero.
    clip->m_Length = float(samples.size() / size_t(channels)) / float(rate);
    clip->m_LoadType = loadType;
    clip->m_Resource = m_Data.Resource(name);
    // Waking comes last, because it has to find the file written and the fields above filled in.
    clip->AwakeFromLoad(kDidLoadFromDisk);
    // Put in front of the game objects, so that the destructor's backward walk reaches it after
    // the sources that may play it.
    m_Objects.insert(m_Objects.begin(), clip);
    return clip;
}

Vezod::GameObject& AudioScene::MakeObject(const Vector3f& position, const char* firstComponent, ...)
{
    // The argument list carries no count of names; the calls in MakeListener and MakeSource end
    // theirs with nullptr.
    va_list names;
    va_start(names, firstComponent);
    Vezod::GameObject* gameObject = CreateGameObjectWithVAList("Audio test object", firstComponent, names);
    va_end(names);
    static_cast<Transform*>(gameObject->QueryComponentTransform())->SetPosition(position);
    m_Objects.push_back(gameObject);
    return *gameObject;
}

AudioListener* AudioScene::MakeListener(const Vector3f& position)
{
    // Placed before it wakes, so its first update already stands still there.
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags("Audio test listener", false, 0, "Transform", "AudioListener", nullptr);
    static_cast<Transform*>(gameObject->QueryComponentTransform())->SetPosition(position);
    gameObject->Activate();
    m_Objects.push_back(gameObject);
    return static_cast<AudioListener*>(gameObject->QueryComponentImplementation(kAudioListenerClassID));
}

AudioSource* AudioScene::MakeSource(const Vector3f& position, AudioClip* clip)
{
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags("Audio test source", false, 0, "Transform", "AudioSource", nullptr);
    static_cast<Transform*>(gameObject->QueryComponentTransform())->SetPosition(position);
    AudioSource* source = static_cast<AudioSource*>(gameObject->QueryComponentImplementation(kAudioSourceClassID));
    // Set while the object is still inactive, so that activating it doesn't start the clip.
    source->SetPlayOnAwake(false);
    source->SetAudioClip(clip);
    gameObject->Activate();
    m_Objects.push_back(gameObject);
    return source;
}

void AudioScene::Frame()
{
    m_Manager->Update();
    if (SoundManager* sounds = m_Manager->GetSoundManager())
        sounds->Update();
}

std::vector<float> AudioScene::Mix(unsigned frames)
{
    // The buffer holds one float per frame and speaker: 1024 frames on 2 speakers need 2048.
    int channels = m_Manager->GetSpeakerCount();
    std::vector<float> out(size_t(frames) * size_t(channels));
    m_Manager.Mix(frames, out.data());
    return out;
}

std::vector<float> MakeTestSignal(size_t frames, int channels, int rate, uint32_t seed)
{
    return layertest::MakeSignal(frames, channels, rate, seed);
}
