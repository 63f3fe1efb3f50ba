// The leaf of an animation graph: one clip at a time of its own, with the
// settings of the state that plays it, and the clip's event window of the
// frame. The state machine writes its times and settings every frame; a
// director graph advances it in PrepareFrame instead.
//
// A bound clip samples its values (floats, integers, positions, rotations,
// scales), relative to its start for additive layers and with its loop
// blended, and, for Animators that have them, its root motion and a
// humanoid's muscles.
#pragma once

#include "Runtime/Animator/AnimationStatePlayables.h"

namespace kinetra
{
namespace animation
{
struct ClipMemory;
struct ClipMuscleConstant;
}  // namespace animation
namespace statemachine
{
struct StateMachineMemory;
}
}  // namespace kinetra

class AnimationClipPlayable : public AnimationPlayable,
                              public AnimationStateFace<AnimationClipPlayable, kinetra::statemachine::StateClipPlayable>
{
public:
    AnimationClipPlayable();
    explicit AnimationClipPlayable(MonoObject* instance);
    ~AnimationClipPlayable() override;

    // Advances the time once per frame counter while playing.
    void PrepareFrame(const FrameData& frame, Playable* parent) override;
    // A time that is not finite is refused with a warning; the clip keeps its
    // time (sampling memory would otherwise keep it and freeze the curves).
    void SetTime(double time) override;
    double GetTime() const override;
    void DeallocateResources() override;
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          const AnimationPlayableEvaluationOutput& output) override;
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events) override;
    void ClearBindings() override;
    Object* GetAsset() override;
    void SetStateMachineMessage(int message) override { m_StateMachineMessage = message; }

    // The state machine's face: the entry of the animation set the node
    // plays, its message and the settings of its leaf and state.
    kinetra::statemachine::StatePlayableKind GetStateKind() const override { return kinetra::statemachine::kStateClipPlayable; }
    const kinetra::animation::AnimationSetClip* GetStateClip() const override { return m_StateClip; }
    int32_t GetStateMessage() const override { return m_StateMachineMessage; }
    void SetStateMessage(int32_t messageSet) override { m_StateMachineMessage = messageSet; }
    void SetStateLeaf(const kinetra::statemachine::StateClipLeaf& leaf) override;
    void SetStateFrame(const kinetra::statemachine::StateClipFrame& frame) override;
    // Plays the entry's clip.
    void SetStateClip(const kinetra::animation::AnimationSetClip* clip);

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    bool IsBound() const { return m_ClipConstant != nullptr; }
    int GetStateMachineMessage() const { return m_StateMachineMessage; }

    // Settings the state machine writes. Speeds that are not finite are
    // refused with a warning (false) and the old value stays.
    bool SetClipSpeed(float speed);
    bool SetPlayableSpeed(float speed);
    float GetClipSpeed() const { return m_ClipSpeed; }
    // Seconds; both refuse what is not finite.
    bool SetClipTimes(float time, float previousTime);
    float GetPreviousTime() const { return m_PreviousTime; }

    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaultValues = true;
    const kinetra::statemachine::StateMachineMemory* m_StateMachineMemory = nullptr;
    AnimatorStateInfo m_StateInfo;

    // The sampled part of an evaluation, on the clip's run-time data and one
    // clip-table entry; the clip memory keeps the streamed curves' cursor.
    static void SampleGenericValues(const kinetra::animation::ClipMuscleConstant& blob, const AnimationPlayableClipBinding& bindings,
                                    kinetra::animation::ClipMemory& memory, float normalizedTime,
                                    float cycleOffset, float speed, bool writeDefaults, const kinetra::ValueArray& unanimated,
                                    bool additive, const kinetra::ValueArrayConstant& layout, kinetra::animation::AnimationNodeState& out);

private:
    void SetInitialValues();
    // Seconds within the clip for a time of the clip playable, with the
    // clip's range, loop and cycle offset and this playable's speed.
    float ClipTimeAt(float time, float length, bool negativeTime) const;

    const kinetra::animation::ClipMuscleConstant* m_ClipConstant = nullptr;
    const AnimationPlayableClipBinding* m_ClipBindings = nullptr;
    kinetra::animation::ClipMemory* m_ClipMemory = nullptr;
    float m_Time;
    float m_PreviousTime;
    float m_ClipSpeed;
    int m_StateMachineMessage;
    AnimationClip* m_Clip;
    float m_PlayableSpeed;
    int32_t m_LastFrameID;
    const kinetra::animation::AnimationSetClip* m_StateClip = nullptr;
};
