// The natives of the 2D physics module's internal calls. Each resolves the
// managed object it is called on (a null or destroyed one raises the managed
// null-reference exception and the call returns a neutral value), converts its
// arguments and forwards to one operation of the 2D classes. Hits reach
// scripts with the collider's managed object in place of its pointer; no
// native pointer is ever left in a managed reference field, and every
// reference stored into a managed array goes through the write barrier.
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Physics2D/Generated/ExportPhysics2DBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using Bindings::CreateScriptingArrayFromVezodObjects;
using Bindings::Resolve;
using Bindings::ScriptingArrayLength;
using Bindings::SetScriptingClassArrayElement;
using Scripting::SetPendingArgumentException;

// The array helpers and StoreBindingHit step through managed storage in units of
// ScriptingRaycastHit2D, so a field added to one hit type has to be added to the other and to the
// managed struct. The assertion compares total size only: two fields of equal size that swapped
// places would still compile, so the field order has to be kept by hand.
static_assert(sizeof(ScriptingRaycastHit2D) == sizeof(RaycastHit2D), "the managed hit mirrors the native one");

namespace
{
// Vector2fIcall is the form a vector takes on the managed boundary and Vector2f the one the 2D
// classes take. Each vector argument or result passes through this pair of converters, so no
// native signature depends on the boundary type.
Vector2fIcall BindingVector2ToIcall(const Vector2f& v)
{
    return Vector2fIcall{v.x, v.y};
}

Vector2f BindingVector2FromIcall(const Vector2fIcall& v)
{
    return Vector2f(v.x, v.y);
}

// Returns a reference, so the natives that use it count on the 2D physics manager existing before
// a script can call them. The settings natives go to GetPhysics2DSettings instead and do not need
// the manager.
Physics2DManager& BindingManager2D()
{
    return *GetPhysicsManager2D();
}

// Looked up again at each call instead of being held in a static, so the class always comes from
// the scripting manager of the moment. The result is null while there is no scripting manager.
MonoClass* RaycastHit2DClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().raycastHit2D : nullptr;
}

MonoClass* Vector2Class()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().vector2 : nullptr;
}

// One native hit into managed storage: the values first with the reference
// slot cleared, then the collider's managed object through the barrier.
void StoreBindingHit(const RaycastHit2D& hit, ScriptingRaycastHit2D* element)
{
    // Each value is copied field by field, which keeps the native collider pointer out of managed
    // memory: a block copy of the record would put that pointer into the slot where the collector
    // expects an object reference.
    element->centroid[0] = hit.centroid.x;
    element->centroid[1] = hit.centroid.y;
    element->point[0] = hit.point.x;
    element->point[1] = hit.point.y;
    element->normal[0] = hit.normal.x;
    element->normal[1] = hit.normal.y;
    element->distance = hit.distance;
    element->fraction = hit.fraction;
    // The store has to go through the barrier because the element may lie in a heap array: a
    // generational collector that is not told of the new reference could miss it and free or move
    // the wrapper. The same call also serves the caller's single out record.
    mono_gc_wbarrier_generic_store(&element->collider, Scripting::ScriptingWrapperFor(hit.collider));
}

// The single forms: the out record is written only on a hit.
void StoreSingleBindingHit(int found, const RaycastHit2D& hit, ScriptingRaycastHit2D& value)
{
    // Callers pass a capacity of one, so a search reports 0 or 1. On 0 the native record holds
    // nothing worth copying, and the managed record keeps what the caller had in it.
    if (found == 1)
        StoreBindingHit(hit, &value);
}

// Builds an array exactly as long as the hit list, so a search without hits gives an array of
// length 0 and not null. Null comes back only when the array could not be allocated.
MonoArray* HitsToScripting(const dynamic_array<RaycastHit2D>& hits)
{
    MonoArray* array = scripting_array_new(RaycastHit2DClass(), sizeof(ScriptingRaycastHit2D), hits.size());
    if (array == nullptr)
        return nullptr;
    // The element address is worked out from the array for each record, with the managed struct's
    // size as the stride. Elements are structs stored inline, so they are filled in place and not
    // assigned as references.
    for (size_t i = 0; i < hits.size(); ++i)
        StoreBindingHit(hits[i], reinterpret_cast<ScriptingRaycastHit2D*>(scripting_array_element_ptr(array, static_cast<intptr_t>(i), sizeof(ScriptingRaycastHit2D))));
    return array;
}

// The non-allocating forms: a native buffer of the array's length, then each
// record copied into the array. A null array runs no search.
template<class Query>
int HitsIntoArray(MonoArray* results, Query query)
{
    // The length stands for both refusals: a null array and an empty one each give 0 and return
    // before the query is called. Past this point the capacity is at least 1, so the query always
    // gets a buffer with room.
    const size_t capacity = ScriptingArrayLength(results);
    if (capacity == 0)
        return 0;
    // Room for 64 records on the stack, left unwritten until the query fills
    // it; larger arrays take a temporary heap buffer.
    constexpr size_t kLocalHits = 64;
    // Records in the raw stack buffer are never constructed or destroyed; the query simply writes
    // over bytes. That holds only while RaycastHit2D is trivial to copy and destroy, so giving it
    // a member with a constructor or destructor of its own stops the build here.
    static_assert(std::is_trivially_copyable<RaycastHit2D>::value && std::is_trivially_destructible<RaycastHit2D>::value, "hits are copied as plain records");
    // An array of unsigned char has no alignment of its own beyond one byte, so alignas is what
    // allows it to be addressed as RaycastHit2D records below.
    alignas(RaycastHit2D) unsigned char local[kLocalHits * sizeof(RaycastHit2D)];
    // Declared outside the branch because buffer may point into it until the copy loop has
    // finished; inside the branch it would be freed before the query ran. It stays empty for small
    // arrays.
    dynamic_array<RaycastHit2D> heap(kMemTempAlloc);
    RaycastHit2D* buffer = reinterpret_cast<RaycastHit2D*>(local);
    // A results array of 64 elements still fits the stack buffer; one of 65 is the first to take
    // the heap. The choice follows the length of the array and not the number of hits, which is
    // not known yet.
    if (capacity > kLocalHits)
    {
        heap.resize_uninitialized(capacity);
        buffer = heap.data();
    }
    // The query must return how many records it wrote, never more than the capacity it was given,
    // because the loop below reads that many from the buffer and writes that many into the array
    // without a further check.
    const int found = query(buffer, static_cast<int>(capacity));
    for (int i = 0; i < found; ++i)
        StoreBindingHit(buffer[i], reinterpret_cast<ScriptingRaycastHit2D*>(scripting_array_element_ptr(results, i, sizeof(ScriptingRaycastHit2D))));
    // Scripts get the number of valid records. With a results array of 10 and 3 hits the answer is
    // 3, and elements 3 to 9 keep what they held before the call.
    return found;
}

// Wraps a list of colliders as a managed array whose element type is Collider2D, named by the
// class ID, so an array of mixed collider kinds still has the type that the script's signature
// promises.
MonoArray* CollidersToScripting(const dynamic_array<Collider2D*>& colliders)
{
    // The pointers are copied because a list of Collider2D pointers cannot be read as a list of
    // Object pointers; each one has to be converted to its base on its own.
    std::vector<Object*> objects(colliders.begin(), colliders.end());
    return CreateScriptingArrayFromVezodObjects(objects.data(), objects.size(), kCollider2DClassID);
}

// Fills the caller's array from a finished search and cuts off what does not fit: 5 colliders into
// an array of 3 writes 3 and returns 3, so a return equal to the array's length may mean that more
// were found.
int CollidersIntoArray(MonoArray* results, const dynamic_array<Collider2D*>& colliders)
{
    // A null array counts as length 0, which makes the count 0 and skips the loop. Unlike
    // HitsIntoArray, this runs after the search, so the search has been paid for by then.
    const size_t count = std::min(colliders.size(), ScriptingArrayLength(results));
    // Elements here are object references, so each goes through the array setter and not through a
    // plain memory copy. Slots past the count are not cleared and may still name colliders from an
    // earlier call.
    for (size_t i = 0; i < count; ++i)
        SetScriptingClassArrayElement(results, i, Scripting::ScriptingWrapperFor(colliders[i]));
    return static_cast<int>(count);
}

MonoArray* PointsToScripting(const Vector2f* points, size_t count)
{
    // The element size given to the allocator is the native Vector2f's, so the managed vector has
    // to have the same layout of two floats. That match is also what permits the single block copy
    // below.
    MonoArray* array = scripting_array_new(Vector2Class(), sizeof(Vector2f), count);
    // With no points there is no element 0 to take the address of, and points may be null, as
    // PolygonCollider2D's getter passes it for a polygon without paths. The result is then an
    // empty array. Vectors hold no references, so no write barrier is needed.
    if (array != nullptr && count > 0)
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector2f)), points, count * sizeof(Vector2f));
    return array;
}

// Replaces the path's whole content with the array's points. A null array reads as length 0 and so
// gives an empty path, which means the setters that use this see null and empty alike.
void PointsFromScripting(MonoArray* array, Polygon2D::TPath& points)
{
    const size_t count = ScriptingArrayLength(array);
    // The new elements are left unwritten because the copy below covers all of them; both use the
    // same count, and that has to stay so.
    points.resize_uninitialized(count);
    if (count > 0)
        std::memcpy(points.data(), scripting_array_element_ptr(array, 0, sizeof(Vector2f)), count * sizeof(Vector2f));
}
}  // namespace

// ---------------------------------------------------------------------------
// Physics2D: settings

#define PHYSICS2D_SETTING(Name, Type, Getter, Setter)      \
    Type Physics2D_Get_Custom_Prop##Name()                 \
    {                                                      \
        return GetPhysics2DSettings().Getter();            \
    }                                                      \
    void Physics2D_Set_Custom_Prop##Name(Type value)       \
    {                                                      \
        GetPhysics2DSettings().Setter(value);              \
    }

// The flag form differs from the setting form only in the conversions: the native bool goes out
// through ToScripting, and whatever comes in is compared with zero, so any nonzero value counts as
// true and not just 1.
#define PHYSICS2D_FLAG(Name, Getter, Setter)                           \
    ScriptingBool Physics2D_Get_Custom_Prop##Name()                    \
    {                                                                  \
        return Bindings::ToScripting(GetPhysics2DSettings().Getter()); \
    }                                                                  \
    void Physics2D_Set_Custom_Prop##Name(ScriptingBool value)          \
    {                                                                  \
        GetPhysics2DSettings().Setter(value != 0);                     \
    }

