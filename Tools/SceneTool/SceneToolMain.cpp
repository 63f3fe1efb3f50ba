// vezod-scenetool demo: renderer scene changes step by step, printed.
//
// Four game objects with a mesh filter and a mesh renderer share one
// two-submesh mesh; each step changes them the way scripts and the frame do
// and then prints every scene node (handle, owner, layer, world box,
// visibility byte, LOD fields, flags), the two update lists and the log.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// Messages caught by CaptureLog since the last Print, which shows and then clears them, so each
// message appears under the step that caused it.
std::vector<std::string> s_Log;

// The cleaned message is printed with the step it belongs to; the console
// copy (with file and line) is kept quiet.
bool CaptureLog(LogType, const char* format, va_list args)
{
    // vsnprintf cuts a message at 1023 characters; trailing newlines are stripped below so that an
    // entry prints as one line.
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    s_Log.push_back(line);
    return true;
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}

Vezod::RendererScene& Scene()
{
    return Vezod::GetRendererScene();
}

const char* OwnerName(const BaseRenderer* renderer)
{
    // A node can outlive its renderer: when D is destroyed during culling its node stays with a
    // null pointer, and prints as "(none)".
    if (renderer == nullptr)
        return "(none)";
    // The downcast is unchecked, so only renderers that are components may come here. The
    // one-frame draws are printed separately in RunDemo, by subset index.
    const Renderer* component = static_cast<const Renderer*>(renderer);
    return component->IsAttached() ? component->GetGameObject().GetName() : "(detached)";
}

void PrintList(const char* title, Renderer::UpdateList& list)
{
    printf("  %s:", title);
    // The list ends at the end() node, not at null. Nodes are only read, so printing does not
    // change what the next update pass will handle.
    for (const Renderer::UpdateListNode* node = list.front(); node != list.end(); node = node->GetNext())
        printf(" %s", OwnerName(node->GetData()));
    printf("\n");
}

// A handle is just an index into the scene's nodes, and a removal moves the last node into the
// gap, so the same handle can name another owner from one printed step to the next.
void Print(const char* step)
{
    printf("== %s\n", step);
    Vezod::RendererScene& scene = Scene();
    printf("  nodes %d (static %d, dynamic %d), pending removals %zu, dirty handles %zu\n", scene.GetNodeCount(),
           scene.GetStaticObjectCount(), scene.GetDynamicObjectCount(), scene.GetPendingRemovalCount(), scene.GetDirtyHandleCount());
    for (int h = 0; h < scene.GetNodeCount(); ++h)
    {
        const SceneNode& node = scene.GetNode(h);
        const AABB& box = scene.GetBoundingBox(h);
        printf("  [%d] %-6s layer %2u  centre (%g, %g, %g) extent (%g, %g, %g)  vis %u  lod %u/%u/%u%s%s%s\n", h, OwnerName(node.renderer),
               node.layer, box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z,
               scene.GetVisibility(h), node.lodDataIndex, node.lodGroupIndex, node.lodMask, node.dirtyBounds ? "  dirty" : "",
               node.disabled ? "  disabled" : "", node.needsCullCallback ? "  cull-callback" : "");
    }
    PrintList("update list", Renderer::GetRenderersToUpdate());
    PrintList("next frame", Renderer::GetNextFrameUpdateRenderers());
    for (const std::string& line : s_Log)
        printf("  log: %s\n", line.c_str());
    s_Log.clear();
}

// The handles go into the second of the two lists; the first is left as declared. The vector is
// taken by value, which gives a writable pointer and keeps the storage alive until the call
// returns.
void See(std::vector<uint32_t> handles)
{
    IndexList lists[2];
    lists[1].indices = handles.data();
    lists[1].size = static_cast<int>(handles.size());
    Scene().SceneAfterCullingOutputReady(lists);
}

