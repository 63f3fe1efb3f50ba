/*
 * Post-processing for a camera runs here as two ordered lists of callbacks passed over pooled
 * render textures. Prepare takes the frame's two targets, DoRender runs the after-opaque list and
 * later the end-of-camera list, and the second of these stages hands the targets back to the pool.
 * While a callback runs, file-level state names the stage's first source and final destination.
 * Blits that draw with a material find their surfaces through the same helper as the filter loop,
 * so a blit made inside the last filter picks up the scene's depth buffer without being told.
 */
#include "Runtime/RenderLoops/ImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// The running stage's first source and final destination, and whether a
// filter callback is running: the last filter then draws into the final
// destination over the first source's depth buffer.
bool s_InsideFilterChain = false;
RenderTexture* s_CurrentSrcRT = nullptr;
RenderTexture* s_CurrentFinalRT = nullptr;
// Held by instance ID, so a material destroyed with the scene is made again.
PPtr<Vezod::Material> s_BlitMaterial;
// Shared by all cameras and not cleared in this code, so the message is logged once instead of on
// each frame.
bool s_PrepareErrorLogged = false;

const int kBlitMaterialHideFlags = 61;
const uint32_t kSetActiveMultisampleResolveFlag = 2;
const TextureUsageMode kUsageModeScaledData = static_cast<TextureUsageMode>(6);

// The name is built on the first call and kept, so Init runs once and not before something draws.
const Rizuzev::FastPropertyName& MainTexName()
{
    static Rizuzev::FastPropertyName s_Name = [] {
        Rizuzev::FastPropertyName name;
        name.Init("_MainTex");
        return name;
    }();
    return s_Name;
}

const Rizuzev::FastPropertyName& BlurOffsetsName()
{
    static Rizuzev::FastPropertyName s_Name = [] {
        Rizuzev::FastPropertyName name;
        name.Init("_BlurOffsets");
        return name;
    }();
    return s_Name;
}

// Prepare and DoRender both ask this, so when it is false no targets are taken and no filter runs.
bool ImageEffectsSupported()
{
    return RenderTexture::IsEnabled() && gGraphicsCaps.npotRT > 0;
}

// Takes a camera-sized texture from the pool, or gives null when there is no pool, no device or no
// buffer. The caller holds the result until it passes it to ReleaseTemp.
RenderTexture* MakeTemp(bool depth, bool hdr, int antiAliasing)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr || !IsGfxDevice())
        return nullptr;
    GfxDevice& device = *GetGfxDevice();
    const RenderTextureFormat format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, depth ? kDepthFormat24 : kDepthFormatNone, format, 0, kRTReadWriteDefault, antiAliasing);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("ImageEffects Temp");
    texture->CorrectVerticalTexelSize(true);
    return texture;
}

void ReleaseTemp(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}

int ComponentIndex(const Vezod::Component* component)
{
    if (component == nullptr)
        return -1;
    const Vezod::GameObject* gameObject = component->GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// Walks back from the end past larger indexes, so a filter with an equal index lands after those
// already there. With indexes 1, 3, 3 in the list, a new 2 goes to position 1 and a new 3 goes to
// the end. The index is read when the filter is added; the list is not sorted again later.
void InsertByComponentIndex(std::vector<ImageFilter>& filters, const ImageFilter& filter)
{
    const int index = ComponentIndex(filter.component);
    size_t position = filters.size();
    while (position > 0 && ComponentIndex(filters[position - 1].component) > index)
        --position;
    filters.insert(filters.begin() + position, filter);
}

// The position stays put after an erase because the next element has moved into it; advancing
// there would skip one of two neighbouring copies.
void RemoveFrom(std::vector<ImageFilter>& filters, const ImageFilter& filter)
{
    for (size_t i = 0; i < filters.size();)
    {
        if (filters[i] == filter)
            filters.erase(filters.begin() + i);
        else
            ++i;
    }
}

// The colour and depth surfaces a filter or blit draws into; false when the
// texture cannot be created.
bool GetDestRenderTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    if (texture != nullptr && !texture->Create())
        return false;
    // The last filter writes its colour into the final destination but tests against the scene's
    // depth, which lives in the first source. Colour and depth bound together must agree in size:
    // a 1920x1080 destination with a 1920x1080 source shares the depth, while a 960x540
    // destination keeps its own.
    if (s_InsideFilterChain && texture != nullptr && texture == s_CurrentFinalRT && s_CurrentSrcRT != nullptr &&
        texture->GetWidth() == s_CurrentSrcRT->GetWidth() && texture->GetHeight() == s_CurrentSrcRT->GetHeight())
    {
        s_CurrentSrcRT->Create();
        color = texture->GetColorSurfaceHandle();
        depth = s_CurrentSrcRT->GetDepthSurfaceHandle();
        return true;
    }
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
        return true;
    }
    // A null texture means the screen, so both surfaces come from the device.
    GfxDevice& device = *GetGfxDevice();
    color = RenderSurfaceHandle(device.GetBackBufferColorSurface());
    depth = RenderSurfaceHandle(device.GetBackBufferDepthSurface());
    return true;
}

