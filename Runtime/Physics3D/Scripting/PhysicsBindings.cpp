// The natives of the physics module's internal calls: the physics
// settings, the rigid body, the constant force, the colliders, the physics
// material, the wheel collider and the cloth. Each instance call resolves the managed
// wrapper to its component (a null or destroyed one raises the null-object
// exception) and forwards to one operation; booleans arrive as bytes, any non-zero value meaning true.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Physics3D/Generated/ExportDynamicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/ConstantForce.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/WheelCollider.h"

using Bindings::Resolve;
using Bindings::ToScripting;

// ---------------------------------------------------------------------------
// Physics: settings and collision ignoring

void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value)
{
    // The scene-wide settings have no receiver: every native of this group goes to the one physics
    // manager, so there is nothing to resolve and no failure value.
    value = GetPhysicsManager().GetGravity();
}

void Physics_CUSTOM_INTERNAL_set_gravity(Vector3f& value)
{
    // Passes the caller's vector on without any check, so a rule for odd input such as NaN would
    // have to be part of SetGravity.
    GetPhysicsManager().SetGravity(value);
}

float Physics_Get_Custom_PropDefaultContactOffset()
{
    // This is the manager-wide default. A collider has its own contact offset, read and written
    // through the Collider natives.
    return GetPhysicsManager().GetDefaultContactOffset();
}

void Physics_Set_Custom_PropDefaultContactOffset(float value)
{
    // Only the manager is told. This native does not walk over existing colliders, so whether they
    // follow the new default depends on the manager.
    GetPhysicsManager().SetDefaultContactOffset(value);
}

float Physics_Get_Custom_PropBounceThreshold()
{
    return GetPhysicsManager().GetBounceThreshold();
}

void Physics_Set_Custom_PropBounceThreshold(float value)
{
    GetPhysicsManager().SetBounceThreshold(value);
}

float Physics_Get_Custom_PropSleepThreshold()
{
    // The manager's threshold; a rigid body has a sleep threshold of its own with separate
    // natives, and this call does not look at any body.
    return GetPhysicsManager().GetSleepThreshold();
}

void Physics_Set_Custom_PropSleepThreshold(float value)
{
    GetPhysicsManager().SetSleepThreshold(value);
}

int Physics_Get_Custom_PropSolverIterationCount()
{
    // The count is an int here and on the rigid body. Both levels have a native, and neither reads
    // the other.
    return GetPhysicsManager().GetSolverIterationCount();
}

void Physics_Set_Custom_PropSolverIterationCount(int value)
{
    GetPhysicsManager().SetSolverIterationCount(value);
}

ScriptingBool Physics_Get_Custom_PropQueriesHitTriggers()
{
    return ToScripting(GetPhysicsManager().GetQueriesHitTriggers());
}

void Physics_Set_Custom_PropQueriesHitTriggers(ScriptingBool value)
{
    // Any non-zero byte becomes true before it reaches the manager, so the manager deals with a
    // proper bool.
    GetPhysicsManager().SetQueriesHitTriggers(value != 0);
}

float Physics_Get_Custom_PropSleepVelocity()
{
    return GetPhysicsManager().GetSleepVelocity();
}

void Physics_Set_Custom_PropSleepVelocity(float value)
{
    // Linear and angular sleep velocities are two settings with separate calls; writing this one
    // leaves the angular one alone.
    GetPhysicsManager().SetSleepVelocity(value);
}

float Physics_Get_Custom_PropSleepAngularVelocity()
{
    return GetPhysicsManager().GetSleepAngularVelocity();
}

void Physics_Set_Custom_PropSleepAngularVelocity(float value)
{
    GetPhysicsManager().SetSleepAngularVelocity(value);
}

// Settings of older versions: accepted, without effect, read as 0.
float Physics_Get_Custom_PropMaxAngularVelocity() { return 0.0f; }
void Physics_Set_Custom_PropMaxAngularVelocity(float) {}
float Physics_Get_Custom_PropMinPenetrationForPenalty() { return 0.0f; }
void Physics_Set_Custom_PropMinPenetrationForPenalty(float) {}
float Physics_Get_Custom_PropPenetrationPenaltyForce() { return 0.0f; }
void Physics_Set_Custom_PropPenetrationPenaltyForce(float) {}

// Both arguments are ordinary parameters without a self, so the pointers are taken directly with
// GetPtr and the exception is raised by hand instead of through Resolve.
void Physics_CUSTOM_IgnoreCollision(ReadOnlyScriptingObjectOfType<Collider> collider1, ReadOnlyScriptingObjectOfType<Collider> collider2,
                                    ScriptingBool ignore)
{
    Collider* first = collider1.GetPtr();
    Collider* second = collider2.GetPtr();
    // The manager takes both colliders by reference, so neither may be null when they are
    // dereferenced. One test covers both: if both are missing, still just one exception is set.
    if (first == nullptr || second == nullptr)
    {
        // The exception is only made pending. Execution goes on in native code, which is why the
        // return has to follow.
        Bindings::SetPendingNullExceptionObject();
        return;
    }
    // This overload takes two colliders and ignores or restores that one pair. The layer version
    // below has the same method name and is selected by its int arguments.
    GetPhysicsManager().IgnoreCollision(*first, *second, ignore != 0);
}

void Physics_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, ScriptingBool ignore)
{
    // With two ints the call picks the manager's layer overload. The indices are passed as they
    // come, and the flag works both ways: non-zero starts ignoring, 0 ends it.
    GetPhysicsManager().IgnoreCollision(layer1, layer2, ignore != 0);
}

ScriptingBool Physics_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    // There is a query for layer pairs only; these natives offer none for a pair of single
    // colliders.
    return ToScripting(GetPhysicsManager().GetIgnoreCollision(layer1, layer2));
}

// ---------------------------------------------------------------------------
// ContactPoint

MonoObject* ContactPoint_CUSTOM_ColliderFromInstanceId(int instanceID)
{
    // An ID of 0 stands for no object, so it gives null at once, without a lookup and without an
    // exception.
    if (instanceID == 0)
        return nullptr;
    // Objects already in memory are tried first, because that lookup is enough for a live
    // collider. Only when it fails is the persistent manager asked to read the object.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    // If both lookups fail, script gets null and not an exception, so a contact whose collider
    // cannot be found again reads like one without a collider.
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// ---------------------------------------------------------------------------
// Rigidbody

#define BODY_OR_RETURN(value)          \
    Rigidbody* body = Resolve(self);   \
    if (body == nullptr)               \
        return value;

// In this section the macro declares body and leaves the function when the wrapper does not
// resolve. With an empty argument it expands to a plain return, and value then stays as the caller
// passed it.
void Rigidbody_CUSTOM_INTERNAL_get_velocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetVelocity();
}

void Rigidbody_CUSTOM_INTERNAL_set_velocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    // Setting the velocity goes to the body unconditionally; the native does not ask first whether
    // the body is kinematic or asleep.
    BODY_OR_RETURN()
    body->SetVelocity(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetAngularVelocity();
}

void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    body->SetAngularVelocity(value);
}

float Rigidbody_Get_Custom_PropDrag(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    // The macro argument is the value returned next to the pending exception. It has to suit the
    // return type: 0.0f for floats, 0 for ints and bools, empty for void.
    BODY_OR_RETURN(0.0f)
    return body->GetDrag();
}

