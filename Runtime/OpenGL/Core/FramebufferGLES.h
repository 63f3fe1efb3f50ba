// The render-target manager of the GL core device, one per GL context: it
// turns render-target setups into framebuffer objects (made once per
// distinct set of surfaces, mip level and cube face, then reused), binds the
// requested setup lazily before the next draw, clear or copy (Prepare),
// carries out the surfaces' load and store actions, keeps viewport and
// scissor in step, and copies out of the current target: grabs into render
// textures, multisample resolves, depth copies and CPU read-back.
//
// Render thread only. The back-buffer surfaces are shared by all contexts.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/OpenGL/Core/BlitFramebufferGLES.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

class ApiGLES;
class ImageReference;
struct RenderSurfaceGLES;

namespace gles
{
    // Colour count, then the colour surfaces below it, the depth surface, the
    // mip level and the cube face: two setups that differ only in depth slice
    // or actions share one framebuffer.
    struct RenderTargetSetupLess
    {
        bool operator()(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b) const;
    };

    // Zeroes the setup, then colour slot 0 and depth (colour count 1 with a colour), cube face -1.
    void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);

    RenderSurfaceBase* GetBackBufferColorSurface();
    RenderSurfaceBase* GetBackBufferDepthSurface();

    // Clears the bound framebuffer, first making colour, depth and stencil writable (those states stay).
    void ClearCurrentFramebuffer(ApiGLES& api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue, float depthValue, int stencilValue);
}

class GfxFramebufferGLES
{
public:
    enum Builtin
    {
        kDefaultFramebuffer = 0,
        kPendingFramebuffer = 1,
        kCurrentFramebuffer = 2
    };

    GfxFramebufferGLES(ApiGLES& api, void* context);
    ~GfxFramebufferGLES() = default;
    GfxFramebufferGLES(const GfxFramebufferGLES&) = delete;
    GfxFramebufferGLES& operator=(const GfxFramebufferGLES&) = delete;

    void SetupDefaultFramebuffer(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth, GLuint name);
    void UpdateDefaultFramebuffer(const RenderSurfaceBase& color, const RenderSurfaceBase& depth, GLuint name);
    void UpdateDefaultFramebufferViewport() {}

    GLuint Activate(Builtin builtin, bool discard);
    GLuint Activate(const GfxRenderTargetSetup& setup);
    void EnsureDefaultFBOInited();

    GLuint GetFramebufferName(const GfxRenderTargetSetup& setup);
    GLuint GetFramebufferNameFromColorAttachment(RenderSurfaceBase* color);
    GLuint GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* depth);
    GLuint GetCurrentFramebufferName() const { return m_CurrentName; }
    GLuint GetPendingFramebufferName() const { return m_PendingName; }
    int GetSamplesCount() const { return m_SamplesCount; }
    void SetSamplesCount(int samples) { m_SamplesCount = samples; }
    void RegisterExternalFBO(const GfxRenderTargetSetup& setup, GLuint name);
    size_t GetFramebufferCount() const { return m_FramebufferMap.size(); }

    const GfxRenderTargetSetup& GetPendingSetup() const { return m_PendingSetup; }
    const GfxRenderTargetSetup& GetCurrentSetup() const { return m_CurrentSetup; }
    GfxRenderTargetSetup& GetDefaultSetup() { return m_DefaultSetup; }
    GfxRenderTargetSetup& GetSetup(Builtin builtin);

    void SetupDrawBuffers(Builtin builtin);
    void Prepare();
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void ApplyViewport();
    void ApplyScissor();
    void InvalidateActiveFramebufferState();
    void InvalidateAttachments();
    void InvalidateAttachments(const bool* colorFlags, bool depth);
    void DiscardContents(RenderSurfaceHandle surface);
    // Forgets every framebuffer that uses the surface, falls back to the
    // default framebuffer when the surface is requested, deletes its texture
    // and renderbuffer, and frees the record when asked to.
    void ReleaseFramebuffer(RenderSurfaceBase* surface, bool freeSurface);
    // The context lost its objects: the names are dropped without deleting them.
    void Invalidate();
    gles::BlitFramebufferDrawQuad& BlitQuad();
    // Deletes the framebuffers and the blit quad (the context is current and still has them).
    void DeleteObjects();

    void GrabIntoRenderTexture(RenderSurfaceGLES* destination, int x, int y, int width, int height);
    void ReadbackResolveMSAA(RenderSurfaceGLES* destination, RenderSurfaceGLES* source);
    // Reads a region of the current colour target into the image at (destX,
    // destY); false (with an error) for an image format without a read rule or
    // a region that does not fit in the image.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
    void ReadbackDepthIntoRenderTexture(RenderSurfaceGLES* destination);

private:
    RenderSurfaceGLES* PrepareReadbackResolveMSAA(RenderSurfaceGLES* source, RenderSurfaceGLES* destination);
    void AttachmentNames(const bool* colorFlags, int colorCount, bool depth, GLuint framebuffer);
    void LabelFramebuffer(const GfxRenderTargetSetup& setup, GLuint framebuffer);

    typedef std::map<GfxRenderTargetSetup, GLuint, gles::RenderTargetSetupLess> FramebufferMap;
    FramebufferMap m_FramebufferMap;
    int m_SamplesCount = 0;
    GfxRenderTargetSetup m_DefaultSetup;
    GfxRenderTargetSetup m_CurrentSetup;
    GLuint m_CurrentName = 0;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    GfxRenderTargetSetup m_PendingSetup;
    GLuint m_PendingName = 0;
    RectInt m_PendingViewport;
    RectInt m_PendingScissor;
    bool m_Prepared = false;
    void* m_Context;
    ApiGLES& m_Api;
    gles::BlitFramebufferDrawQuad m_BlitQuad;
    GLuint m_DefaultFBOName = 0;
    bool m_DefaultFBOInited = false;
};
