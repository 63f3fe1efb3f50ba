/*
 * Finds game objects by tag and components by class or script, and sends a message to every active
 * game object. Tag searches walk the manager's tagged list, which UpdateActiveGONode fills with
 * active objects whose tag is not zero, so inactive objects are not found that way. Component
 * searches go down through child transforms or up through parents, each direction with one helper
 * that the public functions call with different modes. Searches with an array result append to it
 * and do not clear it first.
 */
#include "Runtime/Objects/GameObjectFind.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

using Vezod::Component;
using Vezod::GameObject;

namespace
{
constexpr int kMainCameraTag = 5;

// Calls visit for each tagged object until it returns false. The next link is read after the
// visit, so a visitor must not unlink the node it is given: unlinking sets that link to null.
template<class Visit>
void ForEachTagged(Visit visit)
{
    Vezod::GameObjectManager* manager = Vezod::GetGameObjectManagerPtr();
    if (manager == nullptr)
        return;
    Vezod::ActiveGameObjectList& list = manager->m_TaggedNodes;
    for (Vezod::ActiveGameObjectNode* node = list.first(); node != list.end(); node = node->next)
    {
        if (!visit(*node->owner))
            return;
    }
}

// The Behaviour check has to pass before the cast, because GetEnabled is called on the result as a
// Behaviour.
bool HasEnabledCamera(GameObject& gameObject)
{
    Component* camera = gameObject.QueryComponentExactTypeImplementation(kCameraClassID);
    return camera != nullptr && camera->IsDerivedFrom(kBehaviourClassID) && static_cast<Behaviour*>(camera)->GetEnabled();
}

enum ChildSearch
{
    kActiveOnly,
    kAnyActivity,
    kAnyActivityExactType
};

// Depth first, starting with the object itself: its components come in list order, ahead of those
// of its children.
void CollectInChildren(GameObject& gameObject, ChildSearch search, int classID, dynamic_array<Component*>& result)
{
    if (search != kActiveOnly || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            int entryClass = gameObject.GetComponentClassIDAtIndex(i);
            // The exact mode compares the class stored in the entry, while the other modes accept
            // derived classes too. A search for kRendererClassID thus takes a derived renderer in
            // those modes but skips it in the exact one.
            bool match = search == kAnyActivityExactType ? entryClass == classID : Object::IsDerivedFromClassID(entryClass, classID);
            // The component's own class is checked too: file data may list an
            // entry under a class its component does not have.
            if (match && component != nullptr && component->IsDerivedFrom(classID))
                result.push_back(component);
        }
    }
    // The descent goes on below an object whose own components were skipped; each child is then
    // judged by its own IsActive.
    Transform* transform = QueryTransform(gameObject);
    if (transform == nullptr)
        return;
    for (Transform* child : *transform)
    {
        if (child != nullptr && child->IsAttached())
            CollectInChildren(child->GetGameObject(), search, classID, result);
    }
}

// The object itself is searched first, so the nearest match wins. Without a transform the loop
// never starts and the result is null, even if the object has such a component.
Component* FindAncestor(GameObject& gameObject, int classID, bool exact)
{
    for (Transform* transform = QueryTransform(gameObject); transform != nullptr; transform = transform->GetParent())
    {
        // A transform with no game object is passed over, but the climb continues through its
        // parent.
        if (!transform->IsAttached())
            continue;
        GameObject& owner = transform->GetGameObject();
        Component* found = exact ? owner.QueryComponentExactTypeImplementation(classID) : owner.QueryComponentImplementation(classID);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
}  // namespace

// With several matches the one nearest the front of the list wins. Nodes are appended at the back,
// so that is the one listed longest ago.
GameObject* FindGameObjectWithTag(int tag)
{
    GameObject* found = nullptr;
    ForEachTagged([&](GameObject& gameObject) {
        if (static_cast<int>(gameObject.GetTag()) != tag)
            return true;
        found = &gameObject;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(int tag, dynamic_array<GameObject*>& result)
{
    ForEachTagged([&](GameObject& gameObject) {
        if (static_cast<int>(gameObject.GetTag()) == tag)
            result.push_back(&gameObject);
        return true;
    });
}

GameObject* FindMainCamera()
{
    GameObject* found = nullptr;
    ForEachTagged([&](GameObject& gameObject) {
        // A tagged object without an enabled camera does not end the search; a later one may still
        // qualify.
        if (static_cast<int>(gameObject.GetTag()) != kMainCameraTag || !HasEnabledCamera(gameObject))
            return true;
        found = &gameObject;
        return false;
    });
    return found;
}

// For classes other than MonoBehaviour the script is ignored. Otherwise the first component whose
// class is, or derives from, the script's class is returned, and null if the script, the host or
// the script's class is missing.
Component* GetComponentWithScript(GameObject& gameObject, int classID, Object* script)
{
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponentImplementation(classID);
    IComponentScriptingHost* host = GetComponentScriptingHost();
    if (script == nullptr || host == nullptr)
        return nullptr;
    MonoClass* scriptClass = host->GetScriptClass(*script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(kMonoBehaviourClassID) && IsComponentSubclassOfMonoClass(*component, scriptClass))
            return component;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID, dynamic_array<Component*>& result)
{
    CollectInChildren(gameObject, includeInactive ? kAnyActivity : kActiveOnly, classID, result);
}

void GetComponentsInChildrenImpl(GameObject& gameObject, int classID, dynamic_array<Component*>& result)
{
    CollectInChildren(gameObject, kAnyActivity, classID, result);
}

void GetComponentsInChildrenExactTypeImpl(GameObject& gameObject, int classID, dynamic_array<Component*>& result)
{
    CollectInChildren(gameObject, kAnyActivityExactType, classID, result);
}

Component* FindAncestorComponentImpl(GameObject& gameObject, int classID)
{
    return FindAncestor(gameObject, classID, false);
}

Component* FindAncestorComponentExactTypeImpl(GameObject& gameObject, int classID)
{
    return FindAncestor(gameObject, classID, true);
}

void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    // IDs are collected instead of pointers because a message handler may destroy objects that are
    // still waiting. Each ID is resolved at its turn and skipped if nothing is found; objects
    // created during the broadcast are not in the list.
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    Object::FindInstanceIDsOfType(kGameObjectClassID, instanceIDs);
    for (int instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Activity is tested at the object's turn, so one that an earlier handler deactivated gets
        // no message.
        if (gameObject.IsActive())
            gameObject.SendMessageAny(message, data);
    }
}
