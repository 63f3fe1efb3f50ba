/*
 * Takes the player down in a fixed order and destroys the objects of a world while the engine
 * keeps running. PlayerCleanup asks whether quitting is allowed, then has CleanupEngine delete
 * objects, classes, modules and graphics before the scripting runtime and the persistent manager
 * go. DestroyWorld is the smaller path: it collects the IDs of the scene's game objects and level
 * managers and destroys those. Both paths carry instance IDs between steps, because destroying one
 * object can take others with it.
 */
#include "Runtime/Player/Startup/PlayerStartup.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Services/ScriptingRuntimeHost.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
// Hide-flag value 4: an object that is never destroyed with the world.
constexpr int kDontDestroyWithWorldHideFlag = 4;

// A bit test, not a comparison: flags of 5 contain the bit and match, flags of 3 do not.
bool HasWorldHideFlag(const Object& object)
{
    return (object.GetHideFlags() & kDontDestroyWithWorldHideFlag) != 0;
}

// Every pass starts from a fresh list of all instance IDs: earlier passes and
// the destruction of hierarchies remove objects the list would still name.
template<class Predicate, class Action>
void ForEveryObject(Predicate shouldVisit, Action action)
{
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    Object::FindInstanceIDsOfType(kObjectClassID, instanceIDs, false);
    for (int instanceID : instanceIDs)
    {
        // An earlier action in this pass may have destroyed the object, so the ID is resolved just
        // before use and a null is skipped.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && shouldVisit(*object))
            action(object);
    }
}

void DestroyHighLevel(Object* object)
{
    DestroyObjectHighLevel(object, false);
}

void DeleteInternal(Object* object)
{
    delete_object_internal(object);
}

bool IsGameManager(const Object& object)
{
    return object.IsDerivedFrom(kGameManagerClassID);
}

bool IsRootGameObject(Object& object)
{
    if (!object.IsDerivedFrom(kGameObjectClassID))
        return false;
    // A game object without a transform has no parent to be destroyed through, so it counts as a
    // root.
    Vezod::Component* transform = static_cast<Vezod::GameObject&>(object).QueryComponentTransform();
    return transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr;
}
}  // namespace

bool PlayerCleanup(bool forceQuit)
{
    // The player is paused while the quit question is asked. A refusal sets it running again and
    // returns before any step of the teardown below.
    gPlayerPause = kPlayerPaused;
    if (!NotifyPlayerQuit(forceQuit))
    {
        gPlayerPause = kPlayerRunning;
        return false;
    }
    GlobalCallbacks::Get().playerQuit.Invoke();
    // The preload manager goes before CleanupEngine deletes the objects, and the preferences are
    // synced while the managers still exist.
    ReleasePreloadManager();
    PlayerManagers::SyncPreferences();
    CleanupEngine();
    // Comes after CleanupEngine, so the scripting runtime is still there while objects and modules
    // are cleaned up.
    CleanupScriptingRuntime();
    if (IWindowedShell* shell = GetIWindowedShell())
        shell->ShutdownInput();
    // Has to follow CleanupEngine: CleanupAllObjects still uses the persistent manager to detach
    // the managers from their files.
    CleanupPersistentManager();
    if (IHardwareReport* report = GetIHardwareReport())
        report->ShutdownHardwareReport();
    return true;
}

void CleanupEngine()
{
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    if (PlayerGfxDevice* device = graphics.GetGfxDevice())
        device->FinishRendering();
    // Objects are deleted before their classes are cleaned up, and both before the modules and the
    // graphics device go.
    CleanupAllObjects();
    Object::CleanupAllClasses();
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.GetCleanupModuleList().Invoke();
    graphics.ReleaseSkyboxVertexBuffers();
    graphics.CleanupRenderBufferManager();
    // Returns at once if the graphics never started, so this function also serves an engine that
    // ran without them.
    CleanupEngineGraphics();
    CleanupBatchDelete();
    DestroyJobSystem();
    if (IWindowedShell* shell = GetIWindowedShell())
        shell->CleanupCursors();
    ReleaseScreenManager();
    // Takes back the pointer that InstallPlayerLoadingServices set at engine start.
    SetPlayerLoadingServices(nullptr);
    ReleaseLogHandlers();
}

