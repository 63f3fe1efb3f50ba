// The natives of the navigation module's internal calls: the static queries,
// area costs and settings of NavMesh, the path object, and the agent, obstacle
// and off-mesh link components. Each resolves what it is called on (a null or
// destroyed component raises the empty null-reference exception and the call
// returns a neutral value), converts its arguments and forwards to the manager,
// the navigation areas or the component; there is no navigation logic here.
//
// Paths: the managed path owns its native path through its pointer field. A
// null path argument raises "(null)" before anything else is looked at; a
// managed path whose native path was destroyed (its pointer field cleared by
// DestroyNavMeshPath) raises the null-reference exception of a pointer-owning
// object on every call. Every raise is pending, so the native returns normally.
#include <cstring>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/AI/Generated/ExportNavMeshAgentBindings.h"
#include "Runtime/AI/Generated/ExportNavMeshBindings.h"
#include "Runtime/AI/Generated/ExportNavMeshObstacleBindings.h"
#include "Runtime/AI/Generated/ExportNavMeshPathBindings.h"
#include "Runtime/AI/Generated/ExportOffMeshLinkBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Looked up by name on the managed class at run time, so it has to match the managed field
// exactly. SetReferenceField skips a name it cannot find without raising anything, so a mismatch
// shows up only as a field that never changes.
const char* const kPathCornersField = "m_corners";
// The order is part of the contract with NavMesh_CUSTOM_TriangulateInternal, which picks the names
// by index: 0 takes the vertex array, 1 the index array and 2 the area array.
const char* const kTriangulationFields[3] = {"vertices", "indices", "areas"};
// Corner storage on the stack below this many bytes, alignment slack included.
const size_t kStackCornerBytes = 2000;
// The most that rounding an address up to a 16-byte boundary can skip. It is added to the byte
// count before that is compared with kStackCornerBytes, so it also lowers the number of corners
// that still fit on the stack.
const size_t kCornerAlignmentSlack = 15;

// Null while there is no scripting manager. The array helpers below turn that into a null array,
// so their callers need no check of their own before allocating.
const CommonScriptingClasses* Classes()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// The filter of the static queries: every area at cost 1, the caller's mask.
Nav::dtQueryFilter StaticQueryFilter(int areaMask)
{
    // The filter is a fresh value for each query, so nothing carries over from one call to the
    // next, and the costs held by the navigation areas are not read here.
    Nav::dtQueryFilter filter;
    // The cast keeps the bit pattern: a mask of -1 from managed code becomes 0xFFFFFFFF and
    // includes all 32 area bits, while 0 includes none.
    filter.includeFlags = static_cast<unsigned int>(areaMask);
    return filter;
}

// A path argument: null raises "(null)"; a path whose native path is gone
// raises the pointer-owner's exception. Null either way.
NavMeshPath* PathArgument(const ScriptingObjectWithIntPtrField<NavMeshPath>& path)
{
    // The managed object has to be tested before Resolve, because both failures end in null but
    // raise different exceptions. A caller that gets null must simply return, since the exception
    // is already pending.
    if (path.GetScriptingObject() == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return nullptr;
    }
    return Resolve(path);
}

// Allocates without filling. The element size passed along must equal that of the managed vector,
// because the callers copy or write Vector3f values straight into the array's storage.
MonoArray* NewVector3Array(size_t count)
{
    const CommonScriptingClasses* classes = Classes();
    return classes != nullptr ? scripting_array_new(classes->vector3, sizeof(Vector3f), count) : nullptr;
}

// Gives a null array only when the allocation or the class lookup fails. An empty input gives a
// managed array of length 0, which scripts can iterate without a null check.
MonoArray* NewIntArray(const dynamic_array<int>& values)
{
    const CommonScriptingClasses* classes = Classes();
    MonoArray* array = classes != nullptr ? scripting_array_new(classes->int32, sizeof(int), values.size()) : nullptr;
    // The empty case is left out of the copy because a zero-length array has no element 0 to take
    // the address of, and data() of an empty container may be null.
    if (array != nullptr && !values.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(int)), values.data(), values.size() * sizeof(int));
    return array;
}

// Builds on the allocating overload and then copies the block in one go. With a count of 0 the
// values pointer is never read, so it may be null.
MonoArray* NewVector3Array(const Vector3f* values, size_t count)
{
    MonoArray* array = NewVector3Array(count);
    if (array != nullptr && count != 0)
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector3f)), values, count * sizeof(Vector3f));
    return array;
}

// Stores a reference into a named instance field. A null object or an unknown field name makes it
// do nothing, while a null value is a real store that clears the field.
void SetReferenceField(MonoObject* object, const char* name, MonoObject* value)
{
    if (object == nullptr)
        return;
    // For a field of reference type Mono expects the object pointer itself as the value, not the
    // address of a variable holding it. A value-type field would need an address, so this helper
    // must not be used for one.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_set_value(object, field, value);
}

