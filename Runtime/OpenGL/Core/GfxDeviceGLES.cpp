/*
 * Implements the OpenGL core / ES graphics device by turning the engine's device calls into GL
 * calls through one ApiGLES object. Init picks up the master context, makes the GfxContextGLES and
 * publishes the device through file-level and global pointers, which the destructor takes down
 * again in a fixed order. State setters compare with DeviceStateGLES and skip GL when nothing
 * changed, so whatever alters GL behind the device has to be followed by InvalidateState. Render
 * targets are recorded first and bound later by the framebuffer's Prepare, which runs before
 * draws, reads and resolves. A draw sets up vertex state, then BeforeDrawCall sends matrices,
 * constant buffers and barriers, and the draw ranges follow. Textures are reached through records
 * looked up by TextureID, and their GL names are generated on first use.
 */
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"

#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/ComputeGLES.h"
#include "Runtime/OpenGL/Core/ContextGLES.h"
#include "Runtime/OpenGL/Core/DebugGLES.h"
#include "Runtime/OpenGL/Core/FramebufferGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Runtime/OpenGL/Core/TransformFeedbackSkinningGLES.h"
#include "Runtime/OpenGL/Core/VertexStateGLES.h"
#include "Runtime/Textures/Image/TextureFormat.h"

using namespace glconst;

namespace
{
    // The device that the free functions below act on. It is not owned here: Init sets it, and the
    // destructor clears it only if it still points to the device being destroyed, so an older
    // device going away does not unhook a newer one.
    GfxDeviceGLES* gRealDeviceGLES = nullptr;
    // Whether this device made the texture ID map (the device layer makes it for the devices it creates).
    bool gOwnsTextureIdMap = false;

    // An empty handle gives a null pointer, since the cast keeps null. Callers test the result
    // before they read the surface.
    RenderSurfaceGLES* DeviceSurface(RenderSurfaceHandle handle) { return static_cast<RenderSurfaceGLES*>(handle.object); }

    // Whether a program is this device's own rather than another device's.
    // The class is final, so an exact type test says what dynamic_cast would,
    // without walking the class hierarchy on every draw.
    bool IsGlslProgram(const GpuProgram* program) { return program != nullptr && typeid(*program) == typeid(GlslGpuProgramGLES); }

    // A context about to be destroyed takes its instance (and the objects in it) along.
    void ForgetDestroyedContext(void* handle)
    {
        // Both tests matter because the listener is a plain function that can be called while no
        // device or no GfxContextGLES exists.
        if (gRealDeviceGLES && gRealDeviceGLES->GetContext())
            gRealDeviceGLES->GetContext()->ForgetContext(handle);
    }
}

namespace gles
{
    // Dereferences the pointer without a test, so it may be called only between a successful Init
    // and the destruction of the device.
    GfxDevice& GetRealDevice() { return *gRealDeviceGLES; }

    // Called with a program that is going away. If it is the active one, the program and its
    // parameters are dropped together, because SetShadersThreadable accepts a program equal to the
    // active pointer without a type test, and a stale pointer could match a new program at the
    // same address.
    void ForgetActiveProgram(const GpuProgram* program)
    {
        if (gRealDeviceGLES == nullptr || gRealDeviceGLES->GetState().m_ActiveProgram != program)
            return;
        gRealDeviceGLES->GetState().m_ActiveProgram = nullptr;
        gRealDeviceGLES->GetState().m_ActiveParams = nullptr;
    }

    // Clears the framebuffer that is bound now. GL applies the colour, depth and stencil write
    // masks to clears as well, so each requested buffer first gets a state that lets every bit
    // through. These states stay applied afterwards; the next Set call with another state pointer
    // replaces them.
    void ClearCurrentFramebuffer(ApiGLES& api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue, float depthValue, int stencilValue)
    {
        DeviceStateGLES& state = *g_DeviceStateGLES;
        GLbitfield bits = 0;
        if (color)
        {
            // 15 is the mask with all four channel bits set. A state with mask 7, for instance,
            // would leave one channel with its old contents, so it is swapped for a variant of the
            // same state with mask 15. An unknown current state is treated the same way.
            if (state.m_BlendState == nullptr || state.m_BlendState->sourceState.renderTargetWriteMask != 15)
                ApplyBlendState(state, api, UpdateColorMask(state, state.m_BlendState, 15));
            bits |= gGraphicsCaps.gles.hasNVCoverageSample ? 0xC000 : COLOR_BUFFER_BIT;
        }
        if (depth)
        {
            // With depth writes off GL ignores the depth part of a clear, so the current state is
            // exchanged for one that writes depth.
            if (state.m_DepthState == nullptr || !state.m_DepthState->sourceState.depthWrite)
                ApplyDepthState(state, api, UpdateDepthTest(state, state.m_DepthState, true));
            bits |= DEPTH_BUFFER_BIT;
        }
        if (stencil)
        {
            if (state.m_StencilState == nullptr || state.m_StencilState->sourceState.writeMask != 0xFF)
            {
                // Goes through the device's own setter with the reference value in use, so only
                // the write mask differs and the recorded state and reference stay in step with
                // GL.
                const DeviceStencilStateGLES* writable = UpdateStencilMask(state, state.m_StencilState, 0xFF);
                GetRealDevice().SetStencilState(writable, state.m_StencilRef);
            }
            bits |= STENCIL_BUFFER_BIT;
        }
        // Nothing requested means no GL call at all.
        if (bits)
            api.Clear(bits, colorValue, depthValue, stencilValue);
    }
}

