// The player's owners of device resources: what device recreation and device
// resets release and load again, called directly on each subsystem in the
// order the device layer's steps need (GraphicsDevice/Device/GfxDeviceRecreation.h).
// The player's graphics services set them when they are installed.
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"

class PlayerGfxDeviceResourceOwners : public IGfxDeviceResourceOwners
{
public:
    void ReleaseRenderTextures() override;
    void ReleaseResources() override;
    void ReleaseLastResources() override;
    void RecreateResources() override;
    void ReloadTextures() override;
    void ReloadSkinnedMeshRenderers() override;
};
