/*
 * Groups renderers into levels of detail and keeps the LOD manager and the renderers' scene nodes
 * in step with that grouping. The registration state lives in m_LODGroupIndex: -1 is unregistered,
 * 0 is a disabled group that still claims its renderers, and a higher value is a slot in the
 * manager. Create claims a slot and tags the nodes, and Unregister undoes both. Setters, loading
 * and activation go through this pair, while a transform change updates the slot in place. The
 * free functions at the end fit the group's bounds and force a level.
 */
#include "Runtime/Renderers/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LODGroup, kObjectClassFlagsNone)

namespace
{
void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The cast goes through Object first, because the receiver is handed over as an untyped Object
    // pointer.
    static_cast<LODGroup*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

// The renderer a reference names: in memory, else loaded from its file.
Renderer* ResolveRenderer(const PPtr<Renderer>& reference)
{
    // Instance ID 0 is an empty reference, so nothing is looked up or loaded for it.
    if (reference.GetInstanceID() == 0)
        return nullptr;
    return static_cast<Renderer*>(reference);
}

// Gives null for a renderer that has no node at the moment. The result points into the scene's own
// storage, so callers use it at once and do not keep it.
SceneNode* NodeOf(Renderer& renderer)
{
    if (!renderer.IsInScene())
        return nullptr;
    Vezod::RendererScene* scene = Vezod::GetRendererScenePtr();
    // The handle is checked against the node count before it is used as an index.
    if (scene == nullptr || renderer.GetSceneHandle() >= scene->GetNodeCount())
        return nullptr;
    return &scene->GetNode(renderer.GetSceneHandle());
}

// Null for a component without a game object. Callers then fall back to the untransformed point, a
// scale of 1 or the identity matrix.
Transform* TransformOf(const Vezod::Component& component)
{
    Vezod::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
}
}  // namespace

void RegisterClass_LODGroup()
{
    RegisterInitializeClassCallback(kLODGroupClassID, &LODGroup::RegisterClass, &LODGroup::InitializeClass,
                                    nullptr, &LODGroup::CleanupClass);
}

static CoreClassRegistration s_LODGroupRegistration(kLODGroupClassID, RegisterClass_LODGroup);

void LODGroup::InitializeClass()
{
    // The integer parameter carries the change mask that OnTransformChanged uses to tell a scale
    // change from a plain move.
    Vezod::GameObject::RegisterMessageHandler(kLODGroupClassID, kTransformChanged, OnTransformChangedMessage,
                                              kMessageParameterInt);
}

// Starts unregistered, so setters called before activation just store their values and Create
// picks them up later.
LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LocalReferencePoint(0.0f, 0.0f, 0.0f)
    , m_Size(1.0f)
    , m_FadeMode(kLODFadeModeNone)
    , m_AnimateCrossFading(false)
    , m_LODs(label)
    , m_LODGroupIndex(-1)
    , m_Enabled(true)
    , m_CachedRenderers(label)
{
}

// The destructor leaves the manager alone: deactivation unregistered the group.
LODGroup::~LODGroup() = default;

// ---------------------------------------------------------------------------
// Setters

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    SyncLODGroupManager();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    SyncLODGroupManager();
}

void LODGroup::SetLODArray(const LODArray& lods)
{
    // The old renderers can still be released after this overwrite, because Unregister walks
    // m_CachedRenderers and not the LOD array.
    m_LODs.assign(lods.begin(), lods.end());
    // Masks are eight bits wide: a longer array would shift bits off the end.
    if (m_LODs.size() > static_cast<size_t>(kMaximumLODLevels))
        m_LODs.resize_initialized(kMaximumLODLevels);
    SyncLODGroupManager();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    // Disabling an active group does not leave it unregistered: it moves to index 0 and keeps its
    // renderers claimed.
    UpdateEnabledState(IsActiveInHierarchy());
}

bool LODGroup::IsActiveInHierarchy() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

