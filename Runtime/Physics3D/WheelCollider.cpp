/*
 * Ties a wheel to a slot in the PxVehicleNoDrive of the rigidbody on its own object or the nearest
 * ancestor, and keeps that slot in step with the wheel's settings, scale and layer. Create finds
 * the body and takes a disabled slot, or builds a vehicle one wheel larger and moves the old state
 * over; Cleanup gives the slot up. The slot number, -1 when unattached, decides whether a setter
 * stops at the field or also writes to the vehicle. The vehicle holds pointers back to the wheel
 * and its friction curves, so the slot must be released before the wheel dies. Contact and pose
 * getters read the body's query results, which the vehicle update fills.
 */
#include "Runtime/Physics3D/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Vehicles.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(WheelCollider, kObjectClassSealed)

namespace
{
const char* const kNoBodyError = "WheelCollider requires an attached Rigidbody to function.";
const char* const kWheelActorError = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kTooManyWheelsError = "Could not create wheel collider.  Maximum number of wheels per actor is 20.";
const char* const kSubstepsError = "Invalid configuration of vehicle substeps.";
constexpr TransferMetaFlags kWheelFieldFlags = static_cast<TransferMetaFlags>(0x800);
// Bits of the transform message's flags. Other bits may be set beside them: a value of 3 contains
// neither and leads to a plain offset update in TransformChanged.
constexpr int kParentChanged = 0x20;
constexpr int kScaleChanged = 0x8;
// Suspension travels straight down in the body's space; the wheel object's own rotation has no
// part in it.
const physx::PxVec3 kTravelDirection(0.0f, -1.0f, 0.0f);

// Uses GetInstanceID, so it compiles only inside members of an object class.
#define WheelError(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kError, GetInstanceID())

// A NaN differs from everything, itself included, so a setter given NaN treats it as a change; 0
// and -0 count as equal.
bool WheelValueDiffers(float a, float b)
{
    return !(a == b);
}

bool WheelValueDiffers(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}

WheelFrictionCurve DefaultFrictionCurve(int type)
{
    WheelFrictionCurve curve;
    curve.SetToDefault(type);
    return curve;
}

void OnWheelLayersChanged(void* receiver, int, MessageData&)
{
    // The void pointer is taken as an Object pointer, so it has to go back through Object before
    // the downcast; a direct cast to WheelCollider could give a wrong address.
    static_cast<WheelCollider*>(static_cast<Object*>(receiver))->SetupLayer();
}

// A disabled wheel, or one on an inactive object, is not attached by the
// message: it would drive although it is off.
void OnWheelForceRecreate(void* receiver, int, MessageData&)
{
    WheelCollider* wheel = static_cast<WheelCollider*>(static_cast<Object*>(receiver));
    if (wheel->IsActiveAndEnabled())
        wheel->Create(nullptr);
}

void OnWheelTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<WheelCollider*>(static_cast<Object*>(receiver))->TransformChanged(data.GetInt());
}

// Relies on the object having a transform: the result is dereferenced without a test.
Transform& WheelTransformOf(const Vezod::Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().QueryComponentTransform());
}

// Quaternion from half the angle; the axis must have unit length. A quarter turn about y gives (0,
// 0.707, 0, 0.707).
Quaternionf WheelAxisRotation(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

// The curve's value at a slip of x ≥ 0.
float FrictionCurveValue(const WheelFrictionCurve& curve, float x)
{
    // Rises from 0 and flattens out at the extremum. With an extremum of 1 at slip 0.4, a slip of
    // 0.2 gives u = 0.5 and 0.5 + 0.25 - 0.125 = 0.625. An extremum slip of 0 never gets here,
    // since x is at least 0, so the division is by a positive number.
    if (x < curve.m_ExtremumSlip)
    {
        const float u = x / curve.m_ExtremumSlip;
        return curve.m_ExtremumValue * (u + u * u - u * u * u);
    }
    // Smooth step from extremum to asymptote. From 1 at slip 0.4 to 0.5 at slip 0.8, a slip of 0.6
    // gives u = 0.5 and a value of 0.75. Reaching this branch means the asymptote slip exceeds the
    // extremum slip, so the divisor is positive. A NaN slip fails both tests and yields the
    // asymptote value.
    if (x < curve.m_AsymptoteSlip)
    {
        const float u = (x - curve.m_ExtremumSlip) / (curve.m_AsymptoteSlip - curve.m_ExtremumSlip);
        return curve.m_ExtremumValue + (curve.m_AsymptoteValue - curve.m_ExtremumValue) * (3.0f * u * u - 2.0f * u * u * u);
    }
    return curve.m_AsymptoteValue;
}

// +1 for values ≥ 0, −1 otherwise (NaN included).
float SlipSign(float value)
{
    return value >= 0.0f ? 1.0f : -1.0f;
}
}  // namespace

// ---------------------------------------------------------------------------
// Friction curves and the tire function

