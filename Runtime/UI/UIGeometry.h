// The per-renderable work of a canvas build, on plain data: expanding
// instructions into renderables (one per drawn submesh) and writing the
// geometry of the sorted renderables as UIVertex and 16-bit indices into
// mapped buffers. The job chain that runs these is UIGeometryJobs.h.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/UI/UIInstructions.h"

namespace UI
{
// Whether a material instance ID names a live object; nothing is loaded.
typedef bool (*UIMaterialIsLoadedFunc)(int32_t instanceID);

// Items [begin, end) and the counters the writer has at item begin: where
// its vertices and indices go.
struct UIGeometryRange
{
    uint32_t begin;
    uint32_t end;
    uint32_t vertices;
    uint32_t indices;
};

// Shared by the stages of one build.
struct BatchBuildData
{
    uint32_t renderableCount = 0;
    RenderableUIInstruction* expanded = nullptr;   // room for five per instruction
    uint32_t* order = nullptr;                     // the sorted places in expanded
    TransformGeometryInstruction* geometry = nullptr;
    // Without a geometry job the preparation job releases what the build holds.
    bool hasGeometryJob = false;
    // The geometry cut into blocks for several writers, planned by the
    // preparation job while the geometry instructions it wrote are in its
    // cache (0 blocks: one writer walks them all).
    int geometryBlockCount = 0;
    UIGeometryRange geometryRanges[kMaximumBlockRangeCount];
};

// The expansion's for-each data.
struct PreprocessUIInstructionsData
{
    BlockRange ranges[kMaximumBlockRangeCount];
    uint32_t keptCount[kMaximumBlockRangeCount];
    uint32_t vertexTotal[kMaximumBlockRangeCount];
    uint32_t indexTotal[kMaximumBlockRangeCount];
    uint32_t blockCount = 0;
    BatchBuildData* build = nullptr;
    const UIInstruction* instructions = nullptr;
    UIMaterialIsLoadedFunc isMaterialLoaded = nullptr;
};

// The answers of a UIMaterialIsLoadedFunc for one block of the expansion,
// which holds the object lock throughout: the last few are kept, as a
// canvas's renderables mostly take turns among a few materials (a panel and
// its label).
struct MaterialLoadedCache
{
    static constexpr int kSize = 4;
    UIMaterialIsLoadedFunc isMaterialLoaded = nullptr;
    alignas(16) int32_t materials[kSize] = {};
    bool loaded[kSize] = {};
    int usedMask = 0;   // bit i: materials[i] holds an answer
    int next = 0;

    explicit MaterialLoadedCache(UIMaterialIsLoadedFunc function) : isMaterialLoaded(function) {}
    bool IsLoaded(int32_t material)
    {
        // The four entries compared at once.
        const __m128i same = _mm_cmpeq_epi32(_mm_set1_epi32(material), _mm_load_si128(reinterpret_cast<const __m128i*>(materials)));
        const int hits = _mm_movemask_ps(_mm_castsi128_ps(same)) & usedMask;
        if (hits != 0)
            return loaded[__builtin_ctz(unsigned(hits))];
        // Without a function nothing counts as loaded.
        const bool answer = isMaterialLoaded != nullptr && isMaterialLoaded(material);
        materials[next] = material;
        loaded[next] = answer;
        usedMask |= 1 << next;
        next = (next + 1) % kSize;
        return answer;
    }
};

// Fills one renderable from submesh i of the instruction; answers (and
// stores) whether it is drawn. A drawn renderable that is no nested canvas
// takes a reference on the mesh data.
bool Populate(RenderableUIInstruction& out, const UIInstruction& instruction, int submesh, MaterialLoadedCache& materials);
// The same, asking isMaterialLoaded itself.
bool Populate(RenderableUIInstruction& out, const UIInstruction& instruction, int submesh, UIMaterialIsLoadedFunc isMaterialLoaded);
// One block of instructions into its own slots of the expansion buffer.
void GenerateRenderableUIInstruction(PreprocessUIInstructionsData& data, unsigned block);
// Makes the kept renderables of the blocks GenerateRenderableUIInstruction
// wrote contiguous and numbers them; answers their count. The caller frees
// the for-each data.
uint32_t CompactExpandedRenderables(PreprocessUIInstructionsData& data);

// Mapped device memory; a null pointer takes nothing, and nothing is ever
// written past the byte counts.
struct UIGeometryOutput
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};

struct UIGeometryWritten
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
    // Instructions whose mesh could not be read safely: their vertex slots are
    // left as they were and their triangles made degenerate.
    uint32_t refused = 0;
};

// The ranges of the blocks with their starting counters, the sums of the
// vertex and index counts of the valid items before them. Writing the ranges
// in any order or at once writes what one walk over all items writes.
void PlanUIGeometryRanges(const TransformGeometryInstruction* items, const BlockRange* blocks, int blockCount, UIGeometryRange* ranges);
// The valid items of the range, as WriteUIGeometry writes them; the counts
// are those of this range.
UIGeometryWritten WriteUIGeometryRange(const TransformGeometryInstruction* items, const UIGeometryRange& range, const UIGeometryOutput& output,
                                       bool linear, bool swizzled);

// The valid instructions in order: vertices transformed and tinted (sRGB
// colour bytes to linear first in linear colour space; with swizzled vertex
// colours byte 2 is red), indices counted from their sub-batch's first vertex.
UIGeometryWritten WriteUIGeometry(const TransformGeometryInstruction* items, uint32_t count, const UIGeometryOutput& output, bool linear,
                                  bool swizzled);
// Drops the mesh-data reference every instruction carries.
void ReleaseGeometryReferences(TransformGeometryInstruction* items, uint32_t count);

// The linear value of an sRGB colour byte.
float LinearValueOfColorByte(uint8_t value);
}  // namespace UI
