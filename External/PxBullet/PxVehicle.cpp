// Our no-drive vehicle model over the layer's public calls: the suspension
// rays go through the caster the caller gives, the forces through the actor's
// force accumulators, so nothing here touches Bullet directly.
#include <algorithm>
#include <cmath>
#include <new>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// A vector of length 1e-12 or less comes back as zero instead of being divided by almost nothing,
// so the result is either a unit vector or exactly zero, with no NaN from a zero input.
PxVec3 Normalized(const PxVec3& v)
{
    const float length = v.magnitude();
    return length > 1e-12f ? v * (1.0f / length) : PxVec3(0.0f, 0.0f, 0.0f);
}

PxQuat AxisAngle(const PxVec3& axis, float angle)
{
    // The axis may have any length, but the quaternion formula needs a unit one. A quarter turn
    // about +y gives (0, 0.707, 0, 0.707), since the angle is halved.
    const PxVec3 unit = Normalized(axis);
    const float s = std::sin(angle * 0.5f);
    return PxQuat(unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f));
}

constexpr float kTwoPi = 6.28318530717958647692f;

// Solves the n × n system in place (partial pivoting); false when singular.
bool Solve(double* a, double* b, int n)
{
    // Gauss-Jordan elimination: each column is cleared in the rows above the pivot as well as
    // below it, so no back substitution is needed and the final division by the diagonal leaves
    // the answer in b.
    for (int column = 0; column < n; ++column)
    {
        int pivot = column;
        // Taking the largest remaining entry as pivot keeps the factors below at magnitude 1 or
        // less for the lower rows, which limits rounding growth.
        for (int row = column + 1; row < n; ++row)
            if (std::fabs(a[row * n + column]) > std::fabs(a[pivot * n + column]))
                pivot = row;
        // The limit is absolute, not scaled to the matrix. On this exit a and b are already partly
        // reduced, so a caller must discard them.
        if (std::fabs(a[pivot * n + column]) < 1e-12)
            return false;
        if (pivot != column)
        {
            for (int k = 0; k < n; ++k)
                std::swap(a[pivot * n + k], a[column * n + k]);
            std::swap(b[pivot], b[column]);
        }
        for (int row = 0; row < n; ++row)
        {
            if (row == column)
                continue;
            // The factor has to be taken before the inner loop, because the loop's first pass
            // overwrites a[row * n + column]. Columns left of this one are already zero in the
            // pivot row and can be skipped.
            const double factor = a[row * n + column] / a[column * n + column];
            for (int k = column; k < n; ++k)
                a[row * n + k] -= factor * a[column * n + k];
            b[row] -= factor * b[column];
        }
    }
    for (int row = 0; row < n; ++row)
        b[row] /= a[row * n + row];
    return true;
}

