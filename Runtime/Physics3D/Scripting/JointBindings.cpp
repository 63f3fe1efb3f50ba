// The natives of the joints' internal calls: "VezodEngine.Joint" and the hinge,
// spring, character and configurable joints. Each resolves the managed wrapper
// to its component (a null or destroyed one raises the null-object exception)
// and forwards to one operation, so script writes get the components' clamps.
#include "Runtime/Physics3D/Generated/ExportDynamicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/Rigidbody.h"

using Bindings::Resolve;
using Bindings::ToScripting;
using Vezod::CharacterJoint;
using Vezod::ConfigurableJoint;
using Vezod::HingeJoint;
using Vezod::Joint;
using Vezod::SpringJoint;

// Declares a local named joint in the calling function and leaves that function when Resolve gives
// null, so it is written once, as the first statement of a body, and the lines after it may use
// joint without a test. The second argument becomes the operand of return: natives that return
// nothing leave it empty, which expands to a plain return, while the others pass a neutral value
// such as 0, 0.0f or nullptr. Class names the pointer type that receives Resolve's result, so it
// has to fit the type wrapped by self.
#define JOINT_OR_RETURN(Class, value)  \
    Class* joint = Resolve(self);      \
    if (joint == nullptr)              \
        return value;

// A null result has two meanings: the joint did not resolve, in which case an exception is pending
// as well, or the joint is fine and has no connected body, which is an ordinary answer without an
// exception.
MonoObject* Joint_Get_Custom_PropConnectedBody(ReadOnlyScriptingObjectOfType<Vezod::Joint> self)
{
    JOINT_OR_RETURN(Joint, nullptr)
    Rigidbody* body = joint->GetConnectedBody();
    // The body is tested before the wrapper lookup, so ScriptingWrapperFor is reached only with a
    // real Rigidbody.
    return body != nullptr ? Scripting::ScriptingWrapperFor(body) : nullptr;
}

// Only self goes through Resolve. The new body is taken apart by hand because null is a legal
// argument that clears the connection, whereas Resolve would raise an exception for it.
void Joint_Set_Custom_PropConnectedBody(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, ReadOnlyScriptingObjectOfType<Rigidbody> value)
{
    // The joint is checked before value is looked at, so a dead joint has nothing set on it. The
    // reference is then built from an instance ID, with 0 for no body. The order inside the
    // condition matters: GetPtr is reached only once the wrapper is known to be non-null. A
    // wrapper whose native body is gone passes the first test, fails the second and also yields 0.
    // A live body with ID 1234 is passed as 1234, while null and a destroyed body are both passed
    // as 0.
    JOINT_OR_RETURN(Joint, )
    joint->SetConnectedBody(PPtr<Rigidbody>(value.GetScriptingObject() != nullptr && value.GetPtr() != nullptr ? value.GetPtr()->GetInstanceID() : 0));
}

// Vectors travel through the reference parameter and not through the return value. When the joint
// does not resolve, the macro returns before the assignment, so value keeps whatever the caller
// had in it and the pending exception is the only sign of failure.
void Joint_CUSTOM_INTERNAL_get_axis(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, Vector3f& value)
{
    JOINT_OR_RETURN(Joint, )
    value = joint->GetAxis();
}

// Takes the vector by reference like the getter, but as input. No range check or normalisation
// happens at this level; what SetAxis makes of the vector is the joint's affair.
void Joint_CUSTOM_INTERNAL_set_axis(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, Vector3f& value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetAxis(value);
}

// The anchor and the connected anchor are separate values on the joint, and this pair of natives
// reaches only the first.
void Joint_CUSTOM_INTERNAL_get_anchor(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, Vector3f& value)
{
    JOINT_OR_RETURN(Joint, )
    value = joint->GetAnchor();
}

void Joint_CUSTOM_INTERNAL_set_anchor(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, Vector3f& value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetAnchor(value);
}

// Reads whatever the joint reports at this moment; the native does not ask whether the point was
// set by script or worked out by the auto-configure option.
void Joint_CUSTOM_INTERNAL_get_connectedAnchor(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, Vector3f& value)
{
    JOINT_OR_RETURN(Joint, )
    value = joint->GetConnectedAnchor();
}