// On false the triangulation stays as the caller constructed it. Both callers ignore the result
// and go on, so without a manager a script receives empty arrays.
bool Triangulate(NavMeshManager::Triangulation& triangulation)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return false;
    manager->Triangulate(triangulation);
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// NavMesh

ScriptingBool NavMesh_CUSTOM_INTERNAL_CALL_Raycast(Vector3f& sourcePosition, Vector3f& targetPosition, NavMeshHit& hit, int areaMask)
{
    // The manager is looked up on each call and may be absent, which counts as an ordinary miss
    // here and raises no exception.
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
    {
        // The hit is the caller's out value, so it has to be put into a defined state on this path
        // too; otherwise the script would read whatever its struct held before.
        InvalidateNavMeshHit(&hit);
        return 0;
    }
    return ToScripting(manager->Raycast(&hit, sourcePosition, targetPosition, StaticQueryFilter(areaMask)));
}

// Fills the native path that the managed argument owns, and reports only whether a path came out.
// The path's own status has to be read separately through its status property.
ScriptingBool NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal(Vector3f& sourcePosition, Vector3f& targetPosition, int areaMask,
                                                                ScriptingObjectWithIntPtrField<NavMeshPath> path)
{
    // Resolved before the manager is tested, so a null or destroyed path raises its exception even
    // when there is no navigation manager to ask.
    NavMeshPath* native = PathArgument(path);
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (native == nullptr || manager == nullptr)
        return 0;
    // The manager's result is a number that only counts as success above zero: 3 gives true, while
    // 0 and negative values give false.
    return ToScripting(manager->CalculatePolygonPath(native, sourcePosition, targetPosition, StaticQueryFilter(areaMask)) > 0);
}

// The closest-edge query is the manager's DistanceToEdge. Its result travels in the hit, and the
// return value only says whether the hit is usable.
ScriptingBool NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge(Vector3f& sourcePosition, NavMeshHit& hit, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
    {
        InvalidateNavMeshHit(&hit);
        return 0;
    }
    return ToScripting(manager->DistanceToEdge(&hit, sourcePosition, StaticQueryFilter(areaMask)));
}

ScriptingBool NavMesh_CUSTOM_INTERNAL_CALL_SamplePosition(Vector3f& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
    {
        InvalidateNavMeshHit(&hit);
        return 0;
    }
    // The manager takes the filter before the distance, the reverse of the order in which the
    // managed call passes the mask and the distance.
    return ToScripting(manager->SamplePosition(&hit, sourcePosition, StaticQueryFilter(areaMask), maxDistance));
}

// Layers and areas are one and the same index here. This is the implementation that the area-named
// native further down forwards to, so a change made here applies to both names.
void NavMesh_CUSTOM_SetLayerCost(int layer, float cost)
{
    if (NavMeshAreas* areas = GetNavMeshAreas())
        areas->SetAreaCost(static_cast<unsigned int>(layer), cost);
}

float NavMesh_CUSTOM_GetLayerCost(int layer)
{
    const NavMeshAreas* areas = GetNavMeshAreas();
    // Without navigation areas the cost reads as 0, so a script cannot tell that case from an area
    // whose cost really is 0.
    return areas != nullptr ? areas->GetAreaCost(static_cast<unsigned int>(layer)) : 0.0f;
}

int NavMesh_CUSTOM_GetNavMeshLayerFromName(ICallString layerName)
{
    const NavMeshAreas* areas = GetNavMeshAreas();
    // The fallback is -1 and not 0, because 0 is itself a usable area index.
    return areas != nullptr ? areas->GetAreaFromName(layerName.AsUTF8()) : -1;
}

void NavMesh_CUSTOM_SetAreaCost(int areaIndex, float cost)
{
    // Kept as a plain forward so that the old and the new name cannot drift apart. The null check
    // on the areas happens in the callee.
    NavMesh_CUSTOM_SetLayerCost(areaIndex, cost);
}

float NavMesh_CUSTOM_GetAreaCost(int areaIndex)
{
    return NavMesh_CUSTOM_GetLayerCost(areaIndex);
}

int NavMesh_CUSTOM_GetAreaFromName(ICallString areaName)
{
    return NavMesh_CUSTOM_GetNavMeshLayerFromName(areaName);
}

// Builds the managed triangulation object with its three arrays. It returns null when the
// scripting classes are not available, but an object with empty arrays when only the navigation
// manager is missing.
MonoObject* NavMesh_CUSTOM_TriangulateInternal()
{
    NavMeshManager::Triangulation triangulation;
    Triangulate(triangulation);
    const CommonScriptingClasses* classes = Classes();
    if (classes == nullptr || classes->navMeshTriangulation == nullptr)
        return nullptr;
    // The object first; each array goes into its field as soon as it exists.
    MonoObject* result = Bindings::NewScriptingClassInstance(classes->navMeshTriangulation);
    // No array is allocated once the object itself could not be created, as there would be nothing
    // to hold it.
    if (result == nullptr)
        return nullptr;
    // Each array allocation may start a garbage collection. With the array stored in the result at
    // once, the next allocation finds it reachable through the object instead of through a loose
    // native pointer. The cast is valid because a MonoArray begins with a MonoObject header.
    SetReferenceField(result, kTriangulationFields[0],
                      reinterpret_cast<MonoObject*>(NewVector3Array(triangulation.vertices.data(), triangulation.vertices.size())));
    SetReferenceField(result, kTriangulationFields[1], reinterpret_cast<MonoObject*>(NewIntArray(triangulation.indices)));
    SetReferenceField(result, kTriangulationFields[2], reinterpret_cast<MonoObject*>(NewIntArray(triangulation.areas)));
    return result;
}

