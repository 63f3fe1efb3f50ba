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
typedef int16_t PxI16;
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

class PxConvexMesh;
class PxTriangleMesh;

// A mesh's scale in the shape's frame (this layer keeps the rotation identity).
class PxMeshScale
{
public:
    PxMeshScale() : scale(1.0f, 1.0f, 1.0f) {}
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    // Finite, with no zero axis.
    bool isValid() const { return scale.isFinite() && scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f && rotation.isFinite(); }
    PxVec3 scale;
    PxQuat rotation;
};

// The convex hull of a cooked convex mesh, scaled.
class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& meshScale = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(meshScale), convexMesh(mesh)
    {
    }
    bool isValid() const { return convexMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

// The surface of a cooked triangle mesh, scaled. Rays meet the front faces
// only unless both sides are asked for.
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& meshScale = PxMeshScale(), PxU8 flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(meshScale), meshFlags(flags), triangleMesh(mesh)
    {
    }
    bool isValid() const { return triangleMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxU8 meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

class PxHeightField;

// A height field's surface: sample (row, column) sits at (row × rowScale,
// height × heightScale, column × columnScale) in the shape's frame. Each cell
// is two triangles split along the diagonal its first sample's flag picks
// (see PxHeightFieldSample); rays meet their upper side only unless both
// sides are asked for, and pass through holes.
class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* field, PxU8 flags, PxReal heightScale_, PxReal rowScale_, PxReal columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(field), heightScale(heightScale_), rowScale(rowScale_), columnScale(columnScale_),
          heightFieldFlags(flags)
    {
    }
    // A field with finite, positive scales.
    bool isValid() const;
    PxHeightField* heightField = nullptr;
    PxReal heightScale = 1.0f;
    PxReal rowScale = 1.0f;
    PxReal columnScale = 1.0f;
    PxU8 heightFieldFlags = 0;
};

// Any one geometry, by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    PxGeometryType::Enum getType() const { return mType; }
    // The stored geometry (a sphere of radius 0 when none is stored).
    const PxGeometry& any() const
    {
        switch (mType)
        {
            case PxGeometryType::eBOX: return mBox;
            case PxGeometryType::eCAPSULE: return mCapsule;
            case PxGeometryType::eCONVEXMESH: return mConvex;
            case PxGeometryType::eTRIANGLEMESH: return mTriangles;
            case PxGeometryType::eHEIGHTFIELD: return mHeightField;
            default: return mSphere;
        }
    }
    const PxBoxGeometry& box() const { return mBox; }
    const PxSphereGeometry& sphere() const { return mSphere; }
    const PxCapsuleGeometry& capsule() const { return mCapsule; }
    const PxConvexMeshGeometry& convexMesh() const { return mConvex; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mTriangles; }
    const PxHeightFieldGeometry& heightField() const { return mHeightField; }
    void storeAny(const PxGeometry& geometry)
    {
        mType = geometry.getType();
        switch (mType)
        {
            case PxGeometryType::eBOX: mBox = static_cast<const PxBoxGeometry&>(geometry); break;
            case PxGeometryType::eSPHERE: mSphere = static_cast<const PxSphereGeometry&>(geometry); break;
            case PxGeometryType::eCAPSULE: mCapsule = static_cast<const PxCapsuleGeometry&>(geometry); break;
            case PxGeometryType::eCONVEXMESH: mConvex = static_cast<const PxConvexMeshGeometry&>(geometry); break;
            case PxGeometryType::eTRIANGLEMESH: mTriangles = static_cast<const PxTriangleMeshGeometry&>(geometry); break;
            case PxGeometryType::eHEIGHTFIELD: mHeightField = static_cast<const PxHeightFieldGeometry&>(geometry); break;
            default: mType = PxGeometryType::eINVALID; break;
        }
    }

private:
    PxGeometryType::Enum mType = PxGeometryType::eINVALID;
    PxBoxGeometry mBox;
    PxSphereGeometry mSphere;
    PxCapsuleGeometry mCapsule;
    PxConvexMeshGeometry mConvex;
    PxTriangleMeshGeometry mTriangles;
    PxHeightFieldGeometry mHeightField;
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
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const = 0;
    virtual bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    // New data refilters the shape's pairs at the next step: a pair now
    // refused loses its contacts at once. The actor is not woken.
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
    // The geometry of the shape's type, whichever it is.
    PxGeometryHolder getGeometry() const
    {
        PxGeometryHolder holder;
        PxBoxGeometry box;
        PxSphereGeometry sphere;
        PxCapsuleGeometry capsule;
        PxConvexMeshGeometry convex;
        PxTriangleMeshGeometry triangles;
        PxHeightFieldGeometry field;
        if (getBoxGeometry(box))
            holder.storeAny(box);
        else if (getSphereGeometry(sphere))
            holder.storeAny(sphere);
        else if (getCapsuleGeometry(capsule))
            holder.storeAny(capsule);
        else if (getConvexMeshGeometry(convex))
            holder.storeAny(convex);
        else if (getTriangleMeshGeometry(triangles))
            holder.storeAny(triangles);
        else if (getHeightFieldGeometry(field))
            holder.storeAny(field);
        return holder;
    }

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

struct PxTriggerPairFlag
{
    enum Enum
    {
        // The pair's touch ended because that shape left its actor or the
        // scene; its pointer is only good for its serial during the callback.
        eREMOVED_SHAPE_TRIGGER = 1,
        eREMOVED_SHAPE_OTHER = 2
    };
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
// Scene queries: rays, sweeps and overlaps against the scene's shapes

struct PxQueryFlag
{
    enum Enum
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8,
        eANY_HIT = 16,
        eNO_BLOCK = 32,
    };
};
typedef PxU16 PxQueryFlags;

struct PxHitFlag
{
    enum Enum
    {
        ePOSITION = 1,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eMESH_BOTH_SIDES = 128,
        eDEFAULT = 7,
    };
};
typedef PxU16 PxHitFlags;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2,
    };
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    explicit PxQueryFilterData(PxQueryFlags queryFlags) : flags(queryFlags) {}
    PxQueryFilterData(const PxFilterData& filterData, PxQueryFlags queryFlags) : data(filterData), flags(queryFlags) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // The triangle of a mesh hit (cooked numbering); 0xFFFFFFFF otherwise.
    PxU32 faceIndex = 0xFFFFFFFF;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0.0f;
};

struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0.0f, v = 0.0f;
};

struct PxSweepHit : PxLocationHit
{
};

struct PxOverlapHit : PxQueryHit
{
};

// Called for each candidate shape before its exact test (ePREFILTER) and for
// each hit after it (ePOSTFILTER); eNONE drops the shape or the hit.
class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

typedef bool PxAgain;

// The closest blocking hit, and the touching hits handed over in batches of at
// most the touch buffer's size (the last partial batch included). A batch that
// processTouches answers true for is consumed (nbTouches falls to 0) and the
// query goes on; false stops it, the batch staying in the buffer.
template<class HitType>
struct PxHitCallback
{
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;

    PxHitCallback(HitType* aTouches, PxU32 aMaxNbTouches) : touches(aTouches), maxNbTouches(aMaxNbTouches) {}
    virtual PxAgain processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    virtual ~PxHitCallback() {}
    bool hasAnyHits() { return hasBlock || nbTouches > 0; }
};

// A plain buffer: keeps the first batch of touches that fits.
template<class HitType>
struct PxHitBuffer : public PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* aTouches = nullptr, PxU32 aMaxNbTouches = 0) : PxHitCallback<HitType>(aTouches, aMaxNbTouches) {}
    PxU32 getNbAnyHits() const { return getNbTouches() + PxU32(this->hasBlock); }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getBlock() const { return this->block; }
    PxAgain processTouches(const HitType*, PxU32) override { return false; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxSweepHit> PxSweepCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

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

    // Scene queries. Candidates are the shapes with eSCENE_QUERY_SHAPE of the
    // actors the query flags select (static, dynamic), in creation order; the
    // filter callback runs as the flags ask. A ray that starts inside a shape
    // does not hit it; a sweep that starts overlapping a shape hits it at
    // distance 0 with the normal against the direction. One hit per shape.
    // True when there is a blocking hit or a touch was handed over.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr) const = 0;
    // Box, sphere and capsule geometries sweep; others are refused.
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                       PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                       const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                       const void* cache = nullptr, PxReal inflation = 0.0f) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const = 0;

