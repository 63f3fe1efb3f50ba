/*
 * Finds markup tags in a UTF-16 string and turns them into format changes that a stack then
 * applies. GetFormatString scans the string: GetTag recognises a name, GetParameter or
 * ParseImageParameters reads the values, and each moves the shared position on so that the scan
 * resumes behind the tag. ValidateFormat then accepts or refuses the list as a whole. FormatStack
 * takes the changes one at a time, a push copying the current format and a pop going back to the
 * one before.
 */
#include "Runtime/Text/TextFormatting.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Core/Strings/StringUtility.h"

namespace TextRenderingPrivate
{
// The index is the tag number, so the order must stay that of the enum below. Names are lower case
// because MatchName lowers just the text's side.
const char* const kFormattingTagStrings[10] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};

namespace
{
// The order carries meaning: tags up to kTagQuad have an entry in kKindFlags, and from kTagX on
// the tag minus kTagX is the index into imageRect, so width is 8 - 6 = 2.
enum
{
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight
};

char LowerByte(UTF16 unit)
{
    char c = static_cast<char>(unit & 0xFF);
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the name when it matches at the position, else -1.
int MatchName(const UTF16String& text, int position, const char* name)
{
    int i = 0;
    for (; name[i] != '\0'; ++i)
    {
        if (position + i >= text.length || LowerByte(text.text[position + i]) != name[i])
            return -1;
    }
    return i;
}

ColorRGBA32 ParseColor(const std::string& value)
{
    ColorRGBA32 color(255, 255, 255, 255);
    if (!TryParseHtmlColor(value, color))
        color = ColorRGBA32(255, 255, 255, 255);
    return color;
}
}  // namespace

TextFormat TextFormat::Base(int size, unsigned int style, ColorRGBA32 color)
{
    TextFormat format;
    format.size = size;
    format.style = static_cast<int>(style);
    format.color = color;
    return format;
}

// On success position moves to the unit behind the name ('=', ' ' or '>'), where GetParameter
// expects it. On -1 it keeps its value, but closing may have been written.
int GetTag(const UTF16String& text, int& position, bool& closing)
{
    int p = position;
    if (p < 0 || p >= text.length || text.text[p] != '<' || p + 1 >= text.length)
        return -1;
    closing = text.text[p + 1] == '/';
    int nameStart = closing ? p + 2 : p + 1;
    for (int tag = 0; tag < 10; ++tag)
    {
        int length = MatchName(text, nameStart, kFormattingTagStrings[tag]);
        if (length < 0)
            continue;
        int after = nameStart + length;
        if (after >= text.length)
            continue;
        UTF16 next = text.text[after];
        // This test keeps short names from matching longer words: "<bold>" matches "b", but the
        // "o" behind it is refused.
        bool accepted = (next == '=' && !closing) || (next == ' ' && tag == kTagQuad) || next == '>';
        if (!accepted)
            continue;
        position = after;
        return tag;
    }
    return -1;
}

std::string GetParameter(const UTF16String& text, int& position, bool stopAtSpace)
{
    std::string value;
    if (position >= text.length || text.text[position] != '=')
        return value;
    ++position;
    if (position < text.length && text.text[position] == '>')
        return value;
    while (position < text.length)
    {
        UTF16 unit = text.text[position];
        if (unit == '>' || (stopAtSpace && unit == ' '))
            break;
        value.push_back(static_cast<char>(unit & 0xFF));
        ++position;
    }
    // Quotes are dropped when the same one stands at both ends with something between: "red" in
    // double quotes gives red.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

int GetImageTag(const UTF16String& text, int& position)
{
    for (int tag = 0; tag < 10; ++tag)
    {
        int length = MatchName(text, position, kFormattingTagStrings[tag]);
        if (length < 0 || position + length >= text.length || text.text[position + length] != '=')
            continue;
        position += length;
        return tag;
    }
    return -1;
}

void ParseImageParameters(const UTF16String& text, int& position, TextFormatChange& change)
{
    while (position < text.length && text.text[position] != '>')
    {
        int tag = GetImageTag(text, position);
        if (tag < 0)
        {
            ++position;
            continue;
        }
        // These take no value here. GetImageTag has left position on the "=", where no name
        // matches, so the next round steps past it and the loop still ends.
        if (tag == kTagBold || tag == kTagItalic || tag == kTagQuad)
            continue;
        std::string value = GetParameter(text, position, true);
        switch (tag)
        {
            case kTagColor:
                change.format.color = ParseColor(value);
                change.flags |= kFormatColor;
                break;
            case kTagSize:
                change.format.size = static_cast<int>(StringToInt(value));
                change.flags |= kFormatSize;
                break;
            case kTagMaterial:
                change.format.material = static_cast<int>(StringToInt(value));
                change.flags |= kFormatMaterial;
                break;
            default:
            {
                float number;
                // Text that is no number leaves the rectangle's default of 0, 0, 1, 1.
                if (std::sscanf(value.c_str(), "%f", &number) == 1)
                    change.format.imageRect[tag - kTagX] = number;
                break;
            }
        }
    }
}

bool ValidateFormat(const std::vector<TextFormatChange>& changes)
{
    std::vector<int> open;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatPop) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        // Tags must nest: in "<b><i></b>" the pop for b meets i on top, and the list is refused.
        if (open.empty() || open.back() != (change.flags & ~kFormatPop))
            return false;
        open.pop_back();
    }
    return open.empty();
}