// The variant with two out parameters. It computes the same triangulation but hands over no areas,
// and it builds an array only for a slot that was actually passed.
void NavMesh_CUSTOM_Triangulate(MonoObject** vertices, MonoObject** indices)
{
    NavMeshManager::Triangulation triangulation;
    Triangulate(triangulation);
    // The slot may lie inside a managed object, so the store goes through the write barrier. A
    // plain assignment could leave a generational collector unaware of the new reference, and the
    // array could be collected while still in use.
    if (vertices != nullptr)
        mono_gc_wbarrier_generic_store(vertices, reinterpret_cast<MonoObject*>(NewVector3Array(triangulation.vertices.data(), triangulation.vertices.size())));
    if (indices != nullptr)
        mono_gc_wbarrier_generic_store(indices, reinterpret_cast<MonoObject*>(NewIntArray(triangulation.indices)));
}

// Does nothing: the native can be called, but it changes no state and raises no exception.
void NavMesh_CUSTOM_AddOffMeshLinks() {}

// Empty like the native above, so calling it leaves the navigation data as it was.
void NavMesh_CUSTOM_RestoreNavMesh() {}

void NavMesh_CUSTOM_SetAvoidancePredictionTime(float t)
{
    // Without a manager the value is dropped and not remembered, so a later read does not return
    // it.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->SetAvoidancePredictionTime(t);
}

float NavMesh_CUSTOM_GetAvoidancePredictionTime()
{
    const NavMeshManager* manager = GetNavMeshManagerPtr();
    return manager != nullptr ? manager->GetAvoidancePredictionTime() : 0.0f;
}

void NavMesh_CUSTOM_SetPathfindingIterationsPerFrame(int iter)
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->SetPathfindingIterationsPerFrame(iter);
}

int NavMesh_CUSTOM_GetPathfindingIterationsPerFrame()
{
    const NavMeshManager* manager = GetNavMeshManagerPtr();
    // Gives 0 when there is no manager.
    return manager != nullptr ? manager->GetPathfindingIterationsPerFrame() : 0;
}

// ---------------------------------------------------------------------------
// NavMeshPath

void NavMeshPath_CUSTOM_NavMeshPath(ScriptingObjectWithIntPtrField<NavMeshPath> self)
{
    // From here on the managed object owns the native path, and
    // NavMeshPath_CUSTOM_DestroyNavMeshPath is the counterpart that frees it. SetPtr replaces the
    // pointer without deleting an earlier one, so this must run once per object.
    self.SetPtr(new NavMeshPath());
    // The corner field starts out null. Natives in this group that compute corners return or fill
    // arrays and do not write this field.
    SetReferenceField(self.GetScriptingObject(), kPathCornersField, nullptr);
}

// Uses GetPtr and not Resolve, so destroying an already destroyed path is a quiet no-op instead of
// an exception. A second call finds the cleared pointer and returns.
void NavMeshPath_CUSTOM_DestroyNavMeshPath(ScriptingObjectWithIntPtrField<NavMeshPath> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    NavMeshPath* path = self.GetPtr();
    if (path == nullptr)
        return;
    // The field is cleared before the delete, so the managed object never points at freed memory.
    // Later calls on it then find null and raise the exception through Resolve.
    self.SetPtr(nullptr);
    delete path;
}

// Writes the corners into the caller's array and returns how many there are, allocating nothing.
// The path is checked before the array, so with a destroyed path and a null array the exception is
// the one for the path.
int NavMeshPath_CUSTOM_GetCornersNonAlloc(ScriptingObjectWithIntPtrField<NavMeshPath> self, MonoArray* results)
{
    const NavMeshPath* path = Resolve(self);
    if (path == nullptr)
        return 0;
    if (results == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return 0;
    }
    const NavMeshManager* manager = GetNavMeshManagerPtr();
    // The length of the array is the only bound on what gets written, so it is passed on as the
    // capacity.
    const size_t capacity = Bindings::ScriptingArrayLength(results);
    // An empty array has to leave here, because the next step takes the address of element 0.
    if (manager == nullptr || capacity == 0)
        return 0;
    // Points straight into the managed array's storage, so there is no second buffer and no copy.
    // This relies on the managed vector having the same layout as Vector3f.
    Vector3f* corners = reinterpret_cast<Vector3f*>(scripting_array_element_ptr(results, 0, sizeof(Vector3f)));
    return manager->CalculatePathCorners(corners, static_cast<int>(capacity), *path);
}

