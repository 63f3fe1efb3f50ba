// Facts about the machine that the core needs (the job queue sizes its worker
// pool from the number of physical cores).
#pragma once

namespace systeminfo
{
    // The number of physical processor cores: hyper-threads of one core count
    // once. Falls back to the number of online processors, and to 1.
    int GetPhysicalProcessorCount();

    // The same, reading the CPU topology below cpuRoot (normally
    // "/sys/devices/system/cpu"), so that a test can point it at a tree it made.
    int GetPhysicalProcessorCount(const char* cpuRoot);

    // Distinct (package, core) pairs of the online processors below cpuRoot;
    // 0 when no processor's topology can be read.
    int CountPhysicalCoresInTopology(const char* cpuRoot);

    // Installed physical memory in megabytes; 0 when it cannot be read.
    int GetPhysicalMemoryMB();
}
