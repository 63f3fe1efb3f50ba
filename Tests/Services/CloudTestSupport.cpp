/*
 * Gives each cloud test a private environment and restores the old one afterwards. The constructor
 * points the home, data and cache variables into the scratch folder, swaps the bundle identifier,
 * installs a settable clock and only then makes the manager; the destructor starts by dropping the
 * manager. The fake time is one atomic shared by the whole process, so it belongs to whichever
 * test set it last.
 */
#include "Tests/Services/CloudTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Services/Cloud/SessionEvents.h"
#include "Tests/Services/CloudManagerSupport.h"

namespace
{
std::atomic<double> s_FakeTime{0.0};
double ReadFakeTime()
{
    return s_FakeTime.load();
}
}  // namespace

// The initialisers use scratch, which works because the header declares it ahead of the three
// variables.
CloudServiceTest::CloudServiceTest()
    : m_Home("HOME", (scratch / "home").c_str()), m_Data("XDG_DATA_HOME", (scratch / "data").c_str()),
      m_Cache("XDG_CACHE_HOME", (scratch / "cache").c_str())
{
    StartFileSystemForTests();
    m_PreviousIdentifier = GetApplicationInfo().GetBundleIdentifier();
    GetApplicationInfo().SetBundleIdentifier("com.example.cloudtests");
    persistentFolder = GetPersistentDataPathApplicationSpecific();
    s_FakeTime.store(1000.0);
    SetCloudClock(&ReadFakeTime);
    cloudtest::MakeManager();
}

CloudServiceTest::~CloudServiceTest()
{
    // Members outlive this body, so the manager goes while the scratch folder and variables still
    // exist.
    cloudtest::DropManager();
    SetCloudClock(nullptr);
    GetApplicationInfo().SetBundleIdentifier(m_PreviousIdentifier);
}

void CloudServiceTest::SetFakeTime(double seconds)
{
    s_FakeTime.store(seconds);
}

double CloudServiceTest::FakeTime()
{
    return s_FakeTime.load();
}

bool CloudServiceTest::PumpUntil(const std::function<bool()>& condition, double seconds)
{
    // The bound runs on the real steady clock, so a fake time that stands still cannot stall it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        CloudWebServicesUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string DataBlockId(const std::string& body)
{
    // Hash128 takes these as its seeds and overwrites them with the result.
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash::Hash128(body.data(), body.size(), &hash1, &hash2);
    Hash128 hash;
    hash.hashData.u64[0] = hash1;
    hash.hashData.u64[1] = hash2;
    return Hash128ToString(hash);
}

std::vector<std::string> SubFolders(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            struct stat info;
            if (name != "." && name != ".." && stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}
