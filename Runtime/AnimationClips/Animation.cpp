/*
 * Plays legacy clips by blending their curves onto targets bound in a GameObject's hierarchy.
 * States are built on demand from the clip list, play and fade calls set their weights, and
 * UpdateAnimation advances them, starts queued clones and samples. A pass checks the bindings,
 * rebuilds or sorts as the dirty mask asks, then writes the weighted blend, the additive offsets
 * and the transform notifications, in that order. Handlers and awakes can change the component
 * meanwhile, so deletions are deferred, a structure counter ends blend loops early, and
 * activations wait until the pass is over.
 */
#include "Runtime/AnimationClips/Animation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationClipEditing.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
// A state at or below this weight is treated as not playing: it neither asks for a sample nor
// takes part in a blend.
constexpr float kWeightEpsilon = 0.0001f;
constexpr float kQuaternionEpsilon = 0.00001f;
// Scratch arrays up to this size (with 15 bytes of alignment slack) live on
// the stack, larger ones in the temporary allocator.
constexpr size_t kStackScratchBytes = 1999;
// 1984 bytes, which is room for 496 floats or ints, so weighing up to 496 states needs no
// allocation.
constexpr size_t kStackScratchCapacity = kStackScratchBytes - 15;

// An uninitialised array for the length of one call. No constructors or destructors run for the
// elements, so it suits plain numbers such as the floats and ints used here, and the caller must
// fill it before reading.
template<class T>
class ScratchArray
{
public:
    explicit ScratchArray(size_t count) : m_Data(nullptr), m_Heap(false)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes <= kStackScratchCapacity)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
        {
            m_Data = static_cast<T*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
            m_Heap = true;
        }
    }
    ~ScratchArray()
    {
        if (m_Heap)
            VEZOD_FREE(kMemTempAlloc, m_Data);
    }
    // m_Data points either into the object itself or at a block it owns, so a copy would refer to
    // the wrong buffer or free the block twice.
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t index) { return m_Data[index]; }

private:
    alignas(16) unsigned char m_Stack[kStackScratchCapacity];
    T* m_Data;
    bool m_Heap;
};

double GameTimeNow()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool IsBlendState(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kWeightEpsilon && state.GetBlendMode() == kBlendModeBlend;
}

bool IsAdditiveState(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == kBlendModeAdditive;
}

// A state whose table is not built yet has no curve for any index.
const void* CurveOf(const AnimationState& state, int index)
{
    return state.GetCurves() != nullptr ? state.GetCurve(index) : nullptr;
}

// The normalised quaternion, or the identity when it is too short (or not a
// number) to have a direction.
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (!(length >= kQuaternionEpsilon))
        return Quaternionf::identity();
    return q / length;
}

void AccumulateRotation(Quaternionf& accumulator, const Quaternionf& sample, float weight)
{
    // A quaternion and its negative are the same rotation, so a sample on the far side of the sum
    // is flipped before it is added. With 0.5 of (0,0,0,1) summed, adding 0.5 of (0,0,0,-1) would
    // otherwise cancel to zero instead of giving (0,0,0,1). A sum still at zero has a dot product
    // of 0 and takes the first sample as it is. The sum is not of unit length, so callers
    // normalise it.
    const float sign = Dot(accumulator, sample) < 0.0f ? -1.0f : 1.0f;
    accumulator = accumulator + sample * (sign * weight);
}

inline void WriteVector(const BoundCurveDeprecated& bound, const Vector3f& value)
{
    *static_cast<Vector3f*>(bound.targetPtr) = value;
    // The value is written straight into the Transform's memory, past its setters, and the
    // Transform's type depends on its scale, so it has to be worked out again.
    if (GetLegacyTargetCode(bound.targetType) == kLegacyTargetScale)
        static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
}

// The cast is unchecked. It relies on AssignBoundCurve having stored only curves of the kind the
// binding's target takes, and on the caller knowing that the state has a curve at this index.
template<class Curve>
const Curve& CurveAt(const AnimationState& state, int index)
{
    return *static_cast<const Curve*>(state.GetCurve(index));
}

void LogError(const std::string& message, int context)
{
    DebugStringToFile(message.c_str(), 0, "", 0, kError, context);
}

const char* kNotFoundMessage =
    "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip with the name '%s' or call "
    "this function only for existing animations.";
const char* kNotAttachedMessage =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have to provide an animation "
    "state that is attached to the same animation component.";
}  // namespace

// The float writes of one weighted pass. A field written directly into a
// component is followed by one AwakeFromLoad of that component once its run
// of consecutive records ends; active-flag writes wait for the component.
struct Animation::ValueWriter
{
    explicit ValueWriter(Animation& owner) : m_Owner(owner) {}
    // Wakes the component of the last run, which no later record would trigger.
    ~ValueWriter() { Flush(); }

    void WriteFloat(const BoundCurveDeprecated& bound, float value)
    {
        const int code = GetLegacyTargetCode(bound.targetType);
        if (code == kLegacyTargetGameObjectActive)
        {
            // Switching a GameObject can run scripts, so only its ID and the wanted state are
            // noted; ApplyPendingActivations does the work after the pass.
            m_Owner.m_PendingActivations.push_back(std::make_pair(bound.targetInstanceID, IsLegacyBoolTrue(value)));
            return;
        }
        AnimationBinder::SetFloatValue(bound, value);
        if (code != kLegacyTargetFloat && code != kLegacyTargetBool)
            return;
        // For records on components A, A, B, A is woken once, after B's first value has been
        // written, and B when the writer goes. If A comes up again later, it is woken again for
        // that run.
        if (bound.targetObject != m_Remembered)
        {
            // The awake may drop the bindings the record lives in.
            Object* target = bound.targetObject;
            const int targetID = bound.targetInstanceID;
            Flush();
            m_Remembered = target;
            m_RememberedID = targetID;
        }
    }

    void Flush()
    {
        Object* remembered = m_Remembered;
        m_Remembered = nullptr;
        // The object is told only while it still lives.
        if (remembered != nullptr && Object::IDToPointer(m_RememberedID) == remembered)
            remembered->AwakeFromLoad(kDefaultAwakeFromLoad);
    }

    Animation& m_Owner;
    Object* m_Remembered = nullptr;
    int m_RememberedID = 0;
};

// ---------------------------------------------------------------------------
// Class

VEZOD_IMPLEMENT_OBJECT_CLASS(Animation, kObjectClassSealed)

void RegisterClass_Animation()
{
    RegisterInitializeClassCallback(kAnimationClassID, &Animation::RegisterClass, &Animation::InitializeClass, nullptr,
                                    &Animation::CleanupClass);
}

void Animation::InitializeClass()
{
    AnimationManager::InitializeClass();
    // Old field names the tolerant reader accepts (registering twice is harmless).
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationManager::CleanupClass();
}

