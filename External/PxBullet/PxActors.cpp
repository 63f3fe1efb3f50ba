// Shapes, static and dynamic actors over Bullet objects.
//
// A dynamic actor is a btRigidBody placed in its mass frame: Bullet's transform
// is the actor pose × the mass-frame pose, and each simulation shape is a child
// of the body's compound at mass frame⁻¹ × the shape's local pose. Bullet gets
// our mass and inertia (0 meaning infinite), no damping of its own and sleeping
// thresholds that the post-step sets from our wake counter.
#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace bt
{
// While a body wants to sleep its Bullet thresholds are huge, so Bullet's island
// deactivation puts the island to sleep once every body in it agrees.
constexpr float kSleepyThreshold = 1e30f;
// The counter is in the same unit as dt. PostStep judges motion only in its lower half, so after
// waking a body gets about 0.2 of plain countdown before its energy is looked at.
constexpr float kDefaultWakeCounter = 0.4f;

// ---------------------------------------------------------------------------
// Shapes

Shape::Shape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 count, PxShapeFlags flags)
    : serial(NextSerial()), m_Type(geometry.getType()), m_Flags(flags)
{
    // The geometry goes in before the materials. It is not checked for validity here as
    // setGeometry does, so the caller has to pass a valid one.
    TakeGeometry(geometry);
    setMaterials(materials, count);
}

// Stores the geometry in the member for its type and builds the matching Bullet shape. The
// downcasts rely on geometry having type m_Type: the constructor takes m_Type from the same
// object, and setGeometry refuses any other type.
void Shape::TakeGeometry(const PxGeometry& geometry)
{
    switch (m_Type)
    {
        case PxGeometryType::eBOX:
            m_Box = static_cast<const PxBoxGeometry&>(geometry);
            m_BulletShape.reset(new btBoxShape(ToBt(m_Box.halfExtents)));
            break;
        case PxGeometryType::eSPHERE:
            m_Sphere = static_cast<const PxSphereGeometry&>(geometry);
            m_BulletShape.reset(new btSphereShape(m_Sphere.radius));
            break;
        case PxGeometryType::eCONVEXMESH:
        {
            // The new mesh is held before the old one is let go (it may be the same).
            const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
            ConvexMesh* mesh = static_cast<ConvexMesh*>(convex.convexMesh);
            ++mesh->references;
            if (m_Convex.convexMesh != nullptr)
                static_cast<ConvexMesh*>(m_Convex.convexMesh)->ReleaseReference();
            m_Convex = convex;
            // The points are read as plain scalars with a stride of one PxVec3, so btScalar has to
            // be a float like PxReal. Bullet's hull copies them.
            btConvexHullShape* hull =
                new btConvexHullShape(reinterpret_cast<const btScalar*>(mesh->getVertices()), static_cast<int>(mesh->getNbVertices()), sizeof(PxVec3));
            // The cooked points are the hull itself: no margin around them.
            hull->setMargin(0.0f);
            hull->setLocalScaling(ToBt(convex.scale.scale));
            m_BulletShape.reset(hull);
            break;
        }
        case PxGeometryType::eTRIANGLEMESH:
        {
            const PxTriangleMeshGeometry& triangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
            TriangleMesh* mesh = static_cast<TriangleMesh*>(triangles.triangleMesh);
            ++mesh->references;
            if (m_Triangles.triangleMesh != nullptr)
                static_cast<TriangleMesh*>(m_Triangles.triangleMesh)->ReleaseReference();
            m_Triangles = triangles;
            // The BVH belongs to the mesh and is not copied; the wrapper only adds the scale. The
            // reference taken above therefore has to last as long as this Bullet shape.
            m_BulletShape.reset(new btScaledBvhTriangleMeshShape(&mesh->Bvh(), ToBt(triangles.scale.scale)));
            break;
        }
        case PxGeometryType::eHEIGHTFIELD:
        {
            const PxHeightFieldGeometry& fieldGeometry = static_cast<const PxHeightFieldGeometry&>(geometry);
            HeightField* field = static_cast<HeightField*>(fieldGeometry.heightField);
            ++field->references;
            // The old Bullet shape reads the old samples: it goes before them.
            m_BulletShape.reset();
            if (m_HeightField.heightField != nullptr)
                static_cast<HeightField*>(m_HeightField.heightField)->ReleaseReference();
            m_HeightField = fieldGeometry;
            // Samples are integers and heightScale turns them into lengths: with samples from -100
            // to 300 and a scale of 0.01, low is -1 and high is 3.
            const float low = float(field->MinHeight()) * fieldGeometry.heightScale;
            const float high = float(field->MaxHeight()) * fieldGeometry.heightScale;
            m_BulletShape.reset(MakeHeightFieldShape(*field, fieldGeometry));
            // Bullet centres the field on its box; ours starts at sample (0, 0).
            m_BulletOffset.setIdentity();
            // Half the extent on each axis. Five rows at rowScale 2 span 4 × 2 = 8, so x is 4;
            // heights from -1 to 3 give y = 1. ChildPoses multiplies this offset in after the
            // local pose.
            m_BulletOffset.setOrigin(btVector3(0.5f * float(field->getNbRows() - 1) * fieldGeometry.rowScale, 0.5f * (low + high),
                                               0.5f * float(field->getNbColumns() - 1) * fieldGeometry.columnScale));
            break;
        }
        // Capsules land here. Bullet's height is the distance between the two cap centres and not
        // the full length: radius 0.5 and halfHeight 1 give height 2 and a capsule 3 long, lying
        // along X.
        default:
            m_Capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            m_BulletShape.reset(new btCapsuleShapeX(m_Capsule.radius, 2.0f * m_Capsule.halfHeight));
            break;
    }
    // ShapeOfObject finds its way back from a Bullet shape through this pointer, so it has to be
    // set again on each newly built one.
    m_BulletShape->setUserPointer(this);
}

