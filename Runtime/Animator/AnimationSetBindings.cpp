/*
 * Merges the bindings of a list of clips into one shared value layout and records, for each clip,
 * which of its curves feeds which value. The builder works in passes over one map: the first
 * collects the distinct bindings and decides which are constant, the second numbers them by value
 * type, the third writes each clip's tables from those numbers. The value array is filled in the
 * same order, so an index in a clip's table and one in the value array name the same value. The
 * controller overloads end in that builder and then add a mask per layer. Everything comes from
 * the caller's allocator, which destruction needs again.
 */
#include "Runtime/Animator/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Clips/Clip.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/Objects/ClassIDs.h"

namespace VezodEngine
{
namespace Animation
{
namespace
{
// State of a binding while the clips are walked. It goes from not seen to constant to varying, or
// straight to varying, and never back, so a single clip can settle it for the whole list.
enum ConstantState
{
    kNotSeen = 0,
    kConstant = 2,
    kVarying = 3
};

// The first pass fills the curve count and the constant state, the numbering pass the type and
// index; FillClipBindings then reads them for each clip that has the binding.
struct BoundIndex
{
    // kLastType with index -1 marks a binding without a value slot, such as a muscle.
    int valueType = kinetra::kLastType;
    int valueIndex = -1;
    int curveCount = -1;
    int constantState = kNotSeen;
    // Room for a rotation, the widest Transform value. Only the first curveCount floats are set,
    // and they matter only while the state is constant.
    float constantValues[4] = {};
};

// The key's ordering decides which bindings of different clips are one and the same value, and it
// also fixes the order in which values are numbered.
typedef std::map<GenericBinding, BoundIndex> BindingMap;

// Both walks over a clip add up these counts to find where the next binding's curves begin, so a
// wrong count would shift every binding after it.
int CurveCountOf(const GenericBinding& binding)
{
    return binding.classID == kTransformClassID ? GetCurveCountForBindingType(binding.attribute) : 1;
}

// Raw storage, no constructors run. A count of zero gives null without asking the allocator, so
// null can mean an empty array. Alignment is raised to at least 4: an int16_t table gets 4, not 2.
template<class T>
T* AllocateSetArray(kinetra::memory::Allocator& alloc, size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
}

// One entry per value of a type; -1 stays where the clip has no curve for that value.
int16_t* AllocateIndexTable(kinetra::memory::Allocator& alloc, uint32_t count)
{
    int16_t* table = AllocateSetArray<int16_t>(alloc, count);
    for (uint32_t i = 0; table != nullptr && i < count; ++i)
        table[i] = -1;
    return table;
}

// A curve index kept in 16 bits: clips with more curves leave the value
// unanimated rather than pointing at a wrapped-around curve.
int16_t CurveIndex(int curve)
{
    // 32767 is kept; 32768 gives -1, where a bare cast would have wrapped it to -32768.
    return curve >= 0 && curve <= 32767 ? static_cast<int16_t>(curve) : int16_t(-1);
}

const kinetra::animation::ClipMuscleConstant* RuntimeDataOf(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    const kinetra::animation::ClipMuscleConstant* constant = clip->GetRuntimeAsset();
    return constant != nullptr && constant->m_Clip.Get() != nullptr ? constant : nullptr;
}

// Walks the clip's bindings in their stored order, keeping a running curve number, and writes that
// number into the table of the binding's type at the binding's value index. Along the way it finds
// how many leading curves must be sampled when constant Transform curves are left out.
void FillClipBindings(AnimationClip& clip, const kinetra::animation::ClipMuscleConstant& constant, const BindingMap& map,
                      const kinetra::animation::AnimationSet& set, const uint32_t counts[5], kinetra::memory::Allocator& alloc,
                      kinetra::animation::AnimationSetClip& entry)
{
    kinetra::animation::ClipBindings& bindings = entry.m_Bindings;
    bindings.m_FloatIndex = AllocateIndexTable(alloc, counts[0]);
    bindings.m_IntIndex = AllocateIndexTable(alloc, counts[1]);
    bindings.m_PositionIndex = AllocateIndexTable(alloc, counts[2]);
    bindings.m_QuaternionIndex = AllocateIndexTable(alloc, counts[3]);
    bindings.m_ScaleIndex = AllocateIndexTable(alloc, counts[4]);
    const dynamic_array<PPtr<Object> >& references = clip.GetBindingConstant().pptrCurveMapping;
    // Borrowed from the clip's own array, not copied, so that array must not be resized or freed
    // while the set is in use.
    bindings.m_IntegerTable = references.empty() ? nullptr : references.data();
    bindings.m_IntegerTableCount = static_cast<uint32_t>(references.size());
    (void)set;

    int curve = 0;
    uint32_t compact = 0;
    for (const GenericBinding& binding : clip.GetBindingConstant().genericBindings)
    {
        // The lookup cannot miss: the first pass put in the bindings of each clip that passes
        // RuntimeDataOf, and only those clips get here.
        const BoundIndex& index = map.find(binding)->second;
        int16_t* table = nullptr;
        switch (index.valueType)
        {
            case kinetra::kFloatType: table = bindings.m_FloatIndex; break;
            case kinetra::kInt32Type: table = bindings.m_IntIndex; break;
            case kinetra::kPositionType: table = bindings.m_PositionIndex; break;
            case kinetra::kQuaternionType: table = bindings.m_QuaternionIndex; break;
            case kinetra::kScaleType: table = bindings.m_ScaleIndex; break;
            default: break;
        }
        if (table != nullptr && index.valueIndex >= 0)
            table[index.valueIndex] = CurveIndex(curve);
        // Advances for bindings without a slot too, since their curves still take up room. A
        // position, a muscle and a rotation start at curves 0, 3 and 4.
        curve += index.curveCount;
        // The last varying binding sets the length, and constants before it stay inside. A varying
        // position, a constant rotation and a varying float (3, 4 and 1 curves) give 8; without
        // the float it is 3.
        if (index.constantState == kVarying)
            compact = static_cast<uint32_t>(curve);
    }
    // Muscle curves are sampled whatever their place.
    for (int32_t muscle : constant.m_IndexArray)
        compact = std::max(compact, static_cast<uint32_t>(std::max(muscle, 0)) + 1u);
    // The highest muscle index can raise the count: index 20 turns 8 into 21. A negative index is
    // taken as 0 and so still asks for one curve.
    entry.m_CompactCurveCount = compact;
}

// Copies bytes, so T must be trivially copyable. An empty list gives null.
template<class T>
T* CopyList(const std::vector<T>& list, kinetra::memory::Allocator& alloc)
{
    T* copy = AllocateSetArray<T>(alloc, list.size());
    if (copy != nullptr)
        std::memcpy(static_cast<void*>(copy), list.data(), sizeof(T) * list.size());
    return copy;
}
}  // namespace

// Entry k of the set belongs to clips[k], even when that clip is null or has no runtime data.
// Returns null when the set or the result block cannot be allocated.
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, int layerCount,
                                                 const kinetra::ValueArrayConstant* parameters, kinetra::memory::Allocator& alloc)
{
    using namespace kinetra::animation;
    const uint32_t clipCount = static_cast<uint32_t>(clips.size());
    // A negative layer count becomes 0 here, before the cast to unsigned would make it huge.
    AnimationSet* set = CreateAnimationSet(clipCount, static_cast<uint32_t>(std::max(layerCount, 0)), parameters != nullptr ? parameters->m_Count : 0, alloc);
    if (set == nullptr)
        return nullptr;
    set->m_IntegerStride = 4;

    // Distinct bindings, with the constant detection of Transform values.
    BindingMap map;
    for (uint32_t k = 0; k < clipCount; ++k)
    {
        AnimationClip* clip = clips[k];
        AnimationSetClip& entry = set->m_Clips[k];
        entry.m_Clip = clip;
        entry.m_InstanceID = clip != nullptr ? clip->GetInstanceID() : 0;
        const ClipMuscleConstant* constant = RuntimeDataOf(clip);
        if (constant == nullptr)
            continue;
        // Clips without runtime data have already been skipped: they keep their pointer and
        // instance ID but add nothing to the map.
        entry.m_HasRuntimeData = true;
        entry.m_StartTime = constant->m_StartTime;
        entry.m_StopTime = constant->m_StopTime;
        entry.m_AverageDuration = clip->GetAverageDuration();
        // One clip with motion curves is enough to set this for the whole set.
        if (HasMotionCurves(*constant))
            set->m_HasRootMotion = true;
        const Clip& curves = *constant->m_Clip.Get();
        // Curves are numbered streamed first, then dense, then constant: with 4 streamed and 3
        // dense curves the constant ones begin at 7.
        const uint64_t constantStart = uint64_t(curves.m_StreamedClip.curveCount) + curves.m_DenseClip.m_CurveCount;
        uint64_t curve = 0;
        for (const GenericBinding& binding : clip->GetBindingConstant().genericBindings)
        {
            const int curveCount = CurveCountOf(binding);
            BoundIndex& index = map[binding];
            index.curveCount = curveCount;
            // The first test keeps the unsigned subtraction from wrapping; the second wants the
            // whole binding inside the constant data. With a start of 7 and 10 constants, a
            // position at curve 7 passes (0 + 3 <= 10), while a rotation at curve 14 fails (7 + 4
            // > 10) and counts as varying.
            const bool inConstants = curve >= constantStart && curve - constantStart + curveCount <= curves.m_ConstantClip.dataSize;
            // Only Transform bindings can become constant; floats, references and muscles count as
            // varying even when a clip stores them as constants.
            if (inConstants && binding.classID == kTransformClassID)
            {
                const float* values = curves.m_ConstantClip.data.Get() + (curve - constantStart);
                // The first clip with the binding supplies the reference values and later ones are
                // compared with them. Clips that lack the binding have no say, so a constant found
                // in one clip alone stays constant. 0.0 and -0.0 differ in their bits and make the
                // binding varying.
                if (index.constantState == kNotSeen)
                {
                    index.constantState = kConstant;
                    std::memcpy(index.constantValues, values, sizeof(float) * curveCount);
                }
                // Byte for byte: a constant is shared only when every clip
                // stores the very same bits.
                else if (index.constantState == kConstant && std::memcmp(index.constantValues, values, sizeof(float) * curveCount) != 0)
                    index.constantState = kVarying;
            }
            else
                index.constantState = kVarying;
            curve += curveCount;
        }
    }

    // Varying bindings first, then the constant ones, each in map order.
    std::vector<BindingMap::iterator> order;
    // The list holds iterators into the map, so numbers written through them land in the records
    // that FillClipBindings looks up later.
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second.constantState == kVarying)
            order.push_back(it);
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second.constantState == kConstant)
            order.push_back(it);

    // The next free index of each type while numbering, and afterwards the length of each clip's
    // tables.
    uint32_t counts[5] = {};   // float, integer, position, rotation, scale
    std::vector<GenericBinding> floats, references;
    std::vector<TransformBinding> transforms;
    std::vector<float> constants;
    int nonConstant = 0;
    // Each type is numbered on its own: two positions and a rotation get 0, 1 and 0.
    for (auto it : order)
    {
        const GenericBinding& binding = it->first;
        BoundIndex& index = it->second;
        if (binding.classID == kTransformClassID)
        {
            switch (binding.attribute)
            {
                case kBindTransformScale: index.valueType = kinetra::kScaleType; index.valueIndex = int(counts[4]++); break;
                case kBindTransformRotation: index.valueType = kinetra::kQuaternionType; index.valueIndex = int(counts[3]++); break;
                case kBindTransformPosition: index.valueType = kinetra::kPositionType; index.valueIndex = int(counts[2]++); break;
                default: index.valueType = kinetra::kLastType; index.valueIndex = -1; break;
            }
            transforms.push_back({binding.path, static_cast<int>(binding.attribute)});
            // Varying bindings come first, so the last of them leaves their total here. Constant
            // values are appended in list order, which lets a reader walk bindings and floats side
            // by side.
            if (index.constantState == kVarying)
                nonConstant = static_cast<int>(transforms.size());
            else
                constants.insert(constants.end(), index.constantValues, index.constantValues + index.curveCount);
        }
        else if (IsPPtrAnimation(binding))
        {
            index.valueType = kinetra::kInt32Type;
            index.valueIndex = int(counts[1]++);
            references.push_back(binding);
        }
        else if (IsMuscleBinding(binding))
        {
            // Muscles reach the humanoid pose, not a value slot.
            index.valueType = kinetra::kLastType;
            index.valueIndex = -1;
        }
        else
        {
            index.valueType = kinetra::kFloatType;
            index.valueIndex = int(counts[0]++);
            floats.push_back(binding);
        }
    }

    // Has to follow the numbering: the tables need the final counts for their size and the final
    // index of each binding.
    for (uint32_t k = 0; k < clipCount; ++k)
        if (const ClipMuscleConstant* constant = RuntimeDataOf(clips[k]))
            FillClipBindings(*clips[k], *constant, map, *set, counts, alloc, set->m_Clips[k]);

    // The value layout: floats, then object references, then transforms.
    const uint32_t valueCount = static_cast<uint32_t>(floats.size() + references.size() + transforms.size());
    // Muscle bindings are in none of the three lists and therefore take no value.
    set->m_ValuesConstant = kinetra::CreateValueArrayConstant(kinetra::kFloatType, valueCount, alloc);
    kinetra::ValueConstant* values = set->m_ValuesConstant != nullptr ? set->m_ValuesConstant->m_ValueArray.Get() : nullptr;
    uint32_t v = 0;
    for (size_t i = 0; values != nullptr && i < floats.size(); ++i, ++v)
        values[v] = {floats[i].attribute, 0, kinetra::kFloatType, static_cast<uint32_t>(i)};
    for (size_t i = 0; values != nullptr && i < references.size(); ++i, ++v)
        values[v] = {references[i].attribute, 0, kinetra::kInt32Type, static_cast<uint32_t>(i)};
    // Counts positions, rotations and scales a second time in the same list order, so m_Index
    // comes out equal to the valueIndex already written into the clips' tables.
    uint32_t running[3] = {};
    for (size_t i = 0; values != nullptr && i < transforms.size(); ++i, ++v)
    {
        const int attribute = transforms[i].attribute;
        values[v].m_ID = transforms[i].path;
        if (attribute >= kBindTransformPosition && attribute <= kBindTransformScale)
        {
            values[v].m_Type = attribute == kBindTransformPosition ? kinetra::kPositionType
                               : attribute == kBindTransformRotation ? kinetra::kQuaternionType : kinetra::kScaleType;
            // A position, a rotation and another position get 0, 0 and 1.
            values[v].m_Index = running[attribute - 1]++;
        }
    }

    // An Animator float curve named like a parameter drives that parameter.
    if (parameters != nullptr)
        for (size_t i = 0; i < floats.size(); ++i)
            if (floats[i].classID == kAnimatorClassID)
            {
                // The curve's attribute is looked up as a parameter ID. What gets stored is the
                // position in the float list, which is also the float value index; if several
                // bindings share the attribute, the last one wins.
                const int32_t parameter = kinetra::FindValueIndex(parameters, floats[i].attribute);
                if (parameter >= 0 && static_cast<uint32_t>(parameter) < set->m_ParameterCount)
                    set->m_ParameterCurveIndex[parameter] = static_cast<int32_t>(i);
            }
    const uint32_t gravity = kinetra::CRCKey(kinetra::eGravityWeight);
    // The first match wins, and floats come first in the layout. The index kept is the one within
    // the value's type, not the position in the array.
    for (uint32_t i = 0; values != nullptr && i < valueCount; ++i)
        if (values[i].m_ID == gravity)
        {
            set->m_GravityWeightIndex = static_cast<int32_t>(values[i].m_Index);
            break;
        }

    void* block = alloc.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (block == nullptr)
    {
        // Until now everything taken from the allocator hangs off the set, and the lists are still
        // vectors that free themselves.
        DestroyAnimationSet(set, alloc);
        return nullptr;
    }
    AnimationSetBindings* result = new (block) AnimationSetBindings();
    result->genericBindingsCount = static_cast<int>(floats.size());
    result->genericBindings = CopyList(floats, alloc);
    result->genericPPtrBindingsCount = static_cast<int>(references.size());
    result->genericPPtrBindings = CopyList(references, alloc);
    result->transformBindingsNonConstantCount = nonConstant;
    result->transformBindingsCount = static_cast<int>(transforms.size());
    result->transformBindings = CopyList(transforms, alloc);
    result->constantCurveValueCount = static_cast<int>(constants.size());
    result->constantCurveValues = CopyList(constants, alloc);
    // The result owns the set from here on; DestroyAnimationSetBindings releases both.
    result->animationSet = set;
    return result;
}

