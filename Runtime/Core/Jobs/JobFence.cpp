/*
 * Schedules work and tracks it through fences, each holding the ID of a queue group or an open job
 * set. Scheduling follows one path: finish what the fence already holds, turn dependsOn into a
 * group ID, hand the work to the queue and store the new ID. With no queue the work runs at once
 * on the calling thread and the fence stays empty, which reads as done. A job set collects group
 * IDs after BeginJobSet, until EndJobSet replaces them with one job that waits for them all.
 */
#include "Runtime/Core/Jobs/JobFence.h"

#include <cstddef>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
JobQueue::JobQueuePriority QueuePriority(int priority)
{
    // The null-dependency bit is a flag on top of the priority and would keep the cases from
    // matching.
    switch (priority & ~kJobPriorityNullDependency)
    {
        case kHighJobPriority: return JobQueue::kHighJobQueuePriority;
        case kMainThreadJobPriority: return JobQueue::kMainThreadJobQueuePriority;
        default: return JobQueue::kNormalJobQueuePriority;
    }
}

// The tag tells what id.group points at: with kOpenJobSetTag it is a JobSetData, not a JobGroup.
// This has to be asked before the ID goes to the queue or the fence to OpenJobSet.
bool HoldsOpenJobSet(const JobFence& fence)
{
    return fence.id.group != nullptr && fence.id.tag == kOpenJobSetTag;
}

JobSetData* OpenJobSet(const JobFence& fence)
{
    return reinterpret_cast<JobSetData*>(fence.id.group);
}

void WaitForJobSetEntries(const JobSetData* set)
{
    JobQueue* queue = GetJobQueue();
    for (uint32_t i = 0; queue && i < set->count; ++i)
        queue->WaitForJobGroup(set->entries[i], false);
}

// Body of the job that EndJobSet schedules. It returns only after the recorded groups have
// finished, so its own group stands for the whole set, and it frees the set because nobody else
// refers to it by then.
void WaitForJobSetAndFree(void* userData)
{
    JobSetData* set = static_cast<JobSetData*>(userData);
    WaitForJobSetEntries(set);
    VEZOD_FREE(kMemTempJobAlloc, set);
}

// Run at once on the calling thread: there is no queue to hand the work to.
void RunForEachInline(JobForEachFunc function, void* userData, int count, JobFunc combine)
{
    for (int i = 0; i < count; ++i)
        function(userData, unsigned(i));
    if (combine && count > 0)
        combine(userData);
}
}

JobGroupID JobDependencyFor(const JobFence& dependsOn, int priority)
{
    // Comes before the HoldsWork test so that a JobSetData pointer is not returned as a group to
    // depend on.
    if (HoldsOpenJobSet(dependsOn))
    {
        // The set's own fence is only known once it is ended; what it holds so
        // far is finished here so that the dependency is still honoured.
        ErrorString("A job cannot depend on an open job set: end the set first");
        WaitForJobSetEntries(OpenJobSet(dependsOn));
        return JobGroupID();
    }
    if (dependsOn.HoldsWork())
        return dependsOn.id;
    // No dependency was given: the ID is null if the caller asked for that or there is no queue,
    // otherwise it is the queue's sentinel.
    if ((priority & kJobPriorityNullDependency) || !GetJobQueue())
        return JobGroupID();
    return GetJobQueue()->GetSentinelID();
}

void CompleteFenceInternal(JobFence& fence)
{
    if (HoldsOpenJobSet(fence))
    {
        ErrorString("A job set was completed before it was ended");
        // Turns the open set into an ordinary fence on its waiting job, which the code below then
        // waits for.
        EndJobSet(fence, kNormalJobPriority);
    }
    if (!fence.HoldsWork())
        return;
    if (JobQueue* queue = GetJobQueue())
        queue->WaitForJobGroup(fence.id, false);
    ClearFenceWithoutSync(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    if (!fence.HoldsWork())
        return true;
    // Groups can still be added until the set is ended, so it does not count as done even if those
    // recorded so far have finished.
    if (HoldsOpenJobSet(fence))
        return false;
    JobQueue* queue = GetJobQueue();
    return !queue || queue->HasJobGroupCompleted(fence.id);
}

// Forgets the ID without waiting. The work itself goes on, and the memory of an open set is not
// freed here.
void ClearFenceWithoutSync(JobFence& fence)
{
    fence.id = JobGroupID();
}

bool ExecuteOneJobInMainThread()
{
    JobQueue* queue = GetJobQueue();
    return queue && queue->ExecuteOneJobOnMainThread();
}

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* userData, int priority)
{
    ScheduleJobDependsInternal(fence, function, userData, JobFence(), priority);
}

namespace
{
// One job after its dependency: schedule(queue, dependency) hands it to the
// queue; without a queue it runs here at once.
template<class Schedule>
void ScheduleOneJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, int priority, Schedule schedule)
{
    // Must finish before the new ID overwrites the fence. If dependsOn is the same fence, it is
    // cleared here as well, but its work has been waited for by then.
    CompleteFenceInternal(fence);
    JobGroupID dependency = JobDependencyFor(dependsOn, priority);
    JobQueue* queue = GetJobQueue();
    if (!queue)
    {
        function(userData);
        return;
    }
    fence.id = schedule(*queue, dependency);
}
}  // namespace

void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, int priority)
{
    // Capturing by reference works because ScheduleOneJob calls the lambda before it returns.
    ScheduleOneJob(fence, function, userData, dependsOn, priority, [&](JobQueue& queue, JobGroupID dependency) {
        return queue.ScheduleJob(function, userData, dependency, QueuePriority(priority));
    });
}

