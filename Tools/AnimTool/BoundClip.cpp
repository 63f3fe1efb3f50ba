/*
 * Puts a muscle clip into an AnimationClip by editing the clip's stored bytes and reading them
 * back, so the clip's own read builds the runtime data. FillBoundClip turns plain curve values
 * into a muscle constant, writes that as a blob, sets the bindings and hands the blob to
 * InstallMuscleClipBytes; MakeBoundClip does the same on a clip it gets from the scene. The
 * bindings have to be in place before the install, because their count fixes where the blob sits
 * in the stored bytes.
 */
#include "Tools/AnimTool/BoundClip.h"

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tests/AnimationRuntime/Support/ClipBuilder.h"
#include "Tools/AnimTool/AnimationScene.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace animtool
{
namespace
{
// A stored blob on its own, in its own allocator.
struct StoredMuscleClip
{
    kinetra::memory::ChainedAllocator allocator;
    kinetra::animation::ClipMuscleConstant* root = nullptr;
    uint32_t size = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        void* userData = transfer.GetUserData();
        // The user data is lent for this one transfer and put back afterwards. The cast to the
        // base comes first because a void pointer keeps no type: turning it back into an Allocator
        // pointer needs exactly that address.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
        transfer.SetUserData(userData);
    }
};
}  // namespace

bool InstallMuscleClipBytes(AnimationClip& clip, const std::vector<uint8_t>& blob, std::string& error)
{
    const auto& bindings = clip.GetBindingConstant().genericBindings;
    // The tail worked out below allows the object mapping four bytes, its count alone, so entries
    // in it would shift the cut.
    if (!clip.GetBindingConstant().pptrCurveMapping.empty())
    {
        error = "a clip with object-reference keys cannot take a muscle clip here";
        return false;
    }
    // The stored form ends with the blob, the bindings, the object mapping
    // and the events; the events are set aside so that the tail is known.
    AnimationClip::Events events;
    events.swap(clip.GetEvents());
    std::vector<uint8_t> bytes;
    WriteObjectData(clip, false, kNoTransferInstructionFlags, bytes);
    // A null root writes the blob's empty form, whose length is what gets cut out; the clip's own
    // blob has to be empty on entry for that to fit.
    StoredMuscleClip none;
    std::vector<uint8_t> emptyBlob;
    WriteStreamed<false>(kNoTransferInstructionFlags, emptyBlob, [&](StreamedBinaryWrite<false>& transfer) { none.Transfer(transfer); });
    // Binding count, 24 bytes a binding, mapping count, event count: two bindings give 4 + 48 + 4
    // + 4 = 60.
    const size_t tail = 4 + 24 * bindings.size() + 4 + 4;
    if (bytes.size() < tail + emptyBlob.size())
    {
        clip.GetEvents().swap(events);
        error = "the clip's stored form is shorter than its tail";
        return false;
    }
    const size_t start = bytes.size() - tail - emptyBlob.size();
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(start + emptyBlob.size()));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(start), blob.begin(), blob.end());
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    clip.VirtualRedirectTransfer(transfer);
    // The read has to use up exactly the bytes given. The events return only after it, since the
    // spliced bytes hold an empty event list.
    const bool whole = transfer.GetCachedReader().End() == array.size();
    clip.GetEvents().swap(events);
    if (!whole || clip.GetRuntimeAsset() == nullptr)
    {
        error = "the clip did not take its muscle clip";
        return false;
    }
    return true;
}

bool FillBoundClip(AnimationClip& clip, const std::vector<DenseCurve>& dense, const std::vector<float>& constants,
                   const std::vector<VezodEngine::Animation::GenericBinding>& bindings, std::string& error,
                   const std::vector<std::pair<int, int>>& muscles, bool loopTime)
{
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    kinetratest::ClipDescription d;
    d.denseFrames = 2;
    d.denseCurves = static_cast<uint32_t>(dense.size());
    d.sampleRate = 1.0f;
    // Samples lie frame by frame: curves {1, 2} and {3, 4} give 1, 3, 2, 4.
    for (const DenseCurve& curve : dense)
        d.samples.push_back(curve.first);
    for (const DenseCurve& curve : dense)
        d.samples.push_back(curve.last);
    d.constants = constants;
    kinetra::animation::Clip* curves = kinetratest::BuildClip(d, alloc);
    kinetra::animation::ClipMuscleConstant constant;
    constant.m_Clip.Set(curves);
    constant.m_StartTime = 0.0f;
    constant.m_StopTime = 1.0f;
    constant.m_LoopTime = loopTime;
    // Loop deltas: each curve's value at the start and at the stop.
    std::vector<kinetra::animation::ValueDelta> deltas;
    for (const DenseCurve& curve : dense)
        deltas.push_back({curve.first, curve.last});
    for (float value : constants)
        deltas.push_back({value, value});
    constant.m_ValueArrayCount = static_cast<uint32_t>(deltas.size());
    // Deltas run in curve order, dense curves first, so with two dense curves the first constant
    // is curve 2. The constant only points at the vector, which must stay alive and unresized
    // until the blob is written.
    constant.m_ValueArrayDelta.Set(deltas.data());
    for (const std::pair<int, int>& muscle : muscles)
        constant.m_IndexArray[muscle.first] = muscle.second;
    std::vector<uint8_t> blob;
    WriteStreamed<false>(kNoTransferInstructionFlags, blob, [&](StreamedBinaryWrite<false>& transfer) {
        uint32_t size = 4096;
        transfer.Transfer(size, "m_MuscleClipSize");
        transfer.Transfer(constant, "m_MuscleClip");
    });
    // The constant points at these curves, so they can go only once the blob is written.
    kinetra::animation::DestroyClip(curves, alloc);

    clip.GetBindingConstant().genericBindings.clear();
    for (const VezodEngine::Animation::GenericBinding& binding : bindings)
        clip.GetBindingConstant().genericBindings.push_back(binding);
    return InstallMuscleClipBytes(clip, blob, error);
}

AnimationClip* MakeBoundClip(AnimationScene& scene, const char* name, const std::vector<DenseCurve>& dense, const std::vector<float>& constants,
                             const std::vector<VezodEngine::Animation::GenericBinding>& bindings, std::string& error,
                             const std::vector<std::pair<int, int>>& muscles, bool loopTime)
{
    AnimationClip& clip = scene.MakeClip(name, 0, false);
    // On failure the new clip is not destroyed here; the caller gets null and the reason.
    return FillBoundClip(clip, dense, constants, bindings, error, muscles, loopTime) ? &clip : nullptr;
}
}  // namespace animtool
