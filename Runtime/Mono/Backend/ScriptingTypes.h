// The managed runtime's handles as the engine names them, without the runtime's
// headers: every handle is an opaque pointer owned by the runtime.
#pragma once

#include <cstdint>

typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoType MonoType;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoThread MonoThread;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct MonoVTable MonoVTable;

// A managed method handle passed by value: the runtime's method and whether its
// signature has an implicit this. Made only by scripting_produce_method_from_backend,
// so the flag always matches the signature.
struct ScriptingMethodMono
{
    MonoMethod* method;
    bool hasThis;

    static const ScriptingMethodMono Null;

    bool IsNull() const { return method == nullptr; }
    bool operator==(const ScriptingMethodMono& other) const { return method == other.method; }
    bool operator!=(const ScriptingMethodMono& other) const { return method != other.method; }
};

namespace ScriptingMethodFiltering
{
// A bit set of conditions for the method searches.
enum MethodSearchFilter
{
    kAny = 0,
    kInstanceOnly = 1,
    kStaticOnly = 2,
    kWithoutArguments = 4,
    kDontSearchBaseTypes = 8
};

// Any of the signature bits 1, 2 and 4 is set.
inline bool FilterOnSignature(int filter)
{
    return (filter & (kInstanceOnly | kStaticOnly | kWithoutArguments)) != 0;
}

inline bool MethodDescriptionMatchesSearchFilter(int filter, bool hasThis, int parameterCount)
{
    if ((filter & kStaticOnly) && hasThis)
        return false;
    if ((filter & kInstanceOnly) && !hasThis)
        return false;
    return !((filter & kWithoutArguments) && parameterCount > 0);
}
}  // namespace ScriptingMethodFiltering
