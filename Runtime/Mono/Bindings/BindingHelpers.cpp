#include "Runtime/Mono/Bindings/BindingHelpers.h"

#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/TagManager.h"

namespace Bindings
{
MonoObject* WrapAsyncOperation(AsyncOperation* operation, MonoClass* klass)
{
    if (operation == nullptr)
        return nullptr;
    MonoObject* wrapper = klass != nullptr ? scripting_object_new(klass) : nullptr;
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (wrapper == nullptr || field == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    void* pointer = operation;
    mono_field_set_value(wrapper, field, &pointer);
    return wrapper;
}

void SetPendingGetRefException()
{
    Scripting::SetPendingNullException("GetRef");
}

void SetPendingNullExceptionObject()
{
    Scripting::SetPendingNullException("%s", "");
}

Vezod::GameObject* GameObjectOfComponent(const ReadOnlyScriptingObjectOfType<Vezod::Component>& component)
{
    Vezod::Component* native = Resolve(component);
    if (native == nullptr)
        return nullptr;
    Vezod::GameObject* gameObject = native->GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::SetPendingMonoException("The component is not attached to any game object!");
    return gameObject;
}

bool ExtractTag(ICallString tag, uint32_t& result)
{
    if (tag.IsNull())
    {
        Scripting::SetPendingNullException("Tag: tag name is null.");
        return false;
    }
    std::string name = tag.AsUTF8();
    TagManager* tags = GetTagManager();
    result = tags != nullptr ? tags->StringToTag(name) : TagManager::kUnknownTag;
    if (result == TagManager::kUnknownTag)
    {
        Scripting::SetPendingMonoException("Tag: %s is not defined.", name.c_str());
        return false;
    }
    return true;
}
}  // namespace Bindings
