#include "Runtime/Serialization/Remapper.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/Object.h"

#if defined(__GLIBCXX__)
// The pool's blocks must hold a tree node of either map, or every mapping would
// fall back to the general allocator.
static_assert(sizeof(std::_Rb_tree_node<std::pair<const SerializedObjectIdentifier, int> >) <= Remapper::kPoolBlockSize,
              "Remapper pool blocks are too small for the identifier map's nodes");
static_assert(sizeof(std::_Rb_tree_node<std::pair<const int, SerializedObjectIdentifier> >) <= Remapper::kPoolBlockSize,
              "Remapper pool blocks are too small for the instance ID map's nodes");
#endif

Remapper::Remapper(MemLabelId label)
    // The pool is used from whichever thread holds the persistent manager's main
    // mutex, so it must not check for one owning thread.
    : m_Pool(VEZOD_NEW(MemoryPool, label)(false, "Remapper pool", kPoolBlockSize, kPoolBubbleSize, kMemPoolAlloc))
    , m_SerializedObjectIdentifierToID(std::less<SerializedObjectIdentifier>(), IdentifierAllocator(m_Pool))
    , m_IDToSerializedObjectIdentifier(std::less<int>(), InstanceIDAllocator(m_Pool))
    , m_HighestInstanceID(0)
    , m_PreallocatedFirstID(0)
    , m_PreallocatedLastID(0)
    , m_PreallocatedFileIndex(-1)
    , m_Label(label)
{
}

Remapper::~Remapper()
{
    // The maps give their nodes back to the pool before it goes.
    m_SerializedObjectIdentifierToID.clear();
    m_IDToSerializedObjectIdentifier.clear();
    VEZOD_DELETE(m_Pool, m_Label);
}

int Remapper::PreallocatedInstanceID(int64_t localIdentifier) const
{
    // Local identifiers come from the file. A negative one would land on IDs below
    // the block, which belong to other objects, and one past the clipped block
    // would wrap the 32-bit ID space: both are refused rather than wrapped.
    int64_t maxLocal = (static_cast<int64_t>(m_PreallocatedLastID) - m_PreallocatedFirstID) / 2;
    if (localIdentifier < 0 || localIdentifier > maxLocal)
    {
        ErrorString(Format("The local identifier %lld of a scene file lies outside the instance ID range of its load and is ignored",
                           static_cast<long long>(localIdentifier)).c_str());
        return 0;
    }
    return m_PreallocatedFirstID + static_cast<int>(2 * localIdentifier);
}

int Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    // An object of the scene's file that was given a lasting ID before the
    // scene load (something outside the scene names it) keeps it: the block's
    // ID would make it a second object for the same stored one.
    IdentifierToInstanceID::const_iterator found = m_SerializedObjectIdentifierToID.find(identifier);
    if (found != m_SerializedObjectIdentifierToID.end())
        return found->second;
    if (identifier.serializedFileIndex == m_PreallocatedFileIndex)
        return PreallocatedInstanceID(identifier.localIdentifierInFile);

    if (m_HighestInstanceID > kHighestValidInstanceID - 2)
    {
        ErrorString("The persistent instance ID space is exhausted; an object of a file gets no instance ID");
        return 0;
    }
    m_HighestInstanceID += 2;
    m_SerializedObjectIdentifierToID.insert(std::make_pair(identifier, m_HighestInstanceID));
    m_IDToSerializedObjectIdentifier.insert(std::make_pair(m_HighestInstanceID, identifier));
    return m_HighestInstanceID;
}

int Remapper::FindInstanceID(const SerializedObjectIdentifier& identifier) const
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    IdentifierToInstanceID::const_iterator found = m_SerializedObjectIdentifierToID.find(identifier);
    if (found != m_SerializedObjectIdentifierToID.end())
        return found->second;
    if (identifier.serializedFileIndex == m_PreallocatedFileIndex)
    {
        int64_t maxLocal = (static_cast<int64_t>(m_PreallocatedLastID) - m_PreallocatedFirstID) / 2;
        if (identifier.localIdentifierInFile < 0 || identifier.localIdentifierInFile > maxLocal)
            return 0;
        return m_PreallocatedFirstID + static_cast<int>(2 * identifier.localIdentifierInFile);
    }
    return 0;
}

