#include "Tests/Mono/MonoTestClasses.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MonoTestComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestMonoScript, kObjectClassFlagsNone)

void TestMonoScriptBase::RegisterClass()
{
    if (Object::ClassIDToRTTI(kMonoScriptClassID) != nullptr)
        return;
    const RegisterClassCallbackStruct* callbacks = GetRegisterClassCallbacks(kMonoScriptClassID);
    if (callbacks != nullptr && callbacks->registerClass != nullptr)
        callbacks->registerClass();
}

void RegisterMonoTestClasses()
{
    RegisterInitializeClassCallback(kMonoTestComponentClassID, &MonoTestComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestMonoScriptClassID, &TestMonoScript::RegisterClass, nullptr, nullptr, nullptr);
}

std::string TestRuntimeScriptQueries::GetScriptClassName(Object& script)
{
    return static_cast<TestMonoScript&>(script).className;
}

std::string TestRuntimeScriptQueries::GetNameSpace(Object& script)
{
    return static_cast<TestMonoScript&>(script).nameSpace;
}

std::string TestRuntimeScriptQueries::GetAssemblyName(Object& script)
{
    return static_cast<TestMonoScript&>(script).assemblyName;
}

MonoClass* TestRuntimeScriptQueries::GetClass(Object& script)
{
    return static_cast<TestMonoScript&>(script).klass;
}

Object* TestRuntimeScriptQueries::CreateMonoScriptFromScriptingType(MonoClass* klass)
{
    created.push_back(klass);
    return nullptr;
}
