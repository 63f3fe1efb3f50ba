// The stream every transfer reads through.
//
// A CachedReader keeps one block of a cacher locked; reading a field that lies
// inside it is one comparison and one copy. Crossing a block, jumping and
// reading out of range go through the out-of-line slow paths.
//
// Every read stays inside the range given to InitRead and inside the source.
// The first read that would leave it logs the corrupted-file message once and
// sets the out-of-bounds state; from then on every read of this reader yields
// zeros. Positions are kept and compared as size_t, so a hostile size from a
// file cannot wrap past a range check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Objects/Transfer/CacheReaderBase.h"
#include "Runtime/Objects/Transfer/ResourceImage.h"

class CachedReader
{
public:
    CachedReader();

    // Binds the reader to [position, position + size) of the cacher and locks the
    // block holding position.
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);
    // Checks the position, unlocks the block and answers the absolute position;
    // callers compare it with the expected end of what they read.
    size_t End();

    // The fast path of every scalar.
    template<class T>
    void Read(T& data)
    {
        if (m_Offset + sizeof(T) <= m_BlockLength)
        {
            // Through a local: a copy straight into the field could alias this
            // reader's own members, which the compiler would then reload.
            T value;
            memcpy(&value, m_BlockBegin + m_Offset, sizeof(T));
            m_Offset += sizeof(T);
            data = value;
        }
        else
            UpdateReadCache(&data, sizeof(T));
    }
    // Bulk read of any size; whole blocks are read past the cache.
    void Read(void* destination, size_t size);
    void Skip(size_t size);
    // A position inside the locked block is only an offset; the tolerant reader
    // sets one for every field it reads.
    void SetPosition(size_t position)
    {
        const size_t blockStart = static_cast<size_t>(m_Block) * m_BlockSize;
        if (m_Block >= 0 && !m_OutOfBounds && position >= blockStart && position - blockStart < m_BlockLength && position >= m_MinimumPosition)
            m_Offset = position - blockStart;
        else
            SetPositionSlow(position);
    }
    // SetPosition then Read when both take their fast paths: true, with the
    // value read and the reader after it, when the value lies inside the
    // locked block; false, with nothing changed, otherwise. Without a call on
    // its way, so that a caller with a slow path apart saves no registers.
    template<class T>
    bool ReadInBlock(size_t position, T& data)
    {
        const size_t blockStart = static_cast<size_t>(m_Block) * m_BlockSize;
        if (m_Block < 0 || m_OutOfBounds || position < blockStart || position < m_MinimumPosition)
            return false;
        const size_t offset = position - blockStart;
        if (offset >= m_BlockLength || sizeof(T) > m_BlockLength - offset)
            return false;
        memcpy(&data, m_BlockBegin + offset, sizeof(T));
        m_Offset = offset + sizeof(T);
        return true;
    }
    // Moves to the next multiple of 4 counted from the block begin (block sizes
    // are multiples of 4, so this is absolute alignment); it never changes blocks.
    void Align4Read() { m_Offset = (m_Offset + 3) & ~static_cast<size_t>(3); }

    size_t GetPosition() const { return m_Offset + static_cast<size_t>(m_Block) * m_BlockSize; }
    size_t GetEndPosition() const { return m_MaximumPosition; }
    // Range check of byteCount bytes from the current position: counts read from
    // data go through here before anything is allocated for them. False (and the
    // out-of-bounds state set) when they do not all lie inside the range; zero
    // bytes always fit. Bytes inside the locked block are known to lie inside.
    bool CheckReadRange(uint64_t byteCount)
    {
        if (m_Offset <= m_BlockLength && byteCount <= m_BlockLength - m_Offset)
            return true;
        return CheckReadRangeSlow(byteCount);
    }
    bool IsOutOfBounds() const { return m_OutOfBounds; }

    // The range check: the first failure logs the corrupted-file message and sets
    // the out-of-bounds state, which silences every later check of this reader.
    // A tolerant read checks every position it walks to, so the passing check
    // inlines.
    void OutOfBoundsError(uint64_t position, uint64_t size)
    {
        if (m_OutOfBounds || Contains(position, size))
            return;
        OutOfBoundsErrorSlow(position, size);
    }
    // Whether [position, position + size) lies inside the range and the source;
    // unlike the check above it reports nothing.
    __attribute__((always_inline)) bool Contains(uint64_t position, uint64_t size) const
    {
        return position >= m_MinimumPosition && size <= m_MaximumPosition && position <= m_MaximumPosition - size && position + size <= m_FileLength;
    }
    // Locks the current block again, clamped to the end of the range (every
    // lock of this reader is clamped so, so no fast path reads past the range).
    void LockCacheBlockBounded();

    // The slow path of a read of at most one block.
    void UpdateReadCache(void* destination, size_t size);

    // Resource images.
    void InitResourceImages(const ResourceImageGroup& group);
    // Makes one image of the group active for the next array transferred.
    void SetActiveResourceImage(ResourceImageMode mode);
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // The bytes [offset, offset + size) of the active image, or null (logged) when
    // there is no image in memory or the stretch does not lie inside it.
    uint8_t* FetchResourceImageData(uint32_t offset, uint64_t size);
    void GetStreamingInfo(uint32_t offset, uint32_t size, StreamingInfo& info) const;

    const char* GetSerializedFilePathName() const;
    CacheReaderBase* GetCacher() const { return m_Cacher; }

private:
    bool CheckReadRangeSlow(uint64_t byteCount);
    void OutOfBoundsErrorSlow(uint64_t position, uint64_t size);
    void SetPositionSlow(size_t position);
    void SetOutOfBounds();
    void LockBlock(int block);
    void SwitchToBlock(size_t position);
    void CopyFromLockedBlock(uint8_t* destination, size_t position, size_t size) const;

    // Offset of the next byte from the block begin. It may lie past the block's
    // valid bytes (after alignment or a direct read); the next read then takes
    // the slow path, which switches to the block of the position.
    size_t m_Offset;
    const uint8_t* m_BlockBegin;
    // Valid bytes of the locked block, clamped to the end of the range; 0 once
    // the reader is out of bounds, so that no fast path succeeds.
    size_t m_BlockLength;
    CacheReaderBase* m_Cacher;
    int m_Block;
    size_t m_BlockSize;
    size_t m_FileLength;
    size_t m_MinimumPosition;
    size_t m_MaximumPosition;
    bool m_OutOfBounds;
    ResourceImage* m_ActiveResourceImage;
    ResourceImageGroup m_ResourceImageGroup;
};

// Reads [position, position + size) through the cacher's blocks.
void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size);

// The cacher's path name.
const char* GetNicePath(const CacheReaderBase& cacher);
