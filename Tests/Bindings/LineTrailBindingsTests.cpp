// Lines, trails and billboards as scripts see them: every member reaches the component,
// colours are stored as bytes clamped to 0 to 1, the line setters keep their
// errors, and a destroyed receiver raises the null-object exception; a
// billboard asset's size, counts and material, its meshes and material
// properties, and a renderer's asset.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<std::string> SplitProbe(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '|'))
        parts.push_back(part);
    return parts;
}

TEST(LineTrailBindings, ScriptsSetLinesAndTrails)
{
    StartBindingsRuntime();
    Vezod::GameObject& gameObject = NewGameObject("Line and trail holder");
    std::string error;
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(gameObject, kLineRendererClassID, nullptr, &error));
    ASSERT_NE(nullptr, line) << error;
    Vezod::GameObject& trailObject = NewGameObject("Trail holder");
    TrailRenderer* trail = static_cast<TrailRenderer*>(AddComponent(trailObject, kTrailRendererClassID, nullptr, &error));
    ASSERT_NE(nullptr, trail) << error;
    LogCapture log;
    const std::string text = CallProbe("LineTrailCalls", Scripting::ScriptingWrapperFor(line), Scripting::ScriptingWrapperFor(trail));
    const std::vector<std::string> r = SplitProbe(text);
    ASSERT_EQ(3u, r.size()) << text;
    EXPECT_EQ("False", r[0]);
    EXPECT_EQ("2.5,4,0.25,True", r[1]);
    EXPECT_EQ("NullReferenceException:", r[2]);
    EXPECT_FLOAT_EQ(2.0f, line->GetParameters().startWidth);
    EXPECT_FLOAT_EQ(0.5f, line->GetParameters().endWidth);
    const ColorRGBA32 start = line->GetParameters().m_StartColor;
    EXPECT_EQ((std::vector<int>{255, 128, 0, 255}), (std::vector<int>{start.r, start.g, start.b, start.a}));
    ASSERT_EQ(3u, line->GetPositions().size());
    EXPECT_EQ(Vector3f(1, 2, 3), line->GetPositions()[2]);
    EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!"));
    EXPECT_FALSE(line->GetUseWorldSpace());
    EXPECT_FLOAT_EQ(2.5f, trail->GetTime());
    EXPECT_TRUE(trail->GetAutodestruct());
    DestroyObjectHighLevel(&gameObject);
    DestroyObjectHighLevel(&trailObject);
}
TEST(LineTrailBindings, ScriptsReadAndSetBillboards)
{
    StartBindingsRuntime();
    Vezod::GameObject& gameObject = NewGameObject("Billboard holder");
    std::string error;
    BillboardRenderer* renderer = static_cast<BillboardRenderer*>(AddComponent(gameObject, kBillboardRendererClassID, nullptr, &error));
    ASSERT_NE(nullptr, renderer) << error;
    BillboardAsset* asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    dynamic_array<Vector4f> uv(kMemTempAlloc);
    dynamic_array<uint8_t> rotated(kMemTempAlloc);
    uv.push_back(Vector4f(0, 0, 1, 1));
    rotated.push_back(0);
    asset->SetImages(uv, rotated);
    Vezod::Material* material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    asset->SetMaterial(MaterialReference(material->GetInstanceID()));
    const std::string text = CallProbe("BillboardCalls", Scripting::ScriptingWrapperFor(renderer), Scripting::ScriptingWrapperFor(asset));
    EXPECT_EQ("2,3,-0.5,1,0,0|True|True|True|True", text);
    EXPECT_EQ(0, asset->GetMaterial().GetInstanceID());
    EXPECT_EQ(0, renderer->GetBillboard().GetInstanceID());
    DestroyObjectHighLevel(&gameObject);
    DestroySingleObject(asset);
    DestroySingleObject(material);
}
std::vector<uint32_t> Triangles(const Mesh& mesh)
{
    MeshIndexList triangles;
    mesh.GetTriangles(triangles, 0);
    return std::vector<uint32_t>(triangles.begin(), triangles.end());
}

