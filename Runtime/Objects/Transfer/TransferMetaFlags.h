// Per-field flags that class code passes with every transferred field.
//
// Type trees record them for each field; the transfer kinds act on the few
// below and hand every other bit on unchanged.
#pragma once

#include <cstdint>

enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    // An object reference that dependency collection follows.
    kMetaFollowReference = 0x40,
    // The field takes no type-tree index when the run skips optional indices.
    kMetaIndexOptional = 0x1000,
    // After this field the stream position advances to the next multiple of 4.
    kMetaAlignAfter = 0x4000,
    // Some field inside this one aligns, so its size depends on its position.
    kMetaChildAligns = 0x8000
};

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return static_cast<TransferMetaFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
