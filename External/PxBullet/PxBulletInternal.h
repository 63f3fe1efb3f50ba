// The layer's concrete classes over Bullet. Only the layer's .cpp files see this.
#pragma once

#include <atomic>
#include <map>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include "External/PxBullet/PxBullet.h"
#include "External/PxBullet/PxPairFilterCache.h"

namespace physx
{
namespace bt
{
class Scene;
class Physics;
class RigidActor;
class Joint;

// Reports a refused call through the foundation's error callback.
void ReportError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define PXB_INVALID_PARAMETER(...) ::physx::bt::ReportError(::physx::PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, __VA_ARGS__)
#define PXB_INVALID_OPERATION(...) ::physx::bt::ReportError(::physx::PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__, __VA_ARGS__)

// Creation serials of actors, shapes and materials: every order the layer
// produces is by serial, never by address.
uint32_t NextSerial();

inline btVector3 ToBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const PxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const PxTransform& t) { return btTransform(ToBt(t.q), ToBt(t.p)); }
inline PxVec3 ToPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline PxQuat ToPx(const btQuaternion& q) { return PxQuat(q.x(), q.y(), q.z(), q.w()); }
inline PxTransform ToPx(const btTransform& t) { return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation())); }

class Material final : public PxMaterial
{
public:
    Material(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    void release() override;
    void setDynamicFriction(PxReal value) override;
    PxReal getDynamicFriction() const override { return m_DynamicFriction; }
    void setStaticFriction(PxReal value) override;
    PxReal getStaticFriction() const override { return m_StaticFriction; }
    void setRestitution(PxReal value) override;
    PxReal getRestitution() const override { return m_Restitution; }
    void setFlag(PxMaterialFlag::Enum flag, bool value) override;
    PxU32 getFlags() const override { return m_Flags; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override { m_FrictionCombine = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override { m_RestitutionCombine = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionCombine; }

    uint32_t serial;
    int references = 1;  // the creator's, plus one per shape holding it

    ~Material() override = default;

private:
    PxReal m_StaticFriction, m_DynamicFriction, m_Restitution;
    PxU32 m_Flags = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
};
void RetainMaterial(Material* material);
void ReleaseMaterialReference(Material* material);

// Cooked meshes: counted references, the creator's plus one per shape.
class ConvexMesh final : public PxConvexMesh
{
public:
    ConvexMesh(std::vector<PxVec3> vertices, std::vector<PxU32> triangles) : m_Vertices(std::move(vertices)), m_Triangles(std::move(triangles)) {}
    void release() override
    {
        ReleaseReference();
    }
    void ReleaseReference()
    {
        if (--references == 0)
            delete this;
    }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxU32 getNbTriangles() const override { return static_cast<PxU32>(m_Triangles.size() / 3); }
    const PxU32* getTriangles() const override { return m_Triangles.data(); }
    int references = 1;

private:
    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Triangles;
};

class TriangleMesh final : public PxTriangleMesh
{
public:
    TriangleMesh(std::vector<PxVec3> vertices, std::vector<PxU32> triangles, std::vector<PxU32> remap)
        : m_Vertices(std::move(vertices)), m_Triangles(std::move(triangles)), m_Remap(std::move(remap))
    {
    }
    void release() override
    {
        ReleaseReference();
    }
    void ReleaseReference()
    {
        if (--references == 0)
            delete this;
    }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxU32 getNbTriangles() const override { return static_cast<PxU32>(m_Triangles.size() / 3); }
    const PxU32* getTriangles() const override { return m_Triangles.data(); }
    const PxU32* getTrianglesRemap() const override { return m_Remap.data(); }
    // The shared tree over the triangles (built when the mesh is made);
    // scaled shapes wrap it.
    btBvhTriangleMeshShape& Bvh();
    int references = 1;

private:
    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Triangles;
    std::vector<PxU32> m_Remap;
    std::unique_ptr<btTriangleIndexVertexArray> m_Arrays;
    std::unique_ptr<btBvhTriangleMeshShape> m_Bvh;
};

// A height field's samples in the kit's order and transposed for Bullet
// (column × rows + row, Bullet's z × width + x with rows along x), with each
// sample's two material bytes: bit 7 of the first is the split flag of the
// cell at that sample, the low 7 bits of each the material index of the
// cell's first and second triangle (127: a hole).
class HeightField final : public PxHeightField
{
public:
    // The samples as the description strides them, copied in one pass.
    HeightField(PxU32 rows, PxU32 columns, const uint8_t* samples, PxU32 stride, PxReal thickness);
    void release() override { ReleaseReference(); }
    void ReleaseReference()
    {
        if (--references == 0)
            delete this;
    }
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxReal getThickness() const override { return m_Thickness; }
    PxReal getHeight(PxReal row, PxReal column) const override;
    PxI16 getSampleHeight(PxU32 row, PxU32 column) const override { return m_Samples[size_t(row) * m_Columns + column].height; }
    PxU16 getTriangleMaterialIndex(PxU32 triangle) const override;
    bool modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& subfield, bool shrinkBounds) override;
    const short* Transposed() const { return m_Transposed.get(); }
    // False when the samples could not be allocated.
    bool HasSamples() const { return m_Count != 0; }
    PxI16 MinHeight() const { return m_Min; }
    PxI16 MaxHeight() const { return m_Max; }
    // The cell at (row, column) is split from its corner (row, column) to
    // (row + 1, column + 1); else from (row + 1, column) to (row, column + 1).
    bool SplitsAtCorner(PxU32 row, PxU32 column) const { return (m_Samples[size_t(row) * m_Columns + column].material0 & 0x80) != 0; }
    // Triangle 2 (row × columns + column) + k of the field is a hole.
    bool IsHole(PxU32 triangle) const { return getTriangleMaterialIndex(triangle) == kHoleMaterial; }
    // The corners (row and column offsets in the cell) of the cell's triangle
    // k, counter-clockwise seen from above.
    static const int (&Corners(bool splitAtCorner, int k))[3][2];
    // Calls visit(triangle, corners) for each triangle of the cell at (row,
    // column) that is not a hole: its field index and its corners as above.
    template <typename Visit>
    void ForEachCellTriangle(PxU32 row, PxU32 column, Visit&& visit) const
    {
        const bool splitAtCorner = SplitsAtCorner(row, column);
        const int base = int(2 * (size_t(row) * m_Columns + size_t(column)));
        for (int k = 0; k < 2; ++k)
        {
            if (!IsHole(PxU32(base + k)))
                visit(base + k, Corners(splitAtCorner, k));
        }
    }
    static constexpr PxU16 kHoleMaterial = 127;
    int references = 1;

private:
    // A sample as the description lays it out (PxHeightFieldSample), without
    // its initialisers, so that an array of them is not cleared.
    struct Sample
    {
        PxI16 height;
        PxU8 material0, material1;
    };
    static_assert(sizeof(Sample) == sizeof(PxHeightFieldSample), "samples are copied as the description lays them out");

    PxU32 m_Rows, m_Columns;
    size_t m_Count;
    std::unique_ptr<Sample[]> m_Samples;
    std::unique_ptr<short[]> m_Transposed;
    PxReal m_Thickness;
    PxI16 m_Min = 0, m_Max = 0;
};
// Bullet's terrain shape over the field, its triangles the field's (the split
// of each cell, no holes), each with its field triangle index.
btCollisionShape* MakeHeightFieldShape(const HeightField& field, const PxHeightFieldGeometry& geometry);
// A ray against a height field in the shape's frame (first hit within maxDist).
bool RayHeightField(const PxHeightFieldGeometry& geometry, const PxVec3& o, const PxVec3& d, float maxDist, bool bothSides, float& t, PxVec3& n,
                    PxU32& face, float& u, float& v);
// The height field's box in the shape's frame.
void HeightFieldBounds(const PxHeightFieldGeometry& geometry, PxVec3& lo, PxVec3& hi);

class Shape final : public PxShape
{
public:
    Shape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 count, PxShapeFlags flags);
    void release() override;
    PxGeometryType::Enum getGeometryType() const override { return m_Type; }
    bool getBoxGeometry(PxBoxGeometry& geometry) const override;
    bool getSphereGeometry(PxSphereGeometry& geometry) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const override;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const override;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const override;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const override;
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return m_LocalPose; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlag(PxShapeFlag::Enum flag, bool value) override;
    PxShapeFlags getFlags() const override { return m_Flags; }
    void setContactOffset(PxReal offset) override;
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void setRestOffset(PxReal offset) override;
    PxReal getRestOffset() const override { return m_RestOffset; }
    void setMaterials(PxMaterial* const* materials, PxU16 count) override;
    PxU16 getNbMaterials() const override { return static_cast<PxU16>(m_Materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const override;
    PxRigidActor* getActor() const override;
    void setGeometry(const PxGeometry& geometry) override;
    PxU32 getCreationSerial() const override { return serial; }

    const PxGeometry& Geometry() const;
    bool IsTriggerShape() const { return (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }
    Material* FirstMaterial() const { return m_Materials.empty() ? nullptr : m_Materials.front(); }
    // The material of a contact on the shape: a height field's triangle takes
    // the material its index names (the first when there is no such), every
    // other shape its first.
    Material* MaterialAt(int triangle) const;
    // A trigger shape is an object of its own with no contact response, which
    // the scene places at its actor's pose before every step.
    btCollisionObject& TriggerObject();
    // The trigger object when one was made (queries read its pose).
    const btCollisionObject* TriggerObjectIfMade() const { return m_TriggerObject.get(); }
    bool triggerInWorld = false;
    bool IsSimulationShape() const { return (m_Flags & PxShapeFlag::eSIMULATION_SHAPE) != 0 && (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) == 0; }
    btCollisionShape* BulletShape() const { return m_BulletShape.get(); }
    // Where the Bullet shape sits in the shape's frame: identity, except for a
    // height field, whose Bullet shape is centred on its box.
    const btTransform& BulletOffset() const { return m_BulletOffset; }

    uint32_t serial;
    RigidActor* actor = nullptr;
    int references = 1;  // the creator's, plus one while attached

    ~Shape() override;

private:
    // Keeps the geometry of the shape's type and makes its Bullet shape.
    void TakeGeometry(const PxGeometry& geometry);

    PxGeometryType::Enum m_Type;
    PxBoxGeometry m_Box;
    PxSphereGeometry m_Sphere;
    PxCapsuleGeometry m_Capsule;
    PxConvexMeshGeometry m_Convex;
    PxTriangleMeshGeometry m_Triangles;
    PxHeightFieldGeometry m_HeightField;
    std::unique_ptr<btCollisionShape> m_BulletShape;
    btTransform m_BulletOffset = btTransform::getIdentity();
    std::unique_ptr<btCollisionObject> m_TriggerObject;
    PxTransform m_LocalPose;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
    PxShapeFlags m_Flags;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0.0f;
    std::vector<Material*> m_Materials;
};
void ReleaseShapeReference(Shape* shape);
// A triangle-mesh geometry with at least one triangle (Bullet's tree needs one).
inline bool IsValidTriangleMeshGeometry(const PxTriangleMeshGeometry& geometry)
{
    return geometry.isValid() && geometry.triangleMesh->getNbTriangles() > 0;
}
// The user index of a trigger shape's own object (its user pointer is the shape).
constexpr int kTriggerObjectTag = 0x54524947;
// The shape of a manifold side: the child of a compound, the held shape, or a
// trigger shape's own object.
Shape* ShapeOfObject(const btCollisionObject* object, int childIndex);

// Shared by statics and dynamics: the shapes, the Bullet object and the scene.
class RigidActor
{
public:
    virtual ~RigidActor();
    PxRigidActor& Px() { return *m_Px; }
    btCollisionObject* Object() const { return m_Object; }
    bool IsDynamic() const { return m_Dynamic; }
    // Rebuilds the Bullet compound from the simulation shapes (re-adding the
    // object to the world when it is in one, since its shape changes).
    void RebuildCompound();
    // The actor's pose -> Bullet's transform and back (the mass frame of dynamics).
    virtual btTransform BulletFromPose(const PxTransform& pose) const { return ToBt(pose); }
    virtual PxTransform PoseFromBullet(const btTransform& transform) const { return ToPx(transform); }
    bool AttachShape(Shape& shape);
    void DetachShape(Shape& shape);
    PxU32 GetShapes(PxShape** buffer, PxU32 size, PxU32 start) const;
    // Every actor and its shapes: Bullet user pointers.
    static RigidActor* FromObject(const btCollisionObject* object);

    uint32_t serial;
    Scene* scene = nullptr;
    PxActorFlags actorFlags = PxActorFlag::eVISUALIZATION;
    std::vector<Shape*> shapes;
    bool released = false;
    // The joints that name this actor (they drop it when it is released).
    std::vector<Joint*> joints;
    void ReleaseJoints();

protected:
    RigidActor(PxRigidActor* px, bool dynamic);
    void SetObject(btCollisionObject* object);
    virtual void ChildPoses(btCompoundShape& compound);

    PxRigidActor* m_Px;
    btCollisionObject* m_Object = nullptr;
    std::unique_ptr<btCompoundShape> m_Compound;
    btEmptyShape m_Empty;
    bool m_Dynamic;
};

// What statics and dynamics answer alike, over the kit's interface they implement.
template<class PxBase>
class RigidActorOf : public PxBase, public RigidActor
{
public:
    // Leaves the scene first (waking what it touched), as the kit does.
    void release() override;
    PxScene* getScene() const override;
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        actorFlags = value ? static_cast<PxActorFlags>(actorFlags | flag) : static_cast<PxActorFlags>(actorFlags & ~flag);
    }
    PxActorFlags getActorFlags() const override { return actorFlags; }
    bool attachShape(PxShape& shape) override { return AttachShape(static_cast<Shape&>(shape)); }
    void detachShape(PxShape& shape, bool) override { DetachShape(static_cast<Shape&>(shape)); }
    PxU32 getNbShapes() const override { return static_cast<PxU32>(shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override { return GetShapes(buffer, size, start); }

protected:
    explicit RigidActorOf(bool dynamic) : RigidActor(this, dynamic) {}
};

class RigidStatic final : public RigidActorOf<PxRigidStatic>
{
public:
    explicit RigidStatic(const PxTransform& pose);
    ~RigidStatic() override;
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
    PxTransform getGlobalPose() const override;
    void setGlobalPose(const PxTransform& pose, bool autowake) override;

private:
    btCollisionObject m_Static;
};

class RigidDynamic final : public RigidActorOf<PxRigidDynamic>
{
public:
    explicit RigidDynamic(const PxTransform& pose);
    ~RigidDynamic() override;
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
    // Gravity follows the flag.
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    PxTransform getGlobalPose() const override;
    void setGlobalPose(const PxTransform& pose, bool autowake) override;

    void setCMassLocalPose(const PxTransform& pose) override;
    PxTransform getCMassLocalPose() const override { return m_MassFrame; }
    void setMass(PxReal mass) override;
    PxReal getMass() const override { return m_Mass; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia) override;
    PxVec3 getMassSpaceInertiaTensor() const override { return m_Inertia; }
    PxVec3 getLinearVelocity() const override;
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override;
    PxVec3 getAngularVelocity() const override;
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override;
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    PxRigidBodyFlags getRigidBodyFlags() const override { return m_BodyFlags; }
    void setMaxDepenetrationVelocity(PxReal velocity) override;
    PxReal getMaxDepenetrationVelocity() const override { return m_MaxDepenetration; }
    void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) override;
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) override;

    void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value) override { setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, flag == PxRigidDynamicFlag::eKINEMATIC ? value : IsKinematic()); }
    void setLinearDamping(PxReal damping) override;
    PxReal getLinearDamping() const override { return m_LinearDamping; }
    void setAngularDamping(PxReal damping) override;
    PxReal getAngularDamping() const override { return m_AngularDamping; }
    void setMaxAngularVelocity(PxReal velocity) override;
    PxReal getMaxAngularVelocity() const override { return m_MaxAngularVelocity; }
    bool isSleeping() const override;
    void putToSleep() override;
    void wakeUp() override;
    void setWakeCounter(PxReal counter) override;
    PxReal getWakeCounter() const override { return m_WakeCounter; }
    void setSleepThreshold(PxReal threshold) override;
    PxReal getSleepThreshold() const override { return m_SleepThreshold; }
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations) override;
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const override;
    void setKinematicTarget(const PxTransform& target) override;
    bool getKinematicTarget(PxTransform& target) const override;

