// What the cloud service tests share: a persistent data folder of their own, the
// cloud manager, a fake clock, and pumping frames until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Runtime/Services/Cloud/CloudServiceHandler.h"
#include "Tests/Files/FilesTestSupport.h"

class CloudServiceTest
{
public:
    CloudServiceTest();
    ~CloudServiceTest();

    // Runs frames (the manager's per-frame pass) until the condition holds; false
    // when it did not within the bound (a loaded machine gets a generous one).
    bool PumpUntil(const std::function<bool()>& condition, double seconds = 60.0);
    static void SetFakeTime(double seconds);
    static double FakeTime();

    ScratchFolder scratch;
    std::string persistentFolder;

private:
    ScopedEnvironmentVariable m_Home;
    ScopedEnvironmentVariable m_Data;
    ScopedEnvironmentVariable m_Cache;
    std::string m_PreviousIdentifier;
};

// The data_block_id of a body: SpookyHash of the bytes (both seeds 0) as text.
std::string DataBlockId(const std::string& body);
// Every folder directly below a folder (names only), sorted.
std::vector<std::string> SubFolders(const std::string& folder);

