// Motion, the abstract asset base of everything a controller state can play,
// and AnimationClip, its one concrete kind: keyframed curves (Transform
// rotations, positions and scales, other float properties, object
// references), events and clip settings, plus the runtime blob the Animator
// plays with the bindings that name what the blob animates.
//
// Every change runs some of four notification steps in a fixed order (drop
// the blob, tell the users "OnDidModifyMotion", mark the time range stale,
// tell the legacy states playing the clip), so that controllers, Animators
// and legacy states drop or re-read what they derived from the clip.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"

class AnimationState;
class CompressedAnimationCurve;
class MessageIdentifier;
class MonoScript;
namespace kinetra
{
namespace animation
{
struct ClipMuscleConstant;
}
}
namespace AnimationClipStoredForm
{
template<class TransferFunction, class Clip>
void TransferAnimationClipFields(TransferFunction& transfer, Clip& clip);
template<class TransferFunction, class Clip>
void TransferRotationCurves(TransferFunction& transfer, Clip& clip);
}

// What a clip's blob holds, counted by GetStats.
struct AnimationClipStats
{
    int32_t muscleClipSize = 0;
    int32_t positionCurveCount = 0;
    int32_t rotationCurveCount = 0;
    int32_t scaleCurveCount = 0;
    int32_t muscleCurveCount = 0;
    int32_t genericCurveCount = 0;
    int32_t objectReferenceCurveCount = 0;
    int32_t totalCurveCount = 0;
    int32_t constantCurveCount = 0;
    int32_t denseCurveCount = 0;
    int32_t streamedCurveCount = 0;
};

class Motion : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(Motion, NamedObject)

public:
    Motion(MemLabelId label, ObjectCreationMode mode);
    ~Motion() override;

    void MainThreadCleanup() override;

    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;
    // Links the dependencies and this motion's users both ways.
    virtual void AddSelfToDependencies(UserList& dependencies);
    virtual std::vector<PPtr<Motion> > GetAnimationClips() const = 0;

    void NotifyObjectUsers(const MessageIdentifier& message);
    void AddObjectUser(UserList& user);
    UserList& GetObjectUsers() { return m_ObjectUsers; }

protected:
    void ThreadedCleanup() {}

private:
    UserList m_ObjectUsers;
};