// Deletes objects in passes from the most dependent to the most depended on: game objects, other
// objects, context managers, then the rest. Each pass repeats its search, so an object that a
// filter spared in one pass is picked up by a later one.
void CleanupAllObjects()
{
    GlobalCallbacks::Get().beforeCleanupAllObjects.Invoke();

    // Passes 1 and 2: game objects with their components and children, those
    // kept from the world last.
    ForEveryObject(
        [](Object& o) { return o.IsDerivedFrom(kGameObjectClassID) && !o.IsPersistent() && !HasWorldHideFlag(o); },
        DestroyHighLevel);
    // The same pass without the hide-flag test takes the game objects the first one spared;
    // persistent ones are left to the later passes.
    ForEveryObject([](Object& o) { return o.IsDerivedFrom(kGameObjectClassID) && !o.IsPersistent(); }, DestroyHighLevel);

    // The loading thread must not create objects while the rest are deleted.
    LockObjectCreation();
    if (TextRendering::ITextRendering* text = TextRendering::GetITextRendering())
        text->TMGenFlush();
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    if (graphics.HasRenderBufferManager())
        graphics.ReleaseAllRenderBuffers();
    graphics.DidClearAllTempRenderTextures();

    // Passes 3 and 4: everything but managers.
    ForEveryObject([](Object& o) { return !IsGameManager(o) && !HasWorldHideFlag(o); }, DeleteInternal);
    // The hide flag no longer spares an object; managers alone are still skipped.
    ForEveryObject([](Object& o) { return !IsGameManager(o); }, DeleteInternal);

    // The managers, last slot first; slot 0 (the player settings) stays for the
    // last pass, which everything else may still read until then.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        // The manager is cut loose from its file before its memory is freed, while its instance ID
        // can still be read.
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kDontDestroyFromFile);
        delete_object_internal(manager);
        // Emptied at once, so a lookup made while the next managers are deleted finds null and not
        // a deleted object.
        SetManagerPtrInContext(slot, nullptr);
    }

    // Pass 5: whatever is left, slot 0's manager and managers outside the context.
    ForEveryObject([](Object&) { return true; }, DeleteInternal);
    graphics.ClearAllMaterialProperties();
    graphics.FinishAllCaptureScreenshot();
    UnlockObjectCreation();
}

// Appends to the list without clearing it, leaving out persistent game objects and those that the
// hide flag keeps from the world.
void CollectSceneGameObjects(dynamic_array<int>& instanceIDs)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(kGameObjectClassID, gameObjects, false);
    for (Object* object : gameObjects)
    {
        if (!object->IsPersistent() && !HasWorldHideFlag(*object))
            instanceIDs.push_back(object->GetInstanceID());
    }
}

void CollectWorldObjects(dynamic_array<int>& instanceIDs)
{
    // Whatever the caller had in the list is dropped. Game objects are added before the level
    // managers, so DestroyWorldObjects reaches the managers last.
    instanceIDs.clear();
    CollectSceneGameObjects(instanceIDs);
    CollectLevelGameManagers(instanceIDs, false);
}

void DestroyWorldObjects(const dynamic_array<int>& instanceIDs)
{
    // Roots first, so whole hierarchies go at once; then every ID again (what is
    // already gone is found absent).
    for (int instanceID : instanceIDs)
    {
        // With a root 10 and its child 12 in the list, this loop destroys the hierarchy through
        // 10; 12 then resolves to null here and in the loop below.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && IsRootGameObject(*object))
            DestroyObjectHighLevel(object, false);
    }
    for (int instanceID : instanceIDs)
        DestroyObjectHighLevel(Object::IDToPointer(instanceID), false);
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
}

void DestroyWorld()
{
    // The full list is made before anything is destroyed, so the search never runs over a
    // half-destroyed world.
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    CollectWorldObjects(instanceIDs);
    DestroyWorldObjects(instanceIDs);
}
