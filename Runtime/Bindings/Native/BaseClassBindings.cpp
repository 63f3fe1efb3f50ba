// VezodEngine.SystemInfo, Coroutine, ScriptableObject and Profiler: machine and
// graphics-device facts, the release of a coroutine's native record, scripted
// data objects, and the profiler's scripting face (stubs and memory totals).
#include <algorithm>
#include <cstdint>

#include "Runtime/Bindings/Generated/ExportBaseClassBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/Engine/SystemInfo/RuntimePlatform.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Scripts/Coroutine.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"

using Bindings::ToScripting;

namespace
{
// A desktop machine.
constexpr int kDeviceTypeDesktop = 3;

// The common gate for answers that make no sense without render textures. The callers below
// combine it with their own capability, so a set capability bit alone does not give a positive
// answer.
bool RenderTexturesEnabled()
{
    return gGraphicsCaps.hasRenderToTexture;
}

// Totals are 64-bit inside; the managed results are 32-bit and saturate.
unsigned int SaturatedBytes(size_t bytes)
{
    // The explicit uint64_t gives both arguments of min one type and compares them at full width
    // before the cast. A total of 5368709120 bytes (5 GiB) gives 4294967295; a bare cast would
    // wrap round to 1073741824.
    return static_cast<unsigned int>(std::min<uint64_t>(bytes, UINT32_MAX));
}

// Used by the setters for the log file, the binary log and the enabled switch. The sampling calls
// stay silent, so samples left in code that runs each frame do not fill the log.
void ProfilerNotSupported()
{
    ErrorString("Profiler is not supported in this build");
}
}  // namespace

// --- SystemInfo

MonoString* SystemInfo_Get_Custom_PropOperatingSystem() { return scripting_string_new(systeminfo::GetOperatingSystem()); }
// The text properties build a new managed string on each read, so a script that needs one often
// does better to keep it.
MonoString* SystemInfo_Get_Custom_PropProcessorType() { return scripting_string_new(systeminfo::GetProcessorType()); }
int SystemInfo_Get_Custom_PropProcessorCount() { return systeminfo::GetProcessorCount(); }
// The amount is in megabytes, which is why an int is wide enough: 16 GB reads as 16384.
int SystemInfo_Get_Custom_PropSystemMemorySize() { return systeminfo::GetPhysicalMemoryMB(); }
// Also megabytes. The graphics values here are read from the shared gGraphicsCaps record at the
// moment of the call.
int SystemInfo_Get_Custom_PropGraphicsMemorySize() { return static_cast<int>(gGraphicsCaps.videoMemoryMB); }
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName() { return scripting_string_new(gGraphicsCaps.rendererString); }
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor() { return scripting_string_new(gGraphicsCaps.vendorString); }
int SystemInfo_Get_Custom_PropGraphicsDeviceID() { return gGraphicsCaps.rendererID; }
int SystemInfo_Get_Custom_PropGraphicsDeviceVendorID() { return gGraphicsCaps.vendorID; }

