// The legacy desktop GL device. Sections: creation and lifetime; state
// objects and render state; matrices, viewport and scissor; textures;
// programs; buffers and draws; render targets; frames, read-back and the rest;
// state reset.
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"

#include <algorithm>
#include <cstring>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GLDebugGL.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/GlslGpuProgramGL.h"
#include "Runtime/OpenGL/Legacy/TextureUploadsGL.h"
#include "Runtime/OpenGL/Legacy/RenderSurfaceGL.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"

namespace
{
    // Engine enumerations to GL, indexed by the engine value.
    const GLenum kCmpFuncGL[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    const GLenum kStencilOpGL[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    // Entries 0 and 1 must stay GL_ZERO and GL_ONE: SetBlendState compares the raw engine values
    // with kBlendZero and kBlendOne to recognise plain overwriting.
    const GLenum kBlendModeGL[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
    // SetBlendState tests these positions by number (1 and 2 subtract, 3 and 4 minimum and
    // maximum) to check the capabilities, so a new order here needs the same change there.
    const GLenum kBlendFuncGL[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    const GLenum kWrapModeGL[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
    // Indexed directly, without Lookup, so a dimension must lie in 0 to 5. The first and last
    // entries are 0 because they have no GL target; SetTextureParams stops on them.
    const uint32_t kTexDimTableGL[] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, 0};
    // Used only for textures with mip levels. The first two pick the nearest level, and only the
    // third blends between two levels.
    const GLenum kMinFilterGL[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    const GLenum kTopologyGL[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS, GL_LINES, GL_LINE_STRIP, GL_POINTS};

    // Values come from shader passes and stored data: one outside a table takes
    // the fallback instead of reading past it.
    template<size_t N>
    GLenum Lookup(const GLenum (&table)[N], unsigned index, GLenum fallback)
    {
        // The index is unsigned, so a negative engine value becomes a huge one and takes the
        // fallback as well. With the two-entry wrap table, index 2 already gives the fallback.
        return index < N ? table[index] : fallback;
    }

    constexpr uint8_t kBlendZero = 0;
    constexpr uint8_t kBlendOne = 1;

    void SetCapability(GLenum capability, bool on)
    {
        if (on)
            glEnable(capability);
        else
            glDisable(capability);
    }
}

const uint32_t* GetGLTextureDimensionTable()
{
    return kTexDimTableGL;
}

// ---- Creation and lifetime ----

GfxThreadableDevice* CreateGLGfxDevice()
{
    // The steps build on each other: a context must exist and be current before glewInit can load
    // entry points, the capabilities are queried through those entry points, and the device
    // constructor already issues GL calls and reads the capabilities.
    if (!EnsureMasterGraphicsContextProfile(GetRequestedDeviceLevel()))
    {
        printf_console("GfxDevice: no OpenGL context could be made\n");
        return nullptr;
    }
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    SetMainGraphicsContext(master);
    ActivateGraphicsContext(master, true, 0);
    // GLEW is built for GLX: with an EGL context it answers "no GLX display"
    // after it has loaded every entry point, which counts as success.
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK && glewResult != GLEW_ERROR_NO_GLX_DISPLAY)
    {
        ErrorString(Format("OpenGL entry points could not be loaded: %s", reinterpret_cast<const char*>(glewGetErrorString(glewResult))).c_str());
        return nullptr;
    }
    // Starting from a default object keeps the capabilities of an earlier device from surviving
    // into this one.
    gGraphicsCaps = GraphicsCaps();
    gGraphicsCaps.InitGL();
    initDebugOutputGL();
    return VEZOD_NEW(GfxDeviceGL, kMemGfxDevice)();
}

// Needs a current context, loaded entry points and filled capabilities. The texture ID map and the
// active targets are set up before the back-buffer surfaces, and plug-ins are told last, when the
// device can be used.
GfxDeviceGL::GfxDeviceGL()
{
    m_Renderer = kGfxRendererOpenGL;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_IsThreadable = true;
    m_BackBufferDepthFormat = kDepthFormat24;
    TextureIdMap::Initialize();
    ResetActiveRenderTargetsGL();
    m_BackBufferColor = CreateBackBufferColorSurfaceGL();
    m_BackBufferDepth = CreateBackBufferDepthSurfaceGL();
    // The base part and the device part are called one by one instead of through InvalidateState,
    // which would first attach a deferred depth buffer; no render target has been set yet.
    GfxDevice::InvalidateState();
    InvalidateDeviceState();
    ApplyFrontFace();
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, kGfxDeviceEventInitialize);
}

// Runs in roughly the reverse order of construction and needs the context still current, since it
// deletes GL objects. Plug-ins hear of the shutdown first, while everything they may have used
// still exists.
GfxDeviceGL::~GfxDeviceGL()
{
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, kGfxDeviceEventShutdown);
    CleanupSharedBuffers();
    if (m_State.m_RenderTargetFBO)
        glDeleteFramebuffersEXT(1, &m_State.m_RenderTargetFBO);
    if (m_State.m_CopyFBO)
        glDeleteFramebuffersEXT(1, &m_State.m_CopyFBO);
    m_VertexDeclarations.Clear();
    // The active targets can refer to the back-buffer surfaces, so they are reset before those are
    // freed.
    ResetActiveRenderTargetsGL();
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    TextureIdMap::Cleanup();
}

void GfxDeviceGL::OnDeviceCreated(bool)
{
    ActivateGraphicsContext(GetMainGraphicsContext(), true, 0);
}

int GfxDeviceGL::GetDeviceLevel() const
{
    return kGfxLevelLegacy;
}

GfxDevice::PresentMode GfxDeviceGL::GetPresentMode()
{
    return kPresentBeforeUpdate;
}

bool GfxDeviceGL::IsValidState()
{
    return true;
}

RenderTextureFormat GfxDeviceGL::GetDefaultRTFormat() const
{
    return static_cast<RenderTextureFormat>(0);
}

RenderTextureFormat GfxDeviceGL::GetDefaultHDRRTFormat() const
{
    return static_cast<RenderTextureFormat>(2);
}

// ---- State objects and render state ----

DeviceBlendState* GfxDeviceGL::CreateBlendState(const GfxBlendState& state)
{
    // emplace leaves an existing record alone, so equal descriptions give the same pointer. The
    // setters rely on this when they compare states by address, and the container must keep its
    // elements in place as it grows.
    auto inserted = m_State.m_BlendStates.emplace(state, DeviceBlendStateGL());
    if (inserted.second)
        inserted.first->second.sourceState = state;
    return &inserted.first->second;
}

DeviceDepthState* GfxDeviceGL::CreateDepthState(const GfxDepthState& state)
{
    auto inserted = m_State.m_DepthStates.emplace(state, DeviceDepthStateGL());
    if (inserted.second)
    {
        inserted.first->second.sourceState = state;
        // The table gives GL_NEVER for function 0, but SetDepthState never sends that one: it
        // switches the depth test off instead.
        inserted.first->second.glFunc = Lookup(kCmpFuncGL, state.depthFunc, GL_ALWAYS);
    }
    return &inserted.first->second;
}

DeviceStencilState* GfxDeviceGL::CreateStencilState(const GfxStencilState& state)
{
    // Translating once, when the record is made, lets SetStencilState send the values without any
    // lookup. An unknown comparison falls back to always passing, an unknown operation to keeping
    // the stencil value.
    auto inserted = m_State.m_StencilStates.emplace(state, DeviceStencilStateGL());
    if (inserted.second)
    {
        DeviceStencilStateGL& record = inserted.first->second;
        record.sourceState = state;
        record.glFrontFunc = Lookup(kCmpFuncGL, state.stencilFuncFront, GL_ALWAYS);
        record.glFrontFail = Lookup(kStencilOpGL, state.stencilFailOpFront, GL_KEEP);
        record.glFrontDepthFail = Lookup(kStencilOpGL, state.stencilZFailOpFront, GL_KEEP);
        record.glFrontPass = Lookup(kStencilOpGL, state.stencilPassOpFront, GL_KEEP);
        record.glBackFunc = Lookup(kCmpFuncGL, state.stencilFuncBack, GL_ALWAYS);
        record.glBackFail = Lookup(kStencilOpGL, state.stencilFailOpBack, GL_KEEP);
        record.glBackDepthFail = Lookup(kStencilOpGL, state.stencilZFailOpBack, GL_KEEP);
        record.glBackPass = Lookup(kStencilOpGL, state.stencilPassOpBack, GL_KEEP);
    }
    return &inserted.first->second;
}

DeviceRasterState* GfxDeviceGL::CreateRasterState(const GfxRasterState& state)
{
    auto inserted = m_State.m_RasterStates.emplace(state, DeviceRasterStateGL());
    if (inserted.second)
        inserted.first->second.sourceState = state;
    return &inserted.first->second;
}

void GfxDeviceGL::SetBlendState(const DeviceBlendState* state)
{
    // Comparing addresses is enough only while GL still holds what this state set. Code that
    // changes the colour mask or the render target elsewhere must therefore clear
    // m_CurrentBlendState, as Clear and SetRenderTargets do.
    if (state == m_State.m_CurrentBlendState)
        return;
    // Null is recorded but sends nothing, so GL keeps its blending and the next real state is
    // compared value by value.
    m_State.m_CurrentBlendState = static_cast<const DeviceBlendStateGL*>(state);
    if (!state)
        return;
    const GfxBlendState& blend = state->sourceState;
    // Without a colour target the mask is forced to 0, so the same state object can need another
    // mask after a change of target.
    const int mask = IsActiveRenderTargetWithColorGL() ? static_cast<int>(blend.renderTargetWriteMask & 15) : 0;
    if (mask != m_State.m_ColorMask)
    {
        // The engine mask runs from red in bit 8 down to alpha in bit 1: 14 (8 + 4 + 2) writes
        // red, green and blue and leaves alpha alone.
        glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_State.m_ColorMask = mask;
    }
    // Source times one plus destination times zero is a plain overwrite, so blending is switched
    // off. The factor and equation shadows stay as they are, because GL keeps those settings too;
    // returning to the former blending then needs only the enable.
    if (blend.srcBlend == kBlendOne && blend.dstBlend == kBlendZero && blend.srcBlendAlpha == kBlendOne && blend.dstBlendAlpha == kBlendZero)
    {
        // An unknown flag counts as on: after an invalidation GL may blend.
        if (m_State.m_BlendEnabled != 0)
        {
            glDisable(GL_BLEND);
            m_State.m_BlendEnabled = 0;
        }
        return;
    }
    const GLenum src = Lookup(kBlendModeGL, blend.srcBlend, GL_ONE);
    const GLenum dst = Lookup(kBlendModeGL, blend.dstBlend, GL_ZERO);
    const GLenum srcAlpha = Lookup(kBlendModeGL, blend.srcBlendAlpha, GL_ONE);
    const GLenum dstAlpha = Lookup(kBlendModeGL, blend.dstBlendAlpha, GL_ZERO);
    // One GL call sets all the factors, so a difference in any of them sends them all. Without
    // separate alpha blending, GL uses the colour factors for alpha too.
    if (src != m_State.m_BlendSrc || dst != m_State.m_BlendDst || srcAlpha != m_State.m_BlendSrcAlpha || dstAlpha != m_State.m_BlendDstAlpha)
    {
        if (gGraphicsCaps.hasSeparateAlphaBlend)
            glBlendFuncSeparateEXT(src, dst, srcAlpha, dstAlpha);
        else
            glBlendFunc(src, dst);
        m_State.m_BlendSrc = src;
        m_State.m_BlendDst = dst;
        m_State.m_BlendSrcAlpha = srcAlpha;
        m_State.m_BlendDstAlpha = dstAlpha;
    }
    const GLenum op = Lookup(kBlendFuncGL, blend.blendOp, GL_FUNC_ADD);
    const GLenum opAlpha = Lookup(kBlendFuncGL, blend.blendOpAlpha, GL_FUNC_ADD);
    if (op != m_State.m_BlendOp || opAlpha != m_State.m_BlendOpAlpha)
    {
        auto isMinMax = [](uint8_t o) { return o == 3 || o == 4; };
        auto isSub = [](uint8_t o) { return o == 1 || o == 2; };
        // An equation that is not supported is neither sent nor recorded, so the shadows go on
        // telling what GL really uses and a later supported equation is compared with that.
        const bool unsupported = ((isMinMax(blend.blendOp) || isMinMax(blend.blendOpAlpha)) && !gGraphicsCaps.hasBlendMinMax) ||
                                 ((isSub(blend.blendOp) || isSub(blend.blendOpAlpha)) && !gGraphicsCaps.hasBlendSub);
        if (!unsupported)
        {
            if (gGraphicsCaps.hasSeparateAlphaBlend)
                glBlendEquationSeparateEXT(op, opAlpha);
            else
                glBlendEquation(op);
            m_State.m_BlendOp = op;
            m_State.m_BlendOpAlpha = opAlpha;
        }
    }
    // The flag is compared with 1 rather than tested for zero, so the unknown value -1 also leads
    // to the enable.
    if (m_State.m_BlendEnabled != 1)
    {
        glEnable(GL_BLEND);
        m_State.m_BlendEnabled = 1;
    }
}

void GfxDeviceGL::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_State.m_CurrentDepthState)
        return;
    m_State.m_CurrentDepthState = static_cast<const DeviceDepthStateGL*>(state);
    if (!state)
        return;
    const DeviceDepthStateGL& depth = *m_State.m_CurrentDepthState;
    const int function = depth.sourceState.depthFunc;
    // The shadow keeps the engine's function number, not the GL constant, because
    // DrawMayTouchDepthOrStencil later tests it for 0 and 8.
    if (function != m_State.m_DepthFunc)
    {
        // With the test disabled, GL writes no depth either, whatever the depth mask says. The
        // mask is still brought up to date below, so that it is right once the test is enabled
        // again.
        if (function == 0)
            glDisable(GL_DEPTH_TEST);
        else
        {
            glDepthFunc(depth.glFunc);
            glEnable(GL_DEPTH_TEST);
        }
        m_State.m_DepthFunc = function;
    }
    const int write = depth.sourceState.depthWrite ? 1 : 0;
    if (write != m_State.m_DepthWrite)
    {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_State.m_DepthWrite = write;
    }
}

