// The stored forms of gradients, keyframes and animation curves, instantiated
// for every transfer kind.
#include "Runtime/Objects/Transfer/MathSerialization.h"

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Objects/Transfer/MathSerializationDefinitions.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

// Explicit instantiation emits the code of each named member in this unit, so callers that see
// just the declaration can link against it. The template definitions must therefore be included
// above. A value type added to the curves needs its own keyframe and curve line here.
#define VEZOD_INSTANTIATE_MATH_TRANSFER(Kind)                                   \
    template void GradientNEW::Transfer(Kind&);                                 \
    template void KeyframeTpl<float>::Transfer(Kind&);                          \
    template void KeyframeTpl<Vector3f>::Transfer(Kind&);                       \
    template void KeyframeTpl<Quaternionf>::Transfer(Kind&);                    \
    template void AnimationCurveTpl<float>::Transfer(Kind&);                    \
    template void AnimationCurveTpl<Vector3f>::Transfer(Kind&);                 \
    template void AnimationCurveTpl<Quaternionf>::Transfer(Kind&);

// Each bool argument makes a distinct class, so both variants of the streamed reader and writer
// are listed. A further transfer kind needs a line too, or its uses elsewhere may fail to link.
VEZOD_INSTANTIATE_MATH_TRANSFER(StreamedBinaryWrite<false>)
VEZOD_INSTANTIATE_MATH_TRANSFER(StreamedBinaryWrite<true>)
VEZOD_INSTANTIATE_MATH_TRANSFER(StreamedBinaryRead<false>)
VEZOD_INSTANTIATE_MATH_TRANSFER(StreamedBinaryRead<true>)
VEZOD_INSTANTIATE_MATH_TRANSFER(RemapPPtrTransfer)
VEZOD_INSTANTIATE_MATH_TRANSFER(ProxyTransfer)
VEZOD_INSTANTIATE_MATH_TRANSFER(SafeBinaryRead)
#undef VEZOD_INSTANTIATE_MATH_TRANSFER
