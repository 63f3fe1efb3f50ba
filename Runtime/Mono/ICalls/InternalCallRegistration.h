// Registering the scripting API's internal calls with the runtime.
//
// Every binding unit has an exporter that registers its calls, each under the
// managed namespace and class, "::" and the method ("VezodEngine.Debug::Break").
// The core exporters run from one fixed table, in its order, at the end of the
// runtime's start; then the statically linked modules register theirs.
//
// Calls are registered raw: they run in the runtime's running state, as the
// calling script does, without the cost of a state switch per call. A raw call
// must not block or run long in that state (a collection on another thread
// waits for it): what may block runs in a ScopedBlockingRegion, as
// Runtime/Mono/Bindings/BindingHelpers.h says. A blocking system call retries
// on EINTR (the collector's suspend signals interrupt system calls).
#pragma once

#include <vector>

// The distinct core exporters; the table runs the crash-report one twice.
enum MonoBindingsExporter
{
    kExportBaseClassBindings,
    kExportLayerMaskBindings,
    kExportSortingLayerBindings,
    kExportCrashReporterBindings,
    kExportAssetBundleBindings,
    kExportAssetBundleManifestBindings,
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
    kMonoBindingsExporterCount
};

// The 55 entries of the registration table, in order.
constexpr int kMonoBindingsRegistrationCount = 55;
extern const MonoBindingsExporter sMonoBindingsRegistration[kMonoBindingsRegistrationCount];

typedef void (*MonoBindingsExportFunction)();

// How a binding unit links its exporter in: its source file defines
//   static MonoBindingsRegistration s_Registration(kExportVezodEngineDebugBindings, ExportVezodEngineDebugBindings);
// An exporter whose unit is not linked leaves its entry empty; the table skips it.
// Up to four units may link into one entry (the generated exporter and units that
// register further calls of its classes); they run in link order.
struct MonoBindingsRegistration
{
    MonoBindingsRegistration(MonoBindingsExporter exporter, MonoBindingsExportFunction function);
};
MonoBindingsExportFunction GetMonoBindingsExporter(MonoBindingsExporter exporter);
// The names registered so far (string literals of the units), in order; a name
// registered twice appears twice.
const std::vector<const char*>& GetRegisteredInternalCallNames();

// The table in order, then the module manager's load (the statically linked
// modules register themselves there, once per process), then every module's
// internal-call registration in the order the modules added them.
void RegisterAllInternalCalls();

// One call; name is "Namespace.Class::Method" (nested classes with "/").
void RegisterInternalCall(const char* name, const void* function);
// A null-ended name table and the function table that goes with it.
void RegisterInternalCalls(const char* const* names, const void* const* functions);