void GfxDeviceGL::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value is not part of the state object, so it is compared as well: the same
    // object set with reference 1 and then 2 is sent twice.
    if (state == m_State.m_CurrentStencilState && stencilRef == m_State.m_CurrentStencilRef)
        return;
    m_State.m_CurrentStencilState = static_cast<const DeviceStencilStateGL*>(state);
    if (!state)
        return;
    const DeviceStencilStateGL& stencil = *m_State.m_CurrentStencilState;
    const GfxStencilState& source = stencil.sourceState;
    // Stencil settings have no shadows of their own. Once the object or the reference differs,
    // everything is sent, front and back separately; the read and write masks are shared by both
    // faces.
    SetCapability(GL_STENCIL_TEST, source.stencilEnable != 0);
    glStencilFuncSeparate(GL_FRONT, stencil.glFrontFunc, stencilRef, source.readMask);
    glStencilOpSeparate(GL_FRONT, stencil.glFrontFail, stencil.glFrontDepthFail, stencil.glFrontPass);
    glStencilFuncSeparate(GL_BACK, stencil.glBackFunc, stencilRef, source.readMask);
    glStencilOpSeparate(GL_BACK, stencil.glBackFail, stencil.glBackDepthFail, stencil.glBackPass);
    glStencilMask(source.writeMask);
    m_State.m_CurrentStencilRef = stencilRef;
}

