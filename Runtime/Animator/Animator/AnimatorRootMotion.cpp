// Root motion and target matching: the forward pass turns the evaluated
// motion into world-space deltas and velocities (bending it first toward a
// pending match target), moves the avatar transform, predicts the target's
// and the pivot's places; the move step applies the motion through a script,
// a physics body or directly to the Transform.
#include <algorithm>
#include <cmath>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorMath.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"

using namespace animatormath;

namespace
{
// Lets a single number take part in the component-wise float4 products below.
math::float4 Splat(float value)
{
    return math::float4Make(value, value, value, value);
}

// An exact comparison without tolerance: the smallest motion counts as motion.
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
}  // namespace

void Animator::ResetRootMotion()
{
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// Runs in a fixed order: bend the motion toward a match target, derive deltas and velocities from
// the avatar's old pose, advance the avatar, then place target and pivot from its new pose. The
// data set has to be built already, since its constant and output are read without a test.
void Animator::RootMotionStep()
{
    AvatarDataSet& set = m_AvatarDataSet;
    const kinetra::animation::AvatarConstant* constant = set.m_AvatarConstant;
    kinetra::animation::MotionOutput* motion = set.m_AvatarOutput->m_Motion;
    const bool human = constant->IsHuman();
    if (motion == nullptr || (!human && !m_EvaluationConstant.genericRootMotion))
        return;
    // A humanoid's motion is stored for a body of unit size, so translations are multiplied by the
    // avatar's scale; a generic avatar uses 1.
    const float h = human ? constant->m_Human.Get()->m_Scale : 1.0f;
    if (human)
    {
        // Scaled in place before TargetMatch, which reads it as its reference point. The target
        // position further down therefore does not multiply by h again.
        motion->m_TargetX.t = motion->m_TargetX.t * Splat(h);
        TargetMatch(h);
        // A request to complete a match lasts for one step, whether or not TargetMatch could act
        // on it.
        m_MatchComplete = false;
    }
    kinetra::animation::AvatarMemory& memory = *set.m_AvatarMemory;
    {
        const math::float4 q = Normalized(memory.m_AvatarX.q);
        const math::float4 s = memory.m_AvatarX.s;
        const math::xform delta = kinetra::animation::MotionOutputGetDeltaTransform(*motion);
        // Uses the rotation from before the avatar moves, because the delta is expressed in that
        // frame. A forward step of (0, 0, 1) with h 0.5, scale 1 and a quarter turn about y
        // becomes (0.5, 0, 0) in the world.
        m_DeltaPosition = ToVector3(Rotate(q, delta.t * s * Splat(h)));
        m_DeltaRotation = ToQuaternion(Normalized(delta.q));
        m_Velocity = ToVector3(Rotate(q, motion->m_Velocity * s * Splat(h)));
        // Turned into world space but not scaled: body size changes distances, not angles.
        m_AngularVelocity = ToVector3(Rotate(q, motion->m_AngularVelocity));
    }
    // Moves m_AvatarX by this frame's motion. The lines above need the old pose and those below
    // the new one, so this call cannot change places with either.
    kinetra::animation::EvaluateAvatarX(constant, set.m_AvatarInput, set.m_AvatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace);
    if (!human)
        return;
    const math::xform& x = memory.m_AvatarX;
    m_TargetPosition = ToVector3(x.t + Rotate(x.q, motion->m_TargetX.t * x.s));
    m_TargetRotation = ToQuaternion(Normalized(QuatMul(x.q, motion->m_TargetX.q)));
    // The pivot is still in unit-body space, so h is applied here, unlike for the target, which
    // was scaled at the start.
    m_PivotPosition = ToVector3(x.t + Rotate(x.q, Splat(h) * memory.m_Pivot * x.s));
}

// Changes this frame's delta transform so that a reference point on the body closes in on the
// match position and rotation. It predicts where the unbent motion would leave the avatar,
// measures the error there and adds a share of it to the delta.
void Animator::TargetMatch(float h)
{
    // Once the state is being left there are no later frames to spread the correction over, so the
    // match is finished in this one.
    if (IsMatchingTarget() && m_ControllerPlayable != nullptr && (m_ControllerPlayable->IsInTransitionInternal(0) || !IsInMatchTargetState()))
        m_MatchComplete = true;
    if (!IsInitialized() || !IsMatchingTarget() || m_ControllerPlayable == nullptr)
        return;
    AvatarDataSet& set = m_AvatarDataSet;
    kinetra::animation::MotionOutput& motion = *set.m_AvatarOutput->m_Motion;
    const kinetra::animation::AvatarInput& input = *set.m_AvatarInput;
    const math::xform& avatar = set.m_AvatarMemory->m_AvatarX;
    math::xform delta = kinetra::animation::MotionOutputGetDeltaTransform(motion);

    // Where the avatar stands after this frame.
    math::xform next;
    next.t = avatar.t + Rotate(avatar.q, delta.t * Splat(h) * avatar.s);
    next.q = Normalized(QuatMul(avatar.q, delta.q));
    next.s = avatar.s * delta.s;

    // Progress is taken from layer 0 alone. With a controller but no state info, length stays 1 so
    // that the division below works on a plain number.
    float t = 0.0f;
    float length = 0.0f;
    if (m_ControllerPlayable->GetAnimatorController() != nullptr)
    {
        length = 1.0f;
        if (m_ControllerPlayable->GetLayerCount() > 0)
        {
            AnimatorStateInfo info;
            const kinetra::statemachine::StateMachineMemory* memory = m_ControllerPlayable->GetStateMachineMemory(0);
            if (memory != nullptr &&
                m_ControllerPlayable->GetAnimatorStateInfoFromStateIndex(0, static_cast<int>(memory->m_CurrentStateIndex), info))
            {
                t = info.normalizedTime;
                length = info.length;
            }
        }
    }
    // Before the window opens, the motion plays unbent and the match stays pending.
    if (t < m_MatchStartTime)
        return;
    const float remaining = std::max(input.m_TargetTime - t, 0.0f);
    // The weight is this step's share of the time left, with the step converted to normalized time
    // by the state's length. A step of 0.04 in a state of length 2 is 0.02; with the target at 0.5
    // and t at 0.4, w is 0.2 and a fifth of the error is closed. With no time left it is 1.
    float w = remaining != 0.0f ? input.m_DeltaTime / length / remaining : 1.0f;
    // A length of 0 with a step of 0 gives 0 / 0: a match that cannot tell
    // how far along it is stays where it is instead of moving by NaN.
    if (std::isnan(w))
        w = 0.0f;

    const int target = input.m_TargetIndex;
    math::xform reference;
    if (m_MatchComplete)
    {
        // A completing match takes the whole correction at once, measured from the output pose
        // instead of the predicted target.
        w = 1.0f;
        const kinetra::human::HumanPose* pose = set.m_AvatarOutput->m_HumanPose;
        if (target == 1 && pose != nullptr)
            reference = pose->m_RootX;
        else if (target >= 2 && target <= 5 && pose != nullptr)
        {
            // Targets 2 to 5 map to goals 0 to 3. The orientation offset is applied here and in
            // GetTargetRotation, so both speak of the same rotation.
            reference = pose->m_GoalArray[target - 2].m_X;
            reference.q = Normalized(QuatMul(reference.q, kinetra::human::HumanGetGoalOrientationOffset(target - 2)));
        }
        else
        {
            // For the remaining targets, or without a pose, the avatar's own origin is the point
            // to be matched.
            reference.t = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
            reference.q = math::quatIdentity();
        }
    }
    else
    {
        // A step longer than the time left gives more than 1, such as 0.05 against 0.02, and would
        // overshoot the target without the limit.
        w = std::min(std::max(w, 0.0f), 1.0f);
        reference = motion.m_TargetX;
        if (target >= 2 && target <= 5)
            reference.q = Normalized(QuatMul(reference.q, kinetra::human::HumanGetGoalOrientationOffset(target - 2)));
    }

    // The conjugate serves as the inverse because next.q was normalized above.
    const math::float4 inverse = math::quatConj(next.q);
    const math::float4 matchPosition = ToFloat4(m_MatchPosition, 0.0f);
    // The error goes from world space into the delta's units: rotated into the avatar's frame,
    // divided by its scale, reduced by the reference point's offset, then divided by h. With no
    // rotation and scale 1, a match at x 2, the avatar at 1, the reference at 0.4 and h 0.5 give
    // 1.2; applied with h again this moves the avatar 0.6, and 1.6 plus 0.4 is 2.
    math::float4 error = Rotate(inverse, matchPosition - next.t);
    error = math::float4Make(error.x / next.s.x, error.y / next.s.y, error.z / next.s.z, 0.0f) - reference.t;
    error = math::float4Make(error.x / h, error.y / h, error.z / h, 0.0f);
    // The error is already in the avatar's frame, so the mask's x, y and z weigh the avatar's axes
    // and not the world's.
    const math::float4 weights = math::float4Make(w * m_MatchWeightMask.positionXYZWeight.x, w * m_MatchWeightMask.positionXYZWeight.y,
                                                  w * m_MatchWeightMask.positionXYZWeight.z, 0.0f);
    // The error was measured in the frame after the step, so delta.q turns it back into the frame
    // in which delta.t is expressed.
    delta.t = delta.t + Rotate(delta.q, delta.s * weights * error);

    // Finds the turn r for which next.q, then r, then the reference rotation give the match
    // rotation.
    math::float4 r = Normalized(QuatMul(inverse, ToFloat4(m_MatchRotation)));
    r = Normalized(QuatMul(r, math::quatConj(reference.q)));
    // A quaternion and its negative are the same rotation; the one with positive w takes the blend
    // below along the shorter arc.
    if (r.w < 0.0f)
        r = math::float4Make(-r.x, -r.y, -r.z, -r.w);
    const float k = m_MatchWeightMask.rotationWeight * w;
    const math::float4 identity = math::quatIdentity();
    // Blends from no turn toward r and normalizes: k of 0 leaves the rotation alone, k of 1
    // applies all of r.
    const math::float4 correction = Normalized(identity + (r - identity) * Splat(k));
    delta.q = Normalized(QuatMul(delta.q, correction));
    kinetra::animation::MotionOutputSetDeltaTransform(motion, delta);
    // Full weight means the whole correction went in, so the match is dropped with the same two
    // values InterruptMatchTarget writes.
    if (w >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = -1;
    }
}

// ---------------------------------------------------------------------------
// Queries

float Animator::GetPivotWeight() const
{
    return m_AvatarDataSet.m_IsValid ? m_AvatarDataSet.m_AvatarMemory->m_PivotWeight : 0.0f;
}

float Animator::GetGravityWeight() const
{
    if (!m_AvatarDataSet.m_IsValid || m_AvatarDataSet.m_AvatarOutput->m_Motion == nullptr)
        return 0.0f;
    return m_AvatarDataSet.m_AvatarOutput->m_Motion->m_GravityWeight;
}

Quaternionf Animator::GetTargetRotation() const
{
    // Without valid data the index is -1, which falls outside 2 to 5, so m_TargetRotation is
    // returned as it stands.
    const int target = m_AvatarDataSet.m_IsValid ? m_AvatarDataSet.m_AvatarInput->m_TargetIndex : -1;
    if (target < 2 || target > 5)
        return m_TargetRotation;
    return ToQuaternion(Normalized(QuatMul(ToFloat4(m_TargetRotation), kinetra::human::HumanGetGoalOrientationOffset(target - 2))));
}

// The single gate for the body getters and setters. It gives null for invalid data and for a
// generic avatar, so the getters fall back to zero or identity and the setters do nothing.
kinetra::human::HumanPose* Animator::OutputHumanPose() const
{
    if (!m_AvatarDataSet.m_IsValid || !m_AvatarDataSet.m_AvatarConstant->IsHuman())
        return nullptr;
    return m_AvatarDataSet.m_AvatarOutput->m_HumanPose;
}

Vector3f Animator::GetBodyPosition() const
{
    const kinetra::human::HumanPose* pose = OutputHumanPose();
    return pose != nullptr ? ToVector3(pose->m_RootX.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Animator::GetBodyRotation() const
{
    const kinetra::human::HumanPose* pose = OutputHumanPose();
    return pose != nullptr ? ToQuaternion(Normalized(pose->m_RootX.q)) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (kinetra::human::HumanPose* pose = OutputHumanPose())
        pose->m_RootX.t = ToFloat4(position, 0.0f);
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    // Stored as given; GetBodyRotation normalizes on the way out.
    if (kinetra::human::HumanPose* pose = OutputHumanPose())
        pose->m_RootX.q = ToFloat4(rotation);
}

bool Animator::SupportsOnAnimatorMove() const
{
    Vezod::GameObject* object = GetGameObjectPtr();
    return object != nullptr && (object->GetSupportedMessages() & Vezod::GameObject::kSupportsOnAnimatorMove) != 0;
}

bool Animator::IsRootTranslationOrRotationControllerByCurves() const
{
    const VezodEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindings;
    // An index of -1 marks a channel that is not bound, so one bound channel is enough.
    return generic != nullptr && (generic->rootPositionIndex != -1 || generic->rootRotationIndex != -1);
}

// ---------------------------------------------------------------------------
// Matching

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target, const MatchTargetWeightMask& mask,
                           float startNormalizedTime, float targetNormalizedTime)
{
    // A pending match is not replaced: it has to finish or be interrupted first. A transition on
    // layer 0 also refuses the call, as TargetMatch would complete the match at once.
    if (target > 5 || target < 0 || IsMatchingTarget() || !IsInitialized() || m_ControllerPlayable == nullptr ||
        m_ControllerPlayable->IsInTransitionInternal(0))
        return;
    const kinetra::statemachine::StateMachineMemory* memory = m_ControllerPlayable->GetStateMachineMemory(0);
    const kinetra::statemachine::StateMachineConstant* machine = m_ControllerPlayable->GetStateMachineConstant(0);
    const float now = memory != nullptr ? memory->m_CurrentStatePreviousTime : 0.0f;
    // Splits the state's time into whole loops and a fraction, because the caller gives the window
    // within one loop while the match is timed on the running count.
    const float n = std::floor(now);
    const float f = now - n;
    float start, end;
    // At time 2.3 a window of 0.5 to 0.7 becomes 2.5 to 2.7. One of 0.1 to 0.6 is already open and
    // runs from 2.3 to 2.6. One of 0.1 to 0.2 has passed and moves to the next loop, 3.1 to 3.2.
    if (startNormalizedTime >= f)
    {
        start = n + startNormalizedTime;
        end = n + targetNormalizedTime;
    }
    else if (targetNormalizedTime > f)
    {
        start = n + f;
        end = n + targetNormalizedTime;
    }
    else
    {
        start = n + startNormalizedTime + 1.0f;
        end = n + targetNormalizedTime + 1.0f;
    }
    const bool loops = machine != nullptr && memory != nullptr && memory->m_CurrentStateIndex < machine->m_StateConstantCount &&
                       machine->State(memory->m_CurrentStateIndex).m_Loop;
    // A state that does not loop has no next pass: at time 0.3, a window of 0.1 to 0.2 was moved
    // to 1.1 and is refused here. Nothing has been stored yet, so a refused call has no effect.
    if (!loops && start > targetNormalizedTime)
        return;
    m_MatchWeightMask = mask;
    m_MatchStartTime = start;
    // The state is remembered so that IsInMatchTargetState can tell later when the controller has
    // left it.
    m_MatchStateID = machine != nullptr && memory != nullptr && memory->m_CurrentStateIndex < machine->m_StateConstantCount
                         ? static_cast<int32_t>(machine->State(memory->m_CurrentStateIndex).m_FullPathID)
                         : -1;
    m_MatchPosition = position;
    // A quaternion of length 0 cannot be normalized, so it is taken as no rotation.
    m_MatchRotation = SqrMagnitude(rotation) > 0.0f ? rotation : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    kinetra::animation::AvatarInput& input = *m_AvatarDataSet.m_AvatarInput;
    input.m_TargetIndex = target;
    // A window running over the loop's end has its end before its start. At time 0.2, a window of
    // 0.9 to 0.1 is stored as 0.9 to 1.1.
    input.m_TargetTime = end + (start > end ? 1.0f : 0.0f);
}

// Chooses the body part whose place is predicted, without starting a match. It writes the same two
// input fields MatchTarget uses.
void Animator::SetTarget(int target, float targetNormalizedTime)
{
    if (target > 5 || target < 0 || !IsInitialized())
        return;
    m_AvatarDataSet.m_AvatarInput->m_TargetIndex = target;
    m_AvatarDataSet.m_AvatarInput->m_TargetTime = targetNormalizedTime;
}

void Animator::InterruptMatchTarget(bool completeMatch)
{
    if (completeMatch)
    {
        // Only raises the flag; the correction itself is made by the next root motion step, which
        // then clears it.
        m_MatchComplete = true;
        return;
    }
    m_MatchStartTime = -1.0f;
    m_MatchStateID = -1;
}

// Compares layer 0's current state with the remembered id by full path, path or name. Missing data
// or a state index out of range counts as not being in the state.
bool Animator::IsInMatchTargetState() const
{
    if (!IsInitialized() || m_ControllerPlayable == nullptr || m_ControllerPlayable->GetLayerCount() == 0)
        return false;
    const kinetra::statemachine::StateMachineMemory* memory = m_ControllerPlayable->GetStateMachineMemory(0);
    const kinetra::statemachine::StateMachineConstant* machine = m_ControllerPlayable->GetStateMachineConstant(0);
    if (memory == nullptr || machine == nullptr || memory->m_CurrentStateIndex >= machine->m_StateConstantCount)
        return false;
    const kinetra::statemachine::StateConstant& state = machine->State(memory->m_CurrentStateIndex);
    const uint32_t id = static_cast<uint32_t>(m_MatchStateID);
    return state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id;
}

// The same condition under which TargetMatch completes a match, offered as a question that changes
// nothing.
bool Animator::ShouldInterruptMatchTarget() const
{
    return IsMatchingTarget() && m_ControllerPlayable != nullptr && (m_ControllerPlayable->IsInTransitionInternal(0) || !IsInMatchTargetState());
}

// ---------------------------------------------------------------------------
// The move step

void Animator::ApplyOnAnimatorMove()
{
    // Marks the time in which ApplyBuiltinRootMotion is allowed to act. It is lowered on the last
    // line, so an early return added in between would leave it raised.
    m_Flags |= kInMoveCallbacks;
    Transform* transform = GetTransformPtr();
    // Writes root values that come from generic curves onto the Transform, as far as the bindings
    // hold any for the current m_ApplyRootMotion setting.
    const auto applyRootValues = [this](Transform& root) {
        const VezodEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindings;
        const kinetra::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
        if (IsInitialized() && generic != nullptr && output != nullptr && output->m_Values != nullptr &&
            VezodEngine::Animation::HasGenericRootTransformPropertyValues(*generic, m_ApplyRootMotion))
            VezodEngine::Animation::SetGenericRootTransformPropertyValues(*generic, *output->m_Values, root, m_ApplyRootMotion);
    };
    // In playback the recorded avatar pose decides: no move callbacks run, and the Transform is
    // not read back into the avatar.
    if (IsPlayingBack())
    {
        if (transform != nullptr && m_ApplyRootMotion)
            transform->SetPositionAndRotationSafe(GetAvatarPosition(), GetAvatarRotation());
        if (transform != nullptr)
            applyRootValues(*transform);
    }
    else
    {
        const bool sent = SupportsOnAnimatorMove();
        if (sent)
        {
            MessageData data;
            SendMessageAny(kAnimatorMove, data);
        }
        // Scripts may have replaced the Transform (a RectTransform added):
        // asked again when any ran.
        const bool behaviours = std::any_of(m_ControllerPlayables.begin(), m_ControllerPlayables.end(),
                                            [](const AnimatorControllerPlayable* playable) { return playable->HasStateMachineBehaviour(); });
        const bool handled = FireBehaviours(kinetra::statemachine::kOnStateMove);
        if (sent || behaviours)
            transform = GetTransformPtr();
        // A receiver of the move message, or a state behaviour that handled the event, takes over
        // the motion entirely. The built-in motion is for the case where neither did.
        if (!sent && !handled && transform != nullptr)
        {
            if (m_ApplyRootMotion)
                ApplyBuiltinRootMotion();
            applyRootValues(*transform);
        }
        // What the scripts or the body did to the Transform is where the
        // avatar stands now.
        if (transform != nullptr && m_AvatarDataSet.m_IsValid)
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            // The next step's deltas start from this pose, so without the copy the avatar would
            // drift away from a Transform that a script or a collision held back. The scale is
            // left alone.
            m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t = ToFloat4(position, 0.0f);
            m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q = ToFloat4(rotation);
        }
    }
    m_Flags &= static_cast<uint8_t>(~kInMoveCallbacks);
}

void Animator::ApplyBuiltinRootMotion()
{
    // Works only inside the move step and outside playback; at other times the call does nothing.
    if (IsPlayingBack() || (m_Flags & kInMoveCallbacks) == 0)
        return;
    RootMotionData data;
    data.deltaPosition = m_DeltaPosition;
    data.targetRotation = GetAvatarRotation();
    data.gravityWeight = GetGravityWeight();
    data.didApply = false;
    MessageData message;
    // The message carries a pointer to a local variable, so a receiver may use it only during the
    // send. Its answer comes back through didApply.
    message.SetPointer(&data, kMessageParameterRootMotion);
    SendMessageAny(kAnimatorMoveBuiltin, message);
    // A receiver that moved the object itself sets didApply, and writing the Transform as well
    // would apply the motion twice.
    if (data.didApply)
        return;
    const VezodEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindings;
    // With a RectTransform and no motion at all, the Transform is not written, so its placement
    // stays as it is.
    if (generic != nullptr && generic->hasRectTransform && IsZero(m_Velocity) && IsZero(m_AngularVelocity))
        return;
    if (Transform* transform = GetTransformPtr())
        transform->SetPositionAndRotationSafe(GetAvatarPosition(), data.targetRotation);
}