void Rigidbody_Set_Custom_PropDrag(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    BODY_OR_RETURN()
    body->SetDrag(value);
}

float Rigidbody_Get_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetAngularDrag();
}

void Rigidbody_Set_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    BODY_OR_RETURN()
    body->SetAngularDrag(value);
}

float Rigidbody_Get_Custom_PropMass(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetMass();
}

void Rigidbody_Set_Custom_PropMass(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    // Mass can be set directly here or by way of a density below. Of the two, only mass can be
    // read back.
    BODY_OR_RETURN()
    body->SetMass(value);
}

// Write-only: a density has no getter. It is given as an input to the body, and its effect has to
// be looked up through other properties.
void Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity(ReadOnlyScriptingObjectOfType<Rigidbody> self, float density)
{
    BODY_OR_RETURN()
    body->SetDensity(density);
}

ScriptingBool Rigidbody_Get_Custom_PropUseGravity(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return ToScripting(body->GetUseGravity());
}

void Rigidbody_Set_Custom_PropUseGravity(ReadOnlyScriptingObjectOfType<Rigidbody> self, ScriptingBool value)
{
    BODY_OR_RETURN()
    body->SetUseGravity(value != 0);
}

float Rigidbody_Get_Custom_PropMaxDepenetrationVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetMaxDepenetrationVelocity();
}

void Rigidbody_Set_Custom_PropMaxDepenetrationVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    BODY_OR_RETURN()
    body->SetMaxDepenetrationVelocity(value);
}

ScriptingBool Rigidbody_Get_Custom_PropIsKinematic(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return ToScripting(body->GetIsKinematic());
}

void Rigidbody_Set_Custom_PropIsKinematic(ReadOnlyScriptingObjectOfType<Rigidbody> self, ScriptingBool value)
{
    // The kinematic state is changed by the body itself, so anything that has to be updated along
    // with it belongs in SetIsKinematic, not in this native.
    BODY_OR_RETURN()
    body->SetIsKinematic(value != 0);
}

ScriptingBool Rigidbody_Get_Custom_PropFreezeRotation(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return ToScripting(body->GetFreezeRotation());
}

void Rigidbody_Set_Custom_PropFreezeRotation(ReadOnlyScriptingObjectOfType<Rigidbody> self, ScriptingBool value)
{
    // Rotation freezing has its own flag besides the constraints value below. The native sets it
    // through SetFreezeRotation and does not compute a constraints value itself.
    BODY_OR_RETURN()
    body->SetFreezeRotation(value != 0);
}

int Rigidbody_Get_Custom_PropConstraints(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    // The constraints cross as a single int and are neither split nor masked here, so the managed
    // and native sides must agree on what the value means.
    BODY_OR_RETURN(0)
    return body->GetConstraints();
}

void Rigidbody_Set_Custom_PropConstraints(ReadOnlyScriptingObjectOfType<Rigidbody> self, int value)
{
    BODY_OR_RETURN()
    body->SetConstraints(value);
}

int Rigidbody_Get_Custom_PropCollisionDetectionMode(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return body->GetCollisionDetectionMode();
}

