// The detail renderer with a patch-mesh builder of the test's own (a box
// over each patch, for the modes a case names): the patch range around the
// camera, what is grabbed, tested, drawn and erased, the property block of
// each mode, the camera vectors, the materials and their fallback, and
// hostile distances and sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"

namespace
{
// What the builder made, and which modes it makes meshes for.
std::vector<std::tuple<int, int, int>> s_Built;
std::set<int> s_BuiltModes;
std::vector<int> s_Meshes;
std::vector<float> s_Densities;

// A box over the patch's area, one unit high.
Mesh* BoxOverPatch(TerrainData& data, int patchX, int patchZ, const Vector3f& size, DetailRenderMode mode, float density)
{
    s_Built.push_back(std::make_tuple(patchX, patchZ, int(mode)));
    s_Densities.push_back(density);
    if (s_BuiltModes.count(int(mode)) == 0)
        return nullptr;
    const int n = data.GetDetailDatabase().GetPatchCount();
    const float w = size.x / float(n), d = size.z / float(n);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    const Vector3f corners[4] = {Vector3f(patchX * w, 0, patchZ * d), Vector3f((patchX + 1) * w, 0, patchZ * d),
                                 Vector3f(patchX * w, 1, (patchZ + 1) * d), Vector3f((patchX + 1) * w, 1, (patchZ + 1) * d)};
    mesh->SetVertices(corners, 4);
    const uint16_t triangles[6] = {0, 2, 1, 1, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    s_Meshes.push_back(mesh->GetInstanceID());
    return mesh;
}

// Everything inside the clip cube: frustum tests pass, distances decide.
Matrix4x4f SeeEverything()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(0.0001f, 0.0001f, 0.0001f));
    return m;
}

class DetailRendererTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        s_Built.clear();
        s_Meshes.clear();
        s_BuiltModes = {int(kDetailRenderVertexLit), int(kDetailRenderWaving)};
        m_Saved = DetailRenderer::GetMeshBuilder();
        DetailRenderer::SetMeshBuilder(&BoxOverPatch);
        for (const char* name : {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
                                 "Hidden/TerrainEngine/Details/WavingDoublePass"})
            UseShader(TestShaderText(name, "_MainTex (\"A\", 2D) = \"white\" {} _Cutoff (\"C\", Float) = 0.5"));
        SetHeights(33, Vector3f(400, 10, 400), [](double, double) { return 0.0; });
        Texture2D& blade = MakeTexture(8, 8, [](int, int) { return ColorRGBA32(90, 200, 60, 255); });
        std::vector<DetailPrototype> prototypes(1);
        prototypes[0].prototypeTexture = &blade;
        Details().SetDetailPrototypes(prototypes);
    }
    void TearDown() override
    {
        if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
            scene->ClearIntermediateRenderers();
        DetailRenderer::SetMeshBuilder(m_Saved);
        TerrainRenderTest::TearDown();
    }

    DetailDatabase& Details() { return Data().GetDetailDatabase(); }
    // N x N patches; the listed patches get one object per sample.
    void Paint(int patchCount, const std::vector<std::pair<int, int>>& patches)
    {
        Details().SetDetailResolution(patchCount * 8, 8);
        std::vector<int> ones(64, 1);
        for (const std::pair<int, int>& p : patches)
            Details().SetLayer(p.first * 8, p.second * 8, 8, 8, 0, ones.data());
    }
    IntermediateRenderers& Queued() { return Vezod::GetRendererScene().GetIntermediateRenderers(); }
    std::set<std::pair<int, int>> DrawnPatches(const DetailRenderer& renderer, int mode)
    {
        std::set<std::pair<int, int>> drawn;
        for (const auto& entry : renderer.GetCache(mode))
            if (entry.second.visible)
                drawn.insert(std::make_pair(entry.second.x, entry.second.z));
        return drawn;
    }
    void RenderAt(DetailRenderer& renderer, const Vector3f& camera, float distance, bool collect = true, float density = 1.0f)
    {
        Vezod::GetRendererScene().ClearIntermediateRenderers();
        renderer.RenderFrom(nullptr, camera, SeeEverything(), Vector3f(0, 1, 0), Vector3f(1, 0, 0), distance, 5, density, collect);
    }

    DetailRenderer::MeshBuilder m_Saved = nullptr;
};
}  // namespace

