// The canvas component: its stored form, the canvas tree (nested canvases,
// overriding sorting, disabled canvases in between), the rectangle laid over
// the screen or in front of a camera, refused values, and the canvas alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
// The tests build canvases through the fixture's helpers, change one property at a time and read
// the result back from the canvas, its rect transform or the manager's list. Rect transforms
// follow only after an update call, so the layout tests set camera, scale and distance first, then
// update, then compare. The storage test goes through bytes instead: FieldsOf turns a stored type
// tree into comparable strings, and StoredCanvasLayout produces payloads with values the setters
// refuse. The screen resolution is global state that outlives a test, so TearDown sets it back to
// 640 x 480.
class CanvasComponentTest : public CanvasTest
{
protected:
    void TearDown() override
    {
        // Two tests switch to 800 x 600 and 400 x 500. Without this, the tests run after them
        // would lay out their overlay canvases over that leftover size.
        GetScreenManager().SetResolutionImmediate(640, 480, false, 0);
        CanvasTest::TearDown();
    }
    // The cast is unchecked, so it relies on the canvas's object having a RectTransform and not a
    // plain Transform.
    static UI::RectTransform& RectOf(UI::Canvas& canvas) { return static_cast<UI::RectTransform&>(TransformOf(canvas)); }
};

// Gives one "name:type:flag" string for each direct child of the root, in stored order. Fields
// inside a PPtr are not listed. Only bit 0x800 of the meta flag is kept, so the last part is "0"
// or "2048" and other flag bits cannot fail a comparison.
std::vector<std::string> FieldsOf(const StoredObject& stored)
{
    std::vector<std::string> fields;
    for (TypeTreeIterator field = stored.tree.Root().Children(); !field.IsNull(); field = field.Next())
        fields.push_back(std::string(field.Name()) + ":" + field.Type() + ":" + std::to_string(field.GetNode()->m_MetaFlag & 0x800));
    return fields;
}

// The stored canvas fields, for payloads a script or a broken file might hold.
struct StoredCanvasLayout
{
    // The widths matter as much as the values: the render mode is a 32-bit integer and the sorting
    // order a 16-bit one, as in the field list the test expects of a real canvas.
    PPtr<Object> gameObject;
    bool enabled = true;
    int32_t renderMode = 0;
    PPtr<Object> camera;
    float planeDistance = 0;
    bool pixelPerfect = false, receivesEvents = true, overrideSorting = false, overridePixelPerfect = false;
    int32_t sortingLayerID = 0;
    int16_t sortingOrder = 0;

    template<class T>
    void Transfer(T& transfer)
    {
        // ReadStreamed is handed the bytes alone, without names or types, so order, widths and
        // alignment points here must follow the canvas's own stored form. A field added to the
        // canvas has to be added at the same place here.
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag takes one byte. Aligning after it puts the four-byte render mode on a
        // boundary again.
        transfer.Align();
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(camera, "m_Camera");
        transfer.Transfer(planeDistance, "m_PlaneDistance");
        transfer.Transfer(pixelPerfect, "m_PixelPerfect");
        transfer.Transfer(receivesEvents, "m_ReceivesEvents");
        transfer.Transfer(overrideSorting, "m_OverrideSorting");
        transfer.Transfer(overridePixelPerfect, "m_OverridePixelPerfect");
        transfer.Align();
        transfer.Transfer(sortingLayerID, "m_SortingLayerID");
        transfer.Transfer(sortingOrder, "m_SortingOrder");
    }
};
}  // namespace

