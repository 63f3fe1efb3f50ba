// One background worker per cloud service for its file and dispatch work: jobs
// run one at a time, in the order they were scheduled.
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

class JobQueue;

class ICloudJobScheduler
{
public:
    virtual bool Initialize() = 0;
    virtual bool Close() = 0;
    virtual bool ScheduleJob(JobFunc function, void* data) = 0;
    virtual ~ICloudJobScheduler() {}
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    static const char* const kThreadName;

    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already initialised.
    bool Initialize() override;
    // Runs every queued job, then stops the worker; false when not initialised.
    bool Close() override;
    // False (and the job is not run) when not initialised.
    bool ScheduleJob(JobFunc function, void* data) override;
    bool IsInitialized() const { return m_Initialized; }

private:
    bool m_Initialized = false;
    JobQueue* m_JobQueue = nullptr;
};
