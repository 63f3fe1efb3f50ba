/*
 * Keeps one GL framebuffer object per distinct render target setup and moves drawing, clearing,
 * resolving and read-back between them. Activate only records a pending setup and finds its
 * framebuffer; Prepare, which Clear also calls, later makes it current, binds it and settles the
 * load actions. Setups refer to surfaces by address, so ReleaseFramebuffer must take a surface out
 * of the map and out of the held setups before it is freed. The copy and read-back methods work on
 * the current setup, resolve multisampled sources through a temporary surface, and look up their
 * framebuffers in the same map.
 */
#include "Runtime/OpenGL/Core/FramebufferGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/FormatUtilsGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/TextureFormat.h"

using namespace glconst;

namespace
{
    // Setups and map keys hold the addresses of these two surfaces. A changed back buffer is
    // therefore copied into them, and the setups that point here see the new size without being
    // rebuilt.
    RenderSurfaceGLES g_BackBufferColorSurface;
    RenderSurfaceGLES g_BackBufferDepthSurface;

    // Setups are compared byte for byte (padding included), so copies take every byte.
    void CopySetup(GfxRenderTargetSetup& to, const GfxRenderTargetSetup& from) { memcpy(static_cast<void*>(&to), &from, sizeof(to)); }

    // The cast is unchecked: each surface in a setup must have been made as a RenderSurfaceGLES. A
    // null handle stays null.
    RenderSurfaceGLES* FramebufferSurface(const RenderSurfaceHandle& handle) { return static_cast<RenderSurfaceGLES*>(handle.object); }

    GLuint SurfaceTextureName(const RenderSurfaceBase* surface)
    {
        if (surface == nullptr)
            return 0;
        // An ID without a record gives 0, which GetFramebufferName takes as the sign to attach the
        // surface's renderbuffer instead.
        const GLESTexture* record = TextureIdMapGLES_Query(surface->textureID);
        return record ? record->texture : 0;
    }

    bool IsStencilFormat(GLenum format)
    {
        // Without render target stencil support no format counts as stencil, so a packed
        // depth-stencil surface is attached for its depth alone.
        return gGraphicsCaps.hasRenderTargetStencil && (format == DEPTH_STENCIL || format == DEPTH24_STENCIL8 || format == DEPTH32F_STENCIL8);
    }

    // The GL format a surface holds; the back buffer has the default framebuffer's.
    GLenum SurfaceFormat(ApiGLES& api, const RenderSurfaceGLES* surface)
    {
        // The capability holds an engine format number, not a GL enum, hence the translation
        // before it can be compared with surface formats.
        if (surface->isBackBuffer)
            return api.translate.GetRenderFormat(static_cast<RenderTextureFormat>(gGraphicsCaps.gles.framebufferColorFormat));
        return surface->format;
    }

    bool IsMultisampledSurface(ApiGLES& api, const RenderSurfaceGLES* surface)
    {
        if (surface->isBackBuffer)
        {
            // SAMPLES describes the draw framebuffer bound at this moment, so the answer is about
            // the back buffer only while that is the one bound.
            GLint samples = 0;
            api.glGetIntegerv(SAMPLES, &samples);
            return samples > 0;
        }
        // Both 0 and 1 stand for a surface without multisampling.
        return surface->samples >= 2;
    }

    bool NeedsResolve(ApiGLES& api, const RenderSurfaceGLES* source, const RenderSurfaceGLES* destination)
    {
        // A floating-point source and a fixed-point destination, or the reverse, also go through
        // an intermediate surface, even with one sample per pixel. With a null destination the
        // sample count alone decides.
        if (destination && gGraphicsCaps.gles.hasBlitFramebuffer &&
            gles::IsFloatingPointTextureFormat(SurfaceFormat(api, source)) != gles::IsFloatingPointTextureFormat(SurfaceFormat(api, destination)))
            return true;
        return IsMultisampledSurface(api, source);
    }

    // (u, v) of a base format for the copy rule; false for formats outside it.
    bool CopyClass(GLenum base, int& u, int& v)
    {
        // u is 3 when the format has full colour, v is 1 when it has a further channel. A copy
        // needs both source values to be at least the destination's: RGBA (3, 1) can fill RGB (3,
        // 0), but RGB cannot fill RGBA because it has no alpha to give. Depth formats are (0, 0),
        // which the caller refuses.
        switch (base)
        {
        case DEPTH_COMPONENT: case DEPTH_STENCIL: u = 0; v = 0; return true;
        case RED: case ALPHA: case RG: case RG_INTEGER: case RED_INTEGER: u = 0; v = 1; return true;
        case RGB: u = 3; v = 0; return true;
        case RGBA: case RGBA_INTEGER: u = 3; v = 1; return true;
        default: return false;
        }
    }

    // Bytes per pixel of the image formats read-back fills; 0 for the others.
    int ReadbackBytesPerPixel(TextureFormat format)
    {
        // The sizes serve to find the first destination byte in the image; 0 makes ReadbackImage
        // refuse the format.
        switch (format)
        {
        case kTexFormatAlpha8: return 1;
        case kTexFormatRGB24: return 3;
        case kTexFormatRGBA32: case kTexFormatARGB32: return 4;
        case kTexFormatARGBFloat: case kTexFormatRGBAFloat: return 16;
        case kTexFormatRGB565: return 2;
        case kTexFormatRGBAHalf: return 8;
        default: return 0;
        }
    }
}

