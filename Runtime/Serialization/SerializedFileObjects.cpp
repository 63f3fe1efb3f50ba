// Reading objects out of an opened serialized file.
#include "Runtime/Serialization/SerializedFile.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/CacheReaderBase.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transfer/TypeTreeUtility.h"

namespace
{
// 63 is binary 111111, so the six lowest flag bits are set together.
const int kAllHideFlags = 63;
}

// The object keeps what was read; the mismatch is only reported.
void SerializedFile::ReportSizeMismatch(int classID, uint64_t expectedSize, uint64_t readSize)
{
    if (classID == kMonoBehaviourClassID)
        ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                           "Did you #ifdef VEZOD_EDITOR a section of your serialized properties in any of your scripts?",
                           (int)readSize, (int)expectedSize).c_str());
    else
        ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                           Object::ClassIDToString(classID), (int)readSize, (int)expectedSize).c_str());
}

// A missing or rootless tree on either side counts as a difference. The state therefore leaves
// kNotCompared on each call, which is what stops CompareLayoutOnce from generating the layout
// again.
int SerializedFile::Type::CompareAgainstNewType(const TypeTree* current)
{
    bool equal = m_OldType != nullptr && current != nullptr && m_OldType->Root() && current->Root() &&
                 IsStreamedBinaryCompatible(m_OldType->Root(), current->Root());
    m_EqualState = equal ? kEqual : kDiffers;
    return m_EqualState;
}

// Appends to the list without clearing it. Objects whose class is unknown here, or has no factory
// to create it, are left out.
void SerializedFile::GetAllFileIDs(dynamic_array<int64_t>& identifiers) const
{
    for (const std::pair<int64_t, ObjectInfo>& entry : m_Objects)
    {
        Object::RTTI* rtti = Object::ClassIDToRTTI(entry.second.classID);
        if (rtti != nullptr && rtti->factory != nullptr)
            identifiers.push_back(entry.first);
    }
}

// The current layout is generated and compared once per stored type; the kept
// state then picks the reader for every later object of that type.
void SerializedFile::CompareLayoutOnce(Type& type, const ObjectInfo& info, Object& object)
{
    // A stored type can only be judged against an object of that same class. When the two differ
    // the state stays kNotCompared, and ReadObject then takes the tolerant path if a stored tree
    // exists.
    if (!m_HasTypeTrees || type.GetEqualState() != Type::kNotCompared || info.typeID != object.GetClassID())
        return;
    TypeTree current(kMemTypeTree);
    GenerateTypeTree(object, current, m_Options | static_cast<TransferInstructionFlags>(kLayoutComparisonFlag));
    type.CompareAgainstNewType(&current);
}

// Fills an object the caller has already created. An unknown identifier or a file without a reader
// returns early, leaving the object and oldTypeTree untouched.
void SerializedFile::ReadObject(int64_t localIdentifier, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldTypeTree,
                                bool* didReadTolerantly, Object& object)
{
    // Set before the early return, so the caller gets a defined answer even when nothing is read.
    if (didReadTolerantly != nullptr)
        *didReadTolerantly = false;
    const ObjectInfo* found = Find(localIdentifier);
    if (found == nullptr || m_ReadFile == nullptr)
        return;
    const ObjectInfo info = *found;
    Type& type = m_Types[info.typeID];
    CompareLayoutOnce(type, info, object);

    TransferInstructionFlags flags = m_Options | kTransferFileReferences;
    if (m_IsBigEndian)
        flags = flags | kTransferSwapBytes;
    if (mode == kCreateObjectFromNonMainThread)
        flags = flags | kTransferOnLoadingThread;
    object.SetIsPersistent(isPersistent);

    // Tests for "not kEqual" rather than kDiffers, so a type that was never compared is also read
    // by name. Without a stored tree there is nothing to look names up in, and the object is
    // streamed in the class's current layout.
    if (type.GetOldType() != nullptr && type.GetEqualState() != Type::kEqual)
    {
        ReadObjectTolerantly(info, type, flags, object);
        if (didReadTolerantly != nullptr)
            *didReadTolerantly = true;
    }
    else if (m_IsBigEndian)
        ReadObjectStreamed<true>(info, flags, object);
    else
        ReadObjectStreamed<false>(info, flags, object);

    if (oldTypeTree != nullptr)
        *oldTypeTree = type.GetOldType();
    // Done after the read, so it replaces any hide flags the read itself has set.
    if (HasFlag(m_Options, kTransferBuiltinFile))
        object.SetHideFlags(kAllHideFlags);
}

// kSwap must agree with the swap bit in flags; ReadObject sets both from m_IsBigEndian.
template<bool kSwap>
void SerializedFile::ReadObjectStreamed(const ObjectInfo& info, TransferInstructionFlags flags, Object& object)
{
    size_t start = m_ReadOffset + info.byteStart;
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& cache = transfer.Init(flags, object.GetMemoryLabel());
    cache.InitRead(*m_ReadFile, start, info.byteSize);
    // Resource images hold arrays in the file's native little-endian form only.
    if (!kSwap)
        cache.InitResourceImages(m_ResourceImageGroup);
    object.VirtualRedirectTransfer(transfer);
    size_t end = cache.End();
    // Both positions count from the start of the file, m_ReadOffset included. With start 100 and
    // byteSize 40, an end of 136 gives 36 bytes and a report. An end before start gives 0 instead
    // of wrapping to a huge unsigned number.
    uint64_t read = end >= start ? end - start : 0;
    if (read != info.byteSize)
        ReportSizeMismatch(info.classID, info.byteSize, read);
}
