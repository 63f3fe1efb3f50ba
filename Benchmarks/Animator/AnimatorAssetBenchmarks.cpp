// The animator's assets beside their anchors in the same run.
//
// Reading the stored blob of a 200-state controller (made from the shared
// state-machine text) through the streamed reader and the tolerant reader,
// against a plain loop that reads the same fields in the same order from the
// same bytes into the same records from the same kind of allocator (a
// hand-written decoder with a byte cursor and no transfer machinery), and
// against copying the bytes (the floor). Bytes per second for each.
//
// Building avatars from humanoid hierarchies of 60 and 600 Transforms (the
// shared rig with props), against listing the same hierarchy alone
// (AvatarBuilder::GetAllChildren) and a plain recursive walk of it; time per
// Transform for each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/ControllerBlobTransfer.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Animator/Support/HumanoidRig.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

// The blob as the asset stores it: its size, then the root.
struct StoredController
{
    // Receives the records when a blob is read and frees them together with this struct, so root
    // must not be used after it.
    memory::ChainedAllocator allocator{4096};
    ControllerConstant* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "AnimatorController"; }
    // The one description of the stored layout: writing, building the type tree and both library
    // readers run through it, which keeps them in step.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        void* userData = transfer.GetUserData();
        // The user data carries the allocator while the blob is transferred, and the caller's
        // value is put back afterwards. The cast to the base type comes before the pointer turns
        // into void*, because whoever takes it back can only recover the type it had at that
        // moment.
        transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_Controller", size, "m_ControllerSize", transfer);
        transfer.SetUserData(userData);
    }
};

struct ControllerBytes;
// Declared ahead because the constructor below calls it. It takes the object as a parameter rather
// than through Bytes(), whose static is still being initialized at that point.
void CheckPlainReader(const ControllerBytes& stored);

// Holds the blob and its type tree for the controller benchmarks. The constructor's steps depend
// on each other: write the bytes, describe them in the tree, read them once to measure the size,
// patch that size in, then check the plain reader against the final bytes.
struct ControllerBytes
{
    std::vector<uint8_t> bytes;
    TypeTree tree{kMemTempAlloc};
    uint32_t size = 0;

    ControllerBytes()
    {
        std::unique_ptr<animatortest::TextController> text = animatortest::ControllerFromText(animatortest::RingControllerText(200));
        StoredController stored;
        // Borrowed, not owned: text keeps the constant alive until the constructor ends, after the
        // writer and the proxy have used it.
        stored.root = text->constant;
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        stored.Transfer(writer);
        // The writer is cached, so it has to be completed before the array is copied out.
        writer.GetCachedWriter().CompleteWriting();
        bytes.assign(array.begin(), array.end());
        // Runs the same Transfer to fill the tree with the fields. The tolerant read opens with
        // the same "Base" and "AnimatorController" pair, so its root matches the one recorded
        // here.
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &stored, sizeof(stored));
        proxy.BeginTransfer("Base", "AnimatorController", nullptr, kNoTransferFlags);
        stored.Transfer(proxy);
        proxy.EndTransfer();
        // The blob's in-memory size, as the asset would store it.
        StoredController measured;
        // At this point the stored size is still 0, so this read works without a real size to go
        // by.
        Read(measured);
        // Blocks other than the current one count with their whole capacity, the current one only
        // up to its cursor. A block of 4096 followed by a current block filled to 100 gives 4196.
        for (const memory::ChainedAllocator::Block* b = measured.allocator.GetFirstBlock(); b != nullptr; b = b->next)
            size += b == measured.allocator.GetCurrentBlock() ? uint32_t(measured.allocator.GetCursor() - b->dataBegin) : b->capacity;
        // The size is the first field of the blob, so it overwrites the first four bytes. This has
        // to come before the check, which compares against the patched bytes.
        std::memcpy(bytes.data(), &size, 4);
        CheckPlainReader(*this);
    }
    // A fresh streamed read of the whole blob into the given controller. The casts only fit the
    // types assign_external takes; the bytes are shared by the benchmarks and must not be written
    // through this array.
    void Read(StoredController& into) const
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign_external(const_cast<uint8_t*>(bytes.data()), const_cast<uint8_t*>(bytes.data()) + bytes.size());
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        into.Transfer(reader);
        reader.GetCachedReader().End();
    }
};

