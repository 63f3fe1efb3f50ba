// An immutable shared string handle.
//
// A common string (CommonStrings.h) is referenced in place: no allocation and no
// counting. Any other text is copied once into a block whose 32-bit header, in front
// of the text, holds the block's memory label (bits 16-31) and a reference count
// (bits 0-15); copies of the handle share the block.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"

class ConstantString
{
public:
    // The common empty string.
    ConstantString();
    explicit ConstantString(const char* text, MemLabelId label = kMemString);
    ConstantString(const ConstantString& other);
    ~ConstantString();

    ConstantString& operator=(const char* text);
    ConstantString& operator=(const ConstantString& other);

    void assign(const char* text, MemLabelId label);
    void assign(const ConstantString& other);
    void create_empty();
    // Releases the text and leaves the handle null (c_str() then answers "").
    void cleanup();

    const char* c_str() const { return m_Buffer != nullptr ? m_Buffer : ""; }
    bool empty() const { return m_Buffer == nullptr || m_Buffer[0] == 0; }
    // True when the text is one of the common strings, referenced without a block.
    bool is_common() const;
    // The raw pointer; null after cleanup.
    const char* data() const { return m_Buffer; }

    bool operator==(const ConstantString& other) const
    {
        return m_Buffer == other.m_Buffer || strcmp(c_str(), other.c_str()) == 0;
    }
    bool operator!=(const ConstantString& other) const { return !(*this == other); }
    bool operator==(const char* text) const { return strcmp(c_str(), text != nullptr ? text : "") == 0; }

private:
    void Release();

    const char* m_Buffer;
};

// The header word of an allocated text: label in bits 16-31, reference count in bits 0-15.
typedef uint32_t AllocatedStringHeader;

inline MemLabelId GetLabel(AllocatedStringHeader header) { return MemLabelId(header >> 16); }
inline void SetLabel(AllocatedStringHeader& header, MemLabelId label)
{
    header = (header & 0xFFFFu) | (label.identifier << 16);
}
inline uint32_t GetRefCount(AllocatedStringHeader word) { return word & 0xFFFFu; }

// The header of an allocated text (for inspection by tests and memory reports).
inline AllocatedStringHeader GetAllocatedStringHeader(const char* text)
{
    AllocatedStringHeader header;
    memcpy(&header, text - sizeof(header), sizeof(header));
    return header;
}
