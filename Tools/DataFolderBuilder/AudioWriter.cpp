/*
 * Turns the audio lines of a description into engine objects in two stages. The parsing functions
 * fill an AudioDescription, checking as they go that each name used was described earlier. The
 * making functions then read those specs and produce clips, components and mixer objects. The
 * first stage stores group and snapshot positions in description order, and the second uses them
 * as direct vector indices, so that order must not be changed in between. Failures are reported
 * through an error string; clip banks are gathered in one byte buffer shared by successive clips.
 */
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
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

namespace
{
const int kChimeRate = 48000;

// The cast needs no check because the class ID asked for is T's own. The callers below call Reset
// on the new object before setting any field.
template<class T>
T* Produce(int instanceID)
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
}

// "name value" pairs after a statement's fixed words.
bool ReadOptions(std::istringstream& words, const std::function<bool(const std::string&, std::istringstream&)>& option, std::string& error)
{
    // The callback gets the stream as well as the name, so an option that takes a value reads it
    // itself. For "volume 0.5 loop" it is called twice, with "volume" (reading 0.5) and then
    // "loop". An unknown name and an unreadable value both end here, with the option's name in the
    // message.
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

// Returns the one spec of an object, so several statements about it add up. The reference points
// into the objects vector and holds only until another object is added.
AudioObjectSpec& AudioDescription::Of(const std::string& object)
{
    for (AudioObjectSpec& spec : objects)
        if (spec.object == object)
            return spec;
    objects.emplace_back();
    objects.back().object = object;
    return objects.back();
}

// Unlike Of, this never creates an entry: null means that no audio statement named the object.
const AudioObjectSpec* AudioDescription::Find(const std::string& object) const
{
    for (const AudioObjectSpec& spec : objects)
        if (spec.object == object)
            return &spec;
    return nullptr;
}

// Paths match without regard to case, whereas object, mixer and group names must match exactly.
// Returns -1 when no clip has the path.
int AudioDescription::ClipIndex(const std::string& path) const
{
    for (size_t i = 0; i < clips.size(); ++i)
        if (ToLower(clips[i].path) == ToLower(path))
            return int(i);
    return -1;
}

// Any word starting with "mixer" is accepted here; an unknown one such as "mixer-foo" is refused
// later by ParseMixerStatement.
bool IsAudioStatement(const std::string& statement)
{
    return statement == "audio-clip" || statement == "listener" || statement == "source" || statement == "lowpass" || statement == "reverb-zone" ||
           statement.compare(0, 5, "mixer") == 0;
}

// Index 0 is Master, which the spec's initial group list contains. Returns -1 for an unknown name,
// which the parser uses as its existence test.
int MixerSpec::GroupIndex(const std::string& group) const
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == group)
            return int(i);
    return -1;
}

// The pointer goes into the mixers vector, so it must not be kept across a statement that adds a
// mixer.
MixerSpec* AudioDescription::FindMixer(const std::string& name)
{
    for (MixerSpec& mixer : mixers)
        if (mixer.name == name)
            return &mixer;
    return nullptr;
}