// The smallest masses m with rows · m = rhs, for rows of `rowCount` × count.
bool MinimumNorm(const double* rows, int rowCount, const double* rhs, int count, double* masses)
{
    // Room for three constraints at most; a larger rowCount would overrun both arrays.
    double product[9];
    double y[3];
    for (int i = 0; i < rowCount; ++i)
    {
        y[i] = rhs[i];
        // Builds rows · rowsᵀ. Solving that small square system for y and taking masses = rowsᵀ ·
        // y gives the solution with the least sum of squares when there are more wheels than
        // constraints.
        for (int j = 0; j < rowCount; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum += rows[i * count + k] * rows[j * count + k];
            product[i * rowCount + j] = sum;
        }
    }
    // Dependent rows, such as those from points all on one line, make the product singular. The
    // false result sends PxVehicleComputeSprungMasses on to its next method, with masses still
    // unwritten.
    if (!Solve(product, y, rowCount))
        return false;
    for (int k = 0; k < count; ++k)
    {
        double sum = 0.0;
        for (int i = 0; i < rowCount; ++i)
            sum += rows[i * count + k] * y[i];
        masses[k] = sum;
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// Simulation data

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    if (nbWheels == 0 || nbWheels > eMAX_NB_WHEELS)
    {
        PXB_INVALID_PARAMETER("PxVehicleWheelsSimData::allocate: %u wheels (1 to 20)", nbWheels);
        return nullptr;
    }
    // The nothrow form gives null when memory runs out, and that null is passed on to the caller.
    PxVehicleWheelsSimData* data = new (std::nothrow) PxVehicleWheelsSimData();
    if (data != nullptr)
        data->mNbWheels = nbWheels;
    return data;
}

void PxVehicleWheelsSimData::free()
{
    // The object must have come from allocate, and no pointer to it may be used after this call.
    delete this;
}

// The bounds test shared by the per-wheel accessors. It compares with the wheel count given at
// allocation, not with the maximum, and puts the caller's name in the report.
bool PxVehicleWheelsSimData::Check(PxU32 wheel, const char* what) const
{
    if (wheel < mNbWheels)
        return true;
    PXB_INVALID_PARAMETER("PxVehicleWheelsSimData::%s: wheel %u of %u", what, wheel, mNbWheels);
    return false;
}

void PxVehicleWheelsSimData::setSubStepCount(PxReal threshold, PxU32 stepsBelow, PxU32 stepsAbove)
{
    // Written as a negated comparison so that a NaN threshold is refused too. A zero count must
    // not get in, because PxVehicleUpdates divides the time step by it. A refused call leaves all
    // three old values in place.
    if (!(threshold > 0.0f) || stepsBelow == 0 || stepsAbove == 0)
    {
        PXB_INVALID_PARAMETER("PxVehicleWheelsSimData::setSubStepCount: threshold and counts must be positive");
        return;
    }
    mSubStepThreshold = threshold;
    mSubStepsBelow = stepsBelow;
    mSubStepsAbove = stepsAbove;
}

void PxVehicleWheelsSimData::enableWheel(PxU32 wheel)
{
    if (Check(wheel, "enableWheel"))
        mWheels[wheel].disabled = false;
}

void PxVehicleWheelsSimData::disableWheel(PxU32 wheel)
{
    if (Check(wheel, "disableWheel"))
        mWheels[wheel].disabled = true;
}

bool PxVehicleWheelsSimData::getIsWheelDisabled(PxU32 wheel) const
{
    // A wheel out of range reads as disabled, so code that skips disabled wheels skips it as well.
    return Check(wheel, "getIsWheelDisabled") ? mWheels[wheel].disabled : true;
}

// Makes a setter and getter pair for one field of the wheel record. The getter returns a reference
// into this object, so later writes show through it; for a bad index it refers to one shared
// default value instead. The setter stores the value as given, without a range check.
#define PXB_WHEEL_SETTER(name, field, type)                           \
    void PxVehicleWheelsSimData::set##name(PxU32 wheel, const type& value) \
    {                                                                \
        if (Check(wheel, "set" #name))                               \
            mWheels[wheel].field = value;                            \
    }                                                                \
    const type& PxVehicleWheelsSimData::get##name(PxU32 wheel) const \
    {                                                                \
        static const type kNone{};                                   \
        return Check(wheel, "get" #name) ? mWheels[wheel].field : kNone; \
    }

PXB_WHEEL_SETTER(SuspensionData, suspension, PxVehicleSuspensionData)
PXB_WHEEL_SETTER(WheelData, wheel, PxVehicleWheelData)
PXB_WHEEL_SETTER(TireData, tire, PxVehicleTireData)
PXB_WHEEL_SETTER(WheelCentreOffset, centreOffset, PxVec3)
PXB_WHEEL_SETTER(SuspForceAppPointOffset, suspForcePoint, PxVec3)
PXB_WHEEL_SETTER(TireForceAppPointOffset, tireForcePoint, PxVec3)
PXB_WHEEL_SETTER(SceneQueryFilterData, queryFilter, PxFilterData)
#undef PXB_WHEEL_SETTER

void PxVehicleWheelsSimData::setSuspTravelDirection(PxU32 wheel, const PxVec3& direction)
{
    // The limit applies to the squared length, so directions shorter than about 1e-6 are refused;
    // normalising them could yield a zero direction and a suspension line that leads nowhere.
    if (!direction.isFinite() || direction.magnitudeSquared() < 1e-12f)
    {
        PXB_INVALID_PARAMETER("PxVehicleWheelsSimData::setSuspTravelDirection: not a direction");
        return;
    }
    // Stored at unit length because PxVehicleUpdates multiplies it by the jounce, a distance, to
    // place the wheel.
    if (Check(wheel, "setSuspTravelDirection"))
        mWheels[wheel].travelDirection = Normalized(direction);
}

const PxVec3& PxVehicleWheelsSimData::getSuspTravelDirection(PxU32 wheel) const
{
    static const PxVec3 kDown(0.0f, -1.0f, 0.0f);
    return Check(wheel, "getSuspTravelDirection") ? mWheels[wheel].travelDirection : kDown;
}

void PxVehicleWheelsSimData::setWheelShapeMapping(PxU32 wheel, PxI32 shapeIndex)
{
    if (Check(wheel, "setWheelShapeMapping"))
        mWheels[wheel].shapeMapping = shapeIndex;
}

PxI32 PxVehicleWheelsSimData::getWheelShapeMapping(PxU32 wheel) const
{
    // -1 stands for a wheel out of range; the setter stores whatever index it is given.
    return Check(wheel, "getWheelShapeMapping") ? mWheels[wheel].shapeMapping : -1;
}

void PxVehicleWheelsSimData::setMinLongSlipDenominator(PxReal denominator)
{
    // This value is the floor of the divisor in the longitudinal slip, so it must stay above zero
    // for the slip to be defined when the contact point stands still. The negated test also
    // refuses NaN.
    if (!(denominator > 0.0f))
    {
        PXB_INVALID_PARAMETER("PxVehicleWheelsSimData::setMinLongSlipDenominator: must be positive");
        return;
    }
    mMinLongSlipDenominator = denominator;
}

void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel)
{
    // Both indices are checked before anything is written.
    if (!src.Check(srcWheel, "copy") || !Check(trgWheel, "copy"))
        return;
    // The whole record is copied, including the disabled flag and the shape mapping.
    mWheels[trgWheel] = src.mWheels[srcWheel];
}

// ---------------------------------------------------------------------------
// Dynamic data

void PxVehicleWheelsDynData::setToRestState()
{
    // Runs over the entire array, not just the wheels in use. User data, shader data and the
    // stored ray geometry are kept; clearing rayHit is enough to stop the old hit from being used.
    for (Wheel& wheel : mWheels)
    {
        wheel.rotationSpeed = wheel.rotationAngle = 0.0f;
        wheel.driveTorque = wheel.brakeTorque = wheel.steerAngle = 0.0f;
        // With hadCompression cleared, the next contact starts with a damper rate of zero rather
        // than a jump measured from the old compression.
        wheel.rayHit = wheel.hadCompression = false;
        wheel.lastCompression = 0.0f;
    }
}

// Pairs for the dynamic state. A setter reports a bad index, while a getter quietly returns the
// fallback given as the last macro argument.
#define PXB_DYN_ACCESS(name, field, type, none)                          \
    void PxVehicleWheelsDynData::set##name(PxU32 wheel, type value)      \
    {                                                                    \
        if (wheel < mNbWheels)                                           \
            mWheels[wheel].field = value;                                \
        else                                                             \
            PXB_INVALID_PARAMETER("PxVehicleWheelsDynData::set" #name ": wheel %u of %u", wheel, mNbWheels); \
    }                                                                    \
    type PxVehicleWheelsDynData::get##name(PxU32 wheel) const            \
    {                                                                    \
        return wheel < mNbWheels ? mWheels[wheel].field : none;          \
    }

PXB_DYN_ACCESS(UserData, userData, void*, nullptr)
PXB_DYN_ACCESS(TireForceShaderData, shaderData, const void*, nullptr)
PXB_DYN_ACCESS(WheelRotationSpeed, rotationSpeed, PxReal, 0.0f)
PXB_DYN_ACCESS(WheelRotationAngle, rotationAngle, PxReal, 0.0f)
#undef PXB_DYN_ACCESS

// ---------------------------------------------------------------------------
// The no-drive vehicle

PxVehicleWheels::PxVehicleWheels() = default;

PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    // Checked before anything is allocated, so a refused count leaves nothing to undo.
    if (nbWheels == 0 || nbWheels > PxVehicleWheelsSimData::eMAX_NB_WHEELS)
    {
        PXB_INVALID_PARAMETER("PxVehicleNoDrive::allocate: %u wheels (1 to 20)", nbWheels);
        return nullptr;
    }
    PxVehicleNoDrive* vehicle = new (std::nothrow) PxVehicleNoDrive();
    if (vehicle == nullptr)
        return nullptr;
    // A temporary object carries the wheel count and the defaults into the vehicle's own data; it
    // is copied by value and can be freed at once.
    PxVehicleWheelsSimData* data = PxVehicleWheelsSimData::allocate(nbWheels);
    vehicle->mWheelsSimData = *data;
    data->free();
    // The count lives in the dynamic data as well as in the simulation data, and the two must
    // agree because the updates index both with the same wheel number.
    vehicle->mWheelsDynData.mNbWheels = nbWheels;
    return vehicle;
}

void PxVehicleNoDrive::free()
{
    delete this;
}

void PxVehicleNoDrive::setup(PxPhysics*, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheelsData)
{
    // A different wheel count is refused so that the simulation data stays in step with the
    // dynamic data, which this method does not resize or reset.
    if (actor == nullptr || wheelsData.getNbWheels() != getNbWheels())
    {
        PXB_INVALID_PARAMETER("PxVehicleNoDrive::setup: no actor or a different wheel count");
        return;
    }
    mActor = actor;
    // Copied, so the caller may change or free its own data afterwards without affecting the
    // vehicle.
    mWheelsSimData = wheelsData;
}

void PxVehicleNoDrive::setToRestState()
{
    mWheelsDynData.setToRestState();
}

// Non-finite values are refused here because torques and steer angle go straight into the spin
// integration and the steering quaternion. The steer angle is in radians, and the update uses only
// the magnitude of the brake torque.
#define PXB_DRIVE_ACCESS(name, field)                                        \
    void PxVehicleNoDrive::set##name(PxU32 wheel, PxReal value)              \
    {                                                                        \
        if (wheel >= getNbWheels() || !std::isfinite(value))                 \
        {                                                                    \
            PXB_INVALID_PARAMETER("PxVehicleNoDrive::set" #name ": wheel %u or value refused", wheel); \
            return;                                                          \
        }                                                                    \
        mWheelsDynData.mWheels[wheel].field = value;                         \
    }                                                                        \
    PxReal PxVehicleNoDrive::get##name(PxU32 wheel) const                    \
    {                                                                        \
        return wheel < getNbWheels() ? mWheelsDynData.mWheels[wheel].field : 0.0f; \
    }

PXB_DRIVE_ACCESS(DriveTorque, driveTorque)
PXB_DRIVE_ACCESS(BrakeTorque, brakeTorque)
PXB_DRIVE_ACCESS(SteerAngle, steerAngle)
#undef PXB_DRIVE_ACCESS

// ---------------------------------------------------------------------------
// Friction pairs

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 maxNbTireTypes,
                                                                                                     PxU32 maxNbSurfaceTypes)
{
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = new (std::nothrow) PxVehicleDrivableSurfaceToTireFrictionPairs();
    if (pairs != nullptr)
    {
        pairs->mNbTireTypes = maxNbTireTypes;
        pairs->mNbSurfaceTypes = maxNbSurfaceTypes;
    }
    return pairs;
}

// Only the two counts are kept; the material and surface type arrays are not read.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial**, const PxU32*)
{
    mNbTireTypes = nbTireTypes;
    mNbSurfaceTypes = nbSurfaceTypes;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete this;
}

// Every tyre and surface pair gets friction 1, so differences in grip come from the tyre force
// shader and its data.
PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32, PxU32) const
{
    return 1.0f;
}

// ---------------------------------------------------------------------------
// Rays and updates

namespace
{
// The wheel's suspension line in the world: the top of its travel (the wheel
// centre at full compression), the travel direction, the travel plus radius.
struct SuspensionLine
{
    // Both in world space, with the direction at unit length.
    PxVec3 top, direction;
    // The travel is the range of the wheel centre; the length adds the radius, so that the ray
    // reaches the bottom of the tyre at full droop.
    float travel = 0.0f, length = 0.0f;
};

// Reads only the suspension, wheel, travelDirection and centreOffset of the record, so callers may
// leave the rest at its defaults.
SuspensionLine LineOf(const PxTransform& pose, const PxTransform& massFrame, const PxVehicleWheelsSimData::Wheel& wheel)
{
    SuspensionLine line;
    line.direction = Normalized(pose.q.rotate(wheel.travelDirection));
    // Wheel offsets are measured from the centre of mass but along the actor's axes: the position
    // of the mass frame is added and its rotation is not applied.
    const PxVec3 rest = pose.transform(massFrame.p + wheel.centreOffset);
    // Backing up by the maximum compression starts the line at the highest wheel position. With
    // compression 0.1, droop 0.2 and radius 0.3, the top is 0.1 above rest, the travel 0.3 and the
    // length 0.6.
    line.top = rest - line.direction * wheel.suspension.mMaxCompression;
    line.travel = std::max(0.0f, wheel.suspension.mMaxCompression + wheel.suspension.mMaxDroop);
    line.length = line.travel + wheel.wheel.mRadius;
    return line;
}
// The mass the body shows to a push at the point along the direction:
// 1 / (1/m + (r × n) · I⁻¹ (r × n)), with the inertia in the mass frame.
float EffectiveMass(const PxRigidBody& body, const PxVec3& point, const PxVec3& direction)
{
    const float mass = body.getMass();
    // Zero here makes the sideways force limit in PxVehicleUpdates zero as well.
    if (!(mass > 0.0f))
        return 0.0f;
    const PxTransform frame = body.getGlobalPose() * body.getCMassLocalPose();
    // Turned into the mass frame, where the inertia is diagonal and its inverse is a plain
    // division per axis.
    const PxVec3 arm = frame.q.rotateInv((point - frame.p).cross(direction));
    const PxVec3 inertia = body.getMassSpaceInertiaTensor();
    float angular = 0.0f;
    // An axis with zero inertia counts as one that cannot turn and adds nothing. For mass 1000,
    // inertia 500 and an arm of 1 about that axis, the result is 1 / (0.001 + 0.002), about 333.
    for (int axis = 0; axis < 3; ++axis)
        angular += inertia[axis] > 0.0f ? arm[axis] * arm[axis] / inertia[axis] : 0.0f;
    return 1.0f / (1.0f / mass + angular);
}
}  // namespace

// Call this before PxVehicleUpdates in each step: it leaves each wheel's hit in the dynamic data,
// and the update takes its contacts from there.
void PxVehicleSuspensionRaycasts(PxVehicleSuspensionRayCaster caster, void* context, PxU32 nbVehicles, PxVehicleWheels** vehicles)
{
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        if (vehicle == nullptr)
            continue;
        PxRigidDynamic* actor = vehicle->getRigidDynamicActor();
        for (PxU32 w = 0; w < vehicle->getNbWheels(); ++w)
        {
            PxVehicleWheelsDynData::Wheel& dyn = vehicle->mWheelsDynData.mWheels[w];
            // Cleared before any early exit, so a skipped or missed ray cannot leave the previous
            // step's hit in force.
            dyn.rayHit = false;
            const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
            if (actor == nullptr || sim.getIsWheelDisabled(w) || caster == nullptr)
                continue;
            // A local record with just the four fields that LineOf reads.
            PxVehicleWheelsSimData::Wheel wheel;
            wheel.suspension = sim.getSuspensionData(w);
            wheel.wheel = sim.getWheelData(w);
            wheel.travelDirection = sim.getSuspTravelDirection(w);
            wheel.centreOffset = sim.getWheelCentreOffset(w);
            const SuspensionLine line = LineOf(actor->getGlobalPose(), actor->getCMassLocalPose(), wheel);
            dyn.rayStart = line.top;
            dyn.rayDir = line.direction;
            dyn.rayLength = line.length;
            if (!line.top.isFinite() || !(line.length > 0.0f) || !std::isfinite(line.length))
                continue;
            PxRaycastHit hit;
            // The caster is the caller's own code, so a hit reported beyond the requested length
            // is dropped here.
            if (caster(context, line.top, line.direction, line.length, sim.getSceneQueryFilterData(w), hit) &&
                hit.distance <= line.length)
            {
                dyn.rayHit = true;
                dyn.hit = hit;
            }
        }
    }
}

void PxVehicleUpdates(PxReal dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* results)
{
    // The step is a divisor further down, so zero, negative, NaN and infinite values end the call
    // before any state or result changes.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    // Only the strength of gravity matters here, as a measure of tyre load; the pull itself is not
    // applied to the body.
    const float g = gravity.magnitude();
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        if (vehicle == nullptr)
            continue;
        PxRigidDynamic* actor = vehicle->getRigidDynamicActor();
        const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        PxVehicleWheelsDynData& dynData = vehicle->mWheelsDynData;
        // Results are optional and run parallel to the vehicles: entry v belongs to vehicle v,
        // even when null vehicles are skipped.
        PxWheelQueryResult* out = results != nullptr ? results[v].wheelQueryResults : nullptr;
        const PxU32 outCount = results != nullptr ? results[v].nbWheelQueryResults : 0;
        // Without a scene, or with a kinematic actor, no wheel counts as in contact and no force
        // is added, but the wheels still spin and the results are still filled.
        const bool simulated = actor != nullptr && actor->getScene() != nullptr &&
                               (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0;
        const PxTransform pose = actor != nullptr ? actor->getGlobalPose() : PxTransform();
        const PxTransform massFrame = actor != nullptr ? actor->getCMassLocalPose() : PxTransform();
        const PxVec3 forward = pose.q.rotate(PxVec3(0.0f, 0.0f, 1.0f));
        const float forwardSpeed = actor != nullptr ? std::fabs(actor->getLinearVelocity().dot(forward)) : 0.0f;
        // Slow vehicles take the first count and fast ones the second. The slip divisor shrinks
        // with speed, so the spin reacts more sharply to tyre torque when slow.
        const PxU32 subSteps = forwardSpeed < sim.getSubStepThreshold() ? sim.getSubStepsBelow() : sim.getSubStepsAbove();
        const float h = dt / static_cast<float>(subSteps);
        // Used to share the sideways force limit among the wheels. It is at least 1 where it
        // divides, because the wheel being handled there is itself enabled.
        PxU32 enabledWheels = 0;
        for (PxU32 w = 0; w < vehicle->getNbWheels(); ++w)
            enabledWheels += sim.getIsWheelDisabled(w) ? 0 : 1;

        for (PxU32 w = 0; w < vehicle->getNbWheels(); ++w)
        {
            PxVehicleWheelsDynData::Wheel& dyn = dynData.mWheels[w];
            PxWheelQueryResult result;
            if (sim.getIsWheelDisabled(w))
            {
                // A disabled wheel still overwrites its slot, with a default result, so no values
                // from an earlier step remain.
                if (out != nullptr && w < outCount)
                    out[w] = result;
                continue;
            }
            PxVehicleWheelsSimData::Wheel wheel;
            wheel.suspension = sim.getSuspensionData(w);
            wheel.wheel = sim.getWheelData(w);
            wheel.travelDirection = sim.getSuspTravelDirection(w);
            wheel.centreOffset = sim.getWheelCentreOffset(w);
            const SuspensionLine line = LineOf(pose, massFrame, wheel);
            const float radius = wheel.wheel.mRadius;
            // The floor keeps the divisions by inertia defined for a wheel with no moment of
            // inertia set.
            const float inertia = std::max(1e-6f, wheel.wheel.mMOI);
            // Steering turns about the axis opposite to the suspension travel, so a tilted
            // suspension tilts the steering axis with it.
            const PxVec3 upLocal = -wheel.travelDirection;
            const PxQuat steer = AxisAngle(upLocal, dyn.steerAngle);
            const PxVec3 wheelForward = pose.q.rotate(steer.rotate(PxVec3(0.0f, 0.0f, 1.0f)));

            result.suspLineStart = line.top;
            result.suspLineDir = line.direction;
            result.suspLineLength = line.length;
            result.steerAngle = dyn.steerAngle;

            // The distance less the radius is how far the wheel centre has moved down the line. A
            // hit at 0.5 with radius 0.3 gives 0.2, which is contact when the travel is 0.3.
            bool contact = simulated && dyn.rayHit && dyn.hit.shape != nullptr && dyn.hit.distance - radius <= line.travel;
            // A wheel in the air is shown hanging at full droop.
            float jounce = -wheel.suspension.mMaxDroop;
            float springForce = 0.0f;
            PxVec3 longDir, latDir, normal;
            if (contact)
            {
                // A hit closer than the radius would put the wheel centre above the top of its
                // travel; the clamp caps the compression at the full travel.
                const float along = std::max(0.0f, dyn.hit.distance - radius);
                const float compression = line.travel - along;
                // Compression counts from full droop and jounce from the rest position. With
                // compression limit 0.1, droop 0.2 and 0.2 along the line, compression is 0.1 and
                // jounce is -0.1.
                jounce = wheel.suspension.mMaxCompression - along;
                // The first step of a contact has no earlier compression to compare with, so its
                // rate is zero and landing causes no damper spike.
                const float rate = dyn.hadCompression ? (compression - dyn.lastCompression) / dt : 0.0f;
                springForce = wheel.suspension.mSpringStrength * compression + wheel.suspension.mSpringDamperRate * rate;
                // The suspension can push but not pull: a fast rebound may make the damper term
                // outweigh the spring. The negated test turns NaN into zero too.
                if (!(springForce > 0.0f))
                    springForce = 0.0f;
                dyn.lastCompression = compression;
                dyn.hadCompression = true;
                normal = Normalized(dyn.hit.normal);
                // The wheel's forward direction is flattened into the contact plane, so tyre
                // forces act along the surface. With the normal on +y and forward on +z, the
                // lateral direction comes out as +x.
                longDir = Normalized(wheelForward - normal * wheelForward.dot(normal));
                latDir = Normalized(normal.cross(longDir));
            }
            else
            {
                // Leaving the ground forgets the last compression, so the next landing starts
                // afresh.
                dyn.hadCompression = false;
            }

            float longSlip = 0.0f, latSlip = 0.0f;
            float longForceSum = 0.0f, latForceSum = 0.0f;
            float vLong = 0.0f, vLat = 0.0f;
            if (contact)
            {
                // Sampled once per update: the sub-steps below change only the wheel's spin and
                // see the same ground velocity throughout.
                const PxVec3 velocity = PxRigidBodyExt::getVelocityAtPos(*actor, dyn.hit.position);
                vLong = velocity.dot(longDir);
                vLat = velocity.dot(latDir);
                // The absolute forward speed keeps the angle within a quarter turn either way,
                // also in reverse, and atan2 stays defined when the point stands still.
                latSlip = std::atan2(vLat, std::fabs(vLong));
            }
            float omega = dyn.rotationSpeed;
            const float friction = frictionPairs.getTypePairFriction(0, 0);
            for (PxU32 step = 0; step < subSteps; ++step)
            {
                float wheelTorque = 0.0f, longForce = 0.0f, latForce = 0.0f, align = 0.0f;
                if (contact)
                {
                    // At 10 forward, a wheel of radius 0.3 spinning at 40 has slip (12 - 10) / 10
                    // = 0.2; a locked wheel has -1. The floor takes over near standstill.
                    longSlip = (omega * radius - vLong) / std::max(std::fabs(vLong), sim.getMinLongSlipDenominator());
                    PxVehicleComputeTireForce shader = dynData.getTireForceShaderFunction();
                    if (shader != nullptr && springForce > 0.0f)
                    {
                        // The load the wheel carries at rest, used to express the current spring
                        // force as a ratio. The floor covers a zero sprung mass or zero gravity.
                        const float restLoad = std::max(1e-6f, wheel.suspension.mSprungMass * g);
                        shader(dyn.shaderData, friction, longSlip, latSlip, 0.0f, omega, radius, radius > 0.0f ? 1.0f / radius : 0.0f,
                               restLoad, springForce / restLoad, springForce, g, g > 0.0f ? 1.0f / g : 0.0f, wheelTorque, longForce,
                               latForce, align);
                        // The shader is supplied from outside, so a non-finite output drops all
                        // three values for this sub-step before they reach the sums or the spin.
                        if (!std::isfinite(wheelTorque) || !std::isfinite(longForce) || !std::isfinite(latForce))
                            wheelTorque = longForce = latForce = 0.0f;
                    }
                }
                longForceSum += longForce;
                latForceSum += latForce;
                omega += (dyn.driveTorque + wheelTorque - wheel.wheel.mDampingRate * omega) * h / inertia;
                // The most spin the brake can remove in this sub-step. Torque 1500, inertia 1 and
                // h 0.005 give 7.5: a spin of 5 stops dead, one of 20 falls to 12.5. Without the
                // test the brake would drive the wheel backwards.
                const float brake = std::fabs(dyn.brakeTorque) * h / inertia;
                if (std::fabs(omega) <= brake)
                    omega = 0.0f;
                else
                    omega -= omega > 0.0f ? brake : -brake;
            }
            // The spin carries over to the next update, so one bad value would otherwise stay for
            // good.
            if (!std::isfinite(omega))
                omega = 0.0f;
            dyn.rotationSpeed = omega;
            // fmod keeps the sign, so a wheel rolling backwards has an angle between minus one
            // turn and zero.
            dyn.rotationAngle = std::fmod(dyn.rotationAngle + omega * dt, kTwoPi);

            if (contact && springForce > 0.0f)
            {
                // The body gets one force for the whole step, so the sub-step forces are averaged
                // rather than added up.
                const float longForce = longForceSum / static_cast<float>(subSteps);
                float latForce = latForceSum / static_cast<float>(subSteps);
                // At low speed the slip angle of a tiny sideways drift is large:
                // the force never more than stops the contact point's sideways
                // drift within the step (the body's effective mass there, shared
                // by the vehicle's wheels), so it cannot flip the drift.
                const float latLimit = EffectiveMass(*actor, dyn.hit.position, latDir) / static_cast<float>(enabledWheels) *
                                       std::fabs(vLat) / dt;
                // With an effective mass of 800, four enabled wheels, a drift of 0.1 and dt of
                // 0.02, the limit is 800 / 4 * 0.1 / 0.02 = 1000.
                latForce = std::max(-latLimit, std::min(latLimit, latForce));
                // Both application points are measured from the centre of mass along the actor's
                // axes, as the wheel centre offset is.
                const PxVec3 suspensionPoint = pose.transform(massFrame.p + sim.getSuspForceAppPointOffset(w));
                const PxVec3 tirePoint = pose.transform(massFrame.p + sim.getTireForceAppPointOffset(w));
                // The spring pushes back along the suspension line, not along the contact normal.
                PxRigidBodyExt::addForceAtPos(*actor, -line.direction * springForce, suspensionPoint, PxForceMode::eFORCE, true);
                const PxVec3 tireForce = longDir * longForce + latDir * latForce;
                if (tireForce.isFinite())
                    PxRigidBodyExt::addForceAtPos(*actor, tireForce, tirePoint, PxForceMode::eFORCE, true);
            }

            if (contact)
            {
                result.isInAir = false;
                result.tireContactShape = dyn.hit.shape;
                result.tireContactActor = dyn.hit.shape->getActor();
                PxMaterial* material = nullptr;
                // Only the shape's first material is asked for; if none comes back, the result
                // keeps its default.
                if (dyn.hit.shape->getMaterials(&material, 1) == 1)
                    result.tireSurfaceMaterial = material;
                result.tireSurfaceType = 0;
                result.tireContactPoint = dyn.hit.position;
                result.tireContactNormal = normal;
                result.tireFriction = friction;
                result.tireLongitudinalDir = longDir;
                result.tireLateralDir = latDir;
                result.longitudinalSlip = longSlip;
                result.lateralSlip = latSlip;
            }
            result.suspJounce = jounce;
            result.suspSpringForce = springForce;
            // In the actor's space, moved against the travel direction by the jounce. The product
            // applies the rolling about x first and the steering second, so the axle turns with
            // the steering.
            result.localPose = PxTransform(massFrame.p + wheel.centreOffset - wheel.travelDirection * jounce,
                                           steer * AxisAngle(PxVec3(1.0f, 0.0f, 0.0f), dyn.rotationAngle));
            // The caller's array may hold fewer entries than the vehicle has wheels; the surplus
            // results are dropped, while forces and spin are still applied.
            if (out != nullptr && w < outCount)
                out[w] = result;
        }
    }
}

bool PxVehicleComputeSprungMasses(PxU32 count, const PxVec3* points, const PxVec3& centre, PxReal totalMass, PxU32 gravityDirection,
                                  PxReal* masses)
{
    // gravityDirection is an axis index: 0, 1 or 2 for x, y or z. On a refusal masses is left
    // untouched.
    if (count == 0 || count > PxVehicleWheelsSimData::eMAX_NB_WHEELS || points == nullptr || masses == nullptr || gravityDirection > 2)
        return false;
    // The two coordinates across the gravity axis.
    const int a = gravityDirection == 0 ? 1 : 0;
    // Gravity along y (1) gives x and z, along x (0) gives y and z, and along z (2) gives x and y.
    const int b = gravityDirection == 2 ? 1 : 2;
    const double M = totalMass;
    double result[PxVehicleWheelsSimData::eMAX_NB_WHEELS];
    bool solved = false;
    if (count == 1)
    {
        // A single point carries everything, wherever it lies relative to the centre.
        result[0] = M;
        solved = true;
    }
    if (!solved && count >= 3)
    {
        double rows[3 * PxVehicleWheelsSimData::eMAX_NB_WHEELS];
        // The three conditions: the masses add up to the total, and their weighted positions match
        // the centre on both axes. Three points fix the masses exactly; with more, the
        // least-squares choice spreads the load, so four corners around a central 1000 take 250
        // each.
        for (PxU32 i = 0; i < count; ++i)
        {
            rows[i] = 1.0;
            rows[count + i] = points[i][a];
            rows[2 * count + i] = points[i][b];
        }
        const double rhs[3] = {M, M * centre[a], M * centre[b]};
        solved = MinimumNorm(rows, 3, rhs, static_cast<int>(count), result);
    }
    if (!solved)
    {
        // On a line: along the direction of the widest spread.
        double da = 0.0, db = 0.0;
        // The spread is measured from the first point: the one farthest from it sets the
        // direction.
        for (PxU32 i = 1; i < count; ++i)
        {
            const double ea = points[i][a] - points[0][a], eb = points[i][b] - points[0][b];
            if (ea * ea + eb * eb > da * da + db * db)
            {
                da = ea;
                db = eb;
            }
        }
        const double length = std::sqrt(da * da + db * db);
        // When all points coincide there is no line to work along, and the even split below takes
        // over.
        if (length > 1e-9)
        {
            double rows[2 * PxVehicleWheelsSimData::eMAX_NB_WHEELS];
            for (PxU32 i = 0; i < count; ++i)
            {
                rows[i] = 1.0;
                // Each point becomes a single coordinate along the line, with the first point at
                // 0, which leaves two conditions instead of three.
                rows[count + i] = ((points[i][a] - points[0][a]) * da + (points[i][b] - points[0][b]) * db) / length;
            }
            // The centre is projected onto the line too, so its distance to the side plays no
            // part. Points at 0 and 2 with the centre at 0.5 and a total of 1000 get 750 and 250.
            const double rhs[2] = {M, M * ((centre[a] - points[0][a]) * da + (centre[b] - points[0][b]) * db) / length};
            solved = MinimumNorm(rows, 2, rhs, static_cast<int>(count), result);
        }
    }
    if (!solved)
    {
        // The last resort keeps the total right but ignores the centre.
        for (PxU32 i = 0; i < count; ++i)
            result[i] = M / count;
    }
    for (PxU32 i = 0; i < count; ++i)
        masses[i] = static_cast<PxReal>(result[i]);
    return true;
}
}  // namespace physx