// Has no early return for an unchanged object. The forced cull mode is kept outside it, and
// SetForceCullMode applies a change by setting the current object again. The value comparisons
// below filter out redundant GL calls.
void GfxDeviceGL::SetRasterState(const DeviceRasterState* state)
{
    if (!state)
    {
        m_State.m_CurrentRasterState = nullptr;
        return;
    }
    m_State.m_CurrentRasterState = static_cast<const DeviceRasterStateGL*>(state);
    const GfxRasterState& raster = state->sourceState;
    // kCullUnknown means that nothing is forced and the state object decides.
    const int cull = m_ForceCullMode != kCullUnknown ? m_ForceCullMode : raster.cullMode;
    if (cull != m_State.m_CullMode)
    {
        if (cull == kCullBack)
        {
            glCullFace(GL_BACK);
            glEnable(GL_CULL_FACE);
        }
        else if (cull == kCullFront)
        {
            glCullFace(GL_FRONT);
            glEnable(GL_CULL_FACE);
        }
        else
            glDisable(GL_CULL_FACE);
        m_State.m_CullMode = cull;
    }
    // The comparison is made on the sums, so a changed global bias reaches GL even with the same
    // object. A slope bias of 1.5 and a global one of 0.5 give the factor 2. Invalidation stores
    // -1000 in both shadows to make the next values differ.
    const float factor = raster.slopeScaledDepthBias + m_GlobalSlopeDepthBias;
    const float units = static_cast<float>(raster.depthBias) + m_GlobalDepthBias;
    if (factor != m_State.m_PolygonOffsetFactor || units != m_State.m_PolygonOffsetUnits)
    {
        glPolygonOffset(factor, units);
        // Filled polygons are offset when either value is non-zero; with both at 0 the offset is
        // switched off altogether.
        SetCapability(GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
        m_State.m_PolygonOffsetFactor = factor;
        m_State.m_PolygonOffsetUnits = units;
    }
}

void GfxDeviceGL::ApplyFrontFace()
{
    // The two flags cancel out: both off or both on give clockwise front faces, exactly one on
    // gives counter-clockwise. The result has no shadow and is sent on each call.
    // InvalidateDeviceState leaves both flags alone, so calling this afterwards restores the
    // winding.
    glFrontFace(m_UserBackfaceMode == (m_State.m_BackfaceMode != 0) ? GL_CW : GL_CCW);
}

void GfxDeviceGL::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
    if ((m_State.m_CullMode == kCullFront || m_State.m_CullMode == kCullBack) && m_State.m_CurrentRasterState)
        SetRasterState(m_State.m_CurrentRasterState);
}

void GfxDeviceGL::SetBackfaceMode(bool backface)
{
    m_State.m_BackfaceMode = backface ? 1 : 0;
    ApplyFrontFace();
    if ((m_State.m_CullMode == kCullFront || m_State.m_CullMode == kCullBack) && m_State.m_CurrentRasterState)
        SetRasterState(m_State.m_CurrentRasterState);
}

void GfxDeviceGL::SetForceCullMode(CullMode mode)
{
    // Takes effect at once when a raster state is current, otherwise with the next SetRasterState.
    // Passing kCullUnknown hands the choice back to the state object.
    m_ForceCullMode = mode;
    if (m_State.m_CurrentRasterState)
        SetRasterState(m_State.m_CurrentRasterState);
}

void GfxDeviceGL::SetWireframe(bool wire)
{
    if (wire)
    {
        // GL has a separate offset switch for each polygon mode. SetRasterState handles only the
        // one for filled polygons, so line mode needs its own; the factor and units are shared
        // between them.
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    m_State.m_Wireframe = wire ? 1 : 0;
}

bool GfxDeviceGL::GetWireframe() const
{
    return m_State.m_Wireframe != 0;
}

void GfxDeviceGL::SetSRGBWrite(bool enable)
{
    // The request is stored apart from what GL has, so that SetRenderTargets can apply it later
    // when a target lifts the block. With the request on and the target blocking, the effective
    // value is 0; the request itself stays 1.
    m_State.m_SRGBWriteRequested = enable ? 1 : 0;
    if (!gGraphicsCaps.hasSRGBReadWrite)
        return;
    // After an invalidation the blocked flag is -1, which counts as not blocked until the next
    // SetRenderTargets decides it.
    const bool blocked = gGraphicsCaps.srgbWriteOnlyToSRGBTargets && m_State.m_SRGBWriteBlocked == 1;
    const int effective = enable && !blocked ? 1 : 0;
    if (effective != m_State.m_SRGBWriteApplied)
    {
        SetCapability(GL_FRAMEBUFFER_SRGB_EXT, effective != 0);
        m_State.m_SRGBWriteApplied = effective;
    }
}

bool GfxDeviceGL::GetSRGBWrite()
{
    // Answers with the request, so the result can be true while the current target blocks the
    // conversion.
    return gGraphicsCaps.hasSRGBReadWrite && m_State.m_SRGBWriteRequested != 0;
}

void GfxDeviceGL::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    GLbitfield bits = 0;
    // The deferred depth buffer must be attached before glClear, or the clear would not reach it.
    if (clearFlags & (kGfxClearDepth | kGfxClearStencil))
        AttachDeferredDepthGL();
    if ((clearFlags & kGfxClearColor) && IsActiveRenderTargetWithColorGL())
    {
        // glClear obeys the colour mask, so a partial mask must be opened first. Forgetting the
        // current blend state makes the next SetBlendState restore the mask even if it gets the
        // same object.
        if (m_State.m_ColorMask != 15)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.m_ColorMask = 15;
            m_State.m_CurrentBlendState = nullptr;
        }
        glClearColor(color.r, color.g, color.b, color.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // The depth mask limits glClear in the same way. If a state without depth writes was
        // current, setting it again now passes the address check, finds the shadow at 1 instead of
        // 0 and switches writing off again.
        glDepthMask(GL_TRUE);
        m_State.m_DepthWrite = 1;
        m_State.m_CurrentDepthState = nullptr;
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // An enabled scissor rectangle also limits this clear, as it does in GL generally. With no
    // bits collected, nothing is cleared.
    glClear(bits);
}

// ---- Matrices, viewport and scissor ----

void GfxDeviceGL::SetViewMatrix(const Matrix4x4f& matrix)
{
    // Leaves GL in model-view mode, which SetWorldMatrix depends on. The stack now holds the view
    // alone, hence the identity world matrix at the end; a world matrix has to be set after the
    // view.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(matrix.GetPtr());
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    // Uses the projection stored at this moment, and SetProjectionMatrix does not renew the
    // product, so the projection is to be set before the view.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * matrix);
    m_State.m_WorldMatrix.SetIdentity();
}

void GfxDeviceGL::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.m_WorldMatrix = matrix;
    // The view is loaded afresh before the world matrix is multiplied in, so the stack holds view
    // times world and successive objects do not pile up. Relies on model-view being the current
    // matrix mode.
    glLoadMatrixf(m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr());
    glMultMatrixf(matrix.GetPtr());
}

