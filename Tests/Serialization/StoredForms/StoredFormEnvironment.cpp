#include "Tests/Serialization/StoredForms/StoredFormEnvironment.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Support/LogCapture.h"

namespace StoredForm
{
namespace
{
MonoManager* s_Manager = nullptr;

class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartRuntime(); }
};
const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
}  // namespace

void StartRuntime()
{
    if (s_Manager != nullptr)
        return;
    const std::string data = VEZOD_STORED_FORM_TEST_DATA;
    FileSystem::Start();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    SetApplicationPath(data);
    File::SetCurrentDirectory(data);
    ASSERT_TRUE(InitializeMonoFromMain({data + "/Managed"}, data + "/Managed/etc", 0, nullptr));
    LogCapture capture;
    s_Manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_Manager->SetAssemblyNames({"VezodEngine.dll", "", "Assembly-CSharp.dll"});
    const int result = s_Manager->ReloadAssembly();
    ASSERT_EQ(MonoManager::kEverythingLoaded, result) << capture.Console();
    SetManagerPtrInContext(ManagerContext::kMonoManager, s_Manager);
}

MonoClass* ScriptClass(const char* name)
{
    StartRuntime();
    return s_Manager->GetMonoClassWithAssemblyName(name, "StoredForms", "Assembly-CSharp.dll");
}
}  // namespace StoredForm
