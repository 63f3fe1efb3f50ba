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
Field Key(float time, float value)
{
    return Struct("data", "Keyframe", {Float("time", time), Float("value", value), Float("inSlope", 0), Float("outSlope", 0)});
}

// A curve of two keys from the first value to the second.
Field Curve(const char* name, float from, float to)
{
    return Struct(name, "AnimationCurve",
                  {Array("m_Curve", "vector", Key(0, 0), {Key(0, from), Key(1, to)}), Int("m_PreInfinity", 2), Int("m_PostInfinity", 2)});
}

// "scalar", the upper and lower curves, the state, then alignment.
Field MinMaxCurve(const char* name, float scalar, int16_t state)
{
    return Struct(name, "MinMaxCurve",
                  {Float("scalar", scalar), Curve("maxCurve", 1, 0.5f), Curve("minCurve", 0.25f, 0.75f), SInt16("minMaxState", state).Aligned()});
}

// Eight colour keys, eight colour and eight alpha times, the two counts and
// alignment; every node carries meta flag 1.
Field Gradient(const char* name, uint32_t first, uint32_t second)
{
    std::vector<Field> fields;
    for (int i = 0; i < 8; ++i)
        fields.push_back(Color32(("key" + std::to_string(i)).c_str(), i == 0 ? first : i == 1 ? second : 0));
    for (int i = 0; i < 8; ++i)
        fields.push_back(UInt16(("ctime" + std::to_string(i)).c_str(), i == 1 ? 65535 : 0));
    for (int i = 0; i < 8; ++i)
        fields.push_back(UInt16(("atime" + std::to_string(i)).c_str(), i == 1 ? 65535 : 0));
    fields.push_back(UInt8("m_NumColorKeys", 2));
    fields.push_back(UInt8("m_NumAlphaKeys", 2).Aligned());
    return Struct(name, "GradientNEW", fields);
}

// The two gradients, the two colours, the state, then alignment.
Field MinMaxGradient(const char* name, int16_t state)
{
    return Struct(name, "MinMaxGradient",
                  {Gradient("maxGradient", 0xFF0000FFu, 0x0000FFFFu), Gradient("minGradient", 0x00FF00FFu, 0xFFFFFFFFu),
                   Color32("minColor", 0x10203040u), Color32("maxColor", 0x50607080u), SInt16("minMaxState", state).Aligned()});
}

// A module block: its class name as key and type, "enabled" and alignment,
// then the module's own fields.
Field Module(const char* name, bool enabled, std::vector<Field> fields)
{
    fields.insert(fields.begin(), Bool("enabled", enabled).Aligned());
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
    const std::vector<Field> settings = {Float("lengthInSec", 4), Float("startDelay", 0.5f), Float("speed", 1.5f), UInt("randomSeed", 1234),
                                         Bool("looping", true), Bool("prewarm", false), Bool("playOnAwake", true), Bool("moveWithTransform", false)};
    fields.insert(fields.end(), settings.begin(), settings.end());
    const std::vector<Field> modules = {
        Module("InitialModule", true,
               {MinMaxCurve("startLifetime", 3, 0), MinMaxCurve("startSpeed", 2, 3), MinMaxGradient("startColor", 2),
                MinMaxCurve("startSize", 0.5f, 1), MinMaxCurve("startRotation", 0.25f, 2), Float("gravityModifier", 0.75f),
                Float("inheritVelocity", 0.5f), Int("maxNumParticles", 500)}),
        Module("ShapeModule", true,
               {Int("type", 5), Float("radius", 2), Float("angle", 30), Float("length", 4), Float("boxX", 1), Float("boxY", 2), Float("boxZ", 3),
                Float("arc", 180), Int("placementMode", 2), Ref("m_Mesh", "Mesh", mesh), Bool("randomDirection", true).Aligned()}),
        Module("EmissionModule", true,
               {Int("m_Type", 0), MinMaxCurve("rate", 20, 0), UInt16("cnt0", 30), UInt16("cnt1", 5), UInt16("cnt2", 0), UInt16("cnt3", 0),
                Float("time0", 0.5f), Float("time1", 1), Float("time2", 0), Float("time3", 0), UInt8("m_BurstCount", 2).Aligned()}),
        Module("SizeModule", true, {MinMaxCurve("curve", 1, 1)}),
        Module("RotationModule", false, {MinMaxCurve("curve", 0.5f, 0)}),
        Module("ColorModule", true, {MinMaxGradient("gradient", 1)}),
        Module("UVModule", true,
               {MinMaxCurve("frameOverTime", 1, 1), Int("tilesX", 4), Int("tilesY", 2), Int("animationType", 1), Int("rowIndex", 1),
                Float("cycles", 2), Bool("randomRow", true).Aligned()}),
        Module("VelocityModule", false,
               {MinMaxCurve("x", 1, 0), MinMaxCurve("y", 0.5f, 3), MinMaxCurve("z", 0.25f, 0), Bool("inWorldSpace", true).Aligned()}),
        Module("ForceModule", true,
               {MinMaxCurve("x", 0, 0), MinMaxCurve("y", -9.5f, 0), MinMaxCurve("z", 1, 3), Bool("inWorldSpace", false),
                Bool("randomizePerFrame", true).Aligned()}),
        Module("ExternalForcesModule", false, {Float("multiplier", 0.5f)}),
        Module("ClampVelocityModule", true,
               {MinMaxCurve("x", 1, 0), MinMaxCurve("y", 1, 0), MinMaxCurve("z", 1, 0), MinMaxCurve("magnitude", 4, 0),
                Bool("separateAxis", true), Bool("inWorldSpace", false).Aligned(), Float("dampen", 0.5f)}),
        Module("SizeBySpeedModule", false, {MinMaxCurve("curve", 1, 1), Vector2("range", 0, 4)}),
        Module("RotationBySpeedModule", false, {MinMaxCurve("curve", 0.5f, 0), Vector2("range", 1, 3)}),
        Module("ColorBySpeedModule", false, {MinMaxGradient("gradient", 3), Vector2("range", 0, 2)}),
        // Aligned after "particleRadius" and after "quality", nowhere else.
        Module("CollisionModule", true,
               {Int("type", 0), Ref("plane0", "Transform", transform), Ref("plane1", "Transform", 0), Ref("plane2", "Transform", 0),
                Ref("plane3", "Transform", 0), Ref("plane4", "Transform", 0), Ref("plane5", "Transform", 0), Float("dampen", 0.25f),
                Float("bounce", 0.5f), Float("energyLossOnCollision", 0.125f), Float("minKillSpeed", 0.5f),
                Float("particleRadius", 0.05f).Aligned(), Mask("collidesWith", 0x7FFFFFFFu), Int("quality", 1).Aligned(),
                Float("voxelSize", 0.25f), Bool("collisionMessages", true)}),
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