TEST_F(CanvasComponentTest, StoredFormsOfTheCanvasAndTheGroup)
{
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(Object::Produce(kCanvasClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(UI::Canvas::World, canvas.GetRenderMode()) << "a new canvas is a world canvas";
    EXPECT_EQ(100, canvas.GetPlaneDistance());
    EXPECT_EQ(1, canvas.GetScaleFactor());
    EXPECT_EQ(100, canvas.GetReferencePixelsPerUnit());
    const StoredObject stored = StoreObject(canvas);
    // Version, names, types, order and the 0x800 flag are all pinned here. Existing data depends
    // on them, so a failure means the stored form has changed, not merely a test string.
    EXPECT_EQ(2, stored.tree.Root().GetNode()->m_Version);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject:PPtr<GameObject>:0", "m_Enabled:UInt8:0", "m_RenderMode:int:0", "m_Camera:PPtr<Camera>:2048",
                                        "m_PlaneDistance:float:0", "m_PixelPerfect:bool:0", "m_ReceivesEvents:bool:0", "m_OverrideSorting:bool:0",
                                        "m_OverridePixelPerfect:bool:0", "m_SortingLayerID:int:0", "m_SortingOrder:SInt16:0"}),
              FieldsOf(stored));

    // Stored values a script could not set: non-finite distances become the default.
    StoredCanvasLayout layout;
    layout.renderMode = 1;
    // SetPlaneDistance refuses infinity, so the value can only reach a canvas through stored
    // bytes.
    layout.planeDistance = std::numeric_limits<float>::infinity();
    // A negative order shows that the 16-bit value is read as signed. It is also the last field,
    // so -7 comes out right only if the fields before it were read with the right widths.
    layout.sortingOrder = -7;
    StoredObject broken = StoreLayout(layout, "Canvas");
    UI::Canvas& read = *static_cast<UI::Canvas*>(Object::Produce(kCanvasClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadStreamed(read, broken.bytes));
    // Called by hand after the read and before the getters, so the default of 100 is expected of
    // the two steps together.
    read.CheckConsistency();
    EXPECT_EQ(100, read.GetPlaneDistance());
    EXPECT_EQ(-7, read.GetSortingOrder());

    UI::CanvasGroup& group = *static_cast<UI::CanvasGroup*>(Object::Produce(kCanvasGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const StoredObject groupForm = StoreObject(group);
    EXPECT_EQ(1, groupForm.tree.Root().GetNode()->m_Version);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject:PPtr<GameObject>:0", "m_Enabled:UInt8:0", "m_Alpha:float:2048", "m_Interactable:bool:2048",
                                        "m_BlocksRaycasts:bool:2048", "m_IgnoreParentGroups:bool:2048"}),
              FieldsOf(groupForm));
    // These three come straight from Object::Produce and not from the fixture's helpers, so the
    // test destroys them itself.
    for (Object* object : {static_cast<Object*>(&canvas), static_cast<Object*>(&read), static_cast<Object*>(&group)})
        DestroySingleObject(object);
}

TEST_F(CanvasComponentTest, NestedCanvasesSkipDisabledCanvasesAndShareTheirRootsSettings)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenCamera);
    // The root needs a live camera here: without one a ScreenCamera canvas reports ScreenOverlay,
    // and the mode check on the leaf below would fail.
    root.SetCamera(PPtr<Camera>(&camera));
    // 3 and 50 differ from the defaults of 1 and 100, so a leaf answering from its own fields
    // would be noticed.
    root.SetScaleFactor(3);
    root.SetReferencePixelsPerUnit(50);
    // Both nested canvases are made as world canvases, so when the leaf later reports ScreenCamera
    // the answer must come from the root.
    UI::Canvas& middle = MakeCanvas("middle", UI::Canvas::World, &TransformOf(root));
    UI::Canvas& leaf = MakeCanvas("leaf", UI::Canvas::World, &TransformOf(middle));
    EXPECT_EQ(&middle, leaf.GetParentCanvas());
    middle.SetEnabled(false);
    EXPECT_EQ(&root, leaf.GetParentCanvas()) << "a disabled canvas in between is skipped";
    EXPECT_EQ(nullptr, middle.GetParentCanvas());
    // The one entry is the leaf, which has moved up to the root while the disabled middle canvas
    // has dropped out.
    EXPECT_EQ(1u, root.GetNestedCanvases().size());
    middle.SetEnabled(true);
    EXPECT_EQ(&middle, leaf.GetParentCanvas());
    EXPECT_EQ(&root, middle.GetParentCanvas());
    // Unlike disabling the component, deactivating the object makes its children inactive too. The
    // leaf is therefore not handed to the root but left without a parent until the object is
    // active again.
    middle.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(nullptr, leaf.GetParentCanvas()) << "an inactive canvas takes its subtree with it";
    middle.GetGameObject().Activate();
    EXPECT_EQ(&middle, leaf.GetParentCanvas());

    // A nested canvas reports its root's mode, camera, scale and pixels per unit.
    EXPECT_EQ(UI::Canvas::ScreenCamera, leaf.GetRenderMode());
    EXPECT_EQ(&camera, leaf.GetRootCamera());
    EXPECT_EQ(3, leaf.GetScaleFactor());
    EXPECT_EQ(50, leaf.GetReferencePixelsPerUnit());
    leaf.SetScaleFactor(4);
    EXPECT_EQ(4, root.GetScaleFactor()) << "and sets them on the root";
}

