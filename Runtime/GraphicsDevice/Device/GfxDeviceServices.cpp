#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"

GfxDeviceServices& GetGfxDeviceServices()
{
    static GfxDeviceServices services;
    return services;
}