void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, int priority)
{
    ScheduleJobForEachDependsInternal(fence, function, userData, count, JobFence(), combine, priority);
}

void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                       const JobFence& dependsOn, JobFunc combine, int priority)
{
    CompleteFenceInternal(fence);
    JobGroupID dependency = JobDependencyFor(dependsOn, priority);
    JobQueue* queue = GetJobQueue();
    if (!queue)
    {
        RunForEachInline(function, userData, count, combine);
        return;
    }
    fence.id = queue->ScheduleJobsForEach(function, userData, count, combine, dependency, QueuePriority(priority));
}

void ScheduleJobForEachForWorkerInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                         int worker)
{
    // Without a queue, or without that worker, as any group.
    JobQueue* queue = GetJobQueue();
    // With 4 workers the numbers 0 to 3 pass, as does kOfferToWaiter; other values become a
    // normal-priority group.
    if (!queue || (worker != kOfferToWaiter && (worker < 0 || worker >= queue->GetWorkerCount())))
    {
        ScheduleJobForEachInternal(fence, function, userData, count, combine, kNormalJobPriority);
        return;
    }
    CompleteFenceInternal(fence);
    // Creating the group and queuing it are separate steps here, so that the destination can be
    // chosen in between.
    JobGroup* group = queue->CreateJobsForEach(function, userData, count, combine, JobDependencyFor(JobFence(), kNormalJobPriority));
    fence.id = worker == kOfferToWaiter ? queue->ScheduleGroupForWaiter(group) : queue->ScheduleGroupForWorker(group, worker);
}

void ScheduleJobForWaiterDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn)
{
    // The group goes to HoldGroupForWaiter and not to a priority queue, so the priority passed
    // here only serves to choose the dependency.
    ScheduleOneJob(fence, function, userData, dependsOn, kNormalJobPriority, [&](JobQueue& queue, JobGroupID dependency) {
        return queue.HoldGroupForWaiter(queue.CreateJob(function, userData, dependency));
    });
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, int priority)
{
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, count, JobFence(), priority);
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count, const JobFence& dependsOn, int priority)
{
    // Returns before touching the fence, which keeps whatever it held.
    if (count <= 0)
        return;
    CompleteFenceInternal(fence);
    JobGroupID dependency = JobDependencyFor(dependsOn, priority);
    JobQueue* queue = GetJobQueue();
    if (!queue)
    {
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    JobGroup* group = queue->CreateGroup(count, dependency);
    if (!group)
        return;
    int i = 0;
    // i advances with the group's list, pairing its jobs with the array in order. They are filled
    // in before ScheduleGroup because workers may run them from then on.
    for (JobInfo* job = group->FirstJob(); job; job = job->NextInGroup(), ++i)
        job->Set(jobs[i].function, jobs[i].userData);
    fence.id = queue->ScheduleGroup(group, QueuePriority(priority));
}

// --- job sets -----------------------------------------------------------------

void BeginJobSet(JobFence& fence, int capacity)
{
    CompleteFenceInternal(fence);
    // A capacity of 0 or less gives a set without usable slots, though the block still has room
    // for one entry. Groups added to such a set are finished on the spot.
    uint32_t slots = capacity > 0 ? uint32_t(capacity) : 0;
    size_t bytes = offsetof(JobSetData, entries) + sizeof(JobGroupID) * (slots > 0 ? slots : 1);
    JobSetData* set = static_cast<JobSetData*>(VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    // The fence stays empty, so later additions find no open set and are completed one by one.
    if (!set)
        return;
    set->capacity = slots;
    set->count = 0;
    set->closed = 0;
    fence.id.group = reinterpret_cast<JobGroup*>(set);
    fence.id.tag = kOpenJobSetTag;
}

void ScheduleJobForEachJobSetInternal(JobFence& setFence, JobForEachFunc function, void* userData, int count,
                                      const JobFence& dependsOn, JobFunc combine, int priority)
{
    // Scheduled through a local fence first, so the work is started whatever state the set is in;
    // only its ID is then recorded.
    JobFence group;
    ScheduleJobForEachDependsInternal(group, function, userData, count, dependsOn, combine, priority);
    // Nothing to record: without a queue, for example, the loop has already run.
    if (!group.HoldsWork())
        return;
    if (!HoldsOpenJobSet(setFence))
    {
        ErrorString("ScheduleJobForEachJobSet needs a fence with an open job set");
        CompleteFenceInternal(group);
        return;
    }
    JobSetData* set = OpenJobSet(setFence);
    if (set->count >= set->capacity)
    {
        // The set cannot record the group: finish it now rather than let the
        // set's fence report done before it.
        ErrorString("Too many groups added to a job set: increase its capacity");
        CompleteFenceInternal(group);
        return;
    }
    set->entries[set->count++] = group.id;
}

void EndJobSet(JobFence& fence, int priority)
{
    if (!HoldsOpenJobSet(fence))
    {
        ErrorString("EndJobSet needs a fence with an open job set");
        return;
    }
    JobSetData* set = OpenJobSet(fence);
    // ScheduleJobInternal completes the fence it is given. With the open set still in it,
    // CompleteFenceInternal would call EndJobSet again, without end, so the set pointer is taken
    // out and the fence cleared first.
    ClearFenceWithoutSync(fence);
    set->closed = 1;
    // From here the set belongs to the job, which may free it at any moment. Without a queue the
    // job runs, and frees it, inside this call.
    ScheduleJobInternal(fence, WaitForJobSetAndFree, set, priority);
}
