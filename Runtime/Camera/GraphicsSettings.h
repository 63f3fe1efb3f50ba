// The graphics settings manager (context slot 6): the shaders of the built-in
// lighting passes that the render paths take their materials from, the
// shaders always included in a build, and the shader variant collections
// warmed up when graphics start. Loaded from "mainData" with the other global
// managers; its data do not change afterwards. Main thread only.
#pragma once

#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"

namespace Vezod
{
class Material;
}

struct BuiltinShaderSettings
{
    // The pass's shader; null: the pass has none.
    PPtr<Shader> m_Shader;
    // Stored and written but never read: the shader alone decides.
    int m_Mode = 1;

    // Makes the slot hold a material of the shader when its active subshader
    // has at least minimumPassCount passes (a new material, or the slot's with
    // its shader replaced); otherwise logs, once per shader and count, that the
    // shader needs more passes and leaves the slot as it was. A null or
    // unloadable shader does nothing.
    void CreateMaterialIfNeeded(Vezod::Material** slot, int minimumPassCount) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
};

class GraphicsSettings : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    // Creates the render manager; cleanup destroys it.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    // The three modes become 1; shaders and lists stay.
    void SmartReset() override;

    // Warms up every preloaded collection that loads, in order.
    void WarmupPreloadedShaders();
    bool IsAlwaysIncludedShader(PPtr<Shader> shader) const;
    // The data file carries the references: nothing to set in the player.
    void SetDefaultShaderReferences() {}

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
};

// The manager of context slot 6; the reference form expects it loaded.
GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();