// Makes and initialises a device for the given level. The caller owns the result; if Init fails
// the half-made device is deleted here and null is returned.
GfxThreadableDevice* CreateGLESGfxDevice(int32_t level)
{
    GfxDeviceGLES* device = VEZOD_NEW(GfxDeviceGLES, kMemGfxDevice)();
    if (!device->Init(static_cast<GfxDeviceLevelGL>(level)))
    {
        VEZOD_DELETE(device, kMemGfxDevice);
        printf_console("GfxDevice: no OpenGL core context could be made\n");
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES() {}

// Brings the device up in dependency order: master context, global pointers, context table, API,
// first context instance, then the common and cached state. It returns false only when there is no
// valid master context, and that happens before any of the global device pointers is set, so the
// destructor of a failed device skips its GL cleanup.
bool GfxDeviceGLES::Init(GfxDeviceLevelGL level)
{
    // Capabilities are detected afresh: a device made after another one in
    // the same process (one that failed to start, or the other GL device)
    // must not keep flags only the earlier device set.
    gGraphicsCaps = GraphicsCaps();
    // The master is made at the level of the device that uses it: a core
    // device on a compatibility master would see another GL than it asked for.
    EnsureMasterGraphicsContextProfile(level);
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master.IsValid())
        return false;
    SetMainGraphicsContext(master);
    // The context has to be current from here on, because the API initialisation and the state
    // setup below issue GL calls on it.
    ActivateGraphicsContext(master, true, 8);
    // The map may already exist because the device layer made it. Only a map made here is marked
    // as owned, and only an owned one is torn down by the destructor.
    if (!TextureIdMap::IsInitialized())
    {
        TextureIdMap::Initialize();
        gOwnsTextureIdMap = true;
    }
    g_DeviceStateGLES = &m_DeviceState;
    gRealDeviceGLES = this;
    // Maps the requested level to the renderer identity that the device reports. A level in none
    // of the three groups leaves m_Renderer as it was.
    if (level == kGfxLevelES2)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (level >= kGfxLevelES3 && level <= kGfxLevelES31AEP)
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (IsGfxLevelCore(level))
        m_Renderer = kGfxRendererOpenGLCore;

    // The context table comes first because the API is initialised with a reference to it. It
    // holds no instance until SetActiveContext below makes the first one.
    m_GfxContext = new GfxContextGLES();
    SetGraphicsContextDestroyedListener(ForgetDestroyedContext);
    m_ApiGLES.Init(*m_GfxContext, level);
    m_DeviceState.m_ApiPtr = &m_ApiGLES;
    // The global API pointer also serves the destructors: GfxContextGLES deletes vertex arrays
    // through it, and the device destructor compares it with its own API to decide whether the GL
    // objects are its to free.
    gGL = &m_ApiGLES;
    // Contexts are known by their records, as context activation names them to the device.
    SetActiveContext(master.object);

    m_ApiGLES.debug.Log("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    printf_console("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", IsGfxLevelES(level) ? " ES " : " ", gGraphicsCaps.gles.majorVersion,
                   gGraphicsCaps.gles.minorVersion);
    gles::InitCommonState(m_DeviceState);
    // Needs the instance that SetActiveContext made, since it works on the current framebuffer,
    // and the common state from the line before. It brings GL and the recorded state into
    // agreement before the first frame.
    InvalidateState();
    m_IsThreadable = true;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    return true;
}

// Frees GL objects while the API and a context are still usable, then the context table, then the
// context layer and the globals. Moving a GL deletion below ContextGLES::Destroy would leave it
// without a context to act on.
GfxDeviceGLES::~GfxDeviceGLES()
{
    CleanupSharedBuffers();
    // Skipped when the global API belongs to another device or Init failed early, because the
    // objects and pools below are then not this device's to release.
    if (gGL == &m_ApiGLES)
    {
        m_DeviceState.m_ConstantBuffers.Clear();
        TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
        // Compute buffers the engine never destroyed go back to the pool before it is emptied.
        FreeComputeBuffers();
        // The dynamic vertex buffers go before the buffer manager, which has to outlive the users
        // of its buffers.
        DeleteDynamicVBO();
        ReleaseBufferManagerGLES();
        m_VertexDeclCache.Clear();
        if (gGraphicsCaps.gles.hasSamplerObjects)
            for (GLuint& sampler : m_DeviceState.m_Samplers)
                m_ApiGLES.DeleteSampler(sampler);
        if (m_GfxContext && m_GfxContext->HasCurrent())
            m_GfxContext->DeleteFramebuffers();
        // Textures the engine never deleted: their records go with the device.
        TextureIdMapGLES_FreeAll();
    }
    // Unhooked before the context table is deleted, so that contexts destroyed from here on do not
    // call back into it. A listener installed by someone else, or one now serving another device,
    // is left in place.
    if (GetGraphicsContextDestroyedListener() == ForgetDestroyedContext && gRealDeviceGLES == this)
        SetGraphicsContextDestroyedListener(nullptr);
    // Its destructor may switch contexts to delete each instance's vertex array in the context it
    // belongs to, so it runs while gGL is set and before the context layer is destroyed.
    delete m_GfxContext;
    m_GfxContext = nullptr;
    ContextGLES::Destroy();
    if (gOwnsTextureIdMap)
    {
        TextureIdMap::Cleanup();
        gOwnsTextureIdMap = false;
    }
    if (g_DeviceStateGLES == &m_DeviceState)
        g_DeviceStateGLES = nullptr;
    if (gRealDeviceGLES == this)
        gRealDeviceGLES = nullptr;
}

GfxFramebufferGLES& GfxDeviceGLES::GetFramebuffer() { return m_GfxContext->GetFramebuffer(); }

// Reports the detected feature level, not the level that was passed to Init.
int GfxDeviceGLES::GetDeviceLevel() const { return gGraphicsCaps.gles.featureLevel; }

// ---- Frames, contexts, invalidation ----

void GfxDeviceGLES::SetActiveContext(void* context)
{
    // Selects or creates the instance for this context and resets the API's cache. It comes first
    // because GetFramebuffer below returns the framebuffer state of whichever instance is current.
    m_GfxContext->MakeCurrent(m_ApiGLES, context);
    gles::Invalidate(m_GfxContext, m_DeviceState, false);
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    // Sets up the default framebuffer of this instance. The two members are then pointed at the
    // shared back buffer surfaces, which the size update below reads.
    framebuffer.SetupDefaultFramebuffer(&m_BackBufferColor, &m_BackBufferDepth, 0);
    m_BackBufferColor = gles::GetBackBufferColorSurface();
    m_BackBufferDepth = gles::GetBackBufferDepthSurface();
    // The back buffer has the size of the context's drawable (a window or an off-screen surface).
    if (glcontext::Context* current = gl::GetCurrentContext())
    {
        // Size, format and sample count are known only from a live drawable, so without a current
        // context the default framebuffer keeps what the setup gave it.
        int width = 0, height = 0;
        glcontext::GetDrawableSize(current, &width, &height);
        // Local copies are edited and handed to the framebuffer, which takes over the new
        // description in one call instead of seeing a surface with only part of its fields
        // changed.
        RenderSurfaceGLES color = *static_cast<RenderSurfaceGLES*>(m_BackBufferColor);
        RenderSurfaceGLES depth = *static_cast<RenderSurfaceGLES*>(m_BackBufferDepth);
        color.width = depth.width = width;
        color.height = depth.height = height;
        color.format = m_ApiGLES.translate.GetRenderFormat(static_cast<RenderTextureFormat>(gGraphicsCaps.gles.framebufferColorFormat));
        depth.format = DEPTH24_STENCIL8;
        framebuffer.UpdateDefaultFramebuffer(color, depth, 0);
        framebuffer.SetSamplesCount(glcontext::GetDrawableSamples(current));
        // Makes the back buffer the pending target, so a context switch does not carry over the
        // render target of the previous context.
        framebuffer.Activate(GfxFramebufferGLES::kDefaultFramebuffer, false);
    }
}

// Forgets what the device believes about GL, so that the next setters send their values again. It
// is needed after foreign code has used the context and after a context loss, and it requires a
// current context instance.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Marks every matrix as changed, which makes the next draw send all built-in matrices the
    // program declares.
    m_DeviceState.m_TransformDirty = kTransformDirtyAll;
    gles::Invalidate(m_GfxContext, m_DeviceState, true);
    // Sent without a comparison because the two backface setters skip unchanged flags and would
    // not repair a winding that somebody else changed.
    m_ApiGLES.glFrontFace(m_DeviceState.m_BackfaceMode == m_UserBackfaceMode ? CW : CCW);
    GetFramebuffer().InvalidateActiveFramebufferState();
}

// Binds the pending render target first, so that a plugin draws into the target the engine has
// chosen. What the plugin leaves behind in GL is unknown, hence the full reset afterwards.
void GfxDeviceGLES::BeforePluginRender() { GetFramebuffer().Prepare(); }
void GfxDeviceGLES::AfterPluginRender() { InvalidateState(); }

// Starts a frame on the back buffer with its old contents declared unneeded. The load actions are
// written both to the default setup and to the two surfaces, so either place gives the same answer
// when the framebuffer is prepared.
void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    GfxRenderTargetSetup& setup = framebuffer.GetDefaultSetup();
    setup.colorLoadAction[0] = kSurfaceLoadActionDontCare;
    setup.depthLoadAction = kSurfaceLoadActionDontCare;
    gles::GetBackBufferColorSurface()->loadAction = kSurfaceLoadActionDontCare;
    gles::GetBackBufferDepthSurface()->loadAction = kSurfaceLoadActionDontCare;
    framebuffer.Activate(GfxFramebufferGLES::kDefaultFramebuffer, true);
}

