/*
 * Stores the bytes of a substance package and, under prototype names, private copies of link
 * results. Loading fills the package bytes of a shared data object, and waking stamps that object
 * with the archive's instance ID. Link results are added at run time and are not serialized.
 * Nothing here takes a lock, so callers must order their own access.
 */
#include "Runtime/Substance/SubstanceArchive.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(SubstanceArchive, kObjectClassFlagsNone)

SubstanceArchiveData::SubstanceArchiveData() : ThreadSharedObject(kMemSubstance), m_PackageData(kMemDynamicArray) {}

SubstanceArchiveData::~SubstanceArchiveData()
{
    // The map holds raw pointers and would not free them itself.
    for (auto& entry : m_LinkedBinaryData)
        VEZOD_FREE(kMemSubstance, entry.second.first);
    m_LinkedBinaryData.clear();
    m_PushedPrototypes.clear();
}

bool SubstanceArchiveData::SaveLinkedBinaryData(const std::string& prototypeName, const unsigned char* data, int length)
{
    if (m_LinkedBinaryData.count(prototypeName) != 0)
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    unsigned char* copy = length > 0 ? static_cast<unsigned char*>(malloc_internal(static_cast<size_t>(length), 32, kMemSubstance,
                                                                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
                                     : nullptr;
    // Zero or negative lengths, null data and a failed allocation all end here under the same
    // warning. With null data the allocation may already have succeeded, so the copy is freed
    // first.
    if (length < 0 || data == nullptr || copy == nullptr)
    {
        if (copy != nullptr)
            VEZOD_FREE(kMemSubstance, copy);
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(copy, data, static_cast<size_t>(length));
    // The map owns the copy from here on, until the destructor frees it.
    m_LinkedBinaryData[prototypeName] = {copy, length};
    return true;
}

bool SubstanceArchiveData::IsCloneDataAvailable(const std::string& prototypeName) const
{
    return m_LinkedBinaryData.count(prototypeName) != 0;
}

// The buffer stays owned by this object: callers must not free it, and may use it only while the
// data object is alive.
const unsigned char* SubstanceArchiveData::GetLinkedBinaryData(const std::string& prototypeName) const
{
    auto found = m_LinkedBinaryData.find(prototypeName);
    return found == m_LinkedBinaryData.end() ? nullptr : found->second.first;
}

int SubstanceArchiveData::GetLinkedBinaryDataSize(const std::string& prototypeName) const
{
    auto found = m_LinkedBinaryData.find(prototypeName);
    return found == m_LinkedBinaryData.end() ? 0 : found->second.second;
}

SubstanceArchive::SubstanceArchive(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(VEZOD_NEW(SubstanceArchiveData, kMemSubstance)())
{
}

SubstanceArchive::~SubstanceArchive()
{
    // Drops only the archive's own reference; the data lives on while others hold one.
    m_Data->Release();
}

void SubstanceArchive::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Data->m_ArchiveInstanceID = GetInstanceID();
}

void SubstanceArchive::SetPackageData(const uint8_t* data, size_t size)
{
    // Refills the shared object in place, so its other holders see the new bytes too.
    m_Data->m_PackageData.assign(data, data + size);
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data->m_PackageData, "m_PackageData");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

void RegisterClass_SubstanceArchive()
{
    RegisterInitializeClassCallback(kSubstanceArchiveClassID, &SubstanceArchive::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_SubstanceArchiveRegistration(kSubstanceArchiveClassID, RegisterClass_SubstanceArchive);
