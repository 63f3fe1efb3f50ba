// The text file vezod-weld reads: one position per line as three numbers
// "x y z", and optional triangles as "t a b c" (0-based position indices, at
// most 65535). Blank lines and lines starting with "#" are skipped; anything
// else is an error naming the line.
#pragma once

#include <cstddef>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

struct PositionFile
{
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles;
};

// False with a message naming the first bad line; the text need not end in a
// newline nor be terminated.
bool ParsePositionFile(const char* text, size_t size, PositionFile& file, std::string& error);
// The positions as "x y z" lines that read back to the same floats.
std::string FormatPositions(const dynamic_array<Vector3f>& positions);
