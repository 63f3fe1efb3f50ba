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

#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Tools/AnimTool/AnimationScene.h"
#include "Tools/AnimTool/BoundClip.h"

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

VezodEngine::Animation::GenericBinding TransformCurve(const char* path, int kind);
VezodEngine::Animation::GenericBinding FloatCurve(const char* path, int classID, const char* attribute);
// A curve of the muscle table's slot (root motion 0 to 6, body root 7 to
// 13, goals, then the muscles from 42).
VezodEngine::Animation::GenericBinding MuscleCurve(int slot);
// The motion curves of the muscle table (0 to 6: translation x, y, z then
// rotation x, y, z, w) read from the clip's curves first to seventh.
std::vector<std::pair<int, int>> MotionCurves(int firstCurve);

// A bound clip (see MakeBoundClip), kept by the scene; throws
// std::runtime_error with the reason when it takes no muscle clip.
AnimationClip& MakeClip(AnimationScene& scene, const char* name, const std::vector<animtool::DenseCurve>& dense,
                        const std::vector<float>& constants, const std::vector<VezodEngine::Animation::GenericBinding>& bindings,
                        const std::vector<std::pair<int, int>>& muscles = {}, bool loop = true);
// A looping clip walking its root motion along +x by distance a second and,
// on a humanoid, bending the spine with its first muscle.
AnimationClip& MakeWalk(AnimationScene& scene, const char* name, float distance, bool humanoid);
// A one-state controller playing the clip.
AnimatorController& MakeOneClipController(AnimationScene& scene, AnimationClip& clip);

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
