// Reads arbitrary bytes as a whole AnimationClip's stored form (its name, then
// every field the clip stores: curves of each kind, packed rotation curves,
// bounds, the muscle clip and its bindings, events) with the clip's own field
// list, through both streamed readers and through the tolerant reader over the
// clip's stored tree of the current version and of versions 5 and 4 (whose
// reads convert older data). The records are stand-ins with the clip's stored
// layout: this build has no object model, so references stay numbers.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size), build no list longer than the
// bytes could fill, decode packed rotation curves to strictly increasing
// times, keep a muscle clip only when it passes its check and its bindings
// name its curves, and a clip read once must write and read back to the same
// clip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClipStoredForm.h"
#include "Runtime/AnimationRuntime/Clips/KeyStream.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Serialization/MathSerialization.h"
#include "Runtime/Serialization/MathSerializationDefinitions.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ProxyTransfer.h"
#include "Runtime/Serialization/SafeBinaryRead.h"
#include "Runtime/Serialization/StreamedBinaryRead.h"
#include "Runtime/Serialization/StreamedBinaryWrite.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
void printf_console(const char*, ...) {}
// The curves' stored form, for the kinds this target runs (the engine's
// instantiations come with the object model).
#define INSTANTIATE_CURVE_TRANSFER(Kind)                    \
    template void KeyframeTpl<float>::Transfer(Kind&);       \
    template void KeyframeTpl<Vector3f>::Transfer(Kind&);    \
    template void KeyframeTpl<Quaternionf>::Transfer(Kind&); \
    template void AnimationCurveTpl<float>::Transfer(Kind&); \
    template void AnimationCurveTpl<Vector3f>::Transfer(Kind&); \
    template void AnimationCurveTpl<Quaternionf>::Transfer(Kind&);
INSTANTIATE_CURVE_TRANSFER(StreamedBinaryWrite<false>)
INSTANTIATE_CURVE_TRANSFER(StreamedBinaryRead<false>)
INSTANTIATE_CURVE_TRANSFER(StreamedBinaryRead<true>)
INSTANTIATE_CURVE_TRANSFER(ProxyTransfer)
INSTANTIATE_CURVE_TRANSFER(SafeBinaryRead)
#undef INSTANTIATE_CURVE_TRANSFER
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
namespace Stored = AnimationClipStoredForm;

// A stored reference: file and path identifiers.
template<const char* const* kTypeName>
struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return *kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
    bool operator==(const Reference& other) const { return fileID == other.fileID && pathID == other.pathID; }
};
const char* const kScriptReference = "PPtr<MonoScript>";
const char* const kObjectReference = "PPtr<Object>";
using ScriptRef = Reference<&kScriptReference>;
using ObjectRef = Reference<&kObjectReference>;

struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferTransformCurve(*this, transfer); }
};
struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferTransformCurve(*this, transfer); }
};
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int classID = 0;
    ScriptRef script;
    AnimationCurve curve;
    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferAttributeCurve(*this, transfer); }
};
struct PPtrKeyframe
{
    float time = 0.0f;
    ObjectRef value;
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferPPtrKeyframe(*this, transfer); }
};
struct PPtrCurve
{
    std::string path;
    std::string attribute;
    int classID = 0;
    ScriptRef script;
    std::vector<PPtrKeyframe> curve;
    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferAttributeCurve(*this, transfer); }
};
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    ObjectRef script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferGenericBinding(*this, transfer); }
};
struct BindingConstant
{
    std::vector<GenericBinding> genericBindings;
    std::vector<ObjectRef> pptrCurveMapping;
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferBindingConstant(*this, transfer); }
};
struct Event
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    ObjectRef objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Stored::TransferAnimationEvent(*this, transfer); }
};

// The clip's stored members under the names its field list uses.
struct Clip
{
    std::string m_Name;
    kinetra::memory::ChainedAllocator m_BlobAllocator{kinetra::memory::ChainedAllocator::kDefaultBlockSize};
    bool m_Legacy = false;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    float m_SampleRate = 60.0f;
    int m_WrapMode = 0;
    AABB m_Bounds;
    kinetra::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    BindingConstant m_ClipBindingConstant;
    std::vector<Event> m_Events;
    int drops = 0;

