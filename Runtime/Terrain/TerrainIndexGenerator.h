// The index lists of a terrain patch: 17 x 17 vertices (vertex (x, z) at
// 17 * x + z), 16 x 16 cells, for each of the 16 edge masks. Bit s of a mask
// set means side s (0 x = 0, 1 x = 16, 2 z = 16, 3 z = 0) meets a neighbour of
// the same or a finer level; clear means the neighbour there is one level
// coarser, so that edge may use only its even vertices, or a crack opens
// between the two patches. Every triangle winds like (0, 0), (0, 1), (1, 1).
//
// Each mask's list is built once per process, turned into one strip and kept
// as 16-bit indices in a process-wide cache; the cache is filled and read on
// the main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Meshes/Strips/TriStripUtility.h"

namespace TerrainIndexGenerator
{
enum
{
    kPatchVertices = 17,
    kFullMask = 15,
    // Room GetIndexBuffer allocates; the largest list (mask 15) has 1536.
    kIndexBufferCapacity = 1734
};

// The cached indices of mask & 15 (built on first request) and their count.
// The array belongs to the cache and lives until shutdown. A strip unless
// isStrip comes back false: a list the strip maker could not make one strip of
// is kept as the triangle list, so its patches still draw.
const uint16_t* GetOptimizedIndices(int edgeMask, unsigned int& count, bool& isStrip);
// The strip of the mask; null with a count of 0 when the mask's list could not
// be made one strip (GetOptimizedIndices then has the list).
const uint16_t* GetOptimizedIndexStrip(int edgeMask, unsigned int& count);

// A new triangle list of the mask (three indices a triangle) in room for
// kIndexBufferCapacity 32-bit indices under kMemVertexData; the caller frees it
// with that label.
uint32_t* GetIndexBuffer(int edgeMask, unsigned int& count);

// Append the triangles of one coarser side (six fans, 54 indices) or of one
// corner block at position count; return the new count.
unsigned int AddSliverTriangles(uint32_t* indices, unsigned int count, int side, int edgeMask);
unsigned int AddSliverCorner(uint32_t* indices, unsigned int count, int corner, int edgeMask);

// One strip of a list when the strip maker gives one (true), else the list
// itself (false); out holds the result either way.
bool MakeStripOrKeepList(const uint32_t* list, int count, TempIndexVector<uint32_t>& out);

void InitializeCachedStrip(void*);
void DestroyCachedStrip(void*);
}  // namespace TerrainIndexGenerator
