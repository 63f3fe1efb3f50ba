// The legacy GL device's shadow of the GL state, so that a state change equal
// to what GL already has is dropped. Integer caches hold -1 (unsigned ones
// kUnknownGL) for "unknown": the next request after an invalidation always
// reaches GL. Owned by the device's thread; no GL header needed.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

class GlslGpuProgram;
class GpuProgramParameters;

constexpr uint32_t kUnknownGL = 0xFFFFFFFFu;
constexpr int kMaxTextureUnitsGL = 32;

// Vertex components: 0 position, 1 colour, 2 normal, 3 unused, 4-11 texture
// coordinates 0-7, 12-27 generic attributes 0-15.
constexpr int kVertexComponentCountGL = 28;

// How one vertex component's array is set in GL.
struct VertexArrayBindingGL
{
    uint32_t zero = 0;
    uint32_t buffer = 0;
    int32_t dimension = 0;
    uint32_t type = 0;
    int32_t stride = 0;
    // A client-memory address, or the byte offset into the bound buffer.
    const void* pointer = nullptr;

    bool operator==(const VertexArrayBindingGL& o) const
    {
        return zero == o.zero && buffer == o.buffer && dimension == o.dimension && type == o.type && stride == o.stride && pointer == o.pointer;
    }
    bool operator!=(const VertexArrayBindingGL& o) const { return !(*this == o); }
};

// Device state objects: the description they were made from and its GL values.
struct DeviceBlendStateGL : DeviceBlendState
{
};
struct DeviceDepthStateGL : DeviceDepthState
{
    uint32_t glFunc = 0;
};
struct DeviceStencilStateGL : DeviceStencilState
{
    // Function, fail, depth-fail and pass operations of the front face, then the back face.
    uint32_t glFrontFunc = 0, glFrontFail = 0, glFrontDepthFail = 0, glFrontPass = 0;
    uint32_t glBackFunc = 0, glBackFail = 0, glBackDepthFail = 0, glBackPass = 0;
};
struct DeviceRasterStateGL : DeviceRasterState
{
};

template<class Key, class Value>
using DeviceStateMapGL = std::map<Key, Value, std::less<Key>, LabelAllocator<std::pair<const Key, Value>, kMemGfxDeviceId> >;

struct DeviceStateGL
{
    // The context whose GL state this describes (only its context is filled).
    GraphicsContextGL m_AppliedContext;
    // Framebuffers made on first need: every off-screen target and the read
    // side of resolves; grabs and the draw side of resolves.
    uint32_t m_RenderTargetFBO = 0;
    uint32_t m_CopyFBO = 0;

    uint32_t m_BoundElementBuffer = kUnknownGL;
    uint32_t m_BoundArrayBuffer = kUnknownGL;
    int m_DepthFunc = -1;   // compare function index; 0: the depth test is off
    int m_DepthWrite = -1;
    int m_BlendEnabled = -1;
    uint32_t m_BlendSrc = kUnknownGL, m_BlendDst = kUnknownGL, m_BlendSrcAlpha = kUnknownGL, m_BlendDstAlpha = kUnknownGL;
    uint32_t m_BlendOp = kUnknownGL, m_BlendOpAlpha = kUnknownGL;
    int m_CullMode = -1;     // 0 off, 1 front, 2 back
    uint8_t m_BackfaceMode = 0;
    uint8_t m_Wireframe = 0;
    int m_ScissorEnabled = -1;
    float m_PolygonOffsetFactor = -1000.0f;
    float m_PolygonOffsetUnits = -1000.0f;
    GlslGpuProgram* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveProgramParams = nullptr;
    uint32_t m_ActiveGLProgram = kUnknownGL;
    int m_ColorMask = -1;    // 8 red, 4 green, 2 blue, 1 alpha
    uint32_t m_BoundTextures[kMaxTextureUnitsGL];
    int m_ActiveTextureUnit = -1;

    // Vertex input: per component an enabled flag (0 off, 1 on, 0xFF unknown)
    // and the binding it was set with.
    uint8_t m_VertexArrayEnabled[kVertexComponentCountGL];
    VertexArrayBindingGL m_VertexArrayBinding[kVertexComponentCountGL];

    RectInt m_Viewport;
    RectInt m_ScissorRect;
    uint8_t m_SRGBWriteRequested = 0;
    int m_SRGBWriteApplied = -1;
    int m_SRGBWriteBlocked = -1;

    // State objects by description; a record never moves once inserted, so its
    // address is the object handed to callers.
    DeviceStateMapGL<GfxBlendState, DeviceBlendStateGL> m_BlendStates;
    DeviceStateMapGL<GfxDepthState, DeviceDepthStateGL> m_DepthStates;
    DeviceStateMapGL<GfxStencilState, DeviceStencilStateGL> m_StencilStates;
    DeviceStateMapGL<GfxRasterState, DeviceRasterStateGL> m_RasterStates;
    const DeviceBlendStateGL* m_CurrentBlendState = nullptr;
    const DeviceDepthStateGL* m_CurrentDepthState = nullptr;
    const DeviceStencilStateGL* m_CurrentStencilState = nullptr;
    int m_CurrentStencilRef = 0;
    const DeviceRasterStateGL* m_CurrentRasterState = nullptr;

    Matrix4x4f m_WorldMatrix;

    DeviceStateGL()
    {
        for (uint32_t& texture : m_BoundTextures)
            texture = kUnknownGL;
        for (uint8_t& enabled : m_VertexArrayEnabled)
            enabled = 0xFF;
        m_WorldMatrix.SetIdentity();
    }
};
