#include "Runtime/Renderers/Renderer.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shading/MaterialServices.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObjectWithHideFlags(const char* name, bool active, int hideFlags, const char* firstComponentName, ...);

VEZOD_IMPLEMENT_OBJECT_CLASS(Renderer, kObjectClassAbstract)

namespace
{
// Heads of the two frame lists; both start empty.
Renderer::UpdateList& RenderersToUpdate()
{
    static Renderer::UpdateList s_List;
    return s_List;
}
Renderer::UpdateList& NextFrameUpdateRenderers()
{
    static Renderer::UpdateList s_List;
    return s_List;
}

int s_IdentityGameObjectID = 0;

constexpr TransferMetaFlags kHiddenInEditor = static_cast<TransferMetaFlags>(1);
constexpr TransferMetaFlags kLightmapFieldFlags = static_cast<TransferMetaFlags>(0x800001);
constexpr int kIdentityHideFlags = 61;
}

Renderer::Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode)
    : Vezod::Component(label, mode)
    , BaseRenderer(type)
    , m_SceneHandle(-1)
    , m_Materials(label)
    , m_SubsetIndices(label)
    , m_LODGroup(nullptr)
    , m_UpdateListNode(this)
    , m_Enabled(true)
    , m_Visible(true)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
    , m_SortingLayer(0)
{
    m_ReflectionProbeUsage = 1;
    m_LightProbeUsage = 1;
}

Renderer::~Renderer()
{
    ThreadedCleanup();
    ClearPropertyBlock();
}

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Vezod::Component::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Enabled, "m_Enabled", kHiddenInEditor);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    // Kept in a byte, stored as a bool.
    bool receiveShadows = m_ReceiveShadows != 0;
    transfer.Transfer(receiveShadows, "m_ReceiveShadows");
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_LightmapIndex[kStaticLightmap], "m_LightmapIndex", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapIndex[kDynamicLightmap], "m_LightmapIndexDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapST[kStaticLightmap], "m_LightmapTilingOffset", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapST[kDynamicLightmap], "m_LightmapTilingOffsetDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHiddenInEditor);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHiddenInEditor);
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHiddenInEditor);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHiddenInEditor);
    transfer.Align();
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Renderer)

// ---------------------------------------------------------------------------
// Materials and subset indices

int Renderer::GetSubsetIndex(int index) const
{
    // A short stored list (healed on load) answers the slot itself past its end.
    return static_cast<size_t>(index) < m_SubsetIndices.size() ? static_cast<int>(m_SubsetIndices[index]) : index;
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count));
    HealSubsetIndices();
    BoundsChanged();
}

void Renderer::SetMaterialArray(const dynamic_array<MaterialReference>& materials, const dynamic_array<uint32_t>& subsetIndices)
{
    m_Materials.assign(materials.begin(), materials.end());
    m_SubsetIndices.assign(subsetIndices.begin(), subsetIndices.end());
}

void Renderer::HealSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    m_SubsetIndices.resize_initialized(m_Materials.size());
    for (size_t i = oldSize; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
    BoundsChanged();
}

void Renderer::SetSubsetIndex(int index, int subsetIndex)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_initialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[index] = static_cast<uint32_t>(subsetIndex);
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear_dealloc();
    BoundsChanged();
}

Object* Renderer::GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode)
{
    if (index < 0)
        return nullptr;
    Object* material = index < GetMaterialCount() ? m_Materials[index].Resolve() : nullptr;
    Object* instance = GetInstantiatedMaterialService(material, *this, allowInEditMode);
    if (instance != nullptr && instance != material)
    {
        if (GetMaterialCount() < index + 1)
            SetMaterialCount(index + 1);
        SetMaterial(MaterialReference(instance->GetInstanceID()), index);
    }
    return instance;
}

// ---------------------------------------------------------------------------
// Property block

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = VEZOD_NEW(MaterialPropertyBlock, GetMemoryLabel())();
    *m_CustomProperties = block;
    m_CustomProperties->ComputeHash();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block) const
{
    if (m_CustomProperties != nullptr)
        block = *m_CustomProperties;
    else
        block.Clear();
}

MaterialPropertyBlock& Renderer::GetPropertyBlockRememberToUpdateHash()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = VEZOD_NEW(MaterialPropertyBlock, GetMemoryLabel())();
    return *m_CustomProperties;
}

