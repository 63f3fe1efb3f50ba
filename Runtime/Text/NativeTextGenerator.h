// Lays one UTF-16 string out with one font: four vertices per UTF-16 unit (tag
// units and spaces get empty quads, so unit, cursor and vertex indices agree)
// plus four for the end of the text, sixteen-bit triangle lists per material,
// a cursor position and an advance per unit, and one record per line.
//
// Layout space: pixels, x to the right, y downward from the first line's top;
// lines are aligned around x = 0. Construct, Setup, ProcessString, read.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/UIVertex.h"

namespace TextRenderingPrivate
{
// A stored or scripted size as an int: NaN as 0, anything past a billion
// (far beyond any layout) held there.
inline int ClampedInt(float value)
{
    if (!(value == value))
        return 0;
    const float limit = 1073741824.0f;
    return static_cast<int>(value < -limit ? -limit : (value > limit ? limit : value));
}

class Font;
class TextMeshGenerator;

// Four vertices per unit plus four for the end must stay addressable by
// sixteen-bit indices.
constexpr int kMaxTextUnits = 16382;
constexpr int kMaxTextMaterials = 8;

// floor(value + 0.5) when snapping to whole pixels. Inline and without the
// library's floor: the layout rounds several values of every character.
inline float PixelCorrectRound(float value, bool pixelCorrect)
{
    if (!pixelCorrect)
        return value;
    const float half = value + 0.5f;
    // Beyond 2^23 every float is whole already (and NaN passes through).
    if (!(half > -8388608.0f && half < 8388608.0f))
        return half != half ? value : half;
    float whole = static_cast<float>(static_cast<int32_t>(half));
    return whole > half ? whole - 1.0f : whole;
}
void OffsetCharacters(Vector2f offset, UI::UIVertex* vertices, Vector2f* cursors, int count);
void RemoveEndCharacters(int count, UI::UIVertex*& write);

class NativeTextGenerator
{
public:
    NativeTextGenerator(const UTF16String& text, Font* font, ColorRGBA32 color, int fontSize, float scaleFactor, const Vector2f& extents,
                        bool richText, int fontStyle, float lineSpacing, int alignment, int tabSize, bool pixelCorrect, float fontScale,
                        bool allowSwizzledColors, bool generateOutOfBounds, dynamic_array<UI::UIVertex>* vertices);

    bool Setup();
    bool ProcessString();
    Rectf GetBounds() const;
    void SetMeshData(TextMeshGenerator& entry);

    // ---- Results ----
    int GetMaxCharacters() const { return m_MaxCharacters; }
    int GetMaterialCount() const { return m_MaterialCount; }
    const std::vector<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const std::vector<float>& GetCharacterWidths() const { return m_CharacterWidths; }
    const std::vector<int>& GetLineStarts() const { return m_LineStarts; }
    const std::vector<float>& GetLineHeights() const { return m_LineHeights; }
    float GetMaxLineWidth() const { return m_MaxLineWidth; }
    float GetTotalHeight() const { return m_Cursor.y; }
    // The height of the line the layout ended on.
    float GetCurrentLineHeight() const { return m_LineHeight; }
    // The vertices written: four per laid-out unit and four for the end.
    int GetVertexCount() const { return static_cast<int>(m_VertexWrite - m_VertexBegin); }
    const std::vector<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }

private:
    void ProcessFormatForPosition();
    bool InsertCharacter(int code);
    void InsertSpace();
    bool InsertTab();
    bool InsertLineBreak();
    // The line ending at unit i (a line feed, the end, or a tab past the width):
    // alignment, extra ascent, the line record; then whether the next line fits.
    bool FinishLine(int i);
    void StartNextLine(int i);
    void RegisterNewLine(int start, float height);
    void FixLineOffset(float width, UI::UIVertex* vertices, Vector2f* cursors, int count);
    float GetFontAscentForSize(float lineHeight) const;
    float Roundf(float value) const { return PixelCorrectRound(value, m_PixelCorrect); }
    float LineHeightForSize(int size) const;
    // The line height of the last size asked, which nearly every character repeats.
    float CachedLineHeightForSize(int size);
    void WriteEmptyQuad(int unit);
    ColorRGBA32 VertexColor(ColorRGBA32 color) const;
    void ShiftUnits(int first, int end, Vector2f offset);
    float RequiredHeight(int first, int end) const;

    UTF16String m_Text;
    Font* m_Font;
    int m_FontSize;
    float m_ScaleFactor;
    Vector2f m_Extents;
    bool m_RichText;
    int m_FontStyle;
    float m_LineSpacing;
    int m_Alignment;
    int m_TabSize;
    bool m_PixelCorrect;
    float m_FontScale;
    bool m_AllowSwizzledColors;
    bool m_GenerateOutOfBounds;
    dynamic_array<UI::UIVertex>* m_Vertices;

    std::vector<TextFormatChange> m_FormatChanges;
    FormatStack m_FormatStack;
    std::vector<uint16_t> m_Indices[kMaxTextMaterials];
    int m_NextFormatChange = 0;
    int m_CharacterIndex = 0;
    int m_LastCharacter = -1;
    int m_WordStart = 0;
    int m_LineStart = 0;
    int m_LastWordEnd = 0;
    int m_MaxCharacters = 0;
    int m_MaterialCount = 1;
    float m_DefaultLineHeight = 0;
    float m_LineHeight = 0;
    float m_LineWidth = 0;
    float m_WordWidth = 0;
    float m_LineWidthAtLastWordEnd = 0;
    float m_WordStartX = 0;
    int m_TrailingSpaceCount = 0;
    float m_TrailingSpaceWidth = 0;
    float m_MaxLineWidth = 0;
    Vector3f m_Cursor = Vector3f(0, 0, 0);
    std::vector<float> m_CharacterLineHeights;
    bool m_Fits = true;
    UI::UIVertex* m_VertexWrite = nullptr;
    UI::UIVertex* m_VertexBegin = nullptr;

    std::vector<Vector2f> m_CursorPositions;
    std::vector<float> m_CharacterWidths;
    std::vector<int> m_LineStarts;
    std::vector<float> m_LineHeights;
    int m_CachedLineHeightSize = -1;
    float m_CachedLineHeight = 0;
};

// Setup, then ProcessString unless Setup found no fit and stopOnNoFit asks to stop.
bool InternalStringGenerator(NativeTextGenerator& generator, bool stopOnNoFit);
}  // namespace TextRenderingPrivate