void GfxDeviceGLES::EndFrame()
{
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    // Tells the driver that the back buffer's depth need not be stored. The colour list is all
    // false, so the picture about to be presented is kept. Activate and Prepare come first because
    // invalidation acts on the framebuffer that is bound.
    if (gGraphicsCaps.gles.hasInvalidateFramebuffer)
    {
        framebuffer.Activate(GfxFramebufferGLES::kDefaultFramebuffer, false);
        framebuffer.Prepare();
        const bool noColor[GfxRenderTargetSetup::kMaxColorSurfaces] = {};
        framebuffer.InvalidateAttachments(noColor, true);
    }
    framebuffer.Activate(GfxFramebufferGLES::kDefaultFramebuffer, false);
    // Once per frame, after the frame's last use of the buffers.
    GetBufferManagerGLES()->AdvanceFrame();
    // Rearms the workaround in PrepareTextureUpload, which waits for the GPU at most once between
    // two resets of this flag.
    if (gGraphicsCaps.gles.adrenoTextureUploadWorkaround)
        AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame = false;
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame() { ContextGLES::Present(); }

bool GfxDeviceGLES::IsValidState() { return ContextGLES::IsValid(); }

// Returns false when the context layer reports failure, and then no state is touched. Otherwise
// resources are rebuilt if the layer asked for it, the caches are reset, and the viewport of the
// default framebuffer is refreshed, in that order, since the rebuild itself changes GL state.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool reload = false;
    if (!ContextGLES::HandleInvalidState(&reload))
        return false;
    if (reload)
        ReloadResources();
    InvalidateState();
    GetFramebuffer().UpdateDefaultFramebufferViewport();
    return true;
}

// Rebuilds what was lost together with the GL objects. Buffers and skinning programs are dropped
// first, then the shared resources are reloaded, and the context instances are reset last.
void GfxDeviceGLES::ReloadResources()
{
    GetBufferManagerGLES()->InvalidateAll();
    // The skinning programs went with the context's objects: made again on their next use.
    TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
    DeleteDynamicVBO();
    // The result is ignored: the call is made so that a new dynamic buffer object exists right
    // after the old one was deleted.
    GetDynamicVBO();
    CommonReloadResources(7);
    // Invalidating the contexts forgets which one is current; the state reset
    // after it needs the current one's framebuffer state, so it is looked up again.
    void* const current = m_GfxContext->GetCurrentHandle();
    m_GfxContext->Invalidate(m_ApiGLES);
    // The handle had to be read before Invalidate, which sets it to null. Without this call
    // InvalidateState would reach GetFramebuffer with no current instance and dereference a null
    // pointer.
    m_GfxContext->MakeCurrent(m_ApiGLES, current);
    InvalidateState();
}

void GfxDeviceGLES::FinishRendering() { m_ApiGLES.glFinish(); }
void GfxDeviceGLES::AcquireThreadOwnership() { ContextGLES::Acquire(); }
void GfxDeviceGLES::ReleaseThreadOwnership() { ContextGLES::Release(); }

void GfxDeviceGLES::SetAntiAliasFlag(bool enable)
{
    // Line smoothing is a desktop GL feature, so where polygon mode is unavailable the flag is
    // ignored and no GL error is raised.
    if (!gGraphicsCaps.gles.hasPolygonMode)
        return;
    if (enable)
        m_ApiGLES.Enable(gl::kLineSmooth);
    else
        m_ApiGLES.Disable(gl::kLineSmooth);
}

// Advanced blend equations read the destination. Without the coherent variant, overlapping draws
// need a barrier between them to see each other's results; with it, or without advanced blending,
// there is nothing to do. The function pointer is tested as well, since it may not have been
// loaded.
void GfxDeviceGLES::RenderTargetBarrier()
{
    if (gGraphicsCaps.hasBlendAdvanced && !gGraphicsCaps.hasBlendAdvancedCoherent && m_ApiGLES.glBlendBarrier)
        m_ApiGLES.glBlendBarrier();
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO() { return VEZOD_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, kGfxBufferModeDynamic, 0, 0); }

// Sends one matrix either as a plain uniform or into a constant buffer. With cbID 0, gpuIndex is a
// uniform location; otherwise it is the position of the matrix inside the buffer that cbID names.
void GfxDeviceGLES::SendBuiltinMatrix(const BuiltinShaderParamIndices::MatrixParamData& entry, const Matrix4x4f& matrix)
{
    if (entry.cbID == 0)
    {
        // The 0 is GL's transpose flag: the matrix is handed over as it lies in memory, which GL
        // reads column by column.
        m_ApiGLES.glUniformMatrix4fv(entry.gpuIndex, 1, 0, matrix.GetPtr());
        return;
    }
    const GpuProgramParameters* params = m_DeviceState.m_ActiveParams;
    if (params == nullptr)
        return;
    for (const GpuProgramParameters::ConstantBuffer& buffer : params->GetConstantBuffers())
    {
        // cbID packs the name index into the low 16 bits and the size above them. Name index 5
        // with size 256 gives 5 | (256 << 16) = 0x1000005. Two buffers of the same name but
        // different size therefore count as different buffers.
        if ((buffer.m_Name.index | (buffer.m_Size << 16)) != entry.cbID)
            continue;
        // A negative position means the buffer could not be found, and the matrix is then dropped.
        // The data is only stored here; BeforeDrawCall sends it with UpdateBuffers.
        const int position = m_DeviceState.m_ConstantBuffers.FindAndBindCB(buffer.m_Name.index, buffer.m_BindIndex, buffer.m_Size);
        if (position >= 0)
            m_DeviceState.m_ConstantBuffers.SetCBConstant(position, entry.gpuIndex, matrix.GetPtr(), sizeof(Matrix4x4f));
        return;
    }
}

