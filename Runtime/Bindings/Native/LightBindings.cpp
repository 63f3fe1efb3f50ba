// VezodEngine.Light: the light's settings, the pixel-light count of the current
// quality level and the enabled lights of a type that light a layer.
//
// Two kinds of setters: type, colour, intensity, shadow type, cookie, flare and
// the lightmapped flag go through the light's own operations, which recompute
// what depends on them; bounce intensity, the shadow strength and biases and
// the culling mask are stored as given, with no clamp, until the light's next
// consistency check. Range, spot angle and cookie size are clamped here and the
// derived values recomputed at once. A null or destroyed receiver raises the
// null-object exception in every instance call except the two shadow-softness
// properties, which never look at the light.
#include <cmath>

#include "Runtime/Bindings/Generated/ExportVezodEngineLightBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Base/Texture.h"

namespace lightBindings
{
// Range, spot angle and cookie size: the light's consistency rules, then the
// derived values.
void ApplyConsistencyAndRecompute(Light& light)
{
    light.CheckConsistency();
    light.Precalc();
}
}  // namespace lightBindings

using namespace lightBindings;

#define LIGHT_OR_RETURN(...)                          \
    Light* light = Bindings::Resolve(self);           \
    if (light == nullptr)                             \
        return __VA_ARGS__;

int Light_Get_Custom_PropType(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0)
    return light->GetType();
}

void Light_Set_Custom_PropType(ReadOnlyScriptingObjectOfType<Light> self, int value)
{
    LIGHT_OR_RETURN()
    light->SetType(static_cast<LightType>(value));
}

void Light_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<Light> self, ColorRGBAf& value)
{
    LIGHT_OR_RETURN()
    value = light->GetColor();
}

void Light_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<Light> self, ColorRGBAf& value)
{
    LIGHT_OR_RETURN()
    light->SetColor(value);
}

float Light_Get_Custom_PropIntensity(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0.0f)
    return light->GetIntensity();
}

void Light_Set_Custom_PropIntensity(ReadOnlyScriptingObjectOfType<Light> self, float value)
{
    LIGHT_OR_RETURN()
    light->SetIntensity(value);
}

float Light_Get_Custom_PropBounceIntensity(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0.0f)
    return light->GetBounceIntensity();
}

void Light_Set_Custom_PropBounceIntensity(ReadOnlyScriptingObjectOfType<Light> self, float value)
{
    LIGHT_OR_RETURN()
    light->SetBounceIntensity(value);
}

int Light_Get_Custom_PropShadows(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0)
    return light->GetShadows();
}

void Light_Set_Custom_PropShadows(ReadOnlyScriptingObjectOfType<Light> self, int value)
{
    LIGHT_OR_RETURN()
    light->SetShadows(value);
}

// The shadow fields a script stores as they are.
#define LIGHT_SHADOW_FIELD(Name, field)                                                          \
    float Light_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Light> self)                 \
    {                                                                                            \
        LIGHT_OR_RETURN(0.0f)                                                                    \
        return light->GetShadowSettings().field;                                                 \
    }                                                                                            \
    void Light_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Light> self, float value)     \
    {                                                                                            \
        LIGHT_OR_RETURN()                                                                        \
        light->GetWritableShadowSettings().field = value;                                        \
    }

LIGHT_SHADOW_FIELD(ShadowStrength, m_Strength)
LIGHT_SHADOW_FIELD(ShadowBias, m_Bias)
LIGHT_SHADOW_FIELD(ShadowNormalBias, m_NormalBias)

// Soft-shadow tuning of older versions: fixed answers, whatever the light.
float Light_Get_Custom_PropShadowSoftness(ReadOnlyScriptingObjectOfType<Light>)
{
    return 4.0f;
}

void Light_Set_Custom_PropShadowSoftness(ReadOnlyScriptingObjectOfType<Light>, float)
{
}

float Light_Get_Custom_PropShadowSoftnessFade(ReadOnlyScriptingObjectOfType<Light>)
{
    return 1.0f;
}

