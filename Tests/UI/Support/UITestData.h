// Plain data for the canvas build's tests and benchmarks: renderables over
// rectangles, and mesh payloads in the layouts a canvas renderer reads (or
// deliberately not).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/UI/UIInstructions.h"

class SharedMeshData;

namespace uitest
{
// A flat, valid renderable over the rectangle at z = 0 (vertices and indices
// given for the batch preparation), white, unclipped.
UI::RenderableUIInstruction MakeRenderable(const Rectf& rect, int32_t material, uint32_t texture = 0, uint32_t vertexCount = 4,
                                           uint32_t indexCount = 6);
// The instruction a renderable made above draws from (its matrix, colour,
// inherited alpha and world bounds), to change before the batch preparation.
UI::UIInstruction& SourceOf(const UI::RenderableUIInstruction& renderable);

struct MeshVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

// A payload (reference count 1) with position, colour and uv0 in one stream
// in the default layouts, and one triangle-list submesh over all vertices.
SharedMeshData* MakeMeshData(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices);
// The same with chosen formats and channels (a mask of ShaderChannel bits);
// values are left zero except positions written as far as the format allows.
SharedMeshData* MakeMeshDataWithLayout(uint32_t channels, const VertexChannelsLayout& layout, uint32_t vertexCount, const std::vector<uint16_t>& indices);
// Two triangles over the rectangle, corners in the order
// (xMin, yMin), (xMin, yMax), (xMax, yMax), (xMax, yMin).
SharedMeshData* MakeQuadMeshData(const Rectf& rect, ColorRGBA32 color);

// An instruction drawing the payload's first submesh with the material (taking
// a reference of its own), with world boxes from the payload's positions.
UI::UIInstruction MakeInstruction(SharedMeshData* data, int32_t material, const Rectf& rect);
}  // namespace uitest
