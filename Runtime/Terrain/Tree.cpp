/*
 * Keeps a tree's wind shader values current by refreshing its renderer's property block each time
 * the will-render message arrives. With a wind asset set, the asset path fills the block; without
 * one, the summed wind-zone force goes in as a single vector. In an LOD group, the trees sharing
 * an asset also share one leader's wind times, local wind, last wind time and block, so whichever
 * member draws first at a new time advances the wind for them all. Either path ends by telling a
 * mesh renderer whether it may still be batched.
 */
#include "Runtime/Terrain/Tree.h"

#include <cmath>
#include <limits>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Wind/WindZone.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Tree, kObjectClassSealed)

void RegisterClass_Tree()
{
    RegisterInitializeClassCallback(kTreeClassID, &Tree::RegisterClass, &Tree::InitializeClass, nullptr, &Tree::CleanupClass);
}

namespace
{
// The bit by which a camera's culling sends "OnWillRenderObject" to the
// renderers of the game object.
const uint32_t kSupportsWillRenderObject = 16;

// The pointer arrives untyped, so it is read as Object first and only then cast down to Tree.
void OnWillRenderObjectMessage(void* receiver, int, MessageData&)
{
    static_cast<Tree*>(static_cast<Object*>(receiver))->OnWillRenderObject();
}

// Asks by the base class, so a mesh or a billboard renderer both match; callers check the class
// before using anything specific to one.
Renderer* FirstRenderer(const Vezod::GameObject& object)
{
    return static_cast<Renderer*>(object.QueryComponentImplementation(kRendererClassID));
}

Tree* ExactTree(const Vezod::GameObject& object)
{
    return static_cast<Tree*>(object.QueryComponentExactTypeImplementation(kTreeClassID));
}

AABB WorldBounds(Renderer& renderer)
{
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    return bounds;
}

// The material's saved "_WindQuality" asks for wind: present and not 0 (a NaN counts as not 0).
bool MaterialAsksForWind(const Renderer& renderer)
{
    static const Rizuzev::FastPropertyName s_WindQuality = [] {
        Rizuzev::FastPropertyName name;
        name.Init("_WindQuality");
        return name;
    }();
    // Only the first material decides; a renderer without materials, or whose first one does not
    // resolve, gets no wind.
    if (renderer.GetMaterialCount() < 1)
        return false;
    const Vezod::Material* material = static_cast<const Vezod::Material*>(renderer.GetMaterial(0).Resolve());
    if (material == nullptr)
        return false;
    const VezodPropertySheet::FloatMap& floats = material->GetSavedProperties().m_Floats;
    const auto found = floats.find(s_WindQuality);
    return found != floats.end() && found->second != 0.0f;
}

const Rizuzev::FastPropertyName& WindName()
{
    static const Rizuzev::FastPropertyName s_Wind = [] {
        Rizuzev::FastPropertyName name;
        name.Init("_Wind");
        return name;
    }();
    return s_Wind;
}
}  // namespace

// The last wind time starts at -1, which no running clock from 0 upwards equals, so the first draw
// advances the wind.
Tree::Tree(MemLabelId label, ObjectCreationMode mode)
    : Vezod::Component(label, mode), m_LastWindTime(-1.0f), m_LocalWind(nullptr)
{
}

Tree::~Tree()
{
    ThreadedCleanup();
}

void Tree::InitializeClass()
{
    // Works together with the bit from CalculateSupportedMessages: the bit asks for the message,
    // this handler receives it.
    Vezod::GameObject::RegisterMessageHandler(kTreeClassID, kOnWillRenderObject, &OnWillRenderObjectMessage, kMessageParameterNone);
}

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Tree)

uint32_t Tree::CalculateSupportedMessages()
{
    return kSupportsWillRenderObject;
}

// Undoes what drawing left on an exact mesh renderer, its property block and the batching switch,
// then hands the local wind back to the manager.
void Tree::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    if (Vezod::GameObject* object = GetGameObjectPtr())
    {
        if (MeshRenderer* renderer = static_cast<MeshRenderer*>(object->QueryComponentExactTypeImplementation(kMeshRendererClassID)))
        {
            renderer->ClearPropertyBlock();
            renderer->SetBatchingDisabled(false);
        }
    }
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->DeleteLocalWind(m_LocalWind);
    // Dropped even when there is no manager, so the pointer cannot be used after its wind is
    // deleted.
    m_LocalWind = nullptr;
}

void Tree::OnWillRenderObject()
{
    Vezod::GameObject* object = GetGameObjectPtr();
    if (object == nullptr)
        return;
    Renderer* renderer = FirstRenderer(*object);
    if (renderer == nullptr)
        return;
    bool result;
    if (SpeedTreeWindAsset* asset = m_SpeedTreeWindAsset)
        result = ComputeSpeedTreeWindProperties(*asset);
    else
    {
        Vector4f force = WindManager::GetInstance().ComputeWindForce(WorldBounds(*renderer));
        // The block is rebuilt from empty on every draw, so properties put there by other code do
        // not last on this path.
        MaterialPropertyBlock& block = renderer->GetPropertyBlockRememberToUpdateHash();
        block.Clear();
        // Only a real wind is turned into the tree's space; NaN counts as one
        // (it shows rather than being silently dropped).
        if (!(force.x == 0.0f && force.y == 0.0f && force.z == 0.0f && force.w == 0.0f))
        {
            if (const Transform* transform = QueryTransform(*object))
            {
                // Only the direction is turned; w passes through unchanged. Without a transform
                // the force stays in world space.
                const Vector3f local = transform->InverseTransformDirection(Vector3f(force.x, force.y, force.z));
                force = Vector4f(local.x, local.y, local.z, force.w);
            }
        }
        block.AddPropertyVector(WindName(), force);
        // Must follow the last change to the block, since its hash is not kept up to date by the
        // edits above.
        block.ComputeHash();
        result = false;
    }
    // Written on every draw, so batching comes back by itself once the wind is off.
    if (renderer->IsDerivedFrom(kMeshRendererClassID))
        static_cast<MeshRenderer*>(renderer)->SetBatchingDisabled(result);
}

