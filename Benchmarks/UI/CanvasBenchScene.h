// The canvas the UI benchmarks measure: an overlay canvas of a count of
// elements, panels of one material in a grid with every other one a label of
// a second material over a panel, as a list of buttons is, on a device that
// records nothing (its buffers are plain memory).
#pragma once

#include <memory>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class Mesh;
class RecordingGfxDevice;
namespace UI
{
class Canvas;
class CanvasRenderer;
}

// A quad of four vertices (positions, colours, one set of texture
// coordinates) and six indices.
Mesh& MakeQuad(const Rectf& rect, ColorRGBA32 color);

struct CanvasBench
{
    std::unique_ptr<RecordingGfxDevice> device;
    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> elements;
    std::vector<Mesh*> meshes;
    std::vector<int> objects;

    // Starts the engine when nothing has yet.
    explicit CanvasBench(int count);
    ~CanvasBench();
    CanvasBench(const CanvasBench&) = delete;
    CanvasBench& operator=(const CanvasBench&) = delete;

    // The canvas's batches built and their geometry written.
    void Build();
    // A second mesh for every element, for passes that hand each a new one.
    std::vector<Mesh*> MakeOtherMeshes() const;
    // Every element given its other mesh (or back its own) and a new colour.
    void SetMeshesAndColours(const std::vector<Mesh*>& others, bool flip);
};