namespace gles
{
    // Orders the keys of the framebuffer map by colour count, colour surfaces, depth surface, mip
    // level and face. Load and store actions take no part, so setups that differ only in those
    // share one framebuffer. Surfaces compare by address: an entry left behind by a freed surface
    // would be found again by a new surface at the same address.
    bool RenderTargetSetupLess::operator()(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b) const
    {
        if (static_cast<uint32_t>(a.colorCount) != static_cast<uint32_t>(b.colorCount))
            return static_cast<uint32_t>(a.colorCount) < static_cast<uint32_t>(b.colorCount);
        // Both counts are equal from here on. The clamp keeps a negative or too large count from
        // reading outside the colour array.
        const int count = std::min(std::max(a.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
        for (int i = 0; i < count; ++i)
            if (a.color[i].object != b.color[i].object)
                return reinterpret_cast<uintptr_t>(a.color[i].object) < reinterpret_cast<uintptr_t>(b.color[i].object);
        if (a.depth.object != b.depth.object)
            return reinterpret_cast<uintptr_t>(a.depth.object) < reinterpret_cast<uintptr_t>(b.depth.object);
        if (a.mipLevel != b.mipLevel)
            return static_cast<uint32_t>(a.mipLevel) < static_cast<uint32_t>(b.mipLevel);
        return a.cubemapFace < b.cubemapFace;
    }

    void FillRenderTargetSetup(GfxRenderTargetSetup* setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        // Clearing the whole record first gives the padding and the fields not set below fixed
        // values, so two setups filled from the same surfaces are the same bytes.
        memset(static_cast<void*>(setup), 0, sizeof(*setup));
        setup->color[0] = RenderSurfaceHandle(color);
        setup->depth = RenderSurfaceHandle(depth);
        // A null colour makes a depth-only setup with no colour slots, which is what
        // GetFramebufferNameFromDepthAttachment relies on.
        setup->colorCount = color ? 1 : 0;
        setup->cubemapFace = kCubeFaceUnknown;
    }

    RenderSurfaceBase* GetBackBufferColorSurface() { return &g_BackBufferColorSurface; }
    RenderSurfaceBase* GetBackBufferDepthSurface() { return &g_BackBufferDepthSurface; }
}

// Makes no GL call. The name of the default framebuffer is asked for at the first Activate, when
// the context must be current.
GfxFramebufferGLES::GfxFramebufferGLES(ApiGLES& api, void* context) : m_Context(context), m_Api(api)
{
    memset(static_cast<void*>(&m_DefaultSetup), 0, sizeof(m_DefaultSetup));
    CopySetup(m_CurrentSetup, m_DefaultSetup);
    CopySetup(m_PendingSetup, m_DefaultSetup);
}

// Returns the held setup itself, not a copy, so that Activate can change its load actions. A value
// other than default or pending selects the current setup.
GfxRenderTargetSetup& GfxFramebufferGLES::GetSetup(Builtin builtin)
{
    switch (builtin)
    {
    case kDefaultFramebuffer: return m_DefaultSetup;
    case kPendingFramebuffer: return m_PendingSetup;
    default: return m_CurrentSetup;
    }
}

// Resets the back buffer surfaces and makes them the default, pending and current setup at once.
// Their size stays 0 until UpdateDefaultFramebuffer supplies it. Either output pointer may be
// null.
void GfxFramebufferGLES::SetupDefaultFramebuffer(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth, GLuint name)
{
    for (RenderSurfaceGLES* surface : {&g_BackBufferColorSurface, &g_BackBufferDepthSurface})
    {
        *surface = RenderSurfaceGLES();
        surface->width = 0;
        surface->height = 0;
        surface->samples = 1;
        surface->isBackBuffer = true;
    }
    g_BackBufferColorSurface.isColor = true;
    gles::FillRenderTargetSetup(&m_DefaultSetup, &g_BackBufferColorSurface, &g_BackBufferDepthSurface);
    // With the name entered under the default setup, GetFramebufferName finds it and does not
    // generate a framebuffer for the back buffer.
    m_FramebufferMap[m_DefaultSetup] = name;
    CopySetup(m_PendingSetup, m_DefaultSetup);
    CopySetup(m_CurrentSetup, m_DefaultSetup);
    if (outColor)
        *outColor = &g_BackBufferColorSurface;
    if (outDepth)
        *outDepth = &g_BackBufferDepthSurface;
}

// Takes over size, format and the other base fields of new back buffer surfaces while keeping the
// addresses of the two globals. Both arguments must really be RenderSurfaceGLES objects, since the
// copy reads fields of that type.
void GfxFramebufferGLES::UpdateDefaultFramebuffer(const RenderSurfaceBase& color, const RenderSurfaceBase& depth, GLuint name)
{
    auto copy = [](RenderSurfaceGLES& to, const RenderSurfaceBase& from) {
        // The renderbuffer name belongs to the global surface and must survive the copy, so it is
        // saved first and put back last.
        const GLuint renderbuffer = to.buffer;
        static_cast<RenderSurfaceBase&>(to) = from;
        const RenderSurfaceGLES& fromGLES = static_cast<const RenderSurfaceGLES&>(from);
        to.format = fromGLES.format;
        to.dim = fromGLES.dim;
        to.buffer = renderbuffer;
    };
    copy(g_BackBufferColorSurface, color);
    copy(g_BackBufferDepthSurface, depth);
    gles::FillRenderTargetSetup(&m_DefaultSetup, &g_BackBufferColorSurface, &g_BackBufferDepthSurface);
    // The surfaces have the same addresses as before, so this replaces the name in the existing
    // entry and adds no second one.
    m_FramebufferMap[m_DefaultSetup] = name;
}

// Takes whatever framebuffer is bound at the first call as the default one, since the window's
// framebuffer is not 0 on every platform (iOS is one example). It must therefore run before this
// class binds a framebuffer of its own, which is why Activate starts with it.
void GfxFramebufferGLES::EnsureDefaultFBOInited()
{
    if (m_DefaultFBOInited)
        return;
    GLint binding = 0;
    m_Api.glGetIntegerv(DRAW_FRAMEBUFFER_BINDING, &binding);
    m_DefaultFBOName = static_cast<GLuint>(binding);
    m_FramebufferMap[m_DefaultSetup] = m_DefaultFBOName;
    m_DefaultFBOInited = true;
}

// From here on the name is handled like one generated here: ReleaseFramebuffer deletes it with a
// surface of the setup, and DeleteObjects deletes it with the rest.
void GfxFramebufferGLES::RegisterExternalFBO(const GfxRenderTargetSetup& setup, GLuint name) { m_FramebufferMap[setup] = name; }

// A known setup costs one map lookup and no GL call. Otherwise a framebuffer is generated, its
// attachments are set, and it is entered in the map. The draw binding is the same afterwards as
// before, so callers can ask for a name in the middle of other work.
GLuint GfxFramebufferGLES::GetFramebufferName(const GfxRenderTargetSetup& setup)
{
    FramebufferMap::const_iterator found = m_FramebufferMap.find(setup);
    if (found != m_FramebufferMap.end())
        return found->second;

    const GraphicsCaps& caps = gGraphicsCaps;
    GLuint framebuffer = 0;
    m_Api.glGenFramebuffers(1, &framebuffer);
    const GLuint previous = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    // ES 2.0 knows a single framebuffer target and later versions separate draw and read targets,
    // so the enum comes from the translation.
    const GLenum target = m_Api.translate.FramebufferTarget(gl::kDrawFramebuffer);
    const int colorCount = std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceGLES* surface = FramebufferSurface(setup.color[i]);
        const GLenum attachment = COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        const GLuint texture = SurfaceTextureName(surface);
        // A surface with a texture and a known format is attached as a texture. The others fall to
        // the renderbuffer branch, where a null surface attaches renderbuffer 0 and so leaves the
        // slot empty.
        if (surface && texture != 0 && surface->format != 0)
        {
            int level = setup.mipLevel;
            if (!caps.gles.renderToMipLevels && level != 0)
            {
                DebugStringToFile("Warning: Rendering to mipmap levels other than zero is not supported on this device", 0, __FILE__, __LINE__, 512);
                level = 0;
            }
            // Cube faces follow TEXTURE_CUBE_MAP_POSITIVE_X in GL's order, so face 2 is positive
            // Y; values outside 0 to 5 are clamped. With automatic resolve a multisampled surface
            // keeps the plain 2D target.
            GLenum textureTarget = TEXTURE_2D;
            if (surface->dim == kTexDimCUBE)
                textureTarget = TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::min(std::max<int>(setup.cubemapFace, 0), 5));
            else if (surface->samples > 1 && caps.gles.hasMultisampleTextures && !caps.hasMultiSampleAutoResolve)
                textureTarget = TEXTURE_2D_MULTISAMPLE;
            m_Api.glFramebufferTexture2D(target, attachment, textureTarget, texture, level);
        }
        else
        {
            const GLuint renderbuffer = surface ? surface->buffer : 0;
            m_Api.glFramebufferRenderbuffer(target, attachment, RENDERBUFFER, renderbuffer);
            if (caps.gles.drawBufferNoneForEmptySlot && renderbuffer == 0)
            {
                const GLenum none = NONE;
                m_Api.BindFramebufferDrawBuffers(1, &none);
            }
        }
    }
    if (const RenderSurfaceGLES* depth = FramebufferSurface(setup.depth))
    {
        const GLuint texture = SurfaceTextureName(depth);
        const bool stencil = IsStencilFormat(depth->format);
        if (texture != 0)
        {
            // Depth is attached at level 0 whatever mip level the setup asks of its colour
            // surfaces.
            m_Api.glFramebufferTexture2D(target, DEPTH_ATTACHMENT, depth->samples > 1 && caps.gles.hasMultisampleTextures ? TEXTURE_2D_MULTISAMPLE : TEXTURE_2D,
                                         texture, 0);
            // The stencil part of a depth texture is attached only where the device supports it;
            // texture 0 leaves the attachment empty.
            const bool textureStencil = caps.hasStencilInDepthTexture && stencil;
            m_Api.glFramebufferTexture2D(target, STENCIL_ATTACHMENT, TEXTURE_2D, textureStencil ? texture : 0, 0);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(target, DEPTH_ATTACHMENT, RENDERBUFFER, depth->buffer);
            // A packed format serves both attachments from one renderbuffer. For a depth-only
            // format the stencil attachment is cleared with 0.
            m_Api.glFramebufferRenderbuffer(target, STENCIL_ATTACHMENT, RENDERBUFFER, stencil ? depth->buffer : 0);
        }
    }
    // Desktop GL may count a framebuffer as incomplete when its draw buffer names an attachment
    // that is empty, as in a depth-only setup. Draw buffers are state of the framebuffer object,
    // so this has to happen while the new one is still bound.
    if (colorCount == 0 && caps.gles.drawBufferNoneForEmptySlot)
    {
        const GLenum none = NONE;
        m_Api.BindFramebufferDrawBuffers(1, &none);
    }
    if (caps.gles.hasDebugLabel)
        LabelFramebuffer(setup, framebuffer);
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, previous);
    // The entry is made once the attachments are in place, so a later lookup gets a finished
    // framebuffer.
    m_FramebufferMap[setup] = framebuffer;
    return framebuffer;
}

