// Base of the GPU program objects a device creates from program texts; each device
// family derives its own (the legacy GL GLSL program, the GL core program).
// Programs are made with new and destroyed through the virtual destructor (the
// device's DestroyGpuProgram).
#pragma once

#include <cstdint>

class GpuProgramParameters;

class GpuProgram
{
public:
    // The stage slot a program serves (ShaderType 1-5), or kProgramKindVertexFragment
    // for one that serves the vertex and fragment stages together.
    static constexpr int32_t kProgramKindVertexFragment = 6;

    virtual ~GpuProgram() = default;
    // Binds the program and uploads the values of a prepared value buffer laid out
    // for these parameters.
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }

    int32_t GetProgramKind() const { return m_ProgramKind; }
    int32_t GetProgramLevel() const { return m_ProgramLevel; }

protected:
    GpuProgram() = default;

    int32_t m_ProgramKind = -1;
    // Set by a derived class when compilation or a device limit fails.
    bool m_NotSupported = false;
    bool m_SecondFlag = false;
    int32_t m_ProgramLevel = 0;
};
