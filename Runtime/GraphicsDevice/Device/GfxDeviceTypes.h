// Handle and value types that pass through the graphics device interface: the
// renderer and threading enumerations, texture and buffer names, primitive
// topologies, draw ranges, render surfaces and the four render-state records.
//
// Everything here is plain data so that the recording client can copy it into its
// command stream. The render-state records are compared byte by byte by every
// device (one device state object per distinct record), so their padding is a
// named member that construction zeroes and copies carry along.
#pragma once

#include <cstdint>
#include <cstring>

class VertexBuffer;
class IndexBuffer;

// The graphics APIs, numbered as stored in the build settings' graphics API list.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererOpenGL = 0,
    kGfxRendererD3D9 = 1,
    kGfxRendererD3D11 = 2,
    kGfxRendererPS3 = 3,
    kGfxRendererNull = 4,
    kGfxRendererXbox360 = 6,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererPSVita = 12,
    kGfxRendererPS4 = 13,
    kGfxRendererXboxOne = 14,
    kGfxRendererPSM = 15,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
    kGfxRendererD3D12 = 18,
    kGfxRenderer3DS = 19,
    kGfxRendererWiiU = 20,
    kGfxRendererCount = 21
};

// How the main-thread device runs.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,       // the main thread calls the real device
    kGfxThreadingModeThreaded = 1,     // a recording client; a worker thread replays
    kGfxThreadingModeNonThreaded = 2   // a recording client without a worker thread
};

// Engine-side texture name. 0 is "no texture"; the device hands out IDs from 11.
struct TextureID
{
    uint32_t m_ID;

    constexpr TextureID() : m_ID(0) {}
    constexpr explicit TextureID(uint32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(TextureID o) const { return m_ID == o.m_ID; }
    constexpr bool operator!=(TextureID o) const { return m_ID != o.m_ID; }
    constexpr bool operator<(TextureID o) const { return m_ID < o.m_ID; }
};

struct ComputeBufferID
{
    uint32_t m_ID;

    constexpr ComputeBufferID() : m_ID(0) {}
    constexpr explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(ComputeBufferID o) const { return m_ID == o.m_ID; }
    constexpr bool operator!=(ComputeBufferID o) const { return m_ID != o.m_ID; }
};

// A typed pointer to a device object; the tag keeps surfaces, programs and
// constant buffers from being mixed up.
template<class Tag, class T>
struct ObjectHandle
{
    T object;

    ObjectHandle() : object() {}
    explicit ObjectHandle(T o) : object(o) {}
    bool IsValid() const { return object != T(); }
    void Reset() { object = T(); }
    bool operator==(const ObjectHandle& o) const { return object == o.object; }
    bool operator!=(const ObjectHandle& o) const { return object != o.object; }
};

struct RenderSurfaceBase;
struct RenderSurface_Tag;
struct ComputeProgram_Tag;
struct ConstantBuffer_Tag;
typedef ObjectHandle<RenderSurface_Tag, RenderSurfaceBase*> RenderSurfaceHandle;
typedef ObjectHandle<ComputeProgram_Tag, void*> ComputeProgramHandle;
typedef ObjectHandle<ConstantBuffer_Tag, void*> ConstantBufferHandle;

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount = 6
};

// Primitives that n vertices (or indices) of a topology make: triangles n/3,
// strip n-2, quads n/4, lines n/2, line strip n-1, points n; 0 for others.
inline uint32_t GetPrimitiveCount(GfxPrimitiveType topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
    case kPrimitiveQuads: return n / 4;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

// The six indices of a quad drawn as the triangles (1, 2, 0) and (2, 3, 0)
// of its corners first .. first + 3, the order immediate quads and text use.
inline void WriteQuadAsTriangles(uint16_t* out, uint16_t first)
{
    out[0] = static_cast<uint16_t>(first + 1);
    out[1] = static_cast<uint16_t>(first + 2);
    out[2] = first;
    out[3] = static_cast<uint16_t>(first + 2);
    out[4] = static_cast<uint16_t>(first + 3);
    out[5] = first;
}

// How a vertex or index buffer is (re)allocated by UpdateVertexBuffer and
// UpdateIndexBuffer. Devices keep buffers of mode 4 in system memory.
enum GfxBufferMode : int32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1,
    kGfxBufferModeStream = 2,
    kGfxBufferModeStreamOutput = 3,   // written by the GPU (skinning through transform feedback)
    kGfxBufferModeSystemMemory = 4
};

// Statistics class of a buffer.
enum GfxBufferLabel : int32_t
{
    kGfxBufferLabelDefault = 0,
    kGfxBufferLabelInternal = 1   // the device's own buffers: dynamic geometry, defaults, immediate mode
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

// Shader stages; slot 0 is unused, so arrays indexed by stage have kShaderTypeCount entries.
enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6
};

enum CullMode : int32_t
{
    kCullUnknown = -1,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2
};