void Renderer::ClearPropertyBlock()
{
    if (m_CustomProperties == nullptr)
        return;
    VEZOD_DELETE(m_CustomProperties, GetMemoryLabel());
    m_CustomProperties = nullptr;
}

// ---------------------------------------------------------------------------
// Sorting and lightmaps

void Renderer::SetSortingLayerID(int id)
{
    if (id == m_SortingLayerID)
        return;
    TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(id))
    {
        ErrorString("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list).");
        return;
    }
    m_SortingLayerID = id;
    m_SortingLayer = static_cast<uint16_t>(tags->GetSortingLayerValueFromUniqueID(id));
    RecomputeSortingKey();
}

std::string Renderer::GetSortingLayerName() const
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerNameFromUniqueID(m_SortingLayerID) : std::string();
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    TagManager* tags = GetTagManager();
    SetSortingLayerID(tags != nullptr ? tags->GetSortingLayerUniqueIDFromName(name) : 0);
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    RecomputeSortingKey();
}

void Renderer::SetupSortingOverride()
{
    RecomputeSortingKey();
}

void Renderer::RefreshSortingLayerValue()
{
    TagManager* tags = GetTagManager();
    m_SortingLayer = tags != nullptr ? static_cast<uint16_t>(tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID)) : 0;
}

void Renderer::SetLightmapST(const Vector4f& scaleOffset, LightmapType type)
{
    const Vector4f& stored = m_LightmapST[type];
    // A NaN component never compares equal, so it always counts as a change.
    if (scaleOffset.x == stored.x && scaleOffset.y == stored.y && scaleOffset.z == stored.z && scaleOffset.w == stored.w)
        return;
    m_LightmapST[type] = scaleOffset;
}

// ---------------------------------------------------------------------------
// Transforms and bounds

Transform& Renderer::GetTransform() const
{
    if (!m_SubsetIndices.empty())
    {
        Transform* root = m_StaticBatchRoot;
        return root != nullptr ? *root : *GetIdentityTransform();
    }
    if (!IsAttached())
        return *GetIdentityTransform();
    // The transform is almost always the first component; the general search
    // covers the rest. Every moved renderer asks once per bounds refresh.
    const Vezod::GameObject& gameObject = GetGameObject();
    if (gameObject.GetComponentCount() > 0)
    {
        Vezod::Component* first = gameObject.GetComponentPtrAtIndex(0);
        if (first != nullptr && (first->GetClassID() == kTransformClassID || first->GetClassID() == kRectTransformClassID))
            return *static_cast<Transform*>(first);
    }
    Transform* own = QueryTransform(gameObject);
    return own != nullptr ? *own : *GetIdentityTransform();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetTransform().GetLocalToWorldMatrix();
}

void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

Vector3f Renderer::GetLightProbeInterpolationPosition()
{
    if (Transform* anchor = m_ProbeAnchor)
        return anchor->GetPosition();
    AABB world;
    GetWorldAABB(world);
    const Vector3f& c = world.GetCenter();
    const Vector3f& e = world.GetExtent();
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z))
        return c;
    return Vector3f(0, 0, 0);
}

void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (IsInScene())
        Vezod::GetRendererScene().SetDirtyBounds(m_SceneHandle);
}

int Renderer::GetLayer() const
{
    return IsAttached() ? GetGameObject().GetLayer() : 0;
}

// ---------------------------------------------------------------------------
// Scene membership

bool Renderer::IsGameObjectActive() const
{
    return IsAttached() && GetGameObject().IsActive();
}

void Renderer::LinkForUpdate()
{
    if (!m_UpdateListNode.IsInList())
        PushFront(RenderersToUpdate(), m_UpdateListNode);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    // Leaving the scene tells the game object it became invisible; the
    // renderer is used after that.
    DeferImmediateDestruction deferred;
    m_Visible = visible;
    if (m_Enabled && visible && IsAttached())
    {
        const bool active = GetGameObject().IsActive();
        if (IsInScene() == active)
            return;
        if (active)
        {
            LinkForUpdate();
            return;
        }
    }
    if (!IsInScene())
        return;
    RemoveFromScene();
    m_UpdateListNode.RemoveFromList();
    InvokeEvent(1);
}

