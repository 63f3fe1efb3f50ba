/*
 * Turns the terrain's stored tree prototypes and instances into their runtime form and tells the
 * terrain data's users about changes. RefreshPrototypes builds one runtime prototype per stored
 * one at the same index, which is how an instance finds its prototype. Edits to the instances pass
 * through ValidateTrees before users are notified, except SetTree, which stores what it is given.
 * Runtime prototypes of the mesh kind hold their own copies of the prefab's materials, which have
 * to be destroyed before the prototypes are dropped.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"

namespace
{
// The format must hold exactly one %s, which receives the prefab's name; the prefab is also the
// message's context object.
void PrefabWarning(const char* format, Vezod::GameObject& prefab)
{
    const std::string message = Format(format, prefab.GetName());
    DebugStringToFile(message.c_str(), 0, "", 0, kWarning, prefab.GetInstanceID());
}

void TreeError(const std::string& message, int context)
{
    TerrainLog(message, kError, context);
}

// Loaded already, or loadable from its file.
bool Resolves(int instanceID)
{
    return instanceID != 0 && InstanceIDToObject(instanceID) != nullptr;
}

// Nulling the caller's pointer lets cleanup run repeatedly over the same slots and lets
// SetMaterial refill them.
void DestroyMaterial(Vezod::Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}

// Position values outside 0..1, NaN included, are brought back inside.
float ClampTreeUnit(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}
}  // namespace

// One missing material is enough to refuse the whole prefab, as is an empty list.
bool CheckMaterialsNotNull(const dynamic_array<MaterialReference>& materials, Vezod::GameObject& prefab)
{
    if (materials.empty())
    {
        PrefabWarning("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    for (const MaterialReference& material : materials)
    {
        if (material.Resolve() == nullptr)
        {
            PrefabWarning("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    }
    return true;
}

// ---- Runtime prototypes ----

bool TreeDatabase::Prototype::SetFromLODGroup(LODGroup& group, Vezod::GameObject& prefabObject)
{
    // Held locally until all levels have passed, so a refused group leaves the prototype's type,
    // group and billboard as they were.
    PPtr<Renderer> billboard;
    const int lodCount = group.GetLODCount();
    for (int lod = 0; lod < lodCount; ++lod)
    {
        for (const LODGroup::LODRenderer& entry : group.GetLOD(lod).renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer != nullptr && renderer->IsDerivedFrom(kMeshRendererClassID))
            {
                if (!CheckMaterialsNotNull(renderer->GetMaterialArray(), prefabObject))
                    return false;
            }
            else if (renderer != nullptr && renderer->IsDerivedFrom(kBillboardRendererClassID))
            {
                // With three levels a billboard is accepted only at index 2. GetRepresentation
                // relies on this when it steps back one level to find the meshes.
                if (lod != lodCount - 1)
                {
                    PrefabWarning("The tree %s couldn't be instanced because billboard can only appear as the last LOD.", prefabObject);
                    return false;
                }
                billboard = renderer;
            }
            else
            {
                // A null renderer entry ends up here too and refuses the prefab, just like a
                // renderer of another kind.
                PrefabWarning("The tree %s couldn't be instanced because one of its LODs contains renderer of type other than MeshRenderer and "
                              "BillboardRenderer.",
                              prefabObject);
                return false;
            }
        }
    }
    type = kLODGroup;
    lodGroup = &group;
    billboardRenderer = billboard;
    MinMaxAABB box;
    GetLODGroupAABB(box, group);
    // Converts corners to centre and half size: y from 0 to 8 becomes centre 4, extent 4.
    bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    return true;
}

bool TreeDatabase::Prototype::SetFromMesh(Vezod::GameObject& prefabObject, float bend)
{
    MeshFilter* filter = static_cast<MeshFilter*>(prefabObject.QueryComponentImplementation(kMeshFilterClassID));
    Renderer* renderer = static_cast<Renderer*>(prefabObject.QueryComponentImplementation(kRendererClassID));
    Mesh* sharedMesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (sharedMesh == nullptr || renderer == nullptr)
    {
        PrefabWarning("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.", prefabObject);
        return false;
    }
    if (!CheckMaterialsNotNull(renderer->GetMaterialArray(), prefabObject))
        return false;
    type = kMesh;
    mesh = sharedMesh;
    const size_t count = size_t(renderer->GetMaterialCount());
    // The four arrays run parallel, one slot per material, and must be sized before the loop
    // because SetMaterial ignores an index past their end. The null fill matters as well:
    // SetMaterial destroys what a slot held before it stores a new copy.
    imposterMaterials.resize_initialized(count, nullptr);
    materials.resize_initialized(count, nullptr);
    colors.resize_initialized(count, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    halfOverCutoff.resize_initialized(count, 1.0f);
    for (size_t i = 0; i < count; ++i)
    {
        Vezod::Material* material = static_cast<Vezod::Material*>(renderer->GetMaterial(int(i)).Resolve());
        // A failure here only warns; the prototype remains usable as a mesh tree.
        if (!SetMaterial(int(i), material))
            PrefabWarning("The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.",
                          prefabObject);
    }
    bounds = sharedMesh->GetBounds();
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    // Taken from the mesh's own bounds. Set scales the bounds afterwards but leaves these measures
    // as they are.
    treeHeight = 2.0f * e.y;
    treeTop = c.y + e.y;
    // The farthest the bounds reach from the pivot along x or z, so an off-centre mesh counts its
    // longer side. Centre x 0.5 with extent 2 reaches 2.5 on one side and 1.5 on the other; if z
    // reaches less, the width is 1.9 * 2.5 = 4.75.
    const float reach = std::max(std::max(std::fabs(c.x + e.x), std::fabs(c.x - e.x)), std::max(std::fabs(c.z + e.z), std::fabs(c.z - e.z)));
    treeWidth = 1.9f * reach;
    treeAspectRatio = treeWidth / treeHeight;
    bendFactor = bend;
    return true;
}

void TreeDatabase::Prototype::Set(const PPtr<Vezod::GameObject>& prefabReference, float bend, bool ignorePrefabScale)
{
    // Set first, so that each early return below leaves the prototype invalid; the culling tree
    // then passes over its trees.
    type = kInvalid;
    prefab = prefabReference;
    Vezod::GameObject* prefabObject = prefabReference;
    if (prefabObject == nullptr)
        return;
    LODGroup* group = static_cast<LODGroup*>(prefabObject->QueryComponentImplementation(kLODGroupClassID));
    // A LOD group takes precedence: a prefab that has one is not tried as a single mesh, even when
    // the group is refused.
    const bool usable = group != nullptr ? SetFromLODGroup(*group, *prefabObject) : SetFromMesh(*prefabObject, bend);
    if (!usable)
        return;
    const Transform* transform = QueryTransform(*prefabObject);
    scale = ignorePrefabScale || transform == nullptr ? Vector3f(1.0f, 1.0f, 1.0f) : transform->GetWorldScaleLossy();
    // Applied only after the prototype has been accepted, since both setup paths write unscaled
    // bounds. A negative scale gives a negative extent on that axis, which EncapsulateBounds copes
    // with by adding both corners.
    bounds.m_Center = Vector3f(bounds.m_Center.x * scale.x, bounds.m_Center.y * scale.y, bounds.m_Center.z * scale.z);
    bounds.m_Extent = Vector3f(bounds.m_Extent.x * scale.x, bounds.m_Extent.y * scale.y, bounds.m_Extent.z * scale.z);
}

// Fills one material slot with two separate copies, one for the tree and one for its imposter, so
// that changes made to them do not reach the prefab's material. False means there was no material
// or its shader names no billboard shader.
bool TreeDatabase::Prototype::SetMaterial(int index, Vezod::Material* material)
{
    // An index outside the slots counts as success, so it raises no warning in the caller.
    if (index < 0 || size_t(index) >= materials.size())
        return true;
    static const Vezod::Material::Name kColor = TerrainPropertyName("_Color");
    static const Vezod::Material::Name kCutoff = TerrainPropertyName("_Cutoff");
    static const Vezod::Material::Name kHalfOverCutoff = TerrainPropertyName("_HalfOverCutoff");
    static const Vezod::Material::Name kBendTree = TerrainPropertyName("_TerrainEngineBendTree");
    if (material == nullptr)
        return false;
    colors[index] = material->HasProperty(kColor) ? material->GetColor(kColor) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    halfOverCutoff[index] = 1.0f;
    // A cutoff of 0.25 gives 2 and a cutoff of 0.5 gives 1, the same as for a material without the
    // property.
    if (material->HasProperty(kCutoff))
        halfOverCutoff[index] = 0.5f / material->GetFloat(kCutoff);
    DestroyMaterial(materials[index]);
    materials[index] = Vezod::Material::CreateMaterial(*material, kTerrainHideAndDontSave);
    DestroyMaterial(imposterMaterials[index]);
    imposterMaterials[index] = Vezod::Material::CreateMaterial(*material, kTerrainHideAndDontSave);
    Vezod::Material* imposter = imposterMaterials[index];
    Shader* shader = imposter != nullptr ? imposter->GetShader() : nullptr;
    Shader* billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    // Both copies and the recorded colour stay in place on this path; only the imposter's shader
    // and properties are left unchanged.
    if (billboardShader == nullptr)
        return false;
    imposter->SetShader(billboardShader);
    imposter->SetColor(kColor, colors[index]);
    imposter->SetFloat(kHalfOverCutoff, halfOverCutoff[index]);
    Matrix4x4f identity;
    identity.SetIdentity();
    // An identity matrix leaves what it multiplies unchanged, so the imposter copy starts without
    // any bend.
    imposter->SetMatrix(kBendTree, identity);
    return true;
}

// Destroys the material copies but keeps the arrays at their length with null slots, so running it
// again does nothing.
void TreeDatabase::Prototype::MainThreadCleanup()
{
    for (Vezod::Material*& material : imposterMaterials)
        DestroyMaterial(material);
    for (Vezod::Material*& material : materials)
        DestroyMaterial(material);
}

void TreeDatabase::Prototype::GetTreeInstanceMatrix(Matrix4x4f& matrix, const Vector3f& worldPosition, const TreeInstance& instance) const
{
    // The prefab's scale and the instance's multiply, with width used for both x and z: a prefab
    // height scale of 2 and an instance's 1.5 give 3.
    const Vector3f treeScale(scale.x * instance.widthScale, scale.y * instance.heightScale, scale.z * instance.widthScale);
    // A turn about the y axis, in radians, built from the half angle: a rotation of pi gives (0,
    // 1, 0, 0). Trees of the other types are left unturned whatever their instance's rotation
    // says.
    const Quaternionf rotation = type == kLODGroup ? Quaternionf(0.0f, std::sin(instance.rotation * 0.5f), 0.0f, std::cos(instance.rotation * 0.5f))
                                                   : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    matrix.SetTRS(worldPosition, rotation, treeScale);
}

// Appends mesh and matrix pairs without clearing the list first. An invalid prototype, or one
// whose mesh or group no longer resolves, adds nothing.
void TreeDatabase::Prototype::GetRepresentation(dynamic_array<std::pair<Mesh*, Matrix4x4f>>& out) const
{
    if (type == kMesh)
    {
        Mesh* treeMesh = mesh;
        if (treeMesh == nullptr)
            return;
        Matrix4x4f identity;
        identity.SetIdentity();
        out.push_back(std::make_pair(treeMesh, identity));
        return;
    }
    if (type != kLODGroup)
        return;
    LODGroup* group = lodGroup;
    if (group == nullptr || group->GetLODCount() == 0)
        return;
    // The last level is the starting point. Of four levels, index 3 is used without a billboard
    // and index 2 with one.
    int lod = group->GetLODCount() - 1;
    if (static_cast<Renderer*>(billboardRenderer) != nullptr)
    {
        // The billboard draws itself; the representation is the level before it.
        if (group->GetLODCount() == 1)
            return;
        --lod;
    }
    const dynamic_array<LODGroup::LODRenderer>& renderers = group->GetLOD(lod).renderers;
    out.reserve(out.size() + renderers.size());
    for (const LODGroup::LODRenderer& entry : renderers)
    {
        Renderer* renderer = entry.renderer;
        // The chosen level was checked during setup, but its renderers are looked up afresh here,
        // so entries that are now null or of another kind are skipped.
        if (renderer == nullptr || !renderer->IsDerivedFrom(kMeshRendererClassID))
            continue;
        Mesh* rendererMesh = static_cast<MeshRenderer*>(renderer)->GetSharedMesh();
        Matrix4x4f local;
        local.SetIdentity();
        // An object without a transform keeps the identity matrix.
        if (const Transform* transform = QueryTransform(renderer->GetGameObject()))
            local.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
        out.push_back(std::make_pair(rendererMesh, local));
    }
}

// ---- The database ----

void TreeDatabase::DestroyPrototypes()
{
    // Has to come before the clear, which would discard the only pointers to the material copies.
    for (Prototype& prototype : m_Prototypes)
        prototype.MainThreadCleanup();
    m_Prototypes.clear();
}

// Rebuilds all runtime prototypes from the stored list. Users are told last, when every slot has
// been processed.
void TreeDatabase::RefreshPrototypes()
{
    DestroyPrototypes();
    // Sized to the stored list up front, so a prototype whose prefab is missing still occupies its
    // slot and the indices after it do not shift.
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        const TreePrototype& source = m_TreePrototypes[i];
        if (Resolves(source.prefab.GetInstanceID()))
            m_Prototypes[i].Set(source.prefab, source.bendFactor, m_IgnorePrefabScale);
        else
            TreeError("A tree couldn't be loaded because the prefab is missing.", m_SourceData.GetInstanceID());
    }
    m_SourceData.NotifyUsers(TerrainData::kChangedRebuildAll);
}

// Clamps positions and drops trees whose prototype does not exist, keeping the order of the rest.
// It notifies nobody; that is left to the callers.
void TreeDatabase::ValidateTrees()
{
    const int prototypeCount = int(m_TreePrototypes.size());
    // A sorted set, not a flag per index: a stored index of 2^31 - 1 must not
    // ask for gigabytes of flags.
    std::set<int> invalid;
    size_t kept = 0;
    for (size_t i = 0; i < m_TreeInstances.size(); ++i)
    {
        TreeInstance& tree = m_TreeInstances[i];
        tree.position = Vector3f(ClampTreeUnit(tree.position.x), ClampTreeUnit(tree.position.y), ClampTreeUnit(tree.position.z));
        if (tree.index < 0 || tree.index >= prototypeCount)
        {
            invalid.insert(tree.index);
            continue;
        }
        // Compacts in place, which works because kept never runs ahead of i. With two prototypes
        // and tree indices 0, 7, 1, the first stays, the second is dropped and the third moves
        // from slot 2 to slot 1, leaving two trees.
        if (kept != i)
            m_TreeInstances[kept] = tree;
        ++kept;
    }
    m_TreeInstances.resize(kept);
    for (int index : invalid)
    {
        // The set yields one message per distinct index however many trees used it. Trees with a
        // negative index are removed without a message.
        if (index >= 0)
            TreeError(Format("Tree removed: invalid prototype %d", index), m_SourceData.GetInstanceID());
    }
}

float TreeDatabase::GroundHeight(const Vector3f& position) const
{
    const Heightmap& heightmap = m_SourceData.GetHeightmap();
    const float height = heightmap.GetSize().y;
    // A terrain without height (or a NaN one) puts every tree at its base
    // rather than dividing by zero; validation then clamps what is left.
    if (!(height > 0.0f))
        return 0.0f;
    // The result is a fraction of the terrain's height, as tree positions are stored: ground at 30
    // on a terrain 600 high gives 0.05.
    return heightmap.GetInterpolatedHeight(position.x, position.z) / height;
}

void TreeDatabase::RecalculateTreePositions()
{
    // Heights are sampled before validation so that the clamp also covers the new values.
    for (TreeInstance& tree : m_TreeInstances)
        tree.position.y = GroundHeight(tree.position);
    ValidateTrees();
    m_SourceData.NotifyUsers(TerrainData::kChangedTrees);
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    m_SourceData.NotifyUsers(TerrainData::kChangedTrees);
}

bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    // Checked before the append, because ValidateTrees would otherwise remove the new tree again
    // while the call reported success.
    if (instance.index < 0 || instance.index >= int(m_TreePrototypes.size()))
    {
        TreeError(Format("Cannot add tree instance: invalid prototype index %d", instance.index), 0);
        return false;
    }
    m_TreeInstances.push_back(instance);
    // The caller's height is discarded and the tree set on the ground. Validation keeps the order,
    // so the new tree is still the last instance when users are notified, which is where
    // AddLastTree looks for it.
    m_TreeInstances.back().position.y = GroundHeight(instance.position);
    ValidateTrees();
    m_SourceData.NotifyUsers(TerrainData::kChangedTrees);
    return true;
}

// Position and radius are in the terrain's normalised units, and the vector's y stands for the
// terrain's z. A prototype index of -1 matches all kinds. Returns how many trees were removed.
int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    const float radiusSquared = radius * radius;
    std::vector<TreeInstance> kept;
    kept.reserve(m_TreeInstances.size());
    for (const TreeInstance& tree : m_TreeInstances)
    {
        const float dx = tree.position.x - position.x;
        const float dz = tree.position.z - position.y;
        // Compares squares to avoid a root, and height plays no part. With radius 0.1, a tree 0.03
        // and 0.04 away gives 0.0025 against 0.01 and is inside; one exactly on the circle counts
        // as inside too.
        const bool outside = dx * dx + dz * dz > radiusSquared;
        const bool otherKind = prototypeIndex != -1 && tree.index != prototypeIndex;
        if (outside || otherKind)
            kept.push_back(tree);
    }
    const int removed = int(m_TreeInstances.size() - kept.size());
    // When nothing matched, the list stays untouched and users are not notified.
    if (removed > 0)
    {
        m_TreeInstances.swap(kept);
        ValidateTrees();
        m_SourceData.NotifyUsers(TerrainData::kChangedTrees);
    }
    return removed;
}

// The index must lie within the instance list, as it is used unchecked. The instance is stored as
// given, with neither the clamp nor the ground height applied, and users hear about this one tree
// rather than a change to the whole list.
void TreeDatabase::SetTree(int index, const TreeInstance& instance)
{
    m_TreeInstances[size_t(index)] = instance;
    m_SourceData.NotifyUsersOnTreeUpdated(index);
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    // Runs against the new prototype count before the refresh notifies users, so by then no tree
    // refers past the end of the list.
    ValidateTrees();
    RefreshPrototypes();
}

// Changes nothing and only logs the error, whatever the index.
void TreeDatabase::RemoveTreePrototype(int)
{
    TreeError("only implemented in editor", 0);
}

// Tells whether ignoring prefab scales makes a difference, that is, whether some prefab's world
// scale is not one. Prefabs that are missing or have no transform are passed over.
bool TreeDatabase::NeedUpgradeScaledPrototypes() const
{
    if (!m_IgnorePrefabScale)
        return false;
    for (const TreePrototype& prototype : m_TreePrototypes)
    {
        Vezod::GameObject* prefabObject = prototype.prefab;
        const Transform* transform = prefabObject != nullptr ? QueryTransform(*prefabObject) : nullptr;
        if (transform == nullptr)
            continue;
        const Vector3f d = transform->GetWorldScaleLossy() - Vector3f(1.0f, 1.0f, 1.0f);
        // The squared length is compared with the squared tolerance, so rounding noise does not
        // count: a scale of (1, 1.5, 1) gives 0.25, far above 1e-10.
        if (d.x * d.x + d.y * d.y + d.z * d.z > 0.00001f * 0.00001f)
            return true;
    }
    return false;
}

// Unlike DestroyPrototypes, this keeps the prototype entries and releases only their material
// copies, so instance indices still find their prototypes afterwards.
void TreeDatabase::MainThreadCleanup()
{
    for (Prototype& prototype : m_Prototypes)
        prototype.MainThreadCleanup();
}
