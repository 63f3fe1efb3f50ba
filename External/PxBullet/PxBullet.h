// Our rigid-body kit: the classes and calls the physics module uses, in the
// kit's naming (namespace physx), implemented over Bullet (single precision).
//
// Only this header is seen by Runtime/Physics3D; Bullet stays inside the .cpp
// files of this folder. What the layer guarantees beyond Bullet:
// - parameter checks: non-finite vectors, non-unit rotations and negative sizes
//   are reported through the error callback with eINVALID_PARAMETER and the call
//   is ignored, so NaN never reaches Bullet's broadphase tree;
// - determinism: the same calls give the same bits. Actors and shapes carry
//   creation serials and every order the layer produces uses them, never
//   addresses; nothing reads a clock or a random source;
// - the step runs as tasks submitted through the scene's CPU dispatcher, and the
//   completion task given to simulate() runs once they are all done;
// - a scene that still holds actors refuses to be released.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;
typedef float PxReal;
typedef float PxF32;

// The kit version the engine asks for (3.3.1).
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030100;

// ---------------------------------------------------------------------------
// Maths

struct PxVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    PxVec3() = default;
    constexpr PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    explicit constexpr PxVec3(float a) : x(a), y(a), z(a) {}

    PxVec3 operator+(const PxVec3& v) const { return PxVec3(x + v.x, y + v.y, z + v.z); }
    PxVec3 operator-(const PxVec3& v) const { return PxVec3(x - v.x, y - v.y, z - v.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float f) const { return PxVec3(x * f, y * f, z * f); }
    PxVec3& operator+=(const PxVec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    bool operator==(const PxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const PxVec3& v) const { return !(*this == v); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    PxVec3 cross(const PxVec3& v) const { return PxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    float magnitudeSquared() const { return dot(*this); }
    float magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    PxVec3 multiply(const PxVec3& v) const { return PxVec3(x * v.x, y * v.y, z * v.z); }
};

struct PxQuat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    PxQuat() = default;
    constexpr PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    float magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    // The kit's tolerance for a unit rotation.
    bool isUnit() const { return isFinite() && std::fabs(magnitudeSquared() - 1.0f) < 1e-4f; }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    bool operator==(const PxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    PxVec3 rotate(const PxVec3& v) const
    {
        const float vx = 2.0f * v.x, vy = 2.0f * v.y, vz = 2.0f * v.z;
        const float w2 = w * w - 0.5f;
        const float dot2 = x * vx + y * vy + z * vz;
        return PxVec3(vx * w2 + (y * vz - z * vy) * w + x * dot2, vy * w2 + (z * vx - x * vz) * w + y * dot2,
                      vz * w2 + (x * vy - y * vx) * w + z * dot2);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}

    PxTransform operator*(const PxTransform& t) const { return PxTransform(q.rotate(t.p) + p, q * t.q); }
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    bool isValid() const { return p.isFinite() && q.isUnit(); }
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
};

// ---------------------------------------------------------------------------
// Foundation: allocator, errors

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
    };
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    // 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxFoundation
{
public:
    virtual void release() = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;

protected:
    virtual ~PxFoundation() {}
};

// One foundation per process; a second call, or a version other than
// PX_PHYSICS_VERSION, answers null. Bullet's allocations then go through the
// allocator (process-wide hooks) until the foundation is released.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The live foundation, or null.
PxFoundation* PxGetFoundation();

// ---------------------------------------------------------------------------
// Tasks

class PxTaskManager;
class PxBaseTask;

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() {}
    // Runs the task (run, then release) on some thread, now or later.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxBaseTask
{
public:
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
    // Counted tasks (light tasks) run when their count falls to zero; the
    // others ignore these.
    virtual void addReference() {}
    virtual void removeReference() {}
    virtual PxI32 getReference() const { return 0; }
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
    friend class PxTaskManager;
};

// A task that runs when its reference count falls to zero; release() passes
// one reference on to the continuation, when there is one.
class PxLightCpuTask : public PxBaseTask
{
public:
    PxLightCpuTask();
    // Sets the task manager and the continuation (which gains a reference) and
    // starts the count at 1.
    void setContinuation(PxTaskManager& taskManager, PxBaseTask* continuation);
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override;
    // At zero the task is submitted to the task manager's dispatcher.
    void removeReference() override;
    PxI32 getReference() const override;
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    // Changed with atomic operations only (any thread may drop a reference).
    PxI32 mRefCount = 0;
};

class PxTaskManager
{
public:
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    void setCpuDispatcher(PxCpuDispatcher& dispatcher) { mDispatcher = &dispatcher; }
    // Hands the task to the dispatcher (the scene's tasks and light tasks at zero).
    void submitTask(PxBaseTask& task);

private:
    PxCpuDispatcher* mDispatcher = nullptr;
};

// ---------------------------------------------------------------------------
// Filtering

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& d) const { return word0 == d.word0 && word1 == d.word1 && word2 == d.word2 && word3 == d.word3; }
    bool operator!=(const PxFilterData& d) const { return !(*this == d); }
};