// Each line yields a getter and a setter whose names are glued together from the first argument.
// This one gives Physics2D_Get_Custom_PropVelocityIterations and
// Physics2D_Set_Custom_PropVelocityIterations. The names have to match the declarations in the
// generated export header, so renaming the first argument breaks the binding.
PHYSICS2D_SETTING(VelocityIterations, int, GetVelocityIterations, SetVelocityIterations)
PHYSICS2D_SETTING(PositionIterations, int, GetPositionIterations, SetPositionIterations)
PHYSICS2D_FLAG(QueriesHitTriggers, GetQueriesHitTriggers, SetQueriesHitTriggers)
PHYSICS2D_FLAG(QueriesStartInColliders, GetQueriesStartInColliders, SetQueriesStartInColliders)
PHYSICS2D_FLAG(ChangeStopsCallbacks, GetChangeStopsCallbacks, SetChangeStopsCallbacks)
PHYSICS2D_SETTING(VelocityThreshold, float, GetVelocityThreshold, SetVelocityThreshold)
PHYSICS2D_SETTING(MaxLinearCorrection, float, GetMaxLinearCorrection, SetMaxLinearCorrection)
PHYSICS2D_SETTING(MaxAngularCorrection, float, GetMaxAngularCorrection, SetMaxAngularCorrection)
PHYSICS2D_SETTING(MaxTranslationSpeed, float, GetMaxTranslationSpeed, SetMaxTranslationSpeed)
PHYSICS2D_SETTING(MaxRotationSpeed, float, GetMaxRotationSpeed, SetMaxRotationSpeed)
PHYSICS2D_SETTING(MinPenetrationForPenalty, float, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty)
PHYSICS2D_SETTING(BaumgarteScale, float, GetBaumgarteScale, SetBaumgarteScale)
PHYSICS2D_SETTING(BaumgarteTOIScale, float, GetBaumgarteTOIScale, SetBaumgarteTOIScale)
PHYSICS2D_SETTING(TimeToSleep, float, GetTimeToSleep, SetTimeToSleep)
PHYSICS2D_SETTING(LinearSleepTolerance, float, GetLinearSleepTolerance, SetLinearSleepTolerance)
PHYSICS2D_SETTING(AngularSleepTolerance, float, GetAngularSleepTolerance, SetAngularSleepTolerance)

void Physics2D_CUSTOM_INTERNAL_get_gravity(Vector2fIcall& value)
{
    // Gravity stands apart from the macros above because a vector crosses the boundary by
    // reference in Vector2fIcall form and not as a return value.
    value = BindingVector2ToIcall(GetPhysics2DSettings().GetGravity());
}

void Physics2D_CUSTOM_INTERNAL_set_gravity(Vector2fIcall& value)
{
    GetPhysics2DSettings().SetGravity(BindingVector2FromIcall(value));
}

// ---------------------------------------------------------------------------
// Physics2D: collision control (never raising; a null collider is passed on)

void Physics2D_CUSTOM_IgnoreCollision(ReadOnlyScriptingObjectOfType<Collider2D> collider1, ReadOnlyScriptingObjectOfType<Collider2D> collider2,
                                      ScriptingBool ignore)
{
    // GetPtr is used here in place of Resolve, and that is what keeps these collision natives from
    // raising: a missing collider reaches the manager as the pointer GetPtr yields.
    BindingManager2D().IgnoreCollision(collider1.GetPtr(), collider2.GetPtr(), ignore != 0);
}

ScriptingBool Physics2D_CUSTOM_GetIgnoreCollision(ReadOnlyScriptingObjectOfType<Collider2D> collider1, ReadOnlyScriptingObjectOfType<Collider2D> collider2)
{
    return Bindings::ToScripting(BindingManager2D().GetIgnoreCollision(collider1.GetPtr(), collider2.GetPtr()));
}

void Physics2D_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, ScriptingBool ignore)
{
    // Layer pairs are kept in the physics settings, whereas collider pairs go to the manager. The
    // two kinds of ignoring are therefore set and read separately, and clearing one does not clear
    // the other.
    GetPhysics2DSettings().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

ScriptingBool Physics2D_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    return Bindings::ToScripting(GetPhysics2DSettings().GetIgnoreLayerCollision(layer1, layer2));
}

ScriptingBool Physics2D_CUSTOM_IsTouching(ReadOnlyScriptingObjectOfType<Collider2D> collider1, ReadOnlyScriptingObjectOfType<Collider2D> collider2)
{
    return Bindings::ToScripting(BindingManager2D().IsTouching(collider1.GetPtr(), collider2.GetPtr()));
}

ScriptingBool Physics2D_CUSTOM_IsTouchingLayers(ReadOnlyScriptingObjectOfType<Collider2D> collider, int layerMask)
{
    // The mask is handed on as it came from the script; nothing here widens or narrows it.
    return Bindings::ToScripting(BindingManager2D().IsTouchingLayers(collider.GetPtr(), layerMask));
}