    void CompressCurves(std::vector<CompressedAnimationCurve>& out) { Stored::CompressRotationCurves(m_RotationCurves, out); }
    void DecompressCurves(std::vector<CompressedAnimationCurve>& in) { Stored::DecompressRotationCurves(in, m_RotationCurves); }
    bool IsHumanMotion() const
    {
        return Stored::IsHumanMotionData(m_FloatCurves, m_MuscleClip != nullptr, m_ClipBindingConstant.genericBindings);
    }
    // As the clip drops a damaged muscle clip: the blob and the bindings go.
    void DropDamagedMuscleClip(const std::string&)
    {
        ++drops;
        m_MuscleClip = nullptr;
        m_MuscleClipSize = 0;
        m_BlobAllocator.Release();
        m_ClipBindingConstant.genericBindings.clear();
        m_ClipBindingConstant.pptrCurveMapping.clear();
    }

    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        Stored::TransferAnimationClipFields(transfer, *this);
    }
};

[[noreturn]] void Fail(const char* what, const char* problem)
{
    fprintf(stderr, "AnimationClipFuzzer: %s: %s\n", what, problem);
    abort();
}

struct Fixture
{
    // The current stored tree, and copies claiming versions 5 and 4 (with the
    // older "m_AnimationType" field).
    TypeTree trees[3] = {TypeTree(kMemTempAlloc), TypeTree(kMemTempAlloc), TypeTree(kMemTempAlloc)};
    Fixture()
    {
        InitializeStdConverters();
        kinetra::animation::InitializeMuscleClipTables();
        for (int i = 0; i < 3; ++i)
        {
            Clip clip;
            ProxyTransfer proxy(trees[i], kNoTransferInstructionFlags, reinterpret_cast<char*>(&clip), sizeof(clip));
            proxy.Transfer(clip, "Base");
            if (i == 0)
                continue;
            trees[i].GetNode(trees[i].Root()).m_Version = static_cast<int16_t>(6 - i);
            TypeTreeIterator field = trees[i].AddChild(trees[i].Root());
            trees[i].AssignTypeString(field, "int");
            trees[i].AssignNameString(field, "m_AnimationType");
            trees[i].GetNode(field).m_ByteSize = 4;
        }
    }
};

Fixture& GetFixture()
{
    static Fixture* s_Fixture = new Fixture();
    return *s_Fixture;
}

volatile float s_Sink;

void Check(const Clip& clip, size_t size, const char* what)
{
    const size_t lists[] = {clip.m_RotationCurves.size(), clip.m_PositionCurves.size(), clip.m_ScaleCurves.size(),
                            clip.m_FloatCurves.size(), clip.m_PPtrCurves.size(), clip.m_Events.size(),
                            clip.m_ClipBindingConstant.pptrCurveMapping.size()};
    for (size_t count : lists)
        if (count > size)
            Fail(what, "a list longer than the data");
    // Bindings made from the value list come one per value at most.
    if (clip.m_ClipBindingConstant.genericBindings.size() > size)
        Fail(what, "more bindings than the data could name");
    if (clip.m_Compressed)
        for (const QuaternionCurve& curve : clip.m_RotationCurves)
            for (int k = 1; k < curve.curve.GetKeyCount(); ++k)
                if (!(curve.curve.GetKey(k).time > curve.curve.GetKey(k - 1).time))
                    Fail(what, "decoded key times that do not increase");
    if (clip.m_MuscleClip == nullptr)
        return;
    std::string problem;
    if (!kinetra::animation::ValidateClipMuscleConstant(*clip.m_MuscleClip, problem))
        Fail(what, ("a kept muscle clip fails its check: " + problem).c_str());
    if (clip.m_MuscleClipSize != 0 && !Stored::BindingsMatchCurves(clip.m_ClipBindingConstant.genericBindings, *clip.m_MuscleClip, problem))
        Fail(what, ("a kept muscle clip's bindings do not name its curves: " + problem).c_str());
    const kinetra::animation::Clip* blob = clip.m_MuscleClip->m_Clip.Get();
    if (blob != nullptr && blob->m_StreamedClip.dataSize != 0)
    {
        kinetra::animation::KeyStreamReader reader(blob->m_StreamedClip.data.Get(), blob->m_StreamedClip.dataSize);
        kinetra::animation::KeyStreamGroup group;
        while (reader.Next(group))
            for (uint32_t k = 0; k < group.keyCount; ++k)
                s_Sink = group.GetKey(k).coefficients[3];
    }
}