// Submesh 0 is a flat quad at y 0 and submesh 1 a slanted one from y 2 to 4, so a printed box
// tells which submeshes were counted. Submesh 1 alone has centre (0, 3, 0) and extent (1, 1, 1).
// The caller owns the mesh and destroys it.
Mesh* MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("TwoQuads");
    const Vector3f positions[8] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 2, -1}, {1, 2, -1}, {1, 4, 1}, {-1, 4, 1}};
    mesh->SetVertices(positions, 8);
    // Both submeshes have to exist before index lists are stored for them. The indices count from
    // the start of the shared vertex array, hence 4 to 7 for the upper quad.
    mesh->SetSubMeshCount(2);
    const uint16_t low[6] = {0, 1, 2, 0, 2, 3}, high[6] = {4, 5, 6, 4, 6, 7};
    mesh->SetIndices(low, 6, 0, kPrimitiveTriangles);
    mesh->SetIndices(high, 6, 1, kPrimitiveTriangles);
    return mesh;
}

// The query's result is dereferenced untested, so the game object must be alive and have a mesh
// renderer.
MeshRenderer& RendererOf(Vezod::GameObject& gameObject)
{
    return *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
}

int RunDemo()
{
    // Classes must be registered and their tables built before MakeMesh can produce by class ID
    // and CreateGameObject can add components by name.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
    SetLogEntryHandler(QuietConsole);
    AddCleanLogEntryHandler(CaptureLog);

    Mesh* mesh = MakeMesh();
    std::vector<Vezod::GameObject*> objects;
    const char* names[4] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
    {
        // The closing nullptr ends the variable list of component names.
        Vezod::GameObject* gameObject = CreateGameObject(names[i], "MeshFilter", "MeshRenderer", nullptr);
        QueryTransform(*gameObject)->SetPosition(Vector3f(10.0f * i, 0, 0));
        static_cast<MeshFilter*>(gameObject->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(mesh);
        // Index i gives each object its own x (0, 10, 20, 30) and its own layer, so a node can be
        // recognised even where its owner's name is gone.
        gameObject->SetLayer(i);
        objects.push_back(gameObject);
    }
    Print("add: four renderers made, waiting in the update list");
    Renderer::UpdateAllRenderersInternal(true);
    Print("update pass: every renderer has a node");

    // Nodes 0 to 3 are A, B, C, D. Removing B leaves A, D, C, and the later update pass appends B
    // as node 3.
    RendererOf(*objects[1]).SetEnabled(false);
    Print("disable B: its node goes at once, D moves into its slot");
    RendererOf(*objects[1]).SetEnabled(true);
    Print("enable B: waits in the update list");
    Renderer::UpdateAllRenderersInternal(true);
    Print("update pass: B is back at the end");

    // C is node 2, so B, the last node, moves there: A, D, B.
    objects[2]->Deactivate(Vezod::kNormalDeactivate);
    Print("deactivate C: its node goes");

    QueryTransform(*objects[0])->SetPosition(Vector3f(0, 5, 0));
    Print("move A: its node waits in the dirty list");
    Scene().RecalculateDirtyBounds();
    Print("dirty bounds recalculated");

    // Node 1 is D by now, not B, so A and D are the ones marked as seen.
    See({0, 1});
    Print("a camera sees handles 0 and 1");

    // While this is set a removal is only queued, and no node changes its handle. It is lifted
    // before EndCameraRender applies the queue, after which B moves from node 2 to node 1.
    Scene().SetPreventAddRemoveRenderer(true);
    DestroyGameObjectHierarchy(*objects[3]);
    // Cleared so that the final loop does not destroy D a second time.
    objects[3] = nullptr;
    Print("destroy D while cameras cull: its node stays, disabled, pointing at nothing");
    Scene().SetPreventAddRemoveRenderer(false);
    Scene().EndCameraRender();
    Print("end of camera: the deferred removal applied");

    MeshRenderer& a = RendererOf(*objects[0]);
    // Two material slots give two subset indices to set, 0 and 1; index 7 further down falls
    // outside them.
    a.SetMaterialCount(2);
    a.SetSubsetIndex(0, 1);
    a.SetSubsetIndex(1, 1);
    // A stands at y 5 and the upper submesh spans y 2 to 4, so the box becomes centre (0, 8, 0),
    // extent (1, 1, 1).
    Scene().RecalculateDirtyBounds();
    Print("subset indices [1, 1] on A: its box is the upper submesh's");
    a.SetSubsetIndex(1, 5);
    a.SetSubsetIndex(0, 0);
    Scene().RecalculateDirtyBounds();
    Print("subset indices [0, 5] on A: submesh 5 of 2 adds nothing");
    a.SetSubsetIndex(7, 1);
    Scene().RecalculateDirtyBounds();
    Print("subset index 7 of 2 slots: ignored, the box recomputed");
    // These are the nearest handles on either side of the valid range, 0 to the node count minus
    // one.
    Scene().RemoveRenderer(-1);
    Scene().RemoveRenderer(Scene().GetNodeCount());
    Print("remove handles -1 and the node count");

    printf("== sorting keys of A\n");
    // The first pair is the baseline; the others lower the order or the layer by one, so each can
    // be compared with it alone.
    const struct
    {
        int layer;
        int16_t order;
    } keys[] = {{0, 0}, {0, -1}, {-1, 0}};
    for (const auto& key : keys)
        printf("  layer value %d, order %d: 0x%08X\n", key.layer, key.order, MakeSortingKey(key.layer, key.order));
    a.SetSortingOrder(-1);
    printf("  A with order -1: 0x%08X\n", a.GetSortingKey());

    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Element 13 of a column-major matrix is the y translation, so both draws are lifted by 3.
    matrix.m_Data[13] = 3;
    AddMeshIntermediateRenderer(matrix, mesh, MaterialReference(), 40, 1, true, 3, nullptr);
    AddMeshIntermediateRenderer(matrix, mesh, MaterialReference(), 7, 0, false, 1, nullptr);
    printf("== one-frame draws (layer 40 submesh 3, layer 7 submesh 1) in the scene's list\n");
    const IntermediateRenderers& draws = Scene().GetIntermediateRenderers();
    for (int i = 0; i < draws.GetCount(); ++i)
    {
        const SceneNode& node = draws.GetSceneNodes()[i];
        const AABB& box = draws.GetBoundingBoxes()[i];
        printf("  [%d] layer %u submesh %d  centre (%g, %g, %g) extent (%g, %g, %g)\n", i, node.layer, node.renderer->GetSubsetIndex(0),
               box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
    }
    printf("  render-mode sort bias: auto %g, important %g, not important %g\n", GetRenderModeSortBias(0), GetRenderModeSortBias(1),
           GetRenderModeSortBias(2));
    Scene().ClearIntermediateRenderers();
    printf("  after the frame: %d draws\n", Scene().GetIntermediateObjectCount());

    // Two calls are needed: the first only ages the sightings made by See, and the second finds no
    // new ones.
    Scene().NotifyInvisible();
    Print("next frame starts: last frame's sightings age");
    Scene().NotifyInvisible();
    Print("a frame without sightings: became-invisible sent");

    // The game objects go before the mesh, because their mesh filters share it.
    for (Vezod::GameObject* gameObject : objects)
        if (gameObject != nullptr)
            DestroyGameObjectHierarchy(*gameObject);
    DestroySingleObject(mesh);
    // The hidden identity transform A used while statically batched without a root.
    Renderer::CleanupClass();
    // Printed before the capture handler is removed, so messages from the clean-up still show.
    Print("everything destroyed");
    RemoveCleanLogEntryHandler(CaptureLog);
    SetLogEntryHandler(nullptr);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || strcmp(argv[1], "demo") != 0)
    {
        fprintf(stderr, "usage: vezod-scenetool demo\n");
        return 2;
    }
    // The memory manager is started before the registered initialisers run, and RunDemo stays
    // between them and their clean-up, since it makes and destroys engine objects.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = RunDemo();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