Animation::Animation(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_WrapMode(kWrapModeDefault),
      m_PlayAutomatically(true),
      m_AnimatePhysics(false),
      m_CullingType(kCullingAlwaysAnimate),
      m_Visible(false),
      m_BoundCurves(kMemAnimation),
      m_TransformChangeMask(0),
      m_ActiveStateCount(0),
      m_DirtyMask(0),
      m_AnimationManagerNode(this)
{
    std::fill(m_ActiveStates, m_ActiveStates + kActiveStatesCount, nullptr);
}

Animation::~Animation()
{
    ThreadedCleanup();
}

void Animation::ThreadedCleanup()
{
    // Also runs from the destructor after MainThreadCleanup, where it finds the lists already
    // empty and has nothing left to do.
    ClearContainedRenderers();
    ReleaseAnimationStates();
    CleanupBoundCurves();
}

void Animation::MainThreadCleanup()
{
    // Unlinked first, so the manager cannot reach a component whose states are being released.
    m_AnimationManagerNode.RemoveFromList();
    // Renderers and states go now, while the objects they refer to still live.
    ClearContainedRenderers();
    ReleaseAnimationStates();
    CleanupBoundCurves();
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnimationFields(transfer, m_Animation, m_Animations, m_WrapMode, m_PlayAutomatically, m_AnimatePhysics, m_CullingType);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The callbacks are removed before the renderers are collected again, so none is registered
    // twice. Without states nothing is collected yet; BuildAnimationStates does it later.
    ClearContainedRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_AnimationStates.empty())
        RecomputeContainedRenderers();
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    const int kPlayOnAwakeModes = kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad;
    if (m_PlayAutomatically && (mode & kPlayOnAwakeModes) != 0 && gameObject != nullptr && gameObject->IsActive() && IsWorldPlaying())
        Play(kPlayModeStopAll);
}

// Stops everything but stays in the manager's list: stopped states are not
// updated, and an activation plays the default clip again.
void Animation::Deactivate(Vezod::DeactivateOperation)
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // Entries left here would start their clones on a later update, after the component was meant
    // to have stopped.
    m_Queued.clear();
    // The objects may change while this one is inactive, so the bindings are dropped and the next
    // sample binds afresh.
    CleanupBoundCurves();
}

// ---------------------------------------------------------------------------
// States

AnimationClip* Animation::GetClipLegacyWarning(AnimationClip* clip)
{
    // A null result stands for both no clip and a clip of the wrong kind; callers treat the two
    // alike and skip it.
    if (clip == nullptr)
        return nullptr;
    if (!clip->IsLegacy())
    {
        DebugStringToFile(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(), GetName())
                              .c_str(),
                          0, "", 0, kWarning, clip->GetInstanceID());
        return nullptr;
    }
    return clip;
}

int Animation::StateWrapMode(AnimationClip& clip) const
{
    // The clip's own wrap mode wins; the component's applies only where the clip leaves it at the
    // default.
    return clip.GetWrapMode() != kWrapModeDefault ? clip.GetWrapMode() : m_WrapMode;
}

AnimationState* Animation::AddState(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone)
{
    AnimationState* state = new AnimationState();
    m_AnimationStates.push_back(state);
    // The blend loops compare this counter on each round and stop when it changes, because adding
    // a state may move the array they read from.
    ++m_StructureChanges;
    state->Init(name, clip, GameTimeNow(), wrapMode, isClone);
    state->SetName(name);
    return state;
}

// Removes a state from each place that holds its pointer (state list, queue, active slots, lists
// of stopped states) before it is freed. States after it move down by one, so a loop going forward
// must not advance after the call.
void Animation::DestroyStateAt(size_t index)
{
    AnimationState* state = m_AnimationStates[index];
    m_AnimationStates.erase(m_AnimationStates.begin() + static_cast<std::ptrdiff_t>(index));
    ++m_StructureChanges;
    // A queue entry must not outlive its clone.
    m_Queued.erase(std::remove_if(m_Queued.begin(), m_Queued.end(), [state](const QueuedAnimation& entry) { return entry.state == state; }),
                   m_Queued.end());
    for (AnimationState*& slot : m_ActiveStates)
        if (slot == state)
            slot = nullptr;
    // Makes the next RebuildBoundStateMask work out the masks again if any blended state remains,
    // since their bits refer to the slots cleared above.
    m_ActiveStateCount = 0;
    for (std::vector<AnimationState*>* stopped : m_StoppedStateLists)
        stopped->erase(std::remove(stopped->begin(), stopped->end(), state), stopped->end());
    // Clones share the table of the state they were made from: they get their
    // own before the next blend.
    if (state->OwnsCurves())
        m_DirtyMask |= kDirtyRebuildCurves;
    // A state whose update is running (an event handler removed it) is freed
    // once its update has returned.
    if (std::find(m_UpdatingStates.begin(), m_UpdatingStates.end(), state) != m_UpdatingStates.end())
        m_DeferredDeletes.push_back(state);
    else
        delete state;
}

void Animation::BuildAnimationStates()
{
    // States are made on first use and only while there are none. Later changes to the clip list
    // are carried over by AddClip and RemoveClip.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    m_AnimationStates.reserve(m_Animations.size());
    // A warning's handler could change the list: it is read by index.
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        AnimationClip* clip = GetClipLegacyWarning(m_Animations[i]);
        if (clip != nullptr)
            AddState(clip->GetName(), clip, StateWrapMode(*clip), false);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RecomputeContainedRenderers();
    m_DirtyMask |= kDirtyRebuildCurves;
    // AddToManager refuses a playing component without states, so an attempt made before this
    // point has not linked it.
    AddToManager();
}

// Returns the first match in list order. A queued clone has a longer name than its source, so it
// is not found under the source's name.
AnimationState* Animation::FindState(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

bool Animation::OwnsState(const AnimationState* state) const
{
    // The pointer is only compared, not followed, so a state that was already freed can be asked
    // about.
    return state != nullptr && std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state) != m_AnimationStates.end();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    return FindState(name);
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationState* state)
{
    BuildAnimationStates();
    return OwnsState(state) ? state : nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    if (index < 0 || index >= static_cast<int>(m_AnimationStates.size()))
        return nullptr;
    return m_AnimationStates[static_cast<size_t>(index)];
}

AnimationState* Animation::CloneAnimation(AnimationState* state)
{
    BuildAnimationStates();
    if (!OwnsState(state))
        return nullptr;
    // A clone of "Walk" is named "Walk - Queued Clone" and remembers "Walk" as its parent, which
    // is how Stop and IsPlaying find it by the original name.
    AnimationState* clone = AddState(state->GetName() + " - Queued Clone", state->GetClip(), state->GetWrapMode(), true);
    clone->SetParentName(state->GetName());
    clone->SetLayer(state->GetLayer());
    clone->SetClonedCurves(*state);
    // The clone uses the curve table of its source, so nothing has to be bound again. Whatever its
    // set-up flagged is dropped, and only the sort is asked for, as the clone was added at the end
    // of the list.
    clone->SetDirtyMask(0);
    m_DirtyMask |= kDirtySortStates;
    return clone;
}

void Animation::LogNotFound(const std::string& name)
{
    LogError(Format(kNotFoundMessage, name.c_str(), name.c_str()), GetInstanceID());
}

void Animation::LogNotAttached(const std::string& name)
{
    LogError(Format(kNotAttachedMessage, name.c_str()), GetInstanceID());
}

// ---------------------------------------------------------------------------
// Playing

AnimationClip* Animation::GetClip() const
{
    return m_Animation;
}

bool Animation::Play(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    AnimationState* state = nullptr;
    // The default clip must also be in the list of attached clips, as states are made only from
    // that list.
    for (AnimationState* candidate : m_AnimationStates)
    {
        if (candidate->GetClip() == clip)
        {
            state = candidate;
            break;
        }
    }
    if (state == nullptr)
    {
        DebugStringToFile("Default clip could not be found in attached animations list.", 0, "", 0, kLog, GetInstanceID());
        return false;
    }
    Play(*state, playMode);
    return true;
}

