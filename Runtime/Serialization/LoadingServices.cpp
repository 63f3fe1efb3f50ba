#include "Runtime/Serialization/LoadingServices.h"

#include "Runtime/Core/Threads/Thread.h"

namespace
{
IPlayerLoadingServices* s_Player = nullptr;
IScriptingLoadingServices* s_Scripting = nullptr;
IGfxDeviceLoadingServices* s_GfxDevice = nullptr;
ITextureLoadingServices* s_Textures = nullptr;
IRendererLoadingServices* s_Renderers = nullptr;
ISubstanceSystem* s_SubstanceSystem = nullptr;
IAssetBundlePreloadCollector* s_BundleCollector = nullptr;

const double kSceneLoadingLoopSleep = 0.01;
}  // namespace

IPlayerLoadingServices* GetPlayerLoadingServices() { return s_Player; }
void SetPlayerLoadingServices(IPlayerLoadingServices* services) { s_Player = services; }
IScriptingLoadingServices* GetScriptingLoadingServices() { return s_Scripting; }
void SetScriptingLoadingServices(IScriptingLoadingServices* services) { s_Scripting = services; }
IGfxDeviceLoadingServices* GetGfxDeviceLoadingServices() { return s_GfxDevice; }
void SetGfxDeviceLoadingServices(IGfxDeviceLoadingServices* services) { s_GfxDevice = services; }
ITextureLoadingServices* GetTextureLoadingServices() { return s_Textures; }
void SetTextureLoadingServices(ITextureLoadingServices* services) { s_Textures = services; }
IRendererLoadingServices* GetRendererLoadingServices() { return s_Renderers; }
void SetRendererLoadingServices(IRendererLoadingServices* services) { s_Renderers = services; }
ISubstanceSystem* GetSubstanceSystemPtr() { return s_SubstanceSystem; }
void SetSubstanceSystemPtr(ISubstanceSystem* system) { s_SubstanceSystem = system; }
IAssetBundlePreloadCollector* GetAssetBundlePreloadCollector() { return s_BundleCollector; }
void SetAssetBundlePreloadCollector(IAssetBundlePreloadCollector* collector) { s_BundleCollector = collector; }

void ResetInputForLoad()
{
    if (s_Player != nullptr)
        s_Player->ResetInput();
}

void UnloadGameSceneForLoad()
{
    if (s_Player != nullptr)
        s_Player->UnloadGameScene();
}

void PauseVideoTexturesForLoad()
{
    if (s_Player != nullptr)
        s_Player->PauseVideoTextures();
}

void SyncParticleJobsForLoad()
{
    if (s_Player != nullptr)
        s_Player->SyncParticleJobs();
}

void ApplyQualitySettingsForLoad()
{
    if (s_Player != nullptr)
        s_Player->ApplyQualitySettings();
}

void DidFinishLoadingSceneForLoad()
{
    if (s_Player != nullptr)
        s_Player->DidFinishLoadingScene();
}

void SceneLoadingLoop()
{
    if (s_Player != nullptr)
        s_Player->SceneLoadingLoop();
    else
        Thread::Sleep(kSceneLoadingLoopSleep);
}

void CollectManagedGarbageForLoad()
{
    if (s_Scripting != nullptr)
        s_Scripting->CollectGarbage();
}

void InvalidateGfxDeviceState()
{
    if (s_GfxDevice != nullptr)
        s_GfxDevice->InvalidateState();
}

void GarbageCollectRenderBuffers(int frames)
{
    if (s_GfxDevice != nullptr)
        s_GfxDevice->GarbageCollectRenderBuffers(frames);
}

void IntegrateLoadedTexturesImmediately()
{
    if (s_Textures != nullptr)
        s_Textures->IntegrateLoadedImmediately();
}

void UpdateAllRenderers()
{
    if (s_Renderers != nullptr)
        s_Renderers->UpdateAllRenderers();
}

void UpdateAllRenderersInternal(bool firstScene)
{
    if (s_Renderers != nullptr)
        s_Renderers->UpdateAllRenderersInternal(firstScene);
}
