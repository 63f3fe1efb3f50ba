/*
 * Turns character positions in a style's text into the coloured rectangles that mark a selection,
 * a cursor or a composition underline. DrawWithTextSelection fixes the pixel rectangle, then
 * paints the background, the marks and lastly the content, so the text ends up over its highlight.
 * The marks start as two character indices, become pixels through GetCursorPixelPosition, and are
 * split by line in CalcSelectionRects or CalcUnderlineRects. ApplyTextLineClip sets the clip these
 * draws use and returns the line extent they fill, so a caller has to put the visible rectangle
 * back afterwards when text clipping is on.
 */
#include "Runtime/IMGUI/GUITextSelection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace IMGUI
{
namespace
{
// The underline walks the lines from the first position down to the last;
// a line height below this would make that walk practically endless.
constexpr float kSmallestUnderlineStep = 1.0f;
// More lines than any text field shows; bounds the walk on hostile positions.
constexpr int kMostUnderlineLines = 65536;
}  // namespace

// Expects p1 at or above p2, which the drawing code gets by ordering the two indices first. The
// extra 1 in the widths takes in the pixel column at the end position: x 10 to 30 on one line
// gives a width of 21.
std::vector<Rectf> CalcSelectionRects(const Vector2f& p1, const Vector2f& p2, float lineHeight, const TextLineSpan& line)
{
    std::vector<Rectf> rects;
    if (p1.y == p2.y)
    {
        rects.push_back(Rectf(p1.x, p1.y, p2.x - p1.x + 1, lineHeight));
        return rects;
    }
    // With a line from 10 to 110, height 16, p1 (50, 0) and p2 (30, 32), this gives (50, 0, 60,
    // 16), then (10, 16, 100, 16) for the middle line and (10, 32, 21, 16) for the last. When p2
    // is on the very next line, the middle rectangle has height 0.
    rects.push_back(Rectf(p1.x, p1.y, line.left + line.width - p1.x, lineHeight));
    rects.push_back(Rectf(line.left, p1.y + lineHeight, line.width, p2.y - p1.y - lineHeight));
    if (p2.x != line.left)
        rects.push_back(Rectf(line.left, p2.y, p2.x - line.left + 1, lineHeight));
    return rects;
}

std::vector<Rectf> CalcUnderlineRects(const Vector2f& from, const Vector2f& to, float lineHeight, const TextLineSpan& line)
{
    std::vector<Rectf> rects;
    // At least one pixel, so small text still gets a line: height 20 gives a thickness of 1 at
    // offset 18, height 100 gives 3 at offset 92.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    Vector2f p1 = from;
    float y = p1.y + 0.95f * lineHeight - thickness;
    // A step of at least a pixel: with a line height of 0 (no font, a line
    // spacing of 0) the walk would never reach the last line.
    const float step = std::max(std::ceil(lineHeight), kSmallestUnderlineStep);
    float x = p1.x;
    bool drewLine = false;
    // The 0.01 keeps a rounding difference between two positions on the same line from adding a
    // segment. From y 0 to y 40 with a step of 20 the body runs at 0 and 20, and the last line is
    // left to the code after the loop.
    for (int lines = 0; to.y - 0.01f > p1.y && lines < kMostUnderlineLines; ++lines)
    {
        rects.push_back(Rectf(x, y, line.left + line.width - x + 1, thickness));
        x = line.left;
        drewLine = true;
        p1.y += step;
        y += step;
    }
    // When the loop ran, the last line starts at the left edge; otherwise the whole underline is
    // on one line and starts at the first position.
    const float lastX = drewLine ? line.left : p1.x;
    rects.push_back(Rectf(lastX, y, to.x - lastX + 1, thickness));
    return rects;
}
}  // namespace IMGUI

using IMGUI::TextLineSpan;