    // A mass frame at the actor's origin (the common centred shape) needs no
    // product: every pose read in the write-back would pay for one otherwise.
    btTransform BulletFromPose(const PxTransform& pose) const override { return ToBt(m_MassFrameIsIdentity ? pose : pose * m_MassFrame); }
    PxTransform PoseFromBullet(const btTransform& transform) const override
    {
        return m_MassFrameIsIdentity ? ToPx(transform) : ToPx(transform) * m_MassFrameInverse;
    }
    bool IsKinematic() const { return (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    btRigidBody& Body() { return m_Body; }
    // Step stages (Scene's tasks).
    void PreStep(float dt);
    void PostStep(float dt);
    PxU32 PositionIterations() const { return m_PositionIterations; }
    // Bullet's mass and inertia from ours (0 for kinematic bodies).
    void ApplyMassToBullet();

private:
    void ChildPoses(btCompoundShape& compound) override;
    void ResetWakeCounter();

    btRigidBody m_Body;
    PxTransform m_MassFrame;
    PxTransform m_MassFrameInverse;
    bool m_MassFrameIsIdentity = true;
    PxReal m_Mass = 1.0f;
    PxVec3 m_Inertia = PxVec3(1.0f);
    PxRigidBodyFlags m_BodyFlags = 0;
    PxReal m_LinearDamping = 0.0f;
    PxReal m_AngularDamping = 0.05f;
    PxReal m_MaxAngularVelocity = 7.0f;
    PxReal m_MaxDepenetration = 1e32f;
    PxReal m_SleepThreshold = 0.005f;
    PxReal m_WakeCounter = 0.4f;
    PxU32 m_PositionIterations = 4;
    PxU32 m_VelocityIterations = 1;
    bool m_HasTarget = false;
    PxTransform m_Target;
    // Accumulated by addForce/addTorque until the next step.
    PxVec3 m_Force, m_Impulse, m_VelocityChange, m_Torque, m_AngularImpulse, m_AngularVelocityChange;
    bool m_WasSleeping = false;
    // The velocities summed while the wake counter runs out (body space for
    // the angular one).
    PxVec3 m_SleepLinear, m_SleepAngular;
    // The centre of mass where the step began (set by an awake body's
    // pre-step, for the sleep rule).
    PxVec3 m_StepStart;
    bool m_HasStepStart = false;
};

// Bullet's sequential-impulse solver with the kit's joint row preparation
// (preprocessing and the minimum response threshold).
btSequentialImpulseConstraintSolver* MakeJointSolver();

// The step's three stages, chained as light tasks.
class StepTask final : public PxLightCpuTask
{
public:
    enum Stage { kPreStep, kBullet, kPostStep };
    StepTask(Scene& scene, Stage stage) : m_Scene(scene), m_Stage(stage) {}
    void run() override;
    const char* getName() const override;
    // The post-step marks the step done only after it has handed its reference
    // to the completion task: the next simulate may then reuse the tasks.
    void release() override;

private:
    Scene& m_Scene;
    Stage m_Stage;
};

// What the scene and the actors ask of a joint (PxJoints.cpp holds the kinds).
class Joint
{
public:
    virtual ~Joint();
    virtual PxJoint& Px() = 0;
    // The constraint is rebuilt: actors, frames, mass frames, scene membership.
    void Rebuild();
    // The actor is going away: the joint holds to nothing on that side.
    void ActorReleased(RigidActor& actor);
    // Leaves the world without rebuilding (the actor leaves its scene).
    void LeaveWorld();
    // Step stages: drive impulses and soft-limit terms for the step; then
    // feedback, breaks and projection. PostStep answers true on a new break.
    virtual void PreStep(float dt);
    bool PostStep(float dt);
    // A joint that drives its bodies (a motor, a drive towards a target, a
    // spring, a soft limit) keeps them awake while the coordinates it acts on
    // move, and wakes them when a drive or target changes. The sleep test
    // alone sums a body's velocities over the end of its counter, and a body
    // turning back under a spring (or creeping under a weak one) looked at
    // rest there: it slept short of its target. Runs before the bodies' own
    // stage, so that a body woken here is stepped in full.
    void KeepDrivenBodiesAwake();
    // The Bullet frames of the two sides (body space: through the mass frame).
    btTransform BulletFrame(int index) const;
    btRigidBody& BulletBody(int index) const;
    // World pose of a side's joint frame.
    PxTransform WorldFrame(int index) const;

    uint32_t serial;
    RigidActor* actors[2] = {nullptr, nullptr};
    PxTransform frames[2];
    PxReal breakForce = 3.40282347e38f, breakTorque = 3.40282347e38f;
    PxConstraintFlags constraintFlags = 0;
    PxReal minResponseThreshold = 0.0f;
    PxVec3 force, torque;
    Scene* world = nullptr;

protected:
    Joint();
    void Attach(RigidActor* actor0, RigidActor* actor1, const PxTransform& frame0, const PxTransform& frame1);
    void Destroy();
    // Makes the Bullet constraints for the current actors and frames.
    virtual void MakeConstraints(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1) = 0;
    // Sends the kind's parameters to the constraints just made or changed.
    virtual void ApplyParameters() = 0;
    // Locked linear axes (bits 0-2) and whether every angular axis is locked
    // (fixed), or only the two swings (revolute), for projection.
    virtual PxU32 LockedLinearAxes() const { return 7; }
    virtual int LockedAngular() const { return 2; }
    virtual PxReal ProjectionLinearTolerance() const { return 1e10f; }
    virtual PxReal ProjectionAngularTolerance() const { return 3.14159274f; }
    // The coordinates a drive or a soft limit of the kind acts on now (angles
    // in radians, distances in metres); none while nothing drives the joint.
    virtual void DrivenCoordinates(std::vector<float>&) const {}
    // A drive, a target or a soft limit was set: the bodies wake at the next step.
    void DriveChanged() { m_DriveChanged = true; }
    std::vector<std::unique_ptr<btTypedConstraint>> m_Constraints;
    btJointFeedback m_Feedback[2];
    // The frames' origins in Bullet's body space, as last built.
    btVector3 m_BulletOrigins[2];

private:
    void Project();
    // The driven coordinates when the bodies were last kept awake, and now.
    std::vector<float> m_DriveReference, m_DriveNow;
    bool m_DriveChanged = false;
};

// One cloth's step as a task of its own, made by the first stage for every
// cloth of the scene; the Bullet stage is its continuation.
class ClothStepTask final : public PxLightCpuTask
{
public:
    void run() override { PxStepCloth(*cloth, dt, gravity); }
    const char* getName() const override { return "Cloth Step"; }

    PxCloth* cloth = nullptr;
    PxReal dt = 0.0f;
    PxVec3 gravity;
};

// The scene a cloth was added to (null when removed).
void SetClothScene(PxCloth& cloth, PxScene* scene);

class Scene final : public PxScene
{
public:
    explicit Scene(const PxSceneDesc& desc);
    ~Scene() override;
    void release() override;
    bool addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const override;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 size, PxU32 start) const override;
    void setGravity(const PxVec3& gravity) override;
    PxVec3 getGravity() const override { return m_Gravity; }
    void setBounceThresholdVelocity(PxReal velocity) override;
    PxReal getBounceThresholdVelocity() const override { return m_Desc.bounceThresholdVelocity; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client) override;
    PxSimulationEventCallback* getSimulationEventCallback(PxU32 client) const override;
    PxSceneFlags getFlags() const override { return m_Desc.flags; }
    const PxSceneDesc& getSceneDesc() const override { return m_Desc; }
    PxTaskManager* getTaskManager() const override { return &m_TaskManager; }
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask, void* scratchMemBlock, PxU32 scratchMemBlockSize,
                  bool controlSimulation) override;
    bool checkResults(bool block) override;
    bool fetchResults(bool block, PxU32* errorState) override;
    void resetFiltering(PxActor& actor) override;
    // Scene queries (PxSceneQuery.cpp).
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxHitFlags hitFlags,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void* cache) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance, PxSweepCallback& hitCall,
               PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void* cache,
               PxReal inflation) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;
    // The candidate shapes of a query, in creation order: those of the
    // broadphase objects whose boxes the segment (swept by the half extents)
    // or the box touches. Trigger objects are placed at their actors first.
    void QueryCandidatesAlong(const PxVec3& from, const PxVec3& to, const PxVec3& halfExtents, std::vector<Shape*>& out) const;
    void QueryCandidatesIn(const PxVec3& minimum, const PxVec3& maximum, std::vector<Shape*>& out) const;
    // For a query geometry that overlaps or touches the shape: the direction
    // that moves it out (from the deepest point) and that point on the shape.
    bool PushOutOf(const PxGeometry& geometry, const PxTransform& pose, const Shape& shape, PxVec3& outward, PxVec3& position) const;

    btDiscreteDynamicsWorld& World() { return *m_World; }
    void RunStage(StepTask::Stage stage);
    void MarkStepDone() { m_StepDone.store(true, std::memory_order_release); }
    // The filter shader's answer for a shape pair, cached until refiltered.
    bool ShapesCollide(const Shape& a, const Shape& b);
    void ForgetFilteringOf(const Shape& shape);
    // New filter data: the answers go, and so do the contacts of the shape's
    // pairs (Bullet keeps a refused pair's old points otherwise), so the
    // pairs are found and filtered anew at the next step.
    void RefilterPairsOf(const Shape& shape);
    // Counts the forgotten answers: an answer kept beside a broadphase pair
    // holds while the count is the one it was taken at.
    uint64_t FilterGeneration() const { return m_FilterGeneration; }
    // The pair flags the filter shader gave the pair (0 when refused).
    PxPairFlags PairFlagsOf(const Shape& a, const Shape& b);
    void AddObject(RigidActor& actor);
    void RemoveObject(RigidActor& actor);
    void RemoveTrigger(Shape& shape);
    // A shape leaves the scene: its contact touches end without a report; its
    // trigger touches are reported lost with the removed flag at the next
    // fetchResults, the two shapes kept alive until then.
    void ShapeLeaving(const Shape& shape);
    // Before each solve: every contact point's friction and restitution from
    // the two shapes' materials.
    void ApplyMaterials();

    Physics* owner = nullptr;

    // The world side of this scene's joints (Bullet's shared fixed body would
    // keep constraint references past the scene).
    btRigidBody& FixedBody() { return *m_FixedBody; }
    // Joints whose Bullet constraint is in this world, in creation order.
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);

