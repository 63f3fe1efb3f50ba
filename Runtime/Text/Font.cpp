#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Text/FreeTypeFonts.h"
#include "Runtime/Textures/Base/Texture.h"

namespace TextRenderingPrivate
{
VEZOD_IMPLEMENT_OBJECT_CLASS(Font, kObjectClassFlagsNone)

namespace
{
constexpr int kAsciiTableSize = 256;
// Grid fonts of old files: more cells than this are not converted, whatever the
// stored counts claim.
constexpr int64_t kMaxGridCells = 65536;
// Bounds of the stored values that the glyph cache and the lookups compute
// with in int: a larger gap than the largest glyph texture never fits, and an
// offset beyond every character code maps no character.
constexpr int kMaxStoredGap = 4096;
constexpr int kMaxStoredStartOffset = 0x110000;
// Bounds of the stored distances and factors the layout multiplies by sizes
// and sums along lines: a negative spacing stacks lines upwards and a huge
// one, a huge advance factor or pair kerning drives the cursor, and every
// vertex after it, to infinity. Thirty-two lines of the largest font size are
// more than any font's spacing or kerning. The layout also divides by the
// spacing to find the size of a grown line: one of 0 it passes over, but a
// tiny one overflows, so a spacing is 0 or at least the default of a new font.
constexpr float kMaxStoredDistance = 32.0f * kMaxFontSize;
constexpr float kMaxStoredKerningFactor = 32.0f;
constexpr float kMinStoredLineSpacing = 0.1f;

void FontError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, instanceID);
}
}  // namespace

namespace
{
std::string Describe(int value)
{
    return Format("%d", value);
}
std::string Describe(float value)
{
    return Format("%g", value);
}

// A stored value outside its range (a float that is not a number among them)
// is replaced by the field's default, with an error naming the field, so that
// no later arithmetic overflows.
template<class T>
void BoundStored(T& value, T lowest, T highest, T fallback, const char* field, int instanceID)
{
    if (value >= lowest && value <= highest)
        return;
    FontError(Format("Font field \"%s\" holds %s, outside %s to %s; %s is used.", field, Describe(value).c_str(), Describe(lowest).c_str(),
                     Describe(highest).c_str(), Describe(fallback).c_str())
                  .c_str(),
              instanceID);
    value = fallback;
}
}  // namespace

int NextPowerOfTwo(int n)
{
    uint32_t v = static_cast<uint32_t>(n) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

// ---------------------------------------------------------------------------
// Records

template<class TransferFunction>
void Font::CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if (transfer.IsOldVersion(1))
        width = vert.width;
}

bool Font::CharacterInfo::operator<(const CharacterInfo& other) const
{
    if (index != other.index)
        return index < other.index;
    if (size != other.size)
        return size < other.size;
    return style < other.style;
}

bool Font::TexturePosition::operator<(const TexturePosition& other) const
{
    int sum = x + y, otherSum = other.x + other.y;
    if (sum != otherSum)
        return sum < otherSum;
    return x < other.x;
}

bool Font::KerningCompare::operator()(const KerningPair& a, const KerningPair& b) const
{
    int8_t a1 = static_cast<int8_t>(a.first & 0xFF), b1 = static_cast<int8_t>(b.first & 0xFF);
    if (a1 != b1)
        return a1 < b1;
    return static_cast<int8_t>(a.second & 0xFF) < static_cast<int8_t>(b.second & 0xFF);
}

// ---------------------------------------------------------------------------
// Life cycle

void RegisterClass_Font()
{
    RegisterInitializeClassCallback(kFontClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr, &Font::CleanupClass);
}