// Takes the largest axis by absolute value, so mirrored scales count too: (-2, 1, 0.5) gives 2,
// and a group of size 3 then measures 6 in world space.
float LODGroup::GetWorldSpaceScale() const
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return 1.0f;
    const Vector3f scale = transform->GetWorldScaleLossy();
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

float LODGroup::GetWorldSpaceSize() const
{
    return GetWorldSpaceScale() * m_Size;
}

// ---------------------------------------------------------------------------
// Registration

void LODGroup::UpdateEnabledState(bool active)
{
    // Unregistering first makes repeated calls harmless: a group never takes a second slot while
    // it still holds one.
    Unregister();
    if (active)
        Create();
}

// Registers the group afresh so that changed values take effect. The slot may differ afterwards,
// so an index read earlier must not be reused.
void LODGroup::SyncLODGroupManager()
{
    if (m_LODGroupIndex == -1)
        return;
    Unregister();
    Create();
}

// Expects an unregistered group, since it overwrites m_LODGroupIndex without freeing a slot. If
// there is no manager, the group stays at -1 and claims no renderers.
void LODGroup::Create()
{
    // A loaded array may be longer than masks allow until the check has run.
    if (m_LODs.size() > static_cast<size_t>(kMaximumLODLevels))
        m_LODs.resize_initialized(kMaximumLODLevels);
    if (m_Enabled)
    {
        LODGroupManager* manager = GetLODGroupManagerPtr();
        if (manager == nullptr)
            return;
        const int slot = manager->AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
        // Refused (the manager is full): the group stays unregistered.
        if (slot < 0)
            return;
        m_LODGroupIndex = slot;
    }
    else
        m_LODGroupIndex = 0;
    // Must come after the index is set, because the index is written into each renderer's node.
    RegisterCachedRenderers();
}

// Claims renderers that have no group yet and collects their level bits. A renderer listed in LOD
// 0 and LOD 1 gets mask 1 on the first visit and 1 | 2 = 3 on the second.
void LODGroup::RegisterCachedRenderers()
{
    for (int i = 0; i < GetLODCount(); ++i)
    {
        const uint32_t bit = 1u << i;
        for (const LODRenderer& entry : m_LODs[i].renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer);
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                // The claim is made even when the renderer has no scene node. Its node fields are
                // then left alone, and GetLODGroupIndexAndMask can supply the values.
                renderer->SetLODGroup(this);
                if (SceneNode* node = NodeOf(*renderer))
                {
                    node->lodDataIndex = 0;
                    node->lodGroupIndex = static_cast<uint16_t>(m_LODGroupIndex);
                    node->lodMask = bit;
                }
                // Cached once, on the first claim. These are raw pointers, so a renderer that goes
                // away has to be taken out through RemoveFromCachedRenderers.
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner == this)
            {
                if (SceneNode* node = NodeOf(*renderer))
                    node->lodMask |= bit;
            }
            else
                DebugStringToFile(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                         renderer->GetName(), GetName(), owner->GetName()).c_str(),
                                  renderer->GetInstanceID(), __FILE__, __LINE__, kWarning);
        }
    }
}

void LODGroup::ClearCachedRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        // Without this reset, the next registration would take the owner == this branch and never
        // put the renderer back into the cache.
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = NodeOf(*renderer))
        {
            node->lodMask = 0;
            node->lodDataIndex = 0;
            node->lodGroupIndex = 0;
        }
    }
    m_CachedRenderers.clear();
}

// Does nothing when already unregistered, so deactivation and cleanup can both call it.
void LODGroup::Unregister()
{
    if (m_LODGroupIndex == -1)
        return;
    // The nodes let go of the slot before the manager frees it, so none is left naming a removed
    // group.
    ClearCachedRenderers();
    // Index 0 was never handed out by AddLODGroup for this group, so there is nothing to remove.
    if (m_LODGroupIndex != 0)
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->RemoveLODGroup(m_LODGroupIndex);
    m_LODGroupIndex = -1;
}

