/*
 * Creates, binds, resolves, reads and destroys the render surfaces of the legacy GL device, and
 * remembers which ones are active. A single offscreen colour target owns a framebuffer object
 * together with a record of what is attached to it, so binding it again can skip the attachments;
 * several targets at once share a framebuffer given by the caller. The active targets, the last
 * offscreen framebuffer and a generation counter are file-level state without locking, so calls
 * belong on the thread that owns the GL context. Depth may be left unattached at binding, and code
 * that needs it must call AttachDeferredDepthGL first. Handles point at heap records that
 * DestroyRenderSurfaceGL frees after moving the device off them.
 */
#include "Runtime/OpenGL/Legacy/RenderSurfaceGL.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"

namespace
{
    // The targets of the last successful SetRenderTargetGL, with null handles already replaced by
    // the back buffer. Slots from the active count upwards hold invalid handles. These are plain
    // pointers to the records, so a record must leave this array before it is deleted.
    RenderSurfaceHandle s_ActiveColorTargets[GfxRenderTargetSetup::kMaxColorSurfaces];
    int s_ActiveColorTargetCount = 0;
    RenderSurfaceHandle s_ActiveDepthTarget;
    int s_ActiveMip = 0;
    CubemapFace s_ActiveFace = kCubeFaceUnknown;
    // How many colour slots of the shared framebuffer the last multi-target bind filled, so that
    // the next one knows what to detach.
    int s_AttachedColorTargetCount = 0;
    // Stays set while the back buffer is bound, and becomes 0 when its surface is deleted or the
    // targets are reset.
    uint32_t s_LastOffscreenFramebuffer = 0;
    // Bumped whenever a surface is destroyed or the targets are reset, which
    // stales every surface's record of its own framebuffer's attachments.
    uint32_t s_SurfaceGeneration = 1;
    // The active single colour target's framebuffer is bound without its
    // depth surface, which is attached before anything tests, writes, clears
    // or reads depth or stencil. A copy into a target (an image filter, a
    // blit) never touches depth, and a software rasterizer takes its fast
    // copy path only while no depth buffer is attached.
    bool s_DepthDeferred = false;

    // The cast is unchecked: callers must know that the record is a colour surface, which
    // SetRenderTargetGL ensures by testing isColor on each slot.
    RenderColorSurfaceGL* AsColor(RenderSurfaceHandle handle)
    {
        return static_cast<RenderColorSurfaceGL*>(handle.object);
    }

    RenderDepthSurfaceGL* AsDepth(RenderSurfaceHandle handle)
    {
        return static_cast<RenderDepthSurfaceGL*>(handle.object);
    }

    uint32_t GLTextureName(TextureID texture)
    {
        return TextureIdMapGL_Query(texture).name;
    }

    // The surface's texture name, looked up again after any deletion or
    // re-registration of a texture (each bumps the generation). A missing
    // name is not kept: the texture may be made later under the same ID.
    template<class Surface>
    uint32_t CachedTextureName(Surface& surface)
    {
        if (!surface.textureID.IsValid())
            return 0;
        // The first use of a surface, a changed generation and an earlier failed lookup all lead
        // to a new query; otherwise the stored name is returned without touching the ID map.
        if (surface.textureNameGeneration != s_SurfaceGeneration || surface.textureName == 0)
        {
            surface.textureName = GLTextureName(surface.textureID);
            surface.textureNameGeneration = s_SurfaceGeneration;
        }
        return surface.textureName;
    }

    // Binds the texture on unit 0 through the device, so its shadow stays right.
    void BindTextureUnit0(GfxDeviceGL& device, TextureID texture)
    {
        GfxTextureParam param;
        param.textureIndex = 0;
        param.samplerIndex = 0;
        param.textureID = texture;
        device.SetTextures(kShaderFragment, 1, &param);
    }

