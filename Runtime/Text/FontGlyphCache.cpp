// The glyph cache of dynamic fonts: glyphs rendered on demand are packed into
// square cells of the font's alpha texture, uploaded one by one, and recorded;
// a full texture is rebuilt with this frame's glyphs and grows when those do
// not fit either.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace TextRenderingPrivate
{
namespace
{
// Counts the ApplyToMeshes calls that CacheFontForText has in progress, for all fonts together.
// The managed callback runs only when the count is back at 0, so a rebuild started from inside
// another one's mesh update does not call it.
int recursionDepth = 0;
// The cap whatever the device allows.
constexpr int kMaxGlyphTextureSize = 4096;

int MaxGlyphTextureSize()
{
    return std::min(gGraphicsCaps.maxTextureSize, kMaxGlyphTextureSize);
}

// The texture's stored color space matters only while the active color space is linear; otherwise
// the bytes are uploaded as linear.
TextureColorSpace UploadColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : kTexColorSpaceLinear;
}

// The rows must be tight, because the byte count passed on is width * height at one byte per
// pixel. Without a device or an uploaded texture nothing is sent and the caller is not told.
void UploadGlyphPixels(Texture2D& texture, const uint8_t* pixels, int x, int y, int width, int height)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !texture.IsUploaded())
        return;
    device->UploadTextureSubData2D(texture.GetTextureID(), pixels, width * height, 0, x, y, width, height, kTexFormatAlpha8,
                                   UploadColorSpace(texture));
}
}  // namespace

int CurrentFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Starts an empty cell with (0, 0) as its one candidate spot. The current position must be set
// again here because clear() invalidates the iterator. m_PackingCellIndex is left to the callers.
void Font::ResetPackingData()
{
    m_UsedRects.clear();
    m_TexturePositions.clear();
    m_CurrentTexturePosition = m_TexturePositions.insert(TexturePosition{0, 0}).first;
}

// Coordinates are relative to the current cell. Edges may touch: with a used rectangle at x 0 and
// width 10, one at x 10 is free because 10 < 10 fails.
bool Font::IsRectFree(const IntRect& r) const
{
    if (r.x < 0 || r.y < 0 || r.x + r.width > m_PackingCellSize || r.y + r.height > m_PackingCellSize)
        return false;
    for (const IntRect& used : m_UsedRects)
        if (r.x < used.x + used.width && used.x < r.x + r.width && r.y < used.y + used.height && used.y < r.y + r.height)
            return false;
    return true;
}

// Drops every glyph record and starts packing again in cell 0 at the current m_TexWidth and
// m_TexHeight. Any texture coordinates taken earlier are stale afterwards. A font that is not
// dynamic is left alone and counts as success.
bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    // The lookup tables are derived from the records, so they are rebuilt at once; otherwise they
    // would still answer with glyphs that are about to be wiped.
    m_CharacterRects.clear();
    CacheRects();
    const int maximum = MaxGlyphTextureSize();
    if (m_TexWidth > maximum || m_TexHeight > maximum)
    {
        DebugStringToFile(Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
                                 "(max size %i). Try using less text or a smaller font size.",
                                 GetName(), maximum).c_str(),
                          0, __FILE__, __LINE__, kError, GetInstanceID());
        m_TexWidth = maximum;
        m_TexHeight = maximum;
        return false;
    }
    Texture* resolved = m_Texture;
    Texture2D* texture = resolved != nullptr && resolved->Is<Texture2D>() ? static_cast<Texture2D*>(resolved) : nullptr;
    if (texture == nullptr)
        return false;
    texture->SetIsUnreloadable(true);
    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight || !texture->IsUploaded())
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        texture->UpdateImageData();
    }
    // Glyph uploads do not write their padding and spacing, so without this wipe leftovers of old
    // glyphs would show around new ones when the texture is reused at the same size.
    std::vector<uint8_t> zeros(static_cast<size_t>(m_TexWidth) * m_TexHeight, 0);
    UploadGlyphPixels(*texture, zeros.data(), 0, 0, m_TexWidth, m_TexHeight);
    ResetPackingData();
    m_PackingCellIndex = 0;
    // The cell is at least eight times the font size, rounded up to a power of two, and shrinks
    // only to stay within the texture width. With a previous cell of 64 and font size 20, 160
    // gives 256, or 128 if the texture is only 128 wide.
    m_PackingCellSize = std::min(m_TexWidth, std::max(m_PackingCellSize, NextPowerOfTwo(8 * m_FontSize)));
    return true;
}

