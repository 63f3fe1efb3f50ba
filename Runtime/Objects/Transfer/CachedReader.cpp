#include "Runtime/Objects/Transfer/CachedReader.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
void LogError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, "", 0, kError);
}
}

CachedReader::CachedReader()
    : m_Offset(0), m_BlockBegin(nullptr), m_BlockLength(0), m_Cacher(nullptr), m_Block(-1), m_BlockSize(0),
      m_FileLength(0), m_MinimumPosition(0), m_MaximumPosition(0), m_OutOfBounds(false), m_ActiveResourceImage(nullptr)
{
}

void CachedReader::LockBlock(int block)
{
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    m_Block = block;
    m_Cacher->LockCacheBlock(block, begin, end);
    m_BlockBegin = begin;
    m_BlockLength = (begin != nullptr && end > begin) ? static_cast<size_t>(end - begin) : 0;
    size_t blockStart = static_cast<size_t>(block) * m_BlockSize;
    size_t available = m_MaximumPosition > blockStart ? m_MaximumPosition - blockStart : 0;
    if (available < m_BlockLength)
        m_BlockLength = available;
    if (m_OutOfBounds)
        m_BlockLength = 0;
}

void CachedReader::SwitchToBlock(size_t position)
{
    int block = static_cast<int>(position / m_BlockSize);
    if (block != m_Block)
    {
        if (m_Block >= 0)
            m_Cacher->UnlockCacheBlock(m_Block);
        LockBlock(block);
    }
    m_Offset = position - static_cast<size_t>(block) * m_BlockSize;
}

void CachedReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    if (m_Cacher != nullptr && m_Block >= 0)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    // A source does not change length while it is read; taken once, it spares the
    // slow paths a virtual call each.
    m_FileLength = cacher.GetFileLength();
    m_MinimumPosition = position;
    // Saturates instead of wrapping: a range that runs past the address space
    // still fails the range checks below.
    m_MaximumPosition = size > SIZE_MAX - position ? SIZE_MAX : position + size;

    // A start past the source is out of bounds (checked below); the block and the
    // offset are taken from the end of the source then, so that offsets stay
    // small and no block index is derived from a hostile position.
    size_t start = std::min(position, m_FileLength);
    int block = static_cast<int>(start / m_BlockSize);
    // A new range is a new read: a reader kept across reads reports and
    // silences each read's first failure.
    m_OutOfBounds = false;
    LockBlock(block);
    m_Offset = start - static_cast<size_t>(block) * m_BlockSize;
    OutOfBoundsError(position, 0);
}

size_t CachedReader::End()
{
    size_t position = GetPosition();
    OutOfBoundsError(position, 0);
    if (m_Block >= 0)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_BlockBegin = nullptr;
    m_BlockLength = 0;
    m_Offset = 0;
    return position;
}

void CachedReader::OutOfBoundsErrorSlow(uint64_t position, uint64_t size)
{
    uint64_t end = size > UINT64_MAX - position ? UINT64_MAX : position + size;
    if (end > m_FileLength || end > m_MaximumPosition || position < m_MinimumPosition)
        SetOutOfBounds();
}

void CachedReader::SetOutOfBounds()
{
    // One message however many of the limits a read crosses.
    // The files a player reads are the game's own: a player cannot remove and
    // rebuild them, so the message only says what is wrong and where.
    LogError(std::string("The file '") + GetSerializedFilePathName() +
             "' is corrupted: an object in it reads past its data.\n[Position out of bounds!]");
    m_OutOfBounds = true;
    m_BlockLength = 0;
}

bool CachedReader::CheckReadRangeSlow(uint64_t byteCount)
{
    OutOfBoundsError(GetPosition(), byteCount);
    return !m_OutOfBounds;
}

void CachedReader::CopyFromLockedBlock(uint8_t* destination, size_t position, size_t size) const
{
    size_t blockStart = static_cast<size_t>(m_Block) * m_BlockSize;
    size_t from = std::max(position, blockStart);
    size_t to = std::min(position + size, blockStart + m_BlockLength);
    if (from < to)
        memcpy(destination + (from - position), m_BlockBegin + (from - blockStart), to - from);
}