    // The six face enumerants follow each other in GL, so a face is an offset from the first.
    // Values outside 0 to 5 are clamped, so an unknown face still yields a valid target.
    GLenum CubeFaceTarget(int face)
    {
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::min(std::max(face, 0), 5));
    }

    // Errors left by earlier calls would make AllocateRenderbufferStorage believe that its first
    // attempt had been refused. The bound of 16 ends the loop even if the driver keeps answering
    // with an error.
    void DrainGLErrors()
    {
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
        {
        }
    }

    // Storage for the bound renderbuffer: multisampled from min(samples, the
    // maximum) down to 2 while the driver refuses, plain storage at 1, none below.
    void AllocateRenderbufferStorage(GLenum internalFormat, int width, int height, int samples)
    {
        // With 8 samples asked for and a maximum of 4, the attempts are 4, 3 and 2, then plain
        // storage. Each refusal's error is taken by the glGetError after it, so the next test sees
        // only its own attempt.
        int count = std::min(samples, gGraphicsCaps.glMaxSamples);
        DrainGLErrors();
        for (; count >= 2; --count)
        {
            glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, count, internalFormat, width, height);
            if (glGetError() == GL_NO_ERROR)
                return;
        }
        if (count == 1)
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
    }

    // Texture name 0 detaches whatever image the slot holds, a renderbuffer included. It works on
    // the framebuffer bound at the moment, so the caller binds first.
    void DetachColorAttachments(int count)
    {
        for (int i = 0; i < count; ++i)
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D, 0, 0);
    }

    void DetachDepth()
    {
        // A renderbuffer name of 0 detaches a texture image too.
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    }

    // Attaches depth, and stencil where the format carries it, to the bound framebuffer. The first
    // colour surface matters only for the packed depth-stencil workaround, which depends on
    // whether that colour is a texture.
    void AttachDepth(const RenderColorSurfaceGL& firstColor, const RenderDepthSurfaceGL& depth)
    {
        const bool packed = gGraphicsCaps.hasPackedDepthStencil && depth.depthFormat == kDepthFormat24;
        const bool renderbufferPath =
            !depth.textureID.IsValid() || (gGraphicsCaps.glBuggyPackedDepthStencil && firstColor.textureID.IsValid() && depth.depthFormat == kDepthFormat24);
        if (renderbufferPath)
        {
            // The stencil slot is emptied first: without this, a depth surface that has no stencil
            // would leave the stencil of the previous surface attached beside it.
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth.renderBuffer);
            if (packed)
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth.renderBuffer);
            return;
        }
        // A texture whose ID has no GL name yields 0 here, which leaves the depth slot empty.
        const uint32_t name = GLTextureName(depth.textureID);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
        if (packed && !gGraphicsCaps.glBuggyPackedDepthStencil)
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
    }

    // The description every created surface starts from.
    void FillSurfaceBase(RenderSurfaceBase& surface, TextureID texture, int width, int height, int samples, uint32_t flags, bool isColor)
    {
        surface.textureID = texture;
        surface.width = width;
        surface.height = height;
        surface.depth = 0;
        surface.samples = samples;
        surface.flags = flags;
        surface.isColor = isColor;
        surface.isBackBuffer = false;
    }

    // Frees a record and, for a colour surface, its framebuffer object. The textures and
    // renderbuffers are the caller's to delete before this.
    void DeleteSurfaceRecord(RenderSurfaceBase* surface)
    {
        if (surface->isColor && static_cast<RenderColorSurfaceGL*>(surface)->framebuffer != 0)
        {
            uint32_t& framebuffer = static_cast<RenderColorSurfaceGL*>(surface)->framebuffer;
            // The remembered name is cleared before the object goes, or ResolveColorSurfaceGL
            // could later bind a deleted framebuffer as the active one.
            if (s_LastOffscreenFramebuffer == framebuffer)
                s_LastOffscreenFramebuffer = 0;
            glDeleteFramebuffersEXT(1, &framebuffer);
        }
        // The record is deleted through its concrete type, so isColor must match the type it was
        // created with.
        if (surface->isColor)
            delete static_cast<RenderColorSurfaceGL*>(surface);
        else
            delete static_cast<RenderDepthSurfaceGL*>(surface);
    }
}

// Translates a render-texture format number into GL's internal format, pixel format and type.
// Numbers without a case, such as 1, 3, 7 and 9, answer false and leave the output untouched. The
// sRGB request changes case 0 only.
bool GetRenderColorFormatGL(RenderTextureFormat format, bool sRGB, RenderFormatGL& out)
{
    switch (static_cast<int>(format))
    {
    // Surfaces are created with a null pixel pointer, yet GL still checks that pixel format and
    // type go together, so each row has to be a valid pair.
    case 0: out = {sRGB ? static_cast<uint32_t>(GL_SRGB8_ALPHA8) : GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case 2: out = {GL_RGBA16F_ARB, GL_BGRA, GL_HALF_FLOAT_ARB}; return true;
    case 4: out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case 5: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4}; return true;
    case 6: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1}; return true;
    case 8: out = {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_10_10_10_2}; return true;
    case 11: out = {GL_RGBA32F_ARB, GL_BGRA, GL_FLOAT}; return true;
    case 12: out = {GL_RG32F, GL_RG, GL_FLOAT}; return true;
    case 13: out = {GL_RG16F, GL_RG, GL_HALF_FLOAT_ARB}; return true;
    case 14: out = {GL_R32F, GL_RED, GL_FLOAT}; return true;
    case 15: out = {GL_R16F, GL_RED, GL_HALF_FLOAT_ARB}; return true;
    case 16: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE}; return true;
    default: return false;
    }
}

// ---- Active targets ----