// ---------------------------------------------------------------------------
// Physics2D: queries

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast(Vector2fIcall& start, Vector2fIcall& end, int layerMask, float minDepth, float maxDepth,
                                                      ScriptingRaycastHit2D& value)
{
    RaycastHit2D hit;
    // The search is an argument of the call that stores its result. That works because hit is
    // taken by reference: all arguments are evaluated before the function body runs, so the record
    // has been filled by the time it is read, whatever order the compiler picks for the arguments.
    StoreSingleBindingHit(BindingManager2D().Linecast(BindingVector2FromIcall(start), BindingVector2FromIcall(end), layerMask, minDepth, maxDepth, false, &hit, 1), hit, value);
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(Vector2fIcall& start, Vector2fIcall& end, int layerMask, float minDepth, float maxDepth)
{
    // The hits are gathered in temporary memory that is released when this native returns.
    // HitsToScripting copies them into the managed array before that, so nothing in the result
    // refers to this list.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    BindingManager2D().LinecastAll(BindingVector2FromIcall(start), BindingVector2FromIcall(end), layerMask, minDepth, maxDepth, false, hits);
    return HitsToScripting(hits);
}

int Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(Vector2fIcall& start, Vector2fIcall& end, MonoArray* results, int layerMask, float minDepth,
                                                    float maxDepth)
{
    // The lambda may capture the arguments by reference because HitsIntoArray calls it at most
    // once, before returning, and keeps no copy. The script's array is not touched by the search
    // itself, which sees only the native buffer.
    return HitsIntoArray(results, [&](RaycastHit2D* buffer, int capacity) {
        // The capacity goes down to the search as its limit, so the search is told how many
        // records it may write. The overlap natives further down work the other way round: they
        // gather everything and then cut.
        return BindingManager2D().Linecast(BindingVector2FromIcall(start), BindingVector2FromIcall(end), layerMask, minDepth, maxDepth, false, buffer, capacity);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(Vector2fIcall& origin, Vector2fIcall& direction, float distance, int layerMask, float minDepth,
                                                     float maxDepth, ScriptingRaycastHit2D& value)
{
    RaycastHit2D hit;
    // The direction is forwarded as the script gave it, with no normalizing at this level, and the
    // distance is passed beside it unscaled. Capacity 1 asks for a single hit, which is what
    // StoreSingleBindingHit tests for.
    StoreSingleBindingHit(BindingManager2D().Raycast(BindingVector2FromIcall(origin), BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, false, &hit, 1), hit, value);
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(Vector2fIcall& origin, Vector2fIcall& direction, float distance, int layerMask, float minDepth,
                                                     float maxDepth)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The argument order differs between the script side and this call: the non-allocating native
    // takes its results array before the distance, while the manager takes its output last. Keep
    // that in mind when copying one form to make another.
    BindingManager2D().RaycastAll(BindingVector2FromIcall(origin), BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, false, hits);
    return HitsToScripting(hits);
}

int Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(Vector2fIcall& origin, Vector2fIcall& direction, MonoArray* results, float distance, int layerMask,
                                                   float minDepth, float maxDepth)
{
    return HitsIntoArray(results, [&](RaycastHit2D* buffer, int capacity) {
        // Runs the same search as the single form, with the buffer and limit supplied by
        // HitsIntoArray. A script that passes a null results array gets 0 back, and this line is
        // never reached.
        return BindingManager2D().Raycast(BindingVector2FromIcall(origin), BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, false, buffer, capacity);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast(Vector2fIcall& origin, float radius, Vector2fIcall& direction, float distance, int layerMask,
                                                        float minDepth, float maxDepth, ScriptingRaycastHit2D& value)
{
    RaycastHit2D hit;
    // CircleCast has no flag between the maximum depth and the output, whereas Linecast and
    // Raycast are given false there. The argument lists look alike but cannot be swapped.
    StoreSingleBindingHit(BindingManager2D().CircleCast(BindingVector2FromIcall(origin), radius, BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, &hit, 1), hit, value);
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(Vector2fIcall& origin, float radius, Vector2fIcall& direction, float distance, int layerMask,
                                                        float minDepth, float maxDepth)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    BindingManager2D().CircleCastAll(BindingVector2FromIcall(origin), radius, BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, hits);
    return HitsToScripting(hits);
}

int Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(Vector2fIcall& origin, float radius, Vector2fIcall& direction, MonoArray* results, float distance,
                                                      int layerMask, float minDepth, float maxDepth)
{
    return HitsIntoArray(results, [&](RaycastHit2D* buffer, int capacity) {
        // The radius sits between the origin and the direction, as in the two forms above. Both it
        // and the distance are floats, so swapping them would compile without complaint.
        return BindingManager2D().CircleCast(BindingVector2FromIcall(origin), radius, BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, buffer, capacity);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast(Vector2fIcall& origin, Vector2fIcall& size, float angle, Vector2fIcall& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth, ScriptingRaycastHit2D& value)
{
    RaycastHit2D hit;
    // Size and direction are both vectors and only the angle separates them, so the compiler would
    // not notice if the two changed places. The angle goes through unconverted; its unit is
    // whatever the manager's BoxCast takes.
    StoreSingleBindingHit(
        BindingManager2D().BoxCast(BindingVector2FromIcall(origin), BindingVector2FromIcall(size), angle, BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, &hit, 1), hit,
        value);
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll(Vector2fIcall& origin, Vector2fIcall& size, float angle, Vector2fIcall& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    BindingManager2D().BoxCastAll(BindingVector2FromIcall(origin), BindingVector2FromIcall(size), angle, BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, hits);
    return HitsToScripting(hits);
}

int Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(Vector2fIcall& origin, Vector2fIcall& size, float angle, Vector2fIcall& direction, MonoArray* results,
                                                   float distance, int layerMask, float minDepth, float maxDepth)
{
    return HitsIntoArray(results, [&](RaycastHit2D* buffer, int capacity) {
        // Same order of arguments as the single form, but ending in the buffer and its capacity,
        // so that one BoxCast overload serves both.
        return BindingManager2D().BoxCast(BindingVector2FromIcall(origin), BindingVector2FromIcall(size), angle, BindingVector2FromIcall(direction), distance, layerMask, minDepth, maxDepth, buffer,
                                   capacity);
    });
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(Ray& ray, float distance, int layerMask, ScriptingRaycastHit2D& value)
{
    RaycastHit2D hit;
    // The ray is a three-dimensional one and is split into origin and direction here. These three
    // natives carry no depth range, unlike the line, ray, circle and box casts above.
    StoreSingleBindingHit(BindingManager2D().GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, &hit, 1), hit, value);
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance, int layerMask)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    BindingManager2D().GetRayIntersectionAll(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, hits);
    return HitsToScripting(hits);
}

int Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(Ray& ray, MonoArray* results, float distance, int layerMask)
{
    return HitsIntoArray(results, [&](RaycastHit2D* buffer, int capacity) {
        // Only the distance and the layer mask narrow this search besides the capacity. The ray is
        // read when the lambda runs, which is still inside this native's call, so the reference to
        // the caller's ray is valid.
        return BindingManager2D().GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, buffer, capacity);
    });
}

MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint(Vector2fIcall& point, int layerMask, float minDepth, float maxDepth)
{
    // The single overlap forms return the collider's managed object itself and not a hit record,
    // so there is no out value and no count to test.
    return Scripting::ScriptingWrapperFor(BindingManager2D().OverlapPoint(BindingVector2FromIcall(point), layerMask, minDepth, maxDepth));
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(Vector2fIcall& point, int layerMask, float minDepth, float maxDepth)
{
    // The list holds plain collider pointers in temporary memory. They are turned into managed
    // objects before the native returns and no script code runs in between.
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    BindingManager2D().OverlapPointAll(BindingVector2FromIcall(point), layerMask, minDepth, maxDepth, found);
    return CollidersToScripting(found);
}

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(Vector2fIcall& point, MonoArray* results, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // The non-allocating form still runs the full search into a native list and only then trims it
    // to the array. It spares the script a managed allocation, but a short results array does not
    // shorten the search.
    BindingManager2D().OverlapPointAll(BindingVector2FromIcall(point), layerMask, minDepth, maxDepth, found);
    return CollidersIntoArray(results, found);
}

MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle(Vector2fIcall& point, float radius, int layerMask, float minDepth, float maxDepth)
{
    // Position and radius describe the circle, and the rest is the same layer and depth filter as
    // for OverlapPoint. The collider chosen when several overlap is the manager's decision.
    return Scripting::ScriptingWrapperFor(BindingManager2D().OverlapCircle(BindingVector2FromIcall(point), radius, layerMask, minDepth, maxDepth));
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(Vector2fIcall& point, float radius, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    BindingManager2D().OverlapCircleAll(BindingVector2FromIcall(point), radius, layerMask, minDepth, maxDepth, found);
    return CollidersToScripting(found);
}

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(Vector2fIcall& point, float radius, MonoArray* results, int layerMask, float minDepth,
                                                         float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // Calls the same OverlapCircleAll as the allocating form, so both see the same colliders in
    // the same order; only CollidersIntoArray's cut to the array's length can make them differ.
    BindingManager2D().OverlapCircleAll(BindingVector2FromIcall(point), radius, layerMask, minDepth, maxDepth, found);
    return CollidersIntoArray(results, found);
}

MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(Vector2fIcall& pointA, Vector2fIcall& pointB, int layerMask, float minDepth, float maxDepth)
{
    // The two corners are passed on in the order given. No sorting into minimum and maximum takes
    // place at this level.
    return Scripting::ScriptingWrapperFor(BindingManager2D().OverlapArea(BindingVector2FromIcall(pointA), BindingVector2FromIcall(pointB), layerMask, minDepth, maxDepth));
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll(Vector2fIcall& pointA, Vector2fIcall& pointB, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    BindingManager2D().OverlapAreaAll(BindingVector2FromIcall(pointA), BindingVector2FromIcall(pointB), layerMask, minDepth, maxDepth, found);
    return CollidersToScripting(found);
}

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(Vector2fIcall& pointA, Vector2fIcall& pointB, MonoArray* results, int layerMask, float minDepth,
                                                       float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // As with the point and circle forms, the array's length plays no part in the search. With 8
    // colliders in the area and an array of 5, all 8 are gathered, and the first 5 are stored and
    // counted.
    BindingManager2D().OverlapAreaAll(BindingVector2FromIcall(pointA), BindingVector2FromIcall(pointB), layerMask, minDepth, maxDepth, found);
    return CollidersIntoArray(results, found);
}

// ---------------------------------------------------------------------------
// Rigidbody2D: the members that differ from a plain getter or setter

void Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& position)
{
    // Moving and setting a position are separate operations on the body: this goes to
    // MovePosition, while the position property further down goes to SetPosition. They must not be
    // merged into one.
    if (Rigidbody2D* body = Resolve(self))
        body->MovePosition(BindingVector2FromIcall(position));
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_MoveRotation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float angle)
{
    if (Rigidbody2D* body = Resolve(self))
        body->MoveRotation(angle);
}

ScriptingBool Rigidbody2D_CUSTOM_IsSleeping(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* body = Resolve(self);
    // The null test comes first, so a body that did not resolve answers false without being
    // dereferenced, with the exception from Resolve already pending.
    return Bindings::ToScripting(body != nullptr && body->IsSleeping());
}

ScriptingBool Rigidbody2D_CUSTOM_IsAwake(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* body = Resolve(self);
    // Not simply the opposite of IsSleeping: for a body that did not resolve, both answer false.
    // That is why the null test is repeated here and not expressed by negating the other native.
    return Bindings::ToScripting(body != nullptr && !body->IsSleeping());
}

void Rigidbody2D_CUSTOM_Sleep(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    // Sleep and WakeUp are the two ends of one SetSleeping call, with true to put the body to
    // sleep and false to wake it.
    if (Rigidbody2D* body = Resolve(self))
        body->SetSleeping(true);
}

void Rigidbody2D_CUSTOM_WakeUp(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    if (Rigidbody2D* body = Resolve(self))
        body->SetSleeping(false);
}

ScriptingBool Rigidbody2D_CUSTOM_IsTouching(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, ReadOnlyScriptingObjectOfType<Collider2D> collider)
{
    Rigidbody2D* body = Resolve(self);
    if (body == nullptr)
        return 0;
    // A body is touching when any one of its colliders is, so the question is put to each attached
    // collider in turn. A body without colliders never enters the loop and answers false.
    std::vector<Collider2D*> attached;
    body->GetAttachedColliders(attached);
    // Only the body is resolved with the raising form. The other collider is read once through
    // GetPtr, outside the loop, and given to each attached collider's own test.
    Collider2D* other = collider.GetPtr();
    for (Collider2D* own : attached)
    {
        // The first contact settles the answer, so the colliders after it are not asked.
        if (own->IsTouching(other))
            return 1;
    }
    return 0;
}

ScriptingBool Rigidbody2D_CUSTOM_IsTouchingLayers(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, int layerMask)
{
    Rigidbody2D* body = Resolve(self);
    if (body == nullptr)
        return 0;
    // Same walk over the attached colliders as in IsTouching, with the mask in place of a
    // particular collider. The list is local, so each call gathers the attached colliders afresh
    // and picks up any added or removed since.
    std::vector<Collider2D*> attached;
    body->GetAttachedColliders(attached);
    for (Collider2D* own : attached)
    {
        if (own->IsTouchingLayers(layerMask))
            return 1;
    }
    return 0;
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& force, int mode)
{
    // The mode is the managed enumeration's number passed on as an int. Its values are given
    // meaning by Rigidbody2D, so the managed enumeration and the native side have to agree on the
    // numbers.
    if (Rigidbody2D* body = Resolve(self))
        body->AddForce(BindingVector2FromIcall(force), mode);
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddRelativeForce(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& relativeForce, int mode)
{
    // Left unrotated here: the force is in the body's own frame, and turning it into world space
    // is up to AddRelativeForce.
    if (Rigidbody2D* body = Resolve(self))
        body->AddRelativeForce(BindingVector2FromIcall(relativeForce), mode);
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForceAtPosition(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& force, Vector2fIcall& position,
                                                        int mode)
{
    // Force and position have the same type, so their order matters and the compiler cannot check
    // it: the force comes first, then the point where it acts.
    if (Rigidbody2D* body = Resolve(self))
        body->AddForceAtPosition(BindingVector2FromIcall(force), BindingVector2FromIcall(position), mode);
}

void Rigidbody2D_CUSTOM_AddTorque(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float torque, int mode)
{
    // Unconverted, unlike the constant force's degrees.
    if (Rigidbody2D* body = Resolve(self))
        body->AddTorque(torque, mode);
}

// The name serves twice: pasted onto the export's name, and as the Rigidbody2D method to call.
// GetPoint gives Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint, which
// calls body->GetPoint. The long doubled prefix has to match the generated header. The out value
// is written only when the body resolves.
#define RIGIDBODY2D_CONVERSION(Name)                                                                                                              \
    void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_##Name(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& point, \
                                                                             Vector2fIcall& value)                                                \
    {                                                                                                                                             \
        if (Rigidbody2D* body = Resolve(self))                                                                                                    \
            value = BindingVector2ToIcall(body->Name(BindingVector2FromIcall(point)));                                                                                        \
    }

// Any method added to this list has to take one Vector2f and return one, since the macro converts
// exactly one argument and one result.
RIGIDBODY2D_CONVERSION(GetPoint)
RIGIDBODY2D_CONVERSION(GetRelativePoint)
RIGIDBODY2D_CONVERSION(GetVector)
RIGIDBODY2D_CONVERSION(GetRelativeVector)
RIGIDBODY2D_CONVERSION(GetPointVelocity)
RIGIDBODY2D_CONVERSION(GetRelativePointVelocity)

// ---------------------------------------------------------------------------
// Collider2D and its kinds: the members that differ

MonoObject* Collider2D_Get_Custom_PropAttachedRigidbody(ReadOnlyScriptingObjectOfType<Collider2D> self)
{
    Collider2D* collider = Resolve(self);
    // Two different cases end in a null check for scripts: the collider itself may not resolve,
    // which has raised an exception, or it resolves and the answer depends on the rigid body that
    // GetRigidbody reports.
    return collider != nullptr ? Scripting::ScriptingWrapperFor(collider->GetRigidbody()) : nullptr;
}

void Collider2D_CUSTOM_INTERNAL_get_bounds(ReadOnlyScriptingObjectOfType<Collider2D> self, AABB& value)
{
    if (Collider2D* collider = Resolve(self))
    {
        // The collider reports its bounds as a centre and extents, and AABB is built from the same
        // pair, so no minimum or maximum corner is computed on the way. Extents are half sizes: a
        // box 4 wide has an extent of 2 along that axis.
        const Bounds2D bounds = collider->GetBounds();
        value = AABB(bounds.center, bounds.extents);
    }
}

ScriptingBool Collider2D_CUSTOM_INTERNAL_CALL_OverlapPoint(ReadOnlyScriptingObjectOfType<Collider2D> self, Vector2fIcall& point)
{
    Collider2D* collider = Resolve(self);
    // Tests this one collider against the point, with no layer mask or depth range, unlike the
    // Physics2D.OverlapPoint natives that search the world.
    return Bindings::ToScripting(collider != nullptr && collider->OverlapPoint(BindingVector2FromIcall(point)));
}

MonoObject* Collider2D_Get_Custom_PropSharedMaterial(ReadOnlyScriptingObjectOfType<Collider2D> self)
{
    Collider2D* collider = Resolve(self);
    if (collider == nullptr)
        return nullptr;
    // Taken into a typed pointer first, so that ScriptingWrapperFor receives a plain object
    // pointer and the getter's own return type does not matter to it.
    PhysicsMaterial2D* material = collider->GetMaterial();
    return Scripting::ScriptingWrapperFor(material);
}

void Collider2D_Set_Custom_PropSharedMaterial(ReadOnlyScriptingObjectOfType<Collider2D> self, ReadOnlyScriptingObjectOfType<PhysicsMaterial2D> value)
{
    // The material is handed over as an instance ID in a PPtr and not as a pointer, so the
    // collider refers to it by identity. The value does not go through Resolve; only the collider
    // that is being changed does.
    if (Collider2D* collider = Resolve(self))
        collider->SetMaterial(PPtr<PhysicsMaterial2D>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}

ScriptingBool Collider2D_CUSTOM_IsTouching(ReadOnlyScriptingObjectOfType<Collider2D> self, ReadOnlyScriptingObjectOfType<Collider2D> collider)
{
    Collider2D* own = Resolve(self);
    // Asymmetric on purpose of the call: the collider the script calls on has to resolve, while
    // the other one is passed as GetPtr yields it. The Physics2D version takes both through
    // GetPtr.
    return Bindings::ToScripting(own != nullptr && own->IsTouching(collider.GetPtr()));
}

ScriptingBool Collider2D_CUSTOM_IsTouchingLayers(ReadOnlyScriptingObjectOfType<Collider2D> self, int layerMask)
{
    Collider2D* own = Resolve(self);
    return Bindings::ToScripting(own != nullptr && own->IsTouchingLayers(layerMask));
}

void EdgeCollider2D_CUSTOM_Reset(ReadOnlyScriptingObjectOfType<EdgeCollider2D> self)
{
    // Runs the component's own Reset on a live collider, the same method the native side has for
    // default values, so defaults are kept in one place.
    if (EdgeCollider2D* edge = Resolve(self))
        edge->Reset();
}

MonoArray* EdgeCollider2D_Get_Custom_PropPoints(ReadOnlyScriptingObjectOfType<EdgeCollider2D> self)
{
    EdgeCollider2D* edge = Resolve(self);
    if (edge == nullptr)
        return nullptr;
    // Copies the points out, so a script that changes an element of the array changes nothing in
    // the collider until it assigns the array back.
    return PointsToScripting(edge->GetPoints().data(), edge->GetPoints().size());
}

void EdgeCollider2D_Set_Custom_PropPoints(ReadOnlyScriptingObjectOfType<EdgeCollider2D> self, MonoArray* value)
{
    EdgeCollider2D* edge = Resolve(self);
    if (edge == nullptr)
        return;
    Polygon2D::TPath points(kMemTempAlloc);
    PointsFromScripting(value, points);
    // The collider judges the points and refuses by returning false. The refusal is only logged:
    // no exception is raised, and the script carries on after the assignment. A null array arrives
    // here as zero points and is judged like any other input.
    if (!edge->SetPoints(points.data(), points.size()))
        ErrorString("Invalid points assigned to 2D edge collider.");
}

MonoArray* PolygonCollider2D_Get_Custom_PropPoints(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self)
{
    PolygonCollider2D* polygon = Resolve(self);
    if (polygon == nullptr)
        return nullptr;
    const Polygon2D& poly = polygon->GetPoly();
    // Path 0 may be read only if there is one. A polygon without paths gives an empty array and
    // not null, so a script can read its length without a test.
    if (poly.GetPathCount() == 0)
        return PointsToScripting(nullptr, 0);
    // The points property shows the first path only. A polygon with holes or several outlines has
    // to be read path by path with GetPath.
    return PointsToScripting(poly.GetPath(0).data(), poly.GetPath(0).size());
}

void PolygonCollider2D_Set_Custom_PropPoints(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self, MonoArray* value)
{
    PolygonCollider2D* polygon = Resolve(self);
    if (polygon == nullptr)
        return;
    Polygon2D::TPath points(kMemTempAlloc);
    PointsFromScripting(value, points);
    // The polygon is edited directly through the reference that GetPoly hands out, so the collider
    // does not learn of the change by itself.
    polygon->GetPoly().SetPoints(points.data(), points.size());
    // Has to follow the edit: it makes the collider take up the polygon's new content. Each native
    // here that changes the polygon through GetPoly ends with this call.
    polygon->RefreshPoly();
}

MonoArray* PolygonCollider2D_CUSTOM_GetPath(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self, int index)
{
    PolygonCollider2D* polygon = Resolve(self);
    if (polygon == nullptr)
        return nullptr;
    const Polygon2D& poly = polygon->GetPoly();
    // An index equal to the count is already out of range, as paths are numbered from 0: with 2
    // paths, index 2 stops here. A negative index passes this test, since -1 >= 2 is false, and is
    // caught by the next one with its own message.
    if (index >= poly.GetPathCount())
    {
        SetPendingArgumentException("Path %d does not exist.", index);
        // The exception is only marked as pending and does not unwind the native code, so the
        // return is needed to keep GetPath from running with a bad index.
        return nullptr;
    }
    if (index < 0)
    {
        SetPendingArgumentException("Path %d does not exist; negative path index is invalid.", index);
        return nullptr;
    }
    // By now the index lies between 0 and the path count less one, which is what both GetPath
    // calls need.
    return PointsToScripting(poly.GetPath(index).data(), poly.GetPath(index).size());
}

void PolygonCollider2D_CUSTOM_SetPath(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self, int index, MonoArray* points)
{
    // The index is judged before the target.
    if (index < 0)
    {
        // With a negative index and a destroyed collider together, the script sees the argument
        // exception and not the null-reference one, because this returns before Resolve is called.
        SetPendingArgumentException("Path %d does not exist; negative path index is invalid.", index);
        return;
    }
    PolygonCollider2D* polygon = Resolve(self);
    if (polygon == nullptr)
        return;
    Polygon2D::TPath path(kMemTempAlloc);
    PointsFromScripting(points, path);
    // The points were copied out of managed memory into a native path first, so the polygon never
    // holds on to the script's array. Only the one path at this index is replaced.
    polygon->GetPoly().SetPath(index, path);
    polygon->RefreshPoly();
}

int PolygonCollider2D_Get_Custom_PropPathCount(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self)
{
    PolygonCollider2D* polygon = Resolve(self);
    // Counts paths, not points: a square with a triangular hole has 2 paths, while its total point
    // count is 7.
    return polygon != nullptr ? polygon->GetPoly().GetPathCount() : 0;
}

void PolygonCollider2D_Set_Custom_PropPathCount(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self, int value)
{
    if (PolygonCollider2D* polygon = Resolve(self))
    {
        // Changes the number of paths without supplying points for them; a script then fills them
        // with SetPath. The refresh comes after the count is set so the collider sees the new
        // number.
        polygon->GetPoly().SetPathCount(value);
        polygon->RefreshPoly();
    }
}

int PolygonCollider2D_CUSTOM_GetTotalPointCount(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self)
{
    PolygonCollider2D* polygon = Resolve(self);
    if (polygon == nullptr)
        return 0;
    const Polygon2D& poly = polygon->GetPoly();
    int total = 0;
    // Sums the points over all paths: an outline of 4 points and a hole of 3 give 7. A polygon
    // without paths gives 0, as does a collider that did not resolve.
    for (int i = 0; i < poly.GetPathCount(); ++i)
        total += static_cast<int>(poly.GetPath(i).size());
    return total;
}

void PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(ReadOnlyScriptingObjectOfType<PolygonCollider2D> self, int sides, Vector2fIcall& scale,
                                                            Vector2fIcall& offset)
{
    // The arguments are judged before the target.
    if (sides <= 2)
    {
        ErrorString("Cannot create a 2D polygon primitive collider with less than two sides.");
        return;
    }
    // Written as a negated greater-than so that NaN is refused too: a comparison with NaN is
    // false, and so "less than or equal to zero" would have let it through. Both axes have to be
    // positive, so a scale of 1 by 0 is refused.
    if (!(scale.x > 0.0f) || !(scale.y > 0.0f))
    {
        // Bad arguments are logged and the native returns; they raise no managed exception, unlike
        // a bad path index in GetPath and SetPath. The collider keeps the shape it had.
        ErrorString("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.");
        return;
    }
    if (PolygonCollider2D* polygon = Resolve(self))
        polygon->CreatePrimitive(sides, BindingVector2FromIcall(scale), BindingVector2FromIcall(offset), true);
}

// ---------------------------------------------------------------------------
// Joints: the connected body and the reaction and motor queries

MonoObject* Joint2D_Get_Custom_PropConnectedBody(ReadOnlyScriptingObjectOfType<Joint2D> self)
{
    Joint2D* joint = Resolve(self);
    if (joint == nullptr)
        return nullptr;
    // GetConnectedBody returns a PPtr, and assigning it to a raw pointer is what looks the body
    // up. The lookup happens at each read, so the joint itself stores no pointer that could go
    // stale.
    Rigidbody2D* body = joint->GetConnectedBody();
    return Scripting::ScriptingWrapperFor(body);
}

void Joint2D_Set_Custom_PropConnectedBody(ReadOnlyScriptingObjectOfType<Joint2D> self, ReadOnlyScriptingObjectOfType<Rigidbody2D> value)
{
    // Passes the body on by instance ID, which is the form in which Joint2D keeps it. The
    // connected body is one of the things that shape the Box2D joint, so the change is left to
    // SetConnectedBody and not written to a field from here.
    if (Joint2D* joint = Resolve(self))
        joint->SetConnectedBody(PPtr<Rigidbody2D>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}

// Stamps out both reaction queries for one joint kind. The class name appears twice in the force's
// export name and once in the torque's, as the generated header has them; for the hinge, the force
// is HingeJoint2D_CUSTOM_HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce. Both end in the methods of
// Joint2D, which answer zero without a live joint or for a time step below 0.0001.
#define JOINT2D_REACTIONS(Class)                                                                                                 \
    void Class##_CUSTOM_##Class##_CUSTOM_INTERNAL_GetReactionForce(ReadOnlyScriptingObjectOfType<Class> joint, float timeStep,   \
                                                                   Vector2fIcall& value)                                       \
    {                                                                                                                          \
        if (Class* target = Resolve(joint))                                                                                    \
            value = BindingVector2ToIcall(target->GetReactionForce(timeStep));                                                               \
    }                                                                                                                          \
    float Class##_CUSTOM_INTERNAL_CALL_GetReactionTorque(ReadOnlyScriptingObjectOfType<Class> self, float timeStep)            \
    {                                                                                                                          \
        Class* target = Resolve(self);                                                                                         \
        return target != nullptr ? target->GetReactionTorque(timeStep) : 0.0f;                                                 \
    }

// The work is the same for all three, as the methods belong to the shared base. They are bound
// once per class because each export resolves its own managed type. The slider and wheel have no
// reaction natives in this group.
JOINT2D_REACTIONS(SpringJoint2D)
JOINT2D_REACTIONS(DistanceJoint2D)
JOINT2D_REACTIONS(HingeJoint2D)

float HingeJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, float timeStep)
{
    HingeJoint2D* joint = Resolve(self);
    // Scripts pass the time step itself, whereas Box2D's motor query takes its inverse. No
    // conversion is done here; the step goes to the joint class as it is.
    return joint != nullptr ? joint->GetMotorTorque(timeStep) : 0.0f;
}

float SliderJoint2D_CUSTOM_INTERNAL_CALL_GetMotorForce(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, float timeStep)
{
    SliderJoint2D* joint = Resolve(self);
    // The slider's motor pushes along an axis, so its figure is a force, where the hinge and wheel
    // report a torque.
    return joint != nullptr ? joint->GetMotorForce(timeStep) : 0.0f;
}

float WheelJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque(ReadOnlyScriptingObjectOfType<WheelJoint2D> self, float timeStep)
{
    WheelJoint2D* joint = Resolve(self);
    return joint != nullptr ? joint->GetMotorTorque(timeStep) : 0.0f;
}

// ---------------------------------------------------------------------------
// PhysicsMaterial2D: a material made by a script's constructor

void PhysicsMaterial2D_CUSTOM_Internal_Create(ScriptingObjectOfType<PhysicsMaterial2D> mat, ICallString name)
{
    // The cast is valid only because the class ID asks for exactly this type, so the two have to
    // be changed together.
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(Object::Produce(kPhysicsMaterial2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // On failure the managed object is left without a native counterpart, as the connecting call
    // at the end is not reached.
    if (material == nullptr)
        return;
    // Produce gave it a run-time instance ID.
    SmartResetObject(*material);
    // A null name is skipped, so the material keeps the name it has after the reset. The temporary
    // string from AsUTF8 lives until the end of the statement, which is long enough for SetName to
    // read the characters.
    if (!name.IsNull())
        material->SetName(name.AsUTF8().c_str());
    // Comes last so that the managed object is tied only to a material that has been reset and
    // named. From here on, Resolve on that managed object finds this material.
    Scripting::ConnectScriptingWrapperToObject(mat.GetScriptingObject(), material);
}

// ---------------------------------------------------------------------------
// The plain getters and setters

// Rigidbody2D

void Rigidbody2D_CUSTOM_INTERNAL_get_position(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    // Vector properties are returned through an out reference that is written only when the target
    // resolves. Otherwise the caller's value is left alone, while the scalar getters below return
    // zero.
    if (Rigidbody2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetPosition());
}

void Rigidbody2D_CUSTOM_INTERNAL_set_position(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    // Sets the position through SetPosition and not MovePosition, which has its own native above.
    if (Rigidbody2D* target = Resolve(self))
        target->SetPosition(BindingVector2FromIcall(value));
}

float Rigidbody2D_Get_Custom_PropRotation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    // The empty braces make a zero of the return type. This is the neutral result of all the
    // scalar getters in this section, and it is only a placeholder, as Resolve has raised the
    // exception by then.
    return target != nullptr ? target->GetRotation() : float{};
}

void Rigidbody2D_Set_Custom_PropRotation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetRotation(value);
}

void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    if (Rigidbody2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetVelocity());
}

void Rigidbody2D_CUSTOM_INTERNAL_set_velocity(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    // Converted to Vector2f before the call, so the body never refers to the script's memory,
    // which is valid only during the native.
    if (Rigidbody2D* target = Resolve(self))
        target->SetVelocity(BindingVector2FromIcall(value));
}

float Rigidbody2D_Get_Custom_PropAngularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetAngularVelocity() : float{};
}

void Rigidbody2D_Set_Custom_PropAngularVelocity(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetAngularVelocity(value);
}

float Rigidbody2D_Get_Custom_PropMass(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetMass() : float{};
}

void Rigidbody2D_Set_Custom_PropMass(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    // The mass goes through the setter because others depend on it: joints have a BodyMassChanged
    // hook, with which the spring and the wheel recompute stiffness that is derived from mass.
    if (Rigidbody2D* target = Resolve(self))
        target->SetMass(value);
}

void Rigidbody2D_CUSTOM_INTERNAL_get_centerOfMass(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    if (Rigidbody2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetCenterOfMass());
}

void Rigidbody2D_CUSTOM_INTERNAL_set_centerOfMass(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    // The centre of mass can be set only in the form that GetCenterOfMass reads. The world-space
    // version below has a getter and no setter.
    if (Rigidbody2D* target = Resolve(self))
        target->SetCenterOfMass(BindingVector2FromIcall(value));
}

void Rigidbody2D_CUSTOM_INTERNAL_get_worldCenterOfMass(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, Vector2fIcall& value)
{
    if (Rigidbody2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetWorldCenterOfMass());
}

float Rigidbody2D_Get_Custom_PropInertia(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetInertia() : float{};
}

void Rigidbody2D_Set_Custom_PropInertia(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    // Forwarded unchecked, like the other plain setters; which values are allowed is the setter's
    // business, so limits belong in Rigidbody2D and not here.
    if (Rigidbody2D* target = Resolve(self))
        target->SetInertia(value);
}

float Rigidbody2D_Get_Custom_PropDrag(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetDrag() : float{};
}

void Rigidbody2D_Set_Custom_PropDrag(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetDrag(value);
}

float Rigidbody2D_Get_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetAngularDrag() : float{};
}

void Rigidbody2D_Set_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetAngularDrag(value);
}

float Rigidbody2D_Get_Custom_PropGravityScale(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetGravityScale() : float{};
}

void Rigidbody2D_Set_Custom_PropGravityScale(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, float value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetGravityScale(value);
}

ScriptingBool Rigidbody2D_Get_Custom_PropIsKinematic(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetIsKinematic()) : ScriptingBool{};
}

void Rigidbody2D_Set_Custom_PropIsKinematic(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, ScriptingBool value)
{
    // Managed booleans arrive as a number. Comparing with zero gives a proper native bool, so that
    // any nonzero value means true.
    if (Rigidbody2D* target = Resolve(self))
        target->SetIsKinematic(value != 0);
}

ScriptingBool Rigidbody2D_Get_Custom_PropFixedAngle(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    // Reads the same state as the FreezeRotation property below: one native flag is offered to
    // scripts under two names.
    return target != nullptr ? Bindings::ToScripting(target->GetFreezeRotation()) : ScriptingBool{};
}

void Rigidbody2D_Set_Custom_PropFixedAngle(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, ScriptingBool value)
{
    // Has to stay in step with the FreezeRotation setter, since both write through
    // SetFreezeRotation. A change to one that is not made to the other would split the two names
    // apart.
    if (Rigidbody2D* target = Resolve(self))
        target->SetFreezeRotation(value != 0);
}

ScriptingBool Rigidbody2D_Get_Custom_PropFreezeRotation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetFreezeRotation()) : ScriptingBool{};
}

void Rigidbody2D_Set_Custom_PropFreezeRotation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, ScriptingBool value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetFreezeRotation(value != 0);
}

int Rigidbody2D_Get_Custom_PropConstraints(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetConstraints() : int{};
}

void Rigidbody2D_Set_Custom_PropConstraints(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, int value)
{
    // The constraints travel as a plain int in both directions, so the managed type's values have
    // to be the ones Rigidbody2D uses.
    if (Rigidbody2D* target = Resolve(self))
        target->SetConstraints(value);
}

ScriptingBool Rigidbody2D_Get_Custom_PropSimulated(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetSimulated()) : ScriptingBool{};
}

void Rigidbody2D_Set_Custom_PropSimulated(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, ScriptingBool value)
{
    // Goes through SetSimulated, so that whatever has to happen when a body enters or leaves the
    // simulation stays in Rigidbody2D.
    if (Rigidbody2D* target = Resolve(self))
        target->SetSimulated(value != 0);
}

int Rigidbody2D_Get_Custom_PropInterpolation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    // Enumerations such as this one are returned as their number. For a body that did not resolve
    // the number is 0, which cannot be told from a real 0 except by the exception.
    return target != nullptr ? target->GetInterpolation() : int{};
}

void Rigidbody2D_Set_Custom_PropInterpolation(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, int value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetInterpolation(value);
}

int Rigidbody2D_Get_Custom_PropSleepMode(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetSleepMode() : int{};
}

void Rigidbody2D_Set_Custom_PropSleepMode(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, int value)
{
    if (Rigidbody2D* target = Resolve(self))
        target->SetSleepMode(value);
}

int Rigidbody2D_Get_Custom_PropCollisionDetectionMode(ReadOnlyScriptingObjectOfType<Rigidbody2D> self)
{
    Rigidbody2D* target = Resolve(self);
    return target != nullptr ? target->GetCollisionDetectionMode() : int{};
}

void Rigidbody2D_Set_Custom_PropCollisionDetectionMode(ReadOnlyScriptingObjectOfType<Rigidbody2D> self, int value)
{
    // The number is passed on as given, with no check here that it names a known mode.
    if (Rigidbody2D* target = Resolve(self))
        target->SetCollisionDetectionMode(value);
}

// Collider2D

ScriptingBool Collider2D_Get_Custom_PropIsTrigger(ReadOnlyScriptingObjectOfType<Collider2D> self)
{
    Collider2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetIsTrigger()) : ScriptingBool{};
}

void Collider2D_Set_Custom_PropIsTrigger(ReadOnlyScriptingObjectOfType<Collider2D> self, ScriptingBool value)
{
    // Changed through the collider's setter, never by reaching for its shapes from here, so the
    // collider can bring its Box2D side into line.
    if (Collider2D* target = Resolve(self))
        target->SetIsTrigger(value != 0);
}

ScriptingBool Collider2D_Get_Custom_PropUsedByEffector(ReadOnlyScriptingObjectOfType<Collider2D> self)
{
    Collider2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUsedByEffector()) : ScriptingBool{};
}