// Built on the first call, which the benchmarks make before their timed loops, so the setup is not
// measured. The object is never deleted and has no destructor run at exit.
const ControllerBytes& Bytes()
{
    static ControllerBytes* s_Bytes = new ControllerBytes();
    return *s_Bytes;
}

// ---- The plain loop: the same fields, a byte cursor, the same records ----

class PlainReader
{
public:
    // The cursor knows no end, so the bytes must be a complete blob in exactly the field order
    // read below.
    PlainReader(const uint8_t* bytes, memory::ChainedAllocator& alloc) : m_At(bytes), m_Start(bytes), m_Alloc(alloc) {}

    // Copies through memcpy, so the cursor may stand at any address. The bytes are taken in the
    // machine's own order.
    uint32_t U32()
    {
        uint32_t v;
        std::memcpy(&v, m_At, 4);
        m_At += 4;
        return v;
    }
    float F32()
    {
        float v;
        std::memcpy(&v, m_At, 4);
        m_At += 4;
        return v;
    }
    bool Bool() { return *m_At++ != 0; }
    // Rounds the offset from the start of the blob, not the address, up to a multiple of four:
    // offset 6 moves to 8, and 8 stays.
    void Align() { m_At = m_Start + ((m_At - m_Start + 3) & ~ptrdiff_t(3)); }

    template<class T>
    T* New()
    {
        // The record is value-initialized and lives in the allocator's memory. It is never deleted
        // on its own.
        return new (m_Alloc.Allocate(sizeof(T), 4)) T();
    }
    // count zeroed elements of T (null for none), the count read first.
    template<class T>
    T* Array(uint32_t& count, size_t alignment = alignof(T))
    {
        count = U32();
        if (count == 0)
            return nullptr;
        // The block is zeroed and no constructor runs, so T must be valid as all zero bytes. The
        // count goes straight into the caller's field, even when it is zero.
        void* block = m_Alloc.Allocate(sizeof(T) * count, alignment);
        std::memset(block, 0, sizeof(T) * count);
        return static_cast<T*>(block);
    }
    template<class T>
    void Scalars(OffsetPtr<T>& target, uint32_t& count)
    {
        T* values = Array<T>(count);
        if (count != 0)
        {
            // One copy for the whole array, which works only for element types whose stored bytes
            // equal their layout in memory.
            std::memcpy(values, m_At, sizeof(T) * count);
            m_At += sizeof(T) * count;
        }
        target.Set(values);
    }
    template<class T, class ReadOne>
    void References(OffsetPtr<OffsetPtr<T>>& target, uint32_t& count, ReadOne readOne)
    {
        // The stored form is the count and then the elements one after another. In memory it
        // becomes a block of pointers, each to a record of its own. The nested records of one
        // element are read completely before the next element starts.
        OffsetPtr<T>* slots = Array<OffsetPtr<T>>(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            T* element = New<T>();
            readOne(*element);
            slots[i].Set(element);
        }
        target.Set(slots);
    }