RenderSurfaceHandle GetActiveRenderColorSurfaceGL(int index)
{
    if (index < 0 || index >= GfxRenderTargetSetup::kMaxColorSurfaces)
        return RenderSurfaceHandle();
    return s_ActiveColorTargets[index];
}

RenderSurfaceHandle GetActiveRenderDepthSurfaceGL()
{
    return s_ActiveDepthTarget;
}

int GetActiveRenderTargetCountGL()
{
    return s_ActiveColorTargetCount;
}

// The value outlives a switch to the back buffer, so it tells what is bound only together with the
// active colour target, as ResolveColorSurfaceGL combines them.
uint32_t GetLastOffscreenFramebufferGL()
{
    return s_LastOffscreenFramebuffer;
}

// After this, no surface's attachment record matches, and the next bind attaches everything again.
// Repeating the targets that are already active still returns early unless
// kRenderTargetForceBindGL is given.
void ForgetFramebufferAttachmentsGL()
{
    ++s_SurfaceGeneration;
}

bool IsActiveRenderTargetWithColorGL()
{
    // No target at all and the back buffer both count as having colour; only an offscreen surface
    // with a depth format does not.
    const RenderSurfaceHandle active = s_ActiveColorTargets[0];
    if (!active.IsValid() || active.object->isBackBuffer)
        return true;
    return !IsDepthRTFormat(AsColor(active)->format);
}

// Forgets the targets without unbinding or deleting anything in GL. With a count of 0, which no
// request can match, the next SetRenderTargetGL binds in full.
void ResetActiveRenderTargetsGL()
{
    for (RenderSurfaceHandle& handle : s_ActiveColorTargets)
        handle.Reset();
    s_ActiveColorTargetCount = 0;
    s_ActiveDepthTarget.Reset();
    s_ActiveMip = 0;
    s_ActiveFace = kCubeFaceUnknown;
    s_AttachedColorTargetCount = 0;
    s_LastOffscreenFramebuffer = 0;
    s_DepthDeferred = false;
    ++s_SurfaceGeneration;
}

bool IsActiveDepthDeferredGL()
{
    return s_DepthDeferred;
}

// Completes a bind that SetRenderTargetGL left without depth, and does nothing if none is pending.
// It leaves the active target's framebuffer bound for reading and drawing.
void AttachDeferredDepthGL()
{
    if (!s_DepthDeferred)
        return;
    s_DepthDeferred = false;
    // The flag is set only for one offscreen colour target with a real depth surface, so both
    // handles are valid here without a test.
    RenderColorSurfaceGL& single = *AsColor(s_ActiveColorTargets[0]);
    RenderDepthSurfaceGL& depth = *AsDepth(s_ActiveDepthTarget);
    // A resolve or grab may have left another framebuffer bound.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, single.framebuffer);
    AttachDepth(single, depth);
    // The record must name the depth now attached. A later deferred bind wants zeros in these
    // fields, sees the difference and detaches the depth again.
    single.attached.depthTexture = CachedTextureName(depth);
    single.attached.depthRenderBuffer = depth.renderBuffer;
}

