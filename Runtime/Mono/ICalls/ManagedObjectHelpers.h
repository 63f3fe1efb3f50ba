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

// One collision as the physics manager reports it to scripts.
struct Collision
{
    struct Contact
    {
        Object* collider[2];
        Vector3f point;
        Vector3f normal;
    };

    // Which of the two objects the message goes to: set for the first.
    bool flipped;
    Object* body[2];
    Object* collider[2];
    Vector3f impulse;
    Vector3f relativeVelocity;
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
