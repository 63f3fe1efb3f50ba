// The canvas manager: the list's order, the dirty renderers, the frame hooks
// and the z-test mode they publish.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
class CanvasManagerTest : public CanvasTest
{
protected:
    std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        for (UI::Canvas* canvas : Manager().GetCanvases())
            names.push_back(canvas->GetGameObject().GetName());
        return names;
    }
};

// Reads the value back from the shared pass context, where the drawing hooks leave it. It returns
// -1 when the property was never set, which none of the expected modes equals.
float GUIZTestMode()
{
    Rizuzev::FastPropertyName name;
    name.Init("vezod_GUIZTestMode");
    const Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kFloat, name);
    if (offset < 0)
        return -1;
    float value;
    // The sheet hands out its values by byte offset, so the float is copied out and not read
    // through a cast pointer.
    std::memcpy(&value, sheet.GetValueData() + offset, sizeof(value));
    return value;
}
}  // namespace

TEST_F(CanvasManagerTest, OverlaysGoBeforeTheFirstOfGreaterOrderAndOtherModesAreAppended)
{
    MakeCanvas("five", UI::Canvas::ScreenOverlay, nullptr, 5);
    MakeCanvas("world", UI::Canvas::World);
    MakeCanvas("one", UI::Canvas::ScreenOverlay, nullptr, 1);
    MakeCanvas("three", UI::Canvas::ScreenOverlay, nullptr, 3);
    // "one" and then "three" were each put before "five", the first greater order at the time.
    // "world" came second but stays behind all the overlays.
    EXPECT_EQ((std::vector<std::string>{"one", "three", "five", "world"}), ListNames());
    // Equal orders keep their arrival order; a canvas of order 4 goes before 5.
    MakeCanvas("three again", UI::Canvas::ScreenOverlay, nullptr, 3);
    UI::Canvas& four = MakeCanvas("four", UI::Canvas::ScreenOverlay, nullptr, 4);
    EXPECT_EQ((std::vector<std::string>{"one", "three", "three again", "four", "five", "world"}), ListNames());
    // The render order is the canvas's index in the list, not its sorting order of 4.
    EXPECT_EQ(3, Manager().GetRenderOrder(&four));

    // Reordering sorts only within the overlays' places; a canvas that is not
    // listed has the list's length as its order.
    four.SetSortingOrder(-2);
    EXPECT_EQ((std::vector<std::string>{"four", "one", "three", "three again", "five", "world"}), ListNames());
    four.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    // Five canvases are left, so the canvas that has gone reports 5, one past the last index.
    EXPECT_EQ(5, Manager().GetRenderOrder(&four));
    EXPECT_EQ((std::vector<std::string>{"one", "three", "three again", "five", "world"}), ListNames());
}

TEST_F(CanvasManagerTest, ScreenCameraCanvasesSortFarthestFirstAmongTheirPlaces)
{
    Camera& camera = MakeCamera();
    UI::Canvas& near = MakeCanvas("near", UI::Canvas::ScreenCamera);
    MakeCanvas("overlay", UI::Canvas::ScreenOverlay);
    UI::Canvas& far = MakeCanvas("far", UI::Canvas::ScreenCamera);
    for (UI::Canvas* canvas : {&near, &far})
        canvas->SetCamera(PPtr<Camera>(&camera));
    near.SetPlaneDistance(10);
    far.SetPlaneDistance(50);
    // Without their camera yet the two entered the list as overlays, around the
    // overlay; sorting moves only the camera canvases, within their own places.
    EXPECT_EQ((std::vector<std::string>{"far", "overlay", "near"}), ListNames());
    // 5 is now nearer than the other's 10, so the two swap places. The setter alone is enough; no
    // UpdateCanvases() comes in between.
    far.SetPlaneDistance(5);
    EXPECT_EQ((std::vector<std::string>{"near", "overlay", "far"}), ListNames());
}

