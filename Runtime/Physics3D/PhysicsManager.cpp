/*
 * Creates and tears down the process-wide PhysX objects, keeps the physics settings, and decides
 * which shape pairs may collide. InitializeClass builds the foundation, SDK, cooking and scene in
 * that order and installs hooks that look up the current manager when they are called;
 * CleanupClass takes it all down again, with the foundation last. A new scene starts with default
 * settings, and AwakeFromLoad pushes the manager's gravity and bounce threshold into it. When a
 * world is destroyed, RecreateScene swaps an empty scene for a fresh one and connects the manager
 * to it again. The layer matrix is edited by IgnoreCollision and read by the filter shader during
 * simulation, so an edit must also make PhysX filter existing pairs again.
 */
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysXRaycast.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Vehicles.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PhysicsManager, kObjectClassFlagsNone)

physx::PxFoundation* gFoundation = nullptr;
// Null means that physics failed to load or was shut down; the methods test it before touching
// PhysX.
physx::PxPhysics* gPhysicsSDK = nullptr;
physx::PxCooking* gCooking = nullptr;
// Can be null while the SDK exists, when createScene failed, so it needs a test of its own.
physx::PxScene* gPhysicsScene = nullptr;
physx::PxScene* gClothingScene = nullptr;

namespace
{
// This and the wheel material belong to the SDK, not to the scene: they outlive a scene rebuild
// and are released only in CleanupClass.
physx::PxMaterial* s_HoleMaterial = nullptr;
physx::PxMaterial* s_WheelMaterial = nullptr;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
// Equals the value CreateDynamicsScene derives from the tolerance scale, 0.2 * 10.
constexpr float kDefaultBounceThreshold = 2.0f;
constexpr int kDefaultSolverIterations = 6;
const char* const kContactOffsetError = "The default contact offset must be greater than zero";

constexpr TransferMetaFlags kMetaFlag800 = static_cast<TransferMetaFlags>(0x800);
constexpr TransferMetaFlags kMetaFlagGravity = static_cast<TransferMetaFlags>(0x800 | 0x200000);
constexpr TransferMetaFlags kMetaFlag1 = static_cast<TransferMetaFlags>(1);


// The hooks look up the manager on each call, so it can be replaced or absent without installing
// them again.
void FixedUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedUpdate();
}
void UpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Update();
}
void RefreshWhenPausedHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RefreshWhenPaused();
}
void ResetInterpolatedTransformPositionHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedTransformPosition();
}
void DidDestroyWorld()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RecreateScene();
}

// Reads checked fields into temporaries; only the tolerant reader can miss one.
template<class TransferFunction>
bool FieldWasRead(TransferFunction&) { return true; }
// Overload resolution prefers this non-template version for SafeBinaryRead; every other transfer
// type gets the template and counts as read.
bool FieldWasRead(SafeBinaryRead& transfer) { return transfer.DidReadLastProperty(); }
}  // namespace

void LogLayerNumberError()
{
    char text[64];
    std::snprintf(text, sizeof(text), "layer numbers must be between 0 and %d", 31);
    ErrorString(text);
}

void RegisterClass_PhysicsManager()
{
    RegisterInitializeClassCallback(kPhysicsManagerClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass, nullptr,
                                    &PhysicsManager::CleanupClass);
}

// Requires a registered manager, because the pointer is dereferenced unchecked. Use
// GetPhysicsManagerPtr where there may be none.
PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

PhysicsManager* GetPhysicsManagerPtr()
{
    Object* manager = GetManagerFromContext(ManagerContext::kPhysicsManager);
    if (manager == nullptr || !manager->IsDerivedFrom(kPhysicsManagerClassID))
        return nullptr;
    return static_cast<PhysicsManager*>(manager);
}

physx::PxPhysics* GetDynamicsSDK() { return gPhysicsSDK; }
physx::PxScene* GetDynamicsScene() { return gPhysicsScene; }
physx::PxCooking* GetCooking() { return gCooking; }

// The default is whichever material the SDK lists first. If the SDK has no materials, getMaterials
// writes nothing and the result stays null.
physx::PxMaterial* PhysicsManager::GetDefaultPxMaterial()
{
    if (gPhysicsSDK == nullptr)
        return nullptr;
    physx::PxMaterial* material = nullptr;
    gPhysicsSDK->getMaterials(&material, 1, 0);
    return material;
}

