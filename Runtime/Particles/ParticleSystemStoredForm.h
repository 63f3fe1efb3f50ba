// The stored form of a particle system: the eight read-only settings, then
// the sixteen module blocks in file order, each a nested field whose key and
// type are the module's class name and which begins with "enabled" and an
// alignment step.
//
// Files rely on the field order and the alignment steps: they are written
// exactly as they are read.
#pragma once

#include "Runtime/Objects/Transfer/TransferBase.h"
#include "Runtime/Particles/MinMaxCurveTransfer.h"

namespace ParticleSystemStoredForm
{
// Shared opening of the module blocks: the functions below call it before touching a field of
// their own. The flag comes first and the alignment step second, so the field after it starts on
// an aligned position. Dropping or moving the call in one function would shift the later fields of
// that block, and with them the blocks that follow.
template<class Module, class TransferFunction>
void TransferBase(Module& module, TransferFunction& transfer)
{
    transfer.Transfer(module.enabled, "enabled");
    transfer.Align();
}

// The four 4-byte values and four flags fill 20 bytes with no alignment step.
template<class State, class TransferFunction>
void TransferReadOnlyState(State& state, TransferFunction& transfer)
{
    // The values come before the flags so that the group closes on a multiple of four: 4 x 4 + 4 x
    // 1 = 20. A fifth flag would end it at 21 and call for an alignment step, which would change
    // the stored form.
    transfer.Transfer(state.lengthInSec, "lengthInSec");
    transfer.Transfer(state.startDelay, "startDelay");
    transfer.Transfer(state.speed, "speed");
    transfer.Transfer(state.randomSeed, "randomSeed");
    transfer.Transfer(state.looping, "looping");
    transfer.Transfer(state.prewarm, "prewarm");
    transfer.Transfer(state.playOnAwake, "playOnAwake");
    transfer.Transfer(state.moveWithTransform, "moveWithTransform");
}

// The block ends on the integer maxNumParticles, so it has no closing alignment step, unlike the
// blocks that end on a flag.
template<class Module, class TransferFunction>
void TransferInitial(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.startLifetime, "startLifetime");
    transfer.Transfer(m.startSpeed, "startSpeed");
    transfer.Transfer(m.startColor, "startColor");
    transfer.Transfer(m.startSize, "startSize");
    transfer.Transfer(m.startRotation, "startRotation");
    transfer.Transfer(m.gravityModifier, "gravityModifier");
    transfer.Transfer(m.inheritVelocity, "inheritVelocity");
    transfer.Transfer(m.maxNumParticles, "maxNumParticles");
}

// The fields are stored whatever type says: no branch looks at the shape, so a box also carries
// radius, arc and the mesh reference. That keeps the field list the same for each shape.
template<class Module, class TransferFunction>
void TransferShape(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.type, "type");
    transfer.Transfer(m.radius, "radius");
    transfer.Transfer(m.angle, "angle");
    transfer.Transfer(m.length, "length");
    transfer.Transfer(m.boxX, "boxX");
    transfer.Transfer(m.boxY, "boxY");
    transfer.Transfer(m.boxZ, "boxZ");
    transfer.Transfer(m.arc, "arc");
    transfer.Transfer(m.placementMode, "placementMode");
    transfer.Transfer(m.m_Mesh, "m_Mesh");
    transfer.Transfer(m.randomDirection, "randomDirection");
    transfer.Align();
}

// All four burst entries are stored whatever the burst count says.
template<class Module, class TransferFunction>
void TransferEmission(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    // The emission data is a nested struct in memory but not in the file: its fields sit at the
    // same level as "enabled", under no key of their own.
    auto& data = m.m_EmissionData;
    transfer.Transfer(data.m_Type, "m_Type");
    transfer.Transfer(data.rate, "rate");
    static const char* const kCounts[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kTimes[] = {"time0", "time1", "time2", "time3"};
    // The four counts are stored together and then the four times, not as count and time pairs.
    // Merging the two loops into one would change the order to cnt0, time0, cnt1 and so on.
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(data.burstParticleCount[i], kCounts[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(data.burstTime[i], kTimes[i]);
    // The burst count follows the entries, so on reading it is not yet known while the loops above
    // run and cannot serve as their limit.
    transfer.Transfer(data.m_BurstCount, "m_BurstCount");
    transfer.Align();
}

// Serves a module with one curve beyond the flag. Module is a template parameter, so a type fits
// as soon as it has enabled and curve members; the key stays "curve" for each of them.
template<class Module, class TransferFunction>
void TransferCurveModule(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.curve, "curve");
}

// Same start as TransferCurveModule, with the speed range stored behind the curve.
template<class Module, class TransferFunction>
void TransferCurveBySpeed(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.curve, "curve");
    transfer.Transfer(m.range, "range");
}

// Gradient counterpart of TransferCurveModule: the flag, the alignment step, then one gradient.
template<class Module, class TransferFunction>
void TransferColor(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.gradient, "gradient");
}

// The range comes behind the gradient, in the same place as in TransferCurveBySpeed.
template<class Module, class TransferFunction>
void TransferColorBySpeed(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.gradient, "gradient");
    transfer.Transfer(m.range, "range");
}

template<class Module, class TransferFunction>
void TransferUV(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.frameOverTime, "frameOverTime");
    transfer.Transfer(m.tilesX, "tilesX");
    transfer.Transfer(m.tilesY, "tilesY");
    transfer.Transfer(m.animationType, "animationType");
    transfer.Transfer(m.rowIndex, "rowIndex");
    transfer.Transfer(m.cycles, "cycles");
    // The flag is kept to the end of the block, so a single alignment step after it is enough.
    transfer.Transfer(m.randomRow, "randomRow");
    transfer.Align();
}

