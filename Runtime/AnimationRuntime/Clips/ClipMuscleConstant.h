// The run-time form of an animation clip: its curve data (Clip), its human
// pose reference data, the map from the 155 muscle-clip values to the clip's
// curves, each curve's value at the start and stop time, and the clip's time
// range and loop settings. A clip asset stores it as its last fields and reads
// it into the clip's own chained allocator; the player reads it, writes it back
// as stored and never builds it from curves.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/AnimationRuntime/Blob/StaticArrayTransfer.h"
#include "Runtime/AnimationRuntime/Clips/Clip.h"
#include "Runtime/AnimationRuntime/Human/HumanPose.h"
#include "Runtime/AnimationRuntime/Math/Xform.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"

namespace kinetra
{
namespace animation
{
// The number of muscle-clip values (see MuscleClipTables.h).
constexpr int kClipMuscleCount = 155;

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct alignas(16) ClipMuscleConstant
{
    ClipMuscleConstant()
    {
        for (int i = 0; i < kClipMuscleCount; ++i)
            m_IndexArray[i] = -1;
    }

    human::HumanPose m_DeltaPose;
    math::xform m_StartX;
    math::xform m_LeftFootStartX;
    math::xform m_RightFootStartX;
    math::float4 m_AverageSpeed = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kClipMuscleCount];
    uint32_t m_ValueArrayCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(ClipMuscleConstant) == 1920, "the muscle constant has the size of the player's blob layout");

// The check a constant passes after every read, before anything plays it
// (sampling indexes per-curve caches and frames, the clip evaluation indexes
// curves, with numbers taken from the data). True when the key stream is well
// formed (groups that fit the words, in strictly ascending time, curve indices
// below the part's curve count and ascending within a group, keys in every
// finite group, a last group at +infinity without keys), the dense part holds
// frame count times curve count samples at a finite rate and start, every
// muscle index is -1 or a curve of the clip, and there is one start and stop
// value per curve. Otherwise false, with what is wrong in problem.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, std::string& problem);
// The clip's curve count: 0 without curve data.
uint64_t GetClipCurveCount(const ClipMuscleConstant& constant);

template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    {
        StaticArrayTransfer<int32_t, kClipMuscleCount> indices(m_IndexArray);
        transfer.Transfer(indices, "m_IndexArray");
    }
    OffsetPtrArrayTransfer<ValueDelta> deltas(m_ValueArrayDelta, m_ValueArrayCount, BlobAllocator(transfer));
    transfer.Transfer(deltas, "m_ValueArrayDelta");
    transfer.Transfer(m_Mirror, "m_Mirror");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Data of version 1 had no loop-time flag of its own: the loop-blend
        // flag stood for it. The flag's stored byte counts by its lowest bit.
        uint8_t loopTime = m_LoopTime ? 1 : 0;
        transfer.TransferWithTypeString(loopTime, "m_LoopTime", "bool");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        if (transfer.IsVersionSmallerOrEqual(1))
            loopTime = m_LoopBlend ? 1 : 0;
        m_LoopTime = (loopTime & 1) != 0;
    }
    else
    {
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    }
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
}
}  // namespace animation
}  // namespace kinetra
