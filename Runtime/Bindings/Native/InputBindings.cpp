// VezodEngine.Input, Gyroscope, LocationService and Compass: keys, mouse,
// virtual axes and text from the input manager, which the window and joystick
// layers feed each frame; the sensors of a handheld device answer "no device,
// no data", since the desktop player has none.
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportVezodEngineInputBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/MobileSensorStubs.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Location updates running: the only status in which the last fix means anything.
constexpr int kLocationServiceRunning = 2;
constexpr int kMouseButtonCount = 7;

// The code's bit in one of the three sets; false after raising for a code that
// is neither 0 nor a key. Code 0 is "no key" and reads false.
enum class KeySet
{
    kHeldOrDown,
    kDown,
    kUp
};

bool ReadKey(int key, KeySet set)
{
    if (key == 0)
        return false;
    if (key < 0 || key >= kKeyCount)
    {
        Scripting::SetPendingArgumentException("Invalid KeyCode enum.");
        return false;
    }
    const InputManager& input = GetInputManager();
    switch (set)
    {
    case KeySet::kHeldOrDown:
        // A key pressed and released between two frames still reads as held.
        return input.IsKeyHeldOrDown(key);
    case KeySet::kDown:
        return input.GetKeyDown(key);
    case KeySet::kUp:
        return input.GetKeyUp(key);
    }
    return false;
}

ScriptingBool ReadNamedKey(ICallString name, KeySet set)
{
    std::string text = name.AsUTF8();
    int key = StringToKey(text);
    if (key == 0)
    {
        Scripting::SetPendingArgumentException("Input Key named: %s is unknown", text.c_str());
        return 0;
    }
    return Bindings::ToScripting(ReadKey(key, set));
}

ScriptingBool ReadMouseButton(int button, KeySet set)
{
    // Compared as unsigned, so negative buttons are refused too.
    if (static_cast<unsigned>(button) >= static_cast<unsigned>(kMouseButtonCount))
    {
        Scripting::SetPendingArgumentException("Invalid mouse button index.");
        return 0;
    }
    return Bindings::ToScripting(ReadKey(kKeyMouse0 + button, set));
}

// The desktop's touch and acceleration services: no screen to touch and no
// accelerometer, so the counts are 0 and no record is ever delivered.
int GetTouchCount()
{
    return 0;
}

bool GetTouch(int, ScriptingTouch&)
{
    return false;
}

bool GetAccelerationEvent(int, ScriptingAccelerationEvent&)
{
    return false;
}
}  // namespace

// --- Gyroscope: the desktop's answers of the sensor layer (none there: the
// attitude is the identity, every other reading zero, the switches do nothing).

void Gyroscope_CUSTOM_rotationRate_Internal(int gyro, Vector3f& value) { value = GetGyroRotationRate(gyro); }
void Gyroscope_CUSTOM_rotationRateUnbiased_Internal(int gyro, Vector3f& value) { value = GetGyroRotationRateUnbiased(gyro); }
void Gyroscope_CUSTOM_gravity_Internal(int gyro, Vector3f& value) { value = GetGravity(gyro); }
void Gyroscope_CUSTOM_userAcceleration_Internal(int gyro, Vector3f& value) { value = GetUserAcceleration(gyro); }
void Gyroscope_CUSTOM_attitude_Internal(int gyro, Quaternionf& value) { value = GetAttitude(gyro); }
ScriptingBool Gyroscope_CUSTOM_getEnabled_Internal(int gyro) { return Bindings::ToScripting(IsGyroEnabled(gyro)); }
void Gyroscope_CUSTOM_setEnabled_Internal(int gyro, ScriptingBool enabled) { SetGyroEnabled(gyro, enabled != 0); }
// The sensor layer keeps no interval to read back.
float Gyroscope_CUSTOM_getUpdateInterval_Internal(int) { return 0.0f; }
void Gyroscope_CUSTOM_setUpdateInterval_Internal(int gyro, float interval) { SetGyroUpdateInterval(gyro, interval); }

// --- LocationService and Compass: the service object is not used; the
// answers are the sensor layer's.

ScriptingBool LocationService_Get_Custom_PropIsEnabledByUser(MonoObject*) { return Bindings::ToScripting(LocationService::IsServiceEnabledByUser()); }
int LocationService_Get_Custom_PropStatus(MonoObject*) { return LocationService::GetLocationStatus(); }

