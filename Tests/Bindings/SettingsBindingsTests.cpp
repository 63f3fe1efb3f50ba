// VezodEngine.QualitySettings, RenderSettings, OcclusionArea and OcclusionPortal
// from a script: the device's frame queue kept to -1..10, quality levels
// clamped at both ends and remembered in the preference, the current level's
// values, the two names of the ambient sky colour, the skybox and a reset.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Camera/OcclusionData.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

namespace
{
// Three quality levels, the middle one current, and player settings that ask
// for linear lighting.
class SettingsBindings : public ::testing::Test
{
protected:
    // Started once for the whole suite, ahead of the first SetUp, since each test here calls into
    // the script probe.
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // Builds the state each test starts from. The probes for quality and queue get no object
    // argument, so scripts reach these managers through the context slots and the device through
    // SetGfxDevice.
    void SetUp() override
    {
        m_Quality = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // A local copy is edited and handed back whole, so fields not named here keep the values
        // the produced object had.
        QualitySettings::StoredFields fields = m_Quality->GetStoredFields();
        fields.levels.assign(3, QualitySettings::QualitySetting());
        fields.levels[0].name = "Low";
        fields.levels[1].name = "Medium";
        fields.levels[2].name = "High";
        // Starting in the middle leaves a level on each side, so a move to index 0 or to index 2
        // both show as a change.
        fields.currentQuality = 1;
        fields.strippedMaximumLODLevel = 0;
        m_Quality->SetStoredFields(std::move(fields));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);

        m_Player = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Player->Reset();
        m_Player->SetDesiredColorSpace(kLinearColorSpace);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Player);
        SetGfxDevice(&m_Device);
    }

    // The global slots are emptied before the objects behind them are destroyed, so nothing global
    // is left pointing at freed memory.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        DestroySingleObject(m_Quality);
        DestroySingleObject(m_Player);
        // The preference is not part of the fixture's objects; without the delete, a level stored
        // by one test would still be there for the next.
        PlayerPrefs::DeleteKey(QualitySettings::kPreferenceKey);
    }

    // Both managers are owned by the fixture: SetUp produces them and TearDown destroys them.
    QualitySettings* m_Quality = nullptr;
    PlayerSettings* m_Player = nullptr;
    // Held by value, so each test gets a new device; it has to be uninstalled before the fixture
    // object goes away.
    RecordingGfxDevice m_Device;
};

TEST_F(SettingsBindings, TheFrameQueueKeepsToMinusOneToTen)
{
    EXPECT_EQ("10 -1 3 10 -1 -1 10", CallProbe("SetQueuedFrames"));
    // Reads the device itself, so the last 10 in the text is shown to have reached it and not just
    // to have been echoed to the script.
    EXPECT_EQ(10, m_Device.GetMaxBufferedFrames());
}

TEST_F(SettingsBindings, LevelsPastEitherEndSelectThatEndAndAreRemembered)
{
    // After the three names come the indexes: 1 from SetUp, 2 twice for the top end, 0 twice for
    // the bottom end, then 1 again.
    EXPECT_EQ("Low,Medium,High 1 2 2 0 0 1", CallProbe("SetQualityLevels"));
    EXPECT_EQ(1, m_Quality->GetCurrentIndex());
    // The fallback of -1 is no level's index, so a key that was never written fails the check.
    EXPECT_EQ(1, PlayerPrefs::GetInt(QualitySettings::kPreferenceKey, -1));
}

TEST_F(SettingsBindings, TheCurrentLevelsValuesAreWrittenThroughItsSetters)
{
    // Level 99 of three is the last one, and the preference remembers it.
    EXPECT_EQ("2 42.5 4 0.3 1 ForceEnable CloseFit TwoBones True 3 2 Linear Gamma", CallProbe("SetQualityValues"));
    EXPECT_EQ(2, m_Quality->GetCurrentIndex());
    EXPECT_EQ(2, PlayerPrefs::GetInt(QualitySettings::kPreferenceKey, -1));
    // Index 2 is "High", the level selected by the probe; its stored fields must match the 42.5
    // and 4 in the text.
    const QualitySettings::QualitySetting& high = m_Quality->GetQualitySettings()[2];
    EXPECT_FLOAT_EQ(42.5f, high.shadowDistance);
    EXPECT_EQ(4, high.shadowCascades);
    EXPECT_EQ(1, high.textureQuality);
    EXPECT_EQ(2, high.anisotropicTextures);
    // The other levels keep their own values.
    EXPECT_FLOAT_EQ(QualitySettings::QualitySetting().shadowDistance, m_Quality->GetQualitySettings()[1].shadowDistance);
}

TEST_F(SettingsBindings, RenderSettingsAndOcclusionComponentsTakeScriptValues)
{
    // Made by this test and not by the fixture, so the test must also unregister and destroy it.
    RenderSettings* settings = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    Object* skybox = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The name is what comes back in the probe's text, which ties the skybox read there to this
    // material.
    skybox->SetName("Dusk");
    EXPECT_EQ("0.75 1 0 True ExponentialSquared 0.125 Trilight True Dusk True False False",
              CallProbe("SetRenderSettingsValues", Scripting::ScriptingWrapperFor(skybox)));
    // The reset brought the defaults back (the skybox is not one of them).
    EXPECT_FALSE(settings->GetUseFog());
    // The text above shows a density of 0.125 before the reset, so 0.01 can't be a leftover of the
    // script's value.
    EXPECT_FLOAT_EQ(0.01f, settings->GetFogDensity());
    EXPECT_EQ(RenderSettings::kAmbientSkybox, settings->GetAmbientMode());
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(settings);
    DestroySingleObject(skybox);

    Vezod::GameObject& object = NewGameObject("Culling");
    std::string error;
    auto* area = static_cast<OcclusionArea*>(AddComponent(object, kOcclusionAreaClassID, nullptr, &error));
    ASSERT_NE(nullptr, area) << error;
    auto* portal = static_cast<OcclusionPortal*>(AddComponent(object, kOcclusionPortalClassID, nullptr, &error));
    ASSERT_NE(nullptr, portal) << error;
    // Kept in a variable because it is used again after the component is gone, when asking for a
    // wrapper through the area pointer would read freed memory.
    MonoObject* areaWrapper = Scripting::ScriptingWrapperFor(area);
    EXPECT_EQ("3 4 False True", CallProbe("SetOcclusion", areaWrapper, Scripting::ScriptingWrapperFor(portal)));
    EXPECT_EQ(Vector3f(1, 2, 3), area->GetCenter());
    EXPECT_TRUE(portal->GetIsOpen());
    // Takes the two components with it, so neither area nor portal may be used below this line.
    DestroyObjectHighLevel(&object, true);
    EXPECT_EQ("NullReferenceException:", CallProbe("SetDestroyedArea", areaWrapper));
}
}  // namespace