void Rigidbody_Set_Custom_PropCollisionDetectionMode(ReadOnlyScriptingObjectOfType<Rigidbody> self, int value)
{
    // The mode is an unchecked int at this level; the interpolation setter, by contrast, converts
    // its int to an enum type.
    BODY_OR_RETURN()
    body->SetCollisionDetectionMode(value);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& force, int mode)
{
    // force is passed with a mode that arrives as an int, as in the other force and torque
    // natives. Absolute and relative variants have the same parameters, so calling the wrong one
    // would compile.
    BODY_OR_RETURN()
    body->AddForce(force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& force, int mode)
{
    BODY_OR_RETURN()
    body->AddRelativeForce(force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& torque, int mode)
{
    BODY_OR_RETURN()
    body->AddTorque(torque, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& torque, int mode)
{
    // The relative variant hands over the vector unrotated; turning it from the body's frame is
    // left to AddRelativeTorque.
    BODY_OR_RETURN()
    body->AddRelativeTorque(torque, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& force, Vector3f& position, int mode)
{
    // Force and position have the same type, so their order is the only thing that keeps them
    // apart: force first, then the position.
    BODY_OR_RETURN()
    body->AddForceAtPosition(force, position, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(ReadOnlyScriptingObjectOfType<Rigidbody> self, float explosionForce,
                                                     Vector3f& explosionPosition, float explosionRadius, float upwardsModifier, int mode)
{
    // Three of the five values are floats in a fixed order: strength before the position, then
    // radius and upwards modifier after it. Mixing up the last two would not be caught when
    // building.
    BODY_OR_RETURN()
    body->AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& position, Vector3f& value)
{
    BODY_OR_RETURN()
    float sqrDistance = 0.0f;
    // The body reports both the closest point and its squared distance. Script asked only for the
    // point, so the distance goes into a local that is dropped. It is initialised, but its value
    // is not used afterwards.
    body->ClosestPointOnBounds(position, value, sqrDistance);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& relativePoint,
                                                            Vector3f& value)
{
    // Takes a point relative to the body, where the next native takes a world point. Nothing is
    // converted here, so handing a world position to this one gives the velocity of some other
    // point.
    BODY_OR_RETURN()
    value = body->GetRelativePointVelocity(relativePoint);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& worldPoint, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetPointVelocity(worldPoint);
}

void Rigidbody_CUSTOM_INTERNAL_get_centerOfMass(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetCenterOfMass();
}

void Rigidbody_CUSTOM_INTERNAL_set_centerOfMass(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    // Sets the centre of mass in the form that its getter returns. The world version below is
    // derived by the body and has no setter.
    BODY_OR_RETURN()
    body->SetCenterOfMass(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetWorldCenterOfMass();
}

void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation(ReadOnlyScriptingObjectOfType<Rigidbody> self, Quaternionf& value)
{
    BODY_OR_RETURN()
    value = body->GetInertiaTensorRotation();
}

void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation(ReadOnlyScriptingObjectOfType<Rigidbody> self, Quaternionf& value)
{
    // The inertia tensor is split into a rotation and a vector with separate setters. Between two
    // such writes the body holds the new rotation with the old vector, or the reverse, depending
    // on the order.
    BODY_OR_RETURN()
    body->SetInertiaTensorRotation(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetInertiaTensor();
}

void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    body->SetInertiaTensor(value);
}

ScriptingBool Rigidbody_Get_Custom_PropDetectCollisions(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return ToScripting(body->GetDetectCollisions());
}

void Rigidbody_Set_Custom_PropDetectCollisions(ReadOnlyScriptingObjectOfType<Rigidbody> self, ScriptingBool value)
{
    // Switches the body's own flag; the enabled state of its colliders is not touched by this
    // native.
    BODY_OR_RETURN()
    body->SetDetectCollisions(value != 0);
}

ScriptingBool Rigidbody_Get_Custom_PropUseConeFriction(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return ToScripting(body->GetUseConeFriction());
}

void Rigidbody_Set_Custom_PropUseConeFriction(ReadOnlyScriptingObjectOfType<Rigidbody> self, ScriptingBool value)
{
    BODY_OR_RETURN()
    body->SetUseConeFriction(value != 0);
}

void Rigidbody_CUSTOM_INTERNAL_get_position(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    BODY_OR_RETURN()
    value = body->GetPosition();
}

void Rigidbody_CUSTOM_INTERNAL_set_position(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& value)
{
    // Position can be written in two ways: directly here, or through MovePosition below. They are
    // separate operations of the body and must not be folded into one.
    BODY_OR_RETURN()
    body->SetPosition(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_rotation(ReadOnlyScriptingObjectOfType<Rigidbody> self, Quaternionf& value)
{
    BODY_OR_RETURN()
    value = body->GetRotation();
}

void Rigidbody_CUSTOM_INTERNAL_set_rotation(ReadOnlyScriptingObjectOfType<Rigidbody> self, Quaternionf& value)
{
    // The quaternion is passed without being normalised here, so whatever a script has built
    // arrives unchanged at SetRotation.
    BODY_OR_RETURN()
    body->SetRotation(value);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& position)
{
    // Forwards to MovePosition and not to SetPosition, so that the body can treat a move
    // differently from placing it at once.
    BODY_OR_RETURN()
    body->MovePosition(position);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(ReadOnlyScriptingObjectOfType<Rigidbody> self, Quaternionf& rot)
{
    BODY_OR_RETURN()
    body->MoveRotation(rot);
}

int Rigidbody_Get_Custom_PropInterpolation(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return body->GetInterpolation();
}

void Rigidbody_Set_Custom_PropInterpolation(ReadOnlyScriptingObjectOfType<Rigidbody> self, int value)
{
    // The component takes the enum, so the int from script is cast. A cast does not check the
    // value: 7 would arrive as 7, whether or not an enumerator has it.
    BODY_OR_RETURN()
    body->SetInterpolation(static_cast<RigidbodyInterpolation>(value));
}

void Rigidbody_CUSTOM_INTERNAL_CALL_Sleep(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    // Asks the body to sleep; whether it is asleep afterwards is to be read with the query that
    // follows and is not returned here.
    BODY_OR_RETURN()
    body->Sleep();
}

ScriptingBool Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    // The 0 given on failure would read as awake, so the pending exception has to be taken into
    // account and not just the result.
    BODY_OR_RETURN(0)
    return ToScripting(body->IsSleeping());
}

void Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN()
    body->WakeUp();
}

int Rigidbody_Get_Custom_PropSolverIterationCount(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0)
    return body->GetSolverIterationCount();
}

void Rigidbody_Set_Custom_PropSolverIterationCount(ReadOnlyScriptingObjectOfType<Rigidbody> self, int value)
{
    // Overrides the count for this body only; the manager's count is a different setting.
    BODY_OR_RETURN()
    body->SetSolverIterationCount(value);
}

float Rigidbody_Get_Custom_PropSleepVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetSleepVelocity();
}

void Rigidbody_Set_Custom_PropSleepVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    // One body's limit for linear speed. The angular limit and the general threshold have natives
    // of their own and are not adjusted to match it.
    BODY_OR_RETURN()
    body->SetSleepVelocity(value);
}

float Rigidbody_Get_Custom_PropSleepAngularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetSleepAngularVelocity();
}

void Rigidbody_Set_Custom_PropSleepAngularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    BODY_OR_RETURN()
    body->SetSleepAngularVelocity(value);
}

float Rigidbody_Get_Custom_PropSleepThreshold(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetSleepThreshold();
}

void Rigidbody_Set_Custom_PropSleepThreshold(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    // This is the body's own value. It is written without comparing it with the manager's
    // threshold.
    BODY_OR_RETURN()
    body->SetSleepThreshold(value);
}

float Rigidbody_Get_Custom_PropMaxAngularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self)
{
    BODY_OR_RETURN(0.0f)
    return body->GetMaxAngularVelocity();
}

void Rigidbody_Set_Custom_PropMaxAngularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody> self, float value)
{
    // This property is live on a body, although the one of the same name among the global settings
    // is accepted without effect. Script that wants a limit has to set it here.
    BODY_OR_RETURN()
    body->SetMaxAngularVelocity(value);
}

#undef BODY_OR_RETURN

// ---------------------------------------------------------------------------
// ConstantForce

#define CONSTANT_FORCE_VECTOR(name, member)                                                                    \
    void ConstantForce_CUSTOM_INTERNAL_get_##name(ReadOnlyScriptingObjectOfType<ConstantForce> self, Vector3f& value) \
    {                                                                                                          \
        if (ConstantForce* force = Resolve(self))                                                              \
            value = force->member;                                                                             \
    }                                                                                                          \
    void ConstantForce_CUSTOM_INTERNAL_set_##name(ReadOnlyScriptingObjectOfType<ConstantForce> self, Vector3f& value) \
    {                                                                                                          \
        if (ConstantForce* force = Resolve(self))                                                              \
            force->member = value;                                                                             \
    }

// Each use of the macro produces a getter and a setter: the first argument is pasted into the two
// function names, the second names the field to access. The fields are read and written directly,
// without accessors, so a written vector is stored exactly as given and no other code runs on a
// change. If a field ever needs a reaction to writes, this is the place to route through a method.
CONSTANT_FORCE_VECTOR(force, m_Force)
CONSTANT_FORCE_VECTOR(relativeForce, m_RelativeForce)
CONSTANT_FORCE_VECTOR(torque, m_Torque)
CONSTANT_FORCE_VECTOR(relativeTorque, m_RelativeTorque)

#undef CONSTANT_FORCE_VECTOR

// ---------------------------------------------------------------------------
// Colliders

ScriptingBool Collider_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Collider> self)
{
    // The collider natives spell out the test instead of using a macro. Failure is still signalled
    // by the exception Resolve raised, and 0 is just the value returned beside it.
    Collider* collider = Resolve(self);
    return collider != nullptr ? ToScripting(collider->GetEnabled()) : 0;
}

void Collider_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Collider> self, ScriptingBool value)
{
    // The declaration inside the condition limits the pointer to the branch where it is non-null.
    // When it is null the function simply ends, with the exception already pending.
    if (Collider* collider = Resolve(self))
        collider->SetEnabled(value != 0);
}

MonoObject* Collider_Get_Custom_PropAttachedRigidbody(ReadOnlyScriptingObjectOfType<Collider> self)
{
    Collider* collider = Resolve(self);
    // The answer is the body the collider reports as its own, delivered as that body's wrapper.
    // The test covers the collider only; the body is passed straight to the wrapper lookup.
    return collider != nullptr ? Scripting::ScriptingWrapperFor(collider->GetRigidbody()) : nullptr;
}

ScriptingBool Collider_Get_Custom_PropIsTrigger(ReadOnlyScriptingObjectOfType<Collider> self)
{
    Collider* collider = Resolve(self);
    return collider != nullptr ? ToScripting(collider->GetIsTrigger()) : 0;
}

void Collider_Set_Custom_PropIsTrigger(ReadOnlyScriptingObjectOfType<Collider> self, ScriptingBool value)
{
    if (Collider* collider = Resolve(self))
        collider->SetIsTrigger(value != 0);
}

float Collider_Get_Custom_PropContactOffset(ReadOnlyScriptingObjectOfType<Collider> self)
{
    Collider* collider = Resolve(self);
    return collider != nullptr ? collider->GetContactOffset() : 0.0f;
}

void Collider_Set_Custom_PropContactOffset(ReadOnlyScriptingObjectOfType<Collider> self, float value)
{
    // Sets the offset for this collider alone, in contrast to the default held by the physics
    // manager.
    if (Collider* collider = Resolve(self))
        collider->SetContactOffset(value);
}

