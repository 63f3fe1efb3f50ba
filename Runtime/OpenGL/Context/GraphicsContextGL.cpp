/*
 * Keeps a registry of two context handles, master and main, and does the work of making,
 * switching, presenting and destroying contexts around it. A handle is a pointer to a heap
 * GraphicsContextGL record. Creation runs from a zero-terminated attribute list through
 * MakeContext to a record, and MakeNewContextGL first fetches the master, which is made on demand,
 * so that the new context can share its objects. Destruction runs the other way: the listener
 * hears of the handle, the fence goes while some context is current, then the context and its
 * record are freed. The master is refused by DestroyContextGL and goes through
 * CleanupMasterContext.
 */
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Utilities/FSAALevel.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"

// The window shell owns this; the weak definition keeps the context code
// linkable (and its default: nothing forced) in programs and tests without it.
__attribute__((weak)) bool g_ForceGLRefDevice = false;

namespace
{
    // Null until MakeMasterGLContext succeeds and again after CleanupMasterContext. The record
    // behind it is freed only there.
    GraphicsContextHandle gMasterGraphicsContext;
    // The level the master was made at (its profile decides which device can use it).
    GfxDeviceLevelGL gMasterGraphicsContextLevel = kGfxLevelNone;
    // May hold the same handle as the master, which DestroyMainContextGL arranges. Code that
    // destroys or replaces a context therefore compares the two handles first.
    GraphicsContextHandle gMainGraphicsContext;
    // Read only while a full-screen attribute list is built, so a change affects contexts made
    // later and leaves existing ones alone.
    uint32_t gSelectedDisplay = 0;

    // Brackets work on GL or context state with the real device's ownership
    // when the calling thread does not hold it.
    class ScopedDeviceOwnership
    {
    public:
        // m_Device stays null when the thread already owns the device or when there is no device.
        // The destructor then releases nothing, so an inner scope cannot give up ownership that an
        // outer caller still relies on.
        ScopedDeviceOwnership() : m_Device(nullptr)
        {
            if (!IsRealGfxDeviceThreadOwner() && GetUncheckedGfxDevice())
            {
                // The pointer is kept so that the release goes to the same device that was
                // acquired, even if the thread's device changes inside the scope.
                m_Device = GetUncheckedGfxDevice();
                m_Device->AcquireThreadOwnership();
            }
        }
        ~ScopedDeviceOwnership()
        {
            if (m_Device)
                m_Device->ReleaseThreadOwnership();
        }
        ScopedDeviceOwnership(const ScopedDeviceOwnership&) = delete;
        ScopedDeviceOwnership& operator=(const ScopedDeviceOwnership&) = delete;

    private:
        GfxDevice* m_Device;
    };

    bool IsGLESOrCoreRenderer(GfxDeviceRenderer renderer)
    {
        return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    }

    // Turns a display index into a one-bit mask: display 0 gives 1, display 3 gives 8. Shifting a
    // 32-bit value by 32 or more is undefined in C++, so such an index falls back to the bit of
    // display 0.
    uint32_t DisplayMask(uint32_t display)
    {
        return display < 32 ? 1u << display : 1u;
    }

    // Chooses a format and makes the context; on failure logs the two messages
    // and leaves *context null.
    void MakeContext(const int32_t* attributes, glcontext::Context* share, int width, int height, glcontext::Context** context)
    {
        *context = nullptr;
        glcontext::PixelFormat* format = nullptr;
        glcontext::Error error = glcontext::ChoosePixelFormat(attributes, &format);
        if (error != glcontext::kNoError)
        {
            ErrorString("Unable to create OpenGL context format.");
            printf_console("%s\n", glcontext::GetErrorString(error));
            return;
        }
        error = glcontext::CreateContext(format, share, width, height, context);
        // The format is needed only for the CreateContext call, so it is released before the error
        // check and both outcomes free it.
        glcontext::DestroyPixelFormat(format);
        if (error != glcontext::kNoError)
        {
            ErrorString("Unable to create OpenGL context.");
            printf_console("%s\n", glcontext::GetErrorString(error));
            *context = nullptr;
        }
    }

