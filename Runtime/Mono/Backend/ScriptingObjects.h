// Managed objects, boxed values, fields and types.
#pragma once

#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

MonoClass* scripting_object_get_class(MonoObject* object);
// A zeroed instance in the current domain; no constructor runs.
MonoObject* scripting_object_new(MonoClass* klass);
// Runs the parameterless constructor.
void scripting_object_init(MonoObject* object);
// Runs the parameterless constructor and reports an exception in *exception.
void scripting_object_invoke_default_constructor(MonoObject* object, MonoException** exception);
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, ScriptingMethodMono method);
unsigned scripting_object_get_size(MonoObject* object);
MonoObject* scripting_value_box(MonoClass* klass, void* value);
void* scripting_object_unbox(MonoObject* object);

// True only for a non-null boxed boolean whose byte is not zero.
bool MonoObjectToBool(MonoObject* object);
// The boxed Int32; -1 for null or any other object.
int MonoObjectToInt(MonoObject* object);
// Stores *value into the target's field of that name (the runtime copies the
// field's size from value and applies the write barrier for references). False
// when the class has no such field.
bool MonoSetObjectField(MonoObject* target, const char* fieldName, void* value);

// The System.Type object of a class; null for a null class or type.
MonoObject* mono_class_get_object(MonoClass* klass);
MonoObject* scripting_class_get_object(MonoClass* klass);
// The runtime method behind a System.Reflection method object.
MonoMethod* mono_reflection_method_get_method(MonoObject* reflectionMethod);

// The offset includes the object header; the parent is the declaring class.
int scripting_field_get_offset(MonoClassField* field);
const char* scripting_field_get_name(MonoClassField* field);
MonoType* scripting_field_get_type(MonoClassField* field);
int scripting_field_get_flags(MonoClassField* field);
MonoClass* scripting_field_get_parent(MonoClassField* field);
// False when the field has no attributes.
bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
MonoClass* FieldTypeOf(MonoClassField* field);

// The access level is the low 4 bits of the field flags: 1 private, 4 protected, 6 public.
bool IsMonoFieldPrivate(int flags);
bool IsMonoFieldProtected(int flags);
bool IsMonoFieldPublic(int flags);
bool IsMonoFieldPrivate(MonoClassField* field);
bool IsMonoFieldProtected(MonoClassField* field);
bool IsMonoFieldPublic(MonoClassField* field);
namespace Scripting
{
bool IsFieldFlagsPublic(int flags);
}

// The runtime's element-type code (2 boolean, 8 Int32, 14 string, ...).
int scripting_type_get_type(MonoType* type);
MonoClass* mono_type_get_class_or_element_class(MonoType* type);
MonoClass* scripting_type_get_class_or_element_class(MonoType* type);
// The full name; the caller frees it with mono_free.
char* scripting_type_get_name(MonoType* type);
MonoClass* scripting_class_from_type(MonoType* type);
