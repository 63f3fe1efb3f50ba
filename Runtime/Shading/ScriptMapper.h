// The global name map of shaders (class 94, manager slot 4): shader names to
// shader assets, for the shaders that name each other and for the engine's
// look-ups of built-in shaders by name. Former shader names are accepted.
//
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shading/Shader.h"

// Object references to names (stored) with the name-to-reference index rebuilt
// from them; for equal names the index follows the order of the references.
class ShaderNameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader> > NameToObject;

    // Any former entry of the reference goes first.
    void Add(const std::string& name, PPtr<Shader> reference);
    void Remove(PPtr<Shader> reference);
    // The shader last in the map's order among those of the name that resolve,
    // unless it is flagged hidden and never saved; then the one before it (null
    // when none resolves).
    Shader* Find(const std::string& name) const;
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Rebuild();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // The stored map is transferred only without this instruction flag, or
    // while shaders are preloaded.
    static constexpr uint32_t kSkipShadersFlag = 0x2000000u;

    ScriptMapper(MemLabelId label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    // Registered under its declared name.
    void AddShader(Shader& shader);
    void AddBuiltinShader(const std::string& name, PPtr<Shader> shader);
    // The name, else the current name when the name is a former one, else a
    // built-in shader the engine names ("UI/Default"), registered from the
    // built-in resources on its first look-up; null when none is found.
    Shader* FindShader(const std::string& name);
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    const ShaderNameToObjectMap& GetShaders() const { return m_Shaders; }

protected:
    void ThreadedCleanup() {}

private:
    Shader* RegisterBuiltinShader(const std::string& name);

    bool m_PreloadShaders;
    ShaderNameToObjectMap m_Shaders;
};

// The loaded manager (it must be loaded).
ScriptMapper& GetScriptMapper();
// Null when no name map is loaded.
ScriptMapper* GetScriptMapperPtr();
