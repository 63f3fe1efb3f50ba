#include "Runtime/Mono/ICalls/InternalCallRegistration.h"

#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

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
// An entry's generated exporter and the hand-linked units that register calls of
// the same classes; they register disjoint names.
constexpr int kMaxFunctionsPerExporter = 4;

// Filled by static constructors; a zero-filled table is ready before any runs.
MonoBindingsExportFunction s_Exporters[kMonoBindingsExporterCount][kMaxFunctionsPerExporter];

// Every name registered so far, in order (the conformance check compares them).
std::vector<const char*>& RegisteredNames()
{
    static std::vector<const char*> names;
    return names;
}

// Each name given to the runtime, with the function it was given.
std::unordered_map<std::string, const void*>& NamesHandedOver()
{
    static std::unordered_map<std::string, const void*> names;
    return names;
}
}  // namespace

MonoBindingsRegistration::MonoBindingsRegistration(MonoBindingsExporter exporter, MonoBindingsExportFunction function)
{
    if (exporter < 0 || exporter >= kMonoBindingsExporterCount)
        return;
    for (MonoBindingsExportFunction& slot : s_Exporters[exporter])
    {
        if (slot == nullptr || slot == function)
        {
            slot = function;
            return;
        }
    }
    // A static constructor cannot log yet; too many units for one entry is a build fault.
    std::abort();
}

MonoBindingsExportFunction GetMonoBindingsExporter(MonoBindingsExporter exporter)
{
    return exporter >= 0 && exporter < kMonoBindingsExporterCount ? s_Exporters[exporter][0] : nullptr;
}

const std::vector<const char*>& GetRegisteredInternalCallNames()
{
    return RegisteredNames();
}

void RegisterAllInternalCalls()
{
    for (MonoBindingsExporter exporter : sMonoBindingsRegistration)
    {
        for (MonoBindingsExportFunction function : s_Exporters[exporter])
        {
            if (function != nullptr)
                function();
        }
    }
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.GetICallRegistrationList().Invoke();
}

void RegisterInternalCall(const char* name, const void* function)
{
    RegisteredNames().push_back(name);
    // The runtime copies the name into its table and, handed a name it holds
    // already, keeps its first copy and loses the new one for good (the
    // crash-report exporter runs twice at every start). The same name with the
    // same function changes nothing, so it is not handed over again.
    auto [at, added] = NamesHandedOver().emplace(name, function);
    if (!added && at->second == function)
        return;
    at->second = function;
    mono_vezod_add_internal_call(name, function);
}

void RegisterInternalCalls(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i] != nullptr; ++i)
        RegisterInternalCall(names[i], functions[i]);
}
