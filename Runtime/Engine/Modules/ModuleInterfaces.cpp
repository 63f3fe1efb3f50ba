/*
 * Defines the slots through which the engine finds its optional modules, with a getter and a
 * setter for each. It also connects quality settings to the VR slot through a small sink object,
 * so a quality change can reach the device without the settings code knowing the VR interface. The
 * rest is shared arithmetic for the raycast interface, which tests and gathers bounding boxes
 * without calling the physics module.
 */
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

#include <ctime>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Settings/QualitySettings.h"

// Constant-initialised to null before any static constructor runs, so a module
// may register from its own static initialisation.
VEZOD_INTERFACE_SLOT(IAudio, s_Audio, GetIAudio, SetIAudio);
VEZOD_INTERFACE_SLOT(IPhysics, s_Physics, GetIPhysics, SetIPhysics);
VEZOD_INTERFACE_SLOT(IPhysics2D, s_Physics2D, GetIPhysics2D, SetIPhysics2D);
VEZOD_INTERFACE_SLOT(IRaycast, s_Raycast, GetRaycastInterface, SetRaycastInterface);
VEZOD_INTERFACE_SLOT(IAnimation, s_Animation, GetIAnimation, SetIAnimation);
VEZOD_INTERFACE_SLOT(IAnimationStateNetworkProvider, s_AnimationStateNetworkProvider, GetIAnimationStateNetworkProvider, SetIAnimationStateNetworkProvider);
VEZOD_INTERFACE_SLOT(ITerrainManager, s_TerrainManager, GetITerrainManager, SetITerrainManager);
VEZOD_INTERFACE_SLOT(ITerrainPhysics, s_TerrainPhysics, GetITerrainPhysics, SetITerrainPhysics);
VEZOD_INTERFACE_SLOT(IUmbra, s_Umbra, GetIUmbra, SetIUmbra);
VEZOD_INTERFACE_SLOT(IEnlighten, s_Enlighten, GetIEnlighten, SetIEnlighten);
VEZOD_INTERFACE_SLOT(TextRendering::ITextRendering, s_TextRendering, TextRendering::GetITextRendering, TextRendering::SetITextRendering);
VEZOD_INTERFACE_SLOT(IParticleSystem, s_ParticleSystem, GetIParticleSystem, SetIParticleSystem);
VEZOD_INTERFACE_SLOT(IIMGUI, s_IMGUI, GetIIMGUI, SetIIMGUI);
VEZOD_INTERFACE_SLOT(IVRDevice, s_VRDevice, GetIVRDevice, SetIVRDevice);
VEZOD_INTERFACE_SLOT(INetwork, s_Network, GetINetwork, SetINetwork);
VEZOD_INTERFACE_SLOT(IApplication, s_Application, GetIApplication, SetIApplication);
VEZOD_INTERFACE_SLOT(IClusterRenderer, s_ClusterRenderer, GetIClusterRenderer, SetIClusterRenderer);
VEZOD_INTERFACE_SLOT(IDesktopShell, s_DesktopShell, GetIDesktopShell, SetIDesktopShell);
VEZOD_INTERFACE_SLOT(IWindowedShell, s_WindowedShell, GetIWindowedShell, SetIWindowedShell);
VEZOD_INTERFACE_SLOT(IHardwareReport, s_HardwareReport, GetIHardwareReport, SetIHardwareReport);
VEZOD_INTERFACE_SLOT(IGameCenter, s_GameCenter, GetIGameCenter, SetIGameCenter);

namespace
{
// The seed has a resolution of one second, so two processes started within the same second get the
// same seed.
Rand s_ScriptingRand(static_cast<uint32_t>(time(nullptr)));

// A quality change of a VR build asks the registered device to be made again.
class QualityVRDeviceRecreate : public IQualityVRDeviceRecreate
{
public:
    void RequestVRDeviceRecreate() override
    {
        // The slot is read at the time of the request, so a device registered or replaced after
        // the sink was installed is the one asked.
        if (s_VRDevice != nullptr)
            s_VRDevice->RequestRecreate();
    }
};
QualityVRDeviceRecreate s_QualityVRDeviceRecreate;

void InstallQualitySettingsVRSink(void*)
{
    SetIQualityVRDeviceRecreate(&s_QualityVRDeviceRecreate);
}

void RemoveQualitySettingsVRSink(void*)
{
    // Clears the sink only if it is still this one, so that a sink installed by someone else
    // survives this clean-up.
    if (GetIQualityVRDeviceRecreate() == &s_QualityVRDeviceRecreate)
        SetIQualityVRDeviceRecreate(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_QualityVRSinkRegistration(&InstallQualitySettingsVRSink, &RemoveQualitySettingsVRSink);

// Tests the segment's bounding box, not the segment itself, so a diagonal segment can report a box
// it passes by. The half vector is signed: it leads from the start to the centre, and its absolute
// value gives the extents. From (0, 0, 0) to (4, -2, 0) the half is (2, -1, 0), the centre is the
// same point and the extents are (2, 1, 0).
bool IntersectSegmentBox(const Vector3f& start, const Vector3f& half, const AABB* boxes, size_t count)
{
    AABB segment(start + half, Abs(half));
    for (size_t i = 0; i < count; ++i)
    {
        if (IntersectAABBAABBInclusive(segment, boxes[i]))
            return true;
    }
    return false;
}
}

Rand& GetScriptingRand() { return s_ScriptingRand; }

bool IRaycast::IntersectAny(const Ray& ray, float length, const AABB* boxes, size_t count) const
{
    // The length is a world distance only for a unit direction: (1, 0, 0) with length 10 gives a
    // half vector of (5, 0, 0).
    Vector3f half = ray.GetDirection() * length * 0.5f;
    return IntersectSegmentBox(ray.GetOrigin(), half, boxes, count);
}

bool IRaycast::IntersectAny(const BatchedRaycast& raycast, const AABB* boxes, size_t count) const
{
    Vector3f half = (raycast.to - raycast.from) * 0.5f;
    return IntersectSegmentBox(raycast.from, half, boxes, count);
}

MinMaxAABB IRaycast::ComputeBatchAABB(const BatchedRaycast* raycasts, size_t count) const
{
    // Starts inside out, with the minimum at plus infinity and the maximum at minus infinity, so
    // the first point sets both corners. A zero box would wrongly pull the origin into every
    // result.
    MinMaxAABB box(Vector3f::infinityVec, -Vector3f::infinityVec);
    for (size_t i = 0; i < count; ++i)
    {
        box.Encapsulate(raycasts[i].from);
        box.Encapsulate(raycasts[i].to);
    }
    return box;
}
