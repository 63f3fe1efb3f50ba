// The nodes that combine or hold poses: the mixer blends its inputs by their
// connection weights, the layer mixer stacks layers (each with a weight, a
// value mask and an additive flag), the pose node replays a pose it captured.
#pragma once

#include "Runtime/Animator/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() = default;
    explicit AnimationMixerPlayable(MonoObject* instance) : AnimationPlayable(instance) {}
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

    // The layer's state kept from the last evaluation; null when none.
    const kinetra::animation::AnimationNodeState* GetLayerNodeState(int input) const;
    void SetKeepLayerNodeStates(bool keep) { m_KeepLayerNodeStates = keep; }

private:
    void CreateNodeStateArray(uint32_t count, const kinetra::ValueArrayConstant& constant);
    void DestroyNodeStateArray();

    dynamic_array<kinetra::animation::AnimationNodeState*> m_LayerNodeStates{kMemAnimation};
    dynamic_array<LayerParameters> m_LayerParameters{kMemAnimation};
    bool m_KeepLayerNodeStates = true;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() = default;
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