typedef PxU32 PxFilterObjectAttributes;

struct PxFilterObjectType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
    };
};

struct PxFilterObjectFlag
{
    enum Enum
    {
        eKINEMATIC = 0x10,
        eTRIGGER = 0x20,
    };
};

struct PxFilterFlag
{
    enum Enum
    {
        eKILL = 1,
        eSUPPRESS = 2,
        eCALLBACK = 4,
        eNOTIFY = 12,
        eDEFAULT = 0,
    };
};
typedef PxU16 PxFilterFlags;

struct PxPairFlag
{
    enum Enum
    {
        eSOLVE_CONTACT = 1,
        eMODIFY_CONTACTS = 2,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_THRESHOLD_FORCE_FOUND = 64,
        eNOTIFY_THRESHOLD_FORCE_PERSISTS = 128,
        eNOTIFY_THRESHOLD_FORCE_LOST = 256,
        eNOTIFY_CONTACT_POINTS = 512,
        eDETECT_DISCRETE_CONTACT = 1024,
        eDETECT_CCD_CONTACT = 2048,
        eRESOLVE_CONTACTS = eSOLVE_CONTACT,
    };
};
typedef PxU16 PxPairFlags;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

// ---------------------------------------------------------------------------
// Materials and geometry

struct PxMaterialFlag
{
    enum Enum
    {
        eDISABLE_FRICTION = 1,
        eDISABLE_STRONG_FRICTION = 2,
    };
};

struct PxCombineMode
{
    enum Enum
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3,
    };
};

class PxMaterial
{
public:
    virtual void release() = 0;
    virtual void setDynamicFriction(PxReal value) = 0;
    virtual PxReal getDynamicFriction() const = 0;
    virtual void setStaticFriction(PxReal value) = 0;
    virtual PxReal getStaticFriction() const = 0;
    virtual void setRestitution(PxReal value) = 0;
    virtual PxReal getRestitution() const = 0;
    virtual void setFlag(PxMaterialFlag::Enum flag, bool value) = 0;
    virtual PxU32 getFlags() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;

    void* userData = nullptr;

protected:
    virtual ~PxMaterial() {}
};

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE = 0,
        ePLANE = 1,
        eCAPSULE = 2,
        eBOX = 3,
        eCONVEXMESH = 4,
        eTRIANGLEMESH = 5,
        eHEIGHTFIELD = 6,
        eINVALID = -1,
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& extents) : PxGeometry(PxGeometryType::eBOX), halfExtents(extents) {}
    PxBoxGeometry(float hx, float hy, float hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    bool isValid() const { return halfExtents.isFinite() && halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f; }
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(float r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return std::isfinite(radius) && radius > 0.0f; }
    float radius = 0.0f;
};

// Along the shape's x axis: two hemispheres of radius joined by a cylinder of
// length 2 × halfHeight.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(float r, float hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const { return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0.0f && halfHeight >= 0.0f; }
    float radius = 0.0f;
    float halfHeight = 0.0f;
};

// ---------------------------------------------------------------------------
// Actors and shapes

class PxScene;
class PxRigidActor;

struct PxShapeFlag
{
    enum Enum
    {
        eSIMULATION_SHAPE = 1,
        eSCENE_QUERY_SHAPE = 2,
        eTRIGGER_SHAPE = 4,
        eVISUALIZATION = 8,
    };
};
typedef PxU8 PxShapeFlags;

class PxShape
{
public:
    virtual void release() = 0;
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& geometry) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& geometry) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setFlag(PxShapeFlag::Enum flag, bool value) = 0;
    virtual PxShapeFlags getFlags() const = 0;
    virtual void setContactOffset(PxReal offset) = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual void setRestOffset(PxReal offset) = 0;
    virtual PxReal getRestOffset() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, PxU16 count) = 0;
    virtual PxU16 getNbMaterials() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const = 0;
    // The actor the shape is attached to, or null.
    virtual PxRigidActor* getActor() const = 0;
    // Replaces the geometry by one of the same type; a geometry of another
    // type or an invalid one is refused.
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    // This layer's own: the shape's creation serial, which orders shapes the
    // same way on every run (addresses do not).
    virtual PxU32 getCreationSerial() const = 0;

    void* userData = nullptr;

protected:
    virtual ~PxShape() {}
};

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
        eCLOTH = 5,
    };
};

struct PxActorTypeSelectionFlag
{
    enum Enum
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2,
        eCLOTH = 32,
    };
};
typedef PxU16 PxActorTypeSelectionFlags;

struct PxActorFlag
{
    enum Enum
    {
        eVISUALIZATION = 1,
        eDISABLE_GRAVITY = 2,
        eSEND_SLEEP_NOTIFIES = 4,
        eDISABLE_SIMULATION = 8,
    };
};
typedef PxU8 PxActorFlags;