void GfxDeviceGL::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix.GetPtr());
    // Going back to model-view mode is required: SetWorldMatrix loads its matrices without
    // choosing a mode.
    glMatrixMode(GL_MODELVIEW);
}

void GfxDeviceGL::SetInvertProjectionMatrix(bool)
{
    // GL conventions throughout: the projection is never flipped here.
}

Matrix4x4f GfxDeviceGL::GetWorldViewMatrix() const
{
    Matrix4x4f matrix;
    // Reads the product back from GL instead of computing it, which costs a call into the driver;
    // the other matrix getters answer from stored copies.
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix.GetPtr());
    return matrix;
}

Matrix4x4f GfxDeviceGL::GetWorldMatrix() const
{
    return m_State.m_WorldMatrix;
}

Matrix4x4f GfxDeviceGL::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
}

Matrix4x4f GfxDeviceGL::GetProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

Matrix4x4f GfxDeviceGL::GetDeviceProjectionMatrix() const
{
    return GetProjectionMatrix();
}

void GfxDeviceGL::SetViewport(const RectInt& rect)
{
    // The copy is what GetViewport returns, so a viewport set directly through GL by other code
    // does not show up there.
    m_State.m_Viewport = rect;
    glViewport(rect.x, rect.y, rect.width, rect.height);
}

RectInt GfxDeviceGL::GetViewport() const
{
    return m_State.m_Viewport;
}

void GfxDeviceGL::SetScissorRect(const RectInt& rect)
{
    // Being compared with 1 here and with 0 in DisableScissor, the unknown value -1 makes either
    // call reach GL. The rectangle itself is sent every time.
    if (m_State.m_ScissorEnabled != 1)
    {
        glEnable(GL_SCISSOR_TEST);
        m_State.m_ScissorEnabled = 1;
    }
    m_State.m_ScissorRect = rect;
    glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGL::DisableScissor()
{
    if (m_State.m_ScissorEnabled != 0)
    {
        glDisable(GL_SCISSOR_TEST);
        m_State.m_ScissorEnabled = 0;
    }
}

bool GfxDeviceGL::IsScissorEnabled() const
{
    // An unknown state is reported as disabled. GetScissorRect still returns the last rectangle
    // after the test was switched off.
    return m_State.m_ScissorEnabled == 1;
}

RectInt GfxDeviceGL::GetScissorRect() const
{
    return m_State.m_ScissorRect;
}

// ---- Textures ----

void GfxDeviceGL::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& param = textures[i];
        const TextureGL texture = TextureIdMapGL_Query(param.textureID);
        // A texture ID without a GL name is skipped, which leaves the unit's former texture bound.
        // The range check protects the shadow array indexed below.
        if (texture.name == 0 || param.textureIndex < 0 || param.textureIndex >= kMaxTextureUnitsGL)
            continue;
        // The unit is made active even when its binding turns out unchanged: SetTextureParams
        // counts on this, since glTexParameter works on the texture of the active unit.
        ActivateTextureUnitGL(&m_State, param.textureIndex);
        // Comparing names without the target is enough, because a GL texture name belongs to one
        // target from its first binding on.
        if (m_State.m_BoundTextures[param.textureIndex] != texture.name)
        {
            glBindTexture(kTexDimTableGL[texture.dimension], texture.name);
            m_State.m_BoundTextures[param.textureIndex] = texture.name;
        }
    }
}

void GfxDeviceGL::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                   float mipBias, bool hasMipMaps, TextureColorSpace)
{
    const TextureGL made = TextureIdMapGL_QueryOrCreate(texture, dimension);
    if (made.name == 0)
        return;
    // Binds the texture to unit 0 through the normal path, so the shadows stay right. Whatever was
    // bound there is replaced and must be set again before a draw that needs it.
    const GfxTextureParam param = {0, 0, texture};
    SetTextures(kShaderFragment, 1, &param);
    const GLenum target = kTexDimTableGL[made.dimension];
    if (target == 0)
        return;
    // The level is held between 1 and the hardware's maximum: with a maximum of 8, a request for
    // 16 gives 8 and a request for 0 gives 1.
    if (gGraphicsCaps.hasAnisoFilter && made.dimension != kTexDim3D)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::max(1, std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel))));
    const GLenum wrapMode = Lookup(kWrapModeGL, static_cast<unsigned>(wrap), GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Only volume and cube textures are addressed with a third coordinate.
    if (made.dimension == kTexDim3D || made.dimension == kTexDimCUBE)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    // The filter indexes a table of three entries, so it is clamped to 0 to 2 first.
    int mode = std::min(std::max(static_cast<int>(filter), 0), 2);
    if (mode == kTexFilterTrilinear && !hasMipMaps)
        mode = kTexFilterBilinear;
    const GLenum magnification = mode == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
    // Without mip levels the minification filter must not be one of the mipmap kinds, or GL would
    // treat the texture as incomplete. A trilinear request without mips thus ends as GL_LINEAR for
    // both filters.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? kMinFilterGL[mode] : magnification);
    // The two special values tested below are also sent as a bias where that is supported. Any
    // other value leaves the comparison mode as it was.
    if (gGraphicsCaps.glHasMipLevelBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    // The mip bias doubles as the shadow-comparison switch.
    if (mipBias == -1337.0f)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    else if (mipBias == 1337.0f)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
}

// The map entry goes last because the lookup needs it. An ID without a GL name ends early, after
// its sparse data has been dropped.
void GfxDeviceGL::DeleteTexture(TextureID texture)
{
    DeleteSparseTextureGL(texture);
    const TextureGL found = TextureIdMapGL_Query(texture);
    if (found.name == 0)
        return;
    glDeleteTextures(1, &found.name);
    // GL may give the freed name to a later texture, so cached framebuffer attachments must not go
    // on matching it.
    ForgetFramebufferAttachmentsGL();
    // The same reuse concerns the texture units: a shadow that still held the old name would let
    // SetTextures skip binding a new texture that got it.
    for (uint32_t& bound : m_State.m_BoundTextures)
        if (bound == found.name)
            bound = kUnknownGL;
    TextureIdMap::RemoveTexture(texture);
}

void* GfxDeviceGL::GetNativeTexturePointer(TextureID texture)
{
    // The pointer carries the GL name as a number and must not be dereferenced; a texture without
    // a name gives null.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(TextureIdMapGL_Query(texture).name));
}

intptr_t GfxDeviceGL::GetNativeTextureID(TextureID texture)
{
    return static_cast<intptr_t>(TextureIdMapGL_Query(texture).name);
}

void GfxDeviceGL::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    TextureGL registered;
    registered.name = static_cast<uint32_t>(nativeTexture);
    // The ID is recorded as two-dimensional, so SetTextures will bind the name to GL_TEXTURE_2D;
    // the native texture has to be of that kind.
    registered.dimension = kTexDim2D;
    TextureIdMap::UpdateTexture(texture, PackTextureGL(registered));
    // Surfaces and framebuffers that know the ID's former name look again.
    ForgetFramebufferAttachmentsGL();
}

