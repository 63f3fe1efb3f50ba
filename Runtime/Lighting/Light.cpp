// The light component: lifecycle, stored form, consistency, derived values,
// halo and flare entries and the vertex-light record. The shader-state writes
// (light colour and texture, keywords, vertex-light upload, scissor) are in
// LightShaderState.cpp.
//
// State notes. The transform cache (world-to-local without scale and world
// position) is what culling, the forward add passes and the spherical-harmonics
// folding read as the light's position. It is refreshed when the light joins
// the manager, on transform changes while it is in the manager, and on an
// awake that did not come from a file. Derived values are only as fresh as the
// last Precalc; the stored-only setters (range, spot angle, cookie size, halo)
// take effect at the next one.
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Light, kObjectClassSealed)

void RegisterClass_Light()
{
    RegisterInitializeClassCallback(kLightClassID, &Light::RegisterClass, &Light::InitializeClass, nullptr, &Light::CleanupClass);
}

static CoreClassRegistration s_LightRegistration(kLightClassID, RegisterClass_Light);

VEZOD_INTERFACE_SLOT(ILightHalos, s_LightHalos, GetLightHalos, SetLightHalos);
VEZOD_INTERFACE_SLOT(ILightFlares, s_LightFlares, GetLightFlares, SetLightFlares);
VEZOD_INTERFACE_SLOT(ILightProbeLookup, s_LightProbeLookup, GetLightProbeLookup, SetLightProbeLookup);

namespace
{
// Fields that readers rely on finding flagged as they were written.
const TransferMetaFlags kLightFieldFlags = static_cast<TransferMetaFlags>(0x800);
const TransferMetaFlags kLightmappedFlags = static_cast<TransferMetaFlags>(0x800001);

const int kNoHalo = 0;
const int kNoFlare = -1;
// A light's flare is never occluded by layers 1 and 2 (transparent effects and
// raycast-ignoring objects).
const uint32_t kFlareIgnoredLayers = 6;

// The default values of a new light; a light read from a file gets its own.
const ColorRGBAf kDefaultColor(1.0f, 1.0f, 1.0f, 1.0f);
const float kDefaultIntensity = 1.0f;
const float kDefaultRange = 10.0f;
const float kDefaultSpotAngle = 30.0f;
const float kDefaultCookieSize = 10.0f;
// The spot cone terms of 30 degrees, so a reset light is consistent before its first Precalc.
const float kDefaultCotanHalfSpotAngle = 3.7320507f;
const float kDefaultInvCosHalfSpotAngle = 1.0352762f;
const float kMaxIntensity = 8.0f;

// Clamps into [low, high]; a NaN goes to the lower bound, so a stored NaN can
// never slip through a consistency check into culling or the shaders.
float ClampOrLow(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

float AtLeast(float value, float low)
{
    return !(value >= low) ? low : value;
}

bool IsProjectLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

Transform* TransformOf(const Light& light)
{
    Vezod::GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? QueryTransform(*gameObject) : nullptr;
}

Vector3f ForwardOf(const Light& light)
{
    Transform* transform = TransformOf(light);
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
}

Vector3f PositionOf(const Light& light)
{
    Transform* transform = TransformOf(light);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

uint32_t LayerMaskOf(const Light& light)
{
    return light.GetGameObject().GetLayerMask();
}

// A halo colour channel: the scaled value rounded to a byte, saturating at 255.
uint8_t HaloChannel(float value)
{
    const float v = value > 0.0f ? value : 0.0f;
    return static_cast<uint8_t>(static_cast<int>((v > 1.0f ? 255.0f : 255.0f * v) + 0.5f));
}

void OnTransformChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Light*>(static_cast<Object*>(receiver))->TransformChanged();
}
}  // namespace

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", kLightFieldFlags);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
}

Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ListNode(this), m_WorldPosition(0.0f, 0.0f, 0.0f), m_Color(kDefaultColor), m_FinalColor(kDefaultColor),
      m_Intensity(kDefaultIntensity), m_Range(kDefaultRange), m_SpotAngle(kDefaultSpotAngle), m_CookieSize(kDefaultCookieSize),
      m_CotanHalfSpotAngle(kDefaultCotanHalfSpotAngle), m_InvCosHalfSpotAngle(kDefaultInvCosHalfSpotAngle), m_RenderMode(kLightRenderModeAuto),
      m_Lightmapping(kLightmappingRealtimeOnly), m_Type(kLightPoint), m_DrawHalo(false), m_ActuallyLightmapped(false), m_BounceIntensity(1.0f),
      m_LightTextureMode(kLightTextureModeNone), m_KeywordIndex(keywords::kDirectional), m_HaloHandle(kNoHalo), m_FlareHandle(kNoFlare),
      m_VertexLightDataDirty(true), m_RenderEvents(new RenderEventsContext(RenderEventsContext::kLightEventCount))
{
    m_WorldToLocalNoScale.SetIdentity();
    m_CullingMask.m_Bits = ~0u;
}

