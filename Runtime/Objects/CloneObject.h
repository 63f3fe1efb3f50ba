// Cloning: copies of single objects and of whole game-object hierarchies.
//
// A clone is made by the serialization machinery: the sources of an island are
// produced as empty objects first (under one hold of the creation lock), each
// source is then written into a memory stream and its clone reads it back, and
// every reference inside the clones that names a source of the island is
// redirected to that source's clone. References to objects outside the island
// (assets, the source's parent) are kept. Finally the clones are awoken like
// freshly instantiated objects.
//
// The game-object, component and transform hierarchy links are left out of the
// three transfers (the in-memory-copy flag): the production step builds the
// cloned hierarchy itself.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transfer/CacheWriterBase.h"

class Object;
class Transform;
namespace Vezod
{
class GameObject;
}

// (source instance ID, clone instance ID), sorted by source after collection.
typedef std::pair<int, int> CloneRemapPair;
class TempRemapTable : public dynamic_array<CloneRemapPair>
{
public:
    TempRemapTable();
    void SortBySource();
    // The clone of a source, or 0 when the ID is no source.
    int FindClone(int sourceInstanceID) const;
};

// The memory stream of cloning: equally sized blocks that are kept from one
// object to the next, so one clone allocates its blocks once.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    BlockMemoryCacheWriter(MemLabelId label, size_t reservedBlocks);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }

    // The table then holds exactly count blocks; false when a block could not be had.
    bool ResizeBlocks(size_t count);
    const uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    size_t m_Size;
    int m_LockCount;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    bool m_LostBytes;
};

// Clone, rename with "(Clone)" and awake. Null when nothing could be produced.
Object* CloneObject(Object& object);
// Clone, rename, place at the world position and rotation, awake.
Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation);
// The same without the awake: the caller awakes later with the same table.
Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& remap);
// The clone itself: not renamed, not awoken.
Object* CloneObjectImpl(Object& object, TempRemapTable& remap);
void AwakeAndActivateClonedObjects(TempRemapTable& remap);

// The production steps: empty clones with new run-time IDs, the hierarchy links
// of game objects and transforms made, the table filled and sorted.
void CollectAndProduceClonedIsland(Object& object, TempRemapTable& remap);
// Returns the clone's transform, or null without one. The caller holds the lock.
Transform* CollectAndProduceGameObjectHierarchy(Vezod::GameObject& gameObject, Transform* transform, TempRemapTable& remap);
void CollectAndProduceSingleObject(Object& object, TempRemapTable& remap);
// An empty object of the source's class; the caller holds the lock. A script
// behaviour's clone gets its source's script from the scripting host first.
Object* ProduceClone(Object& object);
