// The stored form of an AnimationClip after its name, as templates over the
// clip and its records.
//
// Field order (version 6): "m_Legacy", "m_Compressed", "m_UseHighQualityCurve",
// align, "m_RotationCurves", "m_CompressedRotationCurves", "m_PositionCurves",
// "m_ScaleCurves", "m_FloatCurves", "m_PPtrCurves", "m_SampleRate",
// "m_WrapMode", "m_Bounds", "m_MuscleClipSize", "m_MuscleClip",
// "m_ClipBindingConstant", "m_Events".
//
// In memory a clip always holds plain rotation curves; "m_Compressed" picks the
// list that stores them, the other one stored empty. The reference walk of the
// unused-asset collection (kSkipCompressedRotationCurves) leaves the packed
// list out altogether. The tolerant reader converts older data: float curves
// of the Animator's root motion renamed (version 4 and older, clips that are
// no human motion), "m_AnimationType" 1 meaning legacy (version 5 and older),
// and bindings made from the muscle clip's value list when none were stored.
// After any read the muscle clip is checked once; a damaged one is dropped
// with one error naming the clip, and the curves stay.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Meshes/Compression/CompressedAnimationCurve.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

template<bool kSwap>
class StreamedBinaryWrite;

namespace AnimationClipStoredForm
{
constexpr TransferMetaFlags kHideInEditor = static_cast<TransferMetaFlags>(1);
constexpr TransferMetaFlags kNotEditable = static_cast<TransferMetaFlags>(0x10);
// The instruction bit of the unused-asset collection's reference walk.
constexpr TransferInstructionFlags kSkipCompressedRotationCurves = static_cast<TransferInstructionFlags>(0x02000000);
// A key before this time is lost by the packed form, which starts at 0.
constexpr float kNegativeKeyTime = -0.00001f;

// ---- Records ----

// A curve of a Transform value at a path: "curve", then "path".
template<class Record, class TransferFunction>
void TransferTransformCurve(Record& record, TransferFunction& transfer)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.path, "path");
}

// A curve of a named attribute of a class (and script) at a path.
template<class Record, class TransferFunction>
void TransferAttributeCurve(Record& record, TransferFunction& transfer)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.attribute, "attribute");
    transfer.Transfer(record.path, "path");
    transfer.Transfer(record.classID, "classID");
    transfer.Transfer(record.script, "script");
}

template<class Keyframe, class TransferFunction>
void TransferPPtrKeyframe(Keyframe& key, TransferFunction& transfer)
{
    transfer.Transfer(key.time, "time");
    transfer.Transfer(key.value, "value");
}

// 24 bytes in the stream.
template<class Binding, class TransferFunction>
void TransferGenericBinding(Binding& binding, TransferFunction& transfer)
{
    transfer.Transfer(binding.path, "path");
    transfer.Transfer(binding.attribute, "attribute");
    transfer.Transfer(binding.script, "script");
    transfer.Transfer(binding.classID, "classID");
    transfer.Transfer(binding.customType, "customType");
    transfer.Transfer(binding.isPPtrCurve, "isPPtrCurve");
}

template<class BindingConstant, class TransferFunction>
void TransferBindingConstant(BindingConstant& constant, TransferFunction& transfer)
{
    transfer.Transfer(constant.genericBindings, "genericBindings");
    transfer.Transfer(constant.pptrCurveMapping, "pptrCurveMapping");
}

// The event's stored fields; who fires it is not stored.
template<class Event, class TransferFunction>
void TransferAnimationEvent(Event& event, TransferFunction& transfer)
{
    transfer.Transfer(event.time, "time");
    transfer.Transfer(event.functionName, "functionName");
    transfer.Transfer(event.data, "data");
    transfer.Transfer(event.objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(event.floatParameter, "floatParameter");
    transfer.Transfer(event.intParameter, "intParameter");
    transfer.Transfer(event.messageOptions, "messageOptions");
}

// ---- Packing rotation curves ----

// One packed record per rotation curve, in order. True when a curve with keys
// starts before the packed form's time 0 (its keys come back shifted).
template<class Records>
bool CompressRotationCurves(const Records& curves, std::vector<CompressedAnimationCurve>& out)
{
    out.clear();
    out.resize(curves.size());
    bool negative = false;
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto& curve = curves[i].curve;
        if (curve.GetKeyCount() != 0 && curve.GetKey(0).time < kNegativeKeyTime)
            negative = true;
        out[i].CompressQuatCurve(curves[i]);
    }
    return negative;
}

// Exactly one rotation curve per packed record. The packed times keep only
// hundredths of a second, so keys closer than that decode to equal (or, in a
// damaged record, falling) times; each such key is lifted one float step past
// the key before it, so that the keys keep strictly increasing times.
template<class Records>
void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in, Records& curves)
{
    curves.clear();
    curves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i].DecompressQuatCurve(curves[i]);
        AnimationCurveQuat::KeyframeContainer& keys = curves[i].curve.GetKeys();
        for (size_t k = 1; k < keys.size(); ++k)
            if (!(keys[k].time > keys[k - 1].time))
                keys[k].time = std::nextafter(keys[k - 1].time, INFINITY);
        curves[i].curve.InvalidateCache();
    }
}

