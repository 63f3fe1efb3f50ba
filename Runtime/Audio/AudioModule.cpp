// The audio module: registers the audio classes with the class registry and
// publishes IAudio, whose operations forward to the audio manager, the sound
// manager and the script filters, and the video operations to the list of
// video textures.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Scripting/AudioCustomFilter.h"
#include "Runtime/Audio/Generated/ExportAudioBindings.h"
#include "Runtime/Audio/Generated/ExportAudioMixerBindings.h"
#include "Runtime/Audio/Generated/ExportAudioMixerGroupBindings.h"
#include "Runtime/Audio/Generated/ExportAudioMixerSnapshotBindings.h"
#include "Runtime/Audio/Generated/ExportMovieTextureBindings.h"
#include "Runtime/Audio/Generated/ExportVezodEngineWebCamTextureBindings.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

// Connects the audio code to the engine's module system. A static registration object names
// RegisterModule_Audio, which gives the module manager four functions: one registers classes, one
// registers script bindings, one creates the AudioModule and one frees it. Between creation and
// cleanup the engine reaches audio through the published IAudio pointer. AudioModule keeps no data
// of its own: it looks up the audio manager on each call that needs it and passes video calls to
// static functions of BaseVideoTexture.
void RegisterClass_AudioManager();
void RegisterClass_AudioListener();
void RegisterClass_AudioSource();
void RegisterClass_SampleClip();
void RegisterClass_AudioClip();
void RegisterClass_AudioReverbFilter();
void RegisterClass_AudioHighPassFilter();
void RegisterClass_AudioChorusFilter();
void RegisterClass_AudioReverbZone();
void RegisterClass_AudioEchoFilter();
void RegisterClass_AudioLowPassFilter();
void RegisterClass_AudioDistortionFilter();
void RegisterClass_AudioFilter();
void RegisterClass_AudioMixer();
void RegisterClass_AudioMixerSnapshot();
void RegisterClass_AudioMixerGroup();

namespace
{
// The unnamed namespace runs to the end of the file and keeps its functions local. The
// declarations above must stay outside it, or they would declare new local functions instead of
// the ones defined elsewhere.
class AudioModule : public IAudio
{
public:
    // Like the other calls forwarded to the manager, this does nothing while no audio manager
    // exists, so a pause requested then is not remembered.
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
        // Read after the manager's update, so a sound manager replaced or removed during it is not
        // reached through an old pointer.
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
    void StopVideoTextures() override { BaseVideoTexture::StopVideoTextures(); }
    void UpdateVideoTextures() override { BaseVideoTexture::UpdateVideoTextures(); }
    void PauseVideoTextures() override { BaseVideoTexture::PauseVideoTextures(); }
    void SuspendVideoTextures() override { BaseVideoTexture::SuspendVideoTextures(); }
    void ResumeVideoTextures() override { BaseVideoTexture::ResumeVideoTextures(); }
    Object* CreateMovieTextureFromWWW(WWW& download) override
    {
        MovieTexture* texture = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitStream(&download);
        return texture;
    }
    // Returns null on failure, with the half-made clip already destroyed. The number in audioType
    // is cast unchecked, so it must be a value of FMOD_SOUND_TYPE.
    Object* CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int audioType) override
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Legacy mode and the reset both come before InitStream, so the stream is set up on a clip
        // already in its starting state.
        clip->EnableLegacyMode();
        clip->Reset();
        if (!clip->InitStream(&download, nullptr, stream, compressed, FMOD_SOUND_TYPE(audioType)))
        {
            DestroySingleObject(clip);
            return nullptr;
        }
        return clip;
    }
    // A null type is replaced by empty text, so no null pointer is passed on.
    bool IsFormatSupportedByPlatform(const char* type) override { return AudioClip::IsFormatSupportedByPlatform(type ? type : ""); }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override { return filter ? filter->GetOrCreateDSP() : nullptr; }
    // The caller owns the filter and gives it back through DeleteAudioCustomFilter, which matches
    // this new with delete.
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override { return new AudioCustomFilter(behaviour); }
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override { delete filter; }
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override { return filter ? filter->GetDSP() : nullptr; }
    // Any user data on the DSP is cast to AudioCustomFilter without a check, so a DSP passed here
    // must carry either none or its script filter. The flag is inverted on the way: bypass true
    // sets the behaviour's copy to disabled.
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override
    {
        if (!dsp)
            return;
        dsp->setBypass(bypass);
        // A script filter's callback reads its behaviour's state on the mixer
        // thread: it gets a copy of its own, set here with the bypass.
        void* userData = nullptr;
        if (dsp->getUserData(&userData) == FMOD_OK && userData)
            static_cast<AudioCustomFilter*>(userData)->SetBehaviourEnabled(!bypass);
    }
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->AwakeFromLoad(mode);
    }
};

void RegisterModuleClasses_Audio(ClassRegistrationContext&)
{
    // The table's order: video classes join when they are built.
    RegisterClass_AudioManager();
    RegisterClass_AudioListener();
    RegisterClass_AudioSource();
    RegisterClass_AudioClip();
    RegisterClass_SampleClip();
    RegisterClass_AudioReverbFilter();
    RegisterClass_AudioHighPassFilter();
    RegisterClass_AudioChorusFilter();
    RegisterClass_AudioReverbZone();
    RegisterClass_AudioEchoFilter();
    RegisterClass_AudioLowPassFilter();
    RegisterClass_AudioDistortionFilter();
    RegisterClass_AudioFilter();
    RegisterClass_AudioMixer();
    RegisterClass_AudioMixerSnapshot();
    RegisterClass_AudioMixerGroup();
    RegisterClass_BaseVideoTexture();
    RegisterClass_MovieTexture();
    RegisterClass_WebCamTexture();
}

void RegisterModuleICalls_Audio()
{
    ExportAudioBindings();
    ExportAudioMixerBindings();
    ExportAudioMixerSnapshotBindings();
    ExportAudioMixerGroupBindings();
    ExportVezodEngineWebCamTextureBindings();
    ExportMovieTextureBindings();
}

void InitializeModule_Audio()
{
    // The memory comes from the kMemAudio label and the object is built in place, so cleanup must
    // free it under the same label and not with delete.
    void* memory = VEZOD_MALLOC(kMemAudio, sizeof(AudioModule));
    SetIAudio(new (memory) AudioModule());
}

// The module holds no state, so it is freed without a destructor call: the
// interface has no destructor slot.
void CleanupModule_Audio()
{
    // The test lets cleanup run when nothing was published, and clearing the pointer afterwards
    // keeps GetIAudio from returning freed memory.
    if (IAudio* audio = GetIAudio())
        VEZOD_FREE(kMemAudio, audio);
    SetIAudio(nullptr);
}

void RegisterModule_Audio()
{
    // Only the addresses are handed over; none of the four functions runs at this point. Their
    // order is that of AddModule's parameters: classes, bindings, initialise, clean up.
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Audio, &RegisterModuleICalls_Audio, &InitializeModule_Audio, &CleanupModule_Audio);
}

// Built during static initialisation, which ties kModuleAudio to the function above without a
// direct call from this file.
StaticModuleRegistration s_AudioModuleRegistration(kModuleAudio, &RegisterModule_Audio);
}