void GfxDeviceGL::UnregisterNativeTexture(TextureID texture)
{
    GfxDevice::UnregisterNativeTexture(texture);
    ForgetFramebufferAttachmentsGL();
}

void GfxDeviceGL::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height,
                                  TextureFormat format, int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    UploadTexture2DGL(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode, colorSpace);
}

void GfxDeviceGL::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                         TextureFormat format, TextureColorSpace colorSpace)
{
    UploadTextureSubData2DGL(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceGL::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format,
                                    int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    UploadTextureCubeGL(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceGL::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format,
                                  int mipCount, uint32_t uploadFlags)
{
    UploadTexture3DGL(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
}

void GfxDeviceGL::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace,
                                      int* tileWidth, int* tileHeight)
{
    CreateSparseTextureGL(texture, width, height, format, mipCount, colorSpace, tileWidth, tileHeight);
}

void GfxDeviceGL::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int rowPitch)
{
    UploadSparseTextureTileGL(texture, tileX, tileY, mip, data, dataSize, rowPitch);
}

bool GfxDeviceGL::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    return ReadbackTextureGL(image, left, bottom, width, height, destX, destY);
}

// ---- Programs ----

void GfxDeviceGL::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                                       uint8_t const* const paramsBuffer[kShaderTypeCount])
{
    // One GL program holds both stages: only the vertex entry is used.
    GlslGpuProgram* program = programs ? dynamic_cast<GlslGpuProgram*>(programs[kShaderVertex]) : nullptr;
    // The cast yields null for any other kind of program, which is then handled like no program.
    // Parameters count only together with a program, so BeforeDrawCall and SetMaterialProperties
    // never see them alone.
    const GpuProgramParameters* parameters = program && params ? params[kShaderVertex] : nullptr;
    m_State.m_ActiveProgram = program;
    m_State.m_ActiveProgramParams = parameters;
    if (program)
    {
        const uint32_t name = program->GetGLProgram();
        // Only the switch of program is filtered. The parameter values are uploaded on each call,
        // after the switch, since GL writes uniforms into the program in use.
        if (m_State.m_ActiveGLProgram != name)
        {
            glUseProgram(name);
            m_State.m_ActiveGLProgram = name;
        }
        // A program made from an empty text has no parameters and nothing to upload.
        const uint8_t* buffer = paramsBuffer ? paramsBuffer[kShaderVertex] : nullptr;
        if (parameters && buffer)
            program->ApplyGpuProgram(*parameters, buffer);
        // Every stage gets the same indices, because there is one set of uniforms for the linked
        // program; BeforeDrawCall reads them from the vertex stage.
        const BuiltinShaderParamIndices* indices = parameters ? program->GetBuiltinParamIndices(*parameters) : nullptr;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            SetBuiltinParamIndices(static_cast<ShaderType>(stage), indices);
        return;
    }
    // An unknown name after an invalidation also differs from 0, so GL is told again. Clearing the
    // built-in indices keeps those of the last program from being used for the next one.
    if (m_State.m_ActiveGLProgram != 0)
    {
        glUseProgramObjectARB(0);
        m_State.m_ActiveGLProgram = 0;
    }
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        SetBuiltinParamIndices(static_cast<ShaderType>(stage), nullptr);
}

void GfxDeviceGL::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    // Writes into the program that SetShadersThreadable made current, so it must come after that
    // call. Without an active program or its parameters the block is dropped, not kept for later.
    if (m_State.m_ActiveProgram && m_State.m_ActiveProgramParams)
        m_State.m_ActiveProgram->ApplyMaterialPropertyBlock(block, *m_State.m_ActiveProgramParams);
}

bool GfxDeviceGL::IsShaderActive(ShaderType shaderType) const
{
    if (shaderType == kShaderGeometry || shaderType == kShaderHull || shaderType == kShaderDomain)
        return false;
    return m_State.m_ActiveProgram != nullptr;
}

void GfxDeviceGL::DestroySubProgram(Rizuzev::SubProgram*)
{
    // Sub-programs belong to the shader code, which does not exist yet: there
    // is nothing this device could have bound from one.
}

// Runs once per draw, after the program and matrices are set. With no program, the fixed-function
// pipeline takes its matrices from the GL stacks and nothing needs sending.
void GfxDeviceGL::BeforeDrawCall()
{
    GlslGpuProgram* program = m_State.m_ActiveProgram;
    if (!program)
        return;
    // Programs written against the engine's own matrix names (rather than the
    // GL built-ins gl_ModelViewProjectionMatrix and friends) read them from
    // uniforms: each declared one is sent, as the fixed-function stacks hold them.
    const BuiltinShaderParamIndices& indices = *GetBuiltinParamIndices(kShaderVertex);
    const Matrix4x4f& world = m_State.m_WorldMatrix;
    Matrix4x4f worldView;
    // View times world, the same product SetWorldMatrix leaves on the model-view stack; the
    // matrices below are derived from it or from the world matrix.
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &world, &worldView);
    // A negative index means the program does not declare that matrix, so neither the computation
    // nor the upload is done.
    const int mvp = indices.mat[kShaderInstanceMatMVP].gpuIndex;
    if (mvp >= 0)
    {
        Matrix4x4f matrix;
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &worldView, &matrix);
        program->SetMatrixUniform(mvp, matrix.GetPtr());
    }
    const int mv = indices.mat[kShaderInstanceMatMV].gpuIndex;
    if (mv >= 0)
        program->SetMatrixUniform(mv, worldView.GetPtr());
    const int m = indices.mat[kShaderInstanceMatM].gpuIndex;
    if (m >= 0)
        program->SetMatrixUniform(m, world.GetPtr());
    const int inverse = indices.mat[kShaderInstanceMatInvM].gpuIndex;
    if (inverse >= 0)
    {
        Matrix4x4f inverted;
        InvertMatrix4x4_General3D(world.GetPtr(), inverted.GetPtr());
        program->SetMatrixUniform(inverse, inverted.GetPtr());
    }
    const int transposed = indices.mat[kShaderInstanceMatTransMV].gpuIndex;
    if (transposed >= 0)
    {
        Matrix4x4f matrix = worldView;
        matrix.Transpose();
        program->SetMatrixUniform(transposed, matrix.GetPtr());
    }
    const int inverseTransposed = indices.mat[kShaderInstanceMatInvTransMV].gpuIndex;
    if (inverseTransposed >= 0)
    {
        // The inverse transpose keeps normals perpendicular to their surface under uneven scaling:
        // where the matrix scales x by 2, it scales the normal's x by 0.5. Without scaling it
        // equals the plain rotation.
        Matrix4x4f matrix;
        InvertMatrix4x4_General3D(worldView.GetPtr(), matrix.GetPtr());
        matrix.Transpose();
        program->SetMatrixUniform(inverseTransposed, matrix.GetPtr());
    }
}