private:
    std::unique_ptr<btRigidBody> m_FixedBody;
    std::vector<Joint*> m_Joints;
    // Broken in the last step, reported by the next fetchResults.
    std::vector<Joint*> m_BrokenJoints;
    void DeliverJointBreaks();

    void PlaceTriggersForQueries() const;
    PxSceneDesc m_Desc;
    PxVec3 m_Gravity;
    mutable PxTaskManager m_TaskManager;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_OverlapFilter;
    std::vector<RigidActor*> m_Actors;  // in the order added
    PairFilterCache m_PairCache;
    uint64_t m_FilterGeneration = 0;
    PairFilter FilterPair(const Shape& a, const Shape& b);
    std::vector<PxCloth*> m_Cloths;     // in the order added
    std::vector<std::unique_ptr<ClothStepTask>> m_ClothTasks;  // reused from step to step
    void PlaceTriggers();
    void ComputeReports();
    void DeliverReports();
    // A touching shape pair of a step, keyed by the two serials (the lower in
    // the high half): the shapes in the manifold's order.
    struct Touch
    {
        uint64_t key;
        Shape* shapes[2];
        btPersistentManifold* manifold;
        bool trigger;
        // The pair's filter flags, valid while flagsStamp is the filter
        // generation + 1 (0: not asked yet). A pair that keeps touching keeps
        // them from step to step instead of a cache look-up per step.
        PxPairFlags flags;
        uint64_t flagsStamp;
    };
    PxPairFlags FlagsOf(Touch& touch);
    // Adds the manifold's pair to this step's touches when a point lies within
    // reach.
    void GatherTouch(btPersistentManifold& manifold, Shape* shape0, Shape* shape1);
    // The manifold count when this step's touches were gathered with the
    // materials (-1: not gathered).
    int m_TouchesGathered = -1;
    // The last step's touches, sorted by key; this step's, in manifold order,
    // with the order by key beside them.
    std::vector<Touch> m_Touching;
    std::vector<Touch> m_NewTouches;
    std::vector<uint32_t> m_TouchOrder;
    std::vector<std::pair<uint64_t, uint32_t>> m_TouchKeys;
    std::vector<Shape*> m_Triggers;  // trigger shapes in the world, in the order added
    struct ContactReport
    {
        PxContactPairHeader header;
        PxContactPair pair;
        std::vector<PxContactPairPoint> points;
    };
    // The step's reports are the first m_ContactReportCount entries; the rest
    // keep their point buffers for later steps.
    std::vector<ContactReport> m_ContactReports;
    size_t m_ContactReportCount = 0;
    ContactReport& AddContactReport(Shape* shape0, Shape* shape1, PxU16 events);
    // ComputeReports' per-touch working arrays, kept between steps.
    std::vector<uint8_t> m_TouchStatus;
    std::vector<uint32_t> m_TouchPrimary;
    std::vector<int32_t> m_TouchReport;
    std::vector<Touch> m_LostTouches;
    std::vector<PxTriggerPair> m_TriggerReports;
    // Trigger pairs whose touch ended with a shape's removal, each holding a
    // reference to both shapes until it is reported.
    std::vector<PxTriggerPair> m_RemovedTriggerPairs;
    void DropRemovedTriggerPairs();
    StepTask m_PreStep, m_BulletStep, m_PostStep;
    float m_StepDt = 0.0f;
    bool m_Simulating = false;
    std::atomic<bool> m_StepDone{false};
    PxSimulationEventCallback* m_Callback = nullptr;
};