// Doubles the width if it is the smaller side, else the height: 256x256 becomes 256x512, then
// 512x512. Only the numbers change here; ResetCachedTexture must follow to resize the texture and
// to check the maximum.
void Font::GrowTexture(int size)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Makes room in a cell for the largest size requested, which may be well above the font's own:
    // size 100 asks for 400 and gets a cell of 512 if the texture is that wide.
    m_PackingCellSize = std::min(m_TexWidth, std::max(m_PackingCellSize, NextPowerOfTwo(4 * ClampFontSize(size))));
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int code, bool flipped, int size, unsigned int style)
{
    CharacterInfo info;
    info.index = static_cast<unsigned int>(code - m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // Size 0 stands for the font's own size in a record. CacheFontForText turns it back into
    // m_FontSize when it renders collected glyphs again.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedInFrame = CurrentFrameCount();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    AddRectToCache(info);
}

// Returns false only when no remaining cell has room, and then adds no record. A glyph without
// pixels still takes a place and gets a record with its advance.
bool Font::AddCharacterToTexture(unsigned int code, int size, unsigned int style)
{
    size = ClampFontSize(size);
    // 1. Render.
    unsigned int w = 0, h = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    // The default style affects the rendering only. The record is stored under the style that was
    // asked for, so a later lookup with the same style finds it.
    const uint8_t* pixels = GetCharacterBitmap(w, h, pitch, vert, advance, code, size, style | m_DefaultStyle);

    // 2. Orient: wider than tall is stored transposed; rows are made tight.
    std::vector<uint8_t> oriented;
    bool flipped = false;
    if (pixels != nullptr && w > h)
    {
        oriented.resize(static_cast<size_t>(w) * h);
        // Pixel (x, y) moves to row w - 1 - x and column h - 1 - y, with h as the new row length.
        // For a 3x2 glyph, (0, 0) lands at index 5 and (2, 1) at index 0. The swap has to wait
        // until after the loop, which uses the old w and h.
        for (unsigned int y = 0; y < h; ++y)
            for (unsigned int x = 0; x < w; ++x)
                oriented[(w - 1 - x) * h + (h - 1 - y)] = pixels[y * pitch + x];
        std::swap(w, h);
        pitch = w;
        flipped = true;
        pixels = oriented.data();
    }
    else if (pixels != nullptr && pitch > w)
    {
        oriented.resize(static_cast<size_t>(w) * h);
        for (unsigned int y = 0; y < h; ++y)
            std::memcpy(&oriented[y * w], pixels + y * pitch, w);
        pitch = w;
        pixels = oriented.data();
    }

    // 3. and 4. The padded quad and the packing rectangle.
    const int padding = m_CharacterPadding;
    // The quad grows by the padding on each side when its height is negative: with padding 1, (0,
    // 10, 8, -10) becomes (-1, 11, 10, -12).
    vert.x -= padding;
    vert.y += padding;
    vert.width += 2 * padding;
    vert.height -= 2 * padding;
    // Spacing is added once, on the far side, while padding counts on both sides: width 10 with
    // spacing 1 and padding 2 reserves 15.
    const int W = static_cast<int>(w) + m_CharacterSpacing + 2 * padding;
    const int H = static_cast<int>(h) + m_CharacterSpacing + 2 * padding;

    // 5. Search the positions from the current one, wrap once, then the next cell.
    const int cellsAcross = std::max(m_TexWidth / std::max(m_PackingCellSize, 1), 0);
    const int cellCount = cellsAcross * std::max(m_TexHeight / std::max(m_PackingCellSize, 1), 0);
    std::set<TexturePosition>::iterator chosen = m_TexturePositions.end();
    // Moving to the next cell forgets the spots of the previous one, so earlier cells are not
    // searched again until the texture is reset. A glyph larger than a cell fails in each
    // remaining cell and ends in false.
    for (;;)
    {
        for (std::set<TexturePosition>::iterator it = m_CurrentTexturePosition; it != m_TexturePositions.end(); ++it)
            if (IsRectFree(IntRect{it->x, it->y, W, H}))
            {
                chosen = it;
                break;
            }
        if (chosen == m_TexturePositions.end() && m_CurrentTexturePosition != m_TexturePositions.begin())
        {
            m_CurrentTexturePosition = m_TexturePositions.begin();
            for (std::set<TexturePosition>::iterator it = m_TexturePositions.begin(); it != m_TexturePositions.end(); ++it)
                if (IsRectFree(IntRect{it->x, it->y, W, H}))
                {
                    chosen = it;
                    break;
                }
        }
        if (chosen != m_TexturePositions.end())
            break;
        if (m_PackingCellIndex + 1 >= cellCount)
            return false;
        ++m_PackingCellIndex;
        ResetPackingData();
    }

    // 6. Slide left and up, never onto column or row 0.
    IntRect rect{chosen->x, chosen->y, W, H};
    // Spots are corners of earlier rectangles, so a gap may remain beside or above them. The
    // rectangle moves a pixel at a time while it stays free, first fully left and then up.
    while (rect.x - 1 >= 1 && IsRectFree(IntRect{rect.x - 1, rect.y, W, H}))
        --rect.x;
    while (rect.y - 1 >= 1 && IsRectFree(IntRect{rect.x, rect.y - 1, W, H}))
        --rect.y;

    // 7. Record.
    m_UsedRects.push_back(rect);
    // The successor is taken before the erase, which invalidates the chosen iterator. It may be
    // end(); the next search then finds nothing in its first pass and wraps to the start, where it
    // meets the corners inserted below.
    std::set<TexturePosition>::iterator next = chosen;
    ++next;
    m_TexturePositions.erase(chosen);
    m_CurrentTexturePosition = next;
    m_TexturePositions.insert(TexturePosition{rect.x + W, rect.y});
    m_TexturePositions.insert(TexturePosition{rect.x, rect.y + H});

    // 8. Texture coordinates of the cell.
    const unsigned int k = static_cast<unsigned int>(m_PackingCellIndex) * static_cast<unsigned int>(m_PackingCellSize);
    const int X = rect.x + static_cast<int>(k % static_cast<unsigned int>(m_TexWidth));
    const int Y = rect.y + m_PackingCellSize * static_cast<int>(k / static_cast<unsigned int>(m_TexWidth));

    // 9. Upload.
    if (pixels != nullptr)
    {
        Texture* resolved = m_Texture;
        if (resolved != nullptr && resolved->Is<Texture2D>())
            UploadGlyphPixels(*static_cast<Texture2D*>(resolved), pixels, X + padding, Y + padding, static_cast<int>(pitch), static_cast<int>(h));
    }

    // 10. and 11.
    const float tw = static_cast<float>(m_TexWidth), th = static_cast<float>(m_TexHeight);
    // The rectangle starts at the bottom edge and has a negative height; it covers the padding but
    // not the spacing. The cast matters because h is unsigned and negating it would wrap to a huge
    // value.
    Rectf uv(X / tw, (Y + h + 2 * padding) / th, (w + 2 * padding) / tw, -(static_cast<float>(h) + 2 * padding) / th);
    AddCharacterInfoEntry(uv, vert, advance, static_cast<int>(code), flipped, size, style);
    return true;
}

// The text comes first in the result, then the glyphs stamped with this frame; length grows to the
// total. The three arrays are copies, so they survive the reset that clears the records, and the
// caller frees them with kMemFont.
uint16_t* Font::CollectAllUsedCharacters(const uint16_t* chars, int& length, int*& sizes, unsigned int*& styles) const
{
    const int frame = CurrentFrameCount();
    std::vector<const CharacterInfo*> used;
    for (const CharacterInfo& info : m_AsciiCharacterTable)
        if (info.index != static_cast<unsigned int>(-1) && info.lastUsedInFrame == frame)
            used.push_back(&info);
    for (const CharacterInfo& info : m_SortedCharacterTable)
        if (info.lastUsedInFrame == frame)
            used.push_back(&info);
    const int total = length + static_cast<int>(used.size());
    uint16_t* out = static_cast<uint16_t*>(VEZOD_MALLOC_ALIGNED(kMemFont, sizeof(uint16_t) * std::max(total, 1), 16));
    sizes = static_cast<int*>(VEZOD_MALLOC_ALIGNED(kMemFont, sizeof(int) * std::max(total, 1), 16));
    styles = static_cast<unsigned int*>(VEZOD_MALLOC_ALIGNED(kMemFont, sizeof(unsigned int) * std::max(total, 1), 16));
    for (int i = 0; i < length; ++i)
    {
        out[i] = chars[i];
        // Marks a code of the text itself: its size and style come from the format stack, not from
        // these arrays.
        sizes[i] = -1;
        styles[i] = static_cast<unsigned int>(-1);
    }
    for (size_t j = 0; j < used.size(); ++j)
    {
        // The record's index is the code less the offset; add it back so a
        // font with an offset re-renders the glyphs it had.
        out[length + j] = static_cast<uint16_t>(used[j]->index + static_cast<unsigned int>(m_AsciiStartOffset));
        sizes[length + j] = used[j]->size;
        styles[length + j] = used[j]->style;
    }
    length = total;
    return out;
}

// Each pass walks the whole request and stops at the first glyph that does not fit. The texture is
// then reset and the pass repeated, until all fit or ResetCachedTexture fails. Growing doubles a
// side each time, so the maximum size ends the loop.
bool Font::CacheFontForText(const uint16_t* chars, int length, int size, unsigned int style, const std::vector<TextFormatChange>& changes)
{
    if (!IsDynamic())
        return true;
    Texture* resolved = m_Texture;
    if (resolved == nullptr)
    {
        ResetCachedTexture();
        return false;
    }
    const uint16_t* request = chars;
    int requestLength = length;
    int* extraSizes = nullptr;
    unsigned int* extraStyles = nullptr;
    uint16_t* collected = nullptr;
    bool rebuilt = false;
    bool failedBefore = false;
    int largestSize = 0;
    bool ok = true;
    // No frame passes while a text is cached.
    const int frame = CurrentFrameCount();
    for (;;)
    {
        FormatStack stack(TextFormat::Base(size, style, ColorRGBA32(255, 255, 255, 255)));
        size_t nextChange = 0;
        bool failed = false;
        // Codes below 128 of the current size and style that this pass found
        // or added already: records are never dropped during a pass, and a
        // text repeats its few letters thousands of times.
        bool ensured[128] = {};
        int ensuredSize = -1;
        unsigned int ensuredStyle = 0;
        for (int i = 0; i < requestLength && !failed;)
        {
            // Positions refer to the text, which a retry keeps at the front of its request, so
            // they stay valid. Skipped characters are not cached: a change at 5 that skips 3
            // continues at 8.
            while (nextChange < changes.size() && changes[nextChange].startPosition <= i)
            {
                stack.PushFormat(changes[nextChange]);
                i += std::max(changes[nextChange].skipCharacters, 0);
                ++nextChange;
            }
            if (i >= requestLength)
                break;
            // The codes up to the next format change share one size and
            // style (a retry's collected codes carry their own, one by one):
            // those are worked out once for the run, and its codes below 128
            // found already cost one test each.
            int runEnd = requestLength;
            if (extraSizes != nullptr)
                runEnd = i + 1;
            else if (nextChange < changes.size())
                runEnd = std::min(runEnd, std::max(changes[nextChange].startPosition, i + 1));
            int s = stack.Current().size;
            unsigned int t = static_cast<unsigned int>(stack.Current().style);
            if (extraSizes != nullptr && extraSizes[i] != -1)
            {
                s = extraSizes[i];
                t = extraStyles[i];
            }
            if (s == 0)
                s = m_FontSize;
            s = ClampFontSize(s);
            // Updated before the glyphs are added, so the size of a glyph that fails is already
            // included when GrowTexture picks the cell size.
            largestSize = std::max(largestSize, s);
            if (s != ensuredSize || t != ensuredStyle)
            {
                std::fill(ensured, ensured + 128, false);
                ensuredSize = s;
                ensuredStyle = t;
            }
            for (; i < runEnd; ++i)
            {
                const unsigned int code = request[i];
                if (code < 128 && ensured[code])
                    continue;
                // The order matters: codes up to 31 need no glyph, a found record is stamped with
                // the frame so that a rebuild keeps it, and only a missing one is rendered.
                if (HasCharacterDynamic(code) && !HasCharacterInTextureAtFrame(code, s, t, frame) && !AddCharacterToTexture(code, s, t))
                {
                    failed = true;
                    break;
                }
                if (code < 128)
                    ensured[code] = true;
            }
        }
        if (!failed)
            break;
        bool grow = failedBefore;
        if (!failedBefore)
        {
            failedBefore = true;
            // Read before the reset empties the list. With 100 records, a text of 50 codes plus 20
            // glyphs in use gives 70, not above 80, so the size stays; a text of 61 gives 81 and
            // grows the texture. After a second failure it grows regardless.
            int recordCount = static_cast<int>(m_CharacterRects.size());
            requestLength = length;
            collected = CollectAllUsedCharacters(chars, requestLength, extraSizes, extraStyles);
            request = collected;
            grow = requestLength > 0.8f * recordCount;
        }
        if (grow)
            GrowTexture(largestSize);
        rebuilt = true;
        if (!ResetCachedTexture())
        {
            ok = false;
            break;
        }
    }
    if (collected != nullptr)
    {
        VEZOD_FREE(kMemFont, collected);
        VEZOD_FREE(kMemFont, extraSizes);
        VEZOD_FREE(kMemFont, extraStyles);
    }
    if (!ok)
        return false;
    // A rebuild moves glyphs to new texture coordinates, so existing text meshes must be generated
    // again before managed code hears of it.
    if (rebuilt)
    {
        ++recursionDepth;
        ApplyToMeshes();
        --recursionDepth;
        if (recursionDepth == 0)
            InvokeFontTextureRebuiltCallback(*this);
    }
    return true;
}

// Returns how many leading characters fit; a sum equal to the width still fits. Advances 5, 5, 5
// in width 12 give 2, and an empty text gives 0. A zero advance met before the width is exceeded
// gives -1.
int Font::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width, int size, unsigned int style)
{
    CacheFontForText(text.text, text.length, size, style, std::vector<TextFormatChange>());
    float sum = 0;
    for (int i = 0; i < text.length; ++i)
    {
        float advance = GetCharacterWidth(text.text[i], size, style);
        if (advance == 0)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return text.length;
}

// Dynamic fonts lose all their glyphs here and get them back as texts are cached again. The meshes
// are updated once, after all fonts are reset, and the managed callback is not run from here.
void Font::LoadAllFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(kFontClassID, fonts);
    for (Object* font : fonts)
        static_cast<Font*>(font)->ResetCachedTexture();
    ApplyToMeshes();
}

void ApplyToMeshes()
{
    // Flushed first so that the meshes below are not served from cached results holding old
    // texture coordinates.
    TextMeshGenerator::Flush();
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(kTextMeshClassID, meshes);
    for (Object* mesh : meshes)
        static_cast<TextMesh*>(mesh)->ApplyToMesh();
}
}  // namespace TextRenderingPrivate