protected:
    virtual ~PxScene() {}
};

// ---------------------------------------------------------------------------
// Physics, extensions, cooking, vehicles

// Byte streams of cooked meshes.
class PxOutputStream
{
public:
    virtual PxU32 write(const void* source, PxU32 count) = 0;
    virtual ~PxOutputStream() {}
};

class PxInputStream
{
public:
    // Answers the number of bytes read (fewer at the end of the data).
    virtual PxU32 read(void* destination, PxU32 count) = 0;
    virtual ~PxInputStream() {}
};

struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxConvexFlag
{
    enum Enum { eCOMPUTE_CONVEX = 2 };
};

struct PxMeshFlag
{
    enum Enum { eFLIPNORMALS = 1, e16_BIT_INDICES = 2 };
};

class PxConvexMeshDesc
{
public:
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU16 flags = 0;
    PxU16 vertexLimit = 256;
};

class PxTriangleMeshDesc
{
public:
    PxBoundedData points;
    PxBoundedData triangles;
    PxU16 flags = 0;
    const void* materialIndices = nullptr;
    PxReal convexEdgeThreshold = 0.001f;
};

// A cooked convex hull: its vertices (at most the descriptor's limit).
class PxConvexMesh
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    // The hull's faces as triangles of vertex indices.
    virtual PxU32 getNbTriangles() const = 0;
    virtual const PxU32* getTriangles() const = 0;

protected:
    virtual ~PxConvexMesh() {}
};

// A cooked triangle mesh: welded vertices, triangles (degenerate ones
// dropped) and, for each, the index of the descriptor's triangle it came from.
class PxTriangleMesh
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    virtual const PxU32* getTriangles() const = 0;
    virtual const PxU32* getTrianglesRemap() const = 0;

protected:
    virtual ~PxTriangleMesh() {}
};

// Height fields: rows × columns samples, row-major (sample (r, c) at
// r × columns + c), heights as 16-bit integers. Cell (r, c) has two
// triangles, 2 (r × columns + c) and the one after: bit 7 of the sample's
// materialIndex0 splits the cell from (r, c) to (r + 1, c + 1) (else from
// (r + 1, c) to (r, c + 1)); the low 7 bits of materialIndex0 and
// materialIndex1 are the two triangles' indices into the shape's materials,
// 127 a hole that nothing collides with and no ray meets.
struct PxHeightFieldSample
{
    PxI16 height = 0;
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};

struct PxHeightFieldFormat
{
    enum Enum { eS16_TM = 1 };
};

struct PxStridedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
};

class PxHeightFieldDesc
{
public:
    // At least 2 × 2 samples of the one format, at most 2^25 of them, a stride
    // that holds a sample, and finite thickness and edge threshold.
    bool isValid() const;
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxHeightFieldFormat::Enum format = PxHeightFieldFormat::eS16_TM;
    PxStridedData samples;
    PxReal thickness = -1.0f;
    PxReal convexEdgeThreshold = 0.0f;
    PxU16 flags = 0;
};

