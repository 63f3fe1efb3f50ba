// A camera's image filters: post-processing callbacks that read a source
// render texture and write a destination, in two stages (after the opaque
// queue and the sky, and at the end of the camera), ping-ponging over pooled
// temporaries; and the blits the whole renderer uses (copies, full-screen
// quads with a material, multi-tap quads). Main thread only: a stage keeps the
// running chain's source and destination in process-wide state, saved and
// restored around each stage so a camera rendered from inside a filter leaves
// the outer stage intact.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"

class ChannelAssigns;
class GfxDevice;
class RenderTexture;
class Texture;
namespace Vezod
{
class Component;
class Material;
}  // namespace Vezod

// A null source or destination stands for the back buffer.
typedef void (*ImageFilterCallback)(Vezod::Component* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Vezod::Component* component = nullptr;
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;

    ImageFilter() = default;
    ImageFilter(Vezod::Component* c, ImageFilterCallback f, bool toLDR, bool opaque) : component(c), callback(f), transformsToLDR(toLDR), afterOpaque(opaque) {}
    // The flags take no part: one component's callback is one filter.
    bool operator==(const ImageFilter& other) const { return component == other.component && callback == other.callback; }
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Filters run in the order of their components on the game object; a
    // component that is not listed (index -1) runs first.
    void AddImageFilter(const ImageFilter& filter);
    // Every copy, in both stages.
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasFilters() const { return !m_AfterOpaqueFilters.empty() || !m_Filters.empty(); }
    bool HasAfterOpaqueFilters() const { return !m_AfterOpaqueFilters.empty(); }
    const std::vector<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }

    // The frame's before- and after-opaque targets (camera set-up).
    void Prepare(bool needsRT, bool hdr, int antiAliasing);
    RenderTexture* GetTargetBeforeOpaque() const { return m_TargetBeforeOpaque; }
    RenderTexture* GetTargetAfterOpaque(bool needsRT, bool usesScreen) const;
    RenderTexture* GetTargetFinal() const { return m_TargetFinal; }
    // One stage; target is the camera's target texture (null for the screen).
    void DoRender(RenderTexture* target, bool needsRT, bool afterOpaque, bool usesScreen, bool hdr);

    RenderTexture* SwitchTargetToLDR(RenderTexture* texture);
    void ReleaseTargetForLDR(RenderTexture*& texture);

    static void Blit(Texture* source, RenderTexture* destination);
    static void Blit(Texture* source, RenderTexture* destination, Vezod::Material* material, int pass, bool setRT, CubemapFace face);
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Vezod::Material* material, int tapCount, const Vector2f* offsets,
                             CubemapFace face);
    static void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool invertY, float uScale, float vScale);
    static void SetCurrentRenderTarget(RenderTexture* texture, uint32_t flags, CubemapFace face);
    // "Hidden/BlitCopy"'s material, made once; null (logged) without the shader.
    static Vezod::Material* GetBlitCopyMaterial();

private:
    void ReleaseOwned(RenderTexture* texture);

    std::vector<ImageFilter> m_AfterOpaqueFilters;
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_TargetBeforeOpaque = nullptr;
    RenderTexture* m_TargetAfterOpaque = nullptr;
    RenderTexture* m_TargetFinal = nullptr;
};

// A pooled "ImageEffects Temp" of the camera's size (-2: half of it), null
// when the pool gives none.
RenderTexture* GetTemporaryRT(bool depth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight);
// Forgets the blit material at shutdown.
void CleanupImageFilterGlobals();
