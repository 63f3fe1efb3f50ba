/*
 * Implements the engine's occlusion interface on top of the occlusion kit. A loaded tome and an
 * optional block of portal gate states feed a portal visibility query, which fills a visibility
 * object with visible objects, reached clusters and an occlusion buffer. Later steps test dynamic
 * objects, bounding spheres and local lights against that buffer, and shadow casters against a
 * culler built from the same visibility. When several visibilities were filled, they are merged
 * into the first one. The module itself is one object, installed as the global interface at
 * initialization and removed at cleanup.
 */
#include "Runtime/Camera/UmbraModule.h"

#include <algorithm>
#include <new>

#include "External/Occlusion/OcclusionKit.h"
#include "Runtime/Camera/OcclusionData.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Renderers/Culling/CullingOutput.h"

namespace
{
void MakeCameraTransform(const SceneCullingParameters& p, Umbra::CameraTransform& camera)
{
    // Planes past the frustum's six are the view's own clip planes.
    if (p.cullingPlaneCount > 6)
    {
        // The count is capped so that it fits this array: with 8 culling planes, planes 6 and 7
        // are passed on as user planes 0 and 1.
        Umbra::Plane4 user[kMaxCullingPlanes];
        const int count = std::min(p.cullingPlaneCount, kMaxCullingPlanes) - 6;
        for (int i = 0; i < count; ++i)
        {
            const Plane& plane = p.cullingPlanes[6 + i];
            user[i] = {{plane.normal.x, plane.normal.y, plane.normal.z}, plane.distance};
        }
        camera.setUserClipPlanes(user, count);
    }
    const float position[3] = {p.position.x, p.position.y, p.position.z};
    camera.set(p.worldToClipMatrix.GetPtr(), position);
}

Umbra::GateStateVector GatesOf(const Umbra::Tome* tome, const void* block)
{
    // Wraps the block without changing it; the cast is there because the constructor takes a
    // mutable pointer. Callers pass the query a pointer to the resulting local, or null when there
    // is no block, so the local has to stay in scope until the query has run.
    return Umbra::GateStateVector(const_cast<void*>(block), tome != nullptr ? tome->getGateCount() : 0);
}

bool BoxVisible(const Umbra::OcclusionBuffer* buffer, const Vector3f& min, const Vector3f& max)
{
    // The kit takes plain float arrays, so the corners are unpacked. Callers with a sphere pass
    // its bounding box, which can keep a sphere that is itself just hidden but does not drop one
    // whose box is visible.
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};
    return buffer->testAABBVisibility(lo, hi) != 0;
}

// Has no fields: the methods work on the tomes, visibilities and lists handed to them, and
// SetupPortals also reads the scene settings.
class UmbraModule : public IUmbra
{
public:
    // Returns null for empty input and for data the kit rejects. A rejected tome is freed here, so
    // the caller owns just the tomes it receives and gives them back through CleanupUmbraTomeData.
    Umbra::Tome* LoadUmbraTome(const uint8_t* bytes, size_t count) override
    {
        if (bytes == nullptr || count == 0)
            return nullptr;
        Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(bytes, count);
        if (tome->getStatus() != Umbra::kTomeOk)
        {
            ErrorString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
            Umbra::TomeLoader::freeTome(tome);
            return nullptr;
        }
        return tome;
    }
    void CleanupUmbraTomeData(Umbra::Tome* tome) override
    {
        if (tome != nullptr)
            Umbra::TomeLoader::freeTome(tome);
    }
    // This and the next two getters read straight through the tome, which must not be null.
    size_t GetTomeSize(const Umbra::Tome* tome) override { return tome->getSize(); }
    int GetUmbraObjectCount(const Umbra::Tome* tome) override { return tome->getObjectCount(); }
    uint32_t GetObjectUserID(const Umbra::Tome* tome, int object) override { return tome->getObjectUserID(object); }
    Umbra::ShadowCullerExt* CreateShadowCuller() override { return VEZOD_NEW(Umbra::ShadowCullerExt, kMemTempAlloc)(); }
    // Must use the label that CreateShadowCuller allocated with.
    void DeleteShadowCuller(Umbra::ShadowCullerExt* culler) override
    {
        if (culler != nullptr)
            VEZOD_DELETE(culler, kMemTempAlloc);
    }
    Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(Umbra::Visibility* visibility) override
    {
        return visibility != nullptr ? visibility->getOutputBuffer() : nullptr;
    }

