// What lights write into shader state: the light colour and texture of one
// light, the light-type keyword, the eight vertex lights, and the forward
// path's light scissor. Lighting constants go straight into the device's
// built-in values; textures and keywords into the shared pass context.
#include <cmath>
#include <cstdio>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"

namespace
{
// Sizes the parameter tables and the record array, and caps the light count.
const int kMaxVertexLights = 8;

BuiltinShaderVectorParam VectorIndex(const char* name)
{
    int index = 0;
    IsVectorBuiltinParam(name, &index);
    return static_cast<BuiltinShaderVectorParam>(index);
}

// Appends the slot number to the base name, so "vezod_LightColor" and 3 give "vezod_LightColor3".
// The longest base used here has 19 characters, well within the buffer.
BuiltinShaderVectorParam VectorIndex(const char* base, int i)
{
    char name[64];
    snprintf(name, sizeof(name), "%s%d", base, i);
    return VectorIndex(name);
}

// Built-in vector indices of the names, looked up once.
struct LightParams
{
    BuiltinShaderVectorParam lightColor0, ambient, vertexLightParams;
    BuiltinShaderVectorParam colors[kMaxVertexLights], positions[kMaxVertexLights], spotDirections[kMaxVertexLights],
        attenuations[kMaxVertexLights];

    LightParams()
        : lightColor0(VectorIndex("_LightColor0")), ambient(VectorIndex("glstate_lightmodel_ambient")),
          vertexLightParams(VectorIndex("vezod_VertexLightParams"))
    {
        for (int i = 0; i < kMaxVertexLights; ++i)
        {
            colors[i] = VectorIndex("vezod_LightColor", i);
            positions[i] = VectorIndex("vezod_LightPosition", i);
            spotDirections[i] = VectorIndex("vezod_SpotDirection", i);
            attenuations[i] = VectorIndex("vezod_LightAtten", i);
        }
    }
};

// The table is built on the first call, so the names are not looked up during static
// initialisation, and later calls cost no string work.
const LightParams& GetLightParams()
{
    static const LightParams s_Params;
    return s_Params;
}

const Rizuzev::FastPropertyName s_LightTexture0(Rizuzev::GetFastPropertyIndexByName("_LightTexture0"));

// Relies on the light-type keywords having consecutive numbers from kSpot to kPointCookie. A
// keyword numbered between them is switched off as well.
void ClearLightTypeKeywords(ShaderKeywordSet& set)
{
    for (int keyword = keywords::kSpot; keyword <= keywords::kPointCookie; ++keyword)
        set.Disable(keyword);
}

Vector4f ColorToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}
}  // namespace

// The colour needs a device and the texture needs the shared pass context; each is skipped on its
// own when its target is absent. The multiplier scales the final colour for this write only and
// leaves the light unchanged.
void Light::SetPropsToRizuzev(float multiplier) const
{
    if (GfxDevice* device = GetGfxDevice())
        device->GetBuiltinParamValues().SetVectorParam(GetLightParams().lightColor0, ColorToVector(m_FinalColor * multiplier));
    // Without a texture the property keeps what it had.
    if (Texture* texture = GetLightTexture())
        if (Rizuzev::g_SharedPassContext != nullptr)
            Rizuzev::g_SharedPassContext->GetProperties().SetTexture(s_LightTexture0, texture);
}

void Light::SetLightKeyword() const
{
    if (Rizuzev::g_SharedPassContext == nullptr)
        return;
    // The previous light's keyword stays on until cleared, so clearing comes first and leaves this
    // light's as the only one of its type range.
    ShaderKeywordSet& set = Rizuzev::g_SharedPassContext->GetKeywords();
    ClearLightTypeKeywords(set);
    set.Enable(m_KeywordIndex);
}

