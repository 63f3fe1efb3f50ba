/*
 * Chooses which kind of VR device to ask for and holds the state that devices share. Setters store
 * a changed value first and then call a virtual hook, through which a derived device reacts. A
 * change of device is not made here but passed to the module as a request, after checks on project
 * support, range and current type. Each update refreshes the tracked poses first and then places
 * the on-screen cameras from them.
 */
#include "Runtime/VR/VRDevice.h"

#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRModule.h"

namespace
{
// Indexed by VRDeviceType, so the order must follow the enum, with kVRDeviceMorpheus last.
// GetDeviceName relies on this for its bound.
const char* const kVRDeviceStrings[] = {"none", "stereo", "split", "oculus", "morpheus"};
const char* const kVRDeviceUnknown = "unknown";
const char* const kVRStartupMode = "vrmode";
const char* const kNotSupportedWarning =
    "Virtual Reality is not supported in this project. Enable Virtual Reality Supported in Player Settings.";
}  // namespace

bool IsVirtualRealitySupported()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->virtualRealitySupported;
}


VRDevice::VRDevice(VRInput* input)
    : m_Input(input), m_ActiveCamera(nullptr), m_Enabled(true), m_ShowDeviceView(true), m_RenderScale(1.0f)
{
}

// The device owns the input passed to its constructor; VRDeviceNull passes null, which delete
// accepts.
VRDevice::~VRDevice()
{
    delete m_Input;
    m_Input = nullptr;
}

// Forces the request, because asking for the type already in use would otherwise be ignored.
void VRDevice::RequestRecreate()
{
    const VRDevice* current = GetVRDevice();
    RequestVRDevice(current != nullptr ? current->GetDeviceType() : kVRDeviceNone, true);
}

void VRDevice::SetActiveCameraPreRender(Camera* camera)
{
    m_ActiveCamera = camera;
    OnPreRenderCameraUpdated();
}

void VRDevice::OnEnabledUpdated()
{
    if (!m_Enabled.load())
        OnInitializePoses();
}

void VRDevice::OnInitializePoses()
{
    if (m_Input != nullptr)
        m_Input->ResetAllReferenceTransforms();
}

// Later sources override earlier ones: project support gives "oculus" or "none", "vrmode" replaces
// that, and the stereo preference replaces both. For example, "vrmode" with "Split" is lowered to
// "split" and gives kVRDeviceSplit, unless stereoscopic 3D is on. An unknown name gives
// kVRDeviceNone.
VRDeviceType VRDevice::DetermineWhichVRDeviceIsRequested()
{
    if (IsRunningUnitTests())
        return kVRDeviceNone;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    std::string name = settings != nullptr && settings->virtualRealitySupported ? "oculus" : "none";
    if (HasARGV(kVRStartupMode))
        name = GetFirstValueForARGV(kVRStartupMode);
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (settings != nullptr && settings->m_Stereoscopic3D && PlayerPrefs::GetInt("Screenmanager Stereo 3D", 1) != 0)
        name = "stereo";
    if (name == "morpheus")
        return kVRDeviceMorpheus;
    if (name == "oculus")
        return kVRDeviceOculus;
    if (name == "split")
        return kVRDeviceSplit;
    if (name == "stereo")
        return kVRDeviceStereo;
    return kVRDeviceNone;
}

void VRDevice::RequestVRDevice(VRDeviceType type, bool force)
{
    if (!IsVirtualRealitySupported())
    {
        WarningString(kNotSupportedWarning);
        return;
    }
    const VRDevice* current = GetVRDevice();
    const VRDeviceType currentType = current != nullptr ? current->GetDeviceType() : kVRDeviceNone;
    // The unsigned cast catches negative values too: -1 becomes 4294967295, which is above the
    // last type.
    if (static_cast<uint32_t>(type) > kVRDeviceMorpheus)
        return;
    if (type == currentType && !force)
        return;
    RequestRecreateVRDevice(type);
}

std::string VRDevice::GetDeviceName(VRDeviceType type)
{
    const uint32_t index = static_cast<uint32_t>(type);
    return index <= kVRDeviceMorpheus ? kVRDeviceStrings[index] : kVRDeviceUnknown;
}

void VRDevice::SetEnabled(bool enabled)
{
    if (enabled && !IsVirtualRealitySupported())
    {
        WarningString(kNotSupportedWarning);
        return;
    }
    // The exchange stores and compares in one atomic step, so the hook runs once per real change
    // even when the graphics thread also switches the device off.
    if (m_Enabled.exchange(enabled) == enabled)
        return;
    OnEnabledUpdated();
}

void VRDevice::SetShowDeviceView(bool show)
{
    if (m_ShowDeviceView == show)
        return;
    m_ShowDeviceView = show;
    OnShowDeviceViewUpdated();
}

void VRDevice::SetRenderScale(float scale)
{
    TryUpdate(m_RenderScale, scale, &VRDevice::OnRenderScaleUpdated);
}

void VRDevice::TryUpdate(float& field, const float& value, void (VRDevice::*changed)())
{
    // NaN compares unequal to everything: it is refused rather than stored.
    if (std::isnan(value) || std::fabs(field - value) <= 1e-6f)
        return;
    // Stored before the hook runs, because the hooks read the new value from the member. A step
    // from 1.0 to 1.0000005 lies within the tolerance and does not get this far.
    field = value;
    (this->*changed)();
}

void VRDevice::UpdateInputAndCameraTransforms(unsigned int frameIndex)
{
    if (!GetActive() || m_Input == nullptr)
        return;
    // The poses must be refreshed before the loop, which places every camera from them.
    m_Input->Update(frameIndex);
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // A copy: moving a camera may change the list.
    m_FrameCameras.assign(manager->GetOnscreenCameras().begin(), manager->GetOnscreenCameras().end());
    for (size_t slot = 0; slot < m_FrameCameras.size(); ++slot)
    {
        Camera* camera = m_FrameCameras[slot];
        if (camera == nullptr)
            continue;
        Transform* transform = QueryTransform(camera->GetGameObject());
        if (transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        // The slot is the camera's position in the copied list. Skipped entries still use up their
        // number, so the cameras behind them keep theirs.
        m_Input->PlaceNodeOnReference(kVRNodeHead, *transform, slot, position, rotation);
        transform->SetLocalPosition(position);
        transform->SetLocalRotation(rotation);
    }
}

CameraRenderingParams VRDeviceNull::GetRenderingParameters(StereoscopicEye) const
{
    CameraRenderingParams params;
    for (float& value : params.worldToCamera.m_Data)
        value = 0.0f;
    for (float& value : params.projection.m_Data)
        value = 0.0f;
    params.position = Vector3f(0.0f, 0.0f, 0.0f);
    params.fieldOfView = 0.0f;
    params.aspect = 0.0f;
    return params;
}