TEST_F(CanvasManagerTest, ANestedCanvasEntersTheListOnlyWhileItOverridesSorting)
{
    UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenOverlay, nullptr, 1);
    UI::Canvas& nested = MakeCanvas("nested", UI::Canvas::ScreenOverlay, &TransformOf(root));
    EXPECT_EQ(&root, nested.GetParentCanvas());
    EXPECT_EQ((std::vector<std::string>{"root"}), ListNames());
    // A nested canvas is in one of two places: in its root's nested list, or in the manager's list
    // while it overrides sorting. The checks below follow it from one to the other and back.
    ASSERT_EQ(1u, root.GetNestedCanvases().size());
    EXPECT_EQ(1, nested.GetSortingOrder()) << "a nested canvas reports its root's order";
    nested.SetSortingOrder(7);
    EXPECT_EQ(1, nested.GetSortingOrder()) << "and cannot set its own";

    nested.SetOverrideSorting(true);
    // An order of its own counts only once overriding is on. -1 is below the root's 1, so the
    // nested canvas goes first.
    nested.SetSortingOrder(-1);
    EXPECT_EQ((std::vector<std::string>{"nested", "root"}), ListNames());
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    nested.SetOverrideSorting(false);
    EXPECT_EQ((std::vector<std::string>{"root"}), ListNames());
    EXPECT_EQ(1u, root.GetNestedCanvases().size());
}

TEST_F(CanvasManagerTest, DirtyRenderersAreKeptOnceAndSyncInInstanceIDOrder)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    std::vector<UI::CanvasRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
        renderers.push_back(&MakeElement("element", TransformOf(canvas), Rectf(0, 0, 10, 10)));
    UpdateCanvases();
    ASSERT_TRUE(Manager().GetDirtyRenderers(&canvas)->empty()) << "the frame synced every renderer";
    // Out of order on purpose, with renderer 0 changed twice: five calls must leave four entries.
    for (int i : {2, 0, 3, 0, 1})
        renderers[i]->SetColor(ColorRGBAf(1, 0, 0, 1));
    // A reference to the manager's own set, so the check for emptiness after the sync looks at the
    // live set and not at a copy.
    const UI::CanvasManager::RendererSet& dirty = *Manager().GetDirtyRenderers(&canvas);
    ASSERT_EQ(4u, dirty.size());
    // Starts at the lowest int, as instance IDs may be negative. The strict comparison below also
    // rules out duplicates.
    int previous = std::numeric_limits<int>::min();
    for (const UI::CanvasRenderer* renderer : dirty)
    {
        EXPECT_GT(renderer->GetInstanceID(), previous);
        previous = renderer->GetInstanceID();
    }
    Manager().UpdateDirtyRenderers(&canvas);
    EXPECT_TRUE(dirty.empty());
    for (UI::CanvasRenderer* renderer : renderers)
        EXPECT_EQ(0, renderer->GetDirtySyncTypes());
}

TEST_F(CanvasManagerTest, DrawingPublishesTheZTestModeOfEachPass)
{
    MakeCanvas("overlay", UI::Canvas::ScreenOverlay);
    UpdateCanvases();
    Manager().RenderOverlays();
    EXPECT_EQ(8, GUIZTestMode());
    Manager().EmitWorldGeometry();
    EXPECT_EQ(4, GUIZTestMode());
    // Puts the mode back to 8, so that the 4 expected next must come from the camera pass and is
    // not left over from the world pass.
    Manager().RenderOverlays();
    Manager().EmitScreenSpaceCamerasGeometry();
    EXPECT_EQ(4, GUIZTestMode());
}

TEST_F(CanvasManagerTest, TheLoopsHooksOutliveTheManager)
{
    // The hooks are copied before the clean-up, so the loop below calls the very functions the
    // player loop held while the manager existed.
    const PlayerLookCallbacks hooks = gPlayerLoopCallbacks;
    const uint32_t listeners = GlobalCallbacks::Get().beforeCameraRender.count;
    ASSERT_NE(nullptr, hooks.WillRenderCanvases);
    UI::CleanupCanvasManager();
    EXPECT_EQ(nullptr, UI::GetCanvasManager());
    EXPECT_EQ(listeners - 1, GlobalCallbacks::Get().beforeCameraRender.count) << "the camera hook goes at clean-up";
    // With no manager, each hook has to return without doing anything; a crash here is the failure
    // the test looks for.
    for (PlayerLoopHook hook : {hooks.CanvasManagerEmitWorldGeometry, hooks.CanvasmanagerEmitScreenSpaceCameraGeometry, hooks.CanvasManagerRenderOverlays,
                                hooks.UpdateCanvasRectTransform, hooks.AlignCanvasRectTransformWithCamera, hooks.WillRenderCanvases})
    {
        ASSERT_NE(nullptr, hook);
        hook();
    }
    Camera& camera = MakeCamera();
    UI::CanvasManager::EmitDataForCamera(camera);
    // Brings the manager back. The listener count must return to its first value, which shows that
    // the camera hook is added exactly once.
    UI::InitializeCanvasManager();
    EXPECT_NE(nullptr, UI::GetCanvasManager());
    EXPECT_EQ(listeners, GlobalCallbacks::Get().beforeCameraRender.count);
}
