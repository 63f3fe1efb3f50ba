#include "Runtime/OpenGL/Player/GLPlayerDevice.h"

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/Player/Graphics/GfxDevicePlayerServices.h"

// The device choice names the GL levels without the GL folder's enumeration.
static_assert(kGfxLevelLegacyGL == kGfxLevelLegacy && kGfxLevelCoreGL45 == kGfxLevelCore45, "GL levels of the device choice");

void InstallGLPlayerDevice()
{
    GetGfxDeviceCreators().createGL = &CreateGLGfxDevice;
    GetGfxDeviceCreators().createGLES = &CreateGLESGfxDevice;
    GfxDevicePlayerServices* services = GetInstalledGfxDevicePlayerServices();
    if (!services)
        return;
    PlayerGraphicsContextHooks hooks;
    hooks.setGraphicsBatchMode = [](bool batchMode) { ::SetGraphicsBatchMode(batchMode); };
    // Nothing to do where no master context was ever made (asking for the main
    // context would try to make one).
    hooks.destroyMainContext = [] {
        if (::IsMasterGraphicsContextValid())
            ::DestroyMainContextGL();
    };
    hooks.isMasterContextValid = [] { return ::IsMasterGraphicsContextValid(); };
    hooks.cleanupMasterContext = [] {
        ::CleanupMasterContext();
        glcontext::Shutdown();
    };
    services->SetContextHooks(hooks);
}