TEST_F(CanvasComponentTest, OverrideSortingMovesANestedCanvasBetweenTheListsKeepingTheOthersOrder)
{
    UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenOverlay);
    UI::Canvas& a = MakeCanvas("a", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::Canvas& b = MakeCanvas("b", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::Canvas& c = MakeCanvas("c", UI::Canvas::ScreenOverlay, &TransformOf(root));
    // A second root canvas gives the manager's list two entries, so the list shows whether the
    // others keep their places when b enters and leaves it.
    MakeCanvas("other", UI::Canvas::ScreenOverlay, nullptr, 2);
    b.SetOverrideSorting(true);
    ASSERT_EQ(2u, root.GetNestedCanvases().size());
    EXPECT_EQ(&a, root.GetNestedCanvases()[0]);
    EXPECT_EQ(&c, root.GetNestedCanvases()[1]);
    // The three are root, other and b: while b overrides its sorting it is listed beside the root
    // canvases and is its own source of order.
    EXPECT_EQ(3u, Manager().GetCanvases().size());
    EXPECT_EQ(&b, b.GetOrderOverrideCanvas());
    b.SetOverrideSorting(false);
    EXPECT_EQ(2u, Manager().GetCanvases().size());
    EXPECT_EQ(&root, Manager().GetCanvases()[0]);
    ASSERT_EQ(3u, root.GetNestedCanvases().size());
    // b comes back at the end of the list, giving a, c, b. It does not regain its old place
    // between the two.
    EXPECT_EQ(&b, root.GetNestedCanvases()[2]);
    EXPECT_EQ(&root, b.GetOrderOverrideCanvas());
}

TEST_F(CanvasComponentTest, AnOverlayCanvasCoversTheScreenInUnitsOfItsScaleFactor)
{
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(800, 600, false, 0));
    UI::Canvas& canvas = MakeCanvas("overlay", UI::Canvas::ScreenOverlay);
    // A unit quaternion (0.36 + 0.64 = 1) that is plainly not the identity. The later check that w
    // is 1 shows that the update resets the rotation of an overlay canvas.
    TransformOf(canvas).SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    canvas.SetScaleFactor(2);
    UpdateCanvases();
    UI::RectTransform& rect = RectOf(canvas);
    // The size is in canvas units: 800 / 2 by 600 / 2, which the local scale of 2 brings back to
    // the full screen. The anchored position is the screen's centre in pixels, and equals the size
    // only because the factor is 2.
    EXPECT_EQ(Vector2f(400, 300), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(400, 300), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), rect.GetLocalScale());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetPivot());
    const Quaternionf rotation = rect.GetRotation();
    EXPECT_EQ(1, rotation.w);
    EXPECT_EQ(Rectf(0, 0, 800, 600), canvas.GetPixelRect());
}

TEST_F(CanvasComponentTest, ACameraCanvasStandsAtItsPlaneDistanceScaledToTheCameraView)
{
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(400, 500, false, 0));
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    camera.SetOrthographic(true);
    // The orthographic size is half the view height, so the view is 10 units high and one of the
    // 500 pixels is 10 / 500 = 0.02 units.
    camera.SetOrthographicSize(5);
    UI::Canvas& canvas = MakeCanvas("camera", UI::Canvas::ScreenCamera);
    canvas.SetCamera(PPtr<Camera>(&camera));
    canvas.SetPlaneDistance(10);
    canvas.UpdateCanvasRectTransform(true);
    UI::RectTransform& rect = RectOf(canvas);
    EXPECT_FLOAT_EQ(0.02f, rect.GetLocalScale().x) << "10 units over 500 pixels";
    // With the scale factor left at 1 the size equals the screen in pixels, and the small local
    // scale alone fits it to the view.
    EXPECT_EQ(Vector2f(400, 500), rect.GetSizeDelta());
    // The camera stands at z 3 and looks along +z, so a plane distance of 10 puts the canvas at 13
    // with x and y unchanged.
    EXPECT_EQ(Vector3f(1, 2, 13), rect.GetPosition());

    // Perspective: the height 2 d tan(fov / 2) at the plane distance.
    camera.SetOrthographic(false);
    camera.SetFov(60);
    canvas.UpdateCanvasRectTransform(true);
    // Half of 60 degrees is pi / 6, so the view is 20 x 0.57735 = 11.547 units high at distance
    // 10, and a pixel is about 0.0231 units.
    EXPECT_NEAR(2.0 * 10.0 * std::tan(M_PI / 6.0) / 500.0, rect.GetLocalScale().x, 1e-7);

    // Without a live camera the canvas is an overlay canvas.
    canvas.SetCamera(PPtr<Camera>());
    EXPECT_EQ(UI::Canvas::ScreenOverlay, canvas.GetRenderMode());
    EXPECT_EQ(Rectf(0, 0, 400, 500), canvas.GetPixelRect());
}