bool Animation::Play(const std::string& name, int playMode)
{
    // Queue mode waits for the others to finish. Every other mode is a cross-fade of length 0,
    // which CrossFade carries out at once.
    if (playMode == kPlayModeQueue)
        QueueCrossFade(name, 0.0f, kQueueModeCompleteOthers, kPlayModeStopSameLayer);
    else
        CrossFade(name, 0.0f, playMode);
    return true;
}

void Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayModeQueue)
        QueueCrossFade(state, 0.0f, kQueueModeCompleteOthers, kPlayModeStopSameLayer);
    else
        CrossFade(state, 0.0f, playMode, true);
}

void Animation::CrossFade(const std::string& name, float fadeLength, int playMode)
{
    BuildAnimationStates();
    if (AnimationState* state = FindState(name))
        CrossFade(*state, fadeLength, playMode, true);
    else
        LogNotFound(name);
}

void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool stopQueued)
{
    // Lengths up to 0.001 switch at once, and the negated test sends a NaN length the same way.
    const bool instant = !(fadeLength > 0.001f);
    const bool allLayers = (playMode & kPlayModeStopAll) != 0;
    const int layer = target.GetLayer();
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        // A play mode without the stop-all bit leaves states on other layers untouched.
        if (!allLayers && state->GetLayer() != layer)
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (instant)
                state->SetWeightTargetImmediate(1.0f, false);
            else
                state->SetWeightTarget(1.0f, fadeLength, false);
            state->SetupFadeout(fadeLength);
            found = true;
        }
        else if (instant)
        {
            // Stopping is not enough: the old weight would still be there if the state were
            // enabled again, so it is set to 0 as well.
            state->Stop();
            state->SetWeight(0.0f);
        }
        else
            state->SetWeightTarget(0.0f, fadeLength, true);
    }
    // Starting something directly cancels what waited on the same layers. UpdateQueuedAnimations
    // passes false, because it is walking m_Queued itself and removes the started entry on its
    // own.
    if (stopQueued)
    {
        for (size_t i = 0; i < m_Queued.size();)
        {
            AnimationState& clone = *m_Queued[i].state;
            if (allLayers || clone.GetLayer() == layer)
            {
                clone.Stop();
                // A clone taken out of the queue has no further use, so it is marked for removal
                // and the next UpdateAnimation destroys it. The marks are needed because that loop
                // frees only states that ask for it.
                clone.SetAutoCleanup();
                clone.SetShouldCleanup();
                m_Queued.erase(m_Queued.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
                ++i;
        }
    }
    // Reported only after the loop, when the other states on the affected layers have already been
    // stopped or set fading.
    if (!found)
        LogNotAttached(target.GetName());
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    BuildAnimationStates();
    AnimationState* state = FindState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    // A clone is queued rather than the state itself, so "Walk" can be queued while "Walk" is
    // still playing, with a time and weight of its own.
    AnimationState* clone = CloneAnimation(&state);
    if (clone == nullptr)
    {
        LogNotAttached(state.GetName());
        return nullptr;
    }
    clone->SetAutoCleanup();
    // The clone starts at once here. It is not in m_Queued yet, so CrossFade's clearing of the
    // queue cannot hit it.
    if (queueMode != kQueueModeCompleteOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queued.push_back(QueuedAnimation{playMode, kQueueModeCompleteOthers, fadeLength, clone});
    return clone;
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    BuildAnimationStates();
    if (AnimationState* state = FindState(name))
        Blend(*state, targetWeight, fadeLength);
    else
        LogNotFound(name);
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    // Unlike CrossFade, this touches no other state, so ownership is tested before anything is
    // changed.
    if (!OwnsState(&state))
    {
        LogNotAttached(state.GetName());
        return;
    }
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeLength, false);
    state.SetupFadeout(fadeLength);
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queued.clear();
}

void Animation::Stop(const std::string& name)
{
    // Clones made from the named state stop with it, and entries still waiting in the queue are
    // matched by the same parent name.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    m_Queued.erase(std::remove_if(m_Queued.begin(), m_Queued.end(),
                                  [&name](const QueuedAnimation& entry) { return entry.state->GetParentName() == name; }),
                   m_Queued.end());
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0f);
}

void Animation::Rewind(const std::string& name)
{
    if (AnimationState* state = FindState(name))
        state->SetTime(0.0f);
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    BuildAnimationStates();
    if (AnimationState* state = FindState(name))
        if (state->GetEnabled())
            return true;
    // A queued clone that has started counts as its source playing.
    for (AnimationState* state : m_AnimationStates)
        if (state->IsClone() && state->GetParentName() == name && state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled() && state->GetLayer() == layer)
            return true;
    return false;
}

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    // Overrides each existing state, even one whose clip brought its own mode. States made later
    // choose through StateWrapMode again.
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

// ---------------------------------------------------------------------------
// Clips

AnimationClip* Animation::GetClipWithNameSerialized(const std::string& name)
{
    // Searches the stored clip list and does not build states, so it works before anything has
    // played.
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip != nullptr && name == clip->GetName())
            return clip;
    }
    return nullptr;
}

void Animation::AddClip(AnimationClip& clip)
{
    AddClip(clip, clip.GetName(), INT_MIN, INT_MAX, false);
}

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (GetClipLegacyWarning(&source) == nullptr)
        return;
    AnimationClip* clip = &source;
    // Any change of range, name or looping works on a copy, so the source asset stays as it is.
    // Otherwise the list refers to the source itself.
    if (firstFrame != INT_MIN || lastFrame != INT_MAX || addLoopFrame || newName != source.GetName())
    {
        AnimationClip* copy =
            static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (copy == nullptr)
            return;
        copy->Reset();
        CopySerialized(source, *copy);
        copy->SetName(newName.c_str());
        // With only a new name the copy keeps its curves. A range or loop frame clears them and
        // cuts new ones out of the source.
        if (firstFrame != INT_MIN || lastFrame != INT_MAX || addLoopFrame)
        {
            // Frames count at the source's rate; one that cannot be divided
            // by counts as 60 frames a second.
            const float stored = source.GetSampleRate();
            const float rate = stored > 0.0f && std::isfinite(stored) ? stored : 60.0f;
            copy->ClearCurves();
            // Frames become seconds: 30 to 60 at a rate of 30 cuts out seconds 1 to 2.
            ClipAnimation(source, *copy, static_cast<float>(firstFrame) / rate, static_cast<float>(lastFrame) / rate, addLoopFrame);
        }
        clip = copy;
    }
    // The first entry with the new name is replaced in place and keeps its position; only a new
    // name is appended.
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing != nullptr && newName == existing->GetName())
        {
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // No states yet: BuildAnimationStates will make one for the new clip with the rest.
    if (m_AnimationStates.empty())
        return;
    m_DirtyMask |= kDirtyRebuildCurves;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
    {
        if (m_AnimationStates[i]->GetName() == newName)
        {
            // The old state refers to the replaced clip, so it is destroyed and a new one made,
            // which starts without the old one's time and weight.
            DestroyStateAt(i);
            break;
        }
    }
    AddState(newName, clip, StateWrapMode(*clip), false);
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool erased = false;
    // Walks backwards, so erasing an entry does not shift those still to be checked. The same clip
    // may be listed more than once.
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    }
    if (!erased)
        return;
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        // States are matched by clip here, so queued clones of the clip go too. DestroyStateAt
        // also removes their queue entries.
        if (i < m_AnimationStates.size() && m_AnimationStates[i]->GetClip() == &clip)
            DestroyStateAt(i);
    }
    m_DirtyMask |= kDirtyRebuildCurves;
}