// Forwards the vector without consulting the auto-configure flag. How an explicit point and that
// flag affect each other is settled inside Joint, so a change to that rule belongs there.
void Joint_CUSTOM_INTERNAL_set_connectedAnchor(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, Vector3f& value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetConnectedAnchor(value);
}

// The flag leaves through ToScripting, so script receives a ScriptingBool and not a C++ bool. The
// failure value is the literal 0, which script would read as false.
ScriptingBool Joint_Get_Custom_PropAutoConfigureConnectedAnchor(ReadOnlyScriptingObjectOfType<Vezod::Joint> self)
{
    JOINT_OR_RETURN(Joint, 0)
    return ToScripting(joint->GetAutoConfigureConnectedAnchor());
}

// Comparing with 0 folds the incoming ScriptingBool into a real bool: 1 and 2 both turn the flag
// on, and only 0 turns it off. The other flag setters of these joints use the same test and should
// keep it, since passing the raw byte on would let values other than 0 and 1 through.
void Joint_Set_Custom_PropAutoConfigureConnectedAnchor(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetAutoConfigureConnectedAnchor(value != 0);
}

// A joint whose break force really is 0 and a joint that did not resolve both give 0.0f; the
// pending exception is what tells the two apart.
float Joint_Get_Custom_PropBreakForce(ReadOnlyScriptingObjectOfType<Vezod::Joint> self)
{
    JOINT_OR_RETURN(Joint, 0.0f)
    return joint->GetBreakForce();
}

// The float is handed on unexamined, infinity and NaN included, so any limit on it has to be
// enforced by SetBreakForce.
void Joint_Set_Custom_PropBreakForce(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, float value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetBreakForce(value);
}

float Joint_Get_Custom_PropBreakTorque(ReadOnlyScriptingObjectOfType<Vezod::Joint> self)
{
    JOINT_OR_RETURN(Joint, 0.0f)
    return joint->GetBreakTorque();
}

// Force and torque thresholds are written by separate calls, so a script that wants to change both
// makes two transitions, and either one can be changed without disturbing the other here.
void Joint_Set_Custom_PropBreakTorque(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, float value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetBreakTorque(value);
}

ScriptingBool Joint_Get_Custom_PropEnableCollision(ReadOnlyScriptingObjectOfType<Vezod::Joint> self)
{
    JOINT_OR_RETURN(Joint, 0)
    return ToScripting(joint->GetEnableCollision());
}

// Affects the flag of this joint only; the pairwise and per-layer ignore settings of the physics
// manager are reached through the Physics natives.
void Joint_Set_Custom_PropEnableCollision(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetEnableCollision(value != 0);
}

ScriptingBool Joint_Get_Custom_PropEnablePreprocessing(ReadOnlyScriptingObjectOfType<Vezod::Joint> self)
{
    JOINT_OR_RETURN(Joint, 0)
    return ToScripting(joint->GetEnablePreprocessing());
}

void Joint_Set_Custom_PropEnablePreprocessing(ReadOnlyScriptingObjectOfType<Vezod::Joint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(Joint, )
    joint->SetEnablePreprocessing(value != 0);
}

// The whole struct is assigned into the caller's storage. Managed and native code look at the same
// bytes through the reference, so the fields of JointMotor have to agree in order and size with
// the managed struct; the same holds for the other structs passed this way.
void HingeJoint_CUSTOM_INTERNAL_get_motor(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, JointMotor& value)
{
    JOINT_OR_RETURN(HingeJoint, )
    value = joint->GetMotor();
}

// Replaces the motor as a unit. To alter one field, a script reads the struct, edits its copy and
// writes it back through this native; editing the copy alone does not reach the joint.
void HingeJoint_CUSTOM_INTERNAL_set_motor(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, JointMotor& value)
{
    JOINT_OR_RETURN(HingeJoint, )
    joint->SetMotor(value);
}

void HingeJoint_CUSTOM_INTERNAL_get_limits(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, JointLimits& value)
{
    JOINT_OR_RETURN(HingeJoint, )
    value = joint->GetLimits();
}

