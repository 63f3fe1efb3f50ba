/*
 * Exercises the persistent manager from the bottom up: first the numbering of instance IDs, then
 * path and reference translation without files, then loading, unloading and writing of real files,
 * and last whole game object hierarchies. The file tests share one pattern: write a small file
 * into the fixture's scratch folder, map a path and local identifier to an instance ID, then
 * dereference that ID and look at the object. Threaded loads take a second step, since their
 * objects are entered in the object map only by IntegrateAllThreadedObjects. Expected IDs are
 * exact numbers, so an extra mapping made earlier in a test shifts the later ones.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Files/File.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/Remapper.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

// ---------------------------------------------------------------------------------
// Remapper and instance-ID numbering

TEST(Remapper, HandsOutEvenIDsFromTwoAndKeepsThem)
{
    Remapper remapper;
    // The key is the pair of file index and local identifier: 7 in file 0 and 7 in file 1 are
    // different objects and get 2 and 4. Asking again for the first pair gives 2 again, and the
    // file index -1 gives 0 without using up a number.
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(0, 7)));
    EXPECT_EQ(4, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(1, 7)));
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(0, 7)));
    EXPECT_EQ(0, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(-1, 7)));

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(1, identifier.serializedFileIndex);
    EXPECT_EQ(7, identifier.localIdentifierInFile);
    // A failed lookup must also overwrite its output. The identifier still holds file 1 from the
    // lookup of 4, and the -1 below shows that it was reset.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(6, identifier));
    EXPECT_EQ(-1, identifier.serializedFileIndex);
}

TEST(Remapper, OrdersNegativeLocalIdentifiersAsSignedAndRemovesWholeFiles)
{
    Remapper remapper;
    // The three mappings get 2, 4 and 6. Removal lists a file's IDs in key order; compared as
    // unsigned, -5 would be larger than INT64_MAX and b would come out first.
    int a = remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(3, -5));
    int b = remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(3, INT64_MAX));
    int other = remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(4, 1));
    dynamic_array<int> removed(kMemTempAlloc);
    remapper.RemoveCompletePathID(3, removed);
    ASSERT_EQ(2u, removed.size());
    EXPECT_EQ(a, removed[0]);
    EXPECT_EQ(b, removed[1]);
    EXPECT_FALSE(remapper.IsMapped(a));
    EXPECT_TRUE(remapper.IsMapped(other));
    // A removed mapping is not reused: the next one is new.
    EXPECT_EQ(8, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(3, -5)));
}

TEST(Remapper, PreallocatedRangeComputesIDsFromLocalIdentifiersWithoutStoringThem)
{
    Remapper remapper;
    remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(0, 1));  // 2
    // The block starts after the highest ID in use, 2, and has to reach local identifier 10: first
    // 4, last 4 + 2 * 10 = 24. The highest ID moves to 24 at once, although none of the block has
    // been asked for yet.
    remapper.SetupPreallocatedRange(5, 10);
    EXPECT_EQ(4, remapper.GetPreallocatedFirstID());
    EXPECT_EQ(24, remapper.GetPreallocatedLastID());
    EXPECT_EQ(24, remapper.GetHighestInstanceID());
    EXPECT_EQ(4 + 2 * 3, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(5, 3)));
    SerializedObjectIdentifier identifier;
    // The way back is computed too: (10 - 4) / 2 = 3 in file 5. The mapping count stays at 1, the
    // entry made before the block, so nothing was stored for this object.
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(10, identifier));
    EXPECT_EQ(5, identifier.serializedFileIndex);
    EXPECT_EQ(3, identifier.localIdentifierInFile);
    EXPECT_EQ(1u, remapper.GetMappingCount());
    // Ending the range takes away the only link between 10 and its object, as no mapping was
    // stored. The highest ID stays at 24, which keeps the block's numbers from being handed out a
    // second time.
    remapper.ClearPreallocatedRange();
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(10, identifier));
    // Other files keep being numbered after the block.
    EXPECT_EQ(26, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(0, 2)));
}

// Each case gives a new remapper a block for local identifiers up to largest, then asks for one of
// them. In a block that starts at 2 and is sized for 10, the last ID is 2 + 2 * 10 = 22; asking
// for 11 would give 24, and asking for -1 would give 0. A refusal has to answer 0, and not an ID
// that belongs to something else.
TEST(Remapper, PreallocatedRangeRefusesIdentifiersThatWouldWrapOrCollide)
{
    struct Case
    {
        int64_t largest;
        int64_t asked;
        bool refused;
    };
    const Case cases[] = {
        {10, -1, true},              // below the block: another object's ID
        {10, 11, true},              // past the block
        {INT64_MAX, 1, false},       // the block is clipped, small ones still fit
        {INT64_MAX, INT64_MAX, true},
        {INT64_MAX, (INT_MAX - 4) / 4, false},  // within half of the free IDs
        {0x100000000ll, 0x100000000ll, true},  // its low 32 bits would be 0
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Remapper remapper;
        remapper.SetupPreallocatedRange(1, c.largest);
        int id = remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(1, c.asked));
        if (c.refused)
        {
            EXPECT_EQ(0, id) << c.largest << " " << c.asked;
        }
        else
        {
            EXPECT_GT(id, 0) << c.largest << " " << c.asked;
            EXPECT_EQ(0, id % 2);
        }
        // Sizing the block for INT64_MAX must not overflow the counter. It has to stay positive
        // and within the limit whether the request was refused or not.
        EXPECT_GT(remapper.GetHighestInstanceID(), 0);
        EXPECT_LE(remapper.GetHighestInstanceID(), Remapper::kHighestValidInstanceID);
    }
}

TEST(Remapper, RefusesNewMappingsOnceTheIDSpaceIsExhausted)
{
    LogCapture log;
    Remapper remapper;
    // Raising the counter to its limit stands in for handing out every ID. The next request must
    // answer 0, log one error and leave the counter where it was, since going on would overflow
    // into negative numbers.
    remapper.RaiseHighestInstanceID(Remapper::kHighestValidInstanceID);
    EXPECT_EQ(0, remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(0, 1)));
    EXPECT_EQ(Remapper::kHighestValidInstanceID, remapper.GetHighestInstanceID());
    EXPECT_EQ(1u, log.Errors().size());
}

// ---------------------------------------------------------------------------------
// Paths, identifiers and references (no files)

TEST(PathNamePersistentManager, PathsDifferingInAsciiCaseShareAnIndexAndKeepTheFirstSpelling)
{
    PathNamePersistentManager manager(2);
    // The flag says whether an unknown path may be added. With false, "other" gives -1 and stays
    // unknown. The second spelling finds the first entry, so the name that comes back is the one
    // inserted first.
    int index = manager.InsertPathNameInternal("Assets/Level.Assets", true);
    EXPECT_EQ(index, manager.InsertPathNameInternal("assets/level.assets", true));
    EXPECT_EQ(-1, manager.InsertPathNameInternal("other", false));
    EXPECT_EQ("Assets/Level.Assets", manager.PathIDToPathNameInternal(index));
    EXPECT_EQ("", manager.PathIDToPathNameInternal(99));
}

TEST(PathNamePersistentManager, DoneLoadingManagersContinuesAt10002)
{
    PathNamePersistentManager manager(2);
    EXPECT_EQ(2, manager.GetInstanceIDFromPathAndFileID("a", 1));
    EXPECT_EQ(4, manager.GetInstanceIDFromPathAndFileID("a", 2));
    // Moves the counter up, so the next new mapping gets 10002 instead of 6. Mappings made earlier
    // keep their numbers: "A" still finds the 2 given to "a".
    manager.DoneLoadingManagers();
    EXPECT_EQ(10002, manager.GetInstanceIDFromPathAndFileID("b", 1));
    EXPECT_EQ(2, manager.GetInstanceIDFromPathAndFileID("A", 1));
    EXPECT_EQ(1, manager.GetLocalFileID(10002));
    EXPECT_EQ("b", manager.GetPathName(10002));
    // 10004 would be the next number but has not been handed out, so it has no local identifier
    // and gives 0.
    EXPECT_EQ(0, manager.GetLocalFileID(10004));
}

TEST(PathNamePersistentManager, ReadingAReferenceResolvesThroughTheActiveFile)
{
    PathNamePersistentManager manager(2);
    int file = manager.InsertPathNameInternal("scene", true);
    LocalSerializedObjectIdentifier reference;
    // Starts at -1 so that a 0 below proves that the call wrote its result, even when it could not
    // resolve the reference.
    int instanceID = -1;

    reference.localIdentifierInFile = 5;
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(reference, instanceID);
    EXPECT_EQ(0, instanceID) << "no reading name space active";

    // A stored reference names its file only relative to the file being read. With the reading
    // name space set to "scene", the default file index means that file, and 5 resolves to the
    // same ID as a direct lookup.
    manager.SetActiveNameSpace(file, PersistentManager::kReadingNameSpace);
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(reference, instanceID);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID("scene", 5), instanceID);

    reference.localIdentifierInFile = 0;
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(reference, instanceID);
    EXPECT_EQ(0, instanceID) << "local identifier 0";

    // The path was only inserted and no file was opened for it, so there is no third external to
    // resolve against. The result is 0, although the local identifier 5 would be valid.
    reference.localSerializedFileIndex = 3;
    reference.localIdentifierInFile = 5;
    manager.LocalSerializedObjectIdentifierToInstanceIDInternal(reference, instanceID);
    EXPECT_EQ(0, instanceID) << "not one of the file's external references";
    manager.ClearActiveNameSpace(PersistentManager::kReadingNameSpace);
}

TEST(PathNamePersistentManager, SetPathRemapKeepsTheFirstReplacementAndEmptyRemoves)
{
    PathNamePersistentManager manager(2);
    manager.SetPathRemap("Library/vezod default resources", "/first");
    // The key matches without regard to ASCII case, so this is a second replacement for the same
    // path and is ignored. To change a remap, it has to be removed with an empty replacement
    // first.
    manager.SetPathRemap("library/VEZOD default resources", "/second");
    EXPECT_EQ("/first", manager.RemapToAbsolutePath("LIBRARY/vezod default resources"));
    manager.SetPathRemap("library/vezod default resources", "");
    EXPECT_NE("/first", manager.RemapToAbsolutePath("library/vezod default resources"));
}

// The rule looks at whole path components: ".." is refused wherever it stands alone between
// separators, while "a..b/c..." merely contains dots and is allowed. An archive:/ or mem:/ prefix
// does not exempt the rest of the path, and other prefixes such as C: or file: are refused. Letter
// case does not matter for the builtin names.
TEST(SerializedFileReferencePaths, OnlyDataFolderBuiltinArchiveAndMemoryPathsAreAllowed)
{
    struct Case
    {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"sharedassets0.assets", true},
        {"Resources/level1", true},
        {"library/vezod default resources", true},
        {"Library/Vezod Default Resources", true},
        {"resources/vezod_builtin_extra", true},
        {"archive:/CAB-123/CAB-123", true},
        {"mem:/bundle/file", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\server\\share", false},
        {"~/secret.assets", false},
        {"../outside.assets", false},
        {"a/../../outside.assets", false},
        {"a\\..\\b", false},
        {"archive:/../etc/passwd", false},
        {"mem:/a/../../b", false},
        {"C:/Windows/file", false},
        {"file:///etc/passwd", false},
        {"..", false},
        {"a..b/c...", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, IsSerializedFileReferencePathAllowed(c.path)) << c.path;
}

// ---------------------------------------------------------------------------------
// Files

class PersistentManagerFiles : public PersistentManagerFixture
{
};

TEST_F(PersistentManagerFiles, LoadsAnObjectByFileAndLocalIdentifierWithReferencesResolved)
{
    // Objects 1 and 2 refer to each other and 3 refers to nothing. The cycle has to resolve
    // without reading either object twice.
    ASSERT_TRUE(WriteTestFile(Path("level.assets"), {{1, 11, 0, 2}, {2, 22, 0, 1}, {3, 33, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    int first = manager.GetInstanceIDFromPathAndFileID("level.assets", 1);
    EXPECT_EQ(-1, manager.GetClassIDWithoutLoadingObject(0));
    EXPECT_EQ(kPMTestAssetClassID, manager.GetClassIDWithoutLoadingObject(first));

    PMTestAsset* asset = dynamic_cast<PMTestAsset*>(InstanceIDToObject(first));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(11, asset->m_Value);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_TRUE(asset->m_ThreadedAwakeCalled);
    int second = manager.GetInstanceIDFromPathAndFileID("level.assets", 2);
    // The reference holds the instance ID of its target, which a lookup by path and local
    // identifier gives as well. The cast to Object* below is what dereferences it.
    EXPECT_EQ(second, asset->m_Reference.GetInstanceID());

    PMTestAsset* target = dynamic_cast<PMTestAsset*>(static_cast<Object*>(asset->m_Reference));
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(22, target->m_Value);
    EXPECT_EQ(first, target->m_Reference.GetInstanceID());
    ASSERT_FALSE(GetAwakeRecords().empty());
    EXPECT_EQ(kPersistentManagerAwakeFromLoadMode, GetAwakeRecords().back().mode);

    dynamic_array<int64_t> ids(kMemTempAlloc);
    // The path differs in case from the one loaded above and still finds the same stream. The
    // identifiers come back in ascending order, so index 2 holds 3.
    manager.GetAllFileIDs("LEVEL.assets", ids);
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(3, ids[2]);
    EXPECT_EQ(3, manager.CountInstanceIDsAtPath("level.assets"));
}

TEST_F(PersistentManagerFiles, UnloadingKeepsInstanceIDsAndDestroyedObjectsStayDestroyed)
{
    ASSERT_TRUE(WriteTestFile(Path("a.assets"), {{1, 1, 0, 0}, {2, 2, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    int id = manager.GetInstanceIDFromPathAndFileID("a.assets", 1);
    Object* object = InstanceIDToObject(id);
    ASSERT_NE(nullptr, object);
    // Unloading removes the object from memory but keeps its mapping. The same ID therefore
    // reopens the closed stream and reads the object again.
    UnloadObject(object);
    manager.UnloadStream("a.assets");
    EXPECT_FALSE(manager.IsStreamLoaded("a.assets"));
    object = InstanceIDToObject(id);
    ASSERT_NE(nullptr, object) << "reopened on demand";
    EXPECT_EQ(id, object->GetInstanceID());

    // Destroyed in memory: never read again, and the file stays loaded.
    int other = manager.GetInstanceIDFromPathAndFileID("a.assets", 2);
    ASSERT_NE(nullptr, InstanceIDToObject(other));
    DestroySingleObject(Object::IDToPointer(other));
    EXPECT_EQ(nullptr, InstanceIDToObject(other));
    EXPECT_FALSE(manager.IsObjectAvailableDontCheckActualFile(other));
    // Destroying the object dropped its mapping, so the same path and local identifier get a new
    // ID. That ID loads nothing either, because the destruction is remembered per object of the
    // file and not per instance ID.
    int again = manager.GetInstanceIDFromPathAndFileID("a.assets", 2);
    EXPECT_NE(other, again);
    EXPECT_EQ(nullptr, InstanceIDToObject(again));
    {
        LogCapture log;
        // The stream has no loaded object left to serve, yet it is kept: closing it would lose the
        // record of destroyed objects, and object 2 would come back on the next read.
        manager.UnloadNonDirtyStreams();
        EXPECT_NE(std::string::npos, log.Console().find("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)"));
    }
    EXPECT_TRUE(manager.IsStreamLoaded("a.assets"));
    manager.UnloadStream("a.assets", true);
    EXPECT_NE(nullptr, InstanceIDToObject(again)) << "forgetting the destroyed list makes it loadable";
}

TEST_F(PersistentManagerFiles, ExternalReferencesOutsideTheDataFolderAreRefused)
{
    ASSERT_TRUE(WriteTestFile(Path("inside.assets"), {{1, 100, 0, 0}}));
    ASSERT_TRUE(WriteTestFile(Path("absolute.assets"), {{1, 200, 0, 0}}));
    ASSERT_TRUE(WriteTestFile(Path("../pm-climb-target.assets"), {{1, 300, 0, 0}}));
    // Externals count from 1, so main's objects 1, 2 and 3 point at the inside, absolute and
    // climbing files in turn. All three targets exist and hold an object 1, so a reference that
    // reads as 0 was refused and is not just missing.
    ASSERT_TRUE(WriteTestFile(Path("main.assets"), {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}},
                              {"inside.assets", Path("absolute.assets"), "../pm-climb-target.assets"}));
    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    PMTestAsset* viaInside = dynamic_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("main.assets", 1)));
    PMTestAsset* viaAbsolute = dynamic_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("main.assets", 2)));
    PMTestAsset* viaClimb = dynamic_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("main.assets", 3)));
    ASSERT_TRUE(viaInside && viaAbsolute && viaClimb);

    PMTestAsset* inside = dynamic_cast<PMTestAsset*>(static_cast<Object*>(viaInside->m_Reference));
    ASSERT_NE(nullptr, inside);
    EXPECT_EQ(100, inside->m_Value);
    // A refused external leaves the object that names it loaded, with its reference set to 0. Each
    // refused path logs one error, two in all, and its file is not opened.
    EXPECT_EQ(0, viaAbsolute->m_Reference.GetInstanceID());
    EXPECT_EQ(0, viaClimb->m_Reference.GetInstanceID());
    EXPECT_FALSE(manager.IsStreamLoaded(Path("absolute.assets")));
    EXPECT_FALSE(manager.IsStreamLoaded("../pm-climb-target.assets"));
    EXPECT_EQ(2u, log.Errors().size());
    EXPECT_TRUE(log.Contains("lies outside the data folder"));
    // This file was written one level above the scratch folder, which TearDown does not clean.
    unlink(Path("../pm-climb-target.assets").c_str());
}

TEST_F(PersistentManagerFiles, MissingAndFailedFilesAnswerQuietlyAndReportTheirResult)
{
    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    // A file that does not exist is not a failed load: it has no message, its objects read as null
    // and its class ID as -1, without a logged error.
    EXPECT_EQ("", manager.GetLoadErrorMessageFromPath("missing.assets"));
    int id = manager.GetInstanceIDFromPathAndFileID("missing.assets", 1);
    EXPECT_EQ(nullptr, InstanceIDToObject(id));
    EXPECT_EQ(-1, manager.GetSerializedClassID(id));

    // A header announcing format version 16, and a file too short for a header.
    const uint8_t newer[20] = {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0, 0};
    ASSERT_TRUE(WriteBytesToFile(newer, sizeof(newer), Path("newer.assets")));
    ASSERT_TRUE(WriteBytesToFile(newer, 10, Path("short.assets")));
    EXPECT_EQ("Failed to load 'newer.assets' because its serialized file version is higher than what this version of Vezod supports.",
              manager.GetLoadErrorMessageFromPath("newer.assets"));
    EXPECT_EQ("Unknown error occurred while loading 'short.assets'.", manager.GetLoadErrorMessageFromPath("short.assets"));
    // Here 1 reports the failure, while a successful load answers 0 elsewhere in these tests.
    EXPECT_EQ(1, manager.LoadFileCompletely("short.assets"));
    // Every request retries the open; a repaired file then opens.
    ASSERT_TRUE(WriteTestFile(Path("short.assets"), {{1, 1, 0, 0}}));
    EXPECT_EQ("", manager.GetLoadErrorMessageFromPath("short.assets"));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PersistentManagerFiles, AClassWithoutFactoryIsSkippedAndTheOthersLoad)
{
    // Class 54 (Rigidbody) is known by ID but has no factory in this player.
    ASSERT_TRUE(WriteTestFile(Path("mixed.assets"), {{1, 1, 0, 0}, {2, 2, 0, 0, 54}, {3, 3, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    // GetAllFileIDs leaves out objects without a factory; ask for all three directly.
    int64_t locals[] = {1, 2, 3};
    int ids[3] = {0, 0, 0};
    LoadProgress progress;
    progress.totalItems = 3;
    // The load as a whole still succeeds with 0. The skipped object costs one error and counts as
    // processed, which is why the progress ends at 3 of 3.
    EXPECT_EQ(0, manager.LoadFileCompletelyThreaded("mixed.assets", locals, ids, 3, false, progress));
    manager.IntegrateAllThreadedObjects();
    EXPECT_NE(nullptr, Object::IDToPointer(ids[0]));
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[1]));
    EXPECT_NE(nullptr, Object::IDToPointer(ids[2]));
    EXPECT_TRUE(log.Contains("Could not produce class with ID 54"));
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_FLOAT_EQ(3.0f, progress.processedItems);
}

TEST_F(PersistentManagerFiles, ReloadFromDiskRereadsAndRefusesRuntimeObjects)
{
    ASSERT_TRUE(WriteTestFile(Path("r.assets"), {{1, 7, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    PMTestAsset* asset = dynamic_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("r.assets", 1)));
    ASSERT_NE(nullptr, asset);
    // Changes the object in memory only, so the 7 read below can have come only from the file.
    asset->m_Value = 99;
    EXPECT_TRUE(manager.ReloadFromDisk(*asset));
    EXPECT_EQ(7, asset->m_Value);

    // Produced in memory and never tied to a file, so there is nothing to reread. The call must
    // answer false and log why.
    PMTestAsset* runtime = static_cast<PMTestAsset*>(Object::Produce(kPMTestAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LogCapture log;
    EXPECT_FALSE(manager.ReloadFromDisk(*runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    DestroySingleObject(runtime);
}

TEST_F(PersistentManagerFiles, SceneLoadTakesOneBlockOfIDsAndRefusesHostileLocalIdentifiers)
{
    ASSERT_TRUE(WriteTestFile(Path("level0"), {{1, 1, 0, 3}, {3, 3, 0, 1}, {INT64_MAX, 9, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    // Uses up ID 2 so that the scene's block starts at 4. Object 1 then gets 4 + 2 * 1 = 6 and
    // object 3 gets 4 + 2 * 3 = 10, while INT64_MAX has no place in the block and gets 0.
    manager.GetInstanceIDFromPathAndFileID("other", 1);  // 2
    LogCapture log;
    int64_t locals[] = {1, 3, INT64_MAX};
    int ids[3] = {0, 0, 0};
    LoadProgress progress;
    ASSERT_EQ(0, manager.LoadFileCompletelyThreaded("level0", locals, ids, 3, true, progress));
    manager.IntegrateAllThreadedObjects();
    int first = 4;
    EXPECT_EQ(first + 2, ids[0]);
    EXPECT_EQ(first + 6, ids[1]);
    EXPECT_EQ(0, ids[2]) << "its ID would run past the instance ID space";
    EXPECT_FALSE(log.Errors().empty());
    PMTestAsset* one = dynamic_cast<PMTestAsset*>(Object::IDToPointer(ids[0]));
    ASSERT_NE(nullptr, one);
    EXPECT_FALSE(one->IsPersistent());
    // The reference inside the file is computed by the same rule as the list of IDs, so object 1
    // finds object 3 under 10.
    EXPECT_EQ(ids[1], one->m_Reference.GetInstanceID());
    // The range ended: scene objects have no file identity, later mappings follow it.
    EXPECT_FALSE(manager.IsObjectAvailableDontCheckActualFile(ids[0]));
    EXPECT_LT(0, manager.GetInstanceIDFromPathAndFileID("other", 2));
}

// An asset in the scene's own file that something outside the scene already
// names (the resource list does for the first scene's file) keeps that name
// through the scene load: one object for it, whether it was read before the
// scene or by it, which the scene's references and a later load by its
// name both find; the scene's other objects still take the block.
TEST_F(PersistentManagerFiles, ASceneAssetNamedElsewhereIsOneObjectForTheSceneAndItsName)
{
    for (bool readFirst : {false, true})
    {
        SCOPED_TRACE(readFirst ? "read before the scene" : "read by the scene");
        // Each pass needs a path of its own, because the manager lives through both and remembers
        // the mappings of the first.
        const std::string path = readFirst ? "mainDataA" : "mainDataB";
        ASSERT_TRUE(WriteTestFile(Path(path), {{1, 10, 0, 2}, {2, 20, 0, 0}, {3, 30, 0, 0}}));
        PersistentManager& manager = GetPersistentManager();
        // This mapping exists before the scene load, so local identifier 2 keeps it instead of
        // taking an ID from the block.
        const int named = manager.GetInstanceIDFromPathAndFileID(path, 2);
        ASSERT_NE(0, named);
        if (readFirst)
        {
            ASSERT_NE(nullptr, InstanceIDToObject(named));
        }
        int64_t locals[] = {1, 2, 3};
        int ids[3] = {0, 0, 0};
        LoadProgress progress;
        ASSERT_EQ(0, manager.LoadFileCompletelyThreaded(path, locals, ids, 3, true, progress));
        manager.IntegrateAllThreadedObjects();
        // An entry that the load skips keeps the 0 it was initialized with. The asset read earlier
        // is reached through its name and the scene's reference, not through this list.
        EXPECT_EQ(readFirst ? 0 : named, ids[1]) << "an asset read already is not read again";
        PMTestAsset* scene = dynamic_cast<PMTestAsset*>(Object::IDToPointer(ids[0]));
        ASSERT_NE(nullptr, scene);
        EXPECT_FALSE(scene->IsPersistent());
        EXPECT_EQ(named, scene->m_Reference.GetInstanceID());
        PMTestAsset* asset = dynamic_cast<PMTestAsset*>(InstanceIDToObject(named));
        ASSERT_NE(nullptr, asset);
        EXPECT_TRUE(asset->IsPersistent());
        EXPECT_EQ(20, asset->m_Value);
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindObjectsOfType(kPMTestAssetClassID, all, false);
        // The value 20 is stored in one object of the file, so counting it counts the copies of
        // that asset. A second copy under a block ID would make this 2.
        int copies = 0;
        for (Object* object : all)
            copies += static_cast<PMTestAsset*>(object)->m_Value == 20 ? 1 : 0;
        EXPECT_EQ(1, copies);
        // Cleared before the next pass, whose file also holds an object with value 20; a leftover
        // would be counted as a second copy.
        for (Object* object : all)
            DestroySingleObject(object);
    }
}

TEST_F(PersistentManagerFiles, RecursiveDereferenceWhileReadingIsRefused)
{
    ASSERT_TRUE(WriteTestFile(Path("x.assets"), {{1, 1, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    int id = manager.GetInstanceIDFromPathAndFileID("x.assets", 1);
    LogCapture log;
    // An active reading name space means that a read is under way. Starting another would replace
    // the file that the first one's references resolve against, so ReadObject answers null with an
    // error. The last line shows that the refusal leaves the object loadable.
    manager.SetActiveNameSpace(0, PersistentManager::kReadingNameSpace);
    EXPECT_EQ(nullptr, manager.ReadObject(id, kAwakeFromLoadInvalid));
    manager.ClearActiveNameSpace(PersistentManager::kReadingNameSpace);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported."));
    EXPECT_NE(nullptr, InstanceIDToObject(id));
}

TEST_F(PersistentManagerFiles, BuiltinResourcePathInAnyCaseOpensAsBuiltinFile)
{
    ASSERT_TRUE(WriteTestFile(Path("builtin"), {{5, 5, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    // The replacement is registered in lower case and looked up below in mixed case. The file is
    // an ordinary test file that stores just a value and a reference, so the hide flags come from
    // opening it under the builtin path.
    manager.SetPathRemap("library/vezod default resources", Path("builtin"));
    Object* object = InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("LIBRARY/Vezod Default Resources", 5));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(63, object->GetHideFlags());
}

TEST_F(PersistentManagerFiles, LoadFileStreamOpensAStretchOnceAndUnloadsWithMemoryStreams)
{
    ASSERT_TRUE(WriteTestFile(Path("stream.bin"), {{1, 42, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    // Opens the file on disk under a different name, from offset 0 to its end. From then on
    // objects are found by the "mem:" name and not by the real path.
    ASSERT_TRUE(manager.LoadFileStream("mem:/bundle/file", Path("stream.bin"), kNoTransferInstructionFlags, 0, SerializedFile::kReadToEndOfFile));
    EXPECT_TRUE(manager.HasMemoryOrCachedSerializedFile("mem:/bundle/file"));
    {
        LogCapture log;
        EXPECT_FALSE(manager.LoadFileStream("mem:/bundle/file", Path("stream.bin"), kNoTransferInstructionFlags, 0, SerializedFile::kReadToEndOfFile));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }
    PMTestAsset* asset = dynamic_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("mem:/bundle/file", 1)));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(42, asset->m_Value);
    // Closes the stream although an object read from it is still in memory; the loaded object does
    // not keep the stream open.
    manager.UnloadMemoryStreams();
    EXPECT_FALSE(manager.HasMemoryOrCachedSerializedFile("mem:/bundle/file"));
    EXPECT_FALSE(manager.IsStreamLoaded("mem:/bundle/file"));
}

TEST_F(PersistentManagerFiles, WritingAReferenceToANewFileAddsOneExternalReference)
{
    ASSERT_TRUE(WriteTestFile(Path("written.assets"), {{1, 1, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    // External references are collected in the loaded file, so it has to be open before references
    // are translated for it. "other.assets" is never written, because translating needs only its
    // mapping.
    SerializedFile* written = manager.GetSerializedFileInternal("written.assets");
    ASSERT_NE(nullptr, written);
    int writtenIndex = manager.InsertPathNameInternal("written.assets", false);
    int own = manager.GetInstanceIDFromPathAndFileID("written.assets", 1);
    int first = manager.GetInstanceIDFromPathAndFileID("other.assets", 7);
    int second = manager.GetInstanceIDFromPathAndFileID("other.assets", 8);

    manager.SetActiveNameSpace(writtenIndex, PersistentManager::kWritingNameSpace);
    LocalSerializedObjectIdentifier reference;
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(own, reference);
    EXPECT_EQ(0, reference.localSerializedFileIndex);
    EXPECT_EQ(1, reference.localIdentifierInFile);
    // Another file's object adds that file to the list as external 1, which is entry 0 of
    // GetExternalRefs. The second object of "other.assets" finds the entry again, so the list ends
    // with one element.
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(first, reference);
    EXPECT_EQ(1, reference.localSerializedFileIndex);
    EXPECT_EQ(7, reference.localIdentifierInFile);
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(second, reference);
    EXPECT_EQ(1, reference.localSerializedFileIndex);
    EXPECT_EQ(8, reference.localIdentifierInFile);
    // An ID without a mapping is written as (0, 0), which reads back as a null reference. It adds
    // no external.
    manager.InstanceIDToLocalSerializedObjectIdentifierInternal(-12, reference);
    EXPECT_EQ(0, reference.localSerializedFileIndex);
    EXPECT_EQ(0, reference.localIdentifierInFile) << "a run-time object has no identifier";
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    ASSERT_EQ(1u, written->GetExternalRefs().size());
    EXPECT_EQ("other.assets", written->GetExternalRefs()[0].pathName);
}

TEST_F(PersistentManagerFiles, PreallocatedObjectsAreReadAndIntegratedTogether)
{
    ASSERT_TRUE(WriteTestFile(Path("p.assets"), {{1, 10, 0, 2}, {2, 20, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    int target = manager.GetInstanceIDFromPathAndFileID("p.assets", 2);
    manager.Lock();
    // Creates the object without reading it. Until it is integrated, it is reachable neither
    // through the object map nor as a partially loaded object. The manager's lock is held around
    // this call and the integrating one.
    Object* preallocated = manager.PreallocateObjectThreaded(target);
    manager.Unlock();
    ASSERT_NE(nullptr, preallocated);
    EXPECT_TRUE(manager.HasPreallocatedObjects());
    EXPECT_EQ(nullptr, manager.GetPartiallyLoadedObject(target)) << "not read yet";
    EXPECT_EQ(nullptr, Object::IDToPointer(target));

    manager.Lock();
    manager.LoadAndIntegrateAllPreallocatedObjects();
    manager.Unlock();
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    // The object is filled in place, so pointers taken at preallocation stay valid and no second
    // object appears.
    EXPECT_EQ(preallocated, Object::IDToPointer(target));
    EXPECT_EQ(20, static_cast<PMTestAsset*>(preallocated)->m_Value);
}

TEST_F(PersistentManagerFiles, BulkLoadSkipsLoadedObjectsButCountsThemAndStopsWhenCancelled)
{
    ASSERT_TRUE(WriteTestFile(Path("b.assets"), {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    int ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = manager.GetInstanceIDFromPathAndFileID("b.assets", i + 1);
    Object* loaded = InstanceIDToObject(ids[1]);
    ASSERT_NE(nullptr, loaded);

    // Starts at a value no progress can have, so the check below also proves that it was written.
    // All three objects count, including the one already loaded: 3 of 3 times the scale 0.9 gives
    // 0.9.
    std::atomic<float> reported{-1.0f};
    LoadProgress progress;
    progress.progressIndicator = &reported;
    progress.totalItems = 3;
    progress.scale = 0.9f;
    manager.LoadObjectsThreaded(ids, 3, progress);
    EXPECT_FLOAT_EQ(0.9f, reported.load());
    EXPECT_NE(nullptr, manager.GetPartiallyLoadedObject(ids[0]));
    EXPECT_EQ(nullptr, manager.GetFromActivationQueue(ids[1])) << "already in memory, not read again";
    manager.IntegrateAllThreadedObjects();
    EXPECT_EQ(loaded, Object::IDToPointer(ids[1]));

    ASSERT_TRUE(WriteTestFile(Path("c.assets"), {{1, 1, 0, 0}, {2, 2, 0, 0}}));
    // A cancelled load still answers 0. What shows the cancellation is that nothing waits for
    // integration, not the result.
    manager.SetCancelLoading();
    LoadProgress cancelled;
    EXPECT_EQ(0, manager.LoadFileCompletelyThreaded("c.assets", nullptr, nullptr, -1, false, cancelled));
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
}

// ---------------------------------------------------------------------------------
// A scene of game objects with transforms

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Writes a scene of one root game object with its transform and one child game
// object with its transform (local identifiers 1 to 4) and unloads it again. With
// withChildTransform false the child's transform is left out of the file, so the
// root transform's child reference names an object the file does not hold.
void WriteTwoLevelScene(PersistentManager& manager, const std::string& path, const std::string& name, bool withChildTransform,
                        int ids[4])
{
    using Vezod::GameObject;
    // The scene's references are written relative to the scene file itself, so
    // the file must be a loaded name space while it is written.
    ASSERT_TRUE(WriteTestFile(path, {{99, 0, 0, 0}}));
    ASSERT_NE(nullptr, manager.GetSerializedFileInternal(name));
    // The path is known by now, so this only looks up its index. The IDs asked for next belong to
    // local identifiers 1 to 4 and are given to the produced objects, which lets the writer turn
    // references between them back into those identifiers.
    int fileIndex = manager.InsertPathNameInternal(name, false);
    for (int i = 0; i < 4; ++i)
        ids[i] = manager.GetInstanceIDFromPathAndFileID(name, i + 1);
    GameObject* rootObject = static_cast<GameObject*>(Object::Produce(kGameObjectClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
    Transform* root = static_cast<Transform*>(Object::Produce(kTransformClassID, ids[1], kMemBaseObject, kCreateObjectDefault));
    GameObject* childObject = static_cast<GameObject*>(Object::Produce(kGameObjectClassID, ids[2], kMemBaseObject, kCreateObjectDefault));
    Transform* child = static_cast<Transform*>(Object::Produce(kTransformClassID, ids[3], kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(rootObject && root && childObject && child);
    rootObject->SetName("Root");
    childObject->SetName("Child");
    GameObject::AddComponentInternal(*rootObject, *root);
    GameObject::AddComponentInternal(*childObject, *child);
    // The link is stored on both sides, as the child's parent and in the root's list of children,
    // so both have to be set.
    child->SetParentInternal(root);
    root->GetChildrenInternal().push_back(child);

    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    Object* objects[4] = {rootObject, root, childObject, child};
    // Leaving out the last object drops only the child's transform. The root transform is written
    // with its child entry intact, which then names local identifier 4, absent from the file.
    for (int i = 0; i < (withChildTransform ? 4 : 3); ++i)
        writer.AddObject(*objects[i], i + 1, kTransferFileReferences);
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    // Goes from last to first, so each transform is unloaded before the game object that owns it.
    for (int i = 3; i >= 0; --i)
        UnloadObject(objects[i]);
    manager.UnloadStream(name);
    ASSERT_TRUE(writer.WriteToFile(path));
}

// Replaces one instance ID with another and leaves all others as they are, so a remap changes
// exactly the references to one object.
class RemapToID : public InstanceIDRemapFunctor
{
public:
    RemapToID(int from, int to) : m_From(from), m_To(to) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override { return oldInstanceID == m_From ? m_To : oldInstanceID; }

private:
    int m_From;
    int m_To;
};
}  // namespace

TEST_F(PersistentManagerFiles, SceneOfGameObjectsLoadsByIdentifierWithItsHierarchyResolved)
{
    using Vezod::GameObject;
    PersistentManager& manager = GetPersistentManager();
    int ids[4];
    WriteTwoLevelScene(manager, Path("scene.assets"), "scene.assets", true, ids);
    // A failed ASSERT in the helper returns only from the helper. Without this check the test
    // would go on with IDs or a file that were never made.
    if (HasFatalFailure())
        return;

    // One dereference brings in the whole hierarchy through its immediate references.
    GameObject* loadedRoot = dynamic_cast<GameObject*>(InstanceIDToObject(ids[0]));
    ASSERT_NE(nullptr, loadedRoot);
    EXPECT_STREQ("Root", loadedRoot->GetName());
    // Loading on demand must also finish what it pulled in along the way, so nothing may be left
    // waiting and all four objects must be in the map.
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(nullptr, Object::IDToPointer(ids[i])) << i;
    ASSERT_EQ(1, loadedRoot->GetComponentCount());
    Transform* loadedTransform = dynamic_cast<Transform*>(loadedRoot->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, loadedTransform);
    EXPECT_EQ(ids[1], loadedTransform->GetInstanceID());
    EXPECT_EQ(nullptr, loadedTransform->GetParent());
    ASSERT_EQ(1, loadedTransform->GetChildrenCount());
    Transform& loadedChild = loadedTransform->GetChild(0);
    EXPECT_EQ(ids[3], loadedChild.GetInstanceID());
    // The parent must be the very object reached from the root, not an equal copy, so the pointers
    // are compared.
    EXPECT_EQ(loadedTransform, loadedChild.GetParent());
    ASSERT_NE(nullptr, loadedChild.GetGameObjectPtr());
    EXPECT_STREQ("Child", loadedChild.GetGameObjectPtr()->GetName());

    for (int i = 3; i >= 0; --i)
        UnloadObject(Object::IDToPointer(ids[i]));
}


// A remap that writes back points component entries and owners at the objects of
// the new IDs, loading them from their file when they are not in memory yet.
TEST_F(PersistentManagerFiles, ARemapThatWritesBackLoadsTheComponentsAndOwnersItNames)
{
    using Vezod::GameObject;
    PersistentManager& manager = GetPersistentManager();
    int ids[4];
    WriteTwoLevelScene(manager, Path("remap.assets"), "remap.assets", true, ids);
    if (HasFatalFailure())
        return;
    // The stored transform must not be in memory yet, otherwise the remap below would not prove
    // that it loads what it names.
    ASSERT_EQ(nullptr, Object::IDToPointer(ids[1]));

    GameObject* holder = static_cast<GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* own = static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*holder, *own);

    RemapToID toStoredTransform(own->GetInstanceID(), ids[1]);
    // The second argument makes the remap write new IDs back into the object. The holder's entry
    // for its own transform becomes ids[1], and the component is loaded so that the entry can
    // point at it.
    RemapPPtrTransfer listRemap(kNoTransferInstructionFlags, true);
    listRemap.SetGenerateIDFunctor(&toStoredTransform);
    holder->VirtualRedirectTransfer(listRemap);
    Object* loadedTransform = Object::IDToPointer(ids[1]);
    ASSERT_NE(nullptr, loadedTransform) << "the remapped entry's component was not loaded";
    EXPECT_EQ(loadedTransform, holder->GetComponentPtrAtIndex(0));

    // The owner of the holder's own transform moves to the stored child game
    // object, which is loaded for it.
    RemapToID toStoredChild(holder->GetInstanceID(), ids[2]);
    RemapPPtrTransfer ownerRemap(kNoTransferInstructionFlags, true);
    ownerRemap.SetGenerateIDFunctor(&toStoredChild);
    // The first remap changed only the holder's list, so this transform still has the holder as
    // its owner. That owner reference is what gets replaced by ids[2] here.
    own->VirtualRedirectTransfer(ownerRemap);
    Object* loadedChild = Object::IDToPointer(ids[2]);
    ASSERT_NE(nullptr, loadedChild);
    EXPECT_EQ(loadedChild, own->GetGameObjectPtr());

    // After both remaps neither object points at the other, so each is destroyed by itself.
    DestroySingleObject(holder);
    DestroySingleObject(own);
    for (int i = 3; i >= 0; --i)
        UnloadObject(Object::IDToPointer(ids[i]));
}

// A child that its file does not hold: loading the root on demand leaves the
// hierarchy usable, and the repair after loading drops the entry with its error.
TEST_F(PersistentManagerFiles, ASceneWhoseChildTransformIsMissingLoadsWithoutIt)
{
    using Vezod::GameObject;
    PersistentManager& manager = GetPersistentManager();
    int ids[4];
    WriteTwoLevelScene(manager, Path("missing.assets"), "missing.assets", false, ids);
    if (HasFatalFailure())
        return;

    // Capturing starts before the load, because the error about the missing child is expected from
    // the load or the calls that follow it.
    LogCapture log;
    GameObject* loadedRoot = dynamic_cast<GameObject*>(InstanceIDToObject(ids[0]));
    ASSERT_NE(nullptr, loadedRoot);
    Transform* root = QueryTransform(*loadedRoot);
    ASSERT_NE(nullptr, root);
    // Every reader of the children copes with what the load left.
    for (int i = 0; i < root->GetChildrenCount(); ++i)
        EXPECT_NE(nullptr, &root->GetChild(i));
    for (Transform* child : *root)
        EXPECT_NE(nullptr, child);
    // Both searches must end in null: the child's game object is stored with the name, but its
    // transform, which would link it to the root, is not.
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(*root, "Child", false));
    EXPECT_EQ(nullptr, FindTransformWithName(root, "Child"));
    root->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The root has no parent, so its world position equals the local one. Setting it also walks
    // the hierarchy that lacks the child.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), root->GetPosition());
    EXPECT_EQ(0, root->GetChildrenCount());
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child can't be loaded"));

    for (int i = 3; i >= 0; --i)
        UnloadObject(Object::IDToPointer(ids[i]));
}
