// The animation module's faces towards other modules: KinetraAnimation (the
// module's IAnimation: bone indices of optimised Animators, the custom
// binding registry, the skeleton-pose fence) and the legacy network state
// provider. Both exist only while the module (resp. the animation manager)
// is initialised; main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"

class KinetraAnimation : public IAnimation
{
public:
    bool PathHashesToIndices(Vezod::Component& animator, const uint32_t* pathHashes, unsigned long count, uint16_t* outIndices) override;
    void RegisterIAnimationBinding(int classID, int customType, VezodEngine::Animation::IAnimationBinding* binding) override;
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vezod::Component* animator) override;
    ~KinetraAnimation() override {}
};

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Animation& animation) override;
    void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) override;
    // count may not exceed the component's state count.
    void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in, int count) override;
};

// Module initialisation and clean-up: the IAnimation instance and the skin
// matrix hook.
void InitializeAnimationModuleInterfaces();
void CleanupAnimationModuleInterfaces();
// The legacy networking's access to the Animation components' states.
void InitializeAnimationStateNetworkProvider();
void CleanupAnimationStateNetworkProvider();
