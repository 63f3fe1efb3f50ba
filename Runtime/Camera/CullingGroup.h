// Culling groups: script-owned bounding spheres culled by a camera and sorted
// into distance bands without any renderer. One state byte per sphere: bit 7
// visible, bits 0-6 the band (0 within the first limit, the limit count beyond
// the last). During the target camera's culling the spheres are culled on
// jobs, then every sphere whose state changed is reported to the script
// through one managed callback (first the visible ones, then the others).
//
// A group is a plain native object made and destroyed by its managed owner.
// Its fields change on the main thread only; the jobs read the sphere array
// (pinned, so it stays in place) and write disjoint ranges of the states while
// the main thread waits. A group that reaches the managed finaliser undisposed
// is handed to the main thread, which destroys it at the next culling pass or
// at shutdown; the finaliser thread never touches the manager's list.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class Transform;
struct CullingOutput;
struct JobFence;
struct SceneCullingParameters;

struct CullingGroupEvent
{
    uint32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the managed event is an int and two bytes, padded to 8");

const int kCullingGroupMaximumDistances = 127;
const uint8_t kCullingGroupVisibleBit = 0x80;
const uint8_t kCullingGroupDistanceMask = 0x7F;

class CullingGroup
{
public:
    enum QueryOptions
    {
        kQueryNormal = 0,
        kQueryIgnoreVisibility = 1,
        kQueryIgnoreDistance = 2
    };
    enum UpdateType
    {
        kUpdateVisibility = 1,
        kUpdateDistance = 2
    };

    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    void Init();
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_ManagerListIndex != -1; }
    void SetScriptingObject(MonoObject* object);
    MonoObject* GetScriptingObject() const;
    // The managed array's elements are read in place.
    void SetBoundingSpheres(MonoArray* spheres);
    // The same over native memory (tools and tests): no handle is taken.
    void SetBoundingSpheres(Vector4f* spheres, uint32_t length);
    void SetBoundingSphereCount(uint32_t count);
    uint32_t GetBoundingSphereCount() const { return m_BoundingSphereCount; }
    void EraseSwapBack(uint32_t index);
    void SetBoundingDistances(const float* distances, uint32_t count);
    void SetDistanceReferencePoint(const Vector4f& point);
    void SetDistanceReferenceTransform(const Transform* transform);
    Vector4f GetEffectiveDistanceReferencePoint() const;
    void SetTargetCamera(int instanceID) { m_TargetCamera = instanceID; }
    int GetTargetCamera() const { return m_TargetCamera; }

    // Unchecked: the bindings refuse indices outside the sphere count.
    bool IsVisible(uint32_t index) const { return (m_SentState[index] & kCullingGroupVisibleBit) != 0; }
    int GetDistance(uint32_t index) const { return m_State[index] & kCullingGroupDistanceMask; }
    // Checked natively too: true when the index is below the sphere count.
    bool IsValidIndex(uint32_t index) const { return index < m_BoundingSphereCount; }
    int QueryIndices(bool visible, int distanceIndex, int options, uint32_t* result, uint32_t firstIndex,
                     uint32_t resultLength) const;

    void SendEvents(CullingGroupEvent* events, uint32_t count);
    void NotifyVisible();
    void NotifyInvisible();
    int GetUpdateType() const { return m_BoundingDistancesSqr.empty() ? kUpdateVisibility : kUpdateVisibility | kUpdateDistance; }

    // Everything a culling pass reads.
    const Vector4f* GetBoundingSpheres() const { return m_BoundingSpheres; }
    const Vector4f* GetBoundingDistancesSqr() const { return m_BoundingDistancesSqr.begin(); }
    uint32_t GetBoundingDistanceCount() const { return static_cast<uint32_t>(m_BoundingDistancesSqr.size()); }
    bool IsLastDistanceInfinite() const { return m_LastDistanceIsInfinite; }
    uint8_t* GetStates() { return m_State.begin(); }
    const uint8_t* GetSentStates() const { return m_SentState.begin(); }

    // Managed events go to this function instead of the script (tools and
    // tests without a scripting host); null restores the script callback.
    typedef void (*EventSink)(CullingGroup& group, const CullingGroupEvent* events, uint32_t count, void* userData);
    void SetEventSink(EventSink sink, void* userData)
    {
        m_EventSink = sink;
        m_EventSinkData = userData;
    }

    int m_ManagerListIndex;

private:
    void FreeSphereHandle();

    uint32_t m_ScriptingObject;
    int m_TargetCamera;
    Vector4f* m_BoundingSpheres;
    uint32_t m_BoundingSphereArrayLength;
    uint32_t m_BoundingSphereCount;
    dynamic_array<uint8_t> m_State;
    dynamic_array<uint8_t> m_SentState;
    Vector4f m_DistanceReferencePoint;
    int m_DistanceReferenceTransform;
    dynamic_array<Vector4f> m_BoundingDistancesSqr;
    bool m_LastDistanceIsInfinite;
    uint32_t m_BoundingSpheresHandle;
    EventSink m_EventSink;
    void* m_EventSinkData;
};

class CullingGroupManager
{
public:
    static void InitializeClass();
    static void CleanupClass();

    void AddCullingGroup(CullingGroup* group);
    void RemoveCullingGroup(CullingGroup* group);
    // One culling pass: schedules the groups' jobs after dependsOn, waits for
    // them and sends the target camera's events. camera is an instance ID (0
    // when the pass has no camera).
    void CullAndSendEvents(const SceneCullingParameters& parameters, int camera, CullingOutput& output, const JobFence& dependsOn);
    // Schedules the jobs of the groups; the fence stays clear when nothing is to do.
    void ScheduleCullingAllGroups(JobFence& fence, const SceneCullingParameters& parameters, int camera, CullingOutput& output,
                                  const JobFence& dependsOn);
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
    CullingGroup* GetGroup(int index) const { return m_Groups[index]; }

    // Any thread: the group is destroyed on the main thread later.
    static void DestroyFromAnyThread(CullingGroup* group);
    // Main thread: destroys what other threads handed over.
    static void DestroyPendingGroups();

private:
    dynamic_array<CullingGroup*> m_Groups;
};

CullingGroupManager& GetCullingGroupManager();
CullingGroupManager* GetCullingGroupManagerPtr();

// Distance bands of the spheres [begin, end): the band is the number of limits
// L with L² < |p − ref|² − r². Overwrites the state bytes (visibility bit clear).
void CalculateCullingGroupDistanceIndices(const Vector4f* spheres, uint32_t begin, uint32_t end, const Vector4f& referencePoint,
                                          const Vector4f* distancesSqr, uint32_t distanceCount, uint8_t* states);
