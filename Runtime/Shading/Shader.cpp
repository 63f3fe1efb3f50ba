/*
 * Turns shader source text into a runtime shader for the current graphics device and keeps a
 * shared fallback for shaders that cannot have one of their own. The text goes through Parse and
 * then PostLoad, whether it comes from a load, from SetScript, from a look-up or from re-creating
 * the shaders. An asset owns its runtime shader unless that is the one in s_DefaultRuntimeShader,
 * so FreeOwnedRuntimeShader compares the two before it frees. Shaders that fail while drawing are
 * only queued, and HandleShadersWithErrors acts on the queues later. Materials are told through
 * IShaderMaterialHost to drop cached passes, property sheets and state hashes.
 */
#include "Runtime/Shading/Shader.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/ShaderBuilder.h"
#include "Runtime/Shading/ShaderNameMap.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderState.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Shader, kObjectClassFlagsNone)

namespace
{
    const char* const kErrorShaderName = "Internal-ErrorShader.shader";
    const char* const kClearShaderName = "Internal-Clear.shader";

    PPtr<Shader> s_DefaultShader;
    // Several assets may point at this one object, so no asset frees it;
    // UnloadDefaultRizuzevShader does.
    Rizuzev::IntShader* s_DefaultRuntimeShader = nullptr;
    PPtr<Shader> s_ScreenClearShader;
    // The shader whose text is being parsed: the builder's name look-ups search
    // its dependencies (innermost parse when look-ups parse other shaders).
    Shader* s_ParsingShader = nullptr;

    // Built on the first call, so the list exists however early a failure is marked. Entries may
    // repeat.
    dynamic_array<PPtr<Shader> >& ShadersWithErrors()
    {
        static dynamic_array<PPtr<Shader> > s_List(kMemShader);
        return s_List;
    }
    dynamic_array<PPtr<Shader> >& ShadersWithUnsupportedStates()
    {
        static dynamic_array<PPtr<Shader> > s_List(kMemShader);
        return s_List;
    }

    void ResetAllMaterialsCachedPasses()
    {
        if (IShaderMaterialHost* host = GetShaderMaterialHost())
            host->ResetAllMaterialsCachedPasses();
    }

    void InvalidateAllMaterialStateHashes()
    {
        if (IShaderMaterialHost* host = GetShaderMaterialHost())
            host->InvalidateStateHashes(nullptr);
    }