namespace
{
bool ParseMixerStatement(const std::string& statement, std::istringstream& words, AudioDescription& description, std::string& error)
{
    std::string name;
    // The comma expression stores the message and then yields false; the other error returns use
    // the same form.
    if (!(words >> name))
        return error = statement + " needs a mixer name", false;
    if (statement == "mixer")
    {
        if (description.FindMixer(name))
            return error = "mixer \"" + name + "\" is described twice", false;
        // The mixer is added before its options are read, so it stays in the description even if
        // an option fails.
        description.mixers.emplace_back();
        MixerSpec& mixer = description.mixers.back();
        mixer.name = name;
        return ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
            // The assignment yields false, and negating it reports the option as accepted.
            if (word == "nosuspend")
                return !(mixer.suspend = false);
            if (word == "threshold")
                return bool(in >> mixer.threshold);
            return false;
        }, error);
    }
    MixerSpec* mixer = description.FindMixer(name);
    if (!mixer)
        return error = statement + " names a mixer not described before it", false;
    if (statement == "mixer-group")
    {
        MixerSpec::Group group;
        // Group names are unique within a mixer. As Master exists from the start, it cannot be
        // described again.
        if (!(words >> group.name) || mixer->GroupIndex(group.name) >= 0)
            return error = "mixer-group needs a new group name", false;
        group.parent = "Master";
        if (!ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
                if (word == "parent")
                    return bool(in >> group.parent);
                if (word == "volume")
                    return bool(in >> group.volume);
                return false;
            }, error))
            return false;
        // The group itself is not in the list yet, so it cannot be its own parent. Every parent
        // thus has a lower index than its children, which MakeMixerObjects relies on when it links
        // them in one pass.
        if (mixer->GroupIndex(group.parent) < 0)
            return error = "mixer-group: the parent must be described before", false;
        mixer->groups.push_back(group);
        return true;
    }
    if (statement == "mixer-echo" || statement == "mixer-duck" || statement == "mixer-send")
    {
        MixerSpec::Unit unit;
        // Drops the six characters of "mixer-", so "mixer-echo" gives the kind "echo".
        unit.kind = statement.substr(6);
        if (!(words >> unit.group) || mixer->GroupIndex(unit.group) < 0)
            return error = statement + " needs a group of the mixer", false;
        if (unit.kind == "echo")
        {
            // For an echo the values are, in order, delay in ms, decay ratio and wet level in dB.
            unit.values[0] = 300.0f, unit.values[1] = 0.4f, unit.values[2] = -6.0f;
            // The unit is copied into the list first, so the options have to write to the stored
            // copy at the back and not to the local one.
            return mixer->units.push_back(unit), ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
                MixerSpec::Unit& u = mixer->units.back();
                if (word == "delay")
                    return bool(in >> u.values[0]);
                if (word == "decay")
                    return bool(in >> u.values[1]);
                if (word == "wet")
                    return bool(in >> u.values[2]);
                return false;
            }, error);
        }
        if (unit.kind == "duck")
        {
            // For a duck the values are threshold in dB, ratio, attack and release in seconds.
            // MakeMixerObjects passes them on by position.
            unit.values[0] = -25.0f, unit.values[1] = 4.0f, unit.values[2] = 0.01f, unit.values[3] = 0.3f;
            return mixer->units.push_back(unit), ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
                MixerSpec::Unit& u = mixer->units.back();
                if (word == "threshold")
                    return bool(in >> u.values[0]);
                if (word == "ratio")
                    return bool(in >> u.values[1]);
                if (word == "attack")
                    return bool(in >> u.values[2]);
                if (word == "release")
                    return bool(in >> u.values[3]);
                return false;
            }, error);
        }
        // Only the group's existence is checked here. Whether it has a duck before this send is
        // found out in MakeMixerObjects.
        if (!(words >> unit.target) || mixer->GroupIndex(unit.target) < 0)
            return error = "mixer-send needs the group whose duck it feeds", false;
        mixer->units.push_back(unit);
        // The level shares the value array's first place and stays 0 dB when not given.
        return ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
            return word == "level" && bool(in >> mixer->units.back().values[0]);
        }, error);
    }
    if (statement == "mixer-snapshot")
    {
        MixerSpec::Snapshot snapshot;
        if (!(words >> snapshot.name))
            return error = "mixer-snapshot needs a name", false;
        std::string word;
        // Each word is tried as "start", then as "echo", then as a group name. In "Music -10 echo
        // Music -20" the first pair sets the group's volume and the rest its echo's wet level.
        while (words >> word)
        {
            float value = 0.0f;
            std::string group;
            // The snapshot is appended only after the loop, so the present count is the index it
            // will get: with two snapshots before it, 2. If several snapshots say "start", the
            // last one wins.
            if (word == "start")
                mixer->startSnapshot = int(mixer->snapshots.size());
            else if (word == "echo" && (words >> group >> value) && mixer->GroupIndex(group) >= 0)
                snapshot.echoWets.push_back({group, value});
            else if (mixer->GroupIndex(word) >= 0 && (words >> value))
                snapshot.volumes.push_back({word, value});
            else
                return error = "mixer-snapshot: bad or unknown setting '" + word + "'", false;
        }
        mixer->snapshots.push_back(snapshot);
        return true;
    }
    return error = "unknown mixer statement \"" + statement + "\"", false;
}
}

