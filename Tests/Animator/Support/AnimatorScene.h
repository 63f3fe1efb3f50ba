// Animators in a scene of the shared animation builder, for the Animator's
// tests, the vezod-animator tool and the benchmarks: controllers made from
// state-machine text over clips an Animator binds, generic and humanoid
// avatars built from hierarchies, Animators added the way the player adds one
// from code, and a probe component that takes the callbacks a script takes
// ("OnAnimatorMove", "OnAnimatorIK", the built-in root motion of a body).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Tools/AnimTool/AnimationScene.h"

class Animator;
class AnimationClip;
class AnimatorController;
class Avatar;
class RuntimeAnimatorController;

namespace animatortest
{
constexpr ClassIDType kAnimatorProbeClassID = static_cast<ClassIDType>(319);

class AnimatorProbe : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(AnimatorProbe, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AnimatorProbe(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    static void InitializeClass();
    uint32_t CalculateSupportedMessages() override;

    // Which callbacks it takes; changing them asks the game object to count
    // its messages again.
    void Handle(bool move, bool ik, bool builtinRootMotion);

    bool handlesMove = false;
    bool handlesIK = false;
    // Takes "OnAnimatorMoveBuiltin" as a body does: moves nothing itself,
    // keeps the record and says it applied it.
    bool handlesBuiltin = false;
    int moves = 0;
    std::vector<int> ikLayers;
    std::vector<RootMotionData> builtin;
    std::function<void()> onMove;
    std::function<void(int)> onIK;
};

// The engine of the shared builder with the probes registered first.
void EnsureAnimatorTestEngine(bool withCameras = false);

// A controller over the clips (clip i of the text's blend trees is clips[i]),
// kept by the scene.
AnimatorController& MakeTextController(AnimationScene& scene, const std::string& text, const std::vector<AnimationClip*>& clips,
                                       const char* name = "Controller");
// The same controller with its one state machine played by several layers,
// each a machine of its own (layer i runs copy i), full body, IK pass as
// given per layer, layer names "Layer 0", "Layer 1", ...
AnimatorController& MakeLayeredController(AnimationScene& scene, const std::string& text, const std::vector<AnimationClip*>& clips,
                                          const std::vector<bool>& ikPass);
// An avatar of the hierarchy under root: humanoid from the description of
// the reference rig, or generic with the root-motion bone (may be empty).
Avatar& MakeGenericAvatar(AnimationScene& scene, Vezod::GameObject& root, const std::string& rootMotionBone);
Avatar& MakeHumanoidAvatar(AnimationScene& scene, Vezod::GameObject& rig);

// An Animator added from code, then given its avatar and controller.
Animator& AddAnimator(Vezod::GameObject& object, RuntimeAnimatorController* controller, Avatar* avatar = nullptr, int cullingMode = 0,
                      int updateMode = 0);
AnimatorProbe& AddProbe(Vezod::GameObject& object, bool move, bool ik, bool builtinRootMotion);
}  // namespace animatortest
