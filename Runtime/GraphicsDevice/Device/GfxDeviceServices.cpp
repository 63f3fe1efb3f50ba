/*
 * Holds the process-wide plug-in and VR slots that the device layer reads back.
 */
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IGfxDevicePlugins, s_Plugins, GetGfxDevicePlugins, SetGfxDevicePlugins);
VEZOD_INTERFACE_SLOT(IGfxDeviceVR, s_VR, GetGfxDeviceVR, SetGfxDeviceVR);
