// Reads arbitrary bytes as a whole AnimationClip's stored form (its name, then
// every field the clip stores: curves of each kind, packed rotation curves,
// bounds, the muscle clip and its bindings, events) into the real clip on the
// object model, through either streamed reader or through the tolerant reader
// over the clip's stored tree of the current version or of versions 5 and 4
// (whose reads convert older data). The clip then awakes, as a load does, and
// is used: sampled onto a hierarchy at several times, its muscle clip
// evaluated, and, when it is a legacy clip, played by an Animation component
// for a few frames with its events.
//
// Whatever the bytes, the reads stay inside them (an allocation of exactly
// their size), build no list longer than the bytes could fill, decode packed
// rotation curves to strictly increasing times, keep a muscle clip only when
// it passes its check and its bindings name its curves, and a clip read once
// by a streamed reader writes and reads back to the same bytes (to the same
// shape when its rotation curves are packed, which every write packs anew).
//
// Input: a header byte (the low two bits choose the reader: streamed, or the
// tolerant reader over the current tree, version 5's or version 4's; bit 3
// the byte order; bit 4 cuts the record at the input's end), then bytes laid
// over the seed clip's stored record from its start, read into a clip made
// anew for the input. The seed clip's record in both byte orders goes to
// VEZOD_FUZZ_SEED_DIR as seeds when it is set, with a clip holding the
// animation runtime's fixture muscle clip (read whole: the cut bit set).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationClipStoredForm.h"
#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/AnimTool/AnimationScene.h"

using EngineFuzz::Check;

namespace
{
struct Clips
{
    AnimationScene* scene = nullptr;
    Vezod::GameObject* root = nullptr;
    AnimationClip* clip = nullptr;
    Animation* animation = nullptr;
    std::vector<uint8_t> defaults[2];
    // The clip's stored tree, and copies claiming versions 5 and 4 (with the
    // older "m_AnimationType" field).
    TypeTree* trees[3] = {};
};
Clips s_Clips;

// A clip of every part: packed rotations of a child, positions of the root, a
// float curve of the Animator, events.
void MakeSeedClip(AnimationClip& clip)
{
    clip.SetCompressed(true);
    AddRotationCurve(clip, "Arm", {FlatKey(0.0f, Quaternionf(0, 0, 0, 1)), FlatKey(0.5f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)),
                                   FlatKey(1.0f, Quaternionf(0, 1, 0, 0))});
    AddPositionCurve(clip, "", {FlatKey(0.0f, Vector3f(1, 2, 3)), FlatKey(1.0f, Vector3f(3, 2, 1))});
    AddFloatCurve(clip, "", kAnimatorClassID, "MotionT.x", {FlatKey(0.0f, 1.0f), FlatKey(1.0f, 0.0f)});
    AnimationClip::Events events(2);
    events[0].time = 0.25f;
    events[0].functionName = "OnStep";
    events[0].data = "left";
    events[1].time = 1.0f;
    events[1].functionName = "OnEnd";
    clip.SetRuntimeEvents(events);
}

void Build()
{
    EngineFuzz::SetName("FuzzAnimationClip");
    EngineFuzz::StartClasses(true);
    // As the player's animation module does before any clip is read.
    kinetra::animation::InitializeMuscleClipTables();
    MarkAnimationEngineStarted();
    Clips& c = s_Clips;
    c.scene = new AnimationScene();
    c.root = &c.scene->MakeObject("Root");
    c.scene->MakeObject("Arm", c.root);
    c.clip = &c.scene->MakeClip("Seed", kWrapModeLoop, true);
    MakeSeedClip(*c.clip);
    c.animation = &c.scene->AddAnimation(*c.root, {});
    c.defaults[0] = WriteStreamed<false>(*c.clip);
    c.defaults[1] = WriteStreamed<true>(*c.clip);
    for (int i = 0; i < 3; ++i)
    {
        c.trees[i] = new TypeTree(kMemTempAlloc);
        TypeTree& tree = *c.trees[i];
        GenerateTypeTree(*c.clip, tree);
        if (i == 0)
            continue;
        tree.GetNode(tree.Root()).m_Version = static_cast<int16_t>(6 - i);
        TypeTreeIterator field = tree.AddChild(tree.Root());
        tree.AssignTypeString(field, "int");
        tree.AssignNameString(field, "m_AnimationType");
        tree.GetNode(field).m_ByteSize = 4;
    }
}

