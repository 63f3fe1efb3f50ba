// The VR module: keeps exactly one VR device alive from just before the
// graphics device exists until shutdown (the null device when no real one is
// wanted or it fails), publishes it as IVRDevice and ties it into the frame.
#pragma once

#include "Runtime/Engine/Modules/ModuleInterfaces.h"

class AwakeFromLoadQueue;
class VRDevice;

void InitializeVRModule();
void CleanupVRModule();
// Replaces the registered device by one of the type; a device is always registered afterwards.
void CreateVRModule(VRDeviceType type);
// Records a recreation that the next frame's early update carries out (unless paused).
void RequestRecreateVRDevice(VRDeviceType type);
bool IsVRDeviceRecreateRequested();
void VRLoadScene(int sceneHandle, AwakeFromLoadQueue& queue, int mode);
void VRCleanupGfxResources();
void VRInitializeGfxResources();
VRDevice* CreateNullVRDevice();
// The headset device over the plug-in; not yet loaded (Initialize loads it).
VRDevice* CreateOculusVRDevice();
// The frame hook run at the start of every frame.
void VREarlyUpdate();
void RegisterModuleICalls_VR();