// Computes the corners into a temporary buffer first and then allocates a managed array of exactly
// the resulting length. Null is returned along with the pending exception, or when the array
// cannot be allocated; other failures give an empty array.
MonoArray* NavMeshPath_CUSTOM_CalculateCornersInternal(ScriptingObjectWithIntPtrField<NavMeshPath> self)
{
    const NavMeshPath* path = Resolve(self);
    if (path == nullptr)
        return nullptr;
    const NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return NewVector3Array(0);
    // One slot per polygon plus two for the ends of the path. A path of 10 polygons gets 12 slots,
    // and an empty path still gets 2, so the capacity is never zero.
    const int capacity = path->GetPolygonCount() + 2;
    // With a 12-byte Vector3f, 165 corners need 1980 + 15 = 1995 bytes and stay on the stack,
    // while 166 need 2007 and go to the heap. The switch therefore comes at 164 polygons.
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(Vector3f) + kCornerAlignmentSlack;
    alignas(16) unsigned char stack[kStackCornerBytes];
    // A null heap pointer can mean two things, that the stack is large enough or that the
    // allocation failed. The size has to be compared again below to tell them apart.
    void* heap = bytes < kStackCornerBytes ? nullptr : VEZOD_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
    Vector3f* corners = reinterpret_cast<Vector3f*>(heap != nullptr ? heap : stack);
    // Catches the failed allocation. Without this check the corners pointer would be the stack
    // buffer, which is too small for the capacity passed on.
    if (bytes >= kStackCornerBytes && heap == nullptr)
        return NewVector3Array(0);
    const int count = manager->CalculatePathCorners(corners, capacity, *path);
    // A negative count is turned into 0 before the conversion, since -1 as size_t would be a huge
    // length. The copy into the managed array must come before the buffer is released.
    MonoArray* result = NewVector3Array(corners, static_cast<size_t>(count > 0 ? count : 0));
    // Only a heap buffer may be freed, and with the same memory label it was allocated under. The
    // stack buffer goes away by itself.
    if (heap != nullptr)
        VEZOD_FREE(kMemTempAlloc, heap);
    return result;
}

void NavMeshPath_CUSTOM_ClearCornersInternal(ScriptingObjectWithIntPtrField<NavMeshPath> self)
{
    // Drops the polygons but keeps the native path alive, so the same managed object can be used
    // for another calculation. The managed corner field is not touched here.
    if (NavMeshPath* path = Resolve(self))
        path->SetPolygonCount(0);
}

int NavMeshPath_Get_Custom_PropStatus(ScriptingObjectWithIntPtrField<NavMeshPath> self)
{
    const NavMeshPath* path = Resolve(self);
    // An unresolved path reports kPathInvalid, not a zero-initialised value as the generated agent
    // getters do, so the result cannot pass for some other status.
    return path != nullptr ? path->m_Status : static_cast<int>(kPathInvalid);
}

// ---------------------------------------------------------------------------
// NavMeshAgent

#define NAV_AGENT_PROPERTY(Name, Type, Getter, Setter)                                                \
    Type NavMeshAgent_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)         \
    {                                                                                                 \
        const NavMeshAgent* agent = Resolve(self);                                                    \
        return agent != nullptr ? static_cast<Type>(agent->Getter()) : Type();                        \
    }                                                                                                 \
    void NavMeshAgent_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Type value) \
    {                                                                                                 \
        if (NavMeshAgent* agent = Resolve(self))                                                      \
            agent->Setter(value);                                                                     \
    }

// The boolean counterpart of the property macro above. It is separate because managed booleans
// cross the boundary as an integer type: the getter converts with ToScripting, and the setter
// treats every non-zero value as true.
#define NAV_AGENT_FLAG(Name, Getter, Setter)                                                                   \
    ScriptingBool NavMeshAgent_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)         \
    {                                                                                                          \
        const NavMeshAgent* agent = Resolve(self);                                                             \
        return agent != nullptr ? ToScripting(agent->Getter()) : 0;                                            \
    }                                                                                                          \
    void NavMeshAgent_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, ScriptingBool value) \
    {                                                                                                          \
        if (NavMeshAgent* agent = Resolve(self))                                                               \
            agent->Setter(value != 0);                                                                         \
    }

// Makes a getter without a setter. The expression is pasted into the function and must use the
// local name agent; it is evaluated only when that is not null, so it may dereference it freely.
#define NAV_AGENT_GETTER(Name, Type, Expression)                                                 \
    Type NavMeshAgent_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)    \
    {                                                                                            \
        const NavMeshAgent* agent = Resolve(self);                                               \
        return agent != nullptr ? (Expression) : Type();                                         \
    }

