/*
 * Answers questions about managed classes by forwarding to the runtime, with null checks added
 * only in some functions; the plain wrappers need a valid class. Lookups by assembly file name or
 * in the engine assembly go through the MonoManager and give null while there is none. Attribute
 * tests pass a freshly fetched list to ConsumeAttributesHas, which takes ownership of it. The
 * class information setter and getter share one packed word in the class's user data, so their bit
 * layouts must change together.
 */
#include "Runtime/Mono/Backend/ScriptingClasses.h"

#include <cstring>

#include "Runtime/Mono/Backend/ScriptingAttributes.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name)
{
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

MonoClass* scripting_class_from_fullname(const char* assemblyName, const char* nameSpace, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    // The manager takes the names in the opposite order: class, namespace, assembly.
    return manager != nullptr ? manager->GetMonoClassWithAssemblyName(name, nameSpace, assemblyName) : nullptr;
}

MonoClass* GetBuiltinScriptingClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetBuiltinMonoClass(name, optional) : nullptr;
}

MonoClass* GetBuiltinScriptingClass(const char* name, const char* nameSpace, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetBuiltinMonoClass(name, nameSpace, optional) : nullptr;
}

bool scripting_class_is_valuetype(MonoClass* klass)
{
    return mono_class_is_valuetype(klass) != 0;
}

bool scripting_class_is_enum(MonoClass* klass)
{
    return mono_class_is_enum(klass) != 0;
}

bool scripting_class_is_generic(MonoClass* klass)
{
    return mono_class_is_generic(klass) != 0;
}

bool scripting_class_is_inflated(MonoClass* klass)
{
    return mono_class_is_inflated(klass) != 0;
}

bool scripting_class_is_abstract(MonoClass* klass)
{
    return mono_vezod_class_is_abstract(klass) != 0;
}

bool scripting_class_is_interface(MonoClass* klass)
{
    return mono_vezod_class_is_interface(klass) != 0;
}

int scripting_class_instance_size(MonoClass* klass)
{
    // The runtime counts the object header here, even for value types, so this is not the stride
    // of a value in an array; scripting_class_array_element_size gives that.
    return mono_class_instance_size(klass);
}

int scripting_class_get_flags(MonoClass* klass)
{
    return static_cast<int>(mono_class_get_flags(klass));
}

MonoImage* scripting_class_get_image(MonoClass* klass)
{
    return mono_class_get_image(klass);
}

MonoType* scripting_class_get_type(MonoClass* klass)
{
    return mono_class_get_type(klass);
}

MonoType* scripting_class_enum_basetype(MonoClass* klass)
{
    return mono_class_enum_basetype(klass);
}

MonoClass* scripting_class_get_parent(MonoClass* klass)
{
    return mono_class_get_parent(klass);
}

MonoClass* scripting_class_get_declaring_type(MonoClass* klass)
{
    return mono_class_get_nesting_type(klass);
}

const char* scripting_class_get_name(MonoClass* klass)
{
    return mono_class_get_name(klass);
}

const char* scripting_class_get_namespace(MonoClass* klass)
{
    return mono_class_get_namespace(klass);
}

const char* scripting_class_get_assemblyname(MonoClass* klass)
{
    // The image name has no ".dll", so the suffix must be added before it can serve as the
    // assembly name in scripting_class_from_fullname.
    return mono_image_get_name(mono_class_get_image(klass));
}

bool scripting_class_is_subclass_of(MonoClass* a, MonoClass* b)
{
    // The last argument, 1, makes the runtime check interfaces as well as base classes. A null on
    // either side gives false.
    return a != nullptr && b != nullptr && mono_class_is_subclass_of(a, b, 1) != 0;
}

bool ConsumeAttributesHas(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    if (attributes == nullptr)
        return false;
    // The answer is taken before the list is freed, because the list cannot be read afterwards.
    bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attributeClass)
{
    return ConsumeAttributesHas(mono_custom_attrs_from_class(klass), attributeClass);
}

MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject)
{
    if (typeObject == nullptr)
        return nullptr;
    // The cast is unchecked, so the object must really be a System.Type instance.
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(typeObject));
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& result)
{
    // The iterator must start as null; the runtime keeps its position there between calls. Results
    // are appended, so entries already in the vector stay.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        ScriptingMethodMono produced = scripting_produce_method_from_backend(method);
        if (!produced.IsNull())
            result.push_back(produced);
    }
}

void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& result)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        result.push_back(field);
}

MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name)
{
    // Unlike scripting_class_get_fields, this lookup also searches the base classes.
    return mono_class_get_field_from_name(klass, name);
}

MonoImage* scripting_get_corlib()
{
    return mono_get_corlib();
}

void* ResolveMonoMethodPointer(MonoDomain*, MonoMethod*)
{
    return nullptr;
}

void scripting_class_set_vornaclassinformation(MonoClass* klass, int classID, bool isSealed)
{
    // Shifted unsigned: a class ID of -1 (nothing recorded) must still encode.
    uintptr_t word = (static_cast<uintptr_t>(static_cast<intptr_t>(classID)) << 2) | (isSealed ? 3u : 1u);
    // Bit 0 keeps class ID 0 distinct from an unset word: ID 0 unsealed is stored as 1. ID 115
    // gives 115 << 2 = 460, stored as 461, or 463 when sealed.
    mono_class_set_userdata(klass, reinterpret_cast<void*>(word));
}

bool scripting_class_get_vornaclassinformation(MonoClass* klass, int& classID, bool& isSealed)
{
    // Read as signed so that the right shift restores a negative ID: a stored -1 comes back as -1
    // and is rejected below. A null class is treated like an unset word.
    intptr_t word = klass != nullptr ? reinterpret_cast<intptr_t>(mono_class_get_userdata(klass)) : 0;
    if (word == 0)
        return false;
    int recorded = static_cast<int>(word >> 2);
    if (recorded == -1)
        return false;
    // The outputs are written only on success; after false they still hold the caller's values.
    classID = recorded;
    isSealed = (word & 2) != 0;
    return true;
}

bool scripting_get_vornaclassinformation_from_systemtypeinstance(MonoObject* typeObject, int& classID, bool& isSealed)
{
    // A null type object becomes a null class, which the getter answers with false.
    return scripting_class_get_vornaclassinformation(scripting_class_from_systemtypeinstance(typeObject), classID, isSealed);
}

namespace Scripting
{
bool IsSystemCollectionsGenericList(MonoClass* klass)
{
    // Closed lists such as List<int> match too, since they keep the definition's name and image.
    return klass != nullptr && mono_class_get_image(klass) == mono_get_corlib() && strcmp(mono_class_get_name(klass), "List`1") == 0;
}

MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass)
{
    // Looked up by name: "the second field in declaration order" holds on this
    // corlib only by chance (its first field is a constant).
    if (!IsSystemCollectionsGenericList(klass))
        return nullptr;
    return mono_class_get_field_from_name(klass, "_items");
}
}  // namespace Scripting

bool IsAbsoluteFilePathSafe(const std::string& path)
{
    // The length test comes first so that path[1] exists. "C:/a" passes, while "/a" and "C" do
    // not.
    return path.size() >= 2 && path[1] == ':';
}
