/*
 * Checks two start-up results: the paths the persistent manager gives for built-in resources, and
 * the scene name the player reports when the scene has no build index. Both tests work on global
 * managers, so each one cleans up or resets what it changed.
 */
#include <gtest/gtest.h>

#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Serialization/PersistentManager.h"

// The built-in resource files open from the bundle's Resources folder; the extra
// resources key is the lower-cased relative path, left relative.
TEST(EngineStartup, BuiltinResourceRemaps)
{
    InitPathNamePersistentManager();
    AddPathRemapsForBuiltinResources("/games/Game.app/Contents");
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.RemapToAbsolutePath("library/vezod default resources"),
              "/games/Game.app/Contents/Resources/vezod default resources");
    EXPECT_EQ(manager.RemapToAbsolutePath("resources/vezod_builtin_extra"), "Resources/vezod_builtin_extra");
    CleanupPersistentManager();
}

TEST(EngineStartup, LoadedSceneNameWithoutABuildIndex)
{
    SceneManager& scenes = GetSceneManager();
    // With build index -1 the stored name is reported only while the asset bundle flag is set: the
    // same "FromABundle" first reads as empty, then as itself.
    scenes.SetLoadedBuildIndex(-1);
    scenes.SetLoadedFromAssetBundle(false);
    scenes.SetLoadedSceneName("FromABundle");
    EXPECT_EQ(PlayerGetLoadedSceneName(), "");
    scenes.SetLoadedFromAssetBundle(true);
    EXPECT_EQ(PlayerGetLoadedSceneName(), "FromABundle");
    scenes.SetLoadedFromAssetBundle(false);
    scenes.SetLoadedSceneName("");
    scenes.SetLoadedBuildIndex(0);
    EXPECT_EQ(GetPluginVersion(), 0);
}
