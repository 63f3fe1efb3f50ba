/*
 * Fallback bodies for threadable devices: the main-thread shader call only reports misuse, and the
 * other two are empty hooks.
 */
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"

#include "Runtime/Core/Logging/LogAssert.h"

void GfxThreadableDevice::SetShadersMainThread(Rizuzev::SubProgram* const[kShaderTypeCount], const Rizuzev::PropertySheet*, Rizuzev::ShaderPassContext&)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnDeviceCreated(bool)
{
}

// Without an override, the programs and value buffers passed here are dropped silently.
void GfxThreadableDevice::SetShadersThreadable(GpuProgram*[kShaderTypeCount], const GpuProgramParameters*[kShaderTypeCount], uint8_t const* const[kShaderTypeCount])
{
}