MonoObject* Collider_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Collider> self)
{
    // Reading this property can change the collider. It returns a material instantiated for this
    // collider and stores it there, so later edits go to that instance. The shared-material getter
    // below has no such effect.
    Collider* collider = Resolve(self);
    if (collider == nullptr)
        return nullptr;
    Object* shared = collider->GetMaterial();
    // The collider hands out a plain Object, so the class is checked before the cast. An object of
    // another class is treated like no material at all, and the next call receives null in that
    // case.
    PhysicMaterial* material = shared != nullptr && shared->IsDerivedFrom(kPhysicMaterialClassID) ? static_cast<PhysicMaterial*>(shared) : nullptr;
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(material, *collider);
    // The collider is written only if the pointer changed. Suppose it holds material A and B is
    // created for it: B differs from A and is stored. If a second read passes B and gets B back,
    // nothing is written.
    if (instance != material)
        collider->SetMaterial(PPtr<Object>(instance));
    return Scripting::ScriptingWrapperFor(instance);
}

void Collider_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Collider> self, ReadOnlyScriptingObjectOfType<PhysicMaterial> value)
{
    // Writing this property and writing the shared material do the same thing: both store the
    // given object directly, without making an instance. The two properties differ only in their
    // getters. The reference is built from the native pointer behind value.
    if (Collider* collider = Resolve(self))
        collider->SetMaterial(PPtr<Object>(value.GetPtr()));
}

MonoObject* Collider_Get_Custom_PropSharedMaterial(ReadOnlyScriptingObjectOfType<Collider> self)
{
    Collider* collider = Resolve(self);
    if (collider == nullptr)
        return nullptr;
    // Returns the material exactly as it is held, without copying and without a class check, so a
    // change made through the result is a change to the shared object.
    Object* shared = collider->GetMaterial();
    return shared != nullptr ? Scripting::ScriptingWrapperFor(shared) : nullptr;
}

void Collider_Set_Custom_PropSharedMaterial(ReadOnlyScriptingObjectOfType<Collider> self, ReadOnlyScriptingObjectOfType<PhysicMaterial> value)
{
    if (Collider* collider = Resolve(self))
        collider->SetMaterial(PPtr<Object>(value.GetPtr()));
}

void Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(ReadOnlyScriptingObjectOfType<Collider> self, Vector3f& position, Vector3f& value)
{
    if (Collider* collider = Resolve(self))
    {
        // The collider also reports the squared distance, which the managed call has no place for.
        // The local exists only to receive it.
        float sqrDistance = 0.0f;
        collider->ClosestPointOnBounds(position, value, sqrDistance);
    }
}

void Collider_CUSTOM_INTERNAL_get_bounds(ReadOnlyScriptingObjectOfType<Collider> self, AABB& value)
{
    if (Collider* collider = Resolve(self))
    {
        // The component's bounds are a simple pair of centre and extents. They are repacked as an
        // AABB because that is the type script's storage is written as; the constructor takes the
        // centre first.
        const ColliderBounds bounds = collider->GetBounds();
        value = AABB(bounds.center, bounds.extents);
    }
}

ScriptingBool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(ReadOnlyScriptingObjectOfType<Collider> col, Ray& ray, ScriptingRaycastHit& hitInfo,
                                                            float maxDistance)
{
    // Cleared before anything can return, so a dead receiver and a miss both leave a null collider
    // in the result. The other fields are not cleared and keep the caller's old contents in those
    // cases.
    hitInfo.collider = nullptr;
    Collider* collider = Resolve(col);
    if (collider == nullptr)
        return 0;
    // The hit is collected in a native struct first and copied over only after a success, because
    // the scripting struct has a different form, with raw arrays and a managed reference.
    RaycastHit hit;
    if (!collider->Raycast(ray.m_Origin, ray.m_Direction, maxDistance, hit))
        return 0;
    // Point and normal are copied component by component, index 0 to 2, since the target fields
    // are addressed as arrays.
    for (int i = 0; i < 3; ++i)
    {
        hitInfo.point[i] = hit.point[i];
        hitInfo.normal[i] = hit.normal[i];
    }
    // The field names differ between the two sides: the triangle index is what script receives as
    // the face ID.
    hitInfo.faceID = hit.triangleIndex;
    hitInfo.distance = hit.distance;
    // Two barycentric values are enough for script, because the three weights of a point in a
    // triangle add up to 1: with 0.2 and 0.3 the remaining one is 0.5.
    hitInfo.uv[0] = hit.barycentric[0];
    hitInfo.uv[1] = hit.barycentric[1];
    // The ray was tested against this one collider, so the hit object is the receiver itself and
    // does not have to be looked up from the hit.
    hitInfo.collider = Scripting::ScriptingWrapperFor(collider);
    return 1;
}

// Generates the centre getter and setter for one collider class. The class name is pasted into the
// function names and also used as the type, so a class given here needs GetCenter and SetCenter,
// and the generated names have to match the declared natives.
#define COLLIDER_CENTER(Class)                                                                                    \
    void Class##_CUSTOM_INTERNAL_get_center(ReadOnlyScriptingObjectOfType<Class> self, Vector3f& value)          \
    {                                                                                                             \
        if (Class* collider = Resolve(self))                                                                      \
            value = collider->GetCenter();                                                                        \
    }                                                                                                             \
    void Class##_CUSTOM_INTERNAL_set_center(ReadOnlyScriptingObjectOfType<Class> self, Vector3f& value)          \
    {                                                                                                             \
        if (Class* collider = Resolve(self))                                                                      \
            collider->SetCenter(value);                                                                           \
    }

// Three separate pairs are generated because each managed class has its own internal calls; there
// is no common native for the centre on the general collider.
COLLIDER_CENTER(BoxCollider)
COLLIDER_CENTER(SphereCollider)
COLLIDER_CENTER(CapsuleCollider)

#undef COLLIDER_CENTER

void BoxCollider_CUSTOM_INTERNAL_get_size(ReadOnlyScriptingObjectOfType<BoxCollider> self, Vector3f& value)
{
    if (BoxCollider* collider = Resolve(self))
        value = collider->GetSize();
}

void BoxCollider_CUSTOM_INTERNAL_set_size(ReadOnlyScriptingObjectOfType<BoxCollider> self, Vector3f& value)
{
    // Size belongs to the box alone. Negative or zero components are not filtered here but handed
    // to SetSize.
    if (BoxCollider* collider = Resolve(self))
        collider->SetSize(value);
}

float SphereCollider_Get_Custom_PropRadius(ReadOnlyScriptingObjectOfType<SphereCollider> self)
{
    // Sphere and capsule have separate radius natives, each resolving its own class, even though
    // the bodies look the same.
    SphereCollider* collider = Resolve(self);
    return collider != nullptr ? collider->GetRadius() : 0.0f;
}

void SphereCollider_Set_Custom_PropRadius(ReadOnlyScriptingObjectOfType<SphereCollider> self, float value)
{
    if (SphereCollider* collider = Resolve(self))
        collider->SetRadius(value);
}

MonoObject* MeshCollider_Get_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshCollider> self)
{
    MeshCollider* collider = Resolve(self);
    // The mesh reference is converted to a Mesh pointer first, since the wrapper lookup works on
    // an object and not on a stored reference.
    return collider != nullptr ? Scripting::ScriptingWrapperFor(static_cast<Mesh*>(collider->GetSharedMesh())) : nullptr;
}

