// 100,000 one-mesh trees scattered over a 1000 x 1000 m terrain, culled for
// one camera standing in the middle, beside its anchor in the same run: a
// plain loop over the instances computing each tree's world position and
// squared horizontal distance to the camera and sorting it into meshes
// (nearer than the billboard start), the billboard range (up to the tree
// distance) and the rest. The tree renderer walks its culling tree (leaves of
// up to 500 trees) and skips whole leaves beyond the tree distance; with the
// default billboard distance it also fills the per-tree properties of the
// trees it draws as meshes, which the plain loop does not.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
constexpr int kTrees = 100000;
constexpr float kTreeDistance = 200.0f, kCrossFade = 5.0f;
const Vector3f kCamera(500.0f, 20.0f, 500.0f);

void EnsureClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
}

TerrainData& Forest()
{
    static TerrainData* s_Data = [] {
        EnsureClasses();
        TerrainData* data = TerrainBuild::MakeTerrainData("Forest");
        TerrainBuild::SetFormulaHeights(*data, 129, Vector3f(1000.0f, 50.0f, 1000.0f), [](double, double) { return 0.0; });
        Vezod::GameObject* prefab = CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        MeshSpec spec;
        spec.name = "Trunk";
        spec.shape = "cube";
        std::string error;
        Object* mesh = MakeShapeMesh(spec, error);
        static_cast<MeshFilter*>(prefab->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        Renderer* renderer = static_cast<Renderer*>(prefab->QueryComponentImplementation(kRendererClassID));
        Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
        material->Reset();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
        TreePrototype prototype;
        prototype.prefab = prefab;
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.SetTreePrototypes({prototype});
        uint32_t seed = 7;
        const auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kTrees; ++i)
        {
            TreeInstance tree;
            const float x = next();
            tree.position = Vector3f(x, 0.0f, next());
            tree.widthScale = tree.heightScale = 1.0f;
            trees.GetInstances().push_back(tree);
        }
        return data;
    }();
    return *s_Data;
}

// Looking straight down over the whole terrain: every tree inside the view.
Matrix4x4f TopDown()
{
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = 0.0f;
    m.m_Data[0] = 1.0f / 600.0f;
    m.m_Data[9] = 1.0f / 600.0f;
    m.m_Data[6] = 1.0f / 1000.0f;
    m.m_Data[12] = -500.0f / 600.0f;
    m.m_Data[13] = -500.0f / 600.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// Arg: the billboard distance (50 m, the default, or 0: no mesh trees).
void BM_TreeRendererCullsForOneCamera(benchmark::State& state)
{
    TerrainData& data = Forest();
    TreeRenderer renderer(data.GetTreeDatabase(), Vector3f(0.0f, 0.0f, 0.0f));
    const Matrix4x4f worldToClip = TopDown();
    const float billboard = float(state.range(0));
    for (auto _ : state)
    {
        renderer.RenderFrom(kCamera, Vector3f(0.0f, 0.0f, 1.0f), worldToClip, kTreeDistance, billboard, kCrossFade, 0);
        benchmark::DoNotOptimize(renderer.GetVisibleMeshTrees().size());
    }
    state.counters["meshes"] = double(renderer.GetVisibleMeshTrees().size());
    state.counters["billboards"] = double(renderer.GetBillboardTrees().size());
}
BENCHMARK(BM_TreeRendererCullsForOneCamera)->Arg(50)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopOverTheInstances(benchmark::State& state)
{
    TerrainData& data = Forest();
    const std::vector<TreeInstance>& trees = data.GetTreeDatabase().GetInstances();
    const Vector3f size = data.GetHeightmap().GetSize();
    const float billboard = float(state.range(0));
    const float start = billboard + kCrossFade, startSqr = start * start, distanceSqr = kTreeDistance * kTreeDistance;
    std::vector<uint32_t> meshes, billboards;
    meshes.reserve(trees.size());
    billboards.reserve(trees.size());
    for (auto _ : state)
    {
        meshes.clear();
        billboards.clear();
        for (size_t i = 0; i < trees.size(); ++i)
        {
            const float x = trees[i].position.x * size.x - kCamera.x, z = trees[i].position.z * size.z - kCamera.z;
            const float d2 = x * x + z * z;
            if (d2 < startSqr)
                meshes.push_back(uint32_t(i));
            else if (d2 < distanceSqr)
                billboards.push_back(uint32_t(i));
        }
        benchmark::DoNotOptimize(meshes.data());
        benchmark::DoNotOptimize(billboards.data());
    }
    state.counters["meshes"] = double(meshes.size());
    state.counters["billboards"] = double(billboards.size());
}
BENCHMARK(BM_PlainLoopOverTheInstances)->Arg(50)->Arg(0)->Unit(benchmark::kMicrosecond);
}  // namespace