class Physics final : public PxPhysics
{
public:
    Physics(PxFoundation& foundation, const PxTolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale) {}
    ~Physics() override;
    void release() override;
    PxFoundation& getFoundation() override { return m_Foundation; }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxScene* createScene(const PxSceneDesc& desc) override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, bool isExclusive,
                         PxShapeFlags flags) override;
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, bool isExclusive, PxShapeFlags flags) override;
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override;
    PxU32 getNbMaterials() const override;
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const override;
    PxU32 getNbScenes() const override { return m_SceneCount; }
    // PxCooking.cpp.
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
    // PxHeightField.cpp.
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override;

    void SceneReleased() { --m_SceneCount; }

private:
    PxFoundation& m_Foundation;
    PxTolerancesScale m_Scale;
    PxU32 m_SceneCount = 0;
};

template<class PxBase>
void RigidActorOf<PxBase>::release()
{
    if (scene != nullptr)
        scene->removeActor(*this, true);
    ReleaseJoints();
    delete this;
}

template<class PxBase>
PxScene* RigidActorOf<PxBase>::getScene() const
{
    return scene;
}

// The live materials in creation order (the physics object answers from it).
std::vector<Material*>& LiveMaterials();
constexpr size_t kMaxMaterials = 65535;
}  // namespace bt
}  // namespace physx
