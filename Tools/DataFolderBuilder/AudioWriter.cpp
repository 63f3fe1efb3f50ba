#include "Tools/DataFolderBuilder/AudioWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "External/FMOD/Codecs.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

namespace
{
const int kChimeRate = 48000;

template<class T>
T* Produce(int instanceID)
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
}

// "name value" pairs after a statement's fixed words.
bool ReadOptions(std::istringstream& words, const std::function<bool(const std::string&, std::istringstream&)>& option, std::string& error)
{
    std::string word;
    while (words >> word)
    {
        if (!option(word, words))
        {
            error = "bad or unknown setting '" + word + "'";
            return false;
        }
    }
    return true;
}
}

AudioObjectSpec& AudioDescription::Of(const std::string& object)
{
    for (AudioObjectSpec& spec : objects)
        if (spec.object == object)
            return spec;
    objects.emplace_back();
    objects.back().object = object;
    return objects.back();
}

const AudioObjectSpec* AudioDescription::Find(const std::string& object) const
{
    for (const AudioObjectSpec& spec : objects)
        if (spec.object == object)
            return &spec;
    return nullptr;
}

int AudioDescription::ClipIndex(const std::string& path) const
{
    for (size_t i = 0; i < clips.size(); ++i)
        if (ToLower(clips[i].path) == ToLower(path))
            return int(i);
    return -1;
}

bool IsAudioStatement(const std::string& statement)
{
    return statement == "audio-clip" || statement == "listener" || statement == "source" || statement == "lowpass" || statement == "reverb-zone";
}

bool ParseAudioStatement(const std::string& statement, std::istringstream& words, const std::string& folder,
                         const std::function<bool(const std::string&)>& knownObject, AudioDescription& description, std::string& error)
{
    if (statement == "audio-clip")
    {
        AudioClipSpec clip;
        if (!(words >> clip.path >> clip.source))
            return error = "audio-clip needs a path and a source", false;
        std::string seconds;
        if (words >> seconds)
        {
            char* end = nullptr;
            clip.seconds = std::strtof(seconds.c_str(), &end);
            if (*end != '\0' || !(clip.seconds > 0.0f) || clip.seconds > 60.0f)
                return error = "audio-clip: the length must be a number of seconds from 0 to 60", false;
        }
        if (description.ClipIndex(clip.path) >= 0)
            return error = "audio-clip path \"" + clip.path + "\" is described twice", false;
        if (clip.source != "chime" && clip.source != "movie")
            clip.source = AppendPathName(folder, clip.source);
        description.clips.push_back(clip);
        return true;
    }
    std::string object;
    if (!(words >> object) || !knownObject(object))
        return error = statement + " names an object not described before it", false;
    AudioObjectSpec& spec = description.Of(object);
    if (statement == "listener")
    {
        spec.listener = true;
        return true;
    }
    if (statement == "source")
    {
        AudioSourceSpec& source = spec.source;
        if (!(words >> source.clipPath) || description.ClipIndex(source.clipPath) < 0)
            return error = "source needs an object and a clip described before it", false;
        spec.hasSource = true;
        return ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
            if (word == "loop")
                return source.loop = true;
            if (word == "quiet")
                return !(source.playOnAwake = false);
            if (word == "volume")
                return bool(in >> source.volume);
            if (word == "pan")
                return bool(in >> source.pan);
            if (word == "spatial")
                return bool(in >> source.spatialBlend);
            if (word == "min")
                return bool(in >> source.minDistance);
            if (word == "max")
                return bool(in >> source.maxDistance);
            return false;
        }, error);
    }
    if (statement == "lowpass")
    {
        spec.hasLowpass = true;
        return ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
            if (word == "cutoff")
                return bool(in >> spec.cutoff);
            if (word == "resonance")
                return bool(in >> spec.resonance);
            return false;
        }, error);
    }
    spec.hasZone = true;
    return ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
        if (word == "preset")
            return bool(in >> spec.preset);
        if (word == "min")
            return bool(in >> spec.zoneMin);
        if (word == "max")
            return bool(in >> spec.zoneMax);
        return false;
    }, error);
}

