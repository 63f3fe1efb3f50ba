// Destroying objects at the engine's level of meaning: a component leaves its
// game object only when nothing there depends on it, a game object takes its
// whole transform hierarchy with it, and destruction is refused (with a logged
// error naming the object) while callbacks that must not see objects vanish are
// running. Hierarchies are deleted through the batch delete (BatchDelete.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class Object;
class Transform;
struct BatchDelete;
namespace Vezod
{
class Component;
class GameObject;
}

// Destroys one object with every rule; refusals are logged and leave the object
// in place. The force flag skips the dependency check for components; even
// forced, the transform of a game object that stays alive is never removed (the
// hierarchy and every world-space query rely on it).
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);

// True when the component may be removed, or replaced by replacementClassID (-1
// for none); otherwise false with the reason in error.
bool CanReplaceComponent(Vezod::Component& component, int replacementClassID, std::string& error);
bool CanRemoveComponent(Vezod::Component& component, std::string& error);

// The game object and everything below its transform.
void DestroyGameObjectHierarchy(Vezod::GameObject& gameObject);
// Everything below the transform; the transform itself stays, detached.
void DestroyTransformComponentAndChildHierarchy(Transform& transform);

// The two passes of hierarchy destruction: tell every object it will be
// destroyed and count the objects, then hand them to batches.
void PreDestroyRecursive(Vezod::GameObject& gameObject, uint32_t& objectCount);
void DestroyGameObjectRecursive(Vezod::GameObject& gameObject, BatchDelete& batch);

// Deletes without messages and without touching file identities (unloading).
void UnloadGameObjectAndComponents(Vezod::GameObject& gameObject);
void UnloadGameObjectHierarchy(Vezod::GameObject& gameObject);
