/*
 * Finds the scalable fonts installed on the computer and serves them by family and style. The
 * first call to GetOSFontMap creates the map, walks the font folders, opens every font file found
 * through FreeType and records its faces; later calls return the same map for as long as it
 * exists. The folder list, the fallback names and the map are globals behind pointers, created on
 * demand by the StaticInitialize functions. The FreeType handle g_ftLib must be ready before the
 * first scan, because without it no face can be read and the map stays empty.
 */
#include "Runtime/Text/OSFonts.h"

#include <cstdlib>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Text/Font.h"

namespace TextRenderingPrivate
{
std::vector<std::string>* gFontDirs = nullptr;
std::vector<std::string>* gFontFallbacks = nullptr;
OSFontMap* gOSFontMap = nullptr;

namespace
{
const char* const kFontExtensions[] = {"ttf", "ttc", "otf", "dfont"};
const char* const kFallbackNames[] = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic", "LastResort"};
const char* const kCanonicalStyleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};

// Kept apart from the list, since an empty list of test roots is a valid choice that finds no
// fonts at all.
bool s_UseTestRoots = false;
std::vector<std::string> s_TestRoots;

bool IsFontFile(const std::string& path)
{
    std::string extension = GetPathNameExtension(path);
    // Lowers ASCII capitals only, whatever the locale, so "Arial.TTF" yields "ttf" and matches.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* known : kFontExtensions)
        if (extension == known)
            return true;
    return false;
}

// The folder and every folder below it, depth first, entries in byte order.
void AddFolderTree(const std::string& folder, std::vector<std::string>& folders, int depth)
{
    // Deep enough for any font layout; a link loop must not recurse forever.
    if (depth > 16 || !IsDirectoryCreated(folder))
        return;
    folders.push_back(folder);
    std::set<std::string> entries;
    if (!GetFolderContentsAtPath(folder, entries))
        return;
    for (const std::string& entry : entries)
        if (IsDirectoryCreated(entry))
            AddFolderTree(entry, folders, depth + 1);
}
}  // namespace

void GetFontsManager::StaticInitialize()
{
    if (gFontDirs == nullptr)
        gFontDirs = VEZOD_NEW(std::vector<std::string>, kMemFont)();
    if (gFontFallbacks == nullptr)
        gFontFallbacks = VEZOD_NEW(std::vector<std::string>, kMemFont)();
}

void GetFontsManager::StaticDestroy()
{
    if (gFontDirs != nullptr)
        VEZOD_DELETE(gFontDirs, kMemFont);
    if (gFontFallbacks != nullptr)
        VEZOD_DELETE(gFontFallbacks, kMemFont);
}

void DynamicFontMap::StaticInitialize()
{
    if (gOSFontMap == nullptr)
        gOSFontMap = VEZOD_NEW(OSFontMap, kMemFont)();
}

void DynamicFontMap::StaticDestroy()
{
    if (gOSFontMap != nullptr)
        VEZOD_DELETE(gOSFontMap, kMemFont);
}

std::vector<std::string> GetDefaultFontRoots()
{
    std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts", AppendPathName(GetPersistentDataRootFolder(), "fonts")};
    // An unset or empty HOME simply adds no root. Roots that do not exist may stay in the list, as
    // AddFolderTree drops them.
    if (const char* home = std::getenv("HOME"))
        if (home[0] != '\0')
            roots.push_back(AppendPathName(home, ".fonts"));
    return roots;
}

void SetFontRootsForTests(const std::vector<std::string>* roots)
{
    s_UseTestRoots = roots != nullptr;
    s_TestRoots = roots != nullptr ? *roots : std::vector<std::string>();
    DynamicFontMap::StaticDestroy();
}

