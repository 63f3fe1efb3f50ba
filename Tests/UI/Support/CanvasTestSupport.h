// What the canvas tests share: the camera tests' environment with the UI
// classes' message handlers, canvases and elements (a game object with a rect
// transform and a canvas renderer drawing a quad mesh) made on game objects,
// the canvas material, a recording device to read draws and geometry from
// (unless the binary made a real one), and one frame's canvas work.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/UI/UIGeometry.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

class Mesh;
namespace Vezod
{
class Material;
}

namespace uitest
{
// Registers the UI classes' handlers with the camera tests' environment;
// call before the first test (the fixtures do).
void EnsureCanvasHandlers();
// The text of the built-in "UI/Default" shader.
std::string ReadUIDefaultShader();
// The vertices a canvas build wrote for one draw, as the geometry job laid them out.
std::vector<UI::UIVertex> VerticesOf(const RecordedDraw& draw);
}  // namespace uitest

class CanvasTest : public CameraTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    // A canvas on its own game object (with a rect transform), configured
    // before it is activated under the parent.
    UI::Canvas& MakeCanvas(const char* name, UI::Canvas::RenderMode mode, Transform* parent = nullptr, int16_t order = 0,
                           bool overrideSorting = false);
    // An element below the parent: a rect transform and a canvas renderer
    // drawing a quad over the rectangle (in the element's space) in the colour,
    // with the UI material.
    UI::CanvasRenderer& MakeElement(const char* name, Transform& parent, const Rectf& rect, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255));
    UI::CanvasGroup& AddGroup(Vezod::GameObject& gameObject);
    // Two triangles over the rectangle at z = 0 in one colour; destroyed after the test.
    Mesh& MakeQuadMesh(const Rectf& rect, ColorRGBA32 color);
    Mesh& TrackMesh(Mesh& mesh);
    // The canvas material: "UI/Default" parsed from the built-in shader file
    // (made once per binary).
    static Vezod::Material& UIMaterial();
    // A second material on the same shader (another batch key).
    Vezod::Material& MakeOtherMaterial();

    // The frame's canvas work up to drawing: rect transforms, the batch updates
    // (renderers synced, builds scheduled), then every build completed.
    static void UpdateCanvases();
    static void CompleteBuilds();
    // One frame's overlays drawn on the recording device: the colour of each
    // drawn quad's first vertex, in drawing order.
    std::vector<ColorRGBA32> DrawOverlays();
    // The quads' red bytes (the tests' elements are told apart by red).
    std::vector<int> DrawnReds();
    static UI::CanvasManager& Manager() { return *UI::GetCanvasManager(); }
    RecordingGfxDevice& Device() { return *m_Device; }
    static Transform& TransformOf(Object& component);

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<int> m_Objects;
};