class PxActor
{
public:
    virtual void release() = 0;
    virtual PxActorType::Enum getType() const = 0;
    // The scene the actor was added to, or null.
    virtual PxScene* getScene() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxActorFlags getActorFlags() const = 0;
    template<class T> T* is();

    void* userData = nullptr;

protected:
    virtual ~PxActor() {}
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // A shape is on one actor at a time; attaching an attached shape fails.
    virtual bool attachShape(PxShape& shape) = 0;
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

struct PxRigidBodyFlag
{
    enum Enum
    {
        eKINEMATIC = 1,
        eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
        eENABLE_CCD = 4,
    };
};
typedef PxU8 PxRigidBodyFlags;

struct PxRigidDynamicFlag
{
    enum Enum
    {
        eKINEMATIC = 1,
    };
};

struct PxForceMode
{
    enum Enum
    {
        eFORCE = 0,
        eIMPULSE = 1,
        eVELOCITY_CHANGE = 2,
        eACCELERATION = 3,
    };
};

class PxRigidBody : public PxRigidActor
{
public:
    // The mass frame relative to the actor: the centre of mass and the principal axes.
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    // 0 is infinite mass; negative or non-finite values are refused.
    virtual void setMass(PxReal mass) = 0;
    virtual PxReal getMass() const = 0;
    // In the mass frame; a 0 component is infinite inertia about that axis.
    virtual void setMassSpaceInertiaTensor(const PxVec3& inertia) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual PxRigidBodyFlags getRigidBodyFlags() const = 0;
    virtual void setMaxDepenetrationVelocity(PxReal velocity) = 0;
    virtual PxReal getMaxDepenetrationVelocity() const = 0;
    // Applied by the next simulate, in the kit's modes.
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    virtual void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value) = 0;
    virtual void setLinearDamping(PxReal damping) = 0;
    virtual PxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(PxReal damping) = 0;
    virtual PxReal getAngularDamping() const = 0;
    virtual void setMaxAngularVelocity(PxReal velocity) = 0;
    virtual PxReal getMaxAngularVelocity() const = 0;
    virtual bool isSleeping() const = 0;
    virtual void putToSleep() = 0;
    virtual void wakeUp() = 0;
    virtual void setWakeCounter(PxReal counter) = 0;
    virtual PxReal getWakeCounter() const = 0;
    virtual void setSleepThreshold(PxReal threshold) = 0;
    virtual PxReal getSleepThreshold() const = 0;
    virtual void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const = 0;
    // Kinematic bodies in a scene only.
    virtual void setKinematicTarget(const PxTransform& target) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
};

template<class T>
inline T* PxActor::is()
{
    return dynamic_cast<T*>(this);
}

// ---------------------------------------------------------------------------
// Reports

struct PxConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;
};

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0.0f;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU16 events = 0;
    PxU16 flags = 0;
    PxU32 contactCount = 0;
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const;
    const PxContactPairPoint* points = nullptr;
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxShape* otherShape = nullptr;
    PxU32 status = 0;
    PxU8 flags = 0;
};

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;

protected:
    virtual ~PxSimulationEventCallback() {}
};

// ---------------------------------------------------------------------------
// Scene

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
};

struct PxSceneFlag
{
    enum Enum
    {
        eENABLE_ACTIVETRANSFORMS = 1,
        eENABLE_CCD = 4,
        eADAPTIVE_FORCE = 16,
    };
};
typedef PxU32 PxSceneFlags;

struct PxBroadPhaseType
{
    enum Enum { eSAP = 0, eMBP = 1 };
};
struct PxFrictionType
{
    enum Enum { ePATCH = 0, eONE_DIRECTIONAL = 1, eTWO_DIRECTIONAL = 2 };
};
struct PxPruningStructure
{
    enum Enum { eNONE = 0, eDYNAMIC_AABB_TREE = 1, eSTATIC_AABB_TREE = 2 };
};
struct PxSimulationOrder
{
    enum Enum { eCOLLIDE_SOLVE = 0, eSOLVE_COLLIDE = 1 };
};

// The fields the engine fills. Those without a Bullet counterpart are stored
// and read back through getSceneDesc().
class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale);
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    void* contactModifyCallback = nullptr;
    void* ccdContactModifyCallback = nullptr;
    void* filterCallback = nullptr;
    void* broadPhaseCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxBroadPhaseType::Enum broadPhaseType = PxBroadPhaseType::eSAP;
    PxReal meshContactMargin;
    PxFrictionType::Enum frictionType = PxFrictionType::ePATCH;
    PxReal contactCorrelationDistance;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxSceneFlags flags = PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    void* gpuDispatcher = nullptr;
    PxPruningStructure::Enum staticStructure = PxPruningStructure::eSTATIC_AABB_TREE;
    PxPruningStructure::Enum dynamicStructure = PxPruningStructure::eDYNAMIC_AABB_TREE;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxU32 solverBatchSize = 128;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxSimulationOrder::Enum simulationOrder = PxSimulationOrder::eCOLLIDE_SOLVE;
    PxReal wakeCounterResetValue = 0.4f;
};

