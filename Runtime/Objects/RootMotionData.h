// The animator's root motion of one frame, handed to "OnAnimatorMoveBuiltin"
// and applied by whichever body component on the object takes it first.
#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight;
    bool didApply;
};
