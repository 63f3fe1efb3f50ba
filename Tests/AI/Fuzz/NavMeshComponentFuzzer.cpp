// Reads arbitrary bytes as the stored fields of one of the three navigation
// components (the agent, the obstacle, the off-mesh link) through the classes'
// own transfers on the real object model: with the streamed reader in either
// byte order, or with the tolerant reader under the class's own tree. The
// component read is live on the running navigation manager, over two tiles
// with a gap the link bridges: after the load-time checks and awake the
// manager runs frames (the crowd, the write-back, the obstacles and links),
// and the agent is asked for its path, queries and link data.
//
// Whatever the bytes, the reads stay inside them (an allocation of exactly
// their size), every agent's Transform and crowd position stay finite, the
// registries keep their three components, and an object read once writes and
// reads back to the same bytes.
//
// Input: a header byte (its value modulo 3 chooses the class; bit 4 the byte
// order; bit 5 cuts the record at the input's end; bit 6 the tolerant reader),
// then bytes laid over the class's own stored fields, which start after the
// component base's fields (the owner reference and the enabled flag, which
// the loader resolves and which are not the class's own). Each class's own
// record in both byte orders goes to VEZOD_FUZZ_SEED_DIR as a seed when it is set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

using EngineFuzz::Check;
using EngineFuzz::Fail;

namespace
{
constexpr int kClassCount = 3;

Transform& TransformOf(Vezod::GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentTransform());
}

struct Scene
{
    TimeManager* time = nullptr;
    NavMeshData* floor = nullptr;
    NavMeshAgent* agent = nullptr;
    NavMeshObstacle* obstacle = nullptr;
    OffMeshLink* link = nullptr;
    Object* objects[kClassCount] = {};
    std::vector<uint8_t> defaults[kClassCount][2];
    size_t base[kClassCount] = {};
};
Scene s_Scene;

template<class T>
T& Attach(Vezod::GameObject& gameObject, const char* className)
{
    std::string error;
    T* component = static_cast<T*>(AddComponent(gameObject, className, &error));
    if (component == nullptr)
        Fail("a navigation component could not be added");
    return *component;
}

Vezod::GameObject& MakeObject(const char* name, const Vector3f& position)
{
    Vezod::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    TransformOf(*gameObject).SetPosition(position);
    return *gameObject;
}

std::vector<uint8_t> Blob(int x)
{
    NavBuild::GridTileSpec spec;
    spec.tileX = x;
    spec.cells = 2;
    spec.height = [](float, float) { return 0.0f; };
    return NavBuild::WriteTileBlob(NavBuild::MakeGridTile(spec));
}

void Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        GetNavMeshManager().Update();
        GetNavMeshManager().UpdatePostScript();
    }
}

void StartRuntime()
{
    EngineFuzz::StartClasses(true);
    Check(GetNavMeshManagerPtr() != nullptr, "the navigation manager was not started");
    SetIsWorldPlaying(true);
    Scene& s = s_Scene;
    s.time = &EngineFuzz::MakeTimeManager();
    s.time->SetDeltaTimeHack(0.05f);

    s.floor = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    NavMeshData::Fields& fields = s.floor->GetFieldsForWriting();
    fields.m_NavMeshParams = NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    for (int x : {0, 2})
    {
        const std::vector<uint8_t> blob = Blob(x);
        fields.m_NavMeshTiles.emplace_back();
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
    }
    Check(GetNavMeshManager().LoadData(s.floor) != 0, "the floor did not load");

    s.agent = &Attach<NavMeshAgent>(MakeObject("Agent", Vector3f(3, 0, 4)), "NavMeshAgent");
    s.obstacle = &Attach<NavMeshObstacle>(MakeObject("Obstacle", Vector3f(5, 0.5f, 4)), "NavMeshObstacle");
    s.link = &Attach<OffMeshLink>(MakeObject("Link", Vector3f(12, 0, 4)), "OffMeshLink");
    s.link->SetAutoUpdatePositions(true);
    s.link->SetStartTransform(&TransformOf(MakeObject("Start", Vector3f(7.6f, 0, 4))));
    s.link->SetEndTransform(&TransformOf(MakeObject("End", Vector3f(16.4f, 0, 4))));
    Frames(1);
    Check(s.link->GetConnectionRef() != 0, "the link did not connect");
    Check(s.agent->SetDestination(Vector3f(21, 0, 4)), "the agent found no destination");

    Object* objects[kClassCount] = {s.agent, s.obstacle, s.link};
    for (int which = 0; which < kClassCount; ++which)
    {
        s.objects[which] = objects[which];
        s.defaults[which][0] = WriteStreamed<false>(*objects[which]);
        s.defaults[which][1] = WriteStreamed<true>(*objects[which]);
        s.base[which] = EngineFuzz::ComponentBaseBytes(*objects[which]);
        Check(s.base[which] <= s.defaults[which][0].size(), "the base fields outgrow the record");
    }
}