Light::~Light()
{
    // Normally gone through RemoveFromManager already; a light destroyed while
    // still listed must not leave the manager a dangling node.
    if (m_ListNode.IsInList())
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
    delete m_RenderEvents;
}

void Light::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kLightClassID, kTransformChanged, &OnTransformChangedMessage, kTransformChanged.parameterClassId);
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
}

void Light::Reset()
{
    Super::Reset();
    m_Shadows.Reset();
    m_Color = kDefaultColor;
    m_Intensity = kDefaultIntensity;
    m_Range = kDefaultRange;
    m_SpotAngle = kDefaultSpotAngle;
    m_CookieSize = kDefaultCookieSize;
    m_Lightmapping = kLightmappingRealtimeOnly;
    m_CotanHalfSpotAngle = kDefaultCotanHalfSpotAngle;
    m_InvCosHalfSpotAngle = kDefaultInvCosHalfSpotAngle;
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = ~0u;
    m_BounceIntensity = 1.0f;
}

bool Light::IsActiveAndEnabled() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActive();
}

void Light::CacheTransform()
{
    if (Transform* transform = TransformOf(*this))
    {
        transform->GetWorldToLocalMatrixNoScale(m_WorldToLocalNoScale);
        m_WorldPosition = transform->GetPosition();
    }
}

void Light::AddToManager()
{
    CacheTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (m_ListNode.IsInList())
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
    if (m_HaloHandle != kNoHalo && s_LightHalos != nullptr)
        s_LightHalos->DeleteHalo(m_HaloHandle, this);
    if (m_FlareHandle != kNoFlare && s_LightFlares != nullptr)
        s_LightFlares->DeleteFlare(m_FlareHandle);
    m_HaloHandle = kNoHalo;
    m_FlareHandle = kNoFlare;
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A loaded light joined the manager in the base's awake, which cached its
    // transform; a light made or changed from code caches it here.
    if ((mode & kDidLoadFromDisk) == 0 && IsActiveAndEnabled())
        CacheTransform();
    m_VertexLightDataDirty = true;
    Precalc();
}

void Light::TransformChanged()
{
    if (m_ListNode.IsInList())
    {
        CacheTransform();
        Precalc();
    }
    m_VertexLightDataDirty = true;
}

void Light::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    m_RenderEvents->RemoveAllCommandBuffers();
}

// ---------------------------------------------------------------------------
// Derived values

void Light::Precalc()
{
    ColorRGBAf color = m_Color * m_Intensity;
    if (IsProjectLinear())
        color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    m_FinalColor = color;

    // Written as the angle is converted everywhere else, so the cone terms
    // match to the last bit.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(halfAngle);

    SetupAttenuation();
    SetupHalo();
    SetupFlare();
}

void Light::SetupAttenuation()
{
    Texture* cookie = GetCookie();
    switch (m_Type)
    {
    case kLightPoint:
        m_LightTexture = cookie != nullptr ? cookie : builtintex::GetAttenuationTexture();
        m_LightTextureMode = kLightTextureModePoint;
        m_KeywordIndex = cookie != nullptr ? keywords::kPointCookie : keywords::kPoint;
        break;
    case kLightDirectional:
        m_LightTexture = cookie;
        m_LightTextureMode = cookie != nullptr ? kLightTextureModeDirectionalCookie : kLightTextureModeNone;
        m_KeywordIndex = cookie != nullptr ? keywords::kDirectionalCookie : keywords::kDirectional;
        break;
    case kLightSpot:
        if (cookie == nullptr && IsActiveAndEnabled())
        {
            RenderSettings* settings = GetRenderSettingsPtr();
            Object* fallback = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
            cookie = fallback != nullptr && fallback->Is<Texture>() ? static_cast<Texture*>(fallback) : nullptr;
        }
        m_LightTexture = cookie;
        m_LightTextureMode = kLightTextureModeSpot;
        m_KeywordIndex = keywords::kSpot;
        break;
    default:
        // Area lights are only baked: what they bind stays as it was.
        break;
    }
}

