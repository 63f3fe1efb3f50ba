// Base of the GPU program objects a device creates from program texts; each device
// derives its own. The program factory and the parameter records are built on it.
#pragma once

class GpuProgram
{
public:
    virtual ~GpuProgram() = default;

protected:
    GpuProgram() = default;
};
