/*
 * Runs one callback against a legacy GL device and then a GL core device, each installed as the
 * current device for its run, and turns the two answers into the process's exit code.
 */
#include "Tests/Textures/Support/GLDevicesInChild.h"

#include <cstdlib>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"

namespace gltextures
{
namespace
{
// Uninstalls the device before deleting it, so the global never points at freed memory. The
// contexts go last, after the device that used them.
void Release(GfxDevice* device)
{
    SetGfxDevice(nullptr);
    VEZOD_DELETE(device, kMemGfxDevice);
    DestroyMainContextGL();
    CleanupMasterContext();
}
}  // namespace

void RunOnBothDevicesAndExit(bool (*run)(GfxDevice& device, const char* name, int kind))
{
    // A binary whose test environment registered the classes already leaves
    // them as they are: registering twice would make every class's managers anew.
    if (Object::ClassIDToRTTI(kGameObjectClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    SetGraphicsBatchMode(true);
    GfxDevice* legacy = CreateGLGfxDevice();
    if (!legacy)
        exit(2);
    SetGfxDevice(legacy);
    // The answer is kept rather than acted on, so the core device is still tried when the legacy
    // run fails.
    const bool legacyOk = run(*legacy, "legacy", 0);
    Release(legacy);
    GfxDevice* core = CreateGLESGfxDevice(kGfxLevelCore45);
    if (!core)
        exit(3);
    SetGfxDevice(core);
    const bool coreOk = run(*core, "core", 1);
    Release(core);
    exit(legacyOk && coreOk ? 0 : 1);
}
}  // namespace gltextures