// Vectors go back through a reference parameter and not as a return value. The reference is
// written on both paths, so after a failed resolve the script holds (0, 0, 0) and not an old
// value.
#define NAV_AGENT_VECTOR_GET(Name, Getter)                                                                    \
    void NavMeshAgent_CUSTOM_INTERNAL_get_##Name(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& value) \
    {                                                                                                         \
        const NavMeshAgent* agent = Resolve(self);                                                            \
        value = agent != nullptr ? agent->Getter() : Vector3f(0, 0, 0);                                       \
    }

// Reports whether the agent accepted the target. The destination property setter below makes the
// same call but has no way to return the answer.
ScriptingBool NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& target)
{
    NavMeshAgent* agent = Resolve(self);
    return agent != nullptr ? ToScripting(agent->SetDestination(target)) : 0;
}

// Only the getter comes from the macro. The matching setters for vector properties are written out
// by hand, because the names of their functions and the methods they call follow no common
// pattern.
NAV_AGENT_VECTOR_GET(destination, GetDestination)

void NavMeshAgent_CUSTOM_INTERNAL_set_destination(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& value)
{
    // The result of SetDestination is dropped here, so a script that needs to know whether the
    // request was accepted must call the method and not assign the property.
    if (NavMeshAgent* agent = Resolve(self))
        agent->SetDestination(value);
}

NAV_AGENT_PROPERTY(StoppingDistance, float, GetStoppingDistance, SetStoppingDistance)
NAV_AGENT_VECTOR_GET(velocity, GetVelocity)

void NavMeshAgent_CUSTOM_INTERNAL_set_velocity(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& value)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->SetVelocity(value);
}

// Despite the managed name, this reads the agent's position through GetPosition, and the setter
// below writes it through SetPosition.
NAV_AGENT_VECTOR_GET(nextPosition, GetPosition)

void NavMeshAgent_CUSTOM_INTERNAL_set_nextPosition(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& value)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->SetPosition(value);
}

// The steering target and the desired velocity have no setters: they can be read by scripts but
// not assigned.
NAV_AGENT_VECTOR_GET(steeringTarget, GetSteeringTarget)
NAV_AGENT_VECTOR_GET(desiredVelocity, GetDesiredVelocity)
NAV_AGENT_GETTER(RemainingDistance, float, agent->GetRemainingDistance())
NAV_AGENT_PROPERTY(BaseOffset, float, GetBaseOffset, SetBaseOffset)
NAV_AGENT_GETTER(IsOnOffMeshLink, ScriptingBool, ToScripting(agent->IsOnOffMeshLink()))

void NavMeshAgent_CUSTOM_ActivateCurrentOffMeshLink(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, ScriptingBool activated)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->ActivateCurrentOffMeshLink(activated != 0);
}

void NavMeshAgent_CUSTOM_GetCurrentOffMeshLinkDataInternal(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, OffMeshLinkData& value)
{
    // Cleared before the agent is resolved, so the struct is all zero if that fails or if the
    // agent writes nothing. Moving this after the call would wipe the answer.
    std::memset(&value, 0, sizeof(value));
    if (const NavMeshAgent* agent = Resolve(self))
        agent->GetCurrentOffMeshLinkData(&value);
}

void NavMeshAgent_CUSTOM_GetNextOffMeshLinkDataInternal(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, OffMeshLinkData& value)
{
    // The same order as for the current link: clear first, then let the agent fill the struct in.
    std::memset(&value, 0, sizeof(value));
    if (const NavMeshAgent* agent = Resolve(self))
        agent->GetNextOffMeshLinkData(&value);
}

void NavMeshAgent_CUSTOM_CompleteOffMeshLink(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->CompleteOffMeshLink();
}

NAV_AGENT_FLAG(AutoTraverseOffMeshLink, GetAutoTraverseOffMeshLink, SetAutoTraverseOffMeshLink)
NAV_AGENT_FLAG(AutoBraking, GetAutoBraking, SetAutoBraking)
NAV_AGENT_FLAG(AutoRepath, GetAutoRepath, SetAutoRepath)
NAV_AGENT_GETTER(HasPath, ScriptingBool, ToScripting(agent->HasPath()))
NAV_AGENT_GETTER(PathPending, ScriptingBool, ToScripting(agent->PathPending()))
NAV_AGENT_GETTER(IsPathStale, ScriptingBool, ToScripting(agent->IsPathStale()))
NAV_AGENT_GETTER(PathStatus, int, agent->GetPathStatus())
NAV_AGENT_VECTOR_GET(pathEndPosition, GetEndPositionOfCurrentPath)

ScriptingBool NavMeshAgent_CUSTOM_INTERNAL_CALL_Warp(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& newPosition)
{
    NavMeshAgent* agent = Resolve(self);
    // Unlike Move below, which returns nothing, this passes on whether the agent could be placed
    // at the new position.
    return agent != nullptr ? ToScripting(agent->Warp(newPosition)) : 0;
}

void NavMeshAgent_CUSTOM_INTERNAL_CALL_Move(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& offset)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->Move(offset);
}

void NavMeshAgent_CUSTOM_StopInternal(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->Stop();
}

void NavMeshAgent_CUSTOM_Resume(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->Resume();
}

