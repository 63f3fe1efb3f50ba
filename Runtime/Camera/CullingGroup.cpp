/*
 * Tracks sets of bounding spheres for cameras, keeping one state byte per sphere with a distance
 * band and a visible bit, and reports the bytes that changed. A pass deletes the groups queued for
 * destruction, spreads the spheres of the listed groups over jobs, waits for them, then sends the
 * groups of that camera their changes, spheres now visible first. The jobs write the current
 * states through raw pointers; the notify methods compare these with the last sent states and
 * bring the latter up to date. The manager's list has no lock, so other threads may only queue a
 * group for deletion.
 */
#include "Runtime/Camera/CullingGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Runtime/Objects/Transform.h"

namespace
{
CullingGroupManager* s_Manager = nullptr;

// Groups the finaliser thread handed over; destroyed on the main thread.
std::mutex s_PendingLock;
dynamic_array<CullingGroup*>* s_Pending = nullptr;

const int kMinimumSpheresPerJob = 256;
const int kCullingGroupJobPriority = 1;

// A job's view of one group. The pointers are borrowed from the group, so it must not be resized,
// given other spheres or limits, or deleted until the fence of the pass is complete.
struct alignas(16) CullingGroupData
{
    const Vector4f* spheres;
    Vector4f referencePoint;
    const Vector4f* distancesSqr;
    int updateType;
    uint32_t distanceCount;
    bool clipBeyondLastDistance;
    // One byte per sphere: the band in the low bits, plus the visible bit.
    uint8_t* state;
};

// One block shared by all jobs of a pass and freed by CleanUpJob. The parameters and the culling
// output are only pointed to, so the caller keeps both alive until the fence completes.
struct CullingGroupsJobData
{
    const SceneCullingParameters* parameters;
    const Umbra::OcclusionBuffer* occlusionBuffer;
    // Read through the pointer when a job runs, after the fence it depends on, so a flag cleared
    // in the meantime still sends the job to the frustum test.
    const bool* useOcclusionBuffer;
    IUmbra* umbra;
    dynamic_array<CullingGroupData> groups;
    // Parallel to ranges: entry r is the index in groups of the group that range r belongs to.
    dynamic_array<int> rangeGroups;
    dynamic_array<BlockRange> ranges;
    BlockRangeBalancedWorkload workload;