TEST(LineTrailBindings, BillboardMeshesCarryTheCutOutAndTheInstanceValues)
{
    StartBindingsRuntime();
    BillboardAsset& asset = MakeSquareBillboard();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ("ok|NullReferenceException:|NullReferenceException:|NullReferenceException:|NullReferenceException:|NullReferenceException:|"
              "NullReferenceException:",
              CallProbe("BillboardMeshCalls", Scripting::ScriptingWrapperFor(&asset), Scripting::ScriptingWrapperFor(mesh)));

    // The render mesh: positions and colours zero, the cut-out in the first
    // texture channel and (2, 3, 0.5, 0) in the second.
    ASSERT_EQ(4u, mesh->GetVertexCount());
    std::vector<Vector3f> positions(4);
    mesh->ExtractVertexArray(positions.data());
    std::vector<ColorRGBA32> colors(4);
    mesh->ExtractColorArray(colors.data());
    std::vector<float> uv0(8), uv1(16);
    mesh->ExtractUvArray(0, uv0.data(), 2);
    mesh->ExtractUvArray(1, uv1.data(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), positions[i]);
        EXPECT_TRUE(colors[i] == ColorRGBA32(0, 0, 0, 0)) << i;
        EXPECT_EQ(std::vector<float>({2, 3, 0.5f, 0}), std::vector<float>(uv1.begin() + 4 * i, uv1.begin() + 4 * i + 4));
    }
    EXPECT_EQ(std::vector<float>({0, 0, 1, 0, 1, 1, 0, 1}), uv0);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 0, 2, 3}), Triangles(*mesh));

    // The preview: ((x - 0.5) w, y h + b, 0) twice, the back copies facing
    // away with their triangles wound the other way.
    EXPECT_EQ("ok", CallProbe("BillboardPreviewCall", Scripting::ScriptingWrapperFor(&asset), Scripting::ScriptingWrapperFor(mesh)));
    ASSERT_EQ(8u, mesh->GetVertexCount());
    positions.resize(8);
    std::vector<Vector3f> normals(8);
    mesh->ExtractVertexArray(positions.data());
    mesh->ExtractNormalArray(normals.data());
    const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 3, 0}, {-1, 3, 0}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(corners[i % 4], positions[i]) << i;
        EXPECT_EQ(Vector3f(0, 0, i < 4 ? 1.0f : -1.0f), normals[i]) << i;
    }
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 6, 4}), Triangles(*mesh));
    DestroySingleObject(mesh);
    DestroySingleObject(&asset);
}

TEST(LineTrailBindings, BillboardPropertiesForACamera)
{
    StartBindingsRuntime();
    BillboardAsset& asset = MakeSquareBillboard();
    // A camera at rest looks along +z, so the billboards face it along -z:
    // tangent z x Y = (1, 0, 0), normal Y x t = (0, 0, -1), and the angle
    // atan2(-1, 0) + 2 pi = 3 pi / 2.
    Vezod::GameObject& viewer = NewGameObject("Billboard viewer");
    std::string error;
    Camera* camera = static_cast<Camera*>(AddComponent(viewer, kCameraClassID, nullptr, &error));
    ASSERT_NE(nullptr, camera) << error;
    const std::vector<std::string> parts =
        SplitProbe(CallProbe("BillboardPropertyCalls", Scripting::ScriptingWrapperFor(&asset), Scripting::ScriptingWrapperFor(camera)));
    const std::vector<std::string> expected = {
        "2 0.3183099 0 0",       // two images, 2 / (2 pi) of them per radian, from image 0
        "2 4 -1 0",              // width, height, bottom
        "0.5 0 -0.5 -1",         // the rotated image with z and w negated
        "1 0 0 0",
        "4.712389",
        "NullReferenceException:GetRef",
        "NullReferenceException:",
        "ok",                    // a destroyed asset is not checked ...
        "0 0 0 0/0 0 -1 0",      // ... and leaves the camera's properties alone
    };
    EXPECT_EQ(expected, parts);
    DestroyObjectHighLevel(&viewer);
    DestroySingleObject(&asset);
}
}  // namespace
