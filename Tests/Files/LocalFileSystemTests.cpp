/*
 * Runs the local file system handlers against real files in a scratch folder and compares return
 * values, the error left in the entry and the bytes on disk. Most tests bind a FileEntryData to a
 * handler and call that handler directly, while others go through FileSystemEntry or FileAccessor
 * with a bare path. Files are prepared and inspected with the Raw helpers rather than with the
 * handler under test. The lock tests point two separate records at one path and use the Linux
 * handler. Tests that lower limits or give up root do so in forked children, whose exit codes
 * carry the verdict back.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// GoogleTest builds a new fixture object for each test, so no test inherits another's handler or
// scratch object. Entries bound to the handler are locals of the test bodies and are therefore
// gone before the handler is destroyed.
class LocalFileSystemTest : public ::testing::Test
{
protected:
    // Runs before each test body, because some tests use FileSystemEntry and FileAccessor without
    // handing them a handler.
    void SetUp() override { StartFileSystemForTests(); }

    // The base POSIX forms, not the Linux replacements.
    LocalFileSystemPosix posix;
    ScratchFolder scratch;
};

// EPERM and EACCES share one result, and 0 has to map to no error. ENOSPC and EISDIR stand for
// system errors without a value of their own, which fall into kFileSystemErrorOther.
TEST(ConvertErrnoToFileSystemError, MapsTheSystemErrorsTheFileSystemKnows)
{
    const struct
    {
        int error;
        FileSystemError expected;
    } cases[] = {{0, kFileSystemErrorNone}, {EPERM, kFileSystemErrorAccessDenied}, {EACCES, kFileSystemErrorAccessDenied},
                 {ENOENT, kFileSystemErrorNotFound}, {EXDEV, kFileSystemErrorCrossDevice}, {ENOSPC, kFileSystemErrorOther},
                 {EISDIR, kFileSystemErrorOther}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ConvertErrnoToFileSystemError(c.error)) << c.error;
}

// ---------------------------------------------------------------------------------
// Open and the content operations

TEST_F(LocalFileSystemTest, OpenModesCreateCutKeepOrAppend)
{
    // A row says whether "old" is on disk before the open, what the open must return, what is then
    // written (null writes nothing) and what the file holds after closing. "<missing>" is what
    // ReadRawFile gives for an absent file, so the first row also proves that opening for reading
    // creates nothing.
    struct Case
    {
        // Held as a plain number so the table can carry 99, a value Open must refuse; the cast
        // happens at the call.
        uint32_t permission;
        bool exists;
        bool opens;
        FileSystemError error;
        const char* write;
        const char* after;
        uint64_t positionAfterOpen;
    };
    // The modes differ in what becomes of "old": writing cuts it, so "n" leaves just "n"; reading
    // and writing keeps it, so "N" replaces one byte and gives "Nld"; appending gives "old+".
    const Case cases[] = {
        {kFilePermissionRead, false, false, kFileSystemErrorNotFound, nullptr, "<missing>", 0},
        {kFilePermissionRead, true, true, kFileSystemErrorNone, nullptr, "old", 0},
        {kFilePermissionWrite, true, true, kFileSystemErrorNone, "n", "n", 0},
        {kFilePermissionReadWrite, false, true, kFileSystemErrorNone, "new", "new", 0},
        {kFilePermissionReadWrite, true, true, kFileSystemErrorNone, "N", "Nld", 0},
        // Opened for appending, the file stands at its end before anything is written.
        {kFilePermissionAppend, true, true, kFileSystemErrorNone, "+", "old+", 3},
        {kFilePermissionAppend, false, true, kFileSystemErrorNone, "+", "+", 0},
        {99, true, false, kFileSystemErrorOther, nullptr, "old", 0},
    };
    for (const Case& c : cases)
    {
        std::string path = scratch / "file";
        // The rows share one path, so the previous row's file must go first. Otherwise a row that
        // expects no file would find one.
        RawRemoveTree(path);
        if (c.exists)
            WriteRawFile(path, "old");
        FileEntryData entry;
        entry.BindToHandler(path.c_str(), &posix);
        EXPECT_EQ(c.opens, posix.Open(entry, FilePermission(c.permission), kFileAutoBehaviorNone)) << c.permission;
        EXPECT_EQ(c.error, entry.m_Error) << c.permission;
        // Also checked when the open failed; the position is then expected to be 0.
        EXPECT_EQ(c.positionAfterOpen, posix.Position(entry)) << c.permission;
        if (c.write)
        {
            uint64_t written = 0;
            EXPECT_TRUE(posix.Write(entry, strlen(c.write), c.write, written));
            // The position moves by the bytes written from wherever the open left it: the append
            // row on "old" goes from 3 to 4.
            EXPECT_EQ(c.positionAfterOpen + strlen(c.write), posix.Position(entry)) << c.permission;
        }
        // Close has to succeed even for rows whose open was refused.
        EXPECT_TRUE(posix.Close(entry));
        EXPECT_EQ(c.after, ReadRawFile(path)) << c.permission;
    }
}

TEST_F(LocalFileSystemTest, ReadsAtTheEndAndPastIt)
{
    std::string path = scratch / "ten";
    WriteRawFile(path, "0123456789");
    FileEntryData entry;
    entry.BindToHandler(path.c_str(), &posix);
    ASSERT_TRUE(posix.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char buffer[32];
    uint64_t read = 0;

    // From offset 4 only 6 of the 10 bytes remain, so the count is 6 and the file now stands at
    // 10.
    EXPECT_TRUE(posix.Read(entry, 4, 100, buffer, read)) << "a short positioned read succeeds";
    EXPECT_EQ(6u, read);
    // The form without an offset returns false when nothing is left. Since m_Error stays at none,
    // a caller can tell the end of the file from a real failure.
    EXPECT_FALSE(posix.Read(entry, 1, buffer, read)) << "at the end";
    EXPECT_EQ(0u, read);
    EXPECT_EQ(kFileSystemErrorNone, entry.m_Error);
    // Unlike the form without an offset, a positioned read beyond the end returns true with a
    // count of 0, so callers must look at the count.
    EXPECT_TRUE(posix.Read(entry, 50, 4, buffer, read)) << "past the end";
    EXPECT_EQ(0u, read);

    // The seeks build on each other: 10 - 3 = 7 from the end, then 7 - 2 = 5 from the current
    // position.
    EXPECT_TRUE(posix.Seek(entry, -3, kFileOriginEnd));
    EXPECT_EQ(7u, posix.Position(entry));
    EXPECT_TRUE(posix.Seek(entry, -2, kFileOriginCurrent));
    EXPECT_EQ(5u, posix.Position(entry));
    EXPECT_TRUE(posix.Seek(entry, 1, FileOrigin(0))) << "other origins count as the beginning";
    EXPECT_EQ(1u, posix.Position(entry));
    EXPECT_FALSE(posix.Seek(entry, -1, kFileOriginBegin));
    EXPECT_TRUE(posix.Close(entry));
    EXPECT_TRUE(posix.Close(entry)) << "closing a closed entry is harmless";

    // Without an open file the content operations refuse.
    EXPECT_FALSE(posix.Read(entry, 1, buffer, read));
    EXPECT_FALSE(posix.Seek(entry, 0, kFileOriginBegin));
    // Position has no failure result: without an open file it answers 0, the same as at the start
    // of a file.
    EXPECT_EQ(0u, posix.Position(entry));
}

// A read at a position leaves the file just after what it read, however the read is
// done: whatever works at the current position next continues there.
TEST_F(LocalFileSystemTest, APositionedReadLeavesTheFileAfterWhatItRead)
{
    // Steps of small scripts that are replayed after one common positioned read. kPosition does
    // nothing itself, because Position() is checked after every script anyway.
    enum Step { kReadAt7, kReadTwo, kPosition, kSeekBackOne, kSeekToOne, kSeekBeforeStart, kWriteX, kReopen };
    // Every script starts at 5, just after "234" was read from offset 2. Seeking back one goes to
    // 4, so the next two bytes are "45" and the end is 6. Writing "X" replaces the byte at 5 and
    // moves to 6, so "67" follows and the end is 8.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        const char* read;    // what the last kReadTwo read
        int64_t position;    // Position() at the end
        const char* file;    // the file at the end
    } cases[] = {
        {"read on", {kReadTwo}, "56", 7, "0123456789"},
        {"position", {kPosition}, "", 5, "0123456789"},
        {"seek from the current position", {kSeekBackOne, kReadTwo}, "45", 6, "0123456789"},
        {"seek from the beginning", {kSeekToOne, kReadTwo}, "12", 3, "0123456789"},
        {"a refused seek keeps the place", {kSeekBeforeStart, kReadTwo}, "56", 7, "0123456789"},
        {"write on", {kWriteX, kReadTwo}, "67", 8, "01234X6789"},
        {"a second positioned read", {kReadAt7, kReadTwo}, "89", 10, "0123456789"},
        // The next open may get the same descriptor number: it starts at the beginning.
        {"reopen", {kReopen, kReadTwo}, "01", 2, "0123456789"},
    };
    for (const auto& c : cases)
    {
        std::string path = scratch / "digits";
        WriteRawFile(path, "0123456789");
        FileEntryData entry;
        entry.BindToHandler(path.c_str(), &posix);
        ASSERT_TRUE(posix.Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone)) << c.name;
        char buffer[8] = {};
        uint64_t done = 0;
        // Reads 3 bytes at offset 2 and must leave the file at 5. Failures here stop the test,
        // since all the expected values count from that place.
        ASSERT_TRUE(posix.Read(entry, 2, 3, buffer, done)) << c.name;
        ASSERT_EQ(3u, done);
        // Stays empty when a script has no kReadTwo, which matches the empty text in the
        // "position" row.
        std::string lastRead;
        for (Step step : c.steps)
        {
            switch (step)
            {
                // One byte at 7 leaves the file at 8, so the kReadTwo after it gives "89" and ends
                // at 10.
                case kReadAt7: EXPECT_TRUE(posix.Read(entry, 7, 1, buffer, done)) << c.name; break;
                case kReadTwo:
                    EXPECT_TRUE(posix.Read(entry, 2, buffer, done)) << c.name;
                    lastRead.assign(buffer, size_t(done));
                    break;
                case kPosition: break;
                case kSeekBackOne: EXPECT_TRUE(posix.Seek(entry, -1, kFileOriginCurrent)) << c.name; break;
                case kSeekToOne: EXPECT_TRUE(posix.Seek(entry, 1, kFileOriginBegin)) << c.name; break;
                case kSeekBeforeStart: EXPECT_FALSE(posix.Seek(entry, -1, kFileOriginBegin)) << c.name; break;
                case kWriteX: EXPECT_TRUE(posix.Write(entry, 1, "X", done)) << c.name; break;
                // Opens again on an entry that has not been closed. The place kept from the
                // earlier positioned read must not carry over, so the next read gives "01" and not
                // "56".
                case kReopen: ASSERT_TRUE(posix.Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone)) << c.name; break;
            }
        }
        EXPECT_EQ(std::string(c.read), lastRead) << c.name;
        EXPECT_EQ(uint64_t(c.position), posix.Position(entry)) << c.name;
        EXPECT_TRUE(posix.Close(entry)) << c.name;
        EXPECT_EQ(std::string(c.file), ReadRawFile(path)) << c.name;
    }
}

// POSIX lets a folder be opened for reading, so the failure shows up only at the read, as EISDIR.
// Read returns false here as it does at the end of a file, and m_Error makes the difference.
TEST_F(LocalFileSystemTest, ReadFailureOnAFolderReportsTheSystemError)
{
    FileEntryData entry;
    entry.BindToHandler(scratch.Path().c_str(), &posix);
    ASSERT_TRUE(posix.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char buffer[4];
    uint64_t read = 0;
    EXPECT_FALSE(posix.Read(entry, 4, buffer, read));
    EXPECT_EQ(kFileSystemErrorOther, entry.m_Error);
    posix.Close(entry);
}

TEST_F(LocalFileSystemTest, PositionedWriteAndLengthByPath)
{
    std::string path = scratch / "file";
    WriteRawFile(path, "abcdef");
    FileEntryData entry;
    entry.BindToHandler(path.c_str(), &posix);
    ASSERT_TRUE(posix.Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone));
    uint64_t written = 0;
    EXPECT_TRUE(posix.Write(entry, 2, 2, "XY", written));
    // Two bytes written at offset 2 leave the file at 4, the same rule as for positioned reads.
    EXPECT_EQ(4u, posix.Position(entry));
    // Growing the file from 6 to 10 bytes fills the new part with zero bytes.
    EXPECT_TRUE(posix.SetLength(entry, 10));
    EXPECT_EQ(10u, posix.Size(entry));
    posix.Close(entry);
    // The length is given explicitly because the text contains zero bytes; without it the string
    // would end after "abXYef".
    EXPECT_EQ(std::string("abXYef\0\0\0\0", 10), ReadRawFile(path));

    EXPECT_TRUE(posix.SetLength(entry, 3)) << "by path, without an open file";
    EXPECT_EQ("abX", ReadRawFile(path));
    FileEntryData missing;
    missing.BindToHandler((scratch / "missing").c_str(), &posix);
    // A missing file reports size 0, just like an empty one. SetLength does not create the file
    // and reports that it was not found.
    EXPECT_EQ(0u, posix.Size(missing));
    EXPECT_FALSE(posix.SetLength(missing, 1));
    EXPECT_EQ(kFileSystemErrorNotFound, missing.m_Error);
}

// ---------------------------------------------------------------------------------
// Path operations

TEST_F(LocalFileSystemTest, ToAbsoluteExpandsHomeAndTheCurrentDirectory)
{
    // HOME is replaced before the handler is built, so nothing the handler reads while being built
    // can come from the real home folder.
    ScopedEnvironmentVariable home("HOME", "/Users/a");
    LocalFileSystemPosix fresh;
    // SetCurrentDirectory returns the directory it replaces. The last check uses that both to put
    // the old one back and to confirm that "/d" was in force.
    std::string previous = fresh.SetCurrentDirectory("/d");
    EXPECT_EQ("/Users/a/x", fresh.ToAbsolute("~/x"));
    EXPECT_EQ("/d/x", fresh.ToAbsolute("x"));
    EXPECT_EQ("/x", fresh.ToAbsolute("/x"));
    EXPECT_EQ("/d", fresh.SetCurrentDirectory(previous.c_str()));
}

TEST_F(LocalFileSystemTest, ParentStripsTrailingSeparators)
{
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    };
    // Trailing separators go first, so "/a/b/" is treated as "/a/b" and gives "/a". "/a" does have
    // a parent, whose text is empty, so callers must go by the return value and not by an empty
    // string. A backslash separates too.
    const Case cases[] = {{"/a", true, ""}, {"/", false, ""}, {"/a/b/", true, "/a"}, {"a\\b", true, "a"}, {"bare", false, ""}};
    for (const Case& c : cases)
    {
        FileEntryData entry;
        strcpy(entry.m_Path, c.path);  // unconverted, as a handler may be given it
        std::string parent;
        EXPECT_EQ(c.found, posix.Parent(entry, parent)) << c.path;
        // When no parent is found, the test fixes nothing about the contents of the output string.
        if (c.found)
        {
            EXPECT_EQ(c.parent, parent) << c.path;
        }
    }
}

TEST_F(LocalFileSystemTest, StatusQueriesFollowOrKeepLinks)
{
    WriteRawFile(scratch / "file", "x");
    RawMakeFolder(scratch / "dir");
    ASSERT_EQ(0, symlink((scratch / "dir").c_str(), (scratch / "link").c_str()));
    struct Case
    {
        const char* name;
        bool exists, isDir, isLink;
    };
    // Exists and IsDir follow a link while IsSymLink looks at the link itself, so a link to a
    // folder answers true to all three.
    const Case cases[] = {{"file", true, false, false}, {"dir", true, true, false}, {"link", true, true, true}, {"none", false, false, false}};
    for (const Case& c : cases)
    {
        FileEntryData entry;
        entry.BindToHandler((scratch / c.name).c_str(), &posix);
        EXPECT_EQ(c.exists, posix.Exists(entry)) << c.name;
        EXPECT_EQ(c.isDir, posix.IsDir(entry)) << c.name;
        EXPECT_EQ(c.isLink, posix.IsSymLink(entry)) << c.name;
        EXPECT_FALSE(posix.IsHidden(entry));
        // A missing item gives a default DateTime, so the time doubles as a check of existence.
        EXPECT_EQ(c.exists, posix.LastModified(entry) != DateTime()) << c.name;
    }
}

TEST_F(LocalFileSystemTest, DeleteRemovesALinkNotWhatItPointsTo)
{
    RawMakeFolder(scratch / "dir");
    WriteRawFile(scratch / "dir/keep", "x");
    ASSERT_EQ(0, symlink((scratch / "dir").c_str(), (scratch / "link").c_str()));
    FileSystemEntry link((scratch / "link").c_str());
    // Even a recursive delete must unlink the link itself. Walking through it would remove
    // dir/keep.
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(RawExists(scratch / "link"));
    EXPECT_EQ("x", ReadRawFile(scratch / "dir/keep"));
}

TEST_F(LocalFileSystemTest, DeleteOutcomesAndErrors)
{
    RawMakeFolder(scratch / "full");
    RawMakeFolder(scratch / "full/sub");
    WriteRawFile(scratch / "full/sub/f", "x");
    struct Case
    {
        std::string path;
        bool recursive;
        bool deleted;
        FileSystemError error;
    };
    // The order matters: the first row is refused because the folder is not empty, and must leave
    // the tree whole for the recursive row after it.
    const Case cases[] = {
        {scratch / "full", false, false, kFileSystemErrorOther},
        {scratch / "full", true, true, kFileSystemErrorNone},
        {scratch / "missing", false, false, kFileSystemErrorNotFound},
        // Root may delete almost anything; the kernel still refuses this one.
        {"/proc/self/status", false, false, kFileSystemErrorAccessDenied},
    };
    for (const Case& c : cases)
    {
        FileSystemEntry entry(c.path.c_str());
        EXPECT_EQ(c.deleted, entry.Delete(c.recursive)) << c.path;
        EXPECT_EQ(c.error, entry.GetError()) << c.path;
    }
    EXPECT_FALSE(RawExists(scratch / "full"));
}

TEST_F(LocalFileSystemTest, TargetOfALinkIsItsStoredText)
{
    ASSERT_EQ(0, symlink("relative/target", (scratch / "link").c_str()));
    WriteRawFile(scratch / "plain", "");
    FileEntryData link;
    link.BindToHandler((scratch / "link").c_str(), &posix);
    FileSystemEntry target;
    // The stored text comes back unresolved: it stays relative, and nothing needs to exist at that
    // place.
    EXPECT_TRUE(posix.Target(link, target));
    EXPECT_STREQ("relative/target", target.Path());
    FileEntryData plain;
    plain.BindToHandler((scratch / "plain").c_str(), &posix);
    // An item that is not a link counts as its own target, and the call still succeeds.
    EXPECT_TRUE(posix.Target(plain, target));
    EXPECT_EQ(scratch / "plain", target.Path());

    std::string longText(1100, 'x');
    ASSERT_EQ(0, symlink(longText.c_str(), (scratch / "longlink").c_str()));
    FileEntryData longLink;
    longLink.BindToHandler((scratch / "longlink").c_str(), &posix);
    // A target text of 1,100 characters makes the call fail instead of giving back a shortened
    // path.
    EXPECT_FALSE(posix.Target(longLink, target));
}

TEST_F(LocalFileSystemTest, EnumerateListsEachFoldersItemsRightAfterIt)
{
    RawMakeFolder(scratch / "a");
    WriteRawFile(scratch / "a/inner", "");
    WriteRawFile(scratch / "b", "");
    ASSERT_EQ(0, symlink((scratch / "missing").c_str(), (scratch / "dangling").c_str()));
    FileEntryList list(kMemDynamicArray);
    // Handed to Enumerate by reference and null at the start of a new enumeration.
    void* state = nullptr;
    ASSERT_TRUE(posix.Enumerate(scratch.Path().c_str(), list, true, state, kFileEnumerateAll));
    ASSERT_EQ(4u, list.size());
    // The order in which a folder yields its names is not fixed, so items are found by name. Only
    // the place of a/inner, right after "a", is required.
    for (size_t i = 0; i < list.size(); ++i)
    {
        std::string name = GetLastPathNameComponent(list[i].path);
        if (name == "a")
        {
            // Stops the test before the next line could index past the end of the list.
            ASSERT_LT(i + 1, list.size());
            EXPECT_EQ(scratch / "a/inner", list[i + 1].path);
            EXPECT_TRUE(list[i].isDirectory);
        }
        if (name == "dangling")
        {
            EXPECT_FALSE(list[i].isDirectory);
            EXPECT_TRUE(list[i].isSymLink);
        }
        // The dangling link needs a time as well, which can only come from the link itself.
        EXPECT_NE(DateTime(), list[i].modified) << name;
    }
}

// A name whose full path does not fit the entry buffer is left out (never cut to
// another item's name), and a recursive delete therefore refuses to finish.
TEST_F(LocalFileSystemTest, ItemsWhosePathsDoNotFitAreSkippedAndNeverDeletedByAnotherName)
{
    // A folder path of 1,000 bytes: "short" fits below it, a 200-byte name does not.
    std::string deep = scratch.Path();
    // Every turn adds a slash and up to 200 bytes, which keeps each name within the Linux limit of
    // 255. The last name is trimmed to land exactly on 1,000: from 824 it takes min(200, 1000 -
    // 824 - 1) = 175 bytes plus the slash.
    while (deep.size() < 1000)
    {
        deep += "/" + std::string(std::min<size_t>(200, 1000 - deep.size() - 1), 'd');
        ASSERT_TRUE(RawMakeFolder(deep));
    }
    ASSERT_EQ(1000u, deep.size());
    // The full path comes to 1,000 + 1 + 200 = 1,201 bytes, against 1,006 for "short".
    std::string longName(200, 'n');
    ASSERT_TRUE(WriteRawFile(deep + "/" + longName, "keep"));
    ASSERT_TRUE(WriteRawFile(deep + "/short", "x"));

    LogCapture log;
    FileEntryList list(kMemDynamicArray);
    void* state = nullptr;
    // Leaving an item out does not make the enumeration fail; the log message is the sign that the
    // list is incomplete.
    ASSERT_TRUE(posix.Enumerate(deep.c_str(), list, false, state, kFileEnumerateAll));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(deep + "/short", list[0].path);
    EXPECT_TRUE(log.Contains("longer than"));

    FileSystemEntry folder(deep.c_str());
    EXPECT_FALSE(folder.Delete(true));
    // The long-named file must survive with its contents, which is also why its folder cannot be
    // removed.
    EXPECT_EQ("keep", ReadRawFile(deep + "/" + longName));
}

// ---------------------------------------------------------------------------------
// Locks

class LocalFileLockTest : public LocalFileSystemTest
{
protected:
    // GoogleTest calls only the most derived SetUp, so the base version must be called by hand to
    // start the file system. The two records name the same file but are opened separately, which
    // lets them compete for its lock.
    void SetUp() override
    {
        LocalFileSystemTest::SetUp();
        path = scratch / "lock";
        WriteRawFile(path, "");
        first.BindToHandler(path.c_str(), &handler);
        second.BindToHandler(path.c_str(), &handler);
    }
    // Lets go of whatever a test still holds, including when a failed assertion ended it early.
    void TearDown() override
    {
        handler.Close(first);
        handler.Close(second);
    }

    // Must stay declared before the two records. Members are destroyed in reverse order, so the
    // records, which are bound to this handler, go first.
    LocalFileSystemLinux handler;
    std::string path;
    FileEntryData first;
    FileEntryData second;
};

TEST_F(LocalFileLockTest, TwoOpensInOneProcessConflict)
{
    struct Case
    {
        FileLockMode held;
        FileLockMode asked;
        bool granted;
    };
    // Only two shared locks can be held together; any pair with an exclusive lock in it conflicts.
    const Case cases[] = {
        {kFileLockExclusive, kFileLockExclusive, false},
        {kFileLockExclusive, kFileLockShared, false},
        {kFileLockShared, kFileLockExclusive, false},
        {kFileLockShared, kFileLockShared, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(handler.Lock(first, c.held));
        EXPECT_EQ(c.granted, handler.Lock(second, c.asked)) << c.held << " " << c.asked;
        // Lock opens the file itself, so a refusal has to close it again; a negative descriptor
        // means that no file is open.
        EXPECT_EQ(c.granted, LocalFileSystemPosix::GetDescriptor(second) >= 0) << "a refused lock leaves no open file";
        if (c.granted)
        {
            // Both holders must let go before another row runs, or a leftover lock would decide
            // its result.
            EXPECT_TRUE(handler.Lock(second, kFileLockRelease));
        }
        EXPECT_TRUE(handler.Lock(first, kFileLockRelease));
        // Releasing closes the file as well, so the record has no descriptor left.
        EXPECT_EQ(-1, LocalFileSystemPosix::GetDescriptor(first));
    }
    EXPECT_FALSE(handler.Lock(first, kFileLockRelease)) << "nothing to release";
    EXPECT_FALSE(handler.Lock(first, FileLockMode(4)));
}

// Record locks would be dropped here: closing any descriptor of the file releases them.
TEST_F(LocalFileLockTest, ClosingAnotherOpenOfTheFileKeepsTheLock)
{
    // The exclusive lock is held while an unrelated reader opens and closes the same file in the
    // inner scope. The second record must still find it locked afterwards.
    ASSERT_TRUE(handler.Lock(first, kFileLockExclusive));
    {
        FileAccessor reader;
        ASSERT_TRUE(reader.Open(path.c_str(), kFilePermissionRead, kFileAutoBehaviorNone));
        EXPECT_TRUE(reader.Close());
    }
    EXPECT_FALSE(handler.Lock(second, kFileLockExclusive));
    EXPECT_TRUE(handler.IsLocked(second));
    handler.Lock(first, kFileLockRelease);
    // Also shows that asking with IsLocked leaves no lock behind.
    EXPECT_FALSE(handler.IsLocked(second));
}

TEST_F(LocalFileLockTest, LockCreatesAMissingFileAndAFolderIsInUseWhenAnItemIs)
{
    std::string folder = scratch / "entry";
    RawMakeFolder(folder);
    RawMakeFolder(folder + "/nested");
    FileEntryData lockFile;
    lockFile.BindToHandler((folder + "/nested/__lock").c_str(), &handler);
    ASSERT_TRUE(handler.Lock(lockFile, kFileLockExclusive));
    EXPECT_TRUE(RawExists(folder + "/nested/__lock"));

    FileSystemEntry entryFolder(folder.c_str());
    // The locked file lies two levels down, so the folder's answer has to come from walking its
    // subfolders.
    EXPECT_TRUE(entryFolder.IsLocked());
    handler.Lock(lockFile, kFileLockRelease);
    EXPECT_FALSE(entryFolder.IsLocked());

    // A link back up the tree is not walked.
    ASSERT_EQ(0, symlink(folder.c_str(), (folder + "/nested/loop").c_str()));
    // Following "loop" would lead from nested back to the top folder and round again through
    // nested/loop.
    EXPECT_FALSE(entryFolder.IsLocked());
}

// A record that still holds a lock releases it when the record goes.
TEST_F(LocalFileLockTest, DestroyingTheRecordReleasesItsLock)
{
    {
        FileEntryData holder;
        holder.BindToHandler(path.c_str(), &handler);
        ASSERT_TRUE(handler.Lock(holder, kFileLockExclusive));
        // Shows that the lock was really held, so the later false comes from the record's
        // destruction and not from a lock that was never taken.
        EXPECT_TRUE(handler.IsLocked(second));
    }
    EXPECT_FALSE(handler.IsLocked(second));
}

// ---------------------------------------------------------------------------------
// Folders and limits

TEST_F(LocalFileSystemTest, UserConfigFolderIsMadePrivateOnce)
{
    {
        ScopedEnvironmentVariable home("HOME", "");
        // With an empty HOME the result is empty too, rather than a path built on nothing.
        EXPECT_EQ("", posix.GetUserConfigFolder());
    }
    // The guard above has left its scope by now, so the two replacements of HOME do not overlap.
    ScopedEnvironmentVariable home("HOME", scratch.Path().c_str());
    RawMakeFolder(scratch / ".config");
    LogCapture log;
    EXPECT_EQ(scratch / ".config/vezod3d", posix.GetUserConfigFolder());
    EXPECT_NE(std::string::npos, log.Console().find("Creating user config folder: " + (scratch / ".config/vezod3d")));
    struct stat status;
    ASSERT_EQ(0, stat((scratch / ".config/vezod3d").c_str(), &status));
    // The mask drops the file type bits from st_mode; what remains must give access to the owner
    // alone.
    EXPECT_EQ(0700u, status.st_mode & 0777);
    // Without clearing, the message of the first call would still be found below. The second call
    // must return the same path without creating the folder again.
    log.Clear();
    EXPECT_EQ(scratch / ".config/vezod3d", posix.GetUserConfigFolder());
    EXPECT_EQ(std::string::npos, log.Console().find("Creating"));
    // Asking for the cache folder creates it as well, as the next check confirms.
    EXPECT_EQ(scratch / ".config/vezod3d/Caches", posix.GetUserAppCacheFolder());
    EXPECT_TRUE(RawIsDirectory(scratch / ".config/vezod3d/Caches"));
}

TEST_F(LocalFileSystemTest, PosixApplicationFoldersHangOffTheApplicationPath)
{
    std::string previous = posix.GetApplicationPath();
    // The parent of the application path is the application folder, and Data lies beside Game.app
    // rather than inside it.
    ASSERT_TRUE(posix.SetApplicationPath("/games/Game.app"));
    EXPECT_EQ("/games", posix.GetApplicationFolder());
    EXPECT_EQ("/games/Data", posix.GetApplicationContentsPath());
    EXPECT_EQ("/games/Data/Managed", posix.GetApplicationManagedPath());
    LogCapture log;
    // A path of 1,040 characters is refused as a whole, and the earlier path stays in force.
    EXPECT_FALSE(posix.SetApplicationPath(std::string(1040, 'x').c_str()));
    EXPECT_EQ("/games/Game.app", posix.GetApplicationPath());
    posix.SetApplicationPath(previous.c_str());
}

// Each case runs in a child process: hard limits cannot be raised again once lowered.
TEST(SetupFileLimits, RaisesOnlyTheSoftLimitAndNeverLowersTheHardOne)
{
    struct Case
    {
        rlim_t soft, hard, expectedSoft;
    };
    // The soft limit rises to 10240 where the hard limit allows it. A hard limit of 1000 caps it
    // there, and a soft limit of 15000 is already higher and stays.
    const Case cases[] = {{256, 20000, 10240}, {256, 1000, 1000}, {15000, 20000, 15000}};
    for (const Case& c : cases)
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit so that it neither runs the parent's exit handlers nor
        // flushes output buffers copied by fork. Code 2 means the starting limits could not be
        // set, 1 that the result was wrong.
        if (child == 0)
        {
            struct rlimit limits = {c.soft, c.hard};
            if (setrlimit(RLIMIT_NOFILE, &limits) != 0)
                _exit(2);
            SetupFileLimits();
            getrlimit(RLIMIT_NOFILE, &limits);
            _exit(limits.rlim_cur == c.expectedSoft && limits.rlim_max == c.hard ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal fails
        // here first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << c.soft << "/" << c.hard;
    }
}

// Tests run as root, who passes every permission check: the checks run in a child
// process that gave up root (or as the unprivileged user it already is).
TEST_F(LocalFileSystemTest, PermissionDeniedIsReportedAsAccessDenied)
{
    std::string secret = scratch / "secret";
    WriteRawFile(secret, "x");
    // Only the owner may read the file, so once root has created it, user 65534 cannot open it.
    chmod(secret.c_str(), 0600);
    std::string closed = scratch / "closed";
    RawMakeFolder(closed);
    // Without a write bit nothing can be created inside, though the folder can still be entered.
    chmod(closed.c_str(), 0555);
    // Lets other users pass through the scratch folder. Otherwise the child would already be
    // refused on the way, and the modes set above would not be what is tested.
    chmod(scratch.Path().c_str(), 0755);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Sets the real, effective and saved user together, so the child cannot become root again.
        // The parent keeps its own user.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
            _exit(3);
        LocalFileSystemPosix handler;
        FileEntryData file;
        file.BindToHandler(secret.c_str(), &handler);
        // The exit codes name the failed part: 1 for opening the secret file, 2 for creating the
        // folder, 3 for giving up root. A refusal with a different error counts as a failure too.
        if (handler.Open(file, kFilePermissionRead, kFileAutoBehaviorNone) || file.m_Error != kFileSystemErrorAccessDenied)
            _exit(1);
        FileEntryData folder;
        folder.BindToHandler((closed + "/new").c_str(), &handler);
        if (handler.CreateAsDir(folder) || folder.m_Error != kFileSystemErrorAccessDenied)
            _exit(2);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
}
