#include "Runtime/Text/NativeTextGenerator.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"

namespace TextRenderingPrivate
{
void OffsetCharacters(Vector2f offset, UI::UIVertex* vertices, Vector2f* cursors, int count)
{
    for (int i = 0; i < count; ++i)
    {
        for (int v = 0; v < 4; ++v)
        {
            vertices[4 * i + v].position.x += offset.x;
            vertices[4 * i + v].position.y += offset.y;
        }
        cursors[i].x += offset.x;
        cursors[i].y += offset.y;
    }
}

void RemoveEndCharacters(int count, UI::UIVertex*& write)
{
    write -= 4 * count;
}

namespace
{
int BaseSize(int fontSize, const Font* font, float fontScale)
{
    int size = fontSize != 0 ? fontSize : (font != nullptr ? font->GetFontSize() : 0);
    return static_cast<int>(std::floor(size * fontScale + 0.5f));
}

// The four corners of a glyph's quad at pen (x, y, z): positions from the
// glyph's vertex rectangle, texture coordinates from its UV rectangle (two
// corners swapped for a glyph the atlas stores flipped). Colours are the
// caller's.
[[gnu::always_inline]] inline void WriteGlyphQuad(UI::UIVertex* quad, float x, float y, float z, const Rectf& vert, const Rectf& uv,
                                                  bool flipped)
{
    quad[0].position = Vector3f(x + vert.x, y - vert.y, z);
    quad[1].position = Vector3f(x + vert.x + vert.width, y - vert.y, z);
    quad[2].position = Vector3f(x + vert.x + vert.width, y - vert.y - vert.height, z);
    quad[3].position = Vector3f(x + vert.x, y - vert.y - vert.height, z);
    quad[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    quad[3].uv0 = Vector2f(uv.x, uv.y);
    if (!flipped)
    {
        quad[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
        quad[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    }
    else
    {
        quad[0].uv0 = Vector2f(uv.x + uv.width, uv.y);
        quad[2].uv0 = Vector2f(uv.x, uv.y + uv.height);
    }
}
}  // namespace

NativeTextGenerator::NativeTextGenerator(const UTF16String& text, Font* font, ColorRGBA32 color, int fontSize, float scaleFactor,
                                         const Vector2f& extents, bool richText, int fontStyle, float lineSpacing, int alignment,
                                         int tabSize, bool pixelCorrect, float fontScale, bool allowSwizzledColors,
                                         bool generateOutOfBounds, dynamic_array<UI::UIVertex>* vertices)
    : m_Text(text),
      m_Font(font),
      m_FontSize(BaseSize(fontSize, font, fontScale)),
      m_ScaleFactor(scaleFactor),
      m_Extents(extents),
      m_RichText(richText),
      m_FontStyle(fontStyle),
      m_LineSpacing(lineSpacing),
      m_Alignment(alignment),
      m_TabSize(tabSize),
      m_PixelCorrect(pixelCorrect),
      m_FontScale(fontScale),
      m_AllowSwizzledColors(allowSwizzledColors),
      m_GenerateOutOfBounds(generateOutOfBounds),
      m_Vertices(vertices),
      m_FormatStack(TextFormat::Base(BaseSize(fontSize, font, fontScale), static_cast<unsigned int>(fontStyle), color))
{
}

float NativeTextGenerator::CacheLineHeightForSize(int size)
{
    m_CachedLineHeight = LineHeightForSize(size);
    m_CachedLineHeightSize = size;
    return m_CachedLineHeight;
}

float NativeTextGenerator::LineHeightForSize(int size) const
{
    float height = m_Font->GetLineSpacing();
    if (size != 0 && m_Font->GetFontSize() != 0)
        height = ClampFontSize(size) * m_Font->GetLineSpacing() / m_Font->GetFontSize();
    return Roundf(height * m_LineSpacing);
}

float NativeTextGenerator::GetFontAscentForSize(float lineHeight) const
{
    if (!m_Font->IsDynamic())
        return lineHeight - m_DefaultLineHeight;
    // Without a size, a spacing or a factor there is no size to derive.
    if (m_Font->GetFontSize() == 0 || m_Font->GetLineSpacing() == 0 || m_LineSpacing == 0)
        return 0;
    float size = m_Font->GetFontSizeFromSpacing(lineHeight / m_LineSpacing);
    return Roundf((size / m_Font->GetFontSize() - 1.0f) * m_Font->GetAscent());
}

bool NativeTextGenerator::Setup()
{
    if (m_RichText)
        GetFormatString(m_Text, m_FormatChanges);
    m_MaterialCount = 1;
    int smallest = INT_MAX;
    for (TextFormatChange& change : m_FormatChanges)
    {
        if (change.flags & kFormatSize)
        {
            change.format.size = change.format.size == 0 ? static_cast<int>(m_FontSize * m_ScaleFactor)
                                                         : static_cast<int>(change.format.size * m_ScaleFactor * m_FontScale);
            smallest = std::min(smallest, change.format.size);
        }
        if (change.flags & (kFormatMaterial | kFormatImage))
        {
            if (change.format.material < 0 || change.format.material >= kMaxTextMaterials)
            {
                DebugStringToFile(Format("Only %d materials are allowed per TextMesh.", kMaxTextMaterials).c_str(), 0, __FILE__, __LINE__,
                                  kWarning, 0);
                change.format.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.format.material + 1);
        }
    }
    smallest = std::min(smallest, m_FontSize);

    SetDisableImmediateDestruction(true);
    const uint16_t space = ' ';
    m_Font->CacheFontForText(&space, 1, m_FontSize, static_cast<unsigned int>(m_FontStyle), std::vector<TextFormatChange>());
    std::vector<TextFormatChange> changes = m_FormatChanges;
    m_Font->CacheFontForText(m_Text.text, m_Text.length, m_FontSize, static_cast<unsigned int>(m_FontStyle), changes);
    SetDisableImmediateDestruction(false);

    float spaceWidth = m_Font->GetCharacterWidth(' ', m_FontSize, static_cast<unsigned int>(m_FontStyle));
    m_TabSize = ClampedInt(static_cast<float>(m_TabSize) * (spaceWidth == 0 ? 4.0f : spaceWidth));

    m_DefaultLineHeight = m_LineHeight = LineHeightForSize(smallest);
    m_CharacterLineHeights.clear();
    m_Cursor = Vector3f(0, 0, 0);

    const size_t vertexCount = m_Vertices != nullptr ? m_Vertices->size() : 0;
    m_MaxCharacters = vertexCount < 4 ? 0 : std::min<int64_t>(m_Text.length, static_cast<int64_t>((vertexCount - 4) / 4));
    if (4 * static_cast<int64_t>(m_MaxCharacters) + 4 > 65535)
    {
        DebugStringToFile("String too long for TextMeshGenerator. Cutting off characters.", 0, __FILE__, __LINE__, kError, 0);
        m_MaxCharacters = kMaxTextUnits;
    }
    m_VertexBegin = m_VertexWrite = vertexCount >= 4 ? m_Vertices->data() : nullptr;
    if (!SizeUnitArrays(m_MaxCharacters + 1))
    {
        // Out of memory nothing but the end of the text is laid out, or nothing.
        m_MaxCharacters = 0;
        if (!SizeUnitArrays(1))
            m_VertexBegin = m_VertexWrite = nullptr;
    }
    m_Fits = m_DefaultLineHeight <= m_Extents.y;
    return m_Fits;
}

bool NativeTextGenerator::SizeUnitArrays(size_t count)
{
    if (!m_CursorPositions.resize_uninitialized(count) || !m_CharacterWidths.resize_uninitialized(count) ||
        !m_CharacterLineHeights.resize_uninitialized(count))
        return false;
    // Every unit's required line height is written before it is read.
    memset(static_cast<void*>(m_CursorPositions.data()), 0, count * sizeof(Vector2f));
    memset(m_CharacterWidths.data(), 0, count * sizeof(float));
    return true;
}

void NativeTextGenerator::WriteEmptyQuad(int unit)
{
    (void)unit;
    // The cursor and the write pointer in locals: the vertex stores could
    // otherwise alias them and have both read again for every vertex.
    const ColorRGBA32 color = VertexColor(m_FormatStack.Current().color);
    const Vector3f cursor = m_Cursor;
    UI::UIVertex* quad = m_VertexWrite;
    for (int v = 0; v < 4; ++v)
    {
        quad[v].position = cursor;
        quad[v].color = color;
        quad[v].uv0 = Vector2f(0, 0);
    }
    m_VertexWrite = quad + 4;
}

void NativeTextGenerator::ApplyFormatChanges()
{
    while (m_NextFormatChange < static_cast<int>(m_FormatChanges.size()) &&
           m_FormatChanges[m_NextFormatChange].startPosition <= m_CharacterIndex)
    {
        const TextFormatChange& change = m_FormatChanges[m_NextFormatChange];
        int end = m_CharacterIndex + change.skipCharacters;
        if (end > m_MaxCharacters)
        {
            m_CharacterIndex = m_MaxCharacters;
            m_CharacterLineHeights[m_CharacterIndex] = CachedLineHeightForSize(m_FormatStack.Current().size);
            return;
        }
        // Tag units: empty quads, the cursor at the tag and no advance.
        for (int unit = m_CharacterIndex; unit < end; ++unit)
        {
            m_CursorPositions[unit] = Vector2f(m_Cursor.x, m_Cursor.y);
            m_CharacterWidths[unit] = 0;
            m_CharacterLineHeights[unit] = CachedLineHeightForSize(m_FormatStack.Current().size);
            WriteEmptyQuad(unit);
        }
        m_CharacterIndex = end;
        m_FormatStack.PushFormat(change);
        if ((change.flags & kFormatImage) && !(change.flags & kFormatPop) && end > 0)
        {
            const TextFormat& format = m_FormatStack.Current();
            const float ascent = m_Font->GetAscent();
            float h = ascent;
            if (m_Font->GetFontSize() != 0)
                h = ascent * (format.size != 0 ? format.size : m_Font->GetFontSize()) / m_Font->GetFontSize();
            float ix = change.format.imageRect[0], iy = change.format.imageRect[1];
            float iw = change.format.imageRect[2], ih = change.format.imageRect[3];
            // A rectangle that gives no finite size takes the default one.
            if (!(std::isfinite(ix) && std::isfinite(iy) && std::isfinite(iw) && std::isfinite(ih)) || iw <= 0 || ih <= 0)
            {
                ix = 0;
                iy = 0;
                iw = 1;
                ih = 1;
            }
            float w = h * iw / ih;
            // Each value may be finite while the width they give is not: the
            // cursor and every later vertex would follow it to infinity.
            if (!std::isfinite(w))
            {
                ix = 0;
                iy = 0;
                iw = 1;
                ih = 1;
                w = h;
            }
            const int k = end - 1;
            UI::UIVertex* quad = m_VertexBegin + 4 * k;
            const float x = m_Cursor.x, y = m_Cursor.y, z = m_Cursor.z;
            quad[0].position = Vector3f(x, y + ascent - h, z);
            quad[1].position = Vector3f(x + w, y + ascent - h, z);
            quad[2].position = Vector3f(x + w, y + ascent, z);
            quad[3].position = Vector3f(x, y + ascent, z);
            quad[0].uv0 = Vector2f(ix, iy + ih);
            quad[1].uv0 = Vector2f(ix + iw, iy + ih);
            quad[2].uv0 = Vector2f(ix + iw, iy);
            quad[3].uv0 = Vector2f(ix, iy);
            ColorRGBA32 color = VertexColor(format.color);
            for (int v = 0; v < 4; ++v)
                quad[v].color = color;
            m_Cursor.x += Roundf(w);
            m_LineWidth = m_Cursor.x;
            m_LineHeight = std::max(m_LineHeight, w);
            WriteQuadAsTriangles(TakeQuadIndices(std::min(std::max(format.material, 0), kMaxTextMaterials - 1)), static_cast<uint16_t>(4 * k));
        }
        ++m_NextFormatChange;
    }
    m_CharacterLineHeights[m_CharacterIndex] = CachedLineHeightForSize(m_FormatStack.Current().size);
}

uint16_t* NativeTextGenerator::GrowQuadIndices(int material)
{
    dynamic_array<uint16_t>& indices = m_Indices[material];
    uint32_t& used = m_IndexCount[material];
    // The first quad of the text's first material makes room for every unit;
    // others grow as an appended array would.
    const size_t all = 6 * static_cast<size_t>(m_MaxCharacters > 0 ? m_MaxCharacters : 1);
    const size_t grown = std::max<size_t>(used + 6, 2 * indices.size());
    // Out of memory the quad keeps its vertices and draws nothing.
    if (!indices.resize_uninitialized(indices.empty() && material == 0 ? std::max(all, grown) : grown))
        return m_DroppedQuadIndices;
    uint16_t* slots = indices.data() + used;
    used += 6;
    return slots;
}

bool NativeTextGenerator::ReserveQuadIndices(int material, int units)
{
    dynamic_array<uint16_t>& indices = m_Indices[material];
    const size_t needed = m_IndexCount[material] + 6 * static_cast<size_t>(units);
    if (indices.size() >= needed)
        return true;
    // As GrowQuadIndices: room for every unit at the first quad of the first
    // material, else at least twice the slots.
    const size_t all = 6 * static_cast<size_t>(m_MaxCharacters > 0 ? m_MaxCharacters : 1);
    size_t grown = std::max(needed, 2 * indices.size());
    if (indices.empty() && material == 0)
        grown = std::max(all, grown);
    return indices.resize_uninitialized(grown);
}

bool NativeTextGenerator::ProcessString()
{
    const bool fits = LayOutUnits();
    // The indices were written into slots sized ahead; the results hold what
    // was taken (a smaller size moves nothing).
    for (int material = 0; material < kMaxTextMaterials; ++material)
        m_Indices[material].resize_uninitialized(m_IndexCount[material]);
    return fits;
}

bool NativeTextGenerator::LayOutUnits()
{
    if (m_VertexBegin == nullptr)
        return m_Fits;
    for (m_CharacterIndex = 0; m_CharacterIndex <= m_MaxCharacters; ++m_CharacterIndex)
    {
        ProcessFormatForPosition();
        if (m_CharacterIndex < m_MaxCharacters)
        {
            // No change starts before the next unapplied one.
            int end = m_MaxCharacters;
            if (m_NextFormatChange < static_cast<int>(m_FormatChanges.size()))
                end = std::min(end, m_FormatChanges[m_NextFormatChange].startPosition);
            // A short run costs more to set up than it saves.
            if (!(end - m_CharacterIndex >= kShortRun ? LayOutRun(end) : LayOutUnit()))
                return false;
            continue;
        }
        m_CursorPositions[m_MaxCharacters] = Vector2f(m_Cursor.x, m_Cursor.y);
        if (!InsertLineBreak() && !m_GenerateOutOfBounds)
            return m_Fits;
    }
    return m_Fits;
}

bool NativeTextGenerator::LayOutRun(int end)
{
    const int first = m_CharacterIndex;
    const TextFormat& format = m_FormatStack.Current();
    RunFormat run;
    run.size = format.size;
    run.style = static_cast<unsigned int>(format.style);
    run.material = format.material >= 0 && format.material < kMaxTextMaterials ? format.material : 0;
    const ColorRGBA32 color = VertexColor(format.color);
    memcpy(&run.color, &color, 4);
    // The first unit's was set as each unit's would be: by the format.
    run.lineHeight = m_CharacterLineHeights[first];
    std::fill(m_CharacterLineHeights.begin() + first + 1, m_CharacterLineHeights.begin() + end, run.lineHeight);
    UsePlacedGlyphs(run.size, run.style);
    run.spaceWidth = GlyphFor(32, run.size, run.style).width;
    const bool kerning = !m_Font->GetKerningValues().empty();
    int i = first;
    while (i < end)
    {
        if (!ReserveQuadIndices(run.material, end - i))
        {
            // Without room for the run's indices each quad takes its own
            // slots, as far as memory allows.
            for (; i < end; ++i)
            {
                m_CharacterIndex = i;
                if (!LayOutUnit())
                    return false;
            }
            break;
        }
        i = kerning ? LayOutPlainUnits<true>(i, end, run) : LayOutPlainUnits<false>(i, end, run);
        // What the loop leaves, one unit at a time: tabs, line feeds, wraps,
        // glyphs not placed yet and codes from 128 on, with the spaces between
        // them, up to the next code below 128 that the loop lays out.
        while (i < end)
        {
            m_CharacterIndex = i;
            if (!LayOutUnit())
                return false;
            if (++i < end && m_Text.text[i] < kPlacedGlyphCodes && m_Text.text[i] != 32)
                break;
        }
    }
    m_CharacterIndex = end - 1;
    return true;
}

void NativeTextGenerator::UsePlacedGlyphs(int size, unsigned int style)
{
    if (size == m_PlacedGlyphSize && style == m_PlacedGlyphStyle)
        return;
    memset(m_PlacedGlyphKnown, 0, sizeof(m_PlacedGlyphKnown));
    m_PlacedGlyphSize = size;
    m_PlacedGlyphStyle = style;
}

template<bool kKerning>
int NativeTextGenerator::LayOutPlainUnits(int i, int end, const RunFormat& run)
{
    // The pen in locals, and no call in the loop but the kerning lookup: the
    // vertex stores are floats as the members are, and would otherwise have
    // each member read and written again for every unit.
    const UTF16* const text = m_Text.text;
    Vector2f* const cursors = m_CursorPositions.data();
    float* const widths = m_CharacterWidths.data();
    const float y = m_Cursor.y, z = m_Cursor.z;
    float x = m_Cursor.x;
    float lineWidth = m_LineWidth, wordWidth = m_WordWidth, lineHeight = m_LineHeight;
    float trailingWidth = m_TrailingSpaceWidth, lineWidthAtLastWordEnd = m_LineWidthAtLastWordEnd, wordStartX = m_WordStartX;
    int trailingCount = m_TrailingSpaceCount, lastCharacter = m_LastCharacter, wordStart = m_WordStart, lastWordEnd = m_LastWordEnd;
    UI::UIVertex* quad = m_VertexWrite;
    uint16_t* const indexBegin = m_Indices[run.material].data();
    uint16_t* indices = indexBegin + m_IndexCount[run.material];
    const bool wraps = m_Extents.x > 0;
    const float wrapWidth = m_Extents.x;
    const uint32_t color = run.color;
    const float spaceWidth = run.spaceWidth;
    for (; i < end; ++i)
    {
        const UTF16 code = text[i];
        if (code == 32)
        {
            // InsertSpace.
            cursors[i] = Vector2f(x, y);
            for (int v = 0; v < 4; ++v)
            {
                quad[v].position = Vector3f(x, y, z);
                memcpy(&quad[v].color, &color, 4);
                quad[v].uv0 = Vector2f(0, 0);
            }
            quad += 4;
            widths[i] = spaceWidth;
            if (trailingWidth == 0)
            {
                lineWidthAtLastWordEnd = x;
                lastWordEnd = i;
            }
            trailingWidth += spaceWidth;
            trailingCount += 1;
            lineWidth += spaceWidth;
            wordStart = i + 1;
            wordWidth = 0;
            x += spaceWidth;
            wordStartX = x;
            continue;
        }
        // InsertCharacter up to its wrap, which is left to it.
        if (code >= kPlacedGlyphCodes || !m_PlacedGlyphKnown[code])
            break;
        const PlacedGlyph& glyph = m_PlacedGlyphs[code];
        const Rectf vert = glyph.vert;
        const Rectf uv = glyph.uv;
        const bool flipped = glyph.flipped;
        const float advance = glyph.advance;
        float kerning = 0;
        bool kerned = false;
        if (kKerning && lastCharacter != -1 && m_Font->GetKerning(static_cast<uint16_t>(lastCharacter), code, kerning))
        {
            kerning = ScaledKerning(kerning);
            kerned = true;
        }
        const float cx = kerned ? x + kerning : x;
        if (wraps && cx + advance > wrapWidth)
            break;
        cursors[i] = Vector2f(x, y);
        widths[i] = advance;
        if (kerned)
        {
            lineWidth += kerning;
            wordWidth += kerning;
        }
        WriteGlyphQuad(quad, cx, y, z, vert, uv, flipped);
        for (int v = 0; v < 4; ++v)
            memcpy(&quad[v].color, &color, 4);
        quad += 4;
        WriteQuadAsTriangles(indices, static_cast<uint16_t>(4 * i));
        indices += 6;
        lineHeight = std::max(lineHeight, run.lineHeight);
        wordWidth += advance;
        x = cx + advance;
        lineWidth += advance;
        trailingWidth = 0;
        trailingCount = 0;
        lastCharacter = code;
    }
    m_Cursor.x = x;
    m_LineWidth = lineWidth;
    m_WordWidth = wordWidth;
    m_LineHeight = lineHeight;
    m_TrailingSpaceWidth = trailingWidth;
    m_LineWidthAtLastWordEnd = lineWidthAtLastWordEnd;
    m_WordStartX = wordStartX;
    m_TrailingSpaceCount = trailingCount;
    m_LastCharacter = lastCharacter;
    m_WordStart = wordStart;
    m_LastWordEnd = lastWordEnd;
    m_VertexWrite = quad;
    m_IndexCount[run.material] = static_cast<uint32_t>(indices - indexBegin);
    return i;
}

bool NativeTextGenerator::LayOutUnit()
{
    m_CursorPositions[m_CharacterIndex] = Vector2f(m_Cursor.x, m_Cursor.y);
    const UTF16 code = m_Text.text[m_CharacterIndex];
    switch (code)
    {
        case 9: return InsertTab();
        case 32: InsertSpace(); return true;
        case 10:
            // A line that does not fit before the end of the text.
            if (InsertLineBreak())
                return true;
            m_Fits = false;
            return m_GenerateOutOfBounds;
        default: return InsertCharacter(code);
    }
}

float NativeTextGenerator::ScaledKerning(float kerning) const
{
    if (m_FontSize != 0 && m_Font->GetFontSize() != 0)
        kerning *= static_cast<float>(m_FontSize) / m_Font->GetFontSize();
    return Roundf(kerning);
}

float NativeTextGenerator::RequiredHeight(int first, int end) const
{
    float height = 0;
    for (int unit = first; unit < end; ++unit)
        height = std::max(height, m_CharacterLineHeights[unit]);
    return height;
}

void NativeTextGenerator::ShiftUnits(int first, int end, Vector2f offset)
{
    if (end > first)
        OffsetCharacters(offset, m_VertexBegin + 4 * first, m_CursorPositions.data() + first, end - first);
}

const NativeTextGenerator::PlacedGlyph& NativeTextGenerator::PlaceGlyph(int code, int size, unsigned int style)
{
    UsePlacedGlyphs(size, style);
    const bool kept = code >= 0 && code < kPlacedGlyphCodes;
    PlacedGlyph& glyph = kept ? m_PlacedGlyphs[code] : m_OtherGlyph;
    Rectf vert, uv;
    bool flipped = false;
    float width = 0;
    m_Font->GetCharacterRenderInfo(static_cast<unsigned int>(code), size, style, vert, uv, flipped, width);
    glyph.vert = Rectf(Roundf(vert.x), Roundf(vert.y), Roundf(vert.width), Roundf(vert.height));
    glyph.uv = uv;
    glyph.width = width;
    glyph.advance = Roundf(width);
    glyph.flipped = flipped;
    if (kept)
        m_PlacedGlyphKnown[code] = true;
    return glyph;
}

bool NativeTextGenerator::InsertCharacter(int code)
{
    const int i = m_CharacterIndex;
    const TextFormat& format = m_FormatStack.Current();
    // Copies: the vertex stores below could otherwise alias the glyph's
    // fields and have them read again for every vertex.
    const PlacedGlyph& glyph = GlyphFor(code, format.size, static_cast<unsigned int>(format.style));
    const Rectf vert = glyph.vert;
    const Rectf uv = glyph.uv;
    const bool flipped = glyph.flipped;
    const float advance = glyph.advance;
    m_CharacterWidths[i] = advance;

    float kerning;
    if (m_LastCharacter != -1 && !m_Font->GetKerningValues().empty() &&
        m_Font->GetKerning(static_cast<uint16_t>(m_LastCharacter), static_cast<uint16_t>(code), kerning))
    {
        kerning = ScaledKerning(kerning);
        m_Cursor.x += kerning;
        m_LineWidth += kerning;
        m_WordWidth += kerning;
    }

    const float cx = m_Cursor.x, cy = m_Cursor.y, cz = m_Cursor.z;
    UI::UIVertex* quad = m_VertexWrite;
    WriteGlyphQuad(quad, cx, cy, cz, vert, uv, flipped);
    const ColorRGBA32 color = VertexColor(format.color);
    for (int v = 0; v < 4; ++v)
        quad[v].color = color;
    m_VertexWrite += 4;
    const int material = format.material >= 0 && format.material < kMaxTextMaterials ? format.material : 0;
    uint16_t* quadIndices = TakeQuadIndices(material);
    WriteQuadAsTriangles(quadIndices, static_cast<uint16_t>(4 * i));

    m_LineHeight = std::max(m_LineHeight, m_CharacterLineHeights[i]);

    if (m_Extents.x > 0 && m_Cursor.x + advance > m_Extents.x)
    {
        if (m_WordStart == m_LineStart)
        {
            m_LastWordEnd = m_WordStart;
            m_WordStart = i;
            m_WordWidth = 0;
            m_WordStartX = m_LineWidthAtLastWordEnd = m_Cursor.x;
        }
        float closing = m_WordStart > m_LineStart ? RequiredHeight(m_LineStart, m_WordStart) : m_CharacterLineHeights[m_LineStart];
        m_LineHeight = std::max(m_DefaultLineHeight, RequiredHeight(m_WordStart, i + 1));
        bool stopping = false;
        if (m_Cursor.y + closing + m_LineHeight > m_Extents.y)
        {
            m_Fits = false;
            stopping = !m_GenerateOutOfBounds;
            if (stopping)
                closing = std::max(closing, RequiredHeight(m_WordStart, i));
        }
        const float extra = GetFontAscentForSize(closing);
        if (extra != 0)
            ShiftUnits(m_LineStart, stopping ? i : m_WordStart, Vector2f(0, extra));
        RegisterNewLine(m_LineStart, closing);
        if (stopping)
        {
            RemoveEndCharacters(1, m_VertexWrite);
            if (quadIndices != m_DroppedQuadIndices)
                m_IndexCount[material] -= 6;
            const int alignedEnd = i - m_TrailingSpaceCount;
            if (alignedEnd > m_LineStart)
                FixLineOffset(m_Cursor.x - m_TrailingSpaceWidth, m_VertexBegin + 4 * m_LineStart, m_CursorPositions.data() + m_LineStart,
                              alignedEnd - m_LineStart);
            m_MaxLineWidth = std::max(m_MaxLineWidth, m_Cursor.x);
            m_Cursor.y += closing;
            return false;
        }
        if (m_WordStart > m_LineStart)
            FixLineOffset(m_LineWidthAtLastWordEnd, m_VertexBegin + 4 * m_LineStart, m_CursorPositions.data() + m_LineStart,
                          m_WordStart - m_LineStart);
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
        m_Cursor.y += closing;
        ShiftUnits(m_WordStart, i + 1, Vector2f(-m_WordStartX, closing));
        m_Cursor.x -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_LastWordEnd = m_WordStart;
        m_WordStartX = 0;
    }

    m_WordWidth += advance;
    m_Cursor.x += advance;
    m_LineWidth += advance;
    m_TrailingSpaceWidth = 0;
    m_TrailingSpaceCount = 0;
    m_LastCharacter = code;
    return true;
}

void NativeTextGenerator::InsertSpace()
{
    const int i = m_CharacterIndex;
    WriteEmptyQuad(i);
    const TextFormat& format = m_FormatStack.Current();
    const float w = GlyphFor(32, format.size, static_cast<unsigned int>(format.style)).width;
    m_CharacterWidths[i] = w;
    if (m_TrailingSpaceWidth == 0)
    {
        m_LineWidthAtLastWordEnd = m_Cursor.x;
        m_LastWordEnd = i;
    }
    m_TrailingSpaceWidth += w;
    m_TrailingSpaceCount += 1;
    m_LineWidth += w;
    m_WordStart = i + 1;
    m_WordWidth = 0;
    m_Cursor.x += w;
    m_WordStartX = m_Cursor.x;
}

bool NativeTextGenerator::InsertTab()
{
    const int i = m_CharacterIndex;
    if (m_TrailingSpaceWidth == 0)
    {
        m_LineWidthAtLastWordEnd = m_Cursor.x;
        m_LastWordEnd = i;
    }
    m_TrailingSpaceWidth = 0;
    m_TrailingSpaceCount = 0;
    // A tab distance below a pixel has no next stop: the cursor stays.
    float stop = m_Cursor.x;
    if (m_TabSize >= 1)
        stop = static_cast<float>(std::min(m_TabSize * (std::floor(static_cast<double>(m_Cursor.x) / m_TabSize) + 1.0), 3.4028234663852886e38));
    if (m_Extents.x <= 0 || stop <= m_Extents.x)
    {
        m_CharacterWidths[i] = stop - m_Cursor.x;
        m_Cursor.x = stop;
        m_LineWidth = stop;
        WriteEmptyQuad(i);
        m_WordStart = i + 1;
        m_WordWidth = 0;
        m_WordStartX = m_Cursor.x;
        return true;
    }
    WriteEmptyQuad(i);
    m_CharacterWidths[i] = 0;
    if (FinishLine(i))
    {
        StartNextLine(i);
        return true;
    }
    m_Fits = false;
    if (!m_GenerateOutOfBounds)
        return false;
    StartNextLine(i);
    return true;
}

bool NativeTextGenerator::InsertLineBreak()
{
    const int i = m_CharacterIndex;
    WriteEmptyQuad(i);
    m_CharacterWidths[i] = 0;
    const bool fits = FinishLine(i);
    if (fits || m_GenerateOutOfBounds)
        StartNextLine(i);
    return fits;
}

bool NativeTextGenerator::FinishLine(int i)
{
    FixLineOffset(m_LineWidth, m_VertexBegin + 4 * m_LineStart, m_CursorPositions.data() + m_LineStart, i - m_LineStart + 1);
    const float extra = GetFontAscentForSize(m_LineHeight);
    if (extra != 0)
        ShiftUnits(m_LineStart, i + 1, Vector2f(0, extra));
    RegisterNewLine(m_LineStart, m_LineHeight);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    m_Cursor.y += m_LineHeight;
    return m_Cursor.y + m_CharacterLineHeights[i] <= m_Extents.y;
}

void NativeTextGenerator::StartNextLine(int i)
{
    m_LineHeight = m_DefaultLineHeight;
    m_Cursor.x = 0;
    m_LineWidth = 0;
    m_TrailingSpaceCount = 0;
    m_TrailingSpaceWidth = 0;
    m_LastWordEnd = m_WordStart = m_LineStart = i + 1;
}

void NativeTextGenerator::RegisterNewLine(int start, float height)
{
    if (m_LineStarts.size() == m_LineStarts.capacity())
    {
        m_LineStarts.reserve(std::max<size_t>(1, m_LineStarts.capacity() * 2));
        m_LineHeights.reserve(m_LineStarts.capacity());
    }
    m_LineStarts.push_back(start);
    m_LineHeights.push_back(height);
}

void NativeTextGenerator::FixLineOffset(float width, UI::UIVertex* vertices, Vector2f* cursors, int count)
{
    if (m_Alignment == 1)
        OffsetCharacters(Vector2f(Roundf(-width / 2), 0), vertices, cursors, count);
    else if (m_Alignment == 2)
        OffsetCharacters(Vector2f(-width, 0), vertices, cursors, count);
}

Rectf NativeTextGenerator::GetBounds() const
{
    const float height = m_Cursor.y;
    const float width = Roundf(m_MaxLineWidth);
    switch (m_Alignment)
    {
        case 0: return Rectf(0, 0, width, height);
        case 1: return Rectf(m_PixelCorrect ? -Roundf(m_MaxLineWidth / 2) : -m_MaxLineWidth / 2, 0, width, height);
        case 2: return Rectf(-width, 0, std::fabs(width), height);
        default: return Rectf(0, 0, 0, height);
    }
}

bool InternalStringGenerator(NativeTextGenerator& generator, bool stopOnNoFit)
{
    if (!generator.Setup() && stopOnNoFit)
        return false;
    return generator.ProcessString();
}
}  // namespace TextRenderingPrivate
