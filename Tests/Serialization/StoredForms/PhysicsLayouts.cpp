// The stored forms of the 3D physics classes: the colliders, the joints, the
// character controller, the cloth, the constant force, the physics material
// and the physics manager, each transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// The collider's material (when it takes one), trigger flag (when it can be
// one) and enabled flag, then alignment.
std::vector<Field> ColliderFields(int32_t material, bool trigger = true)
{
    std::vector<Field> fields = ComponentFields(0);
    fields.push_back(Ref("m_Material", "PhysicMaterial", material));
    if (trigger)
        fields.push_back(Leaf("m_IsTrigger", "bool", true));
    fields.push_back(Leaf("m_Enabled", "bool", false).Aligned());
    return fields;
}

// Version 2: the radius, then the centre.
std::vector<Field> SphereColliderFields(Context& context)
{
    return ColliderFields(context.MakeID(kPhysicMaterialClassID)) + std::vector<Field>{Leaf("m_Radius", "float", 1.25f), Vector3("m_Center", 0, 1, -2)};
}

// No version: radius, height, direction, centre.
std::vector<Field> CapsuleColliderFields(Context&)
{
    return ColliderFields(0) +
           std::vector<Field>{Leaf("m_Radius", "float", 0.4f), Leaf("m_Height", "float", 3), Leaf("m_Direction", "int", 2), Vector3("m_Center", 0.5f, 0, 0)};
}

// Version 2: the convex flag and alignment, then the mesh.
std::vector<Field> MeshColliderFields(Context& context)
{
    return ColliderFields(0) + std::vector<Field>{Leaf("m_Convex", "bool", true).Aligned(), Ref("m_Mesh", "Mesh", context.MakeID(kMeshClassID))};
}

// The terrain collider can be no trigger: the material, the enabled flag and
// alignment; then the terrain data and the tree flag, not followed by padding.
std::vector<Field> TerrainColliderFields(Context& context)
{
    return ColliderFields(0, false) + std::vector<Field>{Ref("m_TerrainData", "TerrainData", context.MakeID(kTerrainDataClassID)),
                                                         Leaf("m_EnableTreeColliders", "bool", false)};
}

Field WheelFrictionCurve(const char* name, float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue, float stiffness)
{
    return Struct(name, "WheelFrictionCurve",
                  {Leaf("m_ExtremumSlip", "float", extremumSlip), Leaf("m_ExtremumValue", "float", extremumValue), Leaf("m_AsymptoteSlip", "float", asymptoteSlip),
                   Leaf("m_AsymptoteValue", "float", asymptoteValue), Leaf("m_Stiffness", "float", stiffness)});
}

Field JointSpring(const char* name, float spring, float damper, float targetPosition)
{
    return Struct(name, "JointSpring", {Leaf("spring", "float", spring), Leaf("damper", "float", damper), Leaf("targetPosition", "float", targetPosition)});
}

// The wheel does not store the collider's fields: after the component's, its
// own, then the enabled flag and alignment.
std::vector<Field> WheelColliderFields(Context&)
{
    return ComponentFields(0) + std::vector<Field>{
                                    Vector3("m_Center", 0, -0.25f, 0.5f),
                                    Leaf("m_Radius", "float", 0.45f),
                                    JointSpring("m_SuspensionSpring", 30000, 4000, 0.75f),
                                    Leaf("m_SuspensionDistance", "float", 0.2f),
                                    Leaf("m_ForceAppPointDistance", "float", 0.1f),
                                    Leaf("m_Mass", "float", 25),
                                    Leaf("m_WheelDampingRate", "float", 0.5f),
                                    WheelFrictionCurve("m_ForwardFriction", 0.4f, 1, 0.8f, 0.5f, 1.5f),
                                    WheelFrictionCurve("m_SidewaysFriction", 0.2f, 1, 0.5f, 0.75f, 2),
                                    Leaf("m_Enabled", "bool", true).Aligned(),
                                };
}

// Version 2, after the collider's fields: five dimensions, the minimum move
// distance and the centre.
std::vector<Field> CharacterControllerFields(Context&)
{
    return ColliderFields(0) + std::vector<Field>{Leaf("m_Height", "float", 1.8f),         Leaf("m_Radius", "float", 0.35f),
                                                  Leaf("m_SlopeLimit", "float", 40),       Leaf("m_StepOffset", "float", 0.25f),
                                                  Leaf("m_SkinWidth", "float", 0.05f),     Leaf("m_MinMoveDistance", "float", 0.002f),
                                                  Vector3("m_Center", 0, 0.9f, 0)};
}

