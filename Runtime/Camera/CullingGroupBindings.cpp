// The native halves of VezodEngine.CullingGroup. The managed object owns its
// native group through its pointer field, from Init until Dispose (or the
// finaliser, which hands the group to the main thread instead of destroying
// it on its own thread). Indices are checked here before the group is asked.
#include <cstring>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The receiver's group, or null after the pending "GetRef" exception.
CullingGroup* GroupOf(MonoObject* self)
{
    // The pointer field is the only link from the managed object to its group. It is null before
    // Init and after Dispose or the finaliser, so a call on a disposed object ends here with a
    // pending exception rather than a stale pointer.
    CullingGroup* group = static_cast<CullingGroup*>(Bindings::IntPtrFieldOf(self));
    // The exception is only made pending: control comes back here and null goes to the caller, so
    // each caller must test the result and return without touching the group.
    if (group == nullptr)
        Scripting::SetPendingNullException("GetRef");
    return group;
}

void CullingGroup_CUSTOM_Init(MonoObject* self)
{
    if (self == nullptr)
        return;
    CullingGroup* group = VEZOD_NEW(CullingGroup, kMemCulling)();
    // From here on the other bindings can find the group. Dispose and FinalizerFailure are the two
    // places that take it out of the field again.
    Bindings::SetIntPtrFieldOf(self, group);
    group->SetScriptingObject(self);
}

void CullingGroup_CUSTOM_Dispose(MonoObject* self)
{
    CullingGroup* group = static_cast<CullingGroup*>(Bindings::IntPtrFieldOf(self));
    // A second Dispose finds the cleared field and does nothing. That is why this reads the field
    // directly: GroupOf would raise an exception.
    if (group == nullptr)
        return;
    // The field is cleared before the delete, so no later call through this managed object can
    // reach the freed group.
    Bindings::SetIntPtrFieldOf(self, nullptr);
    VEZOD_DELETE(group, kMemCulling);
}

void CullingGroup_CUSTOM_FinalizerFailure(MonoObject* self)
{
    // The message is logged before the field is read, so it appears even when there is no group
    // left to hand over.
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
    CullingGroup* group = static_cast<CullingGroup*>(Bindings::IntPtrFieldOf(self));
    if (group == nullptr)
        return;
    // The field gives up the group before it is handed over. From then on the pending destruction
    // is its sole owner, and a later Dispose finds null.
    Bindings::SetIntPtrFieldOf(self, nullptr);
    // The finaliser thread may not touch the manager's list or race its jobs.
    CullingGroupManager::DestroyFromAnyThread(group);
}

ScriptingBool CullingGroup_Get_Custom_PropEnabled(MonoObject* self)
{
    CullingGroup* group = GroupOf(self);
    // The condition covers the whole "and" expression: a missing group gives 0 with the exception
    // pending, and GetEnabled is not called on null.
    return group != nullptr && group->GetEnabled() ? 1 : 0;
}

void CullingGroup_Set_Custom_PropEnabled(MonoObject* self, ScriptingBool value)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetEnabled(value != 0);
}

MonoObject* CullingGroup_Get_Custom_PropTargetCamera(MonoObject* self)
{
    CullingGroup* group = GroupOf(self);
    // ID 0 stands for "no camera", which is also what the setter stores for a null value. The
    // group keeps an instance ID and not a pointer, so each read looks the camera up again.
    if (group == nullptr || group->GetTargetCamera() == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor(static_cast<Camera*>(PPtr<Camera>(group->GetTargetCamera())));
}

void CullingGroup_Set_Custom_PropTargetCamera(MonoObject* self, MonoObject* value)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetTargetCamera(value != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(value) : 0);
}

void CullingGroup_CUSTOM_SetBoundingSpheres(MonoObject* self, MonoArray* array)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetBoundingSpheres(array);
}