// ---- Buffers and draws ----

IndexBuffer* GfxDeviceGL::CreateIndexBuffer()
{
    GLIndexBuffer* buffer = VEZOD_NEW(GLIndexBuffer, kMemGfxDevice)();
    OnCreateIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGL::CreateVertexBuffer()
{
    GLVertexBuffer* buffer = VEZOD_NEW(GLVertexBuffer, kMemGfxDevice)();
    OnCreateVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGL::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t)
{
    // The cast is unchecked, here as in the other buffer methods, so a buffer must come from this
    // device's own create method. A null buffer is ignored.
    if (buffer)
        static_cast<GLIndexBuffer*>(buffer)->UpdateBuffer(*this, mode, label, size, data);
}

void GfxDeviceGL::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t)
{
    if (buffer)
        static_cast<GLVertexBuffer*>(buffer)->UpdateBuffer(*this, mode, label, size, data);
}

void* GfxDeviceGL::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    return buffer ? static_cast<GLIndexBuffer*>(buffer)->Map(*this, offset, size) : nullptr;
}

void* GfxDeviceGL::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    return buffer ? static_cast<GLVertexBuffer*>(buffer)->Map(*this, offset, size) : nullptr;
}

void GfxDeviceGL::EndWriteIndices(IndexBuffer* buffer, size_t)
{
    if (buffer)
        static_cast<GLIndexBuffer*>(buffer)->Unmap(*this);
}

void GfxDeviceGL::EndWriteVertices(VertexBuffer* buffer, size_t)
{
    if (buffer)
        static_cast<GLVertexBuffer*>(buffer)->Unmap(*this);
}

void GfxDeviceGL::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (!buffer)
        return;
    GLIndexBuffer* typed = static_cast<GLIndexBuffer*>(buffer);
    // The base class is told while the buffer is still whole. Release then frees its storage, and
    // the object goes last because Release works on its members.
    OnDeleteIndexBuffer(buffer);
    typed->Release(*this);
    VEZOD_DELETE(typed, kMemGfxDevice);
}

void GfxDeviceGL::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (!buffer)
        return;
    GLVertexBuffer* typed = static_cast<GLVertexBuffer*>(buffer);
    OnDeleteVertexBuffer(buffer);
    typed->Release(*this);
    VEZOD_DELETE(typed, kMemGfxDevice);
}

// Called when a GL buffer name is deleted. GL itself resets a binding of the deleted buffer to 0,
// so the shadows become 0 rather than unknown. Without this, a new buffer that got the same name
// would be taken for already bound.
void GfxDeviceGL::OnGLBufferDeleted(uint32_t buffer)
{
    if (m_State.m_BoundArrayBuffer == buffer)
        m_State.m_BoundArrayBuffer = 0;
    if (m_State.m_BoundElementBuffer == buffer)
        m_State.m_BoundElementBuffer = 0;
    ForgetVertexArraysOfBufferGL(&m_State, buffer);
}

VertexDeclaration* GfxDeviceGL::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

DynamicVBO* GfxDeviceGL::CreateDynamicVBO()
{
    // System-memory mode means the dynamic geometry has no GL buffer object: GL reads it from the
    // process's memory at the draw.
    return VEZOD_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, kGfxBufferModeSystemMemory, 0, 0);
}

void GfxDeviceGL::ExecWorkaroundBufferBindingTracking()
{
    // Does nothing inside a frame, where the shadows are relied on. Outside, both bindings become
    // unknown, so the next bind of either kind goes to GL.
    if (IsInsideFrame())
        return;
    m_State.m_BoundArrayBuffer = kUnknownGL;
    m_State.m_BoundElementBuffer = kUnknownGL;
}

bool GfxDeviceGL::DrawMayTouchDepthOrStencil() const
{
    // An unknown state (after an invalidation) counts as touching. A test that
    // always passes and writes nothing leaves the depth buffer alone.
    // Compare functions: 0 disabled, 8 always.
    const int function = m_State.m_DepthFunc;
    // Function 4 counts as touching, and so does the unknown -1. Function 8 is exempt only when
    // writes are known to be off; a write flag of -1 makes it touch.
    const bool depth = function != 0 && !(function == 8 && m_State.m_DepthWrite == 0);
    const bool stencil = m_State.m_CurrentStencilState == nullptr || m_State.m_CurrentStencilState->sourceState.stencilEnable != 0;
    return depth || stencil;
}

// The order matters: the ranges are checked before any GL state changes, then the arrays are set,
// a deferred depth buffer is attached if the draw needs one, the matrices are uploaded, and only
// then are the ranges drawn.
void GfxDeviceGL::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount, const DrawBuffersRange* drawRanges,
                              int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    if (drawRangeCount <= 0 || !drawRanges)
        return;
    const VertexDeclarationGL* declaration = static_cast<const VertexDeclarationGL*>(vertexDecl);
    const GLIndexBuffer* indices = static_cast<const GLIndexBuffer*>(indexBuffer);
    // A range past its buffer would make GL read outside it (system memory
    // is read straight from the process): such draws are refused whole.
    if (!AreDrawRangesInsideBuffers(&m_State, channels, declaration, vertexStreams, vertexStreamCount, indices, drawRanges, drawRangeCount))
    {
        ErrorString("Draw refused: its vertex or index range runs past its buffer.");
        return;
    }
    // The arrays are set once, with the first range's base vertex, so all ranges of one call have
    // to share that base vertex.
    BindDefaultVertexArray(&m_State, channels, declaration, vertexStreams, drawRanges[0].baseVertex, vertexStreamCount);
    // A draw that touches neither depth nor stencil leaves the depth buffer unattached, which is
    // the point of deferring it.
    if (IsActiveDepthDeferredGL() && DrawMayTouchDepthOrStencil())
        AttachDeferredDepthGL();
    BeforeDrawCall();
    if (indices)
    {
        if (!indices->HasStorage())
            return;
        // For system memory the name is 0. Binding 0 matters, because glDrawElements then takes
        // its last argument as an address; with a buffer bound it takes it as an offset.
        BindElementArrayBuffer(&m_State, indices->GetGLBuffer());
        // With a GL buffer the base is null, so the sum below is just the byte offset. Indices are
        // 16 bits wide: a firstIndexByte of 12 starts at index number 6.
        const uint8_t* base = indices->IsSystemMemory() ? indices->GetSysMemData() : nullptr;
        for (int i = 0; i < drawRangeCount; ++i)
        {
            const DrawBuffersRange& range = drawRanges[i];
            glDrawElements(Lookup(kTopologyGL, range.topology, GL_TRIANGLES), static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_SHORT,
                           base + range.firstIndexByte);
        }
    }
    else
    {
        for (int i = 0; i < drawRangeCount; ++i)
        {
            const DrawBuffersRange& range = drawRanges[i];
            // The first vertex counts from the base vertex already built into the arrays: a base
            // of 100 and a first vertex of 4 start at vertex 104.
            glDrawArrays(Lookup(kTopologyGL, range.topology, GL_TRIANGLES), static_cast<GLint>(range.firstVertex), static_cast<GLsizei>(range.vertexCount));
        }
    }
    if (!m_Stats.IsActive())
        return;
    for (int i = 0; i < drawRangeCount; ++i)
    {
        const DrawBuffersRange& range = drawRanges[i];
        // Primitives are counted from indices when there are any, otherwise from vertices. The
        // last argument is 1 only for the first range, so several ranges count once there.
        m_Stats.AddDrawCall(GetPrimitiveCount(range.topology, indices ? range.indexCount : range.vertexCount), range.vertexCount, i == 0 ? 1 : 0);
    }
}

