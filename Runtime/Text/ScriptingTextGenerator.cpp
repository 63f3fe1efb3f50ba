/*
 * Lays out a string with a font and stores the placed vertices, cursor positions and line records
 * on a generator. GetStringRenderInfo drives the work: it scales sizes and box to pixels, lays the
 * text out once or through a best-fit search, then shifts the result by GetTextOffset and flips y.
 * Layouts share generator.m_Verts, so the last one run must be the one that is measured. m_Valid
 * goes false first and true last, so after an early return the older results count as stale.
 */
#include "Runtime/Text/ScriptingTextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"

namespace TextRenderingPrivate
{
namespace
{
// Font sizes in pixels past this are not laid out (the glyph cache's cap).
constexpr int kMaxScriptingFontSize = 1000;

// Ties go up for negative values too: -2.5 gives -2, where std::round would give -3.
float RoundHalfUp(float value)
{
    return std::floor(value + 0.5f);
}

// Floors rather than rounds, so size 13 at scale 1.5 gives 19. NaN fails the first comparison and
// ends up as 0, while positive infinity gives the cap.
int PixelSize(int size, float scaleFactor)
{
    const float scaled = std::floor(static_cast<float>(size) * scaleFactor);
    // Casting a float past the int range is undefined; the cap holds anyway.
    if (!(scaled < static_cast<float>(kMaxScriptingFontSize)))
        return scaled != scaled ? 0 : kMaxScriptingFontSize;
    if (scaled < static_cast<float>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int>(scaled);
}
}  // namespace

void ScriptingTextGenerator::InitVerts(size_t textBytes)
{
    // Three bytes give 16 vertices. UTF-8 never has fewer bytes than UTF-16 has code units, so
    // this allows at least four per unit.
    m_Verts.resize_initialized(4 * textBytes + 4);
}

void ScriptingTextGenerator::InitCharAndLineInfo(int characters, int lines)
{
    // A negative count would become a huge size_t, hence the clamp. Entries start uninitialized,
    // so the caller must fill them.
    m_Characters.resize_uninitialized(static_cast<size_t>(std::max(characters, 0)));
    m_Lines.resize_uninitialized(static_cast<size_t>(std::max(lines, 0)));
}

// anchor is row * 3 + column, and the result is in y-down layout space. With extents 200 x 100,
// text height 30, anchor 4 and pivot (0.5, 0.5), x is 100 - 100 = 0 and y is 35 - 50 = -15, which
// centres the text on the pivot. Only the anchor part is rounded; the pivot part keeps its
// fraction.
Vector2f ScriptingTextGenerator::GetTextOffset(const Vector2f& extents, float textHeight, int anchor, const Vector2f& pivot, bool pixelCorrect)
{
    auto round = [pixelCorrect](float value) { return pixelCorrect ? RoundHalfUp(value) : value; };
    const int column = anchor % 3;
    const int row = anchor / 3;
    Vector2f offset(0, 0);
    if (column == 1)
        offset.x = round(extents.x / 2);
    else if (column == 2)
        offset.x = round(extents.x);
    offset.x -= extents.x * pivot.x;
    if (row == 1)
        offset.y = round((extents.y - textHeight) / 2);
    else if (row == 2)
        offset.y = round(extents.y - textHeight);
    offset.y -= (1 - pivot.y) * extents.y;
    return offset;
}

void ScriptingTextGenerator::GetStringRenderInfo(ScriptingTextGenerator& generator, const std::string& text, Font* font, ColorRGBA32 color,
                                                 int fontSize, float scaleFactor, float lineSpacing, int fontStyle, bool richText,
                                                 bool bestFit, int bestFitMinSize, int bestFitMaxSize, VerticalWrapMode verticalMode,
                                                 HorizontalWrapMode horizontalMode, bool updateBounds, int anchor, const Vector2f& extents,
                                                 const Vector2f& pivot, bool allowSwizzledColors, bool generateOutOfBounds)
{
    generator.m_Valid = false;
    generator.m_BestFitRounds.clear();
    // Without a finite scale every size and box below is meaningless.
    if (font == nullptr || !std::isfinite(scaleFactor))
        return;
    if (anchor < 0 || anchor > 8)
        anchor = 0;

    // Size 0 is the font's own; taking it before the search keeps the
    // candidates' font scale (candidate / size) finite.
    if (fontSize == 0)
        fontSize = font->GetFontSize();
    // Swapped limits collapse to one size: minimum 40 with maximum 10 searches 40 to 40.
    const int maximumRequested = std::max(bestFitMinSize, bestFitMaxSize);
    const int alignment = anchor % 3;

    const float width = extents.x * scaleFactor + 0.0001f;
    const float height = extents.y * scaleFactor + 0.0001f;
    Vector2f box(width, height);
    if (verticalMode == kVerticalOverflow)
        box.y = FLT_MAX;
    if (horizontalMode == kHorizontalOverflow)
        box.x = FLT_MAX;

    int size = PixelSize(fontSize, scaleFactor);
    const int minimum = PixelSize(bestFitMinSize, scaleFactor);
    const int maximum = PixelSize(maximumRequested, scaleFactor);

    generator.InitVerts(text.size());
    if (bestFit)
        size = std::max(std::min(size, maximum), minimum);

    UTF16String text16(text.c_str());

    auto makeLayout = [&](int candidate) {
        // The base size stays fixed and only the scale varies: size 20 with candidate 30 gives
        // 1.5. A zero size, as from a zero scaleFactor, uses 1 to avoid dividing by zero.
        const float fontScale = size != 0 ? static_cast<float>(candidate) / static_cast<float>(size) : 1.0f;
        return std::unique_ptr<NativeTextGenerator>(new NativeTextGenerator(text16, font, color, size, scaleFactor, box, richText,
                                                                            fontStyle, lineSpacing, alignment, 4, true, fontScale,
                                                                            allowSwizzledColors, generateOutOfBounds,
                                                                            &generator.m_Verts));
    };

    std::unique_ptr<NativeTextGenerator> layout;
    int used = size;
    if (!bestFit)
    {
        layout = makeLayout(size);
        InternalStringGenerator(*layout, true);
    }
    else
    {
        int lo = minimum;
        int hi = maximum;
        int candidate = size;
        int best = size;
        bool finalRound = false;
        // Binary search. With limits 10 to 40, size 20 and 26 the largest that fits, it tries 20,
        // 30, 25, 27, 26, then lays out 26 again. The repeat is needed because the last candidate
        // tried may have been too big, leaving its vertices and measurements behind.
        for (;;)
        {
            generator.InitVerts(text.size());
            generator.m_BestFitRounds.push_back(candidate);
            layout = makeLayout(candidate);
            bool fits = layout->Setup();
            if (fits)
                fits = layout->ProcessString();
            if (finalRound)
                break;
            if (fits)
            {
                best = candidate;
                lo = candidate;
            }
            else
            {
                hi = candidate - 1;
            }
            // Reached when the minimum itself fails: hi drops below lo, and resetting both ends
            // the search.
            if (hi < lo)
                lo = hi = minimum;
            if (hi == lo)
            {
                candidate = best;
                finalRound = true;
            }
            else
            {
                // Rounding up matters: with lo 25 and hi 26 the lower middle would be 25 again,
                // and a fit would never shrink the range.
                candidate = lo + (hi - lo + 1) / 2;
            }
        }
        used = candidate;
    }
    generator.m_FontSizeUsedForBestFit = used;

    // The placement rectangle is the requested box, not the layout box.
    Vector2f placement(width, height);
    const float textWidth = RoundHalfUp(std::fabs(layout->GetMaxLineWidth()));
    const float textHeight = layout->GetTotalHeight();
    if (updateBounds)
    {
        // Taking the text's own height makes the row shift zero, so only the pivot moves the text
        // vertically.
        if (verticalMode == kVerticalOverflow)
            placement.y = textHeight;
        if (horizontalMode == kHorizontalOverflow)
            placement.x = textWidth;
    }
    generator.m_Extents = placement;

    // A box lower than the last line: middle and lower anchors act as upper.
    if (verticalMode != kVerticalOverflow && layout->GetCurrentLineHeight() > box.y)
        anchor = anchor % 3;

    const Vector2f offset = GetTextOffset(placement, textHeight, anchor, pivot, true);

    const int vertexCount = layout->GetVertexCount();
    for (int i = 0; i < vertexCount; ++i)
    {
        Vector3f& position = generator.m_Verts[i].position;
        position.x += offset.x;
        // The offset is added before the sign changes because both values are measured downwards:
        // y 10 with offset -15 becomes 5.
        position.y = -(position.y + offset.y);
    }

    const dynamic_array<Vector2f>& cursors = layout->GetCursorPositions();
    const dynamic_array<float>& widths = layout->GetCharacterWidths();
    const std::vector<int>& lineStarts = layout->GetLineStarts();
    const std::vector<float>& lineHeights = layout->GetLineHeights();
    generator.InitCharAndLineInfo(static_cast<int>(cursors.size()), static_cast<int>(lineStarts.size()));
    for (size_t i = 0; i < cursors.size(); ++i)
    {
        UICharInfo& info = generator.m_Characters[i];
        info.cursorPos = Vector2f(cursors[i].x + offset.x, -(cursors[i].y + offset.y));
        info.charWidth = i < widths.size() ? widths[i] : 0.0f;
    }
    for (size_t i = 0; i < lineStarts.size(); ++i)
    {
        UILineInfo& line = generator.m_Lines[i];
        line.startCharIdx = lineStarts[i];
        const float lineHeight = i < lineHeights.size() ? lineHeights[i] : 0.0f;
        // The cast drops the fraction, so 18.9 is stored as 18. NaN, infinity and magnitudes from
        // 2.0e9 up become 0, which keeps the cast within int range.
        line.height = std::isfinite(lineHeight) && std::fabs(lineHeight) < 2.0e9f ? static_cast<int>(lineHeight) : 0;
    }

    generator.m_VertexCount = vertexCount;
    generator.m_Verts.resize_initialized(static_cast<size_t>(vertexCount));
    generator.m_Valid = true;
}
}  // namespace TextRenderingPrivate
