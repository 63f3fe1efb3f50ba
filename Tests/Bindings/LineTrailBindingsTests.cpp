// Lines, trails and billboards as scripts see them: every member reaches the component,
// colours are stored as bytes clamped to 0 to 1, the line setters keep their
// errors, and a destroyed receiver raises the null-object exception; a
// billboard asset's size, counts and material, and a renderer's asset.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
}  // namespace
