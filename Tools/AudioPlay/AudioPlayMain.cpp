// vezod-audio-play DATA_FOLDER CLIP: brings the sound system up as the player does
// (its default settings, SDL output), opens CLIP (a WAV, Ogg Vorbis or sound bank
// file inside DATA_FOLDER) as an audio clip, plays it through a voice until it
// ends and prints the output and what was mixed. With SDL_AUDIODRIVER=disk the
// output is written to SDL_DISKAUDIOFILE (raw 32-bit float frames).
//   --subsound N    the sub-sound of a bank (default 0)
// Exit status: 0 when the clip played to its end, 1 on a usage error or when the
// clip cannot be opened or played.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Objects/GameManager.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"


namespace
{
std::string s_DataFolder;
// The tool has no company or product names; its data folder is the one it was given.
class ToolApplicationFolderHost : public IApplicationFolderHost
{
public:
    std::string GetCompanyName() override { return std::string(); }
    std::string GetProductName() override { return std::string(); }
    std::string SelectDataFolder() override { return s_DataFolder; }
};
ToolApplicationFolderHost s_ApplicationFolderHost;

int Usage()
{
    std::fprintf(stderr, "usage: vezod-audio-play DATA_FOLDER CLIP [--subsound N]\n");
    return 1;
}

float PeakOfOutput()
{
    uint32_t bits = g_AudioMasterDSPInternal.peakBits.load();
    float peak;
    std::memcpy(&peak, &bits, sizeof(peak));
    return peak;
}
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
        return Usage();
    int subSound = 0;
    if (argc == 5)
    {
        if (std::strcmp(argv[3], "--subsound") != 0)
            return Usage();
        subSound = std::atoi(argv[4]);
    }
    char* resolved = realpath(argv[1], nullptr);
    if (!resolved)
    {
        std::fprintf(stderr, "vezod-audio-play: no data folder at %s\n", argv[1]);
        return 1;
    }
    s_DataFolder = resolved;
    std::free(resolved);
    std::string clipName = argv[2];

    StartEngineServicesForTools(false);
    SetApplicationFolderHost(&s_ApplicationFolderHost);

    AudioManager* manager = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->CheckConsistency();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    FMOD::System* system = manager->GetFMODSystem();
    if (!system)
    {
        std::fprintf(stderr, "vezod-audio-play: the sound system did not start\n");
        return 1;
    }
    // The manager printed its output line when it came up.
    AudioConfigurationScripting config = manager->GetConfiguration();

    // The clip names a file inside the data folder; the sound system refuses others.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->m_Resource.m_Source = AppendPathName(s_DataFolder, clipName);
    clip->m_SubsoundIndex = subSound;
    clip->m_LoadType = SampleClip::kDecompressOnLoad;
    clip->m_Length = 1.0f;
    clip->AwakeFromLoad(kDidLoadFromDisk);
    int exitCode = 1;
    SoundChannel voice = clip->AllocateChannel(true, 0);
    if (voice.IsValid())
    {
        // Played in 2D at its own rate and unit gain.
        voice->set3DPanLevel(0.0f);
        voice->SetLoop(false);
        voice->m_Paused = false;
        voice->UpdatePauseState();
        uint64_t started = manager->GetRealDSPTime();
        while (voice.IsValid())
        {
            manager->Update();
            manager->GetSoundManager()->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Two more blocks, so the end of the clip is in the output.
        uint64_t ended = manager->GetRealDSPTime();
        while (manager->GetRealDSPTime() < ended + uint64_t(2 * config.dspBufferSize))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::printf("Audio: played %s, %llu frames mixed since the start, peak %.6f\n", clipName.c_str(),
                    (unsigned long long)(manager->GetRealDSPTime() - started), PeakOfOutput());
        exitCode = 0;
    }
    else
        std::fprintf(stderr, "vezod-audio-play: %s could not be played\n", clipName.c_str());
    DestroySingleObject(clip);
    DestroySingleObject(manager);
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    return exitCode;
}
