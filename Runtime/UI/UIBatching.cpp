#include "Runtime/UI/UIBatching.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"

namespace UI
{
Rizuzev::FastPropertyName kUIMainTex;
Rizuzev::FastPropertyName kUITextureSampleAdd;
Rizuzev::FastPropertyName kUIUseClipRect;
Rizuzev::FastPropertyName kUIClipRect;

void InitializeUIPropertyNames()
{
    kUIMainTex.Init("_MainTex");
    kUITextureSampleAdd.Init("_TextureSampleAdd");
    kUIUseClipRect.Init("_UseClipRect");
    kUIClipRect.Init("_ClipRect");
}

namespace
{

// A renderable's material and texture as one word, and its alpha-texture,
// clipping and nested-canvas flags as the low three bytes of another: what a
// sub-batch compares in two compares.
static_assert(offsetof(RenderableUIInstruction, material) == 0 && offsetof(RenderableUIInstruction, texture) == 4 && sizeof(TextureID) == 4,
              "material and texture are the first two words of a renderable");
static_assert(offsetof(RenderableUIInstruction, clipping) == offsetof(RenderableUIInstruction, alphaTexture) + 1 &&
                  offsetof(RenderableUIInstruction, nestedCanvas) == offsetof(RenderableUIInstruction, alphaTexture) + 2 &&
                  offsetof(RenderableUIInstruction, flat) == offsetof(RenderableUIInstruction, alphaTexture) + 3,
              "the flags a sub-batch compares lie together");

inline uint64_t MaterialAndTexture(const RenderableUIInstruction& r)
{
    uint64_t word;
    std::memcpy(&word, &r.material, sizeof(word));
    return word;
}

// Alpha texture in the low byte, then clipping, then nested canvas.
inline uint32_t SharedFlags(const RenderableUIInstruction& r)
{
    uint32_t word;
    std::memcpy(&word, &r.alphaTexture, sizeof(word));
    return word & 0x00FFFFFFu;
}

// The state a sub-batch shares, taken from its first renderable.
struct SubBatchState
{
    uint64_t materialAndTexture;
    uint32_t flags;   // as SharedFlags gives them, never with a nested canvas
    Rectf clipRect;
    bool clipping;

    explicit SubBatchState(const RenderableUIInstruction& first)
        : materialAndTexture(MaterialAndTexture(first)),
          flags(uint32_t(first.alphaTexture) | uint32_t(first.clipping) << 8),
          clipRect(first.clipRect),
          clipping(first.clipping)
    {
    }
    // Whether r may share the sub-batch: the same material, texture, clipping
    // and alpha texture, and no nested canvas.
    bool Admits(const RenderableUIInstruction& r) const
    {
        if (SharedFlags(r) != flags || MaterialAndTexture(r) != materialAndTexture)
            return false;
        return !clipping || !ClipRectsDiffer(clipRect, r.clipRect);
    }
};

// The tint's channel as the byte the canvas alpha became, back in [0, 1].
float QuantiseTint(float c)
{
    const float clamped = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return std::floor(clamped * 255.0f + 0.5f) / 255.0f;
}

SubBatch& TakeSubBatchSlot(Batches& batches)
{
    if (batches.subBatchesUsed == static_cast<int>(batches.subBatches.size()))
    {
        SubBatch slot;
        slot.properties = VEZOD_NEW(MaterialPropertyBlock, kMemRenderer)();
        slot.range.topology = static_cast<GfxPrimitiveType>(-1);
        batches.subBatches.push_back(slot);
    }
    return batches.subBatches[batches.subBatchesUsed++];
}

void SetSubBatchProperties(MaterialPropertyBlock& block, const RenderableUIInstruction& first)
{
    // Replaced in place: a reused slot keeps its entries and allocates nothing.
    block.ReplacePropertyTexture(kUIMainTex, kTexDim2D, first.texture);
    block.ReplacePropertyVector(kUITextureSampleAdd, first.alphaTexture ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0));
    block.ReplacePropertyFloat(kUIUseClipRect, first.clipping ? 1.0f : 0.0f);
    const Rectf& clip = first.clipRect;
    block.ReplacePropertyVector(kUIClipRect, Vector4f(clip.x, clip.y, clip.x + clip.width, clip.y + clip.height));
}
}  // namespace