// Gives back the references that TakeGeometry and setMaterials took. An attached shape is kept
// alive by its actor's reference, and the actor clears the back pointer before dropping that.
Shape::~Shape()
{
    // The Bullet shape may refer to the mesh: it goes first.
    m_TriggerObject.reset();
    // The trigger object points at this Bullet shape, which is why it was destroyed just before.
    m_BulletShape.reset();
    if (m_Convex.convexMesh != nullptr)
        static_cast<ConvexMesh*>(m_Convex.convexMesh)->ReleaseReference();
    if (m_Triangles.triangleMesh != nullptr)
        static_cast<TriangleMesh*>(m_Triangles.triangleMesh)->ReleaseReference();
    if (m_HeightField.heightField != nullptr)
        static_cast<HeightField*>(m_HeightField.heightField)->ReleaseReference();
    for (Material* material : m_Materials)
        ReleaseMaterialReference(material);
}

void Shape::release()
{
    // Drops the caller's reference only. A shape that is still attached lives on through the
    // reference taken in AttachShape.
    ReleaseShapeReference(this);
}

// The shape may be gone when this returns, so callers must not touch it afterwards.
void ReleaseShapeReference(Shape* shape)
{
    if (--shape->references <= 0)
        delete shape;
}

// Returns a reference to the member itself: it lasts as long as the shape, and its contents change
// when setGeometry succeeds.
const PxGeometry& Shape::Geometry() const
{
    switch (m_Type)
    {
        case PxGeometryType::eBOX: return m_Box;
        case PxGeometryType::eSPHERE: return m_Sphere;
        case PxGeometryType::eCONVEXMESH: return m_Convex;
        case PxGeometryType::eTRIANGLEMESH: return m_Triangles;
        case PxGeometryType::eHEIGHTFIELD: return m_HeightField;
        default: return m_Capsule;
    }
}

// This getter and the five after it write to the argument only when the type matches. On false the
// caller's geometry keeps its old contents.
bool Shape::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    if (m_Type != PxGeometryType::eCONVEXMESH)
        return false;
    geometry = m_Convex;
    return true;
}

bool Shape::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    if (m_Type != PxGeometryType::eTRIANGLEMESH)
        return false;
    geometry = m_Triangles;
    return true;
}

bool Shape::getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const
{
    if (m_Type != PxGeometryType::eHEIGHTFIELD)
        return false;
    geometry = m_HeightField;
    return true;
}

bool Shape::getBoxGeometry(PxBoxGeometry& geometry) const
{
    if (m_Type != PxGeometryType::eBOX)
        return false;
    geometry = m_Box;
    return true;
}

bool Shape::getSphereGeometry(PxSphereGeometry& geometry) const
{
    if (m_Type != PxGeometryType::eSPHERE)
        return false;
    geometry = m_Sphere;
    return true;
}

bool Shape::getCapsuleGeometry(PxCapsuleGeometry& geometry) const
{
    if (m_Type != PxGeometryType::eCAPSULE)
        return false;
    geometry = m_Capsule;
    return true;
}

void Shape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
        return PXB_INVALID_PARAMETER("PxShape::setLocalPose: pose is not valid.");
    m_LocalPose = pose;
    // The local pose is baked into the compound's child transforms, so a new pose has no effect on
    // collision until they are built again.
    if (actor != nullptr)
        actor->RebuildCompound();
}

void Shape::setSimulationFilterData(const PxFilterData& data)
{
    // Setting equal data again returns early, which spares the scene from filtering the shape's
    // pairs anew.
    if (data == m_SimulationFilter)
        return;
    m_SimulationFilter = data;
    if (actor != nullptr && actor->scene != nullptr)
        actor->scene->RefilterPairsOf(*this);
}

void Shape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    // The new flags are worked out aside and stored only after the check, so a refused call
    // changes nothing. To turn a simulation shape into a trigger, clear eSIMULATION_SHAPE first
    // and then set eTRIGGER_SHAPE; the other order is refused.
    PxShapeFlags flags = value ? static_cast<PxShapeFlags>(m_Flags | flag) : static_cast<PxShapeFlags>(m_Flags & ~flag);
    if ((flags & PxShapeFlag::eSIMULATION_SHAPE) != 0 && (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        return PXB_INVALID_PARAMETER("PxShape::setFlag: shapes cannot simultaneously be trigger shapes and simulation shapes.");
    if (flags == m_Flags)
        return;
    // Stored before the rebuild, because ChildPoses asks the shape whether it is a simulation
    // shape.
    m_Flags = flags;
    if (actor != nullptr)
    {
        if (actor->scene != nullptr)
            actor->scene->ForgetFilteringOf(*this);
        actor->RebuildCompound();
    }
}

// Both offset setters keep rest below contact, so the order of calls matters. From rest 0.01 and
// contact 0.02, going up to 0.05 and 0.06 has to start with the contact offset, and going down to
// 0.001 and 0.005 with the rest offset.
void Shape::setContactOffset(PxReal offset)
{
    if (!std::isfinite(offset) || offset < 0.0f || offset <= m_RestOffset)
        return PXB_INVALID_PARAMETER("PxShape::setContactOffset: contactOffset should be positive, and greater than restOffset!");
    m_ContactOffset = offset;
}

void Shape::setRestOffset(PxReal offset)
{
    // Negative rest offsets pass, since only the upper bound is checked. A contact offset of 0 is
    // possible only with a negative rest offset.
    if (!std::isfinite(offset) || offset >= m_ContactOffset)
        return PXB_INVALID_PARAMETER("PxShape::setRestOffset: restOffset should be less than contactOffset!");
    m_RestOffset = offset;
}

// Replaces the whole list. A null pointer or a count of 0 is refused and leaves the old materials
// in place.
void Shape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    if (materials == nullptr || count == 0)
        return PXB_INVALID_PARAMETER("PxShape::setMaterials: material pointer is NULL");
    std::vector<Material*> old;
    // The old list is set aside and released only after the new one is retained. A material in
    // both lists would otherwise lose its last reference and be destroyed halfway.
    old.swap(m_Materials);
    for (PxU16 i = 0; i < count; ++i)
    {
        Material* material = static_cast<Material*>(materials[i]);
        RetainMaterial(material);
        m_Materials.push_back(material);
    }
    for (Material* material : old)
        ReleaseMaterialReference(material);
}