bool IsBackBufferSurface(const RenderSurfaceHandle& surface)
{
    return surface.IsValid() && surface.object->isBackBuffer;
}

void SetDestinationActive(RenderTexture* destination, CubemapFace face, uint32_t flags)
{
    RenderSurfaceHandle color, depth;
    if (!GetDestRenderTargetSurfaces(destination, color, depth))
        return;
    RenderTexture* textures[1] = {destination};
    RenderTexture::SetActive(1, &color, depth, textures, 0, face, flags);
}

// A null active texture, the back buffer, counts as not multisampled here.
bool ActiveIsMultisampled()
{
    RenderTexture* active = RenderTexture::GetActive();
    return active != nullptr && active->GetAntiAliasing() > 1;
}
}  // namespace

// --- Chain management

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // There is no check for duplicates: a filter added twice runs twice, until RemoveImageFilter
    // takes out both entries.
    InsertByComponentIndex(filter.afterOpaque ? m_AfterOpaqueFilters : m_Filters, filter);
}

// Equality ignores the afterOpaque flag, so the filter passed in may not tell which list holds its
// match; both are searched.
void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    RemoveFrom(m_AfterOpaqueFilters, filter);
    RemoveFrom(m_Filters, filter);
}

// Runs before the frame's DoRender calls, which read the two targets taken here. The caller passes
// needsRT when it wants the targets even without filters.
void ImageFilters::Prepare(bool needsRT, bool hdr, int antiAliasing)
{
    if (!HasFilters() && !needsRT)
        return;
    if (!ImageEffectsSupported())
    {
        if (!s_PrepareErrorLogged)
        {
            s_PrepareErrorLogged = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // Targets a previous frame left behind (its end stage never ran) go back
    // first, so a second set-up in one frame does not hold four temporaries.
    ReleaseOwned(m_TargetBeforeOpaque);
    ReleaseOwned(m_TargetAfterOpaque);
    bool afterOpaqueHDR = hdr;
    // One converting filter is enough to make the after-opaque target LDR, because it holds the
    // result of the whole list. The before-opaque target keeps the caller's setting, since the
    // unfiltered scene is drawn into it.
    for (const ImageFilter& filter : m_AfterOpaqueFilters)
        if (filter.transformsToLDR)
            afterOpaqueHDR = false;
    // Only this target gets a depth buffer. The after-opaque one has none, and DoRender binds this
    // target's depth beside it when the sizes match.
    m_TargetBeforeOpaque = MakeTemp(true, hdr, antiAliasing);
    m_TargetAfterOpaque = MakeTemp(false, afterOpaqueHDR, antiAliasing);
}

// The texture comes in by value because callers pass the fields themselves: the local copy
// survives when the field is set to null. Each field naming the texture is cleared before the
// release, so if two fields held the same one, a second call gets null and nothing is released
// twice.
void ImageFilters::ReleaseOwned(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (m_TargetFinal == texture)
        m_TargetFinal = nullptr;
    if (m_TargetBeforeOpaque == texture)
        m_TargetBeforeOpaque = nullptr;
    if (m_TargetAfterOpaque == texture)
        m_TargetAfterOpaque = nullptr;
    ReleaseTemp(texture);
}

// Tells which target holds the scene once the after-opaque stage is over. The test must agree with
// the destination chosen in DoRender, or the last stage would read a texture that was not written.
// With filters in both lists and needsRT false, the answer is the after-opaque target when
// usesScreen is false and the before-opaque one when it is true.
RenderTexture* ImageFilters::GetTargetAfterOpaque(bool needsRT, bool usesScreen) const
{
    if (!m_AfterOpaqueFilters.empty() && (!m_Filters.empty() || needsRT) && (!usesScreen || needsRT))
        return m_TargetAfterOpaque;
    return m_TargetBeforeOpaque;
}

// Takes the LDR replacement while the old texture is still held, so the pool cannot hand the same
// one back. Fields that named the old texture follow to the new one, or become null when the pool
// gives none. A null input stays null and takes nothing.
RenderTexture* ImageFilters::SwitchTargetToLDR(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    RenderTexture* replacement = MakeTemp(false, false, 1);
    ReleaseTemp(texture);
    if (m_TargetBeforeOpaque == texture)
        m_TargetBeforeOpaque = replacement;
    if (m_TargetAfterOpaque == texture)
        m_TargetAfterOpaque = replacement;
    return replacement;
}

// Gives the texture back without a replacement and sets the caller's own variable to null through
// the reference, so it cannot be used after the release.
void ImageFilters::ReleaseTargetForLDR(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    ReleaseTemp(texture);
    if (m_TargetBeforeOpaque == texture)
        m_TargetBeforeOpaque = nullptr;
    if (m_TargetAfterOpaque == texture)
        m_TargetAfterOpaque = nullptr;
    texture = nullptr;
}

// Runs one list: each filter reads what the one before it wrote, and the last one writes the
// stage's destination. The after-opaque call leaves the two targets in place for the call that
// follows; the other call releases them.
void ImageFilters::DoRender(RenderTexture* target, bool needsRT, bool afterOpaque, bool usesScreen, bool hdr)
{
    if (!ImageEffectsSupported())
        return;
    // Stands as the final target unless a filter or the plain copy below writes somewhere else.
    m_TargetFinal = RenderTexture::GetActive();

    RenderTexture* source;
    RenderTexture* destination;
    if (afterOpaque)
    {
        source = m_TargetBeforeOpaque;
        // The result goes to the intermediate target only when a later step will read it from
        // there; otherwise this stage already writes to the camera's target. GetTargetAfterOpaque
        // repeats this condition, so change both together.
        destination = ((!usesScreen && !m_Filters.empty()) || needsRT) ? m_TargetAfterOpaque : target;
    }
    else
    {
        source = GetTargetAfterOpaque(needsRT, usesScreen);
        destination = target;
    }

    const bool savedInside = s_InsideFilterChain;
    RenderTexture* const savedSrc = s_CurrentSrcRT;
    RenderTexture* const savedFinal = s_CurrentFinalRT;
    // Stays false except around a callback, so targets set between filters are not paired with the
    // first source's depth.
    s_InsideFilterChain = false;
    s_CurrentSrcRT = source;
    s_CurrentFinalRT = destination;

    // A callback that edits the chain changes the vectors, not this stage.
    const std::vector<ImageFilter> stage = afterOpaque ? m_AfterOpaqueFilters : m_Filters;
    // Starts as the caller's setting and drops to false at the first converting filter that is not
    // last; temporaries taken from then on are LDR.
    bool hdrNow = hdr;
    GfxDevice& device = *GetGfxDevice();
    // The idle buffer of the pair. Take three filters, source S and destination D, with no
    // conversion: the first writes a new temporary T and leaves S idle, the second writes S and
    // leaves T idle, and the third reads S and writes D. At the end setAside holds T and
    // lastSourceSpare holds S.
    RenderTexture* spare = nullptr;
    RenderTexture* setAside = nullptr;
    RenderTexture* lastSourceSpare = nullptr;
    RenderTexture* src = source;
    for (size_t k = 0; k < stage.size(); ++k)
    {
        const ImageFilter& filter = stage[k];
        const bool last = k + 1 == stage.size();
        RenderTexture* dest;
        if (last)
        {
            dest = destination;
            // The last filter has no use for the idle buffer, but it must still go back to the
            // pool, so it is remembered until the loop is over.
            setAside = spare;
            spare = nullptr;
        }
        else
        {
            // The switch comes before dest is chosen, so the converting filter itself already
            // writes into an LDR buffer. The last filter is left out because its destination is
            // fixed by the stage.
            if (filter.transformsToLDR && hdrNow)
            {
                spare = SwitchTargetToLDR(spare);
                hdrNow = false;
            }
            dest = spare != nullptr ? spare : MakeTemp(false, hdrNow, 1);
            spare = nullptr;
        }

        s_InsideFilterChain = true;
        RenderSurfaceHandle color, depth;
        if (GetDestRenderTargetSurfaces(dest, color, depth))
        {
            // The old colour is dropped before the callback, so a filter cannot count on what its
            // destination held before. The back buffer's colour is left alone.
            if (!IsBackBufferSurface(color) && color.IsValid())
                device.DiscardContents(color);
            if (depth.IsValid())
            {
                // A depth buffer shared with the first source still holds the scene's depth, which
                // later drawing needs, so it must not be discarded like a private one.
                const bool sharedWithSource = s_CurrentSrcRT != nullptr && depth == s_CurrentSrcRT->GetDepthSurfaceHandle();
                if (sharedWithSource || IsBackBufferSurface(depth))
                    device.IgnoreNextUnresolveOnRS(depth);
                else
                    device.DiscardContents(depth);
            }
            if (filter.callback != nullptr)
                filter.callback(filter.component, src, dest);
        }
        s_InsideFilterChain = false;

        // After a conversion the HDR source cannot serve as the next LDR destination, so it goes
        // back to the pool now instead of becoming the spare. The next filter then takes a new
        // temporary, unless it is the last. Later converting filters in the same stage also come
        // through here.
        if (hdr && filter.transformsToLDR && !hdrNow)
        {
            if (src != nullptr)
            {
                if (m_TargetBeforeOpaque == src)
                    m_TargetBeforeOpaque = nullptr;
                if (m_TargetAfterOpaque == src)
                    m_TargetAfterOpaque = nullptr;
                // The camera's own target belongs to the caller, not to the pool.
                if (src != target)
                    ReleaseTemp(src);
            }
            spare = nullptr;
        }
        else if (src != nullptr)
        {
            src->CorrectVerticalTexelSize(true);
            spare = src;
            if (last)
                lastSourceSpare = src;
        }
        src = dest;
    }

    bool copied = false;
    // With no filter to carry the picture over, a scene drawn into the intermediate target still
    // has to reach the destination. An empty after-opaque stage copies nothing, because the later
    // stage then reads the before-opaque target directly.
    if (stage.empty() && needsRT && !afterOpaque)
    {
        Blit(source, destination);
        copied = true;
    }

    // The drawing after the stage keeps the first source's depth buffer.
    if (s_CurrentSrcRT != nullptr && s_CurrentFinalRT != nullptr)
    {
        const RenderSurfaceHandle srcDepth = s_CurrentSrcRT->GetDepthSurfaceHandle();
        const RenderSurfaceHandle activeDepth = device.GetActiveRenderDepthSurface();
        // The source's depth replaces the active one only if width, height and sample count all
        // match, since surfaces bound together must agree. When no valid depth is active the size
        // counts as 0x0, so a real depth buffer does not match and the binding stays as it is.
        if (srcDepth.IsValid() && srcDepth != activeDepth)
        {
            const int width = activeDepth.IsValid() ? activeDepth.object->width : 0;
            const int height = activeDepth.IsValid() ? activeDepth.object->height : 0;
            const int samples = activeDepth.IsValid() ? activeDepth.object->samples : 1;
            if (srcDepth.object->width == width && srcDepth.object->height == height && srcDepth.object->samples == samples)
            {
                // The colour surface is read back and bound again unchanged; only the depth is
                // exchanged.
                RenderSurfaceHandle activeColor = device.GetActiveRenderColorSurface(0);
                RenderTexture* textures[1] = {destination};
                RenderTexture::SetActive(1, &activeColor, srcDepth, textures, 0, kCubeFaceUnknown, 0);
            }
        }
    }

    if (!stage.empty() || copied)
        m_TargetFinal = destination;

    // Both leftovers go back, unless a field still names them, as those are released by the code
    // below or needed by the next stage, or unless they are the caller's target.
    for (RenderTexture* texture : {setAside, lastSourceSpare})
        if (texture != nullptr && texture != m_TargetBeforeOpaque && texture != m_TargetAfterOpaque && texture != target)
            ReleaseTemp(texture);

    if (!afterOpaque)
    {
        ReleaseTemp(m_TargetBeforeOpaque);
        m_TargetBeforeOpaque = nullptr;
        if (m_TargetAfterOpaque != nullptr)
        {
            ReleaseTemp(m_TargetAfterOpaque);
            // Compared before m_TargetAfterOpaque is cleared, so GetTargetFinal does not go on
            // returning a texture that has just been released.
            if (m_TargetFinal == m_TargetAfterOpaque)
                m_TargetFinal = nullptr;
            m_TargetAfterOpaque = nullptr;
        }
    }

    s_InsideFilterChain = savedInside;
    s_CurrentSrcRT = savedSrc;
    s_CurrentFinalRT = savedFinal;
}

// --- Blits

RenderTexture* GetTemporaryRT(bool depth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr || !IsGfxDevice())
        return nullptr;
    GfxDevice& device = *GetGfxDevice();
    const RenderTextureFormat format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // Width and height are halved separately: halfWidth alone passes -2 and -1, which gives a
    // texture half as wide at full height.
    RenderTexture* texture = pool->GetTempBuffer(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth ? kDepthFormat24 : kDepthFormatNone, format,
                                                 0, kRTReadWriteDefault, antiAliasing);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("ImageEffects Temp");
    texture->CorrectVerticalTexelSize(true);
    return texture;
}

// Drops the reference only; the material is not destroyed here, and a later GetBlitCopyMaterial
// call would build a new one.
void CleanupImageFilterGlobals()
{
    s_BlitMaterial = PPtr<Vezod::Material>();
}

Vezod::Material* ImageFilters::GetBlitCopyMaterial()
{
    if (Vezod::Material* material = s_BlitMaterial)
        return material;
    Shader* shader = nullptr;
    // The lookup by name comes first; the built-in resource is the fallback when there is no
    // mapper or it does not know the shader.
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader("Hidden/BlitCopy");
    if (shader == nullptr)
        if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
            shader = resources->GetResource<Shader>("Internal-BlitCopy.shader");
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, kBlitMaterialHideFlags);
    s_BlitMaterial = PPtr<Vezod::Material>(material);
    return material;
}