class PxScene
{
public:
    // Refused (eINVALID_OPERATION, the scene stays) while the scene holds actors
    // or a step is running.
    virtual void release() = 0;
    virtual bool addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbActors(PxActorTypeSelectionFlags types) const = 0;
    // In the order the actors were added.
    virtual PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 size, PxU32 start = 0) const = 0;
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(PxReal velocity) = 0;
    virtual PxReal getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client = 0) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback(PxU32 client = 0) const = 0;
    virtual PxSceneFlags getFlags() const = 0;
    virtual const PxSceneDesc& getSceneDesc() const = 0;
    virtual PxTaskManager* getTaskManager() const = 0;
    // Starts one step of elapsedTime. The step's tasks go through the
    // dispatcher; completion gains a reference and runs after them. A second
    // simulate before fetchResults is refused.
    virtual void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          PxU32 scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    // True once the step's tasks are done (blocking waits, running nothing itself).
    virtual bool checkResults(bool block = false) = 0;
    // Ends the step: callbacks see the recorded reports. Without a step, true at once.
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    // The pairs of the actor's shapes are filtered again in the next step.
    virtual void resetFiltering(PxActor& actor) = 0;

protected:
    virtual ~PxScene() {}
};

// ---------------------------------------------------------------------------
// Physics, extensions, cooking, vehicles

class PxCooking
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxCooking() {}
};

class PxPhysics
{
public:
    virtual void release() = 0;
    virtual PxFoundation& getFoundation() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    // Null for an invalid descriptor.
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    // Null (eINVALID_PARAMETER) for an invalid geometry or no material.
    virtual PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                                 bool isExclusive = false,
                                 PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                      PxShapeFlag::eSIMULATION_SHAPE) = 0;
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, bool isExclusive = false,
                                 PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                      PxShapeFlag::eSIMULATION_SHAPE) = 0;
    // Null past 65,535 live materials.
    virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // The live materials in creation order.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const = 0;
    virtual PxU32 getNbScenes() const = 0;
    // A cloth of the fabric's particles at the pose (particles in its frame);
    // null when the particle count differs from the fabric's.
    virtual class PxCloth* createCloth(const PxTransform& globalPose, class PxClothFabric& fabric, const struct PxClothParticle* particles,
                                       PxU32 flags);

protected:
    virtual ~PxPhysics() {}
};

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
// Registrations of optional parts; ours have nothing to register.
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

struct PxPlatform
{
    enum Enum { ePC = 0 };
};
struct PxMeshPreprocessingFlag
{
    enum Enum { eWELD_VERTICES = 1 };
};
struct PxMeshCookingHint
{
    enum Enum { eSIM_PERFORMANCE = 0, eCOOKING_PERFORMANCE = 1 };
};
struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale);
    PxPlatform::Enum targetPlatform = PxPlatform::ePC;
    PxReal skinWidth;
    PxReal areaTestEpsilon;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    PxU32 meshPreprocessParams = 0;
    PxReal meshWeldTolerance = 0.0f;
    PxMeshCookingHint::Enum meshCookingHint = PxMeshCookingHint::eSIM_PERFORMANCE;
    PxReal meshSizePerformanceTradeOff = 0.55f;
    PxTolerancesScale scale;
};
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

bool PxInitVehicleSDK(PxPhysics& physics, void* serializationRegistry = nullptr);
void PxCloseVehicleSDK(void* serializationRegistry = nullptr);

// Mass helpers over the body's shapes.
class PxRigidBodyExt
{
public:
    // A force at a world position (adds the torque about the centre of mass).
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode = PxForceMode::eFORCE,
                              bool wakeup = true);
    // A force given in the body's frame at a point in the body's frame.
    static void addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
                                        PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    // The velocity of a world point moving with the body.
    static PxVec3 getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos);
    // Places the centre of mass and the principal inertia from the simulation
    // shapes (include non-simulation shapes: every shape but triggers) at one
    // density chosen to give the mass. massLocalPose, when given, overrides the
    // centre. Exact for boxes, spheres and capsules.
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    // The same from a density: the mass is the density times the shapes' volume.
    static bool updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose = nullptr,
                                     bool includeNonSimShapes = false);
};

// Geometry tests against one shape, with no scene.
struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxRaycastHit
{
    PxShape* shape = nullptr;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0.0f;
    PxU32 faceIndex = 0xFFFFFFFF;
    PxReal u = 0.0f, v = 0.0f;
};

