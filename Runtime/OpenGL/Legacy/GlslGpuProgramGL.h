// What the legacy GL device needs of its GLSL programs. A program holds both
// stages in one GL program object; the device binds it, has it upload its
// parameter values, and reads the uniform cache that lets an unchanged matrix
// go unsent. The GLSL program code derives from this.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GpuProgram.h"

struct BuiltinShaderParamIndices;
class GpuProgramParameters;
class MaterialPropertyBlock;

class GlslGpuProgram : public GpuProgram
{
public:
    // The GL program name.
    virtual uint32_t GetGLProgram() const = 0;
    // Uploads the parameter values of the prepared value buffer.
    virtual void ApplyGpuProgram(const GpuProgramParameters* params, const uint8_t* buffer) = 0;
    // Uploads a per-draw property block.
    virtual void ApplyMaterialPropertyBlock(const MaterialPropertyBlock& block) = 0;
    // Where the program expects the per-object matrices, for these parameters.
    virtual const BuiltinShaderParamIndices* GetBuiltinParamIndices(const GpuProgramParameters* params) const = 0;
    // Sends a 4x4 matrix to a uniform location unless the program's uniform
    // cache already holds exactly these values (compared as bits).
    virtual void SetMatrixUniform(int location, const float* matrix) = 0;
};