// With a null source and a real destination the screen is read back into the texture without any
// material. All other cases draw with the copy material, using all its passes.
void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    if (source == nullptr && destination != nullptr)
    {
        // The screen's pixels under the current camera (or the destination's size).
        Rectf rect(0.0f, 0.0f, static_cast<float>(destination->GetGLWidth()), static_cast<float>(destination->GetGLHeight()));
        if (Camera* camera = GetRenderManager().GetCurrentCamera())
            rect = camera->GetRenderRectangle();
        const RectInt pixels = RectfToRectInt(rect);
        destination->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    if (Vezod::Material* material = GetBlitCopyMaterial())
        Blit(source, destination, material, -1, true, kCubeFaceUnknown);
}

// Draws a full-screen quad with one pass, or with all passes in order when pass is -1. With setRT
// false the quad goes to whatever target is active, except when that target is multisampled: then
// the destination is set anyway, with the resolve flag.
void ImageFilters::Blit(Texture* source, RenderTexture* destination, Vezod::Material* material, int pass, bool setRT, CubemapFace face)
{
    if (material == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = *GetGfxDevice();
    // Read before the destination is set, because setting it changes which texture is active.
    const bool multisampled = ActiveIsMultisampled();
    if (multisampled || setRT)
        SetDestinationActive(destination, face, multisampled ? kSetActiveMultisampleResolveFlag : 0);

    bool setMainTex = false;
    bool invertY = false;
    float u = 1.0f, v = 1.0f;
    if (source != nullptr)
    {
        if (material->HasProperty(MainTexName()))
        {
            material->SetTexture(MainTexName(), source);
            setMainTex = true;
        }
        invertY = source->GetTexelSizeY() < 0.0f;
        // Here the image fills only part of the texture, so the quad's coordinates stop where the
        // data ends. Data of 960x540 in a 1920x1080 texture gives 0.5 for both u and v.
        if (source->GetUsageMode() == kUsageModeScaledData && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            u = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGLWidth());
            v = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGLHeight());
        }
    }
    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        const int passCount = material->GetPassCount();
        Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
        if (pass >= -1 && pass < passCount)
        {
            // With three passes, -1 covers 0 to 2 and a pass of 1 covers just that one. A material
            // without passes draws nothing for -1 and logs no error.
            const int first = pass == -1 ? 0 : pass;
            const int end = pass == -1 ? passCount : pass + 1;
            for (int p = first; p < end; ++p)
            {
                const ChannelAssigns* channels = material->SetPassSlow(p, context, 0, true);
                if (channels != nullptr)
                    GraphicsHelper::DrawQuad(device, channels, invertY, u, v);
            }
        }
        else
        {
            ErrorString(Format("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass, material->GetName(), passCount).c_str());
        }
    }
    // The shared material must not keep pointing at a source that may go back to the pool after
    // the blit. Only a texture set above is cleared.
    if (setMainTex)
        material->SetTexture(MainTexName(), nullptr);
}

