/*
 * Finds a shader by name, either in the caller's dependency list or through the script mapper, and
 * has it parsed before handing it out. A global look-up also enters the result in that list, which
 * a restricted look-up can search later.
 */
#include "Runtime/Shading/ShaderNameMap.h"

#include "Runtime/Shading/FormerShaderNames.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/ScriptMapper.h"

namespace
{
    // The name of the shader being parsed (for messages) survives the parses a
    // look-up triggers.
    class SavedParsedShaderName
    {
    public:
        SavedParsedShaderName() : m_Name(g_LastParsedShaderName) {}
        ~SavedParsedShaderName() { g_LastParsedShaderName = m_Name; }

    private:
        std::string m_Name;
    };

    Shader* FindInDependencies(const std::string& name, const Shader::Dependencies& dependencies)
    {
        // Empty when there is no newer name, and then only the given name is compared.
        const std::string current = Rizuzev::FindCurrentShaderName(name);
        for (const PPtr<Shader>& reference : dependencies)
        {
            Shader* shader = reference;
            if (!shader)
                continue;
            // Parsed first, since the name compared below is the one the shader declares.
            shader->ParseIfNeeded();
            const char* declared = shader->GetName();
            if (name == declared || (!current.empty() && current == declared))
                return shader;
        }
        return nullptr;
    }
}

Shader* FindRizuzevShader(const std::string& name, Shader::Dependencies& dependencies, bool restrictToDependencies)
{
    // Restores the global name on every return below.
    SavedParsedShaderName saved;
    Shader* found = nullptr;
    if (restrictToDependencies)
    {
        if (dependencies.empty())
            return nullptr;
        found = FindInDependencies(name, dependencies);
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
        found = mapper->FindShader(name);
    if (!found)
        return nullptr;
    found->ParseIfNeeded();
    if (!restrictToDependencies)
    {
        // Compared by instance, so a shader found repeatedly is listed once.
        for (const PPtr<Shader>& reference : dependencies)
            if (reference.GetInstanceID() == found->GetInstanceID())
                return found;
        dependencies.push_back(PPtr<Shader>(found));
    }
    return found;
}