// A height field's samples: counted references, the creator's plus one per
// shape holding it.
class PxHeightField
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbRows() const = 0;
    virtual PxU32 getNbColumns() const = 0;
    virtual PxReal getThickness() const = 0;
    // The height (in sample units) of the surface at a point given in rows and
    // columns, on the cell's triangle; the nearest edge outside the field.
    virtual PxReal getHeight(PxReal row, PxReal column) const = 0;
    virtual PxI16 getSampleHeight(PxU32 row, PxU32 column) const = 0;
    // The material index (low 7 bits) of a triangle, numbered as above.
    virtual PxU16 getTriangleMaterialIndex(PxU32 triangle) const = 0;
    // Overwrites a block of samples: sample (r, c) of the sub-field goes to
    // (startRow + r, startColumn + c); the part outside the field is dropped.
    // The height range grows to hold the new samples and shrinks only when
    // asked. False when the description is unusable (no data, a stride too
    // small for a sample, another format) or the block misses the field.
    virtual bool modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& subfield, bool shrinkBounds = false) = 0;

protected:
    virtual ~PxHeightField() {}
};

struct PxCookingParams;

// Cooks meshes into this layer's own format (not the kit's bytes). Convex
// hulls are computed from the points; above the vertex limit the hull of the
// points picked farthest first (the six axis extremes, then each time the
// point farthest from those picked) is taken, which lies inside the exact hull.
// Flat or too few points fail through the error callback.
class PxCooking
{
public:
    virtual void release() = 0;
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, void* condition = nullptr) = 0;
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;
    virtual const PxCookingParams& getParams() const = 0;
    virtual void setParams(const PxCookingParams& params) = 0;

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
    // From cooked bytes of this layer's format; null (no message) for anything
    // else: another format, a truncated stream, counts past the data or bad indices.
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    // A copy of the descriptor's samples; null (eINVALID_PARAMETER) for an
    // invalid descriptor.
    virtual PxHeightField* createHeightField(const PxHeightFieldDesc& desc) = 0;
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

    // Sweeps every non-trigger shape of the body (in the scene the body is in)
    // along the direction. When the filter data's four words are zero, each
    // shape's own simulation filter data stands in for them. The closest
    // blocking hit and the index of the shape that made it.
    static bool linearSweepSingle(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, PxReal distance, PxHitFlags outputFlags,
                                  PxSweepHit& closestHit, PxU32& shapeIndex, const PxQueryFilterData& filterData = PxQueryFilterData(),
                                  PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr, PxReal inflation = 0.0f);
    // The touches of all the shapes into the buffer (with their shape indices),
    // at most its size (overflow is then set), and the closest blocking hit
    // (blockingShapeIndex -1 for none). Answers the number of touches written.
    static PxI32 linearSweepMultiple(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, PxReal distance, PxHitFlags outputFlags,
                                     PxSweepHit* touchHitBuffer, PxU32* touchHitShapeIndices, PxU32 touchHitBufferSize,
                                     PxSweepHit& block, PxI32& blockingShapeIndex, bool& overflow,
                                     const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                                     const void* cache = nullptr, PxReal inflation = 0.0f);
};

