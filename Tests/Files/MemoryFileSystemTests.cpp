/*
 * Exercises the handler that keeps a tree of files and folders in memory, covering path rules,
 * listing, deletion, moving, open states, direct access to a file's bytes and behaviour under
 * threads. Most tests share a fixture whose helpers bind each path straight to the fixture's own
 * handler, so no mount table takes part; the last test goes through the global file system
 * instead. Files are opened through accessors, and an open accessor affects which later opens
 * succeed, so the scopes and the order of closing matter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Files/HandlerOperationCases.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Google Test builds a new fixture for each test, so every test starts with its own tree.
// Accessors declared in a test body are destroyed before fs.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    MemoryFileSystemTest() : fs("mem:/") {}

    // Succeeds only if opening, writing every byte and closing all succeed. Opening with the write
    // permission empties an existing file first, so this replaces contents and never appends.
    bool Write(const char* path, const std::string& bytes)
    {
        FileAccessor accessor;
        uint64_t written = 0;
        return accessor.Open(Entry(path), kFilePermissionWrite, kFileAutoBehaviorNone) && accessor.Write(bytes.size(), bytes.data(), written) && written == bytes.size() && accessor.Close();
    }

    // Reads the whole file in one call. A failed open gives a marker text, which keeps it apart
    // from an empty file; a short read gives a shorter string.
    std::string Read(const char* path)
    {
        FileAccessor accessor;
        if (!accessor.Open(Entry(path), kFilePermissionRead, kFileAutoBehaviorNone))
            return "<cannot open>";
        std::string bytes(accessor.Size(), '\0');
        uint64_t got = 0;
        accessor.Read(0, bytes.size(), &bytes[0], got);
        bytes.resize(got);
        return bytes;
    }

    // Naming the handler here means the path is not looked up among the mounted ones.
    FileSystemEntry Entry(const char* path) { return FileSystemEntry(path, &fs); }

    bool MakeFolder(const char* path)
    {
        FileSystemEntry entry = Entry(path);
        return fs.CreateAsDir(entry);
    }

    // Returns the paths in the order the handler lists them, with "/" added to folders. A failed
    // enumeration leaves "<failed>" in the result, which keeps it apart from an empty folder.
    std::vector<std::string> List(const char* path, bool recursive, FileEnumerationFlag flags = kFileEnumerateAll)
    {
        FileEntryList list;
        void* state = nullptr;
        std::vector<std::string> paths;
        if (!fs.Enumerate(path, list, recursive, state, flags))
            paths.push_back("<failed>");
        for (const FileEntryInfo& info : list)
            paths.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
        return paths;
    }

    MemoryFileSystem fs;
};
}

TEST(MemoryFileSystemOperationsTest, EveryHandlerOperationAnswersAsTabled)
{
    for (size_t i = 0; i < kHandlerOperationCaseCount; ++i)
    {
        const HandlerOperationCase& c = kHandlerOperationCases[i];
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps an operation that changes the tree from affecting the
        // rows after it.
        HandlerOperationFixture fixture;
        FileSystemEntry entry(c.path, &fixture.memory);
        // The handler under test and the memory handler that the row also receives are the same
        // object here.
        EXPECT_EQ(c.memoryAnswer, c.run(fixture.memory, entry, fixture.memory));
    }
}

TEST_F(MemoryFileSystemTest, PathsAreCaseInsensitiveAndListInSmallLetters)
{
    ASSERT_TRUE(Write("mem:/A.TXT", "upper"));
    EXPECT_EQ("upper", Read("mem:/a.txt"));
    // The second spelling must replace the contents of the first, not add a node; the listing
    // below then shows a single key.
    ASSERT_TRUE(Write("mem:/a.txt", "lower"));
    EXPECT_EQ("lower", Read("mem:/A.TXT"));
    EXPECT_EQ(std::vector<std::string>{"mem:/a.txt"}, List("mem:/", false));
    // A relative folder path lists keys alone.
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, List("", false));
}

TEST_F(MemoryFileSystemTest, ListingSeesOnlyTheItemsBelowTheFolder)
{
    ASSERT_TRUE(MakeFolder("mem:/x"));
    ASSERT_TRUE(Write("mem:/x/a", "1"));
    ASSERT_TRUE(MakeFolder("mem:/x/sub"));
    ASSERT_TRUE(Write("mem:/x/sub/deep", "2"));
    // Keys that sort next to "x/" but lie outside it.
    ASSERT_TRUE(Write("mem:/x-y", "3"));
    ASSERT_TRUE(Write("mem:/x.z", "4"));
    // In ASCII "-" and "." come just before "/", and letters come after it, so these keys surround
    // the "x/" range on both sides. Matching on "x" alone would take them for children.
    ASSERT_TRUE(Write("mem:/xy", "5"));

    EXPECT_EQ((std::vector<std::string>{"mem:/x/a", "mem:/x/sub/"}), List("mem:/x", false));
    // A trailing "/" on the asked folder makes no difference, and a folder is listed before its
    // own items.
    EXPECT_EQ((std::vector<std::string>{"mem:/x/a", "mem:/x/sub/", "mem:/x/sub/deep"}), List("mem:/x/", true));
    EXPECT_EQ((std::vector<std::string>{"mem:/x/", "mem:/x-y", "mem:/x.z", "mem:/xy"}), List("mem:/", false));
    // The flags drop kinds of items: visible files here.
    EXPECT_EQ(std::vector<std::string>{"mem:/x/sub/"}, List("mem:/x", false, kFileEnumerateSkipVisibleFiles));
    // A folder that does not exist is a failure, not an empty listing.
    EXPECT_EQ(std::vector<std::string>{"<failed>"}, List("mem:/nothing", false));
}

TEST_F(MemoryFileSystemTest, DeletingAFolderTouchesOnlyItsOwnItems)
{
    ASSERT_TRUE(MakeFolder("mem:/x"));
    ASSERT_TRUE(Write("mem:/x/a", "1"));
    ASSERT_TRUE(Write("mem:/xy", "2"));

    FileSystemEntry folder = Entry("mem:/x");
    // Without the recursive flag a folder that has items is refused and stays whole.
    EXPECT_FALSE(fs.Delete(folder, false));
    EXPECT_TRUE(fs.Exists(folder));
    EXPECT_TRUE(fs.Delete(folder, true));
    EXPECT_FALSE(fs.Exists(folder));
    FileSystemEntry child = Entry("mem:/x/a");
    EXPECT_FALSE(fs.Exists(child));
    // "mem:/xy" begins with the text "mem:/x" but is a sibling, so the recursive deletion must
    // leave it.
    EXPECT_EQ("2", Read("mem:/xy"));
    EXPECT_FALSE(fs.IsEmpty());
    FileSystemEntry xy = Entry("mem:/xy");
    EXPECT_TRUE(fs.Delete(xy, false));
    EXPECT_TRUE(fs.IsEmpty());
}

// A folder named with or without a trailing "/" is the same node.
TEST_F(MemoryFileSystemTest, AFolderWithAndWithoutTheTrailingSlashIsOneNode)
{
    struct Case
    {
        const char* made;
        const char* asked;
    };
    // Covers both directions: made without the slash and asked with it, and the reverse. The third
    // case adds a folder below the root level.
    const Case cases[] = {{"mem:/dir", "mem:/dir/"}, {"mem:/dir/", "mem:/dir"}, {"mem:/a/b", "mem:/a/b/"}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(MakeFolder(c.made)) << c.made;
        FileSystemEntry asked = Entry(c.asked);
        EXPECT_TRUE(fs.Exists(asked)) << c.asked;
        EXPECT_TRUE(fs.IsDir(asked)) << c.asked;
        // Deletes through the other spelling; the checks after it use the first spelling and must
        // find nothing left.
        EXPECT_TRUE(fs.Delete(asked, false)) << c.asked;
        FileSystemEntry made = Entry(c.made);
        EXPECT_FALSE(fs.Exists(made)) << c.made << " after deleting " << c.asked;
        EXPECT_FALSE(fs.IsDir(made)) << c.made;
    }
    FileSystemEntry parent = Entry("mem:/a");
    // Making "mem:/a/b" may leave its parent in the tree, which would keep IsEmpty from answering
    // true. The result is not checked, since only the empty tree matters.
    fs.Delete(parent, true);
    EXPECT_TRUE(fs.IsEmpty());
}

TEST_F(MemoryFileSystemTest, OpenStatesGuardWritersAndCountReaders)
{
    ASSERT_TRUE(Write("mem:/f", "abc"));
    FileSystemEntry probe = Entry("mem:/f");

    {
        // A writer excludes every further open until every file on the data is closed.
        FileAccessor writer, second, reader;
        ASSERT_TRUE(writer.Open(Entry("mem:/f"), kFilePermissionReadWrite, kFileAutoBehaviorNone));
        EXPECT_TRUE(fs.IsLocked(probe));
        // The refusal does not depend on the permission asked for: writing and reading are both
        // turned away.
        EXPECT_FALSE(second.Open(Entry("mem:/f"), kFilePermissionWrite, kFileAutoBehaviorNone));
        EXPECT_FALSE(reader.Open(Entry("mem:/f"), kFilePermissionRead, kFileAutoBehaviorNone));
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(fs.IsLocked(probe));
    }
    {
        // Two readers together; a writer may join them, and the node stays recorded as
        // written until the last reader has closed too.
        FileAccessor first, second, writer, late;
        ASSERT_TRUE(first.Open(Entry("mem:/f"), kFilePermissionRead, kFileAutoBehaviorNone));
        ASSERT_TRUE(second.Open(Entry("mem:/f"), kFilePermissionRead, kFileAutoBehaviorNone));
        ASSERT_TRUE(writer.Open(Entry("mem:/f"), kFilePermissionAppend, kFileAutoBehaviorNone));
        EXPECT_TRUE(writer.Close());
        EXPECT_TRUE(fs.IsLocked(probe));
        // Only readers remain open at this point, yet a new reader is refused, because the
        // recorded state falls back only when the count of open files reaches zero.
        EXPECT_FALSE(late.Open(Entry("mem:/f"), kFilePermissionRead, kFileAutoBehaviorNone));
        EXPECT_TRUE(first.Close());
        EXPECT_TRUE(fs.IsLocked(probe));
        EXPECT_TRUE(second.Close());
        EXPECT_FALSE(fs.IsLocked(probe));
        EXPECT_TRUE(late.Open(Entry("mem:/f"), kFilePermissionWrite, kFileAutoBehaviorNone));
    }
}

TEST_F(MemoryFileSystemTest, WritePermissionsPrepareThePosition)
{
    ASSERT_TRUE(Write("mem:/f", "abc"));
    uint64_t written = 0;
    {
        // The inner scopes close each accessor before Read opens the file again; a writer still
        // open would make that open fail.
        FileAccessor append;
        ASSERT_TRUE(append.Open(Entry("mem:/f"), kFilePermissionAppend, kFileAutoBehaviorNone));
        EXPECT_EQ(3u, append.Position());
        append.Write(2, "de", written);
    }
    EXPECT_EQ("abcde", Read("mem:/f"));
    {
        FileAccessor readWrite;
        ASSERT_TRUE(readWrite.Open(Entry("mem:/f"), kFilePermissionReadWrite, kFileAutoBehaviorNone));
        EXPECT_EQ(0u, readWrite.Position());
        // Opening for reading and writing keeps the contents and starts at 0, so "X" replaces only
        // the "a" of "abcde".
        readWrite.Write(1, "X", written);
    }
    EXPECT_EQ("Xbcde", Read("mem:/f"));
    {
        FileAccessor write;
        ASSERT_TRUE(write.Open(Entry("mem:/f"), kFilePermissionWrite, kFileAutoBehaviorNone));
        // The file is already empty on opening, before a single byte is written.
        EXPECT_EQ(0u, write.Size());
    }
    EXPECT_EQ("", Read("mem:/f"));
}

TEST_F(MemoryFileSystemTest, AnOpenFileOutlivesDeletionAndReplacement)
{
    ASSERT_TRUE(Write("mem:/f", "old bytes"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(Entry("mem:/f"), kFilePermissionRead, kFileAutoBehaviorNone));

    // The node borrows these bytes without copying them, so they must stay valid while it is read.
    static char fresh[] = "new";
    // Replacing the node gives it new data; the open reader keeps its reference to the old data.
    ASSERT_TRUE(fs.CreateFileFromData("mem:/f", fresh, 3, false));
    EXPECT_EQ("new", Read("mem:/f"));

    FileSystemEntry entry = Entry("mem:/f");
    ASSERT_TRUE(fs.Delete(entry, false));
    char bytes[16] = {};
    uint64_t got = 0;
    EXPECT_TRUE(reader.Read(0, sizeof(bytes), bytes, got));
    // The read asks for 16 bytes and gets the 9 that the old file held, although its node has been
    // replaced and then deleted.
    EXPECT_EQ("old bytes", std::string(bytes, got));
    EXPECT_TRUE(reader.Close());
}

TEST_F(MemoryFileSystemTest, AtomicMoveHandsTheDataOver)
{
    ASSERT_TRUE(Write("mem:/a", "payload"));
    ASSERT_TRUE(Write("mem:/busy", "x"));
    ASSERT_TRUE(MakeFolder("mem:/dir"));

    FileAccessor writer;
    ASSERT_TRUE(writer.Open(Entry("mem:/busy"), kFilePermissionReadWrite, kFileAutoBehaviorNone));
    FileSystemEntry a = Entry("mem:/a"), busy = Entry("mem:/busy"), dir = Entry("mem:/dir"), fresh = Entry("mem:/b");
    // Four moves that must fail: onto a file open for writing, onto a folder, onto itself, and
    // with a folder as the source. The read after them shows that the source is untouched.
    EXPECT_FALSE(fs.AtomicMove(a, busy));
    EXPECT_FALSE(fs.AtomicMove(a, dir));
    EXPECT_FALSE(fs.AtomicMove(a, a));
    EXPECT_FALSE(fs.AtomicMove(dir, fresh));
    EXPECT_EQ("payload", Read("mem:/a"));

    EXPECT_TRUE(fs.AtomicMove(a, fresh));
    EXPECT_FALSE(fs.Exists(a));
    EXPECT_EQ("payload", Read("mem:/b"));
}

TEST_F(MemoryFileSystemTest, CreateFileFromDataServesBorrowedBytesWithinTheirSize)
{
    char bytes[100];
    memset(bytes, 'a', sizeof(bytes));
    ASSERT_TRUE(fs.CreateFileFromData("mem:/borrowed", bytes, sizeof(bytes), false));
    // The root is a folder and cannot be replaced by a file.
    EXPECT_FALSE(fs.CreateFileFromData("mem:/", bytes, sizeof(bytes), false));

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry("mem:/borrowed"), kFilePermissionReadWrite, kFileAutoBehaviorNone));
    char twenty[20];
    memset(twenty, 'b', sizeof(twenty));
    uint64_t written = 0;
    // A write that is cut short still returns true, so callers have to look at the written count:
    // 10 of 20 here, and 0 of 20 from the end.
    EXPECT_TRUE(accessor.Write(90, 20, twenty, written));
    EXPECT_EQ(10u, written);
    EXPECT_TRUE(accessor.Write(100, 20, twenty, written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(100u, accessor.Size());
    // The file wrote straight into the caller's bytes.
    EXPECT_EQ('b', bytes[99]);
}

TEST_F(MemoryFileSystemTest, LockFileDataGivesTheWholeFile)
{
    std::string text(20000, 'q');
    // A distinct last byte shows that the locked copy of this file, which is larger than one
    // block, reaches its very end.
    text[19999] = 'z';
    ASSERT_TRUE(Write("mem:/big", text));
    ASSERT_TRUE(Write("mem:/small", "tiny"));

    uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(fs.LockFileData("mem:/big", data, size));
    EXPECT_EQ(text.size(), size);
    EXPECT_EQ(text, std::string((const char*)data, size));
    EXPECT_TRUE(fs.UnlockFileData("mem:/big", data));

    // Locked as "SMALL" and unlocked as "small": both spellings must lead to the same lock.
    ASSERT_TRUE(fs.LockFileData("mem:/SMALL", data, size));
    EXPECT_EQ("tiny", std::string((const char*)data, size));
    EXPECT_TRUE(fs.UnlockFileData("mem:/small", data));

    EXPECT_FALSE(fs.LockFileData("mem:/missing", data, size));
    // The data was unlocked just above, so a second unlock finds nothing to give back.
    EXPECT_FALSE(fs.UnlockFileData("mem:/small", data));

    // Another thread may delete the node while its data is locked; the unlock still
    // finds the data. (The holder itself must not call into the handler meanwhile: the
    // tree's mutex is always taken before a data's mutex.)
    ASSERT_TRUE(fs.LockFileData("mem:/small", data, size));
    std::thread deleter([&] {
        FileSystemEntry small = Entry("mem:/small");
        EXPECT_TRUE(fs.Delete(small, false));
    });
    // Joining while the data is still locked also requires that Delete finish without waiting for
    // the data's mutex.
    deleter.join();
    EXPECT_TRUE(fs.UnlockFileData("mem:/small", data));
}

// A thread inside a handler operation holds the tree's mutex and waits for the data's
// mutex; the unlock of the thread holding the data must not need the tree's mutex, or
// the two wait for each other for ever.
TEST_F(MemoryFileSystemTest, UnlockingLockedDataDoesNotWaitForTheTree)
{
    ASSERT_TRUE(Write("mem:/f", "bytes"));
    uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(fs.LockFileData("mem:/f", data, size));

    std::atomic<bool> sized(false);
    std::thread other([&] {
        FileSystemEntry entry = Entry("mem:/f");
        // Size needs the data's mutex, so this call blocks until the unlock and then sees the 5
        // bytes.
        EXPECT_EQ(5u, fs.Size(entry));
        sized = true;
    });
    // Gives the other thread time to get inside Size. However late it starts, sized cannot become
    // true while the data is locked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sized.load());  // waiting for the data
    // An unlock that needed the tree's mutex would hang here, since the other thread holds it
    // while waiting.
    EXPECT_TRUE(fs.UnlockFileData("mem:/f", data));
    other.join();
    EXPECT_TRUE(sized.load());
}

TEST_F(MemoryFileSystemTest, ConcurrentOpensOfOneFileEndNotOpen)
{
    ASSERT_TRUE(Write("mem:/shared", std::string(1000, 's')));
    std::vector<std::thread> threads;
    std::atomic<int> badReads(0);
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is copied because the loop goes on changing it; the rest is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                FileAccessor accessor;
                // Thread 0 asks for writing on every tenth pass, 20 times out of 200; the others
                // only read.
                FilePermission permission = (t == 0 && i % 10 == 0) ? kFilePermissionReadWrite : kFilePermissionRead;
                // A refusal is expected whenever a writer has the file, so it is skipped and not
                // counted as an error.
                if (!accessor.Open(Entry("mem:/shared"), permission, kFileAutoBehaviorNone))
                    continue;
                char bytes[1000];
                uint64_t got = 0;
                accessor.Read(0, sizeof(bytes), bytes, got);
                // The count is tested first, so the index got - 1 is used only when it is 999.
                if (got != sizeof(bytes) || bytes[got - 1] != 's')
                    ++badReads;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, badReads.load());
    FileSystemEntry probe = Entry("mem:/shared");
    // A single open or close lost between the threads would leave the file recorded as open and
    // make the last open fail.
    EXPECT_FALSE(fs.IsLocked(probe));
    FileAccessor writer;
    EXPECT_TRUE(writer.Open(Entry("mem:/shared"), kFilePermissionWrite, kFileAutoBehaviorNone));
}

TEST_F(MemoryFileSystemTest, FolderOpensForReadingAsAnEmptyFile)
{
    ASSERT_TRUE(MakeFolder("mem:/dir"));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry("mem:/dir"), kFilePermissionRead, kFileAutoBehaviorNone));
    EXPECT_EQ(0u, accessor.Size());
}

// Through the mount table: only paths that begin with the root are memory files.
TEST(MemoryFileSystemMountTest, OnlyPathsBeginningWithTheRootAreMemoryFiles)
{
    StartFileSystemForTests();
    FileSystem& fileSystem = GetFileSystem();
    fileSystem.MountMemoryFileSystem();
    EXPECT_EQ(fileSystem.GetMemoryFileSystemHandler(), fileSystem.GetHandlerForPath("mem:/x.bin"));
    // The root's text in the middle of a path does not select the memory handler.
    EXPECT_NE(fileSystem.GetMemoryFileSystemHandler(), fileSystem.GetHandlerForPath("/data/mem:/x.bin"));

    FileAccessor writer;
    uint64_t written = 0;
    // A plain path is given here, so the mount table chooses the handler.
    ASSERT_TRUE(writer.Open("mem:/mounted/x.bin", kFilePermissionWrite, kFileAutoBehaviorNone));
    EXPECT_TRUE(writer.Write(4, "data", written));
    EXPECT_TRUE(writer.Close());
    FileSystemEntry entry("mem:/Mounted/X.bin");
    EXPECT_EQ(4u, entry.Size());
    EXPECT_TRUE(fileSystem.Delete("mem:/mounted/x.bin", false));
}