// Builds the shared layout first, since a mask has one flag per value and can only be sized once
// the values are known.
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller, const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& alloc)
{
    if (controller == nullptr)
        return nullptr;
    AnimationSetBindings* result = CreateAnimationSetBindings(clips, static_cast<int>(controller->m_LayerCount), controller->m_Values.Get(), alloc);
    if (result == nullptr)
        return nullptr;
    kinetra::animation::AnimationSet& set = *result->animationSet;
    const kinetra::ValueArrayConstant* values = set.m_ValuesConstant;
    for (uint32_t layer = 0; values != nullptr && layer < set.m_LayerCount; ++layer)
    {
        kinetra::ValueArrayMask* mask = kinetra::CreateValueArrayMask(values, alloc);
        set.m_LayerValueMasks[layer] = mask;
        const kinetra::animation::LayerConstant* constant = controller->m_LayerArray.Get() != nullptr ? controller->m_LayerArray[layer].Get() : nullptr;
        const kinetra::skeleton::SkeletonMask* skeletonMask = constant != nullptr ? constant->m_SkeletonMask.Get() : nullptr;
        for (uint32_t i = 0; mask != nullptr && i < values->m_Count; ++i)
        {
            const kinetra::ValueConstant& value = values->m_ValueArray[i];
            // Without a skeleton mask, or with an empty one, everything passes. Float values and
            // values with ID 0 pass under any mask.
            bool pass = skeletonMask == nullptr || skeletonMask->m_Count == 0 || value.m_Type == kinetra::kFloatType || value.m_ID == 0;
            // Runs only with a non-empty mask, because a null one has already set pass. An element
            // must match the ID and have a weight above zero: a path listed with weight 0 stays
            // blocked, as does one not listed.
            for (uint32_t e = 0; !pass && e < skeletonMask->m_Count; ++e)
                pass = skeletonMask->m_Data[e].m_Weight > 0.0f && skeletonMask->m_Data[e].m_PathHash == value.m_ID;
            bool* flag = nullptr;
            // The mask keeps a separate array per type, so m_Index is checked against that type's
            // count before the flag is written.
            switch (value.m_Type)
            {
                case kinetra::kFloatType: flag = value.m_Index < mask->m_FloatCount ? &mask->m_FloatValues[value.m_Index] : nullptr; break;
                case kinetra::kInt32Type: flag = value.m_Index < mask->m_IntCount ? &mask->m_IntValues[value.m_Index] : nullptr; break;
                case kinetra::kPositionType: flag = value.m_Index < mask->m_PositionCount ? &mask->m_PositionValues[value.m_Index] : nullptr; break;
                case kinetra::kQuaternionType:
                    flag = value.m_Index < mask->m_QuaternionCount ? &mask->m_QuaternionValues[value.m_Index] : nullptr;
                    break;
                case kinetra::kScaleType: flag = value.m_Index < mask->m_ScaleCount ? &mask->m_ScaleValues[value.m_Index] : nullptr; break;
                default: break;
            }
            if (flag != nullptr)
                *flag = pass;
        }
    }
    return result;
}

AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip> >& clips, kinetra::memory::Allocator& alloc)
{
    if (controller == nullptr)
        return nullptr;
    dynamic_array<AnimationClip*> loaded(kMemTempAlloc);
    loaded.reserve(clips.size());
    // A reference with ID 0 becomes a null entry instead of being dropped, so later clips keep
    // their positions in the set.
    for (const PPtr<AnimationClip>& clip : clips)
        loaded.push_back(clip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(clip) : nullptr);
    return CreateAnimationSetBindings(controller, loaded, alloc);
}

AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, kinetra::memory::Allocator& alloc)
{
    return CreateAnimationSetBindings(clips, 1, nullptr, alloc);
}

// Takes null. The allocator must be the one the bindings were created with. The members are
// released before the block, because their pointers are read from it.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& alloc)
{
    if (bindings == nullptr)
        return;
    alloc.Deallocate(bindings->genericBindings);
    alloc.Deallocate(bindings->genericPPtrBindings);
    alloc.Deallocate(bindings->transformBindings);
    alloc.Deallocate(bindings->constantCurveValues);
    kinetra::animation::DestroyAnimationSet(bindings->animationSet, alloc);
    // The object was made by placement new, so its destructor is called by hand before the block
    // goes back.
    bindings->~AnimationSetBindings();
    alloc.Deallocate(bindings);
}
}  // namespace Animation
}  // namespace VezodEngine
