// The GL core device's state record: what it last asked GL for (state objects,
// texture units, viewport and scissor, matrices, sRGB writes), so that a
// request equal to the current one makes no call. The device owns the record
// and points g_DeviceStateGLES at it while it exists.
//
// State objects are interned: one object per distinct engine record, kept in
// ordered sets for the device's lifetime (set elements never move), so the
// object's address identifies the state and a change is a pointer comparison
// first. Each object translates its GL values once, when it is made.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/OpenGL/Core/ConstantBuffersGLES.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class ApiGLES;
class GfxContextGLES;
class GpuProgram;
class GpuProgramParameters;

enum TransformDirtyBitsGLES : uint32_t
{
    kTransformDirtyWorld = 1,
    kTransformDirtyView = 2,
    kTransformDirtyProjection = 4,
    kTransformDirtyAll = 7
};

// Sampler kinds bound with a texture: 0 point clamp, 1 bilinear clamp, 2 point
// repeat, 3 bilinear repeat, 4 none (the texture's own parameters apply).
enum BuiltinSamplerState : int32_t
{
    kSamplerPointClamp = 0,
    kSamplerLinearClamp = 1,
    kSamplerPointRepeat = 2,
    kSamplerLinearRepeat = 3,
    kSamplerNone = 4,
    kBuiltinSamplerStateCount = 4
};

// Bit 0: an equation is min or max; bit 1: an equation is an advanced one.
enum BlendEquationKindGLES : uint16_t
{
    kBlendEquationPlain = 0,
    kBlendEquationMinMax = 1,
    kBlendEquationAdvanced = 2
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint16_t glFunc = 0;
    explicit DeviceDepthStateGLES(const GfxDepthState& state);
};

struct DeviceBlendStateGLES : DeviceBlendState
{
    // Source colour, destination colour, source alpha, destination alpha.
    uint16_t glFactors[4] = {};
    uint16_t glEquation = 0;
    uint16_t glEquationAlpha = 0;
    uint16_t equationKind = 0;   // BlendEquationKindGLES bits
    explicit DeviceBlendStateGLES(const GfxBlendState& state);
    // Blending off: factors One, Zero for colour and alpha.
    bool IsBlendingOff() const;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    // Front function, pass, fail, depth-fail, then the same for back faces.
    uint16_t glValues[8] = {};
    explicit DeviceStencilStateGLES(const GfxStencilState& state);
};

struct DeviceRasterStateGLES : DeviceRasterState
{
    explicit DeviceRasterStateGLES(const GfxRasterState& state) { sourceState = state; }
};

// Orders state objects by the bytes of their engine record only (the GL values follow from it).
template<class T>
struct DeviceStateLessGLES
{
    bool operator()(const T& a, const T& b) const { return memcmp(&a.sourceState, &b.sourceState, sizeof(a.sourceState)) < 0; }
};

struct TextureUnitStateGLES
{
    GLuint texture = 0xFFFFFFFFu;
    int32_t samplerKind = kSamplerNone;
    TextureDimension dimension = kTexDimNone;
};

struct DeviceStateGLES
{
    static constexpr int kTextureUnitCount = 32;

