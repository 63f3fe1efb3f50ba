#include "Runtime/Services/Cloud/CloudJobScheduler.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

const char* const CloudJobScheduler::kThreadName = "CloudJobScheduler::FileSystemJobQueue";

CloudJobScheduler::~CloudJobScheduler()
{
    Close();
}

bool CloudJobScheduler::Initialize()
{
    if (m_Initialized)
        return false;
    // One worker keeps the jobs in scheduling order: the archive, dispatch and
    // restore steps rely on never running beside each other.
    m_JobQueue = VEZOD_NEW(JobQueue, kMemCloudService)(1, -1, 3, kThreadName);
    m_JobQueue->SetThreadPriority(kBelowNormalPriority);
    m_Initialized = true;
    return true;
}

bool CloudJobScheduler::Close()
{
    if (!m_Initialized)
        return false;
    m_JobQueue->Shutdown(JobQueue::kShutdownWhenIdle);
    VEZOD_DELETE(m_JobQueue, kMemCloudService);
    m_Initialized = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunc function, void* data)
{
    if (!m_Initialized)
        return false;
    m_JobQueue->ScheduleJob(function, data, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    return true;
}