// ---------------------------------------------------------------------------
// Class lifecycle

void PhysicsManager::InitializeClass()
{
    // Stored data that uses the misspelled key is still read into m_BounceThreshold.
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    PhysXRaycast::InitializeClass();

    gFoundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, gAllocator, gErrorStream);
    if (gFoundation == nullptr)
        ErrorString("Couldn't load physics");
    // The lengths and speeds set for cooking and for the scene are multiples of this scale, so
    // changing it shifts the skin width, contact distances and bounce threshold together.
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    gPhysicsSDK = gFoundation != nullptr ? physx::PxCreateBasePhysics(physx::PX_PHYSICS_VERSION, *gFoundation, scale, false, nullptr) : nullptr;
    if (gPhysicsSDK != nullptr)
    {
        // PxCreateBasePhysics leaves these features out, so they must be registered before a scene
        // or any object that uses them is created.
        physx::PxRegisterArticulations(*gPhysicsSDK);
        physx::PxRegisterHeightFields(*gPhysicsSDK);
        physx::PxRegisterCloth(*gPhysicsSDK);
        physx::PxRegisterParticles(*gPhysicsSDK);
    }
    else if (gFoundation != nullptr)
    {
        // Reached only when the foundation loaded but the SDK did not; a missing foundation has
        // already logged the same message above.
        ErrorString("Couldn't load physics");
    }

    if (gPhysicsSDK != nullptr)
    {
        if (!physx::PxInitExtensions(*gPhysicsSDK))
            ErrorString("PxInitExtensions failed!");
        physx::PxCookingParams params(scale);
        params.targetPlatform = physx::PxPlatform::ePC;
        params.skinWidth = 0.025f * scale.length;
        params.areaTestEpsilon = 0.06f * scale.length * scale.length;
        // Cooking reorders triangles; the remap table that is kept here leads from a cooked
        // triangle back to its index in the source mesh.
        params.suppressTriangleMeshRemapTable = false;
        params.buildTriangleAdjacencies = false;
        params.meshPreprocessParams = 0;
        params.meshWeldTolerance = 0.0f;
        params.meshCookingHint = physx::PxMeshCookingHint::eSIM_PERFORMANCE;
        params.meshSizePerformanceTradeOff = 0.55f;
        gCooking = physx::PxCreateCooking(physx::PX_PHYSICS_VERSION, *gFoundation, params);
        physx::PxInitVehicleSDK(*gPhysicsSDK, nullptr);
        // No manager settings are at hand during class initialisation, so adaptive force starts
        // off. RecreateScene later passes the stored setting.
        CreateDynamicsScene(false);
        CharacterController::CreateControllerManager();
    }

    // Installed even if loading failed. FixedUpdate then returns for want of an SDK, and Update
    // because the constructor never reached the class lookup.
    gPlayerLoopCallbacks.PhysicsFixedUpdate = &FixedUpdateHook;
    gPlayerLoopCallbacks.PhysicsUpdate = &UpdateHook;
    gPlayerLoopCallbacks.PhysicsRefreshWhenPaused = &RefreshWhenPausedHook;
    gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate = &SkinnedClothUpdate;
    gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition = &ResetInterpolatedTransformPositionHook;
    GlobalCallbacks::Get().didDestroyWorld.Register(&DidDestroyWorld);
}

