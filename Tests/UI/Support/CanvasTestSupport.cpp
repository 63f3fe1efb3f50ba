/*
 * Builds small canvas scenes and reads back what they draw, without a graphics context. Unless the
 * binary already has a real device, one recording device is installed for the whole run, with
 * shader programs that do nothing. Tests make canvases and elements, update them, wait for the
 * batch builds and then inspect the recorded draws. Game objects, meshes and extra materials are
 * listed by instance ID for teardown, while the shared UI material lives on across tests.
 */
#include "Tests/UI/Support/CanvasTestSupport.h"

#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"

namespace uitest
{
namespace
{
// The class initialisers the player runs once the message identifiers exist.
void RegisterCanvasHandlers()
{
    UI::RectTransform::InitializeClass();
    UI::CanvasRenderer::InitializeClass();
    UI::CanvasGroup::InitializeClass();
    UI::Canvas::InitializeClass();
}
}  // namespace

void EnsureCanvasHandlers()
{
    // Several suite setups call this, and the static initialiser makes the registration happen
    // once per process.
    static const bool s_Registered = [] {
        cameratest::AddCameraTestHandlerRegistration(&RegisterCanvasHandlers);
        return true;
    }();
    (void)s_Registered;
}

std::string ReadUIDefaultShader()
{
    std::string text, error;
    // A failed read is reported as a test failure with the reader's message, and whatever text was
    // read is returned.
    EXPECT_TRUE(ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/UI/UI-Default.shader", text, error)) << error;
    return text;
}

std::vector<UI::UIVertex> VerticesOf(const RecordedDraw& draw)
{
    // Bytes are copied into properly typed vertices instead of being cast in place. The division
    // rounds down, so a trailing part smaller than one vertex is ignored.
    std::vector<UI::UIVertex> vertices(draw.vertexBytes.size() / sizeof(UI::UIVertex));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!vertices.empty())
        std::memcpy(static_cast<void*>(vertices.data()), draw.vertexBytes.data(), vertices.size() * sizeof(UI::UIVertex));
    return vertices;
}
}  // namespace uitest

namespace
{
// One device for the binary: the UI material's programs and the canvases'
// buffers are made on it.
RecordingGfxDevice* s_Device = nullptr;

// The recording device stands for a GL device without a context: its GLSL
// programs are made as programs that apply nothing.
class InertProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
// Ignores the source text, so shaders load without any GLSL being compiled.
GpuProgram* MakeInertProgram(const char*, CreateGpuProgramOutput&)
{
    return new InertProgram();
}

// Threadable, as the GL devices are: passes set their programs through the
// threadable entry point.
class CanvasRecordingDevice : public RecordingGfxDevice
{
public:
    CanvasRecordingDevice() { m_IsThreadable = true; }
};
}  // namespace

void CanvasTest::SetUpTestSuite()
{
    // Registration precedes the camera suite setup, so the canvas classes are known by the time it
    // runs.
    uitest::EnsureCanvasHandlers();
    CameraTest::SetUpTestSuite();
    Rizuzev::ShaderPassContextStaticInitialize();
    // A binary that made a real device first draws on it.
    if (s_Device == nullptr && GetUncheckedGfxDevice() == nullptr)
    {
        s_Device = new CanvasRecordingDevice();
        // The program factories are replaced only together with the recording device; a real
        // device keeps its own.
        GetGpuProgramFactories().legacyGLSL = &MakeInertProgram;
        GetGpuProgramFactories().glesGLSL = &MakeInertProgram;
    }
    // Repeated for every suite, since the device is made once but may not be the current one any
    // more.
    if (s_Device != nullptr)
        SetGfxDevice(s_Device);
}

void CanvasTest::SetUp()
{
    CameraTest::SetUp();
    // Tests may change the global capabilities; TearDown puts this copy back.
    m_SavedCaps = gGraphicsCaps;
    // Stays null when the binary runs on a real device. Helpers that read recorded draws, such as
    // DrawOverlays, need it set.
    m_Device = s_Device;
    if (m_Device == nullptr)
        return;
    SetGfxDevice(m_Device);
    // The device is shared by all tests, so records of the previous one are dropped.
    m_Device->draws.clear();
    m_Device->calls.clear();
}

void CanvasTest::TearDown()
{
    // The base teardown runs before the tracked meshes and materials are destroyed. They then go
    // newest first, and an ID that no longer finds an object is skipped.
    CameraTest::TearDown();
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    m_Objects.clear();
    gGraphicsCaps = m_SavedCaps;
    // The manager outlives the test, and a canvas left in its list would be updated and drawn in
    // the next one.
    EXPECT_TRUE(Manager().GetCanvases().empty()) << "a test left canvases in the manager's list";
}

Transform& CanvasTest::TransformOf(Object& component)
{
    // The cast is unchecked: the argument must be a component, not a game object.
    return *QueryTransform(static_cast<Vezod::Component&>(component).GetGameObject());
}

