// Reads arbitrary bytes as a stored particle system (its game-object
// reference, the eight read-only settings and all sixteen module blocks)
// through both streamed readers, with the system's own stored-form templates
// over stand-ins of the same members (this build has no object model, so
// object references stay numbers).
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size); a system read once must
// write and read back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Particles/ParticleSystemStoredForm.h"
#include "Runtime/ScriptSerialization/BitField.h"
#include "Runtime/Serialization/MathSerializationDefinitions.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamedBinaryRead.h"
#include "Runtime/Serialization/StreamedBinaryWrite.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
void printf_console(const char*, ...) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}
#define INSTANTIATE_FUZZ_TRANSFER(Kind)                      \
    template void KeyframeTpl<float>::Transfer(Kind&);       \
    template void AnimationCurveTpl<float>::Transfer(Kind&); \
    template void GradientNEW::Transfer(Kind&);              \
    template void MinMaxCurve::Transfer(Kind&);              \
    template void MinMaxGradient::Transfer(Kind&);
INSTANTIATE_FUZZ_TRANSFER(StreamedBinaryWrite<false>)
INSTANTIATE_FUZZ_TRANSFER(StreamedBinaryRead<false>)
INSTANTIATE_FUZZ_TRANSFER(StreamedBinaryRead<true>)
#undef INSTANTIATE_FUZZ_TRANSFER

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "ParticleSystemFuzzer: %s\n", what);
        abort();
    }
}

// A stored object reference: file and path identifiers.
struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

#define STAND_IN(Name, Function)                          \
    static const char* GetTypeString() { return #Name; }  \
    template<class TransferFunction>                      \
    void Transfer(TransferFunction& transfer)             \
    {                                                     \
        ParticleSystemStoredForm::Function(*this, transfer); \
    }

struct ReadOnlyState
{
    float lengthInSec = 5.0f, startDelay = 0.0f, speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true, prewarm = false, playOnAwake = true, moveWithTransform = true;
};
struct Initial
{
    STAND_IN(InitialModule, TransferInitial)
    bool enabled = true;
    MinMaxCurve startLifetime, startSpeed, startSize, startRotation;
    MinMaxGradient startColor;
    float gravityModifier = 0.0f, inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;
};
struct Shape
{
    STAND_IN(ShapeModule, TransferShape)
    bool enabled = true;
    int32_t type = 4;
    float radius = 1.0f, angle = 25.0f, length = 5.0f, boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f, arc = 360.0f;
    int32_t placementMode = 0;
    Reference m_Mesh;
    bool randomDirection = false;
};
struct EmissionData
{
    int32_t m_Type = 0;
    MinMaxCurve rate;
    float burstTime[4] = {};
    uint16_t burstParticleCount[4] = {30, 30, 30, 30};
    uint8_t m_BurstCount = 0;
};
struct Emission
{
    STAND_IN(EmissionModule, TransferEmission)
    bool enabled = true;
    EmissionData m_EmissionData;
};
struct Curve
{
    STAND_IN(SizeModule, TransferCurveModule)
    bool enabled = false;
    MinMaxCurve curve;
};
struct CurveBySpeed
{
    STAND_IN(SizeBySpeedModule, TransferCurveBySpeed)
    bool enabled = false;
    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
struct Color
{
    STAND_IN(ColorModule, TransferColor)
    bool enabled = false;
    MinMaxGradient gradient;
};
struct ColorBySpeed
{
    STAND_IN(ColorBySpeedModule, TransferColorBySpeed)
    bool enabled = false;
    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
struct UV
{
    STAND_IN(UVModule, TransferUV)
    bool enabled = false;
    MinMaxCurve frameOverTime;
    int32_t tilesX = 1, tilesY = 1, animationType = 0, rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};
struct Velocity
{
    STAND_IN(VelocityModule, TransferVelocity)
    bool enabled = false;
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};
struct Force
{
    STAND_IN(ForceModule, TransferForce)
    bool enabled = false;
    MinMaxCurve x, y, z;
    bool inWorldSpace = false, randomizePerFrame = false;
};
struct ExternalForces
{
    STAND_IN(ExternalForcesModule, TransferExternalForces)
    bool enabled = false;
    float multiplier = 1.0f;
};
struct ClampVelocity
{
    STAND_IN(ClampVelocityModule, TransferClampVelocity)
    bool enabled = false;
    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace = false, separateAxis = false;
    float dampen = 1.0f;
};
struct Collision
{
    STAND_IN(CollisionModule, TransferCollision)
    bool enabled = false;
    int32_t type = 0;
    Reference planes[6];
    float dampen = 0.0f, bounce = 1.0f, energyLossOnCollision = 0.0f, minKillSpeed = 0.0f, particleRadius = 0.01f;
    BitField collidesWith;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
};
struct Sub
{
    STAND_IN(SubModule, TransferSub)
    bool enabled = false;
    Reference subEmitterBirth, subEmitterBirth1, subEmitterCollision, subEmitterCollision1, subEmitterDeath, subEmitterDeath1;
};
#undef STAND_IN

struct StoredSystem
{
    Reference gameObject;
    ReadOnlyState readOnly;
    Initial initial;
    Shape shape;
    Emission emission;
    Curve size, rotation;
    Color color;
    UV uv;
    Velocity velocity;
    Force force;
    ExternalForces externalForces;
    ClampVelocity clampVelocity;
    CurveBySpeed sizeBySpeed, rotationBySpeed;
    ColorBySpeed colorBySpeed;
    Collision collision;
    Sub sub;

    ReadOnlyState& ReadOnlyState() { return readOnly; }
    void CheckReadOnlyState() {}
    Initial& Initial() { return initial; }
    Shape& Shape() { return shape; }
    Emission& Emission() { return emission; }
    Curve& Size() { return size; }
    Curve& Rotation() { return rotation; }
    Color& Color() { return color; }
    UV& UV() { return uv; }
    Velocity& Velocity() { return velocity; }
    Force& Force() { return force; }
    ExternalForces& ExternalForces() { return externalForces; }
    ClampVelocity& ClampVelocity() { return clampVelocity; }
    CurveBySpeed& SizeBySpeed() { return sizeBySpeed; }
    CurveBySpeed& RotationBySpeed() { return rotationBySpeed; }
    ColorBySpeed& ColorBySpeed() { return colorBySpeed; }
    Collision& Collision() { return collision; }
    Sub& Sub() { return sub; }
    template<class Module>
    void Check(Module&)
    {
    }

    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        ParticleSystemStoredForm::TransferSystem(*this, transfer);
    }
};

template<bool kSwap>
void RoundTrip(const std::vector<uint8_t>& bytes)
{
    StoredSystem first;
    const ReadResult read = ReadFromBytes<kSwap>(bytes, first);
    if (read.outOfBounds)
        return;
    const std::vector<uint8_t> written = WriteToBytes<kSwap>(first);
    StoredSystem second;
    const ReadResult again = ReadFromBytes<kSwap>(written, second);
    Check(!again.outOfBounds && again.endPosition == written.size(), "a written system does not read back whole");
    Check(WriteToBytes<kSwap>(second) == written, "a system read back writes other bytes");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    RoundTrip<false>(bytes);
    RoundTrip<true>(bytes);
    return 0;
}
