// The stored form of a particle system with all sixteen module blocks,
// transcribed from the system's field list and each module's. Every value is
// inside the range the modules' consistency checks keep, which run during the
// read, so that what is read is what was laid out.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// "scalar", the upper and lower curves, the state, then alignment.
Field MinMaxCurve(const char* name, float scalar, int16_t state)
{
    return Struct(name, "MinMaxCurve",
                  {Leaf("scalar", "float", scalar), Curve("maxCurve", {{0, 1, 0, 0}, {1, 0.5f, 0, 0}}), Curve("minCurve", {{0, 0.25f, 0, 0}, {1, 0.75f, 0, 0}}), Leaf("minMaxState", "SInt16", state).Aligned()});
}

// The two gradients, the two colours, the state, then alignment.
Field MinMaxGradient(const char* name, int16_t state)
{
    return Struct(name, "MinMaxGradient",
                  {Gradient("maxGradient", 0xFF0000FFu, 0x0000FFFFu), Gradient("minGradient", 0x00FF00FFu, 0xFFFFFFFFu),
                   Color32("minColor", 0x10203040u), Color32("maxColor", 0x50607080u), Leaf("minMaxState", "SInt16", state).Aligned()});
}

// A module block: its class name as key and type, "enabled" and alignment,
// then the module's own fields.
Field Module(const char* name, bool enabled, std::vector<Field> fields)
{
    fields.insert(fields.begin(), Leaf("enabled", "bool", enabled).Aligned());
    return Struct(name, name, fields);
}

std::vector<Field> ParticleSystemFields(Context& context)
{
    const int32_t mesh = context.MakeID(kMeshClassID);
    const int32_t transform = context.MakeID(kTransformClassID);
    const int32_t subSystem = context.MakeID(kParticleSystemClassID);
    std::vector<Field> fields = ComponentFields(0);
    // The read-only settings: four 4-byte values and four flags, 20 bytes
    // with no alignment step.
    const std::vector<Field> settings = {Leaf("lengthInSec", "float", 4), Leaf("startDelay", "float", 0.5f), Leaf("speed", "float", 1.5f), Leaf("randomSeed", "unsigned int", 1234),
                                         Leaf("looping", "bool", true), Leaf("prewarm", "bool", false), Leaf("playOnAwake", "bool", true), Leaf("moveWithTransform", "bool", false)};
    fields.insert(fields.end(), settings.begin(), settings.end());
    const std::vector<Field> modules = {
        Module("InitialModule", true,
               {MinMaxCurve("startLifetime", 3, 0), MinMaxCurve("startSpeed", 2, 3), MinMaxGradient("startColor", 2),
                MinMaxCurve("startSize", 0.5f, 1), MinMaxCurve("startRotation", 0.25f, 2), Leaf("gravityModifier", "float", 0.75f),
                Leaf("inheritVelocity", "float", 0.5f), Leaf("maxNumParticles", "int", 500)}),
        Module("ShapeModule", true,
               {Leaf("type", "int", 5), Leaf("radius", "float", 2), Leaf("angle", "float", 30), Leaf("length", "float", 4), Leaf("boxX", "float", 1), Leaf("boxY", "float", 2), Leaf("boxZ", "float", 3),
                Leaf("arc", "float", 180), Leaf("placementMode", "int", 2), Ref("m_Mesh", "Mesh", mesh), Leaf("randomDirection", "bool", true).Aligned()}),
        Module("EmissionModule", true,
               {Leaf("m_Type", "int", 0), MinMaxCurve("rate", 20, 0), Leaf("cnt0", "UInt16", 30), Leaf("cnt1", "UInt16", 5), Leaf("cnt2", "UInt16", 0), Leaf("cnt3", "UInt16", 0),
                Leaf("time0", "float", 0.5f), Leaf("time1", "float", 1), Leaf("time2", "float", 0), Leaf("time3", "float", 0), Leaf("m_BurstCount", "UInt8", 2).Aligned()}),
        Module("SizeModule", true, {MinMaxCurve("curve", 1, 1)}),
        Module("RotationModule", false, {MinMaxCurve("curve", 0.5f, 0)}),
        Module("ColorModule", true, {MinMaxGradient("gradient", 1)}),
        Module("UVModule", true,
               {MinMaxCurve("frameOverTime", 1, 1), Leaf("tilesX", "int", 4), Leaf("tilesY", "int", 2), Leaf("animationType", "int", 1), Leaf("rowIndex", "int", 1),
                Leaf("cycles", "float", 2), Leaf("randomRow", "bool", true).Aligned()}),
        Module("VelocityModule", false,
               {MinMaxCurve("x", 1, 0), MinMaxCurve("y", 0.5f, 3), MinMaxCurve("z", 0.25f, 0), Leaf("inWorldSpace", "bool", true).Aligned()}),
        Module("ForceModule", true,
               {MinMaxCurve("x", 0, 0), MinMaxCurve("y", -9.5f, 0), MinMaxCurve("z", 1, 3), Leaf("inWorldSpace", "bool", false),
                Leaf("randomizePerFrame", "bool", true).Aligned()}),
        Module("ExternalForcesModule", false, {Leaf("multiplier", "float", 0.5f)}),
        Module("ClampVelocityModule", true,
               {MinMaxCurve("x", 1, 0), MinMaxCurve("y", 1, 0), MinMaxCurve("z", 1, 0), MinMaxCurve("magnitude", 4, 0),
                Leaf("separateAxis", "bool", true), Leaf("inWorldSpace", "bool", false).Aligned(), Leaf("dampen", "float", 0.5f)}),
        Module("SizeBySpeedModule", false, {MinMaxCurve("curve", 1, 1), Vector2("range", 0, 4)}),
        Module("RotationBySpeedModule", false, {MinMaxCurve("curve", 0.5f, 0), Vector2("range", 1, 3)}),
        Module("ColorBySpeedModule", false, {MinMaxGradient("gradient", 3), Vector2("range", 0, 2)}),
        // Aligned after "particleRadius" and after "quality", nowhere else.
        Module("CollisionModule", true,
               {Leaf("type", "int", 0), Ref("plane0", "Transform", transform), Ref("plane1", "Transform", 0), Ref("plane2", "Transform", 0),
                Ref("plane3", "Transform", 0), Ref("plane4", "Transform", 0), Ref("plane5", "Transform", 0), Leaf("dampen", "float", 0.25f),
                Leaf("bounce", "float", 0.5f), Leaf("energyLossOnCollision", "float", 0.125f), Leaf("minKillSpeed", "float", 0.5f),
                Leaf("particleRadius", "float", 0.05f).Aligned(), Mask("collidesWith", 0x7FFFFFFFu), Leaf("quality", "int", 1).Aligned(),
                Leaf("voxelSize", "float", 0.25f), Leaf("collisionMessages", "bool", true)}),
        Module("SubModule", true,
               {Ref("subEmitterBirth", "ParticleSystem", subSystem), Ref("subEmitterBirth1", "ParticleSystem", 0),
                Ref("subEmitterCollision", "ParticleSystem", subSystem), Ref("subEmitterCollision1", "ParticleSystem", 0),
                Ref("subEmitterDeath", "ParticleSystem", 0), Ref("subEmitterDeath1", "ParticleSystem", subSystem)}),
    };
    fields.insert(fields.end(), modules.begin(), modules.end());
    return fields;
}

const StoredFormClass kParticleLayouts[] = {
    {"ParticleSystem", kParticleSystemClassID, ParticleSystemFields},
};
VEZOD_STORED_FORM_CLASSES(kParticleLayouts);
}  // namespace
