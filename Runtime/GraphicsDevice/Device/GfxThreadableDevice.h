// Base of the real devices that may run on the render thread behind the recording
// client. Such a device takes its programs through SetShadersThreadable (programs,
// parameter records and prepared value buffers, one per shader stage), never
// through SetShadersMainThread.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
public:
    // Logs an error and does nothing: the shader helpers must be used instead.
    void SetShadersMainThread(Rizuzev::SubProgram* const programs[kShaderTypeCount], const Rizuzev::PropertySheet* properties,
                              Rizuzev::ShaderPassContext& passContext) override;

    virtual void OnDeviceCreated(bool callingFromRenderThread);
    virtual void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                                      uint8_t const* const paramsBuffer[kShaderTypeCount]);
};