// Only height fields pick a material per triangle. Other types, a negative triangle and an index
// past the list fall back to the first material: with three materials, index 5 gives the first.
Material* Shape::MaterialAt(int triangle) const
{
    if (m_Type != PxGeometryType::eHEIGHTFIELD || triangle < 0 || m_Materials.empty())
        return FirstMaterial();
    const PxU16 index = static_cast<const HeightField*>(m_HeightField.heightField)->getTriangleMaterialIndex(PxU32(triangle));
    return index < m_Materials.size() ? m_Materials[index] : FirstMaterial();
}

// Returns the number written, not the number held: a buffer of 2 for a shape with three materials
// gets two pointers and returns 2.
PxU32 Shape::getMaterials(PxMaterial** buffer, PxU32 size) const
{
    PxU32 written = 0;
    for (Material* material : m_Materials)
    {
        if (written == size)
            break;
        buffer[written++] = material;
    }
    return written;
}

PxRigidActor* Shape::getActor() const
{
    return actor != nullptr ? &actor->Px() : nullptr;
}

void Shape::setGeometry(const PxGeometry& geometry)
{
    // The type is fixed for life, because m_Type decides which member Geometry() returns and which
    // cast TakeGeometry makes.
    if (geometry.getType() != m_Type)
        return PXB_INVALID_PARAMETER("PxShape::setGeometry: the geometry type cannot be changed.");
    bool valid = false;
    // isValid belongs to the concrete geometry classes, so each type needs its own cast. Nothing
    // has been changed yet when the check fails.
    switch (m_Type)
    {
        case PxGeometryType::eBOX: valid = static_cast<const PxBoxGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eSPHERE: valid = static_cast<const PxSphereGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eCONVEXMESH: valid = static_cast<const PxConvexMeshGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eTRIANGLEMESH: valid = IsValidTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(geometry)); break;
        case PxGeometryType::eHEIGHTFIELD: valid = static_cast<const PxHeightFieldGeometry&>(geometry).isValid(); break;
        default: valid = static_cast<const PxCapsuleGeometry&>(geometry).isValid(); break;
    }
    if (!valid)
        return PXB_INVALID_PARAMETER("PxShape::setGeometry: geometry is not valid.");
    // The compound and the trigger object hold the Bullet shape: take it out of
    // both, swap it, and put it back.
    const bool triggerWasInWorld = triggerInWorld;
    // TakeGeometry destroys the old Bullet shape, so the trigger object leaves the world while its
    // shape still exists.
    if (actor != nullptr && actor->scene != nullptr && triggerWasInWorld)
        actor->scene->RemoveTrigger(*this);
    TakeGeometry(geometry);
    // The trigger object is kept across the swap and only pointed at the new shape.
    if (m_TriggerObject)
        m_TriggerObject->setCollisionShape(m_BulletShape.get());
    if (actor != nullptr)
        actor->RebuildCompound();
}

// Made on first use, so a shape that is not a trigger carries no extra object. It reports overlaps
// without pushing anything and is kept from deactivating. Its transform is not set here.
btCollisionObject& Shape::TriggerObject()
{
    if (!m_TriggerObject)
    {
        m_TriggerObject.reset(new btCollisionObject());
        m_TriggerObject->setUserPointer(this);
        // The user pointer of a trigger object is a Shape, while that of an actor's object is a
        // RigidActor. This tag is what lets ShapeOfObject and FromObject choose the right cast.
        m_TriggerObject->setUserIndex(kTriggerObjectTag);
        m_TriggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_TriggerObject->setActivationState(DISABLE_DEACTIVATION);
    }
    m_TriggerObject->setCollisionShape(m_BulletShape.get());
    return *m_TriggerObject;
}

// Finds the shape behind a Bullet contact. A trigger object names its shape itself, a compound
// needs the child index, and a shape held directly by its body ignores the index. An index outside
// a compound, such as -1, gives null.
Shape* ShapeOfObject(const btCollisionObject* object, int childIndex)
{
    if (object->getUserIndex() == kTriggerObjectTag)
        return static_cast<Shape*>(object->getUserPointer());
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        return static_cast<Shape*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<Shape*>(shape->getUserPointer());
}

// ---------------------------------------------------------------------------
// Actors

RigidActor::RigidActor(PxRigidActor* px, bool dynamic) : serial(NextSerial()), m_Px(px), m_Empty(), m_Dynamic(dynamic) {}

// The list is moved out first, so whatever ActorReleased does to the joints member cannot disturb
// this loop.
void RigidActor::ReleaseJoints()
{
    std::vector<Joint*> named;
    named.swap(joints);
    for (Joint* joint : named)
        joint->ActorReleased(*this);
}

