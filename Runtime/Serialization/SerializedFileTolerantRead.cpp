// The tolerant branch of reading an object: the stored layout differs from the
// class's current one, so fields are found by name in the stored tree.
#include "Runtime/Serialization/SerializedFile.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

void SerializedFile::ReadObjectTolerantly(const ObjectInfo& info, const Type& type, TransferInstructionFlags flags, Object& object)
{
    size_t start = m_ReadOffset + info.byteStart;
    // Fields the stored layout lacks keep the class's defaults.
    object.Reset();
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(type.GetOldType()->Root(), start, info.byteSize, flags, object.GetMemoryLabel());
    cache.InitRead(*m_ReadFile, start, info.byteSize);
    object.VirtualRedirectTransfer(transfer);
    size_t end = cache.End();
    uint64_t read = end >= start ? end - start : 0;
    // Fields are found by name, so reading less than the stored size is normal.
    if (read > info.byteSize)
        ReportSizeMismatch(info.classID, info.byteSize, read);
}