// Hands over the limits without touching the separate use-limits flag, so from this level the
// values can be prepared while limits are switched off.
void HingeJoint_CUSTOM_INTERNAL_set_limits(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, JointLimits& value)
{
    JOINT_OR_RETURN(HingeJoint, )
    joint->SetLimits(value);
}

// Here the spring is a JointSpring struct, unlike the spring joint's property of the same name,
// which is a single float. The two must not be merged into one shared native.
void HingeJoint_CUSTOM_INTERNAL_get_spring(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, JointSpring& value)
{
    JOINT_OR_RETURN(HingeJoint, )
    value = joint->GetSpring();
}

void HingeJoint_CUSTOM_INTERNAL_set_spring(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, JointSpring& value)
{
    JOINT_OR_RETURN(HingeJoint, )
    joint->SetSpring(value);
}

// The switch is stored apart from the motor struct. Reading false therefore says nothing about the
// values that the motor getter returns.
ScriptingBool HingeJoint_Get_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self)
{
    JOINT_OR_RETURN(HingeJoint, 0)
    return ToScripting(joint->GetUseMotor());
}

void HingeJoint_Set_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(HingeJoint, )
    joint->SetUseMotor(value != 0);
}

ScriptingBool HingeJoint_Get_Custom_PropUseLimits(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self)
{
    JOINT_OR_RETURN(HingeJoint, 0)
    return ToScripting(joint->GetUseLimits());
}

// Turns the limits on or off and passes no limit values; those come from the struct setter.
void HingeJoint_Set_Custom_PropUseLimits(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(HingeJoint, )
    joint->SetUseLimits(value != 0);
}

ScriptingBool HingeJoint_Get_Custom_PropUseSpring(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self)
{
    JOINT_OR_RETURN(HingeJoint, 0)
    return ToScripting(joint->GetUseSpring());
}

// Like the motor and limits switches, this changes one flag and leaves the JointSpring values to
// their own setter.
void HingeJoint_Set_Custom_PropUseSpring(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(HingeJoint, )
    joint->SetUseSpring(value != 0);
}

// Velocity is a reading: there is no setter beside it. A result of 0.0f can be a hinge at rest or
// a joint that failed to resolve.
float HingeJoint_Get_Custom_PropVelocity(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self)
{
    JOINT_OR_RETURN(HingeJoint, 0.0f)
    return joint->GetVelocity();
}

// Also read-only, asked from the joint on each call. Nothing is cached at this level, so two reads
// in a row may differ if the joint moved in between.
float HingeJoint_Get_Custom_PropAngle(ReadOnlyScriptingObjectOfType<Vezod::HingeJoint> self)
{
    JOINT_OR_RETURN(HingeJoint, 0.0f)
    return joint->GetAngle();
}

// Stiffness, damper and the two distances of this joint are plain floats with a native for each,
// not one struct, so each can be written without first reading the others.
float SpringJoint_Get_Custom_PropSpring(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self)
{
    JOINT_OR_RETURN(SpringJoint, 0.0f)
    return joint->GetSpring();
}

void SpringJoint_Set_Custom_PropSpring(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self, float value)
{
    JOINT_OR_RETURN(SpringJoint, )
    joint->SetSpring(value);
}

float SpringJoint_Get_Custom_PropDamper(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self)
{
    JOINT_OR_RETURN(SpringJoint, 0.0f)
    return joint->GetDamper();
}

void SpringJoint_Set_Custom_PropDamper(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self, float value)
{
    JOINT_OR_RETURN(SpringJoint, )
    joint->SetDamper(value);
}

// Minimum and maximum are independent at this level: neither setter compares its value with the
// other bound. Moving a joint from 1 and 2 to 5 and 6 by writing the minimum first passes through
// 5 and 2, so any ordering rule has to live in SpringJoint, and it must cope with such a halfway
// state.
float SpringJoint_Get_Custom_PropMinDistance(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self)
{
    JOINT_OR_RETURN(SpringJoint, 0.0f)
    return joint->GetMinDistance();
}

void SpringJoint_Set_Custom_PropMinDistance(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self, float value)
{
    JOINT_OR_RETURN(SpringJoint, )
    joint->SetMinDistance(value);
}