// Answers true when targets were changed or bound by force, and false when they were active
// already or the back buffer has no records. Three paths follow: the back buffer's framebuffer, a
// quick bind of a surface's own framebuffer, and a full attachment. The framebuffer argument is
// used only for several targets.
bool SetRenderTargetGL(GfxDeviceGL& device, int colorCount, const RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                       CubemapFace face, uint32_t framebuffer, uint32_t flags)
{
    // Null handles stand for the back buffer, as the threaded device's worker
    // replaces them; the back buffer's records always exist.
    const int count = std::min(std::max(colorCount, 1), static_cast<int>(GfxRenderTargetSetup::kMaxColorSurfaces));
    // The count is at least 1 even for a request of 0, so slot 0 is filled and can be read without
    // a test below.
    RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorSurfaces];
    for (int i = 0; i < count; ++i)
    {
        colors[i] = colorHandles && i < colorCount ? colorHandles[i] : RenderSurfaceHandle();
        // A depth record in a colour slot would be read past its end.
        if (!colors[i].IsValid() || !colors[i].object->isColor)
            colors[i] = RenderSurfaceHandle(device.GetBackBufferColorSurface());
    }
    // A colour record passed as depth is replaced by the back buffer's depth as well, since
    // AttachDepth reads the fields of a depth record.
    RenderSurfaceHandle depth = depthHandle.IsValid() && !depthHandle.object->isColor ? depthHandle : RenderSurfaceHandle(device.GetBackBufferDepthSurface());
    if (!colors[0].IsValid() || !depth.IsValid())
        return false;

    // Leaving here also skips the frame statistics and the mip generation, so neither repeats when
    // a caller sets the same targets twice. The mip level and the face take part in the
    // comparison, as each selects another image.
    if (!(flags & kRenderTargetForceBindGL) && count == s_ActiveColorTargetCount && depth == s_ActiveDepthTarget && mipLevel == s_ActiveMip &&
        face == s_ActiveFace && std::equal(colors, colors + count, s_ActiveColorTargets))
        return false;
    device.GetFrameStats().AddRenderTargetChange();
    // Kept because the array is overwritten at the end, while the target being left may still need
    // its mip levels built.
    const RenderSurfaceHandle previousFirst = s_ActiveColorTargets[0];

    // Null for several targets and for the back buffer, neither of which uses a framebuffer owned
    // by a surface.
    RenderColorSurfaceGL* single = count == 1 && !colors[0].object->isBackBuffer ? AsColor(colors[0]) : nullptr;
    FramebufferAttachmentsGL wanted;
    if (single != nullptr)
    {
        // The framebuffer object is made at the first bind, so a surface that is never a single
        // target or a resolve source has none.
        if (single->framebuffer == 0)
            glGenFramebuffersEXT(1, &single->framebuffer);
        RenderDepthSurfaceGL& depthSurface = *AsDepth(depth);
        wanted.colorTexture = CachedTextureName(*single);
        wanted.colorRenderBuffer = single->renderBuffer;
        wanted.depthTexture = CachedTextureName(depthSurface);
        wanted.depthRenderBuffer = depthSurface.renderBuffer;
        wanted.mipLevel = mipLevel;
        // The face counts only for cube maps; -1 for the others keeps a changed face argument from
        // forcing a flat texture to be attached again.
        wanted.face = single->dimension == kTexDimCUBE ? static_cast<int>(face) : -1;
        wanted.generation = s_SurfaceGeneration;
    }
    // Only a real colour target goes without its depth: a depth texture's
    // framebuffer would have nothing attached at all.
    const bool deferDepth = single != nullptr && !IsDepthRTFormat(single->format) && (wanted.colorTexture != 0 || wanted.colorRenderBuffer != 0) &&
                            (wanted.depthTexture != 0 || wanted.depthRenderBuffer != 0);
    // The wanted state describes the framebuffer without its depth. A surface bound this way twice
    // in a row then matches its record and takes the quick path.
    if (deferDepth)
    {
        wanted.depthTexture = 0;
        wanted.depthRenderBuffer = 0;
    }

    // Slot 0 alone decides: when it is the back buffer, further colour slots attach nothing.
    if (colors[0].object->isBackBuffer)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gDefaultFBOGL);
    else if (single != nullptr && single->attached == wanted && !(flags & kRenderTargetForceBindGL))
    {
        // Attachments, draw buffer and read buffer are all state of the framebuffer object, so
        // binding it brings them back and nothing else has to be set.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, single->framebuffer);
        s_LastOffscreenFramebuffer = single->framebuffer;
    }
    else
    {
        if (single != nullptr)
        {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, single->framebuffer);
            // Recorded before the attachments are made; the code below must attach exactly what
            // the record says.
            single->attached = wanted;
            s_LastOffscreenFramebuffer = single->framebuffer;
        }
        else
        {
            // After four targets, a bind of two would leave images in slots 2 and 3 of the shared
            // framebuffer, so the slots of the previous bind are cleared first.
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
            DetachColorAttachments(s_AttachedColorTargetCount);
            s_AttachedColorTargetCount = count;
            s_LastOffscreenFramebuffer = framebuffer;
        }
        GLenum drawBuffers[GfxRenderTargetSetup::kMaxColorSurfaces];
        for (int i = 0; i < count; ++i)
        {
            const RenderColorSurfaceGL& surface = *AsColor(colors[i]);
            const GLenum attachment = GL_COLOR_ATTACHMENT0_EXT + i;
            // A texture takes precedence over a renderbuffer. With neither, the slot is detached
            // and its draw buffer is GL_NONE, so output to it is dropped.
            if (surface.textureID.IsValid() && !surface.isBackBuffer)
            {
                const GLenum target = surface.dimension == kTexDimCUBE ? CubeFaceTarget(face) : GL_TEXTURE_2D;
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, GLTextureName(surface.textureID), mipLevel);
                drawBuffers[i] = attachment;
            }
            else if (surface.renderBuffer != 0 && !surface.isBackBuffer)
            {
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, surface.renderBuffer);
                drawBuffers[i] = attachment;
            }
            else
            {
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, 0);
                drawBuffers[i] = GL_NONE;
            }
        }
        if (count >= 2 && gGraphicsCaps.maxMRTs > 1)
            glDrawBuffersARB(count, drawBuffers);
        else
            glDrawBuffer(drawBuffers[0]);
        const RenderColorSurfaceGL& first = *AsColor(colors[0]);
        // Without a colour image the read buffer must be GL_NONE, because naming an empty
        // attachment makes the framebuffer incomplete under the EXT rules.
        glReadBuffer(!first.textureID.IsValid() && first.renderBuffer == 0 ? GL_NONE : GL_COLOR_ATTACHMENT0_EXT);
        if (deferDepth)
            DetachDepth();
        else
            AttachDepth(first, *AsDepth(depth));
    }
    // Written on all three paths, so binding the back buffer or several targets also clears a
    // deferral left by the previous target.
    s_DepthDeferred = deferDepth;

    // Drawing into the previous target is over, so its lower mip levels are rebuilt from level 0.
    // Both the mip flag and the automatic flag are required, and a renderbuffer has no levels to
    // build.
    if (previousFirst.IsValid() && !previousFirst.object->isBackBuffer && (previousFirst.object->flags & kSurfaceMipMaps) &&
        (previousFirst.object->flags & kSurfaceAutoMipMaps) && previousFirst.object->textureID.IsValid())
    {
        const RenderColorSurfaceGL& previous = *AsColor(previousFirst);
        // glGenerateMipmapEXT works on the texture bound to the active unit, hence the bind just
        // before it.
        BindTextureUnit0(device, previous.textureID);
        glGenerateMipmapEXT(GetGLTextureDimensionTable()[previous.dimension == kTexDimCUBE ? kTexDimCUBE : kTexDim2D]);
    }

    // Slots past the count are reset, so a surface that is no longer a target leaves no pointer
    // behind here.
    for (int i = 0; i < GfxRenderTargetSetup::kMaxColorSurfaces; ++i)
        s_ActiveColorTargets[i] = i < count ? colors[i] : RenderSurfaceHandle();
    s_ActiveColorTargetCount = count;
    s_ActiveDepthTarget = depth;
    s_ActiveMip = mipLevel;
    s_ActiveFace = face;
    return true;
}

