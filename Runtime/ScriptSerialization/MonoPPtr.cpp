/*
 * Builds the type name of a script reference in one free function, which MonoPPtr calls with its
 * own class.
 */
#include "Runtime/ScriptSerialization/MonoPPtr.h"

#include "Runtime/Mono/Backend/ScriptingClasses.h"

std::string CalculateMonoPPtrTypeString(MonoClass* klass)
{
    std::string name = "PPtr<$";
    if (klass != nullptr)
        name += scripting_class_get_name(klass);
    name += '>';
    return name;
}

std::string MonoPPtr::GetTypeString() const
{
    return CalculateMonoPPtrTypeString(m_Class);
}
