/*
 * Checks the File class and the helpers that take a path: reading, writing, locking, listing,
 * moving and small tests on names. The prefix of a path chooses the back end: scratch paths reach
 * the local disk, while "fake:/" paths reach an in-memory handler that can be told to cut writes
 * short or fail a close. Results on disk are mostly prepared and read back with raw calls, so that
 * the helpers under test do not vouch for themselves. Where a message or its absence is part of
 * the result, a LogCapture is opened just before the call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Keeps one fake mounted beside the local handler for the length of a test, so a single test can
// use both.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        GetFileSystem().MountHandler(&fake);
    }
    // This runs before the members are destroyed, so the table never holds a pointer to a dead
    // fake.
    void TearDown() override { GetFileSystem().UnmountHandler(&fake); }

    FakeFileSystemHandler fake;
    ScratchFolder scratch;
};

// ---------------------------------------------------------------------------------
// File

TEST_F(FileTest, ReadsAndWritesKeepTheirOwnPosition)
{
    File file;
    ASSERT_TRUE(file.Open(scratch / "data", kFilePermissionReadWrite));
    EXPECT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(10u, file.GetPosition());
    // Writing at a given position moves the file's own position as well: it ends at 2 + 2 = 4 and
    // does not return to 10.
    EXPECT_TRUE(file.Write(2, "ab", 2));
    EXPECT_EQ(4u, file.GetPosition());

    char buffer[16];
    // Three bytes from position 1 end at 4 again, and they include the "ab" just written over
    // "23".
    EXPECT_EQ(3u, file.Read(1, buffer, 3));
    EXPECT_EQ("1ab", std::string(buffer, 3));
    EXPECT_EQ(4u, file.GetPosition());
    // The buffer has room for 16 bytes, but only 10 - 4 = 6 are left, so a short count at the end
    // is a normal result.
    EXPECT_EQ(6u, file.Read(buffer, sizeof(buffer)));
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_EQ(0u, file.Read(buffer, sizeof(buffer))) << "at the end";
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_EQ(10u, file.GetFileLength());
    // Cutting the file to 4 keeps "01ab" and drops the rest.
    EXPECT_TRUE(file.SetFileLength(4));
    EXPECT_EQ(4u, file.GetFileLength());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("01ab", ReadRawFile(scratch / "data"));
}

TEST_F(FileTest, AShortWriteFailsButStillAdvances)
{
    // The fake stores three of the six bytes and still returns true, so File has to compare the
    // count written with the count asked for.
    fake.writeLimit = 3;
    File file;
    ASSERT_TRUE(file.Open("fake:/short", kFilePermissionWrite));
    EXPECT_FALSE(file.Write("abcdef", 6));
    EXPECT_EQ(3u, file.GetPosition());
    EXPECT_EQ("abc", fake.files["fake:/short"]);
}

TEST_F(FileTest, AFileThatIsNotValidRefusesEverything)
{
    // Never opened, so reads and lengths give 0 and changes give false. Close gives true, because
    // there is nothing to release.
    File file;
    char byte;
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(0u, file.Read(&byte, 1));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(0u, file.GetFileLength());
    EXPECT_FALSE(file.Lock(kFileLockExclusive));
    EXPECT_FALSE(file.SetFileLength(1));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Open(scratch / "missing", kFilePermissionRead));
    EXPECT_FALSE(file.IsValid());
}

TEST_F(FileTest, FailedCloseIsLoggedAndStillReleases)
{
    fake.files["fake:/f"] = "x";
    // The fake frees its state and then reports failure, so the File must log the path and still
    // become invalid.
    fake.failCloses = true;
    File file;
    ASSERT_TRUE(file.Open("fake:/f", kFilePermissionRead));
    LogCapture log;
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(log.Contains("Closing file fake:/f"));
    EXPECT_FALSE(file.IsValid());
}

TEST_F(FileTest, RetryMakesFiveAttemptsAFifthOfASecondApart)
{
    struct Case
    {
        uint32_t behavior;
        int attempts;
        double minimumSeconds;
    };
    // Five attempts have four waits between them, and 4 x 0.2 s gives the 0.8 s minimum. The last
    // case adds another bit, which must not turn the retry off.
    const Case cases[] = {{File::kAutoBehaviorNone, 1, 0.0}, {File::kRetryOpen, 5, 0.8}, {File::kRetryOpen | 1, 5, 0.8}};
    for (const Case& c : cases)
    {
        // The fake is shared by all cases, so its count has to start again for each one.
        fake.openCalls = 0;
        File file;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(file.Open("fake:/missing", kFilePermissionRead, c.behavior));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(c.attempts, fake.openCalls);
        // The lower bound allows 10 ms for timer inaccuracy, the upper one half a second for a
        // busy machine.
        EXPECT_GE(seconds, c.minimumSeconds - 0.01);
        EXPECT_LT(seconds, c.minimumSeconds + 0.5);
    }
}

TEST_F(FileTest, LockBelongsToTheFileAndCloseDropsIt)
{
    std::string path = scratch / "__lock";
    File holder;
    ASSERT_TRUE(holder.Open(path, kFilePermissionWrite));
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    // Holder and probe are in the same process. A lock owned by the process, like a classic fcntl
    // record lock, would not conflict here, so it must be tied to the open file.
    EXPECT_TRUE(IsFileOrDirectoryInUse(path));
    EXPECT_TRUE(IsFileOrDirectoryInUse(scratch.Path())) << "a folder holding a locked file is in use";
    EXPECT_TRUE(holder.Lock(kFileLockRelease));
    EXPECT_FALSE(IsFileOrDirectoryInUse(path));

    // Locked again so that the next check shows Close, and not an explicit release, dropping the
    // lock.
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    holder.Close();
    EXPECT_FALSE(IsFileOrDirectoryInUse(path)) << "a closed file keeps no descriptor and no lock";
}

// ---------------------------------------------------------------------------------
// Whole-file helpers

TEST_F(FileTest, ReadBufferFromFileCases)
{
    WriteRawFile(scratch / "empty", "");
    WriteRawFile(scratch / "full", "payload");

    dynamic_array<uint8_t> buffer(kMemDynamicArray);
    // An empty file is a success with no bytes, not a failure.
    EXPECT_TRUE(ReadBufferFromFile(buffer, scratch / "empty"));
    EXPECT_EQ(0u, buffer.size());
    ASSERT_TRUE(ReadBufferFromFile(buffer, scratch / "full"));
    EXPECT_EQ("payload", std::string(buffer.begin(), buffer.end()));
    EXPECT_FALSE(ReadBufferFromFile(buffer, scratch / "missing"));
    EXPECT_EQ("payload", std::string(buffer.begin(), buffer.end())) << "a failed open leaves the array alone";

    // A size the read cannot deliver (the handler reports more than it holds).
    struct LyingSize : FakeFileSystemHandler
    {
        // Its own prefix keeps it apart from the fixture's fake while both are mounted.
        LyingSize() : FakeFileSystemHandler("lie:/") {}
        // Promises 100 bytes where a read delivers the five of "short".
        uint64_t Size(FileEntryData&) override { return 100; }
    } lying;
    lying.files["lie:/f"] = "short";
    GetFileSystem().MountHandler(&lying);
    EXPECT_FALSE(ReadBufferFromFile(buffer, "lie:/f"));
    // Here the open worked and the read fell short, so the old content is gone and the memory is
    // released too. A failed open, as above, changes nothing.
    EXPECT_EQ(0u, buffer.size());
    EXPECT_EQ(0u, buffer.capacity());
    std::string text = "untouched";
    EXPECT_FALSE(ReadStringFromFile(text, "lie:/f"));
    EXPECT_EQ("", text);
    // The handler is local to this test, so it must leave the table before it goes out of scope.
    GetFileSystem().UnmountHandler(&lying);

    text = "untouched";
    EXPECT_FALSE(ReadStringFromFile(text, scratch / "missing"));
    EXPECT_EQ("untouched", text);
    EXPECT_TRUE(ReadStringFromFile(text, scratch / "full"));
    EXPECT_EQ("payload", text);
}

TEST_F(FileTest, WriteAndPartialRead)
{
    ASSERT_TRUE(WriteBytesToFile("hello world", 11, scratch / "w"));
    char buffer[5];
    // "hello " takes six bytes, so five bytes from offset 6 are "world".
    ASSERT_TRUE(ReadFromFile(scratch / "w", buffer, 6, 5));
    EXPECT_EQ("world", std::string(buffer, 5));
    EXPECT_FALSE(ReadFromFile(scratch / "missing", buffer, 0, 1));
    fake.writeLimit = 2;
    EXPECT_FALSE(WriteBytesToFile("abc", 3, "fake:/w")) << "a short write leaves a file without the data";
    EXPECT_FALSE(WriteBytesToFile("abc", 3, scratch / "no/folder/w"));
}

// ---------------------------------------------------------------------------------
// Folders

TEST_F(FileTest, CreateDirectoryCases)
{
    WriteRawFile(scratch / "file", "");
    LogCapture log;
    EXPECT_FALSE(CreateDirectory(scratch / "file"));
    EXPECT_TRUE(log.Console().empty()) << "an existing file fails without printing";
    EXPECT_TRUE(CreateDirectory(scratch / "dir"));
    // An existing folder counts as success, while an existing file at the same place does not.
    EXPECT_TRUE(CreateDirectory(scratch / "dir"));
    // One level is made at a time, so a missing parent is an error, and the log must give the path
    // with the system's reason.
    EXPECT_FALSE(CreateDirectory(scratch / "missing/dir"));
    EXPECT_NE(std::string::npos, log.Console().find("CreateDirectory '" + (scratch / "missing/dir") + "' failed: No such file or directory"));
}

TEST_F(FileTest, CreateDirectoryRecursiveMakesEveryParentAndStopsAtAFile)
{
    EXPECT_TRUE(CreateDirectoryRecursive(scratch / "a/b/c/d"));
    EXPECT_TRUE(RawIsDirectory(scratch / "a/b/c/d"));
    // An empty path means nothing is left to make and succeeds, unlike FileSystem::CreatePath,
    // which refuses it.
    EXPECT_TRUE(CreateDirectoryRecursive(""));
    WriteRawFile(scratch / "plain", "");
    LogCapture log;
    EXPECT_FALSE(CreateDirectoryRecursive(scratch / "plain"));
    // The file stands in the middle of the chain, so the failure has to travel back from a parent
    // to the whole call.
    EXPECT_FALSE(CreateDirectoryRecursive(scratch / "plain/x/y"));
}

TEST_F(FileTest, CreateIfNotExistsAndCreateFile)
{
    RawMakeFolder(scratch / "dir");
    WriteRawFile(scratch / "file", "keep");
    EXPECT_TRUE(CreateAsDirectoryIfNotExists((scratch / "dir").c_str()));
    EXPECT_FALSE(CreateAsDirectoryIfNotExists((scratch / "file").c_str()));
    EXPECT_TRUE(CreateAsDirectoryIfNotExists((scratch / "newdir").c_str()));
    // A file that is already there must be left as it is; opening it for plain writing would empty
    // it.
    EXPECT_TRUE(CreateAsFileIfNotExists((scratch / "file").c_str()));
    EXPECT_EQ("keep", ReadRawFile(scratch / "file"));
    EXPECT_FALSE(CreateAsFileIfNotExists((scratch / "dir").c_str()));
    EXPECT_TRUE(CreateAsFileIfNotExists((scratch / "newfile").c_str()));
    EXPECT_TRUE(CreateFile(scratch / "dir/made"));
    EXPECT_FALSE(CreateFile(scratch / "missing/made"));
}

TEST_F(FileTest, ListingsAndDeletion)
{
    RawMakeFolder(scratch / "d");
    WriteRawFile(scratch / "d/x", "");
    WriteRawFile(scratch / "y", "");
    std::set<std::string> shallow, deep;
    EXPECT_TRUE(GetFolderContentsAtPath(scratch.Path(), shallow));
    // Listings hold full paths, not bare names, and the shallow one stops at "d" without its
    // content.
    EXPECT_EQ((std::set<std::string>{scratch / "d", scratch / "y"}), shallow);
    EXPECT_TRUE(GetDeepFolderContentsAtPath(scratch.Path(), deep));
    EXPECT_EQ((std::set<std::string>{scratch / "d", scratch / "d/x", scratch / "y"}), deep);
    std::set<std::string> none;
    EXPECT_FALSE(GetFolderContentsAtPath(scratch / "missing", none));

    EXPECT_FALSE(DeleteFile(scratch / "d")) << "not recursive";
    // Nothing was there to delete, and that is reported as false.
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists((scratch / "missing").c_str(), true));
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists((scratch / "y").c_str(), false));
    EXPECT_TRUE(DeleteFileOrDirectory(scratch / "d"));
    EXPECT_FALSE(RawExists(scratch / "d"));
}

// ---------------------------------------------------------------------------------
// Moves

TEST_F(FileTest, MoveFileOrDirectoryCases)
{
    RawMakeFolder(scratch / "Folder");
    WriteRawFile(scratch / "Folder/f", "1");
    RawMakeFolder(scratch / "Other");
    // "Other" is empty, and a plain POSIX rename would replace an empty folder, so the refusal has
    // to come from a check made before it.
    EXPECT_FALSE(MoveFileOrDirectory(scratch / "Folder", scratch / "Other")) << "onto a different existing folder";
    EXPECT_FALSE(MoveFileOrDirectory(scratch / "Folder", scratch / "missing/Folder"));
    // On a volume that ignores letter case both names lead to the same folder, so the check for an
    // existing target must not stop this move.
    EXPECT_TRUE(MoveFileOrDirectory(scratch / "Folder", scratch / "folder")) << "a rename in letter case";
    EXPECT_EQ("1", ReadRawFile(scratch / "folder/f"));
}

TEST_F(FileTest, MoveReplaceFileRefusesFoldersAndKeepsNoBackup)
{
    RawMakeFolder(scratch / "dir");
    LogCapture log;
    EXPECT_FALSE(MoveReplaceFile(scratch / "dir", scratch / "other"));
    EXPECT_TRUE(log.Contains("Path " + (scratch / "dir") + " is a directory"));

    fake.files["fake:/new"] = "new";
    WriteRawFile(scratch / "target", "old");
    // The source is in the fake and the target on disk, so a rename within one handler cannot do
    // it; the bytes have to cross over.
    EXPECT_TRUE(MoveReplaceFile("fake:/new", scratch / "target"));
    EXPECT_EQ("new", ReadRawFile(scratch / "target"));
    EXPECT_FALSE(RawExists(scratch / "target.bak"));
}

// ---------------------------------------------------------------------------------
// Small path tests

TEST_F(FileTest, IsParentDirectoryCreatedCases)
{
    RawMakeFolder(scratch / "dir");
    struct Case
    {
        std::string path;
        bool created;
    };
    // Slashes at the end do not count: "dir/x//" still has "dir" as its parent. A bare name and
    // the root have no parent that could be missing, so they give true.
    const Case cases[] = {{"bare", true},           {"bare/", true},          {scratch / "dir/file", true},
                          {scratch / "dir/x//", true}, {scratch / "none/file", false}, {"/", true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.created, IsParentDirectoryCreated(c.path)) << c.path;
}

TEST_F(FileTest, ShouldIgnoreFileCases)
{
    // The ".tmp" ending counts in either letter case but only at the very end and with its dot, so
    // "a.tmpx" and "tmp" are kept. "CVS" must be the whole name.
    const struct
    {
        const char* name;
        bool ignored;
    } cases[] = {{"CVS", true}, {".DS_Store", true}, {"backup~", true}, {"x.TMP", true}, {"", true},
                 {"tmp", false}, {"a.tmpx", false}, {"cvsx", false}, {".tmp", true}, {"file.txt", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.ignored, ShouldIgnoreFile(c.name, strlen(c.name))) << c.name;
}

TEST_F(FileTest, ProjectRelativePathIgnoresAsciiCaseOfTheCurrentDirectory)
{
    // The current directory belongs to the whole process, so it is saved here and put back for
    // later tests.
    std::string previous = File::GetCurrentDirectory();
    File::SetCurrentDirectory("/Proj");
    EXPECT_EQ("Assets/A.png", GetProjectRelativePath("/proj/Assets/A.png"));
    EXPECT_EQ("", GetProjectRelativePath("/other/Assets/A.png"));
    // "/Project" begins with the letters of "/Proj", but the match must end at a separator;
    // otherwise this would give "ect/x".
    EXPECT_EQ("", GetProjectRelativePath("/Project/x"));
    File::SetCurrentDirectory(previous);
}

TEST_F(FileTest, UniqueTempPathsAndWritableFolders)
{
    std::string path = GetUniqueTempPath(scratch / "prefix-");
    // The name is the prefix followed by 32 lower-case hex digits; the next check starts after the
    // prefix and so tests just those.
    ASSERT_EQ((scratch / "prefix-").size() + 32, path.size());
    EXPECT_EQ(std::string::npos, path.find_first_not_of("0123456789abcdef", (scratch / "prefix-").size()));
    EXPECT_FALSE(RawExists(path)) << "nothing is created";
    EXPECT_NE(path, GetUniqueTempPath(scratch / "prefix-"));

    EXPECT_TRUE(IsDirectoryWritable(scratch.Path()));
    std::set<std::string> left;
    GetFolderContentsAtPath(scratch.Path(), left);
    EXPECT_TRUE(left.empty()) << "the probe file is deleted again";
    EXPECT_FALSE(IsDirectoryWritable(scratch / "missing"));
}

TEST_F(FileTest, EntryQueriesByPath)
{
    WriteRawFile(scratch / "file", "12345");
    // The relative target is resolved from the link's own folder, so it names the file next to it.
    ASSERT_EQ(0, symlink("file", (scratch / "link").c_str()));
    EXPECT_EQ(5u, GetFileLength(scratch / "file"));
    EXPECT_TRUE(IsSymlink(scratch / "link"));
    EXPECT_FALSE(IsSymlink(scratch / "file"));
    EXPECT_FALSE(isHiddenFile(scratch / "file"));
    EXPECT_TRUE(IsFileCreated(scratch / "file"));
    EXPECT_FALSE(IsFileCreated(scratch.Path()));
    EXPECT_TRUE(IsDirectoryCreated(scratch.Path()));
    EXPECT_TRUE(IsPathCreated(scratch / "link"));
    // A default DateTime is compared against, so this only shows that some date was found.
    EXPECT_NE(DateTime(), GetContentModificationDate(scratch / "file"));
    EXPECT_TRUE(SetContentModificationDateToCurrentTime(scratch / "file"));
    EXPECT_EQ("", ResolveSymlinks(""));
    // Both results are compared with each other and not with the scratch path, since the temporary
    // folder may itself lie behind a link.
    EXPECT_EQ(ResolveSymlinks(scratch / "file"), ResolveSymlinks(scratch / "link"));
    EXPECT_EQ("fake:/none", ResolveSymlinks("fake:/none")) << "a handler without targets keeps the path";
}
}