void Collider2D_Set_Custom_PropUsedByEffector(ReadOnlyScriptingObjectOfType<Collider2D> self, ScriptingBool value)
{
    if (Collider2D* target = Resolve(self))
        target->SetUsedByEffector(value != 0);
}

void Collider2D_CUSTOM_INTERNAL_get_offset(ReadOnlyScriptingObjectOfType<Collider2D> self, Vector2fIcall& value)
{
    if (Collider2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetOffset());
}

void Collider2D_CUSTOM_INTERNAL_set_offset(ReadOnlyScriptingObjectOfType<Collider2D> self, Vector2fIcall& value)
{
    if (Collider2D* target = Resolve(self))
        target->SetOffset(BindingVector2FromIcall(value));
}

int Collider2D_Get_Custom_PropShapeCount(ReadOnlyScriptingObjectOfType<Collider2D> self)
{
    Collider2D* target = Resolve(self);
    // Reported by the collider and read-only to scripts: there is no setter for the shape count,
    // nor for the error state below.
    return target != nullptr ? target->GetShapeCount() : int{};
}

int Collider2D_Get_Custom_PropErrorState(ReadOnlyScriptingObjectOfType<Collider2D> self)
{
    Collider2D* target = Resolve(self);
    return target != nullptr ? target->GetErrorState() : int{};
}

