#include "Tests/Player/Support/PlayerTestSupport.h"

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

namespace
{
double s_ManualNow = 0.0;
double ManualNow() { return s_ManualNow; }

class PlayerTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
    }
};

const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new PlayerTestEnvironment);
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
