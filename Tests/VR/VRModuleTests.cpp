// The VR module: which device "vrmode", the player settings and the stereo
// preference ask for, recreate requests carried out by the early update (not
// while paused), scene-load modes, and the script calls over the device.
#include <gtest/gtest.h>

#include "Runtime/VR/Generated/ExportVRBindings.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/VR/VRTestSupport.h"

namespace
{
// Compared with whole log messages below, so it has to match the module's text to the letter.
const char* const kNotSupported = "Virtual Reality is not supported in this project. Enable Virtual Reality Supported in Player Settings.";

class VRModuleTest : public VRTest
{
protected:
    void SetUp() override
    {
        VRTest::SetUp();
        vrtest::BundledSubstitute();
    }
    void TearDown() override
    {
        // The pause goes first: a paused early update leaves the request pending, so a test that
        // stopped while paused would pass its request on to the next one.
        gPlayerPause = kPlayerRunning;
        // A request left by a test is carried out (into the null device) and dropped.
        if (IsVRDeviceRecreateRequested())
            VREarlyUpdate();
        VRTest::TearDown();
    }
};
}  // namespace

TEST_F(VRModuleTest, DeviceSelection)
{
    struct Case
    {
        const char* name;
        bool supported;
        bool stereo3D;
        int stereoPreference;  // -1: none stored
        std::vector<const char*> arguments;
        VRDeviceType expected;
    };
    // The rows fix the precedence. Stereo 3D wins over the option unless its stored preference is
    // 0, the option wins over the project setting, and a supported project alone gives Oculus. An
    // unknown name gives no device instead of falling back to the setting, and -runUnitTests
    // overrides both option and setting.
    const Case cases[] = {
        {"nothing asked", false, false, -1, {}, kVRDeviceNone},
        {"supported project", true, false, -1, {}, kVRDeviceOculus},
        {"option lower-cased", false, false, -1, {"-vrmode", "OCULUS"}, kVRDeviceOculus},
        {"option beats the setting", true, false, -1, {"-vrmode", "split"}, kVRDeviceSplit},
        {"option none", true, false, -1, {"-vrmode", "none"}, kVRDeviceNone},
        {"unknown name", true, false, -1, {"-vrmode", "headset9"}, kVRDeviceNone},
        {"morpheus", false, false, -1, {"-vrmode", "Morpheus"}, kVRDeviceMorpheus},
        {"stereo without a preference", true, true, -1, {"-vrmode", "oculus"}, kVRDeviceStereo},
        {"stereo preference off", true, true, 0, {}, kVRDeviceOculus},
        {"stereo preference on", false, true, 3, {}, kVRDeviceStereo},
        {"unit tests", true, false, -1, {"-runUnitTests", "-vrmode", "oculus"}, kVRDeviceNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePlayerSettings(c.supported, c.stereo3D);
        // Clears what the row before stored; otherwise the 3 of the "stereo preference on" row
        // would reach the next one. A row with -1 stores nothing and so tests the missing key.
        PlayerPrefs::DeleteAll();
        if (c.stereoPreference >= 0)
            PlayerPrefs::SetInt("Screenmanager Stereo 3D", c.stereoPreference);
        SetCommandLine(c.arguments);
        EXPECT_EQ(VRDevice::DetermineWhichVRDeviceIsRequested(), c.expected);
    }
}

TEST_F(VRModuleTest, NamesOfTheTypes)
{
    // Plain integers, cast below, so that values outside the types 0 to 4 can be tried; 5 and -1
    // must both give "unknown".
    const std::pair<int, const char*> cases[] = {{0, "none"}, {1, "stereo"}, {2, "split"}, {3, "oculus"}, {4, "morpheus"}, {5, "unknown"}, {-1, "unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(VRDevice::GetDeviceName(static_cast<VRDeviceType>(c.first)), c.second);
}

TEST_F(VRModuleTest, CallsWithoutADeviceAnswerTheDefaults)
{
    CleanupVRModule();
    ASSERT_EQ(GetIVRDevice(), nullptr);
    EXPECT_FALSE(VRSettings_Get_Custom_PropEnabled());
    EXPECT_FALSE(VRSettings_Get_Custom_PropShowDeviceView());
    EXPECT_EQ(VRSettings_Get_Custom_PropRenderScale(), 1.0f);
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), 0);
    EXPECT_FALSE(VRDevice_Get_Custom_PropIsPresent());
    EXPECT_EQ(VRDevice_CUSTOM_GetNativePtr(), nullptr);
    // Start values that differ from the defaults, so a getter that left its output untouched would
    // fail the checks.
    Vector3f position(9, 9, 9);
    Quaternionf rotation(9, 9, 9, 9);
    InputTracking_CUSTOM_GetLocalPosition(kVRNodeHead, position);
    InputTracking_CUSTOM_GetLocalRotation(kVRNodeHead, rotation);
    EXPECT_EQ(position, Vector3f(0, 0, 0));
    EXPECT_EQ(rotation, Quaternionf(0, 0, 0, 1));
    // Without a device the setters and the recenter call do nothing, and none of them creates one.
    VRSettings_Set_Custom_PropEnabled(1);
    VRSettings_Set_Custom_PropRenderScale(2.0f);
    InputTracking_CUSTOM_Recenter();
    EXPECT_EQ(GetIVRDevice(), nullptr);
}

TEST_F(VRModuleTest, NullDeviceCalls)
{
    MakePlayerSettings(true);
    // Support is on and stereo is asked for, yet the result is the null device, which reports type
    // none and installs no VRBeginFrame callback.
    CreateVRModule(kVRDeviceStereo);
    VRDevice* device = GetVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceType(), kVRDeviceNone);
    EXPECT_EQ(gPlayerLoopCallbacks.VRBeginFrame, nullptr);
    EXPECT_FALSE(VRSettings_Get_Custom_PropEnabled());
    EXPECT_TRUE(VRSettings_Get_Custom_PropShowDeviceView());
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), 0);
    EXPECT_EQ(device->GetDeviceName(), "none");
    EXPECT_EQ(device->GetDeviceModel(), "");
    const CameraRenderingParams params = device->GetRenderingParameters(kStereoscopicEyeRight);
    EXPECT_EQ(params.fieldOfView, 0.0f);
    EXPECT_EQ(params.worldToCamera.m_Data[0], 0.0f);
    // Values a write of zeros would change: the null device must leave all three arguments alone
    // here, whereas GetRenderingParameters above returns zeroed data.
    Matrix4x4f view = Matrix4x4f::identity, projection = Matrix4x4f::identity;
    float separation = 7.0f;
    device->GetCullingParameters(view, projection, separation);
    EXPECT_EQ(separation, 7.0f);
    EXPECT_TRUE(view.IsIdentity());
}

