// Choosing, creating and destroying the graphics device, and rebuilding every
// device-side resource of the loaded world on a new device.
//
// At start-up the program entry reads the graphics options (ParseGfxDeviceArgs)
// and the engine's graphics initialisation calls InitializeGfxDevice, which
// picks a renderer (a forced one, else the first of the build's graphics API
// list that can be made, else legacy OpenGL), decides whether the device runs
// behind the recording client with a render thread, and installs the result as
// the main-thread device.
//
// The real devices live in their own folders; they set the device factory
// (SetGfxDeviceFactory) before the device is made, so this layer creates them
// without depending on a graphics API. The player sets the graphics API list
// of its build settings (SetGraphicsAPIList).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class GfxDevice;
class GfxThreadableDevice;

// Set from the command line (plain globals, main thread).
// Any value above 20 taken unsigned (so also -1) means no forced renderer.
extern int32_t g_ForcedGfxRenderer;
// 0 direct, 1 threaded, 2 client without thread, 3 none.
extern int32_t g_ForcedGfxThreadingMode;
// 0: none; also read by the GL context code.
extern int32_t g_ForcedGLLevel;

constexpr int32_t kForcedThreadingModeNone = 3;
// The legacy desktop GL level, and the highest core-profile level.
constexpr int32_t kGfxLevelLegacyGL = 5;
constexpr int32_t kGfxLevelCoreGL45 = 13;

// Bits of the creation flags of CreateClientGfxDevice.
enum GfxDeviceCreationFlags : uint32_t
{
    kGfxCreateThreaded = 1,           // the client gets a worker thread
    kGfxCreateForceSoftware = 2,      // passed on to CreateRealGfxDevice
    kGfxCreateNoClient = 4,           // the real device itself, without a client
    kGfxCreateNoWorker = 8,           // a client without worker and real device
    kGfxCreateWorkerWithoutThread = 16
};

// Makes the real devices: set by the device folders (the GL folder makes the
// legacy and the core / ES devices). Null means no device can be made, so every
// renderer fails. Devices are allocated under kMemGfxDevice: whoever destroys them frees
// them under that label.
class IGfxDeviceFactory
{
public:
    // Renderer 0, the legacy desktop GL device; null when it cannot be made.
    virtual GfxThreadableDevice* CreateGL() = 0;
    // Renderers 8, 11 and 17, the GL core / ES device at a GL level; null when
    // it cannot be made.
    virtual GfxThreadableDevice* CreateGLES(int32_t glLevel) = 0;

protected:
    ~IGfxDeviceFactory() = default;
};
IGfxDeviceFactory* GetGfxDeviceFactory();
void SetGfxDeviceFactory(IGfxDeviceFactory* factory);

// The build's graphics API list: set by the player with its settings. Null
// means there is no list, as when there are no build settings.
class IGraphicsAPIList
{
public:
    // The renderers of the build's graphics API list in order; false when there
    // are no build settings.
    virtual bool GetGraphicsAPIs(const int32_t** apis, size_t* count) = 0;

protected:
    ~IGraphicsAPIList() = default;
};
IGraphicsAPIList* GetGraphicsAPIList();
void SetGraphicsAPIList(IGraphicsAPIList* list);

void ParseGfxDeviceArgs();
// Chooses and creates the device (after the before-graphics callbacks); true
// when a device was installed.
bool InitializeGfxDevice();
// Destroys the main-thread device (nothing when there is none).
void DestroyGfxDevice();
// A real device for the renderer, or null; the flag has no effect on the GL devices.
GfxThreadableDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool forceSoftwareRenderer);

// What device choice depends on, gathered by InitializeGfxDevice from the
// command line, the machine and the build settings.
struct GfxDeviceChoiceInputs
{
    bool humanControllingUs = true;   // neither batch mode nor "automated"
    int processorCount = 1;
    const int32_t* graphicsAPIs = nullptr;   // null: no build settings
    size_t graphicsAPICount = 0;
};
// The creation flags of a renderer under the forced threading mode.
uint32_t GetGfxDeviceCreationFlags(const GfxDeviceChoiceInputs& inputs, GfxDeviceRenderer renderer);
// Steps of the renderer search: the forced renderer, the build's list, legacy
// OpenGL. Null when nothing could be created.
GfxDevice* ChooseAndCreateGfxDevice(const GfxDeviceChoiceInputs& inputs);

// Device recreation: every device-side resource of the loaded world is
// released, the device destroyed and made again, and the resources re-created.
void CleanupAllGfxDeviceResources();
void RecreateAllGfxDeviceResources();
void RecreateGfxDevice();
void RecreateSkinnedMeshResources();