void Animation::RemoveClip(const std::string& name)
{
    bool erased = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        // Entries that no longer resolve to a clip have no name to compare and stay in the list.
        AnimationClip* clip = m_Animations[i];
        if (clip != nullptr && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    }
    if (!erased)
        return;
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        if (i < m_AnimationStates.size() && m_AnimationStates[i]->GetName() == name)
            DestroyStateAt(i);
    }
    m_DirtyMask |= kDirtyRebuildCurves;
}

// ---------------------------------------------------------------------------
// Update

void Animation::UpdateQueuedAnimations(bool& needsSample)
{
    // A state with any wrap mode other than default or once does not end by itself, so a queue
    // entry waiting on it does not start while it plays.
    const float kUnbounded = std::numeric_limits<float>::infinity();
    bool layerComputed = false, allComputed = false;
    int computedLayer = 0;
    float layerRemaining = 0.0f, allRemaining = 0.0f;
    // Finds the longest time left among the enabled states, over all layers and over the given
    // one, in a single pass. With 0.4 and 1.2 seconds left on a layer the answer is 1.2. If
    // nothing plays the answer is 0, so a queued animation starts at once.
    const auto compute = [&](int layer) {
        layerRemaining = 0.0f;
        allRemaining = 0.0f;
        for (AnimationState* state : m_AnimationStates)
        {
            if (!state->GetEnabled())
                continue;
            const bool sameLayer = state->GetLayer() == layer;
            if (state->GetWrapMode() == kWrapModeDefault || state->GetWrapMode() == kWrapModeOnce)
            {
                // Measured in the clip's own seconds from its current time to the end of its
                // range; the playing speed is not taken into account. A state past its end gives a
                // negative value, which the maximum with 0 discards.
                const float remaining = state->GetRange().second - static_cast<float>(state->GetTime());
                allRemaining = std::max(allRemaining, remaining);
                if (sameLayer)
                    layerRemaining = std::max(layerRemaining, remaining);
            }
            else
            {
                allRemaining = kUnbounded;
                if (sameLayer)
                    layerRemaining = kUnbounded;
            }
        }
        computedLayer = layer;
        layerComputed = allComputed = true;
    };
    for (size_t i = 0; i < m_Queued.size();)
    {
        // A copy, because the entry is erased from the queue further down.
        const QueuedAnimation entry = m_Queued[i];
        const int layer = entry.state->GetLayer();
        float remaining;
        if (entry.playMode == kPlayModeStopAll)
        {
            // The figure over all layers does not depend on the layer asked for, so any earlier
            // pass will do. The layer figure holds only for the layer it was computed for.
            if (!allComputed)
                compute(layer);
            remaining = allRemaining;
        }
        else
        {
            if (!layerComputed || computedLayer != layer)
                compute(layer);
            remaining = layerRemaining;
        }
        // A clone starts when the time left has shrunk to its fade length, so the fade ends about
        // when the others do: with a fade of 0.3 it starts once 0.3 seconds or less remain.
        if (remaining <= entry.fadeTime)
        {
            CrossFade(*entry.state, entry.fadeTime, entry.playMode, false);
            m_Queued.erase(m_Queued.begin() + static_cast<std::ptrdiff_t>(i));
            needsSample = true;
            // The clone just started is now playing too, so the times are computed anew. Of two
            // entries on one layer, the second therefore waits for the first instead of starting
            // in the same update.
            layerComputed = allComputed = false;
        }
        else
            ++i;
    }
}

void Animation::UpdateAnimation(double globalTime)
{
    // Synchronised before the states advance, so those of a synced layer move on from a common
    // normalised time.
    if (!m_SyncLayers.empty())
        for (int layer : std::vector<int>(m_SyncLayers.begin(), m_SyncLayers.end()))
            SyncLayerTime(layer);

    bool needsSample = false;
    // Grows when handlers add states; forgets the states they destroy.
    std::vector<AnimationState*> stopped;
    // Registered with the component so that DestroyStateAt and ReleaseAnimationStates can strike
    // out states they free. It is a list of lists because a handler may cause a nested update with
    // its own.
    m_StoppedStateLists.push_back(&stopped);
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        bool stoppedNow = false;
        if (state->GetEnabled())
        {
            // The update can run event handlers that destroy this very state. While it is listed
            // here, the deletion is put off until the call has returned.
            m_UpdatingStates.push_back(state);
            stoppedNow = state->UpdateAnimationState(globalTime, *this);
            m_UpdatingStates.pop_back();
            if (!m_DeferredDeletes.empty())
            {
                auto deferred = std::find(m_DeferredDeletes.begin(), m_DeferredDeletes.end(), state);
                if (deferred != m_DeferredDeletes.end())
                {
                    // A handler destroyed the state: the list moved on without it.
                    m_DeferredDeletes.erase(deferred);
                    delete state;
                    continue;
                }
            }
            // Handlers may have removed states before it (a state is listed
            // once, so where it still stands it is found).
            if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
            {
                auto at = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
                i = static_cast<size_t>(at - m_AnimationStates.begin());
            }
        }
        // A state that is about to be destroyed is left out, as it would be gone before the extra
        // sample.
        if (stoppedNow && !state->ShouldCleanup())
            stopped.push_back(state);
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > kWeightEpsilon)
            needsSample = true;
        // Changes noted on a state become work for the whole component, and the state's own flags
        // are cleared so that they are taken over once.
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->ShouldCleanup())
        {
            // The next state moves into index i, which is why i is not advanced.
            DestroyStateAt(i);
            m_DirtyMask |= kDirtySortStates;
            m_ActiveStateCount = 0;
        }
        else
            ++i;
    }
    // Run after the states have advanced, so the time left is judged by this update's times.
    UpdateQueuedAnimations(needsSample);

    if (!stopped.empty())
    {
        // A state that stopped shows its last pose once more.
        for (AnimationState* state : stopped)
            state->SetupUnstoppedState();
        // Sampled without the activations, because the stopped states must be restored afterwards
        // and an activation could destroy this component. The list stays registered until then, as
        // the pass itself can remove states.
        SampleInternalPass();
        for (AnimationState* state : stopped)
            state->CleanupUnstoppedState();
        m_StoppedStateLists.pop_back();
        // Last of all, since the component may no longer exist when it returns.
        ApplyPendingActivations();
        return;
    }
    m_StoppedStateLists.pop_back();
    if (needsSample)
        SampleInternal();
}

// ---------------------------------------------------------------------------
// Culling and the manager

void Animation::AddToManager()
{
    // Unlinked first in every case, so the node is in at most one list and a component that no
    // longer qualifies ends up in none.
    m_AnimationManagerNode.RemoveFromList();
    if (gAnimationManager == nullptr)
        return;
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (IsWorldPlaying())
    {
        // A playing component is listed only when it is enabled, has states, and is either visible
        // or set to animate regardless.
        if (!GetEnabled() || !(m_Visible || m_CullingType == kCullingAlwaysAnimate) || m_AnimationStates.empty())
            return;
        AnimationManager::AnimationList& list =
            m_AnimatePhysics ? gAnimationManager->GetFixedUpdateList() : gAnimationManager->GetUpdateList();
        list.push_back(m_AnimationManagerNode);
    }
    else
        gAnimationManager->GetUpdateList().push_back(m_AnimationManagerNode);
}

