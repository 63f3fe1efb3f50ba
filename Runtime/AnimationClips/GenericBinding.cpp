/*
 * Orders bindings by one field after another and moves on only when the earlier fields are equal,
 * so two bindings are equivalent keys only when every field compared for them agrees.
 */
#include "Runtime/AnimationClips/GenericBinding.h"

namespace VezodEngine
{
namespace Animation
{
bool operator<(const GenericBinding& lhs, const GenericBinding& rhs)
{
    // Two Transform bindings are compared by attribute and path alone, so a difference in script,
    // custom type or object-reference flag does not separate them.
    if (lhs.classID == kTransformClassID && rhs.classID == kTransformClassID)
    {
        if (lhs.attribute != rhs.attribute)
            return lhs.attribute < rhs.attribute;
        return lhs.path < rhs.path;
    }
    // Transform bindings sort before every other class.
    const int lhsClass = lhs.classID == kTransformClassID ? -1 : static_cast<int>(lhs.classID);
    const int rhsClass = rhs.classID == kTransformClassID ? -1 : static_cast<int>(rhs.classID);
    if (lhsClass != rhsClass)
        return lhsClass < rhsClass;
    if (lhs.isPPtrCurve != rhs.isPPtrCurve)
        return lhs.isPPtrCurve < rhs.isPPtrCurve;
    if (lhs.customType != rhs.customType)
        return lhs.customType < rhs.customType;
    if (lhs.path != rhs.path)
        return lhs.path < rhs.path;
    if (lhs.script.GetInstanceID() != rhs.script.GetInstanceID())
        return lhs.script.GetInstanceID() < rhs.script.GetInstanceID();
    return lhs.attribute < rhs.attribute;
}
}  // namespace Animation
}  // namespace VezodEngine
