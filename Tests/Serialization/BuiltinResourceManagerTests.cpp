/*
 * Tests the registry of built-in resources, which maps a name and class to an instance ID, and the
 * loading of those resources through the persistent manager. Each test starts with an empty
 * registry; those that need the full table fill it with InitializeAllResources. Where objects are
 * really loaded, the test writes a small file and remaps the built-in path to it before the first
 * read. LogCapture then shows which failed requests report an error and which stay silent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

class BuiltinResources : public PersistentManagerFixture
{
protected:
    // The base fixture is set up first and torn down last, so the built-in manager is recreated
    // and emptied while the base fixture is in place.
    void SetUp() override
    {
        PersistentManagerFixture::SetUp();
        // A fresh manager per test: the process-wide one keeps its registry.
        BuiltinResourceManager::StaticDestroy();
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        GetBuiltinResourceManager()->DestroyAllResources();
        PersistentManagerFixture::TearDown();
    }
};

TEST_F(BuiltinResources, TableRegistersEveryRowSortedByNameThenClass)
{
    BuiltinResourceManager& manager = *GetBuiltinResourceManager();
    // Holds only because SetUp recreated the manager; otherwise an earlier test could have filled
    // it.
    EXPECT_FALSE(BuiltinResourceManager::AreResourcesInitialized());
    BuiltinResourceManager::InitializeAllResources();
    EXPECT_TRUE(BuiltinResourceManager::AreResourcesInitialized());
    EXPECT_EQ("Library/vezod default resources", manager.GetResourcePath());
    const std::vector<BuiltinResourceManager::Resource>& rows = manager.GetResources();
    ASSERT_EQ(71u, rows.size());
    std::set<int> instanceIDs;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Collected in a set, so two rows sharing an instance ID would leave fewer than 71
        // entries.
        instanceIDs.insert(rows[i].cachedInstanceID);
        if (i > 0)
        {
            // The comparison is strict, so besides the order it rules out two neighbouring rows
            // with the same name and class.
            EXPECT_TRUE(rows[i - 1] < rows[i]) << rows[i].name;
        }
    }
    EXPECT_EQ(71u, instanceIDs.size());

    // The registered IDs are the persistent manager's for (built-in file, local ID).
    PersistentManager& persistent = GetPersistentManager();
    struct Case
    {
        const char* name;
        ClassIDType classID;
        int64_t fileID;
    };
    // Arial.ttf appears under three classes with three identifiers, so a name alone does not pick
    // a row. The other names must be spelled precisely as registered, spaces included.
    const Case cases[] = {
        {"Arial.ttf", kFontClassID, 10102},
        {"Arial.ttf", kTexture2DClassID, 10103},
        {"Arial.ttf", kMaterialClassID, 10100},
        {"Font.mat", kMaterialClassID, 10104},
        {"Internal-ErrorShader.shader", kShaderClassID, 17},
        {"UI/UI-Default.shader", kShaderClassID, 10760},
        {"GameSkin/slidert humb hover.png", kTexture2DClassID, 11012},
        {"GameSkin/textfield hover.png", kTexture2DClassID, 11026},
        {"GUISkin", kMonoScriptClassID, 12001},
    };
    // The path here starts with a lower-case letter while GetResourcePath returns an upper-case
    // one; both must lead to the same instance ID.
    for (const Case& c : cases)
        EXPECT_EQ(persistent.GetInstanceIDFromPathAndFileID("library/vezod default resources", c.fileID),
                  manager.GetResourceInstanceID(c.classID, c.name)) << c.name;
    EXPECT_EQ(0, manager.GetResourceInstanceID(kTextureClassID, "Arial.ttf")) << "a base class has no row";
    EXPECT_EQ(0, manager.GetResourceInstanceID(kFontClassID, "arial.ttf")) << "names match exactly";

    manager.DestroyAllResources();
    // Destroying the resources also empties the registry: a name found above now gives 0, the
    // answer for an unknown one.
    EXPECT_EQ(0, manager.GetResourceInstanceID(kFontClassID, "Arial.ttf"));
}

TEST_F(BuiltinResources, ResourcesLoadFromTheRemappedFileOnFirstRequest)
{
    // In each entry the first number is the object's identifier and the second the value it is
    // read back with: 20001 holds 5.
    ASSERT_TRUE(WriteTestFile(Path("vezod default resources"), {{20001, 5, 0, 0}, {20002, 6, 0, 0}}));
    GetPersistentManager().SetPathRemap("library/vezod default resources", Path("vezod default resources"));
    BuiltinResourceManager& manager = *GetBuiltinResourceManager();
    BuiltinResourceManager::InitializeAllResources();
    // Added on top of the built-in table, under the identifier that the test file really contains.
    manager.RegisterResource(20001, "Test-Asset", kPMTestAssetClassID);

    Object* object = manager.GetResource(kPMTestAssetClassID, "Test-Asset");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(5, static_cast<PMTestAsset*>(object)->m_Value);
    EXPECT_EQ(63, object->GetHideFlags());
    EXPECT_EQ(object, manager.GetResource(kPMTestAssetClassID, "Test-Asset")) << "loaded once";

    // A row whose object is of another class than asked for.
    manager.RegisterResource(20002, "Test-Wrong", kFontClassID);
    LogCapture log;
    EXPECT_EQ(nullptr, manager.GetResource(kFontClassID, "Test-Wrong"));
    EXPECT_EQ(nullptr, manager.GetResource(kTextureClassID, "Arial.ttf"));
    // Each of the two failed requests adds one error, so index 1 belongs to Arial.ttf, asked for
    // under a class it has no row for.
    ASSERT_EQ(2u, log.Errors().size());
    EXPECT_EQ("The resource Arial.ttf could not be loaded from the resource file!", log.Errors()[1]);

    // Taken before the destruction, since the object must not be touched afterwards; the ID then
    // shows that it is gone.
    int instanceID = object->GetInstanceID();
    manager.DestroyAllResources();
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
}

// A game's reference into the built-in resources file to an object that file
// lacks names the identifier, once; a held object, a missing object of another
// file and a built-in file that is not there say nothing.
TEST_F(BuiltinResources, AReferenceToAnObjectTheFileLacksNamesItsIdentifier)
{
    PersistentManager& persistent = GetPersistentManager();
    // An instance ID can be had before the file exists. This identifier is not used again, so the
    // check for 10210 below starts with one that has not been read yet.
    const int beforeTheFile = persistent.GetInstanceIDFromPathAndFileID(kResourcePath, 10205);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(beforeTheFile));
        EXPECT_TRUE(log.Errors().empty()) << "no built-in file yet";
    }
    ASSERT_TRUE(WriteTestFile(Path("vezod default resources"), {{20001, 5, 0, 0}}));
    ASSERT_TRUE(WriteTestFile(Path("level0"), {{1, 7, 0, 0}}));
    persistent.SetPathRemap("library/vezod default resources", Path("vezod default resources"));
    const int held = persistent.GetInstanceIDFromPathAndFileID(kResourcePath, 20001);
    const int lacking = persistent.GetInstanceIDFromPathAndFileID(kResourcePath, 10210);
    // The same number as the lacking object, but in an ordinary file that exists and holds only
    // object 1. It shows that the file, not the identifier, decides whether an error is logged.
    const int elsewhere = persistent.GetInstanceIDFromPathAndFileID(Path("level0"), 10210);

    LogCapture log;
    Object* object = ReadObjectFromPersistentManager(held);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(elsewhere));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(lacking));
    // The second read fails as well but adds no further error.
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(lacking));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("The built-in resources file 'Library/vezod default resources' holds no object with the identifier 10210: the reference to it "
              "stays empty.",
              log.Errors()[0]);
    // This object was read directly through the persistent manager, not through a registered
    // resource, so the test destroys it itself.
    DestroySingleObject(object);
}

// The table is deliberately left unfilled. All three requests return null, but Arial.ttf does so
// silently while the two shader names log one error each.
TEST_F(BuiltinResources, BeforeRegistrationOnlyTheEarlyNamesReportTheirAbsence)
{
    BuiltinResourceManager& manager = *GetBuiltinResourceManager();
    LogCapture log;
    EXPECT_EQ(nullptr, manager.GetResource(kFontClassID, "Arial.ttf"));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(nullptr, manager.GetResource(kShaderClassID, "Normal-Diffuse.shader"));
    EXPECT_EQ(nullptr, manager.GetResource(kShaderClassID, "Internal-Halo.shader"));
    EXPECT_EQ(2u, log.Errors().size());
}
