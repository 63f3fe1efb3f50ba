// Helpers several bindings share: creating a game object for a script, adding a
// component by name or managed type, and turning a physics collision into the
// managed collision object that collision messages carry.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class Object;
namespace Vezod
{
class GameObject;
}

// One collision as the physics manager records it: one contact pair of the
// step, converted for each script that handles its message.
struct Collision
{
    struct Contact
    {
        Object* collider[2];  // of shape 0 ("this" from side 0) and shape 1
        Vector3f point;
        Vector3f normal;      // as extracted, from side 1 towards side 0
    };

    // 4 touch found, 8 touch persists, 16 touch lost (several may be set).
    int events = 0;
    // The side the record speaks to: false for side 0, true for side 1.
    bool flipped = false;
    Object* body[2] = {nullptr, nullptr};
    Object* collider[2] = {nullptr, nullptr};
    Vector3f impulse = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f reserved = Vector3f(0.0f, 0.0f, 0.0f);
    // Velocity of side 0 minus that of side 1.
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    dynamic_array<Contact> contacts;
};

// A new active game object with a Transform; null names it "New Game Object".
Vezod::GameObject* MonoCreateGameObject(const char* name);
// The new component's wrapper, or null after logging why (never throws).
MonoObject* MonoAddComponent(Vezod::GameObject& gameObject, const char* className);
MonoObject* MonoAddComponentWithType(Vezod::GameObject& gameObject, MonoObject* systemType);
// A new managed "Collision" with its "ContactPoint" array; null when the engine
// assembly has no Collision class.
MonoObject* ConvertContactToMono(const Collision& collision);
