#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"

RemapPPtrTransfer::RemapPPtrTransfer(TransferInstructionFlags flags, bool readPPtrs)
    : m_Functor(nullptr), m_MetaFlags(kMemTempAlloc), m_CurrentMetaFlags(kNoTransferFlags), m_ReadPPtrs(readPPtrs)
{
    m_Flags = flags;
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(kNoTransferFlags);
}

void RemapPPtrTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_CurrentMetaFlags = m_CurrentMetaFlags | flags;
    m_MetaFlags.push_back(m_CurrentMetaFlags);
}

void RemapPPtrTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unbalanced pop is class code's mistake and must
    // not take the stack below its base.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
    m_CurrentMetaFlags = m_MetaFlags.back();
}

void RemapPPtrTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    m_MetaFlags.back() = m_MetaFlags.back() | flags;
    m_CurrentMetaFlags = m_MetaFlags.back();
}

Object* FindOrLoadObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

int IDCollectorFunctor::GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kMetaFollowReference) == 0 || oldInstanceID == 0)
        return oldInstanceID;
    Object* object = FindOrLoadObject(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    if (m_IDs->insert(oldInstanceID).second)
        m_Pending.push_back(oldInstanceID);
    return oldInstanceID;
}

void IDCollectorFunctor::Drain()
{
    while (!m_Pending.empty())
    {
        // Looked up again: the visits before this one may have loaded or
        // unloaded objects, and only a live object is visited.
        Object* object = Object::IDToPointer(m_Pending.back());
        m_Pending.pop_back();
        if (object == nullptr)
            continue;
        RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
    }
}
