// Managed method handles and the searches for methods by name.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

// Null for a null method; a method whose signature does not load is logged as
// an exception and gives the null method.
ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method);
bool scripting_method_is_instance(ScriptingMethodMono method);
const char* scripting_method_get_name(ScriptingMethodMono method);
MonoClass* scripting_method_get_class(ScriptingMethodMono method);
// Declared parameters, this excluded.
int scripting_method_get_argument_count(ScriptingMethodMono method);
MonoType* scripting_method_get_returntype(ScriptingMethodMono method);
// Parameter n from 0; null past the end.
MonoType* scripting_method_get_nth_argumenttype(ScriptingMethodMono method, int n);
bool scripting_method_has_attribute(ScriptingMethodMono method, MonoClass* attributeClass);

// The search behind every lookup by name: the class's own methods in the
// runtime's order, then (without kDontSearchBaseTypes) each base class. A
// candidate has the name, the argument count (-1 for any) and is no open
// generic method; with signature bits in the filter it must also match them.
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name, int argumentCount, int filter);
ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name, int argumentCount);

namespace Scripting
{
// Any argument count, base classes searched; null for a null class.
ScriptingMethodMono GetMethod(MonoClass* klass, const char* methodName);
ScriptingMethodMono GetMethod(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* methodName, int filter);
ScriptingMethodMono GetMethodWithSearchOptions(const char* assemblyName, const char* nameSpace, const char* className,
                                               const char* methodName, int filter);
// The method of that name declared by the class or by a base below baseClass
// (baseClass and its own bases are not searched).
ScriptingMethodMono GetOverrideMethodOnly(const char* methodName, MonoClass* klass, MonoClass* baseClass);
// From the class up, the first class that is neither the stop class nor generic
// (inflated or a definition); the stop class when the walk reaches it.
MonoClass* GetFirstNonGenericParentClass(MonoClass* klass, MonoClass* stopClass);
}  // namespace Scripting

// The first folder of the assembly search list from which the file opens.
MonoAssembly* mono_load_assembly_from_any_monopath(const char* assemblyName);
MonoMethod* mono_vezod_find_method(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