float SpringJoint_Get_Custom_PropMaxDistance(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self)
{
    JOINT_OR_RETURN(SpringJoint, 0.0f)
    return joint->GetMaxDistance();
}

void SpringJoint_Set_Custom_PropMaxDistance(ReadOnlyScriptingObjectOfType<Vezod::SpringJoint> self, float value)
{
    JOINT_OR_RETURN(SpringJoint, )
    joint->SetMaxDistance(value);
}

// This is the second axis of the character joint; the native for the first one is the axis pair
// shared through Joint.
void CharacterJoint_CUSTOM_INTERNAL_get_swingAxis(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetSwingAxis();
}

void CharacterJoint_CUSTOM_INTERNAL_set_swingAxis(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetSwingAxis(value);
}

// One spring is exposed for twist although the twist limits themselves come as a low and a high
// value. There is no way through these natives to give the two ends different springs.
void CharacterJoint_CUSTOM_INTERNAL_get_twistLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetTwistLimitSpring();
}

void CharacterJoint_CUSTOM_INTERNAL_set_twistLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetTwistLimitSpring(value);
}

// Swing follows the same pattern as twist: a single spring struct serves both swing 1 and swing 2,
// whose limits are read and written separately.
void CharacterJoint_CUSTOM_INTERNAL_get_swingLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetSwingLimitSpring();
}

void CharacterJoint_CUSTOM_INTERNAL_set_swingLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetSwingLimitSpring(value);
}

// Low and high twist limits are two structs of the same type, so swapping the calls of the two
// pairs would compile without a complaint. Keep each native matched to the accessor of the same
// name.
void CharacterJoint_CUSTOM_INTERNAL_get_lowTwistLimit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetLowTwistLimit();
}

// Sends the low end alone. The high end is not read for comparison, so an order between the two is
// not enforced at this level.
void CharacterJoint_CUSTOM_INTERNAL_set_lowTwistLimit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetLowTwistLimit(value);
}

void CharacterJoint_CUSTOM_INTERNAL_get_highTwistLimit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetHighTwistLimit();
}

void CharacterJoint_CUSTOM_INTERNAL_set_highTwistLimit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetHighTwistLimit(value);
}

// Swing has no low and high end. It has two limits, numbered 1 and 2, each with one struct of its
// own.
void CharacterJoint_CUSTOM_INTERNAL_get_swing1Limit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetSwing1Limit();
}

void CharacterJoint_CUSTOM_INTERNAL_set_swing1Limit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetSwing1Limit(value);
}

void CharacterJoint_CUSTOM_INTERNAL_get_swing2Limit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    value = joint->GetSwing2Limit();
}

void CharacterJoint_CUSTOM_INTERNAL_set_swing2Limit(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetSwing2Limit(value);
}

// The character joint has an on/off flag for projection, where the configurable joint has an
// integer mode. Only the distance and angle natives look alike in both.
ScriptingBool CharacterJoint_Get_Custom_PropEnableProjection(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self)
{
    JOINT_OR_RETURN(CharacterJoint, 0)
    return ToScripting(joint->GetEnableProjection());
}

void CharacterJoint_Set_Custom_PropEnableProjection(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetEnableProjection(value != 0);
}

float CharacterJoint_Get_Custom_PropProjectionDistance(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self)
{
    JOINT_OR_RETURN(CharacterJoint, 0.0f)
    return joint->GetProjectionDistance();
}

// Does not switch projection on: the distance is forwarded even if the flag is off, and the flag
// is left as it was.
void CharacterJoint_Set_Custom_PropProjectionDistance(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, float value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetProjectionDistance(value);
}

float CharacterJoint_Get_Custom_PropProjectionAngle(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self)
{
    JOINT_OR_RETURN(CharacterJoint, 0.0f)
    return joint->GetProjectionAngle();
}

void CharacterJoint_Set_Custom_PropProjectionAngle(ReadOnlyScriptingObjectOfType<Vezod::CharacterJoint> self, float value)
{
    JOINT_OR_RETURN(CharacterJoint, )
    joint->SetProjectionAngle(value);
}