void CullingGroup_CUSTOM_SetBoundingSphereCount(MonoObject* self, int count)
{
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return;
    // A negative count is larger than any array: the group's warning.
    group->SetBoundingSphereCount(static_cast<uint32_t>(count));
}

void CullingGroup_CUSTOM_EraseSwapBack(MonoObject* self, int index)
{
    if (CullingGroup* group = GroupOf(self))
        group->EraseSwapBack(static_cast<uint32_t>(index));
}

int CullingGroup_CUSTOM_QueryIndices(MonoObject* self, ScriptingBool visible, int distanceIndex, int options, MonoArray* result,
                                     int firstIndex)
{
    // This is tested before the receiver, so a negative start raises the range exception even on a
    // disposed group. It also keeps the later cast from turning -1 into 4294967295.
    if (firstIndex < 0)
    {
        Scripting::SetPendingOutOfRangeException("firstIndex must not be negative.");
        return 0;
    }
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return 0;
    // A null result array and an empty one take different paths. Null still reaches the group,
    // with a null pointer and length 0, while an empty array returns 0 below.
    uint32_t* out = nullptr;
    uint32_t length = 0;
    if (result != nullptr)
    {
        // The array length is pointer-sized. Clamping before the cast prevents wrapping: a length
        // of 4294967296 would otherwise become 0.
        length = static_cast<uint32_t>(std::min<uintptr_t>(scripting_array_length(result), UINT32_MAX));
        // The pointer leads straight into the managed array, so indices the group writes land in
        // the script's array without a copy. Its int elements are viewed as uint32_t, which has
        // the same size.
        out = length != 0 ? reinterpret_cast<uint32_t*>(scripting_array_element_ptr(result, 0, sizeof(int))) : nullptr;
        // An empty array takes no indices: only the count is not wanted either.
        if (length == 0)
            return 0;
    }
    return group->QueryIndices(visible != 0, distanceIndex, options, out, static_cast<uint32_t>(firstIndex), length);
}

// The index, or -1 after the pending out-of-range exception (checked before
// the receiver, as a negative index is refused even on a disposed group).
bool CheckSphereIndex(MonoObject* self, int index, CullingGroup*& group)
{
    if (index < 0)
    {
        Scripting::SetPendingOutOfRangeException("Sphere index is out of range.");
        return false;
    }
    // The out parameter is written only once the index is known not to be negative, so callers
    // start it at null and may use it only after a true result.
    group = GroupOf(self);
    if (group == nullptr)
        return false;
    // Valid indices run from 0 to the sphere count minus one: with 10 spheres, 9 passes and 10 is
    // refused. The count in use decides, not the length of the sphere array.
    if (!group->IsValidIndex(static_cast<uint32_t>(index)))
    {
        Scripting::SetPendingOutOfRangeException("Sphere index is out of range.");
        return false;
    }
    return true;
}

ScriptingBool CullingGroup_CUSTOM_IsVisible(MonoObject* self, int index)
{
    CullingGroup* group = nullptr;
    // IsVisible reads its array unchecked, so the short-circuit matters: it runs only after the
    // index has passed. It reads the sent states, whereas GetDistance below reads the current
    // ones.
    return CheckSphereIndex(self, index, group) && group->IsVisible(static_cast<uint32_t>(index)) ? 1 : 0;
}

int CullingGroup_CUSTOM_GetDistance(MonoObject* self, int index)
{
    CullingGroup* group = nullptr;
    // A refused index returns 0, which is also the number of the nearest band. Only the pending
    // exception tells the two apart.
    return CheckSphereIndex(self, index, group) ? group->GetDistance(static_cast<uint32_t>(index)) : 0;
}

void CullingGroup_CUSTOM_SetBoundingDistances(MonoObject* self, MonoArray* distances)
{
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return;
    // A null array is treated like an empty one: both give count 0 and a null pointer, and the
    // group is still called so that it takes over the empty list.
    const uint32_t count = distances != nullptr ? static_cast<uint32_t>(std::min<uintptr_t>(scripting_array_length(distances), UINT32_MAX)) : 0;
    const float* values = count != 0 ? reinterpret_cast<const float*>(scripting_array_element_ptr(distances, 0, sizeof(float))) : nullptr;
    group->SetBoundingDistances(values, count);
}

