/*
 * Moves bytes between the kit's element-counted calls and the file through one buffer that covers
 * the file range from m_CacheStart for m_CacheLength bytes. Reads fill it with aligned pages;
 * writes extend it until a block no longer fits. A failed transfer in Read or Write clears m_Ok.
 */
#include "Runtime/GI/Enlighten/VezodGeoStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/FileAccessor.h"

uint32_t VezodGeoStream::Read(void* destination, uint32_t size, uint32_t count)
{
    uint64_t n = uint64_t(size) * count;
    uint64_t p = m_Position;
    // Also keeps a size of zero away from the division at the end.
    if (n == 0)
        return 0;
    auto cached = [&] { return p >= m_CacheStart && p + n <= m_CacheStart + m_CacheLength; };
    if (!cached())
    {
        uint64_t page = p & ~uint64_t(kCacheSize - 1);
        // A 4-byte read at 4090 ends at 4094 and loads page 0; one at 4094 would end at 4098, so
        // it skips the cache.
        if (p + n <= page + kCacheSize)
        {
            uint64_t got = 0;
            if (!m_File.Read(page, kCacheSize, m_Cache, got))
            {
                m_CacheLength = 0;
                m_Ok = false;
                return 0;
            }
            m_CacheStart = page;
            m_CacheLength = got;
        }
    }
    // Tested again because the last page of a file can be short and may not hold the whole
    // request.
    if (cached())
    {
        memcpy(destination, m_Cache + (p - m_CacheStart), n);
        m_Position += n;
        return count;
    }
    uint64_t got = 0;
    if (m_File.Read(p, n, destination, got) && got == n)
    {
        m_Position += n;
        return count;
    }
    m_Ok = false;
    // Reports whole elements only, and the position stays where it was.
    return uint32_t(got / size);
}

uint32_t VezodGeoStream::Write(const void* source, uint32_t size, uint32_t count)
{
    uint64_t n = uint64_t(size) * count;
    uint64_t p = m_Position;
    // The block must start inside the gathered bytes or right behind them, so no gap is ever
    // written. With 4090 bytes gathered from 0, 10 more would end at 4100: the 4090 are written
    // out and the buffer restarts at 4090.
    bool fits = p >= m_CacheStart && p + n <= m_CacheStart + kCacheSize && p <= m_CacheStart + m_CacheLength;
    if (!fits)
    {
        if (m_CacheLength != 0)
        {
            uint64_t written = 0;
            if (!m_File.Write(m_CacheStart, m_CacheLength, m_Cache, written) || written != m_CacheLength)
            {
                m_Ok = false;
                return 0;
            }
            m_CacheLength = 0;
        }
        m_CacheStart = p;
    }
    if (n <= kCacheSize)
    {
        memcpy(m_Cache + (p - m_CacheStart), source, n);
        m_CacheLength = std::max(m_CacheLength, p + n - m_CacheStart);
        m_Position += n;
        return count;
    }
    // A block larger than the buffer never fits, so earlier bytes have already been written out
    // above and the file order holds.
    uint64_t written = 0;
    if (!m_File.Write(p, n, source, written) || written != n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    return count;
}

// On failure the bytes stay gathered, and only the result tells of it.
bool VezodGeoStream::FlushWriteCache()
{
    if (m_CacheLength == 0)
        return true;
    uint64_t written = 0;
    if (!m_File.Write(m_CacheStart, m_CacheLength, m_Cache, written) || written != m_CacheLength)
        return false;
    m_CacheLength = 0;
    return true;
}

uint64_t VezodGeoStream::GetLength() const { return m_File.Size(); }
