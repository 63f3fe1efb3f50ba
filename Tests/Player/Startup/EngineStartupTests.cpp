#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Support/LogCapture.h"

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

TEST(EngineStartup, GraphicsStartOnceAndStop)
{
    // Graphics start after the persistent manager, which the built-in resources use.
    InitPathNamePersistentManager();
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    LogCapture log;
    ASSERT_TRUE(InitializeEngineGraphics(true));
    ASSERT_TRUE(InitializeEngineGraphics(true));
    const std::string& console = log.Console();
    size_t first = console.find(std::string("Initialize engine version: ") + GetEngineVersionText() + "\n");
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_EQ(console.find("Initialize engine version: ", first + 1), std::string::npos) << "printed twice";
    EXPECT_TRUE(IsEngineGraphicsInitialized());
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    // Without graphics the clean-up has nothing to do and still succeeds.
    EXPECT_TRUE(CleanupEngineGraphics());
    DestroyJobSystem();
    CleanupPersistentManager();
}

TEST(EngineStartup, LoadedSceneNameWithoutABuildIndex)
{
    SceneManager& scenes = GetSceneManager();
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