// Lets the group follow its data to another slot. The level masks stay, because they depend on the
// LOD array and not on the slot.
void LODGroup::NotifyLODGroupManagerIndexChange(int slot)
{
    m_LODGroupIndex = slot;
    for (Renderer* renderer : m_CachedRenderers)
        if (SceneNode* node = NodeOf(*renderer))
        {
            node->lodDataIndex = 0;
            node->lodGroupIndex = static_cast<uint16_t>(slot);
        }
}

// Fills the gap with the last entry, so the cache's order is not kept. The renderer's own group
// pointer and its node are not touched.
void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
        if (m_CachedRenderers[i] == renderer)
        {
            m_CachedRenderers[i] = m_CachedRenderers.back();
            m_CachedRenderers.pop_back();
            return;
        }
}

// Works from instance IDs in the LOD array, so it loads no renderer and needs no registration. A
// renderer in LOD 0 and LOD 2 gets mask 1 | 4 = 5; the index is all ones while the group is
// unregistered.
void LODGroup::GetLODGroupIndexAndMask(Renderer* renderer, uint32_t* index, uint32_t* mask) const
{
    const int id = renderer != nullptr ? renderer->GetInstanceID() : 0;
    uint32_t result = 0;
    for (int i = 0; i < GetLODCount() && i < kMaximumLODLevels; ++i)
        for (const LODRenderer& entry : m_LODs[i].renderers)
            if (entry.renderer.GetInstanceID() == id)
            {
                result |= 1u << i;
                // One match settles this level; the search goes on with the next.
                break;
            }
    *mask = result;
    *index = m_LODGroupIndex == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(m_LODGroupIndex);
}

void LODGroup::OnTransformChanged(int changeMask)
{
    if (m_LODGroupIndex == -1)
        return;
    LODGroupManager* manager = GetLODGroupManagerPtr();
    // Slot 0 (disabled) is never evaluated.
    if (manager == nullptr || m_LODGroupIndex == 0)
        return;
    // A scale change alters the world size as well as the point. Other changes, rotation included,
    // can move the reference point but leave the size, so the position update is enough.
    if ((changeMask & Transform::kChangeScale) != 0)
        manager->UpdateLODGroupParameters(m_LODGroupIndex, *this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        manager->UpdateLODGroupPosition(m_LODGroupIndex, GetWorldReferencePoint());
}

// ---------------------------------------------------------------------------
// Object life

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Runs after the base class has loaded. Any earlier registration is dropped and rebuilt from
    // the values just read.
    UpdateEnabledState(IsActiveInHierarchy());
    SyncLODGroupManager();
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > static_cast<size_t>(kMaximumLODLevels))
        m_LODs.resize_initialized(kMaximumLODLevels);
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::SmartReset()
{
    Super::SmartReset();
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    for (float height : heights)
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        lod.fadeTransitionWidth = 0.0f;
        // Levels are appended, with falling screen heights. The result is exactly three levels
        // only if the array was empty, as Reset leaves it.
        m_LODs.push_back(lod);
    }
}

void LODGroup::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Unregister();
}

void LODGroup::MainThreadCleanup()
{
    // Comes before the base clean-up, while the group can still reach its renderers and the
    // manager.
    Unregister();
    Super::MainThreadCleanup();
}

