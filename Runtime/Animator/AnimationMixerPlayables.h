// The nodes that combine or hold poses: the mixer blends its inputs by their
// connection weights, the layer mixer stacks layers (each with a weight, a
// value mask, a body mask and an additive flag), the pose node replays a
// pose it captured. Each carries the root motion and, for a humanoid, the
// human poses along with the generic values.
#pragma once

#include "Runtime/Animator/AnimationStatePlayables.h"

class AnimationMixerPlayable : public AnimationPlayable,
                               public AnimationStateFace<AnimationMixerPlayable, kinetra::statemachine::StatePlayable>
{
public:
    kinetra::statemachine::StatePlayableKind GetStateKind() const override { return kinetra::statemachine::kStateMixerPlayable; }

    AnimationMixerPlayable() { m_StatePlayable = this; }
    explicit AnimationMixerPlayable(MonoObject* instance) : AnimationPlayable(instance) { m_StatePlayable = this; }
    ~AnimationMixerPlayable() override;

    // The blend's scratch (a node state and the weights) is made here once:
    // made per frame from the temporary allocator it cost the graph most of
    // its time over the plain value-array steps. A graph is evaluated by one
    // job at a time, so one scratch per node is never shared.
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateResources() override;
    // Weights are taken as they are (neither clamped nor normalised); an input
    // of weight 0 is still evaluated. One input of weight exactly 1 is
    // evaluated straight into the output.
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          const AnimationPlayableEvaluationOutput& output) override;

private:
    void Blend(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
               kinetra::animation::AnimationNodeState& out, kinetra::animation::AnimationNodeState& scratch,
               kinetra::ValueArrayWeight& weights);
    void DestroyScratch();

    kinetra::animation::AnimationNodeState* m_Scratch = nullptr;
    kinetra::ValueArrayWeight* m_Weights = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    struct LayerParameters
    {
        // A layer of weight 0 or less is skipped.
        float weight = 0.0f;
        bool rootMotion = false;
        bool additive = false;
        // The values the layer may write; null for all.
        const kinetra::ValueArrayMask* valueMask = nullptr;
        // The body parts a humanoid's layer may move; null for all.
        const kinetra::human::HumanPoseMask* bodyMask = nullptr;
    };

    AnimationLayerMixerPlayable() = default;
    ~AnimationLayerMixerPlayable() override;

    bool SetInputConnection(Playable* source, int port) override;
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateResources() override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          const AnimationPlayableEvaluationOutput& output) override;

    // The record of an input slot; null beyond the slots.
    virtual LayerParameters* GetParameters(int input);
    virtual const LayerParameters* GetParameters(int input) const;

    // A weight that is not finite is refused with a warning and the layer
    // keeps its weight; false then, or for a layer that does not exist.
    bool SetLayerWeight(int input, float weight);

    // Events of a layer count with the layer's weight; a layer that is not
    // evaluated sends none.
    void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events) override;

    // The layer's state kept from the last evaluation; null when none.
    kinetra::animation::AnimationNodeState* GetLayerNodeState(int input) const;
    void SetKeepLayerNodeStates(bool keep) { m_KeepLayerNodeStates = keep; }

private:
    void CreateNodeStateArray(uint32_t count, const AnimationPlayableEvaluationConstant& constant);
    void DestroyNodeStateArray();

    dynamic_array<kinetra::animation::AnimationNodeState*> m_LayerNodeStates{kMemAnimation};
    dynamic_array<LayerParameters> m_LayerParameters{kMemAnimation};
    // Where a layer is evaluated before it is kept: its subtree reads the
    // layer's kept values (a state that writes no defaults keeps them) while
    // a blend below it is still writing, so the two cannot be one state.
    kinetra::animation::AnimationNodeState* m_LayerScratch = nullptr;
    bool m_KeepLayerNodeStates = true;
};

class AnimationPosePlayable : public AnimationPlayable,
                              public AnimationStateFace<AnimationPosePlayable, kinetra::statemachine::StatePlayable>
{
public:
    kinetra::statemachine::StatePlayableKind GetStateKind() const override { return kinetra::statemachine::kStatePosePlayable; }

    AnimationPosePlayable() { m_StatePlayable = this; }
    ~AnimationPosePlayable() override;

    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateResources() override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          const AnimationPlayableEvaluationOutput& output) override;
    // Captures the given state once when asked to, then walks on as the base.
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, kinetra::animation::AnimationNodeState* state) override;

    void SetCapturePose(bool capture) { m_CapturePose = capture; }
    bool GetCapturePose() const { return m_CapturePose; }

private:
    kinetra::animation::AnimationNodeState* m_NodeState = nullptr;
    bool m_CapturePose = false;
};
