#include "Runtime/Core/Misc/PathNameUtility.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Strings/StringUtility.h"

namespace
{
bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendEscapedByte(std::string& out, unsigned char byte)
{
    char text[4];
    snprintf(text, sizeof(text), "_%02x", byte);
    out += text;
}
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aEnds = a.back() == '/';
    bool bBegins = b.front() == '/';
    if (aEnds && bBegins)
        return a + b.substr(1);
    if (!aEnds && !bBegins)
        return a + "/" + b;
    return a + b;
}

std::string PlatformAppendPathName(const std::string& a, const std::string& b)
{
    return AppendPathName(a, b);
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

const char* GetPathNameExtension(const char* text, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        char c = text[i - 1];
        if (c == '.')
            return text + i;
        if (c == '/')
            break;
    }
    return text + length;
}

std::string GetPathNameExtension(const std::string& path)
{
    return GetPathNameExtension(path.c_str(), path.size());
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string PlatformDeleteLastPathNameComponent(const std::string& path)
{
    return DeleteLastPathNameComponent(path);
}

const char* GetLastPathNameComponent(const char* text, size_t length)
{
    for (size_t i = length; i > 0; --i)
        if (text[i - 1] == '/')
            return text + i;
    return text;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    return GetLastPathNameComponent(path.c_str(), path.size());
}

std::string PlatformGetLastPathNameComponent(const std::string& path)
{
    return GetLastPathNameComponent(path);
}

std::string DeleteFirstPathNameComponent(const std::string& path)
{
    size_t slash = path.find('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(slash + 1);
}

std::vector<std::string> FindSeparatedPathComponents(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

std::string StandardizePathName(const std::string& path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

bool IsPathNameVisible(const std::string& path)
{
    if (path.empty())
        return false;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '.' && (i == 0 || path[i - 1] == '/'))
            return false;
    return true;
}

void ConvertSeparatorsToVezod(std::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

void ConvertSeparatorsToVezod(char* path)
{
    for (; *path != 0; ++path)
        if (*path == '\\')
            *path = '/';
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool atStartOnly)
{
    if (atStartOnly)
    {
        if (strncmp(path, prefix, prefixLength) == 0)
            path += prefixLength;
    }
    else if (prefixLength > 0)
    {
        for (const char* at = path; *at != 0; ++at)
        {
            if (strncmp(at, prefix, prefixLength) == 0)
            {
                path = at + prefixLength;
                break;
            }
        }
    }
    while (*path == '/')
        ++path;
    return path;
}

bool StartsWithPath(const std::string& path, const std::string& prefix)
{
    if (path.size() < prefix.size() || StrNICmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return false;
    return prefix.empty() || path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

namespace
{
// Everything before the second "/" at or after `from` (the first when there is only
// one) is dropped; with none, the first `fallback` characters are.
std::string DropBeforeSecondSlash(const std::string& path, size_t from, size_t fallback)
{
    size_t first = path.find('/', from);
    if (first == std::string::npos)
        return path.substr(fallback < path.size() ? fallback : path.size());
    size_t second = path.find('/', first + 1);
    return path.substr(second != std::string::npos ? second : first);
}

std::string RemoveLongPathPrefix(const std::string& path)
{
    size_t prefix = path.compare(4, 4, "UNC/") == 0 ? 8 : 4;
    size_t first = path.find('/', prefix + 1);
    if (first == std::string::npos)
        return path.substr(prefix < path.size() ? prefix : path.size());
    bool hasDrive = path.find(':', 5) != std::string::npos;
    if (hasDrive)
        return path.substr(first);
    size_t second = path.find('/', first + 1);
    return path.substr(second != std::string::npos ? second : first);
}
}

std::string RemoveMountpoint(const std::string& input)
{
    std::string path = input;
    ConvertSeparatorsToVezod(path);
    if (path.compare(0, 4, "//?/") == 0)
        path = RemoveLongPathPrefix(path);
    else if (path.compare(0, 4, "//./") == 0)
    {
        size_t slash = path.find('/', 5);
        path = path.substr(slash != std::string::npos ? slash : 4);
    }
    else if (path.compare(0, 2, "//") == 0)
        path = DropBeforeSecondSlash(path, 3, 2);

    size_t colon = path.find(':');
    if (colon != std::string::npos)
        path = path.substr(colon + 1);
    return path;
}

std::string FlattenRelativePathAndRemoveMountpoint(const std::string& input, bool stripRoot)
{
    std::string path = RemoveMountpoint(input);
    for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at))
        path.erase(at, 1);
    if (path.empty())
        return path;

    bool beginsWithSlash = path.front() == '/';
    bool endsWithSlash = path.back() == '/';
    std::vector<std::string> parts = FindSeparatedPathComponents(path.c_str(), path.size(), '/');

    // ".." removes the component before it. One with nothing left to remove (or only
    // kept ".." before it) leads out of the root: dropped when stripping the root,
    // kept otherwise, so a relative path never loses a level.
    std::vector<std::string> kept;
    for (const std::string& part : parts)
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!stripRoot)
                kept.push_back(part);
            continue;
        }
        kept.push_back(part);
    }
    if (kept.empty())
        return std::string();

    std::string result = (beginsWithSlash && !stripRoot) ? "/" : "";
    for (const std::string& part : kept)
    {
        result += part;
        result += '/';
    }
    if (!endsWithSlash)
        result.pop_back();
    return result;
}

std::string EncodePath(const std::string& path)
{
    std::string out;
    size_t i = 0;
    while (i < path.size())
    {
        unsigned char c = (unsigned char)path[i];
        if (c == '?')
            break;
        if (IsAsciiAlnum(c) || c == ' ')
        {
            out += (char)ToLowerAscii(c);
            ++i;
        }
        else if (c == '/')
        {
            out += '-';
            while (i < path.size() && path[i] == '/')
                ++i;
        }
        else if (c == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0)
        {
            unsigned char byte = ToLowerAscii((unsigned char)(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2])));
            if (byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z'))
                out += (char)byte;
            else if (byte == '/')
                out += '-';
            else
                AppendEscapedByte(out, byte);
            i += 3;
        }
        else
        {
            AppendEscapedByte(out, c);
            ++i;
        }
    }
    return out;
}

std::string DecodePath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] != '_' || i + 2 >= path.size())
        {
            out += path[i];
            continue;
        }
        // Up to two hexadecimal digits, as "_%x" reads them; a space when none parse.
        int value = 0;
        int digits = 0;
        for (size_t k = 1; k <= 2 && HexValue(path[i + k]) >= 0; ++k, ++digits)
            value = value * 16 + HexValue(path[i + k]);
        out += digits > 0 ? (char)value : ' ';
        i += 2;
    }
    return out;
}