void CachedReader::UpdateReadCache(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    OutOfBoundsError(position, size);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    SwitchToBlock(position);
    if (m_Offset + size <= m_BlockLength)
    {
        memcpy(out, m_BlockBegin + m_Offset, size);
        m_Offset += size;
        return;
    }
    // The read runs into the next block (it is at most one block long): its head
    // comes from this block, the rest from the next, which stays locked.
    CopyFromLockedBlock(out, position, size);
    SwitchToBlock(position + size);
    CopyFromLockedBlock(out, position, size);
}

void CachedReader::Read(void* destination, size_t size)
{
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_Offset <= m_BlockLength && size <= m_BlockLength - m_Offset)
    {
        memcpy(out, m_BlockBegin + m_Offset, size);
        m_Offset += size;
        return;
    }
    size_t position = GetPosition();
    OutOfBoundsError(position, size);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    if (position % m_BlockSize != 0)
    {
        size_t head = std::min(size, m_BlockSize - position % m_BlockSize);
        UpdateReadCache(out, head);
        out += head;
        size -= head;
        position += head;
    }
    size_t wholeBlocks = (std::min(m_FileLength, position + size) - position) / m_BlockSize;
    if (wholeBlocks > 0)
    {
        size_t direct = wholeBlocks * m_BlockSize;
        m_Cacher->DirectRead(out, position, direct);
        // The position now lies past the locked block; the next read switches.
        m_Offset += direct;
        out += direct;
        size -= direct;
    }
    while (size > 0)
    {
        size_t chunk = std::min(size, m_BlockSize);
        UpdateReadCache(out, chunk);
        out += chunk;
        size -= chunk;
    }
}

void CachedReader::Skip(size_t size)
{
    if (m_Offset <= m_BlockLength && size <= m_BlockLength - m_Offset)
    {
        m_Offset += size;
        return;
    }
    size_t position = GetPosition();
    size_t target = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    OutOfBoundsError(target, 0);
    if (m_OutOfBounds)
        return;
    SwitchToBlock(target);
}

void CachedReader::SetPositionSlow(size_t position)
{
    OutOfBoundsError(position, 0);
    if (m_OutOfBounds)
        return;
    SwitchToBlock(position);
}

void CachedReader::LockCacheBlockBounded()
{
    LockBlock(m_Block);
}

void CachedReader::InitResourceImages(const ResourceImageGroup& group)
{
    m_ResourceImageGroup = group;
}

void CachedReader::SetActiveResourceImage(ResourceImageMode mode)
{
    m_ActiveResourceImage = (mode >= 0 && mode < kResourceImageCount) ? m_ResourceImageGroup.resourceImages[mode] : nullptr;
}

uint8_t* CachedReader::FetchResourceImageData(uint32_t offset, uint64_t size)
{
    ResourceImage* image = m_ActiveResourceImage;
    if (image == nullptr || image->GetData() == nullptr)
    {
        LogError(std::string("Resource image for '") + GetSerializedFilePathName() + "' couldn't be loaded!");
        return nullptr;
    }
    // Offset and size come from the file: both are checked against the image.
    if (offset > image->GetSize() || size > image->GetSize() - offset)
    {
        if (!m_OutOfBounds)
            SetOutOfBounds();
        return nullptr;
    }
    return image->GetData() + offset;
}

void CachedReader::GetStreamingInfo(uint32_t offset, uint32_t size, StreamingInfo& info) const
{
    info.offset = offset;
    info.size = size;
    info.path = m_ActiveResourceImage != nullptr ? m_ActiveResourceImage->GetPathName() : std::string();
}

const char* CachedReader::GetSerializedFilePathName() const
{
    return m_Cacher != nullptr ? m_Cacher->GetPathName() : "";
}

const char* GetNicePath(const CacheReaderBase& cacher)
{
    return cacher.GetPathName();
}

void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t blockSize = cacher.GetCacheSize();
    size_t first = position / blockSize;
    size_t last = (position + size - 1) / blockSize;
    for (size_t block = first; block <= last; ++block)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        cacher.LockCacheBlock(static_cast<int>(block), begin, end);
        size_t blockStart = block * blockSize;
        size_t length = (begin != nullptr && end > begin) ? static_cast<size_t>(end - begin) : 0;
        size_t from = std::max(position, blockStart);
        size_t to = std::min(position + size, blockStart + length);
        if (from < to)
            memcpy(out + (from - position), begin + (from - blockStart), to - from);
        cacher.UnlockCacheBlock(static_cast<int>(block));
    }
}