// Only the secondary axis has a native of its own here. The primary axis is served by the pair
// written for Joint.
void ConfigurableJoint_CUSTOM_INTERNAL_get_secondaryAxis(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetSecondaryAxis();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_secondaryAxis(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetSecondaryAxis(value);
}

// GetMotion and SetMotion pick the degree of freedom by index: 0, 1 and 2 are motion along x, y
// and z, and 3, 4 and 5 are rotation about x, y and z. A getter and its setter have to use the
// same index, or script would write one axis and read another.
int ConfigurableJoint_Get_Custom_PropXMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetMotion(0);
}

// The mode arrives as a plain int and is passed on without a range check, next to the axis index.
// Both arguments are ints, so swapping them would still compile: setting x to mode 2 must be the
// call (0, 2), as (2, 0) would address z.
void ConfigurableJoint_Set_Custom_PropXMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetMotion(0, value);
}

int ConfigurableJoint_Get_Custom_PropYMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetMotion(1);
}

void ConfigurableJoint_Set_Custom_PropYMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetMotion(1, value);
}

int ConfigurableJoint_Get_Custom_PropZMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetMotion(2);
}

void ConfigurableJoint_Set_Custom_PropZMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetMotion(2, value);
}

// Rotation starts at index 3, directly after the three linear axes, so the angular index is the
// linear one plus 3: x goes from 0 to 3, y from 1 to 4 and z from 2 to 5.
int ConfigurableJoint_Get_Custom_PropAngularXMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetMotion(3);
}

void ConfigurableJoint_Set_Custom_PropAngularXMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetMotion(3, value);
}

int ConfigurableJoint_Get_Custom_PropAngularYMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetMotion(4);
}

void ConfigurableJoint_Set_Custom_PropAngularYMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetMotion(4, value);
}

// Index 5 is the last one used for motion. The drives are numbered by a different scheme, in which
// 5 is the slerp drive, so the two sets of indices cannot be exchanged.
int ConfigurableJoint_Get_Custom_PropAngularZMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetMotion(5);
}

void ConfigurableJoint_Set_Custom_PropAngularZMotion(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetMotion(5, value);
}

// Only one linear limit and one linear spring are exposed, shared by x, y and z, although each of
// those axes has its own motion mode.
void ConfigurableJoint_CUSTOM_INTERNAL_get_linearLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetLinearLimitSpring();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_linearLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetLinearLimitSpring(value);
}

// The angular springs are split in two: one for x and one shared by y and z. The limits are split
// more finely, so the struct count differs between springs and limits.
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularXLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetAngularXLimitSpring();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularXLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetAngularXLimitSpring(value);
}

// Covers both y and z rotation, while their limits below are separate. Writing this spring for one
// of the two axes changes it for the other as well.
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYZLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetAngularYZLimitSpring();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYZLimitSpring(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimitSpring& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetAngularYZLimitSpring(value);
}

// Uses SoftJointLimit, not SoftJointLimitSpring; limit and spring of the linear axes are separate
// properties and have to be written separately.
void ConfigurableJoint_CUSTOM_INTERNAL_get_linearLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetLinearLimit();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_linearLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetLinearLimit(value);
}

// Rotation about x is the one angular axis here with a low and a high limit. The y and z axes have
// one limit each.
void ConfigurableJoint_CUSTOM_INTERNAL_get_lowAngularXLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetLowAngularXLimit();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_lowAngularXLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetLowAngularXLimit(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_highAngularXLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetHighAngularXLimit();
}

// Passes the upper end without reading the lower one, so the relation between the two is left to
// the component.
void ConfigurableJoint_CUSTOM_INTERNAL_set_highAngularXLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetHighAngularXLimit(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetAngularYLimit();
}