class PxGeometryQuery
{
public:
    // The world bounds of a geometry at a pose, scaled about their centre by inflation.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
    // At most one hit, the first along the ray within maxDist; a ray that starts
    // inside the geometry hits nothing.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose, PxReal maxDist,
                         PxU32 hitFlags, PxU32 maxHits, PxRaycastHit* rayHits, bool anyHit = false);
};

// Exact mass properties of one shape at density 1, in its own frame.
struct PxMassProperties
{
    PxReal mass = 0.0f;
    PxVec3 centerOfMass;
    // Symmetric 3 × 3 tensor, row-major.
    PxReal inertia[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    static PxMassProperties ofGeometry(const PxGeometry& geometry);
};
// ---------------------------------------------------------------------------
// Vehicles: our own no-drive vehicle model. Each wheel slot casts one
// suspension ray down its travel; the spring force is strength × compression
// (measured from full droop) + damper × compression rate, never negative; the
// slips are (ωR − v_long) / max(|v_long|, denominator) and
// atan2(v_lat, |v_long|); the tire forces come from the vehicle's tire shader
// (the lateral one limited to what stops the contact point's sideways drift
// within the step);
// the wheels integrate I·ω̇ = drive − brake (never reversing ω) + tire torque −
// damping·ω in sub-steps chosen by the vehicle's forward speed. The summed
// forces are added to the actor at the force points before the next simulate.

struct PxVehicleSuspensionData
{
    PxReal mSpringStrength = 0.0f;
    PxReal mSpringDamperRate = 0.0f;
    PxReal mMaxCompression = 0.3f;
    PxReal mMaxDroop = 0.1f;
    PxReal mSprungMass = 0.0f;
    PxReal mCamberAtRest = 0.0f;
    PxReal mCamberAtMaxCompression = 0.0f;
    PxReal mCamberAtMaxDroop = 0.0f;
};

struct PxVehicleWheelData
{
    PxReal mRadius = 0.0f;
    PxReal mWidth = 0.0f;
    PxReal mMass = 20.0f;
    PxReal mMOI = 0.0f;
    PxReal mDampingRate = 0.25f;
    PxReal mMaxBrakeTorque = 1500.0f;
    PxReal mMaxHandBrakeTorque = 0.0f;
    PxReal mMaxSteer = 0.0f;
    PxReal mToeAngle = 0.0f;
};

// Stored only: the engine's tire shader does not read them.
struct PxVehicleTireData
{
    PxReal mLatStiffX = 2.0f;
    PxReal mLatStiffY = 0.3125f;
    PxReal mLongitudinalStiffnessPerUnitGravity = 1000.0f;
    PxReal mCamberStiffnessPerUnitGravity = 0.1f;
    PxReal mFrictionVsSlipGraph[3][2] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}};
    PxU32 mType = 0;
};

// Stored and copied only.
struct PxVehicleTireLoadFilterData
{
    PxReal mMinNormalisedLoad = 0.0f;
    PxReal mMinFilteredNormalisedLoad = 0.2308f;
    PxReal mMaxNormalisedLoad = 3.0f;
    PxReal mMaxFilteredNormalisedLoad = 3.0f;
};

// The tire shader: the wheel's shader data, the tire friction, the slips, the
// camber, the wheel's speed and radius, the loads and gravity; it answers the
// wheel torque, the longitudinal and lateral force magnitudes and the aligning moment.
typedef void (*PxVehicleComputeTireForce)(const void* shaderData, PxF32 tireFriction, PxF32 longSlip, PxF32 latSlip,
                                          PxF32 camber, PxF32 wheelOmega, PxF32 wheelRadius, PxF32 recipWheelRadius,
                                          PxF32 restTireLoad, PxF32 normalisedTireLoad, PxF32 tireLoad, PxF32 gravity,
                                          PxF32 recipGravity, PxF32& wheelTorque, PxF32& tireLongForceMag,
                                          PxF32& tireLatForceMag, PxF32& tireAlignMoment);

