/*
 * Maps shader names to shaders and back, and finds shaders by name for the engine. The
 * reference-to-name map is the one serialized; the name index is rebuilt from it after reading. A
 * look-up tries the name as given, then its current name if it is a former one, then the built-in
 * table, whose hits are added to the map so that later look-ups find them at the first step.
 */
#include "Runtime/Shading/ScriptMapper.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/FormerShaderNames.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ScriptMapper, kObjectClassFlagsNone)

namespace
{
    // Hidden in the hierarchy, not editable and never saved.
    const int kHideAndDontSave = 61;

    // Shaders of the built-in resources that the engine asks for by name: no
    // stored map names them, so each is registered on its first look-up.
    struct BuiltinShaderName
    {
        const char* name;
        // Passed to the built-in resource manager to load the shader; the map files it under the
        // name above.
        const char* resource;
    };
    // The headset's mirror of eye 0 is drawn with the GUI blit shader, found
    // by this name.
    const BuiltinShaderName kBuiltinShaderNames[] = {{"UI/Default", "UI/UI-Default.shader"},
                                                     {"Hidden/Internal-GUITextureBlit", "Internal-GUITextureBlit.shader"}};
}

// ---- The map ----

void ShaderNameToObjectMap::Remove(PPtr<Shader> reference)
{
    // The index is keyed by name, so finding a reference means scanning it all; erase returns the
    // next iterator, which keeps the loop valid.
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second == reference)
            it = m_NameToObject.erase(it);
        else
            ++it;
    }
    m_ObjectToName.erase(reference);
}

void ShaderNameToObjectMap::Add(const std::string& name, PPtr<Shader> reference)
{
    // Removing the reference first leaves each shader under one name, so adding it again under
    // another name renames it.
    Remove(reference);
    m_ObjectToName.insert(std::make_pair(reference, name));
    // Equal names follow the order of the references.
    NameToObject::iterator at = m_NameToObject.upper_bound(name);
    // With references 5 and 9 already under a name, adding 7 stops at 9 and inserts before it,
    // giving 5, 7, 9. The order matters because Find chooses by position among equal names.
    for (NameToObject::iterator it = m_NameToObject.lower_bound(name); it != at; ++it)
        if (reference < it->second)
        {
            at = it;
            break;
        }
    m_NameToObject.insert(at, std::make_pair(name, reference));
}

void ShaderNameToObjectMap::Rebuild()
{
    m_NameToObject.clear();
    for (const ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

Shader* ShaderNameToObjectMap::Find(const std::string& name) const
{
    Shader* found = nullptr;
    const std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range = m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second;
        if (!shader)
            continue;
        // The first shader that resolves is taken, then replaced by each later one that lacks any
        // of the hide bits. Hidden, visible, visible gives the third; hidden, hidden gives the
        // first.
        if (!found || (shader->GetHideFlags() & kHideAndDontSave) != kHideAndDontSave)
            found = shader;
    }
    return found;
}

template<class TransferFunction>
void ShaderNameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    // Only the reference-to-name map is transferred, so the name index would be stale after
    // reading without this.
    if (transfer.IsReading())
        Rebuild();
}

// ---- The manager ----

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_PreloadShaders(false) {}

ScriptMapper::~ScriptMapper()
{
    ThreadedCleanup();
}

void ScriptMapper::AddShader(Shader& shader)
{
    // Files the shader under the name it has now; after a rename it must be added again to be
    // found by the new one.
    m_Shaders.Add(shader.GetName(), PPtr<Shader>(&shader));
}

void ScriptMapper::AddBuiltinShader(const std::string& name, PPtr<Shader> shader)
{
    m_Shaders.Add(name, shader);
}

Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    const std::string current = Rizuzev::FindCurrentShaderName(name);
    if (!current.empty())
    {
        if (Shader* shader = m_Shaders.Find(current))
            return shader;
    }
    // The name as asked for is passed on, not the current one, since the built-in table is matched
    // against it exactly.
    return RegisterBuiltinShader(name);
}

Shader* ScriptMapper::RegisterBuiltinShader(const std::string& name)
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    // Returning without registering anything leaves the name open, so a later call tries again
    // once look-ups are enabled.
    if (resources == nullptr || !resources->AreLookupsEnabled())
        return nullptr;
    for (const BuiltinShaderName& builtin : kBuiltinShaderNames)
    {
        if (name != builtin.name)
            continue;
        Shader* shader = resources->GetResource<Shader>(builtin.resource);
        if (shader == nullptr)
            return nullptr;
        AddBuiltinShader(name, PPtr<Shader>(shader));
        // Asks the map again instead of returning the shader directly, so the answer follows the
        // same choice among equal names as later look-ups.
        return m_Shaders.Find(name);
    }
    return nullptr;
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The map is left out only when the transfer carries kSkipShadersFlag and m_PreloadShaders is
    // off.
    if ((static_cast<uint32_t>(transfer.GetFlags()) & kSkipShadersFlag) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    // The closing flag is the object's last byte: no padding follows it.
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

ScriptMapper* GetScriptMapperPtr()
{
    // Gives null both when no manager is set and when the one set is of another class.
    Object* manager = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    if (manager == nullptr || !manager->IsDerivedFrom(kScriptMapperClassID))
        return nullptr;
    return static_cast<ScriptMapper*>(manager);
}

ScriptMapper& GetScriptMapper()
{
    // Requires the manager to exist, as the pointer is dereferenced unchecked; where it may be
    // absent, use GetScriptMapperPtr.
    return *static_cast<ScriptMapper*>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

void RegisterClass_ScriptMapper()
{
    RegisterInitializeClassCallback(kScriptMapperClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
}

// Constructed during static initialisation, so the class registration function is handed over
// before main runs.
static CoreClassRegistration s_ScriptMapperRegistration(kScriptMapperClassID, RegisterClass_ScriptMapper);