    void Condition(ConditionConstant& c)
    {
        c.m_ConditionMode = U32();
        c.m_EventID = U32();
        c.m_EventThreshold = F32();
        c.m_ExitTime = F32();
    }
    // The order of these statements is the stored order. Moving one would shift every field read
    // after it.
    void Transition(TransitionConstant& t)
    {
        References(t.m_ConditionConstantArray, t.m_ConditionConstantCount, [this](ConditionConstant& c) { Condition(c); });
        t.m_DestinationState = U32();
        t.m_FullPathID = U32();
        t.m_ID = U32();
        t.m_UserID = U32();
        t.m_TransitionDuration = F32();
        t.m_TransitionOffset = F32();
        t.m_ExitTime = F32();
        t.m_HasExitTime = Bool();
        t.m_HasFixedDuration = Bool();
        // The two flags take two bytes, so this skips two bytes of padding before the next word.
        Align();
        t.m_InterruptionSource = U32();
        t.m_OrderedInterruption = Bool();
        t.m_CanTransitionToSelf = Bool();
        Align();
    }
    void Node(BlendTreeNodeConstant& n)
    {
        n.m_BlendType = U32();
        n.m_BlendEventID = U32();
        n.m_BlendEventYID = U32();
        Scalars(n.m_ChildIndices, n.m_ChildCount);
        // The three blend data records are created whatever the blend type is, since all three are
        // present in the bytes. The ones without data just read zero counts.
        Blend1dDataConstant* one = New<Blend1dDataConstant>();
        Scalars(one->m_ChildThresholdArray, one->m_ChildCount);
        n.m_Blend1dData.Set(one);
        Blend2dDataConstant* two = New<Blend2dDataConstant>();
        Scalars(two->m_ChildPositionArray, two->m_ChildPositionCount);
        Scalars(two->m_ChildMagnitudeArray, two->m_ChildMagnitudeCount);
        Scalars(two->m_ChildPairVectorArray, two->m_ChildPairVectorCount);
        Scalars(two->m_ChildPairAvgMagInvArray, two->m_ChildPairAvgMagInvCount);
        // The lists lie side by side in one block instead of behind pointers. Each then reads its
        // own count and indices.
        MotionNeighborList* lists = Array<MotionNeighborList>(two->m_ChildNeighborListCount);
        for (uint32_t i = 0; i < two->m_ChildNeighborListCount; ++i)
            Scalars(lists[i].m_NeighborArray, lists[i].m_Count);
        two->m_ChildNeighborListArray.Set(lists);
        n.m_Blend2dData.Set(two);
        BlendDirectDataConstant* direct = New<BlendDirectDataConstant>();
        Scalars(direct->m_ChildBlendEventIDArray, direct->m_ChildBlendEventIDCount);
        direct->m_NormalizedBlendValues = Bool();
        Align();
        n.m_BlendDirectData.Set(direct);
        n.m_ClipID = U32();
        n.m_Duration = F32();
        n.m_CycleOffset = F32();
        n.m_Mirror = Bool();
        Align();
    }
    void State(StateConstant& s)
    {
        References(s.m_TransitionConstantArray, s.m_TransitionConstantCount, [this](TransitionConstant& t) { Transition(t); });
        Scalars(s.m_BlendTreeConstantIndexArray, s.m_BlendTreeConstantIndexCount);
        // Two levels of records: a state has blend trees, and each tree has nodes. Each lambda
        // reads exactly one element and leaves the cursor at the next.
        References(s.m_BlendTreeConstantArray, s.m_BlendTreeConstantCount, [this](BlendTreeConstant& tree) {
            References(tree.m_NodeArray, tree.m_NodeCount, [this](BlendTreeNodeConstant& n) { Node(n); });
        });
        s.m_NameID = U32();
        s.m_PathID = U32();
        s.m_FullPathID = U32();
        s.m_TagID = U32();
        s.m_SpeedParamID = U32();
        s.m_MirrorParamID = U32();
        s.m_CycleOffsetParamID = U32();
        s.m_Speed = F32();
        s.m_CycleOffset = F32();
        s.m_IKOnFeet = Bool();
        s.m_WriteDefaultValues = Bool();
        s.m_Loop = Bool();
        s.m_Mirror = Bool();
        // The four flags fill a whole word, so nothing is skipped here when they start on a
        // boundary.
        Align();
    }
    void Machine(StateMachineConstant& m)
    {
        References(m.m_StateConstantArray, m.m_StateConstantCount, [this](StateConstant& s) { State(s); });
        References(m.m_AnyStateTransitionConstantArray, m.m_AnyStateTransitionConstantCount, [this](TransitionConstant& t) { Transition(t); });
        // Selector transitions hold only a destination and conditions, so they are read here and
        // not through Transition, which expects the longer record.
        References(m.m_SelectorStateConstantArray, m.m_SelectorStateConstantCount, [this](SelectorStateConstant& s) {
            References(s.m_TransitionConstantArray, s.m_TransitionConstantCount, [this](SelectorTransitionConstant& t) {
                t.m_Destination = U32();
                References(t.m_ConditionConstantArray, t.m_ConditionConstantCount, [this](ConditionConstant& c) { Condition(c); });
            });
            s.m_FullPathID = U32();
            s.m_IsEntry = Bool();
            Align();
        });
        m.m_DefaultState = U32();
        m.m_MotionSetCount = U32();
    }
    void Layer(LayerConstant& l)
    {
        l.m_StateMachineIndex = U32();
        l.m_StateMachineMotionSetIndex = U32();
        // The body mask is stored as three words, which To converts to the form the layer holds.
        ControllerBlobTransfer::BodyMaskWords words;
        words.word0 = U32();
        words.word1 = U32();
        words.word2 = U32();
        words.To(l.m_BodyMask);
        // The layer gets a mask record even when the stored mask is empty; its count is then zero
        // and its data null.
        skeleton::SkeletonMask* mask = New<skeleton::SkeletonMask>();
        Scalars(mask->m_Data, mask->m_Count);
        l.m_SkeletonMask.Set(mask);
        l.m_Binding = U32();
        // The word is read unsigned and reinterpreted, so stored bits of 0xFFFFFFFF become -1.
        l.m_LayerBlendingMode = int32_t(U32());
        l.m_DefaultWeight = F32();
        l.m_IKPass = Bool();
        l.m_SyncedLayerAffectsTiming = Bool();
        Align();
    }
    // Entry point, to be called once with the cursor at the start. The returned root belongs to
    // the allocator passed to the constructor and is valid as long as that is.
    ControllerConstant* Controller()
    {
        const uint32_t size = U32();
        // The size patched into the blob is reserved up front, before the first record is
        // allocated.
        m_Alloc.Reserve(size);
        ControllerConstant* c = New<ControllerConstant>();
        References(c->m_LayerArray, c->m_LayerCount, [this](LayerConstant& l) { Layer(l); });
        References(c->m_StateMachineArray, c->m_StateMachineCount, [this](StateMachineConstant& m) { Machine(m); });
        ValueArrayConstant* values = New<ValueArrayConstant>();
        Scalars(values->m_ValueArray, values->m_Count);
        c->m_Values.Set(values);
        ValueArray* defaults = New<ValueArray>();
        Scalars(defaults->m_BoolValues, defaults->m_BoolCount);
        // The bool array can end at any offset. Five one-byte values, for example, leave three
        // bytes of padding to skip before the next count.
        Align();
        Scalars(defaults->m_IntValues, defaults->m_IntCount);
        Scalars(defaults->m_FloatValues, defaults->m_FloatCount);
        Scalars(defaults->m_PositionValues, defaults->m_PositionCount);
        Scalars(defaults->m_QuaternionValues, defaults->m_QuaternionCount);
        Scalars(defaults->m_ScaleValues, defaults->m_ScaleCount);
        c->m_DefaultValues.Set(defaults);
        return c;
    }

private:
    const uint8_t* m_At;
    // Kept only as the base that Align measures offsets from.
    const uint8_t* m_Start;
    memory::ChainedAllocator& m_Alloc;
};