void CullingGroup_CUSTOM_INTERNAL_CALL_SetDistanceReferencePoint(MonoObject* self, const Vector3f& point)
{
    if (CullingGroup* group = GroupOf(self))
        group->SetDistanceReferencePoint(Vector4f(point.x, point.y, point.z, 0.0f));
}

void CullingGroup_CUSTOM_SetDistanceReferencePoint(MonoObject* self, MonoObject* transform)
{
    CullingGroup* group = GroupOf(self);
    if (group == nullptr)
        return;
    // The wrapper's ID is resolved as a plain object and its class tested before the downcast. A
    // null argument, an object that does not resolve and one of another class all set a null
    // reference transform.
    Object* native = transform != nullptr ? PPtr<Object>(Scripting::GetInstanceIDFromScriptingWrapper(transform)) : nullptr;
    group->SetDistanceReferenceTransform(native != nullptr && native->IsDerivedFrom(kTransformClassID) ? static_cast<Transform*>(native)
                                                                                                      : nullptr);
}

void ExportCullingGroupNatives()
{
    struct Entry
    {
        const char* name;
        const void* function;
    };
    // Casting to an untyped pointer drops the signature, so the compiler cannot check these pairs.
    // When a native function's parameters or return type change, the managed declaration of the
    // same name must change with it.
    const Entry entries[] = {
        {"VezodEngine.CullingGroup::Dispose", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_Dispose)},
        {"VezodEngine.CullingGroup::get_enabled", reinterpret_cast<const void*>(&CullingGroup_Get_Custom_PropEnabled)},
        {"VezodEngine.CullingGroup::set_enabled", reinterpret_cast<const void*>(&CullingGroup_Set_Custom_PropEnabled)},
        {"VezodEngine.CullingGroup::get_targetCamera", reinterpret_cast<const void*>(&CullingGroup_Get_Custom_PropTargetCamera)},
        {"VezodEngine.CullingGroup::set_targetCamera", reinterpret_cast<const void*>(&CullingGroup_Set_Custom_PropTargetCamera)},
        {"VezodEngine.CullingGroup::SetBoundingSpheres", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_SetBoundingSpheres)},
        {"VezodEngine.CullingGroup::SetBoundingSphereCount", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_SetBoundingSphereCount)},
        {"VezodEngine.CullingGroup::EraseSwapBack", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_EraseSwapBack)},
        {"VezodEngine.CullingGroup::QueryIndices", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_QueryIndices)},
        {"VezodEngine.CullingGroup::IsVisible", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_IsVisible)},
        {"VezodEngine.CullingGroup::GetDistance", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_GetDistance)},
        {"VezodEngine.CullingGroup::SetBoundingDistances", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_SetBoundingDistances)},
        {"VezodEngine.CullingGroup::INTERNAL_CALL_SetDistanceReferencePoint",
         reinterpret_cast<const void*>(&CullingGroup_CUSTOM_INTERNAL_CALL_SetDistanceReferencePoint)},
        {"VezodEngine.CullingGroup::SetDistanceReferencePoint", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_SetDistanceReferencePoint)},
        {"VezodEngine.CullingGroup::Init", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_Init)},
        {"VezodEngine.CullingGroup::FinalizerFailure", reinterpret_cast<const void*>(&CullingGroup_CUSTOM_FinalizerFailure)},
    };
    for (const Entry& entry : entries)
        RegisterInternalCall(entry.name, entry.function);
}

// Constructed during static initialisation, this object hands over the export function, which
// nothing else in this file calls.
MonoBindingsRegistration s_Registration(kExportCullingGroupBindings, ExportCullingGroupNatives);
}  // namespace