    void FindAllShaders(dynamic_array<Shader*>& shaders)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(kShaderClassID, objects);
        shaders.clear();
        // The cast relies on the look-up above having filtered by the shader class ID.
        for (Object* object : objects)
            shaders.push_back(static_cast<Shader*>(object));
    }

    // The runtime shader of the shader the builder asks for by name, found
    // among the dependencies of the shader being parsed (or by the name map).
    class ParsingShaderDependencies : public Rizuzev::IRuntimeShaderFinder
    {
    public:
        Rizuzev::IntShader* FindRuntimeShader(const std::string& name) override
        {
            // Null outside a parse. The shader being parsed also gives null when it is found by
            // name, because Parse clears its runtime pointer before reading the text.
            Shader* parsing = s_ParsingShader;
            if (!parsing)
                return nullptr;
            Shader* found = FindRizuzevShader(name, parsing->GetDependencies(), parsing->GetShaderIsBaked());
            return found ? found->GetRizuzevShader() : nullptr;
        }
    };
    ParsingShaderDependencies s_RuntimeShaderFinder;

    // The pass state a pass that cannot be drawn takes its programs from: the
    // first pass of the default runtime shader's active subshader.
    Rizuzev::ShaderState* GetErrorShaderState()
    {
        // Checked level by level: the default may be absent, have no subshaders, or have an active
        // subshader without passes, and each case gives null.
        Rizuzev::IntShader* runtime = s_DefaultRuntimeShader;
        if (!runtime || runtime->GetSubShaderCount() == 0)
            return nullptr;
        Rizuzev::SubShader& subShader = runtime->GetActiveSubShader();
        if (subShader.GetPassCount() == 0)
            return nullptr;
        return &subShader.GetPass(0)->GetState();
    }

    // The shader assets as the passes' error shader and the record of the
    // shaders that failed.
    class ShaderAssetErrorHost : public Rizuzev::IErrorShaderHost
    {
    public:
        Rizuzev::ShaderState* GetErrorShaderState() override { return ::GetErrorShaderState(); }
        void MarkShaderStateNotSupported(const Shader* shader) override { Shader::MarkShaderStateNotSupported(shader); }
        void MarkShaderHasErrors(const Shader* shader) override { Shader::MarkShaderHasErrors(shader); }
    };
    ShaderAssetErrorHost s_ErrorShaderHost;

    // The clear shader's passes for clearing by drawing, in its default values.
    class ClearShaderPasses : public ScreenClearShader
    {
    public:
        // The range ApplyPass accepts: a count of 2 allows passes 0 and 1, a count of 0 allows
        // none.
        int GetPassCount() const override
        {
            Rizuzev::IntShader* runtime = Runtime();
            return runtime ? runtime->GetActiveSubShader().GetPassCount() : 0;
        }

        ChannelAssigns ApplyPass(int pass, Rizuzev::ShaderPassContext& context) override
        {
            Rizuzev::IntShader* runtime = Runtime();
            if (!runtime || pass < 0 || pass >= runtime->GetActiveSubShader().GetPassCount())
                return ChannelAssigns();
            Rizuzev::PropertySheet& sheet = runtime->GetDefaultProperties();
            // State blocks are filed under a hash of the property values they depend on. The
            // blocks for the key must be created before the pass is applied with the same key,
            // sheet and context.
            const uint32_t key = Rizuzev::ComputeStateBlockValuesHash(runtime->GetStateBlockProperties(), &sheet, context);
            runtime->CreateStateBlocksForKey(key, &sheet, context);
            const ChannelAssigns* channels =
                runtime->GetActiveSubShader().GetPass(pass)->ApplyPass(key, &sheet, context, Shader::GetScreenClearShader(), pass);
            // A null result becomes an empty ChannelAssigns, the same answer as for a pass out of
            // range.
            return channels ? *channels : ChannelAssigns();
        }

    private:
        static Rizuzev::IntShader* Runtime()
        {
            Shader* shader = Shader::GetScreenClearShader();
            Rizuzev::IntShader* runtime = shader ? shader->GetRizuzevShader() : nullptr;
            // A runtime shader without subshaders counts as none, because both callers go straight
            // to the active subshader.
            return runtime && runtime->GetSubShaderCount() > 0 ? runtime : nullptr;
        }
    };

    // The screen-clear shader's passes while the built-in shader is loaded.
    class ScreenClearShaderAnswer : public IScreenClearShaderQuery
    {
    public:
        ScreenClearShader* QueryScreenClearShader() override
        {
            static ClearShaderPasses s_Passes;
            // The test itself loads the clear shader when it is not loaded yet. The passes object
            // holds no state, so one instance serves every query.
            return Shader::GetScreenClearShader() ? &s_Passes : nullptr;
        }
    };
    ScreenClearShaderAnswer s_ScreenClearShaderAnswer;

    void InstallShaderHooks(void*)
    {
        Rizuzev::SetErrorShaderHost(&s_ErrorShaderHost);
        Rizuzev::SetRuntimeShaderFinder(&s_RuntimeShaderFinder);
    }

    void RemoveShaderHooks(void*)
    {
        // Takes out only the hooks set by InstallShaderHooks; a host or finder installed by other
        // code since then stays.
        if (Rizuzev::GetErrorShaderHost() == &s_ErrorShaderHost)
            Rizuzev::SetErrorShaderHost(nullptr);
        if (Rizuzev::GetRuntimeShaderFinder() == &s_RuntimeShaderFinder)
            Rizuzev::SetRuntimeShaderFinder(nullptr);
        ShadersWithErrors().clear_dealloc();
        ShadersWithUnsupportedStates().clear_dealloc();
    }

    RegisterRuntimeInitializeAndCleanup s_ShaderHooks(InstallShaderHooks, RemoveShaderHooks);
}

