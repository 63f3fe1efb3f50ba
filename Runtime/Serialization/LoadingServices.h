// What the preload manager and the load operations ask of subsystems that sit
// above serialization: the player loop and input, the scripting host, the
// graphics device, textures, renderers, procedural materials and the asset
// bundle manager.
//
// Each subsystem installs its interface when it starts (a null pointer
// uninstalls it). Until one is installed its calls do what an absent subsystem
// does: nothing, no managed domain, no procedural-material system, no bundle
// preload data. So a scene loads with the engine's own steps alone.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

struct LoadProgress;

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoThread MonoThread;

// The player loop, settings, input and the modules it drives.
class IPlayerLoadingServices
{
public:
    virtual ~IPlayerLoadingServices() {}
    // Every key, mouse button, axis and pending device event back to rest.
    virtual void ResetInput() = 0;
    // Destroys the game objects of the loaded scenes (all but those with hide
    // flag 4 or the persistent bit) and the level managers.
    virtual void UnloadGameScene() = 0;
    // The audio module's pause of every movie texture.
    virtual void PauseVideoTextures() = 0;
    // Waits for the particle module's jobs in flight.
    virtual void SyncParticleJobs() = 0;
    // QualitySettings::ApplySettings (current level, false).
    virtual void ApplyQualitySettings() = 0;
    // The next frame restarts delta-time measurement.
    virtual void DidFinishLoadingScene() = 0;
    // What the main thread does between steps while it waits for loads.
    virtual void SceneLoadingLoop() = 0;
};

// The scripting host: the managed domain the loading thread joins, and the
// managed heap.
class IScriptingLoadingServices
{
public:
    virtual ~IScriptingLoadingServices() {}
    virtual MonoDomain* GetDomain() = 0;
    virtual MonoThread* AttachCurrentThread(MonoDomain* domain) = 0;
    virtual void DetachCurrentThread() = 0;
    // A full collection (the maximum generation).
    virtual void CollectGarbage() = 0;
};

// The graphics device layer.
class IGfxDeviceLoadingServices
{
public:
    virtual ~IGfxDeviceLoadingServices() {}
    // Forgets the cached render state.
    virtual void InvalidateState() = 0;
    // Destroys pooled temporary render textures unused for more than that many
    // frames (0: every unused one).
    virtual void GarbageCollectRenderBuffers(int frames) = 0;
};

// Textures: the hook run when loaded data is integrated.
class ITextureLoadingServices
{
public:
    virtual ~ITextureLoadingServices() {}
    virtual void IntegrateLoadedImmediately() = 0;
};

// Cameras and renderers.
class IRendererLoadingServices
{
public:
    virtual ~IRendererLoadingServices() {}
    // Updates the transform data of the renderers queued for update.
    virtual void UpdateAllRenderers() = 0;
    // The same update of all renderers, used after the first scene.
    virtual void UpdateAllRenderersInternal(bool firstScene) = 0;
};

// The procedural-material system. Present only while its subsystem runs.
class ISubstanceSystem
{
public:
    virtual ~ISubstanceSystem() {}
    // True while it has queued messages, textures being generated or textures
    // waiting for upload: loads do not complete meanwhile.
    virtual bool IsProcessing() = 0;
    // The main-thread pump; stopping leaves out what runs only while the world plays.
    virtual void Update(bool stopping) = 0;
    // Called from the loading thread by every load operation before it reads:
    // procedural materials produced later are stamped with the count.
    virtual void IncrementLoadCounter() = 0;
    // Waits for all its work (pumping its update on the main thread), adding
    // what is left to the progress record when one is given.
    virtual void WaitFinished(LoadProgress* progress) = 0;
};

// The asset bundle manager: the preload lists of the bundles a scene depends on.
class IAssetBundlePreloadCollector
{
public:
    virtual ~IAssetBundlePreloadCollector() {}
    // Expands the list with what the named bundles' preload runs give for its objects,
    // each ID once, ordered for loading (scripts first, then file by file); with
    // scriptsOnly, only the scripts.
    virtual void CollectPreloadData(const std::vector<std::string>& bundleNames, dynamic_array<int>& preloadIDs, bool scriptsOnly) = 0;
};

IPlayerLoadingServices* GetPlayerLoadingServices();
void SetPlayerLoadingServices(IPlayerLoadingServices* services);
IScriptingLoadingServices* GetScriptingLoadingServices();
void SetScriptingLoadingServices(IScriptingLoadingServices* services);
IGfxDeviceLoadingServices* GetGfxDeviceLoadingServices();
void SetGfxDeviceLoadingServices(IGfxDeviceLoadingServices* services);
ITextureLoadingServices* GetTextureLoadingServices();
void SetTextureLoadingServices(ITextureLoadingServices* services);
IRendererLoadingServices* GetRendererLoadingServices();
void SetRendererLoadingServices(IRendererLoadingServices* services);
ISubstanceSystem* GetSubstanceSystemPtr();
void SetSubstanceSystemPtr(ISubstanceSystem* system);
IAssetBundlePreloadCollector* GetAssetBundlePreloadCollector();
void SetAssetBundlePreloadCollector(IAssetBundlePreloadCollector* collector);

// The calls as the operations make them: each does nothing while its subsystem
// is absent. SceneLoadingLoop sleeps 10 ms without a player.
void ResetInputForLoad();
void UnloadGameSceneForLoad();
void PauseVideoTexturesForLoad();
void SyncParticleJobsForLoad();
void ApplyQualitySettingsForLoad();
void DidFinishLoadingSceneForLoad();
void SceneLoadingLoop();
void CollectManagedGarbageForLoad();
void InvalidateGfxDeviceState();
void GarbageCollectRenderBuffers(int frames);
void IntegrateLoadedTexturesImmediately();
void UpdateAllRenderers();
void UpdateAllRenderersInternal(bool firstScene);