float CircleCollider2D_Get_Custom_PropRadius(ReadOnlyScriptingObjectOfType<CircleCollider2D> self)
{
    CircleCollider2D* target = Resolve(self);
    return target != nullptr ? target->GetRadius() : float{};
}

void CircleCollider2D_Set_Custom_PropRadius(ReadOnlyScriptingObjectOfType<CircleCollider2D> self, float value)
{
    // One float describes the circle, so it crosses by value; the box size below needs two and
    // crosses by reference.
    if (CircleCollider2D* target = Resolve(self))
        target->SetRadius(value);
}

void BoxCollider2D_CUSTOM_INTERNAL_get_size(ReadOnlyScriptingObjectOfType<BoxCollider2D> self, Vector2fIcall& value)
{
    if (BoxCollider2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetSize());
}

void BoxCollider2D_CUSTOM_INTERNAL_set_size(ReadOnlyScriptingObjectOfType<BoxCollider2D> self, Vector2fIcall& value)
{
    // Replaces both sides of the box in one call. A script that wants to change only the width has
    // to read the size, alter it and assign it back.
    if (BoxCollider2D* target = Resolve(self))
        target->SetSize(BindingVector2FromIcall(value));
}

int EdgeCollider2D_Get_Custom_PropEdgeCount(ReadOnlyScriptingObjectOfType<EdgeCollider2D> self)
{
    EdgeCollider2D* target = Resolve(self);
    // Asked of the collider and not worked out here from the point count, so the two numbers come
    // from the same owner.
    return target != nullptr ? target->GetEdgeCount() : int{};
}

