/*
 * Checks a block reader that serves a file through two buffers and asks for the next block ahead
 * of time, asynchronously. The tests on the spy handler put a known byte pattern in memory, lock
 * blocks or read directly, and compare the bytes returned and often the list of reads the handler
 * saw. Since reads can be issued before anyone needs them, that list is compared only after
 * Barrier() has let the queue drain. The last tests use real files in a scratch folder, one of
 * them through a CachedReader on top of the block reader.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileCacherRead.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Files/RecordingMemoryHandler.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Literal numbers below depend on this being 7168: 10000 - 7168 leaves a last block of 2832 bytes,
// and 2 * 7168 is the position 14336 in an error text.
const uint32_t kBlock = FileCacherRead::kDefaultBlockSize;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // The remainder runs from 0 to 254, so the bytes run from 1 to 255 and a zero in a result is
    // never file data. i * 13 alone would repeat every 255 bytes; i / 251 shifts the sequence
    // along the file, which helps to expose bytes taken from a wrong position.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(1 + (i * 13 + i / 251) % 255);  // never zero
    return bytes;
}

class FileCacherReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        InitializeAsyncReadManager();
        GetFileSystem().MountHandler(&spy);
    }
    void TearDown() override
    {
        // The read manager goes first, while the spy is still mounted, so that no queued read is
        // left without its handler.
        CleanupAsyncReadManager();
        GetFileSystem().UnmountHandler(&spy);
    }

    std::string MakeSpyFile(const char* path, size_t size)
    {
        // contents holds the expected bytes of the latest file only; a second call in one test
        // replaces them.
        contents = Pattern(size);
        void* bytes = VEZOD_MALLOC(kMemFile, size);
        memcpy(bytes, contents.data(), size);
        EXPECT_TRUE(spy.CreateFileFromData(path, bytes, size, true));
        return path;
    }

    // Commands are served in submission order: once this returns, everything asked
    // before has been served.
    static void Barrier() { AsyncReadForceCloseAllFiles(); }

    std::string Locked(FileCacherRead& reader, int block)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        reader.LockCacheBlock(block, begin, end);
        // The bytes are copied before the unlock, because the buffer may be given to another block
        // afterwards. An empty block has begin equal to end and yields an empty string.
        std::string bytes((const char*)begin, size_t(end - begin));
        reader.UnlockCacheBlock(block);
        return bytes;
    }

    RecordingMemoryHandler spy;
    std::string contents;
};
}

TEST_F(FileCacherReadTest, SequentialLocksFindEachNextBlockAlreadyLoading)
{
    std::string path = MakeSpyFile("spy:/data.bin", 3 * kBlock + 1000);
    FileCacherRead reader(path, kBlock, 2);
    EXPECT_EQ(contents.size(), reader.GetFileLength());
    EXPECT_EQ(kBlock, reader.GetCacheSize());
    EXPECT_EQ(path, std::string(reader.GetPathName()));

    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    reader.LockCacheBlock(0, begin, end);
    EXPECT_EQ(contents.substr(0, kBlock), std::string((const char*)begin, size_t(end - begin)));
    // The read of block 1 was issued by the lock of block 0; nobody has asked for it.
    EXPECT_TRUE(spy.WaitForReadAt(kBlock));
    reader.UnlockCacheBlock(0);

    // substr stops at the end of contents, so block 3 is compared with just its 1000 bytes.
    for (int block = 1; block < 4; ++block)
        EXPECT_EQ(contents.substr(block * kBlock, kBlock), Locked(reader, block)) << "block " << block;
    // The block after the last one is empty and issues no read.
    EXPECT_EQ("", Locked(reader, 4));
    EXPECT_EQ("", Locked(reader, -1));

    Barrier();
    // One read per block: the later locks took over the read already issued for them instead of
    // repeating it, and the locks of blocks 4 and -1 added none.
    std::vector<RecordingMemoryHandler::ReadCall> expected = {{0, kBlock}, {kBlock, kBlock}, {2 * kBlock, kBlock}, {3 * kBlock, 1000}};
    EXPECT_EQ(expected, spy.Reads());
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST_F(FileCacherReadTest, TheLastBlockEndsWithTheFile)
{
    std::string path = MakeSpyFile("spy:/short.bin", 10000);
    FileCacherRead reader(path, kBlock, 2);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    reader.LockCacheBlock(1, begin, end);
    EXPECT_EQ(2832, end - begin);
    EXPECT_EQ(contents.substr(kBlock), std::string((const char*)begin, 2832));
    reader.UnlockCacheBlock(1);
    Barrier();
    // The read is cut to the 2832 bytes that exist. Locking block 1 first neither loads block 0
    // nor reads ahead past the end of the file.
    EXPECT_EQ((std::vector<RecordingMemoryHandler::ReadCall>{{kBlock, 2832}}), spy.Reads());
}

TEST_F(FileCacherReadTest, AnyCacheCountStillUsesTwoBlocks)
{
    std::string path = MakeSpyFile("spy:/three.bin", 3 * kBlock);
    for (int cacheCount : {0, 1, 8})
    {
        SCOPED_TRACE(cacheCount);
        FileCacherRead reader(path, kBlock, cacheCount);
        // The spy keeps counting over all three readers, so each round is measured from its own
        // start.
        int before = spy.ReadsAt(0);
        Locked(reader, 0);
        Locked(reader, 1);
        Locked(reader, 2);
        // Block 0 no longer sits in either buffer, so it is read once more.
        EXPECT_EQ(contents.substr(0, kBlock), Locked(reader, 0));
        Barrier();
        // Block 2 replaces block 0, so the last lock has to read it again: two reads in all. A
        // reader that kept eight blocks would read it once.
        EXPECT_EQ(before + 2, spy.ReadsAt(0));
    }
}

TEST_F(FileCacherReadTest, DestructionWaitsForTheReadAheadInFlight)
{
    std::string path = MakeSpyFile("spy:/slow.bin", 2 * kBlock);
    spy.Hold(kBlock);
    FileCacherRead* reader = new FileCacherRead(path, kBlock, 2);
    Locked(*reader, 0);
    // The read of block 1 must have reached the handler before the delete starts, or there would
    // be nothing in flight to wait for.
    ASSERT_TRUE(spy.WaitForReadAt(kBlock));

    std::atomic<bool> destroyed(false);
    std::thread owner([&] {
        delete reader;
        destroyed = true;
    });
    // This gives the other thread time to reach the delete. If that thread is slow to start,
    // destroyed is still false, so a slow machine cannot fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    // The release has to come before the join: the destructor waits for the held read, so joining
    // first would never return.
    spy.Release();
    owner.join();
    EXPECT_TRUE(destroyed.load());
}

// A block whose read failed comes back as zeros, never as the bytes the buffer held
// from an earlier block, and the reader is flagged.
TEST_F(FileCacherReadTest, AFailedBlockReadIsZerosAndFlagged)
{
    std::string path = MakeSpyFile("spy:/bad.bin", 3 * kBlock);
    spy.FailAt(2 * kBlock);
    FileCacherRead reader(path, kBlock, 2);
    LogCapture log;
    EXPECT_EQ(contents.substr(0, kBlock), Locked(reader, 0));
    EXPECT_EQ(contents.substr(kBlock, kBlock), Locked(reader, 1));
    // Locking block 1 has already asked for block 2, whose read fails. The flag stays clear until
    // block 2 itself is locked, since the caller has received only good bytes so far.
    EXPECT_FALSE(reader.IsOutOfBounds());

    // Block 2 lands in the buffer that held block 0.
    EXPECT_EQ(std::string(kBlock, '\0'), Locked(reader, 2));
    EXPECT_TRUE(reader.IsOutOfBounds());
    // A second lock of the failed block gives zeros again and logs nothing more, hence the single
    // error below.
    EXPECT_EQ(std::string(kBlock, '\0'), Locked(reader, 2));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_TRUE(log.Contains("Could not read 7168 bytes at position 14336 of 'spy:/bad.bin'"));
}

TEST_F(FileCacherReadTest, DirectReadsGoStraightIntoTheCallersMemory)
{
    std::string path = MakeSpyFile("spy:/direct.bin", 4 * kBlock);
    FileCacherRead reader(path, kBlock, 2);
    std::string bytes(2 * kBlock, '#');
    reader.DirectRead(&bytes[0], kBlock, 2 * kBlock);
    EXPECT_EQ(contents.substr(kBlock, 2 * kBlock), bytes);
    EXPECT_FALSE(reader.IsOutOfBounds());
    Barrier();
    // The range covers blocks 1 and 2, yet the handler sees one read of 14336 bytes and no block
    // reads around it.
    EXPECT_EQ((std::vector<RecordingMemoryHandler::ReadCall>{{kBlock, 2 * kBlock}}), spy.Reads());
}

TEST_F(FileCacherReadTest, DirectReadsPastTheEndAreNotIssued)
{
    std::string path = MakeSpyFile("spy:/end.bin", 1000);
    struct Case
    {
        size_t position;
        size_t size;
    };
    // The last one would wrap in 32 bits: position + size is small again.
    const Case cases[] = {{900, 101}, {1000, 1}, {5000, 10}, {0xFFFFFFF0u, 0x20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position << " + " << c.size);
        FileCacherRead reader(path, kBlock, 2);
        LogCapture log;
        std::string bytes(c.size, '#');
        reader.DirectRead(&bytes[0], c.position, c.size);
        // A refused read clears the whole buffer: for {900, 101} the 100 bytes that do exist are
        // not delivered either. In the last case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would
        // pass a check that adds.
        EXPECT_EQ(std::string(c.size, '\0'), bytes);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
    }
    Barrier();
    EXPECT_TRUE(spy.Reads().empty());
}

TEST_F(FileCacherReadTest, AMissingFileReadsAsEmpty)
{
    ScratchFolder folder;
    for (std::string path : {std::string("spy:/none.bin"), folder / "none.bin"})
    {
        SCOPED_TRACE(path);
        FileCacherRead reader(path, kBlock, 2);
        LogCapture log;
        EXPECT_EQ(0u, reader.GetFileLength());
        EXPECT_EQ("", Locked(reader, 0));
        char bytes[16];
        memset(bytes, '#', sizeof(bytes));
        reader.DirectRead(bytes, 0, sizeof(bytes));
        EXPECT_EQ(std::string(16, '\0'), std::string(bytes, 16));
        EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
        EXPECT_FALSE(log.Contains("Could not open file"));
    }
}

TEST_F(FileCacherReadTest, ReadsALocalFileWholeThroughBlocksAndDirectReads)
{
    ScratchFolder folder;
    std::string path = folder / "local.bin";
    std::string bytes = Pattern(100000);
    ASSERT_TRUE(WriteRawFile(path, bytes));

    FileCacherRead reader(path, kBlock, 2);
    ASSERT_EQ(bytes.size(), reader.GetFileLength());
    std::string read;
    // 100000 bytes make 14 blocks: 13 full ones, 93184 bytes together, and a last one of 6816.
    for (int block = 0; (uint64_t)block * kBlock < bytes.size(); ++block)
        read += Locked(reader, block);
    EXPECT_EQ(bytes, read);

    std::string direct(3 * kBlock, '\0');
    reader.DirectRead(&direct[0], 5 * kBlock, 3 * kBlock);
    EXPECT_EQ(bytes.substr(5 * kBlock, 3 * kBlock), direct);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST_F(FileCacherReadTest, ARelativePathIsReadFromTheCurrentDirectory)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteRawFile(folder / "relative.bin", "relative bytes"));
    std::string previous = File::GetCurrentDirectory();
    File::SetCurrentDirectory(folder.Path());
    {
        // The path is made absolute from the current directory, so the reader is created after the
        // change. Its scope ends before the directory is restored.
        FileCacherRead reader("relative.bin", kBlock, 2);
        EXPECT_EQ(folder / "relative.bin", std::string(reader.GetPathName()));
        EXPECT_EQ(14u, reader.GetFileLength());
        EXPECT_EQ("relative bytes", Locked(reader, 0));
    }
    File::SetCurrentDirectory(previous);
}

// A CachedReader streams a file through the block reader: fields that straddle
// blocks, bulk reads that bypass the buffers, and a read past the range.
TEST_F(FileCacherReadTest, ACachedReaderStreamsThroughTheBlocks)
{
    ScratchFolder folder;
    std::string path = folder / "stream.bin";
    // 5709 values in 22836 bytes, which is three full blocks and 1332 bytes more. Each value is
    // its own index.
    const uint32_t count = 3 * kBlock / 4 + 333;
    std::string bytes(count * 4, '\0');
    for (uint32_t i = 0; i < count; ++i)
        memcpy(&bytes[i * 4], &i, 4);
    ASSERT_TRUE(WriteRawFile(path, bytes));

    FileCacherRead reader(path, kBlock, 2);
    CachedReader cache;
    // From an odd position, so the values straddling each block boundary take
    // the slow path.
    cache.InitRead(reader, 1, bytes.size() - 1);
    const uint32_t streamed = count / 2;
    uint32_t mismatches = 0;
    // Value 1791 starts at 1 + 4 * 1791 = 7165 and takes its last byte from position 7168, the
    // first one of block 1.
    for (uint32_t i = 0; i < streamed; ++i)
    {
        uint32_t value = 0;
        uint32_t expected = 0;
        cache.Read(value);
        memcpy(&expected, &bytes[1 + i * 4], 4);
        mismatches += value != expected;
    }
    EXPECT_EQ(0u, mismatches);
    // 22835 - 11416 = 11419 bytes remain from position 11417: the end of block 1, all of block 2
    // and the start of block 3, in one call.
    std::string rest(bytes.size() - 1 - streamed * 4, '#');
    cache.Read(&rest[0], rest.size());
    EXPECT_EQ(bytes.substr(1 + streamed * 4), rest);
    // The position counts from the start of the file, not of the range: 1 + 22835 = 22836.
    EXPECT_EQ(bytes.size(), cache.GetPosition());
    EXPECT_FALSE(cache.IsOutOfBounds());

    LogCapture log;
    // Starting from all ones shows that the failed read writes a zero instead of leaving the value
    // alone.
    uint32_t past = 0xFFFFFFFFu;
    cache.Read(past);
    EXPECT_EQ(0u, past);
    EXPECT_TRUE(cache.IsOutOfBounds());
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
    cache.End();
    EXPECT_FALSE(reader.IsOutOfBounds());
}
