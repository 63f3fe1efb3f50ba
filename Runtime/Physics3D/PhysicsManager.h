// The global manager of 3D physics (context slot 9): the project's physics
// settings, the layer collision matrix, the fixed step with the pose write-back,
// the per-frame interpolation, and the kit's scene event callback.
//
// The kit's objects (foundation, physics, cooking, the scene and its two
// materials) are process-wide: the class initialisation creates them, before
// any manager is loaded, and the class cleanup releases them. Main thread only;
// the filter shader alone runs inside the step and only reads.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics3D/PhysicsLists.h"
#include "Runtime/Physics3D/PhysicsQueries.h"

class Rigidbody;
class Collider;
class MessageIdentifier;
class PhysicMaterial;
class Ray;

// One trigger report of the kit: status 4 touch found, 16 touch lost.
struct RecordedTrigger
{
    int status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// A trigger pair that is sent "OnTriggerStay" (or may start to be).
struct TriggerStayState
{
    bool entered = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// The pair's key: the creation serials of the trigger shape and the other
// shape, so entries keep one order on every run.
typedef std::pair<uint32_t, uint32_t> TriggerPairKey;
typedef std::map<TriggerPairKey, TriggerStayState> TriggerStayMap;

// One record per interpolated body in the scene; the fixed step fills it.
struct BodyInterpolationNode
{
    PhysicsListNode<BodyInterpolationNode> node;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Rigidbody* body = nullptr;
    // Set by a teleport: the coming frame does not interpolate across it.
    int disabled = 1;
};

// A mesh collider whose shape could not be made, with its message.
struct MeshColliderFailure
{
    PhysicsListNode<MeshColliderFailure> node;
    Collider* collider = nullptr;
    const char* message = nullptr;
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    VEZOD_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();
    static void CreateDynamicsScene(bool enableAdaptiveForce);
    static void CleanupDynamicsScene();

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float threshold);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float offset);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float threshold);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    void SetSleepVelocity(float) {}
    void SetSleepAngularVelocity(float) {}
    float GetSleepVelocity() const { return 0.0f; }
    float GetSleepAngularVelocity() const { return 0.0f; }
    void CreatePvdConnection() {}
    void ReleasePvdConnection() {}
    bool GetPvdConnectionEnabled() const { return false; }
    bool GetPvdVisualizeConstraints() const { return false; }
    void WakeUpScene();
    void SetupDefaultMaterial();
    void CreateReports();
    void CleanupReports();
    // The world-destruction callback: a fresh scene when no rigid actor is left.
    void RecreateScene();
    // The layer matrix as stored (rows beyond 32 are never read).
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    static physx::PxMaterial* GetDefaultPxMaterial();
    // The material named as default, when it resolves.
    const PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }

    // Filtering.
    bool GetIgnoreCollision(int layer1, int layer2);
    void IgnoreCollision(int layer1, int layer2, bool ignore);
    void IgnoreCollision(Collider& collider1, Collider& collider2, bool ignore);
    // From the colliders the filter words name; false unless both are set.
    static bool GetIgnoreCollision(const physx::PxFilterData& data1, const physx::PxFilterData& data2);
    // The kit calls it inside the step; it only reads the matrix and the filter data.
    static physx::PxFilterFlags SimulationFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                                       physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                                       physx::PxPairFlags& pairFlags, const void* constantBlock,
                                                       physx::PxU32 constantBlockSize);
    // The layer matrix row the shader reads (the active manager's, or the default).
    static uint32_t LayerRow(int layer);

    // Fixed step and per-frame update.
    void FixedUpdate();
    void Update();
    void ResetInterpolatedTransformPosition();
    void RefreshWhenPaused() {}
    void AddBody(int depth, PhysicsListNode<Rigidbody>& node);
    void SetTransformMessageEnabled(bool enable);
    bool IsTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    void ProcessRecordedReports();
    PhysicsList<BodyInterpolationNode>& GetInterpolationList() { return m_InterpolationList; }
    PhysicsList<Rigidbody>& GetDepthList(int depth) { return m_DepthLists[depth]; }
    double GetSimulationTime() const { return m_SimulationTime; }
    void QueueMeshColliderFailure(MeshColliderFailure& failure) { m_MeshColliderFailures.PushBack(failure.node); }

    // The trigger maps: a late "OnTriggerStay" copies entered pairs from the
    // enter cache into the stay states; a deactivation drops its pairs.
    void AddToTriggerStayStatesIfRequired(const Rigidbody* body);
    void AddToTriggerStayStatesIfRequired(const Collider* collider);
    void RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body);
    void RemoveFromTriggerEnterCacheIfRequired(const Collider* collider);
    // A collider whose shape goes leaves both maps at once: the kit reports
    // the removed shape only at the next step's results, and until then an
    // entry would name a collider that may already be freed (and whose memory
    // a new collider may take).
    void RemoveFromTriggerMaps(const Collider* collider);
    const TriggerStayMap& GetTriggerStayStates() const { return m_TriggerStayStates; }
    const TriggerStayMap& GetTriggerEnterCache() const { return m_TriggerEnterCache; }
    // The delivery stages of one fixed step, in this order.
    void ProcessTriggerEnterExits();
    void ProcessTriggerStays();
    void ProcessContacts();
    void ProcessJointBreaks();
    std::vector<RecordedTrigger>& GetRecordedTriggers() { return m_RecordedTriggers; }
    std::vector<Collision>& GetRecordedCollisions() { return m_RecordedCollisions; }

    // Scene queries (PhysicsQueries.cpp). Rays take a unit direction; the
    // trigger choice is a QueryTriggerInteraction. The multi-result queries
    // answer the manager's lists, valid until the next query of the same kind.
    // Non-finite origins, directions and distances (+infinity aside) find nothing.
    bool Raycast(const Ray& ray, float distance, RaycastHit& out, int layerMask, int triggers);
    bool RaycastTest(const Ray& ray, float distance, int layerMask, int triggers);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask, int triggers);
    bool SphereTest(const Vector3f& center, float radius, int layerMask, int triggers);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int layerMask, int triggers);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float distance,
                     RaycastHit& out, int layerMask, int triggers);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                                                  float distance, int layerMask, int triggers);
    bool CapsuleTest(const Vector3f& point1, const Vector3f& point2, float radius, int layerMask, int triggers);
    bool SweepRigidbodyTest(physx::PxRigidActor* body, const Vector3f& direction, float distance, RaycastHit& out, int layer, int triggers);
    const std::vector<RaycastHit>& SweepRigidbodyTestAll(physx::PxRigidActor* body, const Vector3f& direction, float distance, int layer,
                                                         int triggers);

    // Scene event callback: the reports record here during fetchResults.
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