void SubBatch::Destroy()
{
    if (properties != nullptr)
        VEZOD_DELETE(properties, kMemRenderer);
}

namespace
{
void QuantiseTintOnce(ProcessedUIInfo& info)
{
    if (info.tintQuantised)
        return;
    const ColorRGBAf& tint = info.tint;
    info.quantisedTint = ColorRGBAf(QuantiseTint(tint.r), QuantiseTint(tint.g), QuantiseTint(tint.b), QuantiseTint(tint.a));
    info.tintQuantised = true;
}

// The ranges move as one vector, the two pairs swapped: a renderable holds
// (first byte, index count, first vertex, vertex count), an item (first vertex,
// vertex count, first index byte, index count).
static_assert(offsetof(RenderableRange, indexCount) == 4 && offsetof(RenderableRange, firstVertex) == 8 &&
                  offsetof(RenderableRange, vertexCount) == 12 && sizeof(RenderableRange) == 16,
              "a renderable's ranges are four words");
static_assert(offsetof(TransformGeometryInstruction, vertexCount) == offsetof(TransformGeometryInstruction, firstVertex) + 4 &&
                  offsetof(TransformGeometryInstruction, firstIndexByte) == offsetof(TransformGeometryInstruction, firstVertex) + 8 &&
                  offsetof(TransformGeometryInstruction, indexCount) == offsetof(TransformGeometryInstruction, firstVertex) + 12,
              "an item's ranges are four consecutive words");
static_assert(sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBAf) == 16, "the matrix and colour are copied as vectors");

// The geometry instruction of one drawn renderable, with the quantised tint
// (its four lanes in q). Copied four lanes at a time: field by field the
// matrix alone takes sixteen loads and stores.
inline void WriteGeometryInstruction(const RenderableUIInstruction& renderable, __m128 q, unsigned baseVertex, TransformGeometryInstruction& item)
{
    item.meshData = renderable.meshData;
    const __m128i ranges = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&renderable.submesh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&item.firstVertex), _mm_shuffle_epi32(ranges, _MM_SHUFFLE(1, 0, 3, 2)));
    const UIInstruction& source = *renderable.instruction;
    const float* matrix = source.matrix.m_Data;
    float* to = item.matrix.m_Data;
    _mm_storeu_ps(to, _mm_loadu_ps(matrix));
    _mm_storeu_ps(to + 4, _mm_loadu_ps(matrix + 4));
    _mm_storeu_ps(to + 8, _mm_loadu_ps(matrix + 8));
    _mm_storeu_ps(to + 12, _mm_loadu_ps(matrix + 12));
    // (q.r c.r, q.g c.g, q.b c.b, q.a c.a alpha): the colour channels times
    // one stay as they are, so every lane is the scalar product bit for bit.
    const __m128 alpha = _mm_setr_ps(1.0f, 1.0f, 1.0f, source.inheritedAlpha);
    _mm_storeu_ps(&item.colorMultiplier.r, _mm_mul_ps(_mm_mul_ps(q, _mm_loadu_ps(&source.color.r)), alpha));
    item.subBatchBaseVertex = baseVertex;
    item.valid = true;
}

TransformGeometryInstruction NullGeometryInstruction(const RenderableUIInstruction& renderable)
{
    TransformGeometryInstruction item = TransformGeometryInstruction();
    item.meshData = renderable.nestedCanvas ? nullptr : renderable.meshData;
    item.valid = false;
    return item;
}
}  // namespace

