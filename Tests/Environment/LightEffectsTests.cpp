// A light's halo and lens flare through the real managers: entries made when
// the light joins, moved with it, and given back when it leaves.
#include "Runtime/Environment/Flare.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Environment/Halo.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Environment/EffectsTestSupport.h"

namespace
{
// Checks, through the shared halo and flare managers, that one point light owns exactly one halo
// and a flare entry while active. The fixture registers fresh render settings before the test body
// runs, since the expected halo size depends on their halo strength. The test configures the
// light, wakes it, reads both managers' lists, then deactivates the object and reads them again.
class LightEffectsTest : public EffectsGLTest
{
protected:
    void SetUp() override
    {
        EffectsGLTest::SetUp();
        m_Settings = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        Track(*m_Settings);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // The settings stay registered while the base tears down; the context pointer is cleared
        // only afterwards.
        EffectsGLTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    }

    RenderSettings* m_Settings = nullptr;
};

TEST_F(LightEffectsTest, ALightsHaloAndFlareLiveInTheManagersWhileItIsActive)
{
    Flare* flare = static_cast<Flare*>(Object::Produce(kFlareClassID, 0, kMemBaseObject, kCreateObjectDefault));
    flare->Reset();
    flare->AwakeFromLoad(kDefaultAwakeFromLoad);
    Track(*flare);
    // The manager is shared, so later counts are compared with this baseline rather than with
    // fixed numbers.
    const size_t halosBefore = GetHaloManager()->GetHalos().size();

    Vezod::GameObject& object = MakeGameObject("Transform", "Light", nullptr);
    QueryTransform(object)->SetPosition(Vector3f(1, 2, 3));
    Light& light = *static_cast<Light*>(object.QueryComponentImplementation(kLightClassID));
    light.SetType(kLightPoint);
    light.SetRange(4.0f);
    light.SetDrawHalo(true);
    light.SetFlare(flare);
    light.AwakeFromLoad(kDefaultAwakeFromLoad);

    ASSERT_EQ(halosBefore + 1, GetHaloManager()->GetHalos().size());
    // New halos are appended, so the light's is last. The reference must not be used after the
    // deactivation below, which removes that element.
    const HaloManager::Halo& halo = GetHaloManager()->GetHalos().back();
    EXPECT_EQ(Vector3f(1, 2, 3), halo.position);
    // The size is the range times the render settings' halo strength (0.5).
    EXPECT_FLOAT_EQ(4.0f * m_Settings->GetHaloStrength(), halo.size);

    const std::vector<FlareManager::FlareEntry>& entries = GetFlareManager().GetEntries();
    // Entries can be unused, so the search needs both the flag and the flare's ID; -1 means no
    // match.
    int used = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].used && entries[i].flare == flare->GetInstanceID())
            used = static_cast<int>(i);
    ASSERT_GE(used, 0);
    EXPECT_EQ(Vector3f(1, 2, 3), entries[used].position);
    EXPECT_EQ(6u, entries[used].ignoreLayers);
    EXPECT_FALSE(entries[used].directional);

    object.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(halosBefore, GetHaloManager()->GetHalos().size());
    // Unlike the halo list, which shrinks, the flare list keeps the slot and clears its flag, so
    // the saved index still works.
    EXPECT_FALSE(GetFlareManager().GetEntries()[used].used);
}
}  // namespace
