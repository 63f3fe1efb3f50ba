/*
 * Forwards the load operations' requests to whichever subsystem has installed itself, so
 * serialization needs no link to the player, scripting or graphics code. Each interface has one
 * atomic slot, filled and emptied through its setter. A forwarding function reads its slot once
 * into a local and calls through that copy, so a slot emptied between the test and the call cannot
 * turn the call into a null one. The slot holds a plain pointer and owns nothing: an
 * implementation has to outlive calls already under way.
 */
#include "Runtime/Serialization/LoadingServices.h"

#include <atomic>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"

// The loading thread reads some of them (scripting, procedural materials, the
// bundle collector) while the main thread may install or remove them.
VEZOD_ATOMIC_INTERFACE_SLOT(IPlayerLoadingServices, s_Player, GetPlayerLoadingServices, SetPlayerLoadingServices);
VEZOD_ATOMIC_INTERFACE_SLOT(IScriptingLoadingServices, s_Scripting, GetScriptingLoadingServices, SetScriptingLoadingServices);
VEZOD_ATOMIC_INTERFACE_SLOT(IGfxDeviceLoadingServices, s_GfxDevice, GetGfxDeviceLoadingServices, SetGfxDeviceLoadingServices);
VEZOD_ATOMIC_INTERFACE_SLOT(ITextureLoadingServices, s_Textures, GetTextureLoadingServices, SetTextureLoadingServices);
VEZOD_ATOMIC_INTERFACE_SLOT(IRendererLoadingServices, s_Renderers, GetRendererLoadingServices, SetRendererLoadingServices);
// This slot and the next have no forwarding function here: callers fetch the pointer and test it
// for null themselves.
VEZOD_ATOMIC_INTERFACE_SLOT(ISubstanceSystem, s_SubstanceSystem, GetSubstanceSystemPtr, SetSubstanceSystemPtr);
VEZOD_ATOMIC_INTERFACE_SLOT(IAssetBundlePreloadCollector, s_BundleCollector, GetAssetBundlePreloadCollector, SetAssetBundlePreloadCollector);

namespace
{
// In seconds: 0.01 is 10 ms.
const double kSceneLoadingLoopSleep = 0.01;
}  // namespace

void ResetInputForLoad()
{
    if (auto* services = s_Player.load())
        services->ResetInput();
}

// A single-mode load sets hide flag 4 on surviving objects just before this call and clears it
// right after, so the unload must be finished on return.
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

// The sleep keeps a waiting main thread from spinning when no player paces it.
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
