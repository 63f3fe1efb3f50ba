/*
 * Destroys objects at once, and refuses when that would break a rule of the scene, such as a
 * dependent component or a game object caught in mid-activation. DestroyObjectHighLevel sorts an
 * object by kind and sends components and game objects down separate paths. A hierarchy dies in
 * two passes: PreDestroyRecursive runs the callbacks and counts, then DestroyGameObjectRecursive
 * puts what is left into a BatchDelete, which is committed at the end or whenever it fills up.
 * Callbacks can destroy or move nearly anything, so the code keeps instance IDs across them and
 * looks objects up again. The Unload functions at the end skip callbacks, checks and batches.
 */
#include "Runtime/Objects/DestroyObject.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Objects/Transform.h"

using Vezod::Component;
using Vezod::GameObject;

namespace
{
const char* const kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";

// The logged file and line are those of this helper, so only the text and the instance ID tell one
// refusal from another.
void LogDestroyError(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, instanceID);
}

// The component still exists as itself: a callback may have destroyed it, and
// its ID then names nothing (IDs are never reused).
bool StillExists(int instanceID, const Component* component)
{
    // Only the address is compared and the component is never dereferenced, so the pointer may
    // already be dangling when this is called.
    return Object::IDToPointer(instanceID) == component;
}

// The instance IDs of the game objects of the transform's children at the time
// of the call. The passes call into components (scripts' destroy handlers may
// destroy a sibling at once) and commit batches, so the walk holds IDs, which
// are never reused, and resolves each one when it gets there.
typedef dynamic_array<int> ChildIDs;
void CollectChildGameObjects(const Transform* transform, ChildIDs& result)
{
    // A null transform leaves the result empty, so callers can pass QueryTransform's answer
    // straight in. The result is appended to and not cleared: pass a fresh array.
    if (transform == nullptr)
        return;
    result.reserve(transform->GetChildrenCount());
    for (Transform* child : *transform)
    {
        if (child != nullptr && child->IsAttached())
            result.push_back(child->GetGameObject().GetInstanceID());
    }
}

// The game object of a collected ID, or null when it is gone.
GameObject* ResolveChild(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    // The type is tested as well as the pointer, because the cast is valid only for a game object.
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

void DetachFromParent(GameObject& gameObject)
{
    Transform* transform = QueryTransform(gameObject);
    if (transform != nullptr)
        transform->RemoveFromParent(true);
}

bool IsSameOrSubclass(IComponentScriptingHost& host, MonoClass* candidate, MonoClass* type)
{
    // A null class on either side counts as no match, so a component without a managed class never
    // satisfies a requirement.
    return candidate != nullptr && type != nullptr && host.IsSubclassOrSame(candidate, type);
}

// Whether the script behaviour needs the component through one of its
// RequireComponent types that nothing else on the game object provides.
bool ScriptRequires(IComponentScriptingHost& host, GameObject& gameObject, Component& requirer, Component& component,
                    int replacementClassID)
{
    MonoClass* requirerClass = host.GetBehaviourClass(requirer);
    if (requirerClass == nullptr)
        return false;
    // For each required type three questions are asked in turn: does the component satisfy it,
    // would the replacement satisfy it too, and does a third component satisfy it. Say a script
    // requires Collider and its BoxCollider is to go: with a SphereCollider beside it the answer
    // is false, without one it is true.
    dynamic_array<MonoClass*> required(kMemTempAlloc);
    host.RequiredComponentsOf(requirerClass, required);
    MonoClass* componentClass = ManagedClassOf(host, component);
    // A replacement ID of -1 means plain removal. The class is then null and never matches, so the
    // test against it below excuses nothing.
    MonoClass* replacementClass = replacementClassID != -1 ? host.ClassIDToScriptingClass(replacementClassID) : nullptr;
    for (MonoClass* type : required)
    {
        if (type == nullptr || !IsSameOrSubclass(host, componentClass, type))
            continue;
        if (IsSameOrSubclass(host, replacementClass, type))
            continue;
        bool providedElsewhere = false;
        for (int i = 0; i < gameObject.GetComponentCount() && !providedElsewhere; ++i)
        {
            Component* other = gameObject.GetComponentPtrAtIndex(i);
            // The requirer cannot provide for itself, and the component being removed no longer
            // counts.
            if (other != &component && other != &requirer && other != nullptr)
                providedElsewhere = IsSameOrSubclass(host, ManagedClassOf(host, *other), type);
        }
        if (!providedElsewhere)
            return true;
    }
    return false;
}

// The count includes the component itself, so 1 means it is the last of its kind. Scripts share
// one class ID and are told apart by their behaviour class; without a scripting host that class is
// null for each of them, and all scripts count as one kind.
int CountComponentsOfSameKind(GameObject& gameObject, Component& component)
{
    IComponentScriptingHost* host = GetComponentScriptingHost();
    bool script = component.IsDerivedFrom(kMonoBehaviourClassID);
    MonoClass* scriptClass = script && host != nullptr ? host->GetBehaviourClass(component) : nullptr;
    int count = 0;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* other = gameObject.GetComponentPtrAtIndex(i);
        if (other == nullptr || other->GetClassID() != component.GetClassID())
            continue;
        if (!script || (host != nullptr ? host->GetBehaviourClass(*other) : nullptr) == scriptClass)
            ++count;
    }
    return count;
}

