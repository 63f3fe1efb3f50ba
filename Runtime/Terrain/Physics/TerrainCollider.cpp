/*
 * Builds a PhysX height field shape for a terrain, plus static box, sphere and capsule shapes for
 * its trees, and tears both down again. Create is the centre: it runs Cleanup, makes the height
 * field shape, links the collider into the heightmap's list and, while the world plays, calls
 * CreateTrees. CreateTrees gathers the usable colliders of each tree prefab once, then stamps them
 * out per tree onto static actors, one per occupied grid cell. Setting other terrain data runs
 * Create again, the message that the data is going away runs Cleanup, and a moved transform only
 * updates the actors' poses.
 */
#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TerrainCollider, kObjectClassFlagsNone)

namespace
{
const char kTriggerWarning[] = "TerrainColliders can no longer act as triggers since Vezod 5.0";
const char kActorFailure[] = "Could not create tree colliders. Maybe there are more trees than PhysX can handle?";
const char kShapeFailure[] = "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?";
constexpr int kTerrainDataDestroyed = 256;
// The kit's height samples are 16-bit; the terrain keeps heights below 32766.
constexpr float kHeightSampleRange = 32766.0f;

// A primitive collider of a tree prototype's prefab, posed against the prefab's root.
struct TreePrototypeCollider
{
    int classID;
    // Borrowed from the prefab. The records live only as long as one CreateTrees call, so nothing
    // here is released.
    Collider* collider;
    ColliderPose pose;
    // Ends up in the low byte of the tree shape's filter words, see CreateTrees.
    int layer;
};

// The void pointer is taken back as an Object first and then downcast, so that the second cast can
// apply whatever offset lies between the two classes.
void OnTerrainChanged(void* receiver, int, MessageData& data)
{
    static_cast<TerrainCollider*>(static_cast<Object*>(receiver))->TerrainChanged(data.GetInt());
}

// Appends without clearing, since the recursion shares one output list. Disabled and inactive
// colliders are included here; CollectPrototypeColliders filters them.
void CollectColliders(Transform& transform, std::vector<Collider*>& out)
{
    Vezod::GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vezod::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(kColliderClassID))
            out.push_back(static_cast<Collider*>(component));
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectColliders(transform.GetChild(i), out);
}

// The records of one prototype's prefab: its own game object first, then its
// children depth first, active or not.
void CollectPrototypeColliders(Vezod::GameObject& prefab, std::vector<TreePrototypeCollider>& records)
{
    Transform* root = static_cast<Transform*>(prefab.QueryComponentTransform());
    if (root == nullptr)
        return;
    std::vector<Collider*> colliders;
    CollectColliders(*root, colliders);
    for (Collider* collider : colliders)
    {
        if (!collider->GetEnabled() || !collider->GetGameObject().IsActiveIgnoreImplicitPrefab())
            continue;
        const int classID = collider->GetClassID();
        // An unsupported class costs only that collider: the warning names its class and the
        // prefab's other colliders are still recorded. TreeGeometry relies on this filter, as its
        // default branch casts to a capsule without checking.
        if (classID != kBoxColliderClassID && classID != kSphereColliderClassID && classID != kCapsuleColliderClassID)
        {
            DebugStringToFile(Format("TerrainCollider: %s is not supported on terrain at the moment.", collider->GetClassName()).c_str(), 0,
                              __FILE__, __LINE__, kWarning, prefab.GetInstanceID());
            continue;
        }
        TreePrototypeCollider record;
        record.classID = classID;
        record.collider = collider;
        if (!collider->GetRelativePositionAndRotation(*root, record.pose))
            continue;
        record.layer = collider->GetGameObject().GetLayer();
        records.push_back(record);
    }
}

