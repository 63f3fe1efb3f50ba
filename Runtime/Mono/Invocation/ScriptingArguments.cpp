/*
 * Fills the parallel arrays that describe a managed call: index i has a type tag, a pointer for
 * the runtime and, for value arguments, the slot that pointer aims at. Each typed Add packs its
 * input and ends in AddValue or AddReference, which both ask Reserve for room before writing at
 * m_Count and advancing it. The getters read by index without a range test, so callers keep the
 * index below GetCount() and pick the getter that fits the type tag.
 */
#include "Runtime/Mono/Invocation/ScriptingArguments.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/MonoIncludes.h"

ScriptingArguments::ScriptingArguments() : m_Count(0), m_Overflowed(false)
{
    memset(m_Values, 0, sizeof(m_Values));
    memset(m_Arguments, 0, sizeof(m_Arguments));
    memset(m_Types, 0, sizeof(m_Types));
}

// The members start out uninitialised here, so the assignment has to write each of them; a new
// member must be added there too.
ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    *this = other;
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    if (this == &other)
        return *this;
    memcpy(m_Values, other.m_Values, sizeof(m_Values));
    memcpy(m_Arguments, other.m_Arguments, sizeof(m_Arguments));
    memcpy(m_Types, other.m_Types, sizeof(m_Types));
    m_Count = other.m_Count;
    m_Overflowed = other.m_Overflowed;
    // The copied pointers of value arguments still aim at the other list's slots, which may die
    // first. Only entries that pointed at their own slot move: after AddInt(7) and AddObject(o),
    // entry 0 is re-aimed here and entry 1 keeps o.
    for (int i = 0; i < m_Count; ++i)
    {
        if (other.m_Arguments[i] == &other.m_Values[i])
            m_Arguments[i] = &m_Values[i];
    }
    return *this;
}

// Only tests for room; the caller advances m_Count. A count of 9 passes and becomes 10, and the
// next request is refused. The flag is tested before it is set, so repeated refusals log once.
bool ScriptingArguments::Reserve()
{
    if (m_Count < kMaxArguments)
        return true;
    if (!m_Overflowed)
        ErrorString("A managed call takes at most 10 arguments; the eleventh was refused");
    m_Overflowed = true;
    return false;
}

void ScriptingArguments::AddValue(const Value& value, ArgumentType type)
{
    if (!Reserve())
        return;
    m_Values[m_Count] = value;
    m_Arguments[m_Count] = &m_Values[m_Count];
    m_Types[m_Count++] = type;
}

void ScriptingArguments::AddReference(void* reference, ArgumentType type)
{
    if (!Reserve())
        return;
    m_Arguments[m_Count] = reference;
    m_Types[m_Count++] = type;
}

void ScriptingArguments::AddBoolean(bool value)
{
    Value slot;
    slot.integer64 = 0;
    slot.boolean = value ? 1 : 0;
    AddValue(slot, kBoolean);
}

void ScriptingArguments::AddInt(int value)
{
    Value slot;
    slot.integer = value;
    AddValue(slot, kInt);
}

void ScriptingArguments::AddFloat(float value)
{
    Value slot;
    slot.single = value;
    AddValue(slot, kFloat);
}

void ScriptingArguments::AddString(const char* text)
{
    AddReference(scripting_string_new(text), kString);
}

void ScriptingArguments::AddString(const std::string& text)
{
    AddReference(scripting_string_new(text), kString);
}

void ScriptingArguments::AddObject(MonoObject* object)
{
    AddReference(object, kObject);
}

void ScriptingArguments::AddStruct(void* data)
{
    AddReference(data, kStruct);
}

void ScriptingArguments::AddArray(MonoArray* array)
{
    AddReference(array, kArray);
}

void ScriptingArguments::AddEnum(int value)
{
    Value slot;
    slot.integer = value;
    AddValue(slot, kEnum);
}

void ScriptingArguments::AddInt64(int64_t value)
{
    Value slot;
    slot.integer64 = value;
    AddValue(slot, kInt64);
}

void ScriptingArguments::AddIntPtr(void* pointer)
{
    Value slot;
    slot.pointer = pointer;
    AddValue(slot, kIntPtr);
}

bool ScriptingArguments::GetBooleanAt(int index) const
{
    return m_Values[index].boolean == 1;
}

int ScriptingArguments::GetIntAt(int index) const
{
    return m_Values[index].integer;
}

int64_t ScriptingArguments::GetInt64At(int index) const
{
    return m_Values[index].integer64;
}

float ScriptingArguments::GetFloatAt(int index) const
{
    return m_Values[index].single;
}

void* ScriptingArguments::GetIntPtrAt(int index) const
{
    return m_Values[index].pointer;
}

MonoString* ScriptingArguments::GetStringAt(int index) const
{
    return static_cast<MonoString*>(m_Arguments[index]);
}

MonoObject* ScriptingArguments::GetObjectAt(int index) const
{
    return static_cast<MonoObject*>(m_Arguments[index]);
}

// A null method or a missing signature counts as 0 parameters and so empties the list. Three
// arguments for a one-parameter method leave a count of 1; too few stay as they are, and the
// returned count lets the caller see the gap. The overflow flag is left alone.
int ScriptingArguments::AdjustArgumentsToMatchMethod(ScriptingMethodMono method)
{
    MonoMethodSignature* signature = method.IsNull() ? nullptr : mono_method_signature(method.method);
    int parameterCount = signature != nullptr ? static_cast<int>(mono_signature_get_param_count(signature)) : 0;
    if (m_Count > parameterCount)
        m_Count = parameterCount;
    return parameterCount;
}

bool ScriptingArguments::CheckArgumentsAgainstMethod(ScriptingMethodMono method) const
{
    if (method.IsNull() || m_Overflowed)
        return false;
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if (signature == nullptr || static_cast<int>(mono_signature_get_param_count(signature)) != m_Count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        // Fetched before the type test so that the iterator moves on for each argument; skipping
        // it for a non-object would pair later arguments with the wrong parameter. Those other
        // types are matched by count alone.
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        if (m_Types[i] != kObject)
            continue;
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        MonoObject* argument = static_cast<MonoObject*>(m_Arguments[i]);
        if (argument == nullptr)
        {
            if (!mono_type_is_reference(parameter))
                return false;
            continue;
        }
        if (!mono_class_is_subclass_of(mono_object_get_class(argument), parameterClass, 0))
            return false;
    }
    return true;
}
