/*
 * Copies an object, or the game-object hierarchy below it, in stages that share one table of
 * source and clone IDs. Production makes the empty clones under the creation lock and fills the
 * table, which is then sorted for lookup. Copying passes a source through a reusable memory stream
 * into its clone and redirects the clone's references through the table. All clones must exist
 * before the first redirect, since an object may refer to one later in the table. Renaming and
 * placing come next, and awaking, with the same table, comes last.
 */
#include "Runtime/Objects/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacherReadBlocks.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr size_t kReservedRemapPairs = 64;
// Room for block pointers, not blocks: 256 pointers to blocks of 256 bytes cover 65536 bytes
// before the pointer array has to grow.
constexpr size_t kReservedBlockPointers = 256;
// Set with the in-memory-copy flag when cloning reads a clone's data.
constexpr TransferInstructionFlags kCloneReadFlags = static_cast<TransferInstructionFlags>(0x10004000);
// A write for no build target.
constexpr int32_t kNoBuildTarget = -2;

bool SortBySourceID(const CloneRemapPair& a, const CloneRemapPair& b)
{
    return a.first < b.first;
}
}  // namespace

// ---------------------------------------------------------------------------
// Remap table

TempRemapTable::TempRemapTable() : dynamic_array<CloneRemapPair>(kMemTempAlloc)
{
}

void TempRemapTable::SortBySource()
{
    std::sort(begin(), end(), SortBySourceID);
}

// A binary search, so SortBySource must have run since the last pair was added. With the pairs
// (10, 101) and (20, 102), 20 gives 102, while 15 stops at the second pair, does not match and
// gives 0.
int TempRemapTable::FindClone(int sourceInstanceID) const
{
    const_iterator found = std::lower_bound(begin(), end(), CloneRemapPair(sourceInstanceID, 0), SortBySourceID);
    return found != end() && found->first == sourceInstanceID ? found->second : 0;
}

// Redirects references to sources of the island to their clones; any other
// reference is answered unchanged.
class RemapFunctorTempRemapTable : public InstanceIDRemapFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& remap) : m_Remap(remap) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        int clone = m_Remap.FindClone(oldInstanceID);
        return clone != 0 ? clone : oldInstanceID;
    }

private:
    // Held by reference, so the table must outlive the functor and stay sorted while transfers use
    // it.
    const TempRemapTable& m_Remap;
};

// ---------------------------------------------------------------------------
// Memory stream

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label, size_t reservedBlocks)
    : m_Size(0), m_LockCount(0), m_Label(label), m_Blocks(label), m_LostBytes(false)
{
    m_Blocks.reserve(reservedBlocks);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

// Frees the blocks past count or allocates the missing ones. When an allocation fails, the blocks
// already gained stay in the table, so the destructor still frees them.
bool BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        VEZOD_FREE(m_Label, m_Blocks[i]);
    if (count <= m_Blocks.size())
    {
        m_Blocks.resize_uninitialized(count);
        return true;
    }
    // Doubling keeps pointer copies rare when the stream grows block by block: at a capacity of
    // 256, a request for 257 reserves 512.
    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(m_Blocks.capacity() * 2, count));
    while (m_Blocks.size() < count)
    {
        uint8_t* block = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
        if (block == nullptr)
            return false;
        m_Blocks.push_back(block);
    }
    return true;
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Size = size;
    // A write that had to use the scratch block lost bytes: the stream is not whole.
    bool whole = !m_LostBytes;
    m_LostBytes = false;
    // Keeps one block more than the full ones: 0 bytes keep 1 block, 256 keep 2 and 600 keep 3.
    // The resize stands left of the &&, so surplus blocks are freed even when bytes were lost.
    return ResizeBlocks(size / kBlockSize + 1) && whole;
}

