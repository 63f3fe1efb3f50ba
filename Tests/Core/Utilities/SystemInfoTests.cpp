/*
 * Checks the count of physical cores, mostly against a made-up topology folder in a temporary
 * directory, so the results don't depend on the machine. CountPhysicalCoresInTopology reports 0
 * when it can read nothing, and GetPhysicalProcessorCount turns that into a usable fallback. Two
 * tests read the real system and can therefore check only bounds.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/SystemInfo.h"

namespace
{
// A small copy of the kernel's CPU topology folder.
class SystemInfoTopology : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cpu-topology-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        // Set only once the folder exists, so TearDown never removes a path that was not created
        // here.
        m_Root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // online < 0 writes no "online" file, as for the boot processor.
    void AddProcessor(const std::string& name, int package, int core, int online = -1)
    {
        std::filesystem::create_directories(m_Root + "/" + name + "/topology");
        Write(name + "/topology/physical_package_id", package);
        Write(name + "/topology/core_id", core);
        if (online >= 0)
            Write(name + "/online", online);
    }
    void Write(const std::string& path, int value)
    {
        // The temporary stream closes at the end of the statement, so the value is on disk before
        // the count reads it.
        std::ofstream(m_Root + "/" + path) << value << "\n";
    }

    std::string m_Root;
};
}

TEST_F(SystemInfoTopology, CountsEachCoreOnceAcrossHyperThreadsAndPackages)
{
    AddProcessor("cpu0", 0, 0);
    AddProcessor("cpu1", 0, 0, 1);   // hyper-thread of cpu0
    AddProcessor("cpu2", 0, 1, 1);
    AddProcessor("cpu3", 1, 0, 1);   // same core number, other package
    AddProcessor("cpu4", 1, 2, 0);   // offline
    AddProcessor("cpu10", 1, 1, 1);
    std::filesystem::create_directories(m_Root + "/cpufreq/policy0");
    std::filesystem::create_directories(m_Root + "/cpu5");  // no topology
    // The distinct package and core pairs are 0/0, 0/1, 1/0 and 1/1. The offline cpu4 would have
    // added 1/2, and cpu10 shows that names with two digits are read.
    EXPECT_EQ(4, systeminfo::CountPhysicalCoresInTopology(m_Root.c_str()));
    EXPECT_EQ(4, systeminfo::GetPhysicalProcessorCount(m_Root.c_str()));
}

// A process allowed only some processors (taskset, a container's CPU set)
// counts the cores those processors belong to.
TEST_F(SystemInfoTopology, OnlyTheAllowedProcessorsCores)
{
    AddProcessor("cpu0", 0, 0);
    AddProcessor("cpu1", 0, 0, 1);   // hyper-thread of cpu0
    AddProcessor("cpu2", 0, 1, 1);
    AddProcessor("cpu3", 1, 0, 1);
    AddProcessor("cpu4", 1, 2, 0);   // offline
    struct Case
    {
        std::vector<int> allowed;
        int cores;
    };
    // Allowing 1 and 3 gives cores 0/0 and 1/0, so 2, even though cpu0 itself is not allowed.
    // Processor 4 is offline and 200 has no folder, so neither adds a core.
    const Case cases[] = {
        {{0, 1, 2, 3}, 3}, {{0, 1}, 1}, {{1, 3}, 2}, {{2}, 1}, {{4}, 0}, {{0, 200}, 1},
    };
    for (const Case& c : cases)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        for (int cpu : c.allowed)
            CPU_SET(cpu, &allowed);
        EXPECT_EQ(c.cores, systeminfo::CountPhysicalCoresInTopology(m_Root.c_str(), &allowed)) << c.allowed.size();
    }
    // Nothing readable among the allowed ones: no more than the allowed count.
    cpu_set_t offline;
    CPU_ZERO(&offline);
    CPU_SET(4, &offline);
    // The topology count is 0 here, and the fallback is capped at the single allowed processor.
    EXPECT_EQ(1, systeminfo::GetPhysicalProcessorCount(m_Root.c_str(), &offline));
}

TEST(SystemInfo, PhysicalProcessorCountIsWithinTheProcessorsThisProcessMayUse)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    // The affinity mask can be smaller than the set of online processors, for example in a
    // container, so it is the tighter limit.
    EXPECT_LE(systeminfo::GetPhysicalProcessorCount(), CPU_COUNT(&allowed));
}

TEST_F(SystemInfoTopology, UnreadableTopologyFallsBackToTheOnlineProcessors)
{
    std::filesystem::create_directories(m_Root + "/cpu0");
    // The processor's folder exists but holds no topology, which counts as nothing readable.
    EXPECT_EQ(0, systeminfo::CountPhysicalCoresInTopology(m_Root.c_str()));
    std::string missing = m_Root + "/missing";
    EXPECT_EQ(0, systeminfo::CountPhysicalCoresInTopology(missing.c_str()));
    EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), systeminfo::GetPhysicalProcessorCount(missing.c_str()));
}

TEST(SystemInfo, PhysicalProcessorCountOfThisMachineIsWithinTheOnlineCount)
{
    int count = systeminfo::GetPhysicalProcessorCount();
    // Callers can rely on at least one processor, whatever the topology says.
    EXPECT_GE(count, 1);
    EXPECT_LE(count, sysconf(_SC_NPROCESSORS_ONLN));
}
