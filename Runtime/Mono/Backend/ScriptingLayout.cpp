/*
 * Measures where the runtime places data inside managed objects and keeps the numbers in one
 * static record, which callers read by reference. Sample objects supply the header, array and
 * string offsets, while the wrapper offsets come from a class passed in later; neither step
 * touches the other's fields.
 */
#include "Runtime/Mono/Backend/ScriptingLayout.h"

#include "Runtime/Mono/MonoIncludes.h"

namespace
{
ScriptingLayout s_Layout;

int FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) : -1;
}
}  // namespace

const ScriptingLayout& GetScriptingLayout()
{
    return s_Layout;
}

void InitializeScriptingLayout()
{
    MonoDomain* domain = mono_domain_get();
    int32_t value = 0;
    MonoObject* boxed = mono_value_box(domain, mono_get_int32_class(), &value);
    // The unboxed value starts right after the header, so its distance from the object is the
    // header size: 16 with a 16-byte header.
    s_Layout.objectHeaderSize = static_cast<int>(static_cast<char*>(mono_object_unbox(boxed)) - reinterpret_cast<char*>(boxed));
    MonoArray* array = mono_array_new(domain, mono_get_byte_class(), 1);
    s_Layout.arrayDataOffset = static_cast<int>(mono_array_addr_with_size(array, 1, 0) - reinterpret_cast<char*>(array));
    MonoString* text = mono_string_new(domain, "x");
    s_Layout.stringCharsOffset = static_cast<int>(reinterpret_cast<char*>(mono_string_chars(text)) - reinterpret_cast<char*>(text));
    s_Layout.referenceSize = static_cast<int>(sizeof(MonoObject*));
}

void UpdateScriptingWrapperLayout(MonoClass* engineObjectClass)
{
    int instanceID = FieldOffset(engineObjectClass, "m_InstanceID");
    int cachedPtr = FieldOffset(engineObjectClass, "m_CachedPtr");
    // Both offsets are kept or neither: m_InstanceID found at 16 without m_CachedPtr still stores
    // -1 twice.
    bool valid = instanceID >= 0 && cachedPtr >= 0;
    s_Layout.wrapperInstanceIDOffset = valid ? instanceID : -1;
    s_Layout.wrapperCachedPtrOffset = valid ? cachedPtr : -1;
}