// ---- Creation ----

RenderSurfaceHandle CreateRenderColorSurfaceGL(GfxDeviceGL& device, TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                               uint32_t flags, RenderTextureFormat format, uint32_t)
{
    // Answers an invalid handle for a format the capability table does not list, for empty sizes
    // and without framebuffer objects. The table is consulted with the requested number, before a
    // default format is replaced.
    const int formatIndex = static_cast<int>(format);
    if (!gGraphicsCaps.hasRenderToTexture || formatIndex < 0 || formatIndex >= GraphicsCaps::kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[formatIndex])
        return RenderSurfaceHandle();
    if (width <= 0 || height <= 0)
        return RenderSurfaceHandle();
    // The render-texture code normally replaces the default formats before it
    // gets here; a default format that arrives anyway gets the device's.
    if (formatIndex == 7)
        format = device.GetDefaultRTFormat();
    else if (formatIndex == 9)
        format = device.GetDefaultHDRRTFormat();
    RenderFormatGL glFormat = {};
    const bool depthFormat = IsDepthRTFormat(format);
    if (!depthFormat && !GetRenderColorFormatGL(format, (flags & kSurfaceSRGB) != 0, glFormat))
        return RenderSurfaceHandle();

    // From here on the record belongs to the returned handle, and DestroyRenderSurfaceGL is what
    // frees it.
    RenderColorSurfaceGL* surface = new RenderColorSurfaceGL();
    FillSurfaceBase(*surface, texture, width, height, samples, flags, true);
    surface->format = format;
    // Any dimension other than a cube is treated as a flat texture, so later code has just two
    // cases to tell apart.
    surface->dimension = dimension == kTexDimCUBE ? kTexDimCUBE : kTexDim2D;
    uint32_t name = 0;
    if (texture.IsValid())
        name = TextureIdMapGL_QueryOrCreate(texture, surface->dimension).name;
    const RenderSurfaceHandle handle(surface);

    if (flags & kSurfaceVREye)
    {
        // If the VR device takes the surface, no storage is made here. If there is none or it
        // declines, creation goes on as for an ordinary surface.
        IGfxDeviceVR* vr = GetGfxDeviceVR();
        if (vr != nullptr && vr->CreateEyeTexture(name, surface))
            return handle;
    }
    if (depthFormat)
    {
        // Some drivers refuse a framebuffer without colour: such surfaces get
        // a colour renderbuffer of their own (never multisampled).
        if (!gGraphicsCaps.glUseRenderbufferDepth)
            return handle;
        glGenRenderbuffersEXT(1, &surface->renderBuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, surface->renderBuffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        return handle;
    }
    BindTextureUnit0(device, texture);
    if (surface->dimension == kTexDimCUBE && texture.IsValid())
    {
        // A cube map can be attached only once its faces have storage, so all six are allocated at
        // the same size. The null pointer leaves their contents undefined until something is
        // drawn.
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, glFormat.internalFormat, width, height, 0, glFormat.format, glFormat.type, nullptr);
        // Building the chain now allocates the smaller levels, so that they can be attached and
        // the texture is complete for mipmapped filtering.
        if (flags & kSurfaceMipMaps)
            glGenerateMipmapEXT(GL_TEXTURE_CUBE_MAP);
        return handle;
    }
    if (texture.IsValid())
    {
        glTexImage2D(GL_TEXTURE_2D, 0, glFormat.internalFormat, width, height, 0, glFormat.format, glFormat.type, nullptr);
        if (flags & kSurfaceMipMaps)
            glGenerateMipmapEXT(GL_TEXTURE_2D);
        return handle;
    }
    // Without a texture ID the surface is a renderbuffer, which shaders cannot sample;
    // ResolveColorSurfaceGL copies it into a texture. The sample count reaches GL only on this
    // path.
    glGenRenderbuffersEXT(1, &surface->renderBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, surface->renderBuffer);
    AllocateRenderbufferStorage(glFormat.internalFormat, width, height, samples);
    return handle;
}

