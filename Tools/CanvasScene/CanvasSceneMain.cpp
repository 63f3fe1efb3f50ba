// vezod-canvas-scene: canvases built natively on game objects and drawn on the
// GL core device made off screen, in their three render modes:
//   overlay  a grid canvas of 1,000 renderers under a canvas with a panel, a
//            faded element (a canvas group at 0.5), a nested canvas with a
//            clipped element, a nested canvas that overrides sorting, and a
//            text label laid out with a dynamic font;
//   camera   the same elements on a canvas at its plane distance in front of
//            a perspective camera;
//   world    the same elements on a world canvas seen by an orthographic
//            camera at one canvas unit per pixel.
// For each canvas it prints the batches, sub-batches with their draw ranges,
// and the depth each element took in the sort; it compares every frame with
// plain GL drawing the same quads (the text band is checked for ink only: the
// canvas GL tests hold text against FreeType), writes the frames as PNG with
// --out DIR, and ends with "vezod-canvas-scene: ok".
//
// Run with SDL_VIDEODRIVER=offscreen (or a display).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIDepthSort.h"
#include "Runtime/UI/UIGeometry.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tests/UI/Support/RawGLReference.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"
#include "Tools/DataFolderBuilder/ToolGraphics.h"

namespace
{
// Frame size in pixels, shared by the render targets, the plain-GL reference and the screen. Both
// are even, so the integer halves used to move the origin, 80 and 60, are exact.
const int kWidth = 160, kHeight = 120;
// One colour for the overlay clear, the camera background and the reference, so that pixels no
// element touches compare equal.
const ColorRGBA32 kClear(20, 40, 80, 255);
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The label's band at the top of the overlay frame, in rows from the top.
const int kTextRows = 20;

// Failures are counted instead of ending the run, so one bad check still lets the later scenes
// draw and report; Run turns a count above zero into exit status 1.
int s_Failures = 0;
// Instance IDs are held, not pointers: DestroyAll looks each one up again and passes over those
// that no longer resolve.
std::vector<int> s_Objects;   // game objects and assets, destroyed at the end

void Check(bool condition, const std::string& what)
{
    printf("  %s %s\n", condition ? "ok    " : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

// Records the object for DestroyAll and hands the same reference back, so it can wrap the
// expression that makes the object. The order of the calls matters, because destruction runs
// through the list backwards.
template<class T>
T& Keep(T& object)
{
    s_Objects.push_back(object.GetInstanceID());
    return object;
}

Transform& TransformOf(Vezod::Component& component)
{
    return *QueryTransform(component.GetGameObject());
}

// Both pointers refer to objects in s_Objects, so they dangle after DestroyAll until
// MakeUIMaterial and MakeWhiteTexture set them again; MakeElement reads both.
Vezod::Material* s_Material = nullptr;
Texture2D* s_White = nullptr;

// The elements' texture: white, so they draw their vertex colours. Our own
// rather than the built-in set, which lives until the process ends.
void MakeWhiteTexture()
{
    Texture2D& texture = Keep(*static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    texture.Reset();
    texture.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture.SetName("white");
    texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0);
    // 64 bytes: 4 × 4 pixels of four bytes each, with no mipmaps. InitTexture has to come first,
    // since it gives the texture its storage.
    std::memset(texture.GetRawImageData(0), 255, 4 * 4 * 4);
    texture.UpdateImageDataDontTouchMipmap();
    s_White = &texture;
}

// Builds the material from the shader's source text, so no built data folder is needed. On failure
// it prints the reason and leaves s_Material as it was. The shader is kept before the material, so
// the backward destruction removes the material first.
bool MakeUIMaterial()
{
    std::string text, error;
    if (!ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/UI/UI-Default.shader", text, error))
    {
        fprintf(stderr, "vezod-canvas-scene: %s\n", error.c_str());
        return false;
    }
    Shader& shader = Keep(*static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    shader.Reset();
    shader.SetScript(text, false);
    shader.AwakeFromLoad(kDefaultAwakeFromLoad);
    if (!shader.IsSupported())
    {
        fprintf(stderr, "vezod-canvas-scene: \"UI/Default\" is not supported on this device\n");
        return false;
    }
    s_Material = &Keep(*Vezod::Material::CreateMaterial(shader, 0));
    s_Material->SetName("UI material");
    return true;
}

// The three vertex arrays run in parallel and need the same length, one entry per vertex. Indices
// are 16 bits wide, so one mesh can address at most 65,536 vertices.
Mesh& MakeMesh(const std::vector<Vector3f>& positions, const std::vector<ColorRGBA32>& colors, const std::vector<Vector2f>& uvs,
               const std::vector<uint16_t>& indices)
{
    Mesh& mesh = Keep(*static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    mesh.Reset();
    mesh.AwakeFromLoad(kDefaultAwakeFromLoad);
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors(colors.data(), colors.size());
    mesh.SetUv(0, uvs.data(), uvs.size());
    mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    // The bounds come from the positions, so this has to follow SetVertices.
    mesh.RecalculateBounds();
    return mesh;
}

// Corners run from (x0, y0) up the left side and round to (x1, y0); the triangles 0-1-2 and 2-3-0
// share the diagonal. For kRed that gives x from -50 to 0 and y from -30 to 10.
Mesh& MakeQuadMesh(const Rectf& rect, ColorRGBA32 color)
{
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    return MakeMesh({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}}, {color, color, color, color}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
                    {0, 1, 2, 2, 3, 0});
}

// A canvas without a parent comes back inactive, so the caller can fill or place it and must then
// activate it. One with a parent is activated here. The difference decides when its children
// awake, and whether overriding the sorting can take effect.
UI::Canvas& MakeCanvas(const char* name, UI::Canvas::RenderMode mode, Transform* parent, int16_t order, bool overrideSorting)
{
    // Made inactive and activated once placed, as a loaded hierarchy awakes.
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", "Canvas", nullptr);
    // A nested canvas is not recorded, because it goes when its root's hierarchy is destroyed.
    if (parent == nullptr)
        s_Objects.push_back(gameObject->GetInstanceID());
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(gameObject->QueryComponentExactTypeImplementation(kCanvasClassID));
    canvas.SetRenderMode(mode);
    if (parent != nullptr)
        QueryTransform(*gameObject)->SetParent(parent, Transform::kKeepLocalValues);
    canvas.SetSortingOrder(order);
    if (parent != nullptr)
        gameObject->Activate();
    // Comes after the activation above, since the override needs a live parent canvas. A caller
    // that asks for it must therefore pass a parent that is already active.
    if (overrideSorting)
    {
        canvas.SetOverrideSorting(true);
        canvas.SetSortingOrder(order);
    }
    return canvas;
}

// An element drawing the mesh with the UI material and the texture (the white
// one unless given).
UI::CanvasRenderer& MakeElement(const char* name, Transform& parent, Mesh& mesh, Texture* texture = nullptr)
{
    // The element is not put in s_Objects, as it is destroyed with the canvas above it; its mesh
    // is an asset of its own and was recorded by MakeMesh.
    Vezod::GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", "CanvasRenderer", nullptr);
    QueryTransform(*gameObject)->SetParent(&parent, Transform::kKeepLocalValues);
    gameObject->Activate();
    UI::CanvasRenderer& renderer = *static_cast<UI::CanvasRenderer*>(gameObject->QueryComponentExactTypeImplementation(kCanvasRendererClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(s_Material, 0);
    // The colour in the frame is texture times vertex colour, so the white fallback leaves the
    // mesh's colours as given.
    renderer.SetTexture(texture != nullptr ? texture : s_White);
    renderer.SetMesh(&mesh);
    return renderer;
}

// ---- The elements every scene shows, and their reference ----

struct Quad
{
    Rectf rect;   // canvas units, the origin at the frame's centre
    ColorRGBA32 color;
};

// The quads overlap on purpose, so a wrong draw order changes pixels: red covers part of the
// panel, the faded green covers x -20 to 0 of the red, blue covers a corner of the green, and
// yellow covers the green where x is 30 to 40 and y is 0 to 10.
const Quad kPanel = {Rectf(-60, -40, 120, 80), ColorRGBA32(90, 90, 90, 255)};
const Quad kRed = {Rectf(-50, -30, 50, 40), ColorRGBA32(255, 0, 0, 255)};
const Quad kFaded = {Rectf(-20, -20, 60, 30), ColorRGBA32(0, 255, 0, 255)};      // under a group at alpha 0.5
const Quad kBlue = {Rectf(10, -35, 40, 30), ColorRGBA32(0, 0, 255, 200)};        // in the nested canvas
const Quad kClipped = {Rectf(-55, 15, 100, 20), ColorRGBA32(255, 128, 0, 255)};  // clipped to kClip
const Rectf kClip(-40, 10, 60, 20);
const Quad kYellow = {Rectf(30, 0, 40, 40), ColorRGBA32(255, 255, 0, 160)};      // the override canvas, order 5

// The order of creation is the hierarchy order, and so the draw order. AddElementsReference lists
// the same quads by hand, so a change here needs the same change there. The canvas must be active
// before this call because of the override canvas made at the end.
void AddElements(UI::Canvas& canvas, const std::string& prefix)
{
    Transform& root = TransformOf(canvas);
    MakeElement((prefix + " panel").c_str(), root, MakeQuadMesh(kPanel.rect, kPanel.color));
    MakeElement((prefix + " red").c_str(), root, MakeQuadMesh(kRed.rect, kRed.color));
    UI::CanvasRenderer& faded = MakeElement((prefix + " faded").c_str(), root, MakeQuadMesh(kFaded.rect, kFaded.color));
    std::string error;
    // A missing group is printed but not counted here. The green quad would then draw opaque, and
    // the comparison with the reference, which has it at half alpha, would fail.
    Vezod::Component* group = AddComponent(faded.GetGameObject(), kCanvasGroupClassID, nullptr, &error);
    if (group == nullptr)
        fprintf(stderr, "vezod-canvas-scene: %s\n", error.c_str());
    else
        static_cast<UI::CanvasGroup*>(group)->SetAlpha(0.5f);
    // Order 0 without an override: this canvas is drawn inside its parent's sequence, after the
    // faded element and as one batch of the parent.
    UI::Canvas& nested = MakeCanvas((prefix + " nested").c_str(), canvas.GetRenderMode(), &root, 0, false);
    MakeElement((prefix + " blue").c_str(), TransformOf(nested), MakeQuadMesh(kBlue.rect, kBlue.color));
    // The clip rectangle is in the same canvas units as the quads, so the reference can intersect
    // the two directly.
    MakeElement((prefix + " clipped").c_str(), TransformOf(nested), MakeQuadMesh(kClipped.rect, kClipped.color)).EnableRectClipping(kClip);
    // Order 5 is above the 0 that both scene functions give the root canvas, which puts yellow
    // last.
    UI::Canvas& sorted = MakeCanvas((prefix + " override").c_str(), canvas.GetRenderMode(), &root, 5, true);
    MakeElement((prefix + " yellow").c_str(), TransformOf(sorted), MakeQuadMesh(kYellow.rect, kYellow.color));
}

// Moves a quad from canvas units about the frame's centre to pixels from its corner, then writes
// two triangles as six separate vertices. The panel at (-60, -40), 120 × 80, becomes (20, 20) to
// (140, 100).
void AddQuad(std::vector<uitest::ColoredVertex>& triangles, const Rectf& rect, ColorRGBA32 color)
{
    const float x0 = rect.x + kWidth / 2, y0 = rect.y + kHeight / 2, x1 = x0 + rect.width, y1 = y0 + rect.height;
    for (const Vector2f& p : {Vector2f(x0, y0), Vector2f(x0, y1), Vector2f(x1, y1), Vector2f(x1, y1), Vector2f(x1, y0), Vector2f(x0, y0)})
        triangles.push_back({p, color});
}

// The elements in the order they must come out: hierarchy order, the nested
// canvas in its parent's place, the canvas that overrides sorting after its
// parent (its order is higher).
void AddElementsReference(std::vector<uitest::ColoredVertex>& triangles)
{
    AddQuad(triangles, kPanel.rect, kPanel.color);
    AddQuad(triangles, kRed.rect, kRed.color);
    ColorRGBA32 faded = kFaded.color;
    // Half of 255 is 127.5, taken as 128 here; the tolerance of one per channel in
    // CountDifferences absorbs a difference in rounding.
    faded.a = 128;
    AddQuad(triangles, kFaded.rect, faded);
    AddQuad(triangles, kBlue.rect, kBlue.color);
    // Intersects the quad with the clip: x from max(-55, -40) = -40 to min(45, 20) = 20, and y
    // from max(15, 10) = 15 to min(35, 30) = 30, so 60 × 15 units remain. The two must overlap, or
    // the width or height would turn negative.
    const float x0 = std::max(kClipped.rect.x, kClip.x), y0 = std::max(kClipped.rect.y, kClip.y);
    const float x1 = std::min(kClipped.rect.x + kClipped.rect.width, kClip.x + kClip.width);
    const float y1 = std::min(kClipped.rect.y + kClipped.rect.height, kClip.y + kClip.height);
    AddQuad(triangles, Rectf(x0, y0, x1 - x0, y1 - y0), kClipped.color);
    AddQuad(triangles, kYellow.rect, kYellow.color);
}

// The grid: 40 × 25 elements of 3 × 3 units on a pitch of 4, below the label band.
const int kGridColumns = 40, kGridRows = 25;
// Row 0 is at the bottom. The last column spans x 76 to 79 and the last row y 36 to 39, one unit
// short of the label band, which begins at y = 60 - 20 = 40. The gap of one unit between cells
// keeps them from overlapping, which the single-batch check relies on.
Rectf GridCell(int column, int row)
{
    return Rectf(-80.0f + 4 * column, -60.0f + 4 * row, 3, 3);
}
// The largest values are 39 × 6 = 234 and 24 × 10 = 240, so neither cast wraps. Each cell has its
// own colour, so cells that changed places would show in the comparison.
ColorRGBA32 GridColor(int column, int row)
{
    return ColorRGBA32(uint8_t(column * 6), uint8_t(row * 10), 120, 255);
}

// ---- Printing a canvas ----

bool IsMaterialAlive(int32_t instanceID)
{
    // Handed to UI::Populate as its test for a material; it asks whether the ID still resolves to
    // an object and does not look at the object's class.
    return Object::IDToPointer(instanceID) != nullptr;
}

std::string ObjectName(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object->GetName() : std::string("(none)");
}

// The depth each element takes, sorted as the build sorts them.
void PrintDepths(UI::Canvas& canvas, const std::string& indent, size_t limit)
{
    // Runs the sort again on entries of its own, since it wants the depth of each one. The
    // canvas's instructions are read and left unchanged.
    const UI::CanvasData& data = canvas.GetCanvasData();
    // An instruction that no renderer's handle claims below keeps this text, which is how nested
    // canvases get their label.
    std::vector<std::string> names(data.instructions.size(), "(nested canvas)");
    // Handles can be null, have no renderer or hold an index outside the list, so each is tested
    // before it names an instruction.
    for (const UI::CanvasHandle* handle : data.handles)
        if (handle != nullptr && handle->renderer != nullptr && handle->instructionIndex >= 0 && size_t(handle->instructionIndex) < names.size())
            names[size_t(handle->instructionIndex)] = handle->renderer->GetGameObject().GetName();
    std::vector<UI::RenderableUIInstruction> expanded, sorted;
    std::vector<std::string> expandedNames;
    // One instruction yields one entry per sub-mesh in use, up to kMaxUISubMeshes, so an element
    // with two would be listed twice under one name. The count printed below is of these entries.
    for (size_t i = 0; i < data.instructions.size(); ++i)
        for (int s = 0; s < data.instructions[i].usedCount && s < UI::kMaxUISubMeshes; ++s)
        {
            UI::RenderableUIInstruction renderable;
            if (UI::Populate(renderable, data.instructions[i], s, &IsMaterialAlive))
            {
                // The index is the entry's place before sorting. Sorting moves entries, so this is
                // the way back to the name; expandedNames must therefore grow together with
                // expanded, and entries that Populate turns down take no index.
                renderable.index = int32_t(expanded.size());
                expanded.push_back(renderable);
                expandedNames.push_back(names[i]);
            }
        }
    // Both outputs are sized before the call, which receives bare pointers. Afterwards depths[k]
    // belongs to sorted[k], not to expanded[k].
    sorted.resize(expanded.size());
    std::vector<int32_t> depths(expanded.size());
    UI::SortForBatching(expanded.data(), int(expanded.size()), sorted.data(), depths.data());
    printf("%sdepths (%zu elements):", indent.c_str(), sorted.size());
    for (size_t k = 0; k < sorted.size() && k < limit; ++k)
        printf(" %s=%d", expandedNames[size_t(sorted[k].index)].c_str(), depths[k]);
    printf("%s\n", sorted.size() > limit ? " ..." : "");
    // Gives back the mesh data references of the populated entries. This goes over expanded alone:
    // sorted holds the same entries in another order, and releasing from both would drop each
    // reference twice.
    for (UI::RenderableUIInstruction& renderable : expanded)
        if (renderable.meshData != nullptr && !renderable.nestedCanvas)
            renderable.meshData->Release();
}

// Prints one canvas and then, one indent deeper, the canvases nested in it. Canvases that override
// sorting are in the manager's own list, so the scenes' loops reach them separately.
void PrintCanvas(UI::Canvas& canvas, const std::string& indent, size_t limit)
{
    // Batches are generated by jobs; without the wait the tables below could be read while still
    // being written.
    UI::WaitOnBatchGeneration(canvas.GetBatches());
    const UI::Batches& batches = canvas.GetBatches();
    const UI::CanvasData& data = canvas.GetCanvasData();
    printf("%scanvas \"%s\": mode %d, order %d, %zu instructions, %u vertices, %u indices, %zu batches\n", indent.c_str(), canvas.GetName(),
           int(canvas.GetRenderMode()), int(canvas.GetSortingOrder()), data.instructions.size(), data.vertexTotal, data.indexTotal,
           batches.batches.size());
    // Counts the nested-canvas batches met so far. A batch does not say which canvas it stands
    // for, so the n-th such batch is paired with the n-th nested canvas, and "?" is printed if the
    // list is shorter.
    size_t nested = 0;
    for (size_t b = 0; b < batches.batches.size(); ++b)
    {
        const UI::Batch& batch = batches.batches[b];
        if (batch.nestedCanvas)
        {
            const dynamic_array<UI::Canvas*>& list = canvas.GetNestedCanvases();
            printf("%s  batch %zu: nested canvas \"%s\"\n", indent.c_str(), b, nested < list.size() ? list[nested]->GetName() : "?");
            ++nested;
            continue;
        }
        printf("%s  batch %zu: material \"%s\", %d sub-batches\n", indent.c_str(), b, ObjectName(batch.material).c_str(), batch.subBatchCount);
        for (int s = 0; s < batch.subBatchCount; ++s)
        {
            // All batches of a canvas share one sub-batch array, of which each batch owns a run
            // starting at firstSubBatch.
            const DrawBuffersRange& range = batches.subBatches[size_t(batch.firstSubBatch + s)].range;
            // The second vertex number is one past the last: 4,000 vertices from 0 print as
            // 0..4000.
            printf("%s    sub-batch %d: indices from byte %u, %u indices, base vertex %u, vertices %u..%u\n", indent.c_str(), s, range.firstIndexByte,
                   range.indexCount, range.baseVertex, range.firstVertex, range.firstVertex + range.vertexCount);
        }
    }
    PrintDepths(canvas, indent + "  ", limit);
    // Recurses with the same limit, so each canvas prints up to that many depths of its own.
    for (UI::Canvas* child : canvas.GetNestedCanvases())
        PrintCanvas(*child, indent + "  ", limit);
}

// ---- Frames ----

RenderTexture& MakeTarget()
{
    // The size and depth format are set before Create, which makes the surfaces from them.
    RenderTexture& texture = Keep(*static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    texture.Reset();
    texture.SetWidth(kWidth);
    texture.SetHeight(kHeight);
    texture.SetDepthFormat(kDepthFormat24);
    texture.AwakeFromLoad(kDefaultAwakeFromLoad);
    texture.Create();
    return texture;
}

// RGBA rows from the top.
std::vector<uint8_t> ReadTarget(RenderTexture& target)
{
    // The capture reads the active target, so this one is made active first. It stays active
    // afterwards, until DestroyAll clears it.
    RenderTexture::SetActive(&target);
    std::vector<uint8_t> bottomUp(size_t(kWidth) * kHeight * 4);
    GetGfxDevice()->CaptureScreenshot(0, 0, kWidth, kHeight, bottomUp.data());
    std::vector<uint8_t> rows(bottomUp.size());
    // The capture gives the bottom row first, so row 0 of the result is taken from row 119, row 1
    // from 118, and so on.
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(bottomUp.begin() + ptrdiff_t(kHeight - 1 - y) * kWidth * 4, kWidth * 4, rows.begin() + ptrdiff_t(y) * kWidth * 4);
    return rows;
}

// The frame's canvas work as the player loop does it, up to the cameras.
void UpdateCanvases()
{
    // The steps depend on each other: the rectangles are sized and lined up with their camera
    // before any geometry is emitted from them. Overlay canvases are drawn separately, by
    // RenderOverlays within the frame.
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    manager.UpdateCanvasRectTransform();
    manager.AlignCanvasRectTransformWithCamera();
    manager.WillRenderCanvases();
    manager.EmitWorldGeometry();
    manager.EmitScreenSpaceCamerasGeometry();
}

// Pixels whose colour differs by more than one in a channel, from row firstRow on.
int CountDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int firstRow)
{
    // Counts pixels, not channels: the break leaves the pixel at its first differing channel.
    // Alpha is not compared. From row 20 the scan starts at byte 20 × 160 × 4 = 12,800. The first
    // five differences are printed as position, drawn colour and expected colour, so a badly wrong
    // frame does not flood the output.
    int different = 0;
    for (size_t i = size_t(firstRow) * kWidth * 4; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1)
            {
                if (++different <= 5)
                    printf("    (%zu, %zu): %d,%d,%d for %d,%d,%d\n", (i / 4) % kWidth, (i / 4) / kWidth, a[i], a[i + 1], a[i + 2], b[i], b[i + 1],
                           b[i + 2]);
                break;
            }
    return different;
}

// Rows above firstRow are left out of the comparison but still go into the PNG. A reference that
// could not be drawn counts as a failure and skips the comparison; the picture is written even so,
// when a folder was given.
void CompareAndWrite(const char* scene, const std::vector<uint8_t>& drawn, const std::vector<uitest::ColoredVertex>& reference, int firstRow,
                     const char* outDir)
{
    std::string error;
    const std::vector<uint8_t> expected = uitest::DrawWithRawGL(kWidth, kHeight, kClear, reference, error);
    // The size tells whether the reference was drawn at all, and it must match before the pixels
    // can be compared. Any error text is added to the check's line.
    Check(expected.size() == drawn.size(), std::string(scene) + ": the plain-GL reference was drawn" + (error.empty() ? "" : " (" + error + ")"));
    if (expected.size() == drawn.size())
        Check(CountDifferences(drawn, expected, firstRow) == 0, std::string(scene) + ": every pixel within 1 of plain GL drawing the same quads");
    if (outDir != nullptr)
    {
        // The screenshot writer takes rows from the bottom.
        std::vector<uint8_t> bottomUp(drawn.size());
        // Undoes the flip made by ReadTarget: output row 0 is the drawn row 119.
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(drawn.begin() + ptrdiff_t(kHeight - 1 - y) * kWidth * 4, kWidth * 4, bottomUp.begin() + ptrdiff_t(y) * kWidth * 4);
        const std::string path = std::string(outDir) + "/canvas-" + scene + ".png";
        Check(WriteScreenshotPNG(path, kWidth, kHeight, bottomUp.data()), "wrote " + path);
    }
}

TextRenderingPrivate::Font* MakeFont(int size)
{
    std::ifstream file(kFontPath, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::string bytes = contents.str();
    // A file that cannot be opened also leaves the string empty, so this one test covers a missing
    // file and an empty one.
    if (bytes.empty())
    {
        fprintf(stderr, "vezod-canvas-scene: cannot read %s\n", kFontPath);
        return nullptr;
    }
    using TextRenderingPrivate::Font;
    // The font's glyph texture, which AddLabel later hands to the label's element. It is kept
    // before the font, so the font is destroyed first.
    Texture2D& texture = Keep(*static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    texture.Reset();
    texture.AwakeFromLoad(kDefaultAwakeFromLoad);
    Font& font = Keep(*static_cast<Font*>(Object::Produce(kFontClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    font.Reset();
    font.SetName("CanvasFont");
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(size);
    // A name no installed font has keeps the lookups on the font's own data.
    font.SetFontNames({"CanvasFont"});
    font.SetTexture(PPtr<Texture>(&texture));
    font.SetFontData(bytes.data(), bytes.size());
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    return &font;
}

// A label of text quads from the text layout, its line's top `top` pixels
// below the frame's top and its start `left` pixels from the left.
bool AddLabel(UI::Canvas& canvas, const char* text, int left, int top)
{
    // The same size, 16, is given to the generator below.
    TextRenderingPrivate::Font* font = MakeFont(16);
    if (font == nullptr)
        return false;
    UTF16String utf16(text);
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    // Four vertices per character and four to spare: "Canvas UI 16" has 12 characters, so room for
    // 52. The generator gets a pointer to this array, so the array must outlive it.
    vertices.resize_initialized(4 * utf16.length + 4);
    TextRenderingPrivate::NativeTextGenerator generator(utf16, font, ColorRGBA32(255, 255, 255, 255), 16, 1.0f, Vector2f(0, 3.4028235e38f), false,
                                                        0, 1.0f, 0, 4, true, 1.0f, false, false, &vertices);
    // Setup has to succeed before the string is processed; the || keeps that order and skips the
    // second call when the first fails.
    if (!generator.Setup() || !generator.ProcessString())
        return false;
    const int count = generator.GetVertexCount();
    std::vector<Vector3f> positions(static_cast<size_t>(count));
    std::vector<ColorRGBA32> colors(static_cast<size_t>(count));
    std::vector<Vector2f> uvs(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v)
    {
        // The layout's y grows downwards and the canvas's upwards, so y is subtracted. With left 4
        // and top 2, a vertex at (0, 0) lands at (4 - 80, 60 - 2) = (-76, 58).
        positions[size_t(v)] = Vector3f(vertices[v].position.x + left - kWidth / 2, kHeight / 2 - top - vertices[v].position.y, 0);
        colors[size_t(v)] = vertices[v].color;
        uvs[size_t(v)] = vertices[v].uv0;
    }
    const std::vector<uint16_t> indices(generator.GetIndices(0).begin(), generator.GetIndices(0).end());
    Mesh& mesh = MakeMesh(positions, colors, uvs, indices);
    // The glyph shapes are in the font's texture, so the label needs that one; with the white
    // texture each glyph would be a filled box.
    MakeElement("label", TransformOf(canvas), mesh, font->GetTexture());
    return count > 0;
}

void OverlayScene(const char* outDir)
{
    printf("== overlay\n");
    RenderTexture& target = MakeTarget();
    // Order -1 puts the grid under the overlay canvas, which has order 0. The reference follows
    // this by taking the cells first.
    UI::Canvas& grid = MakeCanvas("grid", UI::Canvas::ScreenOverlay, nullptr, -1, false);
    // Filled in draw order, since several of the quads are translucent and blend with what lies
    // under them.
    std::vector<uitest::ColoredVertex> reference;
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
        {
            MakeElement("cell", TransformOf(grid), MakeQuadMesh(GridCell(column, row), GridColor(column, row)));
            AddQuad(reference, GridCell(column, row), GridColor(column, row));
        }
    // Activated after all 1,000 cells are in place; the grid has no override canvas that would
    // need it live earlier.
    grid.GetGameObject().Activate();
    UI::Canvas& canvas = MakeCanvas("overlay", UI::Canvas::ScreenOverlay, nullptr, 0, false);
    // Active before its children come: only a canvas with a live parent canvas
    // can override sorting.
    canvas.GetGameObject().Activate();
    AddElements(canvas, "overlay");
    // No descenders: the label stays inside its band.
    const bool label = AddLabel(canvas, "Canvas UI 16", 4, 2);
    AddElementsReference(reference);

    UpdateCanvases();
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    // The target is made active before the clear and the overlays, so both go to it.
    RenderTexture::SetActive(&target);
    device.Clear(kGfxClearAll, ColorRGBAf(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1), 1.0f, 0);
    UI::GetCanvasManager()->RenderOverlays();
    device.EndFrame();
    const std::vector<uint8_t> drawn = ReadTarget(target);
    // Besides printing, PrintCanvas waits for the batch jobs, so the checks below read finished
    // batches.
    for (UI::Canvas* listed : UI::GetCanvasManager()->GetCanvases())
        PrintCanvas(*listed, "  ", 8);

    const UI::Batches& gridBatches = grid.GetBatches();
    Check(gridBatches.batches.size() == 1 && gridBatches.batches[0].subBatchCount == 1,
          "the 1,000 grid elements (one material, one texture, none overlapping) draw as one batch of one sub-batch");
    // The count is tested first, so the sub-batch at index 0 is read when there is one. 1,000
    // quads of 4 vertices make the 4,000.
    Check(gridBatches.subBatchesUsed >= 1 && gridBatches.subBatches[0].range.vertexCount == 4000, "the grid's sub-batch spans 4,000 vertices");
    // Three: the grid, the overlay and the override canvas. The plain nested canvas is reached
    // through its parent and is not in this list.
    Check(UI::GetCanvasManager()->GetCanvases().size() == 3, "the override canvas is listed beside the grid and the overlay");
    bool nestedBatch = false;
    for (const UI::Batch& batch : canvas.GetBatches().batches)
        nestedBatch = nestedBatch || batch.nestedCanvas;
    Check(nestedBatch && canvas.GetNestedCanvases().size() == 1, "the nested canvas draws as one batch of its parent");
    Check(label, "the label has text quads");
    int inked = 0;
    // Looks at red alone. The clear colour has red 20, and no other element enters these rows:
    // yellow, the highest, ends at y = 40, which is the lower edge of the band. A red above 200
    // therefore comes from the white text.
    for (int y = 0; y < kTextRows; ++y)
        for (int x = 0; x < kWidth; ++x)
            inked += drawn[(size_t(y) * kWidth + size_t(x)) * 4] > 200 ? 1 : 0;
    Check(inked > 60, "the label's band has text pixels (" + std::to_string(inked) + ")");
    // The label is not in the reference, so the comparison starts below its band.
    CompareAndWrite("overlay", drawn, reference, kTextRows, outDir);
}

// The solid background is the reference's clear colour, so the area around the elements matches
// too.
Camera& MakeCamera(const char* name, RenderTexture& target)
{
    Vezod::GameObject& object = Keep(*CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr));
    std::string error;
    Camera& camera = *static_cast<Camera*>(AddComponent(object, kCameraClassID, nullptr, &error));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1));
    camera.SetTargetTexture(&target);
    return camera;
}

// Both camera modes are held to the same reference as the overlay, so the elements must come out
// at one canvas unit per pixel in each, whether the canvas is fitted to the camera or placed in
// the world by hand.
void CameraScene(bool world, const char* outDir)
{
    const char* scene = world ? "world" : "camera";
    printf("== %s\n", scene);
    RenderTexture& target = MakeTarget();
    Camera& camera = MakeCamera(world ? "world camera" : "canvas camera", target);
    UI::Canvas& canvas = MakeCanvas(scene, world ? UI::Canvas::World : UI::Canvas::ScreenCamera, nullptr, 0, false);
    if (world)
    {
        // One canvas unit per pixel: the frame is 120 units high.
        camera.SetOrthographic(true);
        // The orthographic size is half the height of the view, hence 60 for 120 units.
        camera.SetOrthographicSize(kHeight / 2.0f);
        TransformOf(canvas).SetPosition(Vector3f(0, 0, 10));
    }
    else
    {
        // No position or scale is set for this mode: UpdateCanvases lines the canvas up with the
        // camera from the camera and plane distance given here.
        camera.SetFov(50);
        canvas.SetCamera(PPtr<Camera>(&camera));
        canvas.SetPlaneDistance(10);
    }
    // Has to come before AddElements, whose override canvas needs a live parent.
    canvas.GetGameObject().Activate();
    AddElements(canvas, scene);
    std::vector<uitest::ColoredVertex> reference;
    AddElementsReference(reference);

    UpdateCanvases();
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    // There is no direct call to draw the canvas as in the overlay scene; it is drawn as part of
    // the camera's own rendering into the target.
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    device.EndFrame();
    const std::vector<uint8_t> drawn = ReadTarget(target);
    for (UI::Canvas* listed : UI::GetCanvasManager()->GetCanvases())
        PrintCanvas(*listed, "  ", 8);
    // The camera lets go of the target once the frame has been read, before DestroyAll removes
    // either.
    camera.SetTargetTexture(nullptr);
    // There is no label in this scene, so every row is compared.
    CompareAndWrite(scene, drawn, reference, 0, outDir);
}

void DestroyAll()
{
    // Done first, so the target about to be destroyed is no longer the active one.
    RenderTexture::SetActive(nullptr);
    // Newest first, so a material goes before its shader and a camera before the target made ahead
    // of it.
    for (auto it = s_Objects.rbegin(); it != s_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
        {
            // A game object takes its components and children with it, which is how the elements
            // and nested canvases, never recorded themselves, are removed.
            if (object->Is<Vezod::GameObject>())
                DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
            else
                DestroySingleObject(object);
        }
    // Emptying the list lets the next scene start afresh and makes a second call, as at the end of
    // Run, do nothing more.
    s_Objects.clear();
}

int Run(const char* outDir)
{
    // The order is part of the setup: classes are registered before they are initialized, and the
    // message handlers are set up once the component classes above them have been.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Camera::InitializeClass();
    UI::RectTransform::InitializeClass();
    UI::CanvasRenderer::InitializeClass();
    UI::CanvasGroup::InitializeClass();
    UI::Canvas::InitializeClass();
    TextRenderingPrivate::Font::InitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    Rizuzev::ShaderPassContextStaticInitialize();

    // Nothing has been recorded in s_Objects yet, so a failure can return without the teardown
    // below.
    if (!StartOffscreenGLCoreForTools("vezod-canvas-scene: no GL core device could be made"))
        return 1;
    // The screen gets the size of the render targets, so that an overlay canvas, which follows the
    // screen, covers exactly the frame being compared.
    GetScreenManager().SetResolutionImmediate(kWidth, kHeight, false, 0);
    printf("vezod-canvas-scene: %dx%d, renderer %d\n", kWidth, kHeight, GetGfxDevice()->GetRenderer());

    MakeWhiteTexture();
    if (MakeUIMaterial())
    {
        OverlayScene(outDir);
        DestroyAll();
        Check(UI::GetCanvasManager()->GetCanvases().empty(), "destroyed canvases leave the manager's list");
        // DestroyAll took the texture and material with the scene, so both are made again before
        // each of the next scenes.
        MakeWhiteTexture();
        MakeUIMaterial();
        CameraScene(false, outDir);
        DestroyAll();
        MakeWhiteTexture();
        MakeUIMaterial();
        CameraScene(true, outDir);
    }
    else
        ++s_Failures;
    // Objects go first, then the pooled buffers and vertex formats, and the device last, since the
    // others hold resources made on it. This call also covers a failed material, where the white
    // texture is still alive.
    DestroyAll();
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    if (s_Failures != 0)
    {
        printf("vezod-canvas-scene: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-canvas-scene: ok\n");
    return 0;
}
}  // namespace

// Exit status 0 when all checks passed, 1 when a check failed or the device or material could not
// be made, 2 on bad usage.
int main(int argc, char** argv)
{
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        // A trailing --out without a folder fails the second test and ends in the usage message.
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else
        {
            fprintf(stderr, "usage: vezod-canvas-scene [--out DIR]\n");
            return 2;
        }
    }
    // The memory manager has to be up before the registered initializers run. Their cleanup
    // follows Run, which has destroyed the device by then if it was made.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = Run(out);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
