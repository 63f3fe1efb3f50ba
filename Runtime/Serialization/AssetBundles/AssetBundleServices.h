// What bundle loading asks of subsystems that sit above the files subsystem: the
// player's build settings and bundle unloading, and the scripting host's managed types.
//
// Each subsystem installs its interface when it starts (null uninstalls it). Until one
// is installed its calls do what an absent subsystem does: the build settings know no
// hashes, unloading does nothing, and no object has a managed wrapper (so no asset
// passes a managed type test).
#pragma once

#include "Runtime/Core/Misc/Hash128.h"

class AssetBundle;
class Object;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

class IAssetBundlePlayerServices
{
public:
    virtual ~IAssetBundlePlayerServices() {}
    // The type hashes the build recorded (all zero for a class or script it did not list).
    virtual Hash128 GetHashOfClass(int classID) = 0;
    virtual Hash128 GetHashOfScript(const Hash128& scriptID) = 0;
    // Unregisters the bundle, destroys (or detaches) the objects loaded from its files,
    // unloads the files and releases its storage, then destroys the bundle object.
    virtual void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects) = 0;
};

class IAssetBundleScriptingServices
{
public:
    virtual ~IAssetBundleScriptingServices() {}
    // The class a managed type object describes; null for null.
    virtual MonoClass* ClassFromSystemTypeInstance(MonoObject* type) = 0;
    // The class of the object's managed wrapper (made on first request); null when the
    // object has none.
    virtual MonoClass* GetWrapperClass(Object& object) = 0;
    // The class is the parent, derives from it, or implements it (an interface).
    virtual bool IsSubclassOf(MonoClass* klass, MonoClass* parent) = 0;
};

IAssetBundlePlayerServices* GetAssetBundlePlayerServices();
void SetAssetBundlePlayerServices(IAssetBundlePlayerServices* services);
IAssetBundleScriptingServices* GetAssetBundleScriptingServices();
void SetAssetBundleScriptingServices(IAssetBundleScriptingServices* services);

// The calls as bundle loading makes them.
Hash128 GetBuildHashOfClass(int classID);
Hash128 GetBuildHashOfScript(const Hash128& scriptID);
// The player's UnloadAssetBundle.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);