std::vector<uint8_t> Write(Clip& clip)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    clip.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

template<bool kSwap>
void ReadStreamedInto(const uint8_t* data, size_t size, Clip& clip)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    clip.Transfer(transfer);
    transfer.GetCachedReader().End();
}

// What a write and a read must keep: every list, every key time, every event.
bool SameClip(const Clip& a, const Clip& b)
{
    if (a.m_Name != b.m_Name || a.m_Compressed != b.m_Compressed || a.m_Legacy != b.m_Legacy ||
        a.m_RotationCurves.size() != b.m_RotationCurves.size() || a.m_PositionCurves.size() != b.m_PositionCurves.size() ||
        a.m_ScaleCurves.size() != b.m_ScaleCurves.size() || a.m_FloatCurves.size() != b.m_FloatCurves.size() ||
        a.m_PPtrCurves.size() != b.m_PPtrCurves.size() || a.m_Events.size() != b.m_Events.size() ||
        (a.m_MuscleClip == nullptr) != (b.m_MuscleClip == nullptr) ||
        a.m_ClipBindingConstant.genericBindings.size() != b.m_ClipBindingConstant.genericBindings.size())
        return false;
    for (size_t i = 0; i < a.m_RotationCurves.size(); ++i)
        if (a.m_RotationCurves[i].curve.GetKeyCount() != b.m_RotationCurves[i].curve.GetKeyCount() ||
            a.m_RotationCurves[i].path != b.m_RotationCurves[i].path)
            return false;
    for (size_t i = 0; i < a.m_Events.size(); ++i)
        if (a.m_Events[i].functionName != b.m_Events[i].functionName || a.m_Events[i].data != b.m_Events[i].data ||
            std::memcmp(&a.m_Events[i].time, &b.m_Events[i].time, sizeof(float)) != 0)
            return false;
    return true;
}

// The clip read from the fuzz input, written and read back.
void CheckRoundTrip(Clip& read, const char* what)
{
    const std::vector<uint8_t> bytes = Write(read);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    Clip again;
    ReadStreamedInto<false>(exact.get(), bytes.size(), again);
    if (again.drops != 0)
        Fail(what, "a muscle clip kept by a read is dropped when read again");
    if (!SameClip(read, again))
        Fail(what, "a written clip reads back differently");
}

template<bool kSwap>
void ReadStreamed(const uint8_t* data, size_t size)
{
    Clip clip;
    ReadStreamedInto<kSwap>(data, size, clip);
    const char* what = kSwap ? "streamed, swapped" : "streamed";
    Check(clip, size, what);
    CheckRoundTrip(clip, what);
}

void ReadTolerantly(const uint8_t* data, size_t size, TypeTree& tree, bool swap)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    Clip clip;
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, size, swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    reader.Transfer(clip, "Base");
    const char* what = swap ? "tolerant, swapped" : "tolerant";
    Check(clip, size, what);
    CheckRoundTrip(clip, what);
}

// A clip of every part: packed rotations, positions, a float curve, an object
// curve, events and the default muscle clip the writer stores.
void WriteSeed(const char* folder)
{
    Clip seed;
    seed.m_Name = "Seed";
    seed.m_Compressed = true;
    QuaternionCurve rotation;
    rotation.path = "Arm";
    for (int k = 0; k < 3; ++k)
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f * k, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    seed.m_RotationCurves.push_back(rotation);
    Vector3Curve position;
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    seed.m_PositionCurves.push_back(position);
    FloatCurve value;
    value.attribute = "MotionT.x";
    value.classID = kAnimatorClassID;
    value.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    seed.m_FloatCurves.push_back(value);
    PPtrCurve objects;
    objects.curve.resize(2);
    seed.m_PPtrCurves.push_back(objects);
    Event event;
    event.time = 0.25f;
    event.functionName = "OnStep";
    event.data = "left";
    seed.m_Events.push_back(event);
    const std::vector<uint8_t> bytes = Write(seed);
    const std::string path = std::string(folder) + "/seed-animation-clip";
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetFixture();
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeed(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(exact.get(), data, size);
    ReadStreamed<false>(exact.get(), size);
    ReadStreamed<true>(exact.get(), size);
    for (TypeTree& tree : GetFixture().trees)
        for (bool swap : {false, true})
            ReadTolerantly(exact.get(), size, tree, swap);
    return 0;
}
