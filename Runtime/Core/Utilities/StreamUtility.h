// Packing of strings and integer arrays into arrays of 32-bit words.
#pragma once

#include <cstdint>

// dynamic_array.h uses std::distance without including its header.
#include <iterator>

#include "Runtime/Core/Containers/dynamic_array.h"

// Appends the text and its terminating zero, padded with zero bytes to whole
// words: length / 4 + 1 words. A null text is written as the empty one.
void WriteString(dynamic_array<uint32_t>& stream, const char* text);
// Appends count values; nothing when count is 0 or less.
void WriteIntArray(dynamic_array<uint32_t>& stream, const uint32_t* values, int count);
// Copies count values from the cursor and advances it past them; nothing when
// count is 0 or less.
void ReadIntArray(const uint32_t*& cursor, uint32_t* destination, int count);