void CreateTransformGeometryInstruction(const RenderableUIInstruction& renderable, ProcessedUIInfo& info, unsigned baseVertex)
{
    QuantiseTintOnce(info);
    WriteGeometryInstruction(renderable, _mm_loadu_ps(&info.quantisedTint.r), baseVertex, info.instructions[info.instructionCount++]);
    info.vertexTotal += renderable.submesh.vertexCount;
    info.indexTotal += renderable.submesh.indexCount;
}

void CreateNullTransformGeometryInstruction(const RenderableUIInstruction& renderable, ProcessedUIInfo& info)
{
    info.instructions[info.instructionCount++] = NullGeometryInstruction(renderable);
}

namespace
{
// The union of the world bounds placed in sub-batches, grown four lanes at a
// time: the low lanes from (min.x, min.y, min.z, max.x), the high ones from
// (min.z, max.x, max.y, max.z), so that neither load reads past the box. Lane
// for lane the same choice as MinMaxAABB::Encapsulate (a NaN keeps the bound).
struct GatheredBounds
{
    __m128 low, high;

    explicit GatheredBounds(const MinMaxAABB& start)
        : low(_mm_loadu_ps(&start.m_Min.x)), high(_mm_loadu_ps(&start.m_Min.z))
    {
    }
    // On the lanes themselves, so that a walk can keep them in registers.
    static void Encapsulate(__m128& low, __m128& high, const MinMaxAABB& box)
    {
        low = _mm_min_ps(low, _mm_loadu_ps(&box.m_Min.x));
        high = _mm_max_ps(high, _mm_loadu_ps(&box.m_Min.z));
    }
    MinMaxAABB Get() const
    {
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, low);
        _mm_store_ps(h, high);
        return MinMaxAABB(Vector3f(l[0], l[1], l[2]), Vector3f(h[1], h[2], h[3]));
    }
};
static_assert(offsetof(MinMaxAABB, m_Max) == 3 * sizeof(float) && sizeof(MinMaxAABB) == 6 * sizeof(float), "the bounds' loads read two overlapping halves of the box");

// The sorted renderables: the list itself, or the list read through the sort's
// order of places in it.
struct InPlace
{
    const RenderableUIInstruction* list;
    const RenderableUIInstruction& operator[](int k) const { return list[k]; }
};

struct Ordered
{
    const RenderableUIInstruction* list;
    const uint32_t* order;
    const RenderableUIInstruction& operator[](int k) const { return list[order[k]]; }
};

