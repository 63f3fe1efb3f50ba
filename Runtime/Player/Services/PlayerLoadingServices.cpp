// What the loading pipeline asks of the player while scenes load: input reset,
// the old scene's unloading, video and particle upkeep, the quality level, the
// time manager's restart after a load, and the main thread's wait step.
#include "Runtime/Player/Services/PlayerLoadingServices.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Player/Services/SceneUnloading.h"
#include "Runtime/Serialization/LoadingServices.h"

namespace
{
class PlayerLoadingServices : public IPlayerLoadingServices
{
public:
    void ResetInput() override
    {
        if (IWindowedShell* shell = GetIWindowedShell())
            shell->ResetInput();
    }
    void UnloadGameScene() override { ::UnloadGameScene(); }
    void PauseVideoTextures() override
    {
        if (IAudio* audio = GetIAudio())
            audio->PauseVideoTextures();
    }
    void SyncParticleJobs() override
    {
        if (IParticleSystem* particles = GetIParticleSystem())
            particles->SyncJobs();
    }
    void ApplyQualitySettings() override
    {
        if (QualitySettings* quality = GetQualitySettingsPtr())
            quality->ApplySettings(-1, false);
    }
    void DidFinishLoadingScene() override
    {
        if (TimeManager* time = GetTimeManagerPtr())
            time->DidFinishLoadingScene();
    }
    // The main thread waits for loads in short sleeps.
    void SceneLoadingLoop() override { Thread::Sleep(0.01); }
};

PlayerLoadingServices s_LoadingServices;
}

void InstallPlayerLoadingServices()
{
    SetPlayerLoadingServices(&s_LoadingServices);
}