    explicit CullingGroupsJobData(int maxPerJob)
        : groups(kMemTempJobAlloc), rangeGroups(kMemTempJobAlloc), ranges(kMemTempJobAlloc), workload(maxPerJob)
    {
    }
};

// Handles the ranges assigned to one job. The jobs write states without a lock, which relies on
// ranges of the same group not overlapping.
void CullGroupJob(void* userData, unsigned jobIndex)
{
    CullingGroupsJobData& job = *static_cast<CullingGroupsJobData*>(userData);
    const BlockRangeBalancedWorkload::JobRanges& mine = job.workload.jobs[jobIndex];
    for (int r = mine.firstRange; r < mine.firstRange + mine.rangeCount; ++r)
    {
        const BlockRange& range = job.ranges[r];
        const CullingGroupData& g = job.groups[job.rangeGroups[r]];
        const uint32_t begin = range.startIndex;
        const uint32_t end = range.startIndex + range.rangeSize;
        // Has to run before the visibility test: it overwrites the whole byte, visible bit
        // included. Without this flag the byte keeps the band of an earlier pass.
        if ((g.updateType & CullingGroup::kUpdateDistance) != 0)
            CalculateCullingGroupDistanceIndices(g.spheres, begin, end, g.referencePoint, g.distancesSqr, g.distanceCount,
                                                 g.state);
        if ((g.updateType & CullingGroup::kUpdateVisibility) != 0)
        {
            // Both tests get true as the last argument, so spheres outside have their visible bit
            // cleared; a group without distance updates would otherwise keep the bit from an
            // earlier pass.
            if (job.occlusionBuffer != nullptr && job.umbra != nullptr && *job.useOcclusionBuffer)
                job.umbra->CullBoundingSpheresUmbra(g.spheres, job.occlusionBuffer, static_cast<int>(begin), static_cast<int>(end),
                                                    g.state, kCullingGroupVisibleBit, true);
            else
                CullBoundingSpheresWithoutUmbra(*job.parameters, g.spheres, static_cast<int>(begin), static_cast<int>(end), g.state,
                                                kCullingGroupVisibleBit, true);
        }
        else if (g.updateType == 0)
            for (uint32_t i = begin; i < end; ++i)
                g.state[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
        // A sphere beyond the last finite limit is never reported visible.
        if (g.clipBeyondLastDistance)
            for (uint32_t i = begin; i < end; ++i)
                if ((g.state[i] & kCullingGroupDistanceMask) >= g.distanceCount)
                    g.state[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
    }
}

// The block was built by placement new in raw memory, so the destructor is called by hand before
// the memory goes back under the label it was allocated with.
void CleanUpJob(void* userData)
{
    CullingGroupsJobData* job = static_cast<CullingGroupsJobData*>(userData);
    job->~CullingGroupsJobData();
    VEZOD_FREE(kMemTempJobAlloc, job);
}

void InitializeCullingGroups(void*)
{
    CullingGroupManager::InitializeClass();
}

void CleanupCullingGroups(void*)
{
    CullingGroupManager::CleanupClass();
}

RegisterRuntimeInitializeAndCleanup s_CullingGroupInitializer(InitializeCullingGroups, CleanupCullingGroups);
}  // namespace

// The band is the number of limits below the squared distance minus the squared radius, compared
// without a square root. A centre 10 away with radius 6 gives 100 - 36 = 64; against limits 5, 8
// and 20, stored as 25, 64 and 400, only 25 is smaller, so the band is 1. A reference point inside
// the sphere gives a negative value and band 0, and a value above all limits gives distanceCount.
void CalculateCullingGroupDistanceIndices(const Vector4f* spheres, uint32_t begin, uint32_t end, const Vector4f& reference,
                                          const Vector4f* distancesSqr, uint32_t distanceCount, uint8_t* states)
{
    for (uint32_t i = begin; i < end; ++i)
    {
        const Vector4f& s = spheres[i];
        const float dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
        const float value = dx * dx + dy * dy + dz * dz - s.w * s.w;
        uint32_t band = 0;
        for (uint32_t k = 0; k < distanceCount; ++k)
            band += distancesSqr[k].x < value ? 1u : 0u;
        states[i] = static_cast<uint8_t>(band);
    }
}

// ---------------------------------------------------------------------------
// CullingGroup

CullingGroup::CullingGroup()
    : m_ManagerListIndex(-1)
    , m_ScriptingObject(0)
    , m_TargetCamera(0)
    , m_BoundingSpheres(nullptr)
    , m_BoundingSphereArrayLength(0)
    , m_BoundingSphereCount(0)
    , m_State(kMemCulling)
    , m_SentState(kMemCulling)
    , m_DistanceReferencePoint(0.0f, 0.0f, 0.0f, 0.0f)
    , m_DistanceReferenceTransform(0)
    , m_BoundingDistancesSqr(kMemCulling)
    , m_LastDistanceIsInfinite(false)
    , m_BoundingSpheresHandle(0)
    , m_EventSink(nullptr)
    , m_EventSinkData(nullptr)
{
    // A group is listed, and so enabled, from construction. The index is already -1 here and stays
    // so when no manager exists.
    if (CullingGroupManager* manager = GetCullingGroupManagerPtr())
        manager->AddCullingGroup(this);
}

// Leaves the manager's list first, so that no later pass reaches freed memory. After CleanupClass
// the index is -1 and the manager isn't touched.
CullingGroup::~CullingGroup()
{
    if (m_ManagerListIndex != -1)
        if (CullingGroupManager* manager = GetCullingGroupManagerPtr())
            manager->RemoveCullingGroup(this);
    FreeSphereHandle();
    if (m_ScriptingObject != 0)
        scripting_gchandle_free(m_ScriptingObject);
}

// Returns the group to having no spheres and no managed object, and lists it again if it was
// disabled. Target camera, distance limits, reference and event sink keep their values.
void CullingGroup::Init()
{
    FreeSphereHandle();
    if (m_ScriptingObject != 0)
        scripting_gchandle_free(m_ScriptingObject);
    m_ScriptingObject = 0;
    m_BoundingSpheres = nullptr;
    m_BoundingSphereArrayLength = 0;
    m_BoundingSphereCount = 0;
    m_State.clear();
    m_SentState.clear();
    if (m_ManagerListIndex == -1)
        if (CullingGroupManager* manager = GetCullingGroupManagerPtr())
            manager->AddCullingGroup(this);
}

void CullingGroup::FreeSphereHandle()
{
    if (m_BoundingSpheresHandle != 0)
        scripting_gchandle_free(m_BoundingSpheresHandle);
    m_BoundingSpheresHandle = 0;
}

// Enabling is membership in the manager's list. A disabled group gets no jobs and no events from a
// pass, but its states stay as they were and can still be queried.
void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    if (manager == nullptr)
        return;
    if (enabled)
        manager->AddCullingGroup(this);
    else
        manager->RemoveCullingGroup(this);
}

void CullingGroup::SetScriptingObject(MonoObject* object)
{
    if (m_ScriptingObject != 0)
        scripting_gchandle_free(m_ScriptingObject);
    m_ScriptingObject = object != nullptr ? scripting_gchandle_new(object) : 0;
}

MonoObject* CullingGroup::GetScriptingObject() const
{
    return m_ScriptingObject != 0 ? scripting_gchandle_get_target(m_ScriptingObject) : nullptr;
}

// Setting the array already in use keeps its handle and only refreshes length and count. Null
// drops the handle and leaves the group with no spheres.
void CullingGroup::SetBoundingSpheres(MonoArray* spheres)
{
    Vector4f* first = nullptr;
    uint32_t length = 0;
    if (spheres != nullptr)
    {
        length = static_cast<uint32_t>(scripting_array_length(spheres));
        first = length != 0 ? reinterpret_cast<Vector4f*>(scripting_array_element_ptr(spheres, 0, sizeof(Vector4f))) : nullptr;
    }
    if (first != m_BoundingSpheres || spheres == nullptr)
    {
        m_BoundingSpheres = first;
        FreeSphereHandle();
        // Pinned: the jobs read the elements in place.
        m_BoundingSpheresHandle = spheres != nullptr ? scripting_gchandle_new(reinterpret_cast<MonoObject*>(spheres)) : 0;
    }
    // Set before the count, which is checked against it.
    m_BoundingSphereArrayLength = length;
    SetBoundingSphereCount(length);
}

// The spheres stay the caller's: they are neither copied nor freed here, must outlive their use by
// the group, and are written to by EraseSwapBack.
void CullingGroup::SetBoundingSpheres(Vector4f* spheres, uint32_t length)
{
    FreeSphereHandle();
    m_BoundingSpheres = spheres;
    m_BoundingSphereArrayLength = spheres != nullptr ? length : 0;
    SetBoundingSphereCount(m_BoundingSphereArrayLength);
}

void CullingGroup::SetBoundingSphereCount(uint32_t count)
{
    if (count > m_BoundingSphereArrayLength)
    {
        WarningString("Bounding sphere count must be less or equal to the bounding sphere array.");
        return;
    }
    // Both arrays grow with zeros, so a new sphere starts in band 0, invisible, with nothing to
    // report. Spheres below the new count keep their states, even when the array behind them was
    // just replaced.
    m_State.resize_initialized(count, 0);
    m_SentState.resize_initialized(count, 0);
    m_BoundingSphereCount = count;
}

// Removes a sphere in constant time by moving the last one into its place, so the order changes:
// erasing index 1 of 5 puts sphere 4 at 1 and leaves a count of 4. Current state, sent state and
// sphere move together, or the moved sphere would report a change that never happened. The sphere
// is moved in the caller's own array.
void CullingGroup::EraseSwapBack(uint32_t index)
{
    if (index >= m_BoundingSphereCount)
    {
        ErrorString("CullingGroup index is out of bounds");
        return;
    }
    const uint32_t last = --m_BoundingSphereCount;
    m_State[index] = m_State[last];
    m_SentState[index] = m_SentState[last];
    m_BoundingSpheres[index] = m_BoundingSpheres[last];
    m_State.pop_back();
    m_SentState.pop_back();
}

// Takes ascending limits, equal neighbours allowed; null means none. A refused call leaves the
// previous limits in force, because everything is checked before the first write.
void CullingGroup::SetBoundingDistances(const float* distances, uint32_t count)
{
    if (distances == nullptr)
        count = 0;
    // The band shares its byte with the visible bit, so the number of limits has to fit the
    // distance mask.
    if (count > static_cast<uint32_t>(kCullingGroupMaximumDistances))
    {
        ErrorString(Format("CullingGroup only supports a maximum of %i bounding distances.", kCullingGroupMaximumDistances).c_str());
        return;
    }
    for (uint32_t i = 0; i + 1 < count; ++i)
        // NaN compares false both ways; it is refused like an unsorted limit.
        if (!(distances[i] <= distances[i + 1]))
        {
            ErrorString("CullingGroup bounding distances must be sorted in ascending order.");
            return;
        }
    m_BoundingDistancesSqr.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float sq = distances[i] * distances[i];
        m_BoundingDistancesSqr[i] = Vector4f(sq, sq, sq, sq);
    }
    // An infinite last limit is never below a sphere's value, so the last band has no far end.
    // Limits 10, 50 and infinity are stored as 100, 2500 and infinity and give bands 0 to 2, and
    // the group isn't clipped by distance. With 10 and 50 alone, band 2 means out of range.
    m_LastDistanceIsInfinite = count > 0 && distances[count - 1] == std::numeric_limits<float>::infinity();
}

