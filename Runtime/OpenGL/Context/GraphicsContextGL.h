// Every OpenGL context of the player: the hidden master context, made first,
// and the contexts that share its objects (the main window's, those of other
// displays), so textures, buffers and programs made by a device can be drawn
// into any window. Also pixel-format attribute lists, activation under the
// graphics device's thread ownership, swap intervals, present with a fence
// that keeps the CPU at most one frame ahead, and destruction.
//
// Contexts come from our context layer (External/GLContext): windows through
// SDL2 in the windowed player, EGL pbuffers off screen. SetGraphicsBatchMode
// chooses between them and must run before the first context is made.
//
// Every operation that touches GL or context state runs under the real
// device's thread ownership: when the calling thread does not own the device,
// the main-thread device's AcquireThreadOwnership and ReleaseThreadOwnership
// bracket the work (with the threaded device, the render thread lets go of the
// context meanwhile). The registry handles are written only under that
// ownership, or during start-up and quit.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"

namespace glcontext
{
    struct Context;
}

// The record of one context, owned by whoever made it (the registry for the
// master and main contexts, the window shell for those of other displays).
struct GraphicsContextGL
{
    // Null means there is no context.
    glcontext::Context* m_CGLContext = nullptr;
    // Present throttling: the APPLE fence name where that extension exists,
    // else a fence sync object of this context.
    uint32_t m_PresentFence = 0;
    bool m_HasPresentFence = false;
    void* m_PresentSync = nullptr;
};

struct GraphicsContext_Tag;
typedef ObjectHandle<GraphicsContext_Tag, void*> GraphicsContextHandle;

inline GraphicsContextGL* GetGraphicsContextRecord(GraphicsContextHandle handle)
{
    return static_cast<GraphicsContextGL*>(handle.object);
}

// Flags of ActivateGraphicsContextGL; other bits are ignored.
enum GLContextActivationFlags : uint32_t
{
    kGLContextNoInvalidate = 1,  // keep the device's cached state
    kGLContextNoUnbind = 2,      // keep the device's bindings
    kGLContextNoFlush = 4        // do not flush the previous context
};

// Read from outside: the forced GL level (g_ForcedGLLevel of the device
// choice, GfxDeviceCreation.h: 0 when none is forced, 5 after "force-opengl")
// and "force-gl-ref" (the shell sets it from the command line).
extern bool g_ForceGLRefDevice;

// Size of the drawable the master context carries. The master is never
// presented; the drawable only lets it be current on its own.
constexpr int kMasterContextDrawableSize = 64;

// ---- Level and handles ----
// The forced level unless it is none or the legacy level, else the legacy level.
GfxDeviceLevelGL GetRequestedDeviceLevel();
// The master, made on first call at the requested level; null when it cannot be made.
GraphicsContextHandle GetMasterGraphicsContext();
bool IsMasterGraphicsContextValid();
// Makes the master at the level when there is none, or anew when the one
// there has another profile (an earlier device of the other kind made it) and
// neither a device nor a window's context uses it. False without a master.
bool EnsureMasterGraphicsContextProfile(GfxDeviceLevelGL level);
GraphicsContextHandle GetMainGraphicsContext();
void SetMainGraphicsContext(GraphicsContextHandle handle);
void AssignMasterGraphicsContextGL(GraphicsContextGL* record);
// A record naming the calling thread's current context (fence fields empty).
GraphicsContextGL GetCurrentGraphicsContext();

namespace gl
{
    glcontext::Context* GetCurrentContext();
}

// ---- Creation ----
// Room for at least kMaxPixelAttributes entries; the list ends with 0.
constexpr int kMaxPixelAttributes = 24;
void GeneratePixelAttributes(int colorBits, int depthBits, int stencilBits, int32_t* attributes, GfxDeviceLevelGL level, bool doubleBuffer,
                             bool fullscreen, int samples, bool pbuffer);
// Makes the master at the level and assigns it (it stays null on failure).
void MakeMasterGLContext(GfxDeviceLevelGL level);
// A context sharing the master's objects, with a drawable of width x height.
// Samples is in/out: negative asks for the quality level's antialiasing; the
// count the drawable really has is written back (0 for none). An empty record
// on failure.
GraphicsContextGL MakeNewContextGL(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer, bool lowColor,
                                   DepthBufferFormat depthFormat, int* samples);
// The same in a new heap record; null when no context was made.
GraphicsContextHandle MakeNewContext(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer,
                                     DepthBufferFormat depthFormat, int* samples);
// Swap interval min(count, the capabilities' maximum sync count); nothing for a null handle.
void SetSyncToVBL(GraphicsContextHandle handle, int count);
// The display full-screen formats are asked for (an SDL display index; 0 the main display).
void SetDisplayID(uint32_t displayID);
uint32_t GetDisplayID();
// Batch mode makes off-screen contexts (EGL pbuffers, no window system);
// otherwise contexts get windows. Before the first context only.
void SetGraphicsBatchMode(bool batchMode);

// ---- Activation ----
// Makes the record's context current; unless the real device is a GL core / ES
// device, the device is then invalidated and unbound as the flags allow. A
// failure to make it current is printed; the answer is true.
bool ActivateGraphicsContextGL(const GraphicsContextGL& record, uint32_t flags);
// Activation under device ownership on the main thread; unless noNotify, the
// main-thread device is told of the switch (SetActiveContext).
bool ActivateGraphicsContext(GraphicsContextHandle handle, bool noNotify, uint32_t flags);
// Activates the record with flags 3 and swap interval 0, then makes the
// previously current context current again.
void SetupDefaultContextState(const GraphicsContextGL& record);

// ---- Present and destruction ----
void PresentContextGL(GraphicsContextHandle handle);
// Destroys a context other than the master and nulls the handle.
void DestroyContextGL(GraphicsContextHandle& handle);
// Destroys the main context unless it is the master, which becomes the main one.
void DestroyMainContextGL();
void CleanupMasterContext();
// Told of each context just before it is destroyed (its handle, as the device
// knows it from SetActiveContext), under device ownership: state a device keeps
// per context goes with it. One listener; null removes it.
typedef void (*GraphicsContextDestroyedListener)(void* handle);
void SetGraphicsContextDestroyedListener(GraphicsContextDestroyedListener listener);
GraphicsContextDestroyedListener GetGraphicsContextDestroyedListener();
