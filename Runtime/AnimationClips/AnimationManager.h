// The animation manager keeps the legacy Animation components that need
// updating in two intrusive lists, one updated every frame and one in every
// fixed step (components that animate physics), and runs their updates from
// the player loop. A component joins and leaves the lists itself
// (Animation::AddToManager and RemoveFromManager).
#pragma once

#include "Runtime/Objects/BehaviourManager.h"

class Animation;

class AnimationManager
{
public:
    typedef ListNode<Animation> AnimationNode;
    typedef List<AnimationNode> AnimationList;

    // Creates the manager, fills both legacy player-loop hooks and makes the
    // network provider; CleanupClass undoes it.
    static void InitializeClass();
    static void CleanupClass();

    // Updates the list of the clock that runs: the fixed-step list inside a
    // fixed step, else the per-frame list, with the active game time. A
    // component unlinked or linked anew while it waits is skipped, and one that
    // links itself during the pass waits for the next.
    void Update();

    AnimationList& GetUpdateList() { return m_UpdateList; }
    AnimationList& GetFixedUpdateList() { return m_FixedUpdateList; }

private:
    AnimationList m_UpdateList;
    AnimationList m_FixedUpdateList;
};

extern AnimationManager* gAnimationManager;
AnimationManager& GetAnimationManager();

// The player loop's hooks: both update through the same manager, which picks
// its list from the time manager.
void LegacyAnimationUpdate();
void LegacyFixedAnimationUpdate();
