// The light component (class 108): one spot, directional, point or area light on
// a game object. While it is enabled on an active game object it sits in the
// light manager's list, from which each camera's light culling picks the lights
// it sees.
//
// The component precomputes what the render paths read of it (Precalc): the
// final colour in the active colour space, the spot cone terms, the texture
// bound as "_LightTexture0" with the mode GetMatrix maps world space onto it
// by, the light-type keyword, and its halo and flare entries. Its vertex-light
// record is refreshed lazily. Area lights are stored for baking only and never
// lit at run time. Main thread only; culling jobs read the derived values while
// the main thread leaves them alone.
//
// Also here: the attenuation curve the engine shares (the built-in attenuation
// texture, the per-object light order, lighting folded into spherical
// harmonics), the upload of vertex lights, and the forward path's light scissor.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/PPtr.h"

class GfxDevice;
class RenderEventsContext;
class Texture;
namespace Rizuzev
{
    class ShaderPassContext;
}

// Stored in files ("m_Type").
enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3
};

// Stored in files ("m_RenderMode").
enum LightRenderMode : int32_t
{
    // Per-pixel while the quality level's pixel light budget lasts.
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    // Never per-pixel and never the main light.
    kLightRenderModeNotImportant = 2
};

// How GetMatrix maps world space onto "_LightTexture0".
enum LightTextureMode : int32_t
{
    kLightTextureModeSpot = 0,
    kLightTextureModePoint = 1,
    kLightTextureModeDirectionalCookie = 2,
    kLightTextureModeNone = 3
};

// A light's shadow settings ("m_Shadows"); a type of 0 casts none.
struct ShadowSettings
{
    int32_t m_Type = 0;
    // -1: the quality level's shadow resolution.
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;

    void Reset() { *this = ShadowSettings(); }

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One light as vertex lighting sees it; arrays of these are uploaded by
// SetVertexLightShaderParams.
struct GfxVertexLight
{
    // World position with w 1, or a directional light's forward direction with w 0.
    Vector4f position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    // A spot light's forward direction with w 0; (1, 0, 0, 0) for the others.
    Vector4f spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    float range = 0.0f;
    // 25 / range² for spot and point lights, 0 for directional ones.
    float quadAtten = 0.0f;
    // Degrees for a spot light, -1 for the others.
    float spotAngle = 0.0f;
    int32_t type = kLightDirectional;
};

class Light : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Light, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // "m_Lightmapping": one bit.
    enum Lightmapping : int32_t
    {
        // Baked into lightmaps and still lit at run time for what is not lightmapped.
        kLightmappingMixed = 1,
        // No run-time lighting once lightmapped.
        kLightmappingBakedOnly = 2,
        kLightmappingRealtimeOnly = 4
    };

    typedef ListNode<Light> LightListNode;

    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // The transform moved: refresh the cached matrix and position (while in the
    // manager) and the derived values; the vertex-light record always goes stale.
    void TransformChanged();

    // Every derived value: final colour, spot cone terms, light texture, mode
    // and keyword, halo and flare.
    void Precalc();
    void SetupAttenuation();
    void SetupHalo();
    void SetupFlare();

    // --- Setters that refresh what depends on them
    void SetType(LightType type);
    void SetColor(const ColorRGBAf& color);
    // Clamped to [0, 8]; a NaN counts as 0.
    void SetIntensity(float intensity);
    // Only the shadow type; nothing is recomputed.
    void SetShadows(int type);
    void SetShadowSettings(const ShadowSettings& settings) { m_Shadows = settings; }
    void SetActuallyLightmapped(bool lightmapped);
    // Checks the cookie (a wrong kind is dropped) and recomputes.
    void SetCookie(Texture* cookie);
    // The lens flare asset (class Flare, 121), or null.
    void SetFlare(Object* flare);

    // --- Setters that only store: the change shows at the next Precalc
    void SetRange(float range) { m_Range = range; }
    void SetSpotAngle(float angle) { m_SpotAngle = angle; }
    void SetCookieSize(float size) { m_CookieSize = size; }
    void SetDrawHalo(bool drawHalo) { m_DrawHalo = drawHalo; }
    void SetRenderMode(LightRenderMode mode) { m_RenderMode = mode; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetLightmapping(int lightmapping) { m_Lightmapping = lightmapping; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }
    ShadowSettings& GetWritableShadowSettings() { return m_Shadows; }

    // --- Getters
    LightType GetType() const { return static_cast<LightType>(m_Type); }
    const ColorRGBAf& GetColor() const { return m_Color; }
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    LightRenderMode GetRenderMode() const { return static_cast<LightRenderMode>(m_RenderMode); }
    int GetLightmapping() const { return m_Lightmapping; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    int GetShadows() const { return m_Shadows.m_Type; }
    int GetCookieInstanceID() const { return m_Cookie.GetInstanceID(); }
    int GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }
    // The resolved cookie (loaded when needed), or null.
    Texture* GetCookie() const;
    // The texture bound as "_LightTexture0", or null.
    Texture* GetLightTexture() const;
    LightTextureMode GetLightTextureMode() const { return static_cast<LightTextureMode>(m_LightTextureMode); }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    bool IsInLightManager() const { return m_ListNode.IsInList(); }
    LightListNode& GetListNode() { return m_ListNode; }
    // The transform as last cached (see the state notes in Light.cpp).
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocalNoScale; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }

