#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"

#include <atomic>

namespace
{
std::atomic<IAssetBundlePlayerServices*> s_Player{nullptr};
std::atomic<IAssetBundleScriptingServices*> s_Scripting{nullptr};
}

IAssetBundlePlayerServices* GetAssetBundlePlayerServices() { return s_Player.load(); }
void SetAssetBundlePlayerServices(IAssetBundlePlayerServices* services) { s_Player.store(services); }
IAssetBundleScriptingServices* GetAssetBundleScriptingServices() { return s_Scripting.load(); }
void SetAssetBundleScriptingServices(IAssetBundleScriptingServices* services) { s_Scripting.store(services); }

Hash128 GetBuildHashOfClass(int classID)
{
    IAssetBundlePlayerServices* player = s_Player.load();
    return player ? player->GetHashOfClass(classID) : Hash128();
}

Hash128 GetBuildHashOfScript(const Hash128& scriptID)
{
    IAssetBundlePlayerServices* player = s_Player.load();
    return player ? player->GetHashOfScript(scriptID) : Hash128();
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    if (IAssetBundlePlayerServices* player = s_Player.load())
        player->UnloadAssetBundle(bundle, unloadAllLoadedObjects);
}
