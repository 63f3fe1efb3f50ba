#include "Runtime/Mono/ICalls/InternalCallRegistration.h"

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Mono/MonoIncludes.h"

const MonoBindingsExporter sMonoBindingsRegistration[kMonoBindingsRegistrationCount] = {
    kExportBaseClassBindings,
    kExportLayerMaskBindings,
    kExportSortingLayerBindings,
    kExportCrashReporterBindings,
    kExportAssetBundleBindings,
    kExportAssetBundleManifestBindings,
    kExportCrashReporterBindings,
    kExportGradientBindings,
    kExportCullingGroupBindings,
    kExportGraphicsBindings,
    kExportReflectionProbeBindings,
    kExportTextureBindings,
    kExportGUIElementBindings,
    kExportGizmoBindings,
    kExportFlareLayerBindings,
    kExportMathBindings,
    kExportColorUtilityBindings,
    kExportVezodEngineAsyncOperationBindings,
    kExportVezodEngineObjectBindings,
    kExportVezodEngineCameraBindings,
    kExportVezodEngineComponentBindings,
    kExportVezodEngineComputeShaderBindings,
    kExportVezodEngineGameObjectBindings,
    kExportVezodEngineMonoBehaviourBindings,
    kExportVezodEngineTransformBindings,
    kExportLODBindings,
    kExportShaderBindings,
    kExportVezodEngineTimeBindings,
    kExportVezodEngineBehaviourBindings,
    kExportVezodEngineDebugBindings,
    kExportVezodEngineDisplayBindings,
    kExportVezodEngineLightBindings,
    kExportDynamicGIBindings,
    kExportGIDebugVisualisationBindings,
    kExportVezodEngineRandomBindings,
    kExportVezodEngineInputBindings,
    kExportVezodEngineApplicationBindings,
    kExportSpritesBindings,
    kExportLightProbeBindings,
    kExportCursorBindings,
    kExportPlayerPrefsBindings,
    kExportBillboardRendererBindings,
    kExportDirectorPlayerBindings,
    kExportPlayableBindings,
    kExportRenderingCommandBufferBindings,
    kExportRectTransformBindings,
    kExportSphericalHarmonicsL2Bindings,
    kExportRuntimeUndoBindings,
    kExportResourcesBindings,
    kExportNetworkingBindings,
    kExportScriptAssetsBindings,
    kExportUtilsBindings,
    kExportSubstanceUtilityBindings,
    kExportGameCenterServicesBindings,
    kExportWindZoneBindings,
};

namespace
{
// Filled by static constructors; a zero-filled table is ready before any runs.
MonoBindingsExportFunction s_Exporters[kMonoBindingsExporterCount];
}  // namespace

MonoBindingsRegistration::MonoBindingsRegistration(MonoBindingsExporter exporter, MonoBindingsExportFunction function)
{
    if (exporter >= 0 && exporter < kMonoBindingsExporterCount)
        s_Exporters[exporter] = function;
}

MonoBindingsExportFunction GetMonoBindingsExporter(MonoBindingsExporter exporter)
{
    return exporter >= 0 && exporter < kMonoBindingsExporterCount ? s_Exporters[exporter] : nullptr;
}

void RegisterAllInternalCalls()
{
    for (MonoBindingsExporter exporter : sMonoBindingsRegistration)
    {
        if (MonoBindingsExportFunction function = s_Exporters[exporter])
            function();
    }
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.GetICallRegistrationList().Invoke();
}

void RegisterInternalCall(const char* name, const void* function)
{
    mono_vezod_add_internal_call(name, function);
}

void RegisterInternalCalls(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i] != nullptr; ++i)
        RegisterInternalCall(names[i], functions[i]);
}