void WheelFrictionCurve::SetToDefault(int curveType)
{
    // Type 0 is the forward curve, type 1 the sideways one; another type leaves the curve as it
    // was.
    if (curveType == 0)
        *this = WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    else if (curveType == 1)
        *this = WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

bool WheelFrictionCurve::operator==(const WheelFrictionCurve& o) const
{
    return m_ExtremumSlip == o.m_ExtremumSlip && m_ExtremumValue == o.m_ExtremumValue && m_AsymptoteSlip == o.m_AsymptoteSlip &&
           m_AsymptoteValue == o.m_AsymptoteValue && m_Stiffness == o.m_Stiffness;
}

// Tire callback for the vehicle update: turns the two slips into forces through the wheel's
// curves, limits them together, then applies stiffness. The unnamed parameters, friction and
// camber among them, have no influence on the result.
void VehicleComputeTireForce(const void* shaderData, float, float longSlip, float latSlip, float, float, float wheelRadius, float, float,
                             float, float tireLoad, float, float, float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                             float& tireAlignMoment)
{
    // The outputs are written before the early return, so a slot without curves yields zero force
    // rather than leftover values.
    wheelTorque = tireLongForceMag = tireLatForceMag = tireAlignMoment = 0.0f;
    if (shaderData == nullptr)
        return;
    // The pointer given to the slot is the address of m_ForwardFriction, read here as an array of
    // two. The sideways curve must therefore directly follow the forward one in the class; a field
    // between them or a swapped order would feed wrong numbers into the simulation.
    const WheelFrictionCurve* curves = static_cast<const WheelFrictionCurve*>(shaderData);
    const WheelFrictionCurve& forward = curves[0];
    const WheelFrictionCurve& sideways = curves[1];
    float longitudinal = SlipSign(longSlip) * FrictionCurveValue(forward, std::fabs(longSlip));
    // The lateral force points against the lateral slip, hence the minus.
    float lateral = -SlipSign(latSlip) * FrictionCurveValue(sideways, std::fabs(latSlip));
    // A curve whose extremum value is 0 adds nothing to the combined slip: its
    // term would divide by 0.
    float k = 0.0f;
    if (forward.m_ExtremumValue != 0.0f)
        k += (longitudinal / forward.m_ExtremumValue) * (longitudinal / forward.m_ExtremumValue);
    if (sideways.m_ExtremumValue != 0.0f)
        k += (lateral / sideways.m_ExtremumValue) * (lateral / sideways.m_ExtremumValue);
    longitudinal *= tireLoad;
    lateral *= tireLoad;
    // Each share is relative to its own extremum, so a k of 1 is the edge of an ellipse and
    // anything beyond is pulled back to it. With both directions at their extremum k is 2 and the
    // scale 0.707: two forces of 3000 become about 2121 each.
    if (k > 1.0f)
    {
        const float scale = 1.0f / std::sqrt(k);
        longitudinal *= scale;
        lateral *= scale;
    }
    // Stiffness comes after the limit, so it scales the limit as well: a stiffness of 2 doubles
    // the largest force the tire can give.
    tireLongForceMag = longitudinal * forward.m_Stiffness;
    tireLatForceMag = lateral * sideways.m_Stiffness;
    // The ground force turns the wheel the opposite way, so a driving force brakes the spin.
    wheelTorque = -tireLongForceMag * wheelRadius;
}

// ---------------------------------------------------------------------------
// Class

void RegisterClass_WheelCollider()
{
    RegisterInitializeClassCallback(kWheelColliderClassID, &WheelCollider::RegisterClass, &WheelCollider::InitializeClass, nullptr, nullptr);
}

// Only the transform message carries an integer, its change flags; the other two are registered
// without a parameter.
void WheelCollider::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kWheelColliderClassID, kLayerChanged, &OnWheelLayersChanged, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kWheelColliderClassID, kForceRecreateCollider, &OnWheelForceRecreate, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kWheelColliderClassID, kTransformChanged, &OnWheelTransformChanged, kMessageParameterInt);
}

WheelCollider::WheelCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_ForwardFriction(DefaultFrictionCurve(0)), m_SidewaysFriction(DefaultFrictionCurve(1))
{
}

// Writes the fields alone and leaves a live vehicle as it is, unlike SmartReset, whose setters
// also update the slot.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = 0.5f;
    m_SuspensionSpring = JointSpring(35000.0f, 4500.0f, 0.5f);
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_ForwardFriction.SetToDefault(0);
    m_SidewaysFriction.SetToDefault(1);
}

void WheelCollider::SmartReset()
{
    Super::SmartReset();
    if (WheelValueDiffers(m_Center, Vector3f(0.0f, 0.0f, 0.0f)))
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    SetRadius(0.5f);
    SetSuspensionSpring(JointSpring(35000.0f, 4500.0f, 0.5f));
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0.0f);
    SetMass(20.0f);
    SetWheelDampingRate(0.25f);
    if (m_ForwardFriction != DefaultFrictionCurve(0))
        SetForwardFriction(DefaultFrictionCurve(0));
    if (m_SidewaysFriction != DefaultFrictionCurve(1))
        SetSidewaysFriction(DefaultFrictionCurve(1));
}

void WheelCollider::CheckConsistency()
{
    Super::CheckConsistency();
    float& target = m_SuspensionSpring.targetPosition;
    // Outside 0 to 1 one of the travel limits would turn negative: a target of 1.5 over a distance
    // of 0.3 gives a compression of -0.15. The argument order turns NaN into 0.
    target = std::min(1.0f, std::max(0.0f, target));
}

