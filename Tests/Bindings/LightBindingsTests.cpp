// VezodEngine.Light from a script: which setters clamp and which store as
// given, the refused render modes (checked before the light), the fixed
// shadow-softness answers, and the enabled lights of a type on a layer.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
class LightBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    static Light& NewLight(const char* name, LightType type, uint32_t cullingMask)
    {
        Vezod::GameObject& object = NewGameObject(name);
        std::string error;
        Light* light = static_cast<Light*>(AddComponent(object, kLightClassID, nullptr, &error));
        EXPECT_NE(nullptr, light) << error;
        light->SetType(type);
        light->SetCullingMask(cullingMask);
        return *light;
    }
    static MonoObject* Text(const std::string& text)
    {
        return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str()));
    }
};

TEST_F(LightBindings, SettersClampOrStoreAsTheyShould)
{
    Light& light = NewLight("Lamp", kLightSpot, 0xFFFFFFFFu);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&light);
    struct Case
    {
        const char* setting;
        const char* readBack;
    };
    const Case cases[] = {
        {"range -5", "0"},
        {"range NaN", "0"},
        {"range 12.5", "12.5"},
        {"spotAngle 200", "179"},
        {"spotAngle 0", "1"},
        {"spotAngle 45", "45"},
        {"cookieSize -1", "0"},
        // Stored as given: the consistency check clamps the bias to 10 only later.
        {"shadowBias 50", "50"},
        {"shadowNormalBias 7", "7"},
        {"shadowStrength 3", "3"},
        {"bounceIntensity -2", "-2"},
        // The light's own setter keeps intensity within 0 to 8.
        {"intensity 20", "8"},
        {"renderMode 2", "ok ForceVertex"},
        {"renderMode 3", "ArgumentException:Invalid value for renderMode ForceVertex"},
        {"renderMode -1", "ArgumentException:Invalid value for renderMode ForceVertex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.readBack, CallProbe("LightSetting", wrapper, Text(c.setting))) << c.setting;
    // A later consistency check applies the bias rule to the stored value.
    light.GetWritableShadowSettings().m_Bias = 50.0f;
    light.CheckConsistency();
    EXPECT_EQ("10", CallProbe("LightSetting", wrapper, Text("shadowBias 10")));
    // The spot angle setter recomputed the cone terms.
    EXPECT_NEAR(1.0f / std::tan(45.0f * 3.14159265f / 360.0f), light.GetCotanHalfSpotAngle(), 1e-4f);

    EXPECT_EQ("Point 0.5 Soft 18 True True True 4 1", CallProbe("LightFields", wrapper));
    EXPECT_EQ(kLightPoint, light.GetType());
    EXPECT_EQ(2, light.GetShadows());
    DestroyObjectHighLevel(light.GetGameObjectPtr());
    // Softness answers without the light; the render mode is checked before it.
    EXPECT_EQ("4 1 ArgumentException:Invalid value for renderMode NullReferenceException: NullReferenceException:",
              CallProbe("DestroyedLight", wrapper));
}

TEST_F(LightBindings, GetLightsKeepsEnabledLightsOfTheTypeWhoseMaskHoldsTheLayer)
{
    Light& near = NewLight("NearPoint", kLightPoint, 1u << 1);
    Light& far = NewLight("FarPoint", kLightPoint, (1u << 1) | (1u << 5));
    Light& other = NewLight("OtherLayer", kLightPoint, 1u << 0);
    Light& spot = NewLight("Spot", kLightSpot, 0xFFFFFFFFu);
    Light& disabled = NewLight("Disabled", kLightPoint, 0xFFFFFFFFu);
    disabled.SetEnabled(false);
    // Layer 33 is layer 1: the layer wraps around the mask's 32 bits.
    EXPECT_EQ("2 NearPoint FarPoint", CallProbe("LightsOnLayer", Text("Point"), Text("33")));
    EXPECT_EQ("2 NearPoint FarPoint", CallProbe("LightsOnLayer", Text("Point"), Text("1")));
    EXPECT_EQ("1 FarPoint", CallProbe("LightsOnLayer", Text("Point"), Text("-27")));
    EXPECT_EQ("1 Spot", CallProbe("LightsOnLayer", Text("Spot"), Text("7")));
    EXPECT_EQ("0", CallProbe("LightsOnLayer", Text("Directional"), Text("1")));
    for (Light* light : {&near, &far, &other, &spot, &disabled})
        DestroyObjectHighLevel(light->GetGameObjectPtr());
    EXPECT_EQ("0", CallProbe("LightsOnLayer", Text("Point"), Text("1")));
}

// The pixel-light count is the current quality level's; without quality
// settings it reads 0 and a new one goes nowhere.
TEST_F(LightBindings, PixelLightCountIsTheCurrentQualityLevels)
{
    ASSERT_EQ(nullptr, GetQualitySettingsPtr());
    EXPECT_EQ("0 0", CallProbe("PixelLightCount", Text("3")));
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    const int level = quality->GetCurrentIndex();
    const int stored = quality->GetCurrent().pixelLightCount;
    EXPECT_EQ(std::to_string(stored) + " 7", CallProbe("PixelLightCount", Text("7")));
    EXPECT_EQ(7, quality->GetQualitySettings()[level].pixelLightCount);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    DestroySingleObject(quality);
}
}  // namespace