void Light_Set_Custom_PropShadowSoftnessFade(ReadOnlyScriptingObjectOfType<Light>, float)
{
}

float Light_Get_Custom_PropRange(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0.0f)
    return light->GetRange();
}

void Light_Set_Custom_PropRange(ReadOnlyScriptingObjectOfType<Light> self, float value)
{
    LIGHT_OR_RETURN()
    // Written so that a NaN stores 0 as well.
    light->SetRange(value > 0.0f ? value : 0.0f);
    light->Precalc();
}

float Light_Get_Custom_PropSpotAngle(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0.0f)
    return light->GetSpotAngle();
}

void Light_Set_Custom_PropSpotAngle(ReadOnlyScriptingObjectOfType<Light> self, float value)
{
    LIGHT_OR_RETURN()
    light->SetSpotAngle(value);
    ApplyConsistencyAndRecompute(*light);
}

float Light_Get_Custom_PropCookieSize(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0.0f)
    return light->GetCookieSize();
}

void Light_Set_Custom_PropCookieSize(ReadOnlyScriptingObjectOfType<Light> self, float value)
{
    LIGHT_OR_RETURN()
    light->SetCookieSize(value);
    ApplyConsistencyAndRecompute(*light);
}

MonoObject* Light_Get_Custom_PropCookie(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(nullptr)
    return Scripting::GetScriptingWrapperForInstanceID(light->GetCookieInstanceID());
}

void Light_Set_Custom_PropCookie(ReadOnlyScriptingObjectOfType<Light> self, ReadOnlyScriptingObjectOfType<Texture> value)
{
    LIGHT_OR_RETURN()
    light->SetCookie(value.GetPtr());
}

MonoObject* Light_Get_Custom_PropFlare(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(nullptr)
    return Scripting::GetScriptingWrapperForInstanceID(light->GetFlareInstanceID());
}

void Light_Set_Custom_PropFlare(ReadOnlyScriptingObjectOfType<Light> self, ReadOnlyScriptingObjectOfType<Object> value)
{
    LIGHT_OR_RETURN()
    light->SetFlare(value.GetPtr());
}

int Light_Get_Custom_PropRenderMode(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0)
    return light->GetRenderMode();
}

void Light_Set_Custom_PropRenderMode(ReadOnlyScriptingObjectOfType<Light> self, int value)
{
    // The value is checked before the light, so a bad mode raises even on a null light.
    if (static_cast<unsigned>(value) > static_cast<unsigned>(kLightRenderModeNotImportant))
    {
        Scripting::SetPendingArgumentException("Invalid value for renderMode");
        return;
    }
    LIGHT_OR_RETURN()
    light->SetRenderMode(static_cast<LightRenderMode>(value));
}

ScriptingBool Light_Get_Custom_PropAlreadyLightmapped(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0)
    return Bindings::ToScripting(light->GetActuallyLightmapped());
}

void Light_Set_Custom_PropAlreadyLightmapped(ReadOnlyScriptingObjectOfType<Light> self, ScriptingBool value)
{
    LIGHT_OR_RETURN()
    light->SetActuallyLightmapped(value != 0);
}

int Light_Get_Custom_PropCullingMask(ReadOnlyScriptingObjectOfType<Light> self)
{
    LIGHT_OR_RETURN(0)
    return static_cast<int>(light->GetCullingMask());
}

void Light_Set_Custom_PropCullingMask(ReadOnlyScriptingObjectOfType<Light> self, int value)
{
    LIGHT_OR_RETURN()
    light->SetCullingMask(static_cast<uint32_t>(value));
}

// Without quality settings (no settings loaded yet) the count reads 0 and a
// new one goes nowhere.
int Light_Get_Custom_PropPixelLightCount()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
}

void Light_Set_Custom_PropPixelLightCount(int value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetPixelLightCount(value);
}

MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    // The layer wraps around the 32 bits of a culling mask.
    const dynamic_array<Light*> lights = GetLightManager().GetLights(static_cast<LightType>(type), layer & 31);
    return Bindings::CreateScriptingArrayFromVezodObjects(lights, kLightClassID);
}