// No version, no alignment: three floats, then the two combine modes.
std::vector<Field> PhysicMaterialFields(Context&)
{
    return NamedObjectFields("Ice") + std::vector<Field>{Leaf("dynamicFriction", "float", 0.05f), Leaf("staticFriction", "float", 0.1f),
                                                         Leaf("bounciness", "float", 0.25f),      Leaf("frictionCombine", "int", 1),
                                                         Leaf("bounceCombine", "int", 3)};
}

// Four vectors after the behaviour's fields.
std::vector<Field> ConstantForceFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{Vector3("m_Force", 0, 10, 0), Vector3("m_RelativeForce", 1, 0, 0), Vector3("m_Torque", 0, 0, 2),
                                                         Vector3("m_RelativeTorque", 0, -3, 0)};
}

// The joints' leading fields: the connected body, the anchor, the axis (not
// for every joint), the automatic-anchor flag and alignment, the connected
// anchor.
std::vector<Field> JointPre(int32_t body, bool axis = true)
{
    std::vector<Field> fields = ComponentFields(0);
    fields.push_back(Ref("m_ConnectedBody", "Rigidbody", body));
    fields.push_back(Vector3("m_Anchor", 0, 0.5f, 0));
    if (axis)
        fields.push_back(Vector3("m_Axis", 0, 0, 1));
    fields.push_back(Leaf("m_AutoConfigureConnectedAnchor", "bool", false).Aligned());
    fields.push_back(Vector3("m_ConnectedAnchor", 2, 0, 0));
    return fields;
}

// The joints' trailing fields: the break thresholds and two flags, not
// followed by padding.
std::vector<Field> JointPost()
{
    return {Leaf("m_BreakForce", "float", 500), Leaf("m_BreakTorque", "float", 250), Leaf("m_EnableCollision", "bool", true),
            Leaf("m_EnablePreprocessing", "bool", false)};
}

std::vector<Field> FixedJointFields(Context& context)
{
    return ComponentFields(0) + std::vector<Field>{Ref("m_ConnectedBody", "Rigidbody", context.MakeID(kRigidbodyClassID))} + JointPost();
}

// No version: each switch is followed by alignment, then its record.
std::vector<Field> HingeJointFields(Context& context)
{
    return JointPre(context.MakeID(kRigidbodyClassID)) +
           std::vector<Field>{
               Leaf("m_UseSpring", "bool", true).Aligned(),
               JointSpring("m_Spring", 20, 2, 45),
               Leaf("m_UseMotor", "bool", false).Aligned(),
               Struct("m_Motor", "JointMotor", {Leaf("targetVelocity", "float", 90), Leaf("force", "float", 15), Leaf("freeSpin", "int", 1)}),
               Leaf("m_UseLimits", "bool", true).Aligned(),
               Struct("m_Limits", "JointLimits",
                      {Leaf("min", "float", -30), Leaf("max", "float", 60), Leaf("bounciness", "float", 0.5f), Leaf("bounceMinVelocity", "float", 0.25f),
                       Leaf("contactDistance", "float", 1)}),
           } +
           JointPost();
}

Field SoftJointLimit(const char* name, float limit, float bounciness, float contactDistance)
{
    return Struct(name, "SoftJointLimit", {Leaf("limit", "float", limit), Leaf("bounciness", "float", bounciness), Leaf("contactDistance", "float", contactDistance)});
}

Field SoftJointLimitSpring(const char* name, float spring, float damper)
{
    return Struct(name, "SoftJointLimitSpring", {Leaf("spring", "float", spring), Leaf("damper", "float", damper)});
}

// Version 2: the swing axis, the twist and swing limits with their springs,
// the projection.
std::vector<Field> CharacterJointFields(Context&)
{
    return JointPre(0) + std::vector<Field>{
                             Vector3("m_SwingAxis", 0, 1, 0),
                             SoftJointLimitSpring("m_TwistLimitSpring", 5, 0.5f),
                             SoftJointLimit("m_LowTwistLimit", -25, 0.1f, 2),
                             SoftJointLimit("m_HighTwistLimit", 65, 0.2f, 3),
                             SoftJointLimitSpring("m_SwingLimitSpring", 6, 0.6f),
                             SoftJointLimit("m_Swing1Limit", 35, 0.3f, 4),
                             SoftJointLimit("m_Swing2Limit", 45, 0.4f, 5),
                             Leaf("m_EnableProjection", "bool", true).Aligned(),
                             Leaf("m_ProjectionDistance", "float", 0.2f),
                             Leaf("m_ProjectionAngle", "float", 170),
                         } +
           JointPost();
}

