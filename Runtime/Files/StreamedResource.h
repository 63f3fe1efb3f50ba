// Bytes that lie outside a serialized file: the file that holds them, the position of
// the first byte in it and their number (audio clips keep their samples this way).
//
// Stored form, in this order, each field with meta flag 0x1 and no version:
// "m_Source" as a string (32-bit length, the bytes, padding to a multiple of 4),
// "m_Offset" and "m_Size" as 8-byte "UInt64" values; a file of the other byte order
// reverses each 64-bit value as a whole.
#pragma once

#include <cstdint>
#include <string>

struct StreamedResource
{
    // The meta flag every field carries in the stored form.
    static const uint32_t kFieldMetaFlags = 0x1;

    std::string m_Source;
    uint64_t m_Offset;
    uint64_t m_Size;

    StreamedResource() : m_Offset(0), m_Size(0) {}

    // The same source bytes, offset and size.
    bool operator==(const StreamedResource& other) const;
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    // One field list for every transfer kind; the reference remapper finds no object
    // references in it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kFieldMetaFlags);
        transfer.Transfer(m_Offset, "m_Offset", kFieldMetaFlags);
        transfer.Transfer(m_Size, "m_Size", kFieldMetaFlags);
    }
};
