/*
 * Translates object references between the stored pair and instance IDs; both directions branch on
 * kTransferFileReferences, so a pair must be read back under the same setting of that flag it was
 * written with.
 */
#include "Runtime/Objects/Transfer/PPtrTransfer.h"

#include "Runtime/Objects/LocalSerializedObjectIdentifier.h"
#include "Runtime/Objects/Object.h"

int InstanceIDFromStoredReference(int32_t fileID, int64_t pathID, TransferInstructionFlags flags)
{
    // The path ID is ignored here: a pair stored as (1234, 0) gives back 1234.
    if (!HasFlag(flags, kTransferFileReferences))
        return fileID;
    LocalSerializedObjectIdentifier identifier;
    identifier.localSerializedFileIndex = fileID;
    identifier.localIdentifierInFile = pathID;
    int instanceID = 0;
    LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    return instanceID;
}

void StoredReferenceFromInstanceID(int instanceID, TransferInstructionFlags flags, int32_t& fileID, int64_t& pathID)
{
    if (!HasFlag(flags, kTransferFileReferences))
    {
        fileID = instanceID;
        pathID = 0;
        return;
    }
    LocalSerializedObjectIdentifier identifier;
    InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
    fileID = identifier.localSerializedFileIndex;
    pathID = identifier.localIdentifierInFile;
}

void ResolveImmediateReference(int instanceID, TransferInstructionFlags flags)
{
    // Instance IDs stored directly never take the threaded path, even when the loading-thread flag
    // is set.
    bool threaded = HasFlag(flags, kTransferFileReferences) && HasFlag(flags, kTransferOnLoadingThread);
    PreallocateObjectFromPersistentManager(instanceID, threaded);
}
