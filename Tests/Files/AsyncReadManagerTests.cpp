/*
 * Tests asynchronous file reads at two levels. The AsyncReadManagerTest cases queue commands to
 * the manager's read thread, wait for them and compare the buffers with bytes computed from file
 * number and offset. Where the timing matters, a memory handler mounted in the file system holds a
 * read open while more requests arrive. The OpenFileCacheTest cases call the cache of open files
 * without any manager and check which path sits in which slot. One test between them covers
 * requests made while no manager exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Files/RecordingMemoryHandler.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The byte expected at an offset, so a read can be checked without keeping the file. Since 31 *
// 256 is a multiple of 256, the first term repeats every 256 bytes; the shift adds 1 for each
// further 512, and the last term sets the files apart. Offset 80 of file 1 gives 2480 + 0 + 7 =
// 2487, which is 183 in the low byte.
char PatternByte(int file, uint64_t offset)
{
    return char((offset * 31 + (offset >> 9) + (uint64_t)file * 7) & 0xFF);
}

std::string Pattern(int file, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(file, i);
    return bytes;
}

// Gives each test a manager and read thread of its own. The scratch folder is a member, so it
// lives until after TearDown has stopped the manager.
class AsyncReadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        InitializeAsyncReadManager();
        ASSERT_NE(nullptr, GetAsyncReadManager());
    }
    // Also runs after CleanupServesQueuedRequests, which has cleaned up already, so a second
    // cleanup must do no harm.
    void TearDown() override { CleanupAsyncReadManager(); }

    std::string MakeFile(int index, size_t size)
    {
        std::string path = folder / ("file" + std::to_string(index) + ".bin");
        EXPECT_TRUE(WriteRawFile(path, Pattern(index, size)));
        return path;
    }

    // Queues one read and blocks until it is done. It sets all the request fields, so a command
    // can be used again for another file or range, provided it is not in progress. The buffer must
    // hold size bytes until the wait returns.
    static AsyncReadCommand::Status ReadNow(AsyncReadCommand& command, const std::string& path, void* buffer, uint32_t size, uint64_t offset)
    {
        command.fileName = path;
        command.buffer = buffer;
        command.size = size;
        command.offset = offset;
        command.requestKind = AsyncReadCommand::kRead;
        AsyncReadRequest(command);
        AsyncReadWaitDone(command);
        return command.GetStatus();
    }

    ScratchFolder folder;
};
}

TEST_F(AsyncReadManagerTest, WaitDoneReturnsAtOnceWhenNothingIsInProgress)
{
    AsyncReadCommand neverRequested;
    // Nobody will ever complete this command, so the wait has to return on its status alone or the
    // test hangs.
    AsyncReadWaitDone(neverRequested);
    EXPECT_EQ(AsyncReadCommand::kNotRequested, neverRequested.GetStatus());

    std::string path = MakeFile(0, 64);
    char bytes[16];
    AsyncReadCommand command;
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow(command, path, bytes, 16, 8));
    // A second wait on a finished command returns too and leaves the status as it was.
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kCompleted, command.GetStatus());
    EXPECT_EQ(Pattern(0, 64).substr(8, 16), std::string(bytes, 16));
}

TEST_F(AsyncReadManagerTest, ReadPastTheEndFailsAfterWritingWhatThereWas)
{
    std::string path = MakeFile(1, 100);
    std::string bytes(50, '#');
    AsyncReadCommand command;
    // Only 20 of the 50 bytes exist behind offset 80. The command fails as a whole, yet those 20
    // must be in the buffer, where the '#' filler would otherwise show.
    EXPECT_EQ(AsyncReadCommand::kFailed, ReadNow(command, path, &bytes[0], 50, 80));
    EXPECT_EQ(Pattern(1, 100).substr(80), bytes.substr(0, 20));
}

TEST_F(AsyncReadManagerTest, MissingFileIsReportedEveryTime)
{
    std::string path = folder / "missing.bin";
    char bytes[4];
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // A fresh capture for each attempt, so the second failure must log its own message and
        // cannot pass on the first one's.
        LogCapture log;
        AsyncReadCommand command;
        EXPECT_EQ(AsyncReadCommand::kFailed, ReadNow(command, path, bytes, 4, 0));
        EXPECT_TRUE(log.Contains("Could not open file " + path + " for read"));
    }
}

TEST_F(AsyncReadManagerTest, CloseRequestsCompleteForFilesThatAreNotOpen)
{
    // Both return only after the reader thread served them.
    AsyncReadForceCloseFile(folder / "never-opened.bin");
    AsyncReadForceCloseAllFiles();

    AsyncReadCommand unknownKind;
    // A kind the read thread does not serve must still end the command, as failed; otherwise its
    // waiter would sleep forever.
    unknownKind.requestKind = 7;
    AsyncReadRequest(unknownKind);
    AsyncReadWaitDone(unknownKind);
    EXPECT_EQ(AsyncReadCommand::kFailed, unknownKind.GetStatus());

    // A closed file reopens on the next read.
    std::string path = MakeFile(2, 32);
    char bytes[8];
    AsyncReadCommand command;
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow(command, path, bytes, 8, 0));
    AsyncReadForceCloseFile(path);
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow(command, path, bytes, 8, 24));
    EXPECT_EQ(Pattern(2, 32).substr(24), std::string(bytes, 8));
}

// 1,000 reads from 8 threads over 8 files: more files than the 5 open slots, so the
// cache evicts and reopens all the time while requests of every thread interleave.
TEST_F(AsyncReadManagerTest, ThousandReadsFromEightThreadsOverMoreFilesThanSlots)
{
    const int kFiles = 8;
    const size_t kFileSize = 64 * 1024;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i)
        paths.push_back(MakeFile(i, kFileSize));

    std::atomic<int> completed(0), wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            // Fixed seeds give each thread the same sequence of reads in every run; only the
            // interleaving varies.
            std::mt19937 random(1234u + t);
            AsyncReadCommand command;
            std::vector<char> buffer(4096);
            for (int i = 0; i < 125; ++i)
            {
                int file = int(random() % kFiles);
                uint32_t size = 1 + random() % 4096;
                // The + 1 lets a read end exactly at the end of the file: with size 4096 the
                // largest offset is 61,440. A larger one would make the read fail.
                uint64_t offset = random() % (kFileSize - size + 1);
                // A failed read is not counted, so it shows below as a total under 1,000 (8
                // threads with 125 reads each).
                if (ReadNow(command, paths[file], buffer.data(), size, offset) != AsyncReadCommand::kCompleted)
                    continue;
                ++completed;
                for (uint32_t b = 0; b < size; ++b)
                {
                    if (buffer[b] != PatternByte(file, offset + b))
                    {
                        ++wrong;
                        // One wrong byte is enough: wrong counts reads, not bytes.
                        break;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1000, completed.load());
    EXPECT_EQ(0, wrong.load());
}

// A command queued twice would be served twice and wake its requester early.
TEST_F(AsyncReadManagerTest, ACommandInProgressIsNotRequestedAgain)
{
    RecordingMemoryHandler spy;
    GetFileSystem().MountHandler(&spy);
    static char bytes[] = "0123456789";
    ASSERT_TRUE(spy.CreateFileFromData("spy:/held.bin", bytes, 10, false));
    // Makes the read at offset 0 stall inside the handler, which keeps the command in progress for
    // as long as the test needs.
    spy.Hold(0);

    char buffer[10];
    AsyncReadCommand command;
    // Offset and request kind keep their defaults, and the test relies on these meaning a read
    // from the start of the file.
    command.fileName = "spy:/held.bin";
    command.buffer = buffer;
    command.size = 10;
    AsyncReadRequest(command);
    // Without this wait the second request could come before the read thread has reached the file.
    ASSERT_TRUE(spy.WaitForReadAt(0));
    {
        LogCapture log;
        AsyncReadRequest(command);
        EXPECT_TRUE(log.Contains("requested again while it is in progress"));
    }
    spy.Release();
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kCompleted, command.GetStatus());
    // The cache keeps the file open after the read, so it is closed before its handler is
    // unmounted. Both must happen here: spy is a local and is gone before TearDown stops the
    // manager.
    AsyncReadForceCloseAllFiles();
    // The refused request must not have reached the file: a single read was made.
    EXPECT_EQ(1, spy.ReadsAt(0));
    GetFileSystem().UnmountHandler(&spy);
}

// The read thread goes to sleep when it has found nothing to do for a while: each later
// request must wake it, and so must the destruction of the manager (the fixture's).
TEST_F(AsyncReadManagerTest, RequestsAfterTheReaderWentToSleepAreServed)
{
    std::string path = MakeFile(5, 256);
    AsyncReadCommand command;
    char buffer[16];
    for (int i = 0; i < 4; ++i)
    {
        // Long enough for an idle read thread to fall asleep. If it is still awake the test passes
        // as well, so a slow machine causes no false failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow(command, path, buffer, 16, 16u * i)) << i;
        EXPECT_EQ(Pattern(5, 256).substr(16u * i, 16), std::string(buffer, 16)) << i;
    }
}

// Commands queued while the thread is busy are served in one batch; every one of them,
// the last included, must wake the thread that sleeps waiting for it.
TEST_F(AsyncReadManagerTest, EveryCommandOfABatchWakesItsWaiter)
{
    RecordingMemoryHandler spy;
    GetFileSystem().MountHandler(&spy);
    static char bytes[] = "0123456789abcdef";
    ASSERT_TRUE(spy.CreateFileFromData("spy:/batch.bin", bytes, 16, false));
    spy.Hold(0);

    const int kCommands = 4;
    // Sized once and never grown: the read thread works on these very objects, so they must not
    // move while in progress.
    std::vector<AsyncReadCommand> commands(kCommands);
    char buffers[kCommands][4];
    for (int i = 0; i < kCommands; ++i)
    {
        commands[i].fileName = "spy:/batch.bin";
        commands[i].buffer = buffers[i];
        commands[i].size = 4;
        commands[i].offset = 4u * i;
        AsyncReadRequest(commands[i]);
        // Only the first command is waited for. Once the thread is stuck in it, commands 1 to 3
        // pile up behind it and form the batch.
        if (i == 0)
        {
            ASSERT_TRUE(spy.WaitForReadAt(0));
        }
    }
    // Waiters sleep on the commands behind the held one before it is let go.
    std::vector<std::thread> waiters;
    std::atomic<int> woken(0);
    // Waiters start with the last command. Command 0 gets none, as the test thread waits for it
    // itself, hence the expected count of 3.
    for (int i = kCommands - 1; i >= 1; --i)
        waiters.emplace_back([&, i] {
            AsyncReadWaitDone(commands[i]);
            if (commands[i].GetStatus() == AsyncReadCommand::kCompleted)
                ++woken;
        });
    // Gives the waiters time to fall asleep, so that they depend on being woken and do not just
    // find their command finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    spy.Release();
    for (std::thread& waiter : waiters)
        waiter.join();
    AsyncReadWaitDone(commands[0]);
    EXPECT_EQ(kCommands - 1, woken.load());
    for (int i = 0; i < kCommands; ++i)
    {
        EXPECT_EQ(AsyncReadCommand::kCompleted, commands[i].GetStatus()) << i;
        EXPECT_EQ(std::string(bytes + 4 * i, 4), std::string(buffers[i], 4)) << i;
    }
    AsyncReadForceCloseAllFiles();
    GetFileSystem().UnmountHandler(&spy);
}

// Destroying the manager serves what is still queued: nobody is left in progress.
TEST_F(AsyncReadManagerTest, CleanupServesQueuedRequests)
{
    std::string path = MakeFile(3, 4096);
    // 32 commands of 128 bytes cover the 4096-byte file exactly, each with its own range and
    // buffer.
    const int kCommands = 32;
    std::vector<AsyncReadCommand> commands(kCommands);
    std::vector<std::string> buffers(kCommands, std::string(128, '\0'));
    for (int i = 0; i < kCommands; ++i)
    {
        commands[i].fileName = path;
        commands[i].buffer = &buffers[i][0];
        commands[i].size = 128;
        commands[i].offset = 128u * i;
        AsyncReadRequest(commands[i]);
    }
    // Stands in for waiting on the commands: when it returns, all of them must be finished and
    // their buffers filled.
    CleanupAsyncReadManager();
    for (int i = 0; i < kCommands; ++i)
    {
        EXPECT_EQ(AsyncReadCommand::kCompleted, commands[i].GetStatus());
        EXPECT_EQ(Pattern(3, 4096).substr(128u * i, 128), buffers[i]);
    }
}

TEST(AsyncReadWithoutManagerTest, RequestsFailAtOnce)
{
    // Holds only because each fixture test before it has removed its manager in TearDown.
    ASSERT_EQ(nullptr, GetAsyncReadManager());
    LogCapture log;
    AsyncReadCommand command;
    command.fileName = "/nowhere";
    AsyncReadRequest(command);
    // No thread is there to finish the command, so the request itself must already have marked it
    // failed.
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kFailed, command.GetStatus());
    // The refusal is logged once; the wait adds no error of its own.
    EXPECT_EQ(1u, log.Errors().size());
}

// The open-file cache, driven directly (only the reader thread uses it in the engine).
class OpenFileCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        // More files than the cache has slots, so that eviction can be provoked.
        for (int i = 0; i < 7; ++i)
        {
            paths.push_back(folder / ("f" + std::to_string(i)));
            ASSERT_TRUE(WriteRawFile(paths.back(), "x"));
        }
    }

    // The slot paths in slot order, with an empty string for a free slot. Comparing the whole list
    // shows where a file went as well as that the other slots stayed put.
    std::vector<std::string> Slots() const
    {
        std::vector<std::string> slots;
        for (int i = 0; i < OpenFileCache::kSlotCount; ++i)
            slots.push_back(cache.GetSlotPath(i));
        return slots;
    }

    ScratchFolder folder;
    std::vector<std::string> paths;
    // Declared last and therefore destroyed first, before the folder that holds its files.
    OpenFileCache cache;
};

TEST_F(OpenFileCacheTest, TheSixthFileEvictsTheLeastRecentlyUsed)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(nullptr, cache.OpenCached(paths[i]));
    // Using file 0 again makes file 1 the least recently used.
    File* first = cache.OpenCached(paths[0]);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsValid());

    // The order from oldest to newest use is now 1, 2, 3, 4, 0, so file 5 takes slot 1 and the
    // others keep their places.
    ASSERT_NE(nullptr, cache.OpenCached(paths[5]));
    EXPECT_EQ((std::vector<std::string>{paths[0], paths[5], paths[2], paths[3], paths[4]}), Slots());
    // Reading the evicted file again reopens it in place of the next oldest.
    ASSERT_NE(nullptr, cache.OpenCached(paths[1]));
    // File 2 was the oldest by then, so file 1 comes back in slot 2 and not in its former slot 1.
    EXPECT_EQ((std::vector<std::string>{paths[0], paths[5], paths[1], paths[3], paths[4]}), Slots());
}

TEST_F(OpenFileCacheTest, PathsDifferingInLetterCaseTakeTwoSlots)
{
    std::string upper = folder / "F0";
    ASSERT_TRUE(WriteRawFile(upper, "y"));
    ASSERT_NE(nullptr, cache.OpenCached(paths[0]));
    ASSERT_NE(nullptr, cache.OpenCached(upper));
    // Paths are compared exactly: "f0" and "F0" must not share an open file, since they can name
    // different files.
    EXPECT_EQ((std::vector<std::string>{paths[0], upper, "", "", ""}), Slots());
}

TEST_F(OpenFileCacheTest, ClosingFreesSlots)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, cache.OpenCached(paths[i]));
    cache.ForceClose(paths[1]);
    // Closing a path that is not in the cache changes nothing.
    cache.ForceClose(folder / "not-open");
    // Closing leaves a gap; the files behind it do not move up.
    EXPECT_EQ((std::vector<std::string>{paths[0], "", paths[2], "", ""}), Slots());
    // A free slot is used before any open one is evicted.
    ASSERT_NE(nullptr, cache.OpenCached(paths[3]));
    // The first free slot is taken, here slot 1, although slots 3 and 4 are free too.
    EXPECT_EQ((std::vector<std::string>{paths[0], paths[3], paths[2], "", ""}), Slots());
    cache.ForceCloseAll();
    EXPECT_EQ(std::vector<std::string>(5, ""), Slots());
}

TEST_F(OpenFileCacheTest, AFileThatCannotBeOpenedLeavesItsSlotFree)
{
    LogCapture log;
    EXPECT_EQ(nullptr, cache.OpenCached(folder / "missing"));
    EXPECT_TRUE(log.Contains("Could not open file " + (folder / "missing") + " for read"));
    // A failed open must not leave its path behind, or a later lookup could take the slot for an
    // open file.
    EXPECT_EQ(std::vector<std::string>(5, ""), Slots());
}
