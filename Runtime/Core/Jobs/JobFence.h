// How subsystems schedule work: free functions over a caller-owned JobFence.
//
// Scheduling on a fence that still holds work first completes that work, so a
// fence always stands for the latest work. Completing a fence waits for its
// group and runs its jobs on the calling thread meanwhile.
//
// Fences belong to one thread at a time (the one that schedules and completes
// them); IsFenceDone may be asked from any thread.
//
// Without a process-wide job queue the functions run the work at once on the
// calling thread and leave the fence empty, so code that schedules jobs also
// works in tools and tests that never start the job system.
#pragma once

#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"

struct Job
{
    JobFunc function;
    void* userData;
};

// The groups of a job set, allocated by BeginJobSet.
struct JobSetData
{
    uint32_t capacity;
    uint32_t count;
    uint32_t closed;
    JobGroupID entries[1];  // capacity entries
};

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* userData, int priority = kNormalJobPriority);
void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn,
                                int priority = kNormalJobPriority);
void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                int priority = kNormalJobPriority);
void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                       const JobFence& dependsOn, JobFunc combine, int priority = kNormalJobPriority);
// As ScheduleJobForEachInternal, the group offered first to one worker (see
// JobQueue::ScheduleGroupForWorker), or with kOfferToWaiter to the thread
// that waits for it (JobQueue::ScheduleGroupForWaiter); any other worker
// below 0 offers it to nobody.
constexpr int kOfferToWaiter = -2;
void ScheduleJobForEachForWorkerInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                         int worker);
// A job that no worker takes: it runs on the thread that completes the fence
// (after its dependency), or on one that runs a job depending on it (see
// JobQueue::HoldGroupForWaiter). For work that is left over once serial work
// the completing thread itself runs is done; the fence must be completed.
void ScheduleJobForWaiterDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn);
void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, int priority = kNormalJobPriority);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count, const JobFence& dependsOn,
                                            int priority = kNormalJobPriority);

void CompleteFenceInternal(JobFence& fence);
bool IsFenceDone(const JobFence& fence);
// The caller knows the work finished.
void ClearFenceWithoutSync(JobFence& fence);
bool ExecuteOneJobInMainThread();

// A job set gathers several for-each groups under one fence: after EndJobSet,
// completing the fence waits for all of them.
void BeginJobSet(JobFence& fence, int capacity);
void ScheduleJobForEachJobSetInternal(JobFence& setFence, JobForEachFunc function, void* userData, int count,
                                      const JobFence& dependsOn, JobFunc combine, int priority = kNormalJobPriority);
void EndJobSet(JobFence& fence, int priority = kNormalJobPriority);

// For the batch dispatcher: the dependency a scheduling call records.
JobGroupID JobDependencyFor(const JobFence& dependsOn, int priority);