ScriptingLocationInfo LocationService_Get_Custom_PropLastData(MonoObject*)
{
    if (LocationService_Get_Custom_PropStatus(nullptr) != kLocationServiceRunning)
        printf_console("Location service updates are not enabled. Check LocationService.status before querying last location.\n");
    // The last fix is returned whatever the status.
    const LocationInfo last = LocationService::GetLastLocation();
    ScriptingLocationInfo info;
    info.latitude = static_cast<float>(last.latitude);
    info.longitude = static_cast<float>(last.longitude);
    info.altitude = static_cast<float>(last.altitude);
    info.horizontalAccuracy = static_cast<float>(last.horizontalAccuracy);
    info.verticalAccuracy = static_cast<float>(last.verticalAccuracy);
    info.timestamp = last.timestamp;
    return info;
}

void LocationService_CUSTOM_Start(MonoObject*, float desiredAccuracy, float distanceFilter)
{
    LocationService::SetDesiredAccuracy(desiredAccuracy);
    LocationService::SetDistanceFilter(distanceFilter);
    LocationService::StartUpdatingLocation();
}
void LocationService_CUSTOM_Stop(MonoObject*) { LocationService::StopUpdatingLocation(); }

float Compass_Get_Custom_PropMagneticHeading(MonoObject*) { return LocationService::GetLastHeading().magneticHeading; }
float Compass_Get_Custom_PropTrueHeading(MonoObject*) { return LocationService::GetLastHeading().trueHeading; }
float Compass_Get_Custom_PropHeadingAccuracy(MonoObject*) { return LocationService::GetLastHeading().headingAccuracy; }
void Compass_CUSTOM_INTERNAL_get_rawVector(MonoObject*, Vector3f& value) { value = LocationService::GetLastHeading().raw; }
double Compass_Get_Custom_PropTimestamp(MonoObject*) { return LocationService::GetLastHeading().timestamp; }
ScriptingBool Compass_Get_Custom_PropEnabled(MonoObject*) { return Bindings::ToScripting(LocationService::IsHeadingUpdatesEnabled()); }
void Compass_Set_Custom_PropEnabled(MonoObject*, ScriptingBool enabled) { LocationService::SetHeadingUpdatesEnabled(enabled != 0); }

// --- Input

int Input_CUSTOM_mainGyroIndex_Internal() { return GetGyro(); }

ScriptingBool Input_CUSTOM_GetKeyInt(int key) { return Bindings::ToScripting(ReadKey(key, KeySet::kHeldOrDown)); }
ScriptingBool Input_CUSTOM_GetKeyString(ICallString name) { return ReadNamedKey(name, KeySet::kHeldOrDown); }
ScriptingBool Input_CUSTOM_GetKeyUpInt(int key) { return Bindings::ToScripting(ReadKey(key, KeySet::kUp)); }
ScriptingBool Input_CUSTOM_GetKeyUpString(ICallString name) { return ReadNamedKey(name, KeySet::kUp); }
ScriptingBool Input_CUSTOM_GetKeyDownInt(int key) { return Bindings::ToScripting(ReadKey(key, KeySet::kDown)); }
ScriptingBool Input_CUSTOM_GetKeyDownString(ICallString name) { return ReadNamedKey(name, KeySet::kDown); }

float Input_CUSTOM_GetAxis(ICallString axisName) { return GetInputManager().GetAxis(axisName.AsUTF8()); }
float Input_CUSTOM_GetAxisRaw(ICallString axisName) { return GetInputManager().GetAxisRaw(axisName.AsUTF8()); }
ScriptingBool Input_CUSTOM_GetButton(ICallString buttonName) { return Bindings::ToScripting(GetInputManager().GetButton(buttonName.AsUTF8())); }
ScriptingBool Input_CUSTOM_GetButtonDown(ICallString buttonName) { return Bindings::ToScripting(GetInputManager().GetButtonDown(buttonName.AsUTF8())); }
ScriptingBool Input_CUSTOM_GetButtonUp(ICallString buttonName) { return Bindings::ToScripting(GetInputManager().GetButtonUp(buttonName.AsUTF8())); }

ScriptingBool Input_Get_Custom_PropCompensateSensors() { return Bindings::ToScripting(IsCompensatingSensors()); }
void Input_Set_Custom_PropCompensateSensors(ScriptingBool value) { SetCompensatingSensors(value != 0); }
ScriptingBool Input_Get_Custom_PropIsGyroAvailable() { return Bindings::ToScripting(IsGyroAvailable()); }

MonoArray* Input_CUSTOM_GetJoystickNames()
{
    std::vector<std::string> names;
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->GetJoystickNames(names);
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, static_cast<intptr_t>(i), scripting_string_new(names[i]));
    return array;
}