// The names and their order are the stored layout, so changing either affects data already saved.
template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The wheel stores none of the collider's fields but the enabled flag.
    Vezod::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kWheelFieldFlags);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kWheelFieldFlags);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kWheelFieldFlags);
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance", kWheelFieldFlags);
    transfer.Transfer(m_Mass, "m_Mass", kWheelFieldFlags);
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate", kWheelFieldFlags);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(EnabledField(), "m_Enabled", static_cast<TransferMetaFlags>(0x101));
    // Pads after the one-byte enabled flag so that whatever follows starts aligned.
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

// ---------------------------------------------------------------------------
// Lifecycle

void WheelCollider::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading writes straight into the fields. Passing each field to its own setter changes no
    // field in the usual case but pushes the value into the slot. A wheel without a slot needs
    // none of this, as Create reads the fields itself.
    if (m_WheelIndex != -1)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionSpring(m_SuspensionSpring);
        SetSuspensionDistance(m_SuspensionDistance);
        SetForceAppPointDistance(m_ForceAppPointDistance);
        SetMass(m_Mass);
        SetWheelDampingRate(m_WheelDampingRate);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
    }
    Super::AwakeFromLoad(mode);
}

void WheelCollider::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void WheelCollider::CreatePhysXObjIfNeeded()
{
    if (m_WheelIndex == -1 && IsActiveAndEnabled())
        Create(nullptr);
}

// Answers -1 if the wheel is disabled or inactive, or if no body, actor or slot could be had.
int WheelCollider::CreateWheelIfNeeded()
{
    CreatePhysXObjIfNeeded();
    return m_WheelIndex;
}

// Looks on the wheel's own object first, then up the parents, so the nearest body wins. A body
// equal to ignore is passed over and the search goes on above it, which allows attaching elsewhere
// while that body still exists.
Rigidbody* WheelCollider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    auto exact = [ignore](const Vezod::GameObject& object) -> Rigidbody* {
        Rigidbody* body = static_cast<Rigidbody*>(object.QueryComponentExactTypeImplementation(kRigidbodyClassID));
        return body != ignore ? body : nullptr;
    };
    if (Rigidbody* own = exact(GetGameObject()))
        return own;
    for (Transform* parent = WheelTransformOf(*this).GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        if (Rigidbody* body = exact(parent->GetGameObject()))
            return body;
    }
    return nullptr;
}

// The gate for code that touches the slot: once it answers true, the body, its actor and its
// vehicle are non-null and the slot number is in range, which is why callers dereference them
// without further tests.
bool WheelCollider::IsInitialized() const
{
    const Rigidbody* body = GetRigidbody();
    return m_WheelIndex != -1 && body != nullptr && body->GetActor() != nullptr && body->GetVehicle() != nullptr &&
           m_WheelIndex < static_cast<int>(body->GetVehicle()->getNbWheels());
}

physx::PxVehicleNoDrive* WheelCollider::GetVehicleNoDrive() const
{
    const Rigidbody* body = GetRigidbody();
    return body != nullptr ? body->GetVehicle() : nullptr;
}

// Changes to a sleeping body's vehicle would show no effect until something else woke it, so the
// setters end with this.
void WheelCollider::WakeVehicle() const
{
    if (const Rigidbody* body = GetRigidbody())
        Rigidbody::WakeupPxActorIfPossible(body->GetActor());
}

// Attaches the wheel afresh, dropping a slot it already holds. On failure the slot number stays
// -1, which leaves IsInitialized false and lets a later call try again.
void WheelCollider::Create(const Rigidbody* ignore)
{
    if (m_WheelIndex != -1)
        Cleanup();
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body == nullptr)
    {
        WheelError(kNoBodyError);
        return;
    }
    body->Create(true);
    // Set before a slot is taken: the offset computation below reaches the vehicle through the
    // attached body.
    m_AttachedRigidbody = body;
    if (body->GetActor() == nullptr)
    {
        WheelError(kWheelActorError);
        return;
    }
    if (physx::PxVehicleNoDrive* vehicle = body->GetVehicle())
    {
        // A slot left by a removed wheel is reused first. This avoids rebuilding the vehicle, and
        // it means the wheel limit is only checked when no slot is free.
        for (physx::PxU32 slot = 0; slot < vehicle->getNbWheels(); ++slot)
        {
            if (vehicle->mWheelsSimData.getIsWheelDisabled(slot))
            {
                AddWheelToExistingVehicle(*body, *vehicle, static_cast<int>(slot));
                // The recreated path needs no such call, since AddVehicle already flags its
                // vehicle dirty.
                InvalidateVehicle(static_cast<unsigned>(body->GetVehicleIndex()));
                return;
            }
        }
    }
    AddWheelToRecreatedVehicle(*body);
}

