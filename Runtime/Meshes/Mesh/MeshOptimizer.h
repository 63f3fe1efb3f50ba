// Whole-mesh reorderings for the post-transform vertex cache: triangles of
// every submesh reordered for a 16-entry FIFO cache (or for its worst use, to
// measure against), and vertices renumbered in the order the indices first use
// them, dropping those no index uses.
//
// Triangle submeshes (lists, strips, quads) come back as triangle lists. Line
// and point submeshes are left in their order and topology, and the vertices
// they use are kept. Everything here runs on the main thread.
#pragma once

#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh/Mesh.h"

constexpr int kMeshOptimizerCacheSize = 16;

void OptimizeIndexBuffers(Mesh& mesh);
void DeOptimizeIndexBuffers(Mesh& mesh);
// Also carries the bone weights and the blend shape deltas along; deltas of
// dropped vertices are removed from their frames.
void OptimizeReorderVertexBuffer(Mesh& mesh);

// Orders blend shape deltas by vertex index, unsigned.
bool CompareBlendShapeVertexIndex(const BlendShapeVertex& lhs, const BlendShapeVertex& rhs);
