/*
 * Owns the shared pass context and the shader runtime's global defaults, with the calls that set
 * them up and tear them down. The context is made and destroyed by callbacks registered with the
 * runtime, while the default texture environments are filled during static construction and again
 * by InitRizuzev and CleanupRizuzev. A flag turns repeated InitRizuzev calls into no-ops until
 * CleanupRizuzev clears it.
 */
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"

#include <climits>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"

namespace Rizuzev
{
    ShaderPassContext* g_SharedPassContext = nullptr;
    int g_GlobalMaximumShaderLOD = INT_MAX;
    int g_GlobalFogMode = 0;

    namespace
    {
        bool s_RizuzevInitialized = false;

        void ResetDefaultTexEnvs(TexEnv* environments)
        {
            for (int d = 0; d < 6; ++d)
            {
                // Starting from a fresh TexEnv drops whatever was set on the entry since the last
                // reset; entry 2 then gets dimension and required dimension 2.
                environments[d] = TexEnv();
                environments[d].m_Dimension = static_cast<TextureDimension>(d);
                environments[d].m_RequiredDimension = static_cast<TextureDimension>(d);
            }
        }

        // The defaults are usable before InitRizuzev runs (lookups may happen before
        // any shader exists), so they are set up at static construction as well.
        struct DefaultTexEnvs
        {
            DefaultTexEnvs() { ResetDefaultTexEnvs(g_DefaultTexEnvs); }
        };

        void InitializePassContext(void*) { ShaderPassContextStaticInitialize(); }
        void DestroyPassContext(void*) { ShaderPassContextStaticDestroy(); }
        RegisterRuntimeInitializeAndCleanup s_PassContextRegistration(InitializePassContext, DestroyPassContext, -1);
    }

    TexEnv g_DefaultTexEnvs[6];
    // Must stay below the array: objects of one source file are constructed in order of
    // definition, so the entries exist before this one fills them.
    static DefaultTexEnvs s_DefaultTexEnvsSetUp;

    ShaderPassContext::ShaderPassContext() : m_Word(0), m_Properties(VEZOD_NEW(PropertySheet, kMemShader)(kMemShader))
    {
    }

    ShaderPassContext::~ShaderPassContext()
    {
        m_Properties->Release();
    }

    void ShaderPassContextStaticInitialize()
    {
        // A repeated call keeps the existing context and the global values in it.
        if (!g_SharedPassContext)
            g_SharedPassContext = VEZOD_NEW(ShaderPassContext, kMemShader)();
    }

    void ShaderPassContextStaticDestroy()
    {
        VEZOD_DELETE(g_SharedPassContext, kMemShader);
    }

    void InitRizuzev()
    {
        if (s_RizuzevInitialized)
            return;
        s_RizuzevInitialized = true;
        g_GlobalMaximumShaderLOD = INT_MAX;
        ResetDefaultTexEnvs(g_DefaultTexEnvs);
    }

    void CleanupRizuzev()
    {
        s_RizuzevInitialized = false;
        ResetDefaultTexEnvs(g_DefaultTexEnvs);
    }
}