// Fills one slot completely from the wheel's fields. The body must already carry this vehicle and
// its registry index, because the offset computation and the ray's stamp read both from the body.
void WheelCollider::AddWheelToExistingVehicle(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, int slot)
{
    physx::PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    const physx::PxU32 index = static_cast<physx::PxU32>(slot);
    sim.enableWheel(index);
    // Applies to the whole vehicle, not to this wheel: five substeps below a speed of 5, one
    // above. Adding a wheel thus replaces what ConfigureVehicleSubsteps set before.
    sim.setSubStepCount(5.0f, 5, 1);
    // Set this early because ComputeWheelCentreOfMassOffset below finds its slot by it.
    m_WheelIndex = slot;

    const float D = GetGlobalSuspensionDistance();
    const float t = GetGlobalSpringTargetPosition();
    const float Rw = GetGlobalRadius();
    physx::PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    // The target position divides the travel around the rest pose: with a target of 0.25 and a
    // distance of 0.3, the wheel can rise 0.225 and drop 0.075.
    suspension.mMaxCompression = (1.0f - t) * D;
    suspension.mMaxDroop = t * D;
    // The body's whole mass is a stopgap; UpdateVehicleSpringCMOffsetsAndMasses replaces it with
    // the wheel's share further down.
    suspension.mSprungMass = body.GetMass();
    sim.setSuspensionData(index, suspension);

    physx::PxVehicleWheelData wheel;
    wheel.mRadius = Rw;
    wheel.mWidth = 0.1f;
    wheel.mMass = std::max(1e-5f, m_Mass);
    // Moment of inertia of a solid cylinder: mass 20 and radius 0.5 give 2.5. The floors on mass
    // and radius keep it above zero.
    wheel.mMOI = 0.5f * wheel.mMass * Rw * Rw;
    wheel.mDampingRate = 0.25f;
    wheel.mMaxBrakeTorque = 1500.0f;
    sim.setWheelData(index, wheel);

    // VehicleComputeTireForce takes its curves from the wheel and reads none of these stiffnesses.
    physx::PxVehicleTireData tire;
    tire.mLatStiffX = 2.0f;
    tire.mLatStiffY = 17.90493f;
    tire.mLongitudinalStiffnessPerUnitGravity = 1000.0f;
    tire.mCamberStiffnessPerUnitGravity = 5.7295775f;
    tire.mType = 0;
    sim.setTireData(index, tire);

    // Must precede the offset computation, which reads the direction back from the slot.
    sim.setSuspTravelDirection(index, kTravelDirection);
    ComputeWheelCentreOfMassOffset();
    vehicle.mWheelsDynData.setUserData(index, this);
    // With -1 no shape of the actor is moved along with the wheel.
    sim.setWheelShapeMapping(index, -1);
    uint32_t word1 = 0, word3 = 0;
    AcquireHandle();
    SelfPointerToWords(this, word1, word3);
    // Index plus one, so that 0 can mean no vehicle: index 4 gives 0x00050000. The largest index
    // the registry hands out, 65534, still fits the 16 bits.
    const uint32_t stamp = static_cast<uint32_t>(body.GetVehicleIndex() + 1) << 16;
    sim.setSceneQueryFilterData(index, physx::PxFilterData(static_cast<uint32_t>(GetGameObject().GetLayer()), word1, stamp, word3));
    // One more wheel changes how the mass is shared, so the other wheels' sprung masses are worked
    // out again too.
    UpdateVehicleSpringCMOffsetsAndMasses(&body, &vehicle, body.GetMass());
    // The slot keeps the address and not a copy, so later edits to the curves take effect without
    // another call; the wheel must stay at this address while it holds the slot.
    vehicle.mWheelsDynData.setTireForceShaderData(index, &m_ForwardFriction);
}