TEST_F(CanvasComponentTest, ACameraOfZeroPixelHeightOrBelowTheCanvasLeavesItUnscaledOrUnaligned)
{
    Camera& flat = MakeCamera(Vector3f(0, 0, 0));
    // A viewport of height 0 leaves no pixels to divide the view height by, so the local scale is
    // expected to be the plain scale factor.
    flat.SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
    UI::Canvas& canvas = MakeCanvas("camera", UI::Canvas::ScreenCamera);
    canvas.SetCamera(PPtr<Camera>(&flat));
    canvas.SetScaleFactor(1.5f);
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector3f(1.5f, 1.5f, 1.5f), RectOf(canvas).GetLocalScale());

    // A camera that is a child of the canvas is not followed.
    Camera& child = MakeCamera(Vector3f(5, 0, 0));
    TransformOf(child).SetParent(&TransformOf(canvas), Transform::kKeepWorldPose);
    canvas.SetCamera(PPtr<Camera>(&child));
    // A child camera moves along with its canvas, so following it would shift the camera again at
    // each alignment. The canvas must stay exactly where it is put here.
    TransformOf(canvas).SetPosition(Vector3f(-4, 0, 0));
    Manager().AlignCanvasRectTransformWithCamera();
    EXPECT_EQ(Vector3f(-4, 0, 0), RectOf(canvas).GetPosition());
    TransformOf(child).SetParent(nullptr, Transform::kKeepWorldPose);
}

TEST_F(CanvasComponentTest, NonFiniteDistancesAndPixelsPerUnitAreRefused)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    // 40 and 32 are not the defaults, so a setter that fell back to 100 on a bad value would fail
    // as surely as one that stored it.
    canvas.SetPlaneDistance(40);
    canvas.SetReferencePixelsPerUnit(32);
    LogCapture log;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    {
        canvas.SetPlaneDistance(bad);
        canvas.SetReferencePixelsPerUnit(bad);
    }
    // Three bad values through two setters give six errors. The same count is expected again
    // further down, which proves that the scale factor logs nothing.
    EXPECT_EQ(6u, log.Errors().size());
    EXPECT_TRUE(log.Contains("Canvas plane distance must be a finite number"));
    EXPECT_TRUE(log.Contains("Canvas reference pixels per unit must be a finite number"));
    EXPECT_EQ(40, canvas.GetPlaneDistance());
    EXPECT_EQ(32, canvas.GetReferencePixelsPerUnit());
    // The scale factor ignores NaN without a message and keeps a floor.
    canvas.SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1, canvas.GetScaleFactor());
    canvas.SetScaleFactor(0);
    EXPECT_EQ(0.0001f, canvas.GetScaleFactor());
    EXPECT_EQ(6u, log.Errors().size());
    // -5 is finite, so it is not refused with an error like the values above but raised to the
    // floor of 0.0001.
    canvas.SetReferencePixelsPerUnit(-5);
    EXPECT_EQ(0.0001f, canvas.GetReferencePixelsPerUnit());
}

TEST_F(CanvasComponentTest, CanvasAlphaIsTheGroupsProductUpToOneThatIgnoresItsParents)
{
    Vezod::GameObject& above = MakeGameObject("RectTransform", nullptr);
    UI::CanvasGroup& outer = AddGroup(above);
    outer.SetAlpha(0.5f);
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay, QueryTransform(above));
    UI::CanvasGroup& own = AddGroup(canvas.GetGameObject());
    own.SetAlpha(0.5f);
    // The group on the canvas's own object counts as well as the one above it: 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, canvas.CalculateCanvasAlpha());
    // Ignoring the parents ends the walk after this group, not before it, so its own 0.5 still
    // counts. The flag is cleared again below, or the nested canvas would come out at 0.25.
    own.SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(0.5f, canvas.CalculateCanvasAlpha());

    // A nested canvas multiplies the groups between it and its parent into the parent's.
    own.SetIgnoreParentGroups(false);
    Vezod::GameObject& between = MakeGameObject("RectTransform", nullptr);
    QueryTransform(between)->SetParent(&TransformOf(canvas), Transform::kKeepLocalValues);
    AddGroup(between).SetAlpha(0.5f);
    UI::Canvas& nested = MakeCanvas("nested", UI::Canvas::ScreenOverlay, QueryTransform(between));
    // The parent canvas gives 0.5 x 0.5 = 0.25, and the group in between halves it to 0.125.
    EXPECT_FLOAT_EQ(0.125f, nested.CalculateCanvasAlpha());
}