void CullingGroup::SetDistanceReferencePoint(const Vector4f& point)
{
    m_DistanceReferencePoint = point;
    m_DistanceReferenceTransform = 0;
}

void CullingGroup::SetDistanceReferenceTransform(const Transform* transform)
{
    // Only the id is kept, so the transform may be destroyed while the group still refers to it.
    // Null returns to the fixed point set last.
    m_DistanceReferenceTransform = transform != nullptr ? transform->GetInstanceID() : 0;
}

// Looks the transform up anew on each call, so the bands follow its movement; if the id no longer
// resolves, the fixed point is used.
Vector4f CullingGroup::GetEffectiveDistanceReferencePoint() const
{
    if (m_DistanceReferenceTransform != 0)
        if (Transform* transform = PPtr<Transform>(m_DistanceReferenceTransform))
        {
            const Vector3f p = transform->GetPosition();
            return Vector4f(p.x, p.y, p.z, 0.0f);
        }
    return m_DistanceReferencePoint;
}

// Returns how many spheres match, and with a non-null result also writes their indices in
// ascending order. A null result counts from firstIndex to the last sphere and ignores
// resultLength.
int CullingGroup::QueryIndices(bool visible, int distanceIndex, int options, uint32_t* result, uint32_t firstIndex,
                               uint32_t resultLength) const
{
    uint32_t end = m_BoundingSphereCount;
    // resultLength bounds the indices scanned, not the matches, so the writes can't pass the end
    // of result. With firstIndex 10, resultLength 4 and 12 spheres, only 10 and 11 are looked at.
    // The sum is 64-bit so that large arguments don't wrap round.
    if (result != nullptr)
        end = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(firstIndex) + resultLength, m_BoundingSphereCount));
    if (end <= firstIndex)
        return 0;
    const bool ignoreVisibility = (options & kQueryIgnoreVisibility) != 0;
    const bool ignoreDistance = (options & kQueryIgnoreDistance) != 0;
    if (ignoreVisibility && ignoreDistance)
    {
        if (result != nullptr)
            for (uint32_t j = firstIndex; j < end; ++j)
                *result++ = j;
        return static_cast<int>(end - firstIndex);
    }
    // One loop per option, so the scan does one compare per sphere.
    const uint8_t* states = m_State.begin();
    uint8_t mask, wanted;
    if (ignoreVisibility)
    {
        mask = kCullingGroupDistanceMask;
        wanted = static_cast<uint8_t>(distanceIndex);
        // A band outside 0..127 matches nothing.
        if (distanceIndex < 0 || distanceIndex > kCullingGroupDistanceMask)
            return 0;
    }
    else if (ignoreDistance)
    {
        mask = kCullingGroupVisibleBit;
        wanted = visible ? kCullingGroupVisibleBit : 0;
    }
    else
    {
        if (distanceIndex < 0 || distanceIndex > kCullingGroupDistanceMask)
            return 0;
        // Band and visibility are both wanted, so the whole byte is compared at once.
        mask = 0xFF;
        wanted = static_cast<uint8_t>(distanceIndex | (visible ? kCullingGroupVisibleBit : 0));
    }
    int found = 0;
    if (result != nullptr)
    {
        for (uint32_t j = firstIndex; j < end; ++j)
            if ((states[j] & mask) == wanted)
                result[found++] = j;
    }
    else
        for (uint32_t j = firstIndex; j < end; ++j)
            found += (states[j] & mask) == wanted ? 1 : 0;
    return found;
}

