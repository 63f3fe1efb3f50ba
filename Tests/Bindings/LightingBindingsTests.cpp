// DynamicGI.UpdateEnvironment from a script: the scene's ambient probe is built
// again from the render settings, with or without realtime GI. A light probe
// group's positions, set and read by a script.
#include <gtest/gtest.h>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct LightingBindingsColorSpace : ColorSpaceSource
{
    int space = kGammaColorSpace;
    int GetDesiredColorSpace() const override { return space; }
    bool DeviceHasSRGBReadWrite() const override { return true; }
};

class LightingBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};
}  // namespace

TEST_F(LightingBindings, UpdateEnvironmentRebuildsTheAmbientProbe)
{
    LightingBindingsColorSpace colorSpace;
    SetColorSpaceSource(&colorSpace);
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, settings);
    settings->Reset();
    settings->SetAmbientMode(RenderSettings::kAmbientFlat);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    EXPECT_FLOAT_EQ(0.212f, settings->GetFinalAmbientProbe().sh[0]);

    // The probe was built for gamma space; after the switch only a rebuild
    // gives the linear sky colour.
    colorSpace.space = kLinearColorSpace;
    EXPECT_FLOAT_EQ(0.212f, settings->GetFinalAmbientProbe().sh[0]);
    EXPECT_EQ("updated", CallProbe("UpdateEnvironment"));
    EXPECT_NEAR(GammaToLinearSpace(0.212f), settings->GetFinalAmbientProbe().sh[0], 1e-7);
    EXPECT_NEAR(0.03697, settings->GetFinalAmbientProbe().sh[0], 1e-5);

    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(settings);
    ClearColorSpaceSource(&colorSpace);

    // Before any scene brought render settings the call does nothing, quietly.
    LogCapture capture;
    EXPECT_EQ("updated", CallProbe("UpdateEnvironment"));
    EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(LightingBindings, AProbeGroupKeepsThePositionsAScriptGivesIt)
{
    Vezod::GameObject& object = NewGameObject("Probes");
    std::string error;
    auto* group = static_cast<LightProbeGroup*>(AddComponent(object, kLightProbeGroupClassID, nullptr, &error));
    ASSERT_NE(nullptr, group) << error;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(group);

    // Empty at first; three positions read back in order, the script's change
    // to the array it read leaving the group's first position as it was; a
    // null array empties the group.
    EXPECT_EQ("0 3 1,2,3 0.5 -7 0", CallProbe("ProbeGroupPositions", wrapper));
    ASSERT_EQ(1u, group->GetPositions().size());
    EXPECT_EQ(Vector3f(5, 6, 7), group->GetPositions()[0]);

    DestroyObjectHighLevel(&object);
    EXPECT_EQ("null reference", CallProbe("DestroyedProbeGroup", wrapper));
}