std::string TransformRefusal(GameObject& gameObject)
{
    return Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
                  "the game object instead. Destroying the transform component is not allowed.",
                  gameObject.GetName());
}

// The checks run before any callback, so a refused component has not been touched. From Deactivate
// onwards there is no way back, and the component has to be looked up again after each callback.
void DestroyComponentHighLevel(Component& component, bool forceDestroy)
{
    IScriptBehaviourHost* scripts = GetScriptBehaviourHost();
    // Asked first, before the game object is read, to catch a script that destroys itself again
    // from its own destroy handler.
    if (component.IsDerivedFrom(kMonoBehaviourClassID) && scripts != nullptr && scripts->IsBeingDestroyed(component))
    {
        LogDestroyError(kDestroyingMultipleTimes, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component without a game object has no component list to leave and no dependents, so the
    // remaining checks do not apply.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    // Taken while the component is known to be alive; StillExists needs it after the callbacks.
    int instanceID = component.GetInstanceID();
    if (GetDisableImmediateDestruction())
    {
        LogDestroyError("Destroying components immediately is not permitted during physics trigger/contact, animation event "
                        "callbacks or OnValidate. You must use Destroy instead.",
                        instanceID);
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogDestroyError(kDestroyingMultipleTimes, 0);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogDestroyError("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject->GetInstanceID());
        return;
    }
    std::string error;
    // Without force, a plain Transform is already refused in here. The RectTransform test below
    // stands outside the condition and therefore holds for forced calls too.
    if (!forceDestroy && !CanReplaceComponent(component, -1, error))
    {
        LogDestroyError(error, instanceID);
        return;
    }
    if (component.GetClassID() == kRectTransformClassID)
    {
        LogDestroyError(Format("Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call "
                               "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
                               gameObject->GetName()),
                        instanceID);
        return;
    }
    // Forcing skips the dependency check only: a surviving game object without
    // its transform would leave its children and every world query dangling.
    if (forceDestroy && gameObject->QueryComponentTransform() == &component)
    {
        LogDestroyError(TransformRefusal(*gameObject), instanceID);
        return;
    }

    // An inactive game object skips the deactivation step, but WillDestroyComponent is still
    // called.
    if (gameObject->IsActive())
    {
        component.Deactivate(Vezod::kWillDestroySingleComponentDeactivate);
        if (!StillExists(instanceID, &component))
            return;
    }
    component.WillDestroyComponent();
    if (!StillExists(instanceID, &component))
        return;
    // The callbacks may have moved the component to another game object.
    gameObject = component.GetGameObjectPtr();
    // The index is looked up only now, because callbacks may have added or removed components and
    // shifted it. When it is -1 the failure is logged and the component is still destroyed.
    int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index == -1)
        DebugStringToFile("Component Removing internal failure", 0, __FILE__, __LINE__, kError);
    else
        gameObject->RemoveComponentAtIndex(index);
    // Comes after the removal from the list, so the game object does not keep a pointer to a
    // deleted component.
    DestroySingleObject(&component);
}

void DestroyGameObjectHighLevel(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        LogDestroyError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                        "callbacks or OnValidate. You must use Destroy instead.",
                        gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        LogDestroyError(kDestroyingMultipleTimes, 0);
        return;
    }
    Transform* transform = QueryTransform(gameObject);
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    // The immediate parent is tested too, because destroying the child takes it out of that
    // parent's child list. Ancestors further up are not looked at.
    bool parentActivating = parent != nullptr && parent->IsAttached() && parent->GetGameObject().IsActivating();
    if (gameObject.IsActivating() || parentActivating)
    {
        LogDestroyError(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

void AddToBatch(Object& object, BatchDelete& batch)
{
    // A persistent object is unregistered from the persistent manager before it enters the batch,
    // while its instance ID can still be read.
    if (object.IsPersistent())
    {
        IPersistentManager* manager = GetPersistentManagerInterface();
        if (manager != nullptr)
            manager->MakeObjectUnpersistent(object.GetInstanceID(), kDestroyFromFile);
    }
    // The batch was sized by a count taken earlier, and later callbacks may have added objects.
    // With room for 7, the eighth object first commits the seven and then opens a new batch.
    // Objects added earlier may therefore be deleted while the hierarchy is still being walked.
    if (batch.count == batch.reservedCount)
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, BatchDelete::kMaxObjectsPerBatch);
    }
    AddToBatchDelete(batch, &object);
}

// Expects children that have been through PreDestroyRecursive, with the total it counted. Zero
// means that no child was accepted there, and no batch is opened.
void DestroyChildHierarchies(const ChildIDs& children, uint32_t objectCount)
{
    if (objectCount == 0)
        return;
    BatchDelete batch;
    CreateBatchDelete(batch, objectCount);
    for (int childID : children)
    {
        if (GameObject* child = ResolveChild(childID))
            DestroyGameObjectRecursive(*child, batch);
    }
    CommitBatchDelete(batch);
}
}  // namespace

// Null is ignored. The force flag matters to components only; game objects go through the same
// checks either way.
void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
        return;
    if (object->Is<Component>())
    {
        DestroyComponentHighLevel(*static_cast<Component*>(object), forceDestroy);
        return;
    }
    if (object->Is<GameObject>())
    {
        DestroyGameObjectHighLevel(*static_cast<GameObject*>(object));
        return;
    }
    if (object->IsDerivedFrom(kAssetBundleClassID))
    {
        LogDestroyError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.",
                        object->GetInstanceID());
        return;
    }
    DestroySingleObject(object);
}

