// Per-run flags of a transfer: what the run is for and how its data is stored.
//
// The transfer kinds test the named bits; every other bit travels unchanged from
// the caller to class code, which may test bits of its own.
#pragma once

#include <cstdint>

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References are stored as file identifiers ("m_FileID", "m_PathID") and
    // translated to and from instance IDs; without it the instance ID is stored.
    kTransferFileReferences = 0x1,
    // Type-tree generation gives no index to fields flagged kMetaIndexOptional.
    kTransferSkipOptionalIndices = 0x20,
    // The stored data has the opposite byte order.
    kTransferSwapBytes = 0x200,
    // The run copies one object's data into another in memory; class code leaves
    // out its links to the owning game object and the transform hierarchy.
    kTransferInMemoryCopy = 0x4000,
    // The object is read for the loading thread; immediate references preallocate
    // their objects for it.
    kTransferOnLoadingThread = 0x800000,
    // The object comes from the built-in resources file.
    kTransferBuiltinFile = 0x1000000,
    // The target accepts position-independent blobs.
    kTransferAllowBlobs = 0x4000000
};

inline TransferInstructionFlags operator|(TransferInstructionFlags a, TransferInstructionFlags b)
{
    return static_cast<TransferInstructionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

inline bool HasFlag(TransferInstructionFlags flags, TransferInstructionFlags flag)
{
    return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}