RenderSurfaceHandle CreateRenderDepthSurfaceGL(GfxDeviceGL& device, TextureID texture, int width, int height, int samples, uint32_t flags,
                                               DepthBufferFormat depthFormat, uint32_t)
{
    if (!gGraphicsCaps.hasRenderToTexture || width <= 0 || height <= 0)
        return RenderSurfaceHandle();
    RenderDepthSurfaceGL* surface = new RenderDepthSurfaceGL();
    FillSurfaceBase(*surface, texture, width, height, samples, flags, false);
    surface->depthFormat = depthFormat;
    if (texture.IsValid())
        TextureIdMapGL_QueryOrCreate(texture, kTexDim2D);
    const RenderSurfaceHandle handle(surface);

    // Starts as 24-bit depth without stencil, which also serves a 24-bit request when the driver
    // has no packed format. The pixel format and type describe no data, as the upload pointer is
    // null.
    GLenum internalFormat = GL_DEPTH_COMPONENT24, format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_BYTE;
    bool packed = false;
    if (depthFormat == kDepthFormat16)
        internalFormat = GL_DEPTH_COMPONENT16;
    else if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasPackedDepthStencil)
    {
        internalFormat = GL_DEPTH24_STENCIL8_EXT;
        format = GL_DEPTH_STENCIL_EXT;
        type = GL_UNSIGNED_INT_24_8_EXT;
        packed = true;
    }
    if (texture.IsValid())
    {
        BindTextureUnit0(device, texture);
        // On drivers marked as buggy, the texture goes back to plain depth, in step with
        // AttachDepth, which then attaches no stencil from it. A renderbuffer keeps the packed
        // format.
        if (packed && gGraphicsCaps.glBuggyPackedDepthStencil)
        {
            internalFormat = GL_DEPTH_COMPONENT24;
            format = GL_DEPTH_COMPONENT;
            type = GL_UNSIGNED_BYTE;
        }
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
        // GL's default minification filter expects mip levels. Only level 0 gets storage, so
        // without this setting the texture would be incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling a shadow map then returns the result of a comparison instead of the stored
        // depth: the test passes where the reference value is less than or equal to the texel.
        if (flags & kSurfaceShadowMap)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        return handle;
    }
    // A surface that asks for no depth still gets a record to fill the depth slot, but no
    // renderbuffer.
    if (depthFormat == kDepthFormatNone)
        return handle;
    glGenRenderbuffersEXT(1, &surface->renderBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, surface->renderBuffer);
    AllocateRenderbufferStorage(internalFormat, width, height, samples);
    return handle;
}

// The back buffer's records own no GL objects. Their flag makes SetRenderTargetGL bind the default
// framebuffer and DestroyRenderSurfaceGL return without freeing them.
RenderSurfaceBase* CreateBackBufferColorSurfaceGL()
{
    RenderColorSurfaceGL* surface = new RenderColorSurfaceGL();
    surface->samples = 1;
    surface->isBackBuffer = true;
    surface->isColor = true;
    return surface;
}

RenderSurfaceBase* CreateBackBufferDepthSurfaceGL()
{
    RenderDepthSurfaceGL* surface = new RenderDepthSurfaceGL();
    surface->samples = 1;
    surface->isBackBuffer = true;
    return surface;
}

// ---- Destruction ----