// A drive record of version 2: the mode, then three floats.
Field JointDrive(const char* name, int32_t mode, float spring, float damper, float maximumForce)
{
    return Struct(name, "JointDrive",
                  {Leaf("mode", "int", mode), Leaf("positionSpring", "float", spring), Leaf("positionDamper", "float", damper),
                   Leaf("maximumForce", "float", maximumForce)});
}

// Class version 2: the secondary axis, the six motions, the limits with their
// springs, the targets and drives, the projection, and the two flags followed
// by alignment.
std::vector<Field> ConfigurableJointFields(Context&)
{
    return JointPre(0) + std::vector<Field>{
                             Vector3("m_SecondaryAxis", 0, 1, 0),
                             Leaf("m_XMotion", "int", 0),
                             Leaf("m_YMotion", "int", 1),
                             Leaf("m_ZMotion", "int", 2),
                             Leaf("m_AngularXMotion", "int", 1),
                             Leaf("m_AngularYMotion", "int", 0),
                             Leaf("m_AngularZMotion", "int", 2),
                             SoftJointLimitSpring("m_LinearLimitSpring", 1, 0.1f),
                             SoftJointLimit("m_LinearLimit", 0.5f, 0.05f, 0.01f),
                             SoftJointLimitSpring("m_AngularXLimitSpring", 2, 0.2f),
                             SoftJointLimit("m_LowAngularXLimit", -40, 0.1f, 1),
                             SoftJointLimit("m_HighAngularXLimit", 40, 0.2f, 2),
                             SoftJointLimitSpring("m_AngularYZLimitSpring", 3, 0.3f),
                             SoftJointLimit("m_AngularYLimit", 30, 0.3f, 3),
                             SoftJointLimit("m_AngularZLimit", 20, 0.4f, 4),
                             Vector3("m_TargetPosition", 1, 2, 3),
                             Vector3("m_TargetVelocity", -1, 0, 1),
                             JointDrive("m_XDrive", 1, 10, 1, 100),
                             JointDrive("m_YDrive", 2, 20, 2, 200),
                             JointDrive("m_ZDrive", 3, 30, 3, 300),
                             Quaternion("m_TargetRotation", 0, 0.6f, 0, 0.8f),
                             Vector3("m_TargetAngularVelocity", 0, 0.5f, 0),
                             Leaf("m_RotationDriveMode", "int", 1),
                             JointDrive("m_AngularXDrive", 1, 40, 4, 400),
                             JointDrive("m_AngularYZDrive", 2, 50, 5, 500),
                             JointDrive("m_SlerpDrive", 3, 60, 6, 600),
                             Leaf("m_ProjectionMode", "int", 1),
                             Leaf("m_ProjectionDistance", "float", 0.3f),
                             Leaf("m_ProjectionAngle", "float", 120),
                             Leaf("m_ConfiguredInWorldSpace", "bool", true),
                             Leaf("m_SwapBodies", "bool", true).Aligned(),
                         } +
           JointPost();
}

// Without the axis: four floats between the leading and trailing fields.
std::vector<Field> SpringJointFields(Context& context)
{
    return JointPre(context.MakeID(kRigidbodyClassID), false) +
           std::vector<Field>{Leaf("m_Spring", "float", 12), Leaf("m_Damper", "float", 0.5f), Leaf("m_MinDistance", "float", 0.25f),
                              Leaf("m_MaxDistance", "float", 2)} +
           JointPost();
}

