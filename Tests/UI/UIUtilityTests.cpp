// The rect utilities: snapping to the canvas's pixels (the ancestors' rounding
// included), where snapping does not apply, the point-in-rectangle test of
// overlays and cameras, and the shared default material.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/UI/UIUtility.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
class UIUtilityTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        m_Canvas = &MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
        m_Panel = &MakeElement("panel", TransformOf(*m_Canvas), Rectf(0, 0, 10, 10));
        m_Element = &MakeElement("element", TransformOf(*m_Panel), Rectf(0, 0, 10, 10));
        UpdateCanvases();
    }

    Transform& Panel() { return TransformOf(*m_Panel); }
    Transform& Element() { return TransformOf(*m_Element); }
    UI::RectTransform& ElementRect() { return static_cast<UI::RectTransform&>(Element()); }

    UI::Canvas* m_Canvas = nullptr;
    UI::CanvasRenderer* m_Panel = nullptr;
    UI::CanvasRenderer* m_Element = nullptr;
};
}  // namespace

// At scale 1 with whole-pixel ancestors a point 0.3 past a pixel moves back by
// 0.3 and one 0.5 past moves on by 0.5; an ancestor at 10.5 contributes -0.5
// (0.4999 rounds a half down); scale 2 snaps to half units.
TEST_F(UIUtilityTest, PointsSnapToTheCanvasPixels)
{
    const Rectf canvasRect = m_Canvas->GetRectTransform()->GetRect();
    ASSERT_EQ(std::floor(canvasRect.x), canvasRect.x) << "the fixture needs a whole-pixel canvas corner";
    struct Case
    {
        const char* name;
        float panelX;
        float scale;
        Vector2f point;
        Vector2f expected;
    } cases[] = {
        {"0.3 past a pixel", 10, 1, Vector2f(5.3f, 2), Vector2f(5, 2)},
        {"0.5 past a pixel", 10, 1, Vector2f(5.5f, 2), Vector2f(6, 2)},
        {"ancestor at 10.5", 10.5f, 1, Vector2f(0, 0), Vector2f(-0.5f, 0)},
        {"scale 2", 10, 2, Vector2f(0.3f, 0.2f), Vector2f(0.5f, 0)},
    };
    for (const Case& c : cases)
    {
        m_Canvas->SetScaleFactor(c.scale);
        Panel().SetLocalPosition(Vector3f(c.panelX, 20, 0));
        Element().SetLocalPosition(Vector3f(0, 0, 0));
        const Vector2f snapped = UI::PixelAdjustPoint(c.point, &Element(), m_Canvas);
        EXPECT_NEAR(c.expected.x, snapped.x, 1e-4) << c.name;
        EXPECT_NEAR(c.expected.y, snapped.y, 1e-4) << c.name;
    }
    m_Canvas->SetScaleFactor(1);
    Panel().SetLocalPosition(Vector3f(10.5f, 20, 0));
    EXPECT_NEAR(-0.5f, UI::GetInheritedPixelAdjustment(&Element(), m_Canvas->GetRectTransform(), 1).x, 1e-5);
}

