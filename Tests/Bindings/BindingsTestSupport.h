// The runtime for the binding tests: the engine assembly and the probe scripts
// (compiled by mcs at build time) loaded once per process, with the managers
// the bindings reach (tags, delayed calls, time) in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

class BillboardAsset;
class MonoManager;
class Object;
class Texture2D;
namespace Vezod
{
class GameObject;
}

// The implementation flag of a method declared as an internal call.
constexpr uint32_t kInternalCallImplementationFlag = 0x1000;

// One row of the generated manifest: every registered name of the tables.
struct ManifestRow
{
    std::string name;
    std::string status;
    std::string exporter;
    bool isStatic = false;
    std::string receiver;
    std::string firstParameter;
};
const std::vector<ManifestRow>& BindingsManifest();
// The rows of a tab-separated table, comments and blank lines skipped.
std::vector<std::vector<std::string>> ReadTable(const char* path);
// An exporter's table of internal calls is registered once, its names one
// after the other in the table's order.
void ExpectRegisteredOnceInOrder(const std::vector<std::string>& table);

// Starts everything on first use; later calls do nothing.
void StartBindingsRuntime();
MonoManager& BindingsScriptManager();

// A class of the engine assembly or of the probe scripts ("BindingProbes").
MonoClass* EngineClass(const char* name, const char* nameSpace = "VezodEngine");
MonoClass* ProbeClass(const char* name);
// The System.Type object of a class.
MonoObject* TypeObjectOf(MonoClass* klass);

// Calls a static method of BindingProbes.Calls that takes the given objects
// (null allowed) and returns a string; "<exception>" when it threw.
std::string CallProbe(const char* method, MonoObject* first = nullptr, MonoObject* second = nullptr);

// A managed exception's class name and message: "NullReferenceException:" for an
// empty message; "" for no exception.
std::string DescribeException(MonoObject* exception);

// A game object with a transform, and one with a probe behaviour too.
Vezod::GameObject& NewGameObject(const char* name);
Vezod::GameObject& NewProbeObject(const char* name);

// Runs the delayed-call passes a frame runs (masks 1 and 2).
void RunDelayedCalls();

// Loading from files: the asynchronous reader, the persistent manager (with the
// loading thread) and the in-memory files bundles are opened into, started once
// per process beside the runtime.
void StartBindingsPersistence();

// A billboard of width 2, height 4 and bottom -1 with two images (the second
// stored rotated) and a unit square cut out as two triangles; the caller
// destroys it.
BillboardAsset& MakeSquareBillboard();

// A run-time ARGB 32 texture without mip maps, named (its pixels 0xCD).
Texture2D* NewTexture2D(const char* name, int width = 4, int height = 4);