// One sub-batch from sorted[begin] on; answers how many renderables it consumed.
// Out of line, so that the walk has the registers to itself: inlined into the
// batch loop its bounds and list went through the stack at every renderable.
template<class Sorted>
[[gnu::noinline]] int PrepareSubBatch(const Sorted& sorted, int begin, int end, Batches& batches, ProcessedUIInfo& info, GatheredBounds& bounds)
{
    const RenderableUIInstruction& first = sorted[begin];
    SubBatch& slot = TakeSubBatchSlot(batches);
    SetSubBatchProperties(*slot.properties, first);
    DrawBuffersRange& range = slot.range;
    range = DrawBuffersRange();
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = info.indexTotal * 2;
    range.baseVertex = info.vertexTotal;
    range.firstVertex = 0;
    range.instanceCount = 0;
    const uint32_t baseVertex = info.vertexTotal;

    // The walk keeps the totals, the bounds, the list and the place it writes
    // to in locals: written through info or bounds, each instruction's stores
    // would make the next renderable wait for them, and read through sorted
    // the list would be loaded again after every store.
    const SubBatchState state(first);
    const __m128 tint = _mm_loadu_ps(&info.quantisedTint.r);
    const Sorted list = sorted;
    __m128 low = bounds.low, high = bounds.high;
    TransformGeometryInstruction* item = info.instructions + info.instructionCount;
    uint32_t vertexTotal = info.vertexTotal, indexTotal = info.indexTotal;
    // What a sub-batch holds, in 64 bits so that adding a count cannot wrap.
    const uint64_t room = kMaxSubBatchVertices;
    // The first renderable opens the sub-batch; each later one is compared
    // with it as it is reached.
    int k = begin;
    const RenderableUIInstruction* r = &first;
    for (;;)
    {
        const uint32_t vertices = r->submesh.vertexCount;
        if (uint64_t(vertexTotal - baseVertex) + vertices > room)
        {
            // Over 65,535 vertices a renderable cannot be indexed with 16 bits
            // from any sub-batch: not drawn. The expansion drops these
            // already; this keeps a hostile list finite. Any other renderable
            // that does not fit opens the next sub-batch (never the first: an
            // empty sub-batch has room for it).
            if (vertices <= kMaxSubBatchVertices)
                break;
            *item++ = NullGeometryInstruction(*r);
        }
        else
        {
            WriteGeometryInstruction(*r, tint, baseVertex, *item++);
            vertexTotal += vertices;
            indexTotal += r->submesh.indexCount;
            GatheredBounds::Encapsulate(low, high, r->instruction->worldBounds);
        }
        if (++k == end)
            break;
        r = &list[k];
        if (!state.Admits(*r))
            break;
    }
    bounds.low = low;
    bounds.high = high;
    const uint32_t emitted = uint32_t(item - info.instructions);
    info.instructionCount = emitted;
    info.vertexTotal = vertexTotal;
    info.indexTotal = indexTotal;
    range.vertexCount = vertexTotal - baseVertex;
    range.indexCount = indexTotal - range.firstIndexByte / 2;
    return k - begin;
}

// One batch and its sub-batches from sorted[begin] on; answers how many
// renderables it consumed.
template<class Sorted>
int PrepareBatch(const Sorted& sorted, int begin, int end, Batches& batches, ProcessedUIInfo& info, GatheredBounds& bounds)
{
    batches.batches.push_back(Batch());
    const size_t batchIndex = batches.batches.size() - 1;
    const RenderableUIInstruction& first = sorted[begin];
    if (first.nestedCanvas)
    {
        batches.batches[batchIndex].nestedCanvas = true;
        CreateNullTransformGeometryInstruction(first, info);
        return 1;
    }
    const int32_t material = first.material;
    batches.batches[batchIndex].material = material;
    batches.batches[batchIndex].firstSubBatch = batches.subBatchesUsed;
    int consumed = 0;
    int subBatches = 0;
    do
    {
        consumed += PrepareSubBatch(sorted, begin + consumed, end, batches, info, bounds);
        ++subBatches;
    } while (begin + consumed != end && !sorted[begin + consumed].nestedCanvas && sorted[begin + consumed].material == material);
    batches.batches[batchIndex].subBatchCount = subBatches;
    return consumed;
}

template<class Sorted>
void PrepareAllBatches(Batches& batches, const Sorted& sorted, TransformGeometryInstruction* items, int count, const ColorRGBAf& tint)
{
    ProcessedUIInfo info;
    info.tint = tint;
    info.instructions = items;
    QuantiseTintOnce(info);
    GatheredBounds bounds(info.bounds);
    for (int k = 0; k < count;)
        k += PrepareBatch(sorted, k, count, batches, info, bounds);
    info.bounds = bounds.Get();
    batches.bounds = info.bounds;
}
}  // namespace

void PrepareBatchess(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* items, int count,
                     const ColorRGBAf& tint)
{
    PrepareAllBatches(batches, InPlace{sorted}, items, count, tint);
}

void PrepareBatchesInOrder(Batches& batches, const RenderableUIInstruction* list, const uint32_t* order, TransformGeometryInstruction* items,
                           int count, const ColorRGBAf& tint)
{
    PrepareAllBatches(batches, Ordered{list, order}, items, count, tint);
}
}  // namespace UI