// Brings GL up to date just before a draw: the framebuffer, the built-in matrices, the constant
// buffers, the image targets and last the barriers. The active program must be set by then,
// because plain matrix uniforms go to the program in use.
void GfxDeviceGLES::BeforeDrawCall()
{
    GetFramebuffer().Prepare();
    // The built-in matrices the program declares, each sent only when what it is made of changed.
    const uint32_t dirty = m_DeviceState.m_TransformDirty;
    // Recomputes view times world once and clears these two flags in the state. The tests below
    // use the copy in dirty, taken before the clearing, so they still see what changed.
    if (dirty & (kTransformDirtyWorld | kTransformDirtyView))
    {
        const Matrix4x4f view = GetViewMatrix();
        MultiplyMatrices4x4(&view, &m_DeviceState.m_WorldMatrix, &m_DeviceState.m_WorldViewMatrix);
        m_DeviceState.m_TransformDirty &= ~static_cast<uint32_t>(kTransformDirtyWorld | kTransformDirtyView);
    }
    const BuiltinShaderParamIndices::MatrixParamData* mats = GetBuiltinParamIndices(kShaderVertex)->mat;
    const uint32_t worldOrView = kTransformDirtyWorld | kTransformDirtyView;
    const Matrix4x4f& worldView = m_DeviceState.m_WorldViewMatrix;
    // A negative gpuIndex means the program does not declare the matrix. Each test names just the
    // inputs of its matrix: a change of the projection alone resends this product and none of the
    // others, while a new world matrix touches all of them.
    if (mats[kShaderInstanceMatMVP].gpuIndex >= 0 && (dirty & kTransformDirtyAll))
    {
        Matrix4x4f mvp;
        MultiplyMatrices4x4(&m_DeviceState.m_ProjectionMatrix, &worldView, &mvp);
        SendBuiltinMatrix(mats[kShaderInstanceMatMVP], mvp);
    }
    if (mats[kShaderInstanceMatMV].gpuIndex >= 0 && (dirty & worldOrView))
        SendBuiltinMatrix(mats[kShaderInstanceMatMV], worldView);
    if (mats[kShaderInstanceMatM].gpuIndex >= 0 && (dirty & kTransformDirtyWorld))
        SendBuiltinMatrix(mats[kShaderInstanceMatM], m_DeviceState.m_WorldMatrix);
    // The inverse is computed only when a program asks for it, as it costs far more than the
    // comparison of flags.
    if (mats[kShaderInstanceMatInvM].gpuIndex >= 0 && (dirty & kTransformDirtyWorld))
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_General3D(m_DeviceState.m_WorldMatrix.GetPtr(), inverse.GetPtr());
        SendBuiltinMatrix(mats[kShaderInstanceMatInvM], inverse);
    }
    if (mats[kShaderInstanceMatTransMV].gpuIndex >= 0 && (dirty & worldOrView))
    {
        Matrix4x4f transposed = worldView;
        transposed.Transpose();
        SendBuiltinMatrix(mats[kShaderInstanceMatTransMV], transposed);
    }
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling.
    // With a scale of (2, 1, 1) it scales normals by (0.5, 1, 1), where the plain matrix would
    // tilt them towards the stretched axis.
    if (mats[kShaderInstanceMatInvTransMV].gpuIndex >= 0 && (dirty & worldOrView))
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_General3D(worldView.GetPtr(), inverse.GetPtr());
        inverse.Transpose();
        SendBuiltinMatrix(mats[kShaderInstanceMatInvTransMV], inverse);
    }
    // Has to follow the matrices, some of which were just written into these buffers. The barriers
    // come last, so that those requested while textures and targets were being set are issued
    // together ahead of the draw.
    m_DeviceState.m_ConstantBuffers.UpdateBuffers();
    BindRandomWriteTargets();
    gles::DoMemoryBarriers(m_DeviceState);
}

// Draws a list of ranges that share vertex streams, declaration and index buffer. Vertex state and
// BeforeDrawCall run once for all of them. A null declaration or an empty list draws nothing;
// without an index buffer the ranges are drawn as plain vertex arrays.
void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount, const DrawBuffersRange* drawRanges,
                                int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels)
{
    if (vertexDecl == nullptr || drawRanges == nullptr || drawRangeCount <= 0)
        return;
    // The largest count of all ranges is passed on, because the vertex state is set up once and
    // has to serve each of them. Ranges of 24, 100 and 60 vertices give 100.
    uint32_t vertexCount = 0;
    for (int i = 0; i < drawRangeCount; ++i)
        vertexCount = std::max(vertexCount, drawRanges[i].vertexCount);
    // Without base-vertex draws the first range's base vertex moves the attribute pointers instead.
    const bool baseVertexDraws = gGraphicsCaps.gles.hasDrawBaseVertex;
    // Exactly one of the two carries the base vertex. For a base vertex of 100 the draw call gets
    // 100 and the streams 0 where base-vertex draws exist; elsewhere the draw gets 0 and the
    // streams start 100 vertices further on. Applying both would shift the mesh twice.
    const int drawBaseVertex = baseVertexDraws ? static_cast<int>(drawRanges[0].baseVertex) : 0;
    const int inputOffset = baseVertexDraws ? 0 : static_cast<int>(drawRanges[0].baseVertex);
    SetVertexStateGLES(channels, *static_cast<VertexDeclarationGLES*>(vertexDecl), vertexStreams, inputOffset, vertexStreamCount,
                       static_cast<int>(vertexCount));
    BeforeDrawCall();
    DataBufferGLES* indices = indexBuffer ? static_cast<IndexBufferGLES*>(indexBuffer)->GetDataBuffer() : nullptr;
    for (int i = 0; i < drawRangeCount; ++i)
    {
        const DrawBuffersRange& range = drawRanges[i];
        if (indices)
        {
            // Bound again for each range; the range's firstIndexByte is an offset into this
            // buffer.
            m_ApiGLES.BindElementArrayBuffer(indices->GetBuffer());
            m_ApiGLES.DrawElements(range.topology, range.firstIndexByte, static_cast<GLsizei>(range.indexCount), drawBaseVertex,
                                   static_cast<GLsizei>(range.instanceCount));
        }
        else
            m_ApiGLES.DrawArrays(range.topology, static_cast<GLint>(range.firstVertex), static_cast<GLsizei>(range.vertexCount),
                                 static_cast<GLsizei>(range.instanceCount));
        // Primitives are counted from the indices in an indexed draw and from the vertices
        // otherwise. The last argument is 1 for the first range only, so a list of several ranges
        // adds 1 there, not one per range.
        if (m_Stats.IsActive())
            m_Stats.AddDrawCall(GetPrimitiveCount(range.topology, indices ? range.indexCount : range.vertexCount), range.vertexCount, i == 0 ? 1 : 0);
    }
    // Tells the buffers that they were used by a draw, once per call and after the draws are
    // issued. Streams without a buffer, or whose buffer has no data yet, are passed over.
    if (indices)
        indices->RecordRender();
    for (int i = 0; i < vertexStreamCount; ++i)
        if (vertexStreams[i].buffer)
            if (DataBufferGLES* data = static_cast<VertexBufferGLES*>(vertexStreams[i].buffer)->GetDataBuffer())
                data->RecordRender();
}

// ---- Render targets and copies ----

void GfxDeviceGLES::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // The comparison below is bytewise, so the copy starts as zeros and takes over just the colour
    // entries in use. With one colour target, a leftover handle in entry 1 of the caller's setup
    // stays out and does not make two equal setups differ.
    GfxRenderTargetSetup normalised;
    memset(static_cast<void*>(&normalised), 0, sizeof(normalised));
    const int count = std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < count; ++i)
        normalised.color[i] = setup.color[i];
    normalised.depth = setup.depth;
    normalised.colorCount = setup.colorCount;
    normalised.mipLevel = setup.mipLevel;
    normalised.cubemapFace = setup.cubemapFace;
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    if (memcmp(&normalised, &framebuffer.GetPendingSetup(), sizeof(normalised)) == 0)
        return;
    if (m_Stats.IsActive())
        m_Stats.AddRenderTargetChange();
    framebuffer.Activate(normalised);
    if (gGraphicsCaps.gles.prepareOnRenderTargetChange)
        framebuffer.Prepare();
    // Here sRGB writing depends on the target. One sRGB colour surface is enough to make the
    // target count as not linear, and so does a back buffer in the first slot. A plain texture, or
    // no colour surface at all, counts as linear, and ApplySRGBWrite then turns the conversion off
    // whatever was requested.
    if (gGraphicsCaps.srgbWriteFollowsTarget)
    {
        bool srgb = false;
        for (int i = 0; i < count; ++i)
            if (setup.color[i].object && (setup.color[i].object->flags & kSurfaceSRGB))
                srgb = true;
        const RenderSurfaceBase* first = setup.color[0].object;
        m_DeviceState.m_TargetIsLinear = srgb ? 0 : ((first && first->isBackBuffer) ? 0 : 1);
        ApplySRGBWrite();
    }
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                            RenderTextureFormat format, uint32_t createFlags)
{
    RenderSurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = slices;
    // For colour surfaces the depth of the description carries the slice count; depth surfaces
    // below have a depth of 1.
    desc.samples = samples;
    return RenderSurfaceHandle(gles::CreateColorRenderSurfaceFull(m_ApiGLES, format, texture, 0, dimension, createFlags, desc));
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                            DepthBufferFormat format, uint32_t createFlags)
{
    RenderSurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.samples = samples;
    return RenderSurfaceHandle(gles::CreateDepthRenderSurfaceFull(m_ApiGLES, format, texture, 0, dimension, createFlags, desc));
}

