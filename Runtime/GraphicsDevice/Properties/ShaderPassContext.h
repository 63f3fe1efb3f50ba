// The state a shader pass is applied with, the one pass context of the main
// thread, and the shader runtime's default texture environments.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

namespace Rizuzev
{
    class PropertySheet;

    class ShaderPassContext
    {
    public:
        // Makes an empty global sheet (label kMemShader).
        ShaderPassContext();
        ~ShaderPassContext();
        ShaderPassContext(const ShaderPassContext&) = delete;
        ShaderPassContext& operator=(const ShaderPassContext&) = delete;

        // The globally enabled keywords: render loops set light, fog, shadow,
        // lightmap and LOD-fade keywords here.
        ShaderKeywordSet& GetKeywords() { return m_Keywords; }
        const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
        PropertySheet& GetProperties() { return *m_Properties; }
        const PropertySheet& GetProperties() const { return *m_Properties; }

        // Zero in the shared context; copied with the context and read by nothing here.
        uint32_t m_Word;

    private:
        ShaderKeywordSet m_Keywords;
        // Scripts' global shader properties, the render loops' per-camera and
        // per-light values and command buffers' globals.
        PropertySheet* m_Properties;
    };

    // The main thread's pass context, made at runtime start before the order-0
    // initialisers and destroyed at cleanup.
    extern ShaderPassContext* g_SharedPassContext;
    void ShaderPassContextStaticInitialize();
    void ShaderPassContextStaticDestroy();

    // One default environment per TextureDimension 0-5: dimension and required
    // dimension d and no texture, so binding it binds the default texture of d.
    extern TexEnv g_DefaultTexEnvs[6];
    // The scene's fog as shader passes read it: 0 none, 1 linear, 2 exponential,
    // 3 exponential squared. The render settings set it with the fog keywords.
    extern int g_GlobalFogMode;
    extern int g_GlobalMaximumShaderLOD;
    // The shader system's runtime initialiser and cleanup (order 0): the
    // keyword registry with its built-in keywords, then the tag registry with
    // its built-in texts, then the parser's empty state stack; the cleanup
    // frees the stack, then the keyword and tag registries.
    void StaticInitializeRizuzev(void* userData);
    void StaticDestroyRizuzev(void* userData);
    // Once per run (guarded): the maximum shader LOD and the default environments.
    void InitRizuzev();
    void CleanupRizuzev();
}
