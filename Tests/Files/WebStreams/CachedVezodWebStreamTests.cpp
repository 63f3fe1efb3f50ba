/*
 * Checks the lock file of CachedVezodWebStream against real processes, since a lock has to be
 * visible outside the one that took it. One test holds the lock here and lets flock try for it;
 * the other lets a child hold it and checks that the folder counts as in use. A pipe and a marker
 * file keep parent and child in step.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/WebStreams/CachedVezodWebStream.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"

namespace
{
// flock(1) asked not to wait: 0 when it got the lock.
int TryLockFromAnotherProcess(const std::string& path)
{
    int status = system(("flock -n -x '" + path + "' true").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}

TEST(CachedVezodWebStream, LockIsSeenByOtherProcessesAndRemovedAfter)
{
    StartFileSystemForTests();
    ScratchFolder folder;
    std::string lock = folder / "__lock";
    {
        CachedVezodWebStream record(Hash128(), {"CAB-1"}, folder.Path());
        EXPECT_TRUE(record.IsLocked());
        EXPECT_TRUE(RawExists(lock));
        EXPECT_NE(0, TryLockFromAnotherProcess(lock));
        EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Path()));
    }
    // The record's destructor has run by now, which drops the lock and deletes the file.
    EXPECT_FALSE(RawExists(lock));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path()));
}

TEST(CachedVezodWebStream, FolderLockedByAnotherProcessCountsAsInUse)
{
    StartFileSystemForTests();
    ScratchFolder folder;
    std::string lock = folder / "__lock";
    std::string ready = folder / "ready";
    ASSERT_TRUE(WriteRawFile(lock, ""));
    // The holder signals through a file once it has the lock, then waits for its stdin
    // to close (bounded by timeout in case this test dies first).
    int toChild[2];
    ASSERT_EQ(0, pipe(toChild));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(toChild[0], 0);
        // Without this the child would hold the pipe's write end itself, and cat would never see
        // the end of its input.
        close(toChild[1]);
        execlp("timeout", "timeout", "20", "flock", "-x", lock.c_str(), "sh", "-c", ("touch '" + ready + "'; cat >/dev/null").c_str(),
               (char*)nullptr);
        _exit(127);
    }
    close(toChild[0]);
    for (int i = 0; i < 2000 && !RawExists(ready); ++i)
        Thread::Sleep(0.005);
    ASSERT_TRUE(RawExists(ready));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Path()));
    {
        CachedVezodWebStream record(Hash128(), {}, folder.Path());
        EXPECT_FALSE(record.IsLocked());
    }
    // Closing the last write end ends cat, and with it the lock's holder; waitpid then makes sure
    // the lock is gone before the check.
    close(toChild[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path()));
}