bool Remapper::IsInPreallocatedRange(int instanceID) const
{
    return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedFirstID && instanceID <= m_PreallocatedLastID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        identifier.serializedFileIndex = m_PreallocatedFileIndex;
        identifier.localIdentifierInFile = (static_cast<int64_t>(instanceID) - m_PreallocatedFirstID) / 2;
        return true;
    }
    InstanceIDToIdentifier::const_iterator found = m_IDToSerializedObjectIdentifier.find(instanceID);
    if (found == m_IDToSerializedObjectIdentifier.end())
    {
        identifier = SerializedObjectIdentifier(-1, 0);
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::IsMapped(int instanceID) const
{
    SerializedObjectIdentifier identifier;
    return InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

void Remapper::Remove(int instanceID)
{
    InstanceIDToIdentifier::iterator found = m_IDToSerializedObjectIdentifier.find(instanceID);
    if (found == m_IDToSerializedObjectIdentifier.end())
        return;
    m_SerializedObjectIdentifierToID.erase(found->second);
    m_IDToSerializedObjectIdentifier.erase(found);
}

void Remapper::RemoveCompletePathID(int fileIndex, dynamic_array<int>& removed)
{
    IdentifierToInstanceID::iterator first = m_SerializedObjectIdentifierToID.lower_bound(SerializedObjectIdentifier(fileIndex, INT64_MIN));
    IdentifierToInstanceID::iterator it = first;
    for (; it != m_SerializedObjectIdentifierToID.end() && it->first.serializedFileIndex == fileIndex; ++it)
    {
        removed.push_back(it->second);
        m_IDToSerializedObjectIdentifier.erase(it->second);
    }
    m_SerializedObjectIdentifierToID.erase(first, it);
}

void Remapper::GetAllMappedInstanceIDsAtPath(int fileIndex, std::set<int>& instanceIDs) const
{
    IdentifierToInstanceID::const_iterator it = m_SerializedObjectIdentifierToID.lower_bound(SerializedObjectIdentifier(fileIndex, INT64_MIN));
    for (; it != m_SerializedObjectIdentifierToID.end() && it->first.serializedFileIndex == fileIndex; ++it)
        instanceIDs.insert(it->second);
}

void Remapper::GetAllLoadedObjectsAtPath(int fileIndex, std::set<int>& instanceIDs) const
{
    AutoLockObjectCreation lock;
    IdentifierToInstanceID::const_iterator it = m_SerializedObjectIdentifierToID.lower_bound(SerializedObjectIdentifier(fileIndex, INT64_MIN));
    for (; it != m_SerializedObjectIdentifierToID.end() && it->first.serializedFileIndex == fileIndex; ++it)
    {
        if (Object::IDToPointer(it->second) != nullptr)
            instanceIDs.insert(it->second);
    }
}

void Remapper::RaiseHighestInstanceID(int instanceID)
{
    if (m_HighestInstanceID < instanceID)
        m_HighestInstanceID = instanceID;
}

void Remapper::SetupPreallocatedRange(int fileIndex, int64_t largestLocalIdentifier)
{
    int64_t first = static_cast<int64_t>(m_HighestInstanceID) + 2;
    if (largestLocalIdentifier < 0)
        largestLocalIdentifier = 0;
    // The local identifiers come from the file. One block may take at most half
    // of the IDs still free, so a hostile identifier can neither wrap the counter
    // nor leave nothing for the files loaded after it; the objects beyond the
    // block are refused one by one.
    int64_t remaining = static_cast<int64_t>(kHighestValidInstanceID) - first;
    int64_t maxLocal = remaining < 0 ? -1 : remaining / 4;
    if (largestLocalIdentifier > maxLocal)
    {
        ErrorString(Format("A scene file names local identifiers up to %lld, more than the instance ID space can give it; the objects beyond %lld are not loaded",
                           static_cast<long long>(largestLocalIdentifier), static_cast<long long>(maxLocal)).c_str());
        largestLocalIdentifier = maxLocal;
    }
    if (largestLocalIdentifier < 0)
    {
        // No room at all: an empty block that refuses every identifier.
        m_PreallocatedFirstID = kHighestValidInstanceID;
        m_PreallocatedLastID = kHighestValidInstanceID - 2;
        m_PreallocatedFileIndex = fileIndex;
        return;
    }
    int64_t last = first + 2 * largestLocalIdentifier;
    m_PreallocatedFirstID = static_cast<int>(first);
    m_PreallocatedLastID = static_cast<int>(last);
    m_PreallocatedFileIndex = fileIndex;
    m_HighestInstanceID = static_cast<int>(last);
}

void Remapper::ClearPreallocatedRange()
{
    m_PreallocatedFirstID = 0;
    m_PreallocatedLastID = 0;
    m_PreallocatedFileIndex = -1;
}
