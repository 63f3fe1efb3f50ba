/*
 * Keeps a process-wide list of laid-out texts, so that equal text with equal settings is laid out
 * once and shared. Get normalises its arguments, searches the list and on a miss makes an entry,
 * whose Generate runs a NativeTextGenerator and stores rectangle, mesh and cursor positions.
 * Placement and hit testing then read these stored results. The list owns the entries and they own
 * their meshes: a pointer from Get is borrowed and ends with GarbageCollect or Flush.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeFonts.h"
#include "Runtime/Text/NativeTextGenerator.h"

namespace TextRenderingPrivate
{
namespace
{
std::vector<TextMeshGenerator*>* s_Generators = nullptr;

void InitializeGenerators(void*)
{
    if (s_Generators == nullptr)
        s_Generators = new std::vector<TextMeshGenerator*>();
}

void CleanupGenerators(void*)
{
    if (s_Generators == nullptr)
        return;
    // Flush comes first: it goes through s_Generators, and deleting the list alone would leave the
    // entries and their meshes behind.
    TextMeshGenerator::Flush();
    delete s_Generators;
    s_Generators = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_GeneratorsCallbacks(InitializeGenerators, CleanupGenerators, 0, nullptr);

std::vector<TextMeshGenerator*>& Generators()
{
    InitializeGenerators(nullptr);
    return *s_Generators;
}

// By the anchor's column: anchor 5 gives 5 % 3 = 2, kRight.
const TextAlignment kTextAnchorToAlignment[9] = {kLeft, kCenter, kRight, kLeft, kCenter, kRight, kLeft, kCenter, kRight};

// The font's own line height of a size, without the line-spacing factor.
float LineHeightOfSize(const Font& font, int size, bool pixelCorrect)
{
    float height = font.GetLineSpacing();
    // Size 0 means the font's own size. Otherwise the spacing grows in proportion: 20 at font size
    // 16 becomes 32 * 20 / 16 = 40 at a clamped size of 32. The second test keeps the division
    // from a zero.
    if (size != 0 && font.GetFontSize() != 0)
        height = ClampFontSize(size) * font.GetLineSpacing() / font.GetFontSize();
    return PixelCorrectRound(height, pixelCorrect);
}

bool SameText(const UTF16String& a, const UTF16String& b)
{
    return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, sizeof(UTF16) * a.length) == 0);
}
}  // namespace

Font* GetDefaultTextFont()
{
    static PPtr<Font> s_DefaultFont;
    Font* font = s_DefaultFont;
    if (font == nullptr)
    {
        font = GetBuiltinDefaultFont();
        s_DefaultFont = font;
    }
    return font;
}

const std::vector<TextMeshGenerator*>& TextMeshGenerator::GetGenerators()
{
    return Generators();
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

// Compares with the values Get stored, so the arguments must have gone through the same clamping
// and defaults.
bool TextMeshGenerator::Matches(const UTF16String& text, int fontID, TextAnchor anchor, TextAlignment alignment, float wordWrapWidth,
                                float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float fontScale,
                                int fontSize, int fontStyle) const
{
    // Cheap fields first; the text last, in one block compare.
    if (m_Font.GetInstanceID() != fontID || m_WordWrapWidth != wordWrapWidth || m_TabSize != tabSize || m_LineSpacing != lineSpacing ||
        m_FontSize != fontSize || m_FontScale != fontScale || m_FontStyle != fontStyle || m_RichText != richText ||
        m_PixelCorrect != pixelCorrect || m_Color.r != color.r || m_Color.g != color.g || m_Color.b != color.b || m_Color.a != color.a)
        return false;
    // kDontCare takes an entry of whatever anchor, and then ignores the alignment too.
    if (anchor != kDontCare && (m_Anchor != anchor || m_Alignment != alignment))
        return false;
    return SameText(m_UTF16Text, text);
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, TextAnchor anchor, TextAlignment alignment, float wordWrapWidth,
                                          float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                          float fontScale, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultTextFont();
    if (font == nullptr)
        return nullptr;
    bool droppedOverride = false;
    // Overrides are dropped before the search, so that calls differing only in them share an
    // entry.
    if (!font->IsDynamic())
    {
        droppedOverride = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    if (fontSize != 0)
        fontSize = ClampFontSize(fontSize);
    // Resolved before the search too: kAuto with anchor 5 and kRight with anchor 5 find the same
    // entry.
    if (alignment == kAuto && anchor >= 0 && anchor <= 8)
        alignment = kTextAnchorToAlignment[anchor];

    const int frame = CurrentFrameCount();
    for (TextMeshGenerator* entry : Generators())
    {
        if (entry->Matches(text, font->GetInstanceID(), anchor, alignment, wordWrapWidth, tabSize, lineSpacing, richText, pixelCorrect, color,
                           fontScale, fontSize, fontStyle))
        {
            entry->m_LastUsedFrame = frame;
            return entry;
        }
    }
    // Placed behind the search, so the warning comes when an entry is made and not at each lookup.
    if (droppedOverride)
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__, kWarning,
                          font->GetInstanceID());
    TextMeshGenerator* entry = new TextMeshGenerator();
    entry->m_Font = PPtr<Font>(font);
    entry->m_Anchor = anchor == kDontCare ? kUpperLeft : anchor;
    entry->m_PixelCorrect = pixelCorrect;
    entry->m_WordWrapWidth = wordWrapWidth;
    entry->m_Alignment = alignment;
    entry->m_LineSpacing = lineSpacing;
    entry->m_TabSize = tabSize;
    entry->m_RichText = richText;
    entry->m_FontSize = fontSize;
    entry->m_FontScale = fontScale;
    entry->m_FontStyle = fontStyle;
    entry->m_Color = color;
    entry->m_UTF16Text.CopyString(text);
    entry->Generate();
    entry->m_LastUsedFrame = frame;
    Generators().push_back(entry);
    return entry;
}

void TextMeshGenerator::Generate()
{
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    // Four vertices per unit and one quad more: "Hello" needs 4 * 5 + 4 = 24. The buffer is gone
    // at the end of this method, so SetMeshData must copy out of it.
    vertices.resize_initialized(4 * static_cast<size_t>(m_UTF16Text.length) + 4);
    NativeTextGenerator generator(m_UTF16Text, m_Font, m_Color, m_FontSize, 1.0f, Vector2f(m_WordWrapWidth, 3.4028235e38f), m_RichText,
                                  m_FontStyle, m_LineSpacing, m_Alignment, ClampedInt(m_TabSize), m_PixelCorrect, m_FontScale, true,
                                  false, &vertices);
    generator.Setup();
    generator.ProcessString();
    // Must precede SetMeshData, which builds the mesh bounds from m_Rect.
    m_Rect = generator.GetBounds();
    generator.SetMeshData(*this);
}

void NativeTextGenerator::SetMeshData(TextMeshGenerator& entry)
{
    // If no mesh can be made, a new entry stays without mesh and cursor positions; the cursor
    // methods below and TextMesh::ApplyToMesh allow for that.
    if (entry.m_Mesh == nullptr)
    {
        entry.m_Mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (entry.m_Mesh == nullptr)
            return;
        entry.m_Mesh->Reset();
        entry.m_Mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
        entry.m_Mesh->SetHideFlags(61);
    }
    else
    {
        entry.m_Mesh->Clear(true);
    }
    Mesh& mesh = *entry.m_Mesh;
    const uint32_t count = static_cast<uint32_t>(GetVertexCount());
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<Vector2f> uvs(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = m_VertexBegin[i].position;
        colors[i] = m_VertexBegin[i].color;
        uvs[i] = m_VertexBegin[i].uv0;
    }
    mesh.ResizeVertices(count, kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0);
    mesh.SetVertices(positions.data(), count);
    // Generated colours are in plain order; the mesh stores them the device's way.
    if (count != 0)
    {
        if (m_AllowSwizzledColors && gGraphicsCaps.needsToSwizzleVertexColors)
            for (ColorRGBA32& c : colors)
                std::swap(c.r, c.b);
        mesh.SetColors(colors.data(), count);
        mesh.SetUv(0, uvs.data(), count);
    }
    mesh.SetSubMeshCount(static_cast<uint32_t>(m_MaterialCount), false);
    // A material without triangles keeps an empty submesh, so submesh numbers still equal material
    // numbers.
    for (int material = 0; material < m_MaterialCount; ++material)
        if (!m_Indices[material].empty())
            mesh.SetIndicesComplex(m_Indices[material].data(), static_cast<uint32_t>(m_Indices[material].size()), material, kPrimitiveTriangles,
                                   Mesh::k16BitIndices | Mesh::kDontUpdateBounds);
    // The box is given as centre and half size: width 100 and height 40 at 0, 0 make both (50, 20,
    // 0). It is set here because the index calls above are told not to update the bounds.
    const Rectf& r = entry.m_Rect;
    mesh.SetBounds(AABB(Vector3f(r.x + r.width / 2, r.y + r.height / 2, 0), Vector3f(r.width / 2, r.height / 2, 0)));
    entry.m_CursorPos.assign(m_CursorPositions.begin(), m_CursorPositions.end());
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    // In x the text's width plays no part, just the rectangle's left, middle or right. In y, a
    // rectangle at 10 of height 100 with text 40 high gives 10 + 30 = 40 for middle and 10 + 60 =
    // 70 for lower. Text higher than the rectangle starts above it in both cases.
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, H = m_Rect.height;
    Vector2f offset(0, 0);
    switch (m_Anchor)
    {
        case kUpperLeft: offset = Vector2f(x, y); break;
        case kUpperCenter: offset = Vector2f(x + w / 2, y); break;
        case kUpperRight: offset = Vector2f(x + w, y); break;
        case kMiddleLeft: offset = Vector2f(x, y + (h - H) / 2); break;
        case kMiddleCenter: offset = Vector2f(x + w / 2, y + (h - H) / 2); break;
        case kMiddleRight: offset = Vector2f(x + w, y + (h - H) / 2); break;
        case kLowerLeft: offset = Vector2f(x, y + h - H); break;
        case kLowerCenter: offset = Vector2f(x + w / 2, y + h - H); break;
        case kLowerRight: offset = Vector2f(x + w, y + h - H); break;
        default: break;
    }
    // Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    if (m_PixelCorrect)
        offset = Vector2f(std::floor(offset.x + 0.5f), std::floor(offset.y + 0.5f));
    return offset;
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    if (index < 0)
        index = 0;
    if (index > m_UTF16Text.length)
        index = m_UTF16Text.length;
    // Holds from index 16383 on, where 4 * 16383 + 4 = 65536 passes the bound. The 64-bit product
    // can't overflow for a large index.
    if (4 * static_cast<int64_t>(index) + 4 > 65535)
        index = kMaxTextUnits;
    Vector2f offset = GetTextOffset(rect);
    if (m_CursorPos.empty())
        return offset;
    index = std::min(index, static_cast<int>(m_CursorPos.size()) - 1);
    return Vector2f(offset.x + m_CursorPos[index].x, offset.y + m_CursorPos[index].y);
}

// Binary search over the cursor positions, which must run line by line and left to right. With y
// downwards, a line covers m.y up to but not including m.y + L.
int TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f origin = GetTextOffset(rect);
    const Vector2f p(point.x - origin.x, point.y - origin.y);
    Font* font = m_Font;
    const float L = font != nullptr ? LineHeightOfSize(*font, m_FontSize, m_PixelCorrect) : 0.0f;
    const int count = static_cast<int>(m_CursorPos.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& m = m_CursorPos[mid];
        if (p.y - L >= m.y)
            lo = mid + 1;
        else if (m.y > p.y)
            hi = mid - 1;
        else
        {
            const int nextIndex = std::min(mid + 1, count - 1), previousIndex = std::max(mid - 1, 0);
            // A neighbour on another line counts as far away, so that the midpoint test keeps to
            // this line. With m.x 20 and neighbours at 10 and 30, points from 15 to 25 give mid.
            const float nx = m_CursorPos[nextIndex].y == m.y ? m_CursorPos[nextIndex].x : 10000.0f;
            if (p.x > (m.x + nx) / 2)
            {
                lo = mid + 1;
                continue;
            }
            const float px = m_CursorPos[previousIndex].y == m.y ? m_CursorPos[previousIndex].x : -10000.0f;
            if ((m.x + px) / 2 > p.x)
                hi = mid - 1;
            else
                return mid;
        }
    }
    // Without a hit, hi is the last cursor the search placed before the point. It is -1 for an
    // empty list or a point ahead of the first cursor, which gives 0.
    return std::max(hi, 0);
}

void TextMeshGenerator::GarbageCollect()
{
    std::vector<TextMeshGenerator*>& generators = Generators();
    const int frame = CurrentFrameCount();
    // Runs from the back, so that an erase shifts just entries already looked at. The test is
    // strict: an entry unused for exactly kFramesKept frames stays.
    for (size_t i = generators.size(); i-- > 0;)
    {
        if (frame - generators[i]->m_LastUsedFrame > kFramesKept)
        {
            delete generators[i];
            generators.erase(generators.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TextMeshGenerator::Flush()
{
    // Reads s_Generators directly, since Generators() would create a list just to empty it.
    if (s_Generators == nullptr)
        return;
    std::vector<TextMeshGenerator*>& generators = *s_Generators;
    while (!generators.empty())
    {
        delete generators.back();
        generators.pop_back();
    }
}
}  // namespace TextRenderingPrivate