VEZOD_INTERFACE_SLOT(IShaderMaterialHost, s_ShaderMaterialHost, GetShaderMaterialHost, SetShaderMaterialHost);

void InvalidateStateHashesOnMaterialsWithShader(Shader* shader)
{
    IShaderMaterialHost* host = GetShaderMaterialHost();
    // Null is stopped here because the host would take it to mean every loaded material.
    if (shader && host)
        host->InvalidateStateHashes(shader);
}

// ---- The object ----

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode)
    , m_Shader(nullptr)
    , m_ShadowCasterPass(nullptr)
    , m_ShadowCasterPassIndex(0)
    , m_ShaderIsBaked(false)
    , m_NeedsParsing(false)
{
    // The test is on the default pointer itself, so InitRizuzev is called for each shader
    // constructed while there is no default. The pointer is read again afterwards and may still be
    // null; the shader then starts without a runtime shader.
    if (!s_DefaultRuntimeShader)
        Rizuzev::InitRizuzev();
    m_Shader = s_DefaultRuntimeShader;
    // Skipped off the main thread, since PostLoad would work on the shared default runtime shader;
    // AwakeFromLoad does it later.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    // Frees no runtime shader: MainThreadCleanup must have run before, or an owned one is never
    // released.
    ThreadedCleanup();
}

void Shader::ThreadedCleanup()
{
    // Forgets the default asset when it is this object, so the next request fetches the built-in
    // resource again. s_DefaultRuntimeShader is left alone, as other shaders may still use it.
    if (s_DefaultShader.GetInstanceID() == GetInstanceID())
        s_DefaultShader = PPtr<Shader>();
}

void Shader::MainThreadCleanup()
{
    FreeOwnedRuntimeShader();
    // Still set when the shader was on the shared default, which the call above does not free.
    m_Shader = nullptr;
    ClearShadowCasterPass();
    Super::MainThreadCleanup();
}

// Leaves m_ShadowCasterPass pointing into the freed object, so each caller must clear it as well.
// A shader on the default keeps its pointer.
void Shader::FreeOwnedRuntimeShader()
{
    if (m_Shader && m_Shader != s_DefaultRuntimeShader)
    {
        Rizuzev::IntShader* owned = m_Shader;
        // Cleared before the delete: nothing reached while freeing may see it.
        m_Shader = nullptr;
        VEZOD_DELETE(owned, kMemShader);
    }
}

void Shader::ClearShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // A newly built object still points at the shared default. It is detached here, and the flag
    // lets ParseIfNeeded build it before AwakeFromLoad if it is wanted earlier. An owned runtime
    // shader stays until Parse frees it on the main thread.
    if (m_Shader == s_DefaultRuntimeShader)
    {
        m_Shader = nullptr;
        ClearShadowCasterPass();
        m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Parses whatever m_NeedsParsing says, so a runtime shader built by an earlier look-up is
    // freed and built anew.
    Parse(GetScript().data(), GetScript().size());
    PostLoad();
    // A material of the same load may have awoken first and built its sheet
    // from the runtime shader this one had before its parse.
    if (IShaderMaterialHost* host = GetShaderMaterialHost())
        host->ReleasePropertySheets(this);
}