TEST_F(DetailRendererTest, TheRangeAroundTheCameraAndWhatIsDrawnInIt)
{
    // Four patches of 100 over a 400 x 400 terrain, all painted.
    std::vector<std::pair<int, int>> all;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
            all.push_back(std::make_pair(x, z));
    Paint(4, all);
    DetailRenderer renderer(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    RenderAt(renderer, Vector3f(50, 10, 50), 80.0f);
    // cx = cz = 1, rx = rz = 2: patches 0 to 3 both ways.
    EXPECT_EQ(renderer.GetLastRange().minX, 0);
    EXPECT_EQ(renderer.GetLastRange().maxX, 3);
    EXPECT_EQ(renderer.GetLastRange().minZ, 0);
    EXPECT_EQ(renderer.GetLastRange().maxZ, 3);
    // Within 80 of (50, 10, 50): the four patches round the corner.
    const std::set<std::pair<int, int>> near = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(DrawnPatches(renderer, kDetailRenderWaving), near);
    EXPECT_EQ(DrawnPatches(renderer, kDetailRenderVertexLit), near);
    EXPECT_EQ(renderer.GetLastDrawCount(), 8);
    EXPECT_EQ(Queued().GetCount(), 8);
    // Every patch of the range was built once per mode (the billboard mode's
    // shader runs on this device); the builder made no billboards, so those
    // entries are empty and never drawn.
    EXPECT_EQ(s_Built.size(), 16u * 3u);
    EXPECT_TRUE(DrawnPatches(renderer, kDetailRenderBillboard).empty());
    EXPECT_EQ(renderer.GetCache(kDetailRenderBillboard).size(), 16u);
    EXPECT_TRUE(renderer.GetCache(kDetailRenderBillboard).begin()->second.meshEmpty);
    // Drawn with the mode's material, translated by the terrain position.
    const MeshIntermediateRenderer& first = *static_cast<MeshIntermediateRenderer*>(Queued().GetSceneNodes()[0].renderer);
    EXPECT_EQ(first.GetMaterial(0).GetInstanceID(), renderer.GetMaterial(kDetailRenderVertexLit)->GetInstanceID());
    EXPECT_EQ(first.GetCastShadows(), 0);
    EXPECT_EQ(first.GetLayer(), 5);
    EXPECT_EQ(first.GetLightmapIndexInt(kStaticLightmap), -1);
    // A second render reuses the meshes.
    RenderAt(renderer, Vector3f(50, 10, 50), 80.0f);
    EXPECT_EQ(s_Built.size(), 48u);
    EXPECT_EQ(renderer.GetRenderCount(), 2);
}

TEST_F(DetailRendererTest, EmptyPatchesAreNeverGrabbedAndCollectingErasesWhatARenderDidNotGrab)
{
    // Eight patches of 50; only three painted.
    Paint(8, {{0, 0}, {1, 1}, {7, 7}});
    DetailRenderer renderer(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    RenderAt(renderer, Vector3f(25, 10, 25), 40.0f);
    // cx = floor(25 * 8 / 400 + 0.5) = 1, rx = int(ceil(0.8) + 1) = 2: 0 .. 3.
    EXPECT_EQ(renderer.GetLastRange().maxX, 3);
    EXPECT_EQ(renderer.GetCache(kDetailRenderWaving).size(), 2u) << "(0, 0) and (1, 1); the empty ones get no entry";
    const int firstMesh = s_Meshes.front();
    // Far corner: the first two entries were not grabbed and go, meshes too.
    RenderAt(renderer, Vector3f(375, 10, 375), 40.0f);
    ASSERT_EQ(renderer.GetCache(kDetailRenderWaving).size(), 1u);
    EXPECT_EQ(renderer.GetCache(kDetailRenderWaving).begin()->second.x, 7);
    EXPECT_EQ(Object::IDToPointer(firstMesh), nullptr);
    // Without collecting, every painted patch gets an entry; those beyond the
    // range's upper bounds are not visible.
    RenderAt(renderer, Vector3f(25, 10, 25), 40.0f, false);
    EXPECT_EQ(renderer.GetCache(kDetailRenderWaving).size(), 3u);
    EXPECT_EQ(DrawnPatches(renderer, kDetailRenderWaving), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
}

TEST_F(DetailRendererTest, EachModesBlockCarriesTheWindAndCameraValues)
{
    Paint(4, {{0, 0}});
    Details().SetWavingGrassSpeed(0.75f);
    Details().SetWavingGrassAmount(0.25f);
    Details().SetWavingGrassTint(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    DetailRenderer renderer(PPtr<TerrainData>(&Data()), Vector3f(10, 0, 20));
    Vezod::GetRendererScene().ClearIntermediateRenderers();
    renderer.RenderFrom(nullptr, Vector3f(40, 5, 60), SeeEverything(), Vector3f(0, 0.6f, 0.8f), Vector3f(1, 0, 0), 50.0f, 0, 1.0f, true);
    ASSERT_EQ(Queued().GetCount(), 2);
    const float waveTime = renderer.GetWaveTime();
    EXPECT_EQ(waveTime, 0.0f) << "not playing: the wave time stands still";
    for (int i = 0; i < 2; ++i)
    {
        const BaseRenderer& draw = *Queued().GetSceneNodes()[i].renderer;
        const MaterialPropertyBlock& block = *draw.GetCustomProperties();
        const bool vertexLit = draw.GetMaterial(0).GetInstanceID() == renderer.GetMaterial(kDetailRenderVertexLit)->GetInstanceID();
        EXPECT_EQ(*block.FindFloat(TerrainPropertyName("_maxDistanceSqr")), 2500.0f);
        const float* position = block.FindVector(TerrainPropertyName("_CameraPosition"));
        EXPECT_EQ(Vector4f(position[0], position[1], position[2], position[3]), Vector4f(30, 5, 40, 1.0f / 2500.0f));
        const float* wave = block.FindVector(TerrainPropertyName("_WaveAndDistance"));
        EXPECT_EQ(wave[0], waveTime);
        EXPECT_FLOAT_EQ(wave[1], 0.75f * 0.4f);
        EXPECT_EQ(wave[2], vertexLit ? 0.0f : 0.25f * 6.0f) << (vertexLit ? "vertex-lit does not wave" : "waving");
        EXPECT_EQ(wave[3], 2500.0f);
        const float* up = block.FindVector(TerrainPropertyName("_CameraUp"));
        EXPECT_EQ(Vector4f(up[0], up[1], up[2], up[3]), Vector4f(0, 0.6f, 0.8f, 0));
        ColorRGBAf tint;
        ASSERT_TRUE(block.GetColor(TerrainPropertyName("_WavingTint"), tint));
        EXPECT_FLOAT_EQ(tint.g, 0.25f);
    }
}

TEST_F(DetailRendererTest, ACameraLookingStraightDownHasNoBillboardAxes)
{
    Paint(4, {{0, 0}});
    DetailRenderer renderer(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    Vezod::GameObject& eye = MakeGameObject("Eye");
    std::string error;
    Camera* camera = static_cast<Camera*>(AddComponent(eye, kCameraClassID, nullptr, &error));
    ASSERT_NE(camera, nullptr) << error;
    QueryTransform(eye)->SetPosition(Vector3f(50, 30, 50));
    QueryTransform(eye)->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f));
    Vezod::GetRendererScene().ClearIntermediateRenderers();
    renderer.Render(camera, 80.0f, 0, 1.0f, true);
    // The camera's own list when the camera code installed its lookup, else the scene's.
    IntermediateRenderers& list = camera->GetIntermediateRenderers().GetCount() > 0 ? camera->GetIntermediateRenderers() : Queued();
    ASSERT_GT(list.GetCount(), 0);
    const MaterialPropertyBlock& block = *list.GetSceneNodes()[0].renderer->GetCustomProperties();
    const float* up = block.FindVector(TerrainPropertyName("_CameraUp"));
    const float* right = block.FindVector(TerrainPropertyName("_CameraRight"));
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(up[c], 0.0f, 1e-6f);
        EXPECT_NEAR(right[c], 0.0f, 1e-6f);
    }
    list.Clear(0);
}

TEST_F(DetailRendererTest, HostileDistancesAndSizesGiveClampedRangesAndNothingBroken)
{
    Paint(4, {{0, 0}, {3, 3}});
    DetailRenderer renderer(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    // A view distance of 1e30: the range is the whole terrain, and its
    // squared distance is infinite (everything within it).
    RenderAt(renderer, Vector3f(50, 10, 50), 1e30f);
    EXPECT_EQ(renderer.GetLastRange().minX, 0);
    EXPECT_EQ(renderer.GetLastRange().maxX, 3);
    EXPECT_EQ(DrawnPatches(renderer, kDetailRenderWaving).size(), 2u);
    // A camera far off and NaN: clamped, nothing undefined. The entries the
    // previous render found visible draw once more (a render draws what is
    // flagged, then drops what it did not grab).
    RenderAt(renderer, Vector3f(-1e30f, NAN, 1e30f), 80.0f);
    EXPECT_EQ(renderer.GetLastRange().minX, 0);
    EXPECT_EQ(renderer.GetLastRange().maxX, 1);
    EXPECT_EQ(renderer.GetLastRange().minZ, 2);
    EXPECT_EQ(renderer.GetLastRange().maxZ, 3);
    RenderAt(renderer, Vector3f(-1e30f, NAN, 1e30f), 80.0f);
    EXPECT_EQ(renderer.GetLastDrawCount(), 0);
    // Densities beyond 0 .. 1 reach the builder clamped.
    renderer.ReloadAllDetails();
    s_Densities.clear();
    RenderAt(renderer, Vector3f(50, 10, 50), 80.0f, true, 2.0f);
    renderer.ReloadAllDetails();
    RenderAt(renderer, Vector3f(50, 10, 50), 80.0f, true, -1.0f);
    renderer.ReloadAllDetails();
    RenderAt(renderer, Vector3f(50, 10, 50), 80.0f, true, NAN);
    ASSERT_EQ(s_Densities.size(), 18u) << "two painted patches in range, three modes, three renders";
    EXPECT_EQ(s_Densities[0], 1.0f);
    EXPECT_EQ(s_Densities[6], 0.0f);
    EXPECT_EQ(s_Densities[12], 0.0f);
    // No patches (N = 0): nothing is drawn, the counter still advances.
    Details().SetDetailResolution(0, 8);
    const int before = renderer.GetRenderCount();
    RenderAt(renderer, Vector3f(50, 10, 50), 80.0f);
    EXPECT_EQ(renderer.GetRenderCount(), before + 1);
    EXPECT_EQ(renderer.GetLastDrawCount(), 0);
    // A terrain of no extent has no patch positions: nothing is drawn.
    Paint(4, {{0, 0}});
    Data().GetHeightmap().SetSize(Vector3f(0, 10, 0));
    RenderAt(renderer, Vector3f(0, 0, 0), 80.0f);
    EXPECT_EQ(renderer.GetLastDrawCount(), 0);
}

TEST_F(DetailRendererTest, MissingDetailShadersFallBackToDiffuseOncePerRenderer)
{
    DetailRenderer present(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    for (int mode = 0; mode < 3; ++mode)
    {
        ASSERT_NE(present.GetMaterial(mode), nullptr);
        EXPECT_EQ(present.GetMaterial(mode)->GetFloat(TerrainPropertyName("_Cutoff")), 0.375f);
        EXPECT_EQ(present.GetMaterial(mode)->GetHideFlags(), 61);
    }
    // A mapper with only the fallback.
    ScriptMapper& fallback = *Track(static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    Shader& diffuse = MakeShader(TestShaderText("Diffuse", "_MainTex (\"A\", 2D) = \"white\" {}"));
    fallback.AddShader(diffuse);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, &fallback);
    LogCapture log;
    DetailRenderer missing(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    int messages = 0;
    for (const std::string& e : log.Errors())
        messages += e == kTerrainShadersMissingMessage ? 1 : 0;
    EXPECT_EQ(messages, 1);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(missing.GetMaterial(mode)->GetShader(), &diffuse);
    // Without even the fallback, no materials, and drawing still works.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    DetailRenderer none(PPtr<TerrainData>(&Data()), Vector3f(0, 0, 0));
    EXPECT_EQ(none.GetMaterial(2), nullptr);
    Paint(4, {{0, 0}});
    RenderAt(none, Vector3f(50, 10, 50), 80.0f);
    EXPECT_EQ(none.GetLastDrawCount(), 2);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    missing.Cleanup();
    present.Cleanup();
    none.Cleanup();
}