// Releases the surface through the framebuffer state, which may still refer to it, and empties the
// caller's handle, so a second call with the same handle returns at once.
void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (!surface.IsValid())
        return;
    // The VR device is told first, while the surface still exists.
    if (surface.object->flags & kSurfaceVREye)
    {
        if (IGfxDeviceVR* vr = GetGfxDeviceVR())
            vr->ReleaseEyeTexture(surface.object);
    }
    GetFramebuffer().ReleaseFramebuffer(surface.object, true);
    surface.Reset();
}

RenderSurfaceBase* GfxDeviceGLES::AllocRenderSurface(bool colorSurface)
{
    RenderSurfaceGLES* surface = gles::AllocRenderSurface();
    surface->isColor = colorSurface;
    return surface;
}

// Copies the shared description and the GL format only. The destination keeps its own GL buffer
// name, so the two surfaces do not end up sharing one renderbuffer.
void GfxDeviceGLES::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    RenderSurfaceGLES* to = static_cast<RenderSurfaceGLES*>(destination);
    const RenderSurfaceGLES* from = static_cast<const RenderSurfaceGLES*>(source);
    static_cast<RenderSurfaceBase&>(*to) = *from;
    to->format = from->format;
}

void GfxDeviceGLES::DeallocRenderSurface(RenderSurfaceBase* surface) { gles::DeallocRenderSurface(surface); }

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.IsValid())
        GetFramebuffer().DiscardContents(surface);
}

// Answers from the pending setup, which is what the engine asked for last; GL may not have it
// bound yet. An index out of range gives an empty handle.
RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    if (index < 0 || index >= GfxRenderTargetSetup::kMaxColorSurfaces)
        return RenderSurfaceHandle();
    return m_GfxContext->GetFramebuffer().GetPendingSetup().color[index];
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const { return m_GfxContext->GetFramebuffer().GetPendingSetup().depth; }
int GfxDeviceGLES::GetActiveRenderTargetCount() const { return m_GfxContext->GetFramebuffer().GetPendingSetup().colorCount; }
int GfxDeviceGLES::GetCurrentTargetAA() const { return m_GfxContext->GetFramebuffer().GetSamplesCount(); }

// Resolves a multisampled colour surface into a texture. The source must have a renderbuffer and
// the destination a texture with a GL name; other combinations log a warning and change nothing.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceGLES* source = DeviceSurface(sourceHandle);
    RenderSurfaceGLES* destination = DeviceSurface(destinationHandle);
    if (!source || !destination || !source->isColor || !destination->isColor)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLESTexture* record = TextureIdMapGLES_Query(destination->textureID);
    if (record == nullptr || source->buffer == 0 || record->texture == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // A shader's image writes to the texture must be visible to the blit that
    // overwrites it, or they could land after the resolve.
    gles::MemoryBarrierImmediate(m_DeviceState, record->lastWrite, gl::kBarrierFramebuffer);
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    // Pending target changes are completed before the resolve, which does its own framebuffer
    // work.
    framebuffer.Prepare();
    framebuffer.ReadbackResolveMSAA(destination, source);
}

// The colour handle is not used. As with colour, shader writes to the depth texture are made
// visible to the framebuffer before the copy replaces them.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    const RenderSurfaceGLES* depth = DeviceSurface(depthHandle);
    if (const GLESTexture* record = depth ? TextureIdMapGLES_Query(depth->textureID) : nullptr)
        gles::MemoryBarrierImmediate(m_DeviceState, record->lastWrite, gl::kBarrierFramebuffer);
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Prepare();
    framebuffer.ReadbackDepthIntoRenderTexture(DeviceSurface(depthHandle));
}

// Reads a rectangle of the frame as RGBA bytes, 4 per pixel, so the caller's memory must hold
// width * height * 4 bytes: 640 by 480 needs 1228800. It returns false for a null pointer or an
// empty rectangle.
bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // The frame the engine set up must be bound (and its don't-care loads done) before it is read.
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Prepare();
    // GL reads from the read framebuffer, which can differ from the one being drawn to, so the
    // drawn one is bound for reading as well.
    const GLuint drawn = m_ApiGLES.GetFramebufferBinding(gl::kDrawFramebuffer);
    m_ApiGLES.BindFramebuffer(gl::kReadFramebuffer, drawn);
    // A multisampled screen is resolved here, by a blit that averages its
    // samples: read directly, the resolve is the driver's, and Mesa's
    // software renderer hands back one sample of each pixel (its first, an
    // eighth of a pixel left of and three eighths below the centre), so every
    // picture would land off the pixels' centres.
    GLint sampleBuffers = 0;
    m_ApiGLES.glGetIntegerv(SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers == 0 || !gGraphicsCaps.gles.hasBlitFramebuffer)
    {
        m_ApiGLES.glReadPixels(left, bottom, width, height, RGBA, UNSIGNED_BYTE, rgba32);
        return true;
    }
    // A single-sampled renderbuffer of just the requested size receives the resolve. The rectangle
    // moves to its origin, which is why the read below starts at 0, 0 and not at left, bottom.
    GLuint colour = m_ApiGLES.CreateRenderbuffer(1, RGBA8, width, height);
    const AttachmentDescGLES attachment = {COLOR_ATTACHMENT0, RENDERBUFFER, colour, 0, 1};
    GLuint resolved = m_ApiGLES.CreateFramebuffer(1, &attachment);
    m_ApiGLES.BlitFramebuffer(drawn, gl::kReadKeep, resolved, 0, left, bottom, width, height, 0, 0, width, height, gl::kMaskColor);
    m_ApiGLES.BindFramebuffer(gl::kReadFramebuffer, resolved);
    m_ApiGLES.glReadPixels(0, 0, width, height, RGBA, UNSIGNED_BYTE, rgba32);
    // The read binding returns to the drawn framebuffer before the temporary one is deleted,
    // because GL falls back to framebuffer 0 when a bound framebuffer is deleted.
    m_ApiGLES.BindFramebuffer(gl::kReadFramebuffer, drawn);
    m_ApiGLES.DeleteFramebuffer(resolved);
    m_ApiGLES.DeleteRenderbuffer(colour);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Prepare();
    return framebuffer.ReadbackImage(image, left, bottom, width, height, destX, destY);
}

// Copies from the current target into a texture. A back buffer is refused as destination, and the
// depth handle is not used.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width, int height)
{
    RenderSurfaceGLES* destination = DeviceSurface(color);
    if (destination == nullptr || destination->isBackBuffer)
        return;
    GfxFramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Prepare();
    framebuffer.GrabIntoRenderTexture(destination, x, y, width, height);
}

// Selects the back buffer of one eye for drawing. Any value other than the left eye selects the
// right one.
void GfxDeviceGLES::SetStereoTarget(StereoscopicEye eye)
{
    const GLenum buffer = eye == kStereoscopicEyeLeft ? BACK_LEFT : BACK_RIGHT;
    m_ApiGLES.BindFramebufferDrawBuffers(1, &buffer);
}

RenderTextureFormat GfxDeviceGLES::GetDefaultRTFormat() const { return static_cast<RenderTextureFormat>(gGraphicsCaps.gles.framebufferColorFormat); }

