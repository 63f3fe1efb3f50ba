// The font asset (class 128): a texture font whose glyph records come from its
// file, or a dynamic font (m_ConvertCase -2) that renders glyphs on demand with
// FreeType into a glyph cache texture it owns (FontGlyphCache.cpp, FreeTypeFonts.cpp).
//
// Glyph records live in m_CharacterRects in insertion order; two derived lookup
// tables answer the layout's questions: a direct table for table indices 0-255
// at the font's own size and style, and a sorted table for everything else.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

class Texture;
class UTF16String;
namespace Vezod
{
class Material;
}

namespace TextRenderingPrivate
{
class DynamicFontData;
struct TextFormatChange;

// Sizes that reach FreeType, the glyph cache or a lookup are clamped to this,
// so that caching and lookups agree on the size of a record.
constexpr int kMaxFontSize = 500;
// Inline: every glyph look-up of a layout clamps its size.
inline int ClampFontSize(int size)
{
    return size < 1 ? 1 : (size > kMaxFontSize ? kMaxFontSize : size);
}
// The frame count glyph records are stamped with (0 before the time manager exists).
int CurrentFrameCount();
// Meta flag 1 of stored fields.
constexpr TransferMetaFlags kHideInEditor = static_cast<TransferMetaFlags>(0x1);

class Font : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(Font, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kDynamicFont = -2;

    struct CharacterInfo
    {
        unsigned int index = static_cast<unsigned int>(-1);
        Rectf uv;
        Rectf vert;
        float width = 0;
        int size = 0;
        unsigned int style = 0;
        int lastUsedInFrame = 0;
        bool flipped = false;

        static const char* GetTypeString() { return "CharacterInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
        // By index (unsigned), then size (signed), then style (unsigned).
        bool operator<(const CharacterInfo& other) const;
    };

    struct IntRect
    {
        int x, y, width, height;
    };

    struct TexturePosition
    {
        int x, y;
        // By x + y, then x: the search order of free spots.
        bool operator<(const TexturePosition& other) const;
    };

    typedef std::pair<uint16_t, uint16_t> KerningPair;
    // Stored files order pairs by the low 8 bits of each code as a signed byte,
    // so distinct pairs can compare equal; a multimap keeps them all in that
    // order and lookups pick the exact pair inside the equal range.
    struct KerningCompare
    {
        bool operator()(const KerningPair& a, const KerningPair& b) const;
    };
    typedef std::multimap<KerningPair, float, KerningCompare> KerningValues;

    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- Lookups ----
    // Inline: every glyph look-up of a layout starts here.
    int GetGlyphNo(unsigned int code) const
    {
        if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        else if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        return static_cast<int>(code) - m_AsciiStartOffset;
    }
    void GetCharacterRenderInfo(unsigned int code, int size, unsigned int style, Rectf& vert, Rectf& uv, bool& flipped) const;
    void GetCharacterRenderInfo(unsigned int code, Rectf& vert, Rectf& uv, bool& flipped) const;
    float GetCharacterWidth(unsigned int code, int size = 0, unsigned int style = 0) const;
    // Both of the above from one lookup: the layout asks for each character.
    void GetCharacterRenderInfo(unsigned int code, int size, unsigned int style, Rectf& vert, Rectf& uv, bool& flipped, float& width) const;
    float GetTabWidth() const { return GetCharacterWidth(32, 0, 0); }
    bool HasCharacterInTexture(unsigned int code, int size, unsigned int style);
    bool HasCharacterDynamic(unsigned int code) const { return code > 31; }
    bool HasCharacter(unsigned int code, int size = 0, unsigned int style = 0);
    float GetFontSizeFromSpacing(float spacing) const { return m_FontSize * spacing / m_LineSpacing; }
    // The exact pair's value, when the font has it.
    bool GetKerning(uint16_t first, uint16_t second, float& value) const;
    PPtr<Texture> GetTexture() const;

    // ---- Tables ----
    void CacheRects();
    void AddRectToCache(CharacterInfo info);
    void SetFontNames(const std::vector<std::string>& names);

    // ---- Glyph cache (FontGlyphCache.cpp) ----
    bool CacheFontForText(const uint16_t* chars, int length, int size, unsigned int style,
                          const std::vector<TextFormatChange>& changes);
    bool AddCharacterToTexture(unsigned int code, int size, unsigned int style);
    bool ResetCachedTexture();
    void GrowTexture(int size);
    void ResetPackingData();
    bool IsRectFree(const IntRect& rect) const;
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int code, bool flipped, int size, unsigned int style);
    uint16_t* CollectAllUsedCharacters(const uint16_t* chars, int& length, int*& sizes, unsigned int*& styles) const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width, int size, unsigned int style);
    static void LoadAllFonts();