// Nothing to snap: a world canvas, a scale factor of 0, no canvas, no element;
// a null element's rectangle is empty.
TEST_F(UIUtilityTest, WhereSnappingDoesNotApplyPointsAndRectanglesStay)
{
    Panel().SetLocalPosition(Vector3f(10.25f, 20.25f, 0));
    ElementRect().SetSizeDelta(Vector2f(10.3f, 7.7f));
    const Vector2f point(3.3f, 4.4f);
    const Rectf rect = ElementRect().GetRect();
    EXPECT_NE(rect.x, UI::PixelAdjustRect(&ElementRect(), m_Canvas).x) << "a screen canvas snaps";
    EXPECT_EQ(point.x, UI::PixelAdjustPoint(point, &Element(), nullptr).x);
    EXPECT_EQ(point.x, UI::PixelAdjustPoint(point, nullptr, m_Canvas).x);
    const Rectf none = UI::PixelAdjustRect(nullptr, m_Canvas);
    EXPECT_EQ(0, none.x + none.y + none.width + none.height);

    m_Canvas->SetScaleFactor(0);
    if (m_Canvas->GetScaleFactor() == 0)
    {
        EXPECT_EQ(point.x, UI::PixelAdjustPoint(point, &Element(), m_Canvas).x) << "scale 0";
        EXPECT_EQ(rect.x, UI::PixelAdjustRect(&ElementRect(), m_Canvas).x) << "scale 0";
    }
    m_Canvas->SetScaleFactor(1);
    m_Canvas->SetRenderMode(UI::Canvas::World);
    EXPECT_EQ(point.x, UI::PixelAdjustPoint(point, &Element(), m_Canvas).x) << "world";
    const Rectf world = UI::PixelAdjustRect(&ElementRect(), m_Canvas);
    EXPECT_EQ(rect.x, world.x) << "world";
    EXPECT_EQ(rect.width, world.width) << "world";
}

// Snapped rectangle edges land on pixels: the width is a whole number of
// pixels and the left edge is one in canvas space.
TEST_F(UIUtilityTest, RectangleEdgesLandOnPixels)
{
    Panel().SetLocalPosition(Vector3f(10.25f, 20.25f, 0));
    ElementRect().SetSizeDelta(Vector2f(10.3f, 7.7f));
    const Rectf snapped = UI::PixelAdjustRect(&ElementRect(), m_Canvas);
    EXPECT_NEAR(std::round(snapped.width), snapped.width, 1e-4);
    EXPECT_NEAR(std::round(snapped.height), snapped.height, 1e-4);
    const Vector3f leftInCanvas = m_Canvas->GetRectTransform()->InverseTransformPoint(Element().TransformPoint(Vector3f(snapped.x, 0, 0)));
    const float corner = m_Canvas->GetRectTransform()->GetRect().x;
    EXPECT_NEAR(std::round(leftInCanvas.x - corner), leftInCanvas.x - corner, 1e-3);
}

// Without a camera world units are pixels: the border is inside (distance 0),
// a point past it is not; the distance is measured to the nearest edge.
TEST_F(UIUtilityTest, PointInRectangleOfAnOverlay)
{
    ElementRect().SetSizeDelta(Vector2f(20, 10));
    Vector3f corners[4];
    const Rectf r = ElementRect().GetRect();
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0), Vector3f(r.x + r.width, r.y + r.height, 0),
                               Vector3f(r.x + r.width, r.y, 0)};
    for (int i = 0; i < 4; ++i)
        corners[i] = Element().TransformPoint(local[i]);
    const Vector2f inside((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2);
    EXPECT_TRUE(UI::PointInRectangle(inside, ElementRect(), nullptr));
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(corners[0].x, inside.y), ElementRect(), nullptr)) << "the left border";
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(corners[2].x, inside.y), ElementRect(), nullptr)) << "the right border";
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(corners[2].x + 0.5f, inside.y), ElementRect(), nullptr));
    EXPECT_NEAR(3.0f, UI::DistanceToRectangle(corners, Vector2f(corners[2].x + 3, inside.y)), 1e-4);
    EXPECT_NEAR(5.0f, UI::DistancePointToLineSegment(Vector3f(3, 4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1e-5) << "a point segment";
}

// From "UI/Default" of the name map, once for the process.
TEST_F(UIUtilityTest, TheDefaultMaterialIsMadeOnce)
{
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(*UIMaterial().GetShader());
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Vezod::Material* material = UI::GetDefaultUIMaterial();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, UI::GetDefaultUIMaterial());
    EXPECT_EQ(UIMaterial().GetShader(), material->GetShader());
    EXPECT_EQ(std::string("Default UI Material"), material->GetName());
    EXPECT_EQ(61, material->GetHideFlags());
}
