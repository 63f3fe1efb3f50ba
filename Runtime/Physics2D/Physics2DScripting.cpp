// The managed "Collision2D" built from a collision record for the side it is
// being reported to.
#include <cstring>

#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Offsets found by field name once per class: the 64-bit runtime may put a
// class's references first, so no order is assumed.
struct Collision2DLayout
{
    // The two class pointers are the cache key, and an offset of -1 marks a field that was not
    // found.
    MonoClass* collisionClass = nullptr;
    MonoClass* contactClass = nullptr;
    int rigidbody = -1;
    int collider = -1;
    int contacts = -1;
    int relativeVelocity = -1;
    int enabled = -1;
    int contactSize = 0;
    // These offsets count from the start of an array element, which has no object header; the ones
    // above count from the start of the object.
    int point = -1;
    int normal = -1;
    int contactCollider = -1;
    int contactOtherCollider = -1;
};

// Mono reports a value type's field offsets as if the value were boxed, so adjust takes the header
// off again. With a 16-byte header, a field reported at 24 lies at 8 inside an array element.
int Offset(MonoClass* klass, const char* name, int adjust)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - adjust : -1;
}

// Returns null unless both classes exist and every offset was found, so the caller need not test
// single fields. The pointer refers to one static layout, which is refilled when either class
// differs from the cached one.
const Collision2DLayout* GetLayout(MonoClass* collisionClass, MonoClass* contactClass)
{
    static Collision2DLayout s_Layout;
    if (collisionClass == nullptr || contactClass == nullptr)
        return nullptr;
    if (s_Layout.collisionClass != collisionClass || s_Layout.contactClass != contactClass)
    {
        Collision2DLayout layout;
        layout.collisionClass = collisionClass;
        layout.contactClass = contactClass;
        layout.rigidbody = Offset(collisionClass, "m_Rigidbody", 0);
        layout.collider = Offset(collisionClass, "m_Collider", 0);
        layout.contacts = Offset(collisionClass, "m_Contacts", 0);
        layout.relativeVelocity = Offset(collisionClass, "m_RelativeVelocity", 0);
        layout.enabled = Offset(collisionClass, "m_Enabled", 0);
        const int header = GetScriptingLayout().objectHeaderSize;
        layout.contactSize = mono_class_array_element_size(contactClass);
        layout.point = Offset(contactClass, "m_Point", header);
        layout.normal = Offset(contactClass, "m_Normal", header);
        layout.contactCollider = Offset(contactClass, "m_Collider", header);
        layout.contactOtherCollider = Offset(contactClass, "m_OtherCollider", header);
        // An incomplete layout is stored too: the names are not looked up again for the same
        // classes, and the test below just fails again.
        s_Layout = layout;
    }
    const Collision2DLayout& l = s_Layout;
    const bool complete = l.rigidbody >= 0 && l.collider >= 0 && l.contacts >= 0 && l.relativeVelocity >= 0 && l.enabled >= 0 && l.point >= 0 &&
                          l.normal >= 0 && l.contactCollider >= 0 && l.contactOtherCollider >= 0;
    return complete ? &s_Layout : nullptr;
}

// Plain bytes suffice here because a vector holds no references for the collector to track.
void WriteVector2(char* base, int offset, const Vector2f& value)
{
    std::memcpy(base + offset, &value, sizeof(value));
}

// References written into managed memory go through the write barrier; a bare pointer store could
// hide the object from a generational collector.
void StoreReference(void* slot, MonoObject* value)
{
    mono_gc_wbarrier_generic_store(slot, value);
}
}  // namespace

MonoObject* Physics2DManager::ConvertCollision2DToScripting(const Collision2D* collision)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (collision == nullptr || manager == nullptr)
        return nullptr;
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    const Collision2DLayout* layout = GetLayout(classes.collision2D, classes.contactPoint2D);
    if (layout == nullptr)
        return nullptr;

    // One record serves both sides. For the flipped side the bodies and colliders swap and the
    // directions change sign: a relative velocity of (3, -1) is reported as (-3, 1).
    const bool flipped = collision->m_Flipped;
    Rigidbody2D* body = flipped ? collision->m_OtherRigidbody : collision->m_Rigidbody;
    Collider2D* collider = flipped ? collision->m_OtherCollider : collision->m_Collider;
    Collider2D* otherCollider = flipped ? collision->m_Collider : collision->m_OtherCollider;
    const Vector2f relativeVelocity = flipped ? -collision->m_RelativeVelocity : collision->m_RelativeVelocity;
    const b2Vec2 rawNormal = collision->m_ContactManifold.normal;
    const Vector2f normal = flipped ? Vector2f(-rawNormal.x, -rawNormal.y) : Vector2f(rawNormal.x, rawNormal.y);

    MonoObject* colliderWrapper = Scripting::ScriptingWrapperFor(collider);
    MonoObject* otherWrapper = Scripting::ScriptingWrapperFor(otherCollider);
    // The manifold has room for two points, so the count is held to 0..2 before it sizes the array
    // and indexes points. Zero gives an empty array, not a null one.
    const int count = collision->m_ContactCount < 0 ? 0 : (collision->m_ContactCount > 2 ? 2 : collision->m_ContactCount);
    MonoArray* contacts = scripting_array_new(classes.contactPoint2D, layout->contactSize, static_cast<uintptr_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Elements are structs stored inline, so each is filled in place at its own address. The
        // points share one normal and one pair of colliders.
        char* element = scripting_array_element_ptr(contacts, i, layout->contactSize);
        const b2Vec2 point = collision->m_ContactManifold.points[i];
        WriteVector2(element, layout->point, Vector2f(point.x, point.y));
        WriteVector2(element, layout->normal, normal);
        StoreReference(element + layout->contactCollider, colliderWrapper);
        StoreReference(element + layout->contactOtherCollider, otherWrapper);
    }

    // Created after the contacts are filled, then written by raw offset; no managed constructor is
    // run here.
    MonoObject* result = mono_object_new(mono_domain_get(), classes.collision2D);
    char* base = reinterpret_cast<char*>(result);
    StoreReference(base + layout->rigidbody, Scripting::ScriptingWrapperFor(body));
    StoreReference(base + layout->collider, colliderWrapper);
    StoreReference(base + layout->contacts, reinterpret_cast<MonoObject*>(contacts));
    WriteVector2(base, layout->relativeVelocity, relativeVelocity);
    *reinterpret_cast<bool*>(base + layout->enabled) = collision->m_Enabled;
    return result;
}