void MeshCollider_Set_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshCollider> self, ReadOnlyScriptingObjectOfType<Mesh> value)
{
    // The mesh is passed on as the instance ID taken from its wrapper, not as a native pointer.
    // The material setters above go through GetPtr instead, so the two approaches should not be
    // mixed up when copying code.
    if (MeshCollider* collider = Resolve(self))
        collider->SetSharedMesh(PPtr<Mesh>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}

ScriptingBool MeshCollider_Get_Custom_PropConvex(ReadOnlyScriptingObjectOfType<MeshCollider> self)
{
    MeshCollider* collider = Resolve(self);
    return collider != nullptr ? ToScripting(collider->GetConvex()) : 0;
}

void MeshCollider_Set_Custom_PropConvex(ReadOnlyScriptingObjectOfType<MeshCollider> self, ScriptingBool value)
{
    // Convexity is a flag of the collider, not of the mesh, so colliders that share a mesh are
    // addressed one by one.
    if (MeshCollider* collider = Resolve(self))
        collider->SetConvex(value != 0);
}

float CapsuleCollider_Get_Custom_PropRadius(ReadOnlyScriptingObjectOfType<CapsuleCollider> self)
{
    CapsuleCollider* collider = Resolve(self);
    return collider != nullptr ? collider->GetRadius() : 0.0f;
}

void CapsuleCollider_Set_Custom_PropRadius(ReadOnlyScriptingObjectOfType<CapsuleCollider> self, float value)
{
    if (CapsuleCollider* collider = Resolve(self))
        collider->SetRadius(value);
}

float CapsuleCollider_Get_Custom_PropHeight(ReadOnlyScriptingObjectOfType<CapsuleCollider> self)
{
    CapsuleCollider* collider = Resolve(self);
    return collider != nullptr ? collider->GetHeight() : 0.0f;
}

void CapsuleCollider_Set_Custom_PropHeight(ReadOnlyScriptingObjectOfType<CapsuleCollider> self, float value)
{
    // Height is forwarded without comparing it with the radius. A capsule of radius 1 and height 1
    // is accepted at this level; any correction is made by the component.
    if (CapsuleCollider* collider = Resolve(self))
        collider->SetHeight(value);
}

int CapsuleCollider_Get_Custom_PropDirection(ReadOnlyScriptingObjectOfType<CapsuleCollider> self)
{
    CapsuleCollider* collider = Resolve(self);
    // The direction is an axis choice carried as an int, and the failure value 0 could be mistaken
    // for a choice if the pending exception were overlooked.
    return collider != nullptr ? collider->GetDirection() : 0;
}

void CapsuleCollider_Set_Custom_PropDirection(ReadOnlyScriptingObjectOfType<CapsuleCollider> self, int value)
{
    if (CapsuleCollider* collider = Resolve(self))
        collider->SetDirection(value);
}

// ---------------------------------------------------------------------------
// PhysicMaterial

void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(ScriptingObjectOfType<PhysicMaterial> mat, ICallString name)
{
    // Builds the native half of a material whose managed wrapper already exists. The steps below
    // are ordered: defaults first, then the name, then the link to the wrapper, and the awake call
    // last, when the object is complete. If creation fails, the function returns and the wrapper
    // remains unconnected.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(kPhysicMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return;
    // Defaults have to be in place before the name is set, so that a reset cannot wipe out what
    // the caller asked for.
    material->Reset();
    material->SmartReset();
    // A null name is skipped, and the material keeps the one it has after the reset. AsUTF8 gives
    // a temporary string that lives until the end of the statement, so its character pointer is
    // valid during SetName but must not be kept beyond it.
    if (!name.IsNull())
        material->SetName(name.AsUTF8().c_str());
    // From here on the wrapper passed in stands for the new object. This comes before the awake
    // call, so code run by that call already finds the two connected.
    Scripting::ConnectScriptingWrapperToObject(mat.GetScriptingObject(), material);
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// One name drives everything: it is pasted into the two native names and into Get and Set of the
// material. A property whose accessors are named differently cannot be generated this way; the
// wheel's macro takes the accessor names as arguments for that purpose.
#define MATERIAL_FLOAT(Name)                                                                           \
    float PhysicMaterial_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<PhysicMaterial> self)     \
    {                                                                                                  \
        PhysicMaterial* material = Resolve(self);                                                      \
        return material != nullptr ? material->Get##Name() : 0.0f;                                     \
    }                                                                                                  \
    void PhysicMaterial_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<PhysicMaterial> self, float value) \
    {                                                                                                  \
        if (PhysicMaterial* material = Resolve(self))                                                  \
            material->Set##Name(value);                                                                \
    }

// Friction and bounciness are passed as they come; a permitted range would be enforced by the
// material's setters.
MATERIAL_FLOAT(DynamicFriction)
MATERIAL_FLOAT(StaticFriction)
MATERIAL_FLOAT(Bounciness)

#undef MATERIAL_FLOAT

int PhysicMaterial_Get_Custom_PropFrictionCombine(ReadOnlyScriptingObjectOfType<PhysicMaterial> self)
{
    PhysicMaterial* material = Resolve(self);
    return material != nullptr ? material->GetFrictionCombine() : 0;
}

void PhysicMaterial_Set_Custom_PropFrictionCombine(ReadOnlyScriptingObjectOfType<PhysicMaterial> self, int value)
{
    // The combine modes are plain ints, so they have natives written out by hand and not generated
    // by the float macro.
    if (PhysicMaterial* material = Resolve(self))
        material->SetFrictionCombine(value);
}

int PhysicMaterial_Get_Custom_PropBounceCombine(ReadOnlyScriptingObjectOfType<PhysicMaterial> self)
{
    PhysicMaterial* material = Resolve(self);
    return material != nullptr ? material->GetBounceCombine() : 0;
}

void PhysicMaterial_Set_Custom_PropBounceCombine(ReadOnlyScriptingObjectOfType<PhysicMaterial> self, int value)
{
    if (PhysicMaterial* material = Resolve(self))
        material->SetBounceCombine(value);
}

// Second friction values of older versions: accepted and ignored, without a
// look at the object.
float PhysicMaterial_Get_Custom_PropDynamicFriction2(ReadOnlyScriptingObjectOfType<PhysicMaterial>) { return 0.0f; }
void PhysicMaterial_Set_Custom_PropDynamicFriction2(ReadOnlyScriptingObjectOfType<PhysicMaterial>, float) {}
float PhysicMaterial_Get_Custom_PropStaticFriction2(ReadOnlyScriptingObjectOfType<PhysicMaterial>) { return 0.0f; }
void PhysicMaterial_Set_Custom_PropStaticFriction2(ReadOnlyScriptingObjectOfType<PhysicMaterial>, float) {}

// ---------------------------------------------------------------------------
// WheelCollider

#define WHEEL_OR_RETURN(value)             \
    WheelCollider* wheel = Resolve(self);  \
    if (wheel == nullptr)                  \
        return value;

void WheelCollider_CUSTOM_INTERNAL_get_center(ReadOnlyScriptingObjectOfType<WheelCollider> self, Vector3f& value)
{
    // The wheel has its own centre natives instead of the macro used for box, sphere and capsule.
    // The effect on a failed resolve is the same: value is not written.
    WHEEL_OR_RETURN()
    value = wheel->GetCenter();
}