void GfxFramebufferGLES::LabelFramebuffer(const GfxRenderTargetSetup& setup, GLuint framebuffer)
{
    // A debugger names the framebuffer after its attachments when they all carry the same label.
    constexpr GLsizei kLabelSize = 128;
    char label[kLabelSize] = {};
    bool labelled = false;
    // Returns false to stop the search at the first differing label, and true to go on. An
    // attachment without a label reads as an empty string, so a labelled colour surface with an
    // unlabelled depth surface leaves the framebuffer unnamed.
    auto read = [&](const RenderSurfaceGLES* surface) {
        if (surface == nullptr || gles::IsDummySurface(surface))
            return true;
        char own[kLabelSize] = {};
        GLsizei length = 0;
        if (const GLuint texture = SurfaceTextureName(surface))
            m_Api.GetDebugLabel(gl::kTexture, texture, kLabelSize, &length, own);
        else if (surface->buffer != 0)
            m_Api.GetDebugLabel(gl::kRenderbuffer, surface->buffer, kLabelSize, &length, own);
        else
            return true;
        // The first attachment that has a GL object sets the label which the later ones must
        // match.
        if (!labelled)
        {
            memcpy(label, own, sizeof(label));
            labelled = true;
            return true;
        }
        return strncmp(label, own, kLabelSize) == 0;
    };
    const int colorCount = std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < colorCount; ++i)
        if (!read(FramebufferSurface(setup.color[i])))
            return;
    if (!read(FramebufferSurface(setup.depth)))
        return;
    if (labelled && label[0] != '\0')
        m_Api.DebugLabel(gl::kFramebuffer, framebuffer, 0, label);
}

// Gives a framebuffer with the surface alone in colour slot 0, at mip level 0. Resolves and copies
// use it, and repeated calls for one surface find the same map entry.
GLuint GfxFramebufferGLES::GetFramebufferNameFromColorAttachment(RenderSurfaceBase* color)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, color, nullptr);
    return GetFramebufferName(setup);
}

// Gives a framebuffer with no colour slots and the surface as depth, the target of a depth blit.
GLuint GfxFramebufferGLES::GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* depth)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, nullptr, depth);
    return GetFramebufferName(setup);
}

GLuint GfxFramebufferGLES::Activate(Builtin builtin, bool discard)
{
    GfxRenderTargetSetup& setup = GetSetup(builtin);
    if (discard)
    {
        // Prepare looks at the load actions on the surfaces, not at those in the setup, so both
        // places are marked. Only the first colour slot and depth are covered.
        setup.colorLoadAction[0] = kSurfaceLoadActionDontCare;
        setup.depthLoadAction = kSurfaceLoadActionDontCare;
        if (RenderSurfaceBase* color = setup.color[0].object)
            color->loadAction = kSurfaceLoadActionDontCare;
        if (RenderSurfaceBase* depth = setup.depth.object)
            depth->loadAction = kSurfaceLoadActionDontCare;
    }
    // A copy: the held setup may be the pending one itself.
    GfxRenderTargetSetup copy;
    CopySetup(copy, setup);
    return Activate(copy);
}