// The anchor must read what the readers read: its records write back to the
// same bytes.
void CheckPlainReader(const ControllerBytes& stored)
{
    StoredController plain;
    PlainReader reader(stored.bytes.data(), plain.allocator);
    plain.root = reader.Controller();
    // Controller() consumes the size without returning it, so it is set here. Otherwise the
    // rewritten blob would begin with 0 and differ in its first four bytes.
    plain.size = stored.size;
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    plain.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    // Compares the whole output, so a skipped, swapped or misread field shows as a difference or a
    // different length. Stopping here prevents timings from an anchor that does other work.
    if (std::vector<uint8_t>(array.begin(), array.end()) != stored.bytes)
    {
        std::fprintf(stderr, "AnimatorAssetBenchmarks: the plain loop does not read the controller's fields\n");
        std::abort();
    }
}

// The four controller benchmarks count the same blob size per iteration, so their rates compare
// directly whatever each does with the bytes.
void Throughput(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes().bytes.size()));
}

void BM_ControllerStreamedRead(benchmark::State& state)
{
    const ControllerBytes& stored = Bytes();
    for (auto _ : state)
    {
        // Created inside the loop, so allocating and freeing the records is part of the time, as
        // it is for the plain loop's allocator.
        StoredController read;
        stored.Read(read);
        benchmark::DoNotOptimize(read.root);
    }
    Throughput(state);
}

void BM_ControllerTolerantRead(benchmark::State& state)
{
    const ControllerBytes& stored = Bytes();
    for (auto _ : state)
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign_external(const_cast<uint8_t*>(stored.bytes.data()), const_cast<uint8_t*>(stored.bytes.data()) + stored.bytes.size());
        MemoryCacheReader cacher(array);
        StoredController read;
        SafeBinaryRead reader;
        // Unlike the streamed reader, this one is given the type tree, which describes the layout
        // the bytes were written with.
        reader.Init(stored.tree.Root(), 0, stored.bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc)
            .InitRead(cacher, 0, stored.bytes.size());
        reader.BeginTransfer("Base", "AnimatorController", nullptr, false);
        read.Transfer(reader);
        reader.EndTransfer();
        benchmark::DoNotOptimize(read.root);
    }
    Throughput(state);
}

