/*
 * Keeps one FreeType library on the engine's allocator and uses it to open faces and turn
 * characters into 8-bit pictures. Class start-up makes the library and clean-up ends it, so faces
 * can be opened between the two. A character request walks the font's own names, then the general
 * fallback names, then the built-in font, and passes the face it finds to the glyph renderer. A
 * face lookup tries the font's open faces, then those of its fallback fonts, then installed files.
 * Fonts share one conversion bitmap, so a picture must be used before the next request.
 */
#include "Runtime/Text/FreeTypeFonts.h"
#include "Runtime/Text/FreeTypeGlyphs.h"

#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/OSFonts.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace TextRenderingPrivate
{
FT_Library g_ftLib = nullptr;
bool g_ftLibInit = false;

namespace
{
// Scratch target for glyphs that FreeType does not deliver as 8-bit coverage. The next conversion
// overwrites it, whichever font asks.
FT_Bitmap g_bitmap8bpp;
bool g_bitmap8bppInit = false;
// The OS anti-aliasing threshold; this platform has no such preference, so
// the first read settles on the default.
int antiAliasingTreshold = -1;
constexpr int kDefaultAntiAliasingThreshold = 4;

// FreeType's memory argument goes unused in these three routines, which is why the record below
// can carry a null user pointer.
void* FTAlloc(FT_Memory, long size)
{
    return VEZOD_MALLOC_ALIGNED(kMemFont, static_cast<size_t>(size), 16);
}

void FTFree(FT_Memory, void* block)
{
    VEZOD_FREE(kMemFont, block);
}

void* FTRealloc(FT_Memory, long, long newSize, void* block)
{
    return VEZOD_REALLOC_ALIGNED(kMemFont, block, static_cast<size_t>(newSize), 16);
}

const FT_MemoryRec_ s_FontMemory = {nullptr, &FTAlloc, &FTFree, &FTRealloc};
// The copied memory record of each library made here, freed with it (the
// library's own record is not reachable through the public interface).
std::map<FT_Library, FT_Memory> s_LibraryMemory;

void TextError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, 0);
}
}  // namespace

const FT_MemoryRec_& GetFontMemoryRecord()
{
    return s_FontMemory;
}

