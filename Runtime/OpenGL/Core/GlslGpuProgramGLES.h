// The GPU program of the GL core / ES device: one text holding every stage in
// define blocks ("VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN") around a
// common part. It is split into stage texts, compiled, its vertex attributes
// bound to engine channels before the link, and the linked program reflected
// into the engine's parameter record: plain uniforms by location, uniform
// blocks as constant buffers (members by byte offset), samplers, images,
// atomic counters and storage blocks.
//
// At draw time the device makes it current and sends the packed values,
// skipping plain vectors GL already holds (the per-program uniform cache: it
// alone sets the program's plain uniforms, so it stays valid across program
// switches). Programs are always built from their texts; no program binaries.
//
// Render thread only (the thread that owns the GL context). GL-internal header.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class ApiGLES;
class ChannelAssigns;
class GfxDeviceGLES;
class MaterialPropertyBlock;
struct CreateGpuProgramOutput;
struct PropertyNamesSet;

// What GL holds for the program's plain vector uniforms: a 16-byte slot per
// location. Slots start as all-ones bytes, a pattern no value sent here
// matches bit for bit, so every first send goes to GL.
struct UniformCacheGLES
{
    uint32_t* slots = nullptr;
    int count = 0;

    // One slot per location up to the highest single, non-array vector of the global list.
    void Create(const GpuProgramParameters& params);
    void Destroy();
};

// Sends N (1-4) components to the location unless the cache holds them bit for
// bit; floats with glUniformNfv, every other type truncated to integers with
// glUniformNiv. A location the cache does not cover is always sent.
void CachedUniform1(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);
void CachedUniform2(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);
void CachedUniform3(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);
void CachedUniform4(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);

// The engine name of a GL-side uniform name (built-in matrices and light
// records, and the "hlslcc_zcmp" prefix of translated shaders), or null.
const char* GetGLSLPropertyNameRemapGLES(const char* name);

class GlslGpuProgramGLES final : public GpuProgram
{
public:
    enum StageSlot
    {
        kSlotNone = 0,
        kSlotVertex = 1,
        kSlotFragment = 2,
        kSlotGeometry = 3,
        kSlotHull = 4,
        kSlotDomain = 5,
        kSlotCount = 6
    };

    // The text without its "!!GLES3" / "!!GL4x" prefix. An empty text makes a
    // supported program without GL objects.
    GlslGpuProgramGLES(const std::string& text, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}

    bool Create(const std::string& text, ChannelAssigns& channels);
    bool CompileProgram(const std::string& vertex, const std::string& fragment, const std::string& geometry, const std::string& hull,
                        const std::string& domain, ChannelAssigns& channels);
    void FillParams(GLuint program, GpuProgramParameters& params, PropertyNamesSet* names);
    // Makes the program current and sends the values of the packed buffer:
    // plain uniforms, uniform-block members, textures and storage buffers.
    // Without a buffer only the built-in values the program reads are sent.
    void ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer);

    GLuint GetGLProgram() const { return m_Program; }
    bool HasStage(StageSlot slot) const { return m_HasStage[slot]; }
    GLuint GetShader(StageSlot slot) const { return m_Shaders[slot]; }
    bool UsesTessellation() const { return m_HasStage[kSlotHull] || m_HasStage[kSlotDomain]; }
    int GetPatchVertices() const { return m_PatchVertices; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }

private:
    UniformCacheGLES m_UniformCache;
    GLuint m_Shaders[kSlotCount] = {};
    bool m_HasStage[kSlotCount] = {};
    GLuint m_Program = 0;
    GLint m_GeometryInputType = 0;
    GLint m_PatchVertices = 0;
};

// Binds the program's vertex attributes to their locations (and the channels
// to their vertex components); false when one needs a location beyond the
// device's limit.
bool BindVProgAttrbutes(ChannelAssigns& channels, const std::string& vertexText, GLuint program);
GLuint CompileFragmentShader(const std::string& text);
void FillParamsBaseGLES(GLuint program, GpuProgramParameters& params, PropertyNamesSet* names);
// The global value parameters from the cursor (which it advances); with a null
// cursor, the built-in vectors and matrices among them from the built-in values
// (other parameters are not sent then).
void ApplyValuesBaseGLES(UniformCacheGLES& cache, const GpuProgramParameters& params, const BuiltinShaderParamValues* builtins, const uint8_t*& cursor);

// Per-draw values of a material property block, through the current program's cache.
struct SetValuesFunctorGLES
{
    GfxDeviceGLES& device;
    UniformCacheGLES* cache;

    void SetVectorVal(ShaderParamType type, int location, const float* values, int components);
    void SetMatrixVal(int location, const float* matrix);
    void SetTextureVal(ShaderType shaderType, int index, int samplerIndex, TextureID texture);
};

// Walks the block: vectors and matrices of the program's plain uniforms by
// location (members of uniform blocks are skipped, their index being a byte
// offset), textures by name and dimension.
void ApplyMaterialPropertyBlockGLES(const MaterialPropertyBlock& block, const GpuProgramParameters& params, SetValuesFunctorGLES& functor);