    // Deletes whichever fence the record holds and clears the fields, so a second call does
    // nothing. The gl calls need a current context, which the callers check beforehand.
    void DestroyPresentFence(GraphicsContextGL& record)
    {
        if (record.m_HasPresentFence && gGraphicsCaps.glHasAppleFence)
            glDeleteFencesAPPLE(1, &record.m_PresentFence);
        if (record.m_PresentSync && gGraphicsCaps.glHasSync)
            glDeleteSync(static_cast<GLsync>(record.m_PresentSync));
        record.m_HasPresentFence = false;
        record.m_PresentFence = 0;
        record.m_PresentSync = nullptr;
    }
}

// All core levels map to one profile, so a master made at level 6 counts as matching a request for
// level 13.
int32_t TranslateProfile(GfxDeviceLevelGL level)
{
    if (level == kGfxLevelLegacy)
        return glcontext::kProfileLegacy;
    if (IsGfxLevelCore(level))
        return glcontext::kProfileCore32;
    return 0;
}

// ES 2 is tested before the ES range because the range contains it; in the other order level 1
// would give the ES 3 renderer.
int GetGfxRendererForLevel(GfxDeviceLevelGL level)
{
    if (level == kGfxLevelES2)
        return kGfxRendererOpenGLES20;
    if (IsGfxLevelES(level))
        return kGfxRendererOpenGLES3x;
    if (level == kGfxLevelLegacy)
        return kGfxRendererOpenGL;
    if (IsGfxLevelCore(level))
        return kGfxRendererOpenGLCore;
    return -1;
}

// ---- Level and handles ----

GfxDeviceLevelGL GetRequestedDeviceLevel()
{
    const GfxDeviceLevelGL forced = static_cast<GfxDeviceLevelGL>(g_ForcedGLLevel);
    // Levels 0 and 5 both end as 5, while a forced 7 stays 7.
    return forced != kGfxLevelNone && forced != kGfxLevelLegacy ? forced : kGfxLevelLegacy;
}

GraphicsContextHandle GetMasterGraphicsContext()
{
    // A failed attempt leaves the handle null, so the next call tries again. Callers must be ready
    // for a null handle.
    if (!gMasterGraphicsContext.IsValid())
        MakeMasterGLContext(GetRequestedDeviceLevel());
    return gMasterGraphicsContext;
}

// Looks without creating, unlike GetMasterGraphicsContext.
bool IsMasterGraphicsContextValid()
{
    return gMasterGraphicsContext.IsValid();
}

bool EnsureMasterGraphicsContextProfile(GfxDeviceLevelGL level)
{
    // A master left by a device of the other kind has the other profile: the
    // legacy device cannot draw on a core profile (its fixed-function state and
    // client arrays do not exist there), so it is made anew while no device
    // and no other context (a window's) use its objects.
    const bool otherProfile = gMasterGraphicsContext.IsValid() &&
                              (TranslateProfile(gMasterGraphicsContextLevel) == glcontext::kProfileCore32) != (TranslateProfile(level) == glcontext::kProfileCore32);
    // A main context other than the master may be using objects shared with it, so the master must
    // then stay. When main is the master itself, nothing else is tied to it here and
    // CleanupMasterContext resets both handles.
    const bool shared = gMainGraphicsContext.IsValid() && gMainGraphicsContext != gMasterGraphicsContext;
    // The cleanup nulls the master handle, which lets the test below make a new one at the wanted
    // level.
    if (otherProfile && !shared && GetUncheckedRealGfxDevice() == nullptr)
        CleanupMasterContext();
    if (!gMasterGraphicsContext.IsValid())
        MakeMasterGLContext(level);
    // True says that a master exists. When a device or another main context blocked the
    // replacement, the old master with its old profile is still there and the answer is true as
    // well.
    return gMasterGraphicsContext.IsValid();
}

GraphicsContextHandle GetMainGraphicsContext()
{
    return gMainGraphicsContext;
}

// Only stores the handle. The context that was main before is neither destroyed nor deactivated.
void SetMainGraphicsContext(GraphicsContextHandle handle)
{
    gMainGraphicsContext = handle;
}

// Stores the pointer without touching gMasterGraphicsContextLevel; MakeMasterGLContext sets the
// level itself just after this call.
void AssignMasterGraphicsContextGL(GraphicsContextGL* record)
{
    gMasterGraphicsContext = GraphicsContextHandle(record);
}

