/*
 * Chains groups from first to last and hands the chain to the queue once enough jobs are pending,
 * or when KickJobs or the destructor runs. A schedule call finishes the fence's earlier work,
 * creates a group with m_LastGroup as the current tail, and lets HandleJobKickInternal fill the
 * fence. Without a queue the work runs at once on the calling thread and the fence stays empty.
 */
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include <algorithm>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"

JobBatchDispatcher::JobBatchDispatcher(int priority, int batchSize)
    : m_FirstGroup(nullptr)
    , m_LastGroup(nullptr)
    , m_BatchSize(batchSize)
    , m_PendingJobCount(0)
{
    JobQueue* queue = GetJobQueue();
    if (queue && !(priority & kJobPriorityNullDependency))
        m_DefaultDependency = queue->GetSentinelID();
    if (m_BatchSize == kKickAtWorkerCount)
        m_BatchSize = std::max(GetJobQueueThreadCount(), 1);
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    // Fences already refer to the pending groups, so these must still reach the queue.
    KickJobs();
}

void JobBatchDispatcher::ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn)
{
    CompleteFenceInternal(fence);
    JobQueue* queue = GetJobQueue();
    if (!queue)
    {
        function(userData);
        return;
    }
    JobGroupID dependency = dependsOn.HoldsWork() ? JobDependencyFor(dependsOn, 0) : m_DefaultDependency;
    JobGroup* group = queue->CreateJobBatch(function, userData, dependency, m_LastGroup);
    HandleJobKickInternal(queue, fence, group, 1);
}

void JobBatchDispatcher::ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                                    JobFunc combine, const JobFence& dependsOn)
{
    CompleteFenceInternal(fence);
    JobQueue* queue = GetJobQueue();
    if (!queue)
    {
        for (int i = 0; i < count; ++i)
            function(userData, unsigned(i));
        if (combine && count > 0)
            combine(userData);
        return;
    }
    // The fence was completed above, so an empty loop leaves it holding nothing.
    if (count <= 0)
        return;
    JobGroupID dependency = dependsOn.HoldsWork() ? JobDependencyFor(dependsOn, 0) : m_DefaultDependency;
    JobGroup* group = queue->CreateForEachJobBatch(function, userData, count, combine, dependency, m_LastGroup);
    HandleJobKickInternal(queue, fence, group, count);
}

void JobBatchDispatcher::HandleJobKickInternal(JobQueue* queue, JobFence& fence, JobGroup* group, int jobCount)
{
    if (!group)
        return;
    if (!m_FirstGroup)
        m_FirstGroup = group;
    m_LastGroup = group;
    fence.id = JobQueue::GetJobGroupID(group);
    m_PendingJobCount += jobCount;
    // kKickManually needs its own test, since any pending count is above -1. With a batch size of
    // 4, three single jobs wait, and a loop of 5 then brings the count to 8 and queues them all.
    if (m_BatchSize != kKickManually && m_PendingJobCount >= m_BatchSize)
    {
        queue->ScheduleGroups(m_FirstGroup, m_LastGroup);
        m_FirstGroup = nullptr;
        m_LastGroup = nullptr;
        m_PendingJobCount = 0;
    }
}

int JobBatchDispatcher::KickJobs()
{
    JobQueue* queue = GetJobQueue();
    if (!m_FirstGroup || !queue)
        return 0;
    int jobs = queue->ScheduleGroups(m_FirstGroup, m_LastGroup);
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_PendingJobCount = 0;
    // However many jobs were queued, no more than all workers can be woken.
    return std::min(jobs, queue->GetWorkerCount());
}