void WheelCollider_CUSTOM_INTERNAL_set_center(ReadOnlyScriptingObjectOfType<WheelCollider> self, Vector3f& value)
{
    WHEEL_OR_RETURN()
    wheel->SetCenter(value);
}

// Generates a float property whose accessors are named explicitly. The inner macro is expanded
// only where this one is used, so it has to be defined by then, and its empty argument in the
// setter produces a return without a value.
#define WHEEL_FLOAT_PROPERTY(Name, getter, setter)                                                   \
    float WheelCollider_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<WheelCollider> self)     \
    {                                                                                                \
        WHEEL_OR_RETURN(0.0f)                                                                        \
        return wheel->getter();                                                                      \
    }                                                                                                \
    void WheelCollider_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<WheelCollider> self, float value) \
    {                                                                                                \
        WHEEL_OR_RETURN()                                                                            \
        wheel->setter(value);                                                                        \
    }

// Settings such as radius and mass and the driving inputs, motor torque, brake torque and steering
// angle, are treated alike: each write goes straight to the wheel, and none waits for another to
// be set.
WHEEL_FLOAT_PROPERTY(Radius, GetRadius, SetRadius)
WHEEL_FLOAT_PROPERTY(SuspensionDistance, GetSuspensionDistance, SetSuspensionDistance)
WHEEL_FLOAT_PROPERTY(ForceAppPointDistance, GetForceAppPointDistance, SetForceAppPointDistance)
WHEEL_FLOAT_PROPERTY(Mass, GetMass, SetMass)
WHEEL_FLOAT_PROPERTY(WheelDampingRate, GetWheelDampingRate, SetWheelDampingRate)
WHEEL_FLOAT_PROPERTY(MotorTorque, GetMotorTorque, SetMotorTorque)
WHEEL_FLOAT_PROPERTY(BrakeTorque, GetBrakeTorque, SetBrakeTorque)
WHEEL_FLOAT_PROPERTY(SteerAngle, GetSteerAngle, SetSteerAngle)
#undef WHEEL_FLOAT_PROPERTY

void WheelCollider_CUSTOM_INTERNAL_get_suspensionSpring(ReadOnlyScriptingObjectOfType<WheelCollider> self, JointSpring& value)
{
    WHEEL_OR_RETURN()
    value = wheel->GetSuspensionSpring();
}

void WheelCollider_CUSTOM_INTERNAL_set_suspensionSpring(ReadOnlyScriptingObjectOfType<WheelCollider> self, JointSpring& value)
{
    // The suspension uses the same JointSpring struct as the hinge joint, so a change to its
    // layout affects both users.
    WHEEL_OR_RETURN()
    wheel->SetSuspensionSpring(value);
}

void WheelCollider_CUSTOM_INTERNAL_get_forwardFriction(ReadOnlyScriptingObjectOfType<WheelCollider> self, WheelFrictionCurve& value)
{
    WHEEL_OR_RETURN()
    value = wheel->GetForwardFriction();
}

void WheelCollider_CUSTOM_INTERNAL_set_forwardFriction(ReadOnlyScriptingObjectOfType<WheelCollider> self, WheelFrictionCurve& value)
{
    // Forward and sideways friction are two curves of the same type. Each native must stay with
    // its own accessor, because a mix-up would compile.
    WHEEL_OR_RETURN()
    wheel->SetForwardFriction(value);
}

void WheelCollider_CUSTOM_INTERNAL_get_sidewaysFriction(ReadOnlyScriptingObjectOfType<WheelCollider> self, WheelFrictionCurve& value)
{
    WHEEL_OR_RETURN()
    value = wheel->GetSidewaysFriction();
}

void WheelCollider_CUSTOM_INTERNAL_set_sidewaysFriction(ReadOnlyScriptingObjectOfType<WheelCollider> self, WheelFrictionCurve& value)
{
    WHEEL_OR_RETURN()
    wheel->SetSidewaysFriction(value);
}

ScriptingBool WheelCollider_Get_Custom_PropIsGrounded(ReadOnlyScriptingObjectOfType<WheelCollider> self)
{
    // The failure value is written with ToScripting, so it has the same form as a regular answer
    // of false.
    WHEEL_OR_RETURN(ToScripting(false))
    return ToScripting(wheel->IsGrounded());
}

void WheelCollider_CUSTOM_ConfigureVehicleSubsteps(ReadOnlyScriptingObjectOfType<WheelCollider> self, float speedThreshold,
                                                   int stepsBelowThreshold, int stepsAboveThreshold)
{
    // The threshold speed comes first, then the number of steps below it and the number above it.
    // The two counts are both ints, so only their position tells them apart.
    WHEEL_OR_RETURN()
    wheel->ConfigureVehicleSubsteps(speedThreshold, stepsBelowThreshold, stepsAboveThreshold);
}

float WheelCollider_Get_Custom_PropSprungMass(ReadOnlyScriptingObjectOfType<WheelCollider> self)
{
    // A reading without a setter; the wheel's own mass, which can be set, is a different property.
    WHEEL_OR_RETURN(0.0f)
    return wheel->GetSprungMass();
}

ScriptingBool WheelCollider_CUSTOM_GetGroundHit(ReadOnlyScriptingObjectOfType<WheelCollider> self, ScriptingWheelHit& hit)
{
    // False can mean that the wheel did not resolve or that it touches nothing. In both cases hit
    // is left untouched, so script may use its fields only after true.
    WHEEL_OR_RETURN(ToScripting(false))
    WheelHit local;
    if (!wheel->GetGroundHit(local))
        return ToScripting(false);
    // These two arrays run in parallel: entry i of the first is copied to entry i of the second.
    // Index 2, for example, takes the forward direction to the forward direction. An entry added
    // or moved in one list has to be changed in the other and in the loop bound.
    const Vector3f* vectors[4] = {&local.point, &local.normal, &local.forwardDir, &local.sidewaysDir};
    float* targets[4] = {hit.point, hit.normal, hit.forwardDir, hit.sidewaysDir};
    for (int i = 0; i < 4; ++i)
    {
        // The native side has named components and the scripting struct has float arrays, hence
        // the step from x, y, z to 0, 1, 2.
        targets[i][0] = vectors[i]->x;
        targets[i][1] = vectors[i]->y;
        targets[i][2] = vectors[i]->z;
    }
    hit.force = local.force;
    hit.forwardSlip = local.forwardSlip;
    hit.sidewaysSlip = local.sidewaysSlip;
    // A contact without a collider is still a valid hit: the reference becomes null and the
    // function returns true all the same.
    hit.collider = local.collider != nullptr ? Scripting::ScriptingWrapperFor(local.collider) : nullptr;
    return ToScripting(true);
}

void WheelCollider_CUSTOM_GetWorldPose(ReadOnlyScriptingObjectOfType<WheelCollider> self, Vector3f& pos, Quaternionf& quat)
{
    // Both results are written by the wheel through pointers to the caller's variables, so nothing
    // has to be copied back. If the wheel does not resolve, neither is touched.
    WHEEL_OR_RETURN()
    wheel->GetWorldPose(&pos, &quat);
}

float WheelCollider_Get_Custom_PropRpm(ReadOnlyScriptingObjectOfType<WheelCollider> self)
{
    // Measured by the wheel and read-only: to change how fast it turns, script uses the torque
    // properties.
    WHEEL_OR_RETURN(0.0f)
    return wheel->GetRpm();
}

// ---------------------------------------------------------------------------
// Cloth

