// Facts about the machine that the core needs (the job queue sizes its worker
// pool from the number of physical cores).
#pragma once

#include <sched.h>

namespace systeminfo
{
    // The number of physical processor cores: hyper-threads of one core count
    // once. Falls back to the number of online processors, and to 1.
    // Only the processors of the process's affinity mask count.
    int GetPhysicalProcessorCount();

    // The same, reading the CPU topology below cpuRoot (normally
    // "/sys/devices/system/cpu"), so that a test can point it at a tree it made.
    int GetPhysicalProcessorCount(const char* cpuRoot);
    // ... counting only the processors in allowed (all of them when null); the
    // fallback is then no more than the allowed processors.
    int GetPhysicalProcessorCount(const char* cpuRoot, const cpu_set_t* allowed);

    // Distinct (package, core) pairs of the online processors below cpuRoot;
    // 0 when no processor's topology can be read.
    int CountPhysicalCoresInTopology(const char* cpuRoot);
    int CountPhysicalCoresInTopology(const char* cpuRoot, const cpu_set_t* allowed);

    // Installed physical memory in megabytes; 0 when it cannot be read.
    int GetPhysicalMemoryMB();
}