TEST_F(VRModuleTest, SettersCallTheirHooksOnlyOnChange)
{
    MakePlayerSettings(true);
    CreateVRModule(kVRDeviceNone);
    VRDevice* device = GetVRDevice();
    // 5e-7 is about four float steps above 1, so the argument is a different number, but too small
    // a change to be stored: the scale stays exactly 1.
    VRSettings_Set_Custom_PropRenderScale(1.0f + 5e-7f);
    EXPECT_EQ(VRSettings_Get_Custom_PropRenderScale(), 1.0f);
    // Zero, negative and huge scales come back unchanged, so the setter does not clamp.
    const float scales[] = {0.5f, 1.5f, 0.0f, -1.0f, 1e9f};
    for (float scale : scales)
    {
        VRSettings_Set_Custom_PropRenderScale(scale);
        EXPECT_EQ(VRSettings_Get_Custom_PropRenderScale(), scale);
    }
    // NaN does not count as a change, so the last value of the loop, 1e9, stays.
    VRSettings_Set_Custom_PropRenderScale(std::nanf(""));
    EXPECT_EQ(VRSettings_Get_Custom_PropRenderScale(), 1e9f);
    VRSettings_Set_Custom_PropShowDeviceView(0);
    EXPECT_FALSE(device->GetShowDeviceView());
}