namespace
{
bool GUIEnabled(const GUIState& state)
{
    return state.m_OnGUIState.m_Enabled != 0;
}

// Stretches the white texture over the rectangle, so the tint alone gives the colour. Draws
// nothing while that texture is unavailable.
void DrawFilledRect(const Rectf& rect, const ColorRGBAf& color)
{
    Texture2D* white = builtintex::GetWhiteTexture();
    if (white == nullptr)
        return;
    DrawGUITexture(rect, white, Rectf(0, 0, 1, 1), 0, 0, 0, 0, GUIColorToBytes(color), GetGUIBlendMaterial());
}
}  // namespace

// The result includes m_ClipOffset, which the drawing methods below subtract again because they
// place their rectangles without it. A missing generator or text module gives (0, 0) with no
// offset added.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& position, GUIContent& content, int index) const
{
    TextRenderingPrivate::TextMeshGenerator* generator = GetGenerator(position, content);
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (generator == nullptr || text == nullptr)
        return Vector2f(0, 0);
    const RectOffset& padding = GetPadding();
    const Rectf padded(position.x + padding.left, position.y + padding.top, position.width - padding.left - padding.right,
                       position.height - padding.top - padding.bottom);
    return text->TMGenGetCursorPosition(generator, padded, index) + m_ContentOffset + m_ClipOffset;
}

// The inverse of GetCursorPixelPosition: it must use the same padded rectangle and take off the
// same two offsets, or a click would land on a different character than the cursor is drawn at.
// Without a generator or text module the index is 0.
int GUIStyle::GetCursorStringIndex(const Rectf& position, GUIContent& content, const Vector2f& pixel) const
{
    TextRenderingPrivate::TextMeshGenerator* generator = GetGenerator(position, content);
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (generator == nullptr || text == nullptr)
        return 0;
    const RectOffset& padding = GetPadding();
    const Rectf padded(position.x + padding.left, position.y + padding.top, position.width - padding.left - padding.right,
                       position.height - padding.top - padding.bottom);
    return text->TMGenGetCursorIndexAtPosition(generator, padded, pixel - m_ContentOffset - m_ClipOffset);
}

// The line the selection and underline run along, with the clip it sets (the
// visible rectangle when text clipping is off).
TextLineSpan GUIStyle::ApplyTextLineClip(GUIState& state, const Rectf& rect) const
{
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    const RectOffset& padding = GetPadding();
    const float cx = rect.x + padding.left;
    const float cw = rect.x + rect.width - padding.right - cx;
    // With clipping off this is the final clip, and the line is the full padded width, so the
    // callers have nothing to restore.
    SetGUIClipRect(visible);
    if (m_TextClipping == 0)
        return TextLineSpan{cx, cw};
    const float cy = rect.y + padding.top;
    const float cb = rect.y + rect.height - padding.bottom;
    const float left = std::max(visible.x, cx) + m_ContentOffset.x + m_ClipOffset.x;
    const float top = std::max(visible.y, cy) + m_ContentOffset.y + m_ClipOffset.y;
    // The overlap of the visible and the padded rectangle: visible 0 to 100 and content 80 to 140
    // leave 20. The outer max turns two rectangles that don't meet into a width of 0 instead of a
    // negative one.
    const float width = std::max(0.0f, std::min(visible.x + visible.width, cx + cw) - std::max(visible.x, cx));
    const float height = std::max(0.0f, std::min(visible.y + visible.height, cb) - std::max(visible.y, cy));
    SetGUIClipRect(Rectf(left, top, width, height));
    return TextLineSpan{left, width};
}