Font::Font(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_LineSpacing(0.1f),
      m_FontSize(0),
      m_Kerning(1.0f),
      m_CharacterSpacing(1),
      m_CharacterPadding(0),
      m_AsciiStartOffset(0),
      m_ConvertCase(0),
      m_PixelScale(0.1f),
      m_AsciiCharacterTable(kAsciiTableSize),
      m_FontData(kMemFont),
      m_TexWidth(256),
      m_TexHeight(256),
      m_PackingCellSize(1),
      m_PackingCellIndex(0),
      m_DefaultStyle(0),
      m_Ascent(0),
      m_FontRenderingMode(0),
      m_DynamicData(VEZOD_NEW(DynamicFontData, kMemFont)())
{
    ResetPackingData();
}

Font::~Font()
{
    VEZOD_DELETE(m_DynamicData, kMemFont);
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

void Font::SetFontData(const void* bytes, size_t size)
{
    m_DynamicData->CloseAllFaces();
    m_FontData.assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size);
}

template<class TransferFunction>
void Font::TransferLegacyGrid(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    std::vector<std::pair<int, float>> perCharacterKerning;
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning", kHideInEditor);
    if (countX <= 0 || countY <= 0)
    {
        FontError(Format("Font grid of %d x %d cells is not valid; the grid is ignored.", countX, countY).c_str(), GetInstanceID());
        return;
    }
    m_PixelScale = -static_cast<float>(countX);
    int64_t cells = static_cast<int64_t>(countX) * countY;
    if (cells > kMaxGridCells)
    {
        FontError(Format("Font grid of %d x %d cells is too large; only the first %d cells are used.", countX, countY,
                         static_cast<int>(kMaxGridCells)).c_str(), GetInstanceID());
        cells = kMaxGridCells;
    }
    const float fx = static_cast<float>(countX), fy = static_cast<float>(countY);
    for (int i = 0; i < static_cast<int>(cells); ++i)
    {
        int col = i % countX, row = i / countX;
        CharacterInfo info;
        info.index = static_cast<unsigned int>(i);
        info.uv.x = col / fx;
        info.uv.y = 1.0f - row / fy - 1.0f / fy;
        info.uv.width = (info.uv.x + 1.0f / fx) - info.uv.x;
        info.uv.height = (1.0f - row / fy) - info.uv.y;
        info.vert = Rectf(0, 0, 1, -1);
        info.width = 1.0f;
        for (const std::pair<int, float>& entry : perCharacterKerning)
            if (static_cast<int64_t>(entry.first) - m_AsciiStartOffset == i)
                info.width = entry.second;
        m_CharacterRects.push_back(info);
    }
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    // Bounded before the old grid's kerning entries are matched against it.
    if (transfer.IsReading())
        BoundStored(m_AsciiStartOffset, -kMaxStoredStartOffset, kMaxStoredStartOffset, 0, "m_AsciiStartOffset", GetInstanceID());
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");

    // Dynamic fonts keep no glyph records in files.
    if (transfer.IsReading())
    {
        std::vector<CharacterInfo> scratch;
        transfer.Transfer(scratch, "m_CharacterRects");
        if (m_ConvertCase != kDynamicFont)
            m_CharacterRects.swap(scratch);
    }
    else if (m_ConvertCase == kDynamicFont)
    {
        std::vector<CharacterInfo> empty;
        transfer.Transfer(empty, "m_CharacterRects");
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    }

    transfer.Transfer(m_Texture, "m_Texture", kHideInEditor);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHideInEditor);
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
    if (transfer.IsReading())
        BoundStoredDistances();
    transfer.Transfer(m_PixelScale, "m_PixelScale", kHideInEditor);
    transfer.Align();
    // A negative scale is the cell count of a grid font that the awake divides
    // the font's distances by: it is a whole count of at least one.
    if (transfer.IsReading() && !(m_PixelScale >= 0.0f ? m_PixelScale <= std::numeric_limits<float>::max()
                                                         : m_PixelScale <= -1.0f && m_PixelScale >= -static_cast<float>(kMaxGridCells)))
    {
        FontError(Format("Font field \"m_PixelScale\" holds %g, neither a scale of 0 or more nor a grid of 1 to %d cells; 0.1 is used.",
                         m_PixelScale, static_cast<int>(kMaxGridCells))
                      .c_str(),
                  GetInstanceID());
        m_PixelScale = 0.1f;
    }
    // Old grid fonts: their cells become records, and the pixel scale carries
    // the grid's width until the awake converts it.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3))
        TransferLegacyGrid(transfer);
    // The faces opened over the old bytes point into them.
    if (transfer.IsReading())
        m_DynamicData->CloseAllFaces();
    transfer.Transfer(m_FontData, "m_FontData", kHideInEditor);
    transfer.Align();
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHideInEditor);
    // The float is truncated to an int; one that is not a number or beyond
    // the largest size would make the conversion and the cell size undefined.
    if (transfer.IsReading() && !(fontSize > -1.0f && fontSize < static_cast<float>(kMaxFontSize + 1)))
    {
        FontError(Format("Font field \"m_FontSize\" holds %g, outside 0 to %d; 0 is used.", fontSize, kMaxFontSize).c_str(),
                  GetInstanceID());
        fontSize = 0;
    }
    m_FontSize = static_cast<int>(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", kHideInEditor);
    // Inline images take the ascent as their height, and grown lines move by it.
    if (transfer.IsReading())
        BoundStored(m_Ascent, 0.0f, kMaxStoredDistance, 0.0f, "m_Ascent", GetInstanceID());
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHideInEditor);
    transfer.Transfer(m_FontNames, "m_FontNames", kHideInEditor);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHideInEditor);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");

    // Negative gaps from a file would place glyphs at negative texture
    // offsets; huge ones overflow the packing rectangle's size.
    if (transfer.IsReading())
    {
        BoundStored(m_CharacterSpacing, 0, kMaxStoredGap, 1, "m_CharacterSpacing", GetInstanceID());
        BoundStored(m_CharacterPadding, 0, kMaxStoredGap, 0, "m_CharacterPadding", GetInstanceID());
        BoundStoredRecords();
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Font)

