// The stored forms of the 2D physics classes: the colliders, the body, the
// joints, the effectors, the constant force, the material and the settings,
// each transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// The behaviour's fields, the material, two flags and alignment, the offset.
std::vector<Field> Collider2DFields(Context& context)
{
    // The two flags sit side by side and only the second carries the alignment, so any padding
    // comes after the pair. Aligning the first as well would move the second flag and everything
    // behind it.
    return BehaviourFields(0, true) + std::vector<Field>{Ref("m_Material", "PhysicsMaterial2D", context.MakeID(kPhysicsMaterial2DClassID)),
                                                         Leaf("m_IsTrigger", "bool", true), Leaf("m_UsedByEffector", "bool", true).Aligned(),
                                                         Vector2("m_Offset", 0.5f, -1)};
}

// The fields shared by the colliders come first and the class's own are appended, because the
// order of the vector is the order of the stored form. The other 2D colliders are built the same
// way.
std::vector<Field> BoxCollider2DFields(Context& context)
{
    return Collider2DFields(context) + std::vector<Field>{Vector2("m_Size", 2, 0.5f)};
}

std::vector<Field> CircleCollider2DFields(Context& context)
{
    return Collider2DFields(context) + std::vector<Field>{Leaf("m_Radius", "float", 0.75f)};
}

// Builds an array field from coordinate pairs, with the points in the order given and duplicates
// kept. The element's layout is passed separately from the elements, so an empty list still yields
// an array whose element type is described. The polygon relies on this for its path element.
Field Points(const char* name, std::vector<std::pair<float, float>> points)
{
    std::vector<Field> elements;
    // Each element bears the same name as the prototype, "data"; a point is told apart only by its
    // position in the array.
    for (const auto& point : points)
        elements.push_back(Vector2("data", point.first, point.second));
    return Array(name, "vector", Vector2("data", 0, 0), elements);
}

std::vector<Field> EdgeCollider2DFields(Context& context)
{
    // Three points make an open line of two segments, rising from (-1, 0) to (0, 1) and falling to
    // (1, 0).
    return Collider2DFields(context) + std::vector<Field>{Points("m_Points", {{-1, 0}, {0, 1}, {1, 0}})};
}

