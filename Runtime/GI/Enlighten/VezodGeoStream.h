// The realtime-GI kit's stream over an open engine file. The kit's readers
// issue many two- and four-byte reads, so one 4096-byte page is cached; a read
// that crosses a page goes to the file directly. Writes are gathered into the
// same buffer. A stream is used for reading or for writing, never both.
#pragma once

#include <cstdint>

#include "External/Enlighten/Geo.h"

class FileAccessor;

class VezodGeoStream : public Geo::IGeoStream
{
public:
    enum { kCacheSize = 4096 };
    explicit VezodGeoStream(FileAccessor& file) : m_File(file) {}
    ~VezodGeoStream() override {}

    uint32_t Write(const void* source, uint32_t size, uint32_t count) override;
    uint32_t Read(void* destination, uint32_t size, uint32_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    // The cache is left alone: its content stays tied to its file position.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Eof; }
    bool IsOk() const override { return m_Ok; }
    uint64_t GetLength() const override;
    // Writes the gathered bytes; the destructor does not, so a writer calls it.
    bool FlushWriteCache();

    uint64_t GetCacheStart() const { return m_CacheStart; }
    uint64_t GetCacheLength() const { return m_CacheLength; }

private:
    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_Eof = false;
    uint64_t m_Position = 0;
    uint64_t m_CacheStart = 0;
    uint64_t m_CacheLength = 0;
    uint8_t m_Cache[kCacheSize];
};
