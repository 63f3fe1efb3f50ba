/*
 * Allocates and frees the buffers needed to sample the clips of one animation set, and finds an
 * entry's position in the set's clip table. Clip memories are indexed like that table, so a
 * position from FindClipIndex also selects the memory. Creation either completes or undoes itself
 * through the destroy function and returns null.
 */
#include "Runtime/Animator/AnimationSetMemory.h"

#include <algorithm>
#include <new>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"

namespace kinetra
{
namespace animation
{
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet* set, bool compact, memory::Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(AnimationSetMemory), alignof(AnimationSetMemory));
    if (block == nullptr)
        return nullptr;
    AnimationSetMemory* memory = new (block) AnimationSetMemory();
    // A null set counts as having no clips; the result then holds only an output of size 0.
    const uint32_t count = set != nullptr ? set->m_ClipCount : 0;
    bool failed = false;
    if (count > 0)
    {
        memory->m_ClipMemory = static_cast<ClipMemory**>(alloc.Allocate(sizeof(ClipMemory*) * count, alignof(ClipMemory*)));
        failed = memory->m_ClipMemory == nullptr;
        if (!failed)
        {
            // Slots are cleared and the count set before any clip memory is made, so cleanup after
            // a failure halfway finds null, not garbage, in the slots not reached.
            std::fill(memory->m_ClipMemory, memory->m_ClipMemory + count, nullptr);
            memory->m_ClipCount = count;
        }
    }
    uint32_t largest = 0;
    for (uint32_t i = 0; !failed && i < count; ++i)
    {
        const AnimationSetClip* entry = set->m_ClipTable[i];
        const ClipMuscleConstant* constant = entry != nullptr && entry->m_Clip != nullptr ? entry->m_Clip->GetRuntimeAsset() : nullptr;
        if (constant == nullptr || constant->m_Clip.IsNull())
            continue;
        const uint64_t full = GetClipCurveCount(*constant);
        // The compact count is capped by the curves the clip really has: 12 of 40 gives 12, but 60
        // of 40 gives 40.
        const uint64_t curves = compact ? std::min<uint64_t>(entry->m_CompactCurveCount, full) : full;
        memory->m_ClipMemory[i] = CreateClipMemory(*constant->m_Clip.Get(), static_cast<uint32_t>(curves), alloc);
        failed = memory->m_ClipMemory[i] == nullptr;
        // Uses the full count even in compact mode, so the shared output has room for all curves
        // of the largest clip.
        largest = std::max(largest, static_cast<uint32_t>(full));
    }
    if (!failed)
    {
        memory->m_ClipOutput = CreateClipOutput(largest, alloc);
        failed = memory->m_ClipOutput == nullptr;
    }
    if (failed)
    {
        DestroyAnimationSetMemory(memory, alloc);
        return nullptr;
    }
    return memory;
}

void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    // After a failed array allocation the count is still 0, so the null array is not read.
    for (uint32_t i = 0; i < memory->m_ClipCount; ++i)
        DestroyClipMemory(memory->m_ClipMemory[i], alloc);
    alloc.Deallocate(memory->m_ClipMemory);
    DestroyClipOutput(memory->m_ClipOutput, alloc);
    memory->~AnimationSetMemory();
    alloc.Deallocate(memory);
}

// Compares addresses, not contents; if an entry is in the table twice, the first position is
// returned.
int32_t FindClipIndex(const AnimationSet* set, const AnimationSetClip* entry)
{
    if (set == nullptr || entry == nullptr)
        return -1;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        if (set->m_ClipTable[i] == entry)
            return static_cast<int32_t>(i);
    return -1;
}
}  // namespace animation
}  // namespace kinetra
