#include "Runtime/Serialization/LoadingServices.h"

#include <atomic>

#include "Runtime/Core/Threads/Thread.h"

namespace
{
// The loading thread reads some of them (scripting, procedural materials, the
// bundle collector) while the main thread may install or remove them.
std::atomic<IPlayerLoadingServices*> s_Player{nullptr};
std::atomic<IScriptingLoadingServices*> s_Scripting{nullptr};
std::atomic<IGfxDeviceLoadingServices*> s_GfxDevice{nullptr};
std::atomic<ITextureLoadingServices*> s_Textures{nullptr};
std::atomic<IRendererLoadingServices*> s_Renderers{nullptr};
std::atomic<ISubstanceSystem*> s_SubstanceSystem{nullptr};
std::atomic<IAssetBundlePreloadCollector*> s_BundleCollector{nullptr};

const double kSceneLoadingLoopSleep = 0.01;
}  // namespace

IPlayerLoadingServices* GetPlayerLoadingServices() { return s_Player.load(); }
void SetPlayerLoadingServices(IPlayerLoadingServices* services) { s_Player.store(services); }
IScriptingLoadingServices* GetScriptingLoadingServices() { return s_Scripting.load(); }
void SetScriptingLoadingServices(IScriptingLoadingServices* services) { s_Scripting.store(services); }
IGfxDeviceLoadingServices* GetGfxDeviceLoadingServices() { return s_GfxDevice.load(); }
void SetGfxDeviceLoadingServices(IGfxDeviceLoadingServices* services) { s_GfxDevice.store(services); }
ITextureLoadingServices* GetTextureLoadingServices() { return s_Textures.load(); }
void SetTextureLoadingServices(ITextureLoadingServices* services) { s_Textures.store(services); }
IRendererLoadingServices* GetRendererLoadingServices() { return s_Renderers.load(); }
void SetRendererLoadingServices(IRendererLoadingServices* services) { s_Renderers.store(services); }
ISubstanceSystem* GetSubstanceSystemPtr() { return s_SubstanceSystem.load(); }
void SetSubstanceSystemPtr(ISubstanceSystem* system) { s_SubstanceSystem.store(system); }
IAssetBundlePreloadCollector* GetAssetBundlePreloadCollector() { return s_BundleCollector.load(); }
void SetAssetBundlePreloadCollector(IAssetBundlePreloadCollector* collector) { s_BundleCollector.store(collector); }

void ResetInputForLoad()
{
    if (auto* services = s_Player.load())
        services->ResetInput();
}

void UnloadGameSceneForLoad()
{
    if (auto* services = s_Player.load())
        services->UnloadGameScene();
}

void PauseVideoTexturesForLoad()
{
    if (auto* services = s_Player.load())
        services->PauseVideoTextures();
}

void SyncParticleJobsForLoad()
{
    if (auto* services = s_Player.load())
        services->SyncParticleJobs();
}

void ApplyQualitySettingsForLoad()
{
    if (auto* services = s_Player.load())
        services->ApplyQualitySettings();
}

void DidFinishLoadingSceneForLoad()
{
    if (auto* services = s_Player.load())
        services->DidFinishLoadingScene();
}

void SceneLoadingLoop()
{
    if (auto* services = s_Player.load())
        services->SceneLoadingLoop();
    else
        Thread::Sleep(kSceneLoadingLoopSleep);
}

void CollectManagedGarbageForLoad()
{
    if (auto* services = s_Scripting.load())
        services->CollectGarbage();
}

void InvalidateGfxDeviceState()
{
    if (auto* services = s_GfxDevice.load())
        services->InvalidateState();
}

void GarbageCollectRenderBuffers(int frames)
{
    if (auto* services = s_GfxDevice.load())
        services->GarbageCollectRenderBuffers(frames);
}

void IntegrateLoadedTexturesImmediately()
{
    if (auto* services = s_Textures.load())
        services->IntegrateLoadedImmediately();
}

void UpdateAllRenderers()
{
    if (auto* services = s_Renderers.load())
        services->UpdateAllRenderers();
}

void UpdateAllRenderersInternal(bool firstScene)
{
    if (auto* services = s_Renderers.load())
        services->UpdateAllRenderersInternal(firstScene);
}