// Geometry tests against one shape, with no scene.
struct PxBounds3
{
    PxVec3 minimum, maximum;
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
// Joints (the extensions' fixed, revolute, D6 and distance joints)
//
// Frames are given in actor space, per actor index; a null actor is the world,
// whose frame is a world pose. The layer turns the frames through each body's
// mass frame into a Bullet constraint (the world side is a fixed body of the scene),
// and rebuilds it when the actors, a mass frame, the collision switch or the
// scene membership change. The records the setters take are kept exactly as
// written, so every getter returns what was set.
//
// The kit's sense of turn. A joint's drives move actor 1's frame relative to
// actor 0's: a revolute joint's drive velocity is the spin (ω1 − ω0) about
// the frames' x axis it drives towards, a D6's drive pose is the target of
// actor 1's frame in actor 0's frame and its drive velocities actor 1's
// relative to actor 0's. Its angular limits bound the turn the other way
// round, actor 0's frame relative to actor 1's: a revolute joint's limit pair
// and angle, and a D6's twist pair, are the turn of actor 0's frame about x
// relative to actor 1's. So a positive drive velocity, or a drive pose turned
// positively about x, turns the joint towards the lower bound of its pair;
// a caller whose limits are to hold the targets of its drives (a range
// [lo, hi] in the drives' sense) sends them negated: upper −lo, lower −hi.
// The swing limits (one swing's pair, the cone) are symmetric and bound both
// senses alike. The engine's joints are written against this sense: a hinge
// sends its limits negated and its motor's velocity and its spring's target
// as they are, and reads its velocity as the connected body's spin less its
// own body's; the configurable and character joints send their twist limits
// as they are, so those bound the own body's turn while a configurable
// joint's target rotation is the connected body's relative to it.
//
// Where the layer differs from the kit (documented behaviour):
// - the slerp drive is three equal angular springs towards the target; drives
//   are Bullet springs and motors (an acceleration drive's stiffness and
//   damping scaled by the effective mass or inertia along its axis, each
//   step);
// - the D6's angular limits (the twist pair, one swing's pair, or the swing
//   cone as the kit's ellipse in the tangents of the quarter swing angles)
//   and a revolute joint's soft limit are rows of our own; a soft limit is an
//   implicit spring, a hard one bounces with its restitution;
// - the revolute joint's free spin applies no drive impulse while the joint
//   already turns faster than the drive velocity;
// - the linear limit of a D6 and the distance joint are one row of our own
//   (a sphere on the limited axes; a spring between two distances, with the
//   kit's tolerance);
// - preprocessing makes a joint's equality rows independent in the bodies'
//   mass metric before the solver sweeps them; rows whose response is below
//   the minimum response threshold are dropped (Bullet itself drops those
//   below about 1.2e-7);
// - projection runs after the step: when the error on the locked axes exceeds
//   the tolerance, the dynamic side (actor 1 when it is dynamic, else actor 0)
//   is moved onto the other's frame;
// - breaks are decided from the constraint's feedback after the step (one step
//   later than inside the solver): a broken joint is switched off and reported
//   through onConstraintBreak at the next fetchResults.

struct PxJointActorIndex
{
    enum Enum { eACTOR0 = 0, eACTOR1 = 1 };
};

struct PxConstraintFlag
{
    enum Enum
    {
        eBROKEN = 1,
        ePROJECT_TO_ACTOR0 = 2,
        ePROJECT_TO_ACTOR1 = 4,
        ePROJECTION = 6,
        eCOLLISION_ENABLED = 8,
        eREPORTING = 16,
        eVISUALIZATION = 32,
        eDRIVE_LIMITS_ARE_FORCES = 64,
        eIMPROVED_SLERP = 128,
        eDISABLE_PREPROCESSING = 0x200,
    };
};
typedef PxU16 PxConstraintFlags;

struct PxJointConcreteType
{
    enum Enum
    {
        eSPHERICAL = 0x100,
        eREVOLUTE = 0x101,
        ePRISMATIC = 0x102,
        eFIXED = 0x103,
        eDISTANCE = 0x104,
        eD6 = 0x105,
    };
};

// The solver-side constraint of a joint.
class PxConstraint
{
public:
    // The last step's force and torque on actor 0 at the joint frame (zero
    // before the first step).
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setMinResponseThreshold(PxReal threshold) = 0;
    virtual PxReal getMinResponseThreshold() const = 0;
    virtual PxConstraintFlags getFlags() const = 0;

protected:
    virtual ~PxConstraint() {}
};

class PxJoint
{
public:
    // Also leaves the scene; the actors are woken.
    virtual void release() = 0;
    virtual PxU32 getConcreteType() const = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    // Refused (eINVALID_PARAMETER) when not a valid pose.
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    // Refused when negative or NaN; the largest float never breaks.
    virtual void setBreakForce(PxReal force, PxReal torque) = 0;
    virtual void getBreakForce(PxReal& force, PxReal& torque) const = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual PxConstraintFlags getConstraintFlags() const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    virtual PxScene* getScene() const = 0;