void DestroyRenderSurfaceGL(GfxDeviceGL& device, RenderSurfaceHandle& handle)
{
    // An invalid handle is ignored, and a back buffer handle is left as it is, not reset.
    if (!handle.IsValid())
        return;
    RenderSurfaceBase* surface = handle.object;
    if (surface->isBackBuffer)
        return;
    // GL may give a deleted texture's name to a new one. Without a new generation, an old
    // attachment record could then match by number although its image is gone.
    ++s_SurfaceGeneration;
    if (surface->textureID.IsValid())
        device.DeleteTexture(surface->textureID);
    // The surface can be active as depth or in any colour slot, so each of them is compared.
    bool active = s_ActiveDepthTarget == handle;
    for (int i = 0; i < s_ActiveColorTargetCount && !active; ++i)
        active = s_ActiveColorTargets[i] == handle;
    if (active)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        const RenderSurfaceHandle backColor(device.GetBackBufferColorSurface());
        // The switch has to come before the record is deleted: the active arrays hold plain
        // pointers, and SetRenderTargetGL still reads the previous target while it changes over.
        SetRenderTargetGL(device, 1, &backColor, RenderSurfaceHandle(device.GetBackBufferDepthSurface()), 0, kCubeFaceUnknown, gDefaultFBOGL, 0);
    }
    const uint32_t renderBuffer = surface->isColor ? static_cast<RenderColorSurfaceGL*>(surface)->renderBuffer : static_cast<RenderDepthSurfaceGL*>(surface)->renderBuffer;
    if (renderBuffer != 0)
        glDeleteRenderbuffersEXT(1, &renderBuffer);
    // The VR device is told while the record still exists, as it is handed the pointer.
    if (surface->flags & kSurfaceVREye)
    {
        if (IGfxDeviceVR* vr = GetGfxDeviceVR())
            vr->ReleaseEyeTexture(surface);
    }
    DeleteSurfaceRecord(surface);
    // Only the caller's handle is cleared; copies held elsewhere still point at the freed record.
    handle.Reset();
}

// ---- Resolves, grabs, reads ----

void ResolveColorSurfaceGL(GfxDeviceGL&, RenderSurfaceHandle source, RenderSurfaceHandle destination, uint32_t drawFramebuffer)
{
    if (!source.IsValid() || !destination.IsValid() || !source.object->isColor || !destination.object->isColor)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    RenderColorSurfaceGL& from = *AsColor(source);
    const RenderColorSurfaceGL& to = *AsColor(destination);
    // The destination may not have been bound yet, so its GL name is created on demand. Only a
    // renderbuffer can be resolved, and only into a texture.
    const uint32_t texture = to.textureID.IsValid() ? TextureIdMapGL_QueryOrCreate(to.textureID, to.dimension).name : 0;
    if (from.renderBuffer == 0 || texture == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    if (from.framebuffer == 0)
        glGenFramebuffersEXT(1, &from.framebuffer);
    const uint32_t readFramebuffer = from.framebuffer;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, readFramebuffer);
    // The existing attachment is trusted only if the record names this renderbuffer, no texture,
    // and the current generation.
    if (from.attached.colorRenderBuffer != from.renderBuffer || from.attached.colorTexture != 0 || from.attached.generation != s_SurfaceGeneration)
    {
        // Only the colour is known to be right: the depth goes, and the
        // record says so.
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, from.renderBuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        from.attached = FramebufferAttachmentsGL();
        from.attached.colorRenderBuffer = from.renderBuffer;
        from.attached.mipLevel = 0;
        from.attached.generation = s_SurfaceGeneration;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, drawFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    // Read and draw are bound separately only now, because the attachment calls above go through
    // the combined target, which sets both.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, readFramebuffer);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, drawFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    // With a multisampled source GL averages the samples, but it demands rectangles of equal size,
    // so source and destination should have the same dimensions.
    glBlitFramebufferEXT(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The draw framebuffer is the caller's and is used again, so it must not keep hold of the
    // destination texture.
    glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    // Back to the active target's framebuffer, which need not be the one the
    // resolve read through.
    const RenderSurfaceHandle active = s_ActiveColorTargets[0];
    const bool offscreen = active.IsValid() && !active.object->isBackBuffer && s_LastOffscreenFramebuffer != 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, offscreen ? s_LastOffscreenFramebuffer : gDefaultFBOGL);
}

void ResolveDepthIntoTextureGL(GfxDeviceGL& device, RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, uint32_t renderTargetFramebuffer,
                               uint32_t copyFramebuffer)
{
    if (!colorHandle.IsValid() || !depthHandle.IsValid())
        return;
    // The copy reads the depth the active target draws with.
    AttachDeferredDepthGL();
    // The destination's size sets the copied area, and the blit uses the same rectangle on both
    // sides, so depth is not scaled.
    const RenderDepthSurfaceGL& destination = *AsDepth(depthHandle);
    const int width = destination.width, height = destination.height;
    // Without the blit extension the depth is copied from whichever framebuffer is bound, straight
    // into the texture. Both framebuffer arguments are unused on this path.
    if (!gGraphicsCaps.glHasFramebufferBlit)
    {
        BindTextureUnit0(device, destination.textureID);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, copyFramebuffer);
    const RenderColorSurfaceGL& color = *AsColor(colorHandle);
    // Some drivers want a colour attachment beside the depth; a multisampled
    // one beside the single-sampled destination would leave the framebuffer
    // incomplete and the blit would copy nothing.
    const bool colorAttached = !color.textureID.IsValid() && color.renderBuffer != 0 && color.isColor && color.samples <= 1;
    if (colorAttached)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, color.renderBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, GLTextureName(destination.textureID), 0);
    // The copy framebuffer serves depth only here, so its draw and read buffers are switched off;
    // an empty colour slot named by either would make it incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, renderTargetFramebuffer);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, copyFramebuffer);
    // The change goes through the device, so its own idea of the sRGB state stays right, and it is
    // undone only if it was on before.
    const bool sRGBOff = gGraphicsCaps.srgbOffDuringBlit && gGraphicsCaps.hasSRGBReadWrite && device.GetSRGBWrite();
    if (sRGBOff)
        device.SetSRGBWrite(false);
    glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (sRGBOff)
        device.SetSRGBWrite(true);
    // The images are detached after the copy, so that a surface deleted later is not still
    // attached to this shared framebuffer.
    glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
    if (colorAttached)
        glFramebufferRenderbufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, renderTargetFramebuffer);
}