bool CanRemoveComponent(Component& component, std::string& error)
{
    // The -1 says that nothing takes the component's place.
    return CanReplaceComponent(component, -1, error);
}

// On false the error normally names the reason, but it stays empty when the component has no game
// object or is not in its list. On true it is empty.
bool CanReplaceComponent(Component& component, int replacementClassID, std::string& error)
{
    error.clear();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    int classID = component.GetClassID();
    // An exact comparison, so a RectTransform passes this point and is judged by its dependents
    // like other components.
    if (classID == kTransformClassID)
    {
        error = TransformRefusal(*gameObject);
        return false;
    }

    IComponentScriptingHost* host = GetComponentScriptingHost();
    std::string dependents;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* requirer = gameObject->GetComponentPtrAtIndex(i);
        if (requirer == nullptr)
            continue;
        const char* dependent = nullptr;
        // Declared outside the branch because dependent may point into its buffer, which must live
        // until the name has been appended below.
        std::string scriptName;
        if (FindRequiredComponentsForComponent(requirer->GetClassID()).contains(classID))
        {
            dependent = requirer->GetClassName();
        }
        else if (host != nullptr && requirer->IsDerivedFrom(kMonoBehaviourClassID) &&
                 ScriptRequires(*host, *gameObject, *requirer, component, replacementClassID))
        {
            scriptName = GetComponentOrScriptName(*requirer);
            dependent = scriptName.c_str();
        }
        if (dependent == nullptr)
            continue;
        if (!dependents.empty())
            dependents += ", ";
        dependents += dependent;
    }

    // Dependents block the removal only when the last component of the kind would go. With two of
    // the same kind the count is 2, and one may be removed although something depends on it.
    if (!dependents.empty() && CountComponentsOfSameKind(*gameObject, component) < 2)
    {
        error = Format("Can't remove %s because %s depends on it", GetComponentOrScriptName(component).c_str(), dependents.c_str());
        return false;
    }
    error.clear();
    return true;
}

