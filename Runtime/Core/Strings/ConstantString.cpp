/*
 * Points each handle at a common string or at a counted heap block. Assignment first obtains the
 * new text by lookup, copy or an added reference, then calls Release on the old text and stores
 * the pointer. Counts change atomically but a handle's own pointer does not, so two threads must
 * not assign one handle at once.
 */
#include "Runtime/Core/Strings/ConstantString.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/CommonStrings.h"

namespace
{
constexpr uint32_t kMaxRefCount = 0xFFFFu;

// Valid only for text from AllocateCopy: a common string has no header, so callers test IsInBuffer
// first.
inline uint32_t* HeaderOf(const char* text)
{
    return reinterpret_cast<uint32_t*>(const_cast<char*>(text)) - 1;
}

const char* AllocateCopy(const char* text, MemLabelId label)
{
    size_t length = strlen(text);
    // Four header bytes, the text and its terminator: a text of 4 characters takes 9 bytes.
    char* block = static_cast<char*>(malloc_internal(length + 5, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return Vezod::CommonString::gLiteralEmpty;  // the memory manager reported it
    uint32_t header = (label.identifier << 16) + 1;
    memcpy(block, &header, sizeof(header));
    memcpy(block + 4, text, length + 1);
    return block + 4;
}

// Adds a reference unless the count is full. The count has 16 bits: passing 65,535
// would carry into the label and a later release would free the block while other
// handles still use it, so a full block is not shared any more.
bool TryRetain(const char* text)
{
    uint32_t* header = HeaderOf(text);
    uint32_t word = __atomic_load_n(header, __ATOMIC_RELAXED);
    do
    {
        // A failed exchange reloads word, so the limit is tested again on each attempt.
        if (GetRefCount(word) >= kMaxRefCount)
            return false;
    } while (!__atomic_compare_exchange_n(header, &word, word + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    return true;
}
}

ConstantString::ConstantString() : m_Buffer(Vezod::CommonString::gLiteralEmpty) {}

ConstantString::ConstantString(const char* text, MemLabelId label) : m_Buffer(nullptr)
{
    // The null start makes the Release inside assign do nothing.
    assign(text, label);
}

ConstantString::ConstantString(const ConstantString& other) : m_Buffer(nullptr)
{
    assign(other);
}

ConstantString::~ConstantString()
{
    Release();
}

ConstantString& ConstantString::operator=(const char* text)
{
    assign(text, kMemString);
    return *this;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    assign(other);
    return *this;
}

bool ConstantString::is_common() const
{
    return m_Buffer != nullptr && Vezod::CommonString::IsInBuffer(m_Buffer);
}

void ConstantString::Release()
{
    if (m_Buffer == nullptr || Vezod::CommonString::IsInBuffer(m_Buffer))
        return;
    uint32_t* header = HeaderOf(m_Buffer);
    uint32_t word = __atomic_sub_fetch(header, 1, __ATOMIC_ACQ_REL);
    // The last handle frees the block from its header on. The label comes from the word already
    // fetched, because after the decrement another thread may free the block.
    if (GetRefCount(word) == 0)
        free_alloc_internal(header, GetLabel(word));
    m_Buffer = nullptr;
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    // The text may be this handle's own block: copy or reference it before releasing.
    const char* source = text != nullptr ? text : "";
    const char* common = GetCommonStringTable().FindCommonString(source);
    const char* fresh = common != nullptr ? common : AllocateCopy(source, label);
    Release();
    m_Buffer = fresh;
}

void ConstantString::assign(const ConstantString& other)
{
    if (this == &other || m_Buffer == other.m_Buffer)
        return;
    const char* shared = other.m_Buffer;
    // Null and common pointers are shared without counting. A block already at 65,535 references
    // is copied under its own label, and the copy starts at 1.
    if (shared != nullptr && !Vezod::CommonString::IsInBuffer(shared) && !TryRetain(shared))
    {
        uint32_t word = __atomic_load_n(HeaderOf(shared), __ATOMIC_RELAXED);
        shared = AllocateCopy(shared, GetLabel(word));
    }
    Release();
    m_Buffer = shared;
}

void ConstantString::create_empty()
{
    Release();
    m_Buffer = Vezod::CommonString::gLiteralEmpty;
}

void ConstantString::cleanup()
{
    Release();
    // Release leaves a common pointer in place, so the null is stored here.
    m_Buffer = nullptr;
}