// ---- Queries the conversions need ----

inline uint32_t NameID(const std::string& name)
{
    return CRCDone(CRCFeed(CRCBegin(), name.data(), name.size()));
}

// A float curve of the Animator naming a muscle-clip value past the root's
// (slot 14 and up), or, with a muscle clip, any Animator binding.
template<class FloatCurves, class Bindings>
bool IsHumanMotionData(const FloatCurves& floatCurves, bool hasMuscleClip, const Bindings& bindings)
{
    for (const auto& curve : floatCurves)
        if (curve.classID == kAnimatorClassID && kinetra::animation::FindMuscleIndex(NameID(curve.attribute)) > 13)
            return true;
    if (hasMuscleClip)
        for (const auto& binding : bindings)
            if (binding.classID == kAnimatorClassID)
                return true;
    return false;
}

// Older clips named the Animator's root transform as its motion.
template<class FloatCurves>
void RenameRootMotionCurves(FloatCurves& floatCurves)
{
    static const char* const kRenames[7][2] = {{"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"},
                                               {"MotionQ.x", "RootQ.x"}, {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"},
                                               {"MotionQ.w", "RootQ.w"}};
    for (auto& curve : floatCurves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        for (const auto& rename : kRenames)
            if (curve.attribute == rename[0])
            {
                curve.attribute = rename[1];
                break;
            }
    }
}

// Bindings made from the muscle clip's value list, for data that stored none:
// a position, rotation or scale of the Transform at the value's path takes 3,
// 4 or 3 values; any other value is a float of the Animator.
template<class Bindings>
void AppendBindingsFromValues(const kinetra::animation::ClipMuscleConstant* constant, Bindings& bindings)
{
    const kinetra::animation::Clip* clip = constant != nullptr ? constant->m_Clip.Get() : nullptr;
    const kinetra::ValueArrayConstant* values = clip != nullptr ? clip->m_Binding.Get() : nullptr;
    if (values == nullptr || values->m_Count == 0 || values->m_ValueArray.IsNull())
        return;
    const kinetra::ValueConstant* value = values->m_ValueArray.Get();
    const uint32_t position = kinetra::CRCKey(kinetra::ePositionX);
    const uint32_t rotation = kinetra::CRCKey(kinetra::eQuaternionX);
    const uint32_t scale = kinetra::CRCKey(kinetra::eScaleX);
    for (uint32_t index = 0; index < values->m_Count;)
    {
        typename std::decay<decltype(bindings[0])>::type binding{};
        const kinetra::ValueConstant& v = value[index];
        uint32_t advance = 1;
        if (v.m_TypeID == position || v.m_TypeID == rotation || v.m_TypeID == scale)
        {
            binding.path = v.m_ID;
            binding.attribute = v.m_TypeID == position ? 1 : v.m_TypeID == rotation ? 2 : 3;
            binding.classID = kTransformClassID;
            advance = v.m_TypeID == rotation ? 4 : 3;
        }
        else
        {
            binding.path = 0;
            binding.attribute = v.m_ID;
            binding.classID = kAnimatorClassID;
        }
        bindings.push_back(binding);
        index += advance;
    }
}

// Whether the bindings account for the muscle clip's curves: a Transform's
// position or scale takes three curves, its rotation four, anything else one,
// the curves of one binding lie in one part, and together they are the clip's.
template<class Bindings>
bool BindingsMatchCurves(const Bindings& bindings, const kinetra::animation::ClipMuscleConstant& constant, std::string& problem)
{
    const kinetra::animation::Clip* clip = constant.m_Clip.Get();
    const uint64_t streamed = clip != nullptr ? clip->m_StreamedClip.curveCount : 0;
    const uint64_t dense = clip != nullptr ? clip->m_DenseClip.m_CurveCount : 0;
    const uint64_t total = kinetra::animation::GetClipCurveCount(constant);
    auto part = [&](uint64_t curve) { return curve < streamed ? 0 : curve < streamed + dense ? 1 : 2; };
    uint64_t curve = 0;
    for (const auto& binding : bindings)
    {
        const bool transform = binding.classID == kTransformClassID || binding.classID == kRectTransformClassID;
        const uint64_t count = transform && binding.attribute >= 1 && binding.attribute <= 3 ? (binding.attribute == 2 ? 4 : 3) : 1;
        if (curve + count > total || part(curve) != part(curve + count - 1))
        {
            problem = "its bindings do not fit its " + std::to_string(total) + " curves";
            return false;
        }
        curve += count;
    }
    if (curve != total)
    {
        problem = "its bindings name " + std::to_string(curve) + " of its " + std::to_string(total) + " curves";
        return false;
    }
    return true;
}

// ---- The field list ----

template<class TransferFunction>
constexpr bool kIsTolerantRead = std::is_same<TransferFunction, SafeBinaryRead>::value;
// The kinds that fill the clip and the one that stores it (the reference pass
// does neither).
template<class TransferFunction>
struct IsReadingKind : std::false_type
{
};
template<bool kSwap>
struct IsReadingKind<StreamedBinaryRead<kSwap>> : std::true_type
{
};
template<>
struct IsReadingKind<SafeBinaryRead> : std::true_type
{
};
template<class TransferFunction>
struct IsWritingKind : std::false_type
{
};
template<bool kSwap>
struct IsWritingKind<StreamedBinaryWrite<kSwap>> : std::true_type
{
};

template<class TransferFunction, class Clip>
void TransferRotationCurves(TransferFunction& transfer, Clip& clip)
{
    const bool skipPacked = clip.m_Compressed && HasFlag(transfer.GetFlags(), kSkipCompressedRotationCurves);
    if (!clip.m_Compressed)
    {
        transfer.Transfer(clip.m_RotationCurves, "m_RotationCurves", kHideInEditor);
        // Stored empty; whatever a file holds here is read and dropped.
        std::vector<CompressedAnimationCurve> packed;
        transfer.Transfer(packed, "m_CompressedRotationCurves", kHideInEditor);
        return;
    }
    typename std::decay<decltype(clip.m_RotationCurves)>::type unpacked;
    transfer.Transfer(unpacked, "m_RotationCurves", kHideInEditor);
    if (skipPacked)
        return;
    std::vector<CompressedAnimationCurve> packed;
    if constexpr (IsWritingKind<TransferFunction>::value)
        clip.CompressCurves(packed);
    transfer.Transfer(packed, "m_CompressedRotationCurves", kHideInEditor);
    if constexpr (IsReadingKind<TransferFunction>::value)
    {
        if (transfer.DidReadLastProperty())
            clip.DecompressCurves(packed);
    }
}

template<class TransferFunction, class Clip>
void TransferAnimationClipFields(TransferFunction& transfer, Clip& clip)
{
    transfer.SetVersion(6);
    transfer.Transfer(clip.m_Legacy, "m_Legacy");
    transfer.Transfer(clip.m_Compressed, "m_Compressed", kNotEditable);
    transfer.Transfer(clip.m_UseHighQualityCurve, "m_UseHighQualityCurve", kNotEditable);
    transfer.Align();
    TransferRotationCurves(transfer, clip);
    transfer.Transfer(clip.m_PositionCurves, "m_PositionCurves", kHideInEditor);
    transfer.Transfer(clip.m_ScaleCurves, "m_ScaleCurves", kHideInEditor);
    transfer.Transfer(clip.m_FloatCurves, "m_FloatCurves", kHideInEditor);
    transfer.Transfer(clip.m_PPtrCurves, "m_PPtrCurves", kHideInEditor);
    transfer.Transfer(clip.m_SampleRate, "m_SampleRate");
    transfer.Transfer(clip.m_WrapMode, "m_WrapMode");
    transfer.Transfer(clip.m_Bounds, "m_Bounds");
    if constexpr (kIsTolerantRead<TransferFunction>)
    {
        if (transfer.IsVersionSmallerOrEqual(4) && !clip.IsHumanMotion())
            RenameRootMotionCurves(clip.m_FloatCurves);
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            int animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            clip.m_Legacy = animationType == 1;
        }
    }
    void* userData = transfer.GetUserData();
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&clip.m_BlobAllocator));
    TransferBlobSerialize(clip.m_MuscleClip, "m_MuscleClip", clip.m_MuscleClipSize, "m_MuscleClipSize", transfer);
    transfer.SetUserData(userData);
    transfer.Transfer(clip.m_ClipBindingConstant, "m_ClipBindingConstant");
    if constexpr (kIsTolerantRead<TransferFunction>)
    {
        // Appended only to data that stored no bindings: bindings that were
        // stored already name the curves, in curve order.
        if (clip.m_ClipBindingConstant.genericBindings.empty())
            AppendBindingsFromValues(clip.m_MuscleClip, clip.m_ClipBindingConstant.genericBindings);
    }
    transfer.Transfer(clip.m_Events, "m_Events", kHideInEditor);
    if (!clip.m_Events.empty())
        AnimationClip::NoteEventsMayExist();
    if constexpr (IsReadingKind<TransferFunction>::value)
    {
        if (clip.m_MuscleClip != nullptr)
        {
            std::string problem;
            if (!kinetra::animation::ValidateClipMuscleConstant(*clip.m_MuscleClip, problem) ||
                (clip.m_MuscleClipSize != 0 && !BindingsMatchCurves(clip.m_ClipBindingConstant.genericBindings, *clip.m_MuscleClip, problem)))
                clip.DropDamagedMuscleClip(problem);
        }
    }
}
}  // namespace AnimationClipStoredForm
