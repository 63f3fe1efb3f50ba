#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"

namespace
{
void LogWithContext(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLog, instanceID);
}

// Field offsets of the managed collision records. The 64-bit runtime puts a
// class's references first, so nothing about the order is assumed: every
// offset is taken by field name, once per class.
struct CollisionLayout
{
    MonoClass* collisionClass = nullptr;
    MonoClass* contactClass = nullptr;
    int impulse = -1;
    int relativeVelocity = -1;
    int rigidbody = -1;
    int collider = -1;
    int contacts = -1;
    int contactSize = 0;
    int point = -1;
    int normal = -1;
    int thisColliderID = -1;
    int otherColliderID = -1;
};

int Offset(MonoClass* klass, const char* name, int adjust)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - adjust : -1;
}

const CollisionLayout* GetCollisionLayout(MonoClass* collisionClass, MonoClass* contactClass)
{
    static CollisionLayout s_Layout;
    if (collisionClass == nullptr || contactClass == nullptr)
        return nullptr;
    if (s_Layout.collisionClass != collisionClass || s_Layout.contactClass != contactClass)
    {
        CollisionLayout layout;
        layout.collisionClass = collisionClass;
        layout.contactClass = contactClass;
        layout.impulse = Offset(collisionClass, "m_Impulse", 0);
        layout.relativeVelocity = Offset(collisionClass, "m_RelativeVelocity", 0);
        layout.rigidbody = Offset(collisionClass, "m_Rigidbody", 0);
        layout.collider = Offset(collisionClass, "m_Collider", 0);
        layout.contacts = Offset(collisionClass, "m_Contacts", 0);
        // A value type's field offsets count its boxed header, which an array
        // element does not have.
        int header = GetScriptingLayout().objectHeaderSize;
        layout.contactSize = mono_class_array_element_size(contactClass);
        layout.point = Offset(contactClass, "m_Point", header);
        layout.normal = Offset(contactClass, "m_Normal", header);
        layout.thisColliderID = Offset(contactClass, "m_ThisColliderInstanceID", header);
        layout.otherColliderID = Offset(contactClass, "m_OtherColliderInstanceID", header);
        s_Layout = layout;
    }
    const CollisionLayout& l = s_Layout;
    bool complete = l.impulse >= 0 && l.relativeVelocity >= 0 && l.rigidbody >= 0 && l.collider >= 0 && l.contacts >= 0 && l.point >= 0 &&
                    l.normal >= 0 && l.thisColliderID >= 0 && l.otherColliderID >= 0;
    return complete ? &s_Layout : nullptr;
}

void WriteVector(char* base, int offset, const Vector3f& value)
{
    memcpy(base + offset, &value, sizeof(value));
}

void WriteInt(char* base, int offset, int value)
{
    memcpy(base + offset, &value, sizeof(value));
}

void StoreReference(MonoObject* owner, int offset, MonoObject* value)
{
    mono_gc_wbarrier_set_field(owner, reinterpret_cast<char*>(owner) + offset, value);
}

int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

MonoObject* AddWithType(Vezod::GameObject& gameObject, int classID, MonoClass* scriptClass)
{
    int gameObjectID = gameObject.GetInstanceID();
    std::string error;
    Vezod::Component* component = AddComponent(gameObject, classID, scriptClass, &error);
    if (component != nullptr)
        return Scripting::ScriptingWrapperFor(component);
    // Adding may have run script code that destroyed the game object.
    LogWithContext(error, Object::IDToPointer(gameObjectID) != nullptr ? gameObjectID : 0);
    return nullptr;
}
}  // namespace

Vezod::GameObject* MonoCreateGameObject(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

MonoObject* MonoAddComponent(Vezod::GameObject& gameObject, const char* className)
{
    std::string error;
    Vezod::Component* component = AddComponent(gameObject, className, &error);
    if (component != nullptr)
        return Scripting::ScriptingWrapperFor(component);
    LogWithContext(error, gameObject.GetInstanceID());
    return nullptr;
}

MonoObject* MonoAddComponentWithType(Vezod::GameObject& gameObject, MonoObject* systemType)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(systemType);
    if (klass == nullptr)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* behaviourClass = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    if (behaviourClass != nullptr && scripting_class_is_subclass_of(klass, behaviourClass))
    {
        if (manager->GetScriptManager().FindRuntimeScript(klass) == nullptr)
            CreateMonoScriptFromScriptingType(klass);
        return AddWithType(gameObject, kMonoBehaviourClassID, klass);
    }
    int classID = Object::StringToClassID(mono_class_get_name(klass));
    if (classID == -1)
    {
        WarningString(Format("AddComponent asking for \"%s\" which is not a Vezod engine type.", mono_class_get_name(klass)).c_str());
        return nullptr;
    }
    return AddWithType(gameObject, classID, nullptr);
}

MonoObject* ConvertContactToMono(const Collision& collision)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    const CollisionLayout* layout = GetCollisionLayout(classes.collision, classes.contactPoint);
    if (layout == nullptr)
        return nullptr;

    // The receiver is side 1 when the record is flipped, else side 0; the
    // managed collision names the other side.
    int side = collision.flipped ? 0 : 1;
    Vector3f relativeVelocity = collision.flipped ? collision.relativeVelocity : -collision.relativeVelocity;

    MonoArray* contacts = scripting_array_new(classes.contactPoint, layout->contactSize, collision.contacts.size());
    for (size_t i = 0; i < collision.contacts.size(); ++i)
    {
        const Collision::Contact& contact = collision.contacts[i];
        char* element = scripting_array_element_ptr(contacts, static_cast<intptr_t>(i), layout->contactSize);
        WriteVector(element, layout->point, contact.point);
        WriteVector(element, layout->normal, collision.flipped ? -contact.normal : contact.normal);
        WriteInt(element, layout->thisColliderID, InstanceIDOf(contact.collider[collision.flipped ? 1 : 0]));
        WriteInt(element, layout->otherColliderID, InstanceIDOf(contact.collider[collision.flipped ? 0 : 1]));
    }

    MonoObject* result = mono_object_new(mono_domain_get(), classes.collision);
    char* base = reinterpret_cast<char*>(result);
    WriteVector(base, layout->impulse, collision.impulse);
    WriteVector(base, layout->relativeVelocity, relativeVelocity);
    StoreReference(result, layout->rigidbody, Scripting::ScriptingWrapperFor(collision.body[side]));
    StoreReference(result, layout->collider, Scripting::ScriptingWrapperFor(collision.collider[side]));
    StoreReference(result, layout->contacts, reinterpret_cast<MonoObject*>(contacts));
    return result;
}