// Converts per-level fade modes into the single mode of the group, taken from the first level. An
// empty array changes nothing, and a first mode other than 1 or 2 keeps the current m_FadeMode.
void LODGroup::UpgradeFrom50Asset(const dynamic_array<LODStruct50>& lods)
{
    if (lods.empty())
        return;
    m_LODs.resize_initialized(lods.size());
    for (size_t i = 0; i < lods.size(); ++i)
    {
        m_LODs[i].screenRelativeHeight = lods[i].screenRelativeHeight;
        m_LODs[i].fadeTransitionWidth = lods[i].fadeTransitionWidth;
        m_LODs[i].renderers.assign(lods[i].renderers.begin(), lods[i].renderers.end());
    }
    // The old per-LOD modes had the two fading kinds the other way round.
    if (lods[0].fadeMode == 1)
        m_FadeMode = kLODFadeModePercentage;
    else if (lods[0].fadeMode == 2)
        m_FadeMode = kLODFadeModeCrossFade;
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    // Goes through a 32-bit integer so that the stored width does not depend on the enum's
    // underlying type.
    int32_t fadeMode = m_FadeMode;
    transfer.Transfer(fadeMode, "m_FadeMode");
    m_FadeMode = static_cast<LODFadeMode>(fadeMode);
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    // Old data keeps a different structure under the same name. The upgrade may overwrite
    // m_FadeMode, so it has to run after that field was read above.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        dynamic_array<LODStruct50> old(kMemTempAlloc);
        transfer.Transfer(old, "m_LODs");
        UpgradeFrom50Asset(old);
    }
    else
        transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(1));
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

// ---------------------------------------------------------------------------
// Free functions

void GetLODGroupAABB(MinMaxAABB& result, LODGroup& group)
{
    // An inverted box: the first point encapsulated replaces both corners. If no renderer
    // contributes, it stays inverted, which the caller detects with IsValid.
    const float infinity = std::numeric_limits<float>::infinity();
    result.m_Min = Vector3f(infinity, infinity, infinity);
    result.m_Max = Vector3f(-infinity, -infinity, -infinity);
    Transform* groupTransform = TransformOf(group);
    const Matrix4x4f worldToGroup = groupTransform != nullptr ? groupTransform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    for (int i = 0; i < group.GetLODCount(); ++i)
        for (const LODGroup::LODRenderer& entry : group.GetLOD(i).renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer);
            if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
                continue;
            AABB local;
            if (!CalculateLocalAABB(renderer->GetGameObject(), local))
                continue;
            Transform* rendererTransform = TransformOf(*renderer);
            const Matrix4x4f rendererToWorld =
                rendererTransform != nullptr ? rendererTransform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
            Matrix4x4f toGroup;
            // Read right to left: renderer space to world, then world to group space, so the
            // result does not depend on where the group stands.
            MultiplyMatrices4x4(&worldToGroup, &rendererToWorld, &toGroup);
            AABB inGroup;
            TransformAABBSlow(local, toGroup, inGroup);
            result.Encapsulate(inGroup.GetMin());
            result.Encapsulate(inGroup.GetMax());
        }
}

// Fits the reference point and size to the renderers in group space. Corners (-1, 0, -2) and (3,
// 2, 2) give edges 4, 2, 4, hence size 4 around the point (1, 1, 0).
void CalculateLODGroupBoundingBox(LODGroup& group)
{
    MinMaxAABB box;
    GetLODGroupAABB(box, group);
    if (!box.IsValid())
    {
        group.SetLocalReferencePoint(Vector3f(0.0f, 0.0f, 0.0f));
        group.SetSize(1.0f);
        return;
    }
    const Vector3f edges = box.m_Max - box.m_Min;
    // Each setter registers a registered group afresh, so this happens twice here.
    group.SetLocalReferencePoint((box.m_Min + box.m_Max) * 0.5f);
    group.SetSize(std::max(edges.x, std::max(edges.y, edges.z)));
}

void ForceLODLevel(LODGroup& group, int level)
{
    const int index = group.GetLODGroupIndex();
    LODGroupManager* manager = GetLODGroupManagerPtr();
    // An unregistered group ends in the same warning as a level that is too high. Negative levels
    // pass this test.
    if (level >= group.GetLODCount() || index < 0 || manager == nullptr)
    {
        WarningString("SetLODs: Attempting to force a LOD outside the number available LODs");
        return;
    }
    // Slot 0 (a disabled group) is never evaluated and keeps mask 0.
    if (index == 0)
        return;
    // Level 2 becomes mask 4, and a negative level sends mask 0, which names no level. The count
    // check above also keeps the shift within range.
    manager->SetForceMask(index, level < 0 ? 0u : 1u << level);
}
