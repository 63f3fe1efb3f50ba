/*
 * Creates and destroys the single animation manager and runs its update lists when the player loop
 * calls the two hooks. InitializeClass must come before GetAnimationManager is used, and
 * CleanupClass ends that period. Both hooks lead to the same Update, which chooses its list by the
 * clock in use.
 */
#include "Runtime/AnimationClips/AnimationManager.h"

#include <new>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Time/TimeManager.h"

AnimationManager* gAnimationManager = nullptr;

AnimationManager& GetAnimationManager()
{
    return *gAnimationManager;
}

void AnimationManager::InitializeClass()
{
    // Raw memory plus placement new, so CleanupClass has to call the destructor itself before
    // freeing under the same label.
    void* memory = VEZOD_MALLOC(kMemAnimation, sizeof(AnimationManager));
    gAnimationManager = new (memory) AnimationManager();
    gPlayerLoopCallbacks.LegacyFixedAnimationUpdate = &LegacyFixedAnimationUpdate;
    gPlayerLoopCallbacks.LegacyAnimationUpdate = &LegacyAnimationUpdate;
}

void AnimationManager::CleanupClass()
{
    if (gAnimationManager != nullptr)
    {
        // The lists link nodes that belong to components, so they are emptied before the memory
        // holding the list heads goes away.
        gAnimationManager->m_UpdateList.clear();
        gAnimationManager->m_FixedUpdateList.clear();
        gAnimationManager->~AnimationManager();
        VEZOD_FREE(kMemAnimation, gAnimationManager);
        gAnimationManager = nullptr;
    }
    gPlayerLoopCallbacks.LegacyFixedAnimationUpdate = nullptr;
    gPlayerLoopCallbacks.LegacyAnimationUpdate = nullptr;
}

void AnimationManager::Update()
{
    TimeManager& timeManager = GetTimeManager();
    const double time = timeManager.GetCurTime();
    AnimationList& list = timeManager.IsUsingFixedTimeStep() ? m_FixedUpdateList : m_UpdateList;
    // Each component goes back to the end of the list before it runs, so the
    // order stays; what it or a script changes in the waiting list is seen.
    AnimationList waiting;
    waiting.append(list);
    while (!waiting.empty())
    {
        // Relinking comes before the call, so a component that removes itself while updating
        // leaves the real list. With A, B, C waiting, A runs while the list holds A and B, C still
        // wait.
        AnimationNode* node = waiting.move_front_to_back(list);
        node->GetData()->UpdateAnimation(time);
    }
}

void LegacyAnimationUpdate()
{
    if (gAnimationManager != nullptr)
        gAnimationManager->Update();
}

void LegacyFixedAnimationUpdate()
{
    if (gAnimationManager != nullptr)
        gAnimationManager->Update();
}
