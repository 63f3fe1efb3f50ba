#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"

namespace
{
IGfxDevicePlugins* s_Plugins = nullptr;
IGfxDeviceVR* s_VR = nullptr;
}

IGfxDevicePlugins* GetGfxDevicePlugins()
{
    return s_Plugins;
}

void SetGfxDevicePlugins(IGfxDevicePlugins* plugins)
{
    s_Plugins = plugins;
}

IGfxDeviceVR* GetGfxDeviceVR()
{
    return s_VR;
}

void SetGfxDeviceVR(IGfxDeviceVR* vr)
{
    s_VR = vr;
}