void GUIStyle::DrawTextSelection(GUIState& state, const Rectf& rect, GUIContent& content, int first, int last, const ColorRGBAf& cursorColor,
                                 const ColorRGBAf& selectionColor) const
{
    if (!GUIEnabled(state))
        return;
    const TextLineSpan line = ApplyTextLineClip(state, rect);
    const float lineHeight = GetLineHeight();
    // An empty selection is a cursor, one pixel wide and one line high. DrawWithTextSelection
    // relies on this when it passes the same index twice.
    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(rect, content, first) - m_ClipOffset;
        // An end-of-text cursor at or past the right edge stays one pixel inside.
        if (first == content.m_Text.length && p.x >= rect.x + rect.width)
            p.x -= 1;
        DrawFilledRect(Rectf(p.x, p.y, 1, lineHeight), cursorColor * state.m_OnGUIState.m_Color);
    }
    else
    {
        // Ordering the indices lets a selection made backwards, such as 8 to 3, give the same
        // rectangles as 3 to 8.
        const Vector2f p1 = GetCursorPixelPosition(rect, content, std::min(first, last)) - m_ClipOffset;
        const Vector2f p2 = GetCursorPixelPosition(rect, content, std::max(first, last)) - m_ClipOffset;
        const ColorRGBAf color = selectionColor * state.m_OnGUIState.m_Color;
        for (const Rectf& r : IMGUI::CalcSelectionRects(p1, p2, lineHeight, line))
            DrawFilledRect(r, color);
    }
    // Undoes the narrowed clip, which would otherwise also cut whatever is drawn next.
    if (m_TextClipping != 0)
        SetGUIClipRect(state.m_ClipState.GetVisibleRect());
}

void GUIStyle::DrawTextUnderline(GUIState& state, const Rectf& rect, GUIContent& content, int from, int to,
                                 const GUIStyleState* styleState) const
{
    if (!GUIEnabled(state))
        return;
    const TextLineSpan line = ApplyTextLineClip(state, rect);
    const ColorRGBAf textColor = styleState != nullptr ? styleState->textColor : m_States[kNormal].textColor;
    // Also multiplied by the content colour, unlike the selection and the cursor, which use the
    // GUI colour alone.
    const ColorRGBAf color = textColor * state.m_OnGUIState.m_Color * state.m_OnGUIState.m_ContentColor;
    const Vector2f p1 = GetCursorPixelPosition(rect, content, std::min(from, to)) - m_ClipOffset;
    const Vector2f p2 = GetCursorPixelPosition(rect, content, std::max(from, to)) - m_ClipOffset;
    for (const Rectf& r : IMGUI::CalcUnderlineRects(p1, p2, GetLineHeight(), line))
        DrawFilledRect(r, color);
    if (m_TextClipping != 0)
        SetGUIClipRect(state.m_ClipState.GetVisibleRect());
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& position, GUIContent& content, int index, const ColorRGBAf& cursorColor) const
{
    if (!GUIEnabled(state))
        return;
    const Vector2f p = GetCursorPixelPosition(position, content, index) - m_ClipOffset;
    DrawFilledRect(Rectf(p.x, p.y, 1, GetLineHeight()), cursorColor * state.m_OnGUIState.m_Color);
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& position, GUIContent& content, bool isHover, bool isActive, bool on,
                                     bool hasKeyboardFocus, bool drawSelectionAsComposition, int first, int last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    // A fixed size of 0 means that the style leaves this dimension to the caller.
    const float width = m_FixedWidth != 0 ? m_FixedWidth : position.width;
    const float height = m_FixedHeight != 0 ? m_FixedHeight : position.height;
    // Rounds to whole pixels with halves going up, so 10.5 becomes 11 and -10.5 becomes -10.
    const Rectf rect(std::floor(position.x + 0.5f), std::floor(position.y + 0.5f), std::floor(width + 0.5f), std::floor(height + 0.5f));
    const GUIStyleState* styleState = GetGUIStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, rect, styleState);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            // While an input method composes, the range is underlined instead of highlighted, and
            // the cursor is drawn at its end.
            DrawTextUnderline(state, rect, content, first, last, styleState);
            DrawTextSelection(state, rect, content, last, last, cursorColor, selectionColor);
        }
        else
        {
            DrawTextSelection(state, rect, content, first, last, cursorColor, selectionColor);
        }
    }
    DrawContent(state, rect, content, styleState);
}
