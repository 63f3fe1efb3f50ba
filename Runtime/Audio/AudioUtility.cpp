/*
 * Gives the audio components the factor for their velocities and the comparing, copying and time
 * scaling of curves on which their curve accessors rest.
 */
#include "Runtime/Audio/AudioUtility.h"

#include <cmath>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Time/TimeManager.h"

float AudioInverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetInvDeltaTime() : 1.0f;
}

bool SameAudioCurve(const AnimationCurve& a, const AnimationCurve& b)
{
    if (a.GetKeyCount() != b.GetKeyCount() || a.GetPreInfinity() != b.GetPreInfinity() || a.GetPostInfinity() != b.GetPostInfinity())
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const KeyframeFloat &x = a.GetKey(i), &y = b.GetKey(i);
        if (!(x.time == y.time && x.value == y.value && x.inSlope == y.inSlope && x.outSlope == y.outSlope))
            return false;
    }
    return true;
}

AnimationCurve* CopyAudioCurve(const AnimationCurve& curve)
{
    AnimationCurve* copy = VEZOD_NEW(AnimationCurve, kMemAudio)(kMemAudio);
    copy->GetKeys() = curve.GetKeys();
    copy->InvalidateCache();
    return copy;
}

void NormalizeAudioCurveTime(AnimationCurve& curve)
{
    // Without keys, the index of the last key would be -1.
    if (curve.GetKeyCount() == 0)
        return;
    float last = curve.GetKey(curve.GetKeyCount() - 1).time;
    // The negated test also turns away NaN. Keys at 0, 5 and 20 move to 0, 0.25 and 1.
    if (!(last > 0.0f) || !std::isfinite(last))
        return;
    ScaleCurveTime(curve, 1.0f / last);
}