bool ParseAudioStatement(const std::string& statement, std::istringstream& words, const std::string& folder,
                         const std::function<bool(const std::string&)>& knownObject, AudioDescription& description, std::string& error)
{
    // Mixer statements go first because their first word names a mixer, not a scene object that
    // knownObject could confirm.
    if (statement.compare(0, 5, "mixer") == 0)
        return ParseMixerStatement(statement, words, description, error);
    if (statement == "audio-clip")
    {
        AudioClipSpec clip;
        if (!(words >> clip.path >> clip.source))
            return error = "audio-clip needs a path and a source", false;
        // The length is read as a word so that trailing characters can be detected: "0.5s" leaves
        // end at the "s" and is refused. The negated comparison also refuses NaN, and 0 itself is
        // not allowed.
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
        // The two keywords are kept as they are; anything else is a file name taken relative to
        // the description's folder.
        if (clip.source != "chime" && clip.source != "movie")
            clip.source = AppendPathName(folder, clip.source);
        description.clips.push_back(clip);
        return true;
    }
    std::string object;
    if (!(words >> object) || !knownObject(object))
        return error = statement + " names an object not described before it", false;
    // The reference stays valid through the option callbacks below, since none of them adds an
    // object.
    AudioObjectSpec& spec = description.Of(object);
    if (statement == "listener")
    {
        spec.listener = true;
        return true;
    }
    if (statement == "source")
    {
        AudioSourceSpec& source = spec.source;
        // The clip must come earlier in the description than the source that plays it.
        if (!(words >> source.clipPath) || description.ClipIndex(source.clipPath) < 0)
            return error = "source needs an object and a clip described before it", false;
        spec.hasSource = true;
        // Options change only what they name. A second source statement for the same object
        // replaces the clip path but keeps earlier settings, such as loop, that it does not
        // repeat.
        return ReadOptions(words, [&](const std::string& word, std::istringstream& in) {
            // The assignment's own value, true, reports the option as accepted.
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
            if (word == "output")
            {
                if (!(in >> source.output))
                    return false;
                // Splits at the first slash: "Main/Music" looks for group "Music" in mixer "Main".
                // A name without a slash, an unknown mixer or an unknown group fails the option.
                size_t slash = source.output.find('/');
                MixerSpec* mixer = slash == std::string::npos ? nullptr : description.FindMixer(source.output.substr(0, slash));
                return mixer && mixer->GroupIndex(source.output.substr(slash + 1)) >= 0;
            }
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
    // Whatever statement is left is treated as a reverb zone, so callers must let only words
    // accepted by IsAudioStatement get here.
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

// Samples come out interleaved, frames times channels in number. A "movie" source has no branch
// here; MakeAudioClip deals with it before calling.
bool MakeClipSamples(const AudioClipSpec& spec, std::vector<int16_t>& samples, int& rate, int& channels, std::string& error)
{
    if (spec.source == "chime")
    {
        // Three partials of a bell, each fading by its own time constant, with a
        // 2 ms attack and a 10 ms release so that the clip starts and ends
        // without a click.
        rate = kChimeRate;
        channels = 1;
        // The default 0.25 s gives 0.25 * 48000 = 12000 frames.
        size_t frames = size_t(std::lround(spec.seconds * rate));
        samples.resize(frames);
        // Each row holds frequency in hertz, amplitude and time constant in seconds. The
        // amplitudes add up to 0.87, so the sum stays below full scale. After 0.08 s the first
        // partial has fallen from 0.5 to about 0.18.
        const double partials[3][3] = {{880.0, 0.5, 0.08}, {1320.0, 0.25, 0.05}, {2215.0, 0.12, 0.03}};
        for (size_t n = 0; n < frames; ++n)
        {
            double t = double(n) / rate, v = 0.0;
            for (const auto& p : partials)
                v += p[1] * std::exp(-t / p[2]) * std::sin(2.0 * M_PI * p[0] * t);
            // The smallest of the three factors wins: full level, the attack ramp or the release
            // ramp. At 48000 Hz the attack takes 96 samples, so sample 48 is scaled by 0.5, and
            // the release covers the last 480. In a clip shorter than both ramps together, full
            // level is never reached.
            double edge = std::min({1.0, t / 0.002, (double(frames - n) / rate) / 0.01});
            // Scaling by 32767 after clamping keeps both signs within the range of int16_t.
            samples[n] = int16_t(std::lround(std::max(-1.0, std::min(1.0, v * edge)) * 32767.0));
        }
        return true;
    }
    std::ifstream file(spec.source, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the check below reports with the
    // same message as a wrong format.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    soundcodec::StreamInfo info;
    if (bytes.empty() || soundcodec::ParseWav(bytes.data(), bytes.size(), info) != soundcodec::kOk || info.encoding != soundcodec::kEncodingPCM16)
        return error = "audio-clip: " + spec.source + " is no 16-bit PCM WAV file", false;
    rate = info.rate;
    channels = info.channels;
    samples.resize(size_t(info.frames) * size_t(channels));
    // The sample bytes are taken over without conversion. WAV stores them little-endian, so this
    // needs a little-endian host.
    std::memcpy(samples.data(), bytes.data() + info.dataOffset, samples.size() * sizeof(int16_t));
    return true;
}

Object* MakeAudioClip(const AudioClipSpec& spec, const std::string& resourceFile, std::vector<uint8_t>& resourceBytes, int instanceID, std::string& error)
{
    // This branch leaves resourceBytes untouched and sets no format or resource fields beyond what
    // Reset gives.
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
    // The samples are made before the clip object is produced, so a failure returns null with no
    // object created and nothing appended to the resource bytes.
    if (!MakeClipSamples(spec, samples, rate, channels, error))
        return nullptr;
    soundcodec::BankEntryData entry;
    entry.info.encoding = soundcodec::kEncodingPCM16;
    entry.info.channels = channels;
    entry.info.rate = rate;
    entry.info.bitsPerSample = 16;
    // A frame is one sample for each channel: 96000 stereo values are 48000 frames.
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
    // Length in seconds comes from the frames actually stored: 12000 / 48000 = 0.25.
    clip->m_Length = float(entry.info.frames) / float(rate);
    clip->m_LoadType = SampleClip::kDecompressOnLoad;
    clip->m_PreloadAudioData = true;
    clip->m_CompressionFormat = 0;
    clip->m_Resource.m_Source = resourceFile;
    // The offset must be taken before the bank is appended. If the buffer already holds 1000
    // bytes, this clip starts at 1000 and the next one at 1000 plus this bank's size.
    clip->m_Resource.m_Offset = resourceBytes.size();
    clip->m_Resource.m_Size = bank.size();
    resourceBytes.insert(resourceBytes.end(), bank.begin(), bank.end());
    return clip;
}

std::vector<Object*> MakeAudioComponents(const AudioObjectSpec& spec, Vezod::GameObject& gameObject, int clipInstanceID,
                                         const std::function<int()>& nextInstanceID, int outputGroupInstanceID)
{
    std::vector<Object*> made;
    // Each component is fully set up before it is added. The list keeps the order of creation,
    // which is also the order in which instance IDs are drawn; a component not asked for draws
    // none.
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
        // The clip and the mixer group are referred to by instance ID; the header's default for
        // the group is 0.
        source->SetStoredClip(clipInstanceID);
        source->SetOutputAudioMixerGroup(outputGroupInstanceID);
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
        // The distances are written straight into the fields, so the check runs once both are in
        // place.
        zone->VerifyValues();
        add(zone);
    }
    return made;
}

// Success has to be judged by the error string, not by the returned list: a missing snapshot gives
// an empty list, but a bad send gives the objects made so far. The string is not cleared here, so
// the caller should pass it in empty.
std::vector<Object*> MakeMixerObjects(const MixerSpec& spec, const std::function<int()>& nextInstanceID, std::vector<int>& groupInstanceIDs,
                                      std::string& error)
{
    std::vector<Object*> made;
    // At least one snapshot is required because the start snapshot is looked up by index at the
    // end, and that index is 0 by default.
    if (spec.snapshots.empty())
    {
        error = "mixer " + spec.name + " has no snapshot";
        return made;
    }
    AudioMixer* mixer = Produce<AudioMixer>(nextInstanceID());
    mixer->Reset();
    mixer->SetName(spec.name.c_str());
    mixer->m_EnableSuspend = spec.suspend;
    mixer->m_SuspendThreshold = spec.threshold;
    made.push_back(mixer);

    MixerConstantBuilder builder;
    // This vector, spec.groups and groupInstanceIDs run in parallel, so a position from GroupIndex
    // is valid in each of them.
    std::vector<AudioMixerGroup*> groups;
    groupInstanceIDs.clear();
    for (const MixerSpec::Group& g : spec.groups)
    {
        // Master alone has an empty parent and is added with -1; the others pass their parent's
        // index.
        int index = builder.AddGroup(g.name, g.parent.empty() ? -1 : spec.GroupIndex(g.parent), g.volume);
        AudioMixerGroup* group = Produce<AudioMixerGroup>(nextInstanceID());
        group->Reset();
        group->SetName(g.name.c_str());
        group->m_AudioMixer = mixer;
        group->m_GroupID = builder.GroupGUID(index);
        // The parent's object already exists because parents are described before their children.
        if (!g.parent.empty())
            groups[size_t(spec.GroupIndex(g.parent))]->m_Children.push_back(PPtr<AudioMixerGroup>(group));
        groups.push_back(group);
        groupInstanceIDs.push_back(group->GetInstanceID());
        made.push_back(group);
    }
    // Master is the first entry of every spec's group list.
    mixer->m_MasterGroup = groups[0];
    // For each group, the builder's index of its latest duck and echo, or -1 while it has none.
    // With two echoes in one group, snapshots set the wet level of the later one.
    std::vector<int> ducks(spec.groups.size(), -1), echoes(spec.groups.size(), -1);
    for (const MixerSpec::Unit& unit : spec.units)
    {
        int group = spec.GroupIndex(unit.group);
        if (unit.kind == "echo")
        {
            // The wet level is handed over by address, apart from the positional parameter list,
            // and is the value snapshots can replace through EffectWetSlot.
            float wet = unit.values[2];
            echoes[size_t(group)] = builder.AddEffect(FMOD_DSP_TYPE_ECHO, group, {unit.values[0], unit.values[1], 0.0f, 1.0f, 1.0f}, &wet);
        }
        else if (unit.kind == "duck")
            ducks[size_t(group)] = builder.AddEffect(audio::mixer::kEffectTypeDuckVolume, group,
                                                    {unit.values[0], unit.values[1], unit.values[2], unit.values[3], 0.0f, 10.0f, 1.0f});
        else
        {
            // Units are handled in description order, so only ducks described before this send are
            // known. A send placed ahead of its target's duck finds -1 and fails.
            int target = ducks[size_t(spec.GroupIndex(unit.target))];
            if (target < 0)
            {
                error = "mixer-send into " + unit.target + ", which has no duck before it";
                return made;
            }
            float level = unit.values[0];
            // A send has no parameters of its own, only its level, and is connected to the duck
            // once it has an index.
            int send = builder.AddEffect(audio::mixer::kEffectTypeSend, group, {}, &level);
            builder.SetSendTarget(send, target);
        }
    }
    for (const MixerSpec::Snapshot& s : spec.snapshots)
    {
        int index = builder.AddSnapshot(s.name);
        // Only the volumes listed in the snapshot are set. The position from GroupIndex is used as
        // the builder's group index, which requires groups to have been added in spec order.
        for (const auto& volume : s.volumes)
            builder.SetSnapshotValue(index, builder.GroupVolumeSlot(spec.GroupIndex(volume.first)), volume.second);
        // An echo level for a group without an echo unit is skipped without an error.
        for (const auto& wet : s.echoWets)
            if (echoes[size_t(spec.GroupIndex(wet.first))] >= 0)
                builder.SetSnapshotValue(index, builder.EffectWetSlot(echoes[size_t(spec.GroupIndex(wet.first))]), wet.second);
        AudioMixerSnapshot* snapshot = Produce<AudioMixerSnapshot>(nextInstanceID());
        snapshot->Reset();
        snapshot->SetName(s.name.c_str());
        snapshot->m_AudioMixer = mixer;
        mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
        made.push_back(snapshot);
    }
    mixer->m_StartSnapshot = mixer->m_Snapshots[size_t(spec.startSnapshot)];
    // The constant is built last, when the builder has received all groups, effects, send targets
    // and snapshot values.
    mixer->SetMixerConstant(builder.Build(mixer->GetAllocator()));
    return made;
}