void Light::SetupHalo()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (m_DrawHalo && IsActiveAndEnabled())
    {
        if (settings == nullptr)
            return;
        const float strength = settings->GetHaloStrength();
        if (m_HaloHandle == kNoHalo)
            m_HaloHandle = s_LightHalos != nullptr ? s_LightHalos->AddHalo() : kNoHalo;
        if (m_HaloHandle == kNoHalo)
            return;
        const ColorRGBAf scaled = m_Color * m_Intensity;
        // The halo texture is authored in gamma space: its colour takes the
        // gamma-encoded strength, its size the strength itself.
        const float gammaStrength = LinearToGammaSpace(strength);
        const ColorRGBA32 color(HaloChannel(scaled.r * gammaStrength), HaloChannel(scaled.g * gammaStrength), HaloChannel(scaled.b * gammaStrength),
                                HaloChannel(scaled.a * gammaStrength));
        if (s_LightHalos != nullptr)
            s_LightHalos->UpdateHalo(m_HaloHandle, PositionOf(*this), color, strength * m_Range, LayerMaskOf(*this), this);
    }
    else if (m_HaloHandle != kNoHalo)
    {
        if (s_LightHalos != nullptr)
            s_LightHalos->DeleteHalo(m_HaloHandle, this);
        m_HaloHandle = kNoHalo;
    }
}

void Light::SetupFlare()
{
    Object* flare = m_Flare;
    if (flare != nullptr && !flare->IsDerivedFrom(kFlareClassID))
        flare = nullptr;
    if (flare != nullptr && IsActiveAndEnabled())
    {
        RenderSettings* settings = GetRenderSettingsPtr();
        if (settings == nullptr)
            return;
        const bool directional = m_Type == kLightDirectional;
        const Vector3f vector = directional ? ForwardOf(*this) : PositionOf(*this);
        if (m_FlareHandle == kNoFlare)
            m_FlareHandle = s_LightFlares != nullptr ? s_LightFlares->AddFlare() : kNoFlare;
        if (m_FlareHandle == kNoFlare)
            return;
        if (s_LightFlares != nullptr)
            s_LightFlares->UpdateFlare(m_FlareHandle, *flare, vector, directional, settings->GetFlareStrength(), m_Color * m_Intensity,
                                      settings->GetFlareFadeSpeed(), LayerMaskOf(*this), kFlareIgnoredLayers);
    }
    else if (m_FlareHandle != kNoFlare)
    {
        if (s_LightFlares != nullptr)
            s_LightFlares->DeleteFlare(m_FlareHandle);
        m_FlareHandle = kNoFlare;
    }
}

