/*
 * Gives the graphics device choice a factory whose methods forward to the GL creation functions,
 * so the choice needs no direct call into the GL code.
 */
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"

#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"

// The device choice names the GL levels without the GL folder's enumeration.
static_assert(kGfxLevelLegacyGL == kGfxLevelLegacy && kGfxLevelCoreGL45 == kGfxLevelCore45, "GL levels of the device choice");

namespace
{
    class GLDeviceFactory final : public IGfxDeviceFactory
    {
    public:
        GfxThreadableDevice* CreateGL() override { return CreateGLGfxDevice(); }
        GfxThreadableDevice* CreateGLES(int32_t glLevel) override { return CreateGLESGfxDevice(glLevel); }
    };
    // Lives at namespace scope because the installer hands on its address, which has to stay valid
    // after the installer returns.
    GLDeviceFactory s_GLDeviceFactory;
}

void InstallGLPlayerDevice()
{
    SetGfxDeviceFactory(&s_GLDeviceFactory);
}