// A native sink takes the place of the managed callback. Either one is also called with a count of
// 0 when nothing changed, and the events live in a temporary array that is gone after the call.
void CullingGroup::SendEvents(CullingGroupEvent* events, uint32_t count)
{
    if (m_EventSink != nullptr)
    {
        m_EventSink(*this, events, count, m_EventSinkData);
        return;
    }
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    const ScriptingMethodMono method = scripting->GetCommonClasses().cullingGroupSendEvents;
    if (method.method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetScriptingObject());
    invocation.arguments.AddIntPtr(events);
    invocation.arguments.AddInt(static_cast<int>(count));
    invocation.Invoke();
}

// Reports changed spheres that are visible now, including visible ones that only moved to another
// band. Each is marked as sent before the callback runs, so NotifyInvisible doesn't report it
// again.
void CullingGroup::NotifyVisible()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (uint32_t j = 0; j < m_BoundingSphereCount; ++j)
    {
        const uint8_t now = m_State[j];
        if (now == m_SentState[j] || (now & kCullingGroupVisibleBit) == 0)
            continue;
        CullingGroupEvent& e = events.emplace_back();
        e = CullingGroupEvent();
        e.index = j;
        e.previousState = m_SentState[j];
        e.currentState = now;
        m_SentState[j] = now;
    }
    SendEvents(events.begin(), static_cast<uint32_t>(events.size()));
}