    void* userData = nullptr;

protected:
    virtual ~PxJoint() {}
};

// Limit parameters: a stiffness above 0 makes the limit soft (a spring with
// the damping); restitution bounces when the approach is faster than the
// bounce threshold; the limit acts from contactDistance before it is reached.
struct PxJointLimitParameters
{
    PxReal restitution = 0.0f;
    PxReal bounceThreshold = 0.0f;
    PxReal stiffness = 0.0f;
    PxReal damping = 0.0f;
    PxReal contactDistance = 0.0f;
    bool isSoft() const { return stiffness > 0.0f; }
};

struct PxJointLinearLimit : public PxJointLimitParameters
{
    PxReal value = 0.0f;
    PxJointLinearLimit() = default;
    PxJointLinearLimit(PxReal extent, PxReal contactDist) : value(extent) { contactDistance = contactDist; }
    bool isValid() const;
};

struct PxJointAngularLimitPair : public PxJointLimitParameters
{
    PxReal upper = 0.0f, lower = 0.0f;
    PxJointAngularLimitPair() = default;
    // A negative contact distance picks min(0.1, 0.49 × (upper − lower)).
    PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist = -1.0f);
    bool isValid() const;
};

struct PxJointLimitCone : public PxJointLimitParameters
{
    PxReal yAngle = 0.0f, zAngle = 0.0f;
    PxJointLimitCone() = default;
    // A negative contact distance picks min(0.1, 0.49 × min(yAngle, zAngle)).
    PxJointLimitCone(PxReal y, PxReal z, PxReal contactDist = -1.0f);
    bool isValid() const;
};

class PxFixedJoint : public PxJoint
{
public:
    virtual void setProjectionLinearTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionAngularTolerance() const = 0;
};

struct PxRevoluteJointFlag
{
    enum Enum { eLIMIT_ENABLED = 1, eDRIVE_ENABLED = 2, eDRIVE_FREESPIN = 4 };
};
typedef PxU16 PxRevoluteJointFlags;

// Turns actor 1 relative to actor 0 about the x axis of the frames (in the
// kit's sense of turn above: its limits and its angle the other way round).
class PxRevoluteJoint : public PxJoint
{
public:
    // The angle of actor 0's frame relative to actor 1's about x, in (−π, π]:
    // the turn the limit pair bounds.
    virtual PxReal getAngle() const = 0;
    // (ω1 − ω0) along actor 0's frame x axis: the spin the drive drives, the
    // rate of getAngle negated.
    virtual PxReal getVelocity() const = 0;
    // Bounds getAngle.
    virtual void setLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    // The drive moves the velocity above towards this target (towards the
    // lower bound of the limit pair when positive).
    virtual void setDriveVelocity(PxReal velocity) = 0;
    virtual PxReal getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(PxReal limit) = 0;
    virtual PxReal getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual PxRevoluteJointFlags getRevoluteJointFlags() const = 0;
    virtual void setProjectionLinearTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionAngularTolerance() const = 0;
};

struct PxD6Axis
{
    enum Enum { eX = 0, eY = 1, eZ = 2, eTWIST = 3, eSWING1 = 4, eSWING2 = 5, eCOUNT = 6 };
};

// Values other than locked and limited act as free (any 32-bit value is kept,
// as callers pass stored values through).
struct PxD6Motion
{
    enum Enum : PxI32 { eLOCKED = 0, eLIMITED = 1, eFREE = 2 };
};

struct PxD6Drive
{
    enum Enum { eX = 0, eY = 1, eZ = 2, eSWING = 3, eTWIST = 4, eSLERP = 5, eCOUNT = 6 };
};

struct PxD6JointDriveFlag
{
    enum Enum { eACCELERATION = 1 };
};