// FreeType keeps the pointer to its memory record and frees through it until the library ends, so
// the library gets a heap copy of its own that lives exactly as long.
int Vezod_FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_& memory)
{
    FT_Memory copy = static_cast<FT_Memory>(VEZOD_MALLOC_ALIGNED(kMemFont, sizeof(FT_MemoryRec_), 16));
    if (copy == nullptr)
    {
        TextError("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    *copy = memory;
    FT_Error error = FT_New_Library(copy, library);
    if (error != 0)
    {
        VEZOD_FREE(kMemFont, copy);
        return error;
    }
    // A library from FT_New_Library has no font drivers or renderers; without this step no face
    // could be opened.
    FT_Add_Default_Modules(*library);
    s_LibraryMemory[*library] = copy;
    return 0;
}

int Vezod_FT_Done_FreeType(FT_Library library)
{
    if (library == nullptr)
        return 0;
    // The library frees its own blocks through the record, so the record goes after it. The old
    // pointer then serves just as a map key and is not followed.
    FT_Done_Library(library);
    std::map<FT_Library, FT_Memory>::iterator memory = s_LibraryMemory.find(library);
    if (memory != s_LibraryMemory.end())
    {
        VEZOD_FREE(kMemFont, memory->second);
        s_LibraryMemory.erase(memory);
    }
    return 0;
}

void Font::InitializeClass()
{
    GetFontsManager::StaticInitialize();
    if (Vezod_FT_Init_FreeType(&g_ftLib, s_FontMemory) != 0)
    {
        g_ftLib = nullptr;
        TextError("Could not initialize FreeType");
    }
    // Set after a failed start too, when g_ftLib is null. CleanupClass then calls the shutdown,
    // which returns at once for null, and code that opens faces tests g_ftLib rather than this
    // flag.
    g_ftLibInit = true;
}

void Font::CleanupClass()
{
    // The bitmap's buffer came from the library's memory, so it has to be released while the
    // library still exists.
    if (g_bitmap8bppInit)
        FT_Bitmap_Done(g_ftLib, &g_bitmap8bpp);
    g_bitmap8bppInit = false;
    // Faces opened by fonts still alive would outlive the library.
    if (g_ftLibInit)
        Vezod_FT_Done_FreeType(g_ftLib);
    g_ftLib = nullptr;
    g_ftLibInit = false;
    DynamicFontMap::StaticDestroy();
    GetFontsManager::StaticDestroy();
}

Font* GetBuiltinDefaultFont()
{
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    return manager != nullptr ? manager->GetResource<Font>("Arial.ttf") : nullptr;
}

// ---------------------------------------------------------------------------
// Faces

bool FontRef::operator<(const FontRef& other) const
{
    // Style decides between equal names: ("Arial", 0) sorts before ("Arial", 1), and both before
    // ("Arimo", 0). The regular and bold faces of a family are therefore separate map entries.
    int byName = name.compare(other.name);
    if (byName != 0)
        return byName < 0;
    return style < other.style;
}

DynamicFontData::~DynamicFontData()
{
    CloseAllFaces();
}

void DynamicFontData::CloseAllFaces()
{
    for (std::map<FontRef, FT_Face>::value_type& entry : m_Faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    m_Faces.clear();
}

void DynamicFontData::AddFace(const FontRef& ref, FT_Face face)
{
    // Ownership passes here in either case: when the key is taken, the new face is closed at once,
    // so the caller must not go on using it.
    if (!m_Faces.emplace(ref, face).second && face != nullptr)
        FT_Done_Face(face);
}

FT_Face DynamicFontData::GetFaceForFontRef(const FontRef& ref, const std::vector<PPtr<Font>>& fallbacks)
{
    // A null entry counts as an answer as well: a key whose file failed to open returns null here
    // without asking the fallback fonts.
    std::map<FontRef, FT_Face>::iterator own = m_Faces.find(ref);
    if (own != m_Faces.end())
        return own->second;
    for (const PPtr<Font>& reference : fallbacks)
    {
        Font* fallback = reference;
        // A font may list itself as a fallback; its own map has just been searched.
        if (fallback == nullptr || &fallback->GetDynamicData() == this)
            continue;
        // Fallback fonts are asked for faces they already hold, and nothing is opened on their
        // behalf. A face found this way stays owned by the fallback font, so it is returned
        // without being stored here; storing it would close it twice.
        const std::map<FontRef, FT_Face>& faces = fallback->GetDynamicData().GetFaces();
        std::map<FontRef, FT_Face>::const_iterator found = faces.find(ref);
        if (found != faces.end())
            return found->second;
    }
    return GetFaceForFontRefFromOSFonts(ref);
}

FT_Face DynamicFontData::GetFaceForFontRefFromOSFonts(const FontRef& ref)
{
    if (g_ftLib == nullptr)
        return nullptr;
    OSFontMap& map = GetOSFontMap();
    OSFontMap::const_iterator found = map.find(ref);
    // Returns before the map is touched, so an unknown name leaves no null entry and is looked up
    // again next time.
    if (found == map.end() || found->second.path.empty())
        return nullptr;
    // The entry is created before the open, and a map reference stays valid, so FreeType writes
    // straight into the map. The reset to null on failure is what marks the key as tried.
    FT_Face& face = m_Faces[ref];
    if (FT_New_Face(g_ftLib, found->second.path.c_str(), found->second.index, &face) != 0)
        face = nullptr;
    return face;
}

FT_Face DynamicFontData::GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const std::vector<PPtr<Font>>& fallbacks, unsigned int code)
{
    FT_Face face = GetFaceForFontRef(ref, fallbacks);
    // Glyph index 0 is FreeType's missing glyph, so a face counts only if it really maps the
    // character.
    if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
        return face;
    // The regular face can stand in for a missing style, since RenderFaceGlyph widens or slants a
    // face that lacks the requested bits.
    if (ref.style != 0)
    {
        face = GetFaceForFontRef(FontRef(ref.name, 0), fallbacks);
        if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
            return face;
    }
    return nullptr;
}

FT_Face DynamicFontData::GetFaceForCharacter(const std::vector<std::string>& names, const std::vector<PPtr<Font>>& fallbacks, unsigned int style,
                                             unsigned int code)
{
    // Name order is priority, and both spellings of a name are tried before the next name.
    for (const std::string& name : names)
    {
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(name, style), fallbacks, code))
            return face;
        // The name may carry its style in words while faces are keyed by bare family. "Arial Bold
        // Italic" with style 0 loses 5 characters at position 5, becoming "Arial Italic" with
        // style 1, then 7 more, becoming "Arial" with style 3. Bits the caller passed are kept.
        std::string parsed = name;
        unsigned int parsedStyle = style;
        size_t at = parsed.find(" Bold");
        if (at != std::string::npos)
        {
            parsed.erase(at, 5);
            parsedStyle |= 1;
        }
        at = parsed.find(" Italic");
        if (at != std::string::npos)
        {
            parsed.erase(at, 7);
            parsedStyle |= 2;
        }
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(parsed, parsedStyle), fallbacks, code))
            return face;
    }
    for (const std::string& name : GetFallbacks())
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(name, style), fallbacks, code))
            return face;
    return nullptr;
}