bool MakeClipSamples(const AudioClipSpec& spec, std::vector<int16_t>& samples, int& rate, int& channels, std::string& error)
{
    if (spec.source == "chime")
    {
        // Three partials of a bell, each fading by its own time constant, with a
        // 2 ms attack and a 10 ms release so that the clip starts and ends
        // without a click.
        rate = kChimeRate;
        channels = 1;
        size_t frames = size_t(std::lround(spec.seconds * rate));
        samples.resize(frames);
        const double partials[3][3] = {{880.0, 0.5, 0.08}, {1320.0, 0.25, 0.05}, {2215.0, 0.12, 0.03}};
        for (size_t n = 0; n < frames; ++n)
        {
            double t = double(n) / rate, v = 0.0;
            for (const auto& p : partials)
                v += p[1] * std::exp(-t / p[2]) * std::sin(2.0 * M_PI * p[0] * t);
            double edge = std::min({1.0, t / 0.002, (double(frames - n) / rate) / 0.01});
            samples[n] = int16_t(std::lround(std::max(-1.0, std::min(1.0, v * edge)) * 32767.0));
        }
        return true;
    }
    std::ifstream file(spec.source, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    soundcodec::StreamInfo info;
    if (bytes.empty() || soundcodec::ParseWav(bytes.data(), bytes.size(), info) != soundcodec::kOk || info.encoding != soundcodec::kEncodingPCM16)
        return error = "audio-clip: " + spec.source + " is no 16-bit PCM WAV file", false;
    rate = info.rate;
    channels = info.channels;
    samples.resize(size_t(info.frames) * size_t(channels));
    std::memcpy(samples.data(), bytes.data() + info.dataOffset, samples.size() * sizeof(int16_t));
    return true;
}

Object* MakeAudioClip(const AudioClipSpec& spec, const std::string& resourceFile, std::vector<uint8_t>& resourceBytes, int instanceID, std::string& error)
{
    if (spec.source == "movie")
    {
        // No samples of its own: the movie that names it fills it when it awakes.
        AudioClip* clip = Produce<AudioClip>(instanceID);
        clip->Reset();
        clip->SetName(GetLastPathNameComponent(spec.path).c_str());
        return clip;
    }
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    if (!MakeClipSamples(spec, samples, rate, channels, error))
        return nullptr;
    soundcodec::BankEntryData entry;
    entry.info.encoding = soundcodec::kEncodingPCM16;
    entry.info.channels = channels;
    entry.info.rate = rate;
    entry.info.bitsPerSample = 16;
    entry.info.frames = samples.size() / size_t(channels);
    entry.data.resize(samples.size() * sizeof(int16_t));
    std::memcpy(entry.data.data(), samples.data(), entry.data.size());
    std::vector<uint8_t> bank = soundcodec::WriteBank({entry});

    AudioClip* clip = Produce<AudioClip>(instanceID);
    clip->Reset();
    clip->SetName(GetLastPathNameComponent(spec.path).c_str());
    clip->m_Frequency = rate;
    clip->m_Channels = channels;
    clip->m_BitsPerSample = 16;
    clip->m_Length = float(entry.info.frames) / float(rate);
    clip->m_LoadType = SampleClip::kDecompressOnLoad;
    clip->m_PreloadAudioData = true;
    clip->m_CompressionFormat = 0;
    clip->m_Resource.m_Source = resourceFile;
    clip->m_Resource.m_Offset = resourceBytes.size();
    clip->m_Resource.m_Size = bank.size();
    resourceBytes.insert(resourceBytes.end(), bank.begin(), bank.end());
    return clip;
}

std::vector<Object*> MakeAudioComponents(const AudioObjectSpec& spec, Vezod::GameObject& gameObject, int clipInstanceID,
                                         const std::function<int()>& nextInstanceID)
{
    std::vector<Object*> made;
    auto add = [&](Vezod::Component* component) {
        Vezod::GameObject::AddComponentInternal(gameObject, *component);
        made.push_back(component);
    };
    if (spec.listener)
    {
        AudioListener* listener = Produce<AudioListener>(nextInstanceID());
        listener->Reset();
        add(listener);
    }
    if (spec.hasSource)
    {
        AudioSource* source = Produce<AudioSource>(nextInstanceID());
        source->Reset();
        const AudioSourceSpec& s = spec.source;
        source->SetLoop(s.loop);
        source->SetPlayOnAwake(s.playOnAwake);
        source->SetVolume(s.volume);
        source->SetStereoPan(s.pan);
        source->SetSpatialBlendMix(s.spatialBlend);
        source->SetMinDistance(s.minDistance);
        source->SetMaxDistance(s.maxDistance);
        source->SetStoredClip(clipInstanceID);
        add(source);
    }
    if (spec.hasLowpass)
    {
        AudioLowPassFilter* lowpass = Produce<AudioLowPassFilter>(nextInstanceID());
        lowpass->Reset();
        lowpass->SetCutoffFrequency(spec.cutoff);
        lowpass->SetLowpassResonanceQ(spec.resonance);
        add(lowpass);
    }
    if (spec.hasZone)
    {
        AudioReverbZone* zone = Produce<AudioReverbZone>(nextInstanceID());
        zone->Reset();
        zone->m_ReverbPreset = spec.preset;
        zone->ChangeProperties();
        zone->m_MinDistance = spec.zoneMin;
        zone->m_MaxDistance = spec.zoneMax;
        zone->VerifyValues();
        add(zone);
    }
    return made;
}