void GetFontPaths(std::vector<std::string>& paths)
{
    paths.clear();
    GetFontsManager::StaticInitialize();
    gFontDirs->clear();
    // Both arms of the conditional give a temporary vector, which the loop keeps alive until it
    // ends.
    for (const std::string& root : s_UseTestRoots ? s_TestRoots : GetDefaultFontRoots())
        AddFolderTree(root, *gFontDirs, 0);
    for (const std::string& folder : *gFontDirs)
    {
        std::set<std::string> entries;
        if (!GetFolderContentsAtPath(folder, entries))
            continue;
        // A folder called "Old.ttf" passes the extension test but was already walked as a folder,
        // so it must not be handed on as a file.
        for (const std::string& entry : entries)
            if (IsFontFile(entry) && !IsDirectoryCreated(entry))
                paths.push_back(entry);
    }
}

bool GetFontMetadata(const std::string& path, std::string& family, std::string& styleName, unsigned int& styleFlags,
                     unsigned int& faceFlags, int index, int& count)
{
    if (g_ftLib == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_ftLib, path.c_str(), index, &face) != 0)
        return false;
    // Written before the family check, so a nameless first face still tells the caller how many
    // faces to try. The other outputs change only on success.
    count = static_cast<int>(face->num_faces);
    if (face->family_name == nullptr)
    {
        FT_Done_Face(face);
        return false;
    }
    family = face->family_name;
    styleName = face->style_name != nullptr ? face->style_name : "";
    styleFlags = static_cast<unsigned int>(face->style_flags);
    faceFlags = static_cast<unsigned int>(face->face_flags);
    FT_Done_Face(face);
    return true;
}

void ReadFontFileAndAddToCache(const std::string& path)
{
    // The map must exist by now; GetOSFontMap creates it before it starts the scan.
    OSFontMap& map = *gOSFontMap;
    int count = 1;
    // The first face tells how many the file holds; a hostile header must not
    // make the scan open faces for ever.
    for (int i = 0; i < count && i < kMaxFacesPerFile; ++i)
    {
        std::string family, styleName;
        unsigned int styleFlags = 0, faceFlags = 0;
        if (!GetFontMetadata(path, family, styleName, styleFlags, faceFlags, i, count))
            continue;
        if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
            continue;
        // Bit 0 is bold and bit 1 italic, so a bold italic face gets 3, which is also its index in
        // kCanonicalStyleNames.
        unsigned int style = ((styleFlags & FT_STYLE_FLAG_BOLD) ? 1u : 0u) | ((styleFlags & FT_STYLE_FLAG_ITALIC) ? 2u : 0u);
        FontRef key(family, style);
        OSFontMap::iterator found = map.find(key);
        if (found == map.end())
        {
            map[key] = OSFont{path, i};
            continue;
        }
        // The first face of a family and style holds the entry until one with the plain style name
        // turns up. A "Light" face has neither flag and takes style 0; a later "Regular" replaces
        // it, while a later "Medium" does not.
        if ((found->second.path != path || found->second.index != i) && styleName == kCanonicalStyleNames[style])
            found->second = OSFont{path, i};
    }
}

void ReadOSFontFiles()
{
    std::vector<std::string> paths;
    GetFontPaths(paths);
    for (const std::string& path : paths)
        ReadFontFileAndAddToCache(path);
}

OSFontMap& GetOSFontMap()
{
    // The pointer doubles as the "already scanned" mark, so an existing map is returned as it is,
    // even when empty.
    if (gOSFontMap == nullptr)
    {
        DynamicFontMap::StaticInitialize();
        ReadOSFontFiles();
    }
    return *gOSFontMap;
}

const std::vector<std::string>& GetFallbacks()
{
    GetFontsManager::StaticInitialize();
    if (gFontFallbacks->empty())
        for (const char* name : kFallbackNames)
            gFontFallbacks->push_back(name);
    return *gFontFallbacks;
}

void Font::GetOSFontNames(std::vector<std::string>& names)
{
    // Indexed by the style bits: style 3 of "Arial" is listed as "Arial Bold Italic". Names are
    // appended, so whatever the caller's list held stays in front.
    static const char* const kSuffixes[] = {"", " Bold", " Italic", " Bold Italic"};
    for (const OSFontMap::value_type& entry : GetOSFontMap())
        names.push_back(entry.first.name + kSuffixes[entry.first.style & 3]);
}
}  // namespace TextRenderingPrivate
