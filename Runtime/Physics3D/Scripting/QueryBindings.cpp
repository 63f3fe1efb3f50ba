// The natives of the query calls: "VezodEngine.Physics" rays, capsule casts and
// overlaps, the rigid body's sweeps and the hit's texture coordinate. The ray
// and cast calls normalise the direction first and find nothing for one too
// short to normalise; hits reach scripts with the collider's managed object.
#include <cmath>
#include <cstring>

#include "Runtime/Physics3D/Generated/ExportDynamicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/Rigidbody.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// Shortest direction length the ray, cast and sweep natives accept; NormalizeDirection rejects a
// length equal to it as well.
constexpr float kDirectionEpsilon = 0.00001f;

// Normalises in place; false (leave everything) when the direction is too
// short, or not finite.
bool NormalizeDirection(Vector3f& direction)
{
    // The length is taken once and used for both the test and the division. For (3, 0, 4) it is 5,
    // so the vector becomes (0.6, 0, 0.8).
    const float length = Magnitude(direction);
    // Written as a negated greater-than so that a NaN length, which fails every comparison, is
    // rejected too. The isfinite test catches infinite components and finite ones so large that
    // their squares overflow. Returning before the division leaves the vector as it was.
    if (!(length > kDirectionEpsilon) || !std::isfinite(length))
        return false;
    direction = direction / length;
    return true;
}

// Fills the struct that scripts see from a native hit. The single-hit natives call it on the
// caller's hitInfo, the array conversion on a local copy, since an array element lives on the
// managed heap and needs a write barrier for its collider.
void ToScriptingHit(const RaycastHit& hit, ScriptingRaycastHit& out)
{
    for (int i = 0; i < 3; ++i)
    {
        out.point[i] = hit.point[i];
        out.normal[i] = hit.normal[i];
    }
    out.faceID = hit.triangleIndex;
    out.distance = hit.distance;
    // uv carries two barycentric weights of the hit triangle, not a texture coordinate.
    // CalculateRaycastTexCoord below takes such a pair together with the face index and works out
    // the coordinate.
    out.uv[0] = hit.barycentric[0];
    out.uv[1] = hit.barycentric[1];
    out.collider = Scripting::ScriptingWrapperFor(hit.collider);
}

// Class of the array elements; null while there is no scripting manager.
MonoClass* RaycastHitClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().raycastHit : nullptr;
}

// The hits as a managed RaycastHit array, the colliders as their managed objects.
MonoArray* ConvertNativeRaycastHitsToManaged(const std::vector<RaycastHit>& hits)
{
    // The element size given here must equal the one used to address elements below, and
    // ScriptingRaycastHit must match the managed struct's layout, because whole structs are copied
    // into the array. No hits give an array of length zero, not null.
    MonoArray* array = scripting_array_new(RaycastHitClass(), sizeof(ScriptingRaycastHit), hits.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        ScriptingRaycastHit* element =
            reinterpret_cast<ScriptingRaycastHit*>(scripting_array_element_ptr(array, static_cast<intptr_t>(i), sizeof(ScriptingRaycastHit)));
        ScriptingRaycastHit converted;
        ToScriptingHit(hits[i], converted);
        // The reference is taken out before the raw copy, so memcpy writes a null collider into
        // the managed heap. The real one is then stored through the write barrier, which tells the
        // garbage collector about it; a plain memcpy of the pointer could leave the collector
        // unaware that the array refers to the object.
        MonoObject* collider = converted.collider;
        converted.collider = nullptr;
        std::memcpy(element, &converted, sizeof(converted));
        mono_gc_wbarrier_generic_store(&element->collider, collider);
    }
    return array;
}
}  // namespace

// Nearest-hit query with a result. It returns 1 with hitInfo filled, or 0 with its collider null.
ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(Vector3f& origin, Vector3f& direction, ScriptingRaycastHit& hitInfo,
                                                            float maxDistance, int layermask, int queryTriggerInteraction)
{
    // Cleared before any early return, so a miss never leaves a collider from an earlier query.
    // The other fields of hitInfo keep their old values on a miss.
    hitInfo.collider = nullptr;
    // The direction arrives by reference, so a copy is normalised and the caller's vector stays
    // unchanged. With unit length, maxDistance is a real distance: (0, 0, 5) with 10 reaches 10
    // units, not 50.
    Vector3f unit = direction;
    if (!NormalizeDirection(unit))
        return 0;
    RaycastHit hit;
    if (!GetPhysicsManager().Raycast(Ray(origin, unit), maxDistance, hit, layermask, queryTriggerInteraction))
        return 0;
    ToScriptingHit(hit, hitInfo);
    return 1;
}

