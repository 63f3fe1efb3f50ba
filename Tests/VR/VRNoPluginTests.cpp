// A bundle without the headset plug-in: asking for the headset gives the null
// device, and the calls report "none".
#include <gtest/gtest.h>

#include "Runtime/VR/Generated/ExportVRBindings.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Engine/Plugins/PluginTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/VR/VRTestSupport.h"

TEST_F(VRTest, MissingPluginFallsBackToTheNullDevice)
{
    PluginTestBundle bundle("no-headset");
    MakePlayerSettings(true);
    LogCapture log;
    CreateVRModule(kVRDeviceOculus);
    EXPECT_NE(log.Console().find("[VRDevice] Initialization of device oculus failed.\n"), std::string::npos) << log.Console();
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), kVRDeviceNone);
    EXPECT_EQ(GetVRDevice()->GetDeviceName(), "none");
    EXPECT_EQ(gPlayerLoopCallbacks.VRBeginFrame, nullptr);
}