int EdgeCollider2D_Get_Custom_PropPointCount(ReadOnlyScriptingObjectOfType<EdgeCollider2D> self)
{
    EdgeCollider2D* target = Resolve(self);
    return target != nullptr ? target->GetPointCount() : int{};
}

// Joints

ScriptingBool Joint2D_Get_Custom_PropEnableCollision(ReadOnlyScriptingObjectOfType<Joint2D> self)
{
    Joint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetEnableCollision()) : ScriptingBool{};
}

void Joint2D_Set_Custom_PropEnableCollision(ReadOnlyScriptingObjectOfType<Joint2D> self, ScriptingBool value)
{
    // Box2D takes the choice of whether joined bodies collide when a joint is created and offers
    // no setter for it afterwards, so the change has to go through SetEnableCollision and not just
    // into the stored flag.
    if (Joint2D* target = Resolve(self))
        target->SetEnableCollision(value != 0);
}

void AnchoredJoint2D_CUSTOM_INTERNAL_get_anchor(ReadOnlyScriptingObjectOfType<AnchoredJoint2D> self, Vector2fIcall& value)
{
    if (AnchoredJoint2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetAnchor());
}

void AnchoredJoint2D_CUSTOM_INTERNAL_set_anchor(ReadOnlyScriptingObjectOfType<AnchoredJoint2D> self, Vector2fIcall& value)
{
    // SetAnchor is virtual, declared by Joint2D and implemented by AnchoredJoint2D, so this one
    // native serves the distance, spring, hinge, slider and wheel joints alike.
    if (AnchoredJoint2D* target = Resolve(self))
        target->SetAnchor(BindingVector2FromIcall(value));
}

void AnchoredJoint2D_CUSTOM_INTERNAL_get_connectedAnchor(ReadOnlyScriptingObjectOfType<AnchoredJoint2D> self, Vector2fIcall& value)
{
    if (AnchoredJoint2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetConnectedAnchor());
}

void AnchoredJoint2D_CUSTOM_INTERNAL_set_connectedAnchor(ReadOnlyScriptingObjectOfType<AnchoredJoint2D> self, Vector2fIcall& value)
{
    // Kept apart from the own anchor because it is scaled by the connected body's world scale and
    // not by this object's.
    if (AnchoredJoint2D* target = Resolve(self))
        target->SetConnectedAnchor(BindingVector2FromIcall(value));
}

float SpringJoint2D_Get_Custom_PropDistance(ReadOnlyScriptingObjectOfType<SpringJoint2D> self)
{
    SpringJoint2D* target = Resolve(self);
    // Reads the joint component's stored field and not the live Box2D joint, so it answers the
    // same while the joint is inactive.
    return target != nullptr ? target->GetDistance() : float{};
}

void SpringJoint2D_Set_Custom_PropDistance(ReadOnlyScriptingObjectOfType<SpringJoint2D> self, float value)
{
    if (SpringJoint2D* target = Resolve(self))
        target->SetDistance(value);
}

float SpringJoint2D_Get_Custom_PropDampingRatio(ReadOnlyScriptingObjectOfType<SpringJoint2D> self)
{
    SpringJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetDampingRatio() : float{};
}

void SpringJoint2D_Set_Custom_PropDampingRatio(ReadOnlyScriptingObjectOfType<SpringJoint2D> self, float value)
{
    // Damping ratio and frequency are what scripts see. The stiffness the library works with
    // depends on the bodies' masses too, so it is for SpringJoint2D to recompute it and not for
    // this layer.
    if (SpringJoint2D* target = Resolve(self))
        target->SetDampingRatio(value);
}

float SpringJoint2D_Get_Custom_PropFrequency(ReadOnlyScriptingObjectOfType<SpringJoint2D> self)
{
    SpringJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetFrequency() : float{};
}

void SpringJoint2D_Set_Custom_PropFrequency(ReadOnlyScriptingObjectOfType<SpringJoint2D> self, float value)
{
    if (SpringJoint2D* target = Resolve(self))
        target->SetFrequency(value);
}

float DistanceJoint2D_Get_Custom_PropDistance(ReadOnlyScriptingObjectOfType<DistanceJoint2D> self)
{
    DistanceJoint2D* target = Resolve(self);
    // This is the configured distance, not a measurement of how far apart the anchors are at the
    // moment.
    return target != nullptr ? target->GetDistance() : float{};
}

void DistanceJoint2D_Set_Custom_PropDistance(ReadOnlyScriptingObjectOfType<DistanceJoint2D> self, float value)
{
    if (DistanceJoint2D* target = Resolve(self))
        target->SetDistance(value);
}

ScriptingBool DistanceJoint2D_Get_Custom_PropMaxDistanceOnly(ReadOnlyScriptingObjectOfType<DistanceJoint2D> self)
{
    DistanceJoint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetMaxDistanceOnly()) : ScriptingBool{};
}

void DistanceJoint2D_Set_Custom_PropMaxDistanceOnly(ReadOnlyScriptingObjectOfType<DistanceJoint2D> self, ScriptingBool value)
{
    // The flag turns the distance from a fixed length into an upper bound, and it is set
    // separately from the distance, which keeps its value.
    if (DistanceJoint2D* target = Resolve(self))
        target->SetMaxDistanceOnly(value != 0);
}

ScriptingBool HingeJoint2D_Get_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<HingeJoint2D> self)
{
    HingeJoint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseMotor()) : ScriptingBool{};
}

void HingeJoint2D_Set_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, ScriptingBool value)
{
    // Switches the motor without touching its settings: speed and torque stay in the motor value,
    // so turning it off and on again brings back the same motor.
    if (HingeJoint2D* target = Resolve(self))
        target->SetUseMotor(value != 0);
}

ScriptingBool HingeJoint2D_Get_Custom_PropUseLimits(ReadOnlyScriptingObjectOfType<HingeJoint2D> self)
{
    HingeJoint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseLimits()) : ScriptingBool{};
}

void HingeJoint2D_Set_Custom_PropUseLimits(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, ScriptingBool value)
{
    if (HingeJoint2D* target = Resolve(self))
        target->SetUseLimits(value != 0);
}

void HingeJoint2D_CUSTOM_INTERNAL_get_motor(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, JointMotor2D& value)
{
    // The motor is copied whole into the caller's struct with no conversion between a managed and
    // a native form, so JointMotor2D has to have the same field order and sizes on both sides. The
    // script gets a copy; changing it has no effect until it is assigned back.
    if (HingeJoint2D* target = Resolve(self))
        value = target->GetMotor();
}

void HingeJoint2D_CUSTOM_INTERNAL_set_motor(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, JointMotor2D& value)
{
    if (HingeJoint2D* target = Resolve(self))
        target->SetMotor(value);
}

void HingeJoint2D_CUSTOM_INTERNAL_get_limits(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, JointAngleLimits2D& value)
{
    if (HingeJoint2D* target = Resolve(self))
        value = target->GetLimits();
}

void HingeJoint2D_CUSTOM_INTERNAL_set_limits(ReadOnlyScriptingObjectOfType<HingeJoint2D> self, JointAngleLimits2D& value)
{
    // Hands the limits over as one value, so lower and upper change together and no state with
    // only one of them updated is ever seen. Whether they apply is decided by the UseLimits flag,
    // which this does not alter.
    if (HingeJoint2D* target = Resolve(self))
        target->SetLimits(value);
}

int HingeJoint2D_Get_Custom_PropLimitState(ReadOnlyScriptingObjectOfType<HingeJoint2D> self)
{
    HingeJoint2D* target = Resolve(self);
    // The number is one of JointLimitState2D, 0 to 3: inactive, at the lower limit, at the upper
    // limit, or both limits equal. A hinge that did not resolve also gives 0, the value of the
    // inactive state.
    return target != nullptr ? target->GetLimitState() : int{};
}

