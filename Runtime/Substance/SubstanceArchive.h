// The asset that carries one packed substance package (class 184). The bytes
// and the per-package linking state live in a reference-counted
// SubstanceArchiveData, so materials keep using them while or after the
// archive object goes away.
#pragma once

#include <map>
#include <set>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"

class SubstanceArchiveData : public ThreadSharedObject
{
public:
    SubstanceArchiveData();
    ~SubstanceArchiveData() override;

    // Keeps a private copy of a link result under the prototype name; the
    // first copy stays (a second save warns and answers false).
    bool SaveLinkedBinaryData(const std::string& prototypeName, const unsigned char* data, int length);
    bool IsCloneDataAvailable(const std::string& prototypeName) const;
    // Null for a name that is not stored.
    const unsigned char* GetLinkedBinaryData(const std::string& prototypeName) const;
    int GetLinkedBinaryDataSize(const std::string& prototypeName) const;

    std::map<std::string, std::pair<unsigned char*, int>> m_LinkedBinaryData;
    int m_ArchiveInstanceID = 0;
    dynamic_array<uint8_t> m_PackageData;
    bool m_AssemblyPushed = false;
    std::set<std::string> m_PushedPrototypes;
};

class SubstanceArchive : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SubstanceArchive(MemLabelId label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    SubstanceArchiveData* GetData() const { return m_Data; }
    const dynamic_array<uint8_t>& GetPackageData() const { return m_Data->m_PackageData; }
    void SetPackageData(const uint8_t* data, size_t size);

private:
    SubstanceArchiveData* m_Data;
};
