#include "Tests/Player/Support/PlayerLoopTestSupport.h"

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
double s_ManualNow = 0.0;
double ManualNow() { return s_ManualNow; }

class PlayerLoopTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        EnsurePlayerClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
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
