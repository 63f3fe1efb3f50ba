// The GPU program of the legacy desktop GL device: one "!!GLSL" text holding both
// stages, compiled once as a vertex and once as a fragment shader (with a stage
// define inserted), linked into one GL program object and reflected into the
// engine's parameter record (uniforms, samplers) and channel assigns (vertex
// attributes).
//
// At draw time the device binds the program and ApplyGpuProgram sends the
// prepared values, skipping every value the program already holds according to
// its uniform cache. The cache describes what GL holds for this program object
// and stays valid across program switches, since uniforms belong to programs.
// Values are compared as 32-bit patterns: -0.0 after 0.0 is sent again, a NaN
// equal in bits is not.
//
// Programs are created and used on the thread that owns the device's GL
// context. GL-internal header.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"

class ChannelAssigns;
class GfxDevice;
class MaterialPropertyBlock;
struct BuiltinShaderParamIndices;
struct CreateGpuProgramOutput;
struct PropertyNamesSet;

// What a program's uniforms hold: location L owns the four floats at 4L; a matrix
// at L the sixteen at 4L. New entries are a quiet NaN, so that the first
// comparison always differs.
struct UniformCache
{
    static constexpr uint32_t kUnsetPattern = 0x7FC00000u;

    dynamic_array<float> values{kMemGfxDevice};

    // Sized for the largest location among the single value parameters and the
    // per-object matrices, plus one matrix.
    void Resize(const GpuProgramParameters& params);
    // True when the floats at the location equal the given ones bit for bit;
    // otherwise they are stored and the answer is false. Locations the cache
    // does not cover always answer false.
    bool UpdateIfUnchanged(int location, const float* floats, int count);
};

class GlslGpuProgram : public GpuProgram
{
public:
    // Compiles, links and reflects the text (without its "!!GLSL" prefix). An
    // empty text makes a program without GL objects that counts as supported.
    GlslGpuProgram(const std::string& text, CreateGpuProgramOutput& output);
    ~GlslGpuProgram() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    // Compile and link; true when both shaders and the program report no error.
    bool Create(const std::string& text, const char* shaderName);
    void FillParams(uint32_t program, GpuProgramParameters& params, PropertyNamesSet* names);
    void FillChannels(ChannelAssigns& channels);

    uint32_t GetGLProgram() const { return m_Program; }
    // The per-draw property block, through the uniform cache.
    void ApplyMaterialPropertyBlock(const MaterialPropertyBlock& block, const GpuProgramParameters& params);
    // Where the program expects the per-object matrices.
    const BuiltinShaderParamIndices* GetBuiltinParamIndices(const GpuProgramParameters& params) const { return &params.GetBuiltinParams(); }
    // Sends a 4 x 4 matrix unless the cache holds exactly these values.
    void SetMatrixUniform(int location, const float* matrix);
    UniformCache& GetUniformCache() { return m_UniformCache; }

    // Where the stage define goes: after the line of "#version ", else at 0.
    static size_t StageDefineInsertionPoint(const std::string& text);

private:
    uint32_t m_VertexShader = 0;
    uint32_t m_FragmentShader = 0;
    uint32_t m_Program = 0;
    UniformCache m_UniformCache;
};

// Applies per-draw values through a program's cache (or without one).
struct SetValuesFunctorGL
{
    GfxDevice& device;
    UniformCache* cache;

    void SetVectorVal(ShaderParamType type, int location, const float* values, int columns);
    void SetMatrixVal(int location, const float* matrix);
};

// Texture properties bind through the device's SetTextures, values through the
// functor; a property whose shape differs from the parameter's is skipped.
void ApplyMaterialPropertyBlockValuesES(const MaterialPropertyBlock& block, const GpuProgramParameters& params, SetValuesFunctorGL& functor);

namespace gl
{
    uint32_t CompileShader(uint32_t shaderType, const std::string& source);
    // True on error: the log is reported with the shader's name, the object is
    // deleted and its name set to 0.
    bool CheckShaderErrors(uint32_t& shader, ShaderType stage, const char* shaderName);
    bool CheckProgramErrors(uint32_t& program, const char* shaderName);
}

// The legacy device forgets which program is bound (reflection binds one itself).
void InvalidateActiveShaderStateGL();