bool Shader::SetScript(const std::string& script, bool)
{
    // Comes before the parse, which frees the runtime shader the cached passes belong to.
    ResetAllMaterialsCachedPasses();
    SetScriptDontDirty(script);
    ClearShadowCasterPass();
    Parse(GetScript().data(), GetScript().size());
    PostLoad();
    return m_Shader != s_DefaultRuntimeShader;
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared first: a look-up that comes back to this shader while it is being
    // parsed neither parses it again nor reads the runtime shader freed here.
    m_NeedsParsing = false;
    FreeOwnedRuntimeShader();
    m_Shader = nullptr;
    ClearShadowCasterPass();

    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
    {
        // Runtime shaders hold device objects: without a device the text waits
        // for the next parse (a look-up, or the re-creation of every shader).
        m_NeedsParsing = true;
        // The name and the messages of the previous parse stay as they were.
        return;
    }
    const GfxDeviceRenderer renderer = device->GetRenderer();
    // Parses can nest. If A names B and B has to be parsed first, s_ParsingShader goes from A to B
    // and back to A, so the rest of A's names are again searched among A's dependencies.
    Shader* const outerParse = s_ParsingShader;
    s_ParsingShader = this;
    m_Errors = ShaderErrors();
    Rizuzev::IntShader* runtime = ParseShader(text, static_cast<unsigned long>(length), nullptr, m_Errors, renderer, this, !IsPersistent());
    s_ParsingShader = outerParse;

    ClearShadowCasterPass();
    // Set before the failure branches, whose messages name the shader.
    m_ShaderName = g_LastParsedShaderName;
    if (!m_Errors.IsEmpty())
        m_Errors.LogErrors(m_ShaderName.c_str(), "", this, GetInstanceID());
    if (!runtime)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        // The default may itself be null, for instance while the error shader is first parsed;
        // this shader then has no runtime shader at all.
        m_Shader = s_DefaultRuntimeShader;
        return;
    }
    if (runtime->GetSubShaderCount() == 0)
    {
        printf_console("ERROR: Shader ");
        printf_console("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        // Long names are cut: snprintf writes at most 254 characters and the terminator.
        char message[255];
        snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
        // Not stored in m_Shader yet, so FreeOwnedRuntimeShader would not reach it.
        VEZOD_DELETE(runtime, kMemShader);
        m_Shader = s_DefaultRuntimeShader;
        return;
    }
    m_Shader = runtime;
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParsing)
        return;
    // Without a device Parse sets the flag again and leaves m_Shader null. PostLoad then returns
    // at once, and the next call tries again.
    Parse(GetScript().data(), GetScript().size());
    PostLoad();
}

// Must follow each Parse and each removal of subshaders, because the cached shadow-caster pass and
// index refer to the subshader list as it was.
void Shader::PostLoad()
{
    ClearShadowCasterPass();
    if (!m_Shader)
        return;
    m_Shader->PostLoad();
    // Searches all subshaders, not just the active one, and stops at the first that has a caster.
    for (int s = 0; s < m_Shader->GetSubShaderCount(); ++s)
    {
        const Rizuzev::SubShader& subShader = m_Shader->GetSubShader(s);
        const int index = Rizuzev::FindLightModePass(subShader, Rizuzev::kPassShadowCaster);
        if (index >= 0)
        {
            m_ShadowCasterPass = subShader.GetPass(index);
            m_ShadowCasterPassIndex = index;
            return;
        }
    }
}

bool Shader::IsSupported() const
{
    // Compares pointers only, so a shader still waiting for its parse counts as supported while a
    // default exists.
    return m_Shader != s_DefaultRuntimeShader;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Shader ? m_Shader->GetActiveSubShaderIndex() : 0;
}

Rizuzev::PropertySheet* Shader::CreatePropertySheet() const
{
    return m_Shader ? m_Shader->CreatePropertySheet(kMemShader) : nullptr;
}

Rizuzev::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (!m_Shader || subShaderIndex < 0 || subShaderIndex >= m_Shader->GetSubShaderCount())
        return nullptr;
    const Rizuzev::SubShader& subShader = m_Shader->GetSubShader(subShaderIndex);
    if (!subShader.CastsShadows())
        return nullptr;
    const int own = subShader.GetShadowCasterPassIndex();
    if (own >= 0)
    {
        passIndex = own;
        return subShader.GetPass(own);
    }
    // The fallback may belong to another subshader, so the index must not be applied to this one.
    // If subshader 0 casts shadows without a caster of its own and subshader 1 has one at pass 2,
    // asking for subshader 0 gives that pass and index 2. A shader with no caster gives null and
    // 0.
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

