// Welding the vertices of a vertex block: every present channel takes part
// (Float within the tolerance, Float16 by its bits, Color and Byte exactly),
// and an optional per-vertex key keeps vertices with different keys apart.
#pragma once

#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"
#include "Runtime/Meshes/Vertex/VertexData.h"

// The key array takes part only when it holds one value per vertex. Nothing is
// produced (with an error) when the block has no Float x 3 positions or no memory.
void WeldVertices(const VertexDataInfo& data, const dynamic_array<uint32_t>& keys, float tolerance, WeldVerticesOutput& output);
