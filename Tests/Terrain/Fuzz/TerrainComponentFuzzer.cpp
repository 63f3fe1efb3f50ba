// Reads arbitrary bytes as a stored terrain component through the class's own
// transfer on the real object model (either streamed byte order, or the
// tolerant reader over the class's own stored tree), attaches it to a game
// object with a transform as a load does (unless the stored owner already
// names one), checks and awakes it, and then works it the way the player's
// frames do: the terrain manager culls it for a moving camera for three
// frames (patches chosen, neighbours linked, one-frame renderers queued, tree
// and detail records kept), heights are read through the manager, its
// materials and lightmap settings are asked for, its notices are sent, and
// everything is destroyed. Whatever the bytes (settings of any value, a data
// reference to nothing, to the resident demo terrain or to an object of
// another class), nothing reads or writes outside what the objects hold.
//
// Input: a header byte (bits 0-1 choose the reader: native, swapped,
// tolerant; bits 2-3 the data reference: as stored, the demo terrain, none),
// then the stored fields. A terrain of the demo's data goes to
// VEZOD_FUZZ_SEED_DIR in both byte orders when it is set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

using EngineFuzz::Check;

namespace
{
struct State
{
    Texture2D* layers[4] = {};
    Texture2D* grass = nullptr;
    TerrainData* demo = nullptr;
    TimeManager* time = nullptr;
    TerrainManager manager;
    std::vector<uint8_t> seeds[2];
};
State* s_State;

Terrain* MakeTerrain()
{
    Terrain* terrain = static_cast<Terrain*>(Object::Produce(kTerrainClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Check(terrain != nullptr, "the terrain class is not registered");
    terrain->Reset();
    return terrain;
}

void StartRuntime()
{
    EngineFuzz::StartClasses(false);
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
    s_State = new State();
    State& s = *s_State;
    s.time = &EngineFuzz::MakeTimeManager();
    for (int i = 0; i < 4; ++i)
        s.layers[i] = TerrainBuild::MakeCheckerTexture("Layer", 16, ColorRGBA32(uint8_t(60 * i), 90, 30, 255), ColorRGBA32(200, 100, 50, 255), 2);
    s.grass = TerrainBuild::MakeCheckerTexture("Blade", 8, ColorRGBA32(40, 160, 40, 255), ColorRGBA32(60, 180, 60, 0), 2);
    s.demo = TerrainBuild::MakeTerrainData("Demo");
    TerrainBuild::BuildDemoTerrain(*s.demo, s.layers, s.grass, nullptr);
    SetITerrainManager(&s.manager);
    Terrain* seed = MakeTerrain();
    seed->SetTerrainData(PPtr<TerrainData>(s.demo));
    seed->SetHeightmapPixelError(1.0f);
    seed->SetSplatMapDistance(45.0f);
    s.seeds[0] = WriteStreamed<false>(*seed);
    s.seeds[1] = WriteStreamed<true>(*seed);
    DestroySingleObject(seed);
}

void WriteSeeds(const char* folder)
{
    for (int which = 0; which < 2; ++which)
        EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which), static_cast<uint8_t>(which), s_State->seeds[which], 0);  // native, then swapped; the data as stored
}

void Work(Terrain& terrain, Camera& camera)
{
    State& s = *s_State;
    TerrainManager& manager = s.manager;
    Transform* eye = QueryTransform(camera.GetGameObject());
    const Vector3f places[3] = {Vector3f(-10, 20, -10), Vector3f(30, 4, 30), Vector3f(1e6f, -1e6f, 0)};
    for (const Vector3f& place : places)
    {
        eye->SetPosition(place);
        manager.CullAllTerrains(&camera, camera.GetCullingMask());
        for (const Terrain::CameraRenderers& record : terrain.GetRenderers())
            Check(record.terrain != nullptr, "a camera's record lost its quadtree renderer");
        camera.GetIntermediateRenderers().Clear(0);
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->ClearIntermediateRenderers();
        s.time->Update();
    }
    dynamic_array<SceneNode> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    manager.CollectTreeRenderers(&camera, nodes, bounds);
    Check(nodes.size() == bounds.size(), "tree renderers and their bounds differ in count");
    if (TerrainData* data = terrain.GetTerrainData())
    {
        const Vector3f size = data->GetHeightmap().GetSize();
        const float probes[] = {-1.0f, 0.0f, 0.5f, 1.0f, NAN};
        for (float u : probes)
        {
            float height = 0;
            (void)manager.GetInterpolatedHeight(data, Vector3f(0, 0, 0), Vector3f(u * size.x, 0, u * size.z), height);
        }
        terrain.OnTerrainChanged(TerrainData::kChangedHeights | TerrainData::kChangedHeightsLodPending | TerrainData::kChangedTrees | TerrainData::kChangedDirtyDetailsNow);
        terrain.OnTreeUpdated(0);
        terrain.OnTreeUpdated(-5);
    }
    dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
    terrain.GetMaterials(materials);
    (void)terrain.TryGetSplatBaseMaterial();
    terrain.SetNeighbors(&terrain, nullptr, &terrain, nullptr);
    eye->SetPosition(Vector3f(5, 5, 5));
    manager.CullAllTerrains(&camera, camera.GetCullingMask());
    camera.GetIntermediateRenderers().Clear(0);
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    terrain.SetNeighbors(nullptr, nullptr, nullptr, nullptr);
    manager.ClearLightmapsOnAllTerrains();
    terrain.GarbageCollectRenderers();
    terrain.Flush();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzTerrainComponent");
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 14))
        return 0;
    const int reader = (data[0] & 3) % 3;
    const int reference = ((data[0] >> 2) & 3) % 3;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    Vezod::GameObject* owner = CreateGameObject("Terrain", "Transform", nullptr);
    Vezod::GameObject* eyeObject = CreateGameObject("Eye", "Transform", nullptr);
    std::string error;
    Camera* camera = static_cast<Camera*>(AddComponent(*eyeObject, kCameraClassID, nullptr, &error));
    Check(camera != nullptr, "no camera could be added");
    Terrain* terrain = MakeTerrain();
    const int terrainID = terrain->GetInstanceID();
    if (reader == 0)
        ReadStreamed<false>(*terrain, bytes);
    else if (reader == 1)
        ReadStreamed<true>(*terrain, bytes);
    else
        EngineFuzz::ReadTolerant(*terrain, bytes, false);
    if (reference == 1)
        terrain->SetTerrainData(PPtr<TerrainData>(s_State->demo));
    else if (reference == 2)
        terrain->SetTerrainData(PPtr<TerrainData>());
    // A load links a component to the owner its file names; one read without
    // an owner is linked to the fuzzer's game object.
    if (!terrain->IsAttached())
        Vezod::GameObject::AddComponentInternal(*owner, *terrain);
    terrain->CheckConsistency();
    terrain->AwakeFromLoad(kDidLoadFromDisk);
    Work(*terrain, *camera);
    // The owner goes with its components; a terrain the stored bytes linked
    // to another owner goes on its own.
    const int ownerID = owner->GetInstanceID(), eyeID = eyeObject->GetInstanceID();
    if (Object* object = Object::IDToPointer(terrainID))
        DestroyObjectHighLevel(object, true);
    if (Object* object = Object::IDToPointer(ownerID))
        DestroyObjectHighLevel(object, true);
    if (Object* object = Object::IDToPointer(eyeID))
        DestroyObjectHighLevel(object, true);
    Check(s_State->manager.GetActiveTerrains().empty(), "a destroyed terrain stayed with the terrain manager");
    return 0;
}