// A PhysX vehicle has a fixed wheel count, so growing means allocating a new one with n + 1 slots,
// moving the old slots over under the same numbers and freeing the old one. Other wheels' slot
// numbers therefore remain valid.
void WheelCollider::AddWheelToRecreatedVehicle(Rigidbody& body)
{
    physx::PxVehicleNoDrive* old = body.GetVehicle();
    const int oldIndex = body.GetVehicleIndex();
    const physx::PxU32 n = old != nullptr ? old->getNbWheels() : 0;
    if (n == static_cast<physx::PxU32>(kMaxWheelsPerActor))
    {
        WheelError(kTooManyWheelsError);
        return;
    }
    physx::PxVehicleNoDrive* vehicle = physx::PxVehicleNoDrive::allocate(n + 1);
    if (vehicle == nullptr)
        return;
    physx::PxWheelQueryResult* results = new physx::PxWheelQueryResult[n + 1];
    const unsigned index = AddVehicle(vehicle, n + 1, results);
    // Nothing on the body has changed yet, so a full registry costs only the new wheel: the old
    // vehicle and its results carry on.
    if (index == kNoVehicle)
    {
        delete[] results;
        vehicle->free();
        return;
    }
    // Carrying the results over lets the existing wheels report their last contact until the next
    // update. When the last wheel has been removed, the array remains on the body although the
    // vehicle is gone; n is then 0, and the array is just released.
    if (physx::PxWheelQueryResult* oldResults = body.GetWheelQueryResults())
    {
        for (physx::PxU32 i = 0; i < n; ++i)
            results[i] = oldResults[i];
        delete[] oldResults;
    }
    body.SetWheelQueryResults(results);
    // These must be on the body before the new slot is filled, since AddWheelToExistingVehicle
    // takes the vehicle and the stamp's index from there.
    body.SetVehicle(vehicle);
    body.SetVehicleIndex(static_cast<int>(index));
    m_WheelIndex = static_cast<int>(n);

    physx::PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    sim.setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
        sim.setTireLoadFilterData(old->mWheelsSimData.getTireLoadFilterData());
    for (physx::PxU32 i = 0; i < n; ++i)
    {
        sim.copy(old->mWheelsSimData, i, i);
        vehicle->mWheelsDynData.setUserData(i, old->mWheelsDynData.getUserData(i));
        physx::PxFilterData data = old->mWheelsSimData.getSceneQueryFilterData(i);
        // The new vehicle has another registry index, so the upper half of word2 is restamped and
        // the lower half kept: at index 6, 0x00030001 becomes 0x00070001. With the old stamp the
        // wheel's ray would no longer recognise its own body.
        data.word2 = (data.word2 & 0xFFFFu) | ((index + 1) << 16);
        sim.setSceneQueryFilterData(i, data);
    }
    AddWheelToExistingVehicle(body, *vehicle, static_cast<int>(n));
    // Comes after the slots are filled, because setup takes the sim data as its input.
    vehicle->setup(GetDynamicsSDK(), body.GetActor(), sim);
    vehicle->setToRestState();
    // The rest state zeroes wheel motion, so speeds and angles are restored after it; before it
    // they would be lost and turning wheels would stop whenever one was added.
    for (physx::PxU32 i = 0; i < n; ++i)
    {
        vehicle->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        vehicle->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        vehicle->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    vehicle->mWheelsDynData.setTireForceShaderData(n, &m_ForwardFriction);
    vehicle->mWheelsDynData.setTireForceShaderFunction(&VehicleComputeTireForce);
    if (old != nullptr)
    {
        // The old vehicle goes last, as its slots are read up to this point. Its index was saved
        // at the top because the body now holds the new one.
        RemoveVehicle(old, static_cast<unsigned>(oldIndex));
        old->free();
    }
}

// Gives the slot up but does not shrink the vehicle, so the other wheels keep their numbers.
// Harmless to repeat: without a slot it returns at once.
void WheelCollider::Cleanup()
{
    if (m_WheelIndex == -1)
        return;
    Rigidbody* body = GetRigidbody();
    physx::PxVehicleNoDrive* vehicle = body != nullptr ? body->GetVehicle() : nullptr;
    if (vehicle != nullptr && m_WheelIndex < static_cast<int>(vehicle->getNbWheels()))
    {
        const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
        // Cleared so that later passes over the slots find no pointer to a wheel that has left.
        vehicle->mWheelsDynData.setUserData(slot, nullptr);
        vehicle->mWheelsSimData.disableWheel(slot);
        vehicle->mWheelsSimData.setSceneQueryFilterData(slot, physx::PxFilterData());
        bool allDisabled = true;
        for (physx::PxU32 i = 0; i < vehicle->getNbWheels(); ++i)
            allDisabled = allDisabled && vehicle->mWheelsSimData.getIsWheelDisabled(i);
        // The vehicle goes with its last wheel. It is taken out of the registry first, while the
        // body still knows the index, and only then freed and forgotten by the body.
        if (allDisabled)
        {
            RemoveVehicle(vehicle, static_cast<unsigned>(body->GetVehicleIndex()));
            vehicle->free();
            body->SetVehicleIndex(-1);
            body->SetVehicle(nullptr);
        }
    }
    m_WheelIndex = -1;
    m_AttachedRigidbody = nullptr;
}

void WheelCollider::TransformChanged(int flags)
{
    // A new parent can mean a new body. Create releases the old slot itself, and if no body is
    // found above, the wheel ends up unattached with an error logged.
    if ((flags & kParentChanged) != 0)
    {
        Rigidbody* body = FindNewAttachedRigidbody(nullptr);
        if (body != GetRigidbody() && IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    if (!IsInitialized())
        return;
    Rigidbody* body = GetRigidbody();
    physx::PxVehicleNoDrive* vehicle = body->GetVehicle();
    ComputeWheelCentreOfMassOffset();
    // Moving one wheel shifts the load on the others, so the whole vehicle's mass split is redone.
    UpdateVehicleSpringCMOffsetsAndMasses(body, vehicle, body->GetMass());
    // Radius and suspension travel depend on the scale alone, so a plain move skips them.
    if ((flags & kScaleChanged) != 0)
    {
        const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
        physx::PxVehicleWheelData wheel = vehicle->mWheelsSimData.getWheelData(slot);
        const float Rw = GetGlobalRadius();
        wheel.mRadius = Rw;
        wheel.mMOI = 0.5f * wheel.mMass * Rw * Rw;
        vehicle->mWheelsSimData.setWheelData(slot, wheel);
        UpdateSuspensionTravel(*vehicle);
    }
    WakeVehicle();
}

void WheelCollider::SetupLayer()
{
    if (!IsInitialized())
        return;
    physx::PxVehicleWheelsSimData& sim = GetVehicleNoDrive()->mWheelsSimData;
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    physx::PxFilterData data = sim.getSceneQueryFilterData(slot);
    // Only word0 holds the layer; the other words carry the wheel's pointer and the vehicle stamp
    // and must survive.
    data.word0 = static_cast<uint32_t>(GetGameObject().GetLayer());
    sim.setSceneQueryFilterData(slot, data);
}

// ---------------------------------------------------------------------------
// Scaled values and the slot's geometry

float WheelCollider::GetGlobalRadius() const
{
    const Vector3f scale = WheelTransformOf(*this).GetWorldScaleLossy();
    return std::max(1e-5f, std::fabs(m_Radius * scale.y));
}

float WheelCollider::GetGlobalSuspensionDistance() const
{
    const Vector3f scale = WheelTransformOf(*this).GetWorldScaleLossy();
    return std::max(1e-5f, std::fabs(m_SuspensionDistance * scale.y));
}

// Keeps the sign of the setting and has no floor, since 0 and negative distances are meaningful
// here.
float WheelCollider::GetGlobalForceAppPointDistance() const
{
    const Vector3f scale = WheelTransformOf(*this).GetWorldScaleLossy();
    return m_ForceAppPointDistance * std::fabs(scale.y);
}

float WheelCollider::GetGlobalSpringTargetPosition() const
{
    return m_SuspensionSpring.targetPosition;
}

Vector3f WheelCollider::GetGlobalCenter() const
{
    return WheelTransformOf(*this).TransformPoint(m_Center);
}

// Writes the slot's wheel centre at rest and its force points, as offsets from the centre of mass
// in the body's axes. Does nothing without a valid slot.
void WheelCollider::ComputeWheelCentreOfMassOffset()
{
    physx::PxVehicleNoDrive* vehicle = GetVehicleNoDrive();
    Rigidbody* body = GetRigidbody();
    if (vehicle == nullptr || body == nullptr || m_WheelIndex < 0 || m_WheelIndex >= static_cast<int>(vehicle->getNbWheels()))
        return;
    physx::PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    const physx::PxVec3 d = sim.getSuspTravelDirection(slot);
    const Transform& bodyTransform = WheelTransformOf(*body);
    const Vector3f P = GetGlobalCenter();
    const Vector3f L = bodyTransform.InverseTransformPoint(P);
    const Vector3f M = body->GetCenterOfMass();
    const Vector3f S = bodyTransform.GetWorldScaleLossy();
    // InverseTransformPoint removes the body's scale, but the vehicle works in world-sized units,
    // so the scale is multiplied back in.
    const physx::PxVec3 offset((L.x - M.x) * S.x, (L.y - M.y) * S.y, (L.z - M.z) * S.z);
    const float D = GetGlobalSuspensionDistance();
    const float t = GetGlobalSpringTargetPosition();
    // m_Center marks full compression, and the rest pose lies below it. With a target of 0.5, a
    // distance of 0.3 and a radius of 0.5, the centre sits 0.15 down and the force point, with no
    // force distance, 0.65 down, at the foot of the tire. A force distance raises that point.
    const physx::PxVec3 centre = offset + d * ((1.0f - t) * D);
    const physx::PxVec3 forcePoint = centre + d * (GetGlobalRadius() - GetGlobalForceAppPointDistance());
    sim.setWheelCentreOffset(slot, centre);
    sim.setTireForceAppPointOffset(slot, forcePoint);
    sim.setSuspForceAppPointOffset(slot, forcePoint);
}

// For changes that leave the wheel centre alone, radius and force distance: it starts from the
// centre already stored in the slot.
void WheelCollider::UpdateForcePoints(physx::PxVehicleNoDrive& vehicle)
{
    physx::PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    const physx::PxVec3 forcePoint =
        sim.getWheelCentreOffset(slot) + sim.getSuspTravelDirection(slot) * (GetGlobalRadius() - GetGlobalForceAppPointDistance());
    sim.setTireForceAppPointOffset(slot, forcePoint);
    sim.setSuspForceAppPointOffset(slot, forcePoint);
}

void WheelCollider::UpdateSuspensionTravel(physx::PxVehicleNoDrive& vehicle)
{
    physx::PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    physx::PxVehicleSuspensionData suspension = sim.getSuspensionData(slot);
    const float D = GetGlobalSuspensionDistance();
    const float t = GetGlobalSpringTargetPosition();
    suspension.mMaxCompression = (1.0f - t) * D;
    suspension.mMaxDroop = t * D;
    sim.setSuspensionData(slot, suspension);
}

// Refreshes the enabled wheels' offsets and then divides the given mass among their springs.
// Disabled slots are skipped, so the arrays are packed and slots[] maps each entry back to its
// slot.
void WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody* body, physx::PxVehicleNoDrive* vehicle, float mass)
{
    if (body == nullptr || vehicle == nullptr)
        return;
    physx::PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    physx::PxVec3 offsets[kMaxWheelsPerActor];
    physx::PxU32 slots[kMaxWheelsPerActor];
    physx::PxU32 count = 0;
    for (physx::PxU32 slot = 0; slot < vehicle->getNbWheels() && count < static_cast<physx::PxU32>(kMaxWheelsPerActor); ++slot)
    {
        if (sim.getIsWheelDisabled(slot))
            continue;
        // The offset must be fresh before it is read below, as the centre of mass may have moved
        // since it was stored.
        if (WheelCollider* wheel = static_cast<WheelCollider*>(vehicle->mWheelsDynData.getUserData(slot)))
            wheel->ComputeWheelCentreOfMassOffset();
        offsets[count] = sim.getWheelCentreOffset(slot);
        slots[count] = slot;
        ++count;
    }
    if (count == 0)
        return;
    float masses[kMaxWheelsPerActor];
    // Offsets are relative to the centre of mass, so the target point is the origin; 1 selects y
    // as the gravity axis.
    physx::PxVehicleComputeSprungMasses(count, offsets, physx::PxVec3(0.0f, 0.0f, 0.0f), mass, 1, masses);
    bool negative = false;
    for (physx::PxU32 i = 0; i < count; ++i)
        negative = negative || masses[i] < 0.0f;
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        physx::PxVehicleSuspensionData suspension = sim.getSuspensionData(slots[i]);
        // A centre of mass outside the wheels calls for a negative share: wheels 1 and 2 units
        // ahead of it would get 2 and -1 times the mass. A single negative share switches all of
        // them to an equal split, so 1200 over four wheels is 300 each.
        suspension.mSprungMass = std::max(1e-5f, negative ? mass / static_cast<float>(count) : masses[i]);
        sim.setSuspensionData(slots[i], suspension);
    }
}

// ---------------------------------------------------------------------------
// Settings

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (WheelValueDiffers(center, m_Center))
        m_Center = center;
    if (!IsInitialized())
        return;
    // The 3 has neither the parent nor the scale bit, so this recomputes offsets and mass shares
    // without searching for a body again.
    TransformChanged(3);
    WakeVehicle();
}