float HingeJoint2D_Get_Custom_PropReferenceAngle(ReadOnlyScriptingObjectOfType<HingeJoint2D> self)
{
    HingeJoint2D* target = Resolve(self);
    // The angle between the bodies that counts as zero for the joint. The hinge keeps it when the
    // joint is rebuilt and forgets it only when torn down for good, so it does not jump when a
    // setting changes.
    return target != nullptr ? target->GetReferenceAngle() : float{};
}

float HingeJoint2D_Get_Custom_PropJointAngle(ReadOnlyScriptingObjectOfType<HingeJoint2D> self)
{
    HingeJoint2D* target = Resolve(self);
    // A live value that the joint class works out when asked, in degrees, unlike the motor and
    // limits, which are stored settings.
    return target != nullptr ? target->GetJointAngle() : float{};
}

float HingeJoint2D_Get_Custom_PropJointSpeed(ReadOnlyScriptingObjectOfType<HingeJoint2D> self)
{
    HingeJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetJointSpeed() : float{};
}

float SliderJoint2D_Get_Custom_PropAngle(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetAngle() : float{};
}

void SliderJoint2D_Set_Custom_PropAngle(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, float value)
{
    // The slider's axis is given as one angle in degrees; the joint class turns it into the form
    // the library needs. It takes part in how the joint is shaped, so it goes through the setter.
    if (SliderJoint2D* target = Resolve(self))
        target->SetAngle(value);
}

ScriptingBool SliderJoint2D_Get_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseMotor()) : ScriptingBool{};
}

void SliderJoint2D_Set_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, ScriptingBool value)
{
    // The slider and the hinge have motors of the same type but no common base that holds them,
    // which is why each kind has its own set of natives.
    if (SliderJoint2D* target = Resolve(self))
        target->SetUseMotor(value != 0);
}

ScriptingBool SliderJoint2D_Get_Custom_PropUseLimits(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseLimits()) : ScriptingBool{};
}

void SliderJoint2D_Set_Custom_PropUseLimits(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, ScriptingBool value)
{
    if (SliderJoint2D* target = Resolve(self))
        target->SetUseLimits(value != 0);
}

void SliderJoint2D_CUSTOM_INTERNAL_get_motor(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, JointMotor2D& value)
{
    if (SliderJoint2D* target = Resolve(self))
        value = target->GetMotor();
}

void SliderJoint2D_CUSTOM_INTERNAL_set_motor(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, JointMotor2D& value)
{
    if (SliderJoint2D* target = Resolve(self))
        target->SetMotor(value);
}

void SliderJoint2D_CUSTOM_INTERNAL_get_limits(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, JointTranslationLimits2D& value)
{
    // The slider's limits are distances along its axis in JointTranslationLimits2D. The hinge's
    // are angles in a type of their own, so the two cannot be mixed up by a script or here.
    if (SliderJoint2D* target = Resolve(self))
        value = target->GetLimits();
}

void SliderJoint2D_CUSTOM_INTERNAL_set_limits(ReadOnlyScriptingObjectOfType<SliderJoint2D> self, JointTranslationLimits2D& value)
{
    if (SliderJoint2D* target = Resolve(self))
        target->SetLimits(value);
}

int SliderJoint2D_Get_Custom_PropLimitState(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    // Uses the same four JointLimitState2D numbers as the hinge, so a managed enumeration can
    // serve both kinds.
    return target != nullptr ? target->GetLimitState() : int{};
}

float SliderJoint2D_Get_Custom_PropReferenceAngle(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetReferenceAngle() : float{};
}

float SliderJoint2D_Get_Custom_PropJointTranslation(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    // How far the joint has moved along its axis; the joint speed below is the rate of the same
    // movement. Both are read-only, as they follow from the simulation.
    return target != nullptr ? target->GetJointTranslation() : float{};
}

float SliderJoint2D_Get_Custom_PropJointSpeed(ReadOnlyScriptingObjectOfType<SliderJoint2D> self)
{
    SliderJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetJointSpeed() : float{};
}

void WheelJoint2D_CUSTOM_INTERNAL_get_suspension(ReadOnlyScriptingObjectOfType<WheelJoint2D> self, JointSuspension2D& value)
{
    if (WheelJoint2D* target = Resolve(self))
        value = target->GetSuspension();
}

void WheelJoint2D_CUSTOM_INTERNAL_set_suspension(ReadOnlyScriptingObjectOfType<WheelJoint2D> self, JointSuspension2D& value)
{
    if (WheelJoint2D* target = Resolve(self))
        target->SetSuspension(value);
}

ScriptingBool WheelJoint2D_Get_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<WheelJoint2D> self)
{
    WheelJoint2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseMotor()) : ScriptingBool{};
}

void WheelJoint2D_Set_Custom_PropUseMotor(ReadOnlyScriptingObjectOfType<WheelJoint2D> self, ScriptingBool value)
{
    // The wheel has a motor switch like the hinge and slider but no limits, so there is no
    // UseLimits or limit state to bind for it.
    if (WheelJoint2D* target = Resolve(self))
        target->SetUseMotor(value != 0);
}

void WheelJoint2D_CUSTOM_INTERNAL_get_motor(ReadOnlyScriptingObjectOfType<WheelJoint2D> self, JointMotor2D& value)
{
    if (WheelJoint2D* target = Resolve(self))
        value = target->GetMotor();
}

void WheelJoint2D_CUSTOM_INTERNAL_set_motor(ReadOnlyScriptingObjectOfType<WheelJoint2D> self, JointMotor2D& value)
{
    // The motor value is passed by reference to the script's memory. SetMotor takes it as a
    // constant reference, so the call does not change what the script passed.
    if (WheelJoint2D* target = Resolve(self))
        target->SetMotor(value);
}

float WheelJoint2D_Get_Custom_PropJointTranslation(ReadOnlyScriptingObjectOfType<WheelJoint2D> self)
{
    WheelJoint2D* target = Resolve(self);
    // The wheel's movement along its suspension axis, read from the joint class at the moment of
    // the call.
    return target != nullptr ? target->GetJointTranslation() : float{};
}

float WheelJoint2D_Get_Custom_PropJointSpeed(ReadOnlyScriptingObjectOfType<WheelJoint2D> self)
{
    WheelJoint2D* target = Resolve(self);
    return target != nullptr ? target->GetJointSpeed() : float{};
}

// PhysicsMaterial2D and ConstantForce2D

float PhysicsMaterial2D_Get_Custom_PropBounciness(ReadOnlyScriptingObjectOfType<PhysicsMaterial2D> self)
{
    PhysicsMaterial2D* target = Resolve(self);
    return target != nullptr ? target->GetBounciness() : float{};
}

void PhysicsMaterial2D_Set_Custom_PropBounciness(ReadOnlyScriptingObjectOfType<PhysicsMaterial2D> self, float value)
{
    // The material is an object that several colliders may refer to, so the change is made through
    // its setter and not on any one collider.
    if (PhysicsMaterial2D* target = Resolve(self))
        target->SetBounciness(value);
}

float PhysicsMaterial2D_Get_Custom_PropFriction(ReadOnlyScriptingObjectOfType<PhysicsMaterial2D> self)
{
    PhysicsMaterial2D* target = Resolve(self);
    return target != nullptr ? target->GetFriction() : float{};
}

void PhysicsMaterial2D_Set_Custom_PropFriction(ReadOnlyScriptingObjectOfType<PhysicsMaterial2D> self, float value)
{
    if (PhysicsMaterial2D* target = Resolve(self))
        target->SetFriction(value);
}

void ConstantForce2D_CUSTOM_INTERNAL_get_force(ReadOnlyScriptingObjectOfType<ConstantForce2D> self, Vector2fIcall& value)
{
    if (ConstantForce2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetForce());
}

void ConstantForce2D_CUSTOM_INTERNAL_set_force(ReadOnlyScriptingObjectOfType<ConstantForce2D> self, Vector2fIcall& value)
{
    // Sets the stored force of the component; nothing is applied to the body by this call. The
    // one-off push is Rigidbody2D's AddForce.
    if (ConstantForce2D* target = Resolve(self))
        target->SetForce(BindingVector2FromIcall(value));
}

void ConstantForce2D_CUSTOM_INTERNAL_get_relativeForce(ReadOnlyScriptingObjectOfType<ConstantForce2D> self, Vector2fIcall& value)
{
    if (ConstantForce2D* target = Resolve(self))
        value = BindingVector2ToIcall(target->GetRelativeForce());
}

void ConstantForce2D_CUSTOM_INTERNAL_set_relativeForce(ReadOnlyScriptingObjectOfType<ConstantForce2D> self, Vector2fIcall& value)
{
    // Kept separate from the world-space force above, so a component can have both at once and
    // setting one leaves the other as it was.
    if (ConstantForce2D* target = Resolve(self))
        target->SetRelativeForce(BindingVector2FromIcall(value));
}

float ConstantForce2D_Get_Custom_PropTorque(ReadOnlyScriptingObjectOfType<ConstantForce2D> self)
{
    ConstantForce2D* target = Resolve(self);
    return target != nullptr ? target->GetTorque() : float{};
}

void ConstantForce2D_Set_Custom_PropTorque(ReadOnlyScriptingObjectOfType<ConstantForce2D> self, float value)
{
    // Passed on as given. The conversion from degrees that a constant torque needs, and a body's
    // AddTorque does not, is not done at this level.
    if (ConstantForce2D* target = Resolve(self))
        target->SetTorque(value);
}

// Effectors

ScriptingBool Effector2D_Get_Custom_PropUseColliderMask(ReadOnlyScriptingObjectOfType<Effector2D> self)
{
    Effector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseColliderMask()) : ScriptingBool{};
}

void Effector2D_Set_Custom_PropUseColliderMask(ReadOnlyScriptingObjectOfType<Effector2D> self, ScriptingBool value)
{
    // Turns the use of the mask on or off and leaves the mask's bits alone, so a mask set earlier
    // is still there when the flag is turned on again.
    if (Effector2D* target = Resolve(self))
        target->SetUseColliderMask(value != 0);
}

int Effector2D_Get_Custom_PropColliderMask(ReadOnlyScriptingObjectOfType<Effector2D> self)
{
    Effector2D* target = Resolve(self);
    return target != nullptr ? target->GetColliderMask() : int{};
}

void Effector2D_Set_Custom_PropColliderMask(ReadOnlyScriptingObjectOfType<Effector2D> self, int value)
{
    // A bit mask carried in a signed int: a mask with all layers set is -1 and has to pass through
    // unchanged, so the sign must not be tested here.
    if (Effector2D* target = Resolve(self))
        target->SetColliderMask(value);
}

