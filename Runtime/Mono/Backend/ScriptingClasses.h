// Managed classes: lookup, kinds, relations, members and the class information
// word that maps a managed class to the engine class it stands for.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name);
// The class of that assembly file name ("VezodEngine.dll", "mscorlib.dll", ...),
// namespace and name, or null; reports nothing.
MonoClass* scripting_class_from_fullname(const char* assemblyName, const char* nameSpace, const char* name);
// A class of the engine assembly; logs when it is missing and optional is false.
MonoClass* GetBuiltinScriptingClass(const char* name, bool optional);
MonoClass* GetBuiltinScriptingClass(const char* name, const char* nameSpace, bool optional);

bool scripting_class_is_valuetype(MonoClass* klass);
bool scripting_class_is_enum(MonoClass* klass);
// An open generic definition (a closed generic instance is not).
bool scripting_class_is_generic(MonoClass* klass);
bool scripting_class_is_inflated(MonoClass* klass);
bool scripting_class_is_abstract(MonoClass* klass);
bool scripting_class_is_interface(MonoClass* klass);
int scripting_class_instance_size(MonoClass* klass);
// The type attribute flags.
int scripting_class_get_flags(MonoClass* klass);
MonoImage* scripting_class_get_image(MonoClass* klass);
MonoType* scripting_class_get_type(MonoClass* klass);
MonoType* scripting_class_enum_basetype(MonoClass* klass);
MonoClass* scripting_class_get_parent(MonoClass* klass);
// The enclosing class of a nested class.
MonoClass* scripting_class_get_declaring_type(MonoClass* klass);
const char* scripting_class_get_name(MonoClass* klass);
const char* scripting_class_get_namespace(MonoClass* klass);
const char* scripting_class_get_assemblyname(MonoClass* klass);
// a is b, derives from b or implements interface b.
bool scripting_class_is_subclass_of(MonoClass* a, MonoClass* b);
bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attributeClass);
// Null for a null type object.
MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject);
// The class's own methods in the runtime's order; methods whose signature does
// not load are skipped (and logged).
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& result);
// The class's own fields in declaration order.
void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& result);
MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name);
MonoImage* scripting_get_corlib();
// No native code pointers of managed methods are handed out: always null.
void* ResolveMonoMethodPointer(MonoDomain* domain, MonoMethod* method);

// The class information word: bit 0 set, bit 1 for a sealed engine class, bits
// 2 and up the engine class ID. Written while the class tables are rebuilt.
void scripting_class_set_vornaclassinformation(MonoClass* klass, int classID, bool isSealed);
// False when nothing is recorded (or the recorded class ID reads as -1).
bool scripting_class_get_vornaclassinformation(MonoClass* klass, int& classID, bool& isSealed);
bool scripting_get_vornaclassinformation_from_systemtypeinstance(MonoObject* typeObject, int& classID, bool& isSealed);

namespace Scripting
{
// A corlib class named exactly "List`1" (so no game class qualifies).
bool IsSystemCollectionsGenericList(MonoClass* klass);
// The list's item array ("_items"); null for any other class.
MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass);
}  // namespace Scripting

// At least two characters and a ':' second (a drive-letter path).
bool IsAbsoluteFilePathSafe(const std::string& path);
