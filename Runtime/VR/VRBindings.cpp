// VezodEngine.VR: VRSettings, VRDevice and InputTracking over the registered
// device. Before graphics start, after module cleanup, or in a player without
// the module's device, no device is registered: the calls answer the null
// device's values (false, 0, 1.0, "none", identity) and change nothing.
#include "Runtime/VR/Generated/ExportVRBindings.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/VR/VRDevice.h"

// The answer comes from a virtual call, so VRDeviceNull reports false here even though the enabled
// flag in its base starts out true.
ScriptingBool VRSettings_Get_Custom_PropEnabled()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr && device->GetEnabled();
}

void VRSettings_Set_Custom_PropEnabled(ScriptingBool value)
{
    // Any nonzero script value counts as true. The device may still refuse: SetEnabled(true) only
    // warns when the project does not support VR.
    if (VRDevice* device = GetVRDevice())
        device->SetEnabled(value != 0);
}

ScriptingBool VRSettings_Get_Custom_PropShowDeviceView()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr && device->GetShowDeviceView();
}

void VRSettings_Set_Custom_PropShowDeviceView(ScriptingBool value)
{
    if (VRDevice* device = GetVRDevice())
        device->SetShowDeviceView(value != 0);
}

float VRSettings_Get_Custom_PropRenderScale()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetRenderScale() : 1.0f;
}

void VRSettings_Set_Custom_PropRenderScale(float value)
{
    // The value goes on unclamped. SetRenderScale drops NaN and changes of at most 1e-6, so the
    // property may read back its old value.
    if (VRDevice* device = GetVRDevice())
        device->SetRenderScale(value);
}

int VRSettings_Get_Custom_PropLoadedDevice()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetDeviceType() : kVRDeviceNone;
}

void VRSettings_Set_Custom_PropLoadedDevice(int value)
{
    // This goes through a static method, so it works with no device registered. The integer is not
    // checked here: RequestVRDevice drops -1 or 5, and the false makes asking for the current type
    // a no-op. The loaded device reads back as the old one until the module has swapped it.
    VRDevice::RequestVRDevice(static_cast<VRDeviceType>(value), false);
}

ScriptingBool VRDevice_Get_Custom_PropIsPresent()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr && device->GetDevicePresent();
}

MonoString* VRDevice_Get_Custom_PropFamily()
{
    const VRDevice* device = GetVRDevice();
    return scripting_string_new(device != nullptr ? device->GetDeviceName() : VRDevice::GetDeviceName(kVRDeviceNone));
}

MonoString* VRDevice_Get_Custom_PropModel()
{
    const VRDevice* device = GetVRDevice();
    return scripting_string_new(device != nullptr ? device->GetDeviceModel() : std::string());
}

void* VRDevice_CUSTOM_GetNativePtr()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetNativePtr() : nullptr;
}

void InputTracking_CUSTOM_GetLocalPosition(int node, Vector3f& value)
{
    const VRDevice* device = GetVRDevice();
    // The result is written in both cases, so the caller's variable does not keep an earlier value
    // when no device is registered.
    value = device != nullptr ? device->GetLocalPosition(static_cast<VRNode>(node)) : Vector3f(0.0f, 0.0f, 0.0f);
}

void InputTracking_CUSTOM_GetLocalRotation(int node, Quaternionf& value)
{
    const VRDevice* device = GetVRDevice();
    // The fallback needs w = 1: four zeros would not be a rotation.
    value = device != nullptr ? device->GetLocalRotation(static_cast<VRNode>(node)) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void InputTracking_CUSTOM_Recenter()
{
    if (VRDevice* device = GetVRDevice())
        device->Recenter();
}
