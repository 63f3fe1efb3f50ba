// The records that name what a clip's runtime blob animates and what such a
// name resolves to on a concrete hierarchy: a clip keeps one GenericBinding
// per animated value group, in the blob's curve order, in its binding
// constant; an Animator resolves each to a BoundCurve. Path and attribute
// are CRC-32 hashes (of the Transform path below the animated root, of the
// field's property path), or small codes for Transform values and muscles.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Engine/Modules/AnimationBindingInterface.h"
#include "Runtime/Objects/PPtr.h"

namespace VezodEngine
{
namespace Animation
{

// Transform binding attributes.
enum TransformBindingAttribute
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3
};

// The custom type of a muscle binding.
constexpr uint8_t kBindMuscle = 8;

struct AnimationClipBindingConstant
{
    // One per animated value group of the clip's blob, in its curve order.
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    // The objects an object-reference curve's stepped value indexes.
    dynamic_array<PPtr<Object> > pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What one value resolved to.
enum BoundCurveTargetType
{
    kBindTypeUnbound = 0,
    kBindTransformPositionType = 1,
    kBindTransformRotationType = 2,
    kBindTransformScaleType = 3,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptObjectReference = 9
};

inline bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.classID == kAnimatorClassID && binding.customType == kBindMuscle;
}
inline bool IsTransformType(int classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}
inline bool IsPPtrAnimation(const GenericBinding& binding)
{
    return binding.isPPtrCurve != 0;
}
inline bool DoesBindingSupportConstantCurveOptimization(const GenericBinding& binding)
{
    return binding.classID == kTransformClassID;
}
// Floats per value: a rotation takes four, a position or scale three.
inline int GetCurveCountForBindingType(uint32_t transformAttribute)
{
    if (transformAttribute == kBindTransformRotation)
        return 4;
    return transformAttribute == kBindTransformPosition || transformAttribute == kBindTransformScale ? 3 : 1;
}

// The order of a binding map: Transform bindings first (by attribute, then
// path), then by class (as signed), object-reference flag, custom type, path,
// script and attribute.
bool operator<(const GenericBinding& lhs, const GenericBinding& rhs);
}  // namespace Animation
}  // namespace VezodEngine
