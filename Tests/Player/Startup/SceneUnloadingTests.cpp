// Unloading the game scene before a scene replaces it, and deleting every
// object loaded from one file.
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Bundles/AssetBundleUnloading.h"
#include "Runtime/Player/Services/PlayerLoadingServices.h"
#include "Runtime/Player/Services/SceneUnloading.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Makes a game object with a Transform and hangs it under the parent; a null parent leaves it as a
// root.
Vezod::GameObject* SceneUnloadingChild(const char* name, Vezod::GameObject* parent)
{
    Vezod::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    if (parent != nullptr)
        static_cast<Transform*>(gameObject->QueryComponentTransform())
            ->SetParent(static_cast<Transform*>(parent->QueryComponentTransform()));
    return gameObject;
}
}  // namespace

// A hierarchy goes with its root; what is hidden with hide-flag 4 stays; the
// time is printed for every unload, also when nothing was loaded. The first
// unload is the scene loader's, through the player's loading services.
TEST(SceneUnloading, TheSceneGoesAndHiddenObjectsStay)
{
    EnsurePlayerClasses();
    // The services are global, so the earlier pointer is kept and put back at the end of the test.
    IPlayerLoadingServices* previous = GetPlayerLoadingServices();
    InstallPlayerLoadingServices();
    IPlayerLoadingServices* loader = GetPlayerLoadingServices();
    ASSERT_NE(nullptr, loader);
    Vezod::GameObject* root = SceneUnloadingChild("Root", nullptr);
    Vezod::GameObject* middle = SceneUnloadingChild("Middle", root);
    Vezod::GameObject* leaf = SceneUnloadingChild("Leaf", middle);
    Vezod::GameObject* hidden = SceneUnloadingChild("Hidden", nullptr);
    hidden->SetHideFlags(4);
    // Saved now because the first pass destroys these objects and their pointers dangle from then
    // on.
    int ids[] = {root->GetInstanceID(), middle->GetInstanceID(), leaf->GetInstanceID()};
    int hiddenID = hidden->GetInstanceID();
    // Pass 0 unloads the three objects through the installed services. Pass 1 calls the function
    // directly when they are already gone, which covers an unload with nothing of the hierarchy
    // left.
    for (int pass = 0; pass < 2; ++pass)
    {
        // A fresh capture for each pass: the find below must return 0, so the time has to be the
        // first thing this pass prints.
        LogCapture capture;
        if (pass == 0)
            loader->UnloadGameScene();
        else
            UnloadGameScene();
        EXPECT_EQ(0u, capture.Console().find("UnloadTime: ")) << capture.Console();
        EXPECT_NE(std::string::npos, capture.Console().find(" ms\n")) << capture.Console();
        EXPECT_TRUE(capture.Errors().empty());
    }
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(hidden, Object::IDToPointer(hiddenID));
    // It survived both unloads, so the test has to destroy it.
    DestroyObjectHighLevel(hidden, false);
    SetPlayerLoadingServices(previous);
}

// Every object loaded from the file is deleted and the file loses its
// bindings; objects of other files and objects not loaded stay.
TEST(SceneUnloading, DestroyAllAtPathDeletesWhatTheFileLoaded)
{
    EnsurePlayerClasses();
    if (!FileSystemIsMounted())
        FileSystem::Start();
    InitializeAsyncReadManager();
    TemporaryFolder scratch("scene-unloading");
    std::string previous = File::GetCurrentDirectory();
    // The path "level0" is relative, so the current directory must be the scratch folder for the
    // manager to find the file written there.
    File::SetCurrentDirectory(scratch.Path());
    InitPathNamePersistentManager();
    PersistentManager& manager = GetPersistentManager();
    const std::string path = "level0";
    {
        SerializedFileWriter writer;
        // Three objects are stored under the local IDs 1, 2 and 3, but only 1 and 2 are loaded
        // below; the third stands for an object that is in the file and not in memory.
        for (int64_t local : {1, 2, 3})
        {
            Vezod::GameObject* gameObject = static_cast<Vezod::GameObject*>(
                Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->Reset();
            writer.AddObject(*gameObject, local);
            // The source objects are destroyed before the load, so what is found later under the
            // file's IDs was read from the file.
            DestroySingleObject(gameObject);
        }
        ASSERT_TRUE(writer.WriteToFile(scratch.Path() + "/" + path));
    }
    int loaded[2] = {manager.GetInstanceIDFromPathAndFileID(path, 1), manager.GetInstanceIDFromPathAndFileID(path, 2)};
    // Proves that both objects were really in memory; otherwise the null checks after the deletion
    // would pass without anything having been deleted.
    for (int id : loaded)
        ASSERT_NE(nullptr, ReadObjectFromPersistentManager(id));
    Vezod::GameObject* unrelated = CreateGameObject("Unrelated", "Transform", nullptr);
    int unrelatedID = unrelated->GetInstanceID();

    DestroyAllAtPath(path);
    for (int id : loaded)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(unrelated, Object::IDToPointer(unrelatedID));
    std::set<int> left;
    manager.GetLoadedInstanceIDsAtPath(path, left);
    EXPECT_TRUE(left.empty());
    // Nothing was loaded from this path; the call only has to return without harm.
    DestroyAllAtPath("never-loaded");

    DestroyObjectHighLevel(unrelated, false);
    CleanupPersistentManager();
    // Runs before the scratch folder's object goes out of scope, so the process no longer sits in
    // that folder by then.
    File::SetCurrentDirectory(previous);
}