    // The stored shadow resolution, or the quality level's when it is -1.
    int GetFinalShadowResolution() const;
    // 2 for area lights (they are only baked), else "m_Lightmapping".
    int GetLightmappingForBake() const;
    // Lights with a degenerate range or cone light nothing.
    bool IsValidToRender() const;
    // Colour × intensity with red, green and blue linearised whatever the colour space.
    ColorRGBAf GetFinalLightColorLinearSpace() const;

    // From a world-to-light matrix, the matrix that maps world space onto the
    // light texture for the current texture mode; left unwritten in mode None.
    void GetMatrix(const Matrix4x4f* worldToLight, Matrix4x4f* lightMatrix) const;
    // "_LightColor0" = final colour × multiplier; the light texture as "_LightTexture0".
    void SetPropsToRizuzev(float multiplier) const;
    // The light-type keyword of the shared pass context.
    void SetLightKeyword() const;
    // The vertex-light record, refreshed first when stale.
    const GfxVertexLight& GetVertexLightData();
    void ComputeVertexLightData();
    bool IsVertexLightDataDirty() const { return m_VertexLightDataDirty; }
    // The command buffers attached to the light's 4 render events (its shadow
    // map and screen-space shadow mask passes); rendering itself may run them.
    RenderEventsContext& GetRenderEventsContext() const { return *m_RenderEvents; }

    // --- Attenuation: one falloff curve with the quadratic factor 25 / range²
    static float CalcQuadFac(float range) { return 25.0f / (range * range); }
    // At x = squared distance / squared range: the curve of the built-in
    // attenuation texture (builtintex::AttenuateNormalized).
    static float AttenuateNormalized(float x);
    // At a squared distance, without the fade.
    float AttenuateApprox(float squaredDistance) const { return 1.0f / (1.0f + CalcQuadFac(m_Range) * squaredDistance); }

private:
    bool IsActiveAndEnabled() const;
    void CacheTransform();
    template<class TransferFunction>
    void TransferOldVersionConversions(TransferFunction& transfer);

    LightListNode m_ListNode;
    Matrix4x4f m_WorldToLocalNoScale;
    Vector3f m_WorldPosition;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color;
    ColorRGBAf m_FinalColor;
    PPtr<Object> m_Flare;   // a Flare
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int32_t m_RenderMode;
    int32_t m_Lightmapping;
    int32_t m_Type;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    float m_BounceIntensity;
    PPtr<Texture> m_LightTexture;
    int32_t m_LightTextureMode;
    int32_t m_KeywordIndex;
    // The halo manager's handle (0 for none) and the flare manager's (-1 for none).
    int32_t m_HaloHandle;
    int32_t m_FlareHandle;
    GfxVertexLight m_VertexLightData;
    bool m_VertexLightDataDirty;
    RenderEventsContext* m_RenderEvents;
};

// Uploads up to eight lights of the list (null entries skipped) as the device's
// vertex lights, with the fixed-function ambient of the render settings.
void SetupVertexLights(const std::vector<Light*>& lights);
// Uploads up to eight records into the device's vertex-light values (in view
// space, by the device's "vezod_MatrixV") and sets the light-type keyword of
// the context: "SPOT" when some record is a spot, else "POINT" when some is not
// directional, else none.
void SetVertexLightShaderParams(int count, const GfxVertexLight* lights, Rizuzev::ShaderPassContext& context);

// The forward path's light scissor: a light rectangle in viewport units scaled
// onto the viewport (its origin added unless skipped), rounded to pixels.
void SetLightScissorRect(const Rectf& lightRect, const Rectf& viewport, bool skipViewportOrigin, GfxDevice& device);
// Restores the old scissor rectangle, or switches the scissor off.
void ClearScissorRect(bool restore, const RectInt& oldRect, GfxDevice& device);

void RegisterClass_Light();
