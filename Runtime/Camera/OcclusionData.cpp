/*
 * Holds a scene's baked occlusion data and the portals and areas that go with it. SceneSettings
 * owns the tome, loads it from serialised bytes or from SetUmbraTome, and tells the renderer scene
 * whenever the data change or go away. The scene must let go of a tome before it is freed, so
 * FreeTome is the one place that releases it. Portals push their open state to the scene once they
 * have an index, and areas turn their local box into world values. The renderer scene and the
 * Umbra module may both be absent, so each use tests for them.
 */
#include "Runtime/Camera/OcclusionData.h"
#include "Runtime/Camera/UmbraModule.h"

#include <cmath>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(SceneSettings, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(OcclusionPortal, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(OcclusionArea, kObjectClassFlagsNone)

// SceneSettings is registered by the occlusion module's class registration.
void RegisterClass_SceneSettings()
{
    RegisterInitializeClassCallback(kSceneSettingsClassID, &SceneSettings::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_OcclusionPortal()
{
    RegisterInitializeClassCallback(kOcclusionPortalClassID, &OcclusionPortal::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_OcclusionArea()
{
    RegisterInitializeClassCallback(kOcclusionAreaClassID, &OcclusionArea::RegisterClass, &OcclusionArea::InitializeClass, nullptr,
                                    &OcclusionArea::CleanupClass);
}

static CoreClassRegistration s_OcclusionPortalRegistration(kOcclusionPortalClassID, RegisterClass_OcclusionPortal);
static CoreClassRegistration s_OcclusionAreaRegistration(kOcclusionAreaClassID, RegisterClass_OcclusionArea);

SceneSettings* GetSceneSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kSceneSettings);
    return manager != nullptr && manager->IsDerivedFrom(kSceneSettingsClassID) ? static_cast<SceneSettings*>(manager) : nullptr;
}

// ---------------------------------------------------------------------------
// SceneSettings

SceneSettings::SceneSettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_UmbraTome(nullptr), m_PVSObjectsArray(label), m_PVSPortalsArray(label)
{
}

SceneSettings::~SceneSettings()
{
    FreeTome();
}

// Releases the tome in a fixed order: the scene drops it, the module frees it, then the pointer is
// cleared. The null pointer makes further calls harmless, which matters because MainThreadCleanup,
// Cleanup and the destructor can all come here for one object.
void SceneSettings::FreeTome()
{
    if (m_UmbraTome == nullptr)
        return;
    Vezod::RendererScene* scene = Vezod::GetRendererScenePtr();
    // The renderer scene must not keep using a tome that is freed.
    if (scene != nullptr && scene->GetUmbraTome() == m_UmbraTome)
        scene->CleanupPVSAndRequestRebuild();
    if (IUmbra* umbra = GetIUmbra())
        umbra->CleanupUmbraTomeData(m_UmbraTome);
    m_UmbraTome = nullptr;
}

// Overwrites the pointer without releasing the old tome, so FreeTome must run first, as both
// callers make sure. Zero bytes or a missing module leave the object without a tome.
void SceneSettings::LoadTome(const uint8_t* bytes, size_t count)
{
    IUmbra* umbra = GetIUmbra();
    m_UmbraTome = umbra != nullptr && count != 0 ? umbra->LoadUmbraTome(bytes, count) : nullptr;
}

void SceneSettings::SetUmbraTome(const dynamic_array<PPtr<Renderer>>& renderers, const dynamic_array<PPtr<OcclusionPortal>>& portals,
                                 const uint8_t* bytes, size_t count)
{
    // The scene lets go of its current data before the tome and both arrays are replaced, so it
    // does not work with a mix of old and new. It is given this object again only once everything
    // is in place.
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->CleanupPVSAndRequestRebuild();
    FreeTome();
    m_PVSObjectsArray.assign(renderers.begin(), renderers.end());
    m_PVSPortalsArray.assign(portals.begin(), portals.end());
    LoadTome(bytes, count);
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->SetOcclusionData(this);
}

void SceneSettings::InvalidatePVSOnScene()
{
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->CleanupPVSAndRequestRebuild();
}

void SceneSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
    {
        // The scene gets this object before the rebuild is requested, so the rebuild works from
        // the newly loaded data.
        scene->SetOcclusionData(this);
        scene->CleanupPVSAndRequestRebuild();
    }
}

void SceneSettings::MainThreadCleanup()
{
    Vezod::RendererScene* scene = Vezod::GetRendererScenePtr();
    FreeTome();
    // The scene is detached only if it still points at this object. Other settings may have
    // registered themselves since, and clearing the pointer then would drop their data.
    if (scene != nullptr && scene->GetOcclusionData() == this)
    {
        scene->CleanupPVSAndRequestRebuild();
        scene->SetOcclusionData(nullptr);
    }
    Super::MainThreadCleanup();
}

void SceneSettings::Cleanup()
{
    FreeTome();
}

int SceneSettings::GetObjectCount() const
{
    IUmbra* umbra = GetIUmbra();
    // No tome and no module both count as zero objects, so a loop over the count simply does not
    // run.
    return m_UmbraTome != nullptr && umbra != nullptr ? umbra->GetUmbraObjectCount(m_UmbraTome) : 0;
}

uint32_t SceneSettings::GetObjectUserID(int object) const
{
    IUmbra* umbra = GetIUmbra();
    // The failure value is the largest 32-bit number. Given to GetRenderer as an entry, it fails
    // the size test for any real array and yields null.
    return m_UmbraTome != nullptr && umbra != nullptr ? umbra->GetObjectUserID(m_UmbraTome, object) : 0xFFFFFFFFu;
}

Object* SceneSettings::GetRenderer(uint32_t entry) const
{
    if (entry >= m_PVSObjectsArray.size())
        return nullptr;
    // The reference is resolved as a plain object and its class is not checked, so callers must
    // test the type before casting, and must expect null when it does not resolve.
    return PPtr<Object>(m_PVSObjectsArray[entry].GetInstanceID());
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The tome is a native object, so it travels as a byte array. Writing fills this temporary
    // buffer from the tome, or leaves it empty if there is none; reading fills it from the stream
    // and builds a tome from it below.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!transfer.IsReading())
    {
        IUmbra* umbra = GetIUmbra();
        if (m_UmbraTome != nullptr && umbra != nullptr)
        {
            const size_t size = umbra->GetTomeSize(m_UmbraTome);
            const uint8_t* data = GetUmbraTomeBytes(m_UmbraTome);
            if (data != nullptr)
                bytes.assign(data, data + size);
        }
    }
    transfer.Transfer(bytes, "m_PVSData");
    // This must be asked right after the transfer of the bytes, since it speaks of the last
    // property only.
    const bool present = transfer.DidReadLastProperty();
    // A byte array can end at any offset, so the stream is aligned before the arrays that follow.
    transfer.Align();
    if (transfer.IsReading())
    {
        // A missing property and an empty one differ: if the stream has no such property the
        // current tome stays, while an empty array frees it and loads nothing.
        if (present)
        {
            FreeTome();
            if (!bytes.empty())
                LoadTome(bytes.begin(), bytes.size());
        }
    }
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SceneSettings)

// ---------------------------------------------------------------------------
// OcclusionPortal

OcclusionPortal::OcclusionPortal(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f), m_PortalIndex(-1), m_Open(true)
{
}

OcclusionPortal::~OcclusionPortal() = default;

// True means the portal lets visibility through. Only a closed portal on an active game object
// gives false: closed but inactive gives true, and so does a portal without a game object.
bool OcclusionPortal::CalculatePortalEnabled() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    return gameObject == nullptr || !gameObject->IsActive() || m_Open;
}

