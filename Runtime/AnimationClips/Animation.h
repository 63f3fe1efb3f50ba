// The legacy Animation component: a list of legacy clips with one playback
// state per clip, played, cross-faded, blended and queued by name. Every update
// advances the enabled states, fires their clip events, starts queued states
// whose turn has come and, when anything plays, samples all states and writes
// the blended result straight into the bound Transforms and properties.
//
// The animation manager drives the components from the player loop, every
// frame or in every fixed step (animate physics); a component whose culling
// type asks for it is linked into the manager only while one of its renderers
// is visible, and catches up at once when one becomes visible again.
//
// Main thread only. Clip event handlers run inside UpdateAnimation and may
// call anything here, so the update walks the states by index, re-reads the
// list after each, and forgets states that handlers destroy.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/AnimationClips/AnimationBinder.h"
#include "Runtime/AnimationClips/AnimationManager.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationClips/AnimationStoredFields.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum CullingType
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1
    };
    enum
    {
        kPlayModeStopSameLayer = 0,
        kPlayModeQueue = 1,
        kPlayModeStopAll = 4
    };
    enum
    {
        kQueueModeCompleteOthers = 0,
        kQueueModePlayNow = 2
    };
    static constexpr int kActiveStatesCount = 32;

    struct QueuedAnimation
    {
        int playMode;
        int queueMode;
        float fadeTime;
        AnimationState* state;
    };

    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip> > Animations;
    typedef std::vector<QueuedAnimation> QueuedAnimations;

    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    // ---- Object ----
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    static void InitializeClass();
    static void CleanupClass();

    // ---- Playing ----
    bool Play(int playMode = kPlayModeStopSameLayer);
    bool Play(const std::string& name, int playMode);
    void Play(AnimationState& state, int playMode);
    void CrossFade(const std::string& name, float fadeLength, int playMode);
    void CrossFade(AnimationState& target, float fadeLength, int playMode, bool stopQueued);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    void Stop();
    void Stop(const std::string& name);
    void Stop(AnimationState& state) { state.Stop(); }
    void Rewind();
    void Rewind(const std::string& name);
    void Rewind(AnimationState& state) { state.SetTime(0.0f); }
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    bool IsPlayingLayer(int layer);
    // The layer's states keep one normalised time and speed from now on.
    void SyncLayer(int layer) { m_SyncLayers.insert(layer); }

    // ---- States ----
    AnimationState* GetState(const std::string& name);
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(AnimationState* state);
    int GetStateCount() { BuildAnimationStates(); return static_cast<int>(m_AnimationStates.size()); }
    AnimationState* GetStateAtIndex(int index);
    void BuildAnimationStates();
    AnimationState* CloneAnimation(AnimationState* state);
    void UpdateAnimation(double globalTime);
    void UpdateQueuedAnimations(bool& needsSample);
    AnimationClip* GetClipLegacyWarning(AnimationClip* clip);
    const AnimationStates& GetAnimationStates() const { return m_AnimationStates; }
    const QueuedAnimations& GetQueuedAnimations() const { return m_Queued; }

    // ---- Clips ----
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    AnimationClip* GetClipWithNameSerialized(const std::string& name);
    AnimationClip* GetClip() const;
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    void SetClips(const Animations& clips) { m_Animations = clips; }
    const Animations& GetClips() const { return m_Animations; }

    // ---- Settings ----
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    CullingType GetCullingType() const { return static_cast<CullingType>(m_CullingType); }
    void SetCullingType(CullingType type);

    // ---- Visibility and manager membership ----
    void RecomputeContainedRenderers();
    void RecomputeContainedRenderersRecurse(Transform& transform);
    void ClearContainedRenderers();
    void RemoveContainedRenderer(Renderer* renderer);
    void CheckRendererVisibleState();
    void SetVisibleRenderers(bool visible);
    void SetVisibleInternal(bool visible) { SetVisibleRenderers(visible); }
    void SetVisibleBounds(bool visible) { SetVisibleRenderers(visible); }
    bool IsVisible() const { return m_Visible; }
    bool IsInManager() const { return m_AnimationManagerNode.IsInList(); }
    const std::vector<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    // ---- Sampling and blending ----
    void Sample();
    void SampleInternal();
    void SyncLayerTime(int layer);
    void SortAnimationStates();
    void SendTransformChangedToCachedTransform();
    void RebuildStateForEverything();
    void ValidateBoundCurves();
    bool RebuildBoundStateMask();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    const BoundCurves& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAffectedRoots() const { return m_AffectedRoots; }
    int GetTransformChangeMask() const { return m_TransformChangeMask; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    int GetDirtyMask() const { return m_DirtyMask; }

    // ---- Clean-up ----
    void ReleaseAnimationStates();
    void CleanupBoundCurves();

protected:
    void ThreadedCleanup();

private:
    struct ValueWriter;
    AnimationState* FindState(const std::string& name);
    bool OwnsState(const AnimationState* state) const;
    AnimationState* AddState(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone);
    // Destroys a state of the list, erasing it and every reference to it (the
    // queue, the active slots, the states stopped in the running update).
    void DestroyStateAt(size_t index);
    int StateWrapMode(AnimationClip& clip) const;
    void LogNotFound(const std::string& name);
    void LogNotAttached(const std::string& name);
    void LinkAndCatchUp();
    // The pass without the deferred active-flag writes.
    void SampleInternalPass();
    void ApplyPendingActivations();

    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    int m_CullingType;

    AnimationStates m_AnimationStates;
    QueuedAnimations m_Queued;
    std::vector<Renderer*> m_ContainedRenderers;
    bool m_Visible;
    BoundCurves m_BoundCurves;
    std::vector<Transform*> m_AffectedRoots;
    int m_TransformChangeMask;
    AnimationState* m_ActiveStates[kActiveStatesCount];
    int m_ActiveStateCount;
    int m_DirtyMask;
    AnimationManager::AnimationNode m_AnimationManagerNode;
    std::set<int> m_SyncLayers;
    // While updates run: the states each has seen stop, the states whose
    // update is running, and states destroyed during their own update, which
    // are freed once it returns.
    std::vector<std::vector<AnimationState*>*> m_StoppedStateLists;
    std::vector<AnimationState*> m_UpdatingStates;
    std::vector<AnimationState*> m_DeferredDeletes;
    // Active-flag writes of the running pass: (game object, active), applied
    // once every value is written, because a deactivation can reach this
    // component and drop the bindings the pass walks.
    std::vector<std::pair<int, bool> > m_PendingActivations;
    // Counts the changes to the states and the bindings: a weighted pass
    // stops writing when the awake of a written component changed them.
    uint32_t m_StructureChanges = 0;
    // The instance-ID map's replacement count when every bound target was
    // last found alive: while it stands, no target can have gone.
    uint32_t m_TargetsCheckedAt = 0;
    bool m_TargetsChecked = false;
};

// The curve IDs of one clip, in record order; the records' cached hashes are
// computed on first use.
void InsertAnimationClipCurveIDs(CurveIDLookup& lookup, AnimationClip& clip);
// Hands the state the curve of a name when the name is bound to a target of
// the curve's kind: valueKind 1 Vector3 (position or scale), 2 quaternion,
// 0 float.
void AssignBoundCurve(const CurveIDLookup& lookup, const CurveID& curve, const void* curvePointer, int valueKind,
                      const BoundCurves& boundCurves, AnimationState& state);
// The normalised contribution of each state to one curve.
template<bool useMask>
void CalculateWeights(AnimationState** states, int count, int curveIndex, float* weights, int mask);
// Higher layers first; on one layer the greater name first.
bool GreaterLayer(const AnimationState* a, const AnimationState* b);

// The visibility events of a contained renderer.
void AnimationVisibilityCallback(void* userData, Object* sender, int event);
