// VezodEngine.Transform: local and world pose, parenting, sibling order,
// children, path search and rotations.
#include "Runtime/Bindings/Generated/ExportVezodEngineTransformBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/Transform.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// SetAsLastSibling's index: the largest signed 32-bit value, clamped to the end.
constexpr int kLastSiblingIndex = 2147483647;
}  // namespace

// When the receiver does not resolve, value is not written and the caller's slot keeps its earlier
// contents. The other getters here that fill a reference behave the same way.
void Transform_CUSTOM_INTERNAL_get_position(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetPosition();
}

void Transform_CUSTOM_INTERNAL_set_position(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        t->SetPosition(value);
}

void Transform_CUSTOM_INTERNAL_get_localPosition(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetLocalPosition();
}

void Transform_CUSTOM_INTERNAL_set_localPosition(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        t->SetLocalPosition(value);
}

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetLocalEulerAngles();
}

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        t->SetLocalEulerAngles(value);
}

void Transform_CUSTOM_INTERNAL_get_rotation(ReadOnlyScriptingObjectOfType<Transform> self, Quaternionf& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetRotation();
}

void Transform_CUSTOM_INTERNAL_set_rotation(ReadOnlyScriptingObjectOfType<Transform> self, Quaternionf& value)
{
    if (Transform* t = Resolve(self))
        t->SetRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localRotation(ReadOnlyScriptingObjectOfType<Transform> self, Quaternionf& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetLocalRotation();
}

void Transform_CUSTOM_INTERNAL_set_localRotation(ReadOnlyScriptingObjectOfType<Transform> self, Quaternionf& value)
{
    if (Transform* t = Resolve(self))
        t->SetLocalRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetLocalScale();
}

void Transform_CUSTOM_INTERNAL_set_localScale(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        t->SetLocalScale(value);
}

MonoObject* Transform_Get_Custom_PropParentInternal(ReadOnlyScriptingObjectOfType<Transform> self)
{
    Transform* t = Resolve(self);
    // A transform without a parent hands a null pointer to ScriptingWrapperFor, so that function
    // has to accept null.
    return t != nullptr ? Scripting::ScriptingWrapperFor(t->GetParent()) : nullptr;
}

void Transform_Set_Custom_PropParentInternal(ReadOnlyScriptingObjectOfType<Transform> self, ReadOnlyScriptingObjectOfType<Transform> value)
{
    // The new parent is read with GetPtr instead of Resolve because null is a valid value: it
    // unparents the transform, as DetachChildren does with nullptr. This property has no flag to
    // choose with and keeps the world pose.
    if (Transform* t = Resolve(self))
        t->SetParent(value.GetPtr(), Transform::kKeepWorldPose);
}

void Transform_CUSTOM_SetParent(ReadOnlyScriptingObjectOfType<Transform> self, ReadOnlyScriptingObjectOfType<Transform> parent, ScriptingBool worldPositionStays)
{
    // Any non-zero flag keeps the world pose. Take a child at (5, 0, 0) with no parent, moved
    // under an unrotated, unscaled parent at (2, 0, 0): keeping the pose makes its local position
    // (3, 0, 0), while keeping local values leaves (5, 0, 0) and puts it at (7, 0, 0) in the
    // world.
    if (Transform* t = Resolve(self))
        t->SetParent(parent.GetPtr(), worldPositionStays != 0 ? Transform::kKeepWorldPose : Transform::kKeepLocalValues);
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ReadOnlyScriptingObjectOfType<Transform> self, Matrix4x4f& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetWorldToLocalMatrix();
}

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ReadOnlyScriptingObjectOfType<Transform> self, Matrix4x4f& value)
{
    if (Transform* t = Resolve(self))
        value = t->GetLocalToWorldMatrix();
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAroundInternal(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& axis, float angle)
{
    if (Transform* t = Resolve(self))
        t->RotateAroundSafe(axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAround(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& axis, float angle)
{
    // Forwards so that both script entry points share one implementation; a change to the internal
    // version changes this one too.
    Transform_CUSTOM_INTERNAL_CALL_RotateAroundInternal(self, axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& axis, float angle)
{
    if (Transform* t = Resolve(self))
        t->RotateAroundLocalSafe(axis, angle);
}

// Turns the transform so its z axis points at worldPosition. The rotation is first built from the
// direction and worldUp; if that fails, a fallback uses the direction alone. When there is no
// usable direction the current rotation stays as it was.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& worldPosition, Vector3f& worldUp)
{
    Transform* t = Resolve(self);
    if (t == nullptr)
        return;
    // Left unnormalised, so its length is the distance to the target; the fallback divides by that
    // length itself.
    Vector3f forward = worldPosition - t->GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(forward, worldUp, &rotation))
    {
        float length = Magnitude(forward);
        // Written as a negated greater-than so that a NaN length also returns, which a plain
        // less-or-equal test would let through. A target at the transform's own position gives
        // length 0 and ends here too.
        if (!(length > Vector3f::epsilon))
            return;
        Matrix3x3f matrix;
        // Rotates the z axis onto the unit direction, ignoring worldUp, so the roll about that
        // direction is not controlled. From the origin to (0, 5, 0) the length is 5 and the
        // direction becomes (0, 1, 0).
        matrix.SetFromToRotation(Vector3f::zAxis, forward / length);
        MatrixToQuaternion(matrix, rotation);
    }
    if (Transform* again = Resolve(self))
        again->SetRotationSafe(rotation);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& direction, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->TransformDirection(direction);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& direction, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->InverseTransformDirection(direction);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformVector(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& vector, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->TransformVector(vector);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformVector(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& vector, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->InverseTransformVector(vector);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& position, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->TransformPoint(position);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& position, Vector3f& value)
{
    if (Transform* t = Resolve(self))
        value = t->InverseTransformPoint(position);
}

MonoObject* Transform_Get_Custom_PropRoot(ReadOnlyScriptingObjectOfType<Transform> self)
{
    Transform* t = Resolve(self);
    // GetRoot returns a reference, so once the receiver resolves there is always a transform to
    // wrap.
    return t != nullptr ? Scripting::ScriptingWrapperFor(&t->GetRoot()) : nullptr;
}

int Transform_Get_Custom_PropChildCount(ReadOnlyScriptingObjectOfType<Transform> self)
{
    Transform* t = Resolve(self);
    return t != nullptr ? t->GetChildrenCount() : 0;
}

int Transform_CUSTOM_GetChildCount(ReadOnlyScriptingObjectOfType<Transform> self)
{
    // Shares the property's code, so both report the same count, and 0 for a receiver that does
    // not resolve.
    return Transform_Get_Custom_PropChildCount(self);
}

// Stops at the first child that refuses to move (a hierarchy being activated),
// which would otherwise be taken again and again.
void Transform_CUSTOM_DetachChildren(ReadOnlyScriptingObjectOfType<Transform> self)
{
    Transform* t = Resolve(self);
    // The count is read again on each pass because every successful detach shortens the list.
    // Taking child 0 each time suits that: three children give counts of 3, 2, 1 and 0, whereas a
    // rising index would skip the child that moves into the freed place.
    while (t != nullptr && t->GetChildrenCount() > 0)
    {
        if (!t->GetChild(0).SetParent(nullptr, Transform::kKeepWorldPose))
            break;
    }
}

void Transform_CUSTOM_SetAsFirstSibling(ReadOnlyScriptingObjectOfType<Transform> self)
{
    if (Transform* t = Resolve(self))
        t->SetSiblingIndexInternal(0, true);
}

void Transform_CUSTOM_SetAsLastSibling(ReadOnlyScriptingObjectOfType<Transform> self)
{
    // Passing the largest int avoids reading the sibling count first, but depends on
    // SetSiblingIndexInternal clamping it to the end.
    if (Transform* t = Resolve(self))
        t->SetSiblingIndexInternal(kLastSiblingIndex, true);
}

void Transform_CUSTOM_SetSiblingIndex(ReadOnlyScriptingObjectOfType<Transform> self, int index)
{
    // The script's index is forwarded without a range check, negative values included; unlike
    // GetChild, this binding raises nothing for an index outside the list.
    if (Transform* t = Resolve(self))
        t->SetSiblingIndexInternal(index, true);
}

int Transform_CUSTOM_GetSiblingIndex(ReadOnlyScriptingObjectOfType<Transform> self)
{
    Transform* t = Resolve(self);
    // The fallback 0 is also the first sibling's index, so the number alone does not show whether
    // the receiver resolved.
    return t != nullptr ? t->GetOrder() : 0;
}

MonoObject* Transform_CUSTOM_Find(ReadOnlyScriptingObjectOfType<Transform> self, ICallString name)
{
    Transform* t = Resolve(self);
    // The character pointer is used within the expression that creates the string, so a temporary
    // string lives until the search returns. Keeping the pointer in a variable for a later
    // statement would lose that guarantee.
    return t != nullptr ? Scripting::ScriptingWrapperFor(FindRelativeTransformWithPath(*t, name.AsUTF8().c_str(), false)) : nullptr;
}

void Transform_CUSTOM_INTERNAL_get_lossyScale(ReadOnlyScriptingObjectOfType<Transform> self, Vector3f& value)
{
    // Three numbers cannot describe every world scale: a rotated child under an unevenly scaled
    // parent can be skewed, which only a matrix expresses. These bindings offer no setter for it.
    if (Transform* t = Resolve(self))
        value = t->GetWorldScaleLossy();
}

ScriptingBool Transform_CUSTOM_IsChildOf(ReadOnlyScriptingObjectOfType<Transform> self, ReadOnlyScriptingObjectOfType<Transform> parent)
{
    Transform* t = Resolve(self);
    // The parent is resolved only after the receiver has been, so a failed receiver never leads to
    // a second Resolve.
    Transform* candidate = t != nullptr ? Resolve(parent) : nullptr;
    // A transform counts as a child of itself, so passing the same object for both gives true.
    // Callers wanting strict descendants must exclude that case.
    return candidate != nullptr ? ToScripting(IsChildOrSameTransform(*t, *candidate)) : 0;
}

ScriptingBool Transform_Get_Custom_PropHasChanged(ReadOnlyScriptingObjectOfType<Transform> self)
{
    Transform* t = Resolve(self);
    return t != nullptr ? ToScripting(t->GetChangedFlag()) : 0;
}

void Transform_Set_Custom_PropHasChanged(ReadOnlyScriptingObjectOfType<Transform> self, ScriptingBool value)
{
    if (Transform* t = Resolve(self))
        t->SetChangedFlag(value != 0);
}

MonoObject* Transform_CUSTOM_GetChild(ReadOnlyScriptingObjectOfType<Transform> self, int index)
{
    Transform* t = Resolve(self);
    if (t == nullptr)
        return nullptr;
    // With three children the valid indices are 0 to 2; -1 and 3 both raise, and a childless
    // transform rejects every index.
    if (index < 0 || index >= t->GetChildrenCount())
    {
        // The exception is only made pending and does not unwind this native function, so the
        // return below is needed to keep GetChild from running with the bad index.
        Scripting::SetPendingMonoException("Transform child out of bounds");
        return nullptr;
    }
    return Scripting::ScriptingWrapperFor(&t->GetChild(index));
}
