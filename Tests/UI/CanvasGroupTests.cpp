// Canvas groups: the alpha's clamp (NaN included), when the subtree hears of a
// change, and what the alphas of groups above and below a canvas do to the
// drawn vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
class CanvasGroupTest : public CanvasTest
{
protected:
    // The group is on the panel and the child hangs below it, so a change has to travel down to be
    // heard. The last update clears what the set-up itself recorded, and each test starts with
    // ChildHeard() false.
    void SetUp() override
    {
        CanvasTest::SetUp();
        m_Canvas = &MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
        m_Panel = &MakeElement("panel", TransformOf(*m_Canvas), Rectf(0, 0, 10, 10));
        m_Child = &MakeElement("child", TransformOf(*m_Panel), Rectf(20, 0, 10, 10));
        m_Group = &AddGroup(m_Panel->GetGameObject());
        UpdateCanvases();
    }
    // The bit stays set until the next sync, so a test has to call UpdateCanvases() between two
    // changes to tell them apart.
    bool ChildHeard() const { return (m_Child->GetDirtySyncTypes() & UI::CanvasRenderer::kSyncInheritedAlpha) != 0; }
    // The alpha byte of each drawn element, in drawing order.
    std::vector<int> DrawnAlphas()
    {
        std::vector<int> alphas;
        for (const ColorRGBA32& color : DrawOverlays())
            alphas.push_back(color.a);
        return alphas;
    }

    UI::Canvas* m_Canvas = nullptr;
    UI::CanvasRenderer* m_Panel = nullptr;
    UI::CanvasRenderer* m_Child = nullptr;
    UI::CanvasGroup* m_Group = nullptr;
};
}  // namespace

TEST_F(CanvasGroupTest, AlphaIsClampedAfterTheComparisonAndNaNBecomesZero)
{
    struct Case
    {
        float set;
        float stored;
        bool broadcast;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row starts from the previous row's stored alpha (1 at first).
    const Case cases[] = {{5, 1, true}, {1, 1, false}, {0.25f, 0.25f, true}, {-3, 0, true}, {nan, 0, true}, {inf, 1, true}, {-inf, 0, true}};
    // The raw value is compared with the stored one, and clamped later: 5 against 1 counts as a
    // change although 1 is stored again. NaN equals nothing, so it is broadcast even though the
    // stored alpha is already 0.
    for (const Case& c : cases)
    {
        UpdateCanvases();
        m_Group->SetAlpha(c.set);
        EXPECT_EQ(c.stored, m_Group->GetAlpha()) << c.set;
        EXPECT_EQ(c.broadcast, ChildHeard()) << c.set;
    }
}

TEST_F(CanvasGroupTest, ChangesReachTheSubtreeOnlyFromAnActiveGameObject)
{
    m_Group->SetInteractable(true);
    EXPECT_FALSE(ChildHeard()) << "an unchanged flag says nothing";
    m_Group->SetBlocksRaycasts(false);
    EXPECT_TRUE(ChildHeard());
    UpdateCanvases();
    m_Group->SetEnabled(false);
    EXPECT_TRUE(ChildHeard()) << "disabling a group is a change";
    UpdateCanvases();
    m_Group->SetEnabled(true);
    EXPECT_TRUE(ChildHeard());
    UpdateCanvases();

    m_Panel->GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    // Syncs whatever the deactivation recorded, so that the check below sees only SetAlpha.
    UpdateCanvases();
    m_Group->SetAlpha(0.5f);
    EXPECT_FALSE(ChildHeard()) << "an inactive group tells no one";
    EXPECT_EQ(0.5f, m_Group->GetAlpha());
    m_Panel->GetGameObject().Activate();
    EXPECT_TRUE(ChildHeard()) << "it tells them once it is active again";
}

TEST_F(CanvasGroupTest, GroupAlphasMultiplyDownTheHierarchyUntilOneIgnoresItsParents)
{
    EXPECT_EQ((std::vector<int>{255, 255}), DrawnAlphas());
    UI::CanvasGroup& inner = AddGroup(m_Child->GetGameObject());
    m_Group->SetAlpha(0.5f);
    inner.SetAlpha(0.5f);
    // The panel is drawn first, then the child: 255 * 0.5 is 127.5, so 128, and 255 * 0.25 is
    // 63.75, so 64.
    EXPECT_EQ((std::vector<int>{128, 64}), DrawnAlphas()) << "0.5 and 0.25 of the vertices' alpha";
    inner.SetIgnoreParentGroups(true);
    EXPECT_EQ((std::vector<int>{128, 128}), DrawnAlphas());
    // The numbers stay the same for another reason. Disabling drops the inner group's own 0.5
    // along with its refusal of parents, and the child now gets 128 from the panel's group.
    inner.SetEnabled(false);
    EXPECT_EQ((std::vector<int>{128, 128}), DrawnAlphas()) << "a disabled group counts for nothing";
    m_Group->SetAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ((std::vector<int>{0, 0}), DrawnAlphas());
}

TEST_F(CanvasGroupTest, AGroupAboveTheCanvasTintsItAndAtZeroItDrawsNothing)
{
    Vezod::GameObject& holder = MakeGameObject("RectTransform", nullptr);
    UI::CanvasGroup& outer = AddGroup(holder);
    TransformOf(*m_Canvas).SetParent(QueryTransform(holder), Transform::kKeepLocalValues);
    outer.SetAlpha(0.5f);
    m_Group->SetAlpha(0.5f);
    // Only groups above the canvas count here; with the panel's group included it would be 0.25.
    EXPECT_NEAR(0.5f, m_Canvas->CalculateCanvasAlpha(), 1e-6f);
    // Each alpha is 255 * 0.5 * 0.5 = 63.75, rounded to 64.
    EXPECT_EQ((std::vector<int>{64, 64}), DrawnAlphas()) << "the canvas's 0.5 on every element, the panel's group on both";
    // At zero the canvas makes no batches at all, rather than invisible ones.
    outer.SetAlpha(0);
    EXPECT_TRUE(DrawnAlphas().empty());
    EXPECT_TRUE(m_Canvas->GetBatches().batches.empty());
}
