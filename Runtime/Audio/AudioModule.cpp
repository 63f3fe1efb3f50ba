// The audio module: registers the audio classes with the class registry and
// publishes IAudio, whose operations forward to the audio manager and the sound
// manager. Video textures and script filters are not part of this player yet;
// with none of them alive their operations have nothing to do.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Player/Modules/ModuleInterfaces.h"

void RegisterClass_AudioManager();
void RegisterClass_SampleClip();
void RegisterClass_AudioClip();

namespace
{
class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetListenerPause(pause);
    }
    void SetApplicationPause(bool pause) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetApplicationPause(pause);
    }
    void FixedUpdate() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    }
    void Update() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (!manager)
            return;
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    bool IsFormatSupportedByPlatform(const char* type) override
    {
        std::string text = type ? type : "";
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return text == "ogg" || text == "wav";
    }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override
    {
        if (dsp)
            dsp->setBypass(bypass);
    }
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->AwakeFromLoad(mode);
    }
};

void RegisterModuleClasses_Audio(ClassRegistrationContext&)
{
    RegisterClass_AudioManager();
    RegisterClass_AudioClip();
    RegisterClass_SampleClip();
}

void RegisterModuleICalls_Audio() {}

void InitializeModule_Audio()
{
    void* memory = VEZOD_MALLOC(kMemAudio, sizeof(AudioModule));
    SetIAudio(new (memory) AudioModule());
}

// The module holds no state, so it is freed without a destructor call: the
// interface has no destructor slot.
void CleanupModule_Audio()
{
    if (IAudio* audio = GetIAudio())
        VEZOD_FREE(kMemAudio, audio);
    SetIAudio(nullptr);
}

void RegisterModule_Audio()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Audio, &RegisterModuleICalls_Audio, &InitializeModule_Audio, &CleanupModule_Audio);
}

StaticModuleRegistration s_AudioModuleRegistration(kModuleAudio, &RegisterModule_Audio);
}