// Must follow NotifyVisible. It doesn't test the visible bit: the changes left over are those of
// spheres that are now invisible, whether they just disappeared or changed band unseen.
void CullingGroup::NotifyInvisible()
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (uint32_t j = 0; j < m_BoundingSphereCount; ++j)
    {
        const uint8_t now = m_State[j];
        if (now == m_SentState[j])
            continue;
        CullingGroupEvent& e = events.emplace_back();
        e = CullingGroupEvent();
        e.index = j;
        e.previousState = m_SentState[j];
        e.currentState = now;
        m_SentState[j] = now;
    }
    SendEvents(events.begin(), static_cast<uint32_t>(events.size()));
}

// ---------------------------------------------------------------------------
// CullingGroupManager

CullingGroupManager& GetCullingGroupManager()
{
    // Valid only between InitializeClass and CleanupClass; code that may run outside that span
    // uses the pointer version and tests for null.
    return *s_Manager;
}

CullingGroupManager* GetCullingGroupManagerPtr()
{
    return s_Manager;
}

void CullingGroupManager::InitializeClass()
{
    if (s_Manager == nullptr)
        s_Manager = VEZOD_NEW(CullingGroupManager, kMemCulling)();
    std::lock_guard<std::mutex> lock(s_PendingLock);
    if (s_Pending == nullptr)
        s_Pending = VEZOD_NEW(dynamic_array<CullingGroup*>, kMemCulling)(kMemCulling);
}