UI::Canvas& CanvasTest::MakeCanvas(const char* name, UI::Canvas::RenderMode mode, Transform* parent, int16_t order, bool overrideSorting)
{
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", "Canvas", nullptr);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(gameObject->QueryComponentExactTypeImplementation(kCanvasClassID));
    // Mode, order and parent are set before activation, so the canvas becomes active already in
    // its final place in the tree.
    canvas.SetRenderMode(mode);
    canvas.SetSortingOrder(order);
    if (parent != nullptr)
        QueryTransform(*gameObject)->SetParent(parent, Transform::kKeepLocalValues);
    gameObject->Activate();
    if (overrideSorting)
    {
        // The override goes on once the canvas is active below its parent, and the order is then
        // set again with the override in force.
        canvas.SetOverrideSorting(true);
        canvas.SetSortingOrder(order);
    }
    return canvas;
}

UI::CanvasRenderer& CanvasTest::MakeElement(const char* name, Transform& parent, const Rectf& rect, ColorRGBA32 color)
{
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", "CanvasRenderer", nullptr);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    QueryTransform(*gameObject)->SetParent(&parent, Transform::kKeepLocalValues);
    gameObject->Activate();
    UI::CanvasRenderer& renderer = *static_cast<UI::CanvasRenderer*>(gameObject->QueryComponentExactTypeImplementation(kCanvasRendererClassID));
    // The slot count comes first so that slot 0 exists when the material is assigned.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(&UIMaterial(), 0);
    renderer.SetMesh(&MakeQuadMesh(rect, color));
    return renderer;
}

UI::CanvasGroup& CanvasTest::AddGroup(Vezod::GameObject& gameObject)
{
    std::string error;
    Vezod::Component* component = AddComponent(gameObject, kCanvasGroupClassID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<UI::CanvasGroup*>(component);
}

Mesh& CanvasTest::TrackMesh(Mesh& mesh)
{
    // Keeping the ID and not the pointer lets a test destroy the mesh itself without upsetting
    // teardown.
    m_Objects.push_back(mesh.GetInstanceID());
    return mesh;
}

Mesh& CanvasTest::MakeQuadMesh(const Rectf& rect, ColorRGBA32 color)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Corners run from the minimum corner up, across and down. Rectf(10, 20, 20, 20) gives (10,
    // 20), (10, 40), (30, 40), (30, 20), split into triangles 0, 1, 2 and 2, 3, 0.
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    const Vector3f positions[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    const ColorRGBA32 colors[4] = {color, color, color, color};
    const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetVertices(positions, 4);
    mesh->SetColors(colors, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return TrackMesh(*mesh);
}

Vezod::Material& CanvasTest::UIMaterial()
{
    // Made on first use, when the device and its program factories are in place, and then shared
    // by every test. It is not added to m_Objects, so teardown leaves it alone.
    static Vezod::Material* s_Material = nullptr;
    if (s_Material == nullptr)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(uitest::ReadUIDefaultShader(), false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(shader->IsSupported());
        s_Material = Vezod::Material::CreateMaterial(*shader, 0);
        s_Material->SetName("UI material");
    }
    return *s_Material;
}

Vezod::Material& CanvasTest::MakeOtherMaterial()
{
    // A separate material copied from the shared one, for tests that need two distinct materials;
    // this one is destroyed at teardown.
    Vezod::Material* material = Vezod::Material::CreateMaterial(UIMaterial(), 0);
    m_Objects.push_back(material->GetInstanceID());
    return *material;
}

void CanvasTest::UpdateCanvases()
{
    // Rect transforms are brought up to date before the builds that use them start. After the
    // wait, batches can be read without racing a worker.
    Manager().UpdateCanvasRectTransform();
    Manager().WillRenderCanvases();
    CompleteBuilds();
}

void CanvasTest::CompleteBuilds()
{
    // Nested canvases build with their roots; every canvas in the list and
    // below completes its build.
    std::vector<UI::Canvas*> pending(Manager().GetCanvases().begin(), Manager().GetCanvases().end());
    while (!pending.empty())
    {
        UI::Canvas* canvas = pending.back();
        pending.pop_back();
        // A canvas's own build is finished before its nested list is followed.
        UI::WaitOnBatchGeneration(canvas->GetBatches());
        for (UI::Canvas* nested : canvas->GetNestedCanvases())
            pending.push_back(nested);
    }
}

std::vector<ColorRGBA32> CanvasTest::DrawOverlays()
{
    // Requires the recording device. Only draws made by this call are looked at.
    m_Device->draws.clear();
    UpdateCanvases();
    Manager().RenderOverlays();
    std::vector<ColorRGBA32> colors;
    for (const RecordedDraw& draw : m_Device->draws)
    {
        const std::vector<UI::UIVertex> vertices = uitest::VerticesOf(draw);
        // Takes one colour for every six vertices, the six indices of a MakeQuadMesh quad. A draw
        // of 12 vertices gives the colours at 0 and 6, so the result lists quads in draw order.
        for (size_t v = 0; v < vertices.size(); v += 6)
            colors.push_back(vertices[v].color);
    }
    return colors;
}

std::vector<int> CanvasTest::DrawnReds()
{
    // Quads given different red values can be told apart by this channel alone, which makes draw
    // order a plain list of numbers.
    std::vector<int> reds;
    for (const ColorRGBA32& color : DrawOverlays())
        reds.push_back(color.r);
    return reds;
}
