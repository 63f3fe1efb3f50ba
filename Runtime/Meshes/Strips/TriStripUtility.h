// Conversions between triangle lists and single triangle strips, for meshes,
// terrain, particles and physics.
//
// A strip s0 ... s(n-1) has n - 2 candidate triangles; candidate i is
// (s_i, s_i+1, s_i+2), or (s_i+1, s_i, s_i+2) when i is odd so that every
// triangle keeps the strip's winding, and a candidate with two equal indices is
// degenerate (it joins separate runs) and yields no triangle.
//
// Strips come from mesh files, so the de-strip forms refuse, with a logged
// error and nothing written, a negative count, missing indices, an index not
// below the given vertex count, and (buffer form) a destination too short for
// the triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/LabelAllocator.h"

template<class T>
using TempIndexVector = std::vector<T, LabelAllocator<T, kMemTempAllocId> >;

// Every index of the type's range is accepted.
constexpr uint32_t kAnyVertexCount = 0xFFFFFFFFu;

// One strip for a 32-bit triangle list of count indices (count / 3 triangles).
// False, with the output empty, for no indices or when the striper fails or
// gives more than one strip.
bool Stripify(const uint32_t* indices, int count, TempIndexVector<uint32_t>& strip);

// The number of non-degenerate candidates; 0 for fewer than 3 indices (or a
// missing strip).
int CountTrianglesInStrip(const uint16_t* strip, int count);
int CountTrianglesInStrip(const uint32_t* strip, int count);

// Appends the strip's triangles, in strip order, after the vector's contents.
bool Destripify(const uint16_t* strip, int count, TempIndexVector<uint16_t>& triangles, uint32_t vertexCount = kAnyVertexCount);
bool Destripify(const uint16_t* strip, int count, TempIndexVector<uint32_t>& triangles, uint32_t vertexCount = kAnyVertexCount);
bool Destripify(const uint32_t* strip, int count, TempIndexVector<uint32_t>& triangles, uint32_t vertexCount = kAnyVertexCount);

// Writes the strip's triangles from the start of the destination, which must
// hold CountTrianglesInStrip × 3 indices. Instantiated for 32 -> 32, 16 -> 32
// and 16 -> 16 bits.
template<class Source, class Destination>
bool Destripify(const Source* strip, int count, Destination* destination, int destinationCapacity,
                uint32_t vertexCount = kAnyVertexCount);