void OcclusionPortal::SetIsOpen(bool open)
{
    m_Open = open;
    // An index of -1 means the scene does not know this portal. The flag is stored either way, so
    // AwakeFromLoad can still apply it once there is an index.
    if (m_PortalIndex != -1)
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->SetOcclusionPortalEnabled(m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_PortalIndex != -1)
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->SetOcclusionPortalEnabled(m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // A portal out of play never blocks visibility.
    if (m_PortalIndex != -1)
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->SetOcclusionPortalEnabled(m_PortalIndex, true);
}

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Open, "m_Open");
    // The single bool is padded before the vectors, so this call has to stay between them for the
    // layout to match.
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

// ---------------------------------------------------------------------------
// OcclusionArea

OcclusionArea::OcclusionArea(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f), m_IsViewVolume(true)
{
}

OcclusionArea::~OcclusionArea() = default;

void OcclusionArea::Reset()
{
    Super::Reset();
    // These are the constructor's defaults and the two must be kept in step.
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

Vector3f OcclusionArea::GetGlobalExtents() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // Half the size times the world scale, made positive because a mirrored transform has negative
    // scale: size 4 with scale -2 gives |4 * 0.5 * -2| = 4. Only scale enters, not rotation.
    // Without a transform the scale is 1, so the default size gives 0.5 per axis.
    return Vector3f(std::fabs(m_Size.x * 0.5f * scale.x), std::fabs(m_Size.y * 0.5f * scale.y), std::fabs(m_Size.z * 0.5f * scale.z));
}

Vector3f OcclusionArea::GetGlobalCenter() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
    // Unlike the extents, the centre goes through the whole transform. Without one, the local
    // centre is returned as it is.
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // Here the bool comes last, so the padding follows it and whatever is stored next starts
    // aligned.
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)
