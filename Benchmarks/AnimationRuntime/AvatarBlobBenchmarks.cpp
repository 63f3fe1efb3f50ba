// The avatar's stored and copied forms beside their anchors in the same run:
// - reading a 100-bone avatar (100 nodes with axes, its two poses and name
//   ids) with the native streamed reader and validating it, against a plain
//   loop that reads the same fields from the same bytes into the same records;
// - the same read without the validation, to show its cost;
// - CopyBlob of that avatar, against memcpy of its image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Tests/AnimationRuntime/AvatarBlob.h"

namespace
{
using kinetra::animation::AvatarConstant;
using kinetra::skeleton::Skeleton;
using kinetra::skeleton::SkeletonPose;

constexpr uint32_t kBones = 100;

kinetra::memory::KinetraAllocator& Alloc()
{
    static kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    return alloc;
}

// The avatar as the writer stores it, and one read of it to copy.
struct StoredAvatar
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    AvatarBlob read;

    // Builds the avatar in memory, writes it to bytes, then reads those bytes back into read. The
    // order is fixed: the read needs the finished bytes, and the copy benchmarks need read.root.
    StoredAvatar()
    {
        Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(kBones, kBones, Alloc());
        SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose(skeleton, Alloc());
        uint32_t* names = static_cast<uint32_t*>(Alloc().Allocate(4 * kBones, 4));
        for (uint32_t i = 0; i < kBones; ++i)
        {
            // The nodes form one chain: node 0 gets parent -1 and node 99 gets parent 98, so every
            // parent comes before its child.
            skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            skeleton->m_Node[i].m_AxesId = int32_t(i);
            skeleton->m_ID[i] = 0x1000u + i;
            // The x of each translation is its node index, so the element the read loops fetch at
            // the end, index 99, holds 99.
            pose->m_X[i].t = math::float4Make(float(i), 0.0f, 1.0f, 0.0f);
            names[i] = 0x2000u + i;
        }
        AvatarConstant avatar;
        avatar.m_AvatarSkeleton.Set(skeleton);
        avatar.m_AvatarSkeletonPose.Set(pose);
        // Both pointers share one pose here, yet the stream holds it twice: the plain loop calls
        // ReadPose once for each.
        avatar.m_DefaultPose.Set(pose);
        avatar.m_SkeletonNameIDArray.Set(names);
        avatar.m_SkeletonNameIDCount = kBones;
        AvatarBlob blob;
        blob.root = &avatar;
        {
            MemoryCacheWriter cacher(bytes);
            StreamedBinaryWrite<false> writer;
            writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
            blob.Transfer(writer);
            // Writing is completed before bytes is read below, where bytes.size() gives the reader
            // its limit.
            writer.GetCachedWriter().CompleteWriting();
        }
        blob.root = nullptr;
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        read.Transfer(reader);
        reader.GetCachedReader().End();
    }
};

StoredAvatar& Stored()
{
    // Built on the first call, which each benchmark makes ahead of its timed loop. The object is
    // never deleted, so its destructor does not run at exit.
    static StoredAvatar* s_Stored = new StoredAvatar();
    return *s_Stored;
}