void WheelCollider::SetRadius(float radius)
{
    if (WheelValueDiffers(radius, m_Radius))
        m_Radius = radius;
    if (!IsInitialized())
        return;
    physx::PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    // The contact point lies one radius below the wheel centre, so the force points move with the
    // radius while the centre stays.
    UpdateForcePoints(vehicle);
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    physx::PxVehicleWheelData wheel = vehicle.mWheelsSimData.getWheelData(slot);
    const float Rw = GetGlobalRadius();
    wheel.mRadius = Rw;
    wheel.mMOI = 0.5f * wheel.mMass * Rw * Rw;
    vehicle.mWheelsSimData.setWheelData(slot, wheel);
    WakeVehicle();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (spring != m_SuspensionSpring)
        m_SuspensionSpring = spring;
    if (!IsInitialized())
        return;
    physx::PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    // The spring includes the target position, which moves the rest pose and so the wheel centre.
    ComputeWheelCentreOfMassOffset();
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    physx::PxVehicleSuspensionData suspension = vehicle.mWheelsSimData.getSuspensionData(slot);
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    vehicle.mWheelsSimData.setSuspensionData(slot, suspension);
    UpdateSuspensionTravel(vehicle);
    WakeVehicle();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (WheelValueDiffers(distance, m_SuspensionDistance))
        m_SuspensionDistance = distance;
    if (!IsInitialized())
        return;
    ComputeWheelCentreOfMassOffset();
    UpdateSuspensionTravel(*GetVehicleNoDrive());
    WakeVehicle();
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    if (WheelValueDiffers(distance, m_ForceAppPointDistance))
        m_ForceAppPointDistance = distance;
    if (!IsInitialized())
        return;
    UpdateForcePoints(*GetVehicleNoDrive());
    WakeVehicle();
}

