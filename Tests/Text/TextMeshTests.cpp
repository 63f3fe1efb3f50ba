// TextMesh: its mesh in world units, the renderer it feeds, and its setters.
#include <gtest/gtest.h>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
// A texture font whose glyph "a" is a 100 x 20 block with a 100-pixel advance.
Font& MakeBlockFont(TextScene& scene)
{
    Font& font = *scene.MakeTextureFont();
    font.SetLineSpacing(20);
    Font::CharacterInfo info;
    info.index = 'a';
    info.width = 100;
    info.vert = Rectf(0, 0, 100, -20);
    info.uv = Rectf(0, 1, 1, -1);
    font.GetCharacterRects() = {info};
    font.CacheRects();
    return font;
}

AABB MeshBox(Mesh& mesh)
{
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    MinMaxAABB box;
    for (const Vector3f& p : positions)
        box.Encapsulate(p);
    return AABB(box);
}

class TextMeshComponent : public ::testing::Test
{
protected:
    void TearDown() override { TextMeshGenerator::Flush(); }
    TextScene m_Scene;
};
}  // namespace

TEST_F(TextMeshComponent, TextBecomesWorldUnitsFromTheAnchor)
{
    Font& font = MakeBlockFont(m_Scene);
    TextMesh& text = m_Scene.MakeTextMesh("Title", true);
    text.SetFont(PPtr<Font>(&font));
    text.SetText("a");
    Mesh* mesh = text.GetMesh();
    ASSERT_NE(nullptr, mesh);
    // Pixel scale 0.1: 100 pixels are 10 units; upper left sits at the origin and the text hangs toward -y.
    AABB box = MeshBox(*mesh);
    EXPECT_NEAR(5, box.GetCenter().x, 1e-5f);
    EXPECT_NEAR(-1, box.GetCenter().y, 1e-5f);
    EXPECT_NEAR(5, box.GetExtent().x, 1e-5f);
    EXPECT_NEAR(1, box.GetExtent().y, 1e-5f);

    text.SetAnchor(kMiddleCenter);
    text.SetAlignment(kRight);
    box = MeshBox(*mesh);
    EXPECT_NEAR(0, box.GetCenter().x, 1e-5f) << "centred on the origin, lines ending at W / 2";
    EXPECT_NEAR(0, box.GetCenter().y, 1e-5f);

    text.SetOffsetZ(2);
    EXPECT_NEAR(2, MeshBox(*mesh).GetCenter().z, 1e-5f);
    text.SetCharacterSize(2);
    EXPECT_NEAR(10, MeshBox(*mesh).GetExtent().x, 1e-5f);
}

TEST_F(TextMeshComponent, UnchangedValuesDoNotRebuild)
{
    Font& font = MakeBlockFont(m_Scene);
    TextMesh& text = m_Scene.MakeTextMesh("Label", true);
    text.SetFont(PPtr<Font>(&font));
    text.SetText("aa");
    const int rebuilt = text.GetRebuildCount();
    text.SetText("aa");
    text.SetFont(PPtr<Font>(&font));
    text.SetColor(ColorRGBA32(255, 255, 255, 255));
    text.SetCharacterSize(1);
    EXPECT_EQ(rebuilt, text.GetRebuildCount());
    text.SetColor(ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(rebuilt + 1, text.GetRebuildCount());
}

// The renderer is a required component, so adding the TextMesh brings it; the
// awake of a loaded one hands it the mesh and, when its first slot is empty,
// the font's material. A material already there stays.
TEST_F(TextMeshComponent, TheRequiredRendererGetsTheMeshAndTheFontsMaterial)
{
    Font& font = MakeBlockFont(m_Scene);
    Vezod::Material* material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    font.SetMaterial(PPtr<Vezod::Material>(material));
    TextMesh& text = m_Scene.MakeTextMesh("Required", false);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(text.GetGameObject().QueryComponentImplementation(kMeshRendererClassID));
    ASSERT_NE(nullptr, renderer);
    text.SetFont(PPtr<Font>(&font));
    text.SetText("a");
    text.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(text.GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    ASSERT_GE(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(material->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());

    Vezod::Material* own = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    own->Reset();
    renderer->SetMaterial(MaterialReference(own->GetInstanceID()), 0);
    text.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(own->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
    renderer->SetMaterial(MaterialReference(0), 0);
    DestroySingleObject(own);
    DestroySingleObject(material);
}