RenderTextureFormat GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Falls back to the default format where the format tried first is not supported as a render
    // target.
    return gGraphicsCaps.supportsRenderTextureFormat[2] ? static_cast<RenderTextureFormat>(2) : GetDefaultRTFormat();
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    GetFramebuffer().Clear(clearFlags, color, depth, static_cast<int>(stencil));
}

// ---- Render state ----

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // The const is dropped only to fit the return type. The setters recognise a state by its
    // address, so its contents must not be altered afterwards: a changed state behind the same
    // pointer would be taken for the one already applied.
    return const_cast<DeviceBlendStateGLES*>(gles::CreateBlendState(m_DeviceState, state));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<DeviceDepthStateGLES*>(gles::CreateDepthState(m_DeviceState, state));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<DeviceStencilStateGLES*>(gles::CreateStencilState(m_DeviceState, state));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<DeviceRasterStateGLES*>(gles::CreateRasterState(m_DeviceState, state));
}

// Adjusts the requested state to the pending colour target before applying it. The result
// therefore depends on the render target set at the time of the call.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    const DeviceBlendStateGLES* blend = static_cast<const DeviceBlendStateGLES*>(state);
    const RenderSurfaceBase* color = GetFramebuffer().GetPendingSetup().color[0].object;
    // A dummy surface stands for no real colour output, so colour writes are masked off while the
    // rest of the state is kept. With a null argument the state in use is the one adjusted.
    if (gles::IsDummySurface(color))
    {
        if (blend == nullptr)
            blend = m_DeviceState.m_BlendState;
        if (blend && blend->sourceState.renderTargetWriteMask != 0)
            blend = gles::UpdateColorMask(m_DeviceState, blend, 0);
    }
    else if (blend && blend->sourceState.renderTargetWriteMask == 0)
        blend = m_DeviceState.m_NoColorBlendState;
    // Draw after draw sets the state already set: that answer costs no call.
    if (blend != nullptr && blend != m_DeviceState.m_BlendState)
        gles::ApplyBlendState(m_DeviceState, m_ApiGLES, blend);
}

// With a dummy depth surface the no-depth state replaces whatever was asked for, null included.
// Otherwise null leaves the depth state as it is.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* depth = static_cast<const DeviceDepthStateGLES*>(state);
    if (gles::IsDummySurface(GetFramebuffer().GetPendingSetup().depth.object))
        depth = m_DeviceState.m_NoDepthState;
    if (depth != nullptr && depth != m_DeviceState.m_DepthState)
        gles::ApplyDepthState(m_DeviceState, m_ApiGLES, depth);
}

// The reference value belongs to the comparison: the same state with reference 1 after reference 2
// must reach GL again.
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* stencil = static_cast<const DeviceStencilStateGLES*>(state);
    if (stencil != nullptr && (stencil != m_DeviceState.m_StencilState || stencilRef != m_DeviceState.m_StencilRef))
        gles::ApplyStencilState(m_DeviceState, m_ApiGLES, stencil, stencilRef);
}

// Builds the effective state from the requested one, the global depth bias and the forced cull
// mode, in this order. The variants are compared by address with the applied state, so a repeated
// request costs no GL call. Null means the state in use.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterStateGLES* raster = static_cast<const DeviceRasterStateGLES*>(state);
    if (raster == nullptr)
        raster = m_DeviceState.m_RasterState;
    if (raster == nullptr)
        return;
    // NaN counts as a bias.
    if (!(m_GlobalDepthBias == 0.0f) || !(m_GlobalSlopeDepthBias == 0.0f))
        raster = gles::AddDepthBias(m_DeviceState, raster, m_GlobalDepthBias, m_GlobalSlopeDepthBias);
    if (m_ForceCullMode != kCullUnknown)
        raster = gles::AddForceCullMode(m_DeviceState, raster, m_ForceCullMode);
    if (raster != m_DeviceState.m_RasterState)
        gles::ApplyRasterState(m_DeviceState, m_ApiGLES, raster);
}

// Works out whether sRGB conversion on write should be on and sends it only on a change. The
// request is kept apart from the applied value, so a linear target can suppress the conversion and
// a later sRGB target brings it back without a new request.
void GfxDeviceGLES::ApplySRGBWrite()
{
    if (!gGraphicsCaps.hasSRGBReadWrite)
        return;
    bool wanted = m_DeviceState.m_SRGBWriteRequested;
    if (gGraphicsCaps.srgbWriteFollowsTarget && m_DeviceState.m_TargetIsLinear != 0)
        wanted = false;
    if (static_cast<int>(wanted) == m_DeviceState.m_SRGBWriteApplied)
        return;
    // Where GL offers no switch for the conversion the value is only recorded, and no call is
    // made.
    if (gGraphicsCaps.gles.hasSRGBWriteControl)
    {
        if (wanted)
            m_ApiGLES.Enable(gl::kFramebufferSRGB);
        else
            m_ApiGLES.Disable(gl::kFramebufferSRGB);
    }
    m_DeviceState.m_SRGBWriteApplied = wanted ? 1 : 0;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_DeviceState.m_SRGBWriteRequested = enable;
    ApplySRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    // Returns what was requested, not what is applied: it stays true while a linear target
    // suppresses the conversion. Without sRGB support or without the switch it is false.
    return gGraphicsCaps.hasSRGBReadWrite && gGraphicsCaps.gles.hasSRGBWriteControl && m_DeviceState.m_SRGBWriteRequested;
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    // The two flags cancel each other: equal flags give clockwise front faces, different ones
    // counter-clockwise. With both on the result is the same as with both off.
    m_ApiGLES.glFrontFace(m_DeviceState.m_BackfaceMode == m_UserBackfaceMode ? CW : CCW);
}

void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    if (m_DeviceState.m_BackfaceMode == backface)
        return;
    m_DeviceState.m_BackfaceMode = backface;
    m_ApiGLES.glFrontFace(m_DeviceState.m_BackfaceMode == m_UserBackfaceMode ? CW : CCW);
}

// Runs the raster state in use through SetRasterState again, so that a newly forced mode reaches
// GL without waiting for the next raster state.
void GfxDeviceGLES::SetForceCullMode(CullMode mode)
{
    if (m_ForceCullMode == mode)
        return;
    m_ForceCullMode = mode;
    SetRasterState(m_DeviceState.m_RasterState);
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_DeviceState.m_WorldMatrix = matrix;
    m_DeviceState.m_TransformDirty |= kTransformDirtyWorld;
}

// Also resets the world matrix to identity, so the world matrix has to be set after the view; one
// set before is lost. This is why the world flag is raised together with the view flag.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_DeviceState.m_TransformDirty |= kTransformDirtyWorld | kTransformDirtyView;
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView) = matrix;
    // The combined matrix is projection times view, built with the projection stored at this
    // moment.
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj), &matrix,
                        &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj));
    m_DeviceState.m_WorldMatrix = Matrix4x4f::identity;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_DeviceState.m_ProjectionMatrix = matrix;
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj) = matrix;
    m_DeviceState.m_TransformDirty |= kTransformDirtyProjection;
}

Matrix4x4f GfxDeviceGLES::GetWorldViewMatrix() const
{
    DeviceStateGLES& state = const_cast<DeviceStateGLES&>(m_DeviceState);
    if (state.m_TransformDirty & (kTransformDirtyWorld | kTransformDirtyView))
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &state.m_WorldMatrix, &state.m_WorldViewMatrix);
        state.m_TransformDirty &= ~static_cast<uint32_t>(kTransformDirtyWorld | kTransformDirtyView);
    }
    return state.m_WorldViewMatrix;
}