// The anchor.
void BM_ControllerPlainLoop(benchmark::State& state)
{
    const ControllerBytes& stored = Bytes();
    for (auto _ : state)
    {
        memory::ChainedAllocator alloc(4096);
        PlainReader reader(stored.bytes.data(), alloc);
        benchmark::DoNotOptimize(reader.Controller());
    }
    Throughput(state);
}

// The floor.
void BM_ControllerMemcpy(benchmark::State& state)
{
    const ControllerBytes& stored = Bytes();
    // Allocated once before the loop, so only the copy is timed.
    std::vector<uint8_t> copy(stored.bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), stored.bytes.data(), stored.bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler assume the copied memory is read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    Throughput(state);
}

BENCHMARK(BM_ControllerStreamedRead);
BENCHMARK(BM_ControllerTolerantRead);
BENCHMARK(BM_ControllerPlainLoop);
BENCHMARK(BM_ControllerMemcpy);

// ---- The avatar builder ----

struct Rig
{
    std::vector<animatortest::RigJoint> joints;
    HumanDescription description;
    Vezod::GameObject* root = nullptr;
};

// The humanoid with props up to the count of Transforms.
Rig& RigOf(int transforms)
{
    static std::map<int, Rig*> s_Rigs;
    // A reference into the map: a new size starts as null, and assigning rig below fills the slot.
    // The library may call a benchmark function several times while it settles the iteration
    // count, and those calls reuse the rig.
    Rig*& rig = s_Rigs[transforms];
    if (rig == nullptr)
    {
        // Both setup calls come before anything is built, and they run again for each new size.
        EnsureAnimationEngine();
        HumanTrait::InitializeClass();
        rig = new Rig();
        const int humanoid = int(animatortest::HumanoidJoints().size());
        // The props make up the difference, so the count asked for must not be below the
        // humanoid's own number of joints.
        rig->joints = animatortest::HumanoidJoints(transforms - humanoid);
        rig->description = animatortest::HumanoidDescription(rig->joints);
        rig->root = &animatortest::BuildRig(rig->joints);
    }
    return *rig;
}

void PerTransform(benchmark::State& state)
{
    // An item is one Transform, so range(0) must be the count the rig was built for.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_BuildAvatar(benchmark::State& state)
{
    Rig& rig = RigOf(int(state.range(0)));
    // One avatar is made before the loop and rebuilt in each iteration, so creating and destroying
    // the object is not timed.
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        const std::string error = AvatarBuilder::BuildAvatar(*avatar, *rig.root, rig.description, AvatarBuilder::Options());
        // A failed build turns the run into a reported error instead of a time.
        if (!error.empty())
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(avatar->GetAsset());
    }
    DestroySingleObject(avatar);
    PerTransform(state);
}

void BM_ListTransforms(benchmark::State& state)
{
    Rig& rig = RigOf(int(state.range(0)));
    for (auto _ : state)
    {
        // The list starts empty in each iteration, so growing it is part of the cost.
        AvatarBuilder::NamedTransforms list;
        AvatarBuilder::GetAllChildren(*QueryTransform(*rig.root), list, std::vector<std::string>());
        benchmark::DoNotOptimize(list.data());
    }
    PerTransform(state);
}

// Counts the Transform itself plus its subtrees: a leaf gives 1, and a parent with two leaves
// gives 3. The recursion goes as deep as the hierarchy.
int Walk(const Transform& transform)
{
    int count = 1;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        count += Walk(transform.GetChild(i));
    return count;
}

// The anchor: a plain walk of the hierarchy.
void BM_WalkHierarchy(benchmark::State& state)
{
    Rig& rig = RigOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Walk(*QueryTransform(*rig.root)));
    PerTransform(state);
}

// The three share their sizes, and so the same cached rigs, which lets building, listing and
// walking be compared at each size.
BENCHMARK(BM_BuildAvatar)->Arg(60)->Arg(600);
BENCHMARK(BM_ListTransforms)->Arg(60)->Arg(600);
BENCHMARK(BM_WalkHierarchy)->Arg(60)->Arg(600);
}  // namespace