// Joints are told first, while the shapes are still there. Nothing here takes the Bullet object
// out of a scene, so that has to be done before destruction.
RigidActor::~RigidActor()
{
    ReleaseJoints();
    for (Shape* shape : shapes)
    {
        // Cleared before the release, because a shape with other references outlives the actor and
        // must not point back at it.
        shape->actor = nullptr;
        ReleaseShapeReference(shape);
    }
    shapes.clear();
}

// Called from the derived constructors' bodies: the Bullet object is a member of the derived class
// and does not exist yet while the base is being constructed. The empty shape stands in until
// RebuildCompound finds real ones.
void RigidActor::SetObject(btCollisionObject* object)
{
    m_Object = object;
    m_Object->setUserPointer(this);
    m_Object->setCollisionShape(&m_Empty);
}

// For a trigger object the answer is the shape's current actor, which is null once the shape has
// been detached.
RigidActor* RigidActor::FromObject(const btCollisionObject* object)
{
    if (object->getUserIndex() == kTriggerObjectTag)
        return static_cast<Shape*>(object->getUserPointer())->actor;
    return static_cast<RigidActor*>(object->getUserPointer());
}

void RigidActor::ChildPoses(btCompoundShape& compound)
{
    for (Shape* shape : shapes)
    {
        // Triggers and query-only shapes are left out, so child indices do not match indices in
        // shapes: with a trigger first and a box second, the box is child 0. Go through the
        // child's user pointer instead.
        if (shape->IsSimulationShape())
            compound.addChildShape(ToBt(shape->getLocalPose()) * shape->BulletOffset(), shape->BulletShape());
    }
}

// Has to run after any change to the shapes, their flags, local poses or geometry, or to the mass
// frame. The Bullet object keeps its identity and only its collision shape is replaced.
void RigidActor::RebuildCompound()
{
    const bool inWorld = scene != nullptr;
    // Bullet caches pairs and collision algorithms chosen by shape type, so the object leaves the
    // world before its shape changes and enters again afterwards.
    if (inWorld)
        scene->RemoveObject(*this);
    // The false leaves out the compound's own AABB tree. The second argument reserves room for the
    // children.
    m_Compound.reset(new btCompoundShape(false, static_cast<int>(shapes.size())));
    ChildPoses(*m_Compound);
    // One shape in place (the common single box at its centre of mass) is held
    // directly: Bullet's shape-shape algorithms are cheaper than the compound's.
    // The scene filters such pairs in its near callback instead of the compound's
    // child-pair callback.
    const bool single = m_Compound->getNumChildShapes() == 1 && m_Compound->getChildTransform(0).getOrigin().isZero() &&
                        m_Compound->getChildTransform(0).getBasis() == btMatrix3x3::getIdentity();
    // Contacts on a triangle of a mesh or height field inside the compound
    // name the triangle, not the child: the scene's contact callback puts
    // the child back (and the triangle into the part id).
    bool concave = false;
    for (int i = 0; i < m_Compound->getNumChildShapes(); ++i)
        concave = concave || m_Compound->getChildShape(i)->isConcave();
    // Cleared first, so that an actor whose last concave shape has gone also loses the callback.
    int flags = m_Object->getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (concave)
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    m_Object->setCollisionFlags(flags);
    // The test for a shape in place is exact: an offset of 0.001 already takes the compound path.
    // The compound is kept in either case, but here Bullet sees only the child.
    if (single)
        m_Object->setCollisionShape(m_Compound->getChildShape(0));
    else if (m_Compound->getNumChildShapes() > 0)
        m_Object->setCollisionShape(m_Compound.get());
    else
        m_Object->setCollisionShape(&m_Empty);
    if (inWorld)
        scene->AddObject(*this);
}

bool RigidActor::AttachShape(Shape& shape)
{
    // A shape belongs to one actor at a time, since it has a single back pointer. It must be
    // detached before it can be attached elsewhere.
    if (shape.actor != nullptr)
    {
        PXB_INVALID_OPERATION("PxRigidActor::attachShape: shape is already attached to an actor");
        return false;
    }
    shape.actor = this;
    // The actor's own reference, given back in DetachShape or in the destructor. Mass and inertia
    // are not touched by attaching.
    ++shape.references;
    shapes.push_back(&shape);
    if (scene != nullptr)
        scene->ForgetFilteringOf(shape);
    RebuildCompound();
    return true;
}

void RigidActor::DetachShape(Shape& shape)
{
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        if (shapes[i] != &shape)
            continue;
        if (scene != nullptr)
        {
            // The scene is told while the shape is still in the list and still knows its actor.
            scene->RemoveTrigger(shape);
            scene->ShapeLeaving(shape);
        }
        shapes.erase(shapes.begin() + static_cast<std::ptrdiff_t>(i));
        if (scene != nullptr)
            scene->ForgetFilteringOf(shape);
        shape.actor = nullptr;
        RebuildCompound();
        // Last, because this may delete the shape. The return right after it also ends the loop,
        // whose index no longer fits the shortened list.
        ReleaseShapeReference(&shape);
        return;
    }
    PXB_INVALID_PARAMETER("PxRigidActor::detachShape: shape is not attached to this actor!");
}

// Copies a window of the list. With five shapes, start 4 and size 2 give one pointer, and a start
// past the end gives 0.
PxU32 RigidActor::GetShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    PxU32 written = 0;
    for (size_t i = start; i < shapes.size() && written < size; ++i)
        buffer[written++] = shapes[i];
    return written;
}

// ---------------------------------------------------------------------------
// Statics

RigidStatic::RigidStatic(const PxTransform& pose) : RigidActorOf<PxRigidStatic>(false)
{
    // A static has no mass frame, so its Bullet transform is the actor pose itself.
    SetObject(&m_Static);
    m_Static.setWorldTransform(ToBt(pose));
    m_Static.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
}