GraphicsContextGL GetCurrentGraphicsContext()
{
    // A temporary record that borrows the context pointer. It must not be used to destroy the
    // context, and it does not carry the fence of the real record.
    GraphicsContextGL record;
    record.m_CGLContext = glcontext::GetCurrentContext();
    return record;
}

glcontext::Context* gl::GetCurrentContext()
{
    return glcontext::GetCurrentContext();
}

// ---- Creation ----

void GeneratePixelAttributes(int colorBits, int depthBits, int stencilBits, int32_t* attributes, GfxDeviceLevelGL level, bool doubleBuffer,
                             bool fullscreen, int samples, bool pbuffer)
{
    ScopedDeviceOwnership ownership;
    // Some entries are a name followed by a value, others a name alone. With every option on, the
    // list takes 2 for the profile, 3 for full screen, 6 for colour, depth and stencil, 1 for
    // double buffering, 2 for the renderer, 1 for the pbuffer, 4 for samples and 1 for the end: 20
    // of the 24 entries. A new attribute must keep within kMaxPixelAttributes.
    int n = 0;
    attributes[n++] = glcontext::kAttrOpenGLProfile;
    attributes[n++] = TranslateProfile(level);
    if (fullscreen)
    {
        attributes[n++] = glcontext::kAttrDisplayMask;
        attributes[n++] = static_cast<int32_t>(DisplayMask(gSelectedDisplay));
        attributes[n++] = glcontext::kAttrFullScreen;
    }
    attributes[n++] = glcontext::kAttrColorSize;
    attributes[n++] = colorBits;
    // A size of zero leaves the attribute out altogether, as for stencil below, so the list makes
    // no demand for that buffer.
    if (depthBits != 0)
    {
        attributes[n++] = glcontext::kAttrDepthSize;
        attributes[n++] = depthBits;
    }
    if (stencilBits != 0)
    {
        attributes[n++] = glcontext::kAttrStencilSize;
        attributes[n++] = stencilBits;
    }
    if (doubleBuffer)
        attributes[n++] = glcontext::kAttrDoubleBuffer;
    // Exactly one of the two goes in: a forced software renderer, or the no-recovery flag.
    if (g_ForceGLRefDevice)
    {
        attributes[n++] = glcontext::kAttrRendererID;
        attributes[n++] = glcontext::kSoftwareRendererID;
    }
    else
        attributes[n++] = glcontext::kAttrNoRecovery;
    if (pbuffer)
        attributes[n++] = glcontext::kAttrPBuffer;
    if (samples != 0)
    {
        attributes[n++] = glcontext::kAttrSampleBuffers;
        attributes[n++] = 1;
        attributes[n++] = glcontext::kAttrSamples;
        attributes[n++] = samples;
    }
    // n is not advanced here; it already equals the number of entries before the terminator.
    attributes[n] = 0;
}

void MakeMasterGLContext(GfxDeviceLevelGL level)
{
    int32_t attributes[kMaxPixelAttributes];
    // Asks for 8 colour bits, 24 depth bits, no stencil and a double buffer, windowed, without
    // samples or pbuffer.
    GeneratePixelAttributes(8, 24, 0, attributes, level, true, false, 0, false);
    glcontext::Context* context = nullptr;
    // The share argument is null because the master is the root of the sharing: contexts made
    // later name it as their share.
    MakeContext(attributes, nullptr, kMasterContextDrawableSize, kMasterContextDrawableSize, &context);
    if (!context)
        return;
    // The record is allocated only once the context exists, so a failure leaves both the registry
    // handle and the level as they were.
    GraphicsContextGL* record = VEZOD_NEW(GraphicsContextGL, kMemGfxDevice)();
    record->m_CGLContext = context;
    AssignMasterGraphicsContextGL(record);
    gMasterGraphicsContextLevel = level;
}

