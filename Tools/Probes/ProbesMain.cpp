// vezod-probes: baked lighting data across scene loads, printed.
//
//   vezod-probes make DIR
//       writes four scenes into DIR with the data-folder builder: "level0"
//       (4 lightmaps, 2 realtime-GI atlases, light probes "Main", a probe
//       group), "level1" (3 lightmaps, 1 atlas, light probes "Annex"),
//       "level2" (2 lightmaps, a lightmaps mode of its own, light probes
//       "Garden") and "level3" (65530 lightmaps, which no load can append, and
//       1 atlas). Every scene has mesh renderers with lightmap indices, some
//       naming nothing of their scene.
//   vezod-probes DIR STEP...
//       runs the steps in order through the player's scene loading, from DIR:
//         --load SCENE       a single load
//         --additive SCENE   an additive load
//         --unload SCENE     unloads a loaded scene
//         --at X,Y,Z         interpolates the current light probes there
//       After each load and unload it prints the lightmap list and its scene
//       ranges, the realtime-GI atlases and ranges, the light probes in use,
//       every renderer's static and dynamic lightmap index, the probe groups
//       and what was logged; at each position the cell and its kind, the
//       walk's steps, the weights, the push t of an outer cell and the
//       interpolated probe's constant terms (the probes are baked from a light
//       field whose red, green and blue constants are x, y and z, so inside
//       the hull they read back the position).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
std::vector<std::string> s_Log;

// The lighting data's own messages are printed with the step they belong to;
// the others (the built-in resources this folder does not have) are not.
bool CaptureLog(LogType, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    for (const char* prefix : {"Can't append ", "The loaded level has a different lightmaps mode", "The light probes '"})
    {
        if (line.compare(0, strlen(prefix), prefix) == 0)
            s_Log.push_back(line);
    }
    return true;
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}

void StartEngine()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    InitPathNamePersistentManager();
    SetLogEntryHandler(QuietConsole);
    AddCleanLogEntryHandler(CaptureLog);
}

// ---------------------------------------------------------------------------
// make

struct RendererSpec
{
    const char* name;
    uint16_t staticIndex;
    uint16_t dynamicIndex;
};

struct SceneSpec
{
    const char* file;
    LightmapSettingsSpec lightmaps;
    const char* probesName;  // null: none
    std::vector<Vector3f> probes;
    std::vector<RendererSpec> renderers;
    bool probeGroup;
};

enum : int64_t
{
    kSettingsLocal = 1,
    kProbesLocal = 2,
    kMeshLocal = 3,
    kFirstObjectLocal = 100
};

template<class T>
T* Produce(int instanceID)
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
}