void Load(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Frames, then what scripts ask of the agent; every pose must stay finite.
void RunAndCheck()
{
    Scene& s = s_Scene;
    NavMeshAgent& agent = *s.agent;
    agent.SetDestination(Vector3f(21, 0, 4));
    Frames(3);
    NavMeshHit hit;
    NavMeshPath path;
    agent.SamplePathPosition(-1, 4.0f, &hit);
    agent.Raycast(Vector3f(7, 0, 1), &hit);
    agent.DistanceToEdge(&hit);
    agent.CalculatePolygonPath(Vector3f(20, 0, 3), &path);
    agent.CopyPath(&path);
    agent.SetPath(&path);
    OffMeshLinkData data;
    agent.GetNextOffMeshLinkData(&data);
    agent.GetCurrentOffMeshLinkData(&data);
    agent.GetRemainingDistance();
    Frames(2);
    Check(IsFinite(TransformOf(agent.GetGameObject()).GetPosition()), "the agent's transform is not finite");
    if (const Nav::dtCrowdAgent* crowdAgent = agent.GetInternalAgent())
        Check(IsFinite(Vector3f(crowdAgent->position)), "the crowd agent's position is not finite");
    const Nav::dtNavMesh* nav = GetNavMeshManager().GetInternalNavMesh();
    for (int t = 0; t < nav->getMaxTiles(); ++t)
    {
        const Nav::dtMeshTile* tile = nav->getTile(t);
        if (tile->header == nullptr)
            continue;
        for (int v = 0; v < 3 * tile->header->vertCount; ++v)
            Check(std::isfinite(tile->verts[v]), "a tile vertex is not finite");
        for (int v = 0; v < 3 * tile->header->detailVertCount; ++v)
            Check(std::isfinite(tile->detailVerts[v]), "a detail vertex is not finite");
    }
    Check(GetNavMeshManager().GetAgentCount() == 1 && GetNavMeshManager().GetObstacleCount() == 1 &&
              GetNavMeshManager().GetOffMeshLinkCount() == 1,
          "a registry lost or doubled a component");
    Check(s.agent->m_ManagerHandle == 0 && s.obstacle->m_ManagerHandle == 0 && s.link->m_ManagerHandle == 0, "a registry index changed");
}

template<bool kSwap>
void ReadOne(int which, const uint8_t* data, size_t size, bool cut, bool tolerant)
{
    Scene& s = s_Scene;
    Object& object = *s.objects[which];
    const std::vector<uint8_t> record = EngineFuzz::Overlay(s.defaults[which][kSwap ? 1 : 0], s.base[which], data, size, cut);
    bool whole = true;
    if (tolerant)
        EngineFuzz::ReadTolerant(object, record, kSwap);
    else
        whole = !ReadStreamed<kSwap>(object, record).outOfBounds;
    Load(object);
    if (whole)
        EngineFuzz::CheckWritesBackWhole<kSwap>(object);
    RunAndCheck();
    // The next input starts from the object as made, and the agent back at its start.
    Check(!ReadStreamed<kSwap>(object, s.defaults[which][kSwap ? 1 : 0]).outOfBounds, "an object's own record reads out of bounds");
    Load(object);
    s.agent->Warp(Vector3f(3, 0, 4));
    TransformOf(s.obstacle->GetGameObject()).SetPosition(Vector3f(5, 0.5f, 4));
}

void WriteSeeds(const char* folder)
{
    for (int which = 0; which < kClassCount; ++which)
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which) + "-" + std::to_string(swap), static_cast<uint8_t>(which | (swap << 4)),
                                  s_Scene.defaults[which][swap], s_Scene.base[which]);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzNavMeshComponents");
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int which = data[0] % kClassCount;
    const bool swap = (data[0] & 0x10) != 0;
    const bool cut = (data[0] & 0x20) != 0;
    const bool tolerant = (data[0] & 0x40) != 0;
    if (swap)
        ReadOne<true>(which, data + 1, size - 1, cut, tolerant);
    else
        ReadOne<false>(which, data + 1, size - 1, cut, tolerant);
    return 0;
}
