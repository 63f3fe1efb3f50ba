// The fonts installed on the computer: the folders searched, the map of their
// scalable faces by family and style, built once on first need and never
// refreshed, and the fallback family names every dynamic font tries last.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Text/FreeTypeFonts.h"

namespace TextRenderingPrivate
{
struct OSFont
{
    std::string path;
    int index = 0;
};

typedef std::map<FontRef, OSFont> OSFontMap;

// Files claiming more faces than this are read only this far.
constexpr int kMaxFacesPerFile = 256;

extern std::vector<std::string>* gFontDirs;
extern std::vector<std::string>* gFontFallbacks;
extern OSFontMap* gOSFontMap;

namespace GetFontsManager
{
void StaticInitialize();
void StaticDestroy();
}

namespace DynamicFontMap
{
void StaticInitialize();
void StaticDestroy();
}

// The roots searched: /usr/share/fonts, /usr/local/share/fonts, the user's data
// folder's "fonts" and ~/.fonts. Each root and every folder below it is listed
// one level deep, depth first in byte order.
std::vector<std::string> GetDefaultFontRoots();
// Tests point the search at folders of their own (null restores the defaults);
// the map is dropped so the next need reads the new folders.
void SetFontRootsForTests(const std::vector<std::string>* roots);

void GetFontPaths(std::vector<std::string>& paths);
bool GetFontMetadata(const std::string& path, std::string& family, std::string& styleName, unsigned int& styleFlags,
                     unsigned int& faceFlags, int index, int& count);
void ReadFontFileAndAddToCache(const std::string& path);
void ReadOSFontFiles();
// The map, created and filled on first use.
OSFontMap& GetOSFontMap();
const std::vector<std::string>& GetFallbacks();
}  // namespace TextRenderingPrivate
