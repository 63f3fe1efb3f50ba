/*
 * Gives the engine access to managed objects, boxed values, fields and types, mostly by forwarding
 * to the runtime. Allocation and boxing use the domain current on the calling thread, and creating
 * an object is separate from running its constructor. The forwarding functions pass their
 * arguments on unchecked, while the bool and Int32 conversions and the type lookups test for null
 * first. Field access checks share one set of flag tests, which the overloads taking a field reach
 * by reading its flags.
 */
#include "Runtime/Mono/Backend/ScriptingObjects.h"

#include "Runtime/Mono/Backend/ScriptingAttributes.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/MonoIncludes.h"

MonoClass* scripting_object_get_class(MonoObject* object)
{
    return mono_object_get_class(object);
}

MonoObject* scripting_object_new(MonoClass* klass)
{
    return mono_object_new(mono_domain_get(), klass);
}

void scripting_object_init(MonoObject* object)
{
    mono_runtime_object_init(object);
}

void scripting_object_invoke_default_constructor(MonoObject* object, MonoException** exception)
{
    mono_runtime_object_init_exception(object, exception);
}

ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, ScriptingMethodMono method)
{
    if (object == nullptr || method.IsNull())
        return ScriptingMethodMono::Null;
    // The override may be a different runtime method from the one passed in, so a new handle is
    // built for it instead of reusing the old one.
    return scripting_produce_method_from_backend(mono_object_get_virtual_method(object, method.method));
}

unsigned scripting_object_get_size(MonoObject* object)
{
    return mono_object_get_size(object);
}

MonoObject* scripting_value_box(MonoClass* klass, void* value)
{
    return mono_value_box(mono_domain_get(), klass, value);
}

void* scripting_object_unbox(MonoObject* object)
{
    return mono_object_unbox(object);
}

// Reads the object's class without a null test, so callers check for null first.
static int TypeCodeOf(MonoObject* object)
{
    return mono_type_get_type(mono_class_get_type(mono_object_get_class(object)));
}

bool MonoObjectToBool(MonoObject* object)
{
    if (object == nullptr || TypeCodeOf(object) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}

int MonoObjectToInt(MonoObject* object)
{
    // The type is tested before unboxing because the read below takes exactly 4 bytes as an Int32.
    // A boxed Int64 holding 5 therefore gives -1, and so does a boxed Int32 of -1: the result
    // alone does not tell failure from that value.
    if (object == nullptr || TypeCodeOf(object) != MONO_TYPE_I4)
        return -1;
    return *static_cast<const int32_t*>(mono_object_unbox(object));
}

bool MonoSetObjectField(MonoObject* target, const char* fieldName, void* value)
{
    // The target must not be null, since its class is read before anything is checked.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), fieldName);
    if (field == nullptr)
        return false;
    mono_field_set_value(target, field, value);
    return true;
}

MonoObject* mono_class_get_object(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoType* type = mono_class_get_type(klass);
    if (type == nullptr)
        return nullptr;
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), type));
}

MonoObject* scripting_class_get_object(MonoClass* klass)
{
    return mono_class_get_object(klass);
}

MonoMethod* mono_reflection_method_get_method(MonoObject* reflectionMethod)
{
    // The runtime's method info keeps its handle in "mhandle"; the field's place
    // differs between the 32- and 64-bit object models, so it is looked up.
    if (reflectionMethod == nullptr)
        return nullptr;
    // Starts at the object's actual class and climbs, so the handle is found even when a base
    // class declares the field.
    for (MonoClass* klass = mono_object_get_class(reflectionMethod); klass != nullptr; klass = mono_class_get_parent(klass))
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, "mhandle");
        if (field != nullptr)
        {
            MonoMethod* method = nullptr;
            // Copies the pointer stored in the field into method, which stays null if the field
            // holds null.
            mono_field_get_value(reflectionMethod, field, &method);
            return method;
        }
    }
    return nullptr;
}

int scripting_field_get_offset(MonoClassField* field)
{
    return static_cast<int>(mono_field_get_offset(field));
}

const char* scripting_field_get_name(MonoClassField* field)
{
    return mono_field_get_name(field);
}

MonoType* scripting_field_get_type(MonoClassField* field)
{
    return mono_field_get_type(field);
}

int scripting_field_get_flags(MonoClassField* field)
{
    return static_cast<int>(mono_field_get_flags(field));
}

MonoClass* scripting_field_get_parent(MonoClassField* field)
{
    return mono_field_get_parent(field);
}

bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    return ConsumeAttributesHas(mono_custom_attrs_from_field(klass, field), attributeClass);
}

MonoClass* FieldTypeOf(MonoClassField* field)
{
    return mono_class_from_mono_type(mono_field_get_type(field));
}

bool IsMonoFieldPrivate(int flags)
{
    // The mask drops the bits above the access level, such as static (0x10): flags 0x11 give 1, a
    // private static field.
    return (flags & 0xF) == 1;
}

bool IsMonoFieldProtected(int flags)
{
    return (flags & 0xF) == 4;
}

bool IsMonoFieldPublic(int flags)
{
    // Flags 0x16, a public static field, give 6 after the mask; comparing the unmasked value would
    // miss it.
    return (flags & 0xF) == 6;
}

bool IsMonoFieldPrivate(MonoClassField* field)
{
    return IsMonoFieldPrivate(scripting_field_get_flags(field));
}

bool IsMonoFieldProtected(MonoClassField* field)
{
    return IsMonoFieldProtected(scripting_field_get_flags(field));
}

bool IsMonoFieldPublic(MonoClassField* field)
{
    return IsMonoFieldPublic(scripting_field_get_flags(field));
}

namespace Scripting
{
bool IsFieldFlagsPublic(int flags)
{
    return IsMonoFieldPublic(flags);
}
}  // namespace Scripting

int scripting_type_get_type(MonoType* type)
{
    return mono_type_get_type(type);
}

MonoClass* mono_type_get_class_or_element_class(MonoType* type)
{
    // A one-dimensional array type answers its element class, any other type its
    // own class (stock mono_type_get_class is defined for class types only).
    if (type == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // For int[] the answer is Int32, and for int[][] it is int[], as only one level is removed. A
    // multidimensional int[,] has another type code and keeps its array class.
    if (mono_type_get_type(type) == MONO_TYPE_SZARRAY && klass != nullptr)
        return mono_class_get_element_class(klass);
    return klass;
}

MonoClass* scripting_type_get_class_or_element_class(MonoType* type)
{
    return mono_type_get_class_or_element_class(type);
}

char* scripting_type_get_name(MonoType* type)
{
    return mono_type_get_name(type);
}

MonoClass* scripting_class_from_type(MonoType* type)
{
    return mono_class_from_mono_type(type);
}
