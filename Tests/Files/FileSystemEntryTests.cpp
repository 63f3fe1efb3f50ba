/*
 * Checks file system entries, which bind a path to a handler, and the copy, move, delete and lock
 * operations on them. Paths under "fake:/" go to an in-memory handler mounted for each test and
 * the others go to the local one, so a pair of entries can force the route between two handlers.
 * Copies and moves are judged mainly from outside the entries, through the fake's maps and the raw
 * file helpers. The fake also records the sizes of reads and writes and can make writes to a
 * chosen path fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class FileSystemEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        GetFileSystem().MountHandler(&fake);
    }
    // The fake is a member of the fixture and is destroyed after this, so it has to leave the
    // global file system first.
    void TearDown() override { GetFileSystem().UnmountHandler(&fake); }

    FakeFileSystemHandler fake;
    ScratchFolder scratch;
};

// ---------------------------------------------------------------------------------
// Binding

TEST_F(FileSystemEntryTest, BindingConvertsBackslashesAfterTheLookup)
{
    // No mounted handler claims this path, so it falls to the local file system. The fake is
    // picked below by its prefix, and its path is converted as well.
    FileSystemEntry entry("a\\b\\c");
    EXPECT_STREQ("a/b/c", entry.Path());
    EXPECT_EQ(GetFileSystem().LocalFileSystem(), entry.Handler());
    FileSystemEntry claimed("fake:/x\\y");
    EXPECT_STREQ("fake:/x/y", claimed.Path());
    EXPECT_EQ(&fake, claimed.Handler());
}

TEST_F(FileSystemEntryTest, APathThatDoesNotFitIsRefusedNeverCut)
{
    // The leading slash counts towards the limit, so this path has exactly kFileEntryMaxPathLength
    // characters, the longest that is accepted.
    std::string fits = "/" + std::string(kFileEntryMaxPathLength - 1, 'a');
    FileSystemEntry longest(fits.c_str());
    EXPECT_EQ(fits, longest.Path());
    EXPECT_NE(nullptr, longest.Handler());

    // The first 1,039 bytes of this path name an existing file: a cut path would open it.
    std::string prefix = scratch.Path() + "/";
    std::string existing = prefix + std::string(kFileEntryMaxPathLength - prefix.size(), 'f');
    std::string tooLong = existing + std::string(2000 - existing.size(), 'f');
    ASSERT_EQ(size_t(kFileEntryMaxPathLength), existing.size());

    LogCapture log;
    // A refused entry has an empty path and no handler. Everything asked of it afterwards has to
    // fail, so that no operation reaches a file the caller did not name.
    FileSystemEntry refused(tooLong.c_str());
    EXPECT_STREQ("", refused.Path());
    EXPECT_EQ(nullptr, refused.Handler());
    EXPECT_FALSE(refused.Exists());
    EXPECT_FALSE(refused.CreateAsFile());
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(refused, kFilePermissionWrite, kFileAutoBehaviorNone));
    EXPECT_TRUE(log.Contains("too long"));
}

TEST_F(FileSystemEntryTest, FilenameIsTheTextAfterTheLastSeparator)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // A path that ends in a separator has an empty name, not the name of its last folder. A path
    // without any separator is all name.
    const Case cases[] = {{"/a/b/name.txt", "name.txt"}, {"bare", "bare"}, {"/a/b/", ""}, {"", ""}};
    for (const Case& c : cases)
    {
        FileSystemEntry entry(c.path);
        EXPECT_STREQ(c.name, entry.Filename()) << c.path;
    }
}

TEST_F(FileSystemEntryTest, CopiesNeverShareOpenState)
{
    std::string path = scratch / "file";
    WriteRawFile(path, "abc");
    FileSystemEntry original(path.c_str());
    ASSERT_TRUE(original.Handler()->Open(original, kFilePermissionRead, kFileAutoBehaviorNone));
    {
        // The copy keeps the handler but starts with no open state. If it shared the state, its
        // destructor at the end of this block could close the original's file and the read below
        // would fail.
        FileSystemEntry copy(original);
        EXPECT_EQ(nullptr, copy.m_State);
        EXPECT_EQ(original.Handler(), copy.Handler());
    }
    // Closing the copy left the original's open file alone.
    char bytes[3];
    uint64_t read = 0;
    EXPECT_TRUE(original.m_AccessorHandler->Read(original, 3, bytes, read));
    EXPECT_EQ(3u, read);
    original.m_AccessorHandler->Close(original);
}

TEST_F(FileSystemEntryTest, AccessorWithoutOpenOrHandlerAnswersSafely)
{
    FileAccessor never;
    EXPECT_TRUE(never.Close());
    // Starting at 7 shows that a failed Read sets the count to zero, so a caller that looks only
    // at the count does not use stale bytes.
    uint64_t count = 7;
    char byte;
    EXPECT_FALSE(never.Read(1, &byte, count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0u, never.Size());

    // An entry that was never given a path must answer with false, zero or a default value.
    FileSystemEntry unbound;
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(unbound, kFilePermissionRead, kFileAutoBehaviorNone));
    EXPECT_FALSE(unbound.Exists());
    EXPECT_EQ(0u, unbound.Size());
    EXPECT_EQ(DateTime(), unbound.LastModified());
}

TEST_F(FileSystemEntryTest, ParentLocalAndHashQueries)
{
    RawMakeFolder(scratch / "dir");
    FileSystemEntry entry((scratch / "dir/file").c_str());
    FileSystemEntry parent;
    ASSERT_TRUE(entry.Parent(parent));
    EXPECT_EQ(scratch / "dir", parent.Path());
    EXPECT_TRUE(parent.FolderExists());
    // The root has no parent. The same output entry is passed to this failing call, and the checks
    // below still need it to be bound to the local handler.
    EXPECT_FALSE(FileSystemEntry("/").Parent(parent));

    EXPECT_TRUE(parent.IsLocal());
    EXPECT_TRUE(parent.MakeLocal(false));
    EXPECT_FALSE(parent.MakeLocal(true));
    // Sixteen 'x' bytes make a hash that differs from the default one, so the clearing is visible
    // although the answer is false.
    Hash128 hash(std::string(16, 'x').data(), 16);
    EXPECT_FALSE(parent.HasFastHash(hash));
    EXPECT_EQ(Hash128(), hash) << "the hash is cleared";

    fake.files["fake:/f"] = "x";
    FileSystemEntry claimed("fake:/f");
    EXPECT_FALSE(claimed.IsLocal()) << "only the local handler's answer counts";
    EXPECT_FALSE(claimed.Parent(parent)) << "a handler without parents";
    EXPECT_EQ(VezodGUID(), claimed.GetAssetGUID());
}

// ---------------------------------------------------------------------------------
// CopyTo

TEST_F(FileSystemEntryTest, CopyAcrossHandlersStreamsInChunksOf64K)
{
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    fake.files["fake:/big"] = bytes;
    FileSystemEntry source("fake:/big");
    FileSystemEntry destination((scratch / "big").c_str());
    ASSERT_TRUE(source.CopyTo(destination, kCopyMoveNone));
    EXPECT_EQ(bytes, ReadRawFile(scratch / "big"));
    // 3 * 65536 = 196608 leaves 3392 bytes for the fourth read. That one still asks for a full
    // chunk, and no fifth read is made to find the end.
    ASSERT_EQ(4u, fake.readSizes.size());
    for (uint64_t size : fake.readSizes)
        EXPECT_EQ(65536u, size);
}

TEST_F(FileSystemEntryTest, CopyOfAnEmptyFileLeavesAnEmptyDestination)
{
    WriteRawFile(scratch / "empty", "");
    FileSystemEntry source((scratch / "empty").c_str());
    FileSystemEntry destination("fake:/empty");
    EXPECT_TRUE(source.CopyTo(destination, kCopyMoveNone));
    // The count has to be checked before the contents: operator[] inserts an empty entry when
    // there is none, and the comparison below would then pass without any copy.
    ASSERT_EQ(1u, fake.files.count("fake:/empty"));
    EXPECT_EQ("", fake.files["fake:/empty"]);
    // With no bytes to pass on, the destination comes from opening it for writing, not from a
    // write of size zero.
    EXPECT_TRUE(fake.writeSizes.empty());
}

TEST_F(FileSystemEntryTest, CopyFailsWhenTheDestinationTakesFewerBytes)
{
    WriteRawFile(scratch / "src", "0123456789");
    // The source can be read in full, so the failure comes from the writing side alone and has to
    // reach the result of CopyTo.
    fake.failWritesTo = "fake:/dst";
    FileSystemEntry source((scratch / "src").c_str());
    FileSystemEntry destination("fake:/dst");
    EXPECT_FALSE(source.CopyTo(destination, kCopyMoveNone));
}

TEST_F(FileSystemEntryTest, FolderCopyGoesOneLevelAtATimeAndStopsAtTheFirstFailure)
{
    fake.folders = {"fake:/tree", "fake:/tree/sub"};
    fake.files = {{"fake:/tree/a", "A"}, {"fake:/tree/sub/b", "B"}, {"fake:/tree/z", "Z"}};
    FileSystemEntry source("fake:/tree");
    // Neither this folder nor its "sub" exists yet, so the copy has to create both before the
    // files in them.
    FileSystemEntry destination((scratch / "tree").c_str());
    ASSERT_TRUE(source.CopyTo(destination, kCopyMoveNone));
    EXPECT_EQ("A", ReadRawFile(scratch / "tree/a"));
    EXPECT_EQ("B", ReadRawFile(scratch / "tree/sub/b"));
    EXPECT_EQ("Z", ReadRawFile(scratch / "tree/z"));

    // Local to fake, with the item "sub" failing: the items listed after it are never
    // copied, those before it are.
    fake.folders.clear();
    fake.files.clear();
    // The failing write lies one level down, so the failure has to travel up through the copy of
    // "sub" to stop the loop over the items of "tree".
    fake.failWritesTo = "fake:/copy/sub/b";
    FileSystemEntry back("fake:/copy");
    EXPECT_FALSE(destination.CopyTo(back, kCopyMoveNone));
    FileEntryList order(kMemDynamicArray);
    // The order of a folder listing depends on the file system, so the expectation is built from
    // the listing itself. With the order a, sub, z the file a must have arrived and z must not;
    // with sub first, neither may be there.
    ASSERT_TRUE(GetFileSystem().Enumerate((scratch / "tree").c_str(), order, false, kFileEnumerateAll));
    bool beforeFailure = true;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // The listed paths are full ones. Skipping the length of the folder with its slash turns
        // "<scratch>/tree/a" into "a".
        std::string name = order[i].path + (scratch / "tree/").size();
        if (name == "sub")
        {
            beforeFailure = false;
            continue;
        }
        EXPECT_EQ(beforeFailure ? 1u : 0u, fake.files.count("fake:/copy/" + name)) << name;
    }
}

TEST_F(FileSystemEntryTest, SkipExistingCopiesNothingOntoAnExistingFile)
{
    fake.files["fake:/src"] = "new";
    WriteRawFile(scratch / "dst", "old");
    FileSystemEntry source("fake:/src");
    FileSystemEntry destination((scratch / "dst").c_str());
    // Skipping counts as success, so the result does not tell whether bytes were copied; only the
    // contents do. The same pair is then copied with the other flag to show that the file can be
    // replaced.
    EXPECT_TRUE(source.CopyTo(destination, kCopyMoveSkipExisting));
    EXPECT_EQ("old", ReadRawFile(scratch / "dst"));
    EXPECT_TRUE(source.CopyTo(destination, kCopyMoveDeleteDestination));
    EXPECT_EQ("new", ReadRawFile(scratch / "dst"));
}

// ---------------------------------------------------------------------------------
// AtomicMove and Move

TEST_F(FileSystemEntryTest, AtomicMoveBetweenHandlersIsCrossDevice)
{
    WriteRawFile(scratch / "file", "x");
    FileSystemEntry local((scratch / "file").c_str());
    FileSystemEntry other("fake:/file");
    // The call must fail without falling back to a copy, leave the source in place, and record the
    // error on the entry that was to be moved.
    EXPECT_FALSE(local.AtomicMove(other));
    EXPECT_EQ(kFileSystemErrorCrossDevice, local.GetError());
    EXPECT_TRUE(RawExists(scratch / "file"));
}

TEST_F(FileSystemEntryTest, MoveBetweenHandlersCopiesThenDeletesTheSource)
{
    WriteRawFile(scratch / "file", "payload");
    FileSystemEntry local((scratch / "file").c_str());
    FileSystemEntry other("fake:/moved");
    // Move, unlike AtomicMove, may fall back to copying. The source is checked as well, because a
    // copy that forgot to delete it would still return the right payload.
    EXPECT_TRUE(local.Move(other, kCopyMoveNone));
    EXPECT_EQ("payload", fake.files["fake:/moved"]);
    EXPECT_FALSE(RawExists(scratch / "file"));
}

TEST_F(FileSystemEntryTest, MoveOfAFolderBetweenHandlers)
{
    fake.folders = {"fake:/dir"};
    fake.files = {{"fake:/dir/one", "1"}};
    FileSystemEntry source("fake:/dir");
    FileSystemEntry destination((scratch / "dir").c_str());
    EXPECT_TRUE(source.Move(destination, kCopyMoveNone));
    EXPECT_EQ("1", ReadRawFile(scratch / "dir/one"));
    // Both maps must be empty, not just free of "fake:/dir": anything left behind under the
    // temporary name would be missed by looking up the old path.
    EXPECT_TRUE(fake.files.empty());
    EXPECT_TRUE(fake.folders.empty()) << "the source went through its .tmp name and was deleted";
}

// A backup of the destination exists only while the move runs, and puts the old
// destination back when copying fails; without it (or with the destination deleted
// first) a failed copy leaves no destination.
TEST_F(FileSystemEntryTest, MoveBackupKeepsTheOldDestinationUntilTheMoveSucceeded)
{
    struct Case
    {
        uint32_t flags;
        bool sourceReadable;
        bool moved;
        const char* destinationAfter;
    };
    const Case cases[] = {
        {kCopyMoveKeepBackup, true, true, "new"},
        {kCopyMoveKeepBackup, false, false, "old"},
        {kCopyMoveKeepBackup | kCopyMoveDeleteDestination, false, false, "<missing>"},
    };
    for (const Case& c : cases)
    {
        // Leaving the source out of the fake is what makes the copy fail in the second and third
        // cases.
        fake.files.clear();
        if (c.sourceReadable)
            fake.files["fake:/src"] = "new";
        std::string target = scratch / "target";
        WriteRawFile(target, "old");
        FileSystemEntry source("fake:/src");
        FileSystemEntry destination(target.c_str());
        LogCapture log;
        EXPECT_EQ(c.moved, source.Move(destination, c.flags)) << c.flags;
        // The third case deletes the destination first, so there is nothing to put back.
        // ReadRawFile answers "<missing>" for a file that is not there, which tells this from an
        // empty file.
        EXPECT_EQ(c.destinationAfter, ReadRawFile(target)) << c.flags;
        // The backup must be gone in all three cases: removed after success, renamed back after
        // failure, or not made at all.
        EXPECT_FALSE(RawExists(target + ".bak")) << c.flags;
        RawRemoveTree(target);
    }
}

TEST_F(FileSystemEntryTest, DeleteAppliesToTheBoundHandler)
{
    fake.files["fake:/gone"] = "x";
    FileSystemEntry entry("fake:/gone");
    EXPECT_TRUE(entry.Delete(false));
    EXPECT_FALSE(entry.Exists());
    // Deleting a file that is already gone is reported as a failure, not as success.
    EXPECT_FALSE(entry.Delete(false));
}

// ---------------------------------------------------------------------------------
// Lock with an accessor

TEST_F(FileSystemEntryTest, LockHandsTheLockedFileToTheAccessor)
{
    std::string path = scratch / "locked";
    WriteRawFile(path, "locked bytes");
    FileSystemEntry entry(path.c_str());
    FileAccessor accessor;
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
    // Ownership passes to the accessor: with no state left in the entry, only closing the accessor
    // ends the open file and its lock.
    EXPECT_EQ(nullptr, entry.m_State) << "the accessor owns the open file now";

    char bytes[12];
    uint64_t read = 0;
    ASSERT_TRUE(accessor.Read(0, 12, bytes, read));
    EXPECT_EQ("locked bytes", std::string(bytes, size_t(read)));
    // The path counts as in use while the accessor holds it, and no longer once the accessor is
    // closed, although the entry itself still exists.
    EXPECT_TRUE(IsFileOrDirectoryInUse(path));
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(IsFileOrDirectoryInUse(path));
}
}
