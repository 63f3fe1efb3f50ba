#include "Runtime/Files/FileCacherRead.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"

FileCacherRead::FileCacherRead(const std::string& path, uint32_t blockSize, int)
    : m_BlockSize(blockSize ? blockSize : (uint32_t)kDefaultBlockSize)
    , m_FileSize(0)
    , m_OutOfBounds(false)
    , m_LoggedFailure(false)
{
    m_Path = FileSystemIsMounted() ? PathToAbsolutePath(path) : path;
    uint64_t size = 0;
    if (FileSystemIsMounted())
    {
        FileSystemEntry entry(m_Path.c_str());
        size = entry.Size();
    }
    if (size > UINT32_MAX)
    {
        // Positions of these readers are 32-bit, as the serialized formats are.
        ErrorString(Format("File '%s' is larger than 4 GB; only its first 4 GB can be read", m_Path.c_str()).c_str());
        size = UINT32_MAX;
    }
    m_FileSize = (uint32_t)size;
    for (int i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].buffer = AllocateBlock();
        m_Blocks[i].index = -1;
        m_Blocks[i].locked = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < kBlockCount; ++i)
    {
        // A read-ahead may still be writing into the buffer.
        AsyncReadWaitDone(m_Commands[i]);
        DeallocateBlock(m_Blocks[i].buffer);
    }
    AsyncReadForceCloseFile(m_Path);
}

uint8_t* FileCacherRead::AllocateBlock()
{
    return (uint8_t*)VEZOD_MALLOC_ALIGNED(kMemFile, m_BlockSize, 16);
}

void FileCacherRead::DeallocateBlock(uint8_t* block)
{
    VEZOD_FREE(kMemFile, block);
}

bool FileCacherRead::BlockIsInFile(int block) const
{
    return block >= 0 && (uint64_t)block * m_BlockSize < m_FileSize;
}

bool FileCacherRead::Request(int block, AsyncReadCommand& command, CacheBlock& cache)
{
    if (!BlockIsInFile(block))
        return false;
    uint64_t start = (uint64_t)block * m_BlockSize;
    uint64_t remaining = m_FileSize - start;
    // Assigned only once: the read thread compares the name with its open files for
    // every block, and rewriting it here each time would hand its cache lines back
    // and forth between the two threads.
    if (command.fileName != m_Path)
        command.fileName = m_Path;
    command.buffer = cache.buffer;
    command.size = remaining < m_BlockSize ? (uint32_t)remaining : m_BlockSize;
    command.offset = start;
    command.requestKind = AsyncReadCommand::kRead;
    cache.index = block;
    AsyncReadRequest(command);
    return true;
}

int FileCacherRead::RequestBlock(int block)
{
    // The index is set when the read is issued, so a block still in flight is found.
    for (int i = 0; i < kBlockCount; ++i)
        if (m_Blocks[i].index == block)
            return i;

    // A slot whose read is done, preferring one the caller does not hold locked (a
    // caller that keeps two blocks locked must not see one overwritten); when both
    // are loading, the older request is waited for.
    int slot = -1;
    for (int pass = 0; pass < 2 && slot < 0; ++pass)
        for (int i = kBlockCount - 1; i >= 0 && slot < 0; --i)
            if (!IsInProgress(i) && (pass == 1 || !m_Blocks[i].locked))
                slot = i;
    if (slot < 0)
    {
        AsyncReadWaitDone(m_Commands[0]);
        slot = 0;
    }
    Request(block, m_Commands[slot], m_Blocks[slot]);
    return slot;
}

void FileCacherRead::LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end)
{
    if (!BlockIsInFile(block))
    {
        // Nothing to read: an empty block, never the stale bytes of another one.
        begin = end = m_Blocks[0].buffer;
        return;
    }

    int slot = RequestBlock(block);
    int other = 1 - slot;
    CacheBlock& ahead = m_Blocks[other];
    if (!IsInProgress(other) && !ahead.locked && ahead.index != block + 1)
        Request(block + 1, m_Commands[other], ahead);

    AsyncReadCommand& command = m_Commands[slot];
    AsyncReadWaitDone(command);
    if (command.GetStatus() == AsyncReadCommand::kFailed)
        ReportFailedRead(m_Blocks[slot].buffer, command.offset, command.size, true);

    m_Blocks[slot].locked = 1;
    begin = m_Blocks[slot].buffer;
    end = begin + command.size;
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    for (int i = 0; i < kBlockCount; ++i)
    {
        if (m_Blocks[i].index == block && m_Blocks[i].locked)
        {
            m_Blocks[i].locked = 0;
            return;
        }
    }
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    // Checked without adding, so a huge position or size cannot wrap past the test.
    if (position > m_FileSize || size > m_FileSize - position)
    {
        // Not issued: it could only fail, and the caller must not keep what its buffer
        // held before.
        ErrorString("m_FileSize - position < size");
        ReportFailedRead(destination, position, size, false);
        return;
    }
    if (m_DirectCommand.fileName != m_Path)
        m_DirectCommand.fileName = m_Path;
    m_DirectCommand.buffer = destination;
    m_DirectCommand.size = (uint32_t)size;
    m_DirectCommand.offset = position;
    m_DirectCommand.requestKind = AsyncReadCommand::kRead;
    AsyncReadRequest(m_DirectCommand);
    AsyncReadWaitDone(m_DirectCommand);
    if (m_DirectCommand.GetStatus() == AsyncReadCommand::kFailed)
        ReportFailedRead(destination, position, size, true);
}

void FileCacherRead::ReportFailedRead(void* destination, uint64_t position, size_t size, bool log)
{
    memset(destination, 0, size);
    m_OutOfBounds.store(true, std::memory_order_relaxed);
    if (log && !m_LoggedFailure)
    {
        m_LoggedFailure = true;
        ErrorString(Format("Could not read %zu bytes at position %llu of '%s'; they read as zeros", size, (unsigned long long)position, m_Path.c_str()).c_str());
    }
}
