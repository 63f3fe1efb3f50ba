/*
 * Starts the managed runtime at most once per process, either from the global test environment or
 * from the first script class lookup, whichever comes first.
 */
#include "Tests/Serialization/StoredForms/StoredFormEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/Manager/MonoManager.h"
#include "Tests/Support/ScriptingTestRuntime.h"

namespace StoredForm
{
namespace
{
MonoManager* s_Manager = nullptr;
bool s_Started = false;

class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartRuntime(); }
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// pointer and deletes it.
const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
}  // namespace

void StartRuntime()
{
    // Once, whatever happened: the runtime cannot start again.
    if (s_Started)
        return;
    s_Started = true;
    s_Manager = StartScriptingTestRuntime(VEZOD_STORED_FORM_TEST_DATA);
}

MonoClass* ScriptClass(const char* name)
{
    // Covers a lookup made before the environment's SetUp; later calls return at once.
    StartRuntime();
    return s_Manager != nullptr ? s_Manager->GetMonoClassWithAssemblyName(name, "StoredForms", "Assembly-CSharp.dll") : nullptr;
}
}  // namespace StoredForm