void BlockMemoryCacheWriter::LockCacheBlock(int block, uint8_t*& begin, uint8_t*& end)
{
    // Out of memory (already reported): the writer gets a scratch block so it can
    // finish, and the bytes are lost; the caller sees the short stream.
    static uint8_t s_Scratch[kBlockSize];
    size_t index = static_cast<size_t>(block);
    // The sign is tested first, because a negative block turned into size_t would ask for an
    // enormous table. Block 2 covers bytes 512 to 767 of the stream.
    if (block < 0 || (index >= m_Blocks.size() && !ResizeBlocks(index + 1)))
    {
        begin = s_Scratch;
        m_LostBytes = true;
    }
    else
        begin = m_Blocks[index];
    end = begin + kBlockSize;
    // Counted for the scratch block too, since UnlockCacheBlock lowers the count without knowing
    // which kind was handed out.
    ++m_LockCount;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(int)
{
    --m_LockCount;
}

// ---------------------------------------------------------------------------
// Production

Object* ProduceClone(Object& object)
{
    // The 0 asks for a new instance ID, and the NoLock mode means the caller must hold the
    // creation lock.
    Object* clone = Object::Produce(object.GetClassID(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    IScriptBehaviourHost* scripts = GetScriptBehaviourHost();
    if (clone != nullptr && scripts != nullptr && clone->IsDerivedFrom(kMonoBehaviourClassID))
        scripts->SetScriptingDataFrom(*static_cast<Vezod::Component*>(clone), static_cast<Vezod::Component&>(object));
    return clone;
}

void CollectAndProduceSingleObject(Object& object, TempRemapTable& remap)
{
    if (Object* clone = ProduceClone(object))
        remap.push_back(CloneRemapPair(object.GetInstanceID(), clone->GetInstanceID()));
}

static void ProduceComponents(Vezod::GameObject& source, Vezod::GameObject& clone, TempRemapTable& remap)
{
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Vezod::Component* component = source.GetComponentPtrAtIndex(i);
        Object* componentClone = component != nullptr ? ProduceClone(*component) : nullptr;
        // A component whose class cannot be made here (already reported) is left
        // out, rather than leaving an empty entry in the clone's list.
        if (componentClone == nullptr)
            continue;
        Vezod::GameObject::AddComponentInternal(clone, static_cast<Vezod::Component&>(*componentClone));
        // Only components that were really cloned enter the table. A reference to one left out
        // finds no clone and keeps naming the source component.
        remap.push_back(CloneRemapPair(component->GetInstanceID(), componentClone->GetInstanceID()));
    }
}

Transform* CollectAndProduceGameObjectHierarchy(Vezod::GameObject& gameObject, Transform* transform, TempRemapTable& remap)
{
    Object* produced = ProduceClone(gameObject);
    if (produced == nullptr)
        return nullptr;
    Vezod::GameObject& clone = static_cast<Vezod::GameObject&>(*produced);
    remap.push_back(CloneRemapPair(gameObject.GetInstanceID(), clone.GetInstanceID()));
    gameObject.CopyProperties(clone);
    // The clone's transform is made here along with the other components, so QueryTransform on the
    // clone has to come after this step.
    ProduceComponents(gameObject, clone, remap);
    if (transform == nullptr)
        return nullptr;

    Transform* transformClone = QueryTransform(clone);
    // Null here does not mean that nothing was made: the game object and its components are
    // already in the table and will be awoken.
    if (transformClone == nullptr)
        return nullptr;
    transformClone->CopyTRSNoNotification(*transform);
    Transform::TransformComList& children = transformClone->GetChildrenInternal();
    children.reserve(static_cast<size_t>(transform->GetChildrenCount()));
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform& child = transform->GetChild(i);
        // Tested before GetGameObject, which returns a reference and so has no way to report a
        // missing game object.
        if (!child.IsAttached())
            continue;
        Transform* childClone = CollectAndProduceGameObjectHierarchy(child.GetGameObject(), &child, remap);
        if (childClone == nullptr)
            continue;
        // Parent and child links are both set by hand, because the transfers leave the hierarchy
        // out. The recursion has finished the child's own subtree by now.
        childClone->SetParentInternal(transformClone);
        children.push_back(childClone);
    }
    return transformClone;
}

// Cloning a component therefore clones its whole game object and the children below. A component
// without a game object, like any other object, is cloned alone.
static Vezod::GameObject* FindIslandRoot(Object& object)
{
    if (object.IsDerivedFrom(kGameObjectClassID))
        return static_cast<Vezod::GameObject*>(&object);
    if (object.IsDerivedFrom(kComponentClassID))
        return static_cast<Vezod::Component&>(object).GetGameObjectPtr();
    return nullptr;
}

void CollectAndProduceClonedIsland(Object& object, TempRemapTable& remap)
{
    remap.reserve(kReservedRemapPairs);
    Vezod::GameObject* root = FindIslandRoot(object);
    {
        AutoLockObjectCreation lock;
        if (root != nullptr)
            CollectAndProduceGameObjectHierarchy(*root, QueryTransform(*root), remap);
        else
            CollectAndProduceSingleObject(object, remap);
    }
    // Pairs were added in hierarchy order, but FindClone needs them ordered by source ID.
    remap.SortBySource();
}

// ---------------------------------------------------------------------------
// Copying

namespace
{
// Writes source into the stream from its start and reads it into clone.
bool CopyThroughStream(Object& source, Object& clone, BlockMemoryCacheWriter& stream)
{
    StreamedBinaryWrite<false> write;
    BuildTargetSelection noTarget;
    noTarget.platform = kNoBuildTarget;
    CachedWriter& writer = write.Init(kTransferInMemoryCopy, noTarget);
    writer.InitWrite(stream);
    source.VirtualRedirectTransfer(write);
    if (!writer.CompleteWriting())
    {
        ErrorString("Cloning could not get memory for the copy of an object.");
        return false;
    }

    // The read is bounded by the bytes written, not by the blocks: 600 bytes sit in 3 blocks of
    // 768 bytes, and the last 168 hold nothing of this object.
    size_t length = stream.GetFileLength();
    MemoryCacherReadBlocks blocks(stream.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    StreamedBinaryRead<false> read;
    CachedReader& reader = read.Init(kCloneReadFlags, clone.GetMemoryLabel());
    reader.InitRead(blocks, 0, length);
    clone.VirtualRedirectTransfer(read);
    reader.End();
    return true;
}

// Game objects and transforms were copied while the island was produced.
bool IsCopiedByProduction(const Object& source)
{
    // Compares exact class IDs, so a class derived from Transform still goes through the stream.
    return source.GetClassID() == kGameObjectClassID || source.GetClassID() == kTransformClassID;
}
}  // namespace

Object* CloneObjectImpl(Object& object, TempRemapTable& remap)
{
    CollectAndProduceClonedIsland(object, remap);
    if (remap.empty())
        return nullptr;

    BlockMemoryCacheWriter stream(kMemTempAlloc, kReservedBlockPointers);
    RemapFunctorTempRemapTable functor(remap);
    RemapPPtrTransfer remapTransfer(kTransferInMemoryCopy, true);
    remapTransfer.SetGenerateIDFunctor(&functor);

    for (const CloneRemapPair& pair : remap)
    {
        Object* source = InstanceIDToObject(pair.first);
        Object* clone = Object::IDToPointer(pair.second);
        if (source == nullptr || clone == nullptr || IsCopiedByProduction(*source))
            continue;
        // The read fills the clone with the source's references, so redirecting must follow it. If
        // the copy fails, this clone is not redirected, and the loop goes on with the next pair.
        if (CopyThroughStream(*source, *clone, stream))
            clone->VirtualRedirectTransfer(remapTransfer);
    }
    // Looks up the object that was asked for, which need not be the root: cloning a component
    // returns that component's clone. The result can be null although other clones were made.
    return InstanceIDToObject(remap.FindClone(object.GetInstanceID()));
}

void AwakeAndActivateClonedObjects(TempRemapTable& remap)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(remap.size());
    // The clones are all queued before any is awoken. IDs that no longer lead to an object are
    // passed over.
    for (const CloneRemapPair& pair : remap)
    {
        Object* clone = Object::IDToPointer(pair.second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
}

static void AppendCloneSuffix(Object& clone)
{
    std::string name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

Object* CloneObject(Object& object)
{
    TempRemapTable remap;
    Object* clone = CloneObjectImpl(object, remap);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    // Runs even when clone is null, since other objects of the island may have been produced and
    // still need awaking.
    AwakeAndActivateClonedObjects(remap);
    return clone;
}

static Transform* TransformOfClone(Object& clone)
{
    Vezod::GameObject* gameObject = nullptr;
    if (clone.IsDerivedFrom(kComponentClassID))
        gameObject = static_cast<Vezod::Component&>(clone).GetGameObjectPtr();
    else if (clone.IsDerivedFrom(kGameObjectClassID))
        gameObject = static_cast<Vezod::GameObject*>(&clone);
    return gameObject != nullptr ? QueryTransform(*gameObject) : nullptr;
}

// Leaves the awaking to the caller, who must pass this table to AwakeAndActivateClonedObjects,
// also after a null result, because the table may hold clones by then.
Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& remap)
{
    Object* clone = CloneObjectImpl(object, remap);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = TransformOfClone(*clone);
    AppendCloneSuffix(*clone);
    if (transform != nullptr)
    {
        // A rect transform lays itself out first, so the placement below is not
        // undone by its first layout.
        if (transform->GetClassID() == kRectTransformClassID)
            transform->AwakeFromLoad(kDefaultAwakeFromLoad);
        // Placed before the awake, so the clone is already at its position and rotation when it
        // awakes.
        transform->SetPosition(position);
        transform->SetRotationSafe(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable remap;
    Object* clone = InstantiateObject(object, position, rotation, remap);
    AwakeAndActivateClonedObjects(remap);
    return clone;
}