void NavMeshAgent_CUSTOM_ResetPath(ReadOnlyScriptingObjectOfType<NavMeshAgent> self)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->ResetPath();
}

ScriptingBool NavMeshAgent_CUSTOM_SetPath(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, ScriptingObjectWithIntPtrField<NavMeshPath> path)
{
    // The path is checked before the agent. If both are bad, only the path's exception is raised,
    // and the agent is never resolved.
    NavMeshPath* native = PathArgument(path);
    if (native == nullptr)
        return 0;
    NavMeshAgent* agent = Resolve(self);
    // The native pointer is handed over, but the managed path keeps it in its field and remains
    // responsible for destroying it.
    return agent != nullptr ? ToScripting(agent->SetPath(native)) : 0;
}

// The argument is the destination, not the source: the agent's current path is written into the
// native path that the managed object already owns. The agent itself is only read.
void NavMeshAgent_CUSTOM_CopyPathTo(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, ScriptingObjectWithIntPtrField<NavMeshPath> path)
{
    NavMeshPath* native = PathArgument(path);
    if (native == nullptr)
        return;
    if (const NavMeshAgent* agent = Resolve(self))
        agent->CopyPath(native);
}

// When the agent cannot be resolved, the hit keeps whatever it held, unlike in the static queries.
// The pending exception is what tells the script that the call failed.
ScriptingBool NavMeshAgent_CUSTOM_FindClosestEdge(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, NavMeshHit& hit)
{
    NavMeshAgent* agent = Resolve(self);
    return agent != nullptr ? ToScripting(agent->DistanceToEdge(&hit)) : 0;
}

ScriptingBool NavMeshAgent_CUSTOM_INTERNAL_CALL_Raycast(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& targetPosition, NavMeshHit& hit)
{
    NavMeshAgent* agent = Resolve(self);
    return agent != nullptr ? ToScripting(agent->Raycast(targetPosition, &hit)) : 0;
}

// The agent counterpart of the static calculation. It takes no start position and no mask, because
// the agent is the one being asked, and success again means a result above zero.
ScriptingBool NavMeshAgent_CUSTOM_INTERNAL_CALL_CalculatePathInternal(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, Vector3f& targetPosition,
                                                                     ScriptingObjectWithIntPtrField<NavMeshPath> path)
{
    NavMeshPath* native = PathArgument(path);
    if (native == nullptr)
        return 0;
    NavMeshAgent* agent = Resolve(self);
    return agent != nullptr ? ToScripting(agent->CalculatePolygonPath(targetPosition, native) > 0) : 0;
}

ScriptingBool NavMeshAgent_CUSTOM_SamplePathPosition(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int areaMask, float maxDistance, NavMeshHit& hit)
{
    NavMeshAgent* agent = Resolve(self);
    // The mask and the distance go to the agent unchanged. No StaticQueryFilter is built here, so
    // how they are applied is up to the agent.
    return agent != nullptr ? ToScripting(agent->SamplePathPosition(areaMask, maxDistance, &hit)) : 0;
}

// Sets the cost on this one agent. The static native of the same kind goes to the navigation areas
// instead, and neither of the two calls the other.
void NavMeshAgent_CUSTOM_SetLayerCost(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int layer, float cost)
{
    if (NavMeshAgent* agent = Resolve(self))
        agent->SetAreaCost(static_cast<unsigned int>(layer), cost);
}

float NavMeshAgent_CUSTOM_GetLayerCost(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int layer)
{
    const NavMeshAgent* agent = Resolve(self);
    return agent != nullptr ? agent->GetAreaCost(static_cast<unsigned int>(layer)) : 0.0f;
}

void NavMeshAgent_CUSTOM_SetAreaCost(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int areaIndex, float areaCost)
{
    // Self is forwarded unresolved, so it is resolved once, in the callee, and a bad agent raises
    // one exception and not two.
    NavMeshAgent_CUSTOM_SetLayerCost(self, areaIndex, areaCost);
}

float NavMeshAgent_CUSTOM_GetAreaCost(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int areaIndex)
{
    return NavMeshAgent_CUSTOM_GetLayerCost(self, areaIndex);
}

namespace
{
// Managed code has the mask as a signed int and the agent as an unsigned one. These two helpers
// keep the conversion in one place, so a mask of -1 is stored as 0xFFFFFFFF and reads back as -1.
void SetAgentAreaMask(NavMeshAgent& agent, int mask)
{
    agent.SetAreaMask(static_cast<unsigned int>(mask));
}
int AgentAreaMask(const NavMeshAgent& agent)
{
    return static_cast<int>(agent.GetAreaMask());
}
}  // namespace

// Two managed names for the same mask. Dereferencing the agent is fine here because the macro
// evaluates the expression only after its null check.
NAV_AGENT_GETTER(WalkableMask, int, AgentAreaMask(*agent))
NAV_AGENT_GETTER(AreaMask, int, AgentAreaMask(*agent))