    // Builds a visibility with its object list, cluster list and occlusion buffer. A caller's
    // objectIndices must have room for the tome's object count. Pass the same label to
    // FreeVisibility, and ask it to free the object indices when they were allocated here.
    Umbra::Visibility* AllocateVisibility(const Umbra::Tome* tome, uint32_t* objectIndices, MemLabelId label) override
    {
        const int objects = tome->getObjectCount();
        const int clusters = tome->getClusterCount();
        // These indices have a label of their own, separate from the label parameter, which is why
        // FreeVisibility handles them apart from the rest.
        if (objectIndices == nullptr)
            objectIndices = static_cast<uint32_t*>(VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(uint32_t) * std::max(objects, 1), 16));
        // At least one element is requested, so a tome without clusters still gets a real block.
        uint32_t* clusterIndices = static_cast<uint32_t*>(VEZOD_MALLOC_ALIGNED(label, sizeof(uint32_t) * std::max(clusters, 1), 16));
        Umbra::IndexList* objectList = VEZOD_NEW(Umbra::IndexList, label)(objectIndices, objects);
        Umbra::OcclusionBuffer* buffer = VEZOD_NEW(Umbra::OcclusionBuffer, label)();
        Umbra::Visibility* visibility = VEZOD_NEW(Umbra::Visibility, label)(objectList, buffer);
        Umbra::IndexList* clusterList = VEZOD_NEW(Umbra::IndexList, label)(clusterIndices, clusters);
        // The constructor takes only the object list and the buffer, so the cluster list is
        // attached afterwards.
        visibility->setOutputClusters(clusterList);
        return visibility;
    }

    void FreeVisibility(Umbra::Visibility* visibility, bool freeObjectIndices, MemLabelId label) override
    {
        if (visibility == nullptr)
            return;
        // The parts are fetched first because they can't be reached once the visibility is
        // deleted.
        Umbra::IndexList* objects = visibility->getOutputObjects();
        Umbra::IndexList* clusters = visibility->getOutputClusters();
        Umbra::OcclusionBuffer* buffer = visibility->getOutputBuffer();
        // With freeObjectIndices false the index array stays with the caller, while the list
        // object around it is still deleted.
        if (freeObjectIndices && objects->getPtr() != nullptr)
            VEZOD_FREE(kMemTempJobAlloc, objects->getPtr());
        VEZOD_FREE(label, clusters->getPtr());
        VEZOD_DELETE(objects, label);
        VEZOD_DELETE(buffer, label);
        VEZOD_DELETE(clusters, label);
        VEZOD_DELETE(visibility, label);
    }

    void SetOcclusionPortalEnabled(const Umbra::Tome* tome, void* gateState, int portalIndex, bool enabled) override
    {
        if (tome == nullptr)
            return;
        // portalIndex is a gate index of the tome, the number SetupPortals stores in each portal,
        // not a position in the scene's portal array. A missing tome is ignored silently, but a
        // bad index or a missing gate block is reported.
        if (portalIndex < 0 || portalIndex >= tome->getGateCount() || gateState == nullptr)
        {
            ErrorString("Invalid portal index");
            return;
        }
        Umbra::GateStateVector gates(gateState, tome->getGateCount());
        gates.setState(portalIndex, enabled);
    }

    // Creates the gate state block for the current scene, or returns null when there is no tome,
    // no gate or no portal. The queries accept that null and then run without gate states. The
    // block comes from kMemCulling and belongs to the caller.
    void* SetupPortals() override
    {
        SceneSettings* settings = GetSceneSettingsPtr();
        const Umbra::Tome* tome = settings != nullptr ? settings->GetUmbraTome() : nullptr;
        if (tome == nullptr || tome->getGateCount() == 0 || settings->GetPVSPortalsArray().empty())
            return nullptr;
        void* block = VEZOD_MALLOC_ALIGNED(kMemCulling, tome->getGateStateSize(), 16);
        // Gates for which the loop finds no portal keep this zero state.
        memset(block, 0, tome->getGateStateSize());
        Umbra::GateStateVector gates(block, tome->getGateCount());
        const uint32_t objectCount = static_cast<uint32_t>(settings->GetPVSObjectsArray().size());
        const dynamic_array<PPtr<OcclusionPortal>>& portals = settings->GetPVSPortalsArray();
        for (int i = 0; i < tome->getGateCount(); ++i)
        {
            // Unsigned: IDs below the object count wrap far past the array.
            const uint32_t index = tome->getGateUserID(i) - objectCount;
            if (index >= portals.size())
                continue;
            // Resolved as a plain Object first, so the type is checked before the static cast.
            Object* object = PPtr<Object>(portals[index].GetInstanceID());
            if (object == nullptr || !object->IsDerivedFrom(kOcclusionPortalClassID))
                continue;
            OcclusionPortal* portal = static_cast<OcclusionPortal*>(object);
            // Tells the portal which gate it drives, so later changes can address that gate
            // directly.
            portal->SetPortalIndex(i);
            gates.setState(i, portal->CalculatePortalEnabled());
        }
        return block;
    }

    // Shrinks one job's range of visible lights in place. Without an occlusion result the range
    // stays as it is. Afterwards the surviving shadowed lights come first and the unshadowed ones
    // follow, so the original order is not kept.
    void OcclusionCullLocalLights(LocalLightCullJobData& data, BlockRange& range) override
    {
        const SceneCullingParameters& p = *data.cullingParameters;
        const CullingOutput* output = p.cullingOutput;
        if (output == nullptr || !output->useUmbraOcclusionBuffer || output->umbraVisibility == nullptr || p.umbraTome == nullptr)
            return;
        const Umbra::OcclusionBuffer* buffer = output->umbraVisibility->getOutputBuffer();
        uint32_t* slice = data.visibleLights->indices + range.startIndex;
        // Unshadowed lights wait here because the query below needs the shadowed ones packed
        // together at the start of the slice.
        dynamic_array<uint32_t> unshadowed(kMemTempJobAlloc);
        unshadowed.reserve(range.rangeSize);
        int shadowed = 0;
        for (uint32_t i = 0; i < range.rangeSize; ++i)
        {
            const uint32_t light = slice[i];
            const Vector4f& s = data.spheres[light];
            const Vector3f c(s.x, s.y, s.z);
            const Vector3f r(s.w, s.w, s.w);
            if (!BoxVisible(buffer, c - r, c + r))
                continue;
            if (data.shadowFlags != nullptr && data.shadowFlags[light] != 0)
                slice[shadowed++] = light;
            else
                unshadowed.push_back(light);
        }
        // The kit reduces the shadowed survivors to those touching reached cells.
        Umbra::QueryExt query(p.umbraTome);
        const Umbra::GateStateVector gates = GatesOf(p.umbraTome, p.umbraGateState);
        query.setGateStates(p.umbraGateState != nullptr ? &gates : nullptr);
        // The list works directly on the slice: its capacity is the whole range, and its size is
        // then set to the shadowed lights packed at the front.
        Umbra::IndexList lights(slice, static_cast<int>(range.rangeSize));
        lights.setSize(shadowed);
        static_assert(sizeof(Umbra::SphereLight) == sizeof(Vector4f), "a light sphere is read as centre and range");
        query.queryLocalLights(lights, reinterpret_cast<const Umbra::SphereLight*>(data.spheres), *output->umbraVisibility->getOutputClusters());
        uint32_t total = static_cast<uint32_t>(lights.getSize());
        // If 3 shadowed and 4 unshadowed lights pass the box test and the query keeps 2 of the 3,
        // the slice ends with 2 + 4 = 6 lights.
        for (uint32_t light : unshadowed)
            slice[total++] = light;
        range.rangeSize = total;
    }

    // Writes the surviving caster indices from range.startIndex onwards and returns their number;
    // range.rangeSize is not updated. Returns 0 when there is no culler or no tome.
    int CullShadowCastersWithUmbraThreaded(ShadowCullingJobData& data, BlockRange& range, int jobIndex) override
    {
        const SceneCullingParameters& p = *data.parameters;
        // The capacity is the size of this job's range, so its output stays within its own part of
        // the shared index array.
        Umbra::IndexList out(data.output->indices + range.startIndex, static_cast<int>(range.rangeSize));
        if (data.shadowCuller == nullptr || p.umbraTome == nullptr)
            return 0;
        Umbra::QueryExt query(p.umbraTome);
        const Umbra::GateStateVector gates = GatesOf(p.umbraTome, p.umbraGateState);
        query.setGateStates(p.umbraGateState != nullptr ? &gates : nullptr);
        // List 0 holds the casters the tome knows, so the kit finds them itself and divides the
        // work by job. For the other lists each box in the range is tested against the culler.
        if (data.listIndex != 0)
        {
            const RendererCullData& list = p.renderers[data.listIndex];
            for (uint32_t i = 0; i < range.rangeSize; ++i)
            {
                const AABB& box = list.bounds[range.startIndex + i];
                const Vector3f lo = box.GetMin(), hi = box.GetMax();
                const float min[3] = {lo.x, lo.y, lo.z}, max[3] = {hi.x, hi.y, hi.z};
                if (data.shadowCuller->isAABBActive(min, max))
                    out.push(range.startIndex + i);
            }
        }
        else
            query.queryStaticShadowCasters(*data.shadowCuller, out, jobIndex, static_cast<int>(range.rangesTotal));
        return out.getSize();
    }

    // Merges the results into visibilities[0] and output.visible[0]; count must be at least 1.
    // Objects {1, 4} and {4, 7} become {1, 4, 7}, with the first visibility's entries staying in
    // front.
    void RemoveDuplicatesFromMultipleIndexLists(CullingOutput& output, const Umbra::Tome* tome, Umbra::Visibility* const* visibilities,
                                                int count) override
    {
        IndexList& list = output.visible[0];
        Umbra::IndexList* first = visibilities[0]->getOutputObjects();
        // Only the size is taken over, with no indices copied: the first visibility's object list
        // must already be writing into list.indices.
        list.size = first->getSize();
        if (count <= 1)
            return;
        // One flag per possible object index, so each duplicate check is a single lookup instead
        // of a search.
        dynamic_array<uint8_t> seen(static_cast<size_t>(std::max(list.reservedSize, 0)), 0, kMemTempAlloc);
        for (int i = 0; i < list.size; ++i)
            seen[list.indices[i]] = 1;
        for (int v = 1; v < count; ++v)
        {
            const Umbra::IndexList* objects = visibilities[v]->getOutputObjects();
            for (int i = 0; i < objects->getSize(); ++i)
            {
                const uint32_t object = objects->getPtr()[i];
                // Skips indices outside the table, objects already listed, and anything beyond the
                // list's reserved space.
                if (object >= seen.size() || seen[object] || list.size >= list.reservedSize)
                    continue;
                seen[object] = 1;
                list.indices[list.size++] = object;
            }
        }
        // The new indices were appended through the output list, so the first visibility still has
        // to learn the larger size.
        first->setSize(list.size);
        Umbra::IndexList* clusters = visibilities[0]->getOutputClusters();
        // Clusters are merged the same way, since OcclusionCullLocalLights later reads them from a
        // single visibility.
        dynamic_array<uint8_t> seenClusters(static_cast<size_t>(tome->getClusterCount()), 0, kMemTempAlloc);
        for (int i = 0; i < clusters->getSize(); ++i)
            seenClusters[clusters->getPtr()[i]] = 1;
        for (int v = 1; v < count; ++v)
        {
            const Umbra::IndexList* other = visibilities[v]->getOutputClusters();
            for (int i = 0; i < other->getSize(); ++i)
            {
                const uint32_t cluster = other->getPtr()[i];
                if (cluster < seenClusters.size() && !seenClusters[cluster])
                {
                    seenClusters[cluster] = 1;
                    clusters->push(cluster);
                }
            }
            // The buffers are combined too, so box tests against the first buffer take every view
            // of the merge into account.
            visibilities[0]->getOutputBuffer()->combine(*visibilities[v]->getOutputBuffer());
        }
    }

    // Returns true on failure, not on success. The job index and count let several calls share one
    // query.
    bool QueryPortalVisibility(Umbra::Visibility* visibility, const SceneCullingParameters& p, uint32_t flags, int jobIndex,
                               int jobCount) override
    {
        Umbra::CameraTransform camera;
        MakeCameraTransform(p, camera);
        Umbra::QueryExt query(p.umbraTome);
        const Umbra::GateStateVector gates = GatesOf(p.umbraTome, p.umbraGateState);
        query.setGateStates(p.umbraGateState != nullptr ? &gates : nullptr);
        const int result = query.queryPortalVisibility(flags | 2, *visibility, camera, p.portalQueryDistance, -1.0f, jobIndex, jobCount);
        // Every failure of the kit counts: the cull then falls back to the frustum.
        return result != Umbra::kQueryOk;
    }

    // direction: where the light travels; firstPoint: the first of pairCount
    // min, max point pairs laid out one after another (the visible dynamic
    // receivers' bounds).
    int BuildMaskShadowCuller(Umbra::ShadowCullerExt* culler, Umbra::Visibility* visibility, const SceneCullingParameters& p,
                              const Vector3f& direction, const Vector3f& firstPoint, int pairCount) override
    {
        Umbra::QueryExt query(p.umbraTome);
        const Umbra::GateStateVector gates = GatesOf(p.umbraTome, p.umbraGateState);
        query.setGateStates(p.umbraGateState != nullptr ? &gates : nullptr);
        // With no pairs the kit gets null, so firstPoint is not read, although the reference must
        // still bind to something. Unlike in QueryPortalVisibility, the kit's result code is
        // returned unchanged.
        return query.buildMaskShadowCuller(*culler, *visibility, direction.GetPtr(), pairCount > 0 ? firstPoint.GetPtr() : nullptr,
                                           pairCount);
    }

    // Compacts the list in place and keeps its order: {2, 5, 9} with 5 hidden becomes {2, 9}. The
    // bounds are looked up by the stored index, not by the position in the list.
    int CullDynamicObjectsUmbra(const AABB* bounds, const Umbra::OcclusionBuffer* buffer, IndexList& list) override
    {
        int size = 0;
        for (int i = 0; i < list.size; ++i)
        {
            const uint32_t index = list.indices[i];
            if (BoxVisible(buffer, bounds[index].GetCenter() - bounds[index].GetExtent(), bounds[index].GetCenter() + bounds[index].GetExtent()))
                list.indices[size++] = index;
        }
        list.size = size;
        return size;
    }

    // Handles the spheres from begin up to but not including end. Visible spheres gain the mask
    // bits. Hidden ones lose them only with clearOutside, so without it the results of several
    // calls add up.
    void CullBoundingSpheresUmbra(const Vector4f* spheres, const Umbra::OcclusionBuffer* buffer, int begin, int end, uint8_t* flags,
                                  uint8_t mask, bool clearOutside) override
    {
        for (int i = begin; i < end; ++i)
        {
            const Vector3f c(spheres[i].x, spheres[i].y, spheres[i].z);
            const Vector3f r(spheres[i].w, spheres[i].w, spheres[i].w);
            if (BoxVisible(buffer, c - r, c + r))
                flags[i] |= mask;
            else if (clearOutside)
                flags[i] &= static_cast<uint8_t>(~mask);
        }
    }
};