void GrabIntoRenderTextureGL(GfxDeviceGL& device, RenderSurfaceHandle destination, int x, int y, int width, int height, uint32_t copyFramebuffer)
{
    if (!destination.IsValid())
        return;
    const RenderSurfaceBase& target = *destination.object;
    GLint source = 0;
    // The framebuffer is asked from GL, not taken from the active targets, so the grab reads what
    // is really bound and can restore exactly that.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &source);
    const RenderSurfaceHandle active = s_ActiveColorTargets[0];
    const bool multisampledTarget = active.IsValid() && !active.object->isBackBuffer && active.object->samples >= 2;
    // glCopyTexSubImage2D cannot read a multisampled framebuffer, so such a target goes through a
    // blit, as does a default framebuffer that is itself a framebuffer object.
    const bool blit = gGraphicsCaps.glHasFramebufferBlit && ((gDefaultFBOGL != 0 && static_cast<uint32_t>(source) == gDefaultFBOGL) || multisampledTarget);
    if (blit)
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, copyFramebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, GLTextureName(target.textureID), 0);
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(source));
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, copyFramebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        // The rectangle moves to the texture's origin at the same size: x = 10 with width 100
        // reads columns 10 to 109 and writes 0 to 99.
        glBlitFramebufferEXT(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(source));
        return;
    }
    BindTextureUnit0(device, target.textureID);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Answers true once the pixels have been requested, and false for a null destination, an empty
// rectangle or a missing extension. The caller's pixel-store state decides how rows are laid out
// in memory.
bool GLReadPixelsWrapper(int x, int y, int width, int height, uint32_t format, uint32_t type, void* destination)
{
    if (!destination || width <= 0 || height <= 0)
        return false;
    // This has to precede the query of the current binding, because attaching the depth may bind
    // another framebuffer, and that is the one to read.
    if (format == GL_DEPTH_COMPONENT || format == GL_STENCIL_INDEX || format == GL_DEPTH_STENCIL_EXT)
        AttachDeferredDepthGL();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    const bool defaultFramebuffer = gDefaultFBOGL != 0 && static_cast<uint32_t>(bound) == gDefaultFBOGL;
    // The window's own multisampled buffer is resolved here as well: read
    // directly, the resolve is the driver's, and Mesa's software renderer
    // hands back one sample of each pixel (its first, an eighth of a pixel
    // left of and three eighths below the centre) instead of their mean, so
    // every picture lands off the pixels' centres. The blit averages them.
    GLint sampleBuffers = 0;
    if (bound == 0 && format != GL_DEPTH_COMPONENT && format != GL_STENCIL_INDEX && format != GL_DEPTH_STENCIL_EXT)
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (!defaultFramebuffer && sampleBuffers == 0)
    {
        glReadPixels(x, y, width, height, format, type, destination);
        return true;
    }
    if (!gGraphicsCaps.glHasFramebufferBlit)
    {
        ErrorString("Cannot read from image without framebuffer blit extension!");
        return false;
    }
    if (type == GL_FLOAT && !gGraphicsCaps.supportsTextureFormat[6])
    {
        ErrorString("Cannot read from image without floating texture extension!");
        return false;
    }
    // The temporary texture is bound directly in GL, behind the device's back, so the previous
    // binding is saved here and put back before returning.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, type == GL_FLOAT ? GL_RGBA32F_ARB : GL_RGBA, width, height, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limiting the texture to level 0 makes it complete without any further mip levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
    glBlitFramebufferEXT(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The blit placed the rectangle at the origin, so the read starts at 0, 0 instead of x, y,
    // once the temporary framebuffer is bound for reading.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glReadPixels(0, 0, width, height, format, type, destination);
    // The old bindings return before the temporary objects are deleted, since deleting a bound
    // object would reset its binding to 0.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return true;
}
