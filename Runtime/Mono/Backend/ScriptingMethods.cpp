/*
 * Wraps runtime methods in handles that also record whether they take a this object, and finds
 * them by name. Name lookups end in scripting_class_get_method_from_name_filter, which walks from
 * the class towards its bases, asks FindInClass for a match at each level and turns the result
 * into a handle. Failed searches give ScriptingMethodMono::Null instead of raising an error, so
 * callers test the handle before using it. The last two functions work on assembly files found
 * through the Mono search paths and return raw runtime pointers.
 */
#include "Runtime/Mono/Backend/ScriptingMethods.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Mono/Backend/ScriptingAttributes.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

const ScriptingMethodMono ScriptingMethodMono::Null = {nullptr, false};

// Reads the signature once, here, so that hasThis can later be tested without asking the runtime
// again. A signature that does not load leaves its reason with the runtime, which is logged before
// the null method is returned.
ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method)
{
    if (method == nullptr)
        return ScriptingMethodMono::Null;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature != nullptr)
        return ScriptingMethodMono{method, mono_signature_is_instance(signature) != 0};
    Scripting::LogException(mono_vezod_signature_load_exception(method), 0, std::string());
    return ScriptingMethodMono::Null;
}

bool scripting_method_is_instance(ScriptingMethodMono method)
{
    return method.hasThis;
}

const char* scripting_method_get_name(ScriptingMethodMono method)
{
    return mono_method_get_name(method.method);
}

MonoClass* scripting_method_get_class(ScriptingMethodMono method)
{
    return mono_method_get_class(method.method);
}

int scripting_method_get_argument_count(ScriptingMethodMono method)
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    // A signature that does not load counts as 0 arguments, the same answer as for a method that
    // takes none.
    return signature != nullptr ? static_cast<int>(mono_signature_get_param_count(signature)) : 0;
}

MonoType* scripting_method_get_returntype(ScriptingMethodMono method)
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    return signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
}

MonoType* scripting_method_get_nth_argumenttype(ScriptingMethodMono method, int n)
{
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if (signature == nullptr || n < 0)
        return nullptr;
    // The runtime hands out parameters one at a time through this cursor, which must start as
    // null. Reaching parameter n takes n + 1 calls: for n = 1 the loop runs twice and keeps the
    // second type, and with only one parameter the second call gives null.
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= n; ++i)
    {
        type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

bool scripting_method_has_attribute(ScriptingMethodMono method, MonoClass* attributeClass)
{
    return ConsumeAttributesHas(mono_custom_attrs_from_method(method.method), attributeClass);
}

namespace
{
bool NameMatches(const char* methodName, const char* name)
{
    // Comparing the first characters skips the strcmp call for most names that differ; two empty
    // names still compare equal.
    return methodName[0] == name[0] && strcmp(methodName, name) == 0;
}

// The answer among the class's own methods, or null for none.
MonoMethod* FindInClass(MonoClass* klass, const char* name, int argumentCount, int filter)
{
    // Tests run from cheap to costly: name, open generic, then signature. The signature is loaded
    // only when an argument count or signature bits have to be compared.
    bool filterOnSignature = ScriptingMethodFiltering::FilterOnSignature(filter);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (!NameMatches(mono_method_get_name(method), name))
            continue;
        // A generic definition has no concrete type arguments and cannot be invoked as it is; an
        // inflated method already has them, so it stays a candidate.
        if (!vezod_mono_method_is_inflated(method) && vezod_mono_method_is_generic(method))
            continue;
        if (argumentCount == -1 && !filterOnSignature)
            return method;
        // A signature that does not load cannot be compared; producing the
        // method logs why when it is the unconditional answer above.
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
            continue;
        int parameterCount = static_cast<int>(mono_signature_get_param_count(signature));
        // With argumentCount 2, an overload with 1 parameter is passed over and the loop goes on
        // to the next method of that name.
        if (argumentCount != -1 && argumentCount != parameterCount)
            continue;
        if (!filterOnSignature ||
            ScriptingMethodFiltering::MethodDescriptionMatchesSearchFilter(filter, mono_signature_is_instance(signature) != 0, parameterCount))
            return method;
    }
    return nullptr;
}
}  // namespace

ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name, int argumentCount, int filter)
{
    // Rejected before the walk because NameMatches reads name[0] without a null test.
    if (name == nullptr || name[0] == '\0')
        return ScriptingMethodMono::Null;
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        // The nearest class with a match decides. The walk ends here even if the signature then
        // fails to load and the result is the null method, so a base method of the same name is
        // not tried in its place.
        if (MonoMethod* method = FindInClass(current, name, argumentCount, filter))
            return scripting_produce_method_from_backend(method);
        if (filter & ScriptingMethodFiltering::kDontSearchBaseTypes)
            break;
    }
    return ScriptingMethodMono::Null;
}

ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name, int argumentCount)
{
    return scripting_class_get_method_from_name_filter(klass, name, argumentCount, ScriptingMethodFiltering::kAny);
}