void Font::BoundStoredDistances()
{
    BoundStored(m_Kerning, 0.0f, kMaxStoredKerningFactor, 1.0f, "m_Kerning", GetInstanceID());
    if (m_LineSpacing != 0.0f)
        BoundStored(m_LineSpacing, kMinStoredLineSpacing, kMaxStoredDistance, 0.1f, "m_LineSpacing", GetInstanceID());
    // One message for the whole table: a damaged file may hold thousands of pairs.
    int outside = 0;
    for (KerningValues::value_type& pair : m_KerningValues)
        if (!(pair.second >= -kMaxStoredDistance && pair.second <= kMaxStoredDistance))
        {
            pair.second = 0.0f;
            ++outside;
        }
    if (outside != 0)
        FontError(Format("Font field \"m_KerningValues\" holds %d values outside %g to %g; 0 is used for them.", outside, -kMaxStoredDistance,
                         kMaxStoredDistance)
                      .c_str(),
                  GetInstanceID());
}

void Font::BoundStoredRecords()
{
    // A texture font's records place its quads and advance the cursor as
    // they are: one message for all of them, a damaged file may hold many.
    const auto inRange = [](float value) { return value >= -kMaxStoredDistance && value <= kMaxStoredDistance; };
    int outside = 0;
    for (CharacterInfo& info : m_CharacterRects)
    {
        const float values[] = {info.vert.x, info.vert.y, info.vert.width, info.vert.height, info.width,
                                info.uv.x,   info.uv.y,   info.uv.width,   info.uv.height};
        bool sound = true;
        for (float value : values)
            sound = sound && inRange(value);
        if (sound)
            continue;
        info.vert = Rectf(0, 0, 0, 0);
        info.uv = Rectf(0, 0, 0, 0);
        info.width = 0;
        ++outside;
    }
    if (outside != 0)
        FontError(Format("Font field \"m_CharacterRects\" holds %d records with values outside %g to %g; empty records are used for them.",
                         outside, -kMaxStoredDistance, kMaxStoredDistance)
                      .c_str(),
                  GetInstanceID());
}

void Font::ConvertGridFont()
{
    float scale = 1.0f;
    Texture* texture = GetTexture();
    if (texture != nullptr && texture->GetDataWidth() > 0)
        scale = -m_PixelScale / static_cast<float>(texture->GetDataWidth());
    m_PixelScale = scale;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
        info.width = info.width / scale;
    }
    m_LineSpacing = m_LineSpacing / scale;
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_PixelScale < 0)
        ConvertGridFont();
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            FontError("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        SetupDynamicFont();
        ResetCachedTexture();
        if (mode == 0 || (mode & 1) != 0)
            InvokeFontTextureRebuiltCallback(*this);
    }
    if ((mode & 1) == 0)
        ApplyToMeshes();
}

void InvokeFontTextureRebuiltCallback(Font& font)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return;
    ScriptingMethodMono method = manager->GetCommonClasses().fontInvokeTextureRebuiltInternal;
    if (method.IsNull())
        return;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&font);
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(wrapper);
    invocation.objectInstanceIDContextForException = font.GetInstanceID();
    invocation.Invoke();
}

// ---------------------------------------------------------------------------
// Lookups

namespace
{
__attribute__((noinline, cold)) void RefuseOverridesOfTextureFont(int instanceID)
{
    FontError("Font size and style overrides are only supported for dynamic fonts.", instanceID);
}
}  // namespace

// The look-ups below run for every glyph of every layout and only from this
// file: inline, with the refusal out of line.
inline bool Font::NormalizeLookup(int& size, unsigned int& style) const
{
    // The glyph cache records glyphs at sizes clamped to 1..500; a lookup
    // clamps the same way, or a size outside that range finds nothing.
    if (size != 0)
        size = ClampFontSize(size);
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        RefuseOverridesOfTextureFont(GetInstanceID());
        size = 0;
        style = 0;
    }
    return size == 0 && style == 0;
}

inline const Font::CharacterInfo* Font::FindCharacter(unsigned int code, int size, unsigned int style) const
{
    bool plain = NormalizeLookup(size, style);
    CharacterInfo key;
    key.index = static_cast<unsigned int>(GetGlyphNo(code));
    key.size = size;
    key.style = style;
    if (plain && key.index < kAsciiTableSize)
        return &m_AsciiCharacterTable[key.index];
    std::vector<CharacterInfo>::const_iterator found = std::lower_bound(m_SortedCharacterTable.begin(), m_SortedCharacterTable.end(), key);
    if (found == m_SortedCharacterTable.end() || key < *found)
        return nullptr;
    return &*found;
}