// Works from the parent down and adds to objectCount, which the caller must set to 0 first. A game
// object that is activating gets no callbacks, and neither it nor its subtree is counted.
void PreDestroyRecursive(GameObject& gameObject, uint32_t& objectCount)
{
    if (gameObject.IsActivating())
    {
        LogDestroyError(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    GameObject::InvokeDestroyedCallback(gameObject);
    gameObject.WillDestroyGameObject();
    // One for the game object plus its components, read after its own callbacks so that their
    // changes are included. A parent with 3 components and a child with 2 give 4 + 3 = 7.
    objectCount += static_cast<uint32_t>(gameObject.GetComponentCount()) + 1;
    ChildIDs children(kMemTempAlloc);
    // Collected after the callbacks, so children they added are visited and children they removed
    // are not.
    CollectChildGameObjects(QueryTransform(gameObject), children);
    for (int childID : children)
    {
        if (GameObject* child = ResolveChild(childID))
            PreDestroyRecursive(*child, objectCount);
    }
}

// Works from the leaves up and runs no destroy callbacks itself, so PreDestroyRecursive must have
// gone over the same hierarchy before.
void DestroyGameObjectRecursive(GameObject& gameObject, BatchDelete& batch)
{
    // Checked before the children: a game object that stays alive keeps its
    // subtree, so no surviving transform lists a deleted child.
    if (gameObject.IsActivating())
    {
        // The survivor leaves its parent, which is about to be deleted and would otherwise remain
        // as a dangling pointer.
        DetachFromParent(gameObject);
        LogDestroyError(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    ChildIDs children(kMemTempAlloc);
    CollectChildGameObjects(QueryTransform(gameObject), children);
    for (int childID : children)
    {
        if (GameObject* child = ResolveChild(childID))
            DestroyGameObjectRecursive(*child, batch);
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr)
            AddToBatch(*component, batch);
    }
    // The game object goes in last: the loop above still reads its component list, and a full
    // batch may be committed in the middle of it.
    AddToBatch(gameObject, batch);
}

// The order matters: deactivate, run the callbacks and count, detach, then delete. Callers check
// beforehand whether destruction is permitted; here only activating game objects are held back.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(Vezod::kWillDestroyGameObjectDeactivate);
    uint32_t objectCount = 0;
    PreDestroyRecursive(gameObject, objectCount);
    // Done after the callbacks, so that they still find the object under its parent, and before
    // the deletion, so that a surviving parent does not list a deleted child.
    DetachFromParent(gameObject);
    // An accepted root adds at least 1, so zero means that the root itself was refused as
    // activating.
    if (objectCount == 0)
        return;
    BatchDelete batch;
    CreateBatchDelete(batch, objectCount);
    DestroyGameObjectRecursive(gameObject, batch);
    CommitBatchDelete(batch);
}

// Deletes the child hierarchies but not the transform itself, which is only taken out of its
// parent. Without children, that detaching is all that happens.
void DestroyTransformComponentAndChildHierarchy(Transform& transform)
{
    if (transform.GetChildrenCount() == 0)
    {
        transform.RemoveFromParent(true);
        return;
    }
    ChildIDs children(kMemTempAlloc);
    CollectChildGameObjects(&transform, children);
    uint32_t objectCount = 0;
    for (int childID : children)
    {
        // Looked up inside the loop because the callbacks of one child may destroy a sibling that
        // comes later in the list.
        if (GameObject* child = ResolveChild(childID))
        {
            child->Deactivate(Vezod::kWillDestroyGameObjectDeactivate);
            PreDestroyRecursive(*child, objectCount);
        }
    }
    transform.RemoveFromParent(true);
    // The transform outlives its children: it must not keep listing them.
    for (int childID : children)
    {
        GameObject* child = ResolveChild(childID);
        Transform* childTransform = child != nullptr ? QueryTransform(*child) : nullptr;
        if (childTransform != nullptr && childTransform->GetParent() == &transform)
            childTransform->RemoveFromParent(true);
    }
    // The same IDs are resolved once more in there, so children that died during the callbacks
    // drop out.
    DestroyChildHierarchies(children, objectCount);
}

// Deletes the game object and its components directly, leaving its children, its parent's child
// list and the persistent manager alone. Components go first because their list is read from the
// game object.
void UnloadGameObjectAndComponents(GameObject& gameObject)
{
    AutoLockObjectCreation lock;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        delete_object_internal(gameObject.GetComponentPtrAtIndex(i));
    delete_object_internal(&gameObject);
}

void UnloadGameObjectHierarchy(GameObject& gameObject)
{
    // Each level of the recursion takes the lock again while the outer levels still hold it, so it
    // has to allow nesting on one thread.
    AutoLockObjectCreation lock;
    ChildIDs children(kMemTempAlloc);
    // The IDs have to be gathered before the components are deleted, because the transform that
    // lists the children is one of them.
    CollectChildGameObjects(QueryTransform(gameObject), children);
    for (int childID : children)
    {
        if (GameObject* child = ResolveChild(childID))
            UnloadGameObjectHierarchy(*child);
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        delete_object_internal(gameObject.GetComponentPtrAtIndex(i));
    delete_object_internal(&gameObject);
}
