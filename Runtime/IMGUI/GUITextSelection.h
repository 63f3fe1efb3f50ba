// The pieces of a text field a style draws besides its background and text:
// the selection highlight, the cursor and an input method's composition
// underline, and the two queries between character indices and pixels.
// The rectangles are computed apart from the drawing so their geometry can be
// checked without a device.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

namespace IMGUI
{
// The line a selection or underline runs along: its left edge and width.
struct TextLineSpan
{
    float left;
    float width;
};

// The highlight between two cursor positions (already without the clip
// offset) of lines lineHeight high: one rectangle on one line, else the rest
// of the first line, the full lines between and, unless the last position is
// at a line's left edge, the start of the last line.
std::vector<Rectf> CalcSelectionRects(const Vector2f& first, const Vector2f& last, float lineHeight, const TextLineSpan& line);
// The composition underline between two cursor positions: one segment per
// line, each max(0.03 L, 1) thick at 0.95 L - thickness below the line's top.
std::vector<Rectf> CalcUnderlineRects(const Vector2f& first, const Vector2f& last, float lineHeight, const TextLineSpan& line);
}  // namespace IMGUI