// The geometry of a prefab's collider for a tree of the instance scale.
physx::PxGeometryHolder TreeGeometry(const TreePrototypeCollider& record, const Vector3f& scale)
{
    switch (record.classID)
    {
        case kBoxColliderClassID:
            return physx::PxGeometryHolder(physx::PxBoxGeometry(ToPxVec3(static_cast<BoxCollider*>(record.collider)->GetGlobalExtents(scale))));
        case kSphereColliderClassID:
            return physx::PxGeometryHolder(physx::PxSphereGeometry(static_cast<SphereCollider*>(record.collider)->GetScaledRadius(scale)));
        default:
        {
            // PhysX wants a capsule's radius and half its height, so x passes through and y is
            // halved: extents of (0.5, 4) give radius 0.5 and half height 2.
            const Vector3f extents = static_cast<CapsuleCollider*>(record.collider)->GetGlobalExtents(scale);
            return physx::PxGeometryHolder(physx::PxCapsuleGeometry(extents.x, extents.y * 0.5f));
        }
    }
}

bool FiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// Adding a value just below 1 before truncating rounds up, yet leaves exact results alone. 64
// trees give 1 + 0.99999994, so 1 cell; 65 give about 1.0078 + 0.99999994, so 2. No trees give 0
// cells, and the cap of 262144 trees gives 64 per side.
int TreeColliderCellsPerSide(size_t treeCount)
{
    // In double: in float, 1 + 0.99999994 already rounds to 2.
    return static_cast<int>(std::sqrt(static_cast<double>(treeCount) * 0.015625) + double(0.99999994f));
}

// With 4 cells per side, x = 0.5 and z = 0.25 give column 2, row 1 and cell 4 * 1 + 2 = 6. Only
// the combined index is clamped to the grid: x = z = 1 gives 4 * 4 + 4 = 20, which becomes 15. The
// cell merely picks the actor that carries the shapes; their position comes from the tree itself.
int TreeColliderCellIndex(int cellsPerSide, const Vector3f& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.z))
        return -1;
    // Positions far outside the terrain are brought near it before the integer
    // conversion, which keeps every in-range cell as it is.
    const float g = static_cast<float>(cellsPerSide);
    // One cell beyond the grid on either side is enough room, and it keeps the conversion to long
    // defined for huge floats.
    const float limit = g + 1.0f;
    const long column = static_cast<long>(std::max(-limit, std::min(limit, g * position.x)));
    const long row = static_cast<long>(std::max(-limit, std::min(limit, g * position.z)));
    long cell = long(cellsPerSide) * row + column;
    cell = std::max(0L, std::min(cell, long(cellsPerSide) * cellsPerSide - 1));
    return static_cast<int>(cell);
}

void RegisterClass_TerrainCollider()
{
    RegisterInitializeClassCallback(kTerrainColliderClassID, &TerrainCollider::RegisterClass, &TerrainCollider::InitializeClass, nullptr,
                                    nullptr);
}

void TerrainCollider::InitializeClass()
{
    // Data stored under m_CreateTreeColliders is read into the field that Transfer names
    // m_EnableTreeColliders. Without the conversion such data would lose its setting.
    RegisterAllowNameConversion("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    Vezod::GameObject::RegisterMessageHandler(kTerrainColliderClassID, kTerrainChanged, &OnTerrainChanged, kMessageParameterInt);
}

TerrainCollider::TerrainCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode), m_HeightmapListNode(this) {}

TerrainCollider::~TerrainCollider() = default;

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

