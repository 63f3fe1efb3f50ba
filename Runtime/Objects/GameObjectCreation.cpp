/*
 * Creates game objects from native code and can fit them out as built-in primitive shapes. The
 * creation functions share one helper that produces the object, gives it an instance ID, sets hide
 * flags, resets and names it, and activates it before its components are added. A primitive takes
 * the same path with component names from a table, and its mesh, collider and material are then
 * set through the installed IPrimitiveResources. When nothing could be created, the caller gets
 * null.
 */
#include "Runtime/Objects/GameObjectCreation.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"

using Vezod::Component;
using Vezod::GameObject;

VEZOD_INTERFACE_SLOT(IPrimitiveResources, s_PrimitiveResources, GetPrimitiveResources, SetPrimitiveResources);

namespace
{
// Indexed directly by PrimitiveType, so the rows must stay in the order of that enum: type 3 reads
// the fourth row, Cube.
const PrimitiveDescription kPrimitives[kPrimitiveShapeCount] = {
    {"Sphere", {"MeshFilter", "SphereCollider", "MeshRenderer"}, "New-Sphere.fbx", kPrimitiveColliderAsAdded},
    {"Capsule", {"MeshFilter", "CapsuleCollider", "MeshRenderer"}, "New-Capsule.fbx", kPrimitiveColliderCapsuleHeight2},
    {"Cylinder", {"MeshFilter", "CapsuleCollider", "MeshRenderer"}, "New-Cylinder.fbx", kPrimitiveColliderCapsuleHeight2},
    {"Cube", {"MeshFilter", "BoxCollider", "MeshRenderer"}, "Cube.fbx", kPrimitiveColliderSmartReset},
    {"Plane", {"MeshFilter", "MeshCollider", "MeshRenderer"}, "New-Plane.fbx", kPrimitiveColliderSmartReset},
    {"Quad", {"MeshFilter", "MeshCollider", "MeshRenderer"}, "Quad.fbx", kPrimitiveColliderSmartReset},
};

// componentNames is read only when firstComponentName is not null. The caller starts the list and
// ends it after this returns.
GameObject* NewGameObject(const char* name, int hideFlags, bool active, const char* firstComponentName, va_list componentNames)
{
    GameObject* gameObject = static_cast<GameObject*>(GameObject::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    if (gameObject == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(gameObject);
    if (hideFlags != 0)
        gameObject->SetHideFlags(hideFlags);
    SetNameAndResetGameObject(*gameObject, name);
    // Activation comes before the named components are added, so its pass does not queue them and
    // each one joins an object that is already active.
    if (active)
        gameObject->Activate();
    if (firstComponentName != nullptr)
        AddComponentsFromVAList(*gameObject, firstComponentName, componentNames);
    return gameObject;
}

void SetUpPrimitive(GameObject& gameObject, const PrimitiveDescription& description)
{
    IPrimitiveResources* resources = s_PrimitiveResources;
    if (resources == nullptr)
        return;
    if (Component* meshFilter = gameObject.QueryComponentImplementation(kMeshFilterClassID))
        resources->SetSharedMesh(*meshFilter, resources->GetBuiltinMesh(description.meshFileName));

    // A sphere's setup matches neither branch, so its collider stays as it was added. A capsule
    // setup without physics also falls through both.
    if (description.colliderSetup == kPrimitiveColliderCapsuleHeight2 && resources->HasPhysics())
    {
        if (Component* capsule = gameObject.QueryComponentExactTypeImplementation(kCapsuleColliderClassID))
            resources->SetCapsuleColliderHeight(*capsule, 2.0f);
    }
    else if (description.colliderSetup == kPrimitiveColliderSmartReset)
    {
        // Asking for the base collider class lets one branch serve the cube's BoxCollider and the
        // MeshCollider of plane and quad.
        if (Component* collider = gameObject.QueryComponentImplementation(kColliderClassID))
            SmartResetObject(*collider);
    }

    if (Component* renderer = gameObject.QueryComponentImplementation(kRendererClassID))
        resources->SetMaterial(*renderer, resources->GetDefaultDiffuseMaterial(), 0);
}
}  // namespace

GameObject* CreateGameObjectWithVAList(const char* name, const char* firstComponentName, va_list componentNames)
{
    return NewGameObject(name, 0, true, firstComponentName, componentNames);
}

GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...)
{
    va_list names;
    va_start(names, firstComponentName);
    GameObject* gameObject = NewGameObject(name, 0, true, firstComponentName, names);
    // A va_list must be ended in the function that started it, so the helper leaves that to its
    // callers.
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool active, int hideFlags, const char* firstComponentName, ...)
{
    va_list names;
    va_start(names, firstComponentName);
    GameObject* gameObject = NewGameObject(name, hideFlags, active, firstComponentName, names);
    va_end(names);
    return gameObject;
}

void SetNameAndResetGameObject(GameObject& gameObject, const char* name)
{
    // Reset goes first so that it cannot overwrite the new name, and the awake call then sees the
    // object already named.
    gameObject.Reset();
    gameObject.SetName(name);
    gameObject.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void ActivateGameObject(GameObject& gameObject, const char* name)
{
    SetNameAndResetGameObject(gameObject, name);
    gameObject.Activate();
}

void SmartResetObject(Object& object)
{
    object.Reset();
    object.SmartReset();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

const PrimitiveDescription* GetPrimitiveDescription(int type)
{
    if (type < 0 || type >= kPrimitiveShapeCount)
        return nullptr;
    return &kPrimitives[type];
}

GameObject* CreatePrimitive(int type)
{
    const PrimitiveDescription* description = GetPrimitiveDescription(type);
    // Without a name from the caller the shape's own is used, so type 3 gives an object called
    // "Cube".
    return description != nullptr ? CreatePrimitive(description->name, type) : nullptr;
}

GameObject* CreatePrimitive(const char* name, int type)
{
    const PrimitiveDescription* description = GetPrimitiveDescription(type);
    if (description == nullptr)
        return nullptr;
    // The first name fills the named parameter; the other two and the terminator travel as
    // variadic arguments, where the cast gives the null the same pointer type as the names.
    GameObject* gameObject = CreateGameObject(name, description->componentNames[0], description->componentNames[1],
                                              description->componentNames[2], static_cast<const char*>(nullptr));
    if (gameObject != nullptr)
        SetUpPrimitive(*gameObject, *description);
    return gameObject;
}