// The polygon: its paths, each a vector of points.
std::vector<Field> PolygonCollider2DFields(Context& context)
{
    // The two paths differ in length, four points here and three in the next, so each inner array
    // has its own count and no common path length can be assumed.
    const Field square = Points("data", {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const Field triangle = Points("data", {{2, 0}, {3, 0}, {2.5f, 1}});
    // The nesting is three deep: a Polygon2D record holds an array of paths, and each path is an
    // array of vectors. Points("data", {}) supplies the element layout of the outer array and adds
    // no path of its own.
    return Collider2DFields(context) +
           std::vector<Field>{Struct("m_Points", "Polygon2D", {Array("m_Paths", "vector", Points("data", {}), {square, triangle})})};
}

// Version 2: four floats, a flag and three enumerations in bytes, then
// alignment and the constraints.
std::vector<Field> Rigidbody2DFields(Context&)
{
    // The body starts from the component's fields, not the behaviour's as the colliders and joints
    // do. The bool and the three UInt8 values are four consecutive bytes, with alignment marked
    // only on the last, before the int.
    return ComponentFields(0) + std::vector<Field>{Leaf("m_Mass", "float", 2.5f),          Leaf("m_LinearDrag", "float", 0.5f),
                                                   Leaf("m_AngularDrag", "float", 0.25f),  Leaf("m_GravityScale", "float", -2),
                                                   Leaf("m_IsKinematic", "bool", true),    Leaf("m_Interpolate", "UInt8", 2),
                                                   Leaf("m_SleepingMode", "UInt8", 2),     Leaf("m_CollisionDetection", "UInt8", 1).Aligned(),
                                                   Leaf("m_Constraints", "int", 5)};
}

// The joint's collision flag and alignment, the connected body; then the
// two anchors of an anchored joint.
std::vector<Field> AnchoredJoint2DFields(Context& context)
{
    // This is the common start of the five joints below and has no table row of its own. The
    // collision flag is aligned by itself because a reference follows it, not another flag.
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_EnableCollision", "bool", true).Aligned(),
                                                         Ref("m_ConnectedRigidBody", "Rigidbody2D", context.MakeID(kRigidbody2DClassID)),
                                                         Vector2("m_Anchor", 0.5f, 0.25f), Vector2("m_ConnectedAnchor", -1, 2)};
}

std::vector<Field> DistanceJoint2DFields(Context& context)
{
    // The closing flag is aligned although no field of this joint comes after it.
    return AnchoredJoint2DFields(context) + std::vector<Field>{Leaf("m_Distance", "float", 3), Leaf("m_MaxDistanceOnly", "bool", true).Aligned()};
}

std::vector<Field> SpringJoint2DFields(Context& context)
{
    return AnchoredJoint2DFields(context) +
           std::vector<Field>{Leaf("m_Distance", "float", 2), Leaf("m_DampingRatio", "float", 0.5f), Leaf("m_Frequency", "float", 4)};
}

// The hinge, slider and wheel joints share this record, so a change to its field names or order
// alters all three layouts. Speed comes before force.
Field Motor2D(float speed, float force)
{
    return Struct("m_Motor", "JointMotor2D", {Leaf("m_MotorSpeed", "float", speed), Leaf("m_MaximumMotorForce", "float", force)});
}

std::vector<Field> HingeJoint2DFields(Context& context)
{
    // Each switch stands directly before the record it belongs to and is aligned separately, since
    // floats follow it. The limits run from -45 to 30, so exchanging lower and upper would change
    // the stored values.
    return AnchoredJoint2DFields(context) +
           std::vector<Field>{Leaf("m_UseMotor", "bool", true).Aligned(), Motor2D(90, 500), Leaf("m_UseLimits", "bool", true).Aligned(),
                              Struct("m_AngleLimits", "JointAngleLimits2D", {Leaf("m_LowerAngle", "float", -45), Leaf("m_UpperAngle", "float", 30)})};
}

std::vector<Field> SliderJoint2DFields(Context& context)
{
    // The slider's angle precedes the motor switch, whereas the hinge begins with that switch.
    // Otherwise the order is the same, with translation limits in place of angle limits.
    return AnchoredJoint2DFields(context) +
           std::vector<Field>{Leaf("m_Angle", "float", 30),
                              Leaf("m_UseMotor", "bool", true).Aligned(),
                              Motor2D(2, 100),
                              Leaf("m_UseLimits", "bool", true).Aligned(),
                              Struct("m_TranslationLimits", "JointTranslationLimits2D",
                                     {Leaf("m_LowerTranslation", "float", -1), Leaf("m_UpperTranslation", "float", 3)})};
}

std::vector<Field> WheelJoint2DFields(Context& context)
{
    // The suspension record comes before the motor switch, and the wheel has no limits. Inside the
    // record the damping ratio precedes the frequency, as it does in the spring joint.
    return AnchoredJoint2DFields(context) +
           std::vector<Field>{Struct("m_Suspension", "JointSuspension2D",
                                     {Leaf("m_DampingRatio", "float", 0.5f), Leaf("m_Frequency", "float", 3), Leaf("m_Angle", "float", 80)}),
                              Leaf("m_UseMotor", "bool", true).Aligned(), Motor2D(-120, 2000)};
}

// No version: two vectors and the torque after the behaviour's fields.
std::vector<Field> ConstantForce2DFields(Context&)
{
    // The torque is a single float, unlike the 3D constant force, where it is a vector. With only
    // floats added, no field here needs alignment.
    return BehaviourFields(0, true) +
           std::vector<Field>{Vector2("m_Force", 0, 5), Vector2("m_RelativeForce", 1, 0), Leaf("m_Torque", "float", 45)};
}

// The effector's mask switch and alignment, then the mask.
std::vector<Field> Effector2DFields()
{
    // The mask 0x0000FF0F sets bits 0 to 3 and 8 to 15 and leaves bits 4 to 7 and 16 to 31 clear.
    // Taking no context, this function serves as a common start for the effectors, not as a table
    // entry.
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_UseColliderMask", "bool", true).Aligned(), Mask("m_ColliderMask", 0x0000FF0Fu)};
}

std::vector<Field> AreaEffector2DFields(Context&)
{
    // The force target is one byte at the end and is aligned there, while the floats before it
    // need nothing.
    return Effector2DFields() + std::vector<Field>{Leaf("m_UseGlobalAngle", "bool", true).Aligned(),
                                                   Leaf("m_ForceAngle", "float", 90),
                                                   Leaf("m_ForceMagnitude", "float", 12),
                                                   Leaf("m_ForceVariation", "float", 2),
                                                   Leaf("m_Drag", "float", 0.5f),
                                                   Leaf("m_AngularDrag", "float", 0.25f),
                                                   Leaf("m_ForceTarget", "UInt8", 1).Aligned()};
}

std::vector<Field> PointEffector2DFields(Context&)
{
    // Source, target and mode are three consecutive bytes that share one alignment after the mode.
    // The negative magnitude keeps its sign in the stored float.
    return Effector2DFields() + std::vector<Field>{Leaf("m_ForceMagnitude", "float", -8), Leaf("m_ForceVariation", "float", 1),
                                                   Leaf("m_DistanceScale", "float", 2),   Leaf("m_Drag", "float", 0.5f),
                                                   Leaf("m_AngularDrag", "float", 0.25f), Leaf("m_ForceSource", "UInt8", 1),
                                                   Leaf("m_ForceTarget", "UInt8", 1),     Leaf("m_ForceMode", "UInt8", 2).Aligned()};
}

std::vector<Field> PlatformEffector2DFields(Context&)
{
    // The first flag is aligned alone because a float follows it; the last two are adjacent and
    // share one alignment.
    return Effector2DFields() + std::vector<Field>{Leaf("m_UseOneWay", "bool", true).Aligned(), Leaf("m_SurfaceArc", "float", 120),
                                                   Leaf("m_UseSideFriction", "bool", true), Leaf("m_UseSideBounce", "bool", true).Aligned()};
}

std::vector<Field> SurfaceEffector2DFields(Context&)
{
    // The last three flags are stored as true, false, true, with one alignment after the third, so
    // exchanging the middle one with either neighbour would change the bytes.
    return Effector2DFields() + std::vector<Field>{Leaf("m_Speed", "float", 4),          Leaf("m_SpeedVariation", "float", 0.5f),
                                                   Leaf("m_ForceScale", "float", 0.25f), Leaf("m_UseContactForce", "bool", true),
                                                   Leaf("m_UseFriction", "bool", false), Leaf("m_UseBounce", "bool", true).Aligned()};
}

// Version 1: the name, then two floats.
std::vector<Field> PhysicsMaterial2DFields(Context&)
{
    // These two names have no "m_" prefix, unlike the other classes' own fields here, and must be
    // kept as they are because the names are part of the layout.
    return NamedObjectFields("Rubber") + std::vector<Field>{Leaf("friction", "float", 0.8f), Leaf("bounciness", "float", 0.6f)};
}

// Version 2: gravity, the material, the iterations, twelve solver values,
// three flags and alignment, the layer collision matrix.
std::vector<Field> Physics2DSettingsFields(Context& context)
{
    std::vector<Field> rows;
    // There is one 32-bit row for each of 32 layers. Row 8 is 0xFFFFFEFF, which clears only bit 8,
    // so layer 8 ignores itself and every other pair stays on. The cleared bit lies on the
    // diagonal, so the matrix remains symmetric; clearing a pair of different layers would take a
    // change in two rows.
    for (uint32_t i = 0; i < 32; ++i)
        rows.push_back(Leaf("data", "unsigned int", i == 8 ? 0xFFFFFEFFu : 0xFFFFFFFFu));
    // The settings start straight at gravity, with no component, behaviour or name fields in
    // front.
    return {
        Vector2("m_Gravity", 0, -12),
        Ref("m_DefaultMaterial", "PhysicsMaterial2D", context.MakeID(kPhysicsMaterial2DClassID)),
        Leaf("m_VelocityIterations", "int", 10),
        Leaf("m_PositionIterations", "int", 4),
        Leaf("m_VelocityThreshold", "float", 2),
        Leaf("m_MaxLinearCorrection", "float", 0.3f),
        Leaf("m_MaxAngularCorrection", "float", 10),
        Leaf("m_MaxTranslationSpeed", "float", 50),
        Leaf("m_MaxRotationSpeed", "float", 180),
        Leaf("m_MinPenetrationForPenalty", "float", 0.02f),
        Leaf("m_BaumgarteScale", "float", 0.3f),
        Leaf("m_BaumgarteTimeOfImpactScale", "float", 0.5f),
        Leaf("m_TimeToSleep", "float", 1),
        Leaf("m_LinearSleepTolerance", "float", 0.02f),
        Leaf("m_AngularSleepTolerance", "float", 3),
        Leaf("m_QueriesHitTriggers", "bool", false),
        Leaf("m_QueriesStartInColliders", "bool", false),
        Leaf("m_ChangeStopsCallbacks", "bool", true).Aligned(),
        Array("m_LayerCollisionMatrix", "vector", Leaf("data", "unsigned int", 0), rows),
    };
}

// Each row ties a class name and class ID to the function that builds its fields. Those functions
// must all take a Context&, which is why some accept one they leave unnamed. A new class needs its
// own row here; the shared helpers have none.
const StoredFormClass kPhysics2DLayouts[] = {
    {"BoxCollider2D", kBoxCollider2DClassID, BoxCollider2DFields},
    {"CircleCollider2D", kCircleCollider2DClassID, CircleCollider2DFields},
    {"EdgeCollider2D", kEdgeCollider2DClassID, EdgeCollider2DFields},
    {"PolygonCollider2D", kPolygonCollider2DClassID, PolygonCollider2DFields},
    {"Rigidbody2D", kRigidbody2DClassID, Rigidbody2DFields},
    {"DistanceJoint2D", kDistanceJoint2DClassID, DistanceJoint2DFields},
    {"SpringJoint2D", kSpringJoint2DClassID, SpringJoint2DFields},
    {"HingeJoint2D", kHingeJoint2DClassID, HingeJoint2DFields},
    {"SliderJoint2D", kSliderJoint2DClassID, SliderJoint2DFields},
    {"WheelJoint2D", kWheelJoint2DClassID, WheelJoint2DFields},
    {"ConstantForce2D", kConstantForce2DClassID, ConstantForce2DFields},
    {"AreaEffector2D", kAreaEffector2DClassID, AreaEffector2DFields},
    {"PointEffector2D", kPointEffector2DClassID, PointEffector2DFields},
    {"PlatformEffector2D", kPlatformEffector2DClassID, PlatformEffector2DFields},
    {"SurfaceEffector2D", kSurfaceEffector2DClassID, SurfaceEffector2DFields},
    {"PhysicsMaterial2D", kPhysicsMaterial2DClassID, PhysicsMaterial2DFields},
    {"Physics2DSettings", kPhysics2DSettingsClassID, Physics2DSettingsFields},
};
// The array is passed as a whole, so it must be defined above this line, and added rows need no
// change here.
VEZOD_STORED_FORM_CLASSES(kPhysics2DLayouts);
}  // namespace