void PhysicsManager::CleanupClass()
{
    PhysXRaycast::CleanupClass();
    // Callbacks go before any object is released, so neither the player loop nor a world teardown
    // can call into half-destroyed physics.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&DidDestroyWorld);
    gPlayerLoopCallbacks.PhysicsFixedUpdate = nullptr;
    gPlayerLoopCallbacks.PhysicsUpdate = nullptr;
    gPlayerLoopCallbacks.PhysicsRefreshWhenPaused = nullptr;
    gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate = nullptr;
    gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition = nullptr;
    // Covers a start that failed half way: with no SDK there is at most a foundation to release.
    if (gPhysicsSDK == nullptr)
    {
        if (gFoundation != nullptr)
            gFoundation->release();
        gFoundation = nullptr;
        return;
    }
    CharacterController::CleanupControllerManager();
    ReleaseAllPxMaterials();
    // The scene may be kept below, so it must not go on pointing at a manager as its event
    // receiver.
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setSimulationEventCallback(nullptr, 0);
    CleanupDynamicsScene();
    if (gPhysicsScene != nullptr)
    {
        // Actors survive (a body outlived the world): the scene is kept, and the
        // kit's objects with it, rather than freed under them.
        ErrorString("Physics cleanup: the scene still holds actors; physics objects are kept");
        return;
    }
    if (s_HoleMaterial != nullptr)
        s_HoleMaterial->release();
    if (s_WheelMaterial != nullptr)
        s_WheelMaterial->release();
    s_HoleMaterial = s_WheelMaterial = nullptr;
    if (gCooking != nullptr)
        gCooking->release();
    gCooking = nullptr;
    physx::PxCloseExtensions();
    physx::PxCloseVehicleSDK(nullptr);
    // The SDK was created from the foundation and has to be released before it; extensions and
    // vehicles are closed first because they in turn rely on the SDK.
    gPhysicsSDK->release();
    gPhysicsSDK = nullptr;
    gFoundation->release();
    gFoundation = nullptr;
}

// Needs a loaded SDK, which it dereferences at once. If createScene fails, gPhysicsScene is null
// and the materials and vehicle resources are left alone. Gravity and bounce threshold start at
// defaults until AwakeFromLoad replaces them.
void PhysicsManager::CreateDynamicsScene(bool enableAdaptiveForce)
{
    physx::PxSceneDesc desc(gPhysicsSDK->getTolerancesScale());
    const physx::PxTolerancesScale& scale = gPhysicsSDK->getTolerancesScale();
    desc.gravity = ToPxVec3(kDefaultGravity);
    desc.filterShader = &PhysicsManager::SimulationFilterShader;
    desc.broadPhaseType = physx::PxBroadPhaseType::eSAP;
    desc.meshContactMargin = 0.01f * scale.length;
    desc.frictionType = physx::PxFrictionType::ePATCH;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    // CCD has to be enabled on the scene as well as per pair; without this flag the CCD request
    // made by the filter shader would have no effect.
    desc.flags = physx::PxSceneFlag::eENABLE_CCD | (enableAdaptiveForce ? physx::PxSceneFlag::eADAPTIVE_FORCE : 0);
    desc.cpuDispatcher = &gCpuDispatcher;
    desc.staticStructure = physx::PxPruningStructure::eDYNAMIC_AABB_TREE;
    desc.dynamicStructure = physx::PxPruningStructure::eDYNAMIC_AABB_TREE;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 128;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.simulationOrder = physx::PxSimulationOrder::eCOLLIDE_SOLVE;
    desc.wakeCounterResetValue = 0.4f;

    gPhysicsScene = gPhysicsSDK->createScene(desc);
    if (gPhysicsScene == nullptr)
        return;
    CharacterController::UpdateControllerManager();
    gPhysicsScene->setGravity(ToPxVec3(kDefaultGravity));
    gClothingScene = nullptr;
    // On a rebuild the existing material is set back to its values instead of being created again,
    // which would leave the old one behind. The wheel material below is treated the same way.
    if (s_HoleMaterial != nullptr)
    {
        s_HoleMaterial->setStaticFriction(1.0f);
        s_HoleMaterial->setDynamicFriction(1.0f);
        s_HoleMaterial->setRestitution(0.01f);
    }
    else
    {
        s_HoleMaterial = gPhysicsSDK->createMaterial(1.0f, 1.0f, 0.01f);
    }
    if (s_WheelMaterial != nullptr)
    {
        s_WheelMaterial->setStaticFriction(0.0f);
        s_WheelMaterial->setDynamicFriction(0.0f);
        s_WheelMaterial->setRestitution(1.0f);
    }
    else
    {
        s_WheelMaterial = gPhysicsSDK->createMaterial(0.0f, 0.0f, 1.0f);
    }
    // Set on both paths above. The null test is needed because createMaterial can fail.
    if (s_WheelMaterial != nullptr)
        s_WheelMaterial->setFlag(physx::PxMaterialFlag::eDISABLE_FRICTION, true);
    CreateVehicleSceneResources();
}

