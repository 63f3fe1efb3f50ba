#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"

#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"

int32_t g_ForcedGfxRenderer = -1;
int32_t g_ForcedGfxThreadingMode = kForcedThreadingModeNone;
int32_t g_ForcedGLLevel = 0;

VEZOD_INTERFACE_SLOT(IGfxDeviceFactory, s_DeviceFactory, GetGfxDeviceFactory, SetGfxDeviceFactory);
VEZOD_INTERFACE_SLOT(IGraphicsAPIList, s_GraphicsAPIList, GetGraphicsAPIList, SetGraphicsAPIList);
VEZOD_INTERFACE_SLOT(IGfxDeviceResourceOwners, s_ResourceOwners, GetGfxDeviceResourceOwners, SetGfxDeviceResourceOwners);

void ParseGfxDeviceArgs()
{
    // The first of the three that is given wins, in this order.
    if (HasARGV("force-gfx-direct"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    else if (HasARGV("force-gfx-st"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeNonThreaded;
    else if (HasARGV("force-gfx-mt"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
    if (HasARGV("force-opengl"))
    {
        g_ForcedGfxRenderer = kGfxRendererOpenGL;
        g_ForcedGLLevel = kGfxLevelLegacyGL;
    }
}

GfxThreadableDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool)
{
    IGfxDeviceFactory* factory = s_DeviceFactory;
    if (!factory)
        return nullptr;
    switch (renderer)
    {
    case kGfxRendererOpenGL:
        return factory->CreateGL();
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore:
    {
        // The legacy level forced by "force-opengl" belongs to renderer 0 only: a
        // GL core / ES device tried after it (the forced renderer failed, the
        // build's list follows) is made at its own highest level instead.
        const int32_t level = g_ForcedGLLevel != 0 && g_ForcedGLLevel != kGfxLevelLegacyGL ? g_ForcedGLLevel : kGfxLevelCoreGL45;
        return factory->CreateGLES(level);
    }
    default:
        return nullptr;
    }
}

uint32_t GetGfxDeviceCreationFlags(const GfxDeviceChoiceInputs& inputs, GfxDeviceRenderer renderer)
{
    uint32_t threaded = 0;
    if (g_ForcedGfxThreadingMode == kGfxThreadingModeThreaded)
        threaded = kGfxCreateThreaded;
    else if (inputs.humanControllingUs && inputs.processorCount >= 2 && g_ForcedGfxThreadingMode != kGfxThreadingModeNonThreaded)
        threaded = kGfxCreateThreaded;
    uint32_t flags = threaded;
    if (g_ForcedGfxThreadingMode == kGfxThreadingModeDirect)
        flags |= kGfxCreateNoClient;
    // A renderer that cannot run behind the client is always made directly.
    if (!IsThreadableGfxDevice(renderer))
        flags |= kGfxCreateNoClient;
    return flags;
}

GfxDevice* ChooseAndCreateGfxDevice(const GfxDeviceChoiceInputs& inputs)
{
    GfxDevice* device = nullptr;
    if (static_cast<uint32_t>(g_ForcedGfxRenderer) < kGfxRendererCount)
    {
        const GfxDeviceRenderer forced = static_cast<GfxDeviceRenderer>(g_ForcedGfxRenderer);
        printf_console("Forcing GfxDevice: %s\n", GetGfxDeviceTypeName(forced));
        device = CreateClientGfxDevice(forced, GetGfxDeviceCreationFlags(inputs, forced));
    }
    for (size_t i = 0; !device && inputs.graphicsAPIs && i < inputs.graphicsAPICount; ++i)
    {
        const GfxDeviceRenderer renderer = static_cast<GfxDeviceRenderer>(inputs.graphicsAPIs[i]);
        device = CreateClientGfxDevice(renderer, GetGfxDeviceCreationFlags(inputs, renderer));
    }
    if (!device)
        device = CreateClientGfxDevice(kGfxRendererOpenGL, GetGfxDeviceCreationFlags(inputs, kGfxRendererOpenGL));
    return device;
}

bool InitializeGfxDevice()
{
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Invoke();
    GfxDeviceChoiceInputs inputs;
    inputs.humanControllingUs = IsHumanControllingUs();
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    inputs.processorCount = processors > 0 ? static_cast<int>(processors) : 1;
    const int32_t* apis = nullptr;
    size_t count = 0;
    if (s_GraphicsAPIList && s_GraphicsAPIList->GetGraphicsAPIs(&apis, &count))
    {
        // An empty list still counts as build settings: nothing in it is tried.
        static const int32_t kNone = 0;
        inputs.graphicsAPIs = apis ? apis : &kNone;
        inputs.graphicsAPICount = apis ? count : 0;
    }
    GfxDevice* device = ChooseAndCreateGfxDevice(inputs);
    SetGfxDevice(device);
    gGraphicsCaps.SharedCapsPostInitialize();
    TextureIdMap::Initialize();
    // Display lists recorded from now on re-read global values from the pass
    // context's sheet at every replay.
    Rizuzev::shaderprops::InstallDisplayListPatchLookup();
    return device != nullptr;
}

void DestroyGfxDevice()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
        return;
    // A client destroys the worker, the render thread and the real device with it.
    VezodDelete(device, kMemGfxDevice);
    SetGfxDevice(nullptr);
    CleanupGraphicsCapsMemory();
    TextureIdMap::Cleanup();
}

// ---- Recreation ----

void CleanupAllGfxDeviceResources()
{
    IGfxDeviceResourceOwners* owners = GetGfxDeviceResourceOwners();
    if (owners)
        owners->ReleaseRenderTextures();
    // The pool's free temporaries go with the device they were made for: the
    // next device makes its own at its first request. Taken ones stay with
    // whoever holds them (released above, made again at their next use) and
    // come back to the pool as usual.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect(0);
    if (owners)
        owners->ReleaseResources();
    GetMeshVertexFormatManager().ReleaseAll();
    if (owners)
        owners->ReleaseLastResources();
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Invoke();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->FinishRendering();
    DestroyGfxDevice();
}

void RecreateAllGfxDeviceResources()
{
    gGraphicsCaps = GraphicsCaps();
    if (!InitializeGfxDevice())
    {
        // Nothing can be uploaded to a device that does not exist; the resources
        // stay unloaded and the start-up code's own check reports the failure.
        ErrorString("Failed to recreate the graphics device; device resources are not reloaded");
        return;
    }
    if (IGfxDeviceResourceOwners* owners = GetGfxDeviceResourceOwners())
        owners->RecreateResources();
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Invoke();
}

void RecreateGfxDevice()
{
    CleanupAllGfxDeviceResources();
    RecreateAllGfxDeviceResources();
}

void RecreateSkinnedMeshResources()
{
    if (IGfxDeviceResourceOwners* owners = GetGfxDeviceResourceOwners())
        owners->ReloadSkinnedMeshRenderers();
}