void Animation::RemoveFromManager()
{
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (!m_AnimationManagerNode.IsInList() || gAnimationManager == nullptr)
        return;
    // Moves a linked component between the two lists; one that is not linked picks the right list
    // in AddToManager.
    m_AnimationManagerNode.RemoveFromList();
    AnimationManager::AnimationList& list =
        animatePhysics ? gAnimationManager->GetFixedUpdateList() : gAnimationManager->GetUpdateList();
    list.push_back(m_AnimationManagerNode);
}

void Animation::SetCullingType(CullingType type)
{
    // Only two kinds exist: every other value means renderer-based culling.
    const int culling = type != kCullingAlwaysAnimate ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
    // Undoes what the old kind had set up: always animating has its link to the manager,
    // renderer-based culling its callbacks.
    if (m_CullingType == kCullingAlwaysAnimate)
        RemoveFromManager();
    else
        ClearContainedRenderers();
    m_CullingType = culling;
    if (culling == kCullingAlwaysAnimate)
    {
        if (!m_AnimationManagerNode.IsInList())
            AddToManager();
    }
    else if (!m_AnimationStates.empty())
        RecomputeContainedRenderers();
}

void Animation::RecomputeContainedRenderers()
{
    ClearContainedRenderers();
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* root = QueryTransform(*gameObject))
            RecomputeContainedRenderersRecurse(*root);
    // Also needed when no renderer was found: the component then counts as invisible.
    CheckRendererVisibleState();
}

void Animation::RecomputeContainedRenderersRecurse(Transform& transform)
{
    if (Vezod::GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (Vezod::Component* component = gameObject->QueryComponentImplementation(kRendererClassID))
        {
            Renderer* renderer = static_cast<Renderer*>(component);
            m_ContainedRenderers.push_back(renderer);
            // Registered with this component as user data; ClearContainedRenderers must pass the
            // same pair to remove it.
            renderer->AddEvent(&AnimationVisibilityCallback, this);
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        RecomputeContainedRenderersRecurse(transform.GetChild(i));
}

void Animation::ClearContainedRenderers()
{
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(&AnimationVisibilityCallback, this);
    m_ContainedRenderers.clear();
}

void Animation::RemoveContainedRenderer(Renderer* renderer)
{
    for (size_t i = 0; i < m_ContainedRenderers.size(); ++i)
    {
        if (m_ContainedRenderers[i] == renderer)
        {
            // The last entry fills the gap, so the order is not kept; nothing here depends on it.
            m_ContainedRenderers[i] = m_ContainedRenderers.back();
            m_ContainedRenderers.pop_back();
            return;
        }
    }
}

void Animation::CheckRendererVisibleState()
{
    // One visible renderer is enough, so the search stops at the first.
    m_Visible = false;
    for (Renderer* renderer : m_ContainedRenderers)
    {
        if (renderer->IsVisibleInScene())
        {
            m_Visible = true;
            break;
        }
    }
    LinkAndCatchUp();
}

void Animation::SetVisibleRenderers(bool visible)
{
    m_Visible = visible;
    LinkAndCatchUp();
}

void Animation::LinkAndCatchUp()
{
    if (!IsWorldPlaying())
        return;
    const bool wasLinked = m_AnimationManagerNode.IsInList();
    AddToManager();
    // A component that was just linked again has missed updates while it was hidden, so it catches
    // up to the current time at once instead of showing its old pose. One that was linked all
    // along is left to the manager.
    if (!wasLinked && m_AnimationManagerNode.IsInList())
        UpdateAnimation(GameTimeNow());
}

void AnimationVisibilityCallback(void* userData, Object* sender, int event)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (event)
    {
        case kBecameVisibleEvent:
            // One visible renderer settles it, so no search is needed.
            animation.SetVisibleRenderers(true);
            break;
        case kBecameInvisibleEvent:
            // Another renderer may still be in view, so all of them are asked again.
            animation.CheckRendererVisibleState();
            break;
        case kWillDestroyEvent:
            // Taken off the list first, because the check that follows calls each listed renderer.
            animation.RemoveContainedRenderer(static_cast<Renderer*>(sender));
            animation.CheckRendererVisibleState();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Clean-up

void Animation::ReleaseAnimationStates()
{
    AnimationStates states;
    // The member list is emptied before any state is freed, so nothing that looks at the component
    // during a deletion finds a dead pointer.
    states.swap(m_AnimationStates);
    m_Queued.clear();
    std::fill(m_ActiveStates, m_ActiveStates + kActiveStatesCount, nullptr);
    m_ActiveStateCount = 0;
    for (std::vector<AnimationState*>* stopped : m_StoppedStateLists)
        stopped->clear();
    for (AnimationState* state : states)
    {
        // Its update is still on the call stack; UpdateAnimation frees it once that has returned.
        if (std::find(m_UpdatingStates.begin(), m_UpdatingStates.end(), state) != m_UpdatingStates.end())
            m_DeferredDeletes.push_back(state);
        else
            delete state;
    }
    if (!states.empty())
        m_DirtyMask |= kDirtyRebuildCurves;
}

void Animation::CleanupBoundCurves()
{
    m_TargetsChecked = false;
    if (m_BoundCurves.empty())
        return;
    // Tells a blend loop in progress to stop, as its records are about to go.
    ++m_StructureChanges;
    // Memory the array owns is given back; an array that only refers to outside memory is just
    // emptied.
    if (m_BoundCurves.owns_data())
        m_BoundCurves.clear_dealloc();
    else
        m_BoundCurves.clear();
    m_DirtyMask |= kDirtyRebuildCurves;
}

// ---------------------------------------------------------------------------
// Sampling and blending

bool GreaterLayer(const AnimationState* a, const AnimationState* b)
{
    // Higher layers come first, as CalculateWeights serves the states in this order and gives
    // later groups what is left. Within a layer names run backwards by bytes, a longer name before
    // its own beginning: "Walk2" before "Walk". Comparing names keeps the order independent of
    // where states happened to stand before.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    const std::string& left = a->GetName();
    const std::string& right = b->GetName();
    const size_t common = std::min(left.size(), right.size());
    const int order = std::memcmp(left.data(), right.data(), common);
    if (order != 0)
        return order > 0;
    return left.size() > right.size();
}

void InsertAnimationClipCurveIDs(CurveIDLookup& lookup, AnimationClip& clip)
{
    const auto insert = [&lookup](const std::string& path, int classID, const char* attribute, MonoScript* script, uint32_t& hash) {
        CurveID curve(path.c_str(), classID, attribute, script, hash);
        // A hash of 0 means not computed yet. The result is written back into the clip's record
        // through the reference, so later rebuilds skip the work and RebuildStateForEverything can
        // build the same key from the record.
        if (hash == 0)
        {
            curve.CalculateHash();
            hash = curve.hash;
        }
        AnimationBinder::InsertCurveIDIntoLookup(lookup, curve);
    };
    for (AnimationClip::QuaternionCurve& record : clip.GetRotationCurves())
        insert(record.path, kTransformClassID, "m_LocalRotation", nullptr, record.hash);
    for (AnimationClip::Vector3Curve& record : clip.GetPositionCurves())
        insert(record.path, kTransformClassID, "m_LocalPosition", nullptr, record.hash);
    for (AnimationClip::Vector3Curve& record : clip.GetScaleCurves())
        insert(record.path, kTransformClassID, "m_LocalScale", nullptr, record.hash);
    for (AnimationClip::FloatCurve& record : clip.GetFloatCurves())
        insert(record.path, record.classID, record.attribute.c_str(), record.script, record.hash);
}

void AssignBoundCurve(const CurveIDLookup& lookup, const CurveID& curve, const void* curvePointer, int valueKind,
                      const BoundCurves& boundCurves, AnimationState& state)
{
    auto found = lookup.find(curve);
    // The curve had no target in this hierarchy and was removed from the lookup, so the state
    // simply has no curve for it.
    if (found == lookup.end())
        return;
    const unsigned index = found->second;
    const BoundCurveDeprecated& bound = boundCurves[index];
    const int code = GetLegacyTargetCode(bound.targetType);
    // A float curve can carry the name of a Transform value: the binding then
    // expects a Vector3 or quaternion curve, and only the curve of that kind
    // may be written through it.
    const bool transformValue = code >= kLegacyTargetPosition && code <= kLegacyTargetScale;
    // The value kind is 0 for a float, 1 for a Vector3 and 2 for a quaternion curve. This check is
    // what the unchecked cast in CurveAt relies on.
    bool fits = code == kLegacyTargetNone;
    if (valueKind == 1)
        fits = fits || code == kLegacyTargetPosition || code == kLegacyTargetScale;
    else if (valueKind == 2)
        fits = fits || code == kLegacyTargetRotation;
    else
        fits = fits || !transformValue;
    if (!fits)
        return;
    // Mixing limits a state to chosen Transforms. It concerns position, rotation and scale only;
    // other targets are written regardless.
    if (transformValue && !state.ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
        return;
    state.SetCurve(static_cast<int>(index), curvePointer);
}

// Turns state weights into shares that add up to 1, or to 0 if nothing counts. The states must be
// sorted by GreaterLayer. With useMask, bit k of the mask says whether state k takes part and
// curveIndex is not used; without it each state is asked whether it blends and has the curve.
template<bool useMask>
void CalculateWeights(AnimationState** states, int count, int curveIndex, float* weights, int mask)
{
    if (count <= 0)
        return;
    if (count == 1)
    {
        // One state: its share is all or, when its weight is not above the
        // threshold once scaled to at most 1, nothing.
        const AnimationState& state = *states[0];
        const bool takesPart = useMask ? (mask & 1) != 0 : IsBlendState(state) && CurveOf(state, curveIndex) != nullptr;
        const float weight = state.GetWeight();
        weights[0] = takesPart && weight / std::max(weight, 1.0f) > kWeightEpsilon ? 1.0f : 0.0f;
        return;
    }
    ScratchArray<float> layerSum(static_cast<size_t>(count));
    ScratchArray<int> groupOf(static_cast<size_t>(count));
    std::fill(layerSum.data(), layerSum.data() + count, 0.0f);
    int group = 0;
    int previousLayer = states[0]->GetLayer();
    for (int k = 0; k < count; ++k)
    {
        const AnimationState& state = *states[k];
        bool takesPart;
        // The mask has 32 bits; shifting by 32 or more would be undefined, so later states count
        // as not taking part.
        if (useMask)
            takesPart = k < 32 && ((static_cast<uint32_t>(mask) >> k) & 1u) != 0;
        else
            takesPart = IsBlendState(state) && CurveOf(state, curveIndex) != nullptr;
        if (takesPart)
        {
            if (state.GetLayer() != previousLayer)
                ++group;
            layerSum[static_cast<size_t>(group)] += state.GetWeight();
            groupOf[static_cast<size_t>(k)] = group;
            weights[k] = state.GetWeight();
        }
        else
        {
            weights[k] = 0.0f;
            groupOf[static_cast<size_t>(k)] = 0;
        }
        previousLayer = state.GetLayer();
    }
    ScratchArray<float> factor(static_cast<size_t>(group) + 1);
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        const float sum = layerSum[static_cast<size_t>(g)];
        // A sum above 1 is scaled down to fill what remains, a smaller one takes just its part. A
        // state of weight 0.6 above one of weight 1 on a lower layer gets 0.6 and leaves 0.4 for
        // the other. Two states of weight 1 on one layer get half each and leave nothing below.
        factor[static_cast<size_t>(g)] = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - sum * remaining, 0.0f);
    }
    float total = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        weights[k] *= factor[static_cast<size_t>(groupOf[static_cast<size_t>(k)])];
        total += weights[k];
    }
    if (total > kWeightEpsilon)
    {
        // Scaled up to a full share: a single weight of 0.5 with nothing beneath it becomes 1. A
        // state fading out alone therefore holds its pose at full strength instead of shrinking
        // towards zero.
        const float scale = 1.0f / total;
        for (int k = 0; k < count; ++k)
            weights[k] *= scale;
    }
    else
        std::fill(weights, weights + count, 0.0f);
}
template void CalculateWeights<true>(AnimationState**, int, int, float*, int);
template void CalculateWeights<false>(AnimationState**, int, int, float*, int);

// Writes the current pose without advancing time. It gathers the dirty flags itself, because
// states may have been changed since the last update.
void Animation::Sample()
{
    if (m_AnimationStates.empty())
        return;
    bool any = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > kWeightEpsilon)
            any = true;
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
    }
    if (any)
        SampleInternal();
}

