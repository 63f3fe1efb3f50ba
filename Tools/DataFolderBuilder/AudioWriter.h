// Audio for data folders: clips whose samples go into a resource file beside
// the serialized file (as one sub-sound of our sound bank, 16-bit PCM, which
// the player opens with the bank hint), and the audio components of scene
// objects (listener, source, low-pass filter, reverb zone), made as the
// player's own classes so that their Transfer stores them.
//
// Description statements (one per line, words separated by blanks):
//   audio-clip <path> <source> [<seconds>]
//       a clip listed in the resource catalogue under the path; the source is
//       "chime" (a bell of three decaying partials at 48000 Hz, 0.25 s unless
//       given), "movie" (a clip without samples of its own, carrying the sound
//       of a movie that names it) or a WAV file beside the description
//   listener <object>
//   source <object> <clip path> [loop] [quiet] [volume <v>] [pan <p>]
//          [spatial <blend>] [min <distance>] [max <distance>]
//       an audio source playing the clip (on awake unless "quiet")
//          [output <mixer>/<group>]
//   lowpass <object> [cutoff <hertz>] [resonance <q>]
//   reverb-zone <object> [preset <n>] [min <distance>] [max <distance>]
//   mixer <name> [nosuspend] [threshold <dB>]
//       an audio mixer with its master group "Master"
//   mixer-group <mixer> <group> [parent <group>] [volume <dB>]
//   mixer-echo <mixer> <group> [delay <ms>] [decay <ratio>] [wet <dB>]
//   mixer-duck <mixer> <group> [threshold <dB>] [ratio <r>] [attack <s>] [release <s>]
//   mixer-send <mixer> <group> <group with a duck> [level <dB>]
//       units in the group's chain, in the order described
//   mixer-snapshot <mixer> <name> [start] [<group> <dB>]... [echo <group> <wet dB>]...
//       a snapshot: every group at its described volume unless given here,
//       echoes at their described wet level; "start" makes it the one the mixer
//       starts in (else the first)
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class Object;
namespace Vezod { class GameObject; }

struct AudioClipSpec
{
    std::string path;
    std::string source;       // "chime", "movie" or a WAV file's path
    float seconds = 0.25f;
};

struct AudioSourceSpec
{
    std::string clipPath;
    bool loop = false;
    bool playOnAwake = true;
    float volume = 1.0f;
    float pan = 0.0f;
    float spatialBlend = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    std::string output;       // "<mixer>/<group>", or empty for the manager's groups
};

struct AudioObjectSpec
{
    std::string object;
    bool listener = false;
    bool hasSource = false;
    AudioSourceSpec source;
    bool hasLowpass = false;
    float cutoff = 5007.73f;
    float resonance = 1.0f;
    bool hasZone = false;
    int preset = 1;
    float zoneMin = 10.0f;
    float zoneMax = 15.0f;
};

struct MixerSpec
{
    struct Group
    {
        std::string name;
        std::string parent;
        float volume = 0.0f;
    };
    struct Unit
    {
        std::string kind;     // "echo", "duck" or "send"
        std::string group;
        std::string target;   // a send's group with a duck
        float values[4] = {};
    };
    struct Snapshot
    {
        std::string name;
        std::vector<std::pair<std::string, float>> volumes;
        std::vector<std::pair<std::string, float>> echoWets;
    };
    std::string name;
    bool suspend = true;
    float threshold = -80.0f;
    std::vector<Group> groups{Group{"Master", "", 0.0f}};
    std::vector<Unit> units;
    std::vector<Snapshot> snapshots;
    int startSnapshot = 0;
    int GroupIndex(const std::string& group) const;
};

struct AudioDescription
{
    std::vector<AudioClipSpec> clips;
    std::vector<AudioObjectSpec> objects;
    std::vector<MixerSpec> mixers;
    MixerSpec* FindMixer(const std::string& name);
    // The described audio components of an object, made on first use.
    AudioObjectSpec& Of(const std::string& object);
    const AudioObjectSpec* Find(const std::string& object) const;
    int ClipIndex(const std::string& path) const;
};

bool IsAudioStatement(const std::string& statement);
// Reads one statement's words; knownObject tells whether an object was
// described before. False with a reason.
bool ParseAudioStatement(const std::string& statement, std::istringstream& words, const std::string& folder,
                         const std::function<bool(const std::string&)>& knownObject, AudioDescription& description, std::string& error);

// The clip's samples as 16-bit PCM, with their rate and channel count.
bool MakeClipSamples(const AudioClipSpec& spec, std::vector<int16_t>& samples, int& rate, int& channels, std::string& error);
// A new AudioClip (kMemBaseObject, the instance ID given) whose resource is a
// sound bank appended to resourceBytes, referred to as resourceFile.
Object* MakeAudioClip(const AudioClipSpec& spec, const std::string& resourceFile, std::vector<uint8_t>& resourceBytes, int instanceID,
                      std::string& error);
// The components an object's description asks for, added to the game object in this
// order: listener, source, low-pass filter, reverb zone; each with the
// instance ID the caller gives it.
std::vector<Object*> MakeAudioComponents(const AudioObjectSpec& spec, Vezod::GameObject& gameObject, int clipInstanceID,
                                         const std::function<int()>& nextInstanceID, int outputGroupInstanceID = 0);

// A mixer's objects: the mixer (first), its groups in the order described,
// then its snapshots, each with the instance ID the caller gives it; the
// mixer's constant is compiled from the description. groupInstanceIDs receives the
// group objects' IDs in the order described.
std::vector<Object*> MakeMixerObjects(const MixerSpec& spec, const std::function<int()>& nextInstanceID, std::vector<int>& groupInstanceIDs,
                                      std::string& error);