// ---------------------------------------------------------------------------
// Consistency

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = GetCookie())
    {
        // Point lights project cube maps around them; every other kind takes a
        // flat cookie, and a spot's cone needs it square.
        if (m_Type == kLightPoint)
        {
            if (cookie->GetClassID() != kCubemapClassID)
                m_Cookie.SetInstanceID(0);
        }
        else if (cookie->IsDerivedFrom(kCubemapClassID))
            m_Cookie.SetInstanceID(0);
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            DebugStringToFile("Spotlight cookies must be square (width and height must be equal)", 0, __FILE__, __LINE__, kError, GetInstanceID());
            m_Cookie.SetInstanceID(0);
        }
    }
    m_Type = std::min(std::max(m_Type, static_cast<int32_t>(kLightSpot)), static_cast<int32_t>(kLightArea));
    if (m_Lightmapping != kLightmappingMixed && m_Lightmapping != kLightmappingBakedOnly && m_Lightmapping != kLightmappingRealtimeOnly)
        m_Lightmapping = kLightmappingRealtimeOnly;
    m_Range = AtLeast(m_Range, 0.0f);
    m_SpotAngle = ClampOrLow(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = AtLeast(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = ClampOrLow(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = ClampOrLow(m_Shadows.m_NormalBias, 0.0f, 3.0f);
}

// ---------------------------------------------------------------------------
// Setters and queries

void Light::SetType(LightType type)
{
    m_Type = type;
    m_VertexLightDataDirty = true;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_VertexLightDataDirty = true;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = ClampOrLow(intensity, 0.0f, kMaxIntensity);
    m_VertexLightDataDirty = true;
    Precalc();
}

void Light::SetShadows(int type)
{
    m_Shadows.m_Type = type;
}

void Light::SetActuallyLightmapped(bool lightmapped)
{
    if (m_ActuallyLightmapped == lightmapped)
        return;
    m_ActuallyLightmapped = lightmapped;
    m_VertexLightDataDirty = true;
}

void Light::SetCookie(Texture* cookie)
{
    const int instanceID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    if (instanceID == m_Cookie.GetInstanceID())
        return;
    m_Cookie.SetInstanceID(instanceID);
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(Object* flare)
{
    const int instanceID = flare != nullptr ? flare->GetInstanceID() : 0;
    if (instanceID == m_Flare.GetInstanceID())
        return;
    m_Flare.SetInstanceID(instanceID);
    if (IsActiveAndEnabled())
        SetupFlare();
}

Texture* Light::GetCookie() const
{
    return m_Cookie;
}

Texture* Light::GetLightTexture() const
{
    return m_LightTexture;
}

int Light::GetFinalShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : QualitySettings::QualitySetting().shadowResolution;
}

int Light::GetLightmappingForBake() const
{
    return m_Type == kLightArea ? kLightmappingBakedOnly : m_Lightmapping;
}

bool Light::IsValidToRender() const
{
    switch (m_Type)
    {
    case kLightPoint:
        return !(m_Range < 1e-8f);
    case kLightSpot:
        return !(m_Range < 0.001f || m_SpotAngle < 0.001f);
    default:
        return true;
    }
}

ColorRGBAf Light::GetFinalLightColorLinearSpace() const
{
    const ColorRGBAf color = m_Color * m_Intensity;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

float Light::AttenuateNormalized(float x)
{
    return builtintex::AttenuateNormalized(x);
}

void Light::GetMatrix(const Matrix4x4f* worldToLight, Matrix4x4f* lightMatrix) const
{
    Matrix4x4f scale;
    switch (m_LightTextureMode)
    {
    case kLightTextureModeSpot:
    {
        const float invRange = 1.0f / m_Range;
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        // w = 2 tan(h) z: the cone's cross-section at depth z maps onto [-1, 1].
        Matrix4x4f projection;
        projection.SetIdentity();
        projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        *lightMatrix = projection * scale * *worldToLight;
        break;
    }
    case kLightTextureModePoint:
    {
        const float invRange = 1.0f / m_Range;
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        *lightMatrix = scale * *worldToLight;
        break;
    }
    case kLightTextureModeDirectionalCookie:
    {
        const float invSize = 1.0f / m_CookieSize;
        scale.SetScale(Vector3f(invSize, invSize, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        *lightMatrix = translate * scale * *worldToLight;
        break;
    }
    default:
        break;
    }
}

const GfxVertexLight& Light::GetVertexLightData()
{
    if (m_VertexLightDataDirty)
    {
        ComputeVertexLightData();
        m_VertexLightDataDirty = false;
    }
    return m_VertexLightData;
}

void Light::ComputeVertexLightData()
{
    GfxVertexLight& record = m_VertexLightData;
    record.type = m_Type;
    switch (m_Type)
    {
    case kLightSpot:
        record.position = Vector4f(m_WorldPosition, 1.0f);
        record.spotDirection = Vector4f(ForwardOf(*this), 0.0f);
        record.spotAngle = m_SpotAngle;
        record.quadAtten = CalcQuadFac(m_Range);
        break;
    case kLightDirectional:
        record.position = Vector4f(ForwardOf(*this), 0.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.spotAngle = -1.0f;
        record.quadAtten = 0.0f;
        break;
    case kLightPoint:
        record.position = Vector4f(m_WorldPosition, 1.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.spotAngle = -1.0f;
        record.quadAtten = CalcQuadFac(m_Range);
        break;
    case kLightArea:
        break;
    default:
        DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, kError, GetInstanceID());
        break;
    }
    record.color = m_FinalColor;
    record.range = m_Range;
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Type, "m_Type", kLightFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kLightFieldFlags);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kLightFieldFlags);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kLightFieldFlags);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kLightFieldFlags);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", kLightmappedFlags);
    transfer.Align();
    transfer.TransferWithTypeString(m_Flare, "m_Flare", "PPtr<Flare>");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    TransferOldVersionConversions(transfer);
}

// Only the tolerant reader meets older layouts; for the other kinds these
// version tests are false.
template<class TransferFunction>
void Light::TransferOldVersionConversions(TransferFunction& transfer)
{
    // Directional cookies used to cover twice the spot angle in world units.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = m_SpotAngle * 2.0f;
    // Intensities used to be half as bright and, in linear projects, linear.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        m_Intensity *= 2.0f;
        if (IsProjectLinear())
            m_Intensity = LinearToGammaSpace(m_Intensity);
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Light)