int SystemInfo_Get_Custom_PropGraphicsDeviceType()
{
    // This getter may answer null when there is no device, so the result is tested before use and
    // the type is then 0.
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? static_cast<int>(device->GetRenderer()) : 0;
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion() { return scripting_string_new(gGraphicsCaps.versionString); }
int SystemInfo_Get_Custom_PropGraphicsShaderLevel() { return gGraphicsCaps.shaderCaps; }
// Just one threading mode counts as multithreaded; any other mode the device may run in gives
// false.
ScriptingBool SystemInfo_Get_Custom_PropGraphicsMultiThreaded() { return ToScripting(GetGfxThreadingMode() == kGfxThreadingModeThreaded); }
// Both conditions must hold: with render textures missing the answer is false even when the shadow
// capability is set.
ScriptingBool SystemInfo_Get_Custom_PropSupportsShadows() { return ToScripting(RenderTexturesEnabled() && gGraphicsCaps.supportsShadows); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsRenderTextures() { return ToScripting(RenderTexturesEnabled()); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsRenderToCubemap() { return ToScripting(RenderTexturesEnabled() && gGraphicsCaps.hasRenderToCubemap); }
// npotRT is a number and not a flag: anything above 0 is enough, and 0 turns image effects off
// even where render textures work.
ScriptingBool SystemInfo_Get_Custom_PropSupportsImageEffects() { return ToScripting(RenderTexturesEnabled() && gGraphicsCaps.npotRT > 0); }
ScriptingBool SystemInfo_Get_Custom_PropSupports3DTextures() { return ToScripting(gGraphicsCaps.has3DTextures); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsComputeShaders() { return ToScripting(gGraphicsCaps.supportsComputeShaders); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsInstancing() { return ToScripting(gGraphicsCaps.supportsInstancing); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsSparseTextures() { return ToScripting(gGraphicsCaps.hasSparseTextures != 0); }
// Without render textures the count is 0, whatever maxMRTs holds.
int SystemInfo_Get_Custom_PropSupportedRenderTargetCount() { return RenderTexturesEnabled() ? gGraphicsCaps.maxMRTs : 0; }
// This property is an int on the managed side, unlike the boolean ones around it, so the flag is
// written out as 1 or 0.
int SystemInfo_Get_Custom_PropSupportsStencil() { return gGraphicsCaps.hasStencil ? 1 : 0; }

ScriptingBool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    // The format indexes a fixed table below, so it must lie in 0 to kRenderTextureFormatCount -
    // 1. A script can cast any integer to the enum, negative ones included.
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount)
    {
        // Setting the pending exception does not leave this function. The return after it is
        // needed, or the table would still be read with the bad index.
        Scripting::SetPendingArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
        return 0;
    }
    return ToScripting(RenderTexturesEnabled() && gGraphicsCaps.supportsRenderTextureFormat[format]);
}

ScriptingBool SystemInfo_CUSTOM_SupportsTextureFormat(int format)
{
    // The lower bound is 1 here, not 0 as for render textures: a format of 0 raises the exception
    // instead of answering false. The upper bound itself is excluded.
    if (format < 1 || format >= GraphicsCaps::kTextureFormatCount)
    {
        Scripting::SetPendingArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
        return 0;
    }
    return ToScripting(gGraphicsCaps.supportsTextureFormat[format]);
}

// Passed on as a number and not reduced to yes or no.
int SystemInfo_Get_Custom_PropNpotSupport() { return gGraphicsCaps.npot; }
MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier() { return scripting_string_new(systeminfo::GetDeviceUniqueIdentifier()); }
MonoString* SystemInfo_Get_Custom_PropDeviceName() { return scripting_string_new(systeminfo::GetDeviceName()); }
MonoString* SystemInfo_Get_Custom_PropDeviceModel() { return scripting_string_new(systeminfo::GetDeviceModel()); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsAccelerometer() { return ToScripting(systeminfo::SupportsAccelerometer()); }
// No gyroscope on this platform.
ScriptingBool SystemInfo_Get_Custom_PropSupportsGyroscope() { return 0; }
ScriptingBool SystemInfo_Get_Custom_PropSupportsLocationService() { return ToScripting(systeminfo::SupportsLocationService()); }
ScriptingBool SystemInfo_Get_Custom_PropSupportsVibration() { return ToScripting(systeminfo::SupportsVibration()); }
int SystemInfo_Get_Custom_PropDeviceType() { return kDeviceTypeDesktop; }
int SystemInfo_Get_Custom_PropMaxTextureSize() { return gGraphicsCaps.maxTextureSize; }

// --- Coroutine

// Called by the managed object's finalizer, on the collector's thread: the record
// is handed to the main thread. The field is cleared so a second call (a script
// calling it before the finalizer does) finds nothing to release.
void Coroutine_CUSTOM_ReleaseCoroutine(ScriptingObjectWithIntPtrField<Coroutine> self)
{
    // Null means that the field was cleared by an earlier call or never set; there is nothing to
    // do then.
    Coroutine* coroutine = self.GetPtr();
    if (coroutine == nullptr)
        return;
    // The field is cleared before the record is handed over, because the record may be destroyed
    // by the calls below. The local variable keeps the pointer for them.
    self.SetPtr(nullptr);
    // On the main thread the cleanup runs at once; from any other thread it is queued. Both ways
    // receive the same pointer, exactly one of them runs, and neither goes back to the managed
    // object.
    if (CurrentThread::IsMainThread())
        Coroutine::CleanupCoroutineGC(coroutine);
    else
        Coroutine::QueueCleanupCoroutineGC(coroutine);
}

// --- ScriptableObject

void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectOfType<MonoBehaviour> self)
{
    // The managed object itself is passed on, not a native pointer, since making the native side
    // is what the call is for. The parameter's type shows that scripted data objects share
    // MonoBehaviour as their native class.
    Scripting::CreateEngineScriptableObject(self.GetScriptingObject());
}

void ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty(ReadOnlyScriptingObjectOfType<MonoBehaviour> self)
{
    // The result is dropped on purpose: the call matters for the null-object exception it raises
    // on a null or destroyed receiver. Nothing else happens here.
    Bindings::Resolve(self);
}

MonoObject* ScriptableObject_CUSTOM_CreateInstance(ICallString className)
{
    return Scripting::CreateScriptableObject(className.AsUTF8());
}

MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoObject* type)
{
    // A null type gives a null object without raising anything from here.
    return type != nullptr ? Scripting::CreateScriptableObjectWithType(type) : nullptr;
}

// --- Profiler: no profiler in this build; only the memory totals are real.

ScriptingBool Profiler_Get_Custom_PropSupported() { return 1; }
MonoString* Profiler_Get_Custom_PropLogFile() { return nullptr; }
void Profiler_Set_Custom_PropLogFile(ICallString) { ProfilerNotSupported(); }
ScriptingBool Profiler_Get_Custom_PropEnableBinaryLog() { return 0; }
void Profiler_Set_Custom_PropEnableBinaryLog(ScriptingBool) { ProfilerNotSupported(); }
// Reads as off even after a script has set it to true, because the setter below reports an error
// and stores nothing.
ScriptingBool Profiler_Get_Custom_PropEnabled() { return 0; }
void Profiler_Set_Custom_PropEnabled(ScriptingBool) { ProfilerNotSupported(); }
void Profiler_CUSTOM_AddFramesFromFile(ICallString) {}
// The begin and end calls do nothing and keep no count, so an unmatched pair goes unnoticed.
void Profiler_CUSTOM_BeginSample(ICallString) {}
void Profiler_CUSTOM_BeginSampleOnly(ICallString) {}
void Profiler_CUSTOM_EndSample() {}
int Profiler_Get_Custom_PropMaxNumberOfSamplesPerFrame() { return 0; }
void Profiler_Set_Custom_PropMaxNumberOfSamplesPerFrame(int) {}
// The figures for the managed heap and for single objects are fixed at 0; scripts should not read
// them as measurements.
unsigned int Profiler_Get_Custom_PropUsedHeapSize() { return 0; }
int Profiler_CUSTOM_GetRuntimeMemorySize(ReadOnlyScriptingObjectOfType<Object>) { return 0; }
unsigned int Profiler_CUSTOM_GetMonoHeapSize() { return 0; }
unsigned int Profiler_CUSTOM_GetMonoUsedSize() { return 0; }
// These three totals are bytes and saturate at 4294967295. Each is read in its own call, so values
// taken one after another can disagree when memory is allocated in between.
unsigned int Profiler_CUSTOM_GetTotalAllocatedMemory() { return SaturatedBytes(GetMemoryManager().GetTotalAllocatedMemory()); }
unsigned int Profiler_CUSTOM_GetTotalUnusedReservedMemory() { return SaturatedBytes(GetMemoryManager().GetTotalUnusedReservedMemory()); }
unsigned int Profiler_CUSTOM_GetTotalReservedMemory() { return SaturatedBytes(GetMemoryManager().GetTotalReservedMemory()); }