// The scene's objects under the instance IDs of its file's locals, written
// through the builder's writer with references relative to the file.
bool WriteScene(const std::string& folder, const SceneSpec& scene)
{
    const std::string path = folder + "/" + scene.file;
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter placeholder;
    if (!placeholder.WriteToFile(path) || manager.GetSerializedFileInternal(path) == nullptr)
        return false;
    const int fileIndex = manager.InsertPathNameInternal(path, false);
    auto id = [&](int64_t local) { return manager.GetInstanceIDFromPathAndFileID(path, local); };

    std::vector<std::pair<Object*, int64_t>> objects;
    LightmapSettingsSpec lightmaps = scene.lightmaps;
    if (scene.probesName != nullptr)
    {
        LightProbeSetSpec set;
        set.hash = Hash128(scene.probesName, strlen(scene.probesName));
        set.positions = scene.probes;
        std::string error;
        LightProbes* probes = MakeLightProbes(scene.probesName, {set}, PositionFieldProbe, error, id(kProbesLocal));
        if (probes == nullptr)
        {
            fprintf(stderr, "%s: %s\n", scene.file, error.c_str());
            return false;
        }
        lightmaps.lightProbes = probes;
        objects.push_back({probes, kProbesLocal});
    }
    objects.push_back({MakeLightmapSettings(lightmaps, id(kSettingsLocal)), kSettingsLocal});
    MeshSpec cube;
    cube.name = "Cube";
    cube.shape = "cube";
    std::string error;
    Object* mesh = MakeShapeMesh(cube, error, id(kMeshLocal));
    if (mesh == nullptr)
        return false;
    objects.push_back({mesh, kMeshLocal});

    int64_t local = kFirstObjectLocal;
    auto makeObject = [&](const char* name, float x) {
        Vezod::GameObject* gameObject = Produce<Vezod::GameObject>(id(local));
        Transform* transform = Produce<Transform>(id(local + 1));
        gameObject->SetName(name);
        gameObject->SetSelfActiveInternal(true);
        Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
        transform->SetLocalPositionOnCompareWithoutNotification(Vector3f(x, 0, 0));
        objects.push_back({gameObject, local});
        objects.push_back({transform, local + 1});
        local += 2;
        return gameObject;
    };
    float x = 0.0f;
    for (const RendererSpec& spec : scene.renderers)
    {
        Vezod::GameObject* gameObject = makeObject(spec.name, x += 2.0f);
        MeshFilter* filter = Produce<MeshFilter>(id(local));
        MeshRenderer* renderer = Produce<MeshRenderer>(id(local + 1));
        renderer->Reset();
        Vezod::GameObject::AddComponentInternal(*gameObject, *filter);
        Vezod::GameObject::AddComponentInternal(*gameObject, *renderer);
        filter->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        renderer->SetLightmapIndexRaw(kStaticLightmap, spec.staticIndex);
        renderer->SetLightmapIndexRaw(kDynamicLightmap, spec.dynamicIndex);
        objects.push_back({filter, local});
        objects.push_back({renderer, local + 1});
        local += 2;
    }
    if (scene.probeGroup)
    {
        Vezod::GameObject* gameObject = makeObject((std::string(scene.file) + " probes").c_str(), 0.0f);
        LightProbeGroup* group = MakeLightProbeGroup(id(local));
        Vezod::GameObject::AddComponentInternal(*gameObject, *group);
        objects.push_back({group, local});
        ++local;
    }

    SerializedFileWriter writer;
    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    for (const auto& object : objects)
        writer.AddObject(*object.first, object.second, kTransferFileReferences);
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    return writer.WriteToFile(path);
}

