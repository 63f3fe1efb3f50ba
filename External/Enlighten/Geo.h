// Geo: the base library of our realtime-GI kit. Identifiers, the kit's
// allocator hook, aligned blocks, its stream interface, its vector and matrix
// types and its wide strings.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace Geo
{
// Asks ready() for a moment before the caller goes to sleep on its own wait,
// and says whether it became true. A hand-off between the solver's threads
// costs the side that slept a wake-up, tens of microseconds on a loaded
// machine and more than a small system's whole solve; a solve is a burst of
// short phases, so the next hand-off mostly comes within the moment. Yielding
// rather than spinning hard leaves the processor to the thread doing the work
// when there are more threads than processors.
template<class Ready>
bool SpinBriefly(Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (unsigned i = 0;; ++i)
    {
        if (ready())
            return true;
        if ((i & 15) == 15 && std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::yield();
    }
}

// A 128-bit identifier: two unsigned 64-bit halves, ordered first half first.
struct GeoGuid
{
    uint64_t A;
    uint64_t B;

    static const GeoGuid Invalid;

    bool operator==(const GeoGuid& o) const { return A == o.A && B == o.B; }
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
    bool operator<(const GeoGuid& o) const { return A != o.A ? A < o.A : B < o.B; }
    // Four 32-bit words in memory order.
    uint32_t Word(int i) const;
    std::string ToString() const;
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is 16 bytes");

// The kit's allocator. Every kit allocation goes through the installed one;
// alignments below 16 are raised to 16, since kit records hold pointers and
// SSE-width fields on 64-bit machines.
class IGeoAllocator
{
public:
    virtual ~IGeoAllocator() {}
    virtual void* AlignedMalloc(size_t size, size_t alignment, const char* description) = 0;
    virtual void AlignedFree(void* block) = 0;
};

// The standard allocator over the C library.
class AnsiAllocator : public IGeoAllocator
{
public:
    void* AlignedMalloc(size_t size, size_t alignment, const char* description) override;
    void AlignedFree(void* block) override;
};

// Installs the allocator (null restores the built-in C-library one).
void SetMemoryAllocator(IGeoAllocator* allocator);
IGeoAllocator* GetMemoryAllocator();
void* AlignedMalloc(size_t size, size_t alignment, const char* description = "");
void AlignedFree(void* block);

// Where the kit reports what it corrected or refused: the host installs a
// handler (null: the messages go nowhere). Levels: 1 error, 2 warning.
enum LogLevel
{
    kLogError = 1,
    kLogWarning = 2,
};
typedef void (*LogHandler)(int level, const char* message);
void SetLogHandler(LogHandler handler);
void Log(int level, const char* message);

// The kit's stream: element-counted reads and writes, positions and state.
class IGeoStream
{
public:
    virtual ~IGeoStream() {}
    virtual uint32_t Write(const void* source, uint32_t size, uint32_t count) = 0;
    virtual uint32_t Read(void* destination, uint32_t size, uint32_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    // The total length of what is read, so that readers can refuse sizes the
    // stream cannot back before they allocate; unknown is the largest value.
    virtual uint64_t GetLength() const { return ~uint64_t(0); }
};

// A stream over memory, for the kit's own writers and tests: reads stop at the
// end of the bytes, writes grow them.
class MemoryStream : public IGeoStream
{
public:
    MemoryStream() : m_Position(0), m_Ok(true) {}
    MemoryStream(const void* data, size_t size) : m_Data(static_cast<const char*>(data), size), m_Position(0), m_Ok(true) {}
    uint32_t Write(const void* source, uint32_t size, uint32_t count) override;
    uint32_t Read(void* destination, uint32_t size, uint32_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override { m_Position = position; return true; }
    bool IsEof() const override { return m_Position >= m_Data.size(); }
    bool IsOk() const override { return m_Ok; }
    uint64_t GetLength() const override { return m_Data.size(); }
    const std::string& Data() const { return m_Data; }

private:
    std::string m_Data;
    uint64_t m_Position;
    bool m_Ok;
};

// Four floats (x, y, z, w) in memory order.
struct v128
{
    float x, y, z, w;
};
inline v128 VConstruct(float x, float y, float z, float w) { return v128{x, y, z, w}; }

// Four kit vectors, numbered 0 to 3 in memory order.
struct Matrix
{
    v128 v[4];
};

template<class Char>
class GeoString
{
public:
    GeoString() {}
    explicit GeoString(std::basic_string<Char> text) : m_Text(std::move(text)) {}
    // Bad sequences become U+FFFD.
    static GeoString FromUtf8(const char* text);
    const Char* GetCString() const { return m_Text.c_str(); }
    size_t GetLength() const { return m_Text.size(); }

private:
    std::basic_string<Char> m_Text;
};
}  // namespace Geo
