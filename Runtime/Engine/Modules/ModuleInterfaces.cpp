#include "Runtime/Engine/Modules/ModuleInterfaces.h"

#include <ctime>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Settings/QualitySettings.h"

namespace
{
// Constant-initialised to null before any static constructor runs, so a module
// may register from its own static initialisation.
IAudio* s_Audio;
IPhysics* s_Physics;
IPhysics2D* s_Physics2D;
IRaycast* s_Raycast;
IAnimation* s_Animation;
IAnimationStateNetworkProvider* s_AnimationStateNetworkProvider;
ITerrainManager* s_TerrainManager;
ITerrainPhysics* s_TerrainPhysics;
IUmbra* s_Umbra;
IEnlighten* s_Enlighten;
TextRendering::ITextRendering* s_TextRendering;
IParticleSystem* s_ParticleSystem;
IIMGUI* s_IMGUI;
IVRDevice* s_VRDevice;
INetwork* s_Network;
IApplication* s_Application;
IClusterRenderer* s_ClusterRenderer;
IDesktopShell* s_DesktopShell;
IWindowedShell* s_WindowedShell;
IHardwareReport* s_HardwareReport;
IGameCenter* s_GameCenter;

Rand s_ScriptingRand(static_cast<uint32_t>(time(nullptr)));

// A quality change of a VR build asks the registered device to be made again.
void RequestVRDeviceRecreate()
{
    if (s_VRDevice != nullptr)
        s_VRDevice->RequestRecreate();
}

void InstallQualitySettingsVRSink(void*)
{
    GetQualitySettingsSinks().requestVRDeviceRecreate = &RequestVRDeviceRecreate;
}

void RemoveQualitySettingsVRSink(void*)
{
    GetQualitySettingsSinks().requestVRDeviceRecreate = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_QualityVRSinkRegistration(&InstallQualitySettingsVRSink, &RemoveQualitySettingsVRSink);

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

IAudio* GetIAudio() { return s_Audio; }
void SetIAudio(IAudio* module) { s_Audio = module; }
IPhysics* GetIPhysics() { return s_Physics; }
void SetIPhysics(IPhysics* module) { s_Physics = module; }
IPhysics2D* GetIPhysics2D() { return s_Physics2D; }
void SetIPhysics2D(IPhysics2D* module) { s_Physics2D = module; }
IRaycast* GetRaycastInterface() { return s_Raycast; }
void SetRaycastInterface(IRaycast* module) { s_Raycast = module; }
IAnimation* GetIAnimation() { return s_Animation; }
void SetIAnimation(IAnimation* module) { s_Animation = module; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return s_AnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module) { s_AnimationStateNetworkProvider = module; }
ITerrainManager* GetITerrainManager() { return s_TerrainManager; }
void SetITerrainManager(ITerrainManager* module) { s_TerrainManager = module; }
ITerrainPhysics* GetITerrainPhysics() { return s_TerrainPhysics; }
void SetITerrainPhysics(ITerrainPhysics* module) { s_TerrainPhysics = module; }
IUmbra* GetIUmbra() { return s_Umbra; }
void SetIUmbra(IUmbra* module) { s_Umbra = module; }
IEnlighten* GetIEnlighten() { return s_Enlighten; }
void SetIEnlighten(IEnlighten* module) { s_Enlighten = module; }
TextRendering::ITextRendering* TextRendering::GetITextRendering() { return s_TextRendering; }
void TextRendering::SetITextRendering(ITextRendering* module) { s_TextRendering = module; }
IParticleSystem* GetIParticleSystem() { return s_ParticleSystem; }
void SetIParticleSystem(IParticleSystem* module) { s_ParticleSystem = module; }
IIMGUI* GetIIMGUI() { return s_IMGUI; }
void SetIIMGUI(IIMGUI* module) { s_IMGUI = module; }
IVRDevice* GetIVRDevice() { return s_VRDevice; }
void SetIVRDevice(IVRDevice* module) { s_VRDevice = module; }
INetwork* GetINetwork() { return s_Network; }
void SetINetwork(INetwork* module) { s_Network = module; }
IApplication* GetIApplication() { return s_Application; }
void SetIApplication(IApplication* module) { s_Application = module; }
IClusterRenderer* GetIClusterRenderer() { return s_ClusterRenderer; }
void SetIClusterRenderer(IClusterRenderer* module) { s_ClusterRenderer = module; }
IDesktopShell* GetIDesktopShell() { return s_DesktopShell; }
void SetIDesktopShell(IDesktopShell* module) { s_DesktopShell = module; }
IWindowedShell* GetIWindowedShell() { return s_WindowedShell; }
void SetIWindowedShell(IWindowedShell* module) { s_WindowedShell = module; }
IHardwareReport* GetIHardwareReport() { return s_HardwareReport; }
void SetIHardwareReport(IHardwareReport* module) { s_HardwareReport = module; }
IGameCenter* GetIGameCenter() { return s_GameCenter; }
void SetIGameCenter(IGameCenter* module) { s_GameCenter = module; }

Rand& GetScriptingRand() { return s_ScriptingRand; }

bool IRaycast::IntersectAny(const Ray& ray, float length, const AABB* boxes, size_t count) const
{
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
    MinMaxAABB box(Vector3f::infinityVec, -Vector3f::infinityVec);
    for (size_t i = 0; i < count; ++i)
    {
        box.Encapsulate(raycasts[i].from);
        box.Encapsulate(raycasts[i].to);
    }
    return box;
}
