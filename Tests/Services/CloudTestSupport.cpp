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
    std::sort(names.begin(), names.end());
    return names;
}

// --- LoopbackServicesProcess

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

LoopbackServicesProcess::LoopbackServicesProcess()
{
    int input[2], output[2];
    if (pipe(input) != 0)
        return;
    if (pipe(output) != 0)
    {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string script = VEZOD_LOOPBACK_SERVICES_SCRIPT;
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    if (spawned != 0)
    {
        close(input[1]);
        close(output[0]);
        return;
    }
    m_Pid = pid;
    m_Input = input[1];
    // The first line names the address; bounded wait for it.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd readable = {output[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(output[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    close(output[0]);
    const std::string prefix = "listening ";
    if (line.compare(0, prefix.size(), prefix) == 0 && line.find('\n') != std::string::npos)
        m_Url = line.substr(prefix.size(), line.find('\n') - prefix.size());
}

LoopbackServicesProcess::~LoopbackServicesProcess()
{
    if (m_Input >= 0)
        close(m_Input);
    if (m_Pid <= 0)
        return;
    // Closing its input stops the server; a server that hangs is ended.
    for (int i = 0; i < 600; ++i)
    {
        if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
}

namespace
{
size_t AppendReply(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string Transfer(const std::string& url, const std::string* body)
{
    CURL* curl = curl_easy_init();
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    if (body != nullptr)
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
    }
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    return ok ? reply : std::string();
}
}  // namespace

std::string LoopbackServicesProcess::Get(const std::string& path) const
{
    return m_Url.empty() ? std::string() : Transfer(m_Url + path, nullptr);
}

std::string LoopbackServicesProcess::Post(const std::string& path, const std::string& body) const
{
    return m_Url.empty() ? std::string() : Transfer(m_Url + path, &body);
}