void Renderer::UpdateRenderer()
{
    if (m_Enabled && m_Visible && IsGameObjectActive())
    {
        AddToScene();
        UpdateSceneHandle();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle == -1)
        m_SceneHandle = Vezod::GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    DeferImmediateDestruction deferred;
    const bool wasVisible = m_IsVisibleInScene;
    Vezod::GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::UpdateSceneHandle()
{
    if (!IsInScene())
        return;
    Vezod::RendererScene& scene = Vezod::GetRendererScene();
    AABB world;
    GetWorldAABB(world);
    // The node may be a deferred removal's: the scene then keeps its old box.
    if (m_SceneHandle >= scene.GetNodeCount())
        return;
    SceneNode& node = scene.GetNode(m_SceneHandle);
    scene.SetBoundingBox(m_SceneHandle, world);
    node.dirtyBounds = false;
    node.needsCullCallback = (GetGameObject().GetSupportedMessages() & Vezod::GameObject::kSupportsOnWillRenderObject) != 0;
    node.layer = static_cast<uint32_t>(GetLayer());
    UpdateLODGroup();
}

void Renderer::UpdateLODGroup()
{
    if (!IsInScene())
        return;
    SceneNode& node = Vezod::GetRendererScene().GetNode(m_SceneHandle);
    node.lodDataIndex = 0;
    node.lodGroupIndex = 0;
    node.lodMask = 0;
    if (m_LODGroup == nullptr)
        return;
    uint32_t index = 0;
    uint32_t mask = 0;
    m_LODGroup->GetLODGroupIndexAndMask(this, &index, &mask);
    // An unregistered group (all bits set) binds nothing.
    if (index == 0xFFFFFFFFu)
        return;
    node.lodGroupIndex = static_cast<uint16_t>(index);
    node.lodMask = mask;
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    if (!IsInScene())
        return;
    Vezod::GetRendererScene().GetNode(m_SceneHandle).needsCullCallback =
        (static_cast<uint32_t>(mask) & Vezod::GameObject::kSupportsOnWillRenderObject) != 0;
}

void Renderer::Deactivate(Vezod::DeactivateOperation operation)
{
    Vezod::Component::Deactivate(operation);
    RemoveFromScene();
    m_UpdateListNode.RemoveFromList();
}

void Renderer::UpdateManagerState(bool on)
{
    if (m_UpdateListNode.IsInList() == on)
        return;
    if (on)
        PushFront(RenderersToUpdate(), m_UpdateListNode);
    else
        m_UpdateListNode.RemoveFromList();
}

void Renderer::UpdateAllRenderersInternal(bool includeNextFrame)
{
    UpdateList& toUpdate = RenderersToUpdate();
    UpdateList& nextFrame = NextFrameUpdateRenderers();
    if (includeNextFrame)
        toUpdate.append(nextFrame);
    // The walk runs over a list of its own, so that renderers that link
    // themselves again during the pass are told apart: they wait for the next
    // frame's pass.
    UpdateList walking;
    walking.append(toUpdate);
    while (!walking.empty())
    {
        UpdateListNode* node = walking.front();
        node->RemoveFromList();
        node->GetData()->UpdateRenderer();
    }
    nextFrame.append(toUpdate);
}

Renderer::UpdateList& Renderer::GetRenderersToUpdate()
{
    return RenderersToUpdate();
}

Renderer::UpdateList& Renderer::GetNextFrameUpdateRenderers()
{
    return NextFrameUpdateRenderers();
}

// ---------------------------------------------------------------------------
// Visibility

void Renderer::RendererBecameVisible()
{
    m_IsVisibleInScene = true;
    InvokeEvent(0);
    MessageData data;
    if (IsAttached())
        GetGameObject().SendMessageAny(kBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    m_IsVisibleInScene = false;
    MessageData data;
    if (IsAttached())
        GetGameObject().SendMessageAny(kBecameInvisible, data);
    InvokeEvent(1);
}

// ---------------------------------------------------------------------------
// Load, reset, cleanup

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vezod::Component::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) != 0)
        HealSubsetIndices();
    if ((mode & 1) == 0)
        SetVisible(m_Visible);
    if ((mode & (1 | 4 | 8)) != 0)
        RefreshSortingLayerValue();
    if (IsAttached() && GetGameObject().IsActive())
        LinkForUpdate();
    else
        m_UpdateListNode.RemoveFromList();
    RecomputeSortingKey();
}

void Renderer::SmartReset()
{
    Vezod::Component::SmartReset();
    if (GetMaterialCount() != 1)
    {
        m_Materials.resize_initialized(1);
        HealSubsetIndices();
        BoundsChanged();
    }
}

void Renderer::CheckConsistency()
{
    Vezod::Component::CheckConsistency();
    HealSubsetIndices();
}