// Ends drawing into the current target and records the next one, without binding it. The returned
// name is bound by Prepare, so activating several targets in a row without drawing binds none of
// them.
GLuint GfxFramebufferGLES::Activate(const GfxRenderTargetSetup& setup)
{
    EnsureDefaultFBOInited();
    // A mip-mapped target gets its levels from what was drawn into it, when
    // drawing into it ends: made as it is bound, they would hold the picture
    // from before, and a target drawn once (an atlas) would keep stale levels.
    if (m_Prepared)
    {
        RenderSurfaceBase* outgoing = m_CurrentSetup.color[0].object;
        if (outgoing != nullptr && outgoing != setup.color[0].object && (outgoing->flags & kSurfaceMipMaps) && (outgoing->flags & kSurfaceAutoMipMaps))
        {
            const RenderSurfaceGLES* surface = static_cast<const RenderSurfaceGLES*>(outgoing);
            if (GLuint texture = SurfaceTextureName(surface))
                m_Api.GenerateMipmap(texture, surface->dim);
        }
    }
    // The outgoing target's store actions are carried out against the incoming one.
    CopySetup(m_PendingSetup, setup);
    // Must follow the copy above, because it compares the outgoing slots with the pending ones,
    // and must precede the next bind, because glInvalidateFramebuffer acts on the framebuffer
    // bound at that time.
    InvalidateAttachments();
    m_Prepared = false;
    const RenderSurfaceBase* color = m_PendingSetup.color[0].object;
    // Each activation resets viewport and scissor to the whole first colour surface, for example
    // (0, 0, 512, 256), so a caller's own rectangles must be set after it. Without a colour
    // surface they start empty.
    const RectInt full(0, 0, color ? color->width : 0, color ? color->height : 0);
    m_PendingViewport = full;
    m_PendingScissor = full;
    m_PendingName = GetFramebufferName(m_PendingSetup);
    return m_PendingName;
}