struct PxD6JointDrive
{
    PxReal stiffness = 0.0f;
    PxReal damping = 0.0f;
    PxReal forceLimit = 3.40282347e38f;
    PxU32 flags = 0;
    PxD6JointDrive() = default;
    PxD6JointDrive(PxReal driveStiffness, PxReal driveDamping, PxReal driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit), flags(isAcceleration ? 1u : 0u)
    {
    }
    bool isValid() const;
};

// Six degrees of freedom of actor 1's frame relative to actor 0's: x, y, z and
// twist about x, swing about y (swing 1) and z (swing 2); the twist pair bounds
// the twist the other way round, actor 0's relative to actor 1's (the kit's
// sense of turn above), so a drive pose of a twist t inside the pair's
// negation [−upper, −lower] is reached. A new D6 has every
// axis locked, a twist of ±π/2, a cone of π/2 × π/2, a linear limit of 0, each
// limit with contact distance 0.05, no drives (infinite force limits) and the
// identity drive pose.
class PxD6Joint : public PxJoint
{
public:
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
    // Bounds the twist of actor 0's frame relative to actor 1's.
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    // Actor 1's frame target relative to actor 0's frame.
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setProjectionLinearTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionAngularTolerance() const = 0;
};

struct PxDistanceJointFlag
{
    enum Enum { eMAX_DISTANCE_ENABLED = 2, eMIN_DISTANCE_ENABLED = 4, eSPRING_ENABLED = 8 };
};
typedef PxU16 PxDistanceJointFlags;

// Keeps the distance between the two frames' origins within [min, max]; with
// the spring on, the bounds pull with the stiffness and damping instead of
// holding hard. The tolerance is slack: a bound pulls by its excess less the
// tolerance, and with min = max the band of that half-width has no pull at
// all. A new one has both distances 0, tolerance 0.025 and only the maximum
// enabled.
class PxDistanceJoint : public PxJoint
{
public:
    virtual PxReal getDistance() const = 0;
    virtual void setMinDistance(PxReal distance) = 0;
    virtual PxReal getMinDistance() const = 0;
    virtual void setMaxDistance(PxReal distance) = 0;
    virtual PxReal getMaxDistance() const = 0;
    virtual void setTolerance(PxReal tolerance) = 0;
    virtual PxReal getTolerance() const = 0;
    virtual void setStiffness(PxReal stiffness) = 0;
    virtual PxReal getStiffness() const = 0;
    virtual void setDamping(PxReal damping) = 0;
    virtual PxReal getDamping() const = 0;
    virtual void setDistanceJointFlags(PxDistanceJointFlags flags) = 0;
    virtual void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) = 0;
    virtual PxDistanceJointFlags getDistanceJointFlags() const = 0;
};

// Null (eINVALID_PARAMETER) when both actors are null or the same, when a
// frame is not a valid pose, or when neither actor is dynamic.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                                 const PxTransform& localFrame1);
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                           const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1);
// The live joints, in creation order (this layer's own).
PxU32 PxGetNbJoints();


// ---------------------------------------------------------------------------
// Character controllers: an upright capsule on a kinematic actor of its own,
// moved by filtered capsule sweeps (up by the step offset, sideways with
// collide-and-slide, down again), never pushed by the simulation.

struct PxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

struct PxControllerCollisionFlag
{
    enum Enum
    {
        eCOLLISION_SIDES = 1,
        eCOLLISION_UP = 2,
        eCOLLISION_DOWN = 4,
    };
};
typedef PxU8 PxControllerCollisionFlags;

struct PxControllerNonWalkableMode
{
    enum Enum { ePREVENT_CLIMBING = 0, ePREVENT_CLIMBING_AND_FORCE_SLIDING = 1 };
};
struct PxCapsuleClimbingMode
{
    enum Enum { eEASY = 0, eCONSTRAINED = 1 };
};

class PxController;

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    // The motion of the pass that met the shape, and its length.
    PxVec3 dir;
    PxF32 length = 0.0f;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFF;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