void CheckClip(AnimationClip& clip, size_t size)
{
    const size_t lists[] = {clip.GetRotationCurves().size(), clip.GetPositionCurves().size(), clip.GetScaleCurves().size(),
                            clip.GetFloatCurves().size(),    clip.GetPPtrCurves().size(),     clip.GetEvents().size(),
                            clip.GetBindingConstant().pptrCurveMapping.size()};
    for (size_t count : lists)
        Check(count <= size, "a list longer than the data");
    Check(clip.GetBindingConstant().genericBindings.size() <= size, "more bindings than the data could name");
    if (clip.GetCompressed())
        for (const AnimationClip::QuaternionCurve& curve : clip.GetRotationCurves())
            for (int k = 1; k < curve.curve.GetKeyCount(); ++k)
                Check(curve.curve.GetKey(k).time > curve.curve.GetKey(k - 1).time, "decoded key times that do not increase");
    const kinetra::animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    if (muscle == nullptr)
        return;
    std::string problem;
    Check(kinetra::animation::ValidateClipMuscleConstant(*muscle, problem), "a kept muscle clip fails its check");
    Check(AnimationClipStoredForm::BindingsMatchCurves(clip.GetBindingConstant().genericBindings, *muscle, problem),
          "a kept muscle clip's bindings do not name its curves");
}

// What a write and a read back must keep of a clip. Packed rotation curves
// are packed anew at every write, truncating each value and each key time to
// its step, so a packed clip keeps its shape (every list, every key count,
// every path and event) rather than its bytes.
std::string Shape(AnimationClip& clip)
{
    std::string shape = std::string(clip.GetName()) + "|" + std::to_string(clip.GetCompressed()) + std::to_string(clip.IsLegacy());
    const size_t lists[] = {clip.GetRotationCurves().size(), clip.GetPositionCurves().size(), clip.GetScaleCurves().size(),
                            clip.GetFloatCurves().size(),    clip.GetPPtrCurves().size(),     clip.GetEvents().size(),
                            clip.GetBindingConstant().genericBindings.size()};
    for (size_t count : lists)
        shape += "|" + std::to_string(count);
    for (const AnimationClip::QuaternionCurve& curve : clip.GetRotationCurves())
        shape += "|" + curve.path + ":" + std::to_string(curve.curve.GetKeyCount());
    for (const AnimationEvent& event : clip.GetEvents())
    {
        uint32_t bits;
        std::memcpy(&bits, &event.time, sizeof(bits));
        shape += "|" + event.functionName + ":" + event.data + ":" + std::to_string(bits);
    }
    shape += clip.GetRuntimeAsset() != nullptr ? "|muscle" : "|none";
    return shape;
}

// A clip read once writes bytes that read back whole; unpacked, they write
// again the same, packed, they read back to the same shape.
template<bool kSwap>
void CheckWritesBack(AnimationClip& clip)
{
    if (!clip.GetCompressed())
    {
        EngineFuzz::CheckWritesBackWhole<kSwap>(clip);
        return;
    }
    const std::string shape = Shape(clip);
    const std::vector<uint8_t> written = WriteStreamed<kSwap>(clip);
    const ReadResult again = ReadStreamed<kSwap>(clip, written);
    Check(!again.outOfBounds && again.endPosition == written.size(), "a written clip does not read back whole");
    Check(Shape(clip) == shape, "a written packed clip reads back to another shape");
}

volatile float s_Sink;

// The muscle clip's curves at the times, as a clip playable samples them.
void EvaluateMuscleClip(const AnimationClip& clip, const float* times, size_t count)
{
    const kinetra::animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
        return;
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    const kinetra::animation::Clip& blob = *muscle->m_Clip.Get();
    kinetra::animation::ClipMemory* memory = kinetra::animation::CreateClipMemory(blob, allocator);
    kinetra::animation::ClipOutput* output = kinetra::animation::CreateClipOutput(blob, allocator);
    if (memory != nullptr && output != nullptr)
        for (size_t i = 0; i < count; ++i)
        {
            kinetra::animation::ClipInput input;
            input.m_Time = times[i];
            kinetra::animation::EvaluateClip(blob, input, *memory, *output);
            for (uint32_t k = 0; k < output->m_Count; ++k)
                s_Sink = output->m_Values[k];
        }
    kinetra::animation::DestroyClipOutput(output, allocator);
    kinetra::animation::DestroyClipMemory(memory, allocator);
}

