/*
 * Keeps a run of UTF-16 units in three fields, where owns alone decides whether the units are
 * freed. Converting, copying and adopting a buffer lead to owned storage, while borrowing points
 * at foreign units. Copying, borrowing and adopting a different buffer first drop the earlier
 * contents through FreeOwned.
 */
#include "Runtime/Core/Strings/UTF16String.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
void FreeUnits(UTF16* units)
{
    if (units != nullptr)
        free_alloc_internal(units, kMemUTF16String);
}

// One unit per UTF-8 byte is always enough. Converts into a new owned buffer; null
// (and count 0) for empty text or a text too long for a 32-bit count.
UTF16* ConvertToNewBuffer(const char* utf8, int& count, bool& ok)
{
    count = 0;
    ok = false;
    size_t bytes = utf8 != nullptr ? strlen(utf8) : 0;
    // The bound also keeps the buffer's size in bytes, two per unit, within INT_MAX.
    if (bytes == 0 || bytes > (size_t)INT_MAX / 2)
        return nullptr;
    UTF16* units = AllocateUTF16Memory(bytes * sizeof(UTF16));
    if (units == nullptr)
        return nullptr;
    ok = ConvertUTF8toUTF16(utf8, (int)bytes, units, count);
    return units;
}
}

UTF16* AllocateUTF16Memory(size_t byteCount)
{
    return static_cast<UTF16*>(malloc_internal(byteCount, 16, kMemUTF16String, kAllocateOptionNone, __FILE__, __LINE__));
}

UTF16String::UTF16String(const char* utf8) : text(nullptr), length(0), owns(false)
{
    InitFromCharPointer(utf8);
}

bool UTF16String::InitFromCharPointer(const char* utf8)
{
    bool ok;
    text = ConvertToNewBuffer(utf8, length, ok);
    // Ownership follows the buffer, not the result: illegal text returns false yet leaves a buffer
    // of length 0 that the destructor must free.
    owns = text != nullptr;
    return ok;
}

UTF16String::UTF16String(const UTF16String& other) : text(nullptr), length(0), owns(false)
{
    // CopyString reads owns through FreeOwned, so the members must already describe an empty
    // string.
    CopyString(other);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        CopyString(other);
    return *this;
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

void UTF16String::FreeOwned()
{
    if (owns)
        FreeUnits(text);
    text = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::CopyString(const UTF16String& other)
{
    if (this == &other)
        return;
    // Releasing first means that a failed allocation leaves the string empty, not with its earlier
    // contents.
    FreeOwned();
    if (other.length <= 0 || other.text == nullptr)
        return;
    text = AllocateUTF16Memory((size_t)other.length * sizeof(UTF16));
    if (text == nullptr)
        return;
    memcpy(text, other.text, (size_t)other.length * sizeof(UTF16));
    length = other.length;
    owns = true;
}

void UTF16String::BorrowString(const UTF16* units, int count)
{
    FreeOwned();
    if (units == nullptr || count <= 0)
        return;
    // The const is dropped only because text serves both modes; with owns false, FreeOwned leaves
    // these units alone.
    text = const_cast<UTF16*>(units);
    length = count;
    owns = false;
}

void UTF16String::TakeOverPreAllocatedUTF16Bytes(UTF16* units, int count)
{
    // FreeOwned would release the very buffer being adopted, so the same pointer only updates the
    // length and ownership.
    if (units == text)
    {
        length = count;
        owns = units != nullptr;
        return;
    }
    FreeOwned();
    text = units;
    length = units != nullptr ? count : 0;
    owns = units != nullptr;
}

void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, UTF16* units, int count)
{
    string->TakeOverPreAllocatedUTF16Bytes(units, count);
}

void UTF8ToUTF16String(const char* utf8, UTF16String& out)
{
    int count;
    bool ok;
    UTF16* units = ConvertToNewBuffer(utf8, count, ok);
    out.TakeOverPreAllocatedUTF16Bytes(units, count);
    // An owned buffer of illegal text keeps length 0, as the constructor does.
    (void)ok;
}