// Yes-or-no form of the raycast: no hit is converted, so no managed object is looked up.
ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(Vector3f& origin, Vector3f& direction, float maxDistance, int layermask,
                                                                int queryTriggerInteraction)
{
    Vector3f unit = direction;
    if (!NormalizeDirection(unit))
        return 0;
    return ToScripting(GetPhysicsManager().RaycastTest(Ray(origin, unit), maxDistance, layermask, queryTriggerInteraction));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(Vector3f& origin, Vector3f& direction, float maxDistance, int layermask,
                                                   int queryTriggerInteraction)
{
    Vector3f unit = direction;
    // A rejected direction still yields an array, an empty one, so script code can loop over the
    // result as it does after a plain miss.
    if (!NormalizeDirection(unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    return ConvertNativeRaycastHitsToManaged(GetPhysicsManager().RaycastAll(Ray(origin, unit), maxDistance, layermask, queryTriggerInteraction));
}

// Sweeps the capsule between the two points along the direction, with the same result rules as
// Internal_Raycast. Just the direction is checked here; the points and the radius go to the
// physics manager as given.
ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(Vector3f& point1, Vector3f& point2, float radius, Vector3f& direction,
                                                                ScriptingRaycastHit& hitInfo, float maxDistance, int layermask,
                                                                int queryTriggerInteraction)
{
    hitInfo.collider = nullptr;
    Vector3f unit = direction;
    if (!NormalizeDirection(unit))
        return 0;
    RaycastHit hit;
    if (!GetPhysicsManager().CapsuleCast(point1, point2, radius, unit, maxDistance, hit, layermask, queryTriggerInteraction))
        return 0;
    ToScriptingHit(hit, hitInfo);
    return 1;
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(Vector3f& point1, Vector3f& point2, float radius, Vector3f& direction,
                                                       float maxDistance, int layermask, int queryTriggerInteraction)
{
    Vector3f unit = direction;
    if (!NormalizeDirection(unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    // The order of the hits is the one the physics manager returns; the conversion neither sorts
    // nor filters them.
    return ConvertNativeRaycastHitsToManaged(
        GetPhysicsManager().CapsuleCastAll(point1, point2, radius, unit, maxDistance, layermask, queryTriggerInteraction));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(Vector3f& position, float radius, int layerMask, int queryTriggerInteraction)
{
    const std::vector<Collider*>& colliders = GetPhysicsManager().OverlapSphere(position, radius, layerMask, queryTriggerInteraction);
    // Each Collider pointer is converted to an Object pointer one by one. Reinterpreting the
    // collider array as an array of base pointers would be wrong wherever the base does not start
    // at the same address.
    std::vector<Object*> objects(colliders.begin(), colliders.end());
    return Bindings::CreateScriptingArrayFromVezodObjects(objects.data(), objects.size(), 56);
}

// The overlap checks have no direction, so the epsilon test does not apply and the arguments pass
// straight through.
ScriptingBool Physics_CUSTOM_INTERNAL_CALL_CheckSphere(Vector3f& position, float radius, int layerMask, int queryTriggerInteraction)
{
    return ToScripting(GetPhysicsManager().SphereTest(position, radius, layerMask, queryTriggerInteraction));
}

ScriptingBool Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(Vector3f& start, Vector3f& end, float radius, int layermask,
                                                        int queryTriggerInteraction)
{
    return ToScripting(GetPhysicsManager().CapsuleTest(start, end, radius, layermask, queryTriggerInteraction));
}

// Moves the body's own actor along the direction and reports the first thing hit. Scripts give no
// layer mask here: the layer of the body's game object is passed instead.
ScriptingBool Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& direction,
                                                       ScriptingRaycastHit& hitInfo, float maxDistance, int queryTriggerInteraction)
{
    hitInfo.collider = nullptr;
    Vector3f unit = direction;
    if (!NormalizeDirection(unit))
        return 0;
    // Resolved after the direction test, so a direction that is too short returns 0 without
    // looking at the body at all.
    Rigidbody* body = Resolve(self);
    if (body == nullptr)
        return 0;
    RaycastHit hit;
    if (!GetPhysicsManager().SweepRigidbodyTest(body->GetActor(), unit, maxDistance, hit, body->GetGameObject().GetLayer(),
                                                queryTriggerInteraction))
        return 0;
    ToScriptingHit(hit, hitInfo);
    return 1;
}

MonoArray* Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll(ReadOnlyScriptingObjectOfType<Rigidbody> self, Vector3f& direction, float maxDistance,
                                                       int queryTriggerInteraction)
{
    Vector3f unit = direction;
    if (!NormalizeDirection(unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    Rigidbody* body = Resolve(self);
    // Two failures look different to the caller: a bad direction gives an empty array, a body that
    // does not resolve gives null. The direction is tested first, so when both apply the result is
    // the empty array.
    if (body == nullptr)
        return nullptr;
    return ConvertNativeRaycastHitsToManaged(GetPhysicsManager().SweepRigidbodyTestAll(
        body->GetActor(), unit, maxDistance, body->GetGameObject().GetLayer(), queryTriggerInteraction));
}

void RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord(ReadOnlyScriptingObjectOfType<Collider> col, Vector2fIcall& uv, Vector3f& point,
                                                              unsigned int face, int textcoord, Vector2fIcall& value)
{
    // Vector2fIcall is the form used at the script boundary, so uv is turned into a Vector2f for
    // the call and the result is written back through value, one component at a time.
    const Vector2f coordinate = CalculateRaycastTexcoord(col.GetPtr(), Vector2f(uv.x, uv.y), point, face, textcoord);
    value.x = coordinate.x;
    value.y = coordinate.y;
}
