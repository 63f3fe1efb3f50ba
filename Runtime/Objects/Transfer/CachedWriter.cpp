/*
 * Streams bytes into fixed-size blocks, holding one block locked at a time. InitWrite must come
 * first, since every write works on the pointers it sets up. Small writes advance the current
 * pointer; one that reaches the block end goes through UpdateWriteCache, which moves the lock
 * forward. CompleteWriting ends the sequence and leaves no block to write into.
 */
#include "Runtime/Objects/Transfer/CachedWriter.h"

#include <algorithm>

void CachedWriter::ActiveWriter::InitActiveWriter(CacheWriterBase& writer)
{
    cacher = &writer;
    block = 0;
    writer.LockCacheBlock(0, blockBegin, blockEnd);
    current = blockBegin;
}

void CachedWriter::LockBlock(int block)
{
    m_Active.cacher->UnlockCacheBlock(m_Active.block);
    m_Active.block = block;
    m_Active.cacher->LockCacheBlock(block, m_Active.blockBegin, m_Active.blockEnd);
    // Equal null pointers make the room count as 0, so later writes copy nothing here.
    if (m_Active.blockBegin == nullptr)
        m_Active.blockEnd = nullptr;
}

void CachedWriter::UpdateWriteCache(const void* source, size_t size)
{
    size_t blockSize = m_Active.cacher->GetCacheSize();
    if (size > blockSize)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    size_t position = GetPosition();
    size_t room = static_cast<size_t>(m_Active.blockEnd - m_Active.current);
    // The head has to be stored before LockBlock, which gives up this block. With 16-byte blocks,
    // 8 bytes written at position 12 put 4 here; end is 20, so block 1 gets locked, current lands
    // at offset 4 and the final copy stores the other 4.
    if (room > 0)
        memcpy(m_Active.current, in, std::min(room, size));

    size_t end = position + size;
    size_t target = end / blockSize;
    if (target == static_cast<size_t>(m_Active.block))
        m_Active.current += std::min(room, size);
    else if (target == static_cast<size_t>(m_Active.block) + 1)
    {
        LockBlock(static_cast<int>(target));
        size_t offset = end - target * blockSize;
        size_t length = static_cast<size_t>(m_Active.blockEnd - m_Active.blockBegin);
        m_Active.current = m_Active.blockBegin + std::min(offset, length);
    }

    // The part that lies in the block now locked (the same bytes again when the
    // block did not change).
    size_t blockStart = static_cast<size_t>(m_Active.block) * blockSize;
    size_t length = static_cast<size_t>(m_Active.blockEnd - m_Active.blockBegin);
    size_t from = std::max(position, blockStart);
    size_t to = std::min(end, blockStart + length);
    if (from < to)
        memcpy(m_Active.blockBegin + (from - blockStart), in + (from - position), to - from);
}

void CachedWriter::Write(const void* source, size_t size)
{
    if (size == 0)
        return;
    if (size < static_cast<size_t>(m_Active.blockEnd - m_Active.current))
    {
        memcpy(m_Active.current, source, size);
        m_Active.current += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    size_t blockSize = m_Active.cacher->GetCacheSize();
    // The first chunk fills the current block, the others are whole blocks: each
    // byte is then copied once and each chunk ends by locking the next block.
    size_t chunk = std::min(size, static_cast<size_t>(m_Active.blockEnd - m_Active.current));
    // Without room the chunk would stay 0 and the loop would never finish.
    if (chunk == 0)
        chunk = std::min(size, blockSize);
    while (size > 0)
    {
        UpdateWriteCache(in, chunk);
        in += chunk;
        size -= chunk;
        chunk = std::min(size, blockSize);
    }
}

void CachedWriter::Align4Write()
{
    static const uint8_t kZero = 0;
    // The outer modulo turns a padding of 4 into 0: offset 5 needs 3 bytes, offset 8 none.
    size_t padding = (4 - static_cast<size_t>(m_Active.current - m_Active.blockBegin) % 4) % 4;
    for (size_t i = 0; i < padding; ++i)
    {
        // The last byte of a block is left to the slow path, which then locks the next one.
        if (1 < static_cast<size_t>(m_Active.blockEnd - m_Active.current))
            *m_Active.current++ = 0;
        else
            UpdateWriteCache(&kZero, 1);
    }
}

void CachedWriter::SetPosition(size_t position)
{
    size_t blockSize = m_Active.cacher->GetCacheSize();
    size_t target = position / blockSize;
    if (target == static_cast<size_t>(m_Active.block) + 1)
        LockBlock(static_cast<int>(target));
    else if (target != static_cast<size_t>(m_Active.block))
        return;
    size_t offset = position - target * blockSize;
    size_t length = static_cast<size_t>(m_Active.blockEnd - m_Active.blockBegin);
    m_Active.current = m_Active.blockBegin + std::min(offset, length);
}

bool CachedWriter::CompleteWriting()
{
    // Taken before the reset below, because the position is computed from the pointers and block
    // index that it clears.
    size_t position = GetPosition();
    m_Active.cacher->UnlockCacheBlock(m_Active.block);
    m_Active.block = -1;
    m_Active.current = m_Active.blockBegin = m_Active.blockEnd = nullptr;
    return m_Active.cacher->CompleteWriting(position);
}
