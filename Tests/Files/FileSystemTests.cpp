/*
 * Checks how the shared file system picks a handler for a path, and how its folder calls treat a
 * real disk. The mount tests put fakes and the memory handler into one process-wide table and ask
 * who owns a path; the folder tests build a tree with raw calls in a scratch folder and compare
 * what the file system reports about it. Because the table outlives a test, handlers that a test
 * mounts must be unmounted before they are destroyed. The shutdown test runs in a forked child for
 * the same reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Starts each test without the memory handler and with two fakes that claim the same prefix, so
// that only the mount order can decide between them.
class FileSystemMountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        // A memory handler left mounted by earlier work in this process would claim "mem:/x" and
        // spoil the test of the empty table.
        GetFileSystem().UnmountHandler(GetFileSystem().GetMemoryFileSystemHandler());
    }
    void TearDown() override
    {
        // The fakes die with the fixture, so the shared table must not keep their pointers. A test
        // may have unmounted one already, which means that unmounting an absent handler has to be
        // accepted.
        GetFileSystem().UnmountHandler(&first);
        GetFileSystem().UnmountHandler(&second);
        GetFileSystem().UnmountHandler(GetFileSystem().GetMemoryFileSystemHandler());
    }

    FileSystemHandler* Local() { return GetFileSystem().LocalFileSystem(); }

    FakeFileSystemHandler first{"fake:/"};
    FakeFileSystemHandler second{"fake:/"};
};

TEST_F(FileSystemMountTest, EmptyTableGivesEveryPathToTheLocalHandler)
{
    // Prefixes count for nothing while their handlers are not mounted, and the empty path has an
    // owner too.
    for (const char* path : {"/abs/file", "relative", "mem:/x", "fake:/y", ""})
        EXPECT_EQ(Local(), GetFileSystem().GetHandlerForPath(path)) << path;
}

TEST_F(FileSystemMountTest, LastMountedHandlerWinsAndUnmountHandsThePathBack)
{
    GetFileSystem().MountHandler(&first);
    GetFileSystem().MountHandler(&second);
    // Both fakes match this path, so the answer shows that the table is searched from the newest
    // mount back.
    EXPECT_EQ(&second, GetFileSystem().GetHandlerForPath("fake:/a"));
    EXPECT_EQ(Local(), GetFileSystem().GetHandlerForPath("/other"));

    GetFileSystem().UnmountHandler(&second);
    EXPECT_EQ(&first, GetFileSystem().GetHandlerForPath("fake:/a"));
    // An entry binds its handler when it is built; built after the unmount, it must get the one
    // that is left.
    FileSystemEntry entry("fake:/a");
    EXPECT_EQ(&first, entry.Handler());
}

TEST_F(FileSystemMountTest, UnmountRemovesEveryOccurrenceAndNullIsIgnored)
{
    // The same handler goes in twice with a null between. One unmount has to clear both places, or
    // the lookup below would still find it.
    GetFileSystem().MountHandler(&first);
    GetFileSystem().MountHandler(nullptr);
    GetFileSystem().MountHandler(&first);
    GetFileSystem().UnmountHandler(&first);
    EXPECT_FALSE(GetFileSystem().IsMounted(&first));
    EXPECT_EQ(Local(), GetFileSystem().GetHandlerForPath("fake:/a"));
}

TEST_F(FileSystemMountTest, MemoryHandlerClaimsOnlyPathsThatBeginWithItsRoot)
{
    GetFileSystem().MountMemoryFileSystem();
    GetFileSystem().MountMemoryFileSystem();
    FileSystemHandler* memory = GetFileSystem().GetMemoryFileSystemHandler();
    EXPECT_EQ(memory, GetFileSystem().GetHandlerForPath("mem:/file"));
    // The root stands inside this path but not at its start, so a search through the whole string
    // would give the wrong owner.
    EXPECT_EQ(Local(), GetFileSystem().GetHandlerForPath("/data/mem:/file"));
    GetFileSystem().UnmountHandler(memory);
    EXPECT_FALSE(GetFileSystem().IsMounted(memory)) << "mounting twice must leave one entry";
}

TEST_F(FileSystemMountTest, DeletingTheLastMemoryFileUnmountsTheMemoryHandler)
{
    GetFileSystem().MountMemoryFileSystem();
    FileSystemHandler* memory = GetFileSystem().GetMemoryFileSystemHandler();
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "mem:/only"));
    ASSERT_TRUE(WriteBytesToFile("def", 3, "mem:/second"));

    EXPECT_TRUE(GetFileSystem().Delete("mem:/only", false));
    EXPECT_TRUE(GetFileSystem().IsMounted(memory)) << "one file is left";
    // Deleting the last file also takes the handler out of the table, so its old paths fall to the
    // local handler from then on.
    EXPECT_TRUE(GetFileSystem().Delete("mem:/second", false));
    EXPECT_FALSE(GetFileSystem().IsMounted(memory));
    EXPECT_EQ(Local(), GetFileSystem().GetHandlerForPath("mem:/only"));
}

TEST_F(FileSystemMountTest, AbsolutePathsAskTheMountedHandlersFirst)
{
    GetFileSystem().MountHandler(&first);
    // This path has no leading slash, so the answer has to come from the handler that claims it,
    // and ToAbsolute must hand it back unchanged.
    EXPECT_TRUE(GetFileSystem().IsAbsoluteFilePath("fake:/x"));
    EXPECT_EQ("fake:/x", GetFileSystem().ToAbsolute("fake:/x"));
    EXPECT_TRUE(GetFileSystem().IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(GetFileSystem().IsAbsoluteFilePath("x"));
}

// Bundles mount and unmount on the main thread while loading threads bind paths.
TEST_F(FileSystemMountTest, BindingWhileMountingFromAnotherThreadSeesAWholeTable)
{
    std::atomic<bool> stop(false);
    // The binding threads just count mismatches; the main thread checks the sum once they have all
    // been joined.
    std::atomic<int> wrongOwners(0);
    std::vector<std::thread> binders;
    for (int t = 0; t < 4; ++t)
    {
        binders.emplace_back([&]() {
            while (!stop)
            {
                FileSystemEntry claimed("fake:/item");
                FileSystemEntry local("/tmp/item");
                // Both owners are right, since the fake may or may not be mounted at the moment of
                // binding. Null or another pointer would mean that the table was read half
                // changed.
                if (claimed.Handler() != &first && claimed.Handler() != GetFileSystem().LocalFileSystem())
                    ++wrongOwners;
                // No mounted fake claims this path, so its owner must stay the same through each
                // change of the table.
                if (local.Handler() != GetFileSystem().LocalFileSystem())
                    ++wrongOwners;
            }
        });
    }
    for (int i = 0; i < 20000; ++i)
    {
        GetFileSystem().MountHandler(&first);
        GetFileSystem().UnmountHandler(&first);
    }
    // This must come before the joins, as the binders loop until they see it. They also use locals
    // of this test by reference, so they have to end before it returns.
    stop = true;
    for (std::thread& binder : binders)
        binder.join();
    EXPECT_EQ(0, wrongOwners.load());
}

// ---------------------------------------------------------------------------------

class FileSystemFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { StartFileSystemForTests(); }
    ScratchFolder scratch;
};

TEST_F(FileSystemFolderTest, CreatePathMakesEveryMissingParent)
{
    std::string path = scratch / "a/b/c";
    EXPECT_TRUE(GetFileSystem().CreatePath(path.c_str()));
    EXPECT_TRUE(RawIsDirectory(scratch / "a"));
    EXPECT_TRUE(RawIsDirectory(scratch / "a/b/c"));
    EXPECT_TRUE(GetFileSystem().CreatePath(path.c_str())) << "an existing folder is success";
}

TEST_F(FileSystemFolderTest, CreatePathReportsFailure)
{
    ASSERT_TRUE(WriteRawFile(scratch / "file", "x"));
    // A plain file stands where a parent folder would be needed, so nothing can be made below it.
    EXPECT_FALSE(GetFileSystem().CreatePath((scratch / "file/below").c_str()));
    EXPECT_FALSE(GetFileSystem().CreatePath(""));
}

TEST_F(FileSystemFolderTest, EnumerateAppendsAndFlagsDropByKind)
{
    RawMakeFolder(scratch / "dir");
    RawMakeFolder(scratch / ".hiddendir");
    WriteRawFile(scratch / "file", "1");
    WriteRawFile(scratch / ".hidden", "2");

    // One set of flags and the names that survive it, out of four items: a folder and a file, each
    // once visible and once hidden.
    struct Case
    {
        FileEnumerationFlag flags;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {kFileEnumerateAll, {"dir", ".hiddendir", "file", ".hidden"}},
        {kFileEnumerateSkipHiddenFiles, {"dir", ".hiddendir", "file"}},
        {kFileEnumerateSkipHiddenFolders, {"dir", "file", ".hidden"}},
        {kFileEnumerateSkipVisibleFiles, {"dir", ".hiddendir", ".hidden"}},
        {kFileEnumerateSkipVisibleFolders, {".hiddendir", "file", ".hidden"}},
        {kFileEnumerateSkipDotNames, {"dir", "file"}},
        {kFileEnumerateSkipVisibleFiles | kFileEnumerateSkipVisibleFolders, {".hiddendir", ".hidden"}},
    };
    for (const Case& c : cases)
    {
        FileEntryList list(kMemDynamicArray);
        // This placeholder proves that Enumerate appends instead of clearing the list, and it is
        // why the results are read from index 1.
        list.emplace_back();
        strcpy(list[0].path, "already there");
        ASSERT_TRUE(GetFileSystem().Enumerate(scratch.Path().c_str(), list, false, c.flags));
        // A set, because the order in which a disk folder lists its items is not fixed.
        std::set<std::string> names;
        for (size_t i = 1; i < list.size(); ++i)
            names.insert(GetLastPathNameComponent(list[i].path));
        EXPECT_STREQ("already there", list[0].path);
        EXPECT_EQ(c.names, names) << "flags " << c.flags;

        // FindFirst stops at the item Enumerate lists first, described alike.
        FileEntryInfo first;
        ASSERT_TRUE(GetFileSystem().FindFirst(scratch.Path().c_str(), first, c.flags)) << "flags " << c.flags;
        EXPECT_STREQ(list[1].path, first.path) << "flags " << c.flags;
        EXPECT_EQ(list[1].isDirectory, first.isDirectory);
        EXPECT_EQ(list[1].isHidden, first.isHidden);
        EXPECT_TRUE(list[1].modified == first.modified);
    }
    FileEntryList missing(kMemDynamicArray);
    EXPECT_FALSE(GetFileSystem().Enumerate((scratch / "nope").c_str(), missing, false, kFileEnumerateAll));
    FileEntryInfo none;
    EXPECT_FALSE(GetFileSystem().FindFirst((scratch / "nope").c_str(), none, kFileEnumerateAll));
    // Nothing kept: only files, and files dropped.
    RawMakeFolder(scratch / "files");
    WriteRawFile(scratch / "files/a", "1");
    WriteRawFile(scratch / "files/.b", "2");
    // "a" is dropped as a visible file and ".b" as a hidden one, so the folder has items but none
    // to return, which must fail just as an empty folder does.
    EXPECT_FALSE(GetFileSystem().FindFirst((scratch / "files").c_str(), none,
                                           FileEnumerationFlag(kFileEnumerateSkipHiddenFiles | kFileEnumerateSkipVisibleFiles)));
    RawMakeFolder(scratch / "empty");
    EXPECT_FALSE(GetFileSystem().FindFirst((scratch / "empty").c_str(), none, kFileEnumerateAll));
}

TEST_F(FileSystemFolderTest, EnumeratorSeesAFoldersItemsBeforeEnteringItsSubfolders)
{
    RawMakeFolder(scratch / "a");
    RawMakeFolder(scratch / "a/sub");
    WriteRawFile(scratch / "a/sub/deep", "");
    RawMakeFolder(scratch / "b");
    WriteRawFile(scratch / "b/file", "");
    RawMakeFolder(scratch / "skipped");
    WriteRawFile(scratch / "skipped/never", "");
    WriteRawFile(scratch / "top", "");

    // The callback captures nothing, so it reaches this record through the data pointer handed to
    // Enumerate.
    struct Seen
    {
        std::vector<std::string> order;
    } seen;
    FileSystemEnumerator enumerator;
    enumerator.Mount(scratch.Path());
    EXPECT_TRUE(enumerator.Enumerate(
        [](const FileEntryInfo& info, void* data) {
            std::string name = GetLastPathNameComponent(info.path);
            static_cast<Seen*>(data)->order.push_back(name);
            // False keeps the enumerator out of this folder. Its own name is already recorded by
            // then, so "skipped" is listed while "never" is not.
            return name != "skipped";
        },
        &seen, kFileEnumerateAll));

    std::vector<std::string>& order = seen.order;
    auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // Four names at the top, then "sub" and "file" one level down and "deep" below them make
    // seven.
    ASSERT_EQ(7u, order.size());
    EXPECT_EQ(order.end(), std::find(order.begin(), order.end(), "never"));
    // Every top-level item comes before anything below a top-level folder.
    for (const char* top : {"a", "b", "skipped", "top"})
        for (const char* below : {"sub", "file", "deep"})
            EXPECT_LT(at(top), at(below)) << top << " " << below;
    // The same rule one level further down: "a" lists "sub" before "sub" is entered.
    EXPECT_LT(at("sub"), at("deep"));
}

// In a child process, so that the shared instance of this binary stays untouched.
TEST(FileSystemLifecycle, ShutdownLeavesPathsUnboundUntilTheNextStart)
{
    // Started before the fork, so the child inherits a running instance that it can shut down.
    StartFileSystemForTests();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        FileSystem::Shutdown();
        // Each step has its own exit code, which tells the parent where the child stopped. _exit
        // skips the exit handlers and stream buffers copied from the parent.
        if (FileSystemIsMounted())
            _exit(1);
        FileSystemEntry unbound("/tmp");
        // Without a file system the entry has a null handler, and the queries have to answer false
        // rather than follow it, even for a folder that exists.
        if (unbound.Handler() != nullptr || unbound.Exists() || IsDirectoryCreated("/tmp"))
            _exit(2);
        FileSystem::Start();
        FileSystemEntry bound("/tmp");
        // A new start serves local paths at once but leaves the memory handler unmounted.
        if (!FileSystemIsMounted() || !bound.FolderExists() || GetFileSystem().IsMounted(GetFileSystem().GetMemoryFileSystemHandler()))
            _exit(3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only if the child exited by itself, so a child ended by a signal
    // must stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
}