GraphicsContextGL MakeNewContextGL(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer, bool lowColor,
                                   DepthBufferFormat depthFormat, int* samples)
{
    ScopedDeviceOwnership ownership;
    GraphicsContextGL record;
    // These defaults hold for a depth format that matches neither branch below: 32 colour bits and
    // no depth or stencil. Low colour is tested first and so overrides whatever depthFormat says.
    int colorBits = 32, depthBits = 0, stencilBits = 0, depthBytes = 0;
    if (lowColor)
    {
        colorBits = 16;
        depthBits = 16;
        depthBytes = 2;
    }
    else if (depthFormat == kDepthFormat16)
    {
        depthBits = 16;
        depthBytes = 2;
    }
    else if (depthFormat == kDepthFormat24)
    {
        depthBits = 24;
        stencilBits = 8;
        // 24 depth bits and 8 stencil bits pack into 32 bits, hence 4 bytes per sample for the
        // estimate below.
        depthBytes = 4;
    }
    // A null samples pointer means no multisampling, whereas a negative value defers to the
    // quality settings, or to 0 when there are none.
    int requested = samples ? *samples : 0;
    if (requested < 0)
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        requested = quality ? quality->GetCurrent().antiAliasing : 0;
    }
    // The level is chosen from the drawable's size and its bytes per pixel: colorBits / 8 gives 4
    // for 32-bit colour and 2 for low colour.
    const int chosen = ChooseSuitableFSAALevel(width, height, colorBits / 8, 4, depthBytes, requested);
    // Written before creation, so on failure the caller reads the chosen level here, not the count
    // of a real drawable.
    if (samples)
        *samples = chosen;

    // May create the master as a side effect. If that fails, share is null and the new context is
    // still made, but without shared objects.
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    glcontext::Context* share = master.IsValid() ? GetGraphicsContextRecord(master)->m_CGLContext : nullptr;
    int32_t attributes[kMaxPixelAttributes];
    GeneratePixelAttributes(colorBits, depthBits, stencilBits, attributes, level, doubleBuffer, fullscreen != 0, chosen, pbuffer);
    MakeContext(attributes, share, width, height, &record.m_CGLContext);
    if (!record.m_CGLContext)
        return record;
    // The drawable may have fewer samples than asked for (some platforms have
    // no multisampled formats): the caller sizes its buffers by what it got.
    if (samples)
    {
        // One sample is the same as no multisampling and is reported as 0. If 8 were chosen and
        // the drawable had 4, the caller would get 4.
        const int real = glcontext::GetDrawableSamples(record.m_CGLContext);
        *samples = real > 1 ? real : 0;
    }
    SetupDefaultContextState(record);
    return record;
}

GraphicsContextHandle MakeNewContext(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer,
                                     DepthBufferFormat depthFormat, int* samples)
{
    GraphicsContextGL* record = VEZOD_NEW(GraphicsContextGL, kMemGfxDevice)();
    *record = MakeNewContextGL(level, width, height, fullscreen, doubleBuffer, pbuffer, false, depthFormat, samples);
    // The heap record is freed when no context came back, so a valid handle from here has a
    // non-null context behind it.
    if (!record->m_CGLContext)
    {
        VEZOD_DELETE(record, kMemGfxDevice);
        return GraphicsContextHandle();
    }
    return GraphicsContextHandle(record);
}

void SetSyncToVBL(GraphicsContextHandle handle, int count)
{
    if (!handle.IsValid())
        return;
    ScopedDeviceOwnership ownership;
    // Clamps count to the range from 0 to maxVSyncCount. With a maximum of 4, a count of 6 becomes
    // 4 and a count of -1 becomes 0.
    const int interval = count < gGraphicsCaps.maxVSyncCount ? count : gGraphicsCaps.maxVSyncCount;
    glcontext::SetSwapInterval(GetGraphicsContextRecord(handle)->m_CGLContext, interval < 0 ? 0 : interval);
}

void SetDisplayID(uint32_t displayID)
{
    gSelectedDisplay = displayID;
}

uint32_t GetDisplayID()
{
    return gSelectedDisplay;
}

void SetGraphicsBatchMode(bool batchMode)
{
    // The backend can be switched only before contexts exist; a refusal is logged and the earlier
    // backend stays in use.
    if (!glcontext::SetBackend(batchMode ? glcontext::kBackendOffscreen : glcontext::kBackendWindow))
        ErrorString("Graphics batch mode cannot change while OpenGL contexts exist.");
}

// ---- Activation ----

