#include "Runtime/Core/Utilities/SystemInfo.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char kSystemCpuRoot[] = "/sys/devices/system/cpu";

// Reads the first integer of a small sysfs file.
bool ReadIntegerFile(const std::string& path, long& value)
{
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    bool ok = fscanf(file, "%ld", &value) == 1;
    fclose(file);
    return ok;
}

// "cpu" followed by digits only: cpufreq, cpuidle and the like are no processors.
bool IsProcessorEntry(const char* name)
{
    if (name[0] != 'c' || name[1] != 'p' || name[2] != 'u' || name[3] == '\0')
        return false;
    for (const char* c = name + 3; *c != '\0'; ++c)
    {
        if (!isdigit(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

// The boot processor has no "online" file: it cannot be taken offline.
bool IsOnline(const std::string& processorPath)
{
    long online = 1;
    if (!ReadIntegerFile(processorPath + "/online", online))
        return true;
    return online != 0;
}
}

int systeminfo::CountPhysicalCoresInTopology(const char* cpuRoot)
{
    return CountPhysicalCoresInTopology(cpuRoot, nullptr);
}

int systeminfo::CountPhysicalCoresInTopology(const char* cpuRoot, const cpu_set_t* allowed)
{
    DIR* directory = opendir(cpuRoot);
    if (directory == nullptr)
        return 0;
    std::vector<uint64_t> cores;
    while (dirent* entry = readdir(directory))
    {
        if (!IsProcessorEntry(entry->d_name))
            continue;
        const long number = strtol(entry->d_name + 3, nullptr, 10);
        if (allowed != nullptr && (number < 0 || number >= CPU_SETSIZE || !CPU_ISSET(static_cast<int>(number), allowed)))
            continue;
        std::string path = std::string(cpuRoot) + "/" + entry->d_name;
        long package = 0;
        long core = 0;
        if (!IsOnline(path) ||
            !ReadIntegerFile(path + "/topology/physical_package_id", package) ||
            !ReadIntegerFile(path + "/topology/core_id", core))
            continue;
        // Core numbers repeat in every package, so the pair names a core.
        cores.push_back((static_cast<uint64_t>(static_cast<uint32_t>(package)) << 32) | static_cast<uint32_t>(core));
    }
    closedir(directory);
    std::sort(cores.begin(), cores.end());
    return static_cast<int>(std::unique(cores.begin(), cores.end()) - cores.begin());
}

int systeminfo::GetPhysicalProcessorCount(const char* cpuRoot)
{
    return GetPhysicalProcessorCount(cpuRoot, nullptr);
}

int systeminfo::GetPhysicalProcessorCount(const char* cpuRoot, const cpu_set_t* allowed)
{
    int cores = CountPhysicalCoresInTopology(cpuRoot, allowed);
    if (cores > 0)
        return cores;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (allowed != nullptr && CPU_COUNT(allowed) > 0 && (online <= 0 || CPU_COUNT(allowed) < online))
        online = CPU_COUNT(allowed);
    if (online > 0)
        return static_cast<int>(online);
    return 1;
}

int systeminfo::GetPhysicalProcessorCount()
{
    // Only the processors this process may run on count: a player started
    // under a narrower affinity (taskset, a container's CPU set) that sized its
    // workers from the whole machine would have them all compete for the few
    // processors it has, spinning while they look for work.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return GetPhysicalProcessorCount(kSystemCpuRoot, &allowed);
    return GetPhysicalProcessorCount(kSystemCpuRoot, nullptr);
}

int systeminfo::GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>(static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / (1024ull * 1024ull));
}
