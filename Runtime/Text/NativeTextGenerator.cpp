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
    m_CursorPositions.assign(m_MaxCharacters + 1, Vector2f(0, 0));
    m_CharacterWidths.assign(m_MaxCharacters + 1, 0.0f);
    m_CharacterLineHeights.assign(m_MaxCharacters + 1, m_DefaultLineHeight);
    m_VertexBegin = m_VertexWrite = vertexCount >= 4 ? m_Vertices->data() : nullptr;
    m_Fits = m_DefaultLineHeight <= m_Extents.y;
    return m_Fits;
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
    dynamic_array<uint16_t>& indices = m_QuadIndices[material];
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

bool NativeTextGenerator::ProcessString()
{
    const bool fits = LayOutUnits();
    // The indices were written into slots sized ahead; the results hold what
    // was taken.
    for (int material = 0; material < kMaxTextMaterials; ++material)
    {
        const uint16_t* first = m_QuadIndices[material].data();
        m_Indices[material].assign(first, first + m_IndexCount[material]);
        m_QuadIndices[material].clear_dealloc();
    }
    return fits;
}

bool NativeTextGenerator::LayOutUnits()
{
    if (m_VertexBegin == nullptr)
        return m_Fits;
    for (m_CharacterIndex = 0; m_CharacterIndex <= m_MaxCharacters; ++m_CharacterIndex)
    {
        ProcessFormatForPosition();
        const bool atEnd = m_CharacterIndex >= m_MaxCharacters;
        bool lineFitted = true;
        if (!atEnd)
        {
            m_CursorPositions[m_CharacterIndex] = Vector2f(m_Cursor.x, m_Cursor.y);
            const UTF16 code = m_Text.text[m_CharacterIndex];
            switch (code)
            {
                case 9:
                    if (!InsertTab())
                        return false;
                    break;
                case 32: InsertSpace(); break;
                case 10: lineFitted = InsertLineBreak(); break;
                default:
                    if (!InsertCharacter(code))
                        return false;
                    break;
            }
        }
        else
        {
            m_CursorPositions[m_MaxCharacters] = Vector2f(m_Cursor.x, m_Cursor.y);
            lineFitted = InsertLineBreak();
        }
        if (!lineFitted)
        {
            m_Fits = m_Fits && atEnd;
            if (!m_GenerateOutOfBounds)
                return m_Fits;
        }
    }
    return m_Fits;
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
    if (size != m_PlacedGlyphSize || style != m_PlacedGlyphStyle)
    {
        std::fill(m_PlacedGlyphKnown, m_PlacedGlyphKnown + kPlacedGlyphCodes, false);
        m_PlacedGlyphSize = size;
        m_PlacedGlyphStyle = style;
    }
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
        if (m_FontSize != 0 && m_Font->GetFontSize() != 0)
            kerning *= static_cast<float>(m_FontSize) / m_Font->GetFontSize();
        kerning = Roundf(kerning);
        m_Cursor.x += kerning;
        m_LineWidth += kerning;
        m_WordWidth += kerning;
    }

    const float cx = m_Cursor.x, cy = m_Cursor.y, cz = m_Cursor.z;
    UI::UIVertex* quad = m_VertexWrite;
    quad[0].position = Vector3f(cx + vert.x, cy - vert.y, cz);
    quad[1].position = Vector3f(cx + vert.x + vert.width, cy - vert.y, cz);
    quad[2].position = Vector3f(cx + vert.x + vert.width, cy - vert.y - vert.height, cz);
    quad[3].position = Vector3f(cx + vert.x, cy - vert.y - vert.height, cz);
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