namespace Scripting
{
ScriptingMethodMono GetMethod(MonoClass* klass, const char* methodName)
{
    return scripting_class_get_method_from_name_filter(klass, methodName, -1, ScriptingMethodFiltering::kAny);
}

ScriptingMethodMono GetMethod(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    return GetMethod(scripting_class_from_fullname(assemblyName, nameSpace, className), methodName);
}

ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* methodName, int filter)
{
    return scripting_class_get_method_from_name_filter(klass, methodName, -1, filter);
}

ScriptingMethodMono GetMethodWithSearchOptions(const char* assemblyName, const char* nameSpace, const char* className,
                                               const char* methodName, int filter)
{
    return GetMethodWithSearchOptions(scripting_class_from_fullname(assemblyName, nameSpace, className), methodName, filter);
}

ScriptingMethodMono GetOverrideMethodOnly(const char* methodName, MonoClass* klass, MonoClass* baseClass)
{
    // Each class is searched alone, so the loop can stop before baseClass; one search with base
    // classes included would run past it. For C : B : A with baseClass A, C and then B are
    // searched. With a null baseClass the walk covers the whole chain.
    for (MonoClass* current = klass; current != nullptr && current != baseClass; current = mono_class_get_parent(current))
    {
        ScriptingMethodMono method =
            scripting_class_get_method_from_name_filter(current, methodName, -1, ScriptingMethodFiltering::kDontSearchBaseTypes);
        if (!method.IsNull())
            return method;
    }
    return ScriptingMethodMono::Null;
}

MonoClass* GetFirstNonGenericParentClass(MonoClass* klass, MonoClass* stopClass)
{
    MonoClass* current = klass;
    while (current != nullptr && current != stopClass && (mono_class_is_inflated(current) || mono_class_is_generic(current)))
        current = mono_class_get_parent(current);
    // Running out of parents also gives the stop class, so the result is null only when stopClass
    // is null.
    return current != nullptr ? current : stopClass;
}
}  // namespace Scripting

MonoAssembly* mono_load_assembly_from_any_monopath(const char* assemblyName)
{
    const MonoPathList* paths = MonoPathContainer::GetMonoPaths();
    if (paths == nullptr || assemblyName == nullptr)
        return nullptr;
    // Folder order sets the priority: if the first and third folders both hold the file, the one
    // in the first is opened. A folder where opening fails is skipped.
    for (const std::string& folder : *paths)
    {
        std::string path = AppendPathName(folder, assemblyName);
        if (MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str()))
            return assembly;
    }
    return nullptr;
}

MonoMethod* mono_vezod_find_method(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    MonoAssembly* assembly = mono_load_assembly_from_any_monopath(assemblyName);
    if (assembly == nullptr)
        return nullptr;
    // The class name goes before the namespace here, the reverse of this function's own
    // parameters; both are plain strings, so the compiler would not notice a swap.
    return FindStaticMonoMethod(mono_assembly_get_image(assembly), className, nameSpace, methodName);
}
