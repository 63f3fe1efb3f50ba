// The audio manager's microphones: input devices by display name, recording
// into new clips, and the device queries. Every operation needs the user's
// microphone permission and a running sound system.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/UserAuthorization.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdio>
#include <cstring>

// Lists the input drivers, records from one of them into a new audio clip and answers queries
// about it. A display name becomes a driver number through m_MicrophoneNameToID, which
// GetRecordDevices rebuilds; the other operations take that number. StartRecord makes the clip,
// has CreateRecordSound build a sound in the format CapsToSoundFormat picks, starts the driver and
// gives the sound to the clip. The permission is tested where devices are listed and where
// recording starts; stopping and the driver queries test only for the sound system. Clips are
// returned as instance IDs, 0 meaning none.
bool AudioManager::HasMicrophoneAuthorization() const
{
    return GetUserAuthorizationManager().HasUserAuthorization(kUserAuthorizationMicrophone);
}

// The first row whose flag is set wins, so the order of kRows is the order of preference: caps
// with both PCM16 and PCMFLOAT give PCM16 and 2 bytes. Caps that match no row keep the PCM16
// default, so both outputs are written on every path.
void AudioManager::CapsToSoundFormat(FMOD_CAPS caps, FMOD_SOUND_FORMAT* format, short* sampleSize)
{
    struct Row
    {
        FMOD_CAPS flag;
        FMOD_SOUND_FORMAT format;
        short bytes;
    };
    static const Row kRows[] = {
        {FMOD_CAPS_OUTPUT_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16, 2}, {FMOD_CAPS_OUTPUT_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM8, 1},
        {FMOD_CAPS_OUTPUT_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM24, 3}, {FMOD_CAPS_OUTPUT_FORMAT_PCM32, FMOD_SOUND_FORMAT_PCM32, 4},
        {FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCMFLOAT, 4}};
    *format = FMOD_SOUND_FORMAT_PCM16;
    *sampleSize = 2;
    for (const Row& row : kRows)
        if (caps & row.flag)
        {
            *format = row.format;
            *sampleSize = row.bytes;
            return;
        }
}

std::vector<std::string> AudioManager::GetRecordDevices()
{
    // Cleared ahead of the checks, so a refused or failed listing leaves no old driver numbers
    // behind.
    m_MicrophoneNameToID.clear();
    std::vector<std::string> devices;
    if (m_FMODSystem == nullptr || !HasMicrophoneAuthorization())
        return devices;
    int count = 0;
    if (m_FMODSystem->getRecordNumDrivers(&count) != FMOD_OK || count <= 0)
        return devices;
    for (int driver = 0; driver < count; ++driver)
    {
        // The buffer is zeroed and one byte longer than the length passed, so the name stays
        // terminated.
        char name[256] = {0};
        m_FMODSystem->getRecordDriverInfo(driver, name, 255, nullptr);
        std::string unique = name;
        // Three drivers called "Mic" become "Mic", "Mic 1" and "Mic 2"; each candidate is looked
        // up again because another driver may already hold the numbered name.
        for (int suffix = 1; m_MicrophoneNameToID.count(unique) != 0; ++suffix)
            unique = Format("%s %i", name, suffix);
        devices.push_back(unique);
        m_MicrophoneNameToID[unique] = driver;
    }
    return devices;
}

int AudioManager::GetMicrophoneDeviceIDFromName(const std::string& name)
{
    // The drivers are listed only while the map is empty; after that, names resolve against the
    // last listing until GetRecordDevices is called again.
    if (m_MicrophoneNameToID.empty())
        GetRecordDevices();
    auto found = m_MicrophoneNameToID.find(name);
    return found == m_MicrophoneNameToID.end() ? 0 : found->second;
}

