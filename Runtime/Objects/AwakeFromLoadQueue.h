// Objects loaded or activated together are awoken in a fixed order of class
// groups: managers, other assets, rigid bodies, 2D colliders, canvases, game
// objects and components, root transforms, animators, terrain data and script
// behaviours last. The order matters because later groups look at earlier ones
// in their awake (a collider finds its rigid body, a root transform sees its
// children already awake, scripts see a complete scene).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class Object;
class TypeTree;

// The mode of every awake after a load by the persistent manager: loaded from
// disk (1) on the loading thread's terms (2).
static constexpr AwakeFromLoadMode kPersistentManagerAwakeFromLoadMode = static_cast<AwakeFromLoadMode>(kDidLoadFromDisk | kDidLoadThreaded);

// Also the managers' group that manager loading (LoadManagers) awakes and clears.
class AwakeFromLoadQueue : public IManagerAwakeQueue
{
public:
    enum
    {
        kManagersQueue = 0,
        kAssetQueue = 1,
        kRigidbodyQueue = 2,
        kCollider2DQueue = 3,
        kCanvasQueue = 4,
        kGameObjectAndComponentQueue = 5,
        kRootTransformQueue = 6,
        kAnimatorQueue = 7,
        kTerrainDataQueue = 8,
        kMonoBehaviourQueue = 9,
        kMaxQueues = 10
    };

    struct Item
    {
        Object* registerObjectPtr;
        int instanceID;
        ClassIDType classID;
    };

    explicit AwakeFromLoadQueue(MemLabelId label);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // Room for count items in every group except the managers'.
    void Reserve(size_t count);
    // The last three arguments are accepted for callers that have them, not kept.
    void Add(Object& object, TypeTree* oldType = nullptr, bool safeLoaded = false,
             AwakeFromLoadMode awakeOverride = kAwakeFromLoadInvalid);
    bool IsInQueue(Object& object) const;

    void RegisterObjectInstanceIDs();
    static void RegisterObjectInstanceIDsInternal(Item* items, size_t count);

    // Persistent manager integration: every group by ascending instance ID, mode 3.
    void PersistentManagerAwakeFromLoad();
    void PersistentManagerAwakeFromLoad(int queueIndex, AwakeFromLoadMode mode) override;
    static void PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode);

    // Activation and cloning: scripts by execution order, the others as added;
    // with checkConsistency each group is checked completely before it awakes.
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);

    void ClearQueue(int queueIndex) override;
    void Clear();
    void ExtractAllObjects(dynamic_array<PPtr<Object> >& objects) const;

    // The group an object of this class goes to.
    static int DetermineQueueIndex(ClassIDType classID, Object& object);

    size_t GetItemCount(int queueIndex) const { return m_ItemArrays[queueIndex].size(); }
    const Item& GetItem(int queueIndex, size_t index) const { return m_ItemArrays[queueIndex][index]; }
    size_t GetCapacity(int queueIndex) const { return m_ItemArrays[queueIndex].capacity(); }

    static bool SortItemByInstanceID(const Item& a, const Item& b) { return a.instanceID < b.instanceID; }
    static bool SortBehaviourByExecutionOrder(int instanceIDA, int instanceIDB);
    static int GetBehaviourExecutionOrder(int instanceID);

private:
    dynamic_array<Item> m_ItemArrays[kMaxQueues];
};

bool SortBehaviourByExecutionOrderAndReverseInstanceID(int instanceIDA, int instanceIDB);