// Returns no result; callers read it from gPhysicsScene, which is null after a release and still
// set when remaining actors kept the scene alive. CleanupClass relies on this to decide whether
// the SDK may go.
void PhysicsManager::CleanupDynamicsScene()
{
    ReleaseVehicleSceneResources();
    if (gClothingScene != nullptr)
    {
        gClothingScene->fetchResults(false);
        gClothingScene->release();
        gClothingScene = nullptr;
    }
    if (gPhysicsScene == nullptr)
        return;
    // The layer refuses to release a scene that still holds actors; such a
    // scene stays in place so nothing is left holding freed objects.
    if (gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC | physx::PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;
    gPhysicsScene->release();
    gPhysicsScene = nullptr;
}

// ---------------------------------------------------------------------------
// Manager lifecycle

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Gravity(kDefaultGravity),
      m_BounceThreshold(kDefaultBounceThreshold),
      m_SleepThreshold(0.005f),
      m_DefaultContactOffset(0.01f),
      m_SolverIterationCount(kDefaultSolverIterations),
      m_QueriesHitTriggers(true),
      m_EnableAdaptiveForce(false),
      m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    // The members already hold their defaults here, so a manager without an SDK can still be
    // loaded and asked for settings.
    if (gPhysicsSDK == nullptr)
        return;
    SetupDefaultMaterial();
    CreateReports();
    dynamic_array<int> classes(kMemTempAlloc);
    Object::FindAllDerivedClasses(kColliderClassID, classes, true);
    // Looked up once and kept, because SetTransformMessageEnabled goes through the list twice in
    // each fixed step and twice in each Update.
    m_ColliderClasses.assign(classes.begin(), classes.end());
    m_RigidbodyClassRegistered = Object::ClassIDToRTTI(kRigidbodyClassID) != nullptr;
}

PhysicsManager::~PhysicsManager()
{
    // The nodes live in the bodies and may outlive the manager. Clearing resets their links, which
    // would otherwise point at list heads that no longer exist.
    m_InterpolationList.Clear();
    for (int i = 0; i < kDepthListCount; ++i)
        m_DepthLists[i].Clear();
    m_MeshColliderFailures.Clear();
}

void PhysicsManager::MainThreadCleanup()
{
    m_InterpolationList.Clear();
    for (int i = 0; i < kDepthListCount; ++i)
        m_DepthLists[i].Clear();
    m_MeshColliderFailures.Clear();
    // Another manager may have registered itself since, as each constructor does; its registration
    // must stay.
    if (gPhysicsScene != nullptr && gPhysicsScene->getSimulationEventCallback(0) == this)
        CleanupReports();
    Super::MainThreadCleanup();
}

// One function serves reading and writing, so the order of the calls is the stored layout. The
// three checked settings pass through temporaries that start with the current values: writing
// stores them unchanged, and a field missing on read leaves the member as it was.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", kMetaFlagGravity);
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicMaterial>", kMetaFlag800);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kMetaFlag800);

    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    const bool sleepRead = FieldWasRead(transfer);
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    const bool offsetRead = FieldWasRead(transfer);
    int solverIterations = m_SolverIterationCount;
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    const bool solverRead = FieldWasRead(transfer);
    if (transfer.IsReading() && gPhysicsSDK != nullptr)
    {
        if (sleepRead)
            m_SleepThreshold = sleepThreshold;
        if (offsetRead)
        {
            // The comparison also turns away NaN, so a bad stored offset leaves the current one in
            // place.
            if (contactOffset > 0.0f)
                m_DefaultContactOffset = contactOffset;
            else
                ErrorString(kContactOffsetError);
        }
        // Stored counts are brought into 1 to 100, the range SetSolverIterationCount uses: 0
        // becomes 1 and 250 becomes 100.
        if (solverRead)
            m_SolverIterationCount = std::max(1, std::min(solverIterations, 100));
    }

    // Version 1 data stores this flag under another name; the value goes into the same member.
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // The two bools before this can leave the stream unaligned, so it is padded before the matrix.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaFlag1);
    // The shader and the layer functions read rows 0 to 31: a stored matrix of
    // another size is brought to 32 rows, added rows colliding with everything.
    if (transfer.IsReading())
        ResizeLayerMatrix();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (gPhysicsSDK == nullptr)
        return;
    // Transfer only fills the members; this is where loaded gravity and bounce threshold reach the
    // running scene.
    if (gPhysicsScene != nullptr)
    {
        gPhysicsScene->setGravity(ToPxVec3(m_Gravity));
        gPhysicsScene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetPhysicsManagerPtr() != nullptr)
        SetupDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gPhysicsSDK == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = kDefaultBounceThreshold;
    ResizeLayerMatrix();
    m_SolverIterationCount = kDefaultSolverIterations;
    ClearTriggerMaps();
}

