// The natives of the audio classes' internal calls built so far. Each instance
// call resolves the managed wrapper to its component (a null or destroyed one
// raises the null-object exception) and calls one operation.
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Bindings/Native/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"

using Bindings::Resolve;

double AudioSettings_Get_Custom_PropDspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetDSPTime() : 0.0;
}

int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetFMODSystem())
    {
        if (manager && manager->IsAudioDisabled())
            ErrorString("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
        return 0;
    }
    int rate = 0;
    manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

float AudioListener_Get_Custom_PropVolume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetVolume() : 1.0f;
}

void AudioListener_Set_Custom_PropVolume(float value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(value);
}

float AudioSource_Get_Custom_PropVolume(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    return source ? source->GetVolume() : 0.0f;
}

void AudioSource_Set_Custom_PropVolume(ReadOnlyScriptingObjectOfType<AudioSource> self, float value)
{
    if (AudioSource* source = Resolve(self))
        source->SetVolume(value);
}

void AudioSource_CUSTOM_Stop(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    if (AudioSource* source = Resolve(self))
        source->Stop(true);
}

ScriptingBool AudioSource_Get_Custom_PropIsPlaying(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    return source && source->IsPlayingScripting() ? 1 : 0;
}