bool ActivateGraphicsContextGL(const GraphicsContextGL& record, uint32_t flags)
{
    // An empty record leaves the current context as it is and still counts as success.
    if (!record.m_CGLContext)
        return true;
    // Submits the outgoing context's pending commands before the switch. The check is needed
    // because glFlush has nothing to act on without a current context.
    if (!(flags & kGLContextNoFlush) && glcontext::GetCurrentContext())
        glFlush();
    const glcontext::Error error = glcontext::SetCurrentContext(record.m_CGLContext);
    if (error != glcontext::kNoError)
        printf_console("GLContext: CGLSetCurrentContext() failed: %s\n", glcontext::GetErrorString(error));
    // A legacy device caches GL state that belonged to the previous context. Unless the flags
    // forbid it, that cache is dropped and the objects are unbound, or later state changes could
    // be skipped as already set. Core and ES devices are left out here and learn of the switch
    // through SetActiveContext.
    GfxDevice* real = GetUncheckedRealGfxDevice();
    if (real && !IsGLESOrCoreRenderer(real->GetRenderer()))
    {
        if (!(flags & kGLContextNoInvalidate))
            real->InvalidateState();
        if (!(flags & kGLContextNoUnbind))
            real->UnbindObjects();
    }
    return true;
}

bool ActivateGraphicsContext(GraphicsContextHandle handle, bool noNotify, uint32_t flags)
{
    if (!handle.IsValid())
        return true;
    const GraphicsContextGL& record = *GetGraphicsContextRecord(handle);
    const bool mainThread = CurrentThread::IsMainThread();
    GfxDevice* device = GetUncheckedGfxDevice();
    // Ownership is taken only on the main thread with a device present. Any other thread goes
    // straight to the switch, so it must already be entitled to use the context.
    if (mainThread && device)
    {
        device->AcquireThreadOwnership();
        ActivateGraphicsContextGL(record, flags);
        device->ReleaseThreadOwnership();
    }
    else
        ActivateGraphicsContextGL(record, flags);
    if (!noNotify && device && mainThread)
    {
        GfxDevice* real = GetUncheckedRealGfxDevice();
        // The device is told when it is itself the legacy renderer or when the real device behind
        // it is core or ES. It receives the record pointer, the same value the destroyed listener
        // gets later, so state kept per context can be matched.
        if (device->GetRenderer() == kGfxRendererOpenGL || (real && IsGLESOrCoreRenderer(real->GetRenderer())))
            device->SetActiveContext(handle.object);
    }
    return true;
}

void SetupDefaultContextState(const GraphicsContextGL& record)
{
    // Read before the switch, since afterwards the previous context could no longer be found.
    GraphicsContextGL previous = GetCurrentGraphicsContext();
    ActivateGraphicsContextGL(record, kGLContextNoInvalidate | kGLContextNoUnbind);
    glcontext::SetSwapInterval(record.m_CGLContext, 0);
    // The previous context comes back without touching the device's state.
    if (previous.m_CGLContext)
        ActivateGraphicsContextGL(previous, kGLContextNoInvalidate | kGLContextNoUnbind);
    else
        glcontext::SetCurrentContext(nullptr);
}

// ---- Present and destruction ----