void UseClip(AnimationClip& clip)
{
    Clips& c = s_Clips;
    clip.AwakeFromLoad(kDidLoadFromDisk);
    const std::pair<float, float> range = clip.GetRange();
    const float length = clip.GetLength();
    s_Sink = range.first + range.second + length;
    // Forward, then back to the start and past both ends, as scripts may ask.
    const float times[] = {0.0f, 0.25f, range.second * 0.5f, range.second, 0.0f, -1.0f, 1e6f};
    for (float t : times)
        SampleAnimation(*c.root, clip, t, clip.GetWrapMode());
    EvaluateMuscleClip(clip, times, sizeof(times) / sizeof(times[0]));
    if (!clip.IsLegacy())
        return;
    c.animation->AddClip(clip);
    c.animation->Play(clip.GetName(), Animation::kPlayModeStopAll);
    for (int frame = 0; frame < 6; ++frame)
        c.scene->RunFrame();
    c.animation->Sample();
    c.animation->RemoveClip(clip);
}

template<bool kSwap>
void ReadOne(int reader, const uint8_t* data, size_t size, bool cut)
{
    Clips& c = s_Clips;
    // Each input is a clip loaded anew: made, read, awoken, used, destroyed.
    AnimationClip& clip = *static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip.Reset();
    const std::vector<uint8_t>& defaults = c.defaults[kSwap ? 1 : 0];
    const std::vector<uint8_t> record = EngineFuzz::Overlay(defaults, 0, data, size, cut);
    if (reader == 0)
    {
        if (!ReadStreamed<kSwap>(clip, record).outOfBounds)
        {
            CheckClip(clip, record.size());
            CheckWritesBack<kSwap>(clip);
        }
    }
    else
    {
        EngineFuzz::ReadTolerant(clip, record, kSwap, *c.trees[reader - 1]);
        CheckClip(clip, record.size());
    }
    UseClip(clip);
    DestroySingleObject(&clip);
}
}  // namespace

namespace
{
// A clip with no curves or events and the seven float bindings of the
// animation runtime's fixture muscle clip, whose default muscle clip (its
// size word and an empty root, as the writer stores them) is replaced by that
// fixture in the byte order, so the inputs reach a muscle clip that loads.
std::vector<uint8_t> MuscleClipSeed(bool swap)
{
    const std::string source = __FILE__;
    const size_t tests = source.rfind("Tests/AnimationClips/");
    if (tests == std::string::npos)
        return {};
    const std::string path =
        source.substr(0, tests) + "Tests/AnimationRuntime/Fixtures/" + (swap ? "muscle-clip-be.bin" : "muscle-clip-le.bin");
    std::vector<uint8_t> fixture;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) != 0;)
            fixture.insert(fixture.end(), buffer, buffer + got);
        std::fclose(file);
    }
    AnimationClip& clip = *static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip.Reset();
    clip.SetName("Muscle");
    const size_t bindings = 7;
    for (size_t i = 0; i < bindings; ++i)
    {
        VezodEngine::Animation::GenericBinding binding;
        binding.path = 0;
        binding.attribute = 100u + static_cast<uint32_t>(i);
        binding.classID = kAnimatorClassID;
        clip.GetBindingConstant().genericBindings.push_back(binding);
    }
    std::vector<uint8_t> bytes = swap ? WriteStreamed<true>(clip) : WriteStreamed<false>(clip);
    DestroySingleObject(&clip);
    // The bindings (a count and 24 bytes each), the object-reference and the
    // event counts follow the muscle clip.
    const size_t tail = 4 + 24 * bindings + 4 + 4, defaultMuscleClip = 4 + 1872;
    if (fixture.empty() || bytes.size() < tail + defaultMuscleClip)
        return {};
    const size_t start = bytes.size() - tail - defaultMuscleClip;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(start + defaultMuscleClip));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(start), fixture.begin(), fixture.end());
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Build();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        for (int swap = 0; swap < 2; ++swap)
        {
            const uint8_t header = static_cast<uint8_t>(swap << 3);
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(swap), header, s_Clips.defaults[swap], 0);
            const std::vector<uint8_t> muscle = MuscleClipSeed(swap != 0);
            if (!muscle.empty())
                EngineFuzz::WriteSeed(folder, "seed-muscle-" + std::to_string(swap), static_cast<uint8_t>(header | 16), muscle, 0);
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const int reader = header & 3;
    const bool cut = (header & 16) != 0;
    if ((header & 8) != 0)
        ReadOne<true>(reader, data + 1, size - 1, cut);
    else
        ReadOne<false>(reader, data + 1, size - 1, cut);
    return 0;
}
