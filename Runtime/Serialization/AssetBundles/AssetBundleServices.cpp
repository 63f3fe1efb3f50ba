/*
 * Keeps the installed player and scripting interfaces in atomic slots and forwards bundle
 * loading's calls to the player. Each forwarder loads the slot once, then tests and calls that
 * same pointer, so an uninstall in between cannot make it call through null; the services must
 * outlive calls in progress.
 */
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"

#include <atomic>

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_ATOMIC_INTERFACE_SLOT(IAssetBundlePlayerServices, s_Player, GetAssetBundlePlayerServices, SetAssetBundlePlayerServices);
VEZOD_ATOMIC_INTERFACE_SLOT(IAssetBundleScriptingServices, s_Scripting, GetAssetBundleScriptingServices, SetAssetBundleScriptingServices);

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