// At most 20 wheels.
class PxVehicleWheelsSimData
{
public:
    static constexpr PxU32 eMAX_NB_WHEELS = 20;
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxU32 getNbWheels() const { return mNbWheels; }
    // Vehicles slower than thresholdLongitudinalSpeed run stepsBelow sub-steps,
    // the others stepsAbove; counts of 0 are refused.
    void setSubStepCount(PxReal thresholdLongitudinalSpeed, PxU32 stepsBelow, PxU32 stepsAbove);
    PxReal getSubStepThreshold() const { return mSubStepThreshold; }
    PxU32 getSubStepsBelow() const { return mSubStepsBelow; }
    PxU32 getSubStepsAbove() const { return mSubStepsAbove; }
    void enableWheel(PxU32 wheel);
    void disableWheel(PxU32 wheel);
    bool getIsWheelDisabled(PxU32 wheel) const;
    void setSuspensionData(PxU32 wheel, const PxVehicleSuspensionData& data);
    const PxVehicleSuspensionData& getSuspensionData(PxU32 wheel) const;
    void setWheelData(PxU32 wheel, const PxVehicleWheelData& data);
    const PxVehicleWheelData& getWheelData(PxU32 wheel) const;
    void setTireData(PxU32 wheel, const PxVehicleTireData& data);
    const PxVehicleTireData& getTireData(PxU32 wheel) const;
    // In the actor's frame, from the centre of mass.
    void setSuspTravelDirection(PxU32 wheel, const PxVec3& direction);
    const PxVec3& getSuspTravelDirection(PxU32 wheel) const;
    void setWheelCentreOffset(PxU32 wheel, const PxVec3& offset);
    const PxVec3& getWheelCentreOffset(PxU32 wheel) const;
    void setSuspForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    const PxVec3& getSuspForceAppPointOffset(PxU32 wheel) const;
    void setTireForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    const PxVec3& getTireForceAppPointOffset(PxU32 wheel) const;
    // -1: no shape follows the wheel.
    void setWheelShapeMapping(PxU32 wheel, PxI32 shapeIndex);
    PxI32 getWheelShapeMapping(PxU32 wheel) const;
    void setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data);
    const PxFilterData& getSceneQueryFilterData(PxU32 wheel) const;
    void setMinLongSlipDenominator(PxReal denominator);
    PxReal getMinLongSlipDenominator() const { return mMinLongSlipDenominator; }
    void setTireLoadFilterData(const PxVehicleTireLoadFilterData& data) { mTireLoadFilter = data; }
    const PxVehicleTireLoadFilterData& getTireLoadFilterData() const { return mTireLoadFilter; }
    // Wheel trgWheel of this takes every setting of wheel srcWheel of src.
    void copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel);

    struct Wheel
    {
        PxVehicleSuspensionData suspension;
        PxVehicleWheelData wheel;
        PxVehicleTireData tire;
        PxVec3 travelDirection = PxVec3(0.0f, -1.0f, 0.0f);
        PxVec3 centreOffset, suspForcePoint, tireForcePoint;
        PxI32 shapeMapping = -1;
        PxFilterData queryFilter;
        bool disabled = false;
    };

    PxVehicleWheelsSimData() = default;

private:
    bool Check(PxU32 wheel, const char* what) const;
    PxU32 mNbWheels = 0;
    Wheel mWheels[eMAX_NB_WHEELS];
    PxReal mSubStepThreshold = 5.0f;
    PxU32 mSubStepsBelow = 3;
    PxU32 mSubStepsAbove = 1;
    PxReal mMinLongSlipDenominator = 4.0f;
    PxVehicleTireLoadFilterData mTireLoadFilter;
};

class PxVehicleWheelsDynData
{
public:
    void setToRestState();
    void setUserData(PxU32 wheel, void* userData);
    void* getUserData(PxU32 wheel) const;
    void setTireForceShaderData(PxU32 wheel, const void* data);
    const void* getTireForceShaderData(PxU32 wheel) const;
    void setTireForceShaderFunction(PxVehicleComputeTireForce function) { mTireShader = function; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return mTireShader; }
    // Radians per second and radians.
    void setWheelRotationSpeed(PxU32 wheel, PxReal speed);
    PxReal getWheelRotationSpeed(PxU32 wheel) const;
    void setWheelRotationAngle(PxU32 wheel, PxReal angle);
    PxReal getWheelRotationAngle(PxU32 wheel) const;
    PxU32 getNbWheels() const { return mNbWheels; }

    struct Wheel
    {
        void* userData = nullptr;
        const void* shaderData = nullptr;
        PxReal rotationSpeed = 0.0f;
        PxReal rotationAngle = 0.0f;
        PxReal driveTorque = 0.0f;
        PxReal brakeTorque = 0.0f;
        PxReal steerAngle = 0.0f;
        // The last suspension ray and its hit.
        PxVec3 rayStart, rayDir;
        PxReal rayLength = 0.0f;
        bool rayHit = false;
        PxRaycastHit hit;
        PxReal lastCompression = 0.0f;
        bool hadCompression = false;
    };
    Wheel mWheels[PxVehicleWheelsSimData::eMAX_NB_WHEELS];

private:
    friend class PxVehicleWheels;
    friend class PxVehicleNoDrive;
    PxU32 mNbWheels = 0;
    PxVehicleComputeTireForce mTireShader = nullptr;
};

class PxVehicleWheels
{
public:
    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;
    PxRigidDynamic* getRigidDynamicActor() { return mActor; }
    const PxRigidDynamic* getRigidDynamicActor() const { return mActor; }
    PxU32 getNbWheels() const { return mWheelsSimData.getNbWheels(); }

protected:
    PxVehicleWheels();
    PxRigidDynamic* mActor = nullptr;
};

