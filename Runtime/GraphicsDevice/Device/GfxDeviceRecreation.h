// The owners of device resources, as device recreation and device resets ask
// for them.
//
// CleanupAllGfxDeviceResources releases, in this order: the render textures
// (ReleaseRenderTextures), then the pool's free temporaries; the compute
// buffers and shaders, the skinned mesh renderers, the shaders, the video
// textures, the textures, the meshes and canvases (ReleaseResources), then the
// vertex formats; the sky's vertex buffers, the materials' property sheets and
// the terrains (ReleaseLastResources), then the cleanup callback list and the
// device itself. RecreateAllGfxDeviceResources makes a new device, then the
// owners load their resources onto it (RecreateResources), then the
// initialisation callback list runs. The callback lists
// (GfxDevice::CleanupGfxDeviceResourcesCallbacks and
// InitializeGfxDeviceResourcesCallbacks) are for everything else.
//
// The player's graphics services set the owners when they are installed and
// clear them when they go. With none set the steps do nothing: the device is
// destroyed and made again, and no resource is released or reloaded.
#pragma once

class IGfxDeviceResourceOwners
{
public:
    virtual ~IGfxDeviceResourceOwners() {}

    // ---- Before the device goes ----
    // Every render texture (also on a device reset).
    virtual void ReleaseRenderTextures() = 0;
    // Every compute buffer, every compute shader's and skinned mesh renderer's
    // device data, every shader (flagged to be parsed again) and the default
    // shader, the video textures (suspended), every texture, every mesh, then
    // every canvas.
    virtual void ReleaseResources() = 0;
    // The sky's vertex buffers, every material's property sheet, the terrains.
    virtual void ReleaseLastResources() = 0;

    // ---- Once a new device is made ----
    // The meshes, textures, video textures, the default shader then every
    // shader, the skinned mesh renderers, compute shaders and buffers, the
    // terrains, the built-in textures and the render settings; cameras whose
    // target texture is gone render to the screen again.
    virtual void RecreateResources() = 0;

    // ---- Resets of a device that stays ----
    // Every texture unloaded and uploaded again.
    virtual void ReloadTextures() = 0;
    // Every skinned mesh renderer's device data dropped and made again.
    virtual void ReloadSkinnedMeshRenderers() = 0;
};

// The owners the device layer runs; null when none are set. Written at the
// player's graphics start-up and shutdown only.
IGfxDeviceResourceOwners* GetGfxDeviceResourceOwners();
void SetGfxDeviceResourceOwners(IGfxDeviceResourceOwners* owners);
