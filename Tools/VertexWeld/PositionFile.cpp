/*
 * Turns the text of a position file into arrays, and positions back into text. ParsePositionFile
 * cuts the text at newlines and passes the lines to ParseLine, which splits them into words and
 * appends one position or three triangle indices. After a failure the file struct still holds what
 * the lines before the bad one added.
 */
#include "Tools/VertexWeld/PositionFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Strings/Format.h"

namespace
{
bool IsBlank(char c)
{
    // The carriage return is a blank, so lines ending in CR LF parse like the others.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into at most `max` words; false for more.
int SplitWords(const std::string& line, std::string* words, int max)
{
    int count = 0;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        // With max 4 a fifth word returns 5, a count ParseLine takes for neither a position nor a
        // triangle. The first four words are stored by then, so a long "#" line is still skipped.
        if (count == max)
            return max + 1;
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

bool ParseFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    // A successful strtof leaves errno alone, so an older ERANGE has to be cleared first.
    errno = 0;
    value = strtof(word.c_str(), &end);
    return end == word.c_str() + word.size() && !word.empty() && errno != ERANGE;
}

bool ParseIndex(const std::string& word, uint16_t& value)
{
    // strtoul would also take signs and leading blanks, so only digits pass: 65535 is accepted,
    // 65536 and 000001 are not.
    if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long parsed = strtoul(word.c_str(), nullptr, 10);
    if (parsed > 65535)
        return false;
    value = static_cast<uint16_t>(parsed);
    return true;
}

bool ParseLine(const std::string& line, PositionFile& file)
{
    std::string words[4];
    int count = SplitWords(line, words, 4);
    if (count == 0 || words[0][0] == '#')
        return true;
    if (words[0] == "t")
    {
        uint16_t a, b, c;
        if (count != 4 || !ParseIndex(words[1], a) || !ParseIndex(words[2], b) || !ParseIndex(words[3], c))
            return false;
        file.triangles.push_back(a);
        file.triangles.push_back(b);
        file.triangles.push_back(c);
        return true;
    }
    Vector3f p;
    if (count != 3 || !ParseFloat(words[0], p.x) || !ParseFloat(words[1], p.y) || !ParseFloat(words[2], p.z))
        return false;
    file.positions.push_back(p);
    return true;
}
}  // namespace

bool ParsePositionFile(const char* text, size_t size, PositionFile& file, std::string& error)
{
    file.positions.clear();
    file.triangles.clear();
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < size)
    {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        ++lineNumber;
        const std::string line(text + start, end - start);
        if (line.find('\0') != std::string::npos || !ParseLine(line, file))
        {
            error = Format("line %zu: expected \"x y z\" or \"t a b c\"", lineNumber);
            return false;
        }
        // Without a final newline this becomes size + 1, which ends the loop too.
        start = end + 1;
    }
    return true;
}

std::string FormatPositions(const dynamic_array<Vector3f>& positions)
{
    std::string text;
    char line[128];
    for (const Vector3f& p : positions)
    {
        // Nine significant digits tell any two floats apart.
        snprintf(line, sizeof(line), "%.9g %.9g %.9g\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}