Matrix4x4f GfxDeviceGLES::GetWorldMatrix() const { return m_DeviceState.m_WorldMatrix; }
Matrix4x4f GfxDeviceGLES::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
Matrix4x4f GfxDeviceGLES::GetProjectionMatrix() const { return m_DeviceState.m_ProjectionMatrix; }
Matrix4x4f GfxDeviceGLES::GetDeviceProjectionMatrix() const { return GetProjectionMatrix(); }

// Kept in the state for GetViewport and passed to the framebuffer, which applies it to the target
// in use.
void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_DeviceState.m_Viewport = rect;
    GetFramebuffer().SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport() const { return m_DeviceState.m_Viewport; }

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The enable is sent only on the first rectangle after the test was off, while the rectangle
    // itself is passed on each time.
    if (!m_DeviceState.m_ScissorEnabled)
    {
        m_ApiGLES.Enable(gl::kScissorTest);
        m_DeviceState.m_ScissorEnabled = true;
    }
    m_DeviceState.m_ScissorRect = rect;
    GetFramebuffer().SetScissor(rect);
}

// Switches the test off but keeps the rectangle, so GetScissorRect still returns the last one set.
void GfxDeviceGLES::DisableScissor()
{
    if (!m_DeviceState.m_ScissorEnabled)
        return;
    m_ApiGLES.Disable(gl::kScissorTest);
    m_DeviceState.m_ScissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled() const { return m_DeviceState.m_ScissorEnabled; }
RectInt GfxDeviceGLES::GetScissorRect() const { return m_DeviceState.m_ScissorRect; }

void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const GLESTexture* record = TextureIdMapGLES_Query(textures[i].textureID);
        // Sampling what a shader wrote owes a texture-fetch barrier.
        if (record)
            gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, gl::kBarrierTextureFetch);
        // An unknown texture binds name 0 as a 2D texture, which empties the unit instead of
        // leaving the previous texture in it.
        gles::SetTexture(m_DeviceState, record ? record->texture : 0, record ? record->dimension : kTexDim2D, textures[i].textureIndex, kSamplerNone);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                     float mipBias, bool hasMipMaps, TextureColorSpace)
{
    // May be called before the first upload: the record and the GL name are then made here, so
    // that the sampling settings have an object to go to.
    GLESTexture* record = TextureIdMapGLES_QueryOrAlloc(texture);
    if (record == nullptr)
        return;
    if (record->texture == 0)
    {
        record->texture = m_ApiGLES.GenTexture(dimension);
        record->dimension = dimension;
    }
    // Binds the texture to unit 0 through the recorded state, so the record of that unit matches
    // GL and a later draw knows it has to bind its own texture there.
    gles::SetTexture(m_DeviceState, record->texture, dimension, 0, kSamplerNone);
    // Trilinear filtering blends between two mip levels. Without mipmaps there is no second level,
    // so bilinear is used.
    if (filter == kTexFilterTrilinear && !hasMipMaps)
        filter = kTexFilterBilinear;
    m_ApiGLES.TextureSampler(record->texture, dimension, filter, wrap, anisoLevel, mipBias, hasMipMaps);
}

// Writes the block's values straight into the active program. It has to follow
// SetShadersThreadable, and it does nothing while there is no program, no parameters or no GL
// program name.
void GfxDeviceGLES::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    GlslGpuProgramGLES* program = static_cast<GlslGpuProgramGLES*>(m_DeviceState.m_ActiveProgram);
    if (program == nullptr || m_DeviceState.m_ActiveParams == nullptr || program->GetGLProgram() == 0)
        return;
    SetValuesFunctorGLES functor{*this, &program->GetUniformCache()};
    ApplyMaterialPropertyBlockGLES(block, *m_DeviceState.m_ActiveParams, functor);
}

// The shader type is ignored, as one GL program covers all stages.
bool GfxDeviceGLES::IsShaderActive(ShaderType) const { return m_DeviceState.m_ActiveProgram != nullptr; }

void GfxDeviceGLES::DestroySubProgram(Rizuzev::SubProgram*) {}

void GfxDeviceGLES::SetConstantBufferInfo(int id, int size) { m_DeviceState.m_ConstantBuffers.SetCBInfo(id, size); }

// Makes a program active together with its parameters. A program of another device counts as none.
// With parameters the program applies itself and its values; without them it is only put in use.
// The built-in parameter table of each stage is then pointed at the same set, or at none.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                                         uint8_t const* const paramsBuffer[kShaderTypeCount])
{
    // One GL program holds every stage: only the vertex entry is used. The
    // active program is only ever a GLSL one, so a draw that keeps it needs
    // no type test.
    GpuProgram* vertex = programs ? programs[kShaderVertex] : nullptr;
    GlslGpuProgramGLES* program = vertex != nullptr && (vertex == m_DeviceState.m_ActiveProgram || IsGlslProgram(vertex))
                                      ? static_cast<GlslGpuProgramGLES*>(vertex)
                                      : nullptr;
    const GpuProgramParameters* parameters = program && params ? params[kShaderVertex] : nullptr;
    m_DeviceState.m_ActiveProgram = program;
    m_DeviceState.m_ActiveParams = parameters;
    // A program without a GL name failed to link or was not built, so it is treated like no
    // program: the active pointers and built-in tables are emptied, and IsShaderActive then says
    // false.
    if (program == nullptr || program->GetGLProgram() == 0)
    {
        m_DeviceState.m_ActiveProgram = nullptr;
        m_DeviceState.m_ActiveParams = nullptr;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            SetBuiltinParamIndices(static_cast<ShaderType>(stage), nullptr);
        return;
    }
    const uint8_t* buffer = paramsBuffer && parameters ? paramsBuffer[kShaderVertex] : nullptr;
    if (parameters)
        program->ApplyGpuProgramGLES(*parameters, buffer);
    else
        gles::UseGLSLProgram(m_DeviceState, program->GetGLProgram(), program->UsesTessellation(), program->GetPatchVertices());
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        SetBuiltinParamIndices(static_cast<ShaderType>(stage), parameters ? &parameters->GetBuiltinParams() : nullptr);
}

// ---- Buffers ----

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    // Registered with the base device on creation and unregistered in DeleteIndexBuffer before the
    // memory is freed. Vertex buffers follow the same pairing.
    IndexBufferGLES* buffer = VEZOD_NEW(IndexBufferGLES, kMemGfxDevice)();
    OnCreateIndexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t)
{
    static_cast<IndexBufferGLES*>(buffer)->Update(mode, label, size, data);
}

void* GfxDeviceGLES::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    return static_cast<IndexBufferGLES*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceGLES::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten) { static_cast<IndexBufferGLES*>(buffer)->EndWrite(bytesWritten); }

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistered while the object is still whole. The deletion then uses the concrete type it
    // was allocated with.
    OnDeleteIndexBuffer(buffer);
    IndexBufferGLES* typed = static_cast<IndexBufferGLES*>(buffer);
    VEZOD_DELETE(typed, kMemGfxDevice);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* buffer = VEZOD_NEW(VertexBufferGLES, kMemGfxDevice)();
    OnCreateVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t)
{
    static_cast<VertexBufferGLES*>(buffer)->Update(mode, label, size, data);
}

