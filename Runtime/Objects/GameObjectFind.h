// Finding game objects and components: by tag among the active game objects,
// the main camera, components below or above a game object in the hierarchy,
// and a message sent to every active game object. Main thread only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;
namespace Vezod
{
class Component;
class GameObject;
}

// Among the active game objects with a tag other than 0, in the order they were
// linked; tag 0 ("Untagged") therefore finds nothing.
Vezod::GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, dynamic_array<Vezod::GameObject*>& result);
// The first "MainCamera"-tagged game object whose Camera is enabled.
Vezod::GameObject* FindMainCamera();

// For class 114, the first script behaviour whose class is the script's class
// or derives from it (null without a script or script class); otherwise the
// first component derived from the class.
Vezod::Component* GetComponentWithScript(Vezod::GameObject& gameObject, int classID, Object* script);

// Depth first, children in order. Without includeInactive, a game object that
// is not active in the hierarchy contributes nothing (nor, being inactive, do
// its descendants).
void GetComponentsInChildren(Vezod::GameObject& gameObject, bool includeInactive, int classID, dynamic_array<Vezod::Component*>& result);
void GetComponentsInChildrenImpl(Vezod::GameObject& gameObject, int classID, dynamic_array<Vezod::Component*>& result);
void GetComponentsInChildrenExactTypeImpl(Vezod::GameObject& gameObject, int classID, dynamic_array<Vezod::Component*>& result);
// The first matching component on the game object, then on each ancestor.
Vezod::Component* FindAncestorComponentImpl(Vezod::GameObject& gameObject, int classID);
Vezod::Component* FindAncestorComponentExactTypeImpl(Vezod::GameObject& gameObject, int classID);

// To every loaded game object that is active in the hierarchy. Objects created
// or destroyed by a receiver are handled: each one is looked up when its turn comes.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);