void PresentContextGL(GraphicsContextHandle handle)
{
    if (!handle.IsValid())
        return;
    // The gl calls below act on the current context, while FlushDrawable is given the record's
    // own. The handle's context must therefore be current on entry.
    ScopedDeviceOwnership ownership;
    GraphicsContextGL& record = *GetGraphicsContextRecord(handle);
    // The first present has no fence to wait for and only creates one. From the second on, the
    // wait covers the fence set by the present before, and the same name is then set again for
    // this frame.
    if (gGraphicsCaps.glHasAppleFence)
    {
        if (record.m_HasPresentFence)
            glFinishFenceAPPLE(record.m_PresentFence);
        else
        {
            glGenFencesAPPLE(1, &record.m_PresentFence);
            record.m_HasPresentFence = true;
        }
        glSetFenceAPPLE(record.m_PresentFence);
    }
    else if (gGraphicsCaps.glHasSync)
    {
        // The same throttle with a fence sync: wait for the previous frame's
        // fence, then fence this one. The wait is bounded so that a lost GPU
        // cannot hang the player.
        if (record.m_PresentSync)
        {
            GLsync previous = static_cast<GLsync>(record.m_PresentSync);
            // The flush bit makes sure the fence command itself has been submitted, otherwise the
            // wait might not end before the timeout. That timeout is in nanoseconds: 1000000000 is
            // one second.
            glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
            glDeleteSync(previous);
        }
        record.m_PresentSync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    // The pre-blit and the flush may change the framebuffer binding, so it is saved here and put
    // back at the end. The caller's cached binding then stays true.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (IScreenPreBlitGL* preBlit = GetScreenPreBlitGL())
        preBlit->PreBlit();
    glcontext::FlushDrawable(record.m_CGLContext);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
}

namespace
{
    GraphicsContextDestroyedListener gContextDestroyedListener = nullptr;

    void TellContextDestroyed(GraphicsContextHandle handle)
    {
        if (gContextDestroyedListener && handle.IsValid())
            gContextDestroyedListener(handle.object);
    }
}

void SetGraphicsContextDestroyedListener(GraphicsContextDestroyedListener listener)
{
    gContextDestroyedListener = listener;
}

GraphicsContextDestroyedListener GetGraphicsContextDestroyedListener()
{
    return gContextDestroyedListener;
}

void DestroyContextGL(GraphicsContextHandle& handle)
{
    ScopedDeviceOwnership ownership;
    // Fetches the master even when the handle is null, and so may create one. It is needed both
    // for the refusal below and as the replacement main context.
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    if (handle.IsValid() && master == handle)
    {
        // The master belongs to the registry; it goes with CleanupMasterContext.
        DebugStringToFile("GetMasterGraphicsContext () == contextHandle", 0, __FILE__, __LINE__, kAssert);
        return;
    }
    if (!handle.IsValid())
        return;
    // Keeps the registry from pointing at a record that is about to be freed.
    if (gMainGraphicsContext == handle)
        gMainGraphicsContext = master;
    // Must come before the record is deleted, as the listener receives its address and the address
    // may be reused afterwards.
    TellContextDestroyed(handle);
    GraphicsContextGL* record = GetGraphicsContextRecord(handle);
    // Fence syncs live in the share group: any current context of it deletes them.
    if (glcontext::GetCurrentContext())
        DestroyPresentFence(*record);
    glcontext::DestroyContext(record->m_CGLContext);
    VEZOD_DELETE(record, kMemGfxDevice);
    // Clears the caller's handle only. Other copies of it now point at freed memory and must not
    // be used.
    handle.Reset();
}

void DestroyMainContextGL()
{
    ScopedDeviceOwnership ownership;
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    if (gMainGraphicsContext == master)
        return;
    if (gMainGraphicsContext.IsValid())
    {
        // Waits for all submitted work to complete before the context it was issued on goes away.
        glFinish();
        // The master becomes current first, so the main context is no longer current when it is
        // destroyed, and there is a current context for deleting its fence.
        ActivateGraphicsContext(master, false, kGLContextNoUnbind);
        // A copy is passed because DestroyContextGL takes a reference and assigns the master to
        // gMainGraphicsContext on the way. Passing the global itself would turn the argument into
        // the master halfway through, and the master would be destroyed instead.
        GraphicsContextHandle old = gMainGraphicsContext;
        DestroyContextGL(old);
    }
    // Also covers the case where there was no main context at all.
    gMainGraphicsContext = master;
}

void CleanupMasterContext()
{
    ScopedDeviceOwnership ownership;
    // Tests the stored handle instead of calling GetMasterGraphicsContext, which would make a
    // master just to destroy it.
    if (!gMasterGraphicsContext.IsValid())
        return;
    TellContextDestroyed(gMasterGraphicsContext);
    GraphicsContextGL* record = GetGraphicsContextRecord(gMasterGraphicsContext);
    if (glcontext::GetCurrentContext())
        glFlush();
    if (glcontext::GetCurrentContext())
        DestroyPresentFence(*record);
    // No context may stay current on this thread while the master goes. The flush and the fence
    // deletion above had to run before this line.
    glcontext::SetCurrentContext(nullptr);
    const glcontext::Error error = glcontext::DestroyContext(record->m_CGLContext);
    if (error != glcontext::kNoError)
        printf_console("CGLDestroyContext failed: %s!\n", glcontext::GetErrorString(error));
    // Compared while both handles still hold the old value. Once the master is reset the test
    // would fail and main would be left pointing at the deleted record.
    if (gMainGraphicsContext == gMasterGraphicsContext)
        gMainGraphicsContext.Reset();
    VEZOD_DELETE(record, kMemGfxDevice);
    gMasterGraphicsContext.Reset();
    gMasterGraphicsContextLevel = kGfxLevelNone;
}