// Tells GL that the contents of the flagged attachments are no longer needed. The framebuffer
// argument only chooses the enum names; the call acts on what is bound to FRAMEBUFFER, so the
// caller must have the matching one bound.
void GfxFramebufferGLES::AttachmentNames(const bool* colorFlags, int colorCount, bool depth, GLuint framebuffer)
{
    if (!gGraphicsCaps.gles.hasInvalidateFramebuffer)
        return;
    // Room for eight colour attachments, depth and stencil, the most the code below can add.
    GLenum attachments[10];
    int count = 0;
    // GL names the buffers of framebuffer 0 COLOR, DEPTH and STENCIL and rejects attachment enums
    // there. A default framebuffer with another name is an ordinary object and takes the
    // attachment enums.
    for (int i = 0; i < colorCount && count < 8; ++i)
        if (colorFlags && colorFlags[i])
            attachments[count++] = framebuffer != 0 ? COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : COLOR;
    if (depth)
    {
        attachments[count++] = framebuffer != 0 ? DEPTH_ATTACHMENT : glconst::DEPTH;
        attachments[count++] = framebuffer != 0 ? STENCIL_ATTACHMENT : glconst::STENCIL;
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(FRAMEBUFFER, count, attachments);
}

// Carries out the discards that DiscardContents left on the current surfaces as storeAction 1.
// Each mark is reset when it is used, so a discard happens once.
void GfxFramebufferGLES::InvalidateAttachments()
{
    bool colorFlags[GfxRenderTargetSetup::kMaxColorSurfaces] = {};
    const int count = std::min(std::max(m_CurrentSetup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = m_CurrentSetup.color[i].object;
        // A colour slot is invalidated only if the pending setup fills the same slot. Otherwise
        // the surface keeps its mark for a later call. Depth has no such condition.
        if (surface == nullptr || i >= m_PendingSetup.colorCount || m_PendingSetup.color[i].object == nullptr)
            continue;
        if (surface->storeAction == 1)
        {
            colorFlags[i] = true;
            surface->storeAction = 0;
        }
    }
    bool depth = false;
    if (RenderSurfaceBase* surface = m_CurrentSetup.depth.object)
    {
        if (surface->storeAction == 1)
        {
            depth = true;
            surface->storeAction = 0;
        }
    }
    AttachmentNames(colorFlags, count, depth, m_CurrentName);
}

// Invalidates what the caller names, whatever the store actions say, and leaves those marks alone;
// the caller resets them.
void GfxFramebufferGLES::InvalidateAttachments(const bool* colorFlags, bool depth)
{
    AttachmentNames(colorFlags, std::min(std::max(m_CurrentSetup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces), depth, m_CurrentName);
}

// Makes the chosen setup the current one and binds it with its draw buffers, viewport and scissor.
// For the pending setup it uses the name Activate has already found; for the others it asks the
// map.
void GfxFramebufferGLES::SetupDrawBuffers(Builtin builtin)
{
    // The local copy is needed because the chosen setup can be m_CurrentSetup itself, and memcpy
    // must not have the same memory as source and destination.
    GfxRenderTargetSetup selected;
    CopySetup(selected, GetSetup(builtin));
    CopySetup(m_CurrentSetup, selected);
    m_CurrentName = builtin == kPendingFramebuffer ? m_PendingName : GetFramebufferName(selected);
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, m_CurrentName);
    // Framebuffer 0 does not accept COLOR_ATTACHMENT enums as draw buffers, so it keeps its own
    // setting.
    if (gGraphicsCaps.gles.hasDrawBuffers && m_CurrentName != 0)
    {
        GLenum buffers[GfxRenderTargetSetup::kMaxColorSurfaces];
        const int count = std::min(std::max(m_CurrentSetup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
        // Position i may name only attachment i or NONE, so a dummy surface leaves a gap and does
        // not move the later ones: with a dummy in slot 1 of three, the list is attachment 0,
        // NONE, attachment 2.
        for (int i = 0; i < count; ++i)
            buffers[i] = gles::IsDummySurface(m_CurrentSetup.color[i].object) ? NONE : COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        m_Api.BindFramebufferDrawBuffers(count, buffers);
    }
    // Viewport and scissor belong to the context, not to the framebuffer, so the rectangles of the
    // previous target would otherwise stay in force.
    ApplyViewport();
    ApplyScissor();
}

void GfxFramebufferGLES::ApplyViewport()
{
    const RectInt& r = m_PendingViewport;
    const RectInt& a = m_AppliedViewport;
    // An unchanged rectangle makes no call. This holds only while m_AppliedViewport matches GL, so
    // after a glViewport made elsewhere InvalidateActiveFramebufferState is needed.
    if (r.x == a.x && r.y == a.y && r.width == a.width && r.height == a.height)
        return;
    m_AppliedViewport = r;
    m_Api.glViewport(r.x, r.y, r.width, r.height);
}

void GfxFramebufferGLES::ApplyScissor()
{
    const RectInt& r = m_PendingScissor;
    const RectInt& a = m_AppliedScissor;
    // The same comparison as for the viewport. Whether the scissor test is enabled is not touched
    // here.
    if (r.x == a.x && r.y == a.y && r.width == a.width && r.height == a.height)
        return;
    m_AppliedScissor = r;
    m_Api.glScissor(r.x, r.y, r.width, r.height);
}

void GfxFramebufferGLES::SetViewport(const RectInt& rect)
{
    m_PendingViewport = rect;
    // Before Prepare the pending target is not bound yet, so the rectangle is only kept and
    // Prepare sends it; afterwards it goes to GL at once.
    if (m_Prepared)
        ApplyViewport();
}

void GfxFramebufferGLES::SetScissor(const RectInt& rect)
{
    m_PendingScissor = rect;
    if (m_Prepared)
        ApplyScissor();
}

// For use when GL state was changed behind this object. The pending setup and rectangles stay, and
// the next Prepare binds the framebuffer again and compares the rectangles with default ones
// instead of outdated ones.
void GfxFramebufferGLES::InvalidateActiveFramebufferState()
{
    m_Prepared = false;
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
}

// Has to run before drawing into the pending target; when nothing was activated or invalidated
// since the last call it returns at once. Load actions are settled after the bind, because
// invalidating and clearing act on the bound framebuffer.
void GfxFramebufferGLES::Prepare()
{
    if (m_Prepared)
        return;
    SetupDrawBuffers(kPendingFramebuffer);
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    RenderSurfaceBase* color = m_CurrentSetup.color[0].object;
    RenderSurfaceBase* depth = m_CurrentSetup.depth.object;
    const bool colorDontCare = color && color->loadAction == kSurfaceLoadActionDontCare;
    const bool depthDontCare = depth && depth->loadAction == kSurfaceLoadActionDontCare;
    if (colorDontCare || depthDontCare)
    {
        if (gles.invalidateDontCareLoads && gles.hasInvalidateFramebuffer)
        {
            const bool colorFlags[1] = {colorDontCare};
            AttachmentNames(colorFlags, 1, depthDontCare, m_CurrentName);
        }
        // Stencil shares the load action of depth. The values are opaque black, the far depth 1
        // and stencil 0.
        if (gles.clearDontCareLoads)
            gles::ClearCurrentFramebuffer(m_Api, colorDontCare, depthDontCare, depthDontCare, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        // A load action counts once. If it stayed at don't-care, a second Prepare of the same
        // target, for instance after InvalidateActiveFramebufferState, would throw away what had
        // been drawn in between.
        if (color)
            color->loadAction = kSurfaceLoadActionLoad;
        if (depth)
            depth->loadAction = kSurfaceLoadActionLoad;
    }
    m_Prepared = true;
}

void GfxFramebufferGLES::Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    RenderSurfaceGLES* pendingColor = FramebufferSurface(m_PendingSetup.color[0]);
    if (gGraphicsCaps.gles.clearDontCareLoads && pendingColor && m_PendingViewport.x == 0 && m_PendingViewport.y == 0 &&
        m_PendingViewport.width == pendingColor->width && m_PendingViewport.height == pendingColor->height)
    {
        // A full clear replaces the don't-care clear.
        if (RenderSurfaceBase* c = m_CurrentSetup.color[0].object)
            c->loadAction = kSurfaceLoadActionLoad;
        if (RenderSurfaceBase* d = m_CurrentSetup.depth.object)
            d->loadAction = kSurfaceLoadActionLoad;
    }
    // From here m_CurrentSetup is the setup that was pending, so the surfaces must be read after
    // this call and not before.
    Prepare();
    const RenderSurfaceGLES* colorSurface = FramebufferSurface(m_CurrentSetup.color[0]);
    const RenderSurfaceGLES* depthSurface = FramebufferSurface(m_CurrentSetup.depth);
    const bool clearColor = (flags & kGfxClearColor) && colorSurface && !gles::IsDummySurface(colorSurface);
    const bool clearDepth = (flags & kGfxClearDepth) && depthSurface && !gles::IsDummySurface(depthSurface);
    bool clearStencil = false;
    if ((flags & kGfxClearStencil) && depthSurface && !gles::IsDummySurface(depthSurface))
    {
        const GLenum f = depthSurface->format;
        // Stencil is cleared only where the format holds it; the back buffer is taken to have it
        // whatever its format. Clearing depth and stencil of a DEPTH_COMPONENT24 surface therefore
        // clears depth alone.
        clearStencil = depthSurface->isBackBuffer || f == DEPTH_STENCIL || f == UNSIGNED_INT_24_8 || f == DEPTH24_STENCIL8 || f == DEPTH32F_STENCIL8;
    }
    gles::ClearCurrentFramebuffer(m_Api, clearColor, clearDepth, clearStencil, color, depth, stencil);
}

// Marks the contents of a surface as no longer needed, without a GL call. The store action is
// carried out when the current target is next left or resolved, the load action by the next
// Prepare that binds the surface.
void GfxFramebufferGLES::DiscardContents(RenderSurfaceHandle handle)
{
    RenderSurfaceBase* surface = handle.object;
    if (surface == nullptr)
        return;
    bool inUse = false;
    if (surface->isColor)
    {
        // Surfaces are matched by texture ID here, not by address as in the framebuffer map.
        for (int i = 0; i < std::min(std::max(m_PendingSetup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces); ++i)
            if (m_PendingSetup.color[i].object && m_PendingSetup.color[i].object->textureID == surface->textureID)
                inUse = true;
    }
    else
        inUse = m_PendingSetup.depth.object && m_PendingSetup.depth.object->textureID == surface->textureID;
    // A surface outside the pending setup gets no store action, as there is no bound framebuffer
    // in which to invalidate it. On GPUs that are not tile-based the old contents are loaded as
    // usual.
    surface->storeAction = inUse && gGraphicsCaps.gles.hasInvalidateFramebuffer ? 1 : 0;
    surface->loadAction = gGraphicsCaps.isTileBasedGPU ? kSurfaceLoadActionDontCare : kSurfaceLoadActionLoad;
}

// Removes a surface from everything that refers to it, then deletes its GL objects. The order
// matters: first the framebuffers that attach it, then the held setups, then texture and
// renderbuffer, and last the surface's own memory. With freeSurface the pointer is dead on return.
void GfxFramebufferGLES::ReleaseFramebuffer(RenderSurfaceBase* surface, bool freeSurface)
{
    if (surface == nullptr)
        return;
    auto uses = [surface](const GfxRenderTargetSetup& setup) {
        if (setup.depth.object == surface)
            return true;
        for (int i = 0; i < std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces); ++i)
            if (setup.color[i].object == surface)
                return true;
        return false;
    };
    GLuint remembered = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const GLenum target = m_Api.translate.FramebufferTarget(gl::kDrawFramebuffer);
    for (FramebufferMap::iterator it = m_FramebufferMap.begin(); it != m_FramebufferMap.end();)
    {
        // The default framebuffer is never deleted here, even if its setup uses the surface.
        if (!uses(it->first) || it->second == m_DefaultFBOName)
        {
            ++it;
            continue;
        }
        GLuint framebuffer = it->second;
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        for (int i = 0; i < std::min(std::max(it->first.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces); ++i)
            m_Api.glFramebufferTexture2D(target, COLOR_ATTACHMENT0 + static_cast<GLenum>(i), TEXTURE_2D, 0, 0);
        if (it->first.depth.object)
        {
            m_Api.glFramebufferRenderbuffer(target, DEPTH_ATTACHMENT, RENDERBUFFER, 0);
            m_Api.glFramebufferRenderbuffer(target, STENCIL_ATTACHMENT, RENDERBUFFER, 0);
        }
        // A framebuffer deleted here is never bound again.
        if (remembered == framebuffer)
            remembered = m_DefaultFBOName;
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, remembered);
        m_Api.DeleteFramebuffer(framebuffer);
        // GL may hand out a deleted name again for a new framebuffer, so the remembered names must
        // not keep it.
        if (m_CurrentName == it->second)
            m_CurrentName = m_DefaultFBOName;
        if (m_PendingName == it->second)
            m_PendingName = m_DefaultFBOName;
        // The entry is erased last because the comparisons above still read its name; erase
        // returns the next entry to visit.
        it = m_FramebufferMap.erase(it);
    }

    const bool inPending = uses(m_PendingSetup);
    const bool inCurrent = uses(m_CurrentSetup);
    // The pending setup falls back to the back buffer and has to be prepared again. If the surface
    // is also being drawn to now, the back buffer is bound at once, since the next Prepare may
    // come much later.
    if (inPending)
    {
        DebugStringToFile("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__, __LINE__, 1);
        CopySetup(m_PendingSetup, m_DefaultSetup);
        m_PendingName = GetFramebufferName(m_DefaultSetup);
        m_Prepared = false;
        if (inCurrent)
        {
            CopySetup(m_CurrentSetup, m_DefaultSetup);
            m_CurrentName = m_PendingName;
            m_Api.BindFramebuffer(gl::kDrawFramebuffer, m_CurrentName);
        }
    }
    else if (inCurrent)
        SetupDrawBuffers(kPendingFramebuffer);

    RenderSurfaceGLES* glesSurface = static_cast<RenderSurfaceGLES*>(surface);
    if (surface->textureID.IsValid())
        gles::GetRealDevice().DeleteTexture(surface->textureID);
    if (glesSurface->buffer != 0)
        m_Api.DeleteRenderbuffer(glesSurface->buffer);
    if (freeSurface)
        gles::DeallocRenderSurface(surface);
}

// Forgets all names without deleting them, for a context whose objects are gone or have been
// reset. The framebuffer bound at the call becomes the default one, so the window's must be bound.
// The blit quad is replaced by an empty one, which BlitQuad builds again at its next use.
void GfxFramebufferGLES::Invalidate()
{
    m_FramebufferMap.clear();
    GLint binding = 0;
    m_Api.glGetIntegerv(DRAW_FRAMEBUFFER_BINDING, &binding);
    m_DefaultFBOName = static_cast<GLuint>(binding);
    m_FramebufferMap[m_DefaultSetup] = m_DefaultFBOName;
    m_DefaultFBOInited = true;
    m_BlitQuad = gles::BlitFramebufferDrawQuad();
}

// Unlike Invalidate, this deletes the framebuffers and so needs a live context. The default
// framebuffer and 0 belong to the window system and are left out.
void GfxFramebufferGLES::DeleteObjects()
{
    for (auto& entry : m_FramebufferMap)
    {
        GLuint name = entry.second;
        if (name != m_DefaultFBOName && name != 0)
            m_Api.DeleteFramebuffer(name);
    }
    m_FramebufferMap.clear();
    gles::UninitializeBlitFramebuffer(m_BlitQuad);
}

gles::BlitFramebufferDrawQuad& GfxFramebufferGLES::BlitQuad()
{
    // The program is built at the first blit, so a device that never draws one pays nothing.
    // Program 0 marks a quad not built yet.
    if (m_BlitQuad.program == 0)
        gles::InitializeBlitFramebuffer(m_BlitQuad, gles::kBlitAlphaCopy);
    return m_BlitQuad;
}

// Averages the samples of the source into the destination with a framebuffer blit. It does nothing
// where multisampling is missing or the device resolves by itself, or when either surface is null.
void GfxFramebufferGLES::ReadbackResolveMSAA(RenderSurfaceGLES* destination, RenderSurfaceGLES* source)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve || destination == nullptr || source == nullptr)
        return;
    // A depth discard still owed is carried out before the blit, which reads only colour. Its mark
    // is reset so that the InvalidateAttachments call at the end does not repeat it.
    if (RenderSurfaceBase* depth = m_CurrentSetup.depth.object)
    {
        if (depth->storeAction == 1)
        {
            const bool none[1] = {false};
            InvalidateAttachments(none, true);
            depth->storeAction = 0;
        }
    }
    int slot = -1;
    // A source in colour slot 2 of the current setup is read from attachment 2 of the current
    // framebuffer, with no separate framebuffer needed.
    for (int i = 0; i < std::min(std::max(m_CurrentSetup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces); ++i)
        if (m_CurrentSetup.color[i].object == source)
            slot = i;
    // A source outside the current setup is read from its own framebuffer's first attachment.
    GLuint sourceFramebuffer = m_CurrentName;
    if (slot < 0)
    {
        sourceFramebuffer = source->isBackBuffer ? m_DefaultFBOName : GetFramebufferNameFromColorAttachment(source);
        slot = 0;
    }
    const GLuint destinationFramebuffer = GetFramebufferNameFromColorAttachment(destination);
    // A single size is passed, the destination's, so the source must be as large: GL does not
    // scale while it resolves samples.
    m_Api.BlitFramebuffer(sourceFramebuffer, static_cast<gl::FramebufferRead>(gl::kReadColor0 + slot), destinationFramebuffer, destination->width,
                          destination->height, gl::kMaskColor);
    // Colour discards have to wait until here, because the blit has just read those attachments.
    InvalidateAttachments();
}

// Returns null when the source can be read directly. Otherwise the result is a new single-sampled
// surface with the source's pixels, owned by the caller, who must pass it to ReleaseFramebuffer
// with freeSurface set.
RenderSurfaceGLES* GfxFramebufferGLES::PrepareReadbackResolveMSAA(RenderSurfaceGLES* source, RenderSurfaceGLES* destination)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve || source == nullptr)
        return nullptr;
    if (!NeedsResolve(m_Api, source, destination))
        return nullptr;
    RenderTextureFormat format;
    if (source->isBackBuffer)
        format = static_cast<RenderTextureFormat>(caps.gles.framebufferColorFormat);
    else
    {
        const GLenum found = m_Api.translate.GetRenderFormat(source->format);
        // A GL format without an engine counterpart falls back to render texture format 0.
        format = static_cast<RenderTextureFormat>(found == TranslateGLES::kInvalidEnum ? 0 : found);
    }
    RenderSurfaceDesc desc;
    desc.width = source->width;
    desc.height = source->height;
    GfxDevice& device = gles::GetRealDevice();
    RenderSurfaceGLES* resolved = gles::CreateColorRenderSurfaceFull(m_Api, format, device.CreateTextureID(), 0, kTexDim2D, 0, desc);
    ReadbackResolveMSAA(resolved, source);
    // The surface is left bound for reading, so the caller's glReadPixels or glCopyTexSubImage2D
    // takes the resolved pixels.
    m_Api.BindFramebuffer(gl::kReadFramebuffer, GetFramebufferNameFromColorAttachment(resolved));
    return resolved;
}

// Copies a rectangle of the current colour target to the origin of the destination. It tries in
// turn a direct resolve, a drawn quad, a texture copy, a framebuffer blit and a trip through
// memory, and logs a message if none fits. Both framebuffer bindings are put back at the end.
void GfxFramebufferGLES::GrabIntoRenderTexture(RenderSurfaceGLES* destination, int x, int y, int width, int height)
{
    RenderSurfaceGLES* source = FramebufferSurface(m_CurrentSetup.color[0]);
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0)
        return;
    const GraphicsCaps& caps = gGraphicsCaps;
    const GLuint rememberedDraw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const GLuint rememberedRead = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
    // Texture copies and pixel reads take from the read binding, which may differ from the target
    // that was drawn into.
    m_Api.BindFramebuffer(gl::kReadFramebuffer, rememberedDraw);

    RenderSurfaceGLES* resolved = nullptr;
    if (caps.hasMultiSample && !caps.hasMultiSampleAutoResolve && NeedsResolve(m_Api, source, destination))
    {
        // The direct resolve handles neither a partial rectangle nor a change of format, so it is
        // used only for the whole source in the destination's own format. Other cases resolve into
        // a temporary surface first.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        if (whole && SurfaceFormat(m_Api, source) == destination->format)
        {
            ReadbackResolveMSAA(destination, source);
            m_Api.BindFramebuffer(gl::kReadFramebuffer, rememberedRead);
            m_Api.BindFramebuffer(gl::kDrawFramebuffer, rememberedDraw);
            return;
        }
        resolved = PrepareReadbackResolveMSAA(source, destination);
    }
    const GLESTexture* destinationTexture = TextureIdMapGLES_Query(destination->textureID);
    const GLuint destinationName = destinationTexture ? destinationTexture->texture : 0;
    // glCopyTexSubImage2D writes to the texture bound on the active unit. Binding through the
    // state record keeps its note of unit 0 correct.
    if (g_DeviceStateGLES)
        gles::SetTexture(*g_DeviceStateGLES, destinationName, kTexDim2D, 0, kSamplerNone);

    RenderSurfaceGLES* from = resolved ? resolved : source;
    const GLenum fr = SurfaceFormat(m_Api, from);
    const GLenum fd = destination->format;
    const GLuint fromTexture = SurfaceTextureName(from);
    // A source with a texture is drawn as a quad, which converts between formats. Integer textures
    // are left out, since GLSL reads them only through integer samplers.
    if (fromTexture != 0 && !gles::IsIntegerTextureFormat(fr))
    {
        const GLuint destinationFramebuffer = GetFramebufferNameFromColorAttachment(destination);
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, destinationFramebuffer);
        m_Api.BindFramebuffer(gl::kReadFramebuffer, destinationFramebuffer);
        gles::BlitFramebuffer(BlitQuad(), gles::GetRealDevice(), from->width, from->height, from->textureID, x, y, width, height, 0, 0, width, height);
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, rememberedDraw);
    }
    else
    {
        bool copied = false;
        // What is left are sources without a texture, such as a back buffer read directly, and
        // integer formats. With equal formats the copy needs no further check.
        if (fr == fd)
        {
            m_Api.glCopyTexSubImage2D(TEXTURE_2D, 0, 0, 0, x, y, width, height);
            copied = true;
        }
        else if (!gles::IsFloatingPointTextureFormat(fr) && !gles::IsFloatingPointTextureFormat(fd) &&
                 gles::IsIntegerTextureFormat(fr) == gles::IsIntegerTextureFormat(fd))
        {
            int su = 0, sv = 0, du = 0, dv = 0;
            // RGBA8 to RGB8 passes, as (3, 1) covers (3, 0). RGB8 to RGBA8 fails on alpha and goes
            // on to the blit below.
            if (CopyClass(gles::TextureFormatFromFullInternal(fr), su, sv) && CopyClass(gles::TextureFormatFromFullInternal(fd), du, dv) &&
                !(su == 0 && sv == 0) && !(du == 0 && dv == 0) && su >= du && sv >= dv)
            {
                m_Api.glCopyTexSubImage2D(TEXTURE_2D, 0, 0, 0, x, y, width, height);
                copied = true;
            }
        }
        // GL refuses a blit between integer and other colour formats, but converts between
        // fixed-point and floating-point ones.
        if (!copied && caps.gles.hasBlitFramebuffer && gles::IsIntegerTextureFormat(fr) == gles::IsIntegerTextureFormat(fd))
        {
            const GLuint sourceFramebuffer = resolved ? GetFramebufferNameFromColorAttachment(resolved) : m_CurrentName;
            m_Api.BlitFramebuffer(sourceFramebuffer, gl::kReadColor0, GetFramebufferNameFromColorAttachment(destination), 0, x, y, width, height, 0, 0,
                                  width, height, gl::kMaskColor);
            copied = true;
        }
        if (!copied)
        {
            // The last resort reads the pixels back and uploads them again: 256 x 256 pixels pass
            // through a buffer of 262144 bytes. It waits for the GPU, and covers only RGBA8
            // destinations.
            if (fd == RGBA8)
            {
                std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
                m_Api.glReadPixels(x, y, width, height, RGBA, UNSIGNED_BYTE, pixels.data());
                m_Api.TextureSubImage(destinationName, kTexDim2D, TEXTURE_2D, kTexFormatRGBA32, false, 0, 0, 0, 0, width, height, 1, pixels.data());
            }
            else
                DebugStringToFile(Format("Unsupported render texture format :%d", static_cast<int>(fd)).c_str(), 0, __FILE__, __LINE__, 1);
        }
    }
    m_Api.BindFramebuffer(gl::kReadFramebuffer, rememberedRead);
    if (resolved)
    {
        // ReleaseFramebuffer remembers the draw binding and restores it, so the caller's
        // framebuffer must be bound again before the temporary surface goes.
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, rememberedDraw);
        ReleaseFramebuffer(resolved, true);
    }
}

