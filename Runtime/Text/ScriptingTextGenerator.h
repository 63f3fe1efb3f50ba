// The native half of the scripting TextGenerator: lays a string out in a box
// (optionally searching the largest font size that fits), places it by anchor
// and pivot, flips it to y up, and keeps the vertices, one record per cursor
// position and one per line for scripts to read. No cache: the caller owns the
// object and repopulates it when its settings change.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Text/UIVertex.h"

namespace TextRenderingPrivate
{
class Font;

// The scripting structs exchanged with scripts byte for byte.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is 12 bytes on both sides");

struct UILineInfo
{
    int startCharIdx;
    int height;
};
static_assert(sizeof(UILineInfo) == 8, "UILineInfo is 8 bytes on both sides");

class ScriptingTextGenerator
{
public:
    enum VerticalWrapMode
    {
        kVerticalWrap = 0,
        kVerticalOverflow = 1
    };
    enum HorizontalWrapMode
    {
        kHorizontalWrap = 0,
        kHorizontalOverflow = 1
    };

    static void GetStringRenderInfo(ScriptingTextGenerator& generator, const std::string& text, Font* font, ColorRGBA32 color, int fontSize,
                                    float scaleFactor, float lineSpacing, int fontStyle, bool richText, bool bestFit, int bestFitMinSize,
                                    int bestFitMaxSize, VerticalWrapMode verticalMode, HorizontalWrapMode horizontalMode, bool updateBounds,
                                    int anchor, const Vector2f& extents, const Vector2f& pivot, bool allowSwizzledColors,
                                    bool generateOutOfBounds);

    // 4 n + 4 vertices for a text of n bytes; new ones get the vertex defaults.
    void InitVerts(size_t textBytes);
    void InitCharAndLineInfo(int characters, int lines);
    // The placement offset of a text of height textHeight in a rectangle of the
    // given extents by anchor (0 to 8) and pivot.
    static Vector2f GetTextOffset(const Vector2f& extents, float textHeight, int anchor, const Vector2f& pivot, bool pixelCorrect);

    bool IsValid() const { return m_Valid; }
    const Vector2f& GetExtents() const { return m_Extents; }
    int GetVertexCount() const { return m_Valid ? m_VertexCount : 0; }
    int GetCharacterCount() const { return m_Valid ? static_cast<int>(m_Characters.size()) : 0; }
    int GetLineCount() const { return m_Valid ? static_cast<int>(m_Lines.size()) : 0; }
    int GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    // Everything the arrays hold, also after a failed population.
    const dynamic_array<UI::UIVertex>& GetVertices() const { return m_Verts; }
    const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    // The candidate sizes the last best-fit search laid out, in order.
    const std::vector<int>& GetBestFitRounds() const { return m_BestFitRounds; }

private:
    dynamic_array<UI::UIVertex> m_Verts{kMemDynamicArray};
    dynamic_array<UICharInfo> m_Characters{kMemDynamicArray};
    dynamic_array<UILineInfo> m_Lines{kMemDynamicArray};
    bool m_Valid = false;
    Vector2f m_Extents = Vector2f(0, 0);
    int m_VertexCount = 0;
    int m_FontSizeUsedForBestFit = 0;
    std::vector<int> m_BestFitRounds;
};
}  // namespace TextRenderingPrivate