// Fills all eight slots and picks one light-type keyword for the whole set. The view matrix must
// already be in the device's values, as positions and directions are transformed with it here.
void SetVertexLightShaderParams(int count, const GfxVertexLight* lights, Rizuzev::ShaderPassContext& context)
{
    // A count of 12 becomes 8 and a negative one 0; the array must hold at least the clamped
    // number of lights.
    count = count < 0 ? 0 : count > kMaxVertexLights ? kMaxVertexLights : count;
    GfxDevice* device = GetGfxDevice();
    const LightParams& params = GetLightParams();
    bool anySpot = false, anyLocal = false;
    if (device != nullptr)
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // Vertex lighting runs in view space.
        const Matrix4x4f& view = values.GetMatrixParam(kShaderMatView);
        for (int i = 0; i < count; ++i)
        {
            const GfxVertexLight& light = lights[i];
            const Vector3f position(light.position.x, light.position.y, light.position.z);
            values.SetVectorParam(params.colors[i], ColorToVector(light.color));
            // For a directional light the position field holds a direction. It is rotated without
            // translation and negated, and w = 0 marks it as a direction, where w = 1 marks a
            // point.
            if (light.type == kLightDirectional)
                values.SetVectorParam(params.positions[i], Vector4f(-view.MultiplyVector3(position), 0.0f));
            else
                values.SetVectorParam(params.positions[i], Vector4f(view.MultiplyPoint3(position), 1.0f));
            const float rangeSquared = light.range * light.range;
            // A positive angle is what marks a spot light here; the light's type is not consulted.
            if (light.spotAngle > 0.0f)
            {
                const Vector3f direction(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z);
                values.SetVectorParam(params.spotDirections[i], Vector4f(-view.MultiplyVector3(direction), 0.0f));
                // Full light inside half the cone, fading out to the cone's edge.
                const float angle = light.spotAngle * 3.1415927f / 180.0f;
                // At 60 degrees cosHalf is cos 30 = 0.866 and fade is cos 15 - cos 30 = 0.0999, so
                // the vector starts with 0.866 and about 10. Subtracting the first from a cosine
                // and multiplying by the second gives 0 at the cone's edge and 1 at half that
                // angle.
                const float cosHalf = std::cos(angle * 0.5f);
                const float fade = std::cos(angle * 0.25f) - cosHalf;
                // For a very narrow cone both cosines can round to the same value; the scale is
                // then 1 in place of a division by zero.
                values.SetVectorParam(params.attenuations[i], Vector4f(cosHalf, fade != 0.0f ? 1.0f / fade : 1.0f, light.quadAtten, rangeSquared));
            }
            else
            {
                values.SetVectorParam(params.spotDirections[i], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
                // No cosine is below -1, so this limit leaves no direction outside the cone.
                values.SetVectorParam(params.attenuations[i], Vector4f(-1.0f, 1.0f, light.quadAtten, rangeSquared));
            }
        }
        // Unused slots light nothing; their spot terms are never read.
        for (int i = count; i < kMaxVertexLights; ++i)
        {
            // Written on each call because the device's values persist: after a draw with eight
            // lights, one with three would otherwise still be lit by slots 3 to 7.
            values.SetVectorParam(params.colors[i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            values.SetVectorParam(params.positions[i], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        }
        values.SetVectorParam(params.vertexLightParams, Vector4f(static_cast<float>(count), 0.0f, 1.0f, 0.0f));
    }
    // Kept outside the device block so that the keywords are right without a device too. It looks
    // at the clamped count, so a ninth light has no influence.
    for (int i = 0; i < count; ++i)
    {
        anySpot = anySpot || lights[i].spotAngle > 0.0f;
        anyLocal = anyLocal || lights[i].type != kLightDirectional;
    }
    ShaderKeywordSet& set = context.GetKeywords();
    ClearLightTypeKeywords(set);
    // One spot light is enough to select the spot keyword for the set, even among point lights.
    // With directional lights alone, or none, both keywords stay off.
    if (anySpot)
        set.Enable(keywords::kSpot);
    else if (anyLocal)
        set.Enable(keywords::kPoint);
}

// Gathers up to eight lights into records and passes them on. The ambient colour is written first
// and does not depend on the list, so an empty list still updates it.
void SetupVertexLights(const std::vector<Light*>& lights)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            device->GetBuiltinParamValues().SetVectorParam(GetLightParams().ambient, ColorToVector(settings->GetFFAmbientDeviceColor()));
    GfxVertexLight records[kMaxVertexLights];
    int count = 0;
    for (Light* light : lights)
    {
        // Counts filled records rather than list entries: null lights take no slot, and the first
        // eight others are used in list order.
        if (count == kMaxVertexLights)
            break;
        if (light != nullptr)
            records[count++] = light->GetVertexLightData();
    }
    // Also called with a count of 0, which blacks out the slots and clears the keywords left by
    // earlier lights.
    if (Rizuzev::g_SharedPassContext != nullptr)
        SetVertexLightShaderParams(count, records, *Rizuzev::g_SharedPassContext);
}

// The light rectangle is in fractions of the viewport. With a viewport of 800 by 600 at (100, 50),
// the rectangle (0.25, 0.5, 0.5, 0.25) becomes 400 by 150 pixels at (200, 300), and at (300, 350)
// once the origin is added.
void SetLightScissorRect(const Rectf& lightRect, const Rectf& viewport, bool skipViewportOrigin, GfxDevice& device)
{
    Rectf rect(lightRect.x * viewport.width, lightRect.y * viewport.height, lightRect.width * viewport.width, lightRect.height * viewport.height);
    if (!skipViewportOrigin)
    {
        rect.x += viewport.x;
        rect.y += viewport.y;
    }
    // No device of this platform offsets its viewport, so the pixels go as rounded.
    device.SetScissorRect(RectfToRectInt(rect));
}

// The old rectangle is read only when restoring; otherwise scissoring is turned off altogether.
void ClearScissorRect(bool restore, const RectInt& oldRect, GfxDevice& device)
{
    if (restore)
        device.SetScissorRect(oldRect);
    else
        device.DisableScissor();
}