void Renderer::MainThreadCleanup()
{
    m_UpdateListNode.RemoveFromList();
    if (m_LODGroup != nullptr)
    {
        m_LODGroup->RemoveFromCachedRenderers(this);
        m_LODGroup = nullptr;
    }
    // A node left in the scene would point at freed memory.
    RemoveFromScene();
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->ForgetDeferredRenderer(this);
    Vezod::Component::MainThreadCleanup();
}

// ---------------------------------------------------------------------------
// Class

namespace
{
Renderer& ReceiverRenderer(void* receiver)
{
    return *static_cast<Renderer*>(static_cast<Object*>(receiver));
}

void OnTransformChanged(void* receiver, int, MessageData&)
{
    ReceiverRenderer(receiver).TransformChanged();
}

void OnLayersChanged(void* receiver, int, MessageData&)
{
    Renderer& renderer = ReceiverRenderer(receiver);
    if (renderer.IsInScene())
        Vezod::GetRendererScene().GetNode(renderer.GetSceneHandle()).layer = static_cast<uint32_t>(renderer.GetLayer());
}
}

Transform* Renderer::GetIdentityTransform()
{
    if (Object* object = Object::IDToPointer(s_IdentityGameObjectID))
        if (Transform* transform = QueryTransform(*static_cast<Vezod::GameObject*>(object)))
            return transform;
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags("", true, kIdentityHideFlags, "Transform", nullptr);
    s_IdentityGameObjectID = gameObject->GetInstanceID();
    return QueryTransform(*gameObject);
}

bool Renderer::BoundsView::IsSkinnedMeshRenderer() const
{
    return m_Renderer.IsDerivedFrom(kSkinnedMeshRendererClassID);
}

AABB Renderer::BoundsView::GetWorldAABB()
{
    AABB box;
    m_Renderer.BaseRenderer::GetWorldAABB(box);
    return box;
}

AABB Renderer::BoundsView::GetLocalAABB()
{
    AABB box;
    m_Renderer.BaseRenderer::GetLocalAABB(box);
    return box;
}

bool Renderer::BoundsView::IsTransformInfoDirty() const
{
    return m_Renderer.m_TransformDirty || m_Renderer.m_BoundsDirty;
}

void Renderer::BoundsView::UpdateTransformInfo()
{
    m_Renderer.UpdateTransformInfo();
}

void Renderer::BoundsView::ClearTransformInfoDirty()
{
    m_Renderer.m_TransformDirty = false;
    m_Renderer.m_BoundsDirty = false;
}

Matrix4x4f Renderer::BoundsView::GetCachedWorldMatrix() const
{
    return m_Renderer.GetCachedTransformInfo().worldMatrix;
}

Matrix4x4f Renderer::BoundsView::GetWorldToLocalMatrix() const
{
    return m_Renderer.GetTransform().GetWorldToLocalMatrix();
}

Matrix4x4f Renderer::BoundsView::GetLocalToWorldMatrix() const
{
    return m_Renderer.GetTransform().GetLocalToWorldMatrix();
}

namespace
{
RendererBoundsView* FindRendererBounds(Vezod::GameObject& gameObject)
{
    Vezod::Component* component = gameObject.QueryComponentImplementation(kRendererClassID);
    return component != nullptr ? &static_cast<Renderer*>(component)->GetBoundsView() : nullptr;
}
}  // namespace

void Renderer::InitializeClass()
{
    SetRendererBoundsLookup(&FindRendererBounds);
    Vezod::GameObject::RegisterMessageHandler(kRendererClassID, kTransformChanged, OnTransformChanged, kTransformChanged.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kRendererClassID, kLayerChanged, OnLayersChanged, kLayerChanged.parameterClassId);
    InitializeRendererAnimationBindingInterface();
}

void Renderer::PostInitializeClass()
{
    GetIdentityTransform();
}

void Renderer::CleanupClass()
{
    SetRendererBoundsLookup(nullptr);
    CleanupRendererAnimationBindingInterface();
    if (Object* object = Object::IDToPointer(s_IdentityGameObjectID))
        DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
    s_IdentityGameObjectID = 0;
}

void RegisterClass_Renderer()
{
    RegisterInitializeClassCallback(kRendererClassID, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::PostInitializeClass,
                                    &Renderer::CleanupClass);
}
static CoreClassRegistration s_RendererRegistration(kRendererClassID, RegisterClass_Renderer);
