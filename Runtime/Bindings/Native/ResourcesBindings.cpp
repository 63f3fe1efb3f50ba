// VezodEngine.Resources: assets of the game's Resources folders found by path
// and type, their asynchronous load, the built-in resources and the unloading
// of assets.
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportResourcesBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/BuiltinResources.h"
#include "Runtime/Mono/Services/ComponentQueries.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/ResourceManager.h"

namespace
{
// What one Resources entry gives for the requested class: the object when it
// is of the class, else a component of that type on it when it is a game
// object; null when neither (or when the entry names nothing loadable).
MonoObject* ResourceEntryMatch(ResourceManager& manager, int instanceID, MonoClass* requested, MonoObject* systemType)
{
    if (instanceID == 0 || InstanceIDToObject(instanceID) == nullptr)
        return nullptr;
    manager.PreloadDependencies(instanceID);
    // The dependencies' loads may have replaced the pointer table's entry.
    Object* object = InstanceIDToObject(instanceID);
    MonoObject* wrapper = object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* klass = scripting_object_get_class(wrapper);
    if (klass == requested || mono_class_is_subclass_of(klass, requested, false))
        return wrapper;
    if (Vezod::GameObject* gameObject = dynamic_cast<Vezod::GameObject*>(object))
        return ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, systemType);
    return nullptr;
}

// Procedural textures loaded with an asset are generated in the background:
// the asset is handed out only once they are complete.
void WaitForProceduralTextures()
{
    if (ISubstanceSystem* substance = GetSubstanceSystemPtr())
        substance->WaitFinished(nullptr);
}

// A new managed object of the class whose pointer field holds the operation
// (one reference, given back when the managed object is destroyed). Null, and
// the reference dropped, when the engine assembly lacks the class.
void SetObjectField(MonoObject* object, const char* name, MonoObject* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(scripting_object_get_class(object), name))
        mono_field_set_value(object, field, value);
}

CommonScriptingClasses* ResourcesCommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}
}  // namespace

MonoArray* Resources_CUSTOM_FindObjectsOfTypeAll(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindAnything);
}

MonoObject* Resources_CUSTOM_Load(ICallString path, MonoObject* systemTypeInstance)
{
    Scripting::RaiseIfNull(systemTypeInstance);
    MonoClass* requested = scripting_class_from_systemtypeinstance(systemTypeInstance);
    ResourceManager* manager = GetResourceManager();
    MonoObject* result = nullptr;
    if (manager != nullptr && requested != nullptr)
    {
        ResourceManager::Range range = manager->GetPathRange(path.AsUTF8());
        for (ResourceManager::Container::const_iterator it = range.first; it != range.second && result == nullptr; ++it)
            result = ResourceEntryMatch(*manager, it->second.GetInstanceID(), requested, systemTypeInstance);
    }
    WaitForProceduralTextures();
    return result;
}

MonoObject* Resources_CUSTOM_LoadAsync(ICallString path, MonoObject* type)
{
    CommonScriptingClasses* classes = ResourcesCommonClasses();
    MonoObject* request = Bindings::WrapAsyncOperation(LoadResourceOperation::LoadResource(path.AsUTF8()), classes != nullptr ? classes->resourceRequest : nullptr);
    if (request == nullptr)
        return nullptr;
    // Found by name: the fields' positions follow the operation's own.
    SetObjectField(request, "m_Path", reinterpret_cast<MonoObject*>(path.GetScriptingString()));
    SetObjectField(request, "m_Type", type);
    return request;
}

MonoArray* Resources_CUSTOM_LoadAll(ICallString path, MonoObject* systemTypeInstance)
{
    if (path.IsNull())
        Scripting::RaiseArgumentException("Input path is null.");
    Scripting::RaiseIfNull(systemTypeInstance);
    MonoClass* requested = scripting_class_from_systemtypeinstance(systemTypeInstance);
    std::string prefix = ToLower(path.AsUTF8());
    std::vector<PPtr<Object> > found;
    ResourceManager* manager = GetResourceManager();
    if (manager != nullptr && requested != nullptr)
    {
        ResourceManager::Range range = manager->GetAll();
        for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        {
            if (!StartsWithPath(it->first, prefix))
                continue;
            MonoObject* match = ResourceEntryMatch(*manager, it->second.GetInstanceID(), requested, systemTypeInstance);
            if (match != nullptr)
                found.push_back(PPtr<Object>(Scripting::GetInstanceIDFromScriptingWrapper(match)));
        }
    }
    WaitForProceduralTextures();
    ScriptingManager* scripting = GetScriptingManagerPtr();
    MonoClass* objectClass = scripting != nullptr ? scripting->ClassIDToScriptingClass(0) : nullptr;
    if (objectClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(objectClass, sizeof(MonoObject*), found.size());
    Bindings::FillScriptingArrayFromVezodObjects(array, found, 0);
    return array;
}

MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoObject* type, ICallString path)
{
    Scripting::RaiseIfNull(type);
    return GetScriptingBuiltinResource(type, path);
}

void Resources_CUSTOM_UnloadAsset(ReadOnlyScriptingObjectOfType<Object> assetToUnload)
{
    // A null or destroyed wrapper unloads nothing and raises nothing.
    Scripting::UnloadAssetFromScripting(assetToUnload.GetPtr());
}

MonoObject* Resources_CUSTOM_UnloadUnusedAssets()
{
    CommonScriptingClasses* classes = ResourcesCommonClasses();
    // Script references count, as after a single-mode scene load.
    return Bindings::WrapAsyncOperation(CreateUnloadUnusedAssetsOperation(true), classes != nullptr ? classes->asyncOperation : nullptr);
}
