// Render surfaces of the legacy GL device: one record per colour or depth
// surface, holding the texture ID and, where no texture carries the pixels, a
// renderbuffer; the binding of a set of them to the render-target framebuffer;
// resolves, grabs and screen reads. Everything goes through the EXT
// framebuffer entry points. The active-target statics are process-wide (one
// legacy device exists at a time); the device resets them when it is made and
// destroyed. GL-internal header.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

class GfxDeviceGL;

// What a framebuffer has attached: the GL names, the level and face, and the
// surface generation they were attached under (a destroyed surface frees GL
// names that a new one may get again, so a record from before any destruction
// is never trusted).
struct FramebufferAttachmentsGL
{
    uint32_t colorTexture = 0;
    uint32_t colorRenderBuffer = 0;
    uint32_t depthTexture = 0;
    uint32_t depthRenderBuffer = 0;
    int mipLevel = -1;
    int face = -1;
    uint32_t generation = 0;

    bool operator==(const FramebufferAttachmentsGL& other) const
    {
        return colorTexture == other.colorTexture && colorRenderBuffer == other.colorRenderBuffer && depthTexture == other.depthTexture &&
               depthRenderBuffer == other.depthRenderBuffer && mipLevel == other.mipLevel && face == other.face && generation == other.generation;
    }
};

struct RenderColorSurfaceGL : RenderSurfaceBase
{
    uint32_t renderBuffer = 0;
    RenderTextureFormat format = static_cast<RenderTextureFormat>(0);
    TextureDimension dimension = kTexDim2D;
    // A framebuffer of the surface's own for when it is the only colour
    // target: switching between ready framebuffers costs a bind, while
    // attaching anew on every switch makes the driver check completeness and
    // rebuild its wrappers each time.
    uint32_t framebuffer = 0;
    FramebufferAttachmentsGL attached;
    // The texture's GL name as of a surface generation: a target switch
    // compares names, and looking them up costs more than the bind.
    uint32_t textureName = 0;
    uint32_t textureNameGeneration = 0;
};

struct RenderDepthSurfaceGL : RenderSurfaceBase
{
    uint32_t renderBuffer = 0;
    DepthBufferFormat depthFormat = kDepthFormatNone;
    uint32_t textureName = 0;
    uint32_t textureNameGeneration = 0;
};

// SetRenderTargetGL flag: bind even when nothing changed.
constexpr uint32_t kRenderTargetForceBindGL = 0x10;

// Binds the surfaces (a null colour handle or a count below 1 means the back
// buffer's colour surface, a null depth handle its depth surface); false when
// they were already bound and nothing was sent.
bool SetRenderTargetGL(GfxDeviceGL& device, int colorCount, const RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                       CubemapFace face, uint32_t framebuffer, uint32_t flags);
RenderSurfaceHandle GetActiveRenderColorSurfaceGL(int index);
RenderSurfaceHandle GetActiveRenderDepthSurfaceGL();
int GetActiveRenderTargetCountGL();
// The framebuffer the last off-screen target was bound through (the shared
// render-target framebuffer or a surface's own); 0 before any.
uint32_t GetLastOffscreenFramebufferGL();
// Stales every surface's record of what its own framebuffer has attached and
// of its texture's GL name (a texture was deleted, so its GL name may come
// back for another one, or an ID was given another GL texture).
void ForgetFramebufferAttachmentsGL();
// True unless the active target is an off-screen surface of a depth format.
bool IsActiveRenderTargetWithColorGL();
// Forgets the active targets (device creation and destruction).
void ResetActiveRenderTargetsGL();
// A single colour target is bound without its depth surface until something
// needs depth or stencil: true while that attachment is still to be made.
bool IsActiveDepthDeferredGL();
// Attaches the active target's deferred depth surface (nothing when none is
// deferred); the target's framebuffer is bound afterwards.
void AttachDeferredDepthGL();

RenderSurfaceHandle CreateRenderColorSurfaceGL(GfxDeviceGL& device, TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                               uint32_t flags, RenderTextureFormat format, uint32_t createFlags);
RenderSurfaceHandle CreateRenderDepthSurfaceGL(GfxDeviceGL& device, TextureID texture, int width, int height, int samples, uint32_t flags,
                                               DepthBufferFormat depthFormat, uint32_t createFlags);
void DestroyRenderSurfaceGL(GfxDeviceGL& device, RenderSurfaceHandle& handle);
// Reads through the source's own framebuffer (made on first use), so what
// another target left attached never makes the read side incomplete.
void ResolveColorSurfaceGL(GfxDeviceGL& device, RenderSurfaceHandle source, RenderSurfaceHandle destination, uint32_t drawFramebuffer);
void ResolveDepthIntoTextureGL(GfxDeviceGL& device, RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, uint32_t renderTargetFramebuffer,
                               uint32_t copyFramebuffer);
void GrabIntoRenderTextureGL(GfxDeviceGL& device, RenderSurfaceHandle destination, int x, int y, int width, int height, uint32_t copyFramebuffer);
RenderSurfaceBase* CreateBackBufferColorSurfaceGL();
RenderSurfaceBase* CreateBackBufferDepthSurfaceGL();
// Reads pixels from the bound framebuffer; when that is an off-screen screen
// framebuffer (gDefaultFBOGL), through a temporary texture. False when nothing
// could be read.
bool GLReadPixelsWrapper(int x, int y, int width, int height, uint32_t format, uint32_t type, void* destination);

// Internal format, format and type of a colour render-texture format; false
// for a format without a row (depth formats, 7, 9, 10 and 17 on).
struct RenderFormatGL
{
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
};
bool GetRenderColorFormatGL(RenderTextureFormat format, bool sRGB, RenderFormatGL& out);
