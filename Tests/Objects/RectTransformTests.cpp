/*
 * Checks how a rect transform turns anchors, anchored position, size delta and pivot into a
 * rectangle and a local position, and how that result follows later changes. The tests build small
 * hierarchies through the fixture, which puts a listening script on each object it makes, then
 * apply a layout and compare the resulting numbers, often under one 100 x 100 parent. Messages
 * collect in the global g_ReceivedMessages, so the tests that count dimension messages first clear
 * what their set-up sent. A program-start listener registers the class's message handler before
 * the shared environments build their tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"
#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Objects/ObjectTestSupport.h"

using UI::RectTransform;

namespace
{
// Start-up registers the classes' handlers between the numbering of the messages
// and the building of the tables. The shared test environments build the tables
// in their own set-up, so the rect transform's handler goes in before any of
// them runs: at program start, ahead of every environment.
class RectTransformHandlerRegistration : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        // The order matters: the classes are registered first, and InitializeClass comes last
        // because it attaches a handler to messages that must already be numbered.
        EnsureTestClassesRegistered();
        Vezod::GameObject::InitializeMessageIdentifiers();
        RectTransform::InitializeClass();
    }
};
// The constant exists so that its initialiser runs during static initialisation, before the test
// runner starts; a listener appended after the start event would miss it. Append hands the object
// over to googletest, which deletes it.
const bool s_RectTransformHandlerRegistered = []() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RectTransformHandlerRegistration);
    return true;
}();

// One complete layout, written in the tables as five brace pairs. The members share one type, so a
// changed order would still compile while giving each table row another meaning.
struct RectLayout
{
    Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
};

// Remembers each transform made through Make so that the links between them can be undone at the
// end. The list holds plain pointers, so a test must leave those transforms alive until TearDown.
// Components from MakeComponent are not in the list.
class RectTransformTest : public GameObjectTestFixture
{
protected:
    void TearDown() override
    {
        // Both directions of each link are cut directly, before the base class cleans up, so none
        // of these transforms still points at a parent or child while that runs.
        for (Transform* transform : m_Transforms)
        {
            transform->GetChildrenInternal().clear();
            transform->SetParentInternal(nullptr);
        }
        GameObjectTestFixture::TearDown();
    }

    // The parent is set before the listening script is added, so that script hears nothing of the
    // parenting itself. DirtyRect is not called here; a test that needs a settled rectangle calls
    // it or uses Apply. Passing Transform as T gives a node without a rectangle.
    template<class T = RectTransform>
    T& Make(const char* name, Transform* parent = nullptr)
    {
        Vezod::GameObject& gameObject = MakeGameObject(true);
        gameObject.SetName(name);
        T& transform = AddNew<T>(gameObject);
        transform.Reset();
        m_Transforms.push_back(&transform);
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kNoParentNotification);
        // A script-like listener hears the dimension and removal messages.
        AddNew<TestScriptComponent>(gameObject);
        return transform;
    }

    // The parent rectangle of the examples: 100 x 100 with a centred pivot, at the origin.
    RectTransform& MakeExampleParent()
    {
        RectTransform& parent = Make("Parent");
        // The default size delta is the whole size here, and the 0.5 pivot puts the lower left
        // corner at 0 - 0.5 x 100 = -50 on both axes.
        parent.DirtyRect();
        return parent;
    }

    // Stores a whole layout and then recomputes from the complete set. The closing DirtyRect is
    // needed because a setter ignores a value approximately equal to the stored one, such as a
    // pivot left at 0.5, and so cannot be relied on to trigger the last update.
    static void Apply(RectTransform& rect, const RectLayout& layout)
    {
        rect.SetAnchorMinInternal(layout.anchorMin);
        rect.SetAnchorMaxInternal(layout.anchorMax);
        rect.SetAnchoredPosition(layout.anchoredPosition);
        rect.SetSizeDelta(layout.sizeDelta);
        rect.SetPivot(layout.pivot);
        rect.DirtyRect();
    }

    // The game objects that received the message, in order.
    static std::vector<std::string> Receivers(const char* message)
    {
        // An object told twice is listed twice, so a test can count notifications as well as check
        // their order.
        std::vector<std::string> names;
        for (const ReceivedMessage& received : g_ReceivedMessages)
        {
            if (received.message == message)
                names.push_back(received.receiver->GetName());
        }
        return names;
    }

    std::vector<Transform*> m_Transforms;
};
}  // namespace

TEST_F(RectTransformTest, NewRectTransformHasDefaultLayoutAndAlwaysHandlesTransformChanges)
{
    RectTransform& rect = Make("Rect");
    EXPECT_EQ(rect.GetClassID(), kRectTransformClassID);
    EXPECT_TRUE(Object::IsClassIDSealed(kRectTransformClassID));
    EXPECT_EQ(Object::GetSuperClassID(kRectTransformClassID), kTransformClassID);
    // Both anchors sit on one point, so the size delta is the full size rather than a margin.
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    // Whatever mask its game object reports.
    rect.SupportedMessagesDidChange(0);
    // The rect transform itself needs position changes to keep its anchored position in step, so a
    // mask of 0 must not switch them off.
    EXPECT_TRUE(rect.GetSupportsTransformChanged());
    // Found as the game object's transform.
    EXPECT_EQ(rect.GetGameObject().QueryComponentTransform(), &rect);
    // Older files' name of the anchored position is read into it.
    const AllowNameConversions::OldNames* oldNames =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(oldNames, nullptr);
    EXPECT_EQ(oldNames->count("m_Position"), 1u);
}

TEST_F(RectTransformTest, LayoutValuesFollowTheTransformsFieldsInStreamOrder)
{
    RectTransform& source = Make("Source");
    Apply(source, {{0.1f, 0.2f}, {0.3f, 0.4f}, {5, 6}, {7, 8}, {0.9f, 1}});
    // The plain transform's stream gives the length of the base fields, which marks where the
    // layout values start in the other stream.
    Transform& plain = Make<Transform>("Plain");
    dynamic_array<uint8_t> rectData(kMemTempAlloc);
    dynamic_array<uint8_t> plainData(kMemTempAlloc);
    WriteObjectToVector(source, rectData, kTransferInMemoryCopy);
    WriteObjectToVector(plain, plainData, kTransferInMemoryCopy);
    // Five pairs of 4-byte floats make 5 x 2 x 4 = 40 bytes. The test stops here on a mismatch
    // because the memcpy below reads 40 bytes from the tail and would overrun a shorter buffer.
    ASSERT_EQ(rectData.size(), plainData.size() + 40);
    // The ten values are all different, so two fields written in swapped order cannot go
    // unnoticed.
    const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 0.9f, 1};
    float stored[10];
    memcpy(stored, rectData.data() + plainData.size(), sizeof(stored));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stored[i], expected[i]) << i;

    RectTransform& copy = *MakeComponent<RectTransform>();
    ReadObjectFromVector(copy, rectData, kTransferInMemoryCopy);
    EXPECT_EQ(copy.GetAnchorMin(), Vector2f(0.1f, 0.2f));
    EXPECT_EQ(copy.GetAnchorMax(), Vector2f(0.3f, 0.4f));
    EXPECT_EQ(copy.GetAnchoredPosition(), Vector2f(5, 6));
    EXPECT_EQ(copy.GetSizeDelta(), Vector2f(7, 8));
    EXPECT_EQ(copy.GetPivot(), Vector2f(0.9f, 1));
}

// On each axis the size is the parent's size times the anchor span plus the size delta, and the
// rectangle starts at minus pivot times size. The local position is the point that the pivot picks
// between the two anchors, plus the anchored position.
TEST_F(RectTransformTest, LayoutUnderExampleParent)
{
    struct Case
    {
        const char* name;
        RectLayout layout;
        Rectf rect;
        Vector2f localPosition;
    };
    // In the last row, x has width 100 - 20 = 80, its left edge at 0 for pivot 0, and position -50
    // + 5 = -45. On y the height is 100 - 10 = 90, pivot 1 puts the bottom edge at -90, and the
    // position is 50 + 0 = 50.
    const Case cases[] = {
        {"defaults", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.5f, 0.5f}}, Rectf(-50, -50, 100, 100), {0, 0}},
        {"stretched", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}}, Rectf(-50, -50, 100, 100), {0, 0}},
        {"corner", {{0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0}}, Rectf(0, 0, 30, 40), {-40, -30}},
        {"stretched with margins", {{0, 0}, {1, 1}, {5, 0}, {-20, -10}, {0, 1}}, Rectf(0, -90, 80, 90), {-45, 50}},
    };
    RectTransform& parent = MakeExampleParent();
    ASSERT_EQ(parent.GetRect(), Rectf(-50, -50, 100, 100));
    for (const Case& c : cases)
    {
        RectTransform& child = Make(c.name, &parent);
        // Layout decides x and y only; the z of 7 has to survive it.
        child.SetLocalPositionOnCompareWithoutNotification(Vector3f(0, 0, 7));
        Apply(child, c.layout);
        EXPECT_EQ(child.GetRect(), c.rect) << c.name;
        EXPECT_EQ(child.GetLocalPosition(), Vector3f(c.localPosition.x, c.localPosition.y, 7)) << c.name;
        EXPECT_EQ(child.CalculateLocalPosition(), child.GetLocalPosition()) << c.name;
    }
}

// A parent without a rectangle counts as 0 x 0, so anchors 0.6 apart add 0.6 x 0 = 0. The anchored
// position is then the local position and the size delta is the size.
TEST_F(RectTransformTest, UnderPlainTransformLaysOutAgainstZeroRectangle)
{
    Transform& plain = Make<Transform>("Plain");
    RectTransform& rect = Make("Rect", &plain);
    Apply(rect, {{0.2f, 0.3f}, {0.8f, 0.9f}, {12, -4}, {30, 20}, {0.5f, 0.5f}});
    EXPECT_EQ(rect.GetLocalPosition().x, 12);
    EXPECT_EQ(rect.GetLocalPosition().y, -4);
    EXPECT_EQ(rect.GetRect().width, 30);
    EXPECT_EQ(rect.GetRect().height, 20);
}

TEST_F(RectTransformTest, SettersIgnoreApproximatelyEqualValues)
{
    struct Case
    {
        Vector2f stored, candidate;
        bool equal;
    };
    const Case cases[] = {
        // 1e-6 x 100 = 1e-4 is the threshold here.
        {{100, 100}, {100.00001f, 100}, true},
        {{100, 100}, {100.0002f, 100}, false},
        // Near zero the fixed 8e-5 holds.
        {{0, 0}, {0.0001f, 0}, false},
        {{0, 0}, {0.00007f, 0}, true},
        {{0, 0}, {0, -0.00009f}, false},
    };
    // The tolerance grows with the values but does not shrink to nothing with them: a difference
    // of 0.0002 at 100 exceeds 0.0001, while 0.00007 at zero stays under 0.00008.
    for (const Case& c : cases)
        EXPECT_EQ(UI::RectTransformValuesApproximatelyEqual(c.stored, c.candidate), c.equal) << c.candidate.x << "," << c.candidate.y;

    RectTransform& parent = MakeExampleParent();
    RectTransform& rect = Make("Rect", &parent);
    rect.DirtyRect();
    g_ReceivedMessages.clear();
    // The nearest float is about 0.000008 above 100, well inside the tolerance, so the stored
    // value stays exactly 100 and nobody is told.
    rect.SetSizeDelta(Vector2f(100.00001f, 100));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_TRUE(Receivers("OnRectTransformDimensionsChange").empty());

    // Going to zero is one real change and 0.0001 is another, being above the fixed limit, hence
    // two messages to the same object.
    rect.SetSizeDelta(Vector2f(0, 0));
    rect.SetSizeDelta(Vector2f(0.0001f, 0));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(0.0001f, 0));
    EXPECT_EQ(Receivers("OnRectTransformDimensionsChange"), (std::vector<std::string>{"Rect", "Rect"}));
}

TEST_F(RectTransformTest, WrittenLocalPositionMovesAnchoredPositionAndStays)
{
    RectTransform& parent = MakeExampleParent();
    RectTransform& rect = Make("Rect", &parent);
    Apply(rect, {{0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0}});
    ASSERT_EQ(rect.GetLocalPosition(), Vector3f(-40, -30, 0));

    // The pivot moves by (5, 7), and the anchored position takes up the same amount: 10 + 5 = 15
    // and 20 + 7 = 27. Otherwise the next layout would pull the rectangle back to its old place.
    rect.SetLocalPosition(Vector3f(-35, -23, 3));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(15, 27));
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(-35, -23, 3));

    // The layout's own position write and a move inherited from an ancestor do
    // not count as a user's move.
    rect.OnTransformChanged(Transform::kChangePosition | Transform::kChangeSelfInduced);
    rect.OnTransformChanged(Transform::kChangePosition | Transform::kChangeSiblingOrder);
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(15, 27));
    parent.SetLocalPosition(Vector3f(100, 0, 0));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(15, 27));
}

TEST_F(RectTransformTest, ParentResizePropagatesToRectChildrenDepthFirst)
{
    RectTransform& parent = MakeExampleParent();
    // With anchors on opposite corners and no size delta, the rectangle is exactly as large as the
    // parent's.
    const RectLayout stretch = {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}};
    RectTransform& child = Make("Child", &parent);
    Apply(child, stretch);
    RectTransform& grandchild = Make("Grandchild", &child);
    Apply(grandchild, stretch);
    // A plain transform in between stops the propagation.
    Transform& plain = Make<Transform>("Plain", &parent);
    RectTransform& belowPlain = Make("BelowPlain", &plain);
    Apply(belowPlain, stretch);
    // A child of fixed size does not change and is not told.
    RectTransform& fixed = Make("Fixed", &parent);
    Apply(fixed, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, {0.5f, 0.5f}});
    g_ReceivedMessages.clear();

    // Both stretched levels become 200 x 60, starting at -100 and -30. Messages go from the
    // deepest child upward, so the parent is told last. BelowPlain has a zero parent rectangle and
    // no size delta, which leaves it empty.
    parent.SetSizeDelta(Vector2f(200, 60));
    EXPECT_EQ(Receivers("OnRectTransformDimensionsChange"), (std::vector<std::string>{"Grandchild", "Child", "Parent"}));
    EXPECT_EQ(child.GetRect(), Rectf(-100, -30, 200, 60));
    EXPECT_EQ(grandchild.GetRect(), Rectf(-100, -30, 200, 60));
    EXPECT_EQ(belowPlain.GetRect(), Rectf(0, 0, 0, 0));
}

TEST_F(RectTransformTest, ParentChangeRelaysOutAndReparentKeepsWorldPositionAndSize)
{
    RectTransform& first = MakeExampleParent();
    RectTransform& second = Make("Second");
    second.SetSizeDelta(Vector2f(200, 50));
    second.SetLocalPosition(Vector3f(30, 40, 0));
    RectTransform& rect = Make("Rect", &first);
    Apply(rect, {{0, 0}, {1, 1}, {5, 5}, {0, 0}, {0.5f, 0.5f}});
    Vector3f worldBefore = rect.GetPosition();
    Rectf rectBefore = rect.GetRect();

    // To stay 100 x 100 while stretched over a 200 x 50 parent, the size delta has to become about
    // (-100, 50). The comparisons allow a tolerance for rounding.
    ASSERT_TRUE(rect.SetParent(&second, Transform::kKeepWorldPose));
    Vector3f worldAfter = rect.GetPosition();
    EXPECT_NEAR(worldAfter.x, worldBefore.x, 1e-4f);
    EXPECT_NEAR(worldAfter.y, worldBefore.y, 1e-4f);
    EXPECT_NEAR(rect.GetRect().width, rectBefore.width, 1e-4f);
    EXPECT_NEAR(rect.GetRect().height, rectBefore.height, 1e-4f);

    // Keeping the local values instead lays the rectangle out in the new parent.
    ASSERT_TRUE(rect.SetParent(&first, Transform::kKeepLocalValues));
    // The kept size delta now adds to 100 x 100, giving about 0 x 150. Comparing with the stored
    // delta keeps the rounding of the first move out of the result.
    EXPECT_EQ(rect.GetRect().width, 100 + rect.GetSizeDelta().x);
    EXPECT_EQ(rect.GetRect().height, 100 + rect.GetSizeDelta().y);
    EXPECT_EQ(rect.CalculateLocalPosition(), rect.GetLocalPosition());
}

// A cached rectangle of all zeros doubles as the mark for one not yet computed, so a read can also
// write the local position.
TEST_F(RectTransformTest, GetRectComputesOnlyWhileTheRectangleIsZero)
{
    // Never updated (not even awoken): the read computes the layout and moves the
    // pivot back.
    RectTransform& sized = *MakeComponent<RectTransform>();
    ASSERT_EQ(sized.GetCachedRectInternal(), Rectf(0, 0, 0, 0));
    // This setter leaves the anchored position alone, so (9, 9) is a misplacement that a layout
    // pass undoes. That makes it visible whether the read recomputed.
    sized.SetLocalPositionOnCompareWithoutNotification(Vector3f(9, 9, 0));
    EXPECT_EQ(sized.GetRect(), Rectf(-50, -50, 100, 100));
    EXPECT_EQ(sized.GetLocalPosition(), Vector3f(0, 0, 0));
    // Computed: later reads are copies.
    sized.SetLocalPositionOnCompareWithoutNotification(Vector3f(9, 9, 0));
    sized.GetRect();
    EXPECT_EQ(sized.GetLocalPosition(), Vector3f(9, 9, 0));

    // A genuinely empty rectangle is recomputed on every read.
    RectTransform& parent = MakeExampleParent();
    RectTransform& empty = Make("Empty", &parent);
    empty.SetSizeDelta(Vector2f(0, 0));
    ASSERT_EQ(empty.GetCachedRectInternal(), Rectf(0, 0, 0, 0));
    empty.SetLocalPositionOnCompareWithoutNotification(Vector3f(9, 9, 0));
    empty.GetRect();
    EXPECT_EQ(empty.GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(RectTransformTest, CornersAndWorldSpace)
{
    RectTransform& parent = MakeExampleParent();
    parent.SetLocalPosition(Vector3f(1000, 0, 0));
    RectTransform& rect = Make("Rect", &parent);
    Apply(rect, {{0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0}});
    Vector3f local[4];
    // The corners run from lower left to upper left, upper right and lower right.
    rect.GetLocalCorners(local);
    EXPECT_EQ(local[0], Vector3f(0, 0, 0));
    EXPECT_EQ(local[1], Vector3f(0, 40, 0));
    EXPECT_EQ(local[2], Vector3f(30, 40, 0));
    EXPECT_EQ(local[3], Vector3f(30, 0, 0));
    Vector3f world[4];
    rect.GetWorldCorners(world);
    EXPECT_EQ(world[2], Vector3f(1000 - 40 + 30, -30 + 40, 0));

    Vector3f position;
    Rectf worldRect;
    rect.GetWorldSpace(position, worldRect);
    EXPECT_EQ(position, Vector3f(960, -30, 0));
    // The pivot moves by (10, 10) from (960, -30), so the anchored position goes from (10, 20) to
    // (20, 30). The anchors coincide, so the new size is stored unchanged as the size delta.
    rect.SetWorldSpace(Vector3f(970, -20, 0), Rectf(0, 0, 50, 60));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(50, 60));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(20, 30));
    EXPECT_EQ(rect.GetPosition(), Vector3f(970, -20, 0));
}

TEST_F(RectTransformTest, ResetRestoresLayoutDefaults)
{
    RectTransform& rect = Make("Rect");
    // Each of the five values differs from its default, so one that Reset left out would show.
    Apply(rect, {{0, 0}, {1, 1}, {3, 4}, {5, 6}, {0, 1}});
    rect.Reset();
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
}

TEST_F(RectTransformTest, FitToSprite)
{
    RectTransform& rect = Make("Rect");
    RectTransform::SpriteFit sprite;
    sprite.rectSize = Vector2f(64, 32);
    sprite.pixelsToUnits = 100;
    sprite.boundsCenter = Vector3f(0.1f, 0.05f, 0);
    sprite.boundsExtents = Vector3f(0.32f, 0.16f, 0);
    // The size is pixels over pixelsToUnits, 64 / 100 = 0.64 and 32 / 100 = 0.32. The pivot is the
    // extent minus the centre, over the size: 0.22 / 0.64 and 0.11 / 0.32 both give 0.34375.
    rect.FitToSprite(&sprite);
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().x, 0.64f);
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().y, 0.32f);
    EXPECT_FLOAT_EQ(rect.GetPivot().x, (0.32f - 0.1f) / 0.64f);
    EXPECT_FLOAT_EQ(rect.GetPivot().y, (0.16f - 0.05f) / 0.32f);

    // An empty sprite rectangle sets the size and leaves the pivot.
    sprite.rectSize = Vector2f(0, 32);
    rect.FitToSprite(&sprite);
    // With a width of 0 the pivot's division would have no meaning, so the earlier pivot stays.
    EXPECT_EQ(rect.GetSizeDelta().x, 0);
    EXPECT_FLOAT_EQ(rect.GetPivot().x, (0.32f - 0.1f) / 0.64f);

    rect.FitToSprite(nullptr);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(1, 1));
}

namespace
{
class CountingReapply : public UI::IRectTransformScripting
{
public:
    int calls = 0;
    void SendReapplyDrivenProperties(RectTransform&) override { ++calls; }
};
}  // namespace

TEST_F(RectTransformTest, DeactivateBroadcastsRemovalAndAsksForDrivenPropertiesOnlyWithScriptingManager)
{
    RectTransform& parent = MakeExampleParent();
    Make("Child", &parent);
    CountingReapply reapply;
    // The installed pointer refers to a local object, so it has to be taken out again before the
    // test returns.
    UI::SetRectTransformScripting(&reapply);

    parent.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(reapply.calls, 0);
    EXPECT_TRUE(Receivers("OnRectTransformRemoved").empty());

    TestObject* scriptingManager = ProduceObject<TestObject>();
    SetManagerPtrInContext(ManagerContext::kMonoManager, scriptingManager);
    parent.Deactivate(Vezod::kWillDestroySingleComponentDeactivate);
    parent.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The manager slot is emptied before its object is destroyed, so it does not keep a pointer to
    // a dead object.
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    UI::SetRectTransformScripting(nullptr);
    DestroySingleObject(scriptingManager);

    // The second deactivation and the awakening account for both requests. Removal is heard by the
    // parent before the child, the reverse of the order for dimension changes.
    EXPECT_EQ(reapply.calls, 2);
    EXPECT_EQ(Receivers("OnRectTransformRemoved"), (std::vector<std::string>{"Parent", "Child"}));
}
