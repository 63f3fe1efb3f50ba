/*
 * Builds a canvas with its own graphics device, lets callers change and rebuild it, and takes it
 * all down again. The constructor installs the device before it makes any object, fills the canvas
 * and ends with a first build, so callers start from built batches. After SetMeshesAndColours,
 * callers sync the dirty renderers through the canvas manager before calling Build.
 */
#include "Benchmarks/UI/CanvasBenchScene.h"

#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

// The caller owns the returned mesh and must destroy it. Corners run from (x0, y0) through (x0,
// y1) and (x1, y1) to (x1, y0), and the two triangles share the diagonal between corners 0 and 2.
Mesh& MakeQuad(const Rectf& rect, ColorRGBA32 color)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    const Vector3f positions[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    const ColorRGBA32 colors[4] = {color, color, color, color};
    const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetVertices(positions, 4);
    mesh->SetColors(colors, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return *mesh;
}

CanvasBench::CanvasBench(int count)
{
    StartBenchmarkEngine();
    RecordingGfxDevice::Options options;
    options.logCalls = false;
    options.captureGeometry = false;
    device.reset(new RecordingGfxDevice(options));
    SetGfxDevice(device.get());
    const char* plain = "Shader \"Bench/Canvas\" { SubShader { Pass { } } Fallback Off }";
    Vezod::Material* panels = Vezod::Material::CreateMaterialFromString(plain, 0);
    Vezod::Material* labels = Vezod::Material::CreateMaterial(*panels, 0);
    // Ids are stored in creation order, shader first and canvas root last, because the destructor
    // walks them backwards.
    for (Object* object : {static_cast<Object*>(panels->GetShader()), static_cast<Object*>(panels), static_cast<Object*>(labels)})
        objects.push_back(object->GetInstanceID());
    Vezod::GameObject* root = CreateGameObjectWithHideFlags("canvas", false, 0, "RectTransform", "Canvas", nullptr);
    objects.push_back(root->GetInstanceID());
    canvas = static_cast<UI::Canvas*>(root->QueryComponentExactTypeImplementation(kCanvasClassID));
    canvas->SetRenderMode(UI::Canvas::ScreenOverlay);
    root->Activate();
    for (int i = 0; i < count; ++i)
    {
        const bool label = i % 2 == 1;
        // A panel and the label after it share a slot, 20 slots to a row. Elements 40 and 41 both
        // get slot 20, so column 0 of row 1: the panel is at (0, 30), 45 by 25, and the label at
        // (5, 35), 30 by 10, inside it.
        const int slot = i / 2;
        const Rectf rect = label ? Rectf(float(slot % 20) * 50 + 5, float(slot / 20) * 30 + 5, 30, 10)
                                 : Rectf(float(slot % 20) * 50, float(slot / 20) * 30, 45, 25);
        Vezod::GameObject* owner = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
        QueryTransform(*owner)->SetParent(QueryTransform(*root), Transform::kKeepLocalValues);
        UI::CanvasRenderer& renderer = *static_cast<UI::CanvasRenderer*>(owner->QueryComponentExactTypeImplementation(kCanvasRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(label ? labels : panels, 0);
        // The red byte wraps, so element 256 has red 0 again.
        Mesh& mesh = MakeQuad(rect, ColorRGBA32(uint8_t(i), 128, 255, 255));
        renderer.SetMesh(&mesh);
        meshes.push_back(&mesh);
        elements.push_back(&renderer);
    }
    Build();
}

CanvasBench::~CanvasBench()
{
    // Batch jobs must finish before the objects they work on are destroyed.
    UI::WaitOnBatchGeneration(canvas->GetBatches());
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        // Looking up the id again gives null for an object already gone, which is then skipped.
        // The root goes first and takes its child elements with it, before the materials they use.
        Object* object = Object::IDToPointer(*it);
        if (object != nullptr && object->Is<Vezod::GameObject>())
            DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        else if (object != nullptr)
            DestroySingleObject(object);
    }
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);
    // The device member is freed after this body, so the global pointer is cleared first.
    SetGfxDevice(nullptr);
}

void CanvasBench::Build()
{
    canvas->UpdateBatches(false);
    // Waiting here puts the jobs' work inside the caller's timed pass.
    UI::WaitOnBatchGeneration(canvas->GetBatches());
}

// The new meshes are not added to the bench's own list, so the caller must destroy them.
std::vector<Mesh*> CanvasBench::MakeOtherMeshes() const
{
    std::vector<Mesh*> others;
    for (size_t i = 0; i < elements.size(); ++i)
        others.push_back(&MakeQuad(Rectf(float(i), 0, 10, 10), ColorRGBA32(255, 0, 0, 255)));
    return others;
}

void CanvasBench::SetMeshesAndColours(const std::vector<Mesh*>& others, bool flip)
{
    for (size_t i = 0; i < elements.size(); ++i)
    {
        // With flip set, others needs an entry for each element; otherwise it is not read.
        // Alternating flip changes both mesh and red value on each call.
        elements[i]->SetMesh(flip ? others[i] : meshes[i]);
        elements[i]->SetColor(ColorRGBAf(flip ? 1.0f : 0.5f, 1, 1, 1));
    }
}
