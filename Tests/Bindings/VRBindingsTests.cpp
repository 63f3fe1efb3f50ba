// The VR classes through scripts: with no device registered every call answers
// its default and the setters change nothing; with the null device the
// settings a script sets are kept and the nodes are at rest.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
MonoObject* ProbeText(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

const char kNodesAtRest[] = "LeftEye=(0.000,0.000,0.000)/(0.000,0.000,0.000,1.000);RightEye=(0.000,0.000,0.000)/(0.000,0.000,0.000,1.000);"
                            "CenterEye=(0.000,0.000,0.000)/(0.000,0.000,0.000,1.000);Head=(0.000,0.000,0.000)/(0.000,0.000,0.000,1.000);";
}  // namespace

TEST(VRBindings, ScriptsReadTheDefaultsWithoutADeviceAndSetTheNullDevice)
{
    StartBindingsRuntime();
    CleanupVRModule();
    ASSERT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(std::string("enabled=False view=False scale=1.00 device=None present=False family=none model='' native=null;set;"
                          "enabled=False view=False scale=1.00 device=None present=False family=none model='' native=null;") +
                  kNodesAtRest,
              CallProbe("VRCalls", ProbeText("state set state nodes")));

    CreateVRModule(kVRDeviceNone);
    ASSERT_NE(GetVRDevice(), nullptr);
    // The null device is never enabled; the mirror and scale settings are kept.
    EXPECT_EQ(std::string("enabled=False view=True scale=1.00 device=None present=False family=none model='' native=null;set;"
                          "enabled=False view=False scale=0.50 device=None present=False family=none model='' native=null;") +
                  kNodesAtRest,
              CallProbe("VRCalls", ProbeText("state set state nodes")));
    CleanupVRModule();
}