// ---- Render targets ----

void GfxDeviceGL::EnsureRenderTargetFBO()
{
    // Made on first use and kept until the destructor. Without render-to-texture support the name
    // stays 0, which in GL means the default framebuffer.
    if (m_State.m_RenderTargetFBO == 0 && gGraphicsCaps.hasRenderToTexture)
        glGenFramebuffersEXT(1, &m_State.m_RenderTargetFBO);
}

void GfxDeviceGL::EnsureCopyFBO()
{
    if (m_State.m_CopyFBO == 0 && gGraphicsCaps.hasRenderToTexture)
        glGenFramebuffersEXT(1, &m_State.m_CopyFBO);
}

void GfxDeviceGL::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    EnsureRenderTargetFBO();
    SetRenderTargetGL(*this, setup.colorCount, setup.color, setup.depth, setup.mipLevel, setup.cubemapFace, m_State.m_RenderTargetFBO, 0);
    // The colour mask depends on the target.
    m_State.m_CurrentBlendState = nullptr;
    if (!gGraphicsCaps.srgbWriteOnlyToSRGBTargets)
        return;
    bool anySRGB = false;
    // One valid sRGB colour surface is enough to lift the block for the whole set of targets.
    for (int i = 0; i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorSurfaces; ++i)
        anySRGB = anySRGB || (setup.color[i].IsValid() && (setup.color[i].object->flags & kSurfaceSRGB));
    // Read after the new target was set. An invalid handle counts as the back buffer, which never
    // blocks the conversion; a single off-screen target without the sRGB flag does.
    const RenderSurfaceHandle first = GetActiveRenderColorSurfaceGL(0);
    const bool firstIsBackBuffer = !first.IsValid() || first.object->isBackBuffer;
    m_State.m_SRGBWriteBlocked = !anySRGB && !firstIsBackBuffer ? 1 : 0;
    if (!gGraphicsCaps.hasSRGBReadWrite)
        return;
    // The same rule as in SetSRGBWrite, repeated because the target may have changed the block. A
    // request made earlier takes effect here without being made again.
    const int effective = m_State.m_SRGBWriteRequested && !m_State.m_SRGBWriteBlocked ? 1 : 0;
    if (effective != m_State.m_SRGBWriteApplied)
    {
        SetCapability(GL_FRAMEBUFFER_SRGB_EXT, effective != 0);
        m_State.m_SRGBWriteApplied = effective;
    }
}

RenderSurfaceHandle GfxDeviceGL::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, TextureDimension dimension,
                                                          RenderTextureFormat format, uint32_t createFlags)
{
    EnsureRenderTargetFBO();
    return CreateRenderColorSurfaceGL(*this, texture, width, height, samples, dimension, createFlags, format, createFlags);
}

RenderSurfaceHandle GfxDeviceGL::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension, DepthBufferFormat format,
                                                          uint32_t createFlags)
{
    EnsureRenderTargetFBO();
    return CreateRenderDepthSurfaceGL(*this, texture, width, height, samples, createFlags, format, createFlags);
}

void GfxDeviceGL::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (surface.IsValid())
        DestroyRenderSurfaceGL(*this, surface);
}

void GfxDeviceGL::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    EnsureRenderTargetFBO();
    EnsureCopyFBO();
    ResolveColorSurfaceGL(*this, source, destination, m_State.m_CopyFBO);
}

void GfxDeviceGL::ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    EnsureRenderTargetFBO();
    EnsureCopyFBO();
    // The depth to copy is the last off-screen target's, which sits in that
    // target's own framebuffer when it was bound alone.
    const uint32_t source = GetLastOffscreenFramebufferGL() != 0 ? GetLastOffscreenFramebufferGL() : m_State.m_RenderTargetFBO;
    ResolveDepthIntoTextureGL(*this, colorHandle, depthHandle, source, m_State.m_CopyFBO);
}

void GfxDeviceGL::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
    EnsureCopyFBO();
    GrabIntoRenderTextureGL(*this, color, x, y, width, height, m_State.m_CopyFBO);
}

// Nothing is passed to GL: the contents of the surface simply stay.
void GfxDeviceGL::DiscardContents(RenderSurfaceHandle&)
{
}

RenderSurfaceHandle GfxDeviceGL::GetActiveRenderColorSurface(int index) const
{
    return GetActiveRenderColorSurfaceGL(index);
}

RenderSurfaceHandle GfxDeviceGL::GetActiveRenderDepthSurface() const
{
    return GetActiveRenderDepthSurfaceGL();
}

int GfxDeviceGL::GetActiveRenderTargetCount() const
{
    return GetActiveRenderTargetCountGL();
}

// The isColor flag records which derived type was allocated. DeallocRenderSurface and
// CopyRenderSurfaceDesc cast by it, so it must keep this value for the life of the object.
RenderSurfaceBase* GfxDeviceGL::AllocRenderSurface(bool colorSurface)
{
    RenderSurfaceBase* surface = colorSurface ? static_cast<RenderSurfaceBase*>(new RenderColorSurfaceGL()) : new RenderDepthSurfaceGL();
    surface->depth = 0;
    surface->samples = 0;
    surface->isColor = colorSurface;
    return surface;
}

void GfxDeviceGL::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (!destination || !source)
        return;
    // The assignment that follows copies the base part, isColor included, so the destination's own
    // kind is saved first. Between different kinds only the base part is taken over and the flag
    // is put back.
    const bool destinationIsColor = destination->isColor;
    *destination = *source;
    if (destinationIsColor != source->isColor)
    {
        destination->isColor = destinationIsColor;
        return;
    }
    if (destinationIsColor)
    {
        // Assigning through the base type does not reach the derived members, so they are copied
        // one by one; a member added to a surface type has to be added here too. Afterwards both
        // surfaces name the same render buffer.
        RenderColorSurfaceGL& to = *static_cast<RenderColorSurfaceGL*>(destination);
        const RenderColorSurfaceGL& from = *static_cast<const RenderColorSurfaceGL*>(source);
        to.renderBuffer = from.renderBuffer;
        to.format = from.format;
        to.dimension = from.dimension;
    }
    else
    {
        RenderDepthSurfaceGL& to = *static_cast<RenderDepthSurfaceGL*>(destination);
        const RenderDepthSurfaceGL& from = *static_cast<const RenderDepthSurfaceGL*>(source);
        to.renderBuffer = from.renderBuffer;
        to.depthFormat = from.depthFormat;
    }
}