void Animation::SampleInternal()
{
    SampleInternalPass();
    ApplyPendingActivations();
}

void Animation::SampleInternalPass()
{
    // Comes before the dirty tests, because a target that has gone sets the rebuild flag here and
    // the next step has to see it.
    ValidateBoundCurves();
    if ((m_DirtyMask & kDirtyRebuildCurves) != 0)
        RebuildStateForEverything();
    if ((m_DirtyMask & kDirtySortStates) != 0)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    // False means the blended states may not fit the fixed slots; BlendGeneric then does the same
    // work for any number of states.
    if (!RebuildBoundStateMask())
        BlendGeneric();
    else if (m_ActiveStateCount > 0)
        BlendOptimized();
    // Comes after the blend, whose result the additive states are added to. The Transforms are
    // told last, once their values are final.
    BlendAdditive();
    SendTransformChangedToCachedTransform();
}

void Animation::ApplyPendingActivations()
{
    if (m_PendingActivations.empty())
        return;
    std::vector<std::pair<int, bool> > pending;
    pending.swap(m_PendingActivations);
    // An activation runs scripts and can deactivate or destroy this
    // component: nothing of it is touched from here on.
    for (const std::pair<int, bool>& activation : pending)
    {
        // Looked up by ID each time, because an earlier activation in this loop may have destroyed
        // the object.
        Object* object = Object::IDToPointer(activation.first);
        if (object != nullptr && object->IsDerivedFrom(kGameObjectClassID))
            static_cast<Vezod::GameObject*>(object)->SetSelfActive(activation.second);
    }
}

void Animation::SortAnimationStates()
{
    if (!m_AnimationStates.empty())
        std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), GreaterLayer);
    m_DirtyMask &= ~kDirtySortStates;
    // The bits of the masks stand for positions in the sorted order, so they have to be worked out
    // again.
    m_ActiveStateCount = 0;
}

