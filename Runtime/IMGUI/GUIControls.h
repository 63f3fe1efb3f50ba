// The three controls that run natively because scripts call them so often
// (push button, toggle, label), and the text generator request every style
// draws and measures with.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Text/TextTypes.h"

class GUIState;
class GUIStyle;
struct GUIContent;
namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;
}

namespace IMGUI
{
// Left and top edges inside, right and bottom outside.
inline bool GUIRectContains(const Rectf& rect, const Vector2f& p)
{
    return p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
}

constexpr int kButtonHint = 0x77471352;
constexpr int kToggleHint = static_cast<int>(0x95A3A774u);

bool GUIButton(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyle& style, int controlID);
bool GUIButton(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyle& style);
bool GUIToggle(GUIState& state, const Rectf& position, bool value, GUIContent& content, const GUIStyle& style, int controlID);
bool GUIToggle(GUIState& state, const Rectf& position, bool value, GUIContent& content, const GUIStyle& style);
void GUILabel(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyle& style);

// The text module's cached generator for the content in the rectangle, or
// null (no text module, or an image-only content with word wrap).
TextRenderingPrivate::TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, TextRenderingPrivate::Font* font,
                                                       TextAnchor anchor, bool wordWrap, bool richText, ColorRGBA32 color,
                                                       float pixelsPerPoint, int fontSize, int fontStyle, int imagePosition);
}  // namespace IMGUI