RigidStatic::~RigidStatic() = default;

PxTransform RigidStatic::getGlobalPose() const
{
    return ToPx(m_Static.getWorldTransform());
}

void RigidStatic::setGlobalPose(const PxTransform& pose, bool)
{
    if (!pose.isValid())
        return PXB_INVALID_PARAMETER("PxRigidActor::setGlobalPose: pose is not valid.");
    m_Static.setWorldTransform(ToBt(pose));
    // Refreshes the broadphase box at once, so that world queries made before the next step find
    // the actor in its new place.
    if (scene != nullptr)
        scene->World().updateSingleAabb(&m_Static);
}

// ---------------------------------------------------------------------------
// Dynamics

static btRigidBody::btRigidBodyConstructionInfo BodyInfo(btCollisionShape* shape)
{
    // Mass and inertia of 1 are placeholders that ApplyMassToBullet overwrites in the constructor.
    // There is no motion state: poses are read from the body directly.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, btVector3(1, 1, 1));
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    // Bullet treats a body as slow only when its speed is strictly below the threshold. No speed
    // is below 0, so zero thresholds keep it from falling asleep.
    info.m_linearSleepingThreshold = 0.0f;
    info.m_angularSleepingThreshold = 0.0f;
    info.m_friction = 0.5f;
    return info;
}

RigidDynamic::RigidDynamic(const PxTransform& pose) : RigidActorOf<PxRigidDynamic>(true), m_Body(BodyInfo(&m_Empty))
{
    SetObject(&m_Body);
    btTransform transform = ToBt(pose);
    m_Body.setWorldTransform(transform);
    m_Body.setInterpolationWorldTransform(transform);
    m_Body.setSleepingThresholds(0.0f, 0.0f);
    // There is no scene yet, so this sets mass, inertia and flags but leaves gravity alone.
    ApplyMassToBullet();
}

RigidDynamic::~RigidDynamic() = default;

void RigidDynamic::ChildPoses(btCompoundShape& compound)
{
    // Bullet's body origin is the centre of mass, so children are placed relative to it. With the
    // mass frame at (0, 1, 0), a shape at local (0, 1, 0) becomes a child at the origin and, if it
    // is alone and unrotated, can be held without the compound.
    const PxTransform toMass = m_MassFrame.getInverse();
    for (Shape* shape : shapes)
    {
        if (shape->IsSimulationShape())
            compound.addChildShape(ToBt(toMass * shape->getLocalPose()) * shape->BulletOffset(), shape->BulletShape());
    }
}

// Carries mass, inertia, the kinematic state and gravity over to Bullet together. Call it after
// changing any of them, since the members hold our values and Bullet only a derived copy.
void RigidDynamic::ApplyMassToBullet()
{
    const bool kinematic = IsKinematic();
    // Bullet wants mass 0 for a kinematic body. m_Mass and m_Inertia keep the real values, so they
    // return when the flag is cleared.
    const float mass = kinematic ? 0.0f : m_Mass;
    btVector3 inertia(0, 0, 0);
    if (!kinematic)
        inertia = ToBt(m_Inertia);
    // Bullet's zero inertia component is infinite, as ours is.
    m_Body.setMassProps(mass, inertia);
    // Bullet caches the inverse inertia in world space. PreStep uses it for angular impulses and
    // would otherwise work with the old tensor.
    m_Body.updateInertiaTensor();
    // setMassProps marks a body of mass 0 as static. For us that mass means infinite but still
    // moving, so the static flag is taken off again.
    int flags = m_Body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    m_Body.setCollisionFlags(flags);
    // Gravity follows the mass (Bullet keeps it as a force).
    if ((actorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0)
        m_Body.setGravity(btVector3(0, 0, 0));
    else if (scene != nullptr)
        m_Body.setGravity(ToBt(scene->getGravity()));
}

void RigidDynamic::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    // The base stores the flag first, because ApplyMassToBullet reads actorFlags to choose the
    // gravity.
    RigidActorOf<PxRigidDynamic>::setActorFlag(flag, value);
    if (flag == PxActorFlag::eDISABLE_GRAVITY)
    {
        int bodyFlags = m_Body.getFlags();
        // Without this flag Bullet would give the body the world's gravity again when it is added
        // to the world.
        m_Body.setFlags(value ? (bodyFlags | BT_DISABLE_WORLD_GRAVITY) : (bodyFlags & ~BT_DISABLE_WORLD_GRAVITY));
        ApplyMassToBullet();
    }
}

PxTransform RigidDynamic::getGlobalPose() const
{
    return PoseFromBullet(m_Body.getWorldTransform());
}

void RigidDynamic::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!pose.isValid())
        return PXB_INVALID_PARAMETER("PxRigidActor::setGlobalPose: pose is not valid.");
    btTransform transform = BulletFromPose(pose);
    m_Body.setWorldTransform(transform);
    // Both transforms move together. Bullet derives a kinematic body's velocity from their
    // difference, so a jump of 10 m in a step of 1/60 s would otherwise read as 600 m/s.
    m_Body.setInterpolationWorldTransform(transform);
    if (scene != nullptr)
        scene->World().updateSingleAabb(&m_Body);
    // The scene is tested here because wakeUp reports an error for a body outside one.
    if (autowake && scene != nullptr)
        wakeUp();
}

void RigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
        return PXB_INVALID_PARAMETER("PxRigidBody::setCMassLocalPose: pose is not valid.");
    // The actor pose and the linear velocity stay; the children move.
    const PxTransform actorPose = getGlobalPose();
    // The actor pose was read above with the old frame and is turned into a Bullet transform with
    // the new one. For an unrotated actor at (0, 5, 0) and a frame going from identity to (0, 1,
    // 0), Bullet's origin moves from (0, 5, 0) to (0, 6, 0) and a shape at the local origin
    // becomes a child at (0, -1, 0).
    m_MassFrame = pose;
    m_MassFrameInverse = pose.getInverse();
    m_MassFrameIsIdentity = pose.p == PxVec3() && pose.q == PxQuat();
    btTransform transform = BulletFromPose(actorPose);
    m_Body.setWorldTransform(transform);
    m_Body.setInterpolationWorldTransform(transform);
    RebuildCompound();
    // The joints' Bullet frames are in the mass frame.
    for (Joint* joint : std::vector<Joint*>(joints))
        joint->Rebuild();
}

// Zero is accepted and means infinite mass, so impulses and forces no longer move the body. The
// inertia is not rescaled with the mass.
void RigidDynamic::setMass(PxReal mass)
{
    if (!std::isfinite(mass) || mass < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setMass: mass must be non-negative!");
    m_Mass = mass;
    ApplyMassToBullet();
}

// The components are the diagonal in the mass frame. A zero makes the body impossible to turn
// about that axis by torque.
void RigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    if (!inertia.isFinite() || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setMassSpaceInertiaTensor: components must be non-negative");
    m_Inertia = inertia;
    ApplyMassToBullet();
}

PxVec3 RigidDynamic::getLinearVelocity() const
{
    return ToPx(m_Body.getLinearVelocity());
}

void RigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setLinearVelocity: velocity is not valid.");
    m_Body.setLinearVelocity(ToBt(velocity));
    // A zero velocity does not wake the body, so stopping a sleeping one leaves it asleep.
    if (autowake && scene != nullptr && velocity.magnitudeSquared() > 0.0f)
        wakeUp();
}

PxVec3 RigidDynamic::getAngularVelocity() const
{
    return ToPx(m_Body.getAngularVelocity());
}

void RigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setAngularVelocity: velocity is not valid.");
    // The maximum angular velocity is not applied here but in PostStep, so a larger value can be
    // read back until the next step.
    m_Body.setAngularVelocity(ToBt(velocity));
    if (autowake && scene != nullptr && velocity.magnitudeSquared() > 0.0f)
        wakeUp();
}

void RigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    const PxRigidBodyFlags old = m_BodyFlags;
    m_BodyFlags = value ? static_cast<PxRigidBodyFlags>(m_BodyFlags | flag) : static_cast<PxRigidBodyFlags>(m_BodyFlags & ~flag);
    // The XOR keeps only the bits that changed. Other flags, or setting the kinematic flag to the
    // value it already has, end here without leaving the world.
    if (((old ^ m_BodyFlags) & PxRigidBodyFlag::eKINEMATIC) == 0)
        return;
    // A target belongs to one stretch of being kinematic and must not survive a switch in either
    // direction.
    m_HasTarget = false;
    if (IsKinematic())
    {
        m_Body.setLinearVelocity(btVector3(0, 0, 0));
        m_Body.setAngularVelocity(btVector3(0, 0, 0));
    }
    // Bullet's broadphase groups follow the static-or-kinematic state, which is
    // read when an object enters the world.
    if (scene != nullptr)
    {
        scene->RemoveObject(*this);
        ApplyMassToBullet();
        scene->AddObject(*this);
        ResetWakeCounter();
    }
    else
    {
        ApplyMassToBullet();
    }
}

void RigidDynamic::setMaxDepenetrationVelocity(PxReal velocity)
{
    if (!std::isfinite(velocity) || velocity <= 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidBody::setMaxDepenetrationVelocity: maxDepenVel must be greater than zero.");
    m_MaxDepenetration = velocity;
}

// Nothing reaches Bullet here. The calls add up in one sum per mode, and PreStep hands the sums
// over and clears them.
void RigidDynamic::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (!force.isFinite())
        return PXB_INVALID_PARAMETER("PxRigidBody::addForce: force is not valid.");
    if (IsKinematic() || scene == nullptr)
        return PXB_INVALID_OPERATION("PxRigidBody::addForce: Body must be non-kinematic and in a scene!");
    switch (mode)
    {
        case PxForceMode::eFORCE: m_Force += force; break;
        case PxForceMode::eIMPULSE: m_Impulse += force; break;
        case PxForceMode::eVELOCITY_CHANGE: m_VelocityChange += force; break;
        // Turned into a force with the mass at the time of the call: mass 2 and acceleration (0,
        // 3, 0) add a force of (0, 6, 0). A later setMass does not change what was added.
        case PxForceMode::eACCELERATION: m_Force += force * m_Mass; break;
    }
    // With autowake off, a sleeping body stays asleep and PreStep returns before using the sums,
    // so they wait until it wakes.
    if (autowake)
        wakeUp();
}

void RigidDynamic::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (!torque.isFinite())
        return PXB_INVALID_PARAMETER("PxRigidBody::addTorque: torque is not valid.");
    if (IsKinematic() || scene == nullptr)
        return PXB_INVALID_OPERATION("PxRigidBody::addTorque: Body must be non-kinematic and in a scene!");
    switch (mode)
    {
        case PxForceMode::eFORCE: m_Torque += torque; break;
        case PxForceMode::eIMPULSE: m_AngularImpulse += torque; break;
        case PxForceMode::eVELOCITY_CHANGE: m_AngularVelocityChange += torque; break;
        case PxForceMode::eACCELERATION:
        {
            // Scaled by the world-space inertia.
            const PxQuat principal = ToPx(m_Body.getWorldTransform().getRotation());
            // The body's rotation is that of the mass frame, where the inertia is diagonal. The
            // acceleration is turned into that frame, scaled per axis and turned back: unrotated,
            // with inertia (1, 2, 3), (0, 4, 0) becomes a torque of (0, 8, 0).
            const PxVec3 local = principal.rotateInv(torque);
            m_Torque += principal.rotate(local.multiply(m_Inertia));
            break;
        }
    }
    if (autowake)
        wakeUp();
}