void Animation::SendTransformChangedToCachedTransform()
{
    const int mask = m_AnimatePhysics ? (m_TransformChangeMask | 16) : m_TransformChangeMask;
    // The values were written directly into the Transforms, so they are told here, once per
    // affected root instead of once for each value.
    for (size_t i = 0; i < m_AffectedRoots.size(); ++i)
        m_AffectedRoots[i]->SendTransformChanged(mask);
}

void Animation::ValidateBoundCurves()
{
    // Every target was alive when last checked and no object has gone or been
    // replaced since: each lookup would answer as it did then.
    const uint32_t replacements = Object::GetInstanceIDMapReplacementCount();
    if (m_TargetsChecked && m_TargetsCheckedAt == replacements)
        return;
    // Records of one target follow each other (position, rotation, scale of a
    // bone): the target is looked up once for them.
    const BoundCurveDeprecated* checked = nullptr;
    for (const BoundCurveDeprecated& bound : m_BoundCurves)
    {
        if (checked != nullptr && bound.targetInstanceID == checked->targetInstanceID && bound.targetObject == checked->targetObject)
            continue;
        if (Object::IDToPointer(bound.targetInstanceID) != bound.targetObject)
        {
            // One lost target drops all bindings. This also sets the rebuild flag, so the same
            // pass binds again before it writes anything.
            CleanupBoundCurves();
            return;
        }
        checked = &bound;
    }
    m_TargetsChecked = true;
    m_TargetsCheckedAt = replacements;
}

void Animation::RebuildStateForEverything()
{
    // New targets: checked again at the next pass.
    m_TargetsChecked = false;
    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? QueryTransform(*gameObject) : nullptr;
    if (root != nullptr)
    {
        // The curves of all clips go into one lookup, so a property that several clips animate
        // gets one index. That shared index is what lets a blend read the same position in each
        // state's table.
        for (AnimationState* state : m_AnimationStates)
            if (AnimationClip* clip = state->GetClip())
                InsertAnimationClipCurveIDs(lookup, *clip);
        GetAnimationBinder().BindCurves(lookup, *root, m_BoundCurves, m_AffectedRoots, m_TransformChangeMask);
        AnimationBinder::RemoveUnboundCurves(lookup, m_BoundCurves);
        // Counted after the unbound curves are removed, so the tables match the bound records one
        // to one. Clones get a table of their own here too.
        const int count = static_cast<int>(lookup.size());
        for (AnimationState* state : m_AnimationStates)
        {
            state->AllocateCurves(count);
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            // Only curves with at least one key are assigned, so the blends can evaluate them, and
            // read their first key, without a test. The record's hash was filled in when the IDs
            // were collected above.
            const auto assign = [&](const std::string& path, int classID, const char* attribute, MonoScript* script, uint32_t hash,
                                    const void* curve, int kind) {
                AssignBoundCurve(lookup, CurveID(path.c_str(), classID, attribute, script, hash), curve, kind, m_BoundCurves, *state);
            };
            for (AnimationClip::QuaternionCurve& record : clip->GetRotationCurves())
                if (record.curve.GetKeyCount() > 0)
                    assign(record.path, kTransformClassID, "m_LocalRotation", nullptr, record.hash, &record.curve, 2);
            for (AnimationClip::Vector3Curve& record : clip->GetPositionCurves())
                if (record.curve.GetKeyCount() > 0)
                    assign(record.path, kTransformClassID, "m_LocalPosition", nullptr, record.hash, &record.curve, 1);
            for (AnimationClip::Vector3Curve& record : clip->GetScaleCurves())
                if (record.curve.GetKeyCount() > 0)
                    assign(record.path, kTransformClassID, "m_LocalScale", nullptr, record.hash, &record.curve, 1);
            for (AnimationClip::FloatCurve& record : clip->GetFloatCurves())
                if (record.curve.GetKeyCount() > 0)
                    assign(record.path, record.classID, record.attribute.c_str(), record.script, record.hash, &record.curve, 0);
        }
    }
    else
    {
        // Nothing to bind to: nothing is written.
        m_BoundCurves.clear();
        m_AffectedRoots.clear();
        m_TransformChangeMask = 0;
    }
    // The masks belong to the old records, so the next RebuildBoundStateMask must not keep them.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~kDirtyRebuildCurves;
}

bool Animation::RebuildBoundStateMask()
{
    int count = 0;
    bool changed = false;
    size_t examined = 0;
    for (; examined < m_AnimationStates.size() && count < kActiveStatesCount; ++examined)
    {
        AnimationState* state = m_AnimationStates[examined];
        if (!IsBlendState(*state))
            continue;
        if (m_ActiveStates[count] != state)
            changed = true;
        m_ActiveStates[count++] = state;
    }
    // The slots were full before the list ended. This also gives up when the states left over
    // would not blend, as they are not looked at.
    if (examined < m_AnimationStates.size())
        return false;
    // The masks record only which states have a curve, so as long as the same states stand in the
    // same slots, changed weights do not matter.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
            if (CurveOf(*m_ActiveStates[k], static_cast<int>(i)) != nullptr)
                mask |= 1u << k;
        m_BoundCurves[i].stateMask = mask;
    }
    return true;
}

void Animation::BlendOptimized()
{
    const int count = m_ActiveStateCount;
    float weights[kActiveStatesCount];
    uint32_t currentMask = m_BoundCurves[0].stateMask;
    CalculateWeights<true>(m_ActiveStates, count, 0, weights, static_cast<int>(currentMask));
    ValueWriter writer(*this);
    const uint32_t structure = m_StructureChanges;
    for (size_t i = 0; i < m_BoundCurves.size() && m_StructureChanges == structure; ++i)
    {
        const BoundCurveDeprecated& bound = m_BoundCurves[i];
        // The shares depend only on which states take part, so neighbouring records with the same
        // mask reuse them.
        if (bound.stateMask != currentMask)
        {
            currentMask = bound.stateMask;
            CalculateWeights<true>(m_ActiveStates, count, 0, weights, static_cast<int>(currentMask));
        }
        // No playing state has this curve: the target keeps its value.
        if (currentMask == 0)
            continue;
        const int index = static_cast<int>(i);
        switch (GetLegacyTargetCode(bound.targetType))
        {
            case kLegacyTargetNone:
                break;
            case kLegacyTargetPosition:
            case kLegacyTargetScale:
            {
                // Clearing the lowest bit leaves 0 only for a single bit: 4 & 3 is 0, and the
                // count of trailing zeros, 2, is the slot.
                if ((currentMask & (currentMask - 1)) == 0)
                {
                    // One state: nothing to add up.
                    const int k = __builtin_ctz(currentMask);
                    const AnimationState& state = *m_ActiveStates[k];
                    WriteVector(bound, CurveAt<AnimationCurveVec3>(state, index).EvaluateClamp(state.GetWrappedTime()) * weights[k]);
                    break;
                }
                Vector3f value(0.0f, 0.0f, 0.0f);
                // Each round drops the lowest set bit, so a mask of 5 visits slot 0 and then slot
                // 2.
                for (uint32_t bits = currentMask; bits != 0; bits &= bits - 1)
                {
                    const int k = __builtin_ctz(bits);
                    const AnimationState& state = *m_ActiveStates[k];
                    value += CurveAt<AnimationCurveVec3>(state, index).EvaluateClamp(state.GetWrappedTime()) * weights[k];
                }
                WriteVector(bound, value);
                break;
            }
            case kLegacyTargetRotation:
            {
                Quaternionf value(0.0f, 0.0f, 0.0f, 0.0f);
                for (uint32_t bits = currentMask; bits != 0; bits &= bits - 1)
                {
                    const int k = __builtin_ctz(bits);
                    const AnimationState& state = *m_ActiveStates[k];
                    AccumulateRotation(value, CurveAt<AnimationCurveQuat>(state, index).EvaluateClamp(state.GetWrappedTime()), weights[k]);
                }
                *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(value);
                break;
            }
            default:
            {
                float value = 0.0f;
                for (uint32_t bits = currentMask; bits != 0; bits &= bits - 1)
                {
                    const int k = __builtin_ctz(bits);
                    const AnimationState& state = *m_ActiveStates[k];
                    value += CurveAt<AnimationCurve>(state, index).EvaluateClamp(state.GetWrappedTime()) * weights[k];
                }
                writer.WriteFloat(bound, value);
                break;
            }
        }
    }
}

