// A clip's stored forms beside their anchors in the same run:
// - reading a muscle clip whose key stream holds 10,000 keys with the native
//   streamed reader, against a plain loop that reads the same fields from the
//   same bytes into the same records, and against memcpy of the bytes;
// - the tolerant reader over the blob's own stored tree, against the
//   streamed one (the same bytes, the same records);
// - unpacking 1,000 packed rotation curves of 12 keys, against a plain loop
//   that unpacks the same bits (times, quaternions, slopes) into keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Meshes/Compression/CompressedAnimationCurve.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationRuntime/MuscleClipBlob.h"

namespace
{
using kinetra::animation::ClipMuscleConstant;

// The plain loop has no key count of its own. It takes the word count from the stored data, so
// changing this number changes what all the muscle clip benchmarks read.
constexpr uint32_t kKeys = 10000;

using Blob = MuscleClipBlob;

// A blob with one streamed curve keyed 10,000 times (one key per group, the
// end group after them) and one start and stop value, as the writer stores it.
struct StoredBlob
{
    // bytes holds the blob as the streamed writer left it, and tree holds the layout description
    // that only the tolerant reader needs. The same Blob::Transfer produces both, so they describe
    // the same fields in the same order.
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    TypeTree tree{kMemTempAlloc};

    // Builds the records by hand in the blob's own allocator, links them through their Set calls,
    // then runs the blob through two transfers: one for the bytes, one for the tree.
    StoredBlob()
    {
        Blob blob;
        kinetra::animation::ClipMuscleConstant* root = new (blob.allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        blob.root = root;
        kinetra::animation::Clip* clip = new (blob.allocator.Allocate(sizeof(kinetra::animation::Clip), 4)) kinetra::animation::Clip();
        root->m_Clip.Set(clip);
        // Each key takes seven words: time, key count, curve index and four coefficients. The end
        // group has no keys and takes two, so 10,000 keys give 70,002 words, or 280,008 bytes.
        const uint32_t wordCount = kKeys * 7 + 2;
        uint32_t* words = static_cast<uint32_t*>(blob.allocator.Allocate(wordCount * 4, 4));
        for (uint32_t k = 0; k < kKeys; ++k)
        {
            // Group times must ascend. The first is the lowest finite float, so it lies before any
            // playback time; the next are 0.01, 0.02 and so on.
            const float time = k == 0 ? -3.4028235e38f : 0.01f * static_cast<float>(k);
            const float c[4] = {0.1f, -0.2f, 0.3f, std::sin(0.01f * k)};
            // Group k starts at word 7 * k, so key 1 starts at word 7, the word that the
            // benchmarks later hand to DoNotOptimize.
            uint32_t* group = words + 7 * k;
            // The stream is an array of integers, so floats go in as raw bits through memcpy; a
            // plain assignment would convert the number instead.
            std::memcpy(&group[0], &time, 4);
            group[1] = 1;
            group[2] = 0;
            std::memcpy(&group[3], c, 16);
        }
        // The closing group sits at infinity with a key count of zero, so no finite time gets past
        // it.
        const float end = INFINITY;
        std::memcpy(&words[kKeys * 7], &end, 4);
        words[kKeys * 7 + 1] = 0;
        clip->m_StreamedClip.data.Set(words);
        // The size is counted in 32-bit words, not bytes; the plain loop multiplies it by four
        // again in ReadArray.
        clip->m_StreamedClip.dataSize = wordCount;
        clip->m_StreamedClip.curveCount = 1;
        kinetra::animation::ValueDelta* delta =
            new (blob.allocator.Allocate(sizeof(kinetra::animation::ValueDelta), 4)) kinetra::animation::ValueDelta();
        root->m_ValueArrayDelta.Set(delta);
        root->m_ValueArrayCount = 1;
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        blob.Transfer(writer);
        // The writer works through a cache, so the writing has to be completed before bytes is
        // used.
        writer.GetCachedWriter().CompleteWriting();
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &blob, sizeof(blob));
        // The root node has to be opened before the fields are transferred and closed after them.
        // Its name, "Base", is the one the tolerant benchmark passes to its reader.
        proxy.BeginTransfer("Base", "AnimationClip", nullptr, kNoTransferFlags);
        blob.Transfer(proxy);
        proxy.EndTransfer();
    }
};

// Builds the blob on the first call and keeps it for the whole process; it is never deleted. Every
// muscle clip benchmark calls this ahead of its timed loop, so the building cost stays out of the
// results.
StoredBlob& Stored()
{
    static StoredBlob* s_Stored = new StoredBlob();
    return *s_Stored;
}

void BM_ReadMuscleClip10000Keys(benchmark::State& state)
{
    StoredBlob& stored = Stored();
    for (auto _ : state)
    {
        // Blob and reader are made anew in each iteration, so allocating and tearing down the
        // records is part of the measured time. The plain loop likewise creates and releases its
        // allocator inside the loop.
        Blob blob;
        MemoryCacheReader cacher(stored.bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, stored.bytes.size());
        blob.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(blob.root->m_Clip.Get()->m_StreamedClip.data.Get()[7]);
    }
    // All the muscle clip benchmarks report the full stored size per iteration, so their byte
    // rates can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_ReadMuscleClip10000Keys);

// The same fields read by hand: each scalar where the records keep it, each
// array as one block from the same kind of chain.
struct PlainCursor
{
    // The cursor keeps no end pointer and checks nothing. Callers must read exactly the fields
    // that were written, in the same order, because one skipped field shifts everything after it.
    const uint8_t* at;
    template<class T>
    void Read(T& value)
    {
        // The position in the bytes need not be aligned for T, so the value is copied rather than
        // read through a cast pointer.
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
    }
    void ReadFloats(float* values, size_t count)
    {
        std::memcpy(values, at, count * 4);
        at += count * 4;
    }
    template<class T>
    T* ReadArray(kinetra::memory::ChainedAllocator& allocator, uint32_t& count)
    {
        // The count comes first in the bytes and goes straight into the caller's size field. An
        // empty array yields null and allocates nothing. For the key stream the count is 70,002,
        // and the cursor ends 4 + 280,008 bytes further on.
        Read(count);
        if (count == 0)
            return nullptr;
        T* block = static_cast<T*>(allocator.Allocate(count * sizeof(T), alignof(T)));
        // The elements are copied as one block, so T must be a type whose stored form equals its
        // form in memory.
        std::memcpy(block, at, count * sizeof(T));
        at += count * sizeof(T);
        return block;
    }
};

// Reads 48 bytes: translation, rotation and scale, each as four floats, including the fourth lane
// of t and s.
void ReadXform(PlainCursor& cursor, math::xform& x)
{
    cursor.ReadFloats(&x.t.x, 4);
    cursor.ReadFloats(&x.q.x, 4);
    cursor.ReadFloats(&x.s.x, 4);
}

// Follows the stored field order step by step. If the transfer order of these records changes,
// this function has to change with it, since nothing here detects a mismatch.
void BM_ReadMuscleClip10000Keys_Anchor_PlainLoop(benchmark::State& state)
{
    StoredBlob& stored = Stored();
    for (auto _ : state)
    {
        kinetra::memory::ChainedAllocator allocator(4096);
        uint32_t size = 0;
        PlainCursor cursor{stored.bytes.data()};
        // The bytes open with a size, which goes to Reserve before the first Allocate so that the
        // chain can be sized up front.
        cursor.Read(size);
        allocator.Reserve(size);
        ClipMuscleConstant* root = new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        kinetra::human::HumanPose& pose = root->m_DeltaPose;
        ReadXform(cursor, pose.m_RootX);
        cursor.ReadFloats(&pose.m_LookAtPosition.x, 4);
        cursor.ReadFloats(&pose.m_LookAtWeight.x, 4);
        uint32_t count = 0;
        // The stored element count has to be consumed to keep the cursor in step, although the
        // loop below runs over the fixed goal array itself.
        cursor.Read(count);
        for (kinetra::human::HumanGoal& goal : pose.m_GoalArray)
        {
            ReadXform(cursor, goal.m_X);
            cursor.Read(goal.m_WeightT);
            cursor.Read(goal.m_WeightR);
            cursor.ReadFloats(&goal.m_HintT.x, 4);
            cursor.Read(goal.m_HintWeightT);
        }
        for (kinetra::hand::HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
        {
            ReadXform(cursor, hand->m_GrabX);
            cursor.Read(count);
            cursor.ReadFloats(hand->m_DoFArray, count);
            // Four floats in a row are filled from m_Override onwards, which relies on those
            // members being adjacent in HandPose.
            cursor.ReadFloats(&hand->m_Override, 4);
        }
        cursor.Read(count);
        cursor.ReadFloats(pose.m_DoFArray, count);
        cursor.Read(count);
        for (uint32_t i = 0; i < count; ++i)
            cursor.ReadFloats(&pose.m_TDoFArray[i].x, 4);
        ReadXform(cursor, root->m_StartX);
        ReadXform(cursor, root->m_LeftFootStartX);
        ReadXform(cursor, root->m_RightFootStartX);
        cursor.ReadFloats(&root->m_AverageSpeed.x, 4);
        kinetra::animation::Clip* clip = new (allocator.Allocate(sizeof(kinetra::animation::Clip), 4)) kinetra::animation::Clip();
        root->m_Clip.Set(clip);
        // ReadArray sets dataSize through its reference parameter and returns the block that data
        // then points to.
        clip->m_StreamedClip.data.Set(cursor.ReadArray<uint32_t>(allocator, clip->m_StreamedClip.dataSize));
        cursor.Read(clip->m_StreamedClip.curveCount);
        kinetra::animation::DenseClip& dense = clip->m_DenseClip;
        cursor.Read(dense.m_FrameCount);
        cursor.Read(dense.m_CurveCount);
        cursor.Read(dense.m_SampleRate);
        cursor.Read(dense.m_BeginTime);
        dense.m_SampleArray.Set(cursor.ReadArray<float>(allocator, dense.m_SampleArraySize));
        clip->m_ConstantClip.data.Set(cursor.ReadArray<float>(allocator, clip->m_ConstantClip.dataSize));
        kinetra::ValueArrayConstant* values = new (allocator.Allocate(sizeof(kinetra::ValueArrayConstant), 4)) kinetra::ValueArrayConstant();
        clip->m_Binding.Set(values);
        values->m_ValueArray.Set(cursor.ReadArray<kinetra::ValueConstant>(allocator, values->m_Count));
        // Fills six adjacent floats beginning at m_StartTime, so the member order in
        // ClipMuscleConstant matters here.
        cursor.ReadFloats(&root->m_StartTime, 6);
        cursor.Read(count);
        std::memcpy(root->m_IndexArray, cursor.at, count * 4);
        cursor.at += count * 4;
        root->m_ValueArrayDelta.Set(cursor.ReadArray<kinetra::animation::ValueDelta>(allocator, root->m_ValueArrayCount));
        // The last ten bytes are taken as one block starting at m_Mirror. Nothing is read after
        // them, so the cursor is not moved on.
        std::memcpy(&root->m_Mirror, cursor.at, 10);
        benchmark::DoNotOptimize(root->m_Clip.Get()->m_StreamedClip.data.Get()[7]);
        allocator.Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_ReadMuscleClip10000Keys_Anchor_PlainLoop);

// Gives the lower bound for touching these bytes at all. The destination is allocated once before
// the loop, so only the copy is timed.
void BM_ReadMuscleClip10000Keys_Anchor_Memcpy(benchmark::State& state)
{
    StoredBlob& stored = Stored();
    std::vector<uint8_t> copy(stored.bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), stored.bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler assume that the copied memory is observed, so that it cannot drop the
        // memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_ReadMuscleClip10000Keys_Anchor_Memcpy);

// Reads the same bytes as the streamed benchmark, but is guided by the stored tree, so the
// difference between the two is the price of following that description.
void BM_TolerantReadMuscleClip10000Keys(benchmark::State& state)
{
    StoredBlob& stored = Stored();
    for (auto _ : state)
    {
        Blob blob;
        MemoryCacheReader cacher(stored.bytes);
        SafeBinaryRead reader;
        reader.Init(stored.tree.Root(), 0, stored.bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc)
            .InitRead(cacher, 0, stored.bytes.size());
        reader.Transfer(blob, "Base");
        benchmark::DoNotOptimize(blob.root->m_Clip.Get()->m_StreamedClip.data.Get()[7]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_TolerantReadMuscleClip10000Keys);

// ---- Packed rotation curves ----

constexpr int kRotationCurves = 1000;
// With 1,000 curves this gives 12,000 keys per iteration, the item count that both rotation
// benchmarks report.
constexpr int kRotationKeys = 12;

// Has the members that the compress and decompress calls work on. The path stays empty when the
// curves are built here.
struct RotationRecord
{
    std::string path;
    AnimationCurveQuat curve;
};

// The lambda runs once, on the first call, and the vector lives until the process ends. Both
// rotation benchmarks therefore unpack identical bits.
std::vector<CompressedAnimationCurve>& PackedCurves()
{
    static std::vector<CompressedAnimationCurve>* s_Packed = [] {
        auto* packed = new std::vector<CompressedAnimationCurve>(kRotationCurves);
        for (int c = 0; c < kRotationCurves; ++c)
        {
            RotationRecord record;
            for (int k = 0; k < kRotationKeys; ++k)
            {
                // Curves differ by their starting angle: curve 2, key 3 has 0.2 + 1.5 = 1.7.
                const float angle = 0.1f * c + 0.5f * k;
                KeyframeTpl<Quaternionf> key;
                key.time = 0.1f * k;
                // Sine and cosine of one angle give unit length, which the unpacking needs to
                // recover the component that is not stored.
                key.value = Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
                // The derivative of the value with respect to the angle.
                key.inSlope = Quaternionf(0.0f, std::cos(angle), 0.0f, -std::sin(angle));
                key.outSlope = key.inSlope;
                record.curve.GetKeys().push_back(key);
            }
            (*packed)[c].CompressQuatCurve(record);
        }
        return packed;
    }();
    return *s_Packed;
}

void BM_DecompressRotationCurves1000(benchmark::State& state)
{
    std::vector<CompressedAnimationCurve>& packed = PackedCurves();
    // The output records outlive the iterations, so later rounds write into curves that already
    // exist.
    std::vector<RotationRecord> curves(kRotationCurves);
    for (auto _ : state)
    {
        for (int c = 0; c < kRotationCurves; ++c)
            packed[c].DecompressQuatCurve(curves[c]);
        benchmark::DoNotOptimize(curves[kRotationCurves - 1].curve.GetKey(kRotationKeys - 1).value.w);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRotationCurves * kRotationKeys);
}
BENCHMARK(BM_DecompressRotationCurves1000);

// Bits least significant first, as the packed vectors store them.
inline uint32_t PlainBits(const uint8_t* data, uint64_t& position, int bits)
{
    // Loads eight bytes from the byte holding the first bit, shifts off the bits already used and
    // masks the rest. With position 13 and 10 bits it loads from byte 1, shifts by 5, masks with
    // 1023 and leaves position at 23. This relies on a little-endian machine and on bits being at
    // most 32.
    uint64_t word = 0;
    std::memcpy(&word, data + (position >> 3), 8);
    const uint32_t value = static_cast<uint32_t>((word >> (position & 7)) & ((uint64_t(1) << bits) - 1));
    position += bits;
    return value;
}

void BM_DecompressRotationCurves1000_Anchor_PlainUnpack(benchmark::State& state)
{
    std::vector<CompressedAnimationCurve>& packed = PackedCurves();
    // Padded copies of the bits, so that the plain reader may read whole words.
    struct Bits
    {
        std::vector<uint8_t> times, values, slopes;
    };
    std::vector<Bits> bits(kRotationCurves);
    for (int c = 0; c < kRotationCurves; ++c)
    {
        // The copies are made ahead of the timed loop, so neither copying nor padding counts
        // towards the result.
        bits[c].times.assign(packed[c].m_Times.m_Data.begin(), packed[c].m_Times.m_Data.end());
        bits[c].values.assign(packed[c].m_Values.m_Data.begin(), packed[c].m_Values.m_Data.end());
        bits[c].slopes.assign(packed[c].m_Slopes.m_Data.begin(), packed[c].m_Slopes.m_Data.end());
        // PlainBits loads eight bytes even for the last few bits. Twelve packed quaternions use 48
        // bytes, and the last field starts in byte 46, so its load runs to byte 53; the padding
        // keeps that inside the vector.
        for (std::vector<uint8_t>* v : {&bits[c].times, &bits[c].values, &bits[c].slopes})
            v->resize(v->size() + 8, 0);
    }
    std::vector<std::vector<KeyframeTpl<Quaternionf> > > keys(kRotationCurves, std::vector<KeyframeTpl<Quaternionf> >(kRotationKeys));
    for (auto _ : state)
    {
        for (int c = 0; c < kRotationCurves; ++c)
        {
            const CompressedAnimationCurve& p = packed[c];
            std::vector<KeyframeTpl<Quaternionf> >& out = keys[c];
            uint64_t position = 0;
            uint32_t sum = 0;
            for (int k = 0; k < kRotationKeys; ++k)
            {
                // Times are stored as steps from the previous key in hundredths, so they have to
                // be summed in order. A running sum of 30 gives 0.3.
                sum += PlainBits(bits[c].times.data(), position, p.m_Times.m_BitSize);
                out[k].time = static_cast<float>(sum * 0.01);
            }
            position = 0;
            for (int k = 0; k < kRotationKeys; ++k)
            {
                // The low two bits name the component that was left out, and the third bit holds
                // its sign. Flags of 7 mean that w is missing and negative.
                const uint32_t flags = PlainBits(bits[c].values.data(), position, 3);
                const int dropped = static_cast<int>(flags & 3);
                float q[4] = {};
                float sumSquares = 0.0f;
                for (int i = 0; i < 4; ++i)
                {
                    if (i == dropped)
                        continue;
                    // The component after the missing one, wrapping from w to x, has 9 bits and
                    // the other two have 10. With the flags that makes 32 bits per key.
                    const int width = i == (dropped + 1) % 4 ? 9 : 10;
                    // Maps the raw range onto -1 to 1: at 10 bits the divisor is 511.5, so 0
                    // becomes -1 and 1023 becomes 1.
                    q[i] = static_cast<float>(PlainBits(bits[c].values.data(), position, width)) / (((1u << width) - 1u) * 0.5f) - 1.0f;
                    sumSquares += q[i] * q[i];
                }
                // The squares of a unit quaternion sum to one, so the missing component is the
                // root of what the other three leave over.
                q[dropped] = std::sqrt(1.0f - sumSquares) * ((flags & 4) ? -1.0f : 1.0f);
                out[k].value = Quaternionf(q[0], q[1], q[2], q[3]);
            }
            position = 0;
            // Spreads the range over the largest raw value, so raw 0 gives m_Start and all bits
            // set gives m_Start + m_Range.
            const float scale = p.m_Slopes.m_Range / static_cast<float>((1u << p.m_Slopes.m_BitSize) - 1u);
            for (int k = 0; k < kRotationKeys; ++k)
            {
                float* slope = &out[k].inSlope.x;
                for (int i = 0; i < 4; ++i)
                    slope[i] = p.m_Slopes.m_Start + scale * static_cast<float>(PlainBits(bits[c].slopes.data(), position, p.m_Slopes.m_BitSize));
                // One slope per key is read and used on both sides, which fits the curves built
                // above, whose in and out slopes are equal.
                out[k].outSlope = out[k].inSlope;
            }
        }
        benchmark::DoNotOptimize(keys[kRotationCurves - 1][kRotationKeys - 1].value.w);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRotationCurves * kRotationKeys);
}
BENCHMARK(BM_DecompressRotationCurves1000_Anchor_PlainUnpack);
}  // namespace