void RegisterModuleClasses_Umbra(ClassRegistrationContext&)
{
    RegisterClass_SceneSettings();
}

void RegisterModuleICalls_Umbra() {}

void InitializeModule_Umbra()
{
    InitializeUmbraModule();
}

void CleanupModule_Umbra()
{
    CleanupUmbraModule();
}

// Its constructor runs during static initialization and receives the registration function, so no
// explicit call is needed here.
StaticModuleRegistration s_UmbraModuleRegistration(kModuleUmbra, &RegisterModule_Umbra);
}  // namespace

void RegisterModule_Umbra()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Umbra, &RegisterModuleICalls_Umbra, &InitializeModule_Umbra, &CleanupModule_Umbra);
}

void InitializeUmbraModule()
{
    // A second call keeps the existing module; replacing it would leak the first one.
    if (GetIUmbra() != nullptr)
        return;
    // Allocated raw and constructed in place, to match the plain free in CleanupUmbraModule.
    void* memory = VEZOD_MALLOC_ALIGNED(kMemCulling, sizeof(UmbraModule), 16);
    SetIUmbra(new (memory) UmbraModule());
}

// The module holds no state: it is freed without a destructor call, as the
// interface has no destructor slot.
void CleanupUmbraModule()
{
    if (IUmbra* umbra = GetIUmbra())
        VEZOD_FREE(kMemCulling, umbra);
    // Clearing the pointer lets a later InitializeUmbraModule create a new module, and makes a
    // repeated cleanup do nothing.
    SetIUmbra(nullptr);
}

// Passes a null tome through as null, unlike the size and count getters of the module.
const uint8_t* GetUmbraTomeBytes(const Umbra::Tome* tome)
{
    return tome != nullptr ? tome->getBytes() : nullptr;
}