private:
    void ForEachBody(void (*function)(Rigidbody&));
    void ReportMeshColliderFailures();
    void ResizeLayerMatrix();

    Vector3f m_Gravity;
    PPtr<Object> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int m_SolverIterationCount;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    std::vector<uint32_t> m_LayerCollisionMatrix;

    void SendTriggerEvent(Collider& trigger, Collider& other, const MessageIdentifier& message);
    // Every enter-cache pair that names answers for, into the stay states.
    template<class Names>
    void CopyEnteredPairsToStays(Names names);
    void ClearTriggerMaps();

    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    bool m_TransformMessageEnabled = true;
    std::vector<int> m_ColliderClasses;
    bool m_RigidbodyClassRegistered = false;
    PhysicsList<BodyInterpolationNode> m_InterpolationList;
    PhysicsList<Rigidbody> m_DepthLists[kDepthListCount];
    double m_SimulationTime = 0.0;
    PhysicsList<MeshColliderFailure> m_MeshColliderFailures;
    std::vector<RecordedTrigger> m_RecordedTriggers;
    std::vector<Collision> m_RecordedCollisions;
    // The recorded collisions' contact points, in blocks that never move: a
    // record's contacts point into them (storage it does not own), so recording
    // allocates nothing once the blocks exist. The blocks are reused from the
    // start when a report arrives and no record is left: a record kept beyond
    // that is copied out of the buffer (which makes its contacts its own), never moved.
    static constexpr size_t kContactBlockSize = 1024;
    std::vector<std::unique_ptr<Collision::Contact[]>> m_ContactBlocks;
    size_t m_ContactBlock = 0;
    size_t m_ContactBlockUsed = 0;
    Collision::Contact* TakeRecordedContacts(size_t count);
    // Broken joints by instance ID, recorded during fetchResults.
    std::vector<int> m_BrokenJoints;
    TriggerStayMap m_TriggerStayStates;
    TriggerStayMap m_TriggerEnterCache;
    PhysicsQueryStorage m_Queries;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
physx::PxPhysics* GetDynamicsSDK();
physx::PxScene* GetDynamicsScene();
physx::PxCooking* GetCooking();

// Process-wide objects of the kit.
extern physx::PxFoundation* gFoundation;
extern physx::PxPhysics* gPhysicsSDK;
extern physx::PxCooking* gCooking;
extern physx::PxScene* gPhysicsScene;
extern physx::PxScene* gClothingScene;

// The layer message, logged by every function that checks a layer.
void LogLayerNumberError();