template<bool kValidate>
void ReadAvatar(benchmark::State& state)
{
    StoredAvatar& stored = Stored();
    for (auto _ : state)
    {
        // The blob and the reader are made and destroyed in each iteration, so their setup and
        // release count towards the measured time.
        AvatarBlob blob;
        MemoryCacheReader cacher(stored.bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, stored.bytes.size());
        blob.Transfer(reader);
        reader.GetCachedReader().End();
        // kValidate is a constant of the instantiation, so the unvalidated run never makes this
        // call and the difference between the two runs is the cost of the check.
        if (kValidate)
            benchmark::DoNotOptimize(CheckAvatarConstant(*blob.root, "benchmark"));
        benchmark::DoNotOptimize(blob.root->m_DefaultPose.Get()->m_X.Get()[kBones - 1].t.x);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
void BM_ReadAvatar100BonesValidated(benchmark::State& state)
{
    ReadAvatar<true>(state);
}
BENCHMARK(BM_ReadAvatar100BonesValidated);
void BM_ReadAvatar100BonesUnvalidated(benchmark::State& state)
{
    ReadAvatar<false>(state);
}
BENCHMARK(BM_ReadAvatar100BonesUnvalidated);

// The same fields read by hand: each scalar where the records keep it, each
// array as one block from the same kind of chain.
struct PlainCursor
{
    // The next unread byte. Each read moves it by exactly what it consumed, so calls must follow
    // the order of the stream; one skipped field shifts all that come after.
    const uint8_t* at;
    kinetra::memory::ChainedAllocator& allocator;

    template<class T>
    void Read(T& value)
    {
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
    }
    void Floats(float* values, size_t count)
    {
        std::memcpy(values, at, count * 4);
        at += count * 4;
    }
    void Xform(math::xform& x)
    {
        // Three groups of four floats, 48 bytes, so the pose of 100 bones takes 4800 bytes after
        // its count.
        Floats(&x.t.x, 4);
        Floats(&x.q.x, 4);
        Floats(&x.s.x, 4);
    }
    template<class T>
    T* Block(uint32_t count)
    {
        // A zero count gives null and allocates nothing. Otherwise the memory is raw and the
        // caller fills it.
        return count == 0 ? nullptr : static_cast<T*>(allocator.Allocate(count * sizeof(T), alignof(T)));
    }
    // Reads a 32-bit count, then the elements as one memory image, so T must be laid out in memory
    // as it is in the stream. 100 ids take 4 + 400 bytes.
    template<class T>
    T* Plain(uint32_t& count)
    {
        Read(count);
        T* block = Block<T>(count);
        // An empty array has a null block, which memcpy must not be given even for zero bytes.
        if (count != 0)
            std::memcpy(block, at, count * sizeof(T));
        at += count * sizeof(T);
        return block;
    }
    Skeleton* ReadSkeleton()
    {
        Skeleton* s = new (allocator.Allocate(sizeof(Skeleton), 4)) Skeleton();
        s->m_Node.Set(Plain<kinetra::skeleton::Node>(s->m_Count));
        // Nodes and ids each carry a count in the stream but share m_Count, so the second read
        // overwrites the first with the count of ids.
        s->m_ID.Set(Plain<uint32_t>(s->m_Count));
        Read(s->m_AxesCount);
        math::Axes* axes = Block<math::Axes>(s->m_AxesCount);
        for (uint32_t i = 0; i < s->m_AxesCount; ++i)
        {
            Floats(&axes[i].m_PreQ.x, 4);
            Floats(&axes[i].m_PostQ.x, 4);
            Floats(&axes[i].m_Sgn.x, 4);
            Floats(&axes[i].m_Limit.m_Min.x, 4);
            Floats(&axes[i].m_Limit.m_Max.x, 4);
            Read(axes[i].m_Length);
            Read(axes[i].m_Type);
        }
        s->m_AxesArray.Set(axes);
        return s;
    }
    SkeletonPose* ReadPose()
    {
        SkeletonPose* p = new (allocator.Allocate(sizeof(SkeletonPose), 4)) SkeletonPose();
        Read(p->m_Count);
        math::xform* x = Block<math::xform>(p->m_Count);
        for (uint32_t i = 0; i < p->m_Count; ++i)
            Xform(x[i]);
        p->m_X.Set(x);
        return p;
    }
    // For arrays held inside a record: the count comes from the stream but nothing is allocated,
    // so values must have room for that many elements.
    void Fixed(int32_t* values)
    {
        uint32_t count = 0;
        Read(count);
        std::memcpy(values, at, count * 4);
        at += count * 4;
    }
};

void BM_ReadAvatar100Bones_Anchor_PlainLoop(benchmark::State& state)
{
    StoredAvatar& stored = Stored();
    for (auto _ : state)
    {
        kinetra::memory::ChainedAllocator allocator(4096);
        PlainCursor c{stored.bytes.data(), allocator};
        // The stream opens with a 32-bit size, which is reserved in the chain before the first
        // record is placed.
        uint32_t size = 0;
        c.Read(size);
        allocator.Reserve(size);
        AvatarConstant* a = new (allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
        a->m_AvatarSkeleton.Set(c.ReadSkeleton());
        a->m_AvatarSkeletonPose.Set(c.ReadPose());
        a->m_DefaultPose.Set(c.ReadPose());
        a->m_SkeletonNameIDArray.Set(c.Plain<uint32_t>(a->m_SkeletonNameIDCount));
        kinetra::human::Human* h = new (allocator.Allocate(sizeof(kinetra::human::Human), 16)) kinetra::human::Human();
        a->m_Human.Set(h);
        c.Xform(h->m_RootX);
        h->m_Skeleton.Set(c.ReadSkeleton());
        h->m_SkeletonPose.Set(c.ReadPose());
        for (OffsetPtr<kinetra::hand::Hand>* hand : {&h->m_LeftHand, &h->m_RightHand})
        {
            kinetra::hand::Hand* record = new (allocator.Allocate(sizeof(kinetra::hand::Hand), 4)) kinetra::hand::Hand();
            c.Fixed(record->m_HandBoneIndex);
            hand->Set(record);
        }
        c.Read(h->m_HandlesCount);
        c.Read(h->m_ColliderCount);
        c.Fixed(h->m_HumanBoneIndex);
        // Fixed takes an int32_t pointer but only copies bytes, so the masses arrive unconverted.
        c.Fixed(reinterpret_cast<int32_t*>(h->m_HumanBoneMass));
        c.Fixed(h->m_ColliderIndex);
        // Eight floats fill m_Scale and the fields after it in one copy, which depends on their
        // order in Human matching the stream.
        c.Floats(&h->m_Scale, 8);
        c.Read(h->m_HasLeftHand);
        c.Read(h->m_HasRightHand);
        c.Read(h->m_HasTDoF);
        // Steps over the byte after the three flags; without this every later count would be read
        // from one byte too early.
        c.at += 1;
        a->m_HumanSkeletonIndexArray.Set(c.Plain<int32_t>(a->m_HumanSkeletonIndexCount));
        a->m_HumanSkeletonReverseIndexArray.Set(c.Plain<int32_t>(a->m_HumanSkeletonReverseIndexCount));
        c.Read(a->m_RootMotionBoneIndex);
        c.Xform(a->m_RootMotionBoneX);
        a->m_RootMotionSkeleton.Set(c.ReadSkeleton());
        a->m_RootMotionSkeletonPose.Set(c.ReadPose());
        a->m_RootMotionSkeletonIndexArray.Set(c.Plain<int32_t>(a->m_RootMotionSkeletonIndexCount));
        benchmark::DoNotOptimize(a->m_DefaultPose.Get()->m_X.Get()[kBones - 1].t.x);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_ReadAvatar100Bones_Anchor_PlainLoop);

void BM_CopyBlobAvatar100Bones(benchmark::State& state)
{
    StoredAvatar& stored = Stored();
    uint32_t size = 0;
    for (auto _ : state)
    {
        AvatarConstant* copy = kinetra::CopyBlob(*stored.read.root, Alloc(), size);
        benchmark::DoNotOptimize(copy);
        Alloc().Deallocate(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_CopyBlobAvatar100Bones);

void BM_CopyBlobAvatar100Bones_Anchor_Memcpy(benchmark::State& state)
{
    StoredAvatar& stored = Stored();
    uint32_t size = 0;
    AvatarConstant* image = kinetra::CopyBlob(*stored.read.root, Alloc(), size);
    for (auto _ : state)
    {
        // Allocation and release stay inside the loop because the CopyBlob loop pays for them too.
        void* copy = Alloc().Allocate(size, 16);
        std::memcpy(copy, image, size);
        benchmark::DoNotOptimize(copy);
        Alloc().Deallocate(copy);
    }
    Alloc().Deallocate(image);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_CopyBlobAvatar100Bones_Anchor_Memcpy);
}  // namespace