void RigidDynamic::setLinearDamping(PxReal damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setLinearDamping: The linear damping must be nonnegative!");
    m_LinearDamping = damping;
}

void RigidDynamic::setAngularDamping(PxReal damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setAngularDamping: The angular damping must be nonnegative!");
    m_AngularDamping = damping;
}

void RigidDynamic::setMaxAngularVelocity(PxReal velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setMaxAngularVelocity: maxAngularVelocity must be non-negative!");
    m_MaxAngularVelocity = velocity;
}

bool RigidDynamic::isSleeping() const
{
    // Outside a scene nothing steps the body, so it counts as asleep.
    if (scene == nullptr)
        return true;
    return m_Body.getActivationState() == ISLAND_SLEEPING;
}

void RigidDynamic::putToSleep()
{
    if (scene == nullptr)
        return PXB_INVALID_OPERATION("PxRigidDynamic::putToSleep: Body must be in a scene!");
    m_Body.setLinearVelocity(btVector3(0, 0, 0));
    m_Body.setAngularVelocity(btVector3(0, 0, 0));
    m_WakeCounter = 0.0f;
    m_HasTarget = false;
    m_Body.forceActivationState(ISLAND_SLEEPING);
    // Lets PostStep tell that a body found awake later was woken by Bullet, and give it a fresh
    // counter.
    m_WasSleeping = true;
}

// Puts the sleep state back to the start: full counter, empty motion sums, zero thresholds and no
// deactivation time. Leaving out any of these would let motion or waiting from before count
// towards the next sleep.
void RigidDynamic::ResetWakeCounter()
{
    m_WakeCounter = kDefaultWakeCounter;
    m_SleepLinear = m_SleepAngular = PxVec3(0.0f);
    m_Body.setSleepingThresholds(0.0f, 0.0f);
    m_Body.forceActivationState(ACTIVE_TAG);
    m_Body.setDeactivationTime(0.0f);
    m_WasSleeping = false;
}

void RigidDynamic::wakeUp()
{
    if (scene == nullptr)
        return PXB_INVALID_OPERATION("PxRigidDynamic::wakeUp: Body must be in a scene!");
    ResetWakeCounter();
}

void RigidDynamic::setWakeCounter(PxReal counter)
{
    if (!std::isfinite(counter) || counter < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setWakeCounter: wakeCounterValue must be non-negative!");
    // The reset has to come first, as it writes the default counter that the next line replaces. A
    // counter of 0 does not put the body to sleep: the next PostStep still judges its energy and
    // may raise the counter again.
    if (counter > 0.0f && scene != nullptr)
        ResetWakeCounter();
    m_WakeCounter = counter;
}

// With a threshold of 0 an energy of 0 already reaches it, so a non-kinematic body keeps renewing
// its counter and stays awake.
void RigidDynamic::setSleepThreshold(PxReal threshold)
{
    if (!std::isfinite(threshold) || threshold < 0.0f)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setSleepThreshold: threshold must be non-negative!");
    m_SleepThreshold = threshold;
}

void RigidDynamic::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setSolverIterationCounts: counts must be in 1..255!");
    m_PositionIterations = positionIterations;
    m_VelocityIterations = velocityIterations;
}

void RigidDynamic::getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
{
    positionIterations = m_PositionIterations;
    velocityIterations = m_VelocityIterations;
}

void RigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!target.isValid())
        return PXB_INVALID_PARAMETER("PxRigidDynamic::setKinematicTarget: destination is not valid.");
    if (!IsKinematic() || scene == nullptr)
        return PXB_INVALID_OPERATION("PxRigidDynamic::setKinematicTarget: Body must be kinematic and in a scene!");
    // An actor pose, not a Bullet one; PreStep converts it. A second call before the step replaces
    // the first.
    m_Target = target;
    m_HasTarget = true;
    ResetWakeCounter();
}

// Answers true only from setKinematicTarget until the PostStep that uses up the target. On false
// the argument is left alone.
bool RigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!m_HasTarget)
        return false;
    target = m_Target;
    return true;
}

// ---------------------------------------------------------------------------
// Step stages