// Reads a rectangle of the current target into the image at (destX, destY), directly where the
// layouts agree and through a temporary image otherwise. On an unsupported format or a rectangle
// outside the image it reports an error and returns false before any GL call.
bool GfxFramebufferGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    const int bytesPerPixel = ReadbackBytesPerPixel(format);
    if (bytesPerPixel == 0)
    {
        ErrorString(Format("Reading back into an image of format %d is not supported", static_cast<int>(format)).c_str());
        return false;
    }
    // The sums are made in 64 bits, because destX + width can exceed the range of int and would
    // then slip past the comparison.
    if (image.GetImageData() == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || destX < 0 || destY < 0 ||
        static_cast<int64_t>(destX) + width > image.GetWidth() || static_cast<int64_t>(destY) + height > image.GetHeight())
    {
        ErrorString(Format("Read-back of %dx%d at (%d, %d) into (%d, %d) of a %dx%d image refused: outside the image", width, height, x, y, destX, destY,
                           image.GetWidth(), image.GetHeight()).c_str());
        return false;
    }
    const GraphicsCaps& caps = gGraphicsCaps;
    const GLuint rememberedDraw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const GLuint rememberedRead = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, rememberedDraw);
    RenderSurfaceGLES* color = FramebufferSurface(m_PendingSetup.color[0]);
    // A surface without a format is given RGBA8 for good, since the resolve below derives the
    // format of its temporary surface from this field.
    if (color && color->format == 0 && !color->isBackBuffer)
        color->format = RGBA8;
    // The current setup's colour surface is preferred and the pending one stands in when there is
    // none. With a null destination only multisampling leads to a resolve.
    RenderSurfaceGLES* resolved = color ? PrepareReadbackResolveMSAA(FramebufferSurface(m_CurrentSetup.color[0]) ? FramebufferSurface(m_CurrentSetup.color[0]) : color, nullptr)
                                        : nullptr;

    const FormatDescGLES& imageFormat = m_Api.translate.GetTextureFormatGLES(format);
    const bool halfFormat = format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
    GLint readFormat = RGBA;
    GLint readType = halfFormat ? static_cast<GLint>(caps.gles.halfFloatType) : UNSIGNED_BYTE;
    // ES guarantees one general format and type for glReadPixels, plus a pair the implementation
    // chooses. That pair depends on the bound read framebuffer, so it is queried after the
    // resolve.
    if (caps.gles.hasImplementationReadFormat)
    {
        m_Api.glGetIntegerv(IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        m_Api.glGetIntegerv(IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    }
    // For destination (2, 3) in an RGBA32 image with rows of 256 bytes this is 3 * 256 + 2 * 4 =
    // 776 bytes in.
    uint8_t* destination = image.GetImageData() + static_cast<intptr_t>(destY) * image.GetRowBytes() + static_cast<intptr_t>(destX) * bytesPerPixel;
    // glReadPixels writes its rows one after another, so a direct read needs a rectangle as wide
    // as the image and image rows without padding. A 32-pixel-wide part of a 64-pixel-wide image
    // takes the detour.
    const bool straightRows = width == image.GetWidth() && image.GetRowBytes() == width * bytesPerPixel;
    const bool readMatches = static_cast<GLenum>(readFormat) == imageFormat.externalFormat && static_cast<GLenum>(readType) == imageFormat.type;
    // Besides an exact match, two pairs are left to GL to convert: half-float data into an
    // RGBAFloat image, and, outside ES, float data into an RGBAHalf image.
    const bool straight = straightRows && (readMatches || (format == kTexFormatRGBAFloat && static_cast<GLenum>(readType) == caps.gles.halfFloatType) ||
                                           (!IsGfxLevelES(m_Api.GetLevel()) && format == kTexFormatRGBAHalf && static_cast<GLenum>(readType) == FLOAT));
    if (straight)
        m_Api.glReadPixels(x, y, width, height, imageFormat.externalFormat, imageFormat.type, destination);
    else
    {
        const bool floatRead = static_cast<GLenum>(readType) == caps.gles.halfFloatType || static_cast<GLenum>(readType) == FLOAT;
        // A float temporary is used only if the framebuffer delivers floats and the image can hold
        // them; otherwise 8 bits per channel are enough. The image blit then converts to the
        // image's own format.
        const TextureFormat temporaryFormat = floatRead && halfFormat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        const FormatDescGLES& temporaryDesc = m_Api.translate.GetTextureFormatGLES(temporaryFormat);
        const int temporaryRow = GetRowBytesFromWidthAndFormat(width, temporaryFormat);
        std::vector<uint8_t> pixels(static_cast<size_t>(temporaryRow) * height);
        ImageReference temporary(width, height, temporaryRow, temporaryFormat, pixels.data());
        m_Api.glReadPixels(x, y, width, height, temporaryDesc.externalFormat, temporaryDesc.type, pixels.data());
        ImageReference target = image.ClipImage(destX, destY, width, height);
        target.BlitImage(temporary);
    }
    m_Api.BindFramebuffer(gl::kReadFramebuffer, rememberedRead);
    if (resolved)
        ReleaseFramebuffer(resolved, true);
    return true;
}

// Copies the depth of the current framebuffer into the destination's depth surface. Without
// framebuffer blits it leaves the destination as it was and reports nothing.
void GfxFramebufferGLES::ReadbackDepthIntoRenderTexture(RenderSurfaceGLES* destination)
{
    if (destination == nullptr || !gGraphicsCaps.gles.hasBlitFramebuffer)
        return;
    const GLuint target = GetFramebufferNameFromDepthAttachment(destination);
    m_Api.BlitFramebuffer(m_CurrentName, gl::kReadKeep, target, destination->width, destination->height, gl::kMaskDepth);
    // Binds the current setup again after the blit, so that drawing goes on in the same target
    // with its draw buffers set.
    SetupDrawBuffers(kCurrentFramebuffer);
}