bool Tree::ComputeSpeedTreeWindProperties(SpeedTreeWindAsset& asset)
{
    Vezod::GameObject& object = GetGameObject();
    Renderer* renderer = FirstRenderer(object);
    if (renderer == nullptr)
        return false;
    const bool isBillboard = renderer->GetClassID() == kBillboardRendererClassID;
    if (!MaterialAsksForWind(*renderer))
    {
        // Back to -1, so that wind switched on again advances at the next draw instead of matching
        // an old time.
        m_LastWindTime = -1.0f;
        renderer->ClearPropertyBlock();
        return false;
    }

    // The leader: the group's first exact mesh renderer whose tree shares the asset.
    LODGroup* group = renderer->GetLODGroup();
    // Without a group, or with no matching mesh renderer in it, the tree leads itself. With two
    // mesh levels and a billboard sharing an asset, the first mesh in the group's order leads,
    // even when only the billboard is drawn.
    Tree* leader = this;
    if (group != nullptr)
    {
        for (Renderer* member : group->GetCachedRenderers())
        {
            if (member == nullptr || member->GetClassID() != kMeshRendererClassID)
                continue;
            Tree* tree = ExactTree(member->GetGameObject());
            if (tree != nullptr && tree->m_SpeedTreeWindAsset.GetInstanceID() == asset.GetInstanceID())
            {
                leader = tree;
                break;
            }
        }
    }
    Renderer* leaderRenderer = leader == this ? renderer : FirstRenderer(leader->GetGameObject());
    MaterialPropertyBlock& leaderBlock = leaderRenderer->GetPropertyBlockRememberToUpdateHash();

    const TimeManager* timeManager = GetTimeManagerPtr();
    // Kept as a float: after about 4.5 hours frame times are only 1/512 s apart,
    // and frames that share a time share one advance.
    const float now = timeManager != nullptr ? static_cast<float>(timeManager->GetCurTime()) : 0.0f;
    // If the leader already advanced at time 10.0, a second camera or another level drawn at 10.0
    // skips this block and reuses the result. A NaN time never matches, so it advances on every
    // draw.
    if (now != leader->m_LastWindTime || std::isnan(now) || std::isnan(leader->m_LastWindTime))
    {
        AABB bounds;
        bool grouped = false;
        if (group != nullptr)
        {
            const float inf = std::numeric_limits<float>::infinity();
            Vector3f minimum(inf, inf, inf), maximum(-inf, -inf, -inf);
            // Unlike the leader search, this takes renderers of any class whose tree shares the
            // asset, so the bounds do not depend on which level is being drawn.
            for (Renderer* member : group->GetCachedRenderers())
            {
                if (member == nullptr)
                    continue;
                Tree* tree = ExactTree(member->GetGameObject());
                if (tree == nullptr || tree->m_SpeedTreeWindAsset.GetInstanceID() != asset.GetInstanceID())
                    continue;
                const AABB box = WorldBounds(*member);
                minimum = Min(minimum, box.GetCenter() - box.GetExtent());
                maximum = Max(maximum, box.GetCenter() + box.GetExtent());
            }
            // Still infinite means no member matched, and the renderer's own bounds are used
            // instead.
            const bool emptyMin = minimum.x == inf && minimum.y == inf && minimum.z == inf;
            const bool emptyMax = maximum.x == -inf && maximum.y == -inf && maximum.z == -inf;
            if (!emptyMin && !emptyMax)
            {
                // From corners back to centre and extent: boxes spanning -1 to 1 and 1 to 5 on an
                // axis give centre 2, extent 3.
                bounds = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
                grouped = true;
            }
        }
        if (!grouped)
            bounds = WorldBounds(*renderer);
        SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
        const SpeedTreeWind* wind = manager != nullptr ? manager->TickWind(leader->m_WindTimes, leader->m_LocalWind, bounds, asset) : nullptr;
        // Runs with a null wind too when there is no manager. The billboard flag is set only for a
        // billboard leading itself, because otherwise the block being filled belongs to another
        // renderer.
        SpeedTreeWindManager::FillWindProperties(leaderBlock, false, isBillboard && leader == this, wind, leader->m_WindTimes);
        leader->m_LastWindTime = now;
    }

    // Outside the time check, because each follower needs the leader's values in its own block
    // even when another member advanced the wind.
    if (leader != this)
    {
        if (renderer->GetClassID() == kMeshRendererClassID)
            renderer->SetPropertyBlock(leaderBlock);
        else if (isBillboard)
        {
            // A billboard takes only the global wind part of the leader's block, written into its
            // own.
            MaterialPropertyBlock& own = renderer->GetPropertyBlockRememberToUpdateHash();
            SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(own, leaderBlock);
        }
    }
    if (isBillboard)
        static_cast<BillboardRenderer*>(renderer)->SetWindTime(leader->m_WindTimes.Oscillations()[0]);
    // The first float in the leader's block serves as the wind-enabled flag, so it must stay
    // first; an empty block counts as off.
    return leaderBlock.GetBufferSize() > 0 && leaderBlock.GetBufferBegin()[0] == 1.0f;
}