// No version: the behaviour's fields, the stiffnesses, two flags and
// alignment, the accelerations and scales, two more flags and alignment, the
// solver's values, the coefficients (followed by alignment) and the colliders.
std::vector<Field> ClothFields(Context& context)
{
    auto coefficient = [](float maxDistance, float sphereDistance) {
        return Struct("data", "ClothConstrainCoefficients", {Leaf("maxDistance", "float", maxDistance), Leaf("collisionSphereDistance", "float", sphereDistance)});
    };
    auto spheres = [](int32_t first, int32_t second) {
        return Struct("data", "pair", {Ref("first", "SphereCollider", first), Ref("second", "SphereCollider", second)});
    };
    const int32_t capsule = context.MakeID(kCapsuleColliderClassID);
    const int32_t sphere = context.MakeID(kSphereColliderClassID);
    Field coefficients = Array("m_Coefficients", "vector", coefficient(0, 0), {coefficient(0, 0.5f), coefficient(0.25f, 3.4028235e38f)});
    coefficients.Aligned();
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_StretchingStiffness", "float", 0.75f),
                                          Leaf("m_BendingStiffness", "float", 0.25f),
                                          Leaf("m_UseTethers", "bool", false),
                                          Leaf("m_UseGravity", "bool", true).Aligned(),
                                          Leaf("m_Damping", "float", 0.1f),
                                          Vector3("m_ExternalAcceleration", 0, 0, 1),
                                          Vector3("m_RandomAcceleration", 0.5f, 0, 0),
                                          Leaf("m_WorldVelocityScale", "float", 0.4f),
                                          Leaf("m_WorldAccelerationScale", "float", 0.9f),
                                          Leaf("m_Friction", "float", 0.3f),
                                          Leaf("m_CollisionMassScale", "float", 0.2f),
                                          Leaf("m_UseContinuousCollision", "bool", false),
                                          Leaf("m_UseVirtualParticles", "bool", true).Aligned(),
                                          Leaf("m_SolverFrequency", "unsigned int", 240),
                                          Leaf("m_SleepThreshold", "float", 0.2f),
                                          coefficients,
                                          References("m_CapsuleColliders", "CapsuleCollider", {capsule}),
                                          Array("m_SphereColliders", "vector", spheres(0, 0), {spheres(sphere, 0), spheres(sphere, sphere)}),
                                      };
}

// Version 2: gravity, the default material, the thresholds, the solver
// count, two flags followed by alignment, the layer collision matrix.
std::vector<Field> PhysicsManagerFields(Context& context)
{
    std::vector<Field> rows;
    for (uint32_t i = 0; i < 32; ++i)
        rows.push_back(Leaf("data", "unsigned int", i == 3 ? 0xFFFFFFF7u : 0xFFFFFFFFu));
    return {
        Vector3("m_Gravity", 0, -20, 0),
        Ref("m_DefaultMaterial", "PhysicMaterial", context.MakeID(kPhysicMaterialClassID)),
        Leaf("m_BounceThreshold", "float", 1.5f),
        Leaf("m_SleepThreshold", "float", 0.01f),
        Leaf("m_DefaultContactOffset", "float", 0.02f),
        Leaf("m_SolverIterationCount", "int", 10),
        Leaf("m_QueriesHitTriggers", "bool", false),
        Leaf("m_EnableAdaptiveForce", "bool", true).Aligned(),
        Array("m_LayerCollisionMatrix", "vector", Leaf("data", "unsigned int", 0), rows),
    };
}

const StoredFormClass kPhysicsLayouts[] = {
    {"SphereCollider", kSphereColliderClassID, SphereColliderFields},
    {"CapsuleCollider", kCapsuleColliderClassID, CapsuleColliderFields},
    {"MeshCollider", kMeshColliderClassID, MeshColliderFields},
    {"TerrainCollider", kTerrainColliderClassID, TerrainColliderFields},
    {"WheelCollider", kWheelColliderClassID, WheelColliderFields},
    {"CharacterController", kCharacterControllerClassID, CharacterControllerFields},
    {"PhysicMaterial", kPhysicMaterialClassID, PhysicMaterialFields},
    {"ConstantForce", kConstantForceClassID, ConstantForceFields},
    {"FixedJoint", kFixedJointClassID, FixedJointFields},
    {"HingeJoint", kHingeJointClassID, HingeJointFields},
    {"CharacterJoint", kCharacterJointClassID, CharacterJointFields},
    {"ConfigurableJoint", kConfigurableJointClassID, ConfigurableJointFields},
    {"SpringJoint", kSpringJointClassID, SpringJointFields},
    {"Cloth", kClothClassID, ClothFields},
    {"PhysicsManager", kPhysicsManagerClassID, PhysicsManagerFields},
};
VEZOD_STORED_FORM_CLASSES(kPhysicsLayouts);
}  // namespace