class AnimationClip : public Motion
{
    VEZOD_DECLARE_OBJECT_CLASS(AnimationClip, Motion)

public:
    // The curve records. A record's hash caches the legacy binding's hash of
    // its name (0 until computed); it is never stored and travels with copies.
    struct QuaternionCurve
    {
        std::string path;
        AnimationCurveQuat curve;
        uint32_t hash = 0;
        static const char* GetTypeString() { return "QuaternionCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Vector3Curve
    {
        std::string path;
        AnimationCurveVec3 curve;
        uint32_t hash = 0;
        static const char* GetTypeString() { return "Vector3Curve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct FloatCurve
    {
        std::string path;
        std::string attribute;
        int classID = 0;
        PPtr<MonoScript> script;
        AnimationCurve curve;
        uint32_t hash = 0;
        // Everything but the curve: path, attribute, class, script and hash.
        void CopyWithoutCurve(FloatCurve& target) const;
        static const char* GetTypeString() { return "FloatCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct PPtrKeyframe
    {
        float time = 0.0f;
        PPtr<Object> value;
        static const char* GetTypeString() { return "PPtrKeyframe"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct PPtrCurve
    {
        std::string path;
        std::string attribute;
        int classID = 0;
        PPtr<MonoScript> script;
        std::vector<PPtrKeyframe> curve;
        static const char* GetTypeString() { return "PPtrCurve"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef ListNode<AnimationState> StateNode;
    typedef List<StateNode> StateList;

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // ---- Object ----
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void MainThreadCleanup() override;
    void SetName(const char* name) override;
    static void InitializeClass();
    static void CleanupClass() {}

    // The stored form: the base fields, then version 6's clip fields. The
    // swapped writer has nothing to write for a clip.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Motion ----
    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    bool IsLegacy() const override { return m_Legacy; }
    std::vector<PPtr<Motion> > GetAnimationClips() const override;

    // ---- Modification and the time range ----
    void ClipWasModified(bool cleanupKinetraData = true);
    void ClipWasModifiedAndUpdateClipSettings();
    void ClipWasModifiedAndUpdateMuscleRange();
    void UpdateMuscleClipRange() {}
    void ClearCachedRange();
    // Drops the runtime data derived from the curves: the blob (its whole
    // chain of blocks) and the bindings.
    void CleanupKinetraData();

    // (first key or event, last key or event); (0, 1) for a clip without
    // either. Memoised until the next change.
    std::pair<float, float> GetRange();
    float GetLength();

    // ---- Queries ----
    kinetra::animation::ClipMuscleConstant* GetRuntimeAsset() const;
    void GetStats(AnimationClipStats& stats) const;
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool value) { m_UseHighQualityCurve = value; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    // The curve lists are edited in place by the curve-editing operations and
    // the builders; callers run a modification step afterwards.
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    // Events added through the editable list reach the event walks once the
    // clip is modified (ClipWasModified) or given to a playable.
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    StateList& GetPlayingStates() { return m_PlayingStates; }
    VezodEngine::Animation::AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    kinetra::memory::ChainedAllocator& GetBlobAllocator() { return m_BlobAllocator; }

    // ---- Storage packing (the serializer's) ----
    // One packed curve per rotation curve; a curve starting before time 0 is
    // reported once per call (the packed form loses such keys' offset).
    void CompressCurves(std::vector<CompressedAnimationCurve>& out);
    // Exactly one rotation curve per packed curve.
    void DecompressCurves(std::vector<CompressedAnimationCurve>& in);

    // ---- Events ----
    // Replaces the list (sorted by time) or inserts one event before those at
    // its time; both notify the users, invalidate the range and call back.
    void SetRuntimeEvents(const Events& events);
    void AddRuntimeEvent(const AnimationEvent& event);
    // False until some clip in the process may have held an event (events
    // read, set or added, a modified clip or one given to a playable with
    // events); it never goes back. While false, no graph can give an event
    // and the per-frame event walks are skipped.
    static bool EventsMayExist();
    static void NoteEventsMayExist();
    // Dispatches the events in the window played from lastTime to currentTime
    // (backwards when reverse), wrapped windows included, to source's scripts.
    void FireAnimationEvents(float lastTime, float currentTime, Vezod::Component& source, AnimatorStateInfo* stateInfo,
                             AnimatorClipInfo* clipInfo, bool reverse);
    // The same window walk, handing each event's copy to call.
    void WalkAnimationEvents(float lastTime, float currentTime, bool reverse, const std::function<void(AnimationEvent&)>& call);

    // ---- Curve editing ----
    // One float channel of the clip: a component of a Transform's rotation,
    // position or scale curve ("m_LocalPosition.y"), or a float curve.
    bool GetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property, AnimationCurve* out);
    // Writes (or, with a null curve, removes) one float channel; reserved is
    // not consulted. With update the clip runs its modification steps.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property, AnimationCurve* curve,
                  bool reserved, bool update);
    void AddRotationCurve(const AnimationCurveQuat& curve, const std::string& path);
    void AddPositionCurve(const AnimationCurveVec3& curve, const std::string& path);
    void AddScaleCurve(const AnimationCurveVec3& curve, const std::string& path);
    void AddFloatCurve(const AnimationCurve& curve, const std::string& path, int classID, const std::string& attribute);
    // Every curve list emptied (the events stay).
    void ClearCurves();
    void EnsureQuaternionContinuity();

protected:
    void ThreadedCleanup();

private:
    template<class TransferFunction, class Clip>
    friend void AnimationClipStoredForm::TransferAnimationClipFields(TransferFunction& transfer, Clip& clip);
    template<class TransferFunction, class Clip>
    friend void AnimationClipStoredForm::TransferRotationCurves(TransferFunction& transfer, Clip& clip);

    // The states playing the clip read its range and events again.
    void NotifyPlayingStates();
    // A muscle clip that failed its check after a read: one error naming the
    // clip and the problem, then the blob and bindings are dropped.
    void DropDamagedMuscleClip(const std::string& problem);

    kinetra::memory::ChainedAllocator m_BlobAllocator;
    StateList m_PlayingStates;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    int m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    kinetra::animation::ClipMuscleConstant* m_MuscleClip;
    uint32_t m_MuscleClipSize;
    VezodEngine::Animation::AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};