ScriptingBool Effector2D_Get_Custom_PropRequiresCollider(ReadOnlyScriptingObjectOfType<Effector2D> self)
{
    Effector2D* target = Resolve(self);
    // This and the two answers below describe the kind of effector and not a setting, so they have
    // getters only. Unresolved effectors answer false to all three.
    return target != nullptr ? Bindings::ToScripting(target->RequiresCollider()) : ScriptingBool{};
}

ScriptingBool Effector2D_Get_Custom_PropDesignedForTrigger(ReadOnlyScriptingObjectOfType<Effector2D> self)
{
    Effector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->DesignedForTrigger()) : ScriptingBool{};
}

ScriptingBool Effector2D_Get_Custom_PropDesignedForNonTrigger(ReadOnlyScriptingObjectOfType<Effector2D> self)
{
    Effector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->DesignedForNonTrigger()) : ScriptingBool{};
}

float AreaEffector2D_Get_Custom_PropForceAngle(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceAngle() : float{};
}

void AreaEffector2D_Set_Custom_PropForceAngle(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, float value)
{
    // The angle is stored by itself; whether it is read as global is decided by the UseGlobalAngle
    // flag, so the two may be set in either order.
    if (AreaEffector2D* target = Resolve(self))
        target->SetForceAngle(value);
}

ScriptingBool AreaEffector2D_Get_Custom_PropUseGlobalAngle(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseGlobalAngle()) : ScriptingBool{};
}

void AreaEffector2D_Set_Custom_PropUseGlobalAngle(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, ScriptingBool value)
{
    if (AreaEffector2D* target = Resolve(self))
        target->SetUseGlobalAngle(value != 0);
}

float AreaEffector2D_Get_Custom_PropForceMagnitude(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceMagnitude() : float{};
}

void AreaEffector2D_Set_Custom_PropForceMagnitude(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, float value)
{
    // Magnitude and variation are two separate values. Any randomness is left to the effector, so
    // reading the magnitude gives back the set value and not a varied one.
    if (AreaEffector2D* target = Resolve(self))
        target->SetForceMagnitude(value);
}

float AreaEffector2D_Get_Custom_PropForceVariation(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceVariation() : float{};
}

void AreaEffector2D_Set_Custom_PropForceVariation(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, float value)
{
    if (AreaEffector2D* target = Resolve(self))
        target->SetForceVariation(value);
}

float AreaEffector2D_Get_Custom_PropDrag(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetDrag() : float{};
}

void AreaEffector2D_Set_Custom_PropDrag(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, float value)
{
    if (AreaEffector2D* target = Resolve(self))
        target->SetDrag(value);
}

float AreaEffector2D_Get_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetAngularDrag() : float{};
}

void AreaEffector2D_Set_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, float value)
{
    if (AreaEffector2D* target = Resolve(self))
        target->SetAngularDrag(value);
}

int AreaEffector2D_Get_Custom_PropForceTarget(ReadOnlyScriptingObjectOfType<AreaEffector2D> self)
{
    AreaEffector2D* target = Resolve(self);
    // Carried as an int, so the numbers of the managed enumeration have to match those the
    // effector uses.
    return target != nullptr ? target->GetForceTarget() : int{};
}

void AreaEffector2D_Set_Custom_PropForceTarget(ReadOnlyScriptingObjectOfType<AreaEffector2D> self, int value)
{
    if (AreaEffector2D* target = Resolve(self))
        target->SetForceTarget(value);
}

float PointEffector2D_Get_Custom_PropForceMagnitude(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceMagnitude() : float{};
}

void PointEffector2D_Set_Custom_PropForceMagnitude(ReadOnlyScriptingObjectOfType<PointEffector2D> self, float value)
{
    // The area and point effectors each declare their own force and drag members, so these natives
    // are repeated for each class and not bound once on Effector2D.
    if (PointEffector2D* target = Resolve(self))
        target->SetForceMagnitude(value);
}

float PointEffector2D_Get_Custom_PropForceVariation(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceVariation() : float{};
}

void PointEffector2D_Set_Custom_PropForceVariation(ReadOnlyScriptingObjectOfType<PointEffector2D> self, float value)
{
    if (PointEffector2D* target = Resolve(self))
        target->SetForceVariation(value);
}

float PointEffector2D_Get_Custom_PropDistanceScale(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetDistanceScale() : float{};
}

void PointEffector2D_Set_Custom_PropDistanceScale(ReadOnlyScriptingObjectOfType<PointEffector2D> self, float value)
{
    // Forwarded with no lower bound at this level; if the scale needs a limit, it belongs in
    // SetDistanceScale, where native callers pass too.
    if (PointEffector2D* target = Resolve(self))
        target->SetDistanceScale(value);
}

float PointEffector2D_Get_Custom_PropDrag(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetDrag() : float{};
}

void PointEffector2D_Set_Custom_PropDrag(ReadOnlyScriptingObjectOfType<PointEffector2D> self, float value)
{
    if (PointEffector2D* target = Resolve(self))
        target->SetDrag(value);
}

float PointEffector2D_Get_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetAngularDrag() : float{};
}

void PointEffector2D_Set_Custom_PropAngularDrag(ReadOnlyScriptingObjectOfType<PointEffector2D> self, float value)
{
    if (PointEffector2D* target = Resolve(self))
        target->SetAngularDrag(value);
}

int PointEffector2D_Get_Custom_PropForceSource(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceSource() : int{};
}

void PointEffector2D_Set_Custom_PropForceSource(ReadOnlyScriptingObjectOfType<PointEffector2D> self, int value)
{
    // Source, target and mode are three independent ints next to each other with the same type.
    // Each has to reach the setter of its own name, as the compiler would accept a mix-up.
    if (PointEffector2D* target = Resolve(self))
        target->SetForceSource(value);
}

int PointEffector2D_Get_Custom_PropForceTarget(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceTarget() : int{};
}

void PointEffector2D_Set_Custom_PropForceTarget(ReadOnlyScriptingObjectOfType<PointEffector2D> self, int value)
{
    if (PointEffector2D* target = Resolve(self))
        target->SetForceTarget(value);
}

int PointEffector2D_Get_Custom_PropForceMode(ReadOnlyScriptingObjectOfType<PointEffector2D> self)
{
    PointEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceMode() : int{};
}

void PointEffector2D_Set_Custom_PropForceMode(ReadOnlyScriptingObjectOfType<PointEffector2D> self, int value)
{
    // The force mode decides how the point effector's force depends on distance and is not the
    // mode argument of Rigidbody2D's AddForce, though both cross as ints.
    if (PointEffector2D* target = Resolve(self))
        target->SetForceMode(value);
}

ScriptingBool PlatformEffector2D_Get_Custom_PropUseOneWay(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self)
{
    PlatformEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseOneWay()) : ScriptingBool{};
}

void PlatformEffector2D_Set_Custom_PropUseOneWay(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self, ScriptingBool value)
{
    // One-way behaviour, side friction and side bounce are separate flags, each forwarded alone,
    // so changing one never resets another.
    if (PlatformEffector2D* target = Resolve(self))
        target->SetUseOneWay(value != 0);
}

ScriptingBool PlatformEffector2D_Get_Custom_PropUseSideFriction(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self)
{
    PlatformEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseSideFriction()) : ScriptingBool{};
}

void PlatformEffector2D_Set_Custom_PropUseSideFriction(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self, ScriptingBool value)
{
    if (PlatformEffector2D* target = Resolve(self))
        target->SetUseSideFriction(value != 0);
}

ScriptingBool PlatformEffector2D_Get_Custom_PropUseSideBounce(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self)
{
    PlatformEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseSideBounce()) : ScriptingBool{};
}

void PlatformEffector2D_Set_Custom_PropUseSideBounce(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self, ScriptingBool value)
{
    if (PlatformEffector2D* target = Resolve(self))
        target->SetUseSideBounce(value != 0);
}

float PlatformEffector2D_Get_Custom_PropSurfaceArc(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self)
{
    PlatformEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetSurfaceArc() : float{};
}

void PlatformEffector2D_Set_Custom_PropSurfaceArc(ReadOnlyScriptingObjectOfType<PlatformEffector2D> self, float value)
{
    // The arc goes through as the script gave it, with no wrapping or clamping here.
    if (PlatformEffector2D* target = Resolve(self))
        target->SetSurfaceArc(value);
}

float SurfaceEffector2D_Get_Custom_PropSpeed(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self)
{
    SurfaceEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetSpeed() : float{};
}

void SurfaceEffector2D_Set_Custom_PropSpeed(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self, float value)
{
    // The speed may be negative as far as this layer is concerned: the sign reaches the effector
    // untouched.
    if (SurfaceEffector2D* target = Resolve(self))
        target->SetSpeed(value);
}

float SurfaceEffector2D_Get_Custom_PropSpeedVariation(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self)
{
    SurfaceEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetSpeedVariation() : float{};
}

void SurfaceEffector2D_Set_Custom_PropSpeedVariation(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self, float value)
{
    if (SurfaceEffector2D* target = Resolve(self))
        target->SetSpeedVariation(value);
}

float SurfaceEffector2D_Get_Custom_PropForceScale(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self)
{
    SurfaceEffector2D* target = Resolve(self);
    return target != nullptr ? target->GetForceScale() : float{};
}

void SurfaceEffector2D_Set_Custom_PropForceScale(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self, float value)
{
    // Passed as a plain float; keeping it within a range, if needed, is a matter for
    // SetForceScale.
    if (SurfaceEffector2D* target = Resolve(self))
        target->SetForceScale(value);
}

ScriptingBool SurfaceEffector2D_Get_Custom_PropUseContactForce(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self)
{
    SurfaceEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseContactForce()) : ScriptingBool{};
}

void SurfaceEffector2D_Set_Custom_PropUseContactForce(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self, ScriptingBool value)
{
    if (SurfaceEffector2D* target = Resolve(self))
        target->SetUseContactForce(value != 0);
}

ScriptingBool SurfaceEffector2D_Get_Custom_PropUseFriction(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self)
{
    SurfaceEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseFriction()) : ScriptingBool{};
}

void SurfaceEffector2D_Set_Custom_PropUseFriction(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self, ScriptingBool value)
{
    // Contact force, friction and bounce are switched one by one, as with the platform effector's
    // flags, and each is turned from the managed number into a bool before it goes on.
    if (SurfaceEffector2D* target = Resolve(self))
        target->SetUseFriction(value != 0);
}

ScriptingBool SurfaceEffector2D_Get_Custom_PropUseBounce(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self)
{
    SurfaceEffector2D* target = Resolve(self);
    return target != nullptr ? Bindings::ToScripting(target->GetUseBounce()) : ScriptingBool{};
}

void SurfaceEffector2D_Set_Custom_PropUseBounce(ReadOnlyScriptingObjectOfType<SurfaceEffector2D> self, ScriptingBool value)
{
    if (SurfaceEffector2D* target = Resolve(self))
        target->SetUseBounce(value != 0);
}