// Changes the wheel's own mass and inertia; its share of the body's mass is separate, see
// GetSprungMass. Zero, negative and NaN masses end up at the floor.
void WheelCollider::SetMass(float mass)
{
    if (WheelValueDiffers(mass, m_Mass))
        m_Mass = std::max(1e-5f, mass);
    if (!IsInitialized())
        return;
    physx::PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    physx::PxVehicleWheelData wheel = vehicle.mWheelsSimData.getWheelData(slot);
    const float Rw = GetGlobalRadius();
    wheel.mMass = m_Mass;
    wheel.mMOI = 0.5f * m_Mass * Rw * Rw;
    vehicle.mWheelsSimData.setWheelData(slot, wheel);
    WakeVehicle();
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    if (WheelValueDiffers(rate, m_WheelDampingRate))
        m_WheelDampingRate = std::max(0.001f, rate);
    if (!IsInitialized())
        return;
    physx::PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    physx::PxVehicleWheelData wheel = vehicle.mWheelsSimData.getWheelData(slot);
    wheel.mDampingRate = m_WheelDampingRate;
    vehicle.mWheelsSimData.setWheelData(slot, wheel);
    WakeVehicle();
}

// The slot points at the curve itself, so storing it is enough; the body is only woken so that the
// change can act.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (curve != m_ForwardFriction)
        m_ForwardFriction = curve;
    if (IsInitialized())
        WakeVehicle();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (curve != m_SidewaysFriction)
        m_SidewaysFriction = curve;
    if (IsInitialized())
        WakeVehicle();
}

// ---------------------------------------------------------------------------
// Drive and state

void WheelCollider::SetMotorTorque(float torque)
{
    if (!IsInitialized())
        return;
    GetVehicleNoDrive()->setDriveTorque(static_cast<physx::PxU32>(m_WheelIndex), torque);
    WakeVehicle();
}

float WheelCollider::GetMotorTorque() const
{
    return IsInitialized() ? GetVehicleNoDrive()->getDriveTorque(static_cast<physx::PxU32>(m_WheelIndex)) : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!IsInitialized())
        return;
    GetVehicleNoDrive()->setBrakeTorque(static_cast<physx::PxU32>(m_WheelIndex), torque);
    WakeVehicle();
}

float WheelCollider::GetBrakeTorque() const
{
    return IsInitialized() ? GetVehicleNoDrive()->getBrakeTorque(static_cast<physx::PxU32>(m_WheelIndex)) : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!IsInitialized())
        return;
    // NaN is tested on its own because the clamp would turn it into -360 instead of 0.
    float angle = std::isnan(degrees) ? 0.0f : std::min(360.0f, std::max(-360.0f, degrees));
    if (std::fabs(angle) < 1e-5f)
        angle = 0.0f;
    // Degrees to radians: 90 becomes about 1.5708, and GetSteerAngle converts it back.
    GetVehicleNoDrive()->setSteerAngle(static_cast<physx::PxU32>(m_WheelIndex), angle / 360.0f * 2.0f * 3.14159265f);
    WakeVehicle();
}

