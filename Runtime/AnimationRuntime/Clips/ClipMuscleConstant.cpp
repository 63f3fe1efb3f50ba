/*
 * Decides whether a clip's data may be played. ValidateClipMuscleConstant works from the inside
 * out: first the key stream and the dense samples, then the muscle indices and the start and stop
 * values, which are measured against the curve count of the parts just checked. The first failing
 * check writes its reason into problem and ends the run, so problem stays untouched on success.
 * SeekClip and the samplers index with these numbers unchecked, so a rule loosened here has to be
 * made up for there.
 */
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"

#include <cmath>
#include <limits>

#include "Runtime/AnimationRuntime/Clips/KeyStream.h"

namespace kinetra
{
namespace animation
{
namespace
{
// The result is false in every case, so a check can fill in the reason and leave in a single
// return statement.
bool Refuse(std::string& problem, std::string what)
{
    problem = std::move(what);
    return false;
}

bool ValidateKeyStream(const StreamedClip& streamed, std::string& problem)
{
    const uint32_t* words = streamed.data.Get();
    if (streamed.dataSize == 0 || words == nullptr)
        return streamed.curveCount == 0 ? true : Refuse(problem, "streamed curves without a key stream");
    KeyStreamReader reader(words, streamed.dataSize);
    KeyStreamGroup group;
    bool first = true;
    bool ended = false;
    float previous = 0.0f;
    while (reader.Next(group))
    {
        if (ended)
            return Refuse(problem, "key stream groups after the last one");
        // Written as a negated comparison so that a NaN time fails too. A NaN in the first group
        // passes this line but fails at the second group, as nothing is greater than NaN.
        if (!first && !(group.time > previous))
            return Refuse(problem, "key stream groups not in ascending time");
        if (group.time == std::numeric_limits<float>::infinity())
        {
            if (group.keyCount != 0)
                return Refuse(problem, "keys in the key stream's last group");
            ended = true;
        }
        else if (group.keyCount == 0)
            return Refuse(problem, "a key stream group without keys");
        uint32_t lastCurve = 0;
        for (uint32_t k = 0; k < group.keyCount; ++k)
        {
            const uint32_t curve = group.keys[k * kKeyStreamKeyWords];
            if (curve >= streamed.curveCount)
                return Refuse(problem, "a key of curve " + std::to_string(curve) + " in a part of " +
                                           std::to_string(streamed.curveCount) + " streamed curves");
            // Strict order also means that a curve has at most one key in a group.
            if (k > 0 && curve <= lastCurve)
                return Refuse(problem, "keys of a group not in ascending curve order");
            lastCurve = curve;
        }
        previous = group.time;
        first = false;
    }
    // Next returns false both at the end of the words and at a damaged group, so the two are told
    // apart here, before the missing last group is reported.
    if (reader.IsDamaged())
        return Refuse(problem, "a key stream group runs past the stream's end");
    if (!ended)
        return Refuse(problem, "a key stream without its last group");
    return true;
}

bool ValidateDense(const DenseClip& dense, std::string& problem)
{
    if (dense.m_FrameCount < 0)
        return Refuse(problem, "a negative dense frame count");
    // Multiplied in 64 bits: 65536 frames of 65536 curves would wrap to 0 in 32 bits and match an
    // empty sample array.
    if (uint64_t(dense.m_SampleArraySize) != uint64_t(dense.m_FrameCount) * dense.m_CurveCount)
        return Refuse(problem, std::to_string(dense.m_SampleArraySize) + " dense samples for " + std::to_string(dense.m_FrameCount) +
                                   " frames of " + std::to_string(dense.m_CurveCount) + " curves");
    // Five curves with 0 frames and 0 samples pass the product test above, yet there is no frame
    // to sample.
    if (dense.m_CurveCount != 0 && (dense.m_FrameCount == 0 || !std::isfinite(dense.m_SampleRate) || !std::isfinite(dense.m_BeginTime)))
        return Refuse(problem, "dense curves without frames, or with a rate or start that is not a number");
    return true;
}
}  // namespace

uint64_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip != nullptr ? GetClipCurveCount(*clip) : 0;
}

bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, std::string& problem)
{
    if (const Clip* clip = constant.m_Clip.Get())
    {
        if (!ValidateKeyStream(clip->m_StreamedClip, problem) || !ValidateDense(clip->m_DenseClip, problem))
            return false;
        if (clip->m_ConstantClip.dataSize != 0 && clip->m_ConstantClip.data.IsNull())
            return Refuse(problem, "constant curves without values");
    }
    // Without a clip this is 0, so every index must then be -1 and the value count 0.
    const uint64_t curves = GetClipCurveCount(constant);
    for (int i = 0; i < kClipMuscleCount; ++i)
    {
        const int32_t index = constant.m_IndexArray[i];
        if (index < -1 || (index >= 0 && uint64_t(index) >= curves))
            return Refuse(problem, "muscle value " + std::to_string(i) + " names curve " + std::to_string(index) + " of " +
                                       std::to_string(curves));
    }
    if (constant.m_ValueArrayCount != curves || (curves != 0 && constant.m_ValueArrayDelta.IsNull()))
        return Refuse(problem, std::to_string(constant.m_ValueArrayCount) + " start and stop values for " + std::to_string(curves) + " curves");
    return true;
}
}  // namespace animation
}  // namespace kinetra