void GfxDeviceGL::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // The flag selects the type the surface was created as, so that delete is applied to the right
    // one.
    if (surface->isColor)
        delete static_cast<RenderColorSurfaceGL*>(surface);
    else
        delete static_cast<RenderDepthSurfaceGL*>(surface);
}

void GfxDeviceGL::SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t)
{
}

// ---- Frames, read-back, displays, contexts ----

void GfxDeviceGL::BeginFrame()
{
    m_InsideFrame = true;
}

void GfxDeviceGL::EndFrame()
{
    m_InsideFrame = false;
}

void GfxDeviceGL::PresentFrame()
{
    // There may be no secondary displays, in which case the pointer is null and only the main
    // context is presented.
    if (ISecondaryDisplaysGL* displays = GetSecondaryDisplaysGL())
        displays->PresentDisplays();
    PresentContextGL(GetMainGraphicsContext());
}

void GfxDeviceGL::FinishRendering()
{
    // Blocks until GL has completed all earlier commands, unlike glFlush, which only submits them.
    glFinish();
}

bool GfxDeviceGL::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // The caller's buffer must hold four bytes per pixel: 640 by 480 needs 1,228,800 bytes.
    return GLReadPixelsWrapper(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
}

bool GfxDeviceGL::ActivateDisplay(uint32_t displayIndex)
{
    ISecondaryDisplaysGL* displays = GetSecondaryDisplaysGL();
    return displays != nullptr && displays->ActivateDisplay(displayIndex);
}

bool GfxDeviceGL::SetDisplayTarget(uint32_t displayIndex)
{
    ISecondaryDisplaysGL* displays = GetSecondaryDisplaysGL();
    return displays != nullptr && displays->SetupDisplay(displayIndex);
}

void GfxDeviceGL::SetActiveContext(void* context)
{
    if (context)
        ActivateGraphicsContextGL(*static_cast<GraphicsContextGL*>(context), kGLContextNoInvalidate | kGLContextNoUnbind | kGLContextNoFlush);
}

void GfxDeviceGL::AcquireThreadOwnership()
{
    // A thread that already owns the device only raises the counter, so that nested acquire and
    // release pairs leave the context in place.
    if (IsRealGfxDeviceThreadOwner())
    {
        ++m_NestedOwnership;
        return;
    }
    // Prefers the context the last owner had current, which need not be the main one; the main
    // context is the choice when none was handed over.
    glcontext::Context* context = m_HandedOverContext;
    if (!context)
    {
        const GraphicsContextHandle main = GetMainGraphicsContext();
        context = main.IsValid() ? GetGraphicsContextRecord(main)->m_CGLContext : nullptr;
    }
    m_HandedOverContext = nullptr;
    if (!context)
        return;
    // A GL context can be current in only one thread at a time, so the former owner must have let
    // go of it first. A failure is only printed, and the thread goes on.
    const glcontext::Error error = glcontext::SetCurrentContext(context);
    if (error != glcontext::kNoError)
        printf_console("GLContext: CGLSetCurrentContext() failed: %s\n", glcontext::GetErrorString(error));
}

void GfxDeviceGL::ReleaseThreadOwnership()
{
    // Undoes one nested acquire. If the owner acquires once more and releases twice, the counter
    // goes 1, then 0, and only the second release gives the context away.
    if (m_NestedOwnership > 0)
    {
        --m_NestedOwnership;
        return;
    }
    // With no current context there is nothing to hand over, and the next acquire falls back to
    // the main context.
    m_HandedOverContext = glcontext::GetCurrentContext();
    if (!m_HandedOverContext)
        return;
    // The next owner may draw into the active target with depth.
    AttachDeferredDepthGL();
    // The next owner draws after everything this thread submitted.
    glFlush();
    // Comes last, since attaching the depth buffer and flushing both need the context current.
    // Only after this can another thread take it.
    glcontext::SetCurrentContext(nullptr);
}

// ---- State reset ----

void GfxDeviceGL::InvalidateState()
{
    // Invalidation brackets GL work of others (plug-ins, native code), which
    // expects the active target whole.
    AttachDeferredDepthGL();
    // Resets the base class's state, then this device's. The winding is sent separately
    // afterwards, since InvalidateDeviceState does not set it.
    GfxDevice::InvalidateState();
    InvalidateDeviceState();
    ApplyFrontFace();
}

void GfxDeviceGL::InvalidateDeviceState()
{
    DeviceStateGL& s = m_State;
    // Notes the context that the shadows describe from now on.
    s.m_AppliedContext = GetCurrentGraphicsContext();
    s.m_BoundElementBuffer = kUnknownGL;
    s.m_BoundArrayBuffer = kUnknownGL;
    // The value -1 lies outside the real ones (0 or 1 for flags, the engine's numbers for
    // functions and modes), so the next setter always sees a difference and sends its value.
    s.m_DepthFunc = -1;
    s.m_DepthWrite = -1;
    s.m_BlendEnabled = -1;
    s.m_BlendSrc = s.m_BlendDst = s.m_BlendSrcAlpha = s.m_BlendDstAlpha = kUnknownGL;
    s.m_BlendOp = s.m_BlendOpAlpha = kUnknownGL;
    s.m_CullMode = -1;
    s.m_ScissorEnabled = -1;
    s.m_SRGBWriteApplied = -1;
    s.m_SRGBWriteBlocked = -1;
    s.m_CurrentStencilRef = -1;
    s.m_ColorMask = -1;
    for (uint32_t& texture : s.m_BoundTextures)
        texture = kUnknownGL;
    // Stays unknown although program 0 is selected further down, so the next SetShadersThreadable
    // calls GL whichever program it gets.
    s.m_ActiveGLProgram = kUnknownGL;
    s.m_PolygonOffsetFactor = -1000.0f;
    s.m_PolygonOffsetUnits = -1000.0f;
    s.m_ActiveProgram = nullptr;
    s.m_ActiveProgramParams = nullptr;
    // Every current state object is forgotten too (the blend state included):
    // after a context switch or a plug-in's rendering, setting the same object
    // again must reach GL.
    s.m_CurrentBlendState = nullptr;
    s.m_CurrentDepthState = nullptr;
    s.m_CurrentStencilState = nullptr;
    s.m_CurrentRasterState = nullptr;
    InvalidateVertexAttribGL(&s);
    glUseProgramObjectARB(0);
    // Leaves the mode that SetWorldMatrix takes for granted. The stored world and view matrices
    // become identity along with the stack, so the getters and BeforeDrawCall agree with GL.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    s.m_WorldMatrix.SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj).SetIdentity();
    // GL is put on unit 0, but the shadow is set to unknown, so the next activation of any unit is
    // sent.
    glActiveTextureARB(GL_TEXTURE0);
    s.m_ActiveTextureUnit = -1;
    UnbindVertexBuffersGL(&s);
    if (gGraphicsCaps.glHasSeamlessCubeMap)
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Makes fixed-function GL bring normals back to unit length after the model-view transform, so
    // that a scaled world matrix does not change the lighting.
    glEnable(GL_NORMALIZE);
}

void GfxDeviceGL::UnbindObjects()
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    // Null programs take the normal path, so the program shadow and the built-in parameter indices
    // are cleared together with the GL binding.
    SetShadersThreadable(programs, params, buffers);
    UnbindVertexBuffersGL(&m_State);
}
