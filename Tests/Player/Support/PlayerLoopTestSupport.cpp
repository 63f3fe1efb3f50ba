/*
 * Prepares the process for the player loop tests through a global test environment, and swaps in a
 * hand-driven clock or empty preferences for the life of an object. The clock value is one
 * variable shared by all ManualClock objects, so only one should live at a time.
 */
#include "Tests/Player/Support/PlayerLoopTestSupport.h"

#include <unistd.h>

#include <cstdlib>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Player/Support/PlayerTestListener.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
std::string ScratchPreferencesPath()
{
    static int s_Count = 0;
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/scratch-prefs-" + std::to_string(getpid()) + "-" + std::to_string(++s_Count);
}

double s_ManualNow = 0.0;
double ManualNow() { return s_ManualNow; }

class PlayerLoopTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        // The listener class must be registered before EnsurePlayerClasses builds the registry,
        // and its messages before the handlers are initialised.
        RegisterPlayerTestListenerClass();
        EnsurePlayerClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        RegisterPlayerTestListenerMessages();
        Vezod::GameObject::InitializeMessageHandlers();
    }
};

const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new PlayerLoopTestEnvironment);
}

ManualClock::ManualClock()
{
    s_ManualNow = 1000.0;
    SetTimeSinceStartupRawClock(&ManualNow);
}

ManualClock::~ManualClock()
{
    SetTimeSinceStartupRawClock(nullptr);
}

void ManualClock::Advance(double seconds)
{
    s_ManualNow += seconds;
}

// m_Store is declared first and so is constructed before its address is installed; the setter's
// result is the store to put back.
ScratchPreferences::ScratchPreferences() : m_Store(ScratchPreferencesPath()), m_Previous(SetPlayerPrefsStore(&m_Store))
{
}

ScratchPreferences::~ScratchPreferences()
{
    SetPlayerPrefsStore(m_Previous);
}
