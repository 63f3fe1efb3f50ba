// Handles of scheduled work, shared by the job queue and its callers.
#pragma once

#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// A scheduled group and the tag it carries when complete. The live tag of the
// group is that tag - 2 while its jobs wait, - 1 while they run; any other
// value means this use of the group record is over. A null group is no work.
// A member of a range batch also carries its place in the range, so that a
// wait for it can end once that member ran (see JobBatchRange).
struct JobGroupID
{
    JobGroup* group = nullptr;
    uint32_t tag = 0;
    // 1 + the member's index in its range batch; 0 for the whole group.
    uint32_t member = 0;

    bool IsNull() const { return group == nullptr; }
};

// The value without bit 1 is the queue priority. Bit 1 records a missing
// dependency as null instead of the queue's sentinel group (the queue treats
// both alike).
enum JobPriority
{
    kNormalJobPriority = 0,
    kHighJobPriority = 1,
    kJobPriorityNullDependency = 2,
    kMainThreadJobPriority = 4
};

// A caller-owned handle of scheduled work. While a job set is open on it, the
// group pointer holds the set's record and the tag is kOpenJobSetTag: real
// tags are always even, so the two never meet.
struct JobFence
{
    JobGroupID id;

    bool HoldsWork() const { return id.group != nullptr; }
};

const uint32_t kOpenJobSetTag = 1;