// Callers run this before indexing, so rows 0 to 31 exist afterwards. Rows already present keep
// their bits and a longer matrix is cut off.
void PhysicsManager::ResizeLayerMatrix()
{
    if (m_LayerCollisionMatrix.size() != static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

// A missing reference, or one to an object of another class, leaves the cached pointer null, and
// the SDK's default material then gets friction 0.6 and no bounce.
void PhysicsManager::SetupDefaultMaterial()
{
    Object* named = m_DefaultMaterial;
    m_CachedDefaultMaterial = named != nullptr && named->IsDerivedFrom(kPhysicMaterialClassID) ? static_cast<PhysicMaterial*>(named) : nullptr;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyMaterialToDefault();
        return;
    }
    if (physx::PxMaterial* material = GetDefaultPxMaterial())
    {
        material->setDynamicFriction(0.6f);
        material->setStaticFriction(0.6f);
        material->setRestitution(0.0f);
    }
}

void PhysicsManager::CreateReports()
{
    if (gPhysicsScene == nullptr)
        return;
    // Detaches whichever manager was registered before this one takes its place.
    gPhysicsScene->setSimulationEventCallback(nullptr, 0);
    gPhysicsScene->setSimulationEventCallback(this, 0);
}

void PhysicsManager::CleanupReports()
{
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setSimulationEventCallback(nullptr, 0);
}

// Replaces the scene only if it is empty. The actor test comes before anything is released, so a
// surviving actor leaves the old scene fully working, materials and callback included.
void PhysicsManager::RecreateScene()
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    // Waits for a step still in progress, since a scene must not be examined or released while it
    // simulates.
    gPhysicsScene->fetchResults(true);
    if (gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0 ||
        gPhysicsScene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;
    ReleaseAllPxMaterials();
    gPhysicsScene->setSimulationEventCallback(nullptr, 0);
    CleanupDynamicsScene();
    CreateDynamicsScene(m_EnableAdaptiveForce);
    CreateReports();
    // Counterpart of ReleaseAllPxMaterials above: the released materials are set up again once the
    // new scene stands.
    AwakeAllPxMaterials();
    ClearTriggerMaps();
    // The new scene has default gravity and bounce threshold, and this pushes the stored values
    // into it.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
}

// ---------------------------------------------------------------------------
// Settings

void PhysicsManager::ForEachBody(void (*function)(Rigidbody&))
{
    // The function may unlink or destroy bodies while it runs, because PhysicsList::ForEach keeps
    // its place with a cursor node.
    for (int i = 0; i < kDepthListCount; ++i)
        m_DepthLists[i].ForEach(function);
}

// PhysX allows wakeUp only on an actor that is in a scene, hence the second test.
static void WakeBody(Rigidbody& body)
{
    if (physx::PxRigidDynamic* actor = body.GetActor())
    {
        if (actor->getScene() != nullptr)
            actor->wakeUp();
    }
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Setting the same gravity again returns here, so it doesn't wake every body. NaN never
    // compares equal and so goes on to the finite test below.
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
    {
        ErrorString("Gravity must be finite");
        return;
    }
    m_Gravity = gravity;
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    gPhysicsScene->setGravity(ToPxVec3(gravity));
    // PhysX does not wake sleeping actors when gravity changes; without this, resting bodies would
    // hang where they are.
    ForEachBody(&WakeBody);
    if (gClothingScene != nullptr)
        gClothingScene->setGravity(ToPxVec3(gravity));
}

void PhysicsManager::WakeUpScene()
{
    ForEachBody(&WakeBody);
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (gPhysicsSDK == nullptr || threshold == m_BounceThreshold)
        return;
    m_BounceThreshold = threshold;
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setBounceThresholdVelocity(threshold);
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (gPhysicsSDK == nullptr)
        return;
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(offset > 0.0f))
    {
        ErrorString(kContactOffsetError);
        return;
    }
    m_DefaultContactOffset = offset;
}