#define CLOTH_OR_RETURN(value)                  \
    Vezod::Cloth* cloth = Resolve(self);       \
    if (cloth == nullptr)                      \
        return value;

// Works like the wheel's property macro, but resolves a cloth. It too relies on the resolving
// macro defined just above it.
#define CLOTH_FLOAT_PROPERTY(Name, getter, setter)                                                     \
    float Cloth_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)                \
    {                                                                                                  \
        CLOTH_OR_RETURN(0.0f)                                                                          \
        return cloth->getter();                                                                        \
    }                                                                                                  \
    void Cloth_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, float value)    \
    {                                                                                                  \
        CLOTH_OR_RETURN()                                                                              \
        cloth->setter(value);                                                                          \
    }

// Eight float settings share this form. The values are not checked or scaled here, so the unit and
// range a script sees are those of the cloth's own accessors.
CLOTH_FLOAT_PROPERTY(SleepThreshold, GetSleepThreshold, SetSleepThreshold)
CLOTH_FLOAT_PROPERTY(BendingStiffness, GetBendingStiffness, SetBendingStiffness)
CLOTH_FLOAT_PROPERTY(StretchingStiffness, GetStretchingStiffness, SetStretchingStiffness)
CLOTH_FLOAT_PROPERTY(Damping, GetDamping, SetDamping)
CLOTH_FLOAT_PROPERTY(Friction, GetFriction, SetFriction)
CLOTH_FLOAT_PROPERTY(CollisionMassScale, GetCollisionMassScale, SetCollisionMassScale)
CLOTH_FLOAT_PROPERTY(WorldVelocityScale, GetWorldVelocityScale, SetWorldVelocityScale)
CLOTH_FLOAT_PROPERTY(WorldAccelerationScale, GetWorldAccelerationScale, SetWorldAccelerationScale)
#undef CLOTH_FLOAT_PROPERTY

void Cloth_CUSTOM_INTERNAL_get_externalAcceleration(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, Vector3f& value)
{
    CLOTH_OR_RETURN()
    value = cloth->GetExternalAcceleration();
}

void Cloth_CUSTOM_INTERNAL_set_externalAcceleration(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, Vector3f& value)
{
    // External and random acceleration are separate vectors; writing one does not reset the other.
    CLOTH_OR_RETURN()
    cloth->SetExternalAcceleration(value);
}

void Cloth_CUSTOM_INTERNAL_get_randomAcceleration(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, Vector3f& value)
{
    CLOTH_OR_RETURN()
    value = cloth->GetRandomAcceleration();
}

void Cloth_CUSTOM_INTERNAL_set_randomAcceleration(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, Vector3f& value)
{
    CLOTH_OR_RETURN()
    cloth->SetRandomAcceleration(value);
}

ScriptingBool Cloth_Get_Custom_PropUseGravity(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN(ToScripting(false))
    return ToScripting(cloth->GetUseGravity());
}

void Cloth_Set_Custom_PropUseGravity(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, ScriptingBool value)
{
    // Gravity is a switch of the cloth itself. The strength is not passed here and would come from
    // elsewhere.
    CLOTH_OR_RETURN()
    cloth->SetUseGravity(value != 0);
}

// Self-collision is not offered: always off, and the receiver is not looked at.
ScriptingBool Cloth_Get_Custom_PropSelfCollision(ReadOnlyScriptingObjectOfType<Vezod::Cloth>)
{
    return ToScripting(false);
}

void Cloth_Set_Custom_PropSelfCollision(ReadOnlyScriptingObjectOfType<Vezod::Cloth>, ScriptingBool) {}

ScriptingBool Cloth_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN(ToScripting(false))
    return ToScripting(cloth->GetEnabled());
}

void Cloth_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, ScriptingBool value)
{
    CLOTH_OR_RETURN()
    cloth->SetEnabled(value != 0);
}

namespace
{
// Copies native vectors into a new managed array, so script can change the result without
// affecting the cloth. A block copy is possible because Vector3f contains plain numbers and no
// managed references, which would need the collector's write barrier.
MonoArray* Vector3Array(const std::vector<Vector3f>& values)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, static_cast<int>(sizeof(Vector3f)), values.size());
    // An empty input still gives an array, of length 0, but the copy is skipped because there is
    // no first element to point at. With vectors of 12 bytes, 4 of them are copied as 48 bytes in
    // one go.
    if (array != nullptr && !values.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(Vector3f))), values.data(), values.size() * sizeof(Vector3f));
    return array;
}

// Finds the managed struct by name each time it is called. The name and namespace therefore have
// to match the managed declaration exactly, and nothing at build time checks that.
MonoClass* CoefficientClass()
{
    return GetMonoManager().GetMonoClass("ClothSkinningCoefficient", "VezodEngine");
}

// An element's stored reference: the instance ID of its native object, 0 for none.
int StoredReference(MonoObject* element)
{
    // The null test makes an empty slot in a script's array a valid entry, stored as 0, and keeps
    // null away from the wrapper function.
    return element != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(element) : 0;
}

// The way back from a stored reference to a managed object. It looks in memory first, then reads
// through the persistent manager, and gives null for ID 0 or an object that cannot be found.
MonoObject* WrapperOfReference(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// The memory layout of one element of the managed sphere pair array, whose elements lie inline in
// the array. Field order and size have to match the managed struct; with 8-byte pointers an
// element takes 16 bytes.
struct ScriptingSpherePair
{
    MonoObject* first;
    MonoObject* second;
};
}  // namespace

MonoArray* Cloth_Get_Custom_PropVertices(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    // With no particles the position getter is not called and script receives an empty array
    // instead of null. The vector lives until the end of the statement, which is long enough for
    // the copy to be made.
    CLOTH_OR_RETURN(nullptr)
    return Vector3Array(cloth->GetParticleCount() != 0 ? cloth->GetParticlePositions() : std::vector<Vector3f>());
}

MonoArray* Cloth_Get_Custom_PropNormals(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    // Uses the same particle count test as the vertices, so both properties are empty together
    // when the cloth has no particles.
    CLOTH_OR_RETURN(nullptr)
    return Vector3Array(cloth->GetParticleCount() != 0 ? cloth->GetParticleNormals() : std::vector<Vector3f>());
}

// Two flags cross as floats: any non-zero value switches them on.
float Cloth_Get_Custom_PropUseContinuousCollision(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    // Reading gives exactly 1 or 0, never the float that was written, because only a flag is kept.
    CLOTH_OR_RETURN(0.0f)
    return cloth->GetUseContinuousCollision() ? 1.0f : 0.0f;
}

void Cloth_Set_Custom_PropUseContinuousCollision(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, float value)
{
    // The comparison is exact: 0.001 and NaN both count as on, while 0 and -0 count as off.
    CLOTH_OR_RETURN()
    cloth->SetUseContinuousCollision(value != 0.0f);
}

float Cloth_Get_Custom_PropUseVirtualParticles(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN(0.0f)
    return cloth->GetUseVirtualParticles() ? 1.0f : 0.0f;
}

void Cloth_Set_Custom_PropUseVirtualParticles(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, float value)
{
    CLOTH_OR_RETURN()
    cloth->SetUseVirtualParticles(value != 0.0f);
}

void Cloth_CUSTOM_INTERNAL_CALL_ClearTransformMotion(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN()
    cloth->ClearTransformMotion();
}