class PxVehicleNoDrive : public PxVehicleWheels
{
public:
    // Null for 0 or more than 20 wheels.
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    void free();
    // Takes the simulation data (it must have this vehicle's wheel count) and
    // the actor the forces go to.
    void setup(PxPhysics* physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheelsData);
    // Every wheel still: no speed, angle, torques or steer.
    void setToRestState();
    void setDriveTorque(PxU32 wheel, PxReal torque);
    PxReal getDriveTorque(PxU32 wheel) const;
    void setBrakeTorque(PxU32 wheel, PxReal torque);
    PxReal getBrakeTorque(PxU32 wheel) const;
    // Radians about the vehicle's up axis.
    void setSteerAngle(PxU32 wheel, PxReal angle);
    PxReal getSteerAngle(PxU32 wheel) const;

private:
    PxVehicleNoDrive() = default;
};

// What the last update found for one wheel. The defaults are those of a wheel
// in the air.
struct PxWheelQueryResult
{
    PxVec3 suspLineStart;
    PxVec3 suspLineDir;
    PxReal suspLineLength = 0.0f;
    bool isInAir = true;
    PxActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    PxU32 tireSurfaceType = 0xFFFFFFFF;
    PxVec3 tireContactPoint;
    PxVec3 tireContactNormal;
    PxReal tireFriction = 0.0f;
    PxReal suspJounce = 0.0f;
    PxReal suspSpringForce = 0.0f;
    PxVec3 tireLongitudinalDir;
    PxVec3 tireLateralDir;
    PxReal longitudinalSlip = 0.0f;
    PxReal lateralSlip = 0.0f;
    PxReal steerAngle = 0.0f;
    PxTransform localPose;
};

struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

// One tire type on one surface type; the engine's tire shader ignores the
// friction the table gives.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 maxNbTireTypes, PxU32 maxNbSurfaceTypes);
    void setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** drivableSurfaceMaterials, const PxU32* drivableSurfaceTypes);
    void release();
    PxReal getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;

private:
    PxVehicleDrivableSurfaceToTireFrictionPairs() = default;
    PxU32 mNbTireTypes = 0, mNbSurfaceTypes = 0;
};

// The suspension ray of one wheel: from the top of its travel, along the travel
// direction, for the travel plus the radius, with the wheel's query filter data.
// The caster answers the closest blocking hit (its shape, point, normal and distance).
typedef bool (*PxVehicleSuspensionRayCaster)(void* context, const PxVec3& origin, const PxVec3& unitDir, PxReal distance,
                                             const PxFilterData& filterData, PxRaycastHit& hit);

// Casts the suspension rays of every enabled wheel of the vehicles and keeps the
// hits with each vehicle for the next PxVehicleUpdates.
void PxVehicleSuspensionRaycasts(PxVehicleSuspensionRayCaster caster, void* context, PxU32 nbVehicles, PxVehicleWheels** vehicles);

// One update of every vehicle over dt: suspension, slips, tire forces and the
// wheels' sub-steps; forces go to the actors for the next simulate and every
// wheel's query result is written (results may be null for a vehicle).
void PxVehicleUpdates(PxReal dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* results);

// Masses at the given points (in the plane across the gravity axis: 0 x, 1 y,
// 2 z) whose sum is totalMass and whose centre is centreOfMass: exact for one
// to three points, the smallest such masses for more.
bool PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityDirection, PxReal* sprungMasses);

// ---------------------------------------------------------------------------
// Cloth: our own position-based cloth, stepped by the scene it is added to.
// Particles live in the cloth's frame (its global pose); the frame's motion
// towards the target pose (its acceleration and its turn) reaches them scaled
// by the inertia scale. Each
// iteration (solver frequency × dt per step, at most 1,000) integrates
// gravity and the accelerations, then solves the fabric's phases (vertical,
// horizontal and bending distances with their stiffness), the tethers, the
// motion and separation spheres and the collision spheres and tapered
// capsules (with the virtual particles), friction and damping. A cloth whose
// particles all move slower than its sleep velocity for 0.4 s sleeps.

struct PxClothParticle
{
    PxVec3 pos;
    PxReal invWeight = 0.0f;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};

struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    PxReal radius = 0.0f;
};

struct PxClothParticleSeparationConstraint
{
    PxVec3 pos;
    PxReal radius = 0.0f;
};

struct PxClothCollisionSphere
{
    PxVec3 pos;
    PxReal radius = 0.0f;
};

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        eBENDING = 3,
        eSHEARING = 4,
    };
};

struct PxClothStretchConfig
{
    PxReal stiffness = 1.0f;
    PxReal stiffnessMultiplier = 1.0f;
    PxReal compressionLimit = 1.0f;
    PxReal stretchLimit = 1.0f;
};