TEST_F(VRModuleTest, RequestsWithoutSupportWarnAndChangeNothing)
{
    MakePlayerSettings(false);
    CreateVRModule(kVRDeviceNone);
    LogCapture log;
    VRSettings_Set_Custom_PropLoadedDevice(kVRDeviceOculus);
    VRSettings_Set_Custom_PropEnabled(1);
    // Exactly two: one warning for the device request and one for enabling.
    EXPECT_EQ(std::count_if(log.Entries().begin(), log.Entries().end(), [](const CapturedLog& e) { return e.message == kNotSupported; }), 2);
    EXPECT_FALSE(IsVRDeviceRecreateRequested());
    // Disabling always goes through.
    log.Clear();
    VRSettings_Set_Custom_PropEnabled(0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(VRModuleTest, RecreationWaitsForTheEarlyUpdateAndTheEndOfAPause)
{
    MakePlayerSettings(true);
    CreateVRModule(kVRDeviceOculus);
    ASSERT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), kVRDeviceOculus);
    // The current type without force, and types above 4, are ignored.
    VRSettings_Set_Custom_PropLoadedDevice(kVRDeviceOculus);
    // Neither call may leave a request, or the check below would see it and the early update would
    // replace the headset.
    VRSettings_Set_Custom_PropLoadedDevice(7);
    EXPECT_FALSE(IsVRDeviceRecreateRequested());

    VRSettings_Set_Custom_PropLoadedDevice(kVRDeviceStereo);
    EXPECT_TRUE(IsVRDeviceRecreateRequested());
    gPlayerPause = kPlayerPaused;
    // Paused: the headset stays loaded and the request stays pending, so the next early update
    // after the pause carries it out.
    VREarlyUpdate();
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), kVRDeviceOculus);
    gPlayerPause = kPlayerRunning;
    VREarlyUpdate();
    EXPECT_FALSE(IsVRDeviceRecreateRequested());
    // Stereo was requested, but it produces the null device, so the loaded type reads none and the
    // frame callback is gone.
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), kVRDeviceNone);
    EXPECT_EQ(gPlayerLoopCallbacks.VRBeginFrame, nullptr);

    // RequestRecreate forces the same type again.
    GetVRDevice()->RequestRecreate();
    // Left pending on purpose; TearDown carries it out.
    EXPECT_TRUE(IsVRDeviceRecreateRequested());
}

TEST_F(VRModuleTest, SceneLoadModes)
{
    MakePlayerSettings(true);
    CreateVRModule(kVRDeviceNone);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The first scene re-determines: the project asks for the headset.
    VRLoadScene(1, queue, 1);
    EXPECT_FALSE(IsVRDeviceRecreateRequested());
    // The same call with 2 as its last argument does file a request: the project setting gives
    // Oculus while the null device is loaded. Loading the scene leaves the device itself in place
    // until the early update.
    VRLoadScene(1, queue, 2);
    EXPECT_TRUE(IsVRDeviceRecreateRequested());
    VREarlyUpdate();
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), kVRDeviceOculus);
}

TEST_F(VRModuleTest, OptionCreatesTheHeadsetWithoutSupportButEnablingWarns)
{
    MakePlayerSettings(false);
    // The option alone is enough to pick the headset, even with support turned off in the project.
    SetCommandLine({"-vrmode", "oculus"});
    LogCapture log;
    CreateVRModule(VRDevice::DetermineWhichVRDeviceIsRequested());
    EXPECT_NE(log.Console().find("[VRDevice] Successfully created device oculus.\n"), std::string::npos);
    EXPECT_EQ(VRSettings_Get_Custom_PropLoadedDevice(), kVRDeviceOculus);
    EXPECT_TRUE(VRSettings_Get_Custom_PropEnabled());
    EXPECT_NE(gPlayerLoopCallbacks.VRBeginFrame, nullptr);
    // The device is already enabled, yet the warning still appears, so support is checked even
    // when the value would not change.
    VRSettings_Set_Custom_PropEnabled(1);
    EXPECT_TRUE(log.Contains(kNotSupported));
    EXPECT_EQ(GetVRDevice()->GetDeviceName(), "oculus");
    // Not initialised yet: not present, no model.
    EXPECT_FALSE(VRDevice_Get_Custom_PropIsPresent());
    CleanupVRModule();
    EXPECT_EQ(gPlayerLoopCallbacks.VRBeginFrame, nullptr);
    // The early update callback outlives the module's cleanup, unlike the per-frame one, which
    // goes with the device.
    EXPECT_NE(gPlayerLoopCallbacks.VREarlyUpdate, nullptr);
}
