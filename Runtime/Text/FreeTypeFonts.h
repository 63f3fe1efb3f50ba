// FreeType under the fonts: the one library (made with the engine's memory
// routines on the font label), and the faces each font opens from its own data,
// from its fallback fonts' opened faces and from installed font files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/PPtr.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct FT_MemoryRec_;

namespace TextRenderingPrivate
{
class Font;

// A face's key: a family name as FreeType reports it and the style bits
// (1 bold, 2 italic). Ordered by name bytes, then style.
struct FontRef
{
    std::string name;
    unsigned int style = 0;

    FontRef() = default;
    FontRef(const std::string& inName, unsigned int inStyle) : name(inName), style(inStyle) {}
    bool operator<(const FontRef& other) const;
};

// A font's open faces. An entry whose open failed holds null and stays, so the
// same key is not tried again for this font. Owns the faces.
class DynamicFontData
{
public:
    DynamicFontData() = default;
    ~DynamicFontData();
    DynamicFontData(const DynamicFontData&) = delete;
    DynamicFontData& operator=(const DynamicFontData&) = delete;

    FT_FaceRec_* GetFaceForFontRef(const FontRef& ref, const std::vector<PPtr<Font>>& fallbacks);
    FT_FaceRec_* GetFaceForFontRefFromOSFonts(const FontRef& ref);
    FT_FaceRec_* GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const std::vector<PPtr<Font>>& fallbacks, unsigned int code);
    FT_FaceRec_* GetFaceForCharacter(const std::vector<std::string>& names, const std::vector<PPtr<Font>>& fallbacks, unsigned int style,
                                     unsigned int code);
    bool GetFontMetricsForFace(const std::vector<std::string>& names, int size, const std::vector<PPtr<Font>>& fallbacks, float& ascent,
                               float& lineSpacing);

    bool HasFaces() const { return !m_Faces.empty(); }
    bool Contains(const FontRef& ref) const { return m_Faces.count(ref) != 0; }
    // Takes a face (or null) under a key; a key already present keeps its face.
    void AddFace(const FontRef& ref, FT_FaceRec_* face);
    void CloseAllFaces();
    const std::map<FontRef, FT_FaceRec_*>& GetFaces() const { return m_Faces; }

private:
    std::map<FontRef, FT_FaceRec_*> m_Faces;
};

extern FT_LibraryRec_* g_ftLib;
extern bool g_ftLibInit;

// The library on a copy of the memory record; 7 when that copy cannot be had.
int Vezod_FT_Init_FreeType(FT_LibraryRec_** library, const FT_MemoryRec_& memory);
int Vezod_FT_Done_FreeType(FT_LibraryRec_* library);
// The record of the engine's allocation routines (label kMemFont, alignment 16).
const FT_MemoryRec_& GetFontMemoryRecord();
// The built-in "Arial.ttf" font, or null.
Font* GetBuiltinDefaultFont();
}  // namespace TextRenderingPrivate