enum StereoscopicEye : int32_t
{
    kStereoscopicEyeLeft = 0,
    kStereoscopicEyeRight = 1
};

// A vertex buffer and its stride in bytes.
struct VertexStreamSource
{
    VertexBuffer* buffer;
    uint32_t stride;

    VertexStreamSource() : buffer(nullptr), stride(0) {}
    VertexStreamSource(VertexBuffer* b, uint32_t s) : buffer(b), stride(s) {}
};

// One draw out of bound buffers. Indexed draws use the first index byte, the index
// count and the base vertex; non-indexed draws the first vertex and the vertex
// count. An instance count of 0 or 1 draws once.
struct DrawBuffersRange
{
    GfxPrimitiveType topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t instanceCount;

    DrawBuffersRange()
        : topology(kPrimitiveTriangles), firstIndexByte(0), indexCount(0), baseVertex(0), firstVertex(0), vertexCount(0), instanceCount(0)
    {
    }
};

// Flag bits of RenderSurfaceBase::flags.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceMipMaps = 0x2,
    kSurfaceSRGB = 0x4,
    kSurfaceShadowMap = 0x8,       // depth compared when sampled
    kSurfaceDummy = 0x40,          // no storage
    kSurfaceAutoMipMaps = 0x80,
    kSurfaceVREye = 0x400
};

enum RenderSurfaceLoadAction : uint8_t
{
    kSurfaceLoadActionLoad = 0,
    kSurfaceLoadActionDontCare = 2
};

// The device-independent part of every render surface record; each device extends it.
struct RenderSurfaceBase
{
    TextureID textureID;   // 0 for a surface without texture
    int32_t width;
    int32_t height;
    int32_t depth;         // volume depth or slice count
    int32_t samples;       // 1 or more
    uint32_t flags;
    uint8_t loadAction;
    uint8_t storeAction;
    bool isColor;
    bool isBackBuffer;

    RenderSurfaceBase()
        : width(0), height(0), depth(1), samples(1), flags(0), loadAction(kSurfaceLoadActionLoad), storeAction(0), isColor(false), isBackBuffer(false)
    {
    }
};

// Byte-wise equality and ordering for the render-state records: every byte,
// the padding member included, takes part.
template<class T>
struct GfxStateRecordCompare
{
    friend bool operator==(const T& a, const T& b) { return memcmp(&a, &b, sizeof(T)) == 0; }
    friend bool operator!=(const T& a, const T& b) { return memcmp(&a, &b, sizeof(T)) != 0; }
    friend bool operator<(const T& a, const T& b) { return memcmp(&a, &b, sizeof(T)) < 0; }
};

struct GfxBlendState : GfxStateRecordCompare<GfxBlendState>
{
    uint32_t renderTargetWriteMask;   // 0-15 colour channel mask
    uint8_t srcBlend;                 // blend factor codes 0-10
    uint8_t dstBlend;
    uint8_t srcBlendAlpha;
    uint8_t dstBlendAlpha;
    uint8_t blendOp;                  // blend operation codes 0-35
    uint8_t blendOpAlpha;
    uint8_t alphaToMask;              // bool
    uint8_t padding;                  // stays 0

    GfxBlendState() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct GfxDepthState : GfxStateRecordCompare<GfxDepthState>
{
    uint8_t depthWrite;   // bool
    uint8_t depthFunc;    // compare function 0-8

    GfxDepthState() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct GfxRasterState : GfxStateRecordCompare<GfxRasterState>
{
    int32_t cullMode;             // CullMode 0-2
    int32_t depthBias;
    float slopeScaledDepthBias;

    GfxRasterState() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// The stencil reference value is not part of the record: SetStencilState takes it.
struct GfxStencilState : GfxStateRecordCompare<GfxStencilState>
{
    uint8_t stencilEnable;    // bool: some face has stencil state
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;          // stays 0
    // First face group.
    uint8_t stencilFuncFront;       // compare function 0-8
    uint8_t stencilPassOpFront;     // stencil operations 0-7
    uint8_t stencilFailOpFront;
    uint8_t stencilZFailOpFront;
    // Second face group.
    uint8_t stencilFuncBack;
    uint8_t stencilPassOpBack;
    uint8_t stencilFailOpBack;
    uint8_t stencilZFailOpBack;

    GfxStencilState() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

static_assert(sizeof(GfxBlendState) == 12, "GfxBlendState is compared as 12 bytes");
static_assert(sizeof(GfxDepthState) == 2, "GfxDepthState has no padding");
static_assert(sizeof(GfxRasterState) == 12, "GfxRasterState has no padding");
static_assert(sizeof(GfxStencilState) == 12, "GfxStencilState is compared as 12 bytes");

// Immutable device state objects made by the Create*State operations. Each device
// derives its own; they live as long as the device. The source record is kept so
// that a device (or the recording client) can rebuild or compare them.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};
