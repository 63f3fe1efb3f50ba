/*
 * Tests the adapter that lets a FileAccessor work on an IFile object. A recording file sits at the
 * bottom, a counted adapter wraps it, and the adapter is placed in an entry as its accessor
 * handler, so calls run from accessor to adapter to file with no file system involved. Closing
 * destroys the adapter in any case, but the file only when the adapter owns it. Destruction is
 * observed through flags held by the test, because the objects may be gone when the check is made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/IFile.h"

namespace
{
// Records what reaches it; its destructor and close are observable from outside.
class RecordingFile : public IFile
{
public:
    // The destructor writes through the pointer, so the flag must outlive the file; the tests
    // declare their flags first.
    RecordingFile(bool* destroyed, bool closeResult) : m_Destroyed(destroyed), m_CloseResult(closeResult) {}
    ~RecordingFile() override { *m_Destroyed = true; }

    bool IsOpen() override { return open; }
    bool Close() override
    {
        open = false;
        return m_CloseResult;
    }
    bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override
    {
        lastCall = "read@" + std::to_string(position);
        // Limited to what is left: with 10 bytes, position 8 and count 4 it gives 2. The position
        // must not lie past the end, as the subtraction is unsigned.
        bytesRead = count < bytes.size() - position ? count : bytes.size() - position;
        memcpy(buffer, bytes.data() + position, size_t(bytesRead));
        return true;
    }
    bool Read(uint64_t count, void* buffer, uint64_t& bytesRead) override
    {
        bool read = Read(position, count, buffer, bytesRead);
        position += bytesRead;
        // Set last, because the positioned Read used above has just stored its own "read@" text.
        lastCall = "read";
        return read;
    }
    bool Write(uint64_t at, uint64_t count, const void* buffer, uint64_t& bytesWritten) override
    {
        lastCall = "write@" + std::to_string(at);
        // Grows the content to the end of the write: 3 bytes at 9 turn 10 bytes into 12.
        if (bytes.size() < at + count)
            bytes.resize(size_t(at + count));
        memcpy(&bytes[size_t(at)], buffer, size_t(count));
        bytesWritten = count;
        return true;
    }
    bool Write(uint64_t count, const void* buffer, uint64_t& bytesWritten) override
    {
        bool written = Write(position, count, buffer, bytesWritten);
        position += bytesWritten;
        lastCall = "write";
        return written;
    }
    bool Seek(int64_t offset, FileOrigin) override
    {
        // The origin is not looked at, so the offset has to count from the beginning.
        position = uint64_t(offset);
        return true;
    }
    uint64_t Position() override { return position; }
    bool SetLength(uint64_t length) override
    {
        bytes.resize(size_t(length));
        return true;
    }
    uint64_t Size() override { return bytes.size(); }
    bool Flush() override { return true; }

    std::string bytes = "0123456789";
    std::string lastCall;
    uint64_t position = 0;
    bool open = true;

private:
    bool* m_Destroyed;
    bool m_CloseResult;
};

class CountedAdapter : public IFileAdapter
{
public:
    CountedAdapter(IFile* file, MemLabelId label, bool owns, bool* destroyed) : IFileAdapter(file, label, owns), m_Destroyed(destroyed) {}
    ~CountedAdapter() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};

FileSystemEntry EntryServedBy(FileAccessorHandler* adapter)
{
    FileSystemEntry entry;
    entry.m_AccessorHandler = adapter;
    return entry;
}

TEST(IFileAdapter, AdapterThatDoesNotOwnItsFileForwardsAndLeavesItAlive)
{
    bool fileDestroyed = false;
    bool adapterDestroyed = false;
    RecordingFile file(&fileDestroyed, true);
    IFileAdapter* adapter = VEZOD_NEW(CountedAdapter, kMemFile)(&file, kMemFile, false, &adapterDestroyed);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(EntryServedBy(adapter), kFilePermissionReadWrite, kFileAutoBehaviorNone));
        uint64_t count = 0;
        EXPECT_TRUE(accessor.Write(4, 2, "AB", count));
        EXPECT_EQ("write@4", file.lastCall) << "the positioned write reaches the positioned write";
        char buffer[4];
        EXPECT_TRUE(accessor.Read(3, buffer, count));
        // Reading starts at 0, which shows that the positioned write at 4 did not move the
        // position.
        EXPECT_EQ("012", std::string(buffer, 3));
        EXPECT_TRUE(accessor.Seek(8, kFileOriginBegin));
        EXPECT_EQ(8u, accessor.Position());
        EXPECT_TRUE(accessor.SetLength(12));
        EXPECT_EQ(12u, accessor.Size());
        EXPECT_TRUE(accessor.Close());
        EXPECT_TRUE(adapterDestroyed);
        // The adapter no longer exists, so the entry must not keep a pointer to it.
        EXPECT_EQ(nullptr, accessor.Entry().m_AccessorHandler);
        EXPECT_EQ(nullptr, accessor.Entry().m_State);
    }
    EXPECT_FALSE(fileDestroyed);
    EXPECT_TRUE(file.IsOpen());
    // "AB" replaced "45", and SetLength(12) added two zero bytes. The explicit length 12 is needed
    // because a plain literal would end at the first zero.
    EXPECT_EQ(std::string("0123AB6789\0\0", 12), file.bytes);
}

TEST(IFileAdapter, OwningAdapterClosesAndDestroysTheFileAndAnswersItsClose)
{
    // Both results are tried, so an accessor with a fixed answer cannot pass.
    for (bool closeResult : {true, false})
    {
        bool fileDestroyed = false;
        bool adapterDestroyed = false;
        // The adapter will destroy this file, so it is made on the heap, under the same label the
        // adapter is given.
        RecordingFile* file = VEZOD_NEW(RecordingFile, kMemFile)(&fileDestroyed, closeResult);
        IFileAdapter* adapter = VEZOD_NEW(CountedAdapter, kMemFile)(file, kMemFile, true, &adapterDestroyed);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(EntryServedBy(adapter), kFilePermissionRead, kFileAutoBehaviorNone));
        EXPECT_EQ(closeResult, accessor.Close());
        EXPECT_TRUE(fileDestroyed);
        EXPECT_TRUE(adapterDestroyed);
    }
}

// The accessor's destructor closes an adapter that was never closed explicitly.
TEST(IFileAdapter, DestroyingTheAccessorClosesTheAdapterOnce)
{
    bool fileDestroyed = false;
    bool adapterDestroyed = false;
    RecordingFile* file = VEZOD_NEW(RecordingFile, kMemFile)(&fileDestroyed, true);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(EntryServedBy(VEZOD_NEW(CountedAdapter, kMemFile)(file, kMemFile, true, &adapterDestroyed)),
                                  kFilePermissionRead, kFileAutoBehaviorNone));
    }
    EXPECT_TRUE(adapterDestroyed);
    EXPECT_TRUE(fileDestroyed);
}
}