// Called inside move, once per shape or controller a move touches.
class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() {}
};

// Whether two controllers collide (false: they pass through each other).
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() {}
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

class PxControllerFilters
{
public:
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* callback = nullptr,
                                 PxControllerFilterCallback* cctFilterCallback = nullptr)
        : mFilterData(filterData), mFilterCallback(callback), mCCTFilterCallback(cctFilterCallback)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback;
};

class PxCapsuleControllerDesc
{
public:
    // As the kit checks a descriptor: a material; slope limit, step offset,
    // density and scale not negative; volume growth at least 1; contact
    // offset, radius and height positive; the step offset within the capsule.
    bool isValid() const;

    PxExtendedVec3 position;
    PxVec3 upDirection = PxVec3(0.0f, 1.0f, 0.0f);
    // The cosine of the steepest walkable slope.
    PxF32 slopeLimit = 0.707f;
    PxF32 invisibleWallHeight = 0.0f;
    PxF32 maxJumpHeight = 0.0f;
    PxF32 contactOffset = 0.1f;
    PxF32 stepOffset = 0.5f;
    PxF32 density = 10.0f;
    PxF32 scaleCoeff = 0.8f;
    PxF32 volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    void* userData = nullptr;
    PxF32 radius = 0.0f;
    // The cylinder's length, without the caps.
    PxF32 height = 0.0f;
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
};

class PxController
{
public:
    // Releases the actor and its shape too.
    virtual void release() = 0;
    // Non-finite displacements are refused (no motion, no flags).
    virtual PxControllerCollisionFlags move(const PxVec3& disp, PxF32 minDist, PxF32 elapsedTime, const PxControllerFilters& filters,
                                            const void* obstacles = nullptr) = 0;
    // The capsule's centre.
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(PxF32 offset) = 0;
    virtual PxF32 getStepOffset() const = 0;
    virtual void setContactOffset(PxF32 offset) = 0;
    virtual PxF32 getContactOffset() const = 0;
    virtual void setSlopeLimit(PxF32 slopeLimit) = 0;
    virtual PxF32 getSlopeLimit() const = 0;
    virtual void invalidateCache() = 0;
    virtual void* getUserData() const = 0;

protected:
    virtual ~PxController() {}
};

class PxCapsuleController : public PxController
{
public:
    virtual bool setRadius(PxF32 radius) = 0;
    virtual PxF32 getRadius() const = 0;
    virtual bool setHeight(PxF32 height) = 0;
    virtual PxF32 getHeight() const = 0;
};

class PxControllerManager
{
public:
    // Releases every controller it made.
    virtual void release() = 0;
    // Null for an invalid descriptor.
    virtual PxController* createController(const PxCapsuleControllerDesc& desc) = 0;
    virtual PxU32 getNbControllers() const = 0;
    virtual PxController* getController(PxU32 index) = 0;
    virtual PxScene& getScene() const = 0;

protected:
    virtual ~PxControllerManager() {}
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);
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
// towards the target pose reaches them scaled by the inertia scale s: s of
// its acceleration, and of its turn's Euler, centrifugal and Coriolis
// accelerations. Each
// iteration (solver frequency × dt per step, at most 1,000) integrates
// gravity and the accelerations, then solves the fabric's phases (vertical,
// horizontal, bending and shearing distances with their stiffness; the
// shearing phase holds both diagonals of each quad, a quad being two
// triangles whose shared edge is the longest of each), the tethers, the
// motion and separation spheres and the collision spheres and tapered
// capsules (with the virtual particles), friction and damping. Collision
// spheres set between steps move there over the next step's iterations; with
// eSWEPT_CONTACT a particle whose path meets a moving sphere or capsule
// between two iterations is put on its surface where they met. A particle
// that collided weighs 1 + the collision mass scale times as much in the next
// iteration's distance constraints. A cloth whose particles all move slower
// than its sleep velocity for 0.4 s sleeps.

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