void GetFormatString(const UTF16String& text, std::vector<TextFormatChange>& changes)
{
    static const int kKindFlags[6] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatImage};
    for (int i = 0; i < text.length;)
    {
        int position = i;
        bool closing = false;
        int tag = GetTag(text, position, closing);
        if (tag < 0)
        {
            ++i;
            continue;
        }
        TextFormatChange change;
        change.flags = kFormatPop;
        // Names behind quad mean something only inside a quad. As tags of their own they stay a
        // bare pop, which equals no open flags, so ValidateFormat refuses the list.
        if (tag <= kTagQuad)
            change.flags = closing ? (kFormatPop | kKindFlags[tag]) : kKindFlags[tag];
        if (!closing)
        {
            switch (tag)
            {
                case kTagColor: change.format.color = ParseColor(GetParameter(text, position, false)); break;
                case kTagSize: change.format.size = static_cast<int>(StringToInt(GetParameter(text, position, false))); break;
                case kTagMaterial: change.format.material = static_cast<int>(StringToInt(GetParameter(text, position, false))); break;
                case kTagQuad: ParseImageParameters(text, position, change); break;
                default: break;
            }
        }
        change.startPosition = i;
        // A tag the string's end cuts off before its ">" spans what remains,
        // never a unit past the string.
        change.skipCharacters = std::min(position, text.length - 1) - i + 1;
        changes.push_back(change);
        // A quad closes itself: the copy has the same flags, including those its parameters added,
        // so it matches its push, and it spans no units.
        if (!closing && tag == kTagQuad)
        {
            TextFormatChange close = change;
            close.skipCharacters = 0;
            close.flags |= kFormatPop;
            changes.push_back(close);
        }
        i = position + 1;
    }
    if (!ValidateFormat(changes))
        changes.clear();
}

void FormatStack::PushFormat(const TextFormatChange& change)
{
    if ((change.flags & kFormatPop) != 0)
    {
        // The base format stays: the list validated, so pops match pushes.
        if (m_Formats.size() > 1)
            m_Formats.pop_back();
        return;
    }
    // A copy, so the entry below stays as it was for the matching pop. Style bits add up: italic
    // within bold gives 1 | 2 = 3. An image's rectangle isn't taken over; it stays in the change.
    TextFormat top = m_Formats.back();
    if (change.flags & kFormatBold)
        top.style |= 1;
    if (change.flags & kFormatItalic)
        top.style |= 2;
    if (change.flags & kFormatColor)
        top.color = change.format.color;
    if (change.flags & kFormatSize)
        top.size = change.format.size;
    if (change.flags & kFormatMaterial)
        top.material = change.format.material;
    m_Formats.push_back(top);
}
}  // namespace TextRenderingPrivate
