// VezodEngine.WindZone from a script: the six settings read, then stored as
// given (a negative radius and a NaN included), and a destroyed receiver.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
// The scripting runtime is started once for the suite, and the test then makes its own game
// object.
class WindZoneBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(WindZoneBindings, ScriptsReadAndStoreTheSettingsUnchecked)
{
    Vezod::GameObject& object = NewGameObject("Wind");
    std::string error;
    WindZone* zone = static_cast<WindZone*>(AddComponent(object, kWindZoneClassID, nullptr, &error));
    ASSERT_NE(nullptr, zone) << error;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(zone);
    // The probe reports the defaults, then the stored values after the bar. The True stands in the
    // place of the pulse magnitude: it is the script's own NaN test.
    EXPECT_EQ("Directional 20 1 1 0.5 0.01 | Spherical -3 2.5 0.25 True 4", CallProbe("WindZoneCalls", wrapper));
    EXPECT_EQ(WindZone::Spherical, zone->GetMode());
    EXPECT_EQ(-3.0f, zone->GetRadius());
    EXPECT_EQ(2.5f, zone->GetWindMain());
    EXPECT_EQ(0.25f, zone->GetWindTurbulence());
    // NaN compares unequal to itself, so only isnan can confirm it was stored.
    EXPECT_TRUE(std::isnan(zone->GetWindPulseMagnitude()));
    EXPECT_EQ(4.0f, zone->GetWindPulseFrequency());
    // The wrapper was fetched while the zone lived; from here the zone pointer must not be used.
    DestroyObjectHighLevel(&object);
    EXPECT_EQ("null reference", CallProbe("DestroyedWindZone", wrapper));
}
}  // namespace
