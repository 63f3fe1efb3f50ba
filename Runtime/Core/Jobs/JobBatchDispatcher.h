// Collects many small groups and queues them on the shared queue together:
// one queue operation and one round of wake-ups for a whole batch instead of
// one per group. One-job members share range groups (see JobBatchRange): a
// member's fence reads as done, and completes, once its whole range did;
// completed from inside a member, it waits only until that member ran (so a
// member may wait for another member of its range).
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

class JobQueue;

class JobBatchDispatcher
{
public:
    // -1: queue only on KickJobs or destruction.
    static constexpr int kKickManually = -1;
    // At construction: the worker count (at least 1).
    static constexpr int kKickAtWorkerCount = -2;

    // Bit 1 of the priority records a missing dependency as null. The queue
    // priority itself is not used: batch members always go to the shared queue.
    explicit JobBatchDispatcher(int priority = kNormalJobPriority, int batchSize = kKickAtWorkerCount);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn);
    void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                    const JobFence& dependsOn);
    // Queues the pending batch now; the number of workers woken.
    int KickJobs();

    int GetBatchSize() const { return m_BatchSize; }
    int GetPendingJobCount() const { return m_PendingJobCount; }

private:
    void HandleJobKickInternal(JobQueue* queue, JobFence& fence, JobGroup* group, int jobCount);

    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobGroupID m_DefaultDependency;
    int m_BatchSize;
    int m_PendingJobCount;
};
