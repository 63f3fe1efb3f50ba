// Class and method kinds, and the per-class user-data word.
#include "External/MonoVezod/MonoVezod.h"

#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace
{
// Type attribute flags of the metadata tables.
constexpr uint32_t kTypeAttributeInterface = 0x20;
constexpr uint32_t kTypeAttributeAbstract = 0x80;

bool HasGenericParameters(MonoImage* image, uint32_t token)
{
    uint32_t owner = 0;
    return image != nullptr && token != 0 && mono_metadata_get_generic_param_row(image, token, &owner) != 0;
}

// Component queries read the word for every query from any attached thread;
// it is written only while the class tables are rebuilt.
struct UserDataTable
{
    std::shared_mutex lock;
    std::unordered_map<MonoClass*, void*> words;
};

UserDataTable& GetUserDataTable()
{
    static UserDataTable* table = new UserDataTable();  // lives as long as the classes it describes
    return *table;
}
}  // namespace

extern "C" {

int mono_vezod_class_is_abstract(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & kTypeAttributeAbstract) != 0;
}

int mono_vezod_class_is_interface(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
}

int mono_class_is_inflated(MonoClass* klass)
{
    return klass != nullptr && mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

int mono_class_is_generic(MonoClass* klass)
{
    // The name of an open class ends in "<T>", but so do compiler-made classes
    // such as "<Start>c__Iterator0"; the metadata's parameter rows tell them apart.
    if (klass == nullptr || mono_class_is_inflated(klass))
        return 0;
    return HasGenericParameters(mono_class_get_image(klass), mono_class_get_type_token(klass));
}

int vezod_mono_method_is_generic(MonoMethod* method)
{
    return method != nullptr && mono_method_get_generic_container(method) != nullptr;
}

int vezod_mono_method_is_inflated(MonoMethod* method)
{
    if (method == nullptr)
        return 0;
    if (mono_class_is_inflated(mono_method_get_class(method)))
        return 1;
    // A closed instance of a generic method keeps its definition's token but has
    // no container of its own.
    MonoImage* image = mono_class_get_image(mono_method_get_class(method));
    return mono_method_get_generic_container(method) == nullptr && HasGenericParameters(image, mono_method_get_token(method));
}

int mono_class_get_userdata_offset(void)
{
    return -1;
}

void* mono_class_get_userdata(MonoClass* klass)
{
    UserDataTable& table = GetUserDataTable();
    std::shared_lock<std::shared_mutex> lock(table.lock);
    auto found = table.words.find(klass);
    return found != table.words.end() ? found->second : nullptr;
}

void mono_class_set_userdata(MonoClass* klass, void* userdata)
{
    if (klass == nullptr)
        return;
    UserDataTable& table = GetUserDataTable();
    std::unique_lock<std::shared_mutex> lock(table.lock);
    if (userdata == nullptr)
        table.words.erase(klass);
    else
        table.words[klass] = userdata;
}

MonoAssembly* mono_vezod_assembly_loaded(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    MonoAssemblyName* parsed = mono_assembly_name_new(name);
    if (parsed == nullptr)
        return nullptr;
    MonoAssembly* assembly = mono_assembly_loaded(parsed);
    mono_assembly_name_free(parsed);
    mono_free(parsed);
    return assembly;
}

MonoException* mono_vezod_signature_load_exception(MonoMethod* method)
{
    char message[1024];
    MonoClass* klass = method != nullptr ? mono_method_get_class(method) : nullptr;
    snprintf(message, sizeof(message), "Could not load the signature of %s%s%s:%s",
             klass != nullptr ? mono_class_get_namespace(klass) : "",
             klass != nullptr && mono_class_get_namespace(klass)[0] != '\0' ? "." : "",
             klass != nullptr ? mono_class_get_name(klass) : "", method != nullptr ? mono_method_get_name(method) : "");
    return mono_exception_from_name_msg(mono_get_corlib(), "System", "TypeLoadException", message);
}

}  // extern "C"