// Queued groups go first, while the manager still exists for their destructors to leave. That call
// takes and releases the pending lock itself, so the lock is only taken here afterwards; the mutex
// isn't recursive.
void CullingGroupManager::CleanupClass()
{
    DestroyPendingGroups();
    if (s_Manager != nullptr)
    {
        // Groups still alive belong to managed objects; they only stop being listed.
        for (CullingGroup* group : s_Manager->m_Groups)
            group->m_ManagerListIndex = -1;
        VEZOD_DELETE(s_Manager, kMemCulling);
    }
    std::lock_guard<std::mutex> lock(s_PendingLock);
    if (s_Pending != nullptr)
        VEZOD_DELETE(s_Pending, kMemCulling);
}

// The group must not be listed yet, which callers check by its index of -1. A second entry would
// leave the first one with an index that no longer matches.
void CullingGroupManager::AddCullingGroup(CullingGroup* group)
{
    group->m_ManagerListIndex = static_cast<int>(m_Groups.size());
    m_Groups.push_back(group);
}

// Fills the gap with the last group, so removal is constant time but the order changes: removing A
// from A, B, C gives C, B. A group that isn't at its recorded index is left alone.
void CullingGroupManager::RemoveCullingGroup(CullingGroup* group)
{
    const int index = group->m_ManagerListIndex;
    if (index < 0 || index >= static_cast<int>(m_Groups.size()) || m_Groups[index] != group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[index] = last;
    last->m_ManagerListIndex = index;
    m_Groups.pop_back();
    // Has to come last: when the group is itself the last one, the line that updates the moved
    // group's index has just written to it.
    group->m_ManagerListIndex = -1;
}

// Only queues the group. It stays in the manager's list, with its memory intact, until the main
// thread deletes it at the start of the next pass or at cleanup.
void CullingGroupManager::DestroyFromAnyThread(CullingGroup* group)
{
    if (group == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_PendingLock);
    if (s_Pending != nullptr)
        s_Pending->push_back(group);
    // Without a manager the process is shutting down: the group is left to the
    // process's end rather than destroyed under a culling pass.
}

void CullingGroupManager::DestroyPendingGroups()
{
    dynamic_array<CullingGroup*> pending(kMemTempAlloc);
    {
        std::lock_guard<std::mutex> lock(s_PendingLock);
        if (s_Pending == nullptr || s_Pending->empty())
            return;
        // Takes the whole queue under the lock and deletes outside it, so other threads can go on
        // queueing while the destructors run.
        pending.swap(*s_Pending);
    }
    for (CullingGroup* group : pending)
        VEZOD_DELETE(group, kMemCulling);
}

// Starts jobs that fill the states of all listed groups, whichever camera they belong to. With no
// groups or no spheres it returns at once, leaving the fence as it was given and without waiting
// for dependsOn.
void CullingGroupManager::ScheduleCullingAllGroups(JobFence& fence, const SceneCullingParameters& parameters, int camera,
                                                   CullingOutput& output, const JobFence& dependsOn)
{
    if (m_Groups.empty())
        return;
    int total = 0;
    for (CullingGroup* group : m_Groups)
        total += static_cast<int>(group->GetBoundingSphereCount());
    if (total == 0)
        return;
    const int jobCount = CalculateJobCountWithMinIndicesPerJob(total, kMinimumSpheresPerJob);
    // Rounded up so that the jobs together cover all spheres: 1000 spheres in 3 jobs need blocks
    // of 334, since 333 each would leave one over.
    const int blockSize = static_cast<int>(std::ceil(static_cast<float>(total) / static_cast<float>(jobCount)));
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CullingGroupsJobData), 16);
    CullingGroupsJobData* job = new (memory) CullingGroupsJobData(blockSize);
    job->parameters = &parameters;
    job->useOcclusionBuffer = &output.useUmbraOcclusionBuffer;
    job->umbra = GetIUmbra();
    // Stays null without occlusion data, and the jobs then test against the frustum planes.
    job->occlusionBuffer = output.useUmbraOcclusionBuffer && job->umbra != nullptr && output.umbraVisibility != nullptr
                               ? job->umbra->GetUmbraVisibilityOutputBuffer(output.umbraVisibility)
                               : nullptr;
    // The entries start out unwritten, so both branches below must set each distance field.
    job->groups.resize_uninitialized(m_Groups.size());
    job->ranges.reserve(jobCount + m_Groups.size());
    job->rangeGroups.reserve(jobCount + m_Groups.size());
    for (size_t k = 0; k < m_Groups.size(); ++k)
    {
        CullingGroup& group = *m_Groups[k];
        CullingGroupData& g = job->groups[k];
        g.spheres = group.GetBoundingSpheres();
        g.updateType = group.GetUpdateType();
        // Visibility is tested only in the pass of the group's own camera; in another camera's
        // pass the group can at most have its bands updated.
        if (group.GetTargetCamera() != camera)
            g.updateType &= ~CullingGroup::kUpdateVisibility;
        if ((g.updateType & CullingGroup::kUpdateDistance) != 0)
        {
            g.referencePoint = group.GetEffectiveDistanceReferencePoint();
            g.distancesSqr = group.GetBoundingDistancesSqr();
            g.distanceCount = group.GetBoundingDistanceCount();
            g.clipBeyondLastDistance = !group.IsLastDistanceInfinite();
        }
        else
        {
            g.referencePoint = Vector4f(0, 0, 0, 0);
            g.distancesSqr = nullptr;
            g.distanceCount = 0;
            g.clipBeyondLastDistance = false;
        }
        g.state = group.GetStates();
        const size_t before = job->ranges.size();
        AddGroupToWorkload(job->workload, static_cast<int>(group.GetBoundingSphereCount()), job->ranges, job->rangeGroups);
        // The workload numbers groups as they are added; every group is added.
        for (size_t r = before; r < job->ranges.size(); ++r)
            job->rangeGroups[r] = static_cast<int>(k);
    }
    ScheduleJobForEachDependsInternal(fence, CullGroupJob, job, job->workload.JobCount(), dependsOn, CleanUpJob,
                                      kCullingGroupJobPriority);
}

// Runs one camera's pass on the main thread. Deletion comes before scheduling, because the jobs
// hold pointers into the groups, and the fence is completed before the first callback, because
// callbacks may resize or remove them.
void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters& parameters, int camera, CullingOutput& output,
                                            const JobFence& dependsOn)
{
    DestroyPendingGroups();
    JobFence fence;
    ScheduleCullingAllGroups(fence, parameters, camera, output, dependsOn);
    CompleteFenceInternal(fence);
    // Callbacks may add or remove groups: the length is read at every step.
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        CullingGroup* group = m_Groups[i];
        if (group->GetTargetCamera() != camera)
            continue;
        group->NotifyVisible();
        // The first callback may have removed or destroyed the group, so its address is looked for
        // in the list again before it is used.
        if (i < m_Groups.size() && m_Groups[i] == group)
            group->NotifyInvisible();
    }
}
