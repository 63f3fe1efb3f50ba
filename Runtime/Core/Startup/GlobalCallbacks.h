// The engine-wide callback lists through which modules hear of engine events.
// Each list holds up to 32 functions; the 36 lists keep their fixed positions,
// including the ones that nothing registers or fires.
#pragma once

#include "Runtime/Core/Startup/CallbackArray.h"

class AwakeFromLoadQueue;
class BaseRenderer;
class Camera;
class CullResults;
struct IndexList;
struct SceneNode;

struct GlobalCallbacks
{
    static constexpr int kRendererTypeCount = 11;

    // Fired by the scene loader after a loaded scene was integrated.
    CallbackArray<> sceneLoadCompleted;
    CallbackArray<> scriptDomainReloaded;
    // Scene handle of the scene whose objects were unloaded.
    CallbackArray<int> sceneUnloaded;
    CallbackArray<> didDestroyWorld;
    // Fired on the loading thread each time it wakes.
    CallbackArray<> loadingThreadWake;
    // Scene handle, the awake queue and the load mode.
    CallbackArray<int, AwakeFromLoadQueue&, int> beforeSceneAwake;
    CallbackArray<int, AwakeFromLoadQueue&, int> afterSceneAwake;
    CallbackArray<> cleanupAfterLoad;
    CallbackArray<> unusedList8;
    CallbackArray<> initializedPreloadedPlugins;
    CallbackArray<> beforeInitializeEngineGraphics;
    CallbackArray<> initializedEngineGraphics;
    CallbackArray<> beforeCleanupAllObjects;
    CallbackArray<> scriptDomainUnloading;
    CallbackArray<> unusedList14;
    CallbackArray<> unusedList15;
    CallbackArray<> unusedList16;
    CallbackArray<> playerQuit;
    CallbackArray<> unusedList18;
    CallbackArray<> unusedList19;
    CallbackArray<> exitPlayMode;
    CallbackArray<Camera&> beforeCameraRender;
    CallbackArray<Camera&> standaloneCameraRender;
    // Fired by scene culling on the culling thread.
    CallbackArray<const IndexList&, CullResults&> sceneCullingOutputReady;
    // One list per renderer type; culling collects the renderers only of types
    // whose list is not empty. Visible renderers of the type, their count, the camera.
    CallbackArray<BaseRenderer* const*, int, Camera&> rendererTypeCulled[kRendererTypeCount];
    // Device event type; 0 when the preloaded plug-ins are initialised.
    CallbackArray<int> gfxDeviceEvent;

    static GlobalCallbacks& Get();
};

static_assert(sizeof(GlobalCallbacks) == 36 * sizeof(CallbackArray<>), "GlobalCallbacks holds 36 lists");
