// Small value types of serialized files: an external reference and the block
// vector the references live in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/VezodGUID.h"

// One external reference of a serialized file: the file that local file index
// i (counted from 1) of its references names. The path is kept exactly as it
// was stored; files may come from anywhere, so whoever opens it decides whether
// it may be opened.
struct FileIdentifier
{
    std::string pathName;
    int type = 0;
    VezodGUID guid;

    FileIdentifier() {}
    FileIdentifier(const std::string& path, const VezodGUID& g, int t) : pathName(path), type(t), guid(g) {}
    bool operator==(const FileIdentifier& o) const { return pathName == o.pathName && type == o.type && guid == o.guid; }
};

// A growable sequence stored in blocks of a fixed number of entries: entries
// never move when it grows, so references to them stay valid while more are
// appended (the persistent manager holds references to external references
// while it adds new ones).
template<class T>
class dynamic_block_vector
{
public:
    enum { kDefaultBlockSize = 1024 };

    explicit dynamic_block_vector(MemLabelId label = kMemDynamicArray, size_t blockSize = kDefaultBlockSize)
        : m_BlockSize(blockSize ? blockSize : 1), m_Size(0), m_Label(label), m_Blocks(label)
    {
    }
    ~dynamic_block_vector() { clear(); }
    dynamic_block_vector(const dynamic_block_vector&) = delete;
    dynamic_block_vector& operator=(const dynamic_block_vector&) = delete;

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t block_size() const { return m_BlockSize; }
    size_t block_count() const { return m_Blocks.size(); }

    T& operator[](size_t i) { return m_Blocks[i / m_BlockSize][i % m_BlockSize]; }
    const T& operator[](size_t i) const { return m_Blocks[i / m_BlockSize][i % m_BlockSize]; }
    T& back() { return (*this)[m_Size - 1]; }

    void push_back() { emplace_back(); }
    void push_back(const T& value) { emplace_back(value); }
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == m_Blocks.size() * m_BlockSize)
        {
            T* block = static_cast<T*>(VEZOD_MALLOC_ALIGNED(m_Label, sizeof(T) * m_BlockSize, alignof(T) > 16 ? alignof(T) : 16));
            m_Blocks.push_back(block);
        }
        T* slot = &(*this)[m_Size];
        new (slot) T(std::forward<Args>(args)...);
        ++m_Size;
        return *slot;
    }
    void pop_back()
    {
        --m_Size;
        (*this)[m_Size].~T();
        // The last block goes once no entry lies in it.
        if (m_Size == (m_Blocks.size() - 1) * m_BlockSize)
        {
            VEZOD_FREE(m_Label, m_Blocks.back());
            m_Blocks.pop_back();
        }
    }
    // Grows with default entries or shrinks to count entries.
    void resize(size_t count)
    {
        while (m_Size > count)
            pop_back();
        while (m_Size < count)
            emplace_back();
    }
    void clear()
    {
        while (m_Size > 0)
            pop_back();
    }

private:
    size_t m_BlockSize;
    size_t m_Size;
    MemLabelId m_Label;
    dynamic_array<T*> m_Blocks;
};