// Draws one quad per pass in which each corner carries tapCount texture coordinates, so a blur
// shader gets its sample positions ready made. Unlike the other blit, it sets the destination on
// every call.
void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Vezod::Material* material, int tapCount, const Vector2f* offsets,
                                CubemapFace face)
{
    if (material == nullptr || !IsGfxDevice())
        return;
    // A null offset list counts as no taps, which keeps the loops below from reading it.
    if (offsets == nullptr)
        tapCount = 0;
    GfxDevice& device = *GetGfxDevice();
    SetDestinationActive(destination, face, ActiveIsMultisampled() ? kSetActiveMultisampleResolveFlag : 0);

    bool setMainTex = false;
    bool invertY = false;
    Vector2f texel(0.0f, 0.0f);
    if (source != nullptr)
    {
        if (material->HasProperty(MainTexName()))
        {
            material->SetTexture(MainTexName(), source);
            setMainTex = true;
        }
        invertY = source->GetTexelSizeY() < 0.0f;
        if (source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
            texel = Vector2f(1.0f / static_cast<float>(source->GetGLWidth()), 1.0f / static_cast<float>(source->GetGLHeight()));
    }
    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        // Without taps there is no first offset to pass on.
        const Vector2f first = tapCount > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
        const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
        const int passCount = material->GetPassCount();
        for (int p = 0; p < passCount; ++p)
        {
            // Set before the pass is applied, so that the pass sees it. The shader gets the first
            // offset in x and y, and 1 in the last component when the source is upside down.
            material->SetColor(BlurOffsetsName(), ColorRGBAf(first.x, first.y, 0.0f, invertY ? 1.0f : 0.0f));
            const ChannelAssigns* channels = material->SetPassSlow(p, context, 0, true);
            device.ImmediateBegin(kPrimitiveQuads, channels);
            for (const float* corner : corners)
            {
                for (int j = 0; j < tapCount; ++j)
                {
                    const float tu = corner[0] + offsets[j].x * texel.x;
                    // A flipped source mirrors both the corner and the offset. At corner 1 with an
                    // offset of 2 and a texel of 0.01, the upright value is 1.02 and the flipped
                    // one is -0.02, which is 1 - 1.02.
                    const float tv = invertY ? (1.0f - corner[1]) - offsets[j].y * texel.y : corner[1] + offsets[j].y * texel.y;
                    device.ImmediateTexCoord(j, tu, tv, 0.0f);
                }
                device.ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    if (setMainTex)
        material->SetTexture(MainTexName(), nullptr);
}

void ImageFilters::DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool invertY, float uScale, float vScale)
{
    GraphicsHelper::DrawQuad(device, channels, invertY, uScale, vScale);
}

// Goes through the same surface lookup as the blits, so a filter that sets the chain's final
// destination this way also gets the first source's depth.
void ImageFilters::SetCurrentRenderTarget(RenderTexture* texture, uint32_t flags, CubemapFace face)
{
    SetDestinationActive(texture, face, flags);
}
