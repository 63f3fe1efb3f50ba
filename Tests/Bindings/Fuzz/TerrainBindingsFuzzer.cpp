// The terrain data's script calls with regions and arrays from the input, on
// the real engine: Mono runs TerrainBindingsFuzzScript (compiled by mcs),
// whose Run interprets the bytes as calls on a small terrain (33 x 33 heights,
// 32 x 32 details in patches of 8, two splat layers at 16 x 16, a few trees).
// A refused region or array is a managed exception the script catches; no
// call may read or write outside the arrays or the terrain's storage (the
// sanitizers watch), and the heightmap keeps its size.
//
// Input: the script's bytes, a call at a time: an operation byte, four region
// values (one byte each: small signed values, or the top bytes for the
// extremes) and the operation's own bytes.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

namespace
{
MonoManager* s_Manager = nullptr;
MonoMethod* s_Run = nullptr;
TerrainData* s_Data = nullptr;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzTerrainBindings: %s\n", what);
    std::abort();
}

// The data folder (the engine assembly and the fuzz script) lies beside the
// binary, wherever the build folder is.
std::string DataFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        Fail("cannot find the binary's folder");
    path[length] = '\0';
    std::string folder(path);
    folder.resize(folder.rfind('/'));
    return folder + "/FuzzTerrainBindings.data";
}

// The terrain the calls work on, made afresh for every input so that one
// input's changes (resolutions, removed trees) do not carry over.
TerrainData* MakeTerrain()
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    data->Reset();
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(64, 10, 64));
    data->GetDetailDatabase().SetDetailResolution(32, 8);
    data->GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>(2));
    // The smallest maps: every input rebuilds them.
    data->GetSplatDatabase().SetBaseMapResolution(16);
    data->GetSplatDatabase().SetAlphamapResolution(16);
    data->GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(2));
    for (int i = 0; i < 4; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.2f * float(i + 1), 0.0f, 0.5f);
        tree.widthScale = tree.heightScale = 1.0f;
        data->GetTreeDatabase().GetInstances().push_back(tree);
    }
    return data;
}

void StartRuntime()
{
    const std::string dataFolder = DataFolder();
    std::string error;
    s_Manager = StartScriptedEngineForTools(dataFolder, error);
    if (s_Manager == nullptr)
        Fail(error.c_str());
    MonoClass* calls = s_Manager->GetMonoClassWithAssemblyName("Calls", "TerrainFuzz", "Assembly-CSharp.dll");
    s_Run = calls != nullptr ? mono_class_get_method_from_name(calls, "Run", 2) : nullptr;
    if (s_Run == nullptr)
        Fail("the fuzz script is missing");
}
}  // namespace

// Blocks that live as long as the process: the managed runtime's own (it
// cannot be started twice) and the 2D physics world, made on first use.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\nleak:mscorlib.dll.so\nleak:libbox2d.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    // The managed runtime takes SIGABRT for its own crash report; handing it
    // back lets libFuzzer keep the input of a failed check.
    std::signal(SIGABRT, SIG_DFL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainData* terrain = MakeTerrain();
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size != 0)
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), data, size);
    void* args[2] = {Scripting::ScriptingWrapperFor(terrain), bytes};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(s_Run, nullptr, args, &exception);
    // Only refusals are caught by the script: any other exception is a fault.
    if (exception != nullptr)
        Fail("a call raised what is not a refusal");
    if (terrain->GetHeightmap().GetWidth() != 33 || terrain->GetHeightmap().GetHeight() != 33)
        Fail("the heightmap changed its size");
    DestroySingleObject(terrain);
    return 0;
}