void Animation::BlendGeneric()
{
    const int count = static_cast<int>(m_AnimationStates.size());
    ScratchArray<float> weights(static_cast<size_t>(count));
    ValueWriter writer(*this);
    const uint32_t structure = m_StructureChanges;
    // Writing a float can wake a component, and that may drop the records or change the states;
    // the counter then ends the loop before either is read again.
    for (size_t i = 0; i < m_BoundCurves.size() && m_StructureChanges == structure; ++i)
    {
        const BoundCurveDeprecated& bound = m_BoundCurves[i];
        const int code = GetLegacyTargetCode(bound.targetType);
        if (code == kLegacyTargetNone)
            continue;
        const int index = static_cast<int>(i);
        // Worked out anew for each record, as there is no mask to tell whether the set of
        // contributing states has changed.
        CalculateWeights<false>(m_AnimationStates.data(), count, index, weights.data(), 0);
        bool any = false;
        Vector3f vector(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 0.0f);
        float value = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            const AnimationState& state = *m_AnimationStates[static_cast<size_t>(k)];
            if (CurveOf(state, index) == nullptr || !(weights[static_cast<size_t>(k)] > kWeightEpsilon))
                continue;
            any = true;
            const float weight = weights[static_cast<size_t>(k)];
            if (code == kLegacyTargetPosition || code == kLegacyTargetScale)
                vector += CurveAt<AnimationCurveVec3>(state, index).EvaluateClamp(state.GetWrappedTime()) * weight;
            else if (code == kLegacyTargetRotation)
                AccumulateRotation(rotation, CurveAt<AnimationCurveQuat>(state, index).EvaluateClamp(state.GetWrappedTime()), weight);
            else
                value += CurveAt<AnimationCurve>(state, index).EvaluateClamp(state.GetWrappedTime()) * weight;
        }
        // Nothing contributed, so the target is left alone rather than set to zero.
        if (!any)
            continue;
        if (code == kLegacyTargetPosition || code == kLegacyTargetScale)
            WriteVector(bound, vector);
        else if (code == kLegacyTargetRotation)
            *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(rotation);
        else
            writer.WriteFloat(bound, value);
    }
}

void Animation::BlendAdditive()
{
    // Most components have no additive state: nothing to collect then.
    if (std::none_of(m_AnimationStates.begin(), m_AnimationStates.end(), [](const AnimationState* state) { return IsAdditiveState(*state); }))
        return;
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
        if (IsAdditiveState(*state))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurveDeprecated& bound = m_BoundCurves[i];
        const int code = GetLegacyTargetCode(bound.targetType);
        const int index = static_cast<int>(i);
        if (code == kLegacyTargetPosition || code == kLegacyTargetScale)
        {
            // Starts from what the target holds now, after the weighted blend has run. Other kinds
            // of target take no additive part.
            Vector3f value = *static_cast<const Vector3f*>(bound.targetPtr);
            bool any = false;
            for (AnimationState* state : additive)
            {
                if (CurveOf(*state, index) == nullptr)
                    continue;
                const AnimationCurveVec3& curve = CurveAt<AnimationCurveVec3>(*state, index);
                const float weight = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                // Adds the distance from the curve's first key: a first key of 2 and a sample of 5
                // at weight 0.5 add 1.5. Each weight is limited to 0 to 1 but not shared out, so
                // two states at full weight both add their whole offset.
                value += (curve.EvaluateClamp(state->GetWrappedTime()) - curve.GetKey(0).value) * weight;
                any = true;
            }
            if (any)
                WriteVector(bound, value);
        }
        else if (code == kLegacyTargetRotation)
        {
            Quaternionf value = *static_cast<const Quaternionf*>(bound.targetPtr);
            bool any = false;
            for (AnimationState* state : additive)
            {
                if (CurveOf(*state, index) == nullptr)
                    continue;
                const AnimationCurveQuat& curve = CurveAt<AnimationCurveQuat>(*state, index);
                const float weight = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                const Quaternionf sample = curve.EvaluateClamp(state->GetWrappedTime());
                Quaternionf delta = Conjugate(curve.GetKey(0).value) * sample;
                // The sign with a positive w is the shorter way round, so a partial weight does
                // not turn the long way.
                if (delta.w < 0.0f)
                    delta = -delta;
                // Goes from the identity towards the full offset. Weight 0 gives (0,0,0,1), weight
                // 1 the offset itself, and a w of 0.8 at weight 0.5 gives 0.9; the result is
                // normalised before use.
                const Quaternionf toward(delta.x * weight, delta.y * weight, delta.z * weight, (delta.w - 1.0f) * weight + 1.0f);
                value = value * NormalizeSafe(toward);
                any = true;
            }
            if (any)
                *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(value);
        }
    }
}

// Brings the enabled states of a layer to one weighted average of normalised time and speed. Two
// states of equal weight, 2 and 4 seconds long and both at second 1, stand at 0.5 and 0.25; the
// average is 0.375, so they move to 0.75 and 1.5 seconds. At speed 1 each, their speeds become
// 0.75 and 1.5 too, and they stay in step.
void Animation::SyncLayerTime(int layer)
{
    float totalWeight = 0.0f, time = 0.0f, speed = 0.0f;
    // A state whose range ends at or before 0 has no normalised time.
    const auto takesPart = [layer](const AnimationState& state) {
        return state.GetEnabled() && state.GetLayer() == layer && state.GetRange().second > 0.0f;
    };
    for (AnimationState* state : m_AnimationStates)
    {
        if (!takesPart(*state))
            continue;
        // A negative weight counts as 0, so it cannot pull the average out of range.
        const float weight = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetRange().second;
        totalWeight += weight;
        time += static_cast<float>(state->GetTime() / length) * weight;
        speed += state->GetSpeed() / length * weight;
    }
    // Without any weight there is no average, and the division below would have nothing to divide
    // by; the states keep their own times.
    if (!(totalWeight > kWeightEpsilon))
        return;
    time /= totalWeight;
    speed /= totalWeight;
    for (AnimationState* state : m_AnimationStates)
    {
        // The same test as in the first loop keeps the length above 0. States without weight do
        // not shape the average but still follow it, so they are in step when they fade in.
        if (!takesPart(*state))
            continue;
        const float length = state->GetRange().second;
        state->SetSyncedSpeed(speed * length);
        state->SetTime(time * length);
    }
}