bool DynamicFontData::GetFontMetricsForFace(const std::vector<std::string>& names, int size, const std::vector<PPtr<Font>>& fallbacks,
                                            float& ascent, float& lineSpacing)
{
    // Takes the first name whose regular face yields metrics. The outputs stay untouched when none
    // does, so a caller can follow up with another list.
    for (const std::string& name : names)
    {
        // Bitmap faces report no design units: their metrics would divide by 0.
        if (GetScalableFaceMetrics(GetFaceForFontRef(FontRef(name, 0), fallbacks), ClampFontSize(size), ascent, lineSpacing))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Glyphs

int Font::GetLoadTarget(int size, int renderingMode) const
{
    // The result also carries the render mode in bits 16 to 19, which RenderFaceGlyph reads back:
    // the mono target gives 1-bit pixels, the other flags here give normal grey coverage.
    switch (renderingMode)
    {
        case 0: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        case 3:
            if (antiAliasingTreshold == -1)
                antiAliasingTreshold = kDefaultAntiAliasingThreshold;
            // With the default of 4, size 4 still renders mono, while size 5 is smoothed without
            // hinting.
            return antiAliasingTreshold < size ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO;
        default:
            TextError("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

// Null does not always mean failure: for a space it comes with the metrics and advance filled in.
// When no face is found or rendering fails, the outputs keep their old values, so callers should
// set them beforehand. The pixels belong to FreeType or the shared bitmap and must not be freed.
const uint8_t* Font::GetCharacterBitmap(unsigned int& width, unsigned int& height, unsigned int& pitch, Rectf& vert, float& advance,
                                        unsigned int code, int size, unsigned int style)
{
    if (size == 0)
        size = m_FontSize;
    size = ClampFontSize(size);
    FT_Face face = m_DynamicData->GetFaceForCharacter(m_FontNames, m_FallbackFonts, style, code);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinDefaultFont();
        // The built-in font must not ask itself again after its own search has failed.
        if (builtin != nullptr && builtin != this)
            face = builtin->m_DynamicData->GetFaceForCharacter(builtin->m_FontNames, builtin->m_FallbackFonts, style, code);
    }
    if (face == nullptr)
        return nullptr;

    if (!g_bitmap8bppInit)
    {
        FT_Bitmap_Init(&g_bitmap8bpp);
        g_bitmap8bppInit = true;
    }
    RenderedGlyph glyph;
    if (!RenderFaceGlyph(g_ftLib, face, code, size, style, GetLoadTarget(size, m_FontRenderingMode), g_bitmap8bpp, glyph))
        return nullptr;
    width = glyph.width;
    height = glyph.height;
    pitch = glyph.pitch;
    // The rectangle starts at the glyph's top edge, measured from the ascent line, and runs
    // downwards by a negative height. With top 10, ascent 12 and height 8, y is -2 and the lower
    // edge lies at -10.
    vert = Rectf(static_cast<float>(glyph.left), static_cast<float>(glyph.top) - m_Ascent, static_cast<float>(width), -static_cast<float>(height));
    advance = glyph.advance;
    return glyph.pixels;
}

// ---------------------------------------------------------------------------
// Fonts

void Font::SetupDynamicFont()
{
    // Faces already open are kept, so a repeated call does not parse the data again.
    if (!m_FontData.empty() && !m_DynamicData->HasFaces() && g_ftLib != nullptr)
    {
        FT_Face face = nullptr;
        // FreeType reads from these bytes for as long as the face is open and makes no copy, so
        // m_FontData must not change or go away before the faces are closed.
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
        FT_Long size = static_cast<FT_Long>(m_FontData.size());
        if (FT_New_Memory_Face(g_ftLib, bytes, size, 0, &face) != 0)
        {
            DebugStringToFile("Failed to load font from memory", 0, __FILE__, __LINE__, kError, GetInstanceID());
        }
        else
        {
            std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The embedded family goes to the front so that lookups reach it before the other
            // names; the test stops a repeated setup from inserting it twice.
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            unsigned int style = ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 1u : 0u) | ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 2u : 0u);
            m_DynamicData->AddFace(FontRef(family, style), face);
            // Metrics are looked up with style 0, so a bold or italic file needs an entry under
            // that key too. It is opened a second time because each entry is closed on its own.
            if (style != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(g_ftLib, bytes, size, 0, &regular) == 0)
                    m_DynamicData->AddFace(FontRef(family, 0), regular);
            }
        }
    }
    // An ascent of 0 means not yet measured; other values are kept. The general fallback names are
    // tried when the font's own give no metrics.
    if (m_Ascent == 0)
    {
        if (!m_DynamicData->GetFontMetricsForFace(m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
            m_DynamicData->GetFontMetricsForFace(GetFallbacks(), m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing);
    }
}

Font* Font::CreateDynamicFont(const std::vector<std::string>& names, int size)
{
    Font* font = static_cast<Font*>(Object::Produce(kFontClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Vezod::Material* material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (font == nullptr)
        return nullptr;
    SmartResetObject(*font);
    if (texture != nullptr)
        SmartResetObject(*texture);
    if (material != nullptr)
        SmartResetObject(*material);
    if (!names.empty())
    {
        font->SetName(names[0].c_str());
        if (texture != nullptr)
            texture->SetName(names[0].c_str());
        if (material != nullptr)
            material->SetName(names[0].c_str());
    }
    font->m_ConvertCase = kDynamicFont;
    // Names and size must be in place before SetupDynamicFont, which measures the font with both.
    font->SetFontNames(names);
    font->m_Texture = PPtr<Texture>(texture);
    font->m_DefaultMaterial = PPtr<Vezod::Material>(material);
    font->m_FontSize = std::min(size, kMaxFontSize);
    font->SetupDynamicFont();
    font->ResetCachedTexture();
    if (material != nullptr)
    {
        BuiltinResourceManager* manager = GetBuiltinResourceManager();
        if (Shader* shader = manager != nullptr ? manager->GetResource<Shader>("Font.shader") : nullptr)
            material->SetShader(shader);
        Rizuzev::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        material->SetTexture(mainTex, texture);
    }
    return font;
}
}  // namespace TextRenderingPrivate