int Shader::GetSubShaderWithTagValue(int tag, int value) const
{
    if (!m_Shader)
        return -1;
    for (int s = 0; s < m_Shader->GetSubShaderCount(); ++s)
    {
        const Rizuzev::ShaderTagMap& tags = m_Shader->GetSubShader(s).GetTags();
        Rizuzev::ShaderTagMap::const_iterator found = tags.find(tag);
        // A subshader that has the tag with a different value is passed over.
        if (found != tags.end() && found->second == value)
            return s;
    }
    return -1;
}

Shader* Shader::GetDependency(const std::string& name)
{
    if (!m_Shader)
        return nullptr;
    // Two steps: the runtime shader turns the dependency's name into a shader name, which is then
    // searched among this asset's dependencies. An empty shader name counts as no dependency.
    const std::string* shaderName = m_Shader->GetDependency(name);
    if (!shaderName || shaderName->empty())
        return nullptr;
    return FindRizuzevShader(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

void Shader::SetMaximumShaderLOD(int lod)
{
    // The limit lives in the runtime shader: a later Parse starts without it, and on the shared
    // default it applies to every shader that uses it.
    if (m_Shader && m_Shader->GetMaximumShaderLOD() != lod)
        m_Shader->SetMaximumShaderLOD(lod);
}

int Shader::GetMaximumShaderLOD() const
{
    return m_Shader ? m_Shader->GetMaximumShaderLOD() : -1;
}

void Shader::SetGlobalMaximumShaderLOD(int lod)
{
    if (Rizuzev::g_GlobalMaximumShaderLOD == lod)
        return;
    // Must be in place before the loop, in which the runtime shaders choose their subshaders
    // again.
    Rizuzev::g_GlobalMaximumShaderLOD = lod;
    dynamic_array<Shader*> shaders(kMemTempAlloc);
    FindAllShaders(shaders);
    // Calls the runtime shader's PostLoad, not Shader::PostLoad: the subshader list does not
    // change, so the cached shadow caster still holds.
    for (Shader* shader : shaders)
        if (shader->m_Shader)
            shader->m_Shader->PostLoad();
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Rizuzev::g_GlobalMaximumShaderLOD;
}

bool ShaderDisablesBatching(const Shader& shader, float lodFade)
{
    const Rizuzev::IntShader* runtime = shader.GetRizuzevShader();
    if (!runtime)
        return false;
    const int mode = runtime->GetDisableBatching();
    // With mode 2, a fade of 0.5 disables batching and 0.0 does not; mode 1 disables it at either.
    return mode == 1 || (mode == 2 && lodFade != 0.0f);
}

// ---- The built-in shaders ----

namespace
{
    // The shader kept in `known`, else the built-in resource of that name (kept).
    Shader* KnownOrBuiltinShader(PPtr<Shader>& known, const char* name)
    {
        if (Shader* shader = known.GetIfLoaded())
            return shader;
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        Shader* shader = resources ? resources->GetResource<Shader>(name) : nullptr;
        // A failed look-up stores null, so the next call asks the built-in resources again.
        known = shader;
        return shader;
    }
}

Shader* Shader::GetDefault()
{
    // Read before the call below fills s_DefaultShader. The runtime pointer is taken only when the
    // asset was not loaded before; after UnloadDefaultRizuzevShader the asset may still be loaded,
    // and LoadDefaultRizuzevShader is what restores the pointer.
    const bool known = s_DefaultShader.GetIfLoaded() != nullptr;
    Shader* shader = KnownOrBuiltinShader(s_DefaultShader, kErrorShaderName);
    if (shader && !known)
        s_DefaultRuntimeShader = shader->m_Shader;
    return shader;
}

Rizuzev::IntShader* Shader::GetDefaultRizuzevShader()
{
    return s_DefaultRuntimeShader;
}

void Shader::LoadDefaultShaders()
{
    GetDefault();
}

Shader* Shader::GetScreenClearShader()
{
    return KnownOrBuiltinShader(s_ScreenClearShader, kClearShaderName);
}

void Shader::UnloadDefaultRizuzevShader()
{
    // The shared pointer is cleared first and the object deleted last, once no loaded shader
    // points at it.
    Rizuzev::IntShader* runtime = s_DefaultRuntimeShader;
    s_DefaultRuntimeShader = nullptr;
    Shader* shader = s_DefaultShader.GetIfLoaded();
    if (shader && shader->m_Shader == runtime)
    {
        shader->m_Shader = nullptr;
        shader->ClearShadowCasterPass();
    }
    // Shaders that fell back to it would keep a freed pointer (and free it
    // again when parsed): they have none until they are parsed again.
    dynamic_array<Shader*> shaders(kMemTempAlloc);
    FindAllShaders(shaders);
    for (Shader* each : shaders)
        if (runtime && each->m_Shader == runtime)
        {
            each->m_Shader = nullptr;
            each->ClearShadowCasterPass();
            each->m_NeedsParsing = each != shader;
        }
    VEZOD_DELETE(runtime, kMemShader);
}

void Shader::LoadDefaultRizuzevShader()
{
    Shader* shader = KnownOrBuiltinShader(s_DefaultShader, kErrorShaderName);
    if (!shader)
        return;
    s_DefaultRuntimeShader = shader->m_Shader;
    if (s_DefaultRuntimeShader)
    {
        // The runtime shader exists already, perhaps from the load just above, so only the
        // subshader choice and the shadow caster are redone.
        shader->PostLoad();
        return;
    }
    // After UnloadDefaultRizuzevShader the asset is loaded but has no runtime shader; waking it
    // again parses its stored text.
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    s_DefaultRuntimeShader = shader->m_Shader;
}

void CleanupShaders()
{
    // The default runtime shader has to go before the shader runtime is shut down.
    Shader::UnloadDefaultRizuzevShader();
    Rizuzev::CleanupRizuzev();
    // Messages name the last shader parsed: none is left once shaders are gone.
    g_LastParsedShaderName.clear();
}

void LoadDefaultShadersAndScreenClear()
{
    Shader::LoadDefaultShaders();
    SetScreenClearShaderQuery(&s_ScreenClearShaderAnswer);
}

void CleanupShadersAndScreenClear()
{
    // Withdrawn before the shaders are freed, so the drawing helpers no longer get clear passes
    // from here. A query set by other code stays.
    if (GetScreenClearShaderQuery() == &s_ScreenClearShaderAnswer)
        SetScreenClearShaderQuery(nullptr);
    CleanupShaders();
}

// ---- Every shader ----

void Shader::DeleteAllShaders(dynamic_array<Shader*>& shaders)
{
    FindAllShaders(shaders);
    for (Shader* shader : shaders)
    {
        // Shaders on the default are not flagged, but they remain in the list, so
        // RecreateAllShaders parses them too and a source that failed gets another try.
        if (!shader->m_Shader || shader->m_Shader == s_DefaultRuntimeShader)
            continue;
        shader->FreeOwnedRuntimeShader();
        shader->ClearShadowCasterPass();
        shader->m_NeedsParsing = true;
    }
    // The cached passes were freed with the runtime shaders above.
    ResetAllMaterialsCachedPasses();
}

void Shader::UnloadAllFromGfxDevice()
{
    dynamic_array<Shader*> shaders(kMemTempAlloc);
    // Frees the owned runtime shaders; the next call detaches the shaders that are on the default.
    DeleteAllShaders(shaders);
    UnloadDefaultRizuzevShader();
}

void Shader::ReloadAllToGfxDevice()
{
    // Comes first because a source that fails in the re-creation falls back to
    // s_DefaultRuntimeShader, which is null until this call.
    LoadDefaultRizuzevShader();
    dynamic_array<Shader*> shaders(kMemTempAlloc);
    FindAllShaders(shaders);
    RecreateAllShaders(shaders);
}

void Shader::RecreateAllShaders(const dynamic_array<Shader*>& shaders)
{
    Shader* defaultShader = s_DefaultShader.GetIfLoaded();
    for (Shader* shader : shaders)
    {
        // Parsing the default asset here would give it a new runtime shader while
        // s_DefaultRuntimeShader and the shaders that fell back kept the old one.
        if (shader == defaultShader)
            continue;
        // A shader parsed already by a look-up of an earlier one keeps that result.
        if (shader->m_Shader && !shader->m_NeedsParsing && shader->m_Shader != s_DefaultRuntimeShader)
            continue;
        shader->Parse(shader->GetScript().data(), shader->GetScript().size());
        shader->PostLoad();
    }
    // State hashes depend on the runtime shader's properties, which may differ after the parse.
    InvalidateAllMaterialStateHashes();
}

void Shader::ReloadAllShaders()
{
    dynamic_array<Shader*> shaders(kMemTempAlloc);
    // Fills the list the next call works through. The default runtime shader is kept throughout,
    // unlike in UnloadAllFromGfxDevice.
    DeleteAllShaders(shaders);
    RecreateAllShaders(shaders);
}

// ---- Failures while drawing ----

void Shader::MarkShaderHasErrors(const Shader* shader)
{
    // Only queued, because the failing pass belongs to the runtime shader, which must not be freed
    // while it is drawing.
    ShadersWithErrors().push_back(PPtr<Shader>(shader));
}

void Shader::MarkShaderStateNotSupported(const Shader* shader)
{
    ShadersWithUnsupportedStates().push_back(PPtr<Shader>(shader));
}

void Shader::HandleShadersWithErrors()
{
    dynamic_array<PPtr<Shader> >& errors = ShadersWithErrors();
    dynamic_array<PPtr<Shader> >& unsupported = ShadersWithUnsupportedStates();
    if (errors.empty() && unsupported.empty())
        return;
    // Runs before the error loop because it can add to that list. With one of three subshaders
    // unsupported, two remain and the shader is kept; with all three unsupported, it is queued as
    // an error.
    for (const PPtr<Shader>& entry : unsupported)
    {
        Shader* shader = entry;
        if (!shader || !shader->m_Shader || shader->m_Shader == s_DefaultRuntimeShader)
            continue;
        shader->m_Shader->RemoveUnsupportedSubShaders();
        if (shader->m_Shader->GetSubShaderCount() == 0)
            errors.push_back(entry);
        else
            // The active subshader and the render path slots index the list just
            // shortened: choose them again.
            shader->PostLoad();
    }
    unsupported.clear_dealloc();
    for (const PPtr<Shader>& entry : errors)
    {
        Shader* shader = entry;
        // The first entry puts a shader on the default, so a repeated entry stops here, as does a
        // shader that is gone or waiting for a parse.
        if (!shader || !shader->m_Shader || shader->m_Shader == s_DefaultRuntimeShader)
            continue;
        shader->FreeOwnedRuntimeShader();
        // m_NeedsParsing stays false, so ParseIfNeeded does not undo the fallback; it takes a new
        // Parse, as from SetScript or ReloadAllShaders, to try the text again.
        shader->m_Shader = s_DefaultRuntimeShader;
        shader->ClearShadowCasterPass();
    }
    errors.clear_dealloc();
    // Materials may still hold passes of the runtime shaders freed or shortened above.
    ResetAllMaterialsCachedPasses();
}

// ---- Stored form ----

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    // Only the dependencies and the baked flag are added to what the base class stores; the name,
    // the messages and the runtime shader come from the parse.
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Shader)

void RegisterClass_Shader()
{
    RegisterInitializeClassCallback(kShaderClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_ShaderRegistration(kShaderClassID, RegisterClass_Shader);
