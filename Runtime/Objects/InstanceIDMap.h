// The instance-ID map: every live object of the process by its instance ID.
//
// A flat open-addressing table (sparsehash's dense_hash_map), because the
// dereference of every persistent pointer goes through it: the common case is one
// hash and one probe. It is made with 131072 buckets so that loading a level of
// tens of thousands of objects does not rehash; it grows past half full and
// shrinks below a fifth, as the library does. Key -1 marks an empty bucket and
// -2 an erased one, so neither can name an object (run-time IDs are even and
// at most -12).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/LabelAllocator.h"

class Object;

// Robert Jenkins' 32-bit integer mix. The table masks it to its bucket count, so
// the low bits must depend on every bit of the ID.
struct InstanceIDHashFunctor
{
    size_t operator()(int instanceID) const
    {
        uint32_t a = static_cast<uint32_t>(instanceID);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

class InstanceIdToObjectPtrHashMap
    : public google::dense_hash_map<int, Object*, InstanceIDHashFunctor, std::equal_to<int>,
                                    LabelAllocator<std::pair<const int, Object*>, kMemSTLId> >
{
public:
    static constexpr int kEmptyKey = -1;
    static constexpr int kDeletedKey = -2;
    static constexpr size_t kInitialBucketCount = 0x20000;

    // The library sizes for "expected elements" at half load, so asking for one
    // element less than half the buckets gives exactly kInitialBucketCount.
    explicit InstanceIdToObjectPtrHashMap(size_t bucketCount = kInitialBucketCount)
        : dense_hash_map(bucketCount / 2 - 1)
    {
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
    }

    // The keys the table reserves for itself; passing them to find or insert would
    // break the table.
    static bool IsReservedKey(int instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }
};

// The process's map; null before the object manager's static initialisation and
// after its cleanup.
InstanceIdToObjectPtrHashMap* GetInstanceIDMap();
