// The stored form of object references: {"m_FileID" int32, "m_PathID" int64}.
//
// With kTransferFileReferences the pair is a file-local identifier that the
// persistent manager maps to and from instance IDs; without it the first field
// is the instance ID itself and the second is zero. The streamed kinds call
// these from their TransferPPtr.
#pragma once

#include <cstdint>

#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

int InstanceIDFromStoredReference(int32_t fileID, int64_t pathID, TransferInstructionFlags flags);
void StoredReferenceFromInstanceID(int instanceID, TransferInstructionFlags flags, int32_t& fileID, int64_t& pathID);
// An immediate reference resolves its object as soon as it is read; on the
// loading thread (file references read there) it is preallocated instead.
void ResolveImmediateReference(int instanceID, TransferInstructionFlags flags);
