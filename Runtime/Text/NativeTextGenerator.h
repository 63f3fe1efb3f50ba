// Lays one UTF-16 string out with one font: four vertices per UTF-16 unit (tag
// units and spaces get empty quads, so unit, cursor and vertex indices agree)
// plus four for the end of the text, sixteen-bit triangle lists per material,
// a cursor position and an advance per unit, and one record per line.
//
// Layout space: pixels, x to the right, y downward from the first line's top;
// lines are aligned around x = 0. Construct, Setup, ProcessString, read.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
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
// library's floor or a round trip through an integer register: the layout
// rounds five values of every character.
inline float PixelCorrectRound(float value, bool pixelCorrect)
{
    if (!pixelCorrect)
        return value;
    const float half = value + 0.5f;
    // Beyond 2^23 every float is whole already (and NaN passes through).
    if (!(half > -8388608.0f && half < 8388608.0f))
        return half != half ? value : half;
    // Added to 2^23 of the same sign, a float below 2^23 rounds to the nearest
    // whole number (the spacing there is 1); one step down where that went up
    // gives the floor. The cancellation gives +0, never -0. The step is a
    // mask, not a branch: whether the nearest is above follows the parity of
    // the metric, which no predictor learns.
    const __m128 h = _mm_set_ss(half);
    const __m128 magic = _mm_or_ps(_mm_and_ps(h, _mm_set_ss(-0.0f)), _mm_set_ss(8388608.0f));
    const __m128 nearest = _mm_sub_ss(_mm_add_ss(h, magic), magic);
    const __m128 step = _mm_and_ps(_mm_cmplt_ss(h, nearest), _mm_set_ss(1.0f));
    return _mm_cvtss_f32(_mm_sub_ss(nearest, step));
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
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetCharacterWidths() const { return m_CharacterWidths; }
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
    // A glyph's rectangles and advance as the layout places them (rounded
    // when pixel correct), and its width as the font gives it.
    struct PlacedGlyph
    {
        Rectf vert;
        Rectf uv;
        float width = 0;
        float advance = 0;
        bool flipped = false;
    };
    // The font answers the same for a code at one size and style all through
    // a layout (every glyph was cached before it): the codes below 128 of the
    // current size and style are asked once.
    static constexpr int kPlacedGlyphCodes = 128;
    // The per-unit steps below are inline with their rare paths out of line:
    // each runs for every unit of the text.
    const PlacedGlyph& GlyphFor(int code, int size, unsigned int style)
    {
        if (code >= 0 && code < kPlacedGlyphCodes && m_PlacedGlyphKnown[code] && size == m_PlacedGlyphSize && style == m_PlacedGlyphStyle)
            return m_PlacedGlyphs[code];
        return PlaceGlyph(code, size, style);
    }
    const PlacedGlyph& PlaceGlyph(int code, int size, unsigned int style);
    // Forgets the glyphs placed for another size or style.
    void UsePlacedGlyphs(int size, unsigned int style);

    // The layout of ProcessString; the index arrays are trimmed after it.
    bool LayOutUnits();
    // The units from the current one up to end, which no format change
    // starts within: false when the layout stops there.
    bool LayOutRun(int end);
    static constexpr int kShortRun = 8;
    // What the units of such a run share.
    struct RunFormat
    {
        int size;
        unsigned int style;
        int material;
        uint32_t color;  // as the vertices take it
        float lineHeight;
        float spaceWidth;
    };
    // Spaces and placed glyphs that need no wrap from unit i on; returns the
    // first unit that needs the steps below (or end). Index slots for every
    // unit up to end must be there.
    template<bool kKerning>
    int LayOutPlainUnits(int i, int end, const RunFormat& run);
    // One unit by the steps below (the cursor recorded first): false when the
    // layout stops there.
    bool LayOutUnit();
    // Six index slots at the end of the material's index array.
    uint16_t* TakeQuadIndices(int material)
    {
        uint32_t& used = m_IndexCount[material];
        if (m_Indices[material].size() - used < 6)
            return GrowQuadIndices(material);
        uint16_t* slots = m_Indices[material].data() + used;
        used += 6;
        return slots;
    }
    uint16_t* GrowQuadIndices(int material);
    // Slots for the quads of the next units; false without memory.
    bool ReserveQuadIndices(int material, int units);
    float ScaledKerning(float kerning) const;
    // The format changes that start at the current unit, then the unit's
    // required line height.
    void ProcessFormatForPosition()
    {
        if (m_NextFormatChange < static_cast<int>(m_FormatChanges.size()) && m_FormatChanges[m_NextFormatChange].startPosition <= m_CharacterIndex)
            ApplyFormatChanges();
        else
            m_CharacterLineHeights[m_CharacterIndex] = CachedLineHeightForSize(m_FormatStack.Current().size);
    }
    void ApplyFormatChanges();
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
    float CachedLineHeightForSize(int size) { return size == m_CachedLineHeightSize ? m_CachedLineHeight : CacheLineHeightForSize(size); }
    float CacheLineHeightForSize(int size);
    // The per-unit arrays at count entries, cursors and widths zeroed; false
    // without memory.
    bool SizeUnitArrays(size_t count);
    void WriteEmptyQuad(int unit);
    // As one 32-bit word: byte by byte the colour of every unit was taken
    // apart and put together again.
    ColorRGBA32 VertexColor(const ColorRGBA32& color) const
    {
        uint32_t word;
        memcpy(&word, &color, 4);
        if (m_AllowSwizzledColors && gGraphicsCaps.needsToSwizzleVertexColors)
            word = (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
        ColorRGBA32 out;
        memcpy(&out, &word, 4);
        return out;
    }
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
    // During the layout each material's indices go to slots sized ahead
    // (appending six at a time cost more than placing the quad), of which the
    // first count are written; the arrays are cut to that count after it.
    dynamic_array<uint16_t> m_Indices[kMaxTextMaterials];
    uint32_t m_IndexCount[kMaxTextMaterials] = {};
    uint16_t m_DroppedQuadIndices[6] = {};
    PlacedGlyph m_PlacedGlyphs[kPlacedGlyphCodes];
    PlacedGlyph m_OtherGlyph;
    bool m_PlacedGlyphKnown[kPlacedGlyphCodes] = {};
    int m_PlacedGlyphSize = -1;
    unsigned int m_PlacedGlyphStyle = 0;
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
    dynamic_array<float> m_CharacterLineHeights;
    bool m_Fits = true;
    UI::UIVertex* m_VertexWrite = nullptr;
    UI::UIVertex* m_VertexBegin = nullptr;

    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<float> m_CharacterWidths;
    std::vector<int> m_LineStarts;
    std::vector<float> m_LineHeights;
    int m_CachedLineHeightSize = -1;
    float m_CachedLineHeight = 0;
};

// Setup, then ProcessString unless Setup found no fit and stopOnNoFit asks to stop.
bool InternalStringGenerator(NativeTextGenerator& generator, bool stopOnNoFit);
}  // namespace TextRenderingPrivate
