// Process-wide access to the graphics device: the main-thread device, the real
// device behind it, the thread that owns the real device, the threading mode, and
// the renderer names.
//
// The main-thread device is the recording client when threading is used, else the
// real device itself. It is installed and destroyed on the main thread only; the
// real device and its owner are set by whichever thread takes ownership, so the
// values are atomics (relaxed: ownership hand-overs synchronise through the
// client's own semaphores).
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class GfxDevice;

GfxDevice* GetGfxDevice();
GfxDevice* GetUncheckedGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);

// realGfxDevice when set, else the main-thread device.
GfxDevice* GetRealGfxDevice();
GfxDevice* GetUncheckedRealGfxDevice();
// Sets the real device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
// True when there is no separate real device, else whether the calling thread owns it.
bool IsRealGfxDeviceThreadOwner();
// Destroys and frees the separate real device (memory label kMemGfxDevice).
void DestroyRealGfxDevice();

void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();

// "OpenGL", "Direct3D 9", ...; the empty string for unused values and "Unknown
// device type" above 20.
const char* GetGfxDeviceTypeName(GfxDeviceRenderer renderer);
bool IsThreadableGfxDevice(GfxDeviceRenderer renderer);
