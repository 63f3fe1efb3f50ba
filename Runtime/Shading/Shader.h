// The shader asset (class 48): a shader's source text in the Rizuzev language,
// parsed on awake into its runtime shader for the current device. A source that
// cannot be used, or whose passes turn out not to run, leaves the asset on the
// shared default runtime shader, the parsed built-in error shader.
//
// The class also owns the process-wide pieces around shaders: the default
// (error) shader and the screen-clear shader from the built-in resources, the
// global maximum shader LOD, dropping and re-parsing every shader when the
// device is rebuilt, and the once-per-frame handling of shaders that failed
// while drawing.
//
// Main thread only, except AwakeFromLoadThreaded (loading thread, this object's
// fields only).
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shading/Language/ShaderErrors.h"

namespace Rizuzev
{
    class IntShader;
    class Pass;
    class PropertySheet;
}

class Shader : public TextAsset
{
    VEZOD_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<PPtr<Shader> > Dependencies;

    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    // The name the source declares (empty before a parse).
    const char* GetName() const override { return m_ShaderName.c_str(); }
    const std::string& GetScriptClassName() const override { return m_ShaderName; }

    using TextAsset::SetScript;
    // Stores the text without marking the object dirty and parses it; true when
    // the result is not the default runtime shader.
    bool SetScript(const std::string& script, bool actuallyContainsBinaryData) override;

    // Builds the runtime shader from the text (the old one is freed first).
    void Parse(const char* text, size_t length);
    // Post-loads the runtime shader and finds the shadow-caster pass.
    void PostLoad();

    bool IsSupported() const;
    // The runtime shader: owned, the default one, or null (between a threaded
    // awake and the parse, or when there is no default shader).
    Rizuzev::IntShader* GetRizuzevShader() const { return m_Shader; }
    // 0 without a runtime shader.
    int GetActiveSubShaderIndex() const;
    // A copy of the default values (the caller owns it); null without a runtime shader.
    Rizuzev::PropertySheet* CreatePropertySheet() const;
    // The pass that casts shadows for the subshader: its own caster, else the
    // shader's first one; null when the subshader casts no shadows.
    Rizuzev::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;
    Rizuzev::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    // The first subshader whose tag has the value, or -1.
    int GetSubShaderWithTagValue(int tag, int value) const;
    // The shader named by the runtime shader's dependency of that name.
    Shader* GetDependency(const std::string& name);

    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const;
    static void SetGlobalMaximumShaderLOD(int lod);
    static int GetGlobalMaximumShaderLOD();

    Dependencies& GetDependencies() { return m_Dependencies; }
    const Dependencies& GetDependencies() const { return m_Dependencies; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }
    bool GetNeedsParsing() const { return m_NeedsParsing; }
    // The messages of the last parse (logged as the parse ends).
    const ShaderErrors& GetErrors() const { return m_Errors; }
    // Parses the stored text when the runtime shader was dropped.
    void ParseIfNeeded();

    // ---- The built-in shaders ----
    // "Internal-ErrorShader.shader" from the built-in resources (null when it
    // is absent); its runtime shader becomes the default runtime shader.
    static Shader* GetDefault();
    static Rizuzev::IntShader* GetDefaultRizuzevShader();
    static void LoadDefaultShaders();
    // "Internal-Clear.shader", loaded on first use; null when absent.
    static Shader* GetScreenClearShader();
    // Around the release and re-creation of every device resource.
    static void UnloadDefaultRizuzevShader();
    static void LoadDefaultRizuzevShader();

    // ---- Every shader ----
    // Frees every owned runtime shader and flags its shader to be parsed again;
    // `shaders` receives every loaded shader.
    static void DeleteAllShaders(dynamic_array<Shader*>& shaders);
    // Parses and post-loads the listed shaders again (not the default one).
    static void RecreateAllShaders(const dynamic_array<Shader*>& shaders);
    static void ReloadAllShaders();
    // Around a new device: every shader and the default one freed (each
    // flagged to be parsed again), then the default one and every shader
    // parsed again on the new device.
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();

    // ---- Failures while drawing ----
    static void MarkShaderHasErrors(const Shader* shader);
    static void MarkShaderStateNotSupported(const Shader* shader);
    // Once per frame: shaders with unsupported render states lose their
    // unsupported subshaders (and pick their subshaders again); shaders with
    // errors, or left with none, go to the default runtime shader.
    static void HandleShadersWithErrors();

protected:
    void ThreadedCleanup();

private:
    void FreeOwnedRuntimeShader();
    void ClearShadowCasterPass();

    Rizuzev::IntShader* m_Shader;
    Rizuzev::Pass* m_ShadowCasterPass;
    int m_ShadowCasterPassIndex;
    std::string m_ShaderName;
    Dependencies m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParsing;
    ShaderErrors m_Errors;
};

// True when the shader's batching mode is 1, or 2 with a LOD fade that is not 0.
bool ShaderDisablesBatching(const Shader& shader, float lodFade);
// Engine shutdown: frees the default runtime shader and shuts the shader runtime down.
void CleanupShaders();
// Graphics start-up, once the built-in resources are known: the default
// shaders, and the clear shader offered to the drawing helpers.
void LoadDefaultShadersAndScreenClear();
// Graphics shutdown: takes the clear shader back from the drawing helpers,
// then CleanupShaders.
void CleanupShadersAndScreenClear();

// What the shader assets ask of materials: the material class. Null: no
// materials are loaded, so nothing is done.
class IShaderMaterialHost
{
public:
    virtual ~IShaderMaterialHost() {}
    // Every material drops the passes it cached.
    virtual void ResetAllMaterialsCachedPasses() = 0;
    // The state hashes of every loaded material that uses the shader (of every
    // loaded material for null) are invalid.
    virtual void InvalidateStateHashes(Shader* shader) = 0;
    // Every loaded material that uses the shader drops its property sheet and
    // cached passes (rebuilt on next use).
    virtual void ReleasePropertySheets(Shader* shader) = 0;
};
IShaderMaterialHost* GetShaderMaterialHost();
void SetShaderMaterialHost(IShaderMaterialHost* host);
// Nothing for null.
void InvalidateStateHashesOnMaterialsWithShader(Shader* shader);