void NavMeshAgent_Set_Custom_PropWalkableMask(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int value)
{
    if (NavMeshAgent* agent = Resolve(self))
        SetAgentAreaMask(*agent, value);
}

// Writing either name changes the value that both getters return.
void NavMeshAgent_Set_Custom_PropAreaMask(ReadOnlyScriptingObjectOfType<NavMeshAgent> self, int value)
{
    NavMeshAgent_Set_Custom_PropWalkableMask(self, value);
}

// These properties hand their value to the agent unchanged, so any limit on it has to be applied
// there. IsOnNavMesh at the end of the group is not stored as a flag of its own but derived from
// whether the agent's handle is valid.
NAV_AGENT_PROPERTY(Speed, float, GetSpeed, SetSpeed)
NAV_AGENT_PROPERTY(AngularSpeed, float, GetAngularSpeed, SetAngularSpeed)
NAV_AGENT_PROPERTY(Acceleration, float, GetAcceleration, SetAcceleration)
NAV_AGENT_FLAG(UpdatePosition, GetUpdatePosition, SetUpdatePosition)
NAV_AGENT_FLAG(UpdateRotation, GetUpdateRotation, SetUpdateRotation)
NAV_AGENT_PROPERTY(Radius, float, GetRadius, SetRadius)
NAV_AGENT_PROPERTY(Height, float, GetHeight, SetHeight)
NAV_AGENT_PROPERTY(ObstacleAvoidanceType, int, GetObstacleAvoidanceType, SetObstacleAvoidanceType)
NAV_AGENT_PROPERTY(AvoidancePriority, int, GetAvoidancePriority, SetAvoidancePriority)
NAV_AGENT_GETTER(IsOnNavMesh, ScriptingBool, ToScripting(agent->GetAgentHandle().IsValid()))

#undef NAV_AGENT_PROPERTY
#undef NAV_AGENT_FLAG
#undef NAV_AGENT_GETTER
#undef NAV_AGENT_VECTOR_GET

// ---------------------------------------------------------------------------
// NavMeshObstacle

#define NAV_OBSTACLE_PROPERTY(Name, Type, Getter, Setter)                                                   \
    Type NavMeshObstacle_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshObstacle> self)         \
    {                                                                                                       \
        const NavMeshObstacle* obstacle = Resolve(self);                                                    \
        return obstacle != nullptr ? static_cast<Type>(obstacle->Getter) : Type();                          \
    }                                                                                                       \
    void NavMeshObstacle_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<NavMeshObstacle> self, Type value) \
    {                                                                                                       \
        if (NavMeshObstacle* obstacle = Resolve(self))                                                      \
            obstacle->Setter;                                                                               \
    }

NAV_OBSTACLE_PROPERTY(Height, float, GetExtents().y, SetHeight(value))
NAV_OBSTACLE_PROPERTY(Radius, float, GetExtents().x, SetRadius(value))
NAV_OBSTACLE_PROPERTY(CarvingMoveThreshold, float, GetMoveThreshold(), SetMoveThreshold(value))
NAV_OBSTACLE_PROPERTY(CarvingTimeToStationary, float, GetTimeToStationary(), SetTimeToStationary(value))
NAV_OBSTACLE_PROPERTY(Shape, int, GetShape(), SetShape(static_cast<NavMeshObstacleShape>(value)))
NAV_OBSTACLE_PROPERTY(Carving, ScriptingBool, GetCarving() ? 1 : 0, SetCarving(value != 0))
NAV_OBSTACLE_PROPERTY(CarveOnlyStationary, ScriptingBool, GetCarveOnlyStationary() ? 1 : 0, SetCarveOnlyStationary(value != 0))

#undef NAV_OBSTACLE_PROPERTY

#define NAV_OBSTACLE_VECTOR(Name, Getter, Setter)                                                                      \
    void NavMeshObstacle_CUSTOM_INTERNAL_get_##Name(ReadOnlyScriptingObjectOfType<NavMeshObstacle> self, Vector3f& value) \
    {                                                                                                                  \
        const NavMeshObstacle* obstacle = Resolve(self);                                                               \
        value = obstacle != nullptr ? Vector3f(obstacle->Getter) : Vector3f(0, 0, 0);                                  \
    }                                                                                                                  \
    void NavMeshObstacle_CUSTOM_INTERNAL_set_##Name(ReadOnlyScriptingObjectOfType<NavMeshObstacle> self, Vector3f& value) \
    {                                                                                                                  \
        if (NavMeshObstacle* obstacle = Resolve(self))                                                                 \
            obstacle->Setter;                                                                                          \
    }

NAV_OBSTACLE_VECTOR(velocity, GetVelocity(), SetVelocity(value))
NAV_OBSTACLE_VECTOR(center, GetCenter(), SetCenter(value))
NAV_OBSTACLE_VECTOR(size, GetExtents() * 2.0f, SetExtents(value * 0.5f))

#undef NAV_OBSTACLE_VECTOR