    // ---- FreeType (FreeTypeFonts.cpp) ----
    const uint8_t* GetCharacterBitmap(unsigned int& width, unsigned int& height, unsigned int& pitch, Rectf& vert, float& advance,
                                      unsigned int code, int size, unsigned int style);
    int GetLoadTarget(int size, int renderingMode) const;
    void SetupDynamicFont();
    static Font* CreateDynamicFont(const std::vector<std::string>& names, int size);
    // Appends the names of the installed fonts (OSFonts.cpp).
    static void GetOSFontNames(std::vector<std::string>& names);

    // ---- Fields ----
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    float GetKerningFactor() const { return m_Kerning; }
    void SetKerningFactor(float kerning) { m_Kerning = kerning; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing < 0 ? 0 : spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding < 0 ? 0 : padding; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    unsigned int GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned int style) { m_DefaultStyle = style; }
    PPtr<Vezod::Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Vezod::Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    const dynamic_array<char>& GetFontData() const { return m_FontData; }
    // Replaces the font file's bytes; the faces opened over the old bytes close first.
    void SetFontData(const void* bytes, size_t size);
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const std::vector<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    DynamicFontData& GetDynamicData() { return *m_DynamicData; }
    int GetTexWidth() const { return m_TexWidth; }
    int GetTexHeight() const { return m_TexHeight; }
    int GetPackingCellSize() const { return m_PackingCellSize; }
    int GetPackingCellIndex() const { return m_PackingCellIndex; }
    const std::vector<IntRect>& GetUsedRects() const { return m_UsedRects; }
    const std::set<TexturePosition>& GetTexturePositions() const { return m_TexturePositions; }

protected:
    void ThreadedCleanup() {}

private:
    // Step 1 of a lookup: the size the tables store the record under, with the
    // override error for a texture font.
    bool NormalizeLookup(int& size, unsigned int& style) const;
    const CharacterInfo* FindCharacter(unsigned int code, int size, unsigned int style) const;
    CharacterInfo* FindCharacterForUse(unsigned int code, int size, unsigned int style);
    // HasCharacterInTexture with the frame the record is stamped with, which
    // a whole text's caching reads once.
    bool HasCharacterInTextureAtFrame(unsigned int code, int size, unsigned int style, int frame);
    void ConvertGridFont();
    // After a read: a spacing, advance factor or pair kerning outside its
    // range takes its default, with an error naming the field.
    void BoundStoredDistances();
    // After a read: a texture font's record whose quad, advance or texture
    // rectangle is out of range becomes an empty record, with one error.
    void BoundStoredRecords();
    template<class TransferFunction>
    void TransferLegacyGrid(TransferFunction& transfer);

    float m_LineSpacing;
    int m_FontSize;
    PPtr<Vezod::Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_Kerning;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_ConvertCase;
    float m_PixelScale;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_SortedCharacterTable;
    std::vector<CharacterInfo> m_AsciiCharacterTable;
    dynamic_array<char> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    std::vector<IntRect> m_UsedRects;
    std::set<TexturePosition> m_TexturePositions;
    std::set<TexturePosition>::iterator m_CurrentTexturePosition;
    int m_TexWidth;
    int m_TexHeight;
    int m_PackingCellSize;
    int m_PackingCellIndex;
    unsigned int m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;
    DynamicFontData* m_DynamicData;
};

// P(n): the smallest power of two at least n (0 for 0).
int NextPowerOfTwo(int n);
// Runs the managed "Font.InvokeTextureRebuilt_Internal" with the font's wrapper.
void InvokeFontTextureRebuiltCallback(Font& font);
// Flushes the text mesh cache and rebuilds every TextMesh.
void ApplyToMeshes();
}  // namespace TextRenderingPrivate

namespace TextRendering
{
typedef TextRenderingPrivate::Font Font;
}
