#include "Tests/Objects/DestructionTestSupport.h"

#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/BatchDelete.h"

std::atomic<int> CountingStandIn::s_Destructions{0};
std::atomic<bool> CountingStandIn::s_DestroyedOffMainThread{false};
std::vector<LoggedEntry> LogRecorder::s_Entries;

CountingStandIn::~CountingStandIn()
{
    ++s_Destructions;
    s_DestroyedOffMainThread = !CurrentThread::IsMainThread();
}

LogRecorder::LogRecorder()
{
    s_Entries.clear();
    RegisterLogToConsole(Hook);
}

LogRecorder::~LogRecorder()
{
    UnregisterLogToConsole(Hook);
}

void LogRecorder::Hook(const char* message, int, const char*, int, int mode, int instanceID, int, LogEntryCallback)
{
    s_Entries.push_back({message != nullptr ? message : "", mode, instanceID});
}

namespace
{
class BatchDeleteEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { CleanupBatchDelete(); }
};
::testing::Environment* const s_BatchDeleteEnvironment = ::testing::AddGlobalTestEnvironment(new BatchDeleteEnvironment);
}  // namespace

void DestructionTestFixture::SetUpTestSuite()
{
    HierarchyTestFixture::SetUpTestSuite();
    InitializeBatchDelete();
}

void DestructionTestFixture::TearDown()
{
    WaitForBatchDeleteToFinish();
    HierarchyTestFixture::TearDown();
}

Vezod::GameObject& DestructionTestFixture::MakeNode(const char* name, Vezod::GameObject* parent, bool active)
{
    Vezod::GameObject& gameObject = MakeGameObjectWithTransform(name, active);
    if (parent != nullptr)
        LinkChild(TransformOf(*parent), TransformOf(gameObject));
    return gameObject;
}