void NavMeshObstacle_CUSTOM_FitExtents(ReadOnlyScriptingObjectOfType<NavMeshObstacle> self)
{
    // The extents are half sizes. The size property above halves on writing and doubles on
    // reading, so a size of (2, 4, 6) reaches the obstacle as extents of (1, 2, 3).
    if (NavMeshObstacle* obstacle = Resolve(self))
        obstacle->FitExtents();
}

// ---------------------------------------------------------------------------
// OffMeshLinkData and OffMeshLink

MonoObject* OffMeshLinkData_CUSTOM_GetOffMeshLinkInternal(int instanceID)
{
    // An ID of 0 stands for no link, which is a normal answer and raises no exception.
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObject(instanceID);
    // An ID is only a number, so it may no longer lead to an object, or may lead to one of another
    // type. The class test keeps such an object from reaching the script as a link.
    if (object == nullptr || !object->IsDerivedFrom(kOffMeshLinkClassID))
        return nullptr;
    return Scripting::ScriptingWrapperFor(object);
}

// Getter and Setter are whole expressions here, not bare method names as in the agent macros. That
// lets each use convert its argument in place, and the setter expression must refer to the
// parameter by the name value.
#define OFF_MESH_LINK_PROPERTY(Name, Type, Getter, Setter)                                               \
    Type OffMeshLink_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<OffMeshLink> self)              \
    {                                                                                                    \
        const OffMeshLink* link = Resolve(self);                                                         \
        return link != nullptr ? static_cast<Type>(link->Getter) : Type();                               \
    }                                                                                                    \
    void OffMeshLink_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<OffMeshLink> self, Type value)  \
    {                                                                                                    \
        if (OffMeshLink* link = Resolve(self))                                                           \
            link->Setter;                                                                                \
    }

// NavMeshLayer and Area below both read and write the link's area, so assigning one changes what
// the other returns. The boolean properties convert explicitly in both directions.
OFF_MESH_LINK_PROPERTY(Activated, ScriptingBool, GetActivated() ? 1 : 0, SetActivated(value != 0))
OFF_MESH_LINK_PROPERTY(CostOverride, float, GetCostOverride(), SetCostOverride(value))
OFF_MESH_LINK_PROPERTY(BiDirectional, ScriptingBool, GetBiDirectional() ? 1 : 0, SetBiDirectional(value != 0))
OFF_MESH_LINK_PROPERTY(NavMeshLayer, int, GetArea(), SetArea(static_cast<unsigned int>(value)))
OFF_MESH_LINK_PROPERTY(Area, int, GetArea(), SetArea(static_cast<unsigned int>(value)))
OFF_MESH_LINK_PROPERTY(AutoUpdatePositions, ScriptingBool, GetAutoUpdatePositions() ? 1 : 0, SetAutoUpdatePositions(value != 0))

#undef OFF_MESH_LINK_PROPERTY

ScriptingBool OffMeshLink_Get_Custom_PropOccupied(ReadOnlyScriptingObjectOfType<OffMeshLink> self)
{
    // Occupied can only be read: no setter is generated for it, which is why it is written out
    // here and not made with the macro.
    const OffMeshLink* link = Resolve(self);
    return link != nullptr ? ToScripting(link->GetOccupied()) : 0;
}

void OffMeshLink_CUSTOM_UpdatePositions(ReadOnlyScriptingObjectOfType<OffMeshLink> self)
{
    // The transform setters below do not make this call themselves; they only hand the new
    // transform to the link.
    if (OffMeshLink* link = Resolve(self))
        link->UpdatePositions();
}

MonoObject* OffMeshLink_Get_Custom_PropStartTransform(ReadOnlyScriptingObjectOfType<OffMeshLink> self)
{
    const OffMeshLink* link = Resolve(self);
    // The script gets the managed wrapper of the transform, not a native pointer.
    return link != nullptr ? Scripting::ScriptingWrapperFor(link->GetStartTransform()) : nullptr;
}

void OffMeshLink_Set_Custom_PropStartTransform(ReadOnlyScriptingObjectOfType<OffMeshLink> self, ReadOnlyScriptingObjectOfType<Transform> value)
{
    // Only the link goes through Resolve. The transform is read with GetPtr, so this native raises
    // no exception on its account.
    if (OffMeshLink* link = Resolve(self))
        link->SetStartTransform(value.GetPtr());
}

MonoObject* OffMeshLink_Get_Custom_PropEndTransform(ReadOnlyScriptingObjectOfType<OffMeshLink> self)
{
    const OffMeshLink* link = Resolve(self);
    return link != nullptr ? Scripting::ScriptingWrapperFor(link->GetEndTransform()) : nullptr;
}

void OffMeshLink_Set_Custom_PropEndTransform(ReadOnlyScriptingObjectOfType<OffMeshLink> self, ReadOnlyScriptingObjectOfType<Transform> value)
{
    // Follows the same rule as the start transform: a bad link raises, while the transform is
    // passed on as GetPtr returns it.
    if (OffMeshLink* link = Resolve(self))
        link->SetEndTransform(value.GetPtr());
}
