// A brute-force walk of the canvas depth-sort rules, the oracle of the depth
// sort's tests and the anchor of its benchmark: for every flat renderable,
// every earlier renderable of its stretch (since the last tilted or nested
// run) that shares a 120-unit cell and overlaps it, scanned directly rather
// than through the grid.
#pragma once

#include <vector>

#include "Runtime/UI/UIInstructions.h"

namespace uitest
{
// The depth each renderable gets.
std::vector<int> ReferenceDepths(const std::vector<UI::RenderableUIInstruction>& list);
// The draw order: by depth, material, texture, then index.
std::vector<int> ReferenceOrder(const std::vector<UI::RenderableUIInstruction>& list);
}  // namespace uitest