void PhysicsManager::SetSleepThreshold(float threshold)
{
    if (gPhysicsSDK == nullptr)
        return;
    m_SleepThreshold = threshold;
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (gPhysicsSDK == nullptr)
        return;
    m_SolverIterationCount = std::max(1, std::min(count, 100));
}

// A plain switch, not a counter: after two calls with false, a single true turns the messages back
// on. Don't nest code that mutes and unmutes.
void PhysicsManager::SetTransformMessageEnabled(bool enable)
{
    if (Vezod::GameObject::HasMessageHandler())
    {
        MessageHandler& handler = Vezod::GameObject::GetMessageHandler();
        for (int classID : m_ColliderClasses)
            handler.SetMessageCallbackEnabled(kTransformChanged.messageID, classID, enable);
    }
    m_TransformMessageEnabled = enable;
}

// ---------------------------------------------------------------------------
// Filtering

uint32_t PhysicsManager::LayerRow(int layer)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The cast turns a negative layer into a huge number, so one comparison covers both ends.
    // Without a manager or a matching row, the layer collides with everything.
    if (manager == nullptr || static_cast<size_t>(layer) >= manager->m_LayerCollisionMatrix.size())
        return 0xFFFFFFFFu;
    return manager->m_LayerCollisionMatrix[layer];
}

bool PhysicsManager::GetIgnoreCollision(int layer1, int layer2)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LogLayerNumberError();
        return false;
    }
    ResizeLayerMatrix();
    // A set bit means the layers collide, so a clear one means ignore. For layers 8 and 3 this
    // tests bit 3 of row 8.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::IgnoreCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LogLayerNumberError();
        return;
    }
    ResizeLayerMatrix();
    // Looks at one half of the matrix only, which is enough as long as both halves are changed
    // together as below.
    if (GetIgnoreCollision(layer1, layer2) == ignore)
        return;
    if (ignore)
    {
        // The matrix is kept symmetric: ignoring layers 8 and 9 clears bit 9 in row 8 and bit 8 in
        // row 9. The shader reads just one of the two, depending on the order in which the pair
        // arrives.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
    if (gPhysicsScene == nullptr)
        return;
    const physx::PxActorTypeSelectionFlags kinds = physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC | physx::PxActorTypeSelectionFlag::eRIGID_STATIC;
    // Pairs that PhysX already tracks keep their earlier filter result, so the actors concerned
    // are found and filtered again.
    std::vector<physx::PxActor*> actors(gPhysicsScene->getNbActors(kinds));
    if (actors.empty())
        return;
    gPhysicsScene->getActors(kinds, actors.data(), static_cast<physx::PxU32>(actors.size()), 0);
    for (physx::PxActor* actor : actors)
    {
        // Two static actors never form a contact pair, so resetting the dynamic ones reaches every
        // pair that matters.
        if (actor->getType() != physx::PxActorType::eRIGID_DYNAMIC)
            continue;
        physx::PxRigidActor* rigid = static_cast<physx::PxRigidDynamic*>(actor);
        const physx::PxU32 count = rigid->getNbShapes();
        bool onLayers = false;
        for (physx::PxU32 i = 0; i < count && !onLayers; ++i)
        {
            physx::PxShape* shape = nullptr;
            rigid->getShapes(&shape, 1, i);
            // The low byte of word0 holds the shape's layer, as in the filter shader. One shape on
            // either layer is enough to reset the whole actor.
            const int layer = static_cast<int>(shape->getSimulationFilterData().word0 & 0xFF);
            onLayers = layer == layer1 || layer == layer2;
        }
        if (onLayers)
            gPhysicsScene->resetFiltering(*actor);
    }
}