void TerrainCollider::MainThreadCleanup()
{
    // Unlinked before the base class cleans up, so the heightmap's list does not keep a node of a
    // collider that is going away.
    m_HeightmapListNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// The argument is ignored: true and false alike only log the warning, and GetIsTrigger stays
// false.
void TerrainCollider::SetIsTrigger(bool)
{
    DebugStringToFile(kTriggerWarning, 0, __FILE__, __LINE__, kWarning, GetInstanceID());
}

// Assigning the current data again is a no-op and keeps the shape. Null is accepted: Create then
// cleans up and stops, which leaves the collider without a height field or trees.
void TerrainCollider::SetTerrainData(PPtr<TerrainData> terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    Create(nullptr);
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    CleanupTreeColliders();
    // Swapping with an empty vector also gives back the memory, which the clear in
    // CleanupTreeColliders would keep as capacity.
    std::vector<physx::PxRigidStatic*>().swap(m_TreeColliderActors);
    m_HeightmapListNode.RemoveFromList();
}

// Releasing an actor takes it out of its scene and drops its hold on its shapes. CreateTrees
// released its own reference to each shape after attaching it, so the shapes go with the actor.
// Null entries are cells that got no actor.
void TerrainCollider::CleanupTreeColliders()
{
    for (physx::PxRigidStatic* actor : m_TreeColliderActors)
    {
        if (actor != nullptr)
            actor->release();
    }
    m_TreeColliderActors.clear();
}

// Acts on the exact value 256 only; after any other value the shape and the trees stay as they
// are.
void TerrainCollider::TerrainChanged(int flags)
{
    if (flags == kTerrainDataDestroyed)
        Cleanup();
}

void TerrainCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

// The height field's actor and the tree actors get the same pose, because tree shapes are placed
// relative to the terrain's origin. Only the position is read from the transform. If it is not
// finite, the actors keep their last pose.
void TerrainCollider::FetchPoseFromTransform()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    const Vector3f position = GetTransform().GetPosition();
    if (!FiniteVector(position))
        return;
    const physx::PxTransform pose(ToPxVec3(position), physx::PxQuat());
    if (m_Shape != nullptr && m_Shape->getActor() != nullptr)
        m_Shape->getActor()->setGlobalPose(pose, true);
    for (physx::PxRigidStatic* actor : m_TreeColliderActors)
    {
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
    }
}

// A terrain at x = 100 that is 500 wide maps a point at x = 350 to 250 * 0.002 = 0.5. The world z
// goes into the second coordinate and the height is ignored. Points beyond the terrain give values
// outside 0 to 1, and the result is still true.
bool TerrainCollider::GetSpannedTexcoord(const Vector3f& point, Vector2f& texcoord) const
{
    const Vector3f p = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->GetPosition();
    texcoord = Vector2f((point.x - p.x) * m_CachedInvSize.x, (point.z - p.z) * m_CachedInvSize.z);
    return true;
}

void TerrainCollider::Create(const Rigidbody* ignore)
{
    // Old shapes go first, even when one of the checks below then stops the build, so a disabled
    // collider or one without data ends up with none.
    Cleanup();
    TerrainData* data = m_TerrainData;
    if (data == nullptr || !IsActiveAndEnabled())
        return;
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    physx::PxHeightField* field = terrains->Heightmap_GetPxHeightField(heightmap);
    if (field == nullptr)
        return;
    const Vector3f scale = heightmap.GetScale();
    const Vector3f size = terrains->Heightmap_GetSize(heightmap);
    // A zero or non-finite extent falls back to 1, so the inverse stays finite.
    for (int i = 0; i < 3; ++i)
        m_CachedInvSize[i] = size[i] != 0.0f && std::isfinite(size[i]) ? 1.0f / size[i] : 1.0f;
    // PhysX multiplies each integer sample by the height scale, so the terrain's full height is
    // divided over the sample range: with scale.y = 600, a sample of 16383 lands at 300. The x and
    // z scales are the spacing between samples.
    FinalizeCreate(physx::PxHeightFieldGeometry(field, 0, scale.y / kHeightSampleRange, scale.x, scale.z), ignore);
    if (m_Shape == nullptr)
        return;
    // A height field on a moving body is found by queries but takes no part in
    // the simulation.
    physx::PxRigidActor* actor = m_Shape->getActor();
    if (actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC &&
        (static_cast<physx::PxRigidDynamic*>(actor)->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) == 0)
        m_Shape->setFlag(physx::PxShapeFlag::eSIMULATION_SHAPE, false);
    List<ListNode<TerrainCollider>>& colliders = heightmap.GetTerrainColliders();
    bool linked = false;
    // A node can sit in one list at a time, so it is only moved when it is not already in this
    // heightmap's list.
    for (const ListNode<TerrainCollider>* node = colliders.front(); node != colliders.end(); node = node->GetNext())
        linked = linked || node == &m_HeightmapListNode;
    if (!linked)
    {
        m_HeightmapListNode.RemoveFromList();
        colliders.push_back(m_HeightmapListNode);
    }
    // Comes last because CreateTrees copies flags, filter data and offsets from m_Shape, including
    // the simulation flag that may just have been cleared. SetEnableTreeColliders only stores its
    // value, so a change shows at the next Create.
    if (m_EnableTreeColliders && IsWorldPlaying())
        CreateTrees();
}