// The three axis curves are stored one after another, and the space flag that applies to all three
// follows once.
template<class Module, class TransferFunction>
void TransferVelocity(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.x, "x");
    transfer.Transfer(m.y, "y");
    transfer.Transfer(m.z, "z");
    transfer.Transfer(m.inWorldSpace, "inWorldSpace");
    transfer.Align();
}

template<class Module, class TransferFunction>
void TransferForce(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.x, "x");
    transfer.Transfer(m.y, "y");
    transfer.Transfer(m.z, "z");
    // Two flags stand side by side and share the alignment step after them. An Align between them
    // would move randomizePerFrame.
    transfer.Transfer(m.inWorldSpace, "inWorldSpace");
    transfer.Transfer(m.randomizePerFrame, "randomizePerFrame");
    transfer.Align();
}

// The block closes on multiplier with no alignment step, so the next block starts right behind
// that value.
template<class Module, class TransferFunction>
void TransferExternalForces(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.multiplier, "multiplier");
}

// The flags are stored separateAxis first.
template<class Module, class TransferFunction>
void TransferClampVelocity(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.x, "x");
    transfer.Transfer(m.y, "y");
    transfer.Transfer(m.z, "z");
    transfer.Transfer(m.magnitude, "magnitude");
    transfer.Transfer(m.separateAxis, "separateAxis");
    transfer.Transfer(m.inWorldSpace, "inWorldSpace");
    // The alignment step sits inside the block here because dampen follows the flags. At the end
    // of the block it would leave dampen directly behind the second flag.
    transfer.Align();
    transfer.Transfer(m.dampen, "dampen");
}

template<class Module, class TransferFunction>
void TransferCollision(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    static const char* const kPlanes[] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    transfer.Transfer(m.type, "type");
    // All six plane references are stored, set or not and whatever type says, so the number of
    // fields does not depend on the collision settings.
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m.planes[i], kPlanes[i]);
    transfer.Transfer(m.dampen, "dampen");
    transfer.Transfer(m.bounce, "bounce");
    transfer.Transfer(m.energyLossOnCollision, "energyLossOnCollision");
    transfer.Transfer(m.minKillSpeed, "minKillSpeed");
    transfer.Transfer(m.particleRadius, "particleRadius");
    // This Align and the one after quality are steps of the stored order and belong exactly here,
    // even where the position is already aligned.
    transfer.Align();
    transfer.Transfer(m.collidesWith, "collidesWith");
    transfer.Transfer(m.quality, "quality");
    transfer.Align();
    transfer.Transfer(m.voxelSize, "voxelSize");
    // The last flag is not followed by padding: the sub-emitter block starts
    // right after it.
    transfer.Transfer(m.collisionMessages, "collisionMessages");
}

// Two references for each event, stored as birth, collision, death. The playback code numbers the
// events 0, 1 and 2 in the same order.
template<class Module, class TransferFunction>
void TransferSub(Module& m, TransferFunction& transfer)
{
    TransferBase(m, transfer);
    transfer.Transfer(m.subEmitterBirth, "subEmitterBirth");
    transfer.Transfer(m.subEmitterBirth1, "subEmitterBirth1");
    transfer.Transfer(m.subEmitterCollision, "subEmitterCollision");
    transfer.Transfer(m.subEmitterCollision1, "subEmitterCollision1");
    transfer.Transfer(m.subEmitterDeath, "subEmitterDeath");
    transfer.Transfer(m.subEmitterDeath1, "subEmitterDeath1");
}

// Everything after the component's own fields, in file order; body gives
// the read-only state and the sixteen modules, and Check(module) runs after
// the blocks that are checked.
template<class Body, class TransferFunction>
void TransferSystem(Body& body, TransferFunction& transfer)
{
    // The read-only state is transferred straight into the component's own level, without a key,
    // while the modules below are nested fields. Its check runs before the first module is
    // transferred.
    TransferReadOnlyState(body.ReadOnlyState(), transfer);
    body.CheckReadOnlyState();
    // Each check directly follows the block it belongs to, so it runs before the next block is
    // transferred. Nine modules have one; size, rotation, colour, velocity, force, external forces
    // and sub-emitters have none.
    transfer.Transfer(body.Initial(), "InitialModule");
    body.Check(body.Initial());
    transfer.Transfer(body.Shape(), "ShapeModule");
    body.Check(body.Shape());
    transfer.Transfer(body.Emission(), "EmissionModule");
    body.Check(body.Emission());
    transfer.Transfer(body.Size(), "SizeModule");
    transfer.Transfer(body.Rotation(), "RotationModule");
    transfer.Transfer(body.Color(), "ColorModule");
    transfer.Transfer(body.UV(), "UVModule");
    body.Check(body.UV());
    transfer.Transfer(body.Velocity(), "VelocityModule");
    transfer.Transfer(body.Force(), "ForceModule");
    transfer.Transfer(body.ExternalForces(), "ExternalForcesModule");
    transfer.Transfer(body.ClampVelocity(), "ClampVelocityModule");
    body.Check(body.ClampVelocity());
    transfer.Transfer(body.SizeBySpeed(), "SizeBySpeedModule");
    body.Check(body.SizeBySpeed());
    transfer.Transfer(body.RotationBySpeed(), "RotationBySpeedModule");
    body.Check(body.RotationBySpeed());
    transfer.Transfer(body.ColorBySpeed(), "ColorBySpeedModule");
    body.Check(body.ColorBySpeed());
    transfer.Transfer(body.Collision(), "CollisionModule");
    body.Check(body.Collision());
    transfer.Transfer(body.Sub(), "SubModule");
}
}  // namespace ParticleSystemStoredForm
