// The draw order of a canvas's renderables: overlapping elements keep their
// hierarchy order, elements that overlap nothing between them may come
// together when their material and texture agree. Runs on a job worker.
#pragma once

#include "Runtime/UI/UIInstructions.h"

namespace UI
{
// The sort grid's cell size, in canvas units.
constexpr float kDepthSortCellSize = 120.0f;
// A renderable covering more cells than this is sorted as if it were tilted:
// bounds of 1e30 would otherwise mean billions of cells.
constexpr int kMaxDepthSortCells = 4096;

// Whether the renderable's world rectangle gives a usable cell range: finite,
// every cell coordinate within 2^30 and at most kMaxDepthSortCells cells.
bool HasSortableCellRange(const Vector4f& boxA);
// Flat, no nested canvas, and a usable cell range: placed through the grid.
bool IsPlacedByGrid(const RenderableUIInstruction& renderable);

// Whether r cannot share a draw call with below.
bool BreaksBatch(const RenderableUIInstruction& below, const RenderableUIInstruction& r);

// Writes the count renderables of in into out in draw order, and, when depths
// is given, the depth each one took (in the same order).
void SortForBatching(const RenderableUIInstruction* in, int count, RenderableUIInstruction* out, int32_t* depths = nullptr);
// The same order as the places in of the renderables, without copying them.
void SortOrderForBatching(const RenderableUIInstruction* in, int count, uint32_t* order, int32_t* depths = nullptr);
}  // namespace UI
