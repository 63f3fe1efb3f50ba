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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialization/ProxyTransfer.h"
#include "Runtime/Serialization/SafeBinaryRead.h"
#include "Runtime/Serialization/TransferMetaFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
constexpr int kClassCount = 3;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzNavMeshComponents: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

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

// The bytes of the fields the class inherits from the component base, from
// its tree: they hold the owner, which only the loader may set.
size_t BaseFieldBytes(Object& object)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree);
    size_t bytes = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const std::string name = child.Name();
        if (name != "m_GameObject" && name != "m_Enabled")
            break;
        const TypeTreeNode* node = child.GetNode();
        Check(node->m_ByteSize > 0, "a base field of no fixed size");
        bytes += size_t(node->m_ByteSize);
        if ((node->m_MetaFlag & kMetaAlignAfter) != 0)
            bytes = (bytes + 3) & ~size_t(3);
    }
    return bytes;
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
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    ManagerContextInitializeClasses();
    Check(GetNavMeshManagerPtr() != nullptr, "the navigation manager was not started");
    SetIsWorldPlaying(true);
    Scene& s = s_Scene;
    s.time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s.time->Reset();
    SetManagerPtrInContext(ManagerContext::kTimeManager, s.time);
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
        s.base[which] = BaseFieldBytes(*objects[which]);
        Check(s.base[which] <= s.defaults[which][0].size(), "the base fields outgrow the record");
    }
}

std::vector<uint8_t> Record(int which, bool swap, const uint8_t* data, size_t size, bool cut)
{
    std::vector<uint8_t> record = s_Scene.defaults[which][swap ? 1 : 0];
    const size_t base = s_Scene.base[which];
    if (record.size() < base + size)
        record.resize(base + size);
    if (size != 0)
        std::memcpy(record.data() + base, data, size);
    if (cut)
        record.resize(base + size);
    return record;
}

void ReadTolerant(Object& object, const std::vector<uint8_t>& bytes, bool swap)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign_external(exact.get(), exact.get() + bytes.size());
    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    const TransferInstructionFlags flags = swap ? kTransferSwapBytes : kNoTransferInstructionFlags;
    reader.Init(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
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
void WritesBackWhole(Object& object)
{
    const std::vector<uint8_t> written = WriteStreamed<kSwap>(object);
    const ReadResult again = ReadStreamed<kSwap>(object, written);
    Check(!again.outOfBounds && again.endPosition == written.size(), "a written object does not read back whole");
    Check(WriteStreamed<kSwap>(object) == written, "an object read back writes other bytes");
}

template<bool kSwap>
void ReadOne(int which, const uint8_t* data, size_t size, bool cut, bool tolerant)
{
    Scene& s = s_Scene;
    Object& object = *s.objects[which];
    const std::vector<uint8_t> record = Record(which, kSwap, data, size, cut);
    bool whole = true;
    if (tolerant)
        ReadTolerant(object, record, kSwap);
    else
        whole = !ReadStreamed<kSwap>(object, record).outOfBounds;
    Load(object);
    if (whole)
        WritesBackWhole<kSwap>(object);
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
        {
            const std::vector<uint8_t>& record = s_Scene.defaults[which][swap];
            std::vector<uint8_t> seed(1, static_cast<uint8_t>(which | (swap << 4)));
            seed.insert(seed.end(), record.begin() + static_cast<std::ptrdiff_t>(s_Scene.base[which]), record.end());
            const std::string path = std::string(folder) + "/seed-" + std::to_string(which) + "-" + std::to_string(swap);
            if (FILE* file = std::fopen(path.c_str(), "wb"))
            {
                std::fwrite(seed.data(), 1, seed.size(), file);
                std::fclose(file);
            }
        }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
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

// Blocks that live as long as the process: the memory manager's large blocks
// and the 2D physics world, made on first use.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:BucketAllocator::AddLargeBlock\nleak:libbox2d.so\n";
}