// Sets the limit for y only; its spring is the one shared with z.
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetAngularYLimit(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularZLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetAngularZLimit();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularZLimit(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, SoftJointLimit& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetAngularZLimit(value);
}

// Targets are stored apart from the drives. Writing a target changes no drive setting in this
// call.
void ConfigurableJoint_CUSTOM_INTERNAL_get_targetPosition(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetTargetPosition();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetPosition(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetTargetPosition(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_targetVelocity(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetTargetVelocity();
}

// Linear target velocity; the angular one has its own native further down, also with a Vector3f,
// so the two are easy to confuse.
void ConfigurableJoint_CUSTOM_INTERNAL_set_targetVelocity(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetTargetVelocity(value);
}

// Drives are chosen by index too, but with their own meaning: 0, 1 and 2 are x, y and z, 3 is
// rotation about x, 4 is rotation about y and z together, and 5 is the slerp drive.
void ConfigurableJoint_CUSTOM_INTERNAL_get_xDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetDrive(0);
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_xDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetDrive(0, value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_yDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetDrive(1);
}

// Overwrites the y drive as a whole struct. To change one field and keep the rest, a script has to
// start from the value returned by the getter.
void ConfigurableJoint_CUSTOM_INTERNAL_set_yDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetDrive(1, value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_zDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetDrive(2);
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_zDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetDrive(2, value);
}

// The target rotation is a quaternion and the angular target velocity a vector, hence the
// different reference types in these neighbouring natives.
void ConfigurableJoint_CUSTOM_INTERNAL_get_targetRotation(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Quaternionf& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetTargetRotation();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetRotation(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Quaternionf& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetTargetRotation(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_targetAngularVelocity(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetTargetAngularVelocity();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetAngularVelocity(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, Vector3f& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetTargetAngularVelocity(value);
}

// The mode is an integer on both sides of the call. The drives for x, for y and z, and for slerp
// are readable and writable in any mode as far as these natives are concerned; the mode is not
// consulted before they are used.
int ConfigurableJoint_Get_Custom_PropRotationDriveMode(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetRotationDriveMode();
}

void ConfigurableJoint_Set_Custom_PropRotationDriveMode(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetRotationDriveMode(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularXDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetDrive(3);
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularXDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetDrive(3, value);
}

// One drive for two axes: index 4 stands for y and z together. In the motion numbering 4 is y
// alone, so copying an index over from the motion natives would be wrong here.
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYZDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetDrive(4);
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYZDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetDrive(4, value);
}

// The last drive index. It is reached through the same GetDrive call as the axis drives, so the
// slerp drive shares their struct type.
void ConfigurableJoint_CUSTOM_INTERNAL_get_slerpDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    value = joint->GetDrive(5);
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_slerpDrive(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, JointDrive& value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetDrive(5, value);
}

int ConfigurableJoint_Get_Custom_PropProjectionMode(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return joint->GetProjectionMode();
}

// An int mode and not a flag, so the value is passed as it is and not compared with 0 the way the
// bool setters do.
void ConfigurableJoint_Set_Custom_PropProjectionMode(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, int value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetProjectionMode(value);
}

float ConfigurableJoint_Get_Custom_PropProjectionDistance(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0.0f)
    return joint->GetProjectionDistance();
}

void ConfigurableJoint_Set_Custom_PropProjectionDistance(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, float value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetProjectionDistance(value);
}

float ConfigurableJoint_Get_Custom_PropProjectionAngle(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0.0f)
    return joint->GetProjectionAngle();
}

void ConfigurableJoint_Set_Custom_PropProjectionAngle(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, float value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetProjectionAngle(value);
}

// Reads the flag as the joint holds it. The axes and anchors returned by the other natives are not
// converted here according to it.
ScriptingBool ConfigurableJoint_Get_Custom_PropConfiguredInWorldSpace(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return ToScripting(joint->GetConfiguredInWorldSpace());
}

void ConfigurableJoint_Set_Custom_PropConfiguredInWorldSpace(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetConfiguredInWorldSpace(value != 0);
}

ScriptingBool ConfigurableJoint_Get_Custom_PropSwapBodies(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self)
{
    JOINT_OR_RETURN(ConfigurableJoint, 0)
    return ToScripting(joint->GetSwapBodies());
}

// Forwards the flag alone. The connected body is not exchanged by this native; what the swap means
// is up to the joint.
void ConfigurableJoint_Set_Custom_PropSwapBodies(ReadOnlyScriptingObjectOfType<Vezod::ConfigurableJoint> self, ScriptingBool value)
{
    JOINT_OR_RETURN(ConfigurableJoint, )
    joint->SetSwapBodies(value != 0);
}