void* GfxDeviceGLES::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    return static_cast<VertexBufferGLES*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceGLES::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten) { static_cast<VertexBufferGLES*>(buffer)->EndWrite(bytesWritten); }

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    OnDeleteVertexBuffer(buffer);
    VertexBufferGLES* typed = static_cast<VertexBufferGLES*>(buffer);
    VEZOD_DELETE(typed, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels) { return m_VertexDeclCache.GetVertexDecl(channels); }

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Skinning here runs on transform feedback, so without it the caller gets null. The delete and
    // update calls accept that null.
    if (!gGraphicsCaps.hasTransformFeedback)
        return nullptr;
    return VEZOD_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice)();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    TransformFeedbackSkinPoseBuffer* typed = static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    VEZOD_DELETE(typed, kMemGfxDevice);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
                              int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush)
{
    TransformFeedbackSkinning::SkinMesh(source, skinData, poseBuffer, destination, vertexCount, bonesPerVertex, channelMask, flush);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    if (poseBuffer)
        static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer)->Update(boneMatrices, boneCount);
}

// ---- Textures ----

GLESTexture* GfxDeviceGLES::PrepareTextureUpload(TextureID texture, TextureDimension dimension)
{
    GLESTexture* record = TextureIdMapGLES_QueryOrAlloc(texture);
    if (record == nullptr)
        return nullptr;
    if (record->texture == 0)
    {
        record->texture = m_ApiGLES.GenTexture(dimension);
        record->dimension = dimension;
    }
    // Some drivers corrupt a texture re-uploaded while the GPU still reads it:
    // waiting once a frame is enough, since they only go wrong within a frame.
    if (gGraphicsCaps.gles.adrenoTextureUploadWorkaround && !AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame && record->texture != 0)
    {
        m_ApiGLES.glFinish();
        AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame = true;
    }
    // Shader writes through an image binding must land before the upload overwrites them.
    gles::MemoryBarrierBeforeDraw(m_DeviceState, record->lastWrite, gl::kBarrierTextureUpdate);
    return record;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height,
                                    TextureFormat format, int mipCount, uint32_t uploadFlags, TextureUsageMode, TextureColorSpace colorSpace)
{
    GLESTexture* record = PrepareTextureUpload(texture, dimension);
    if (record == nullptr)
        return;
    // A 2D upload has one face and one layer, hence the face size of 0 and the depth of 1.
    gles::UploadTexture(m_ApiGLES, record->texture, kTexDim2D, format, data, dataSize, 0, width, height, 1, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                           TextureFormat format, TextureColorSpace colorSpace)
{
    const GLESTexture* existing = TextureIdMapGLES_Query(texture);
    // Has to be read before PrepareTextureUpload, which generates a name for a new texture; tested
    // afterwards, the name would be non-zero in either case.
    const bool hadStorage = existing != nullptr && existing->texture != 0;
    GLESTexture* record = PrepareTextureUpload(texture, kTexDim2D);
    if (record == nullptr)
        return;
    if (!hadStorage)
    {
        // The name is made, but a region of a texture without storage is a GL error, not an upload.
        ErrorString("Texture region upload refused: the texture has no storage yet");
        return;
    }
    gles::UploadTexture2DSubData(m_ApiGLES, record->texture, format, data, dataSize, mipLevel, x, y, width, height, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format,
                                      int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    GLESTexture* record = PrepareTextureUpload(texture, kTexDimCUBE);
    if (record == nullptr)
        return;
    // Cube faces are square, so the size serves as width and height. faceDataSize is the distance
    // from one face's data to the next within the block.
    gles::UploadTexture(m_ApiGLES, record->texture, kTexDimCUBE, format, data, dataSize, faceDataSize, size, size, 1, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format,
                                    int mipCount, uint32_t uploadFlags)
{
    GLESTexture* record = PrepareTextureUpload(texture, kTexDim3D);
    if (record == nullptr)
        return;
    gles::UploadTexture(m_ApiGLES, record->texture, kTexDim3D, format, data, dataSize, 0, width, height, depth, mipCount, uploadFlags,
                        kTexColorSpaceLinear);
}

// Frees the GL texture and then its record. The name is copied out first because the record is
// gone at the end; a record without a GL name is freed all the same.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GLESTexture* record = TextureIdMapGLES_Query(texture);
    if (record == nullptr)
        return;
    GLuint name = record->texture;
    // GL gives a deleted name out again: a unit still recorded as holding it
    // would skip the bind of the next texture that gets the same name.
    const int units = std::min<int>(gGraphicsCaps.maxTexUnits, DeviceStateGLES::kTextureUnitCount);
    // The smaller of the hardware's unit count and the size of the state array bounds the loop, so
    // it stays inside m_TextureUnits on hardware with more units.
    for (int unit = 0; unit < units; ++unit)
        if (m_DeviceState.m_TextureUnits[unit].texture == name)
            gles::Invalidate(m_DeviceState.m_TextureUnits[unit]);
    if (name != 0)
        m_ApiGLES.DeleteTexture(name);
    TextureIdMapGLES_Free(texture);
}

// Wraps a GL texture made elsewhere in a record, as a 2D texture. Only the low 32 bits are the
// name: 0x100000007 becomes 7.
void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    GLESTexture* record = TextureIdMapGLES_QueryOrAlloc(texture);
    if (record == nullptr)
        return;
    record->texture = static_cast<GLuint>(static_cast<uint64_t>(nativeTexture) & 0xFFFFFFFFu);
    record->dimension = kTexDim2D;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture belongs to whoever registered it: only the record goes.
    TextureIdMapGLES_Free(texture);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const GLESTexture* record = TextureIdMapGLES_Query(texture);
    // The pointer is the GL name in disguise, not an address, and must not be dereferenced. Name 7
    // gives a pointer with the value 7; an unknown texture gives null, which GetNativeTextureID
    // turns into 0.
    return record ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->texture)) : nullptr;
}

intptr_t GfxDeviceGLES::GetNativeTextureID(TextureID texture) { return reinterpret_cast<intptr_t>(GetNativeTexturePointer(texture)); }

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (const GLESTexture* record = TextureIdMapGLES_Query(texture))
        m_ApiGLES.DebugLabel(gl::kTexture, record->texture, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // Dummy surfaces are passed over, having no GL object of their own to label.
    if (surface == nullptr || !gGraphicsCaps.gles.hasDebugLabel || gles::IsDummySurface(surface))
        return;
    // A surface backed by a texture puts the label on the texture; the others have a renderbuffer,
    // and the label goes there. A texture ID without a record is left unlabelled.
    if (surface->textureID.IsValid())
    {
        if (const GLESTexture* record = TextureIdMapGLES_Query(surface->textureID))
            m_ApiGLES.DebugLabel(gl::kTexture, record->texture, 0, name);
        return;
    }
    m_ApiGLES.DebugLabel(gl::kRenderbuffer, static_cast<RenderSurfaceGLES*>(surface)->buffer, 0, name);
}

void GfxDeviceGLES::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    // The GL buffer belongs to the data buffer, which may not exist before the first update. A
    // name given earlier than that is dropped, not kept for later; index buffers below behave
    // alike.
    if (DataBufferGLES* data = buffer ? static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer() : nullptr)
        m_ApiGLES.DebugLabel(gl::kBuffer, data->GetBuffer(), 0, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The exact type test keeps a program of another device from being read as a GLSL program;
    // such a program, like null, is ignored.
    const GlslGpuProgramGLES* typed = IsGlslProgram(program) ? static_cast<const GlslGpuProgramGLES*>(program) : nullptr;
    if (typed && typed->GetGLProgram() != 0)
        m_ApiGLES.DebugLabel(gl::kProgram, typed->GetGLProgram(), 0, name);
}

void GfxDeviceGLES::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (DataBufferGLES* data = buffer ? static_cast<IndexBufferGLES*>(buffer)->GetDataBuffer() : nullptr)
        m_ApiGLES.DebugLabel(gl::kBuffer, data->GetBuffer(), 0, name);
}
