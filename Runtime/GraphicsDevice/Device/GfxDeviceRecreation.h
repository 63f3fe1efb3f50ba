// What device recreation asks of the subsystems that own device resources.
//
// CleanupAllGfxDeviceResources and RecreateAllGfxDeviceResources run these in a
// fixed order around destroying and re-creating the device. Each owner (render
// textures, compute, shaders, textures, meshes and canvases, skinned meshes,
// skyboxes, materials, terrains, video textures, built-in textures, render
// settings, cameras) installs its functions when it starts; a hook nobody
// installed does nothing. The lists GfxDevice::CleanupGfxDeviceResourcesCallbacks
// and InitializeGfxDeviceResourcesCallbacks follow the hooks for everything else.
#pragma once

struct GfxDeviceRecreationHooks
{
    // ---- Releasing, in this order ----
    void (*releaseAllRenderTextures)() = nullptr;      // every render texture
    void (*unloadComputeBuffers)() = nullptr;          // every compute buffer
    void (*unloadComputeShaders)() = nullptr;          // every compute shader's device data
    void (*unloadSkinnedMeshRenderers)() = nullptr;    // every skinned mesh renderer's device data
    // Every shader and the default shader; each shader is flagged to be parsed again.
    void (*deleteAllShaders)() = nullptr;
    void (*suspendVideoTextures)() = nullptr;          // with the audio module only
    // Textures: (unload, upload, third flag); (true, false, true) unloads every
    // texture, (false, true, false) uploads every texture again.
    void (*reloadAllTextures)(bool unload, bool upload, bool flag) = nullptr;
    void (*unloadMeshesAndCanvases)() = nullptr;       // every mesh, then every canvas
    void (*releaseSkyboxVertexBuffers)() = nullptr;
    void (*releaseMaterialPropertySheets)() = nullptr;
    void (*unloadTerrains)() = nullptr;

    // ---- Re-creating, in this order ----
    void (*reloadMeshes)() = nullptr;
    void (*resumeVideoTextures)() = nullptr;           // with the audio module only
    void (*recreateAllShaders)() = nullptr;            // the default shader, then every shader
    void (*reloadSkinnedMeshRenderers)() = nullptr;
    void (*recreateComputeShaders)() = nullptr;
    void (*reloadComputeBuffers)() = nullptr;
    void (*reloadTerrains)() = nullptr;
    void (*reinitBuiltinTextures)() = nullptr;
    void (*reloadRenderSettings)() = nullptr;          // the render settings' awake, mode 0
    // Cameras whose target texture is gone (not loaded and not loadable) render
    // to the screen again.
    void (*resetLostCameraTargets)() = nullptr;
};

// The process-wide hooks; installed on the main thread at start-up.
GfxDeviceRecreationHooks& GetGfxDeviceRecreationHooks();
