/*
 * Creates and destroys the clip table of an Animator. Creation makes the set, then its clip
 * entries, parameter map and layer masks, giving each neutral contents before its count is set.
 * That order lets DestroyAnimationSet also clean up a set whose creation stopped halfway, which is
 * how CreateAnimationSet handles a failed allocation. Both must be given the same allocator.
 */
#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"

#include <new>

#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace animation
{
AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t layerCount, uint32_t parameterCount, memory::Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(AnimationSet), alignof(AnimationSet));
    if (block == nullptr)
        return nullptr;
    AnimationSet* set = new (block) AnimationSet();
    bool failed = false;
    if (clipCount > 0)
    {
        void* clips = alloc.Allocate(sizeof(AnimationSetClip) * clipCount, alignof(AnimationSetClip));
        void* table = alloc.Allocate(sizeof(AnimationSetClip*) * clipCount, alignof(AnimationSetClip*));
        if (clips == nullptr || table == nullptr)
        {
            // Neither block has been attached to the set yet, so DestroyAnimationSet would not
            // find them. One of the two may be null here.
            alloc.Deallocate(clips);
            alloc.Deallocate(table);
            failed = true;
        }
        else
        {
            set->m_Clips = static_cast<AnimationSetClip*>(clips);
            const AnimationSetClip** entries = static_cast<const AnimationSetClip**>(table);
            for (uint32_t i = 0; i < clipCount; ++i)
            {
                new (&set->m_Clips[i]) AnimationSetClip();
                // The struct's default is true; an entry nobody has filled must say false, so that
                // GetClipLength reads 0 for it.
                set->m_Clips[i].m_HasRuntimeData = false;
                entries[i] = &set->m_Clips[i];
            }
            set->m_ClipTable = entries;
            set->m_ClipCount = clipCount;
        }
    }
    if (!failed && parameterCount > 0)
    {
        set->m_ParameterCurveIndex = static_cast<int32_t*>(alloc.Allocate(sizeof(int32_t) * parameterCount, alignof(int32_t)));
        failed = set->m_ParameterCurveIndex == nullptr;
        for (uint32_t i = 0; !failed && i < parameterCount; ++i)
            set->m_ParameterCurveIndex[i] = -1;
        if (!failed)
            set->m_ParameterCount = parameterCount;
    }
    if (!failed && layerCount > 0)
    {
        set->m_LayerValueMasks = static_cast<ValueArrayMask**>(alloc.Allocate(sizeof(ValueArrayMask*) * layerCount, alignof(ValueArrayMask*)));
        failed = set->m_LayerValueMasks == nullptr;
        // The masks are made later by whoever fills the set. Null entries let destruction tell a
        // layer without a mask from one that has one.
        for (uint32_t i = 0; !failed && i < layerCount; ++i)
            set->m_LayerValueMasks[i] = nullptr;
        if (!failed)
            set->m_LayerCount = layerCount;
    }
    if (failed)
    {
        DestroyAnimationSet(set, alloc);
        return nullptr;
    }
    return set;
}

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    // The null tests matter for a set that was only partly created. A set laid out by hand must
    // not come here, since its clip table would be handed to the allocator as well.
    for (uint32_t i = 0; set->m_LayerValueMasks != nullptr && i < set->m_LayerCount; ++i)
        DestroyValueArrayMask(set->m_LayerValueMasks[i], alloc);
    for (uint32_t i = 0; set->m_Clips != nullptr && i < set->m_ClipCount; ++i)
    {
        ClipBindings& bindings = set->m_Clips[i].m_Bindings;
        alloc.Deallocate(bindings.m_FloatIndex);
        alloc.Deallocate(bindings.m_IntIndex);
        alloc.Deallocate(bindings.m_PositionIndex);
        alloc.Deallocate(bindings.m_QuaternionIndex);
        alloc.Deallocate(bindings.m_ScaleIndex);
    }
    alloc.Deallocate(set->m_Clips);
    alloc.Deallocate(const_cast<AnimationSetClip**>(set->m_ClipTable));
    alloc.Deallocate(set->m_ParameterCurveIndex);
    alloc.Deallocate(set->m_LayerValueMasks);
    DestroyValueArrayConstant(set->m_ValuesConstant, alloc);
    // The set was built with placement new in an allocator block, so its destructor is called by
    // hand before the block is returned.
    set->~AnimationSet();
    alloc.Deallocate(set);
}
}  // namespace animation
}  // namespace kinetra