// The caller must have checked m_FMODSystem and that length and frequency are positive: a negative
// value would turn huge in the unsigned product.
FMOD::Sound* AudioManager::CreateRecordSound(int deviceID, int lengthSec, int frequency)
{
    FMOD_CAPS caps = 0;
    int minFrequency = 0, maxFrequency = 0;
    FMOD_RESULT result = m_FMODSystem->getRecordDriverCaps(deviceID, &caps, &minFrequency, &maxFrequency);
    if (result != FMOD_OK)
    {
        ReportError("Failed to get record driver caps", result);
        return nullptr;
    }
    FMOD_SOUND_FORMAT format;
    short sampleSize;
    CapsToSoundFormat(caps, &format, &sampleSize);
    // The sound layer takes a 32-bit byte count: a longer recording is refused.
    const uint64_t bytes = uint64_t(lengthSec) * uint64_t(frequency) * uint64_t(sampleSize);
    // 10 seconds at 44100 Hz in PCM16 take 882000 bytes; at 48000 Hz with 4-byte samples 22369
    // seconds still fit and 22370 do not.
    if (bytes > 0xFFFFFFFFu)
    {
        ErrorString(Format("A recording of %d seconds at %d Hz needs %llu bytes, more than a sound can hold", lengthSec, frequency,
                           static_cast<unsigned long long>(bytes))
                        .c_str());
        return nullptr;
    }
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.length = unsigned(bytes);
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = frequency;
    exinfo.format = format;
    FMOD::Sound* sound = nullptr;
    // FMOD_OPENUSER creates the sound from exinfo alone, hence the null name and the need for
    // length, channels, rate and format.
    result = m_FMODSystem->createSound(nullptr, FMOD_3D | FMOD_SOFTWARE | FMOD_OPENUSER, &exinfo, &sound);
    if (result != FMOD_OK)
    {
        ReportError("Failed to create sound clip for recording", result);
        return nullptr;
    }
    return sound;
}

int AudioManager::StartRecord(int deviceID, bool loop, int lengthSec, int frequency)
{
    if (m_FMODSystem == nullptr || !HasMicrophoneAuthorization())
        return 0;
    if (lengthSec <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return 0;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return 0;
    }
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return 0;
    FMOD::Sound* sound = CreateRecordSound(deviceID, lengthSec, frequency);
    if (sound == nullptr)
    {
        DestroySingleObject(clip);
        return 0;
    }
    FMOD_RESULT result = m_FMODSystem->recordStart(deviceID, sound, loop);
    if (result != FMOD_OK)
    {
        // The clip has not been given the sound yet, so both must be disposed of separately here.
        sound->release();
        DestroySingleObject(clip);
        ReportError("Starting Microphone failed", result);
        return 0;
    }
    clip->Reset();
    clip->InitWSound(sound);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

bool AudioManager::EndRecord(int deviceID)
{
    if (m_FMODSystem == nullptr)
        return false;
    m_FMODSystem->recordStop(deviceID);
    return true;
}

bool AudioManager::IsRecording(int deviceID)
{
    if (m_FMODSystem == nullptr)
        return false;
    // Preset, so a defined value is returned even if the call writes nothing.
    bool recording = false;
    m_FMODSystem->isRecording(deviceID, &recording);
    return recording;
}

unsigned AudioManager::GetRecordPosition(int deviceID)
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned position = 0;
    m_FMODSystem->getRecordPosition(deviceID, &position);
    return position;
}

void AudioManager::GetDeviceCaps(int deviceID, int* minFreq, int* maxFreq)
{
    // Without a sound system the outputs stay untouched, so callers should initialise them.
    if (m_FMODSystem == nullptr)
        return;
    FMOD_RESULT result = m_FMODSystem->getRecordDriverCaps(deviceID, nullptr, minFreq, maxFreq);
    if (result != FMOD_OK)
        ReportError("Failed to get record driver caps", result);
}

int AudioManager::GetMicAudioClip(int deviceID)
{
    auto found = m_MicrophoneClips.find(deviceID);
    // The stored ID can outlive its clip; one that no longer resolves is replaced below by a new
    // clip's ID.
    if (found != m_MicrophoneClips.end() && !PPtr<AudioClip>(found->second).IsNull())
        return found->second;
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return 0;
    m_MicrophoneClips[deviceID] = clip->GetInstanceID();
    return clip->GetInstanceID();
}
