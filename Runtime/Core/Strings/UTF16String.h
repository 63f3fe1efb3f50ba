// UTF-16 text for text layout, fonts and GUI contents. It owns its storage (label
// kMemUTF16String) or borrows characters that live elsewhere, such as a managed
// string's; a borrowed string is valid only while its source is alive and unmoved.
#pragma once

#include <cstddef>

#include "Runtime/Core/Strings/UTF8.h"

class UTF16String
{
public:
    UTF16String() : text(nullptr), length(0), owns(false) {}
    // Empty text gives the empty string; illegal UTF-8 gives length 0 (storage owned).
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // On a freshly constructed object; false for empty or illegal text.
    bool InitFromCharPointer(const char* utf8);
    void CopyString(const UTF16String& other);
    // Borrows the units without copying. The scripting host passes a managed string's
    // characters and length here.
    void BorrowString(const UTF16* units, int count);
    // Adopts a buffer from AllocateUTF16Memory as owned storage.
    void TakeOverPreAllocatedUTF16Bytes(UTF16* units, int count);

    bool IsEmpty() const { return length == 0; }

    UTF16* text;
    int length;  // in units, no terminator
    bool owns;

private:
    void FreeOwned();
};

// A block for TakeOverPreAllocatedUTF16Bytes (16-byte alignment, kMemUTF16String).
UTF16* AllocateUTF16Memory(size_t byteCount);
void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, UTF16* units, int count);
// Converts into a new owned buffer (none for an empty text) and replaces the contents.
void UTF8ToUTF16String(const char* utf8, UTF16String& out);