int Make(const std::string& folder)
{
    std::vector<SceneSpec> scenes(4);
    // Probes in general position: a cube's corners moved a little, and its centre.
    scenes[0] = {"level0", {4, 2, 1}, "Main",
                 {Vector3f(0.0f, 0.1f, 0.2f), Vector3f(4.1f, 0.0f, 0.3f), Vector3f(0.2f, 3.9f, 0.1f), Vector3f(0.3f, 0.2f, 4.2f),
                  Vector3f(4.0f, 4.2f, 0.1f), Vector3f(3.9f, 0.3f, 4.0f), Vector3f(0.1f, 4.1f, 3.8f), Vector3f(4.2f, 3.8f, 4.1f),
                  Vector3f(2.1f, 1.9f, 2.2f)},
                 {{"Floor", 0, 0}, {"Wall", 3, 1}, {"Sky", 0xFFFF, 0xFFFF}},
                 true};
    scenes[1] = {"level1", {3, 1, 1}, "Annex",
                 {Vector3f(10.0f, 0.0f, 0.0f), Vector3f(12.0f, 0.1f, 0.2f), Vector3f(10.2f, 2.1f, 0.1f), Vector3f(10.1f, 0.2f, 1.9f),
                  Vector3f(11.8f, 2.0f, 2.1f)},
                 {{"Door", 0, 0}, {"Porch", 2, 0}, {"Stray", 5, 3}, {"Marker", 0xFFFE, 0xFFFF}},
                 false};
    scenes[2] = {"level2", {2, 0, 2}, "Garden",
                 {Vector3f(-6.0f, 0.0f, 0.0f), Vector3f(-3.9f, 0.2f, 0.1f), Vector3f(-5.8f, 2.1f, 0.3f), Vector3f(-6.1f, 0.1f, 2.2f)},
                 {{"Hedge", 1, 0xFFFF}, {"Path", 0, 0xFFFF}},
                 false};
    scenes[3] = {"level3", {65530, 1, 1}, nullptr, {}, {{"Tower", 0, 0}, {"Spire", 7, 0}}, false};
    for (const SceneSpec& scene : scenes)
    {
        if (!WriteScene(folder, scene))
        {
            fprintf(stderr, "vezod-probes: cannot write %s/%s\n", folder.c_str(), scene.file);
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// run

std::string IndexText(uint16_t index)
{
    if (index == 0xFFFF)
        return "none";
    if (index == 0xFFFE)
        return "reserved";
    return std::to_string(index);
}

std::string RangesText(const dynamic_array<SceneRange>& ranges)
{
    std::string text;
    for (const SceneRange& range : ranges)
        text += " (scene " + std::to_string(range.sceneHandle) + ": " + std::to_string(range.startIndex) + " + " + std::to_string(range.size) + ")";
    return text.empty() ? " none" : text;
}

void PrintState()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
    {
        printf("  no lightmap settings\n");
    }
    else
    {
        printf("  lightmaps %zu, mode %d, ranges%s\n", settings->GetLightmaps().size(), settings->GetLightmapsMode(),
               RangesText(settings->GetLightmapSceneRanges()).c_str());
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        printf("  realtime-GI atlases %zu, systems %zu, ranges%s\n", mapping.GetSystemAtlases().size(), mapping.GetSystems().size(),
               RangesText(mapping.GetSceneRanges()).c_str());
        const LightProbes* probes = settings->GetLightProbes();
        if (probes == nullptr)
            printf("  light probes: none\n");
        else
        {
            int inner = 0;
            for (const Tetrahedron& cell : probes->GetLightProbeData().m_Tetrahedralization.m_Tetrahedra)
                inner += cell.IsOuterCell() ? 0 : 1;
            const size_t cells = probes->GetLightProbeData().m_Tetrahedralization.m_Tetrahedra.size();
            printf("  light probes \"%s\": %d probes, %zu cells (%d inner, %zu outer)%s%s\n", probes->GetName(), probes->GetNumProbes(), cells,
                   inner, cells - inner, settings->AreLightProbesBaked() ? ", baked" : "",
                   settings->HasLightProbeTetrahedra() ? ", tetrahedralised" : "");
        }
    }
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(kMeshRendererClassID, renderers);
    std::map<std::string, const MeshRenderer*> byName;
    for (Object* object : renderers)
    {
        const MeshRenderer* renderer = static_cast<const MeshRenderer*>(object);
        byName[renderer->IsAttached() ? renderer->GetGameObject().GetName() : "(detached)"] = renderer;
    }
    printf("  renderers:");
    for (const auto& entry : byName)
        printf(" %s %s/%s", entry.first.c_str(), IndexText(entry.second->GetLightmapIndexRaw(kStaticLightmap)).c_str(),
               IndexText(entry.second->GetLightmapIndexRaw(kDynamicLightmap)).c_str());
    printf("\n  probe groups:");
    LightProbeGroupList& groups = GetLightProbeGroups();
    for (const LightProbeGroupNode* node = groups.front(); node != groups.end(); node = node->GetNext())
        printf(" \"%s\"", node->GetData()->GetGameObject().GetName());
    printf("\n");
    for (const std::string& line : s_Log)
        printf("  log: %s\n", line.c_str());
    s_Log.clear();
}

void PrintAt(const Vector3f& position)
{
    printf("== at (%g, %g, %g)\n", position.x, position.y, position.z);
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr || !probes->HasTetrahedra())
    {
        printf("  no light probes to interpolate\n");
        return;
    }
    int cell = -1, steps = 0;
    Vector4f weights(0, 0, 0, 0);
    float t = 0.0f;
    probes->GetLightProbeData().GetLightProbeInterpolationWeights(position, cell, weights, t, steps);
    const Tetrahedron& found = probes->GetLightProbeData().m_Tetrahedralization.m_Tetrahedra[cell];
    printf("  cell %d (%s), steps %d, weights (%.4f, %.4f, %.4f, %.4f)", cell,
           found.IsOuterCell() ? (found.HasCubicRows() ? "outer, cubic" : "outer, quadratic") : "inner", steps, weights.x, weights.y, weights.z,
           weights.w);
    if (found.IsOuterCell())
        printf(", t %.4f", t);
    printf("\n");
    // The blend in linear space, and as the render loops get it, in the
    // project's colour space (gamma without player settings).
    SphericalHarmonicsL2 linear;
    linear.SetZero();
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    for (int i = 0; i < (found.IsOuterCell() ? 3 : 4); ++i)
    {
        SphericalHarmonicsL2 vertex;
        probes->GetCombinedProbe(static_cast<unsigned int>(found.indices[i]), 1.0f, vertex);
        linear.AddWeighted(vertex, w[i]);
    }
    SphericalHarmonicsL2 probe;
    int hint = -1;
    probes->GetInterpolatedLightProbe(position, 1.0f, hint, weights, t, probe);
    printf("  probe constants: linear (%.4f, %.4f, %.4f), %s (%.4f, %.4f, %.4f)\n", linear.sh[0], linear.sh[9], linear.sh[18],
           GetActiveColorSpace() == kGammaColorSpace ? "gamma" : "active space", probe.sh[0], probe.sh[9], probe.sh[18]);
}

bool ParsePosition(const char* text, Vector3f& position)
{
    return sscanf(text, "%f,%f,%f", &position.x, &position.y, &position.z) == 3;
}

int Run(const std::string& folder, int argc, char** argv)
{
    File::SetCurrentDirectory(folder);
    SceneManager& scenes = GetSceneManager();
    std::map<std::string, VezodScene*> loaded;
    for (int i = 0; i < argc; ++i)
    {
        const std::string step = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
        {
            fprintf(stderr, "vezod-probes: %s needs a value\n", step.c_str());
            return 2;
        }
        ++i;
        if (step == "--load" || step == "--additive")
        {
            const bool additive = step == "--additive";
            VezodScene* scene = scenes.LoadScene(value, "", -1, additive ? SceneManager::kLoadSceneAdditive : SceneManager::kLoadSceneSingle);
            loaded[value] = scene;
            // The frame after a load: an additive load leaves its renderers to
            // the frame's update pass, which gives them their places in the
            // renderer scene (where an unload finds the indices to shift).
            Renderer::UpdateAllRenderersInternal(true);
            printf("== %s %s (scene %d)\n", additive ? "additive load of" : "load of", value, scene != nullptr ? scene->GetHandle() : -1);
            PrintState();
        }
        else if (step == "--unload")
        {
            auto found = loaded.find(value);
            const bool done = found != loaded.end() && scenes.UnloadScene(found->second);
            if (done)
                loaded.erase(found);
            printf("== unload of %s%s\n", value, done ? "" : ": refused");
            PrintState();
        }
        else if (step == "--at")
        {
            Vector3f position;
            if (!ParsePosition(value, position))
            {
                fprintf(stderr, "vezod-probes: --at %s: needs X,Y,Z\n", value);
                return 2;
            }
            PrintAt(position);
        }
        else
        {
            fprintf(stderr, "vezod-probes: unknown step %s\n", step.c_str());
            return 2;
        }
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: vezod-probes make DIR | vezod-probes DIR [--load|--additive|--unload SCENE | --at X,Y,Z]...\n");
        return 2;
    }
    StartEngine();
    const int result = strcmp(argv[1], "make") == 0 ? Make(argv[2]) : Run(argv[1], argc - 2, argv + 2);
    return result;
}