struct PxClothTetherConfig
{
    PxReal stiffness = 1.0f;
    PxReal stretchLimit = 1.0f;
    PxClothTetherConfig() = default;
    PxClothTetherConfig(PxReal s, PxReal limit) : stiffness(s), stretchLimit(limit) {}
};

struct PxClothFlag
{
    enum Enum
    {
        eGPU = 1,
        eSWEPT_CONTACT = 2,
        eSCENE_COLLISION = 4,
    };
};

struct PxClothParticleDataFlag
{
    enum Enum
    {
        eREADABLE = 1,
        eWRITABLE = 2,
    };
};

struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxMeshFlag
{
    enum Enum
    {
        eFLIPNORMALS = 1,
        e16_BIT_INDICES = 2,
    };
};

struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxBoundedData quads;
    PxU32 flags = 0;
};

// The constraints cooked from a mesh: per phase the particle pairs with their
// rest lengths, and per particle its tether anchor and length.
class PxClothFabric
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbParticles() const = 0;
    virtual PxU32 getNbPhases() const = 0;
    virtual PxClothFabricPhaseType::Enum getPhaseType(PxU32 phase) const = 0;
    // The distance constraints of the phase: pairs of particle indices.
    virtual PxU32 getNbPhaseConstraints(PxU32 phase) const = 0;
    virtual PxU32 getNbTethers() const = 0;

protected:
    virtual ~PxClothFabric() {}
};

// Null for a description with no points, counts that do not match or indices
// out of range. Vertical edges are those closer to the gravity direction;
// bending pairs the two far corners of every pair of triangles sharing an
// edge; tethers (with fixed particles) go from each free particle to its
// nearest fixed particle along the mesh edges (geodesic) or in a line.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool useGeodesicTether = true);

class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    virtual void unlock() = 0;

protected:
    virtual ~PxClothParticleData() {}
};

class PxCloth : public PxActor
{
public:
    virtual PxClothFabric* getFabric() const = 0;
    virtual PxU32 getNbParticles() const = 0;
    // Null when the data is locked already.
    virtual PxClothParticleData* lockParticleData(PxU32 flags) = 0;
    virtual PxClothParticleData* lockParticleData() const = 0;
    // The current and previous particles (previous may be null: no velocity).
    virtual void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles) = 0;
    virtual void setGlobalPose(const PxTransform& pose) = 0;
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setTargetPose(const PxTransform& pose) = 0;
    virtual void clearInterpolation() = 0;
    virtual void setExternalAcceleration(PxVec3 acceleration) = 0;
    virtual PxVec3 getExternalAcceleration() const = 0;
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual PxVec3 getDampingCoefficient() const = 0;
    virtual void setInertiaScale(PxReal scale) = 0;
    virtual PxReal getInertiaScale() const = 0;
    virtual void setFrictionCoefficient(PxReal friction) = 0;
    virtual PxReal getFrictionCoefficient() const = 0;
    virtual void setCollisionMassScale(PxReal scale) = 0;
    virtual PxReal getCollisionMassScale() const = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    virtual PxU32 getClothFlags() const = 0;
    virtual void setSolverFrequency(PxReal frequency) = 0;
    virtual PxReal getSolverFrequency() const = 0;
    virtual void setSleepLinearVelocity(PxReal threshold) = 0;
    virtual PxReal getSleepLinearVelocity() const = 0;
    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual PxClothTetherConfig getTetherConfig() const = 0;
    // Null clears them; otherwise one per particle, in the cloth's frame.
    virtual void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) = 0;
    virtual bool getMotionConstraints(PxClothParticleMotionConstraint* constraintsBuffer) const = 0;
    virtual PxU32 getNbMotionConstraints() const = 0;
    virtual void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) = 0;
    virtual PxU32 getNbSeparationConstraints() const = 0;
    // At most 32 spheres, in the cloth's frame; capsules join two of them.
    virtual void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) = 0;
    virtual PxU32 getNbCollisionSpheres() const = 0;
    virtual void addCollisionCapsule(PxU32 first, PxU32 second) = 0;
    virtual void removeCollisionCapsule(PxU32 index) = 0;
    virtual PxU32 getNbCollisionCapsules() const = 0;
    // Per virtual particle three particle indices and a weight-table index.
    virtual void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights) = 0;
    virtual PxU32 getNbVirtualParticles() const = 0;
    virtual bool isSleeping() const = 0;
    virtual void putToSleep() = 0;
    virtual void wakeUp() = 0;
    // The particles' world bounds, scaled about their centre by inflation.
    virtual PxBounds3 getWorldBounds(float inflation = 1.01f) const = 0;
    // The iterations of the last step (frequency × dt, at least 1, at most 1,000).
    virtual PxU32 getLastIterationCount() const = 0;

protected:
    virtual ~PxCloth() {}
};

// Runs one step of every cloth of a scene (the scene's cloth task).
void PxStepCloth(PxCloth& cloth, PxReal dt, const PxVec3& gravity);

}  // namespace physx
