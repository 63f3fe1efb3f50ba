/*
 * Runs the Linux handler for local files against a real file system. Each test gets its own
 * scratch folder and binds entries straight to a handler object; the raw helpers prepare and
 * inspect the files, so the handler is not its own witness. A table covers the handler interface,
 * and the tests after it go into names, links, copies, moves within and between devices, trash,
 * and the application and user folders. State that reaches beyond the folder is put back: the
 * switch for copying moves in TearDown, environment variables by scoped objects, the application
 * path by hand.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class LocalFileSystemLinuxTest : public ::testing::Test
{
protected:
    void SetUp() override { StartFileSystemForTests(); }
    // The switch is static and outlives the test. Without this reset a test that forces copying
    // moves would change the moves of later tests, also when it stopped early at a failed ASSERT.
    void TearDown() override { LocalFileSystemLinux::SetForceCopyingMoveForTests(false); }

    // The entry is bound to the fixture's handler, so it may be used only within the test that
    // made it.
    FileEntryData Bind(const std::string& path)
    {
        FileEntryData entry;
        entry.BindToHandler(path.c_str(), &handler);
        return entry;
    }

    LocalFileSystemLinux handler;
    // gtest builds a new fixture object for each test, so each one starts with an empty folder.
    ScratchFolder scratch;
};

// One line per operation of the handler interface, on a small fixture: a file with
// five bytes, a folder, and a path that does not exist.
TEST_F(LocalFileSystemLinuxTest, EveryHandlerOperationOnLocalFiles)
{
    WriteRawFile(scratch / "file.txt", "hello");
    RawMakeFolder(scratch / "dir");
    const std::string file = scratch / "file.txt";
    const std::string dir = scratch / "dir";
    const std::string none = scratch / "none";

    // A std::function and not a plain function pointer, because the rows capture the handler and
    // the paths.
    typedef std::function<bool(FileEntryData&)> Operation;
    struct Case
    {
        const char* operation;
        std::string path;
        Operation run;
        bool answer;
    };
    LocalFileSystemLinux& h = handler;
    // The rows share one set of files and run in order, so each must leave the files as it found
    // them. SetLength sets the length the file already has, the creating and copying rows aim at
    // items that exist, and the rows for Delete, trash and move start from a missing path. "Read"
    // asks for 8 bytes and expects 5, since reaching the end is a success.
    const Case cases[] = {
        {"Open read", file, [&](FileEntryData& e) { bool ok = h.Open(e, kFilePermissionRead, kFileAutoBehaviorNone); h.Close(e); return ok; }, true},
        {"Open read of a missing file", none, [&](FileEntryData& e) { return h.Open(e, kFilePermissionRead, kFileAutoBehaviorNone); }, false},
        {"Read", file, [&](FileEntryData& e) { char b[8]; uint64_t n = 0; h.Open(e, kFilePermissionRead, kFileAutoBehaviorNone); bool ok = h.Read(e, 8, b, n); h.Close(e); return ok && n == 5; }, true},
        {"Size", file, [&](FileEntryData& e) { return h.Size(e) == 5; }, true},
        {"SetLength", file, [&](FileEntryData& e) { return h.SetLength(e, 5); }, true},
        {"CanHandle", none, [&](FileEntryData& e) { return h.CanHandle(e.m_Path) && h.CanHandle("mem:/x"); }, true},
        {"IsAbsoluteFilePath", file, [&](FileEntryData& e) { return h.IsAbsoluteFilePath(e.m_Path) && !h.IsAbsoluteFilePath("rel") && !h.IsAbsoluteFilePath(nullptr); }, true},
        {"ToAbsolute", file, [&](FileEntryData& e) { return h.ToAbsolute(e.m_Path) == e.m_Path; }, true},
        {"Name", file, [&](FileEntryData&) { return std::string(h.Name()) == "Local"; }, true},
        {"Parent", file, [&](FileEntryData& e) { std::string p; return h.Parent(e, p) && p == scratch.Path(); }, true},
        {"Filename", file, [&](FileEntryData& e) { return std::string(h.Filename(e)) == "file.txt"; }, true},
        {"IsDir", dir, [&](FileEntryData& e) { return h.IsDir(e); }, true},
        {"IsHidden", file, [&](FileEntryData& e) { return h.IsHidden(e); }, false},
        {"IsSymLink", file, [&](FileEntryData& e) { return h.IsSymLink(e); }, false},
        {"LastModified", file, [&](FileEntryData& e) { return h.LastModified(e) != DateTime(); }, true},
        {"IsLocked", file, [&](FileEntryData& e) { return h.IsLocked(e); }, false},
        {"IsLocked of a missing file", none, [&](FileEntryData& e) { return h.IsLocked(e); }, false},
        {"HasFastHash", file, [&](FileEntryData& e) { Hash128 hash; return h.HasFastHash(e, hash); }, false},
        {"SetFlags", file, [&](FileEntryData& e) { return h.SetFlags(e, 11, 3); }, true},
        {"CreateAsFile on an existing file", file, [&](FileEntryData& e) { return h.CreateAsFile(e); }, false},
        {"CreateAsDir on an existing folder", dir, [&](FileEntryData& e) { return h.CreateAsDir(e); }, false},
        {"Delete of a missing file", none, [&](FileEntryData& e) { return h.Delete(e, false); }, false},
        {"MoveToTrash of a missing file", none, [&](FileEntryData& e) { return h.MoveToTrash(e); }, false},
        {"Target", file, [&](FileEntryData& e) { FileSystemEntry t; return h.Target(e, t); }, true},
        {"Lock and release", file, [&](FileEntryData& e) { return h.Lock(e, kFileLockShared) && h.Lock(e, kFileLockRelease); }, true},
        {"Copy onto an existing file", file, [&](FileEntryData& e) { FileEntryData to = Bind(dir); return h.Copy(e, to); }, false},
        {"AtomicMove of a missing file", none, [&](FileEntryData& e) { FileEntryData to = Bind(dir + "/x"); return h.AtomicMove(e, to); }, false},
        {"GetAssetGUID", file, [&](FileEntryData& e) { return h.GetAssetGUID(e) != VezodGUID(); }, false},
        {"MakeLocal", file, [&](FileEntryData& e) { return h.MakeLocal(e, false) && !h.MakeLocal(e, true); }, true},
        {"Enumerate", dir, [&](FileEntryData& e) { FileEntryList l(kMemDynamicArray); void* s = nullptr; return h.Enumerate(e.m_Path, l, true, s, kFileEnumerateAll) && l.empty(); }, true},
        {"Enumerate of a missing folder", none, [&](FileEntryData& e) { FileEntryList l(kMemDynamicArray); void* s = nullptr; return h.Enumerate(e.m_Path, l, false, s, kFileEnumerateAll); }, false},
        {"Touch", file, [&](FileEntryData& e) { return h.Touch(e); }, true},
        {"Exists", file, [&](FileEntryData& e) { return h.Exists(e); }, true},
        {"Exists of a missing file", none, [&](FileEntryData& e) { return h.Exists(e); }, false},
    };
    for (const Case& c : cases)
    {
        // A new entry per row keeps an error or an open file of one row from reaching the next.
        FileEntryData entry = Bind(c.path);
        EXPECT_EQ(c.answer, c.run(entry)) << c.operation;
        // -1 means that the entry has no open descriptor. Rows that open the file close it
        // themselves; operations such as SetLength or Lock, called on an entry that was never
        // opened, must not leave one behind.
        EXPECT_EQ(-1, LocalFileSystemPosix::GetDescriptor(entry)) << c.operation << " left a file open";
    }
    EXPECT_EQ("hello", ReadRawFile(file)) << "nothing in the table changes the file";
}

TEST_F(LocalFileSystemLinuxTest, CreateAsFileMakesOnlyNewFilesInExistingFolders)
{
    struct Case
    {
        std::string path;
        bool created;
    };
    WriteRawFile(scratch / "existing", "keep");
    // A name may have up to 254 UTF-16 units. 254 letters pass, and so do 253 letters plus one
    // character of two UTF-8 bytes, which is 254 units in 255 bytes; the limit therefore counts
    // units and not bytes. The 255 letters tried further down are refused by the handler's own
    // check, as the logged text shows.
    const Case cases[] = {
        {scratch / "new", true},
        {scratch / "existing", false},
        {scratch / "missing/new", false},
        {scratch / std::string(254, 'n'), true},
        {scratch / (std::string(253, 'u') + "\xc3\xa9"), true},  // 254 UTF-16 units, 255 bytes
    };
    for (const Case& c : cases)
    {
        FileEntryData entry = Bind(c.path);
        EXPECT_EQ(c.created, handler.CreateAsFile(entry)) << c.path;
        // One expression covers both outcomes. A created file must exist and be empty; "existing"
        // is there but holds "keep", and "missing/new" is not there, so both give false.
        EXPECT_EQ(c.created, RawExists(c.path) && ReadRawFile(c.path).empty()) << c.path;
    }
    EXPECT_EQ("keep", ReadRawFile(scratch / "existing"));

    // Capturing starts after the table, so the message found below cannot come from one of its
    // rows.
    LogCapture log;
    FileEntryData tooLong = Bind(scratch / std::string(255, 'n'));
    EXPECT_FALSE(handler.CreateAsFile(tooLong));
    EXPECT_TRUE(log.Contains("str.length >= 255"));
}

TEST_F(LocalFileSystemLinuxTest, HiddenFlagIsReportedAsUnsupported)
{
    WriteRawFile(scratch / ".dotted", "");
    FileEntryData entry = Bind(scratch / ".dotted");
    // A leading dot is the usual Linux way to hide a file, but the handler does not report it as
    // the hidden flag.
    EXPECT_FALSE(handler.IsHidden(entry));
    // A request that names the hidden flag fails, with the flag or with 0 as the last argument, so
    // the caller learns that nothing was changed.
    EXPECT_FALSE(handler.SetFlags(entry, kFileFlagHidden, kFileFlagHidden));
    EXPECT_FALSE(handler.SetFlags(entry, kFileFlagHidden, 0));
    EXPECT_TRUE(handler.SetFlags(entry, 11, 3)) << "bits without a meaning change nothing";
    FileEntryData missing = Bind(scratch / "missing");
    EXPECT_FALSE(handler.SetFlags(missing, 10, 10));
}

TEST_F(LocalFileSystemLinuxTest, TouchSetsTheModificationTimeToNow)
{
    WriteRawFile(scratch / "old", "");
    // The first element is the access time, the second the modification time. Both go to 1000
    // seconds after the epoch, so far from now that a Touch without effect cannot pass.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (scratch / "old").c_str(), times, 0));
    FileEntryData entry = Bind(scratch / "old");
    ASSERT_EQ(1000, handler.LastModified(entry).GetSecondsSinceEpoch());
    EXPECT_TRUE(handler.Touch(entry));
    // A window of 60 seconds and not an exact match, because the clock runs on between the touch
    // and the check.
    EXPECT_GT(handler.LastModified(entry).GetSecondsSinceEpoch(), time(nullptr) - 60);
    FileEntryData missing = Bind(scratch / "missing");
    // Touch does not create a missing file; it fails and leaves the reason in the entry.
    EXPECT_FALSE(handler.Touch(missing));
    EXPECT_EQ(kFileSystemErrorNotFound, missing.m_Error);
}

TEST_F(LocalFileSystemLinuxTest, TargetResolvesEveryLinkOfThePath)
{
    RawMakeFolder(scratch / "real");
    WriteRawFile(scratch / "real/file", "");
    ASSERT_EQ(0, symlink((scratch / "real").c_str(), (scratch / "hop1").c_str()));
    // A relative link is resolved from the folder it lies in, so hop2 leads to hop1 and that one,
    // by its absolute path, to the real folder. Target has to follow both.
    ASSERT_EQ(0, symlink("hop1", (scratch / "hop2").c_str()));
    char resolvedScratch[PATH_MAX];
    // The scratch path may itself run through a link, for instance when TMPDIR does. Target
    // resolves those links too, so the expected paths are built on the resolved form.
    ASSERT_NE(nullptr, realpath(scratch.Path().c_str(), resolvedScratch));
    std::string real = std::string(resolvedScratch) + "/real";

    struct Case
    {
        std::string path;
        std::string target;
    };
    // In the second row the end of the path does not exist. The links before it are still
    // resolved, the missing rest is appended unchanged, and the call succeeds.
    const Case cases[] = {
        {scratch / "hop2/file", real + "/file"},
        {scratch / "hop2/not/there", real + "/not/there"},
        {scratch / "real", real},
    };
    for (const Case& c : cases)
    {
        FileEntryData entry = Bind(c.path);
        FileSystemEntry target;
        EXPECT_TRUE(handler.Target(entry, target));
        EXPECT_EQ(c.target, target.Path()) << c.path;
    }
}

TEST_F(LocalFileSystemLinuxTest, CopyResolvesTheSourceAndNeverReplaces)
{
    RawMakeFolder(scratch / "tree");
    WriteRawFile(scratch / "tree/a", "A");
    RawMakeFolder(scratch / "tree/sub");
    WriteRawFile(scratch / "tree/sub/b", "B");
    // These bits differ from the 0644 that new files commonly get, so finding them on the copy
    // shows that the mode was carried over.
    chmod((scratch / "tree/sub/b").c_str(), 0640);
    ASSERT_EQ(0, symlink("a", (scratch / "tree/alias").c_str()));
    ASSERT_EQ(0, symlink((scratch / "tree").c_str(), (scratch / "treelink").c_str()));

    FileEntryData from = Bind(scratch / "treelink");
    FileEntryData to = Bind(scratch / "copy");
    ASSERT_TRUE(handler.Copy(from, to));
    EXPECT_TRUE(RawIsDirectory(scratch / "copy")) << "the link was resolved";
    EXPECT_EQ("A", ReadRawFile(scratch / "copy/a"));
    EXPECT_EQ("B", ReadRawFile(scratch / "copy/sub/b"));
    struct stat status;
    ASSERT_EQ(0, stat((scratch / "copy/sub/b").c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 0777);
    char text[16] = {};
    // The link inside the tree was copied as a link: readlink returns the length of its text,
    // which is 1 for "a". Had it been followed, the copy would be a plain file and readlink would
    // return -1. Only the link given as the source itself is resolved.
    EXPECT_EQ(1, readlink((scratch / "copy/alias").c_str(), text, sizeof(text)));

    WriteRawFile(scratch / "file", "new");
    WriteRawFile(scratch / "taken", "old");
    FileEntryData file = Bind(scratch / "file");
    FileEntryData taken = Bind(scratch / "taken");
    EXPECT_FALSE(handler.Copy(file, taken));
    EXPECT_EQ("old", ReadRawFile(scratch / "taken"));
}

// ---------------------------------------------------------------------------------
// Atomic move

TEST_F(LocalFileSystemLinuxTest, AtomicMoveReplacesAndRefusesAMissingFolder)
{
    WriteRawFile(scratch / "src", "new");
    WriteRawFile(scratch / "dst", "old");
    FileEntryData source = Bind(scratch / "src");
    FileEntryData destination = Bind(scratch / "dst");
    EXPECT_TRUE(handler.AtomicMove(source, destination));
    EXPECT_EQ("new", ReadRawFile(scratch / "dst"));
    EXPECT_FALSE(RawExists(scratch / "src"));

    WriteRawFile(scratch / "stays", "x");
    FileEntryData stays = Bind(scratch / "stays");
    FileEntryData nowhere = Bind(scratch / "no/such/folder/file");
    // Missing folders of the destination are not created. The error is stored in the source entry,
    // although it is the destination's folder that is missing.
    EXPECT_FALSE(handler.AtomicMove(stays, nowhere));
    EXPECT_EQ(kFileSystemErrorNotFound, stays.m_Error);
    EXPECT_EQ("x", ReadRawFile(scratch / "stays"));
    FileEntryData missing = Bind(scratch / "missing");
    // A missing source must not cost the destination its content, which the next check confirms.
    EXPECT_FALSE(handler.AtomicMove(missing, destination));
    EXPECT_EQ("new", ReadRawFile(scratch / "dst"));
}

// The move between devices, first through the test hook (always available), then for
// real when /dev/shm is a different file system from the scratch folder.
TEST_F(LocalFileSystemLinuxTest, AtomicMoveAcrossDevicesCopiesAndReplacesInOneRename)
{
    struct stat scratchStatus, shmStatus;
    ASSERT_EQ(0, stat(scratch.Path().c_str(), &scratchStatus));
    // Two paths are on different file systems when their st_dev differs, and a plain rename cannot
    // cross that border. The conditions are ordered so that shmStatus is read only after its stat
    // call succeeded.
    bool otherDevice = stat("/dev/shm", &shmStatus) == 0 && S_ISDIR(shmStatus.st_mode) && shmStatus.st_dev != scratchStatus.st_dev &&
                       access("/dev/shm", W_OK) == 0;

    for (int pass = 0; pass < 2; ++pass)
    {
        // Pass 0 forces the copying path inside the scratch folder. Pass 1 leaves the switch off,
        // so that the two devices themselves make the copy necessary.
        bool forced = pass == 0;
        if (!forced && !otherDevice)
        {
            // Only the forced copy path could run on this machine.
            RecordProperty("second_file_system", "unavailable");
            break;
        }
        LocalFileSystemLinux::SetForceCopyingMoveForTests(forced);
        std::string sourceRoot = forced ? scratch.Path() : std::string("/dev/shm");
        // /dev/shm is shared by the whole machine, so the process id keeps test runs that overlap
        // apart.
        std::string folder = sourceRoot + "/vezod-move-" + std::to_string(getpid()) + "-" + std::to_string(pass);
        ASSERT_TRUE(RawMakeFolder(folder));
        WriteRawFile(folder + "/file", std::string(300000, 'm'));
        RawMakeFolder(folder + "/sub");
        WriteRawFile(folder + "/sub/inner", "inner");

        // The file move has an item to replace; the folder move further down goes to a free name.
        WriteRawFile(scratch / "replaced", "old");
        FileEntryData file = Bind(folder + "/file");
        FileEntryData replaced = Bind(scratch / "replaced");
        EXPECT_TRUE(handler.AtomicMove(file, replaced)) << pass;
        EXPECT_EQ(std::string(300000, 'm'), ReadRawFile(scratch / "replaced"));
        EXPECT_FALSE(RawExists(folder + "/file"));

        FileEntryData tree = Bind(folder + "/sub");
        FileEntryData movedTree = Bind(scratch / ("tree" + std::to_string(pass)));
        EXPECT_TRUE(handler.AtomicMove(tree, movedTree)) << pass;
        EXPECT_EQ("inner", ReadRawFile(scratch / ("tree" + std::to_string(pass)) + "/inner"));
        EXPECT_FALSE(RawExists(folder + "/sub"));

        // Nothing of the temporary copy is left beside the destination.
        FileEntryList list(kMemDynamicArray);
        void* state = nullptr;
        handler.Enumerate(scratch.Path().c_str(), list, false, state, kFileEnumerateAll);
        // In pass 0 the source folder lies in the scratch folder and is listed too. Its name
        // starts with "vezod-move-" without a dot, so the search for ".vezod-move-" does not hit
        // it.
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(std::string::npos, std::string(list[i].path).find(".vezod-move-")) << list[i].path;
        // In pass 1 this folder lies outside the scratch folder, whose cleanup would not reach it.
        RawRemoveTree(folder);
    }
}

TEST_F(LocalFileSystemLinuxTest, FailedCopyingMoveLeavesSourceAndDestination)
{
    // With the switch on, the handler takes the copying path, where a refusal at the end must
    // still leave both sides whole.
    LocalFileSystemLinux::SetForceCopyingMoveForTests(true);
    RawMakeFolder(scratch / "src");
    WriteRawFile(scratch / "src/a", "a");
    RawMakeFolder(scratch / "dst");
    WriteRawFile(scratch / "dst/kept", "k");
    FileEntryData source = Bind(scratch / "src");
    FileEntryData destination = Bind(scratch / "dst");
    // A folder cannot replace a folder that has items.
    EXPECT_FALSE(handler.AtomicMove(source, destination));
    EXPECT_EQ("a", ReadRawFile(scratch / "src/a"));
    EXPECT_EQ("k", ReadRawFile(scratch / "dst/kept"));
    // Checks that the items of the source were not merged into the destination before the refusal.
    EXPECT_FALSE(RawExists(scratch / "dst/a"));
}

// ---------------------------------------------------------------------------------
// Trash

TEST_F(LocalFileSystemLinuxTest, MoveToTrashUsesTheUsersTrashFolder)
{
    // The trash folder is found through this variable, so the items land in the scratch folder and
    // not in the trash of the user who runs the tests.
    ScopedEnvironmentVariable data("XDG_DATA_HOME", (scratch / "data").c_str());
    WriteRawFile(scratch / "doomed file", "1");
    FileEntryData first = Bind(scratch / "doomed file");
    ASSERT_TRUE(handler.MoveToTrash(first));
    EXPECT_FALSE(RawExists(scratch / "doomed file"));
    EXPECT_EQ("1", ReadRawFile(scratch / "data/Trash/files/doomed file"));
    std::string info = ReadRawFile(scratch / "data/Trash/info/doomed file.trashinfo");
    // A result of 0 means that the info text starts with these lines; the date after them varies
    // and is left out. The path in it is percent-encoded, while the trashed file keeps the space
    // in its name.
    EXPECT_EQ(0u, info.find("[Trash Info]\nPath=" + scratch.Path() + "/doomed%20file\nDeletionDate="));

    WriteRawFile(scratch / "doomed file", "2");
    FileEntryData second = Bind(scratch / "doomed file");
    ASSERT_TRUE(handler.MoveToTrash(second));
    // The first item holds the plain name, so the second gets ".2". The info file takes the same
    // suffix, which keeps the two belonging together.
    EXPECT_EQ("2", ReadRawFile(scratch / "data/Trash/files/doomed file.2"));
    EXPECT_TRUE(RawExists(scratch / "data/Trash/info/doomed file.2.trashinfo"));

    FileEntryData missing = Bind(scratch / "missing");
    EXPECT_FALSE(handler.MoveToTrash(missing));
    EXPECT_EQ(kFileSystemErrorNotFound, missing.m_Error);
    // The same refusal through the process-wide file system, which SetUp has started.
    EXPECT_FALSE(GetFileSystem().MoveToTrash((scratch / "missing").c_str()));
}

// ---------------------------------------------------------------------------------
// Folders

TEST_F(LocalFileSystemLinuxTest, ApplicationFoldersFollowTheBundleLayout)
{
    // Kept so that the last line of the test can put it back.
    std::string previous = handler.GetApplicationPath();
    ASSERT_TRUE(handler.SetApplicationPath("/games/Game.app"));
    // No step here creates this folder, so the answers are worked out from the text of the path
    // alone.
    EXPECT_EQ("/games/Game.app", handler.GetApplicationPath());
    EXPECT_EQ("/games", handler.GetApplicationFolder());
    EXPECT_EQ("/games/Game.app/Contents", handler.GetApplicationContentsPath());
    EXPECT_EQ("/games/Game.app/Contents/Frameworks/Managed", handler.GetApplicationManagedPath());

    // Without a set path the running executable's bundle answers.
    handler.SetApplicationPath("");
    char executable[PATH_MAX] = {};
    // readlink does not add a terminating zero. The zero-filled buffer and the size reduced by one
    // make sure there is one.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    EXPECT_EQ(DeleteLastPathNameComponent(executable), handler.GetApplicationPath());
    handler.SetApplicationPath(previous.c_str());
}

TEST_F(LocalFileSystemLinuxTest, UserFoldersComeFromTheXdgVariables)
{
    ScopedEnvironmentVariable home("HOME", (scratch / "home").c_str());
    {
        ScopedEnvironmentVariable data("XDG_DATA_HOME", "/xdg/data");
        ScopedEnvironmentVariable cache("XDG_CACHE_HOME", "/xdg/cache");
        // Built after the variables were set, so it cannot answer from values read earlier, as the
        // fixture's handler might.
        LocalFileSystemLinux fresh;
        EXPECT_EQ("/xdg/data/Vezod", fresh.GetUserAppDataFolder());
        EXPECT_EQ("/xdg/cache/com.vezod.player", fresh.GetUserAppCacheFolder());
    }
    // A relative value is treated like no value. Both folders then fall back to their places below
    // HOME, which points into the scratch folder: .local/share for data and .cache for the cache.
    ScopedEnvironmentVariable data("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnvironmentVariable cache("XDG_CACHE_HOME", nullptr);
    LocalFileSystemLinux fresh;
    EXPECT_EQ(scratch / "home/.local/share/Vezod", fresh.GetUserAppDataFolder());
    EXPECT_EQ(scratch / "home/.cache/com.vezod.player", fresh.GetUserAppCacheFolder());
}

TEST_F(LocalFileSystemLinuxTest, LastErrorMessageIsTheSystemText)
{
    // Set directly before the call, because another library call in between could change errno.
    // The expected text is the English one of the system.
    errno = ENOENT;
    EXPECT_EQ("No such file or directory", handler.LastErrorMessage());
}
}