    ApiGLES* m_ApiPtr = nullptr;
    Matrix4x4f m_WorldMatrix = Matrix4x4f::identity;
    Matrix4x4f m_ProjectionMatrix = Matrix4x4f::identity;
    Matrix4x4f m_WorldViewMatrix = Matrix4x4f::identity;
    // The built-in matrices that must be sent again before the next draw.
    uint32_t m_TransformDirty = kTransformDirtyAll;
    ConstantBuffersGLES m_ConstantBuffers;
    TextureUnitStateGLES m_TextureUnits[kTextureUnitCount];
    int m_TextureUnitCount = 0;
    int m_ActiveTextureUnit = -1;
    GLuint m_Samplers[kBuiltinSamplerStateCount] = {};
    // Memory barriers owed to shader writes: per barrier type the time it was
    // last issued; a resource written at a later time needs one before its next use.
    static constexpr int kBarrierTypeCount = 13;
    static constexpr uint32_t kDrawBarrierMask = 0x3C2F;
    static constexpr uint32_t kComputeBarrierMask = 0x382C;
    uint64_t m_BarrierNow = 1;
    uint64_t m_BarrierTimes[kBarrierTypeCount] = {};
    uint32_t m_PendingBarriers = 0;
    uint32_t m_BarrierMask = kDrawBarrierMask;
    static constexpr uint32_t kIndirectDrawBarrierMask = 0x3C6F;
    // Random-write targets of draws: a slot holds a texture or a compute buffer, never both.
    static constexpr int kRandomWriteSlotCount = 8;
    int m_MaxRandomWriteIndex = -1;   // the highest slot set since the last clear
    TextureID m_RandomWriteTextures[kRandomWriteSlotCount];
    ComputeBufferID m_RandomWriteBuffers[kRandomWriteSlotCount];
    GpuProgram* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParams = nullptr;
    const DeviceDepthStateGLES* m_DepthState = nullptr;
    const DeviceStencilStateGLES* m_StencilState = nullptr;
    const DeviceBlendStateGLES* m_BlendState = nullptr;
    const DeviceRasterStateGLES* m_RasterState = nullptr;
    std::set<DeviceDepthStateGLES, DeviceStateLessGLES<DeviceDepthStateGLES> > m_DepthStates;
    std::set<DeviceStencilStateGLES, DeviceStateLessGLES<DeviceStencilStateGLES> > m_StencilStates;
    std::set<DeviceBlendStateGLES, DeviceStateLessGLES<DeviceBlendStateGLES> > m_BlendStates;
    std::set<DeviceRasterStateGLES, DeviceStateLessGLES<DeviceRasterStateGLES> > m_RasterStates;
    const DeviceDepthStateGLES* m_NoDepthState = nullptr;
    const DeviceBlendStateGLES* m_NoColorBlendState = nullptr;
    RectInt m_Viewport;
    RectInt m_ScissorRect;
    int m_StencilRef = -1;
    bool m_BackfaceMode = false;
    bool m_ScissorEnabled = false;
    bool m_SRGBWriteRequested = false;
    int m_SRGBWriteApplied = -1;
    int m_TargetIsLinear = -1;
};

// Null while no GL core device exists.
extern DeviceStateGLES* g_DeviceStateGLES;

// Every built-in matrix is sent again with the next draw (nothing without a device).
void MarkAllTransformsDirtyGLES();

namespace gles
{
    // Interning: the one object of the set equal to the record.
    const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, const GfxDepthState& source);
    const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& source);
    const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& source);
    const DeviceRasterStateGLES* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& source);
    // Variants of an object (null: the current one), interned.
    const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint32_t writeMask);
    const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool write);
    const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, uint8_t writeMask);
    const DeviceRasterStateGLES* AddDepthBias(DeviceStateGLES& state, const DeviceRasterStateGLES* raster, float bias, float slopeBias);
    const DeviceRasterStateGLES* AddForceCullMode(DeviceStateGLES& state, const DeviceRasterStateGLES* raster, CullMode mode);

    // Sends only the GL calls for the fields that differ from the current object.
    void ApplyBlendState(DeviceStateGLES& state, ApiGLES& api, const DeviceBlendStateGLES* blend);
    void ApplyDepthState(DeviceStateGLES& state, ApiGLES& api, const DeviceDepthStateGLES* depth);
    void ApplyStencilState(DeviceStateGLES& state, ApiGLES& api, const DeviceStencilStateGLES* stencil, int reference);
    void ApplyRasterState(DeviceStateGLES& state, ApiGLES& api, const DeviceRasterStateGLES* raster);

    void SetTexture(DeviceStateGLES& state, GLuint texture, TextureDimension dimension, int unit, BuiltinSamplerState sampler);
    void ActivateTextureUnit(DeviceStateGLES& state, int unit);
    void Invalidate(TextureUnitStateGLES& unit);
    // Binds the program only when it is not bound; the built-in matrices are sent again in any case.
    void UseGLSLProgram(DeviceStateGLES& state, GLuint program, bool tessellation, int patchVertices);

    // The objects of the reset GL state (no GL call with invalidateApi false).
    void InvalidatePipelineStates(const GfxContextGLES* context, DeviceStateGLES& state, bool invalidateApi);
    void Invalidate(const GfxContextGLES* context, DeviceStateGLES& state, bool invalidateApi);
    // The states every device starts from, made once.
    void InitCommonState(DeviceStateGLES& state);
}