void RigidDynamic::PreStep(float dt)
{
    // Cleared before the early returns, so PostStep cannot measure a step from a start position
    // left by an earlier one.
    m_HasStepStart = false;
    if (isSleeping())
        return;
    if (IsKinematic())
    {
        // Bullet derives the kinematic velocity from the last transform.
        if (m_HasTarget)
            m_Body.setWorldTransform(BulletFromPose(m_Target));
        return;
    }
    // The centre of mass before the step; PostStep divides the distance from here by dt.
    m_StepStart = ToPx(m_Body.getWorldTransform().getOrigin());
    m_HasStepStart = true;
    btVector3 v = m_Body.getLinearVelocity();
    btVector3 w = m_Body.getAngularVelocity();
    // Mass 0 stands for infinite, so its inverse is 0 and linear impulses have no effect.
    const float inverseMass = m_Mass > 0.0f ? 1.0f / m_Mass : 0.0f;
    if (!(m_Impulse == PxVec3()))
        v += ToBt(m_Impulse) * inverseMass;
    if (!(m_VelocityChange == PxVec3()))
        v += ToBt(m_VelocityChange);
    // Goes through the world-space inverse inertia, where an infinite axis has a zero inverse and
    // gets no spin.
    if (!(m_AngularImpulse == PxVec3()))
        w += m_Body.getInvInertiaTensorWorld() * ToBt(m_AngularImpulse);
    if (!(m_AngularVelocityChange == PxVec3()))
        w += ToBt(m_AngularVelocityChange);
    // v / (1 + c·dt): any non-negative damping, where Bullet clamps to [0, 1].
    if (m_LinearDamping != 0.0f)
        v /= 1.0f + m_LinearDamping * dt;
    // With damping 2 and dt 0.5 the velocity is halved; with damping 100 and dt 0.02 it falls to a
    // third. The divisor is at least 1 for a positive dt, so damping cannot reverse the motion.
    if (m_AngularDamping != 0.0f)
        w /= 1.0f + m_AngularDamping * dt;
    m_Body.setLinearVelocity(v);
    m_Body.setAngularVelocity(w);
    // Forces and torques are left for Bullet to integrate during the step, so this step's damping
    // does not touch them, while the impulses and velocity changes above were damped.
    if (!(m_Force == PxVec3()))
        m_Body.applyCentralForce(ToBt(m_Force));
    if (!(m_Torque == PxVec3()))
        m_Body.applyTorque(ToBt(m_Torque));
    m_Force = m_Impulse = m_VelocityChange = m_Torque = m_AngularImpulse = m_AngularVelocityChange = PxVec3();
}

// Takes the same dt as PreStep. Bullet has finished the step by now, and this sets the thresholds
// that the next one uses to decide on sleep.
void RigidDynamic::PostStep(float dt)
{
    const bool sleeping = m_Body.getActivationState() == ISLAND_SLEEPING;
    if (sleeping)
    {
        m_WasSleeping = true;
        return;
    }
    if (m_WasSleeping)
    {
        // Woken by Bullet's islands (touched by an awake body).
        ResetWakeCounter();
    }
    btVector3 w = m_Body.getAngularVelocity();
    const float speed = w.length();
    // Scales the length and keeps the axis: a speed of 14 with a maximum of 7 halves each
    // component.
    if (speed > m_MaxAngularVelocity && speed > 0.0f)
        m_Body.setAngularVelocity(w * (m_MaxAngularVelocity / speed));

    if (IsKinematic())
    {
        // A target set before each step keeps the counter full. Once the targets stop, it runs
        // down in about 20 steps of 0.02.
        if (m_HasTarget)
            m_WakeCounter = kDefaultWakeCounter;
        else
            m_WakeCounter = m_WakeCounter > dt ? m_WakeCounter - dt : 0.0f;
        m_HasTarget = false;
    }
    else if (m_WakeCounter < 0.5f * kDefaultWakeCounter || m_WakeCounter < dt)
    {
        // In the last half of the counter the velocities are summed, and the
        // mass-normalised energy ½(v² + ωᵀIω / m) of the sums decides: a body
        // that keeps moving one way (a slow pendulum near its turning point)
        // builds up energy and stays awake, one that jitters in place does not.
        // The linear one is the step's motion: Bullet's split impulse pushes
        // a body out of a penetration without giving it velocity, and a body
        // still being pushed out is moving.
        PxVec3 linear = ToPx(m_Body.getLinearVelocity());
        // A body pushed out by 0.01 in a step of 0.02 counts as moving at 0.5, even when Bullet
        // reports zero velocity.
        if (m_HasStepStart && dt > 0.0f)
            linear = (ToPx(m_Body.getWorldTransform().getOrigin()) - m_StepStart) * (1.0f / dt);
        // Opposite motions cancel: 0.1 and then -0.1 sum to 0, while three steps of 0.1 sum to
        // 0.3, which has nine times the energy of one.
        m_SleepLinear += linear;
        // Turned into the mass frame, where m_Inertia is diagonal and can be applied per axis.
        m_SleepAngular += ToPx(m_Body.getWorldTransform().getRotation()).rotateInv(ToPx(m_Body.getAngularVelocity()));
        const float rotational = m_Mass > 0.0f ? m_SleepAngular.multiply(m_SleepAngular).dot(m_Inertia) / m_Mass : 0.0f;
        const float energy = 0.5f * (m_SleepLinear.magnitudeSquared() + rotational);
        if (energy >= m_SleepThreshold)
        {
            // The further above the threshold, the longer it stays awake (at
            // most a whole counter).
            const float factor = m_SleepThreshold > 0.0f ? std::min(energy / m_SleepThreshold, 2.0f) : 2.0f;
            // With a threshold of 0.05, an energy of 0.075 gives factor 1.5 and a counter of 0.3,
            // and an energy of 1 is capped at factor 2 and gives the full 0.4. The sums start
            // again from zero.
            m_WakeCounter = factor * 0.5f * kDefaultWakeCounter;
            m_SleepLinear = m_SleepAngular = PxVec3(0.0f);
        }
        else
        {
            // The sums are kept here, so slow steady motion can still reach the threshold before
            // the counter runs out.
            m_WakeCounter = m_WakeCounter > dt ? m_WakeCounter - dt : 0.0f;
        }
    }
    else
    {
        // The counter is at least dt in this branch, so it cannot go below zero.
        m_WakeCounter -= dt;
    }
    // A counter at 0 only offers the body for sleep. While its island stays awake this runs again
    // each step, and enough energy takes the offer back.
    const float threshold = m_WakeCounter > 0.0f ? 0.0f : kSleepyThreshold;
    m_Body.setSleepingThresholds(threshold, threshold);
    // A body that is not ready to sleep must not keep deactivation time gathered earlier, or it
    // could fall asleep too soon later.
    if (threshold == 0.0f)
        m_Body.setDeactivationTime(0.0f);
}
}  // namespace bt
}  // namespace physx