float WheelCollider::GetSteerAngle() const
{
    if (!IsInitialized())
        return 0.0f;
    return GetVehicleNoDrive()->getSteerAngle(static_cast<physx::PxU32>(m_WheelIndex)) * 0.5f / 3.14159265f * 360.0f;
}

// Null without a slot. The pointer lasts only until the body's wheel count grows, when the array
// is replaced.
const physx::PxWheelQueryResult* WheelCollider::QueryResult() const
{
    if (!IsInitialized())
        return nullptr;
    const physx::PxWheelQueryResult* results = GetRigidbody()->GetWheelQueryResults();
    return results != nullptr ? &results[m_WheelIndex] : nullptr;
}

bool WheelCollider::IsGrounded() const
{
    const physx::PxWheelQueryResult* result = QueryResult();
    return result != nullptr && !result->isInAir;
}

// Leaves hit untouched when it answers false. The shape is tested rather than the in-air flag
// because the shape is dereferenced below and can be forgotten between updates, see
// ResetWheelQueriesTouchingCollider.
bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    const physx::PxWheelQueryResult* result = QueryResult();
    if (result == nullptr || result->tireContactShape == nullptr)
        return false;
    hit.point = ToVector3f(result->tireContactPoint);
    hit.normal = ToVector3f(result->tireContactNormal);
    hit.forwardDir = ToVector3f(result->tireLongitudinalDir);
    hit.sidewaysDir = ToVector3f(result->tireLateralDir);
    hit.force = result->suspSpringForce;
    hit.forwardSlip = result->longitudinalSlip;
    hit.sidewaysSlip = result->lateralSlip;
    hit.collider = static_cast<Collider*>(result->tireContactShape->userData);
    return true;
}

float WheelCollider::GetRpm() const
{
    if (!IsInitialized())
        return 0.0f;
    const double speed = GetVehicleNoDrive()->mWheelsDynData.getWheelRotationSpeed(static_cast<physx::PxU32>(m_WheelIndex));
    // Radians per second to turns per minute: 62.83 gives about 600.
    return static_cast<float>(speed / 6.2831854820251465 * 60.0);
}

// The part of the body's mass resting on this spring, as last shared out by
// UpdateVehicleSpringCMOffsetsAndMasses.
float WheelCollider::GetSprungMass() const
{
    if (!IsInitialized())
        return 0.0f;
    return GetVehicleNoDrive()->mWheelsSimData.getSuspensionData(static_cast<physx::PxU32>(m_WheelIndex)).mSprungMass;
}

// Pose in the body's space from the last update; without a slot both outputs are left as they
// were.
void WheelCollider::GetLocalPose(Vector3f& position, Quaternionf& rotation) const
{
    const physx::PxWheelQueryResult* result = QueryResult();
    if (result == nullptr)
        return;
    const physx::PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    const physx::PxU32 slot = static_cast<physx::PxU32>(m_WheelIndex);
    const physx::PxVec3 d = vehicle.mWheelsSimData.getSuspTravelDirection(slot);
    // Jounce is compression from the rest pose, against the travel direction: 0.05 lifts the wheel
    // by 0.05.
    const physx::PxVec3 local = vehicle.mWheelsSimData.getWheelCentreOffset(slot) - d * result->suspJounce;
    position = ToVector3f(local) + GetRigidbody()->GetCenterOfMass();
    // The roll about the axle is applied first and the steering turn after it; swapped, a steered
    // wheel would wobble as it rolls.
    rotation = WheelAxisRotation(Vector3f(0.0f, 1.0f, 0.0f), result->steerAngle) *
               WheelAxisRotation(Vector3f(1.0f, 0.0f, 0.0f), vehicle.mWheelsDynData.getWheelRotationAngle(slot));
}

// Either pointer may be null if the caller wants only the other value.
void WheelCollider::GetWorldPose(Vector3f* position, Quaternionf* rotation) const
{
    // Without a slot there is no local pose to place.
    if (QueryResult() == nullptr)
        return;
    Vector3f localPosition;
    Quaternionf localRotation;
    GetLocalPose(localPosition, localRotation);
    const Transform& bodyTransform = WheelTransformOf(*GetRigidbody());
    if (position != nullptr)
        *position = bodyTransform.GetLocalToWorldMatrixNoScale().MultiplyPoint3(localPosition);
    if (rotation != nullptr)
        *rotation = bodyTransform.GetRotation() * localRotation;
}

// Sets the substeps of the whole vehicle, so the last call from any of its wheels counts.
void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove)
{
    if (!IsInitialized())
        return;
    // Written as a negated comparison so that a NaN threshold is refused too. The counts are
    // tested before the casts, where a negative one would become a huge unsigned number.
    if (!(speedThreshold > 0.0f) || stepsBelow <= 0 || stepsAbove <= 0)
    {
        WheelError(kSubstepsError);
        return;
    }
    GetVehicleNoDrive()->mWheelsSimData.setSubStepCount(speedThreshold, static_cast<physx::PxU32>(stepsBelow),
                                                        static_cast<physx::PxU32>(stepsAbove));
}