ScriptingBool Input_CUSTOM_GetMouseButton(int button) { return ReadMouseButton(button, KeySet::kHeldOrDown); }
ScriptingBool Input_CUSTOM_GetMouseButtonDown(int button) { return ReadMouseButton(button, KeySet::kDown); }
ScriptingBool Input_CUSTOM_GetMouseButtonUp(int button) { return ReadMouseButton(button, KeySet::kUp); }

void Input_CUSTOM_ResetInputAxes()
{
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->ResetInputAxes();
}

void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f& value)
{
    const Vector2f& position = GetInputManager().GetMousePosition();
    value = Vector3f(position.x, position.y, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2fIcall& value)
{
    const Vector2f& delta = GetInputManager().GetMouseScrollDelta();
    value.x = delta.x;
    value.y = delta.y;
}

ScriptingBool Input_Get_Custom_PropMousePresent() { return 1; }
ScriptingBool Input_Get_Custom_PropSimulateMouseWithTouches() { return Bindings::ToScripting(GetInputManager().GetSimulateMouseWithTouches()); }
void Input_Set_Custom_PropSimulateMouseWithTouches(ScriptingBool value) { GetInputManager().SetSimulateMouseWithTouches(value != 0); }
ScriptingBool Input_Get_Custom_PropAnyKey() { return Bindings::ToScripting(GetInputManager().GetAnyKey()); }
ScriptingBool Input_Get_Custom_PropAnyKeyDown() { return Bindings::ToScripting(GetInputManager().GetAnyKeyThisFrame()); }

MonoString* Input_Get_Custom_PropInputString()
{
    const std::string& text = GetInputManager().GetInputString();
    return scripting_string_new(text.data(), static_cast<unsigned>(text.size()));
}

void Input_CUSTOM_INTERNAL_get_acceleration(Vector3f& value) { value = Vector3f(0.0f, 0.0f, 0.0f); }

void Input_CUSTOM_GetAccelerationEvent(int index, ScriptingAccelerationEvent& value)
{
    value = ScriptingAccelerationEvent();
    if (index < 0 || index >= GetAccelerationCount())
    {
        Scripting::SetPendingArgumentException("Index out of bounds.");
        return;
    }
    if (!GetAccelerationEvent(index, value))
        Scripting::SetPendingMonoException("Internal error.");
}

int Input_Get_Custom_PropAccelerationEventCount() { return GetAccelerationCount(); }

void Input_CUSTOM_GetTouch(int index, ScriptingTouch& value)
{
    value = ScriptingTouch();
    if (index < 0 || index >= GetTouchCount())
    {
        Scripting::SetPendingArgumentException("Index out of bounds.");
        return;
    }
    if (!GetTouch(index, value))
        Scripting::SetPendingMonoException("Internal error.");
}

int Input_Get_Custom_PropTouchCount() { return GetTouchCount(); }

ScriptingBool Input_Get_Custom_PropEatKeyPressOnTextFieldFocus() { return Bindings::ToScripting(GetInputManager().GetEatKeyPressOnTextFieldFocus()); }
void Input_Set_Custom_PropEatKeyPressOnTextFieldFocus(ScriptingBool value) { GetInputManager().SetEatKeyPressOnTextFieldFocus(value != 0); }
ScriptingBool Input_Get_Custom_PropMultiTouchEnabled() { return 0; }
void Input_Set_Custom_PropMultiTouchEnabled(ScriptingBool) {}
int Input_Get_Custom_PropDeviceOrientation() { return GetOrientation(); }
int Input_Get_Custom_PropImeCompositionMode() { return GetInputManager().GetIMECompositionMode(); }
void Input_Set_Custom_PropImeCompositionMode(int value) { GetInputManager().SetIMECompositionMode(value); }

MonoString* Input_Get_Custom_PropCompositionString()
{
    const std::string& text = GetInputManager().GetCompositionString();
    return scripting_string_new(text.data(), static_cast<unsigned>(text.size()));
}

ScriptingBool Input_Get_Custom_PropImeIsSelected() { return Bindings::ToScripting(GetInputManager().GetIMEIsSelected()); }

void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2fIcall& value)
{
    const Vector2f& position = GetInputManager().GetCompositionCursorPos();
    value.x = position.x;
    value.y = position.y;
}

void Input_CUSTOM_INTERNAL_set_compositionCursorPos(Vector2fIcall& value)
{
    GetInputManager().SetCompositionCursorPos(Vector2f(value.x, value.y));
}