MonoArray* Cloth_Get_Custom_PropCoefficients(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN(nullptr)
    const std::vector<ClothConstrainCoefficients>& coefficients = cloth->GetCoefficients();
    // The array has the managed coefficient type but is filled with native structs, so both have
    // to agree in size and field order. The size given to the allocation is that of the native
    // struct.
    MonoArray* array = scripting_array_new(CoefficientClass(), static_cast<int>(sizeof(ClothConstrainCoefficients)), coefficients.size());
    if (array != nullptr && !coefficients.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(ClothConstrainCoefficients))), coefficients.data(),
                    coefficients.size() * sizeof(ClothConstrainCoefficients));
    return array;
}

void Cloth_Set_Custom_PropCoefficients(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, MonoArray* value)
{
    // The length is read first; a null array counts as empty.
    const size_t length = value != nullptr ? mono_array_length_safe(value) : 0;
    // A wrong length is refused as a whole, with a logged error instead of an exception, and the
    // cloth keeps its coefficients. With 100 coefficients held, an array of 99 changes nothing. A
    // null array passes this test only if the cloth has none.
    CLOTH_OR_RETURN()
    if (length != cloth->GetCoefficients().size())
    {
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // SetCoefficients receives a pointer without a length, so it depends on the size check above:
    // relaxing that check could make it read past the end of the array. For an empty array there
    // is no first element, and the call is skipped.
    if (length != 0)
        cloth->SetCoefficients(reinterpret_cast<const ClothConstrainCoefficients*>(
            scripting_array_element_ptr(value, 0, static_cast<int>(sizeof(ClothConstrainCoefficients)))));
}

void Cloth_CUSTOM_SetEnabledFading(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, ScriptingBool enabled, float interpolationTime)
{
    // Passes a target state together with a time, unlike the plain enabled property, which carries
    // no time.
    CLOTH_OR_RETURN()
    cloth->SetEnabledFading(enabled != 0, interpolationTime);
}

// The frequency crosses as 8 bits: the low byte of the stored value.
unsigned char Cloth_Get_Custom_PropSolverFrequency(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    // Because only the low byte is kept, a stored 300 reads as 44 and 256 reads as 0.
    CLOTH_OR_RETURN(0)
    return static_cast<unsigned char>(cloth->GetSolverFrequency() & 0xFFu);
}

void Cloth_Set_Custom_PropSolverFrequency(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, unsigned char value)
{
    // The parameter is an unsigned char, so script can set 0 to 255 through this native and
    // nothing higher.
    CLOTH_OR_RETURN()
    cloth->SetSolverFrequency(value);
}

MonoArray* Cloth_Get_Custom_PropCapsuleColliders(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN(nullptr)
    const std::vector<PPtr<CapsuleCollider>>& capsules = cloth->GetCapsuleColliders();
    // The element class is looked up from the capsule's class ID, and an element is a single
    // reference, so the size is that of a pointer.
    MonoArray* array = scripting_array_new(GetScriptingManager().ClassIDToScriptingClass(kCapsuleColliderClassID), static_cast<int>(sizeof(MonoObject*)),
                                           capsules.size());
    // The array test is part of the loop condition, so a failed allocation skips the loop and
    // returns null. Every stored entry keeps its position: a reference that no longer leads to an
    // object becomes a null element instead of being left out. References are stored with
    // mono_array_setref, so the garbage collector learns of them.
    for (size_t i = 0; array != nullptr && i < capsules.size(); ++i)
        mono_array_setref(array, i, WrapperOfReference(capsules[i].GetInstanceID()));
    return array;
}

void Cloth_Set_Custom_PropCapsuleColliders(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, MonoArray* value)
{
    // Null is refused, whereas an empty array is valid and removes all capsules. This test comes
    // before the cloth is resolved, so a null array on a dead cloth reports the array.
    if (value == nullptr)
    {
        Scripting::SetPendingNullException("capsuleColliders array is null");
        return;
    }
    CLOTH_OR_RETURN()
    const size_t length = mono_array_length_safe(value);
    // This is a reference to the cloth's own list, not a copy, so resizing and assigning change
    // the cloth directly. That is why the setup call at the end is needed: the list can change
    // without the cloth noticing.
    std::vector<PPtr<CapsuleCollider>>& capsules = cloth->GetCapsuleColliders();
    capsules.resize(length);
    // Entries are stored as instance IDs, null ones as 0, so the list has as many entries as the
    // array, empty slots included.
    for (size_t i = 0; i < length; ++i)
        capsules[i] = PPtr<CapsuleCollider>(StoredReference(mono_array_get(value, MonoObject*, i)));
    // Called once, after the whole list is filled, so the cloth never sets up colliders from a
    // half-written list.
    cloth->SetupColliders();
}

MonoArray* Cloth_Get_Custom_PropSphereColliders(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self)
{
    CLOTH_OR_RETURN(nullptr)
    const std::vector<ClothSphereColliderPair>& pairs = cloth->GetSphereColliders();
    // Elements are structs, not references, so the element size is that of the whole pair and each
    // one is filled in place.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().clothSphereColliderPair,
                                           static_cast<int>(sizeof(ScriptingSpherePair)), pairs.size());
    for (size_t i = 0; array != nullptr && i < pairs.size(); ++i)
    {
        ScriptingSpherePair* element = reinterpret_cast<ScriptingSpherePair*>(scripting_array_element_ptr(array, static_cast<intptr_t>(i),
                                                                                                          static_cast<int>(sizeof(ScriptingSpherePair))));
        // The fields are written through a raw pointer into a managed array, so the write barrier
        // is called explicitly. A plain assignment would hide the reference from a collector that
        // depends on barriers. Either half of a pair may be null.
        mono_gc_wbarrier_generic_store(&element->first, WrapperOfReference(pairs[i].first.GetInstanceID()));
        mono_gc_wbarrier_generic_store(&element->second, WrapperOfReference(pairs[i].second.GetInstanceID()));
    }
    return array;
}

void Cloth_Set_Custom_PropSphereColliders(ReadOnlyScriptingObjectOfType<Vezod::Cloth> self, MonoArray* value)
{
    // Same rule as for the capsules: a null array is an error, reported before the cloth is looked
    // at, and an empty one clears the list.
    if (value == nullptr)
    {
        Scripting::SetPendingNullException("sphereColliders array is null");
        return;
    }
    CLOTH_OR_RETURN()
    const size_t length = mono_array_length_safe(value);
    std::vector<ClothSphereColliderPair>& pairs = cloth->GetSphereColliders();
    // Resizing to the new length drops surplus pairs and adds entries for missing ones. Both
    // halves of each entry are overwritten in the loop, so no old reference is left.
    pairs.resize(length);
    for (size_t i = 0; i < length; ++i)
    {
        // Reading needs no barrier, so the element is viewed as const through the same layout
        // struct that the getter writes.
        const ScriptingSpherePair* element = reinterpret_cast<const ScriptingSpherePair*>(
            scripting_array_element_ptr(value, static_cast<intptr_t>(i), static_cast<int>(sizeof(ScriptingSpherePair))));
        // Each half is converted on its own, so a pair with a single sphere is stored with 0 in
        // the other half and does not cancel the entry.
        pairs[i].first = PPtr<SphereCollider>(StoredReference(element->first));
        pairs[i].second = PPtr<SphereCollider>(StoredReference(element->second));
    }
    // As with the capsules, the list was edited behind the cloth's back, and this call makes it
    // take up the result once all pairs are in place.
    cloth->SetupColliders();
}
