// The avatar evaluation of one Animator, in the steps its update runs as
// separate jobs so that root-motion and IK callbacks of scripts can run on the
// main thread between them:
// - EvaluateAvatarAdditionalValues: animated values that drive controller
//   parameters go into the controller memory;
// - EvaluateAvatarDX: the feet pivot corrects the root motion of a humanoid;
// - EvaluateAvatarX: the avatar transform takes the step's root motion;
// - EvaluateAvatarRetarget: the humanoid pose onto the human skeleton, IK
//   requests dropped, feet goals set when the state machines ask for them;
// - EvaluateAvatarIK: hints, look-at and goals solved, feet goals kept for
//   the next frame's feet stabilisation;
// - EvaluateAvatarEnd: twist along the limbs and the avatar skeleton's local
//   pose, bind pose everywhere but at the root and the human's bones;
// and, for an Animator whose hierarchy was optimised away, the write step's
// global pose of the whole avatar skeleton.
//
// Each step touches its own Animator's objects and reads the shared
// constants only; none allocates (the retarget's temporary pose is on the
// stack). The humanoid steps change nothing for an avatar without a human
// skeleton, or whose Animator objects lack the poses a human needs.
#pragma once

#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"
#include "Runtime/AnimationRuntime/Controller/ControllerMemory.h"

namespace kinetra
{
namespace animation
{
void EvaluateAvatarAdditionalValues(const ControllerBindingConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                                    ControllerMemory* controllerMemory, AvatarWorkspace* workspace, AvatarOutput* output);
void EvaluateAvatarDX(const ControllerBindingConstant* constant, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                      AvatarOutput* output);
void EvaluateAvatarX(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                     AvatarWorkspace* workspace);
// noBasePose: the body's placement comes from the pose itself; otherwise
// from the base pose, with the pose's muscles, hands and goals.
void EvaluateAvatarRetarget(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                            AvatarWorkspace* workspace, bool noBasePose);
// setHints: every goal's hint is taken from the current pose first.
void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                      AvatarWorkspace* workspace, bool setHints);
void EvaluateAvatarEnd(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                       AvatarWorkspace* workspace);

// The write step without Transforms: the output's values, when it has any
// (over the avatar's bind pose, the human's bones left as EvaluateAvatarEnd
// posed them), into the
// output's skeleton pose, a generic avatar's root at the avatar transform,
// then the whole pose made global and marked ready for the skinning jobs.
void EvaluateAvatarSkeletonPoseOutput(const AvatarConstant* constant, const ControllerBindingConstant* binding, AvatarOutput* output,
                                      AvatarMemory* memory);
}  // namespace animation
}  // namespace kinetra