// The record HasCharacterInTexture counts: an ASCII entry only with a width,
// else the sorted table's record.
inline Font::CharacterInfo* Font::FindCharacterForUse(unsigned int code, int size, unsigned int style)
{
    bool plain = NormalizeLookup(size, style);
    CharacterInfo key;
    key.index = static_cast<unsigned int>(GetGlyphNo(code));
    key.size = size;
    key.style = style;
    if (plain && key.index < kAsciiTableSize && m_AsciiCharacterTable[key.index].width != 0)
        return &m_AsciiCharacterTable[key.index];
    std::vector<CharacterInfo>::iterator found = std::lower_bound(m_SortedCharacterTable.begin(), m_SortedCharacterTable.end(), key);
    if (found == m_SortedCharacterTable.end() || key < *found)
        return nullptr;
    return &*found;
}

void Font::GetCharacterRenderInfo(unsigned int code, int size, unsigned int style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    const CharacterInfo* info = FindCharacter(code, size, style);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

void Font::GetCharacterRenderInfo(unsigned int code, Rectf& vert, Rectf& uv, bool& flipped) const
{
    GetCharacterRenderInfo(code, 0, 0, vert, uv, flipped);
}

void Font::GetCharacterRenderInfo(unsigned int code, int size, unsigned int style, Rectf& vert, Rectf& uv, bool& flipped, float& width) const
{
    const CharacterInfo* info = FindCharacter(code, size, style);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        width = 0;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
    width = info->width * m_Kerning;
}

float Font::GetCharacterWidth(unsigned int code, int size, unsigned int style) const
{
    const CharacterInfo* info = FindCharacter(code, size, style);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

bool Font::HasCharacterInTextureAtFrame(unsigned int code, int size, unsigned int style, int frame)
{
    CharacterInfo* info = FindCharacterForUse(code, size, style);
    if (info == nullptr)
        return false;
    info->lastUsedInFrame = frame;
    return true;
}

bool Font::HasCharacterInTexture(unsigned int code, int size, unsigned int style)
{
    return HasCharacterInTextureAtFrame(code, size, style, CurrentFrameCount());
}

bool Font::HasCharacter(unsigned int code, int size, unsigned int style)
{
    return IsDynamic() ? HasCharacterDynamic(code) : HasCharacterInTexture(code, size, style);
}

bool Font::GetKerning(uint16_t first, uint16_t second, float& value) const
{
    KerningPair pair(first, second);
    std::pair<KerningValues::const_iterator, KerningValues::const_iterator> range = m_KerningValues.equal_range(pair);
    for (KerningValues::const_iterator it = range.first; it != range.second; ++it)
    {
        if (it->first == pair)
        {
            value = it->second;
            return true;
        }
    }
    return false;
}

PPtr<Texture> Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return PPtr<Texture>(texture);
    if (Vezod::Material* material = m_DefaultMaterial)
    {
        Rizuzev::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        return PPtr<Texture>(material->GetTexture(mainTex));
    }
    return PPtr<Texture>();
}

// ---------------------------------------------------------------------------
// Tables

void Font::CacheRects()
{
    m_AsciiCharacterTable.assign(kAsciiTableSize, CharacterInfo());
    m_SortedCharacterTable.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == static_cast<unsigned int>(-1))
            info.index = static_cast<unsigned int>(i);
        if (info.index < kAsciiTableSize && info.size == 0 && info.style == 0)
            m_AsciiCharacterTable[info.index] = info;
        else
            m_SortedCharacterTable.push_back(info);
    }
    // The first record of a code, size and style wins, as when they are added
    // one by one; sorting once keeps a large table from costing a square.
    std::stable_sort(m_SortedCharacterTable.begin(), m_SortedCharacterTable.end());
    m_SortedCharacterTable.erase(
        std::unique(m_SortedCharacterTable.begin(), m_SortedCharacterTable.end(),
                    [](const CharacterInfo& a, const CharacterInfo& b) { return !(a < b) && !(b < a); }),
        m_SortedCharacterTable.end());
}

void Font::AddRectToCache(CharacterInfo info)
{
    if (info.index < kAsciiTableSize && info.size == 0 && info.style == 0)
    {
        m_AsciiCharacterTable[info.index] = info;
        return;
    }
    std::vector<CharacterInfo>::iterator at = std::lower_bound(m_SortedCharacterTable.begin(), m_SortedCharacterTable.end(), info);
    if (at != m_SortedCharacterTable.end() && !(info < *at))
        return;
    m_SortedCharacterTable.insert(at, info);
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        FontError("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}
}  // namespace TextRenderingPrivate