void PhysicsManager::IgnoreCollision(Collider& collider1, Collider& collider2, bool ignore)
{
    if (collider1.GetShape() == nullptr || collider2.GetShape() == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling IgnoreCollision");
        return;
    }
    // Asking one collider is enough, since the two calls at the end record the change on both
    // sides.
    if (collider1.ShouldIgnoreCollision(&collider2) == ignore)
        return;
    if (gPhysicsScene != nullptr)
    {
        // Filtering is only marked to run again in the next simulation step, so the shader will
        // see the ignore state that is set after these calls.
        if (physx::PxRigidActor* actor = collider1.GetShape()->getActor())
            gPhysicsScene->resetFiltering(*actor);
        if (physx::PxRigidActor* actor = collider2.GetShape()->getActor())
            gPhysicsScene->resetFiltering(*actor);
    }
    collider1.IgnoreCollision(&collider2, ignore);
    collider2.IgnoreCollision(&collider1, ignore);
}

// Words 1 and 3 together carry the Collider pointer of a shape. If either is null, the pair is not
// ignored on this ground.
bool PhysicsManager::GetIgnoreCollision(const physx::PxFilterData& data1, const physx::PxFilterData& data2)
{
    const Collider* first = Collider::WordsToPointer(data1.word1, data1.word3);
    const Collider* second = Collider::WordsToPointer(data2.word1, data2.word3);
    return first != nullptr && second != nullptr && first->ShouldIgnoreCollision(second);
}

// Runs for each new or reset pair during simulation and gives either suppression or the pair
// flags. Word0 holds the layer in its low byte and pair flags above it, words 1 and 3 the Collider
// pointer, and word2 further bits tested below.
physx::PxFilterFlags PhysicsManager::SimulationFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                                            physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                                            physx::PxPairFlags& pairFlags, const void*, physx::PxU32)
{
    const physx::PxU32 layer0 = filterData0.word0 & 0xFF;
    const physx::PxU32 layer1 = filterData1.word0 & 0xFF;
    bool layersIgnored = false;
    // An invalid layer is logged and treated as colliding. The check also keeps the shift below
    // 32, where its result would be undefined.
    if (layer0 > 31 || layer1 > 31)
        LogLayerNumberError();
    else
        layersIgnored = (LayerRow(static_cast<int>(layer0)) & (1u << layer1)) == 0;

    const bool pairIgnored = GetIgnoreCollision(filterData0, filterData1);
    if ((filterData0.word2 & 0x10) != 0 || layersIgnored || pairIgnored || (filterData1.word2 & 0x10) != 0)
        return physx::PxFilterFlag::eSUPPRESS;

    // Either shape can ask for a pair flag. With word0 values 0x405 (layer 5) and 0x108 (layer 8),
    // the OR is 0x50D and the shift leaves 0x5, the flags of both without the layers.
    physx::PxU32 flags = (filterData0.word0 | filterData1.word0) >> 8;
    // A pair with a trigger only reports when touching starts and ends; eSOLVE_CONTACT is what
    // would make the shapes push each other apart.
    if (((attributes0 | attributes1) & physx::PxFilterObjectFlag::eTRIGGER) != 0)
        flags |= physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags |= physx::PxPairFlag::eSOLVE_CONTACT | physx::PxPairFlag::eDETECT_DISCRETE_CONTACT;
    const physx::PxU32 w0 = filterData0.word2, w1 = filterData1.word2;
    // Each bit of one word2 is matched with the bit two places higher in the other, in both
    // directions. With w0 = 0x1 and w1 = 0x4, w1 >> 2 is 0x1 and CCD is turned on; with 0x1 on
    // both sides nothing matches. The mask drops matches at bits 2 and 3.
    if ((((w1 >> 2) & w0) | ((w0 >> 2) & w1)) & 0x3FF3)
        flags |= physx::PxPairFlag::eSOLVE_CONTACT | physx::PxPairFlag::eDETECT_CCD_CONTACT;
    pairFlags = static_cast<physx::PxPairFlags>(flags);
    return physx::PxFilterFlag::eDEFAULT;
}