// Expects m_TreeColliderActors to be empty, as it is after Cleanup: the assign below overwrites
// the pointers without releasing the actors behind them.
void TerrainCollider::CreateTrees()
{
    TerrainData* data = m_TerrainData;
    ITerrainManager* terrains = GetITerrainManager();
    if (data == nullptr || terrains == nullptr || gPhysicsSDK == nullptr || gPhysicsScene == nullptr || m_Shape == nullptr)
        return;
    const Vector3f extent = terrains->Heightmap_GetSize(data->GetHeightmap());
    TreeDatabase& trees = data->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    // One list per prototype, indexed by the tree's prototype index. A prototype without a prefab
    // keeps an empty list, so the indices still line up.
    std::vector<std::vector<TreePrototypeCollider>> records(prototypes.size());
    bool anyRecord = false;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        Vezod::GameObject* prefab = prototypes[i].prefab;
        if (prefab != nullptr)
            CollectPrototypeColliders(*prefab, records[i]);
        anyRecord = anyRecord || !records[i].empty();
    }
    // Stops before the grid is made, so the actor list stays empty when no prefab has a usable
    // collider.
    if (!anyRecord)
        return;

    const std::vector<TreeInstance>& instances = trees.GetInstances();
    size_t count = instances.size();
    if (count > kMaxTreeColliderInstances)
    {
        DebugStringToFile(Format("TerrainCollider: the terrain has %zu trees; only the first %zu get colliders.", count, kMaxTreeColliderInstances).c_str(),
                          0, __FILE__, __LINE__, kWarning, GetInstanceID());
        count = kMaxTreeColliderInstances;
    }
    const int cellsPerSide = TreeColliderCellsPerSide(count);
    m_TreeColliderActors.assign(size_t(cellsPerSide) * cellsPerSide, nullptr);

    const Vector3f origin = GetTransform().GetPosition();
    const physx::PxTransform actorPose(FiniteVector(origin) ? ToPxVec3(origin) : physx::PxVec3(0.0f), physx::PxQuat());
    // Without a material of its own the collider borrows the first one the SDK holds. If there is
    // none either, the pointer stays null and the first tree shape ends the build.
    physx::PxMaterial* material = GetPxMaterial();
    if (material == nullptr)
        gPhysicsSDK->getMaterials(&material, 1, 0);
    const physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    const physx::PxFilterData query = m_Shape->getQueryFilterData();
    const physx::PxShapeFlags flags = m_Shape->getFlags();

    // All or nothing: one failure releases every cell made so far. None of them has joined a scene
    // at that point, since that happens only after the loop over the trees.
    auto fail = [this](const char* message, bool withContext) {
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError, withContext ? GetInstanceID() : 0);
        CleanupTreeColliders();
        std::vector<physx::PxRigidStatic*>().swap(m_TreeColliderActors);
    };
    // Cells join the scene once their shapes are on them.
    for (size_t i = 0; i < count; ++i)
    {
        const TreeInstance& tree = instances[i];
        // Hostile trees (a position or scale that is not finite, a prototype
        // that does not exist) get no colliders.
        if (!FiniteVector(tree.position) || !std::isfinite(tree.widthScale) || !std::isfinite(tree.heightScale) || tree.index < 0 ||
            size_t(tree.index) >= records.size())
            continue;
        // Cannot be -1 here, because trees without a finite position were skipped above.
        const int cell = TreeColliderCellIndex(cellsPerSide, tree.position);
        physx::PxRigidStatic*& actor = m_TreeColliderActors[size_t(cell)];
        // Actors are made on first use, so empty cells cost nothing. All of them share the
        // terrain's pose rather than one at their cell's centre.
        if (actor == nullptr)
        {
            actor = gPhysicsSDK->createRigidStatic(actorPose);
            if (actor == nullptr)
                return fail(kActorFailure, true);
        }
        const Vector3f treeScale(tree.widthScale, tree.heightScale, tree.widthScale);
        const Vector3f place = Scale(tree.position, extent);
        for (const TreePrototypeCollider& record : records[size_t(tree.index)])
        {
            if (material == nullptr)
                return fail(kShapeFailure, false);
            const physx::PxGeometryHolder geometry = TreeGeometry(record, treeScale);
            physx::PxShape* shape = gPhysicsSDK->createShape(
                geometry.any(), &material, 1, true,
                static_cast<physx::PxShapeFlags>(physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                 physx::PxShapeFlag::eVISUALIZATION));
            if (shape == nullptr)
                return fail(kShapeFailure, false);
            // The collider's offset grows with the tree, and the tree's normalised position is
            // spread over the terrain. On a 1000 wide terrain, a tree at x = 0.5 with width scale
            // 1.5 and an offset of 2 puts its shape at 3 + 500 = 503. The rotation is the
            // record's, unchanged.
            const Vector3f local = Scale(record.pose.position, treeScale) + place;
            shape->setLocalPose(physx::PxTransform(ToPxVec3(local), ToPxQuat(record.pose.rotation)));
            // Flags are cleared before any are raised, because PhysX does not allow a shape to be
            // a simulation shape and a trigger at once. The trigger flag is missing from the
            // second list, so a tree shape never becomes one.
            for (physx::PxShapeFlag::Enum flag : {physx::PxShapeFlag::eSIMULATION_SHAPE, physx::PxShapeFlag::eSCENE_QUERY_SHAPE,
                                                  physx::PxShapeFlag::eTRIGGER_SHAPE, physx::PxShapeFlag::eVISUALIZATION})
            {
                if ((flags & flag) == 0)
                    shape->setFlag(flag, false);
            }
            for (physx::PxShapeFlag::Enum flag : {physx::PxShapeFlag::eSIMULATION_SHAPE, physx::PxShapeFlag::eSCENE_QUERY_SHAPE,
                                                  physx::PxShapeFlag::eVISUALIZATION})
            {
                if ((flags & flag) != 0)
                    shape->setFlag(flag, true);
            }
            // PhysX requires the contact offset to exceed the rest offset. A new shape starts with
            // a rest offset of 0, so the contact offset is raised first.
            shape->setContactOffset(m_Shape->getContactOffset());
            shape->setRestOffset(m_Shape->getRestOffset());
            shape->userData = this;
            physx::PxFilterData simulationData = simulation, queryData = query;
            // The low byte of word0 is replaced by the layer of the prefab's collider and the
            // other bits stay the terrain's: 0x1203 with layer 8 becomes 0x1208.
            simulationData.word0 = (simulationData.word0 & ~0xFFu) | (uint32_t(record.layer) & 0xFFu);
            queryData.word0 = (queryData.word0 & ~0xFFu) | (uint32_t(record.layer) & 0xFFu);
            shape->setSimulationFilterData(simulationData);
            shape->setQueryFilterData(queryData);
            actor->attachShape(*shape);
            // The actor holds its own reference after attachShape. Dropping the creator's
            // reference makes the shape's life end with the actor.
            shape->release();
        }
    }
    for (physx::PxRigidStatic* actor : m_TreeColliderActors)
    {
        if (actor != nullptr)
            gPhysicsScene->addActor(*actor);
    }
}
