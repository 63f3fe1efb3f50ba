// Drawing canvases: the overlay projection, the one-frame renderers that
// world and camera canvases hand the cameras (their draw order, sorting key
// and bounds), and which cameras get them.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Shading/Material.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
// Fixture for tests that emit canvases and read back what was handed over. The layer table is
// optional: a test that needs named layers calls InstallSortingLayers first, and TearDown undoes
// it.
class CanvasDrawingTest : public CanvasTest
{
protected:
    void TearDown() override
    {
        // Null unless the test installed layers. The context pointer is cleared before the object
        // is destroyed, so nothing can look up a dead manager while the base fixture tears down.
        if (m_Tags != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
            DestroySingleObject(m_Tags);
        }
        CanvasTest::TearDown();
    }
    // Sorting layers "Back" (value -1, ID 5), "Default" and "Front" (1, ID 9).
    void InstallSortingLayers()
    {
        m_Tags = static_cast<TagManager*>(Object::Produce(kTagManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->Reset();
        TagManager::StoredSettings settings;
        // Each pair is a name and an ID; the value comes from the position relative to "Default":
        // "Back" is 0 - 1 = -1, "Front" is 2 - 1 = 1.
        settings.sortingLayers = {{"Back", 5}, {"Default", 0}, {"Front", 9}};
        m_Tags->LoadStoredSettings(settings);
        SetManagerPtrInContext(ManagerContext::kTagManager, m_Tags);
    }
    // Two overlapping elements of different materials: two batches.
    UI::Canvas& TwoBatchCanvas(const char* name, float x)
    {
        // The quads span (0,0)-(2,2) and (1,1)-(3,3), so they share a unit square and the second
        // must draw over the first. Together they span 0 to 3, which gives the mesh a centre and
        // extent of 1.5 before x is added.
        UI::Canvas& canvas = MakeCanvas(name, UI::Canvas::World);
        TransformOf(canvas).SetPosition(Vector3f(x, 0, 0));
        MakeElement("a", TransformOf(canvas), Rectf(0, 0, 2, 2));
        MakeElement("b", TransformOf(canvas), Rectf(1, 1, 2, 2)).SetMaterial(&MakeOtherMaterial(), 0);
        return canvas;
    }
    // The cast is unchecked, so the list may hold nothing but canvas batch renderers.
    static std::vector<const CanvasBatchIntermediateRenderer*> Emitted(IntermediateRenderers& list)
    {
        std::vector<const CanvasBatchIntermediateRenderer*> renderers;
        for (int i = 0; i < list.GetCount(); ++i)
            renderers.push_back(static_cast<const CanvasBatchIntermediateRenderer*>(list.GetSceneNodes()[i].renderer));
        return renderers;
    }

    TagManager* m_Tags = nullptr;
};
}  // namespace

TEST_F(CanvasDrawingTest, OverlaysProjectThroughTheScreenUntilAProjectionIsSet)
{
    UI::Canvas& canvas = MakeCanvas("overlay", UI::Canvas::ScreenOverlay);
    MakeElement("element", TransformOf(canvas), Rectf(-10, -10, 20, 20));
    UpdateCanvases();
    // The translation puts the canvas origin at the centre of the 640x480 screen. Corner (10, 10)
    // lands on pixel (330, 250), which is 330/320 - 1 = 10/320 and 250/240 - 1 = 10/240 in clip
    // space.
    const glm::mat4 expected = glm::ortho(0.0f, 640.0f, 0.0f, 480.0f, -1000.0f, 1000.0f) * glm::translate(glm::mat4(1), glm::vec3(320, 240, 0));
    cameratest::ExpectMatrixNear(canvas.GetProjectionMatrix(), expected, 1e-6f);
    Manager().RenderOverlays();
    ASSERT_EQ(1u, Device().draws.size());
    // The quad's corners land on the screen's centre +-10 pixels.
    for (const UI::UIVertex& vertex : uitest::VerticesOf(Device().draws[0]))
    {
        const glm::vec4 clip = expected * glm::vec4(vertex.position.x, vertex.position.y, vertex.position.z, 1);
        EXPECT_NEAR(10.0f / 320.0f, std::fabs(clip.x), 1e-6f);
        EXPECT_NEAR(10.0f / 240.0f, std::fabs(clip.y), 1e-6f);
    }

    Matrix4x4f fixed;
    fixed.SetScale(Vector3f(2, 2, 2));
    canvas.SetProjectionMatrix(fixed);
    // Moving the canvas after the matrix was set shows that a set projection no longer follows the
    // transform.
    TransformOf(canvas).SetPosition(Vector3f(1, 1, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fixed.m_Data[i], canvas.GetProjectionMatrix().m_Data[i]) << i;
}

TEST_F(CanvasDrawingTest, WorldCanvasesHandOneRendererPerBatchNumberedInListOrder)
{
    InstallSortingLayers();
    UI::Canvas& first = TwoBatchCanvas("first", 0);
    UI::Canvas& second = TwoBatchCanvas("second", 10);
    second.SetSortingLayerName("Back");
    second.SetSortingOrder(-3);
    UI::Canvas& empty = MakeCanvas("empty", UI::Canvas::World);
    UpdateCanvases();
    Manager().EmitWorldGeometry();
    const std::vector<const CanvasBatchIntermediateRenderer*> emitted = Emitted(Scene().GetIntermediateRenderers());
    ASSERT_EQ(4u, emitted.size()) << "an empty canvas hands none";
    for (int i = 0; i < 4; ++i)
    {
        // Numbering starts at 1 and runs on across canvases: 1 and 2 for the first, 3 and 4 for
        // the second, although the second has the lower sorting key.
        EXPECT_EQ(i + 1, emitted[i]->GetDistanceSortPriority());
        EXPECT_EQ(1u, emitted[i]->GetSubBatchCount());
    }
    EXPECT_EQ(MakeSortingKey(0, 0), emitted[0]->GetSortingKey());
    EXPECT_EQ(MakeSortingKey(-1, -3), emitted[2]->GetSortingKey());
    // Layer in the high half, order in the low half, each raised by 32768 so that negative values
    // compare correctly as unsigned: -1 gives 0x7FFF and -3 gives 0x7FFD.
    EXPECT_EQ(0x7FFF7FFDu, emitted[3]->GetSortingKey());
    // The boxes are the canvas's mesh bounds in the world.
    const AABB& box = Scene().GetIntermediateRenderers().GetBoundingBoxes()[2];
    // Centre 10 + 1.5 = 11.5. One quad alone would have an extent of 1, so the box covers both
    // batches.
    EXPECT_EQ(Vector3f(11.5f, 1.5f, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(1.5f, 1.5f, 0), box.GetExtent());
    (void)first;
    (void)empty;
}

TEST_F(CanvasDrawingTest, SortingKeysCoverTheWholeLayerAndOrderRanges)
{
    InstallSortingLayers();
    UI::Canvas& canvas = TwoBatchCanvas("canvas", 0);
    struct Case
    {
        const char* layer;
        int16_t order;
    };
    // The ends of the 16-bit order range must not spill into the layer: "Back" with 32767 gives
    // 0x7FFFFFFF, still below "Front" with -32768 at 0x80010000.
    for (const Case& c : {Case{"Back", -32768}, Case{"Back", 32767}, Case{"Front", -32768}, Case{"Default", 32767}})
    {
        canvas.SetSortingLayerName(c.layer);
        canvas.SetSortingOrder(c.order);
        UpdateCanvases();
        // Without this the previous case's renderers would stay in the list, and both the count
        // and emitted[0] would be wrong.
        Scene().ClearIntermediateRenderers();
        Manager().EmitWorldGeometry();
        const std::vector<const CanvasBatchIntermediateRenderer*> emitted = Emitted(Scene().GetIntermediateRenderers());
        ASSERT_EQ(2u, emitted.size());
        EXPECT_EQ(MakeSortingKey(m_Tags->GetSortingLayerValueFromName(c.layer), c.order), emitted[0]->GetSortingKey()) << c.layer << " " << c.order;
    }
}

TEST_F(CanvasDrawingTest, CamerasGetTheWorldCanvasesAndTheirOwnCameraCanvasesWhileEnabled)
{
    // Both cameras stand at the same place, so only the screen canvas's camera can make their
    // counts differ.
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    Camera& other = MakeCamera(Vector3f(0, 0, -10));
    TwoBatchCanvas("world", 0);
    UI::Canvas& screen = MakeCanvas("screen", UI::Canvas::ScreenCamera);
    screen.SetCamera(PPtr<Camera>(&camera));
    MakeElement("element", TransformOf(screen), Rectf(0, 0, 10, 10));
    UpdateCanvases();

    UI::CanvasManager::EmitDataForCamera(camera);
    // Two batches from the world canvas plus one from the screen canvas.
    EXPECT_EQ(3, camera.GetIntermediateRenderers().GetCount());
    UI::CanvasManager::EmitDataForCamera(other);
    EXPECT_EQ(2, other.GetIntermediateRenderers().GetCount()) << "the screen canvas belongs to the first camera";
    // Emitting for a camera fills that camera's own list and leaves the scene's empty.
    EXPECT_EQ(0, Scene().GetIntermediateObjectCount());

    camera.ClearIntermediateRenderers(0);
    camera.SetEnabled(false);
    UI::CanvasManager::EmitDataForCamera(camera);
    EXPECT_EQ(0, camera.GetIntermediateRenderers().GetCount()) << "a disabled camera gets nothing";
    uint16_t counter = 0;
    // The last argument forces emission despite the disabled camera. The counter is advanced by
    // the call, from 0 to 1 for the single batch.
    screen.EmitWorldGeometry(&camera, counter, true);
    EXPECT_EQ(1, camera.GetIntermediateRenderers().GetCount()) << "unless forced";
    EXPECT_EQ(1, counter);
    camera.ClearIntermediateRenderers(0);
    other.ClearIntermediateRenderers(0);
    camera.SetEnabled(true);
}
