// Maps every persistent object, named by file index and local identifier, to a
// positive even instance ID and back.
//
// Mappings are handed out in order (2, 4, 6, ...) and live until the object is
// made unpersistent or its whole file is forgotten, so an object that is unloaded
// and read again keeps its ID. A scene load may instead claim one block of IDs
// for a whole file (the preallocated range): inside it an object's ID is computed
// from its local identifier and nothing is stored.
//
// Not locked: the persistent manager guards it with its main mutex.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/MemoryPool.h"

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    SerializedObjectIdentifier() {}
    SerializedObjectIdentifier(int32_t fileIndex, int64_t localIdentifier)
        : serializedFileIndex(fileIndex), localIdentifierInFile(localIdentifier) {}

    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
};

// Hands map nodes out of the Remapper's pool. The pool's blocks are sized for the
// nodes of both maps on a 64-bit host (a 32-byte block, enough on a 32-bit host,
// cannot hold a tree node with a 16-byte key here); anything larger, or an array
// allocation, goes to the general allocator.
template<class T>
class RemapperPoolAllocator
{
public:
    typedef T value_type;

    explicit RemapperPoolAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U>
    RemapperPoolAllocator(const RemapperPoolAllocator<U>& other) : m_Pool(other.m_Pool) {}

    T* allocate(size_t count)
    {
        if (count == 1 && sizeof(T) <= static_cast<size_t>(m_Pool->GetBlockSize()))
            return static_cast<T*>(m_Pool->Allocate());
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* pointer, size_t count)
    {
        if (count == 1 && sizeof(T) <= static_cast<size_t>(m_Pool->GetBlockSize()))
            m_Pool->Deallocate(pointer);
        else
            ::operator delete(pointer);
    }

    template<class U>
    bool operator==(const RemapperPoolAllocator<U>& other) const { return m_Pool == other.m_Pool; }
    template<class U>
    bool operator!=(const RemapperPoolAllocator<U>& other) const { return m_Pool != other.m_Pool; }

    MemoryPool* m_Pool;
};

class Remapper
{
public:
    // Large enough for a red-black tree node of either map on x86-64 (32 bytes of
    // links and colour plus a 24-byte value).
    static constexpr int kPoolBlockSize = 64;
    static constexpr int kPoolBubbleSize = 16384;
    // The highest instance ID a mapping may take: IDs stay positive and even.
    static constexpr int kHighestValidInstanceID = INT_MAX - 1;

    explicit Remapper(MemLabelId label = kMemSerialization);
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The ID of an identifier, creating a mapping when there is none. 0 for file
    // index -1, and 0 (with a logged error) when the identifier cannot be given an
    // ID without overflowing or colliding.
    int GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    // The ID of an identifier without creating one; 0 when it has none.
    int FindInstanceID(const SerializedObjectIdentifier& identifier) const;
    // The identifier of an ID; {-1, 0} and false when the ID has none.
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier) const;
    bool IsMapped(int instanceID) const;

    void Remove(int instanceID);
    // Deletes every mapping of the file and lists the removed IDs.
    void RemoveCompletePathID(int fileIndex, dynamic_array<int>& removed);
    // Adds the mapped IDs of the file (stored mappings only) whose objects are in memory.
    void GetAllLoadedObjectsAtPath(int fileIndex, std::set<int>& instanceIDs) const;
    // Adds every stored mapping of the file.
    void GetAllMappedInstanceIDsAtPath(int fileIndex, std::set<int>& instanceIDs) const;

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    // Moves the counter up (never down): the global managers' block ends here.
    void RaiseHighestInstanceID(int instanceID);
    size_t GetMappingCount() const { return m_IDToSerializedObjectIdentifier.size(); }

    // Claims one block of IDs for the file's objects 0..largestLocalIdentifier.
    // The block is clipped to half of the IDs still free; local identifiers
    // beyond it (and negative ones) get no ID while it is active. An object of
    // the file that has a stored mapping already keeps that ID instead.
    void SetupPreallocatedRange(int fileIndex, int64_t largestLocalIdentifier);
    void ClearPreallocatedRange();
    bool IsPreallocatedRangeActive() const { return m_PreallocatedFileIndex != -1; }
    int GetPreallocatedFirstID() const { return m_PreallocatedFirstID; }
    int GetPreallocatedLastID() const { return m_PreallocatedLastID; }
    // Whether the ID is one of the active block's (an object without a lasting identity).
    bool IsInPreallocatedRange(int instanceID) const;

private:
    typedef RemapperPoolAllocator<std::pair<const SerializedObjectIdentifier, int> > IdentifierAllocator;
    typedef RemapperPoolAllocator<std::pair<const int, SerializedObjectIdentifier> > InstanceIDAllocator;
    typedef std::map<SerializedObjectIdentifier, int, std::less<SerializedObjectIdentifier>, IdentifierAllocator> IdentifierToInstanceID;
    typedef std::map<int, SerializedObjectIdentifier, std::less<int>, InstanceIDAllocator> InstanceIDToIdentifier;

    int PreallocatedInstanceID(int64_t localIdentifier) const;

    MemoryPool* m_Pool;
    IdentifierToInstanceID m_SerializedObjectIdentifierToID;
    InstanceIDToIdentifier m_IDToSerializedObjectIdentifier;
    int m_HighestInstanceID;
    int m_PreallocatedFirstID;
    int m_PreallocatedLastID;
    int m_PreallocatedFileIndex;
    MemLabelId m_Label;
};
