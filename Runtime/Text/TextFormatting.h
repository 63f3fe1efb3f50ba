// Rich-text markup: tags parsed into an ordered list of format changes, checked
// for balance as a whole, and applied through a stack of formats while the
// layout walks the string. Tag units stay in the string (each keeps its quad).
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/UTF16String.h"

namespace TextRenderingPrivate
{
enum TextFormatFlags
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatImage = 0x20,
    kFormatPop = 0x8000
};

struct TextFormat
{
    int style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    float imageRect[4] = {0, 0, 1, 1};

    static TextFormat Base(int size, unsigned int style, ColorRGBA32 color);
};

struct TextFormatChange
{
    int startPosition = 0;
    int skipCharacters = 0;
    TextFormat format;
    int flags = 0;
};

extern const char* const kFormattingTagStrings[10];

int GetTag(const UTF16String& text, int& position, bool& closing);
std::string GetParameter(const UTF16String& text, int& position, bool stopAtSpace);
int GetImageTag(const UTF16String& text, int& position);
void ParseImageParameters(const UTF16String& text, int& position, TextFormatChange& change);
bool ValidateFormat(const std::vector<TextFormatChange>& changes);
void GetFormatString(const UTF16String& text, std::vector<TextFormatChange>& changes);

class FormatStack
{
public:
    explicit FormatStack(const TextFormat& base) { m_Formats.push_back(base); }
    void PushFormat(const TextFormatChange& change);
    const TextFormat& Current() const { return m_Formats.back(); }
    size_t Depth() const { return m_Formats.size(); }

private:
    std::vector<TextFormat> m_Formats;
};
}  // namespace TextRenderingPrivate
