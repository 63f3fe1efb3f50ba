// The stream every transfer writes through.
//
// Like CachedReader it keeps one block of its cacher locked and writes fields
// straight into it. The inline test is strict (a write that would end exactly
// at the block end takes the slow path), so the slow path is where the next
// block gets locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Objects/Transfer/CacheWriterBase.h"

class CachedWriter
{
public:
    // The writer's whole state: current pointer, block, block index and cacher.
    struct ActiveWriter
    {
        uint8_t* current = nullptr;
        uint8_t* blockBegin = nullptr;
        uint8_t* blockEnd = nullptr;
        int block = -1;
        CacheWriterBase* cacher = nullptr;

        // Block 0 locked, current pointer at its begin.
        void InitActiveWriter(CacheWriterBase& writer);
        size_t GetPosition() const
        {
            return static_cast<size_t>(current - blockBegin) + static_cast<size_t>(block) * cacher->GetCacheSize();
        }
    };

    void InitWrite(CacheWriterBase& cacher) { m_Active.InitActiveWriter(cacher); }

    // The fast path of every scalar.
    template<class T>
    void Write(const T& data)
    {
        if (sizeof(T) < static_cast<size_t>(m_Active.blockEnd - m_Active.current))
        {
            memcpy(m_Active.current, &data, sizeof(T));
            m_Active.current += sizeof(T);
        }
        else
            UpdateWriteCache(&data, sizeof(T));
    }
    void Write(const void* source, size_t size);
    // Writes zero bytes up to the next multiple of 4.
    void Align4Write();
    // Within the current block or into the next one; anything else is ignored.
    void SetPosition(size_t position);
    size_t GetPosition() const { return m_Active.GetPosition(); }
    // Unlocks the block and lets the cacher keep exactly the bytes written.
    bool CompleteWriting();

    // The slow path of a write of at most one block; larger writes do nothing
    // (Write splits them).
    void UpdateWriteCache(const void* source, size_t size);

    CacheWriterBase* GetCacheBase() const { return m_Active.cacher; }
    const ActiveWriter& GetActiveWriter() const { return m_Active; }

private:
    void LockBlock(int block);

    ActiveWriter m_Active;
};
