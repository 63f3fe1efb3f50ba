// The stored forms of a type tree in serialized files.
//
// Current files (format versions 10 and 12 on) store the blob form: node count,
// string-buffer size, the 24-byte nodes as they lie in memory, then the strings.
// Older files (9 and below, and 11) store the recursive form: one record per
// node, root first, each followed by its children's records. Both are read from
// untrusted bytes: nothing is read outside [cursor, end), counts are checked in
// 64 bits, and every string offset of a blob must name a string of the tree's
// buffer or of the common buffer. The recursive reader's depth is counted per
// call, so threads reading files at the same time do not share a counter.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

// Limits of the recursive form; a record beyond them makes the header invalid.
constexpr int kMaxTypeTreeDepth = 50;
constexpr uint32_t kMaxTypeTreeChildren = 5000;

// Reads the form that the file format version uses into a new tree and moves the
// cursor past it. False (the tree then holds what was read) on invalid data.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileFormatVersion, bool swap);

// Appends the blob form, in the requested byte order.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap);

// A 32-bit format version followed by the recursive form of that version. At
// the end already: the tree is reset and the answer is false.
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap);
